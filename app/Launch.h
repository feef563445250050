#pragma once
// Carries out a launch plan: a direct start followed by an idle-priority wait,
// or a shell start without a wait.

#include "app/LaunchPlan.h"

void CarryOutLaunch(const LaunchPlan& plan);
