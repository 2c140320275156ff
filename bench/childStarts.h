// Start-up benchmarks measure whole processes: the benchmark program runs
// itself again with "--child <what>" once per iteration, its output thrown
// away, and times it from fork to exit.
#pragma once
#include <benchmark/benchmark.h>

#include <string>

/// Remembers this program's own path; call first thing in main.
void rememberOwnExecutable(const char* argv0);

/// One child run of this program per iteration, with "--child" and `what`;
/// the benchmark stops with an error when a child fails.
void timeChildStarts(benchmark::State& state, const std::string& what);
