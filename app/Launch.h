#pragma once
// Carries out a launch plan: a direct start followed by an idle-priority wait,
// or a shell start without a wait.

#include "app/LaunchPlan.h"

// What runs around the program's start; each may be null.
struct LaunchHooks {
    // Once the program was started (or the shell was asked to start it),
    // before any wait: what must not delay the program runs there.
    void (*afterStart)(void* context) = nullptr;
    // A direct start only: as the wait for the program begins and once it ended.
    void (*waitBegins)(void* context) = nullptr;
    void (*waitEnded)(void* context) = nullptr;
    void* context = nullptr;
};

void CarryOutLaunch(const LaunchPlan& plan, const LaunchHooks& hooks = {});
