#pragma once

#include "sim_random.h"

#include <QByteArray>

// Decides, reply by reply, whether a reply goes out as built, is lost, or goes
// out malformed. Each actuator has its own injector, so the schedule of one
// actuator does not depend on the traffic of another.
class FaultInjector
{
public:
    enum class Shape { Json, Binary, Text };

    FaultInjector(std::uint64_t seed, double drop, double corrupt, int delay_ms);

    // False: the reply is lost. True: send `reply`, possibly rewritten.
    bool pass(QByteArray& reply, Shape shape);

    int delay_ms() const { return delay; }
    bool active() const { return drop_p > 0.0 || corrupt_p > 0.0; }

private:
    void corrupt(QByteArray& reply, Shape shape);

    SimRandom random;
    double drop_p;
    double corrupt_p;
    int delay;
};
