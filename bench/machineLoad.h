// The machine's load, reported beside the figures that a busy machine
// changes.
#pragma once
#include <cstdlib>

/// The load average over the last minute; -1 when it cannot be read.
inline double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}
