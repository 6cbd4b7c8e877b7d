#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>

#include "Projects/Skirmhost/Combat/BattleRandom.h"

// Sets the battle server's draws for one test: installed for its lifetime, it hands out the
// queued values in order and counts what was taken. Running dry is a test failure.
class ScriptedRandom : public BattleRandom {
public:
    explicit ScriptedRandom(std::initializer_list<Engine::Int32> values = {}) : mValues(values) {
        BattleRandom::install(this);
    }
    ~ScriptedRandom() override { BattleRandom::install(nullptr); }
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;

    void push(Engine::Int32 value) { mValues.push_back(value); }
    int taken() const { return mTaken; }
    size_t left() const { return mValues.size(); }

    Engine::Int32 next() override {
        ++mTaken;
        if (mValues.empty()) {
            ADD_FAILURE() << "unexpected draw number " << mTaken;
            return 0;
        }
        const Engine::Int32 value = mValues.front();
        mValues.pop_front();
        return value;
    }

private:
    std::deque<Engine::Int32> mValues;
    int mTaken = 0;
};
