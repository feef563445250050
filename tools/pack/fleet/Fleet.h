#pragma once
// What loader-pack status found in a folder of status records, as its text,
// its JSON and its page show it. Every PC's record is held once: the lists
// and groups point into the PCs, so a Fleet is moved, never copied.

#include "framework/CString.h"
#include "settings/PackageSettings.h"
#include "update/status/StatusRecord.h"

#include <functional>
#include <string>
#include <vector>

// One PC, as its record tells it.
struct FleetPc {
    CString file; // the record's file name in the folder
    StatusRecord record;
    long long lastStart = 0;   // seconds since 1970-01-01 UTC
    long long idleSeconds = 0; // from the last start to when the folder was read
    // The last start lies more than a day ahead of the reader's clock: the
    // record is not believed about when it was written.
    bool suspect = false;
    // For the current package: drawn from the package named, or as the
    // record tells (WhyWaiting tells why not).
    bool admitted = false;
    int bucket = -1;
};
// Whole days since the last start.
long long IdleDays(const FleetPc& pc);

// A file in the folder that tells no PC's state.
struct UnreadableRecord {
    CString file;
    const char* why = "";
};

struct InstalledCount {
    const CString* id = nullptr; // a PC's installed id
    int pcs = 0;
};

// The failing PCs whose records give one outcome with one reason.
struct FailureGroup {
    StatusOutcome outcome = StatusOutcome::Pending;
    std::vector<const FleetPc*> pcs; // never empty
    const CString& Reason() const { return pcs.front()->record.reason; }
};

struct Fleet {
    Fleet() = default;
    Fleet(const Fleet&) = delete;
    Fleet& operator=(const Fleet&) = delete;
    // A move keeps the PCs where they are, and so what points at them.
    Fleet(Fleet&&) = default;
    Fleet& operator=(Fleet&&) = default;

    CString folder;
    CString made; // when the folder was read, local ISO 8601
    int staleDays = 0;
    // The package id the PCs should have, and whence it comes; empty when
    // no record saw one and no package was named.
    CString currentId;
    CString currentSource;
    bool currentFromPackage = false;
    PackageSettings package; // the package's settings, when it was named
    // Why every install with a publickey refuses the package named: its
    // settings are not those its package.sig signs. Empty: not refused.
    CString refusal;
    std::vector<FleetPc> pcs;              // every record that could be read, by computer
    std::vector<InstalledCount> installed; // most PCs first
    // Who the current package admits: the package's rings and rollout when
    // it is named (none when it is refused), otherwise what the records saw.
    CString target;
    int admitted = 0;                    // PCs the current package admits, updated or not
    int updated = 0;                     // PCs with the current package installed
    std::vector<const FleetPc*> waiting; // not admitted, and without the current package
    // Admitted or refused, without the current package; blocked PCs first.
    std::vector<const FleetPc*> behind;
    std::vector<FailureGroup> failing; // blocked first, then by outcome, then most PCs first
    int failingPcs = 0;
    std::vector<const FleetPc*> stale;   // longest idle first
    std::vector<const FleetPc*> suspect; // by computer
    std::vector<UnreadableRecord> unreadable;
};

// Why the current package keeps pc waiting: drawn again from the package
// when it was named, otherwise the reason its record gives.
CString WhyWaiting(const Fleet& fleet, const FleetPc& pc);

// Whether a record's outcome means its PC does not get the package.
bool IsFailing(StatusOutcome outcome);

// The page of the fleet: one self-contained HTML document in UTF-8, with
// every value from a record escaped, given to write a piece at a time. False
// as soon as write fails.
bool WriteFleetPage(const Fleet& fleet, const std::function<bool(const std::string&)>& write);
