#pragma once
// What loader-pack status found in a folder of status records, as its text,
// its JSON and its page show it.

#include "framework/CString.h"
#include "update/status/StatusRecord.h"

#include <string>
#include <vector>

// One PC, as its record tells it.
struct FleetPc {
    CString file; // the record's file name in the folder
    StatusRecord record;
    long long lastStart = 0;   // seconds since 1970-01-01 UTC
    long long idleSeconds = 0; // from the last start to when the folder was read
    // For the current package: drawn from the package named, or as the
    // record tells; the reason when it is not admitted.
    bool admitted = false;
    int bucket = -1;
    CString waitReason;
};
// Whole days since the last start.
long long IdleDays(const FleetPc& pc);

// A file in the folder that tells no PC's state.
struct UnreadableRecord {
    CString file;
    CString why;
};

struct InstalledCount {
    CString id;
    int pcs = 0;
};

// The failing PCs whose records give one outcome with one reason.
struct FailureGroup {
    StatusOutcome outcome = StatusOutcome::Pending;
    CString reason;
    std::vector<FleetPc> pcs;
};

struct Fleet {
    CString folder;
    CString made; // when the folder was read, local ISO 8601
    int staleDays = 0;
    // The package id the PCs should have, and whence it comes; empty when
    // no record saw one and no package was named.
    CString currentId;
    CString currentSource;
    bool currentFromPackage = false;
    std::vector<FleetPc> pcs;              // every record that could be read, by computer
    std::vector<InstalledCount> installed; // most PCs first
    // Who the current package admits: the package's rings and rollout when
    // it is named, otherwise what the records saw.
    CString target;
    int admitted = 0;                  // PCs the current package admits, updated or not
    int updated = 0;                   // PCs with the current package installed
    std::vector<FleetPc> waiting;      // not admitted, and without the current package
    std::vector<FleetPc> behind;       // admitted, with an installed id other than currentId
    std::vector<FailureGroup> failing; // by outcome, then most PCs first
    int failingPcs = 0;
    std::vector<FleetPc> stale; // longest idle first
    std::vector<UnreadableRecord> unreadable;
};

// Whether a record's outcome means its PC does not get the package.
bool IsFailing(StatusOutcome outcome);

// The page of the fleet: one self-contained HTML document in UTF-8, with
// every value from a record escaped.
std::string FleetPage(const Fleet& fleet);
