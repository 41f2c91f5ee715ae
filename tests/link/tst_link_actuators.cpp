// The transport end to end against the actuator simulator: discovery with
// thread start-up, round trips through the real channels into the actuator
// threads, faults on the wire, and clearing while traffic flows.
//
// Addresses of this program: 127.0.24.x (simulated actuators .101-.103 and
// .111-.113, fake peers .120-.121, simulator discovery .255 and .254).
#include "control_timer.h"
#include "discovery_reply.h"
#include "link_rig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QPointer>
#include <QUdpSocket>

#include <algorithm>
#include <cmath>

namespace {

const QHostAddress discovery(QStringLiteral("127.0.24.255"));
const QHostAddress fault_discovery(QStringLiteral("127.0.24.254"));
const QString gen2 = QStringLiteral("127.0.24.101");
const QString gen3 = QStringLiteral("127.0.24.102");
const QString gen2b = QStringLiteral("127.0.24.103");

QByteArray discovery_reply(QString const& mac)
{
    return discovery_datagram(mac, QStringLiteral("0.3.0.5"));
}

// The comm channel's own address and port, learnt from a datagram it sends.
bool learn_comm_port(Rig& rig, QUdpSocket& peer, QHostAddress& to, quint16& port)
{
    const QHostAddress peer_address = peer.localAddress();
    QMetaObject::invokeMethod(
        rig.comm.get(), [&rig, peer_address] { rig.comm->udp_comm_send_slot(QByteArrayLiteral("ping"), peer_address); },
        Qt::QueuedConnection);
    QElapsedTimer waited;
    waited.start();
    while (!peer.hasPendingDatagrams() && waited.elapsed() < 3000)
        QTest::qWait(10);
    if (!peer.hasPendingDatagrams())
        return false;
    const QNetworkDatagram datagram = peer.receiveDatagram();
    to = datagram.senderAddress();
    port = quint16(datagram.senderPort());
    return true;
}

int level0_size(ActuatorThread::ActuatorControlData::chart_data_t& chart)
{
    QReadLocker locker(&chart.lock);
    return chart.levels[0].size();
}

} // namespace

class TestLinkActuators : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void search_starts_one_thread_per_actuator();
    void known_address_with_other_mac_warns();
    void comm_round_trips();
    void pid_gains_and_flags_round_trips();
    void immediate_gains_over_register_io();
    void log_text();
    void measured_values_while_flagged();
    void faults_on_the_wire();
    void corrupted_replies_store_no_made_up_values();
    void clear_while_traffic_flows();

private:
    QElapsedTimer clock;
    SimProcess sim;
    std::unique_ptr<Rig> rig; // shared by the round-trip tests
};

void TestLinkActuators::initTestCase()
{
    clock.start();
    QVERIFY(sim.start({"--count", "3", "--first-address", gen2, "--generations", "2,3,2", "--discovery-address",
                       discovery.toString(), "--http-port", "28080"}));
    wait_clock(clock, 1300);
    rig = std::make_unique<Rig>(clock, discovery);
    QVERIFY(rig->search());
    QCOMPARE(rig->registry.get_all_dev_ip().toList(), (QStringList{gen2, gen3, gen2b}));
}

void TestLinkActuators::cleanupTestCase()
{
    if (rig)
        QVERIFY(rig->shut_down());
    rig.reset();
    QVERIFY(sim.stop());
}

void TestLinkActuators::search_starts_one_thread_per_actuator()
{
    Rig& r = *rig;
    QList<ActuatorThread*> threads;
    QList<int> versions;
    for (auto const& entry : r.registry.get_item_manager_vect()) {
        QVERIFY(entry->thread != nullptr);
        QVERIFY(entry->thread->isRunning());
        QCOMPARE(entry->thread->protocol_version, entry->protocol_version);
        QCOMPARE(entry->thread->ip_str, entry->ip_str);
        threads << entry->thread;
        versions << entry->protocol_version;
    }
    QCOMPARE(versions, (QList<int>{2, 3, 2}));

    // Every actuator answered each of the three broadcasts: still one entry
    // each. A second search finds the same devices and adds nothing; a click
    // 1 s into it is ignored, so the search ends once, on time.
    int const ends = r.ends;
    const qint64 t0 = clock.elapsed();
    r.dev_find();
    wait_clock(clock, t0 + 1000);
    r.dev_find();
    QTRY_COMPARE_WITH_TIMEOUT(r.ends, ends + 1, 4000);
    QVERIFY2(clock.elapsed() - t0 < 2300, qPrintable(QString::number(clock.elapsed() - t0)));
    // Had the click restarted it, a second end would fall within 1.5 s:
    // the channel's own timers that far have fired.
    QVERIFY(wait_past_in(*r.comm, 1500));
    drain(*r.comm);
    QCOMPARE(r.ends, ends + 1);
    QCOMPARE(r.registry.get_all_dev_ip().size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(r.registry.get_item_manager_vect().at(i)->thread, threads.at(i));

    // A reply after the search has ended is not counted: discovery replies
    // count only while a search runs. One that comes during the next search
    // is taken in at once, and gets its row and its thread when that search
    // ends.
    QUdpSocket late;
    QVERIFY(late.bind(QHostAddress(QStringLiteral("127.0.24.120")), 2334));
    QHostAddress channel;
    quint16 port = 0;
    QVERIFY(learn_comm_port(r, late, channel, port));
    late.writeDatagram(discovery_reply(QStringLiteral("02:00:00:00:00:78")), channel, port);
    // The channel has had its turns since, so the late reply was seen and
    // refused.
    QVERIFY(wait_past_in(*r.comm, 300));
    drain(*r.comm);
    QCOMPARE(r.registry.get_all_dev_ip().size(), 3);

    wait_clock(clock, clock.elapsed() + 1300);
    int const before = r.ends;
    const qint64 t1 = clock.elapsed();
    r.dev_find();
    wait_clock(clock, t1 + 700); // after the first broadcast, before the end
    QCOMPARE(r.ends, before);
    late.writeDatagram(discovery_reply(QStringLiteral("02:00:00:00:00:78")), channel, port);
    // The search ends on the channel's timers 1.6 s after it began at the
    // earliest (three broadcasts 400 ms apart, then the end). A busy machine
    // may have held this thread well past the 700 ms, close to that end,
    // whose signal has not come yet: a reply sent so late proves nothing.
    if (clock.elapsed() - t1 >= 1400) {
        QTRY_COMPARE_WITH_TIMEOUT(r.ends, before + 1, 4000);
        QSKIP("the reply went out near the search's end; machine too busy to judge it");
    }
    QTRY_COMPARE(r.registry.get_all_dev_ip().size(), 4);
    DevItemManager* added = r.entry(QStringLiteral("127.0.24.120"));
    QVERIFY(added != nullptr);
    QVERIFY(added->thread == nullptr);

    QTRY_COMPARE_WITH_TIMEOUT(r.ends, before + 1, 4000);
    QVERIFY(added->thread != nullptr);
    QVERIFY(added->thread->isRunning());
}

void TestLinkActuators::known_address_with_other_mac_warns()
{
    Rig& r = *rig;
    DevItemManager* entry = r.entry(gen2);
    QVERIFY(entry != nullptr);
    const QString mac = entry->mac_address;

    // Another device claims gen2's address (from another port of it).
    QUdpSocket impostor;
    QVERIFY(impostor.bind(QHostAddress(gen2), 0));
    QHostAddress channel;
    quint16 port = 0;
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress(QStringLiteral("127.0.24.121")), 2334));
    QVERIFY(learn_comm_port(r, probe, channel, port));
    // Counted only while a search runs.
    wait_clock(clock, clock.elapsed() + 1300);
    int const before = r.ends;
    const qint64 t0 = clock.elapsed();
    r.dev_find();
    wait_clock(clock, t0 + 700);
    QSignalSpy duplicate(&r.registry, &DevListManager::duplicate_address_signal);
    impostor.writeDatagram(discovery_reply(QStringLiteral("02:BA:D0:00:00:01")), channel, port);
    QTRY_COMPARE(duplicate.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(r.ends, before + 1, 4000);
    QCOMPARE(duplicate.size(), 1);
    QCOMPARE(duplicate.at(0).at(0).toString(), QStringLiteral("127.0.24.101"));
    QCOMPARE(r.entry(gen2), entry);
    QCOMPARE(entry->mac_address, mac);
}

void TestLinkActuators::comm_round_trips()
{
    Rig& r = *rig;
    DevItemManager* entry = r.entry(gen2);
    int from = r.events.size();
    emit entry->tx_signal(QStringLiteral("get_comm"));
    QVERIFY(r.wait_event(QStringLiteral("get_comm"), gen2, from));
    QCOMPARE(entry->thread->info_data.mac_address.get(), entry->mac_address);
    QCOMPARE(entry->thread->info_data.firmware_version.get(), entry->firmware_version);
    QVERIFY(!entry->thread->info_data.uid.get().isEmpty());

    from = r.events.size();
    emit entry->tx_signal(QStringLiteral("get_comm_config"));
    QVERIFY(r.wait_event(QStringLiteral("get_comm_config"), gen2, from));
    QVERIFY(!entry->thread->info_data.comm_config.get().static_IP.isEmpty());
}

void TestLinkActuators::pid_gains_and_flags_round_trips()
{
    Rig& r = *rig;
    DevItemManager* entry = r.entry(gen2b);
    ActuatorThread::ActuatorInfoData& info = entry->thread->info_data;

    ActuatorProtocol::ActuatorTxData gains;
    gains.control_position_kp = 12.5f;
    gains.control_velocity_kp = 0.25f;
    gains.control_velocity_ki = 0.125f;
    gains.control_PD_kp = 3.0f;
    gains.control_PD_kd = 0.5f;
    int from = r.events.size();
    emit entry->tx_data_signal(QStringLiteral("set_pid_param"), gains);
    QVERIFY(r.wait_event(QStringLiteral("set_pid_param"), gen2b, from));
    from = r.events.size();
    emit entry->tx_signal(QStringLiteral("get_pid_param"));
    QVERIFY(r.wait_event(QStringLiteral("get_pid_param"), gen2b, from));
    {
        const ActuatorInfoData::gains_t held = info.pid_param.get();
        QCOMPARE(held.control_position_kp, 12.5f);
        QCOMPARE(held.control_velocity_kp, 0.25f);
        QCOMPARE(held.control_velocity_ki, 0.125f);
        QCOMPARE(held.control_PD_kp, 3.0f);
        QCOMPARE(held.control_PD_kd, 0.5f);
    }

    ActuatorProtocol::ActuatorTxData flags;
    flags.flag_do_use_store_motor_param = 1;
    flags.flag_do_use_store_pid_param = 0;
    flags.flag_actuator_double_encoder_enable = 1;
    from = r.events.size();
    emit entry->tx_data_signal(QStringLiteral("set_flag_of_operation"), flags);
    QVERIFY(r.wait_event(QStringLiteral("set_flag_of_operation"), gen2b, from));
    from = r.events.size();
    emit entry->tx_signal(QStringLiteral("get_flag_of_operation"));
    QVERIFY(r.wait_event(QStringLiteral("get_flag_of_operation"), gen2b, from));
    QCOMPARE(info.flag_do_use_store_motor_param.get(), 1);
    QCOMPARE(info.flag_do_use_store_pid_param.get(), 0);
    QCOMPARE(info.flag_actuator_double_encoder_enable.get(), 1);
}

void TestLinkActuators::immediate_gains_over_register_io()
{
    Rig& r = *rig;
    DevItemManager* entry = r.entry(gen3);
    QCOMPARE(entry->protocol_version, 3);
    ActuatorThread::ActuatorInfoData& info = entry->thread->info_data;

    ActuatorProtocol::ActuatorTxData gains;
    gains.control_PD_kp_imm = 40.0f;
    gains.control_PD_kd_imm = 1.5f;
    int from = r.events.size();
    emit entry->tx_data_signal(QStringLiteral("rmaio_set_pidPD_imm"), gains);
    RigEvent event;
    QVERIFY(r.wait_event(QStringLiteral("set_pid_param_imm"), gen3, from, 15000, &event));
    QVERIFY(event.run);

    from = r.events.size();
    emit entry->tx_signal(QStringLiteral("rmaio_get_pidPD_imm"));
    QVERIFY(r.wait_event(QStringLiteral("get_pid_param_imm"), gen3, from, 15000, &event));
    QVERIFY(event.run);
    const ActuatorInfoData::gains_t held = info.pid_param_imm.get();
    QCOMPARE(held.control_PD_kp, 40.0f);
    QCOMPARE(held.control_PD_kd, 1.5f);
}

void TestLinkActuators::log_text()
{
    Rig& r = *rig;
    for (QString const& ip : {gen2, gen3}) {
        DevItemManager* entry = r.entry(ip);
        int const from = r.events.size();
        emit entry->tx_signal(QStringLiteral("udp_log"));
        RigEvent event;
        QVERIFY2(r.wait_event(QStringLiteral("udp_log"), ip, from, 15000, &event), qPrintable(ip));
        const ActuatorInfoData::log_t log = entry->thread->info_data.log.get();
        QCOMPARE(log.text, event.state);
        QVERIFY(log.history.endsWith(event.state + QLatin1Char('\n')));
    }
}

void TestLinkActuators::measured_values_while_flagged()
{
    Rig& r = *rig;
    for (QString const& ip : {gen2, gen3}) {
        DevItemManager* entry = r.entry(ip);
        ActuatorThread* thread = entry->thread;
        auto& data = thread->control_data;
        // A request on the polls' own port: its reply comes after those of
        // every poll sent before it, the simulator answering in order.
        bool const registers = entry->protocol_version == 3;
        const QString marker = registers ? QStringLiteral("rmaio_get_pidPD_imm") : QStringLiteral("get_pid_param");
        const QString marked = registers ? QStringLiteral("get_pid_param_imm") : QStringLiteral("get_pid_param");
        auto const round_trip = [&] {
            const int from = r.events.size();
            emit entry->tx_signal(marker);
            return r.wait_event(marked, ip, from, 5000);
        };
        int const before = level0_size(data.position);
        const qint64 start = clock.nsecsElapsed();
        data.run_chart_flag = true;
        // 15 ms polls: some ten of them, however long a busy machine takes.
        QTRY_VERIFY_WITH_TIMEOUT(level0_size(data.position) - before >= 10, 10000);
        data.run_chart_flag = false;
        QVERIFY(round_trip()); // the replies still on their way are in
        const qint64 end = clock.nsecsElapsed();
        int const after = level0_size(data.position);
        QVERIFY2(after - before >= 10, qPrintable(QStringLiteral("%1: %2 samples").arg(ip).arg(after - before)));
        {
            // Held only while reading: the thread hands its samples over
            // under this lock, and a poll going on after the flag was
            // cleared must be able to show itself below.
            QReadLocker locker(&data.position.lock);
            auto const& samples = data.position.levels[0];
            for (int i = before; i < samples.size(); ++i) {
                QVERIFY(samples.at(i).time >= start && samples.at(i).time <= end);
                if (i > before)
                    QVERIFY(samples.at(i).time >= samples.at(i - 1).time);
            }
        }
        // The poll stopped with the flag: the thread's own timers have had
        // 200 ms, and what they would have sent has been answered.
        QVERIFY(wait_past_in(*thread, 200));
        QVERIFY(round_trip());
        QCOMPARE(level0_size(data.position), after);
        bool ok = false;
        const ActuatorThread::TimeData newest = data.get_timedata_back(data.position, ok);
        QVERIFY(ok);
        QVERIFY2(
            newest.time <= end,
            qPrintable(QStringLiteral("%1: a sample %2 ms after the stop").arg(ip).arg((newest.time - end) / 1e6)));
    }
}

void TestLinkActuators::faults_on_the_wire()
{
    SimProcess faulty;
    QVERIFY(faulty.start({"--count", "2", "--first-address", "127.0.24.111", "--generations", "2,3",
                          "--discovery-address", fault_discovery.toString(), "--http-port", "28080", "--drop", "0.2",
                          "--corrupt", "0.05", "--seed", "11"}));
    Rig r(clock, fault_discovery);
    QVERIFY(r.search());
    QCOMPARE(r.registry.get_all_dev_ip().toList(), (QStringList{"127.0.24.111", "127.0.24.112"}));
    DevItemManager* json = r.entry(QStringLiteral("127.0.24.111"));
    DevItemManager* rmaio = r.entry(QStringLiteral("127.0.24.112"));

    ActuatorProtocol::ActuatorTxData gains;
    gains.control_position_kp = 7.0f;
    emit json->tx_data_signal(QStringLiteral("set_pid_param"), gains);
    emit json->tx_data_signal(QStringLiteral("set_pid_param"), gains); // one of two lands, most likely

    int const requests = 60;
    int const from = r.events.size();
    json->thread->control_data.run_chart_flag = true;
    rmaio->thread->control_data.run_chart_flag = true;
    for (int i = 0; i < requests; ++i) {
        emit json->tx_signal(QStringLiteral("get_pid_param"));
        emit rmaio->tx_signal(QStringLiteral("rmaio_get_pidPD_imm"));
        QTest::qWait(15); // paced as the polls are, not waiting for anything
    }
    int got_json = 0, got_rmaio = 0;
    auto count = [&] {
        got_json = 0;
        got_rmaio = 0;
        for (int i = from; i < r.events.size(); ++i) {
            got_json += r.events.at(i).str == QLatin1String("get_pid_param");
            got_rmaio += r.events.at(i).str == QLatin1String("get_pid_param_imm");
        }
        return got_json >= requests / 2 && got_rmaio >= requests / 2;
    };
    // The replies that were not lost, however long a busy machine takes
    // to bring them in.
    bool const enough = QTest::qWaitFor(count, 10000);
    json->thread->control_data.run_chart_flag = false;
    rmaio->thread->control_data.run_chart_flag = false;
    // Any still on their way: the channel and the threads have had their
    // turns since, and handed on what came.
    QVERIFY(wait_past_in(*r.ctrl, 100));
    drain(*r.ctrl);
    drain(*json->thread);
    drain(*rmaio->thread);
    count();
    if (!enough)
        qWarning() << "not half the replies within 10 s";
    // Expected about 75% each; far fewer would mean good replies got lost.
    QVERIFY2(got_json >= requests / 2 && got_json <= requests, qPrintable(QString::number(got_json)));
    QVERIFY2(got_rmaio >= requests / 2 && got_rmaio <= requests, qPrintable(QString::number(got_rmaio)));
    QVERIFY(json->thread->isRunning());
    QVERIFY(rmaio->thread->isRunning());
    QVERIFY(level0_size(json->thread->control_data.position) > 0);
    QVERIFY(level0_size(rmaio->thread->control_data.position) > 0);

    QElapsedTimer stopping;
    stopping.start();
    QVERIFY(r.shut_down());
    QVERIFY(stopping.elapsed() < 5000);
    QVERIFY(faulty.stop());
}

// A simulator that garbles a third of its replies (truncated, random bytes,
// renamed keys): what is stored is only what the actuator measured. Its
// temperatures start at 25 °C, so a 0 °C sample can only be a missing value
// read as 0; nothing stored is NaN, infinite or absurdly large.
void TestLinkActuators::corrupted_replies_store_no_made_up_values()
{
    SimProcess faulty;
    QVERIFY(
        faulty.start({"--count", "1", "--first-address", "127.0.24.121", "--generations", "2", "--discovery-address",
                      fault_discovery.toString(), "--http-port", "28081", "--corrupt", "0.3", "--seed", "5"}));
    Rig r(clock, fault_discovery);
    QVERIFY(r.search());
    DevItemManager* entry = r.entry(QStringLiteral("127.0.24.121"));
    QVERIFY(entry != nullptr && entry->thread != nullptr);
    ActuatorThread::ActuatorControlData& cd = entry->thread->control_data;
    cd.run_chart_flag = true; // measured values every 15 ms
    for (int i = 0; i < 400; ++i) {
        emit entry->tx_signal(QStringLiteral("get_ntc_temperature"));
        emit entry->tx_signal(QStringLiteral("get_foc_target_pvc"));
        QTest::qWait(5); // paced, so that the socket buffers keep up
    }
    auto const stored_temperatures = [&cd] {
        int n = 0;
        for (auto* chart : {&cd.mos_temperature, &cd.armature_temperature}) {
            QReadLocker locker(&chart->lock);
            n += chart->levels[0].size();
        }
        return n;
    };
    // Most replies still arrive whole: wait for them, however long a busy
    // machine takes.
    QTRY_VERIFY_WITH_TIMEOUT(stored_temperatures() > 400 && level0_size(cd.position) > 50, 10000);
    cd.run_chart_flag = false;

    int temperatures = 0;
    for (auto* chart :
         {&cd.position, &cd.velocity, &cd.current, &cd.torque, &cd.foc_target_position, &cd.foc_target_velocity,
          &cd.foc_target_current, &cd.mos_temperature, &cd.armature_temperature}) {
        QReadLocker locker(&chart->lock);
        for (ActuatorThread::TimeData const& d : chart->levels[0]) {
            QVERIFY2(std::isfinite(d.value) && std::fabs(d.value) < 1e30f, qPrintable(QString::number(d.value)));
            if (chart == &cd.mos_temperature || chart == &cd.armature_temperature) {
                QVERIFY2(d.value >= 20.0f, qPrintable(QString::number(d.value)));
                ++temperatures;
            }
        }
    }
    // Most replies still arrive whole.
    QVERIFY2(temperatures > 400, qPrintable(QString::number(temperatures)));
    QVERIFY(level0_size(cd.position) > 50);
    QVERIFY(r.shut_down());
    QVERIFY(faulty.stop());
}

void TestLinkActuators::clear_while_traffic_flows()
{
    Rig& r = *rig;
    QList<QPointer<ActuatorThread>> old;
    int const from = r.events.size();
    for (auto const& entry : r.registry.get_item_manager_vect()) {
        if (entry->thread == nullptr)
            continue;
        old << entry->thread;
        entry->thread->control_data.run_chart_flag = true;
        entry->thread->control_data.info_selected_flag = true;
        for (int i = 0; i < 20; ++i)
            emit entry->tx_signal(QStringLiteral("get_comm"));
    }
    // Traffic flows: replies have begun to come, the rest are on their way.
    QTRY_VERIFY(std::count_if(r.events.begin() + from, r.events.end(),
                              [](RigEvent const& e) { return e.str == QLatin1String("get_comm"); })
                >= 3);

    QElapsedTimer clearing;
    clearing.start();
    r.registry.clear_dev_item();
    QVERIFY2(clearing.elapsed() < 3000, qPrintable(QString::number(clearing.elapsed())));
    QVERIFY(r.registry.get_item_manager_vect().empty());
    for (auto const& thread : old)
        QVERIFY(thread.isNull());

    // Replies still in flight find no entry while the search guard runs
    // out; a new search lists anew.
    wait_clock(clock, clock.elapsed() + 1300);
    QVERIFY(r.search());
    QTRY_COMPARE(r.registry.get_all_dev_ip().size(), 3);
    for (auto const& entry : r.registry.get_item_manager_vect()) {
        QVERIFY(entry->thread != nullptr);
        QVERIFY(entry->thread->isRunning());
        QVERIFY(!entry->thread->control_data.run_chart_flag);
    }

    QElapsedTimer stopping;
    stopping.start();
    QVERIFY(r.shut_down());
    QVERIFY2(stopping.elapsed() < 5000, qPrintable(QString::number(stopping.elapsed())));
    rig.reset();
}

QTEST_MAIN(TestLinkActuators)
#include "tst_link_actuators.moc"
