// What the tests of the motion page stand on: a registry of actuators whose
// threads run but reach no network (no channel is made, so nothing is ever
// sent), the device list's rows, and the page built before the threads, as
// the main window builds it. The tests vary the entries (address,
// generation) and whether there is a page at all.
#pragma once

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"
#include "motion/run.h"
#include "motion/run_form.h"
#include "app/dev_list.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QtTest>

#include <memory>

using Cd = ActuatorThread::ActuatorControlData;

// One registry entry of an offline bench; its version strings are the ones
// a search of that generation finds.
struct MotionEntry
{
    QString ip;
    int generation = 2;
    QString mac;

    QString firmware() const { return generation == 3 ? QStringLiteral("3.0.1.2") : QStringLiteral("0.3.0.6"); }
};

class MotionBench
{
public:
    // Without `with_page` the bench is the registry alone: no page, and no
    // rows for a page to follow.
    explicit MotionBench(QList<MotionEntry> const& entries, bool with_page = true)
    {
        qRegisterMetaType<ActuatorProtocol::ActuatorTxData>("ActuatorProtocol::ActuatorTxData");
        clock.start();
        rows.init(&list);
        registry.clock = &clock;
        for (MotionEntry const& e : entries)
            add(e);
        if (with_page) {
            rows.show_dev_item(list);
            run = std::make_unique<Run>(registry, clock, nullptr);
        }
        std::unique_ptr<UdpCommThread> comm;
        std::unique_ptr<UdpCtrlThread> ctrl;
        std::unique_ptr<UdpFastThread> fast;
        std::unique_ptr<UdpLogThread> log;
        std::unique_ptr<HttpThread> http;
        registry.create_dev_item_thread(comm, ctrl, fast, log, http);
    }
    virtual ~MotionBench()
    {
        run.reset();
        registry.clear_dev_item();
    }

    // An entry whose thread is made by no one.
    void add(MotionEntry const& e)
    {
        registry.add_dev_item(QHostAddress(e.ip), QStringLiteral("Actuator"), QStringLiteral("1"), e.firmware(), e.mac,
                              e.generation);
    }

    // As a click on the device list's row.
    void select_row(int row)
    {
        list.setCurrentRow(row);
        emit list.itemClicked(list.item(row));
    }
    Cd& cd(QString const& ip) { return registry.get_dev_manager(QHostAddress(ip))->thread->control_data; }
    Ui_Run& ui() { return *run->ui; }

    QElapsedTimer clock;
    QListWidget list;
    DevListManager registry;
    DevList rows{registry};
    std::unique_ptr<Run> run;
};
