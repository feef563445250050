#pragma once
// loader-pack's commands, each given what its command line holds (the
// command line itself is read in PackMain.cpp). Each does its work in one
// function that returns what it found or did, prints that (text or JSON) in
// another, and returns the exit code: 0 all is well, 1 it found errors, 2 bad
// input.

#include <optional>
#include <string>

struct LintArguments {
    std::string packageFolder;
    std::optional<std::string> installFolder;
    bool json = false;
};
int RunLint(const LintArguments& arguments);

struct PlanArguments {
    // Without it, the update folder that the installed settings name.
    std::optional<std::string> packageFolder;
    std::string installFolder;
    // Whose admission to tell: without them, this computer and the install's ring.
    std::optional<std::string> computer;
    std::optional<std::string> ring; // empty: the PC names none
    bool json = false;
};
int RunPlan(const PlanArguments& arguments);

struct PublishArguments {
    std::string sourceFolder;
    std::string updateFolder;
    std::optional<std::string> verid; // without it, a hash of the content
    int keep = 2;                     // version folders kept, at least 1
    std::optional<std::string> keyFile;
    std::optional<std::string> product; // signed into the manifest; only with keyFile
    bool skipUnchanged = false;         // the package's "skipunchanged=1"
    bool required = false;              // the package's "required=1"
    bool prune = false;                 // the package's "prune=1"
    bool allowSettings = false;         // the release may hold an options.ini at its top
    // The package's "rings" and "rollout", as PackMain checked and wrote them:
    // ring names joined by ";", a percent in decimal.
    std::optional<std::string> rings;
    std::optional<std::string> rollout;
    int waitSeconds = 60; // for another publish to the update folder to end
    bool json = false;
};
int RunPublish(const PublishArguments& arguments);

struct RolloutArguments {
    std::string updateFolder;
    std::string percent; // 0 to 100, in decimal
    // Without it the rings stay; empty: no rings (every ring).
    std::optional<std::string> rings;
    std::optional<std::string> keyFile;
    int waitSeconds = 60;
    bool json = false;
};
int RunRollout(const RolloutArguments& arguments);

struct RollbackArguments {
    std::string updateFolder;
    std::string verid;
    std::optional<std::string> keyFile;
    bool prune = false; // publish the version with "prune=1"
    int waitSeconds = 60;
    bool json = false;
};
int RunRollback(const RollbackArguments& arguments);

struct VerifyArguments {
    std::string packageFolder;
    std::string installFolder;
    bool json = false;
};
int RunVerify(const VerifyArguments& arguments);

struct KeygenArguments {
    std::string keyFile;
    bool json = false;
};
int RunKeygen(const KeygenArguments& arguments);

struct DoctorArguments {
    std::string installFolder;
    bool json = false;
};
int RunDoctor(const DoctorArguments& arguments);

struct StatusArguments {
    std::string statusFolder;
    std::optional<std::string> packageFolder; // the update folder whose id counts as current
    int staleDays = 14;
    bool json = false;
    std::optional<std::string> htmlFile;
};
int RunStatus(const StatusArguments& arguments);
