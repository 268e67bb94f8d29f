// A look into a program in the middle of its waits: scripted presses of a
// key nothing asks about call a check through the keyboard interrupt.
#pragma once

#include <cstdint>
#include <functional>

#include "backend/headless/headless.h"
#include "platform/dos/dos.h"
#include "platform/pckeys.h"

namespace qlxtest {

// A key for marking moments in the headless script: F10 types nothing, and
// nothing asks about it.
constexpr int MARK_KEY = plat::pc::F10;

// Runs a check from inside the program's waits: every scripted press of an
// unused key calls it, through the keyboard interrupt, until it says done.
class Watcher {
public:
    static void start(std::function<bool()> check, uint64_t from_ms, uint64_t to_ms, uint64_t step_ms = 10)
    {
        fn() = std::move(check);
        done() = false;
        previous() = dos::getvect(9);
        dos::setvect(9, &handler);
        for (uint64_t t = from_ms; t < to_ms; t += step_ms) headless::key_press(MARK_KEY, t, step_ms / 2);
    }
    static bool done_flag() { return done(); }
    static void stop()
    {
        if (dos::getvect(9) == &handler) dos::setvect(9, previous());
        fn() = nullptr;
    }

private:
    static void handler()
    {
        if (!done() && fn() && fn()()) done() = true;
        if (previous()) previous()();
    }
    static std::function<bool()>& fn()
    {
        static std::function<bool()> f;
        return f;
    }
    static bool& done()
    {
        static bool d = false;
        return d;
    }
    static dos::InterruptHandler& previous()
    {
        static dos::InterruptHandler p = nullptr;
        return p;
    }
};

} // namespace qlxtest
