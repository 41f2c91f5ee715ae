// Processes that do nothing but spin, as the other work of a busy machine:
// the scheduler shares the cores between them and the tool's threads, and
// holds any of these up now and then for a slice of several milliseconds.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>
#include <vector>

class BusyLoops
{
public:
    explicit BusyLoops(int count)
    {
        for (int i = 0; i < count; ++i) {
            pid_t const pid = ::fork();
            if (pid == 0) {
                // Touches nothing of the parent's (no allocation, no lock).
                for (unsigned long volatile n = 0;; n = n + 1) {
                }
            }
            if (pid > 0)
                children.push_back(pid);
        }
    }
    ~BusyLoops()
    {
        for (pid_t pid : children)
            ::kill(pid, SIGKILL);
        for (pid_t pid : children)
            ::waitpid(pid, nullptr, 0);
    }
    BusyLoops(BusyLoops const&) = delete;
    BusyLoops& operator=(BusyLoops const&) = delete;

    int count() const { return int(children.size()); }

private:
    std::vector<pid_t> children;
};
