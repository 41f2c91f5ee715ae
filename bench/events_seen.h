#pragma once
// A benchmark that times events it no longer sees (a probe nobody polls, a
// curve that draws nothing, a recording that writes no row) still prints
// figures, and they look like good ones. So each benchmark counts the
// events it exists to time against the number it should have seen, and a
// run that saw fewer than 95% of them fails, in the short run of the test
// command too.

#include <cstdio>

class EventsSeen
{
public:
    static constexpr double share_needed = 0.95;

    // Notes one count; false (and the whole run fails) below the share.
    bool check(char const* what, double seen, double expected)
    {
        bool const enough = expected <= 0.0 || seen >= share_needed * expected;
        if (!enough) {
            std::printf("TOO FEW EVENTS: %s: saw %.0f of the %.0f expected, fewer than %.0f%%: the figures above "
                        "do not measure what they say\n",
                        what, seen, expected, 100.0 * share_needed);
            std::fflush(stdout);
            ok = false;
        }
        return enough;
    }
    // A condition that must hold for the figures to mean anything.
    bool require(char const* what, bool holds)
    {
        if (!holds) {
            std::printf("TOO FEW EVENTS: %s\n", what);
            std::fflush(stdout);
            ok = false;
        }
        return holds;
    }
    bool all_seen() const { return ok; }
    // The exit status: 1 when a count fell short.
    int status() const { return ok ? 0 : 1; }

private:
    bool ok = true;
};
