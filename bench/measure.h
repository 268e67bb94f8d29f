// Times a call: one warm-up, then calls repetitions, printed per call.
#pragma once

#include <chrono>
#include <cstdio>

template <typename F>
void measure(const char* what, int calls, F f)
{
    f(); // warm up
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) f();
    const auto t1 = std::chrono::steady_clock::now();
    const double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / calls;
    std::printf("%-52s %10.3f us per call  (%d calls)\n", what, us, calls);
}
