// A stand-in for the screen: records the scan's window clears and thinking steps.
#pragma once

#include <string>

#include "game/language/language.h"

struct RecordingEffects : game::ScanEffects {
    int clears = 0;
    int steps = 0;
    std::string log;  // C for a clear, T for a thinking step, in order

    void clearQuestionWindow() override {
        ++clears;
        log += 'C';
    }
    void showThinking() override {
        ++steps;
        log += 'T';
    }
};
