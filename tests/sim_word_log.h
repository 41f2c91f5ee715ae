// The simulator's word log (its --word-log, sim/README.md): every word it
// took, when it came and by which road, read from its standard error.
#pragma once

#include "sim_process.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <ctime>

// CLOCK_MONOTONIC in ms: the clock of the simulator's word log.
inline double word_log_ms()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One word the simulator took (sim/README.md, --word-log).
struct word_t
{
    double ms = 0.0;
    QString road;
    QString what;
    bool enabled = false;
    double velocity = 0.0;
    QString text() const
    {
        return QStringLiteral("%1 by %2 (%3)")
            .arg(what, road, enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    }
    bool mode_word() const { return what.startsWith(QLatin1String("mode=")); }
    bool set_point() const
    {
        return what.contains(QLatin1Char('=')) && !mode_word() && !what.startsWith(QLatin1String("upgrade="))
               && !what.startsWith(QLatin1String("control="));
    }
};

// The simulator's word log, read as it comes.
class WordLog
{
public:
    explicit WordLog(SimProcess& sim)
        : sim(sim)
    {
    }
    // The words that came at or after `since_ms` (word_log_ms), after a
    // moment for the last lines to arrive.
    QList<word_t> since(double since_ms)
    {
        QTest::qWait(50);
        read();
        QList<word_t> out;
        for (word_t const& w : words) {
            if (w.ms >= since_ms)
                out << w;
        }
        return out;
    }

private:
    void read()
    {
        rest += sim.process.readAllStandardError();
        static QRegularExpression const line(
            QStringLiteral(R"(^word (\S+) ([0-9.]+) (\S+) (\S+) \((enabled|disabled) vel=(-?[0-9.]+)deg/s\)$)"));
        int end = 0;
        while ((end = rest.indexOf('\n')) >= 0) {
            QString const text = QString::fromUtf8(rest.left(end));
            rest.remove(0, end + 1);
            QRegularExpressionMatch const m = line.match(text);
            if (!m.hasMatch())
                continue;
            words << word_t{m.captured(2).toDouble(), m.captured(3), m.captured(4),
                            m.captured(5) == QLatin1String("enabled"), m.captured(6).toDouble()};
        }
    }

    SimProcess& sim;
    QByteArray rest;
    QList<word_t> words;
};

inline QString listed(QList<word_t> const& words, int most = 8)
{
    QStringList out;
    for (word_t const& w : words.mid(0, most))
        out << w.text();
    if (words.size() > most)
        out << QStringLiteral("... %1 in all").arg(words.size());
    return out.join(QStringLiteral("; "));
}

// The words, each with its time after `from_ms` (word_log_ms).
inline QString listed_after(QList<word_t> const& words, double from_ms, int most = 40)
{
    QStringList out;
    for (word_t const& w : words.mid(0, most))
        out << QStringLiteral("+%1 ms %2 (%3 deg/s)").arg(w.ms - from_ms, 0, 'f', 0).arg(w.text()).arg(w.velocity);
    if (words.size() > most)
        out << QStringLiteral("... %1 in all").arg(words.size());
    return out.join(QStringLiteral("; "));
}
