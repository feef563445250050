#pragma once
// Carries out a launch plan: a direct start followed by an idle-priority wait,
// or a shell start without a wait.

#include "app/LaunchPlan.h"

// Told once the program was started (or the shell was asked to start it),
// before any wait: what must not delay the program runs there.
struct AfterStart {
    void (*run)(void* context) = nullptr;
    void* context = nullptr;
};

void CarryOutLaunch(const LaunchPlan& plan, const AfterStart& afterStart = {});
