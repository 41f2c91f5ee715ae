// Simulated joints for the motion-safety tests: an actuator simulator on
// loopback, found by a transport rig with the device list, and the motion
// page selecting the first actuator; how far a joint went is read from the
// measured samples' own time stamps. Each program gives its stands an
// address block of its own (the simulator's addresses, discovery at .250)
// and a range of HTTP ports.
#pragma once

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "joint_travel.h"
#include "list_rig.h"
#include "motion/run.h"
#include "protocol/settings_flags.h"
#include "series/series_connection.h"
#include "sim_process.h"
#include "ui_run.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QReadLocker>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <memory>


// The fast channel switched on for as long as it lives (a stand's rig reads
// the setting when it is made, as the main window does).
struct FastChannel
{
    explicit FastChannel(bool on) { SettingsFlags::open_fast = on; }
    ~FastChannel() { SettingsFlags::open_fast = false; }
    FastChannel(FastChannel const&) = delete;
    FastChannel& operator=(FastChannel const&) = delete;
};

// Simulated actuators (`count`, from the block's address 10 + `index` on),
// found by a transport rig, with the motion page selecting the first.
class Stand
{
public:
    Stand(int generation, int index, QString const& block = QStringLiteral("127.0.37"), int http_base = 28370,
          int count = 1)
        : generation(generation)
        , count(count)
        , discovery(block + QStringLiteral(".250"))
        , ip(QStringLiteral("%1.%2").arg(block).arg(10 + index))
        , http_port(QString::number(http_base + index))
    {
    }
    ~Stand()
    {
        run.reset();
        for (NotifyWindow* w : notify.shownToasts())
            delete w;
    }

    bool start()
    {
        if (!sim.start({"--count", QString::number(count), "--first-address", ip, "--generations",
                        QString::number(generation), "--discovery-address", discovery.toString(), "--http-port",
                        http_port}))
            return false;
        clock.start();
        notify.setMaxCount(1000);
        notify.setDisplayTime(600000);
        return attach();
    }

    // A rig and a motion page of their own (a new copy of the tool).
    bool attach()
    {
        run.reset();
        rig = std::make_unique<ListRig>(clock, discovery);
        run = std::make_unique<Run>(rig->registry, clock, nullptr);
        run->notify_manager = &notify;
        run->ask_calibration = [] { return QMessageBox::Yes; };
        // Searches closer than 1.3 s to the clock's start are ignored.
        wait_clock(clock, 1400);
        if (!rig->search())
            return false;
        DevItemManager* found = rig->entry(ip);
        if (found == nullptr || found->thread == nullptr)
            return false;
        run->show();
        select(ip);
        bool ok = false;
        return QTest::qWaitFor([&] { return (cd().get_timedata_back(cd().position, ok), ok); }, 5000);
    }

    // As a click on that actuator's row.
    void select(QString const& address)
    {
        QListWidgetItem* const item = rig->rows.list_item(rig->entry(address));
        if (item == nullptr) {
            qWarning() << "no row of" << address;
            return;
        }
        rig->list.setCurrentItem(item);
        emit rig->list.itemClicked(item);
    }

    DevItemManager* entry() { return rig->entry(ip); }
    ActuatorThread::ActuatorControlData& cd() { return entry()->thread->control_data; }
    Ui_Run& ui() { return *run->ui; }

    bool enable()
    {
        ui().enable->click();
        return QTest::qWaitFor([&] { return !run->enable_timer.isActive(); }, 5000);
    }
    void velocity(char const* value)
    {
        ui().set_velocity->setText(QString::fromLatin1(value));
        ui().set_velocity_simple->click();
    }
    // The control: the joint follows a set-point just clicked.
    // What the joint does once told to turn: windows of 0.6 s until it has
    // turned past what a held joint does, for at most 10 s, since a busy
    // machine may hold the stream's first set-points up for longer than one
    // window.
    travel_t follows()
    {
        QElapsedTimer waited;
        waited.start();
        travel_t t = travel(cd(), clock, 0, 600);
        while (t.range <= 20.0 && waited.elapsed() < 10000)
            t = travel(cd(), clock, 0, 600);
        return t;
    }
    // What the joint does by itself in the second after now.
    travel_t by_itself(int from_ms = 0, int to_ms = 1000) { return travel(cd(), clock, from_ms, to_ms); }

    // The simulator's own word for the joint's state: enabled, disabled or
    // calibrating.
    QString joint_state()
    {
        for (int i = 0; i < 20; ++i) {
            int const from = rig->events.size();
            emit entry()->tx_signal(QStringLiteral("udp_log"));
            RigEvent ev;
            if (!rig->wait_event(QStringLiteral("udp_log"), ip, from, 3000, &ev))
                return QStringLiteral("silent");
            if (ev.state.contains(QLatin1String(" pos=")))
                return QRegularExpression(QStringLiteral("\\b(enabled|disabled|calibrating)\\b"))
                    .match(ev.state)
                    .captured(1);
        }
        return QStringLiteral("no state line");
    }

    QString last_toast() const
    {
        auto const shown = notify.shownToasts();
        return shown.isEmpty() ? QString() : shown.last()->data().value(QStringLiteral("body")).toString();
    }

    int const generation;
    int const count;
    QHostAddress const discovery;
    QString const ip;
    QString const http_port;
    SimProcess sim;
    QElapsedTimer clock;
    NotifyManager notify;
    std::unique_ptr<ListRig> rig;
    std::unique_ptr<Run> run;
};

// The series page beside the stand's motion page, with the stand's
// actuator in its first box, ticked.
inline bool tick_in_series(SeriesConnection& series, Stand& s)
{
    series.notify_manager = &s.notify;
    auto* box = series.findChild<QCheckBox*>(QStringLiteral("checkBox_lefthand_p1_1"));
    if (box == nullptr)
        return false;
    box->setText(s.ip);
    box->setChecked(true);
    return true;
}

inline void generations()
{
    QTest::addColumn<int>("generation");
    QTest::addRow("json") << 2;
    QTest::addRow("register") << 3;
}
