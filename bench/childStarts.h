// Start-up benchmarks measure whole processes: the benchmark program runs
// itself again with "--child <what>" once per iteration, its output thrown
// away, and times it from fork to exit.
#pragma once
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

/// Remembers this program's own path; call first thing in main.
void rememberOwnExecutable(const char* argv0);

/// One child run of this program per iteration, with "--child" and `what`;
/// the benchmark stops with an error when a child fails.
void timeChildStarts(benchmark::State& state, const std::string& what);

/// One child run with "--child", `what` and `extra` arguments, the
/// "NAME=value" entries of `environment` added to its environment; its
/// wall time from fork to exit in seconds, or a negative number when it
/// failed.
double timeChildStart(const std::string& what, const std::vector<std::string>& environment = {},
                      const std::vector<std::string>& extra = {});
