#pragma once

// The one-minute load average, to note beside each figure: on a busy
// machine the wall times include waits that are not the measured work.

#include <cstdio>

inline double load_average()
{
    double load = -1.0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1.0;
        std::fclose(f);
    }
    return load;
}
