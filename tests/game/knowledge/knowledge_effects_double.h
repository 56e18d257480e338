// A stand-in for the dialogue and screen: scripted random bytes, counted effects.
#pragma once

#include <cstdint>
#include <deque>

#include "game/knowledge/knowledge.h"

struct ScriptedEffects : game::KnowledgeEffects {
    std::deque<std::uint8_t> bytes;  // what randomByte returns next; 0x01 when used up
    int randomCalls = 0;
    int thinkingSteps = 0;
    int storeFullReports = 0;

    std::uint8_t randomByte() override {
        ++randomCalls;
        if (bytes.empty()) return 0x01;
        std::uint8_t b = bytes.front();
        bytes.pop_front();
        return b;
    }
    void showThinking() override { ++thinkingSteps; }
    void reportStoreFull() override { ++storeFullReports; }
};
