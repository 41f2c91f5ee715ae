// The actuator thread: its send routes and reply handlers, the information
// record, the poll and temperature ticks with their hold-back, set-point
// streaming per output mode and generation, and quitting. Datagrams are fed
// straight into the receive slots; nothing here touches a network.

#include "control_timer.h"
#include "link/actuator_thread.h"

#include "protocol/settings_flags.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QReadLocker>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

// The table of hold_back_reasons has a column of this type. QTest::addColumn and QFETCH pass
// values through Qt's metatype system, so the enum has to be declared to it at global scope,
// before the first column that uses it.
Q_DECLARE_METATYPE(ActuatorThread::HoldBack)

namespace {

// The single-precision value nearest to 180/pi: degrees per radian on the
// register-IO path.
constexpr float K = 57.29578f;

// Two digits make one byte, in reading order: "2c83" becomes 2c 83. Float values inside such a
// text are therefore spelled in wire order, which differs between the fast frames (big-endian) and
// the register-IO bodies (little-endian).
QByteArray hex(char const* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// A 32-bit word as it travels on the register-IO path: little-endian.
QByteArray le32(quint32 word)
{
    QByteArray b(4, '\0');
    // Shifting works on the value, not on its storage, so the result does not depend on the byte
    // order of the host. The bits of 1.0f, 0x3f800000, come out as 00 00 80 3f.
    for (int i = 0; i < 4; ++i)
        b[i] = char((word >> (8 * i)) & 0xFF);
    return b;
}

QByteArray le_float(float value)
{
    quint32 word;
    // The bit pattern is wanted, not the number: a cast to quint32 would turn 1.5 into 1, and
    // reading the float through a quint32 pointer would break the aliasing rules.
    std::memcpy(&word, &value, sizeof word);
    return le32(word);
}

// Qt's indented JSON form of a request that carries "method" and
// "reqTarget" only.
QByteArray get_request(char const* target)
{
    // Compared byte for byte with what the thread sends, so the four spaces, the key order
    // (QJsonObject keeps its keys sorted) and the final newline are part of the expectation.
    return QByteArray("{\n    \"method\": \"GET\",\n    \"reqTarget\": \"") + target + "\"\n}\n";
}

QByteArray json(QJsonObject const& obj)
{
    // Used for replies fed in and for expectations that are compared as objects. The order of the
    // pairs in an initializer does not matter, as QJsonObject sorts them by key.
    return QJsonDocument(obj).toJson(QJsonDocument::Compact);
}

// One shape for the five send signals. A field that a signal does not carry keeps its default;
// kind starts at -1 because 0 is a real kind, the one rmaio_ota_custom sends.
struct Sent
{
    QString channel; // "comm", "ctrl", "log", "http", "ota"
    QByteArray data;
    QHostAddress ip;
    QUrl url;
    bool get = false;
    int kind = -1;
};

// Records what a thread hands to the channels and the pages, in order.
struct Recorder
{
    QList<Sent> sent;
    QStringList events; // "info|name|state|ip" or "run|name|state|ip"

    // The lambdas hold a pointer to this recorder, so it must not be moved after attaching and
    // must be there for as long as the thread emits. The context object lives in the test thread:
    // a slot called directly from a test records at once, while signals of a running thread are
    // queued and recorded when the test processes its events.
    void attach(ActuatorThread& t, QObject* context)
    {
        QObject::connect(&t, &ActuatorThread::udp_comm_send_signal, context,
                         [this](QByteArray const& d, QHostAddress const& ip) {
                             sent.append({"comm", d, ip, {}, false, -1});
                         });
        // Each counted back as handed on, as the ctrl channel does: the
        // 15 ms stream sends its next set-point only then.
        ActuatorThread* const thread = &t;
        QObject::connect(&t, &ActuatorThread::udp_ctrl_send_signal, context,
                         [this, thread](QByteArray const& d, QHostAddress const& ip) {
                             sent.append({"ctrl", d, ip, {}, false, -1});
                             // Recorded first, then reported as handled. With a running thread
                             // this happens in the test thread at the time the queued signal is
                             // delivered, so a test that takes no events also reports nothing
                             // back.
                             thread->note_ctrl_handled(thread->clock->nsecsElapsed());
                         });
        QObject::connect(&t, &ActuatorThread::udp_log_send_signal, context,
                         [this](QByteArray const& d, QHostAddress const& ip) {
                             sent.append({"log", d, ip, {}, false, -1});
                         });
        QObject::connect(&t, &ActuatorThread::http_ctrl_send_signal, context,
                         [this](QUrl const& url, QByteArray const& d, bool get) {
                             sent.append({"http", d, {}, url, get, -1});
                         });
        // The url and the kind travel in the signal itself; the data stays empty because an
        // upgrade hands over an address to fetch from rather than bytes.
        QObject::connect(&t, &ActuatorThread::http_ota_signal, context,
                         [this](QUrl const& url, QHostAddress const& ip, int kind) {
                             sent.append({"ota", {}, ip, url, false, kind});
                         });
        QObject::connect(&t, &ActuatorThread::update_info_signal, context,
                         [this](QString const& s, QString const& st, QString const& ip) {
                             events.append("info|" + s + "|" + st + "|" + ip);
                         });
        QObject::connect(&t, &ActuatorThread::update_run_signal, context,
                         [this](QString const& s, QString const& st, QString const& ip) {
                             events.append("run|" + s + "|" + st + "|" + ip);
                         });
    }

    // Sends on other channels are left out without a complaint. A test that must show that nothing
    // went out at all checks the sent list instead.
    QList<QByteArray> ctrl_packets() const
    {
        QList<QByteArray> out;
        for (Sent const& s : sent)
            if (s.channel == "ctrl")
                out.append(s.data);
        return out;
    }

    // Forgets the records but keeps the connections, so one recorder can judge several steps of a
    // test one after another.
    void clear()
    {
        sent.clear();
        events.clear();
    }
};

// Read under the chart's own lock, since in the tests with a running thread the samples are
// appended by that thread while this one polls the size.
int level0_size(ActuatorThread::ActuatorControlData::chart_data_t& chart)
{
    QReadLocker locker(&chart.lock);
    return chart.levels[0].size();
}

// Returned by value: the copy is finished before the locker lets go, whereas a reference could be
// left dangling by the next append. The index must be below level0_size().
ActuatorThread::TimeData level0_at(ActuatorThread::ActuatorControlData::chart_data_t& chart, int i)
{
    QReadLocker locker(&chart.lock);
    return chart.levels[0].at(i);
}

} // namespace

// One clock serves all test functions and is handed to each thread built here, so wave start
// times, hold-back deadlines and readings taken by a test can be compared directly. Each test
// builds its own thread; the process-wide SettingsFlags::open_fast is the exception, and cleanup()
// puts it back.
class TestActuatorThread : public QObject
{
    Q_OBJECT

    QElapsedTimer clock;

    // A thread whose event loop has run and ended: its timers are gone, and
    // the test drives its slots and tick bodies directly, in the test thread.
    std::unique_ptr<ActuatorThread> make(int protocol_version, QString const& firmware = QStringLiteral("0.3.1.0"),
                                         QString const& driver = QStringLiteral("2.0.0"))
    {
        auto t = std::make_unique<ActuatorThread>(QHostAddress(QStringLiteral("127.0.0.7")),
                                                  QStringLiteral("127.0.0.7"), firmware, driver, clock,
                                                  protocol_version);
        // The wait matters as much as the quit: the tests then call slots and tick bodies from
        // their own thread, which would race with an actuator thread still on its way out.
        // Afterwards the timers are null, so no tick comes except those a test makes.
        t->start();
        t->quit();
        t->wait();
        return t;
    }

    // Loads a wave under the slot's write lock, as the tick reads the slot under the same lock.
    // The feed-forward values are not touched; a test that needs them sets them afterwards. With
    // the defaults the wave runs once from start_time.
    static void fill_slot(ActuatorThread::ActuatorControlData::set_data_t& slot,
                          QVector<ActuatorThread::TimeData> const& samples, long long start_time,
                          bool is_period = false, long long period = 0)
    {
        QWriteLocker locker(&slot.lock);
        slot.samples = samples;
        slot.start_time = start_time;
        slot.is_period = is_period;
        slot.period = period;
        // A new wave, as the waveform side loads it.
        slot.streamed_at = -1;
        slot.held_back = 0;
    }

private slots:
    void initTestCase();
    void cleanup();

    void construction_and_initial_record();
    void every_name_has_one_route_and_one_handler();
    void routes_data();
    void routes();
    void http_routes();
    void custom_upgrade_url_ends_at_zero_byte();

    void get_comm_reply();
    void measured_replies_store_samples_with_time();
    void rmaio_get_rt_reply();
    void json_on_ctrl_of_third_generation_is_dropped();
    void fast_frames();
    void ack_or_reading_data();
    void ack_or_reading();
    void acknowledgement_needs_a_write_data();
    void acknowledgement_needs_a_write();
    void pid_param_imm_on_run_signal();
    void config_replies();
    void error_code_replies();
    void log_datagrams();
    void log_history_keeps_the_newest_lines();
    void config_image_results();
    void values_reported_together_are_read_together();
    void undecodable_datagrams_change_nothing_data();
    void undecodable_datagrams_change_nothing();

    void error_poll_cadence();
    void error_poll_counter_wraps();
    void measured_value_request_by_version_data();
    void measured_value_request_by_version();
    void get_comm_reply_switches_measured_poll();
    void third_generation_polls();
    void hold_back_stops_polls_but_not_error_polls();
    void hold_back_is_never_shortened();
    void hold_back_reasons_data();
    void hold_back_reasons();
    void fast_channel_leaves_only_error_and_temperature_polls();
    void temperature_tick();

    void streaming_per_mode_data();
    void streaming_per_mode();
    void streaming_older_pd_golden();
    void streaming_times();
    void streaming_non_positive_period_is_not_looping_data();
    void streaming_non_positive_period_is_not_looping();
    void streaming_skips_busy_or_empty_slot();

    void real_timers_smoke();
    void quitting_drops_what_is_queued();
    void inbox_keeps_the_newest_data();
    void inbox_keeps_the_newest();
    void announcements_waiting_are_bounded();
    void never_started_thread_is_destroyed_cleanly();
};

void TestActuatorThread::initTestCase()
{
    // Has to come before the first thread is built: an elapsed timer that was never started gives
    // no defined reading, and the threads read this very clock.
    clock.start();
    // A queued signal copies its arguments by their registered type. Without the registration, Qt
    // may refuse to queue signals of a running thread that carry these types, and the recorder
    // would see nothing.
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<ActuatorProtocol::ActuatorTxData>("ActuatorProtocol::ActuatorTxData");
}

void TestActuatorThread::cleanup()
{
    // Qt Test runs this after each test function and each data row, also when a check has ended
    // the test early. A flag left on would silence the measured-value polls and the streaming in
    // the tests that follow.
    SettingsFlags::open_fast = false;
}

// ---- construction, routes, lifecycle ----

void TestActuatorThread::construction_and_initial_record()
{
    // Both versions differ from the defaults of make(), so what is read back below must have come
    // from these arguments.
    auto t = make(2, QStringLiteral("0.3.0.7"), QStringLiteral("1.9"));
    QCOMPARE(t->ip_str, QStringLiteral("127.0.0.7"));
    QCOMPARE(t->address, QHostAddress(QStringLiteral("127.0.0.7")));
    QCOMPARE(t->protocol_version, 2);
    QCOMPARE(t->protocol.firmware_version, QStringLiteral("0.3.0.7"));
    // Zero means that no hold-back was ever asked for: a fresh thread may poll at once, which
    // hold_back_is_never_shortened checks through is_wait_out().
    QCOMPARE(t->wait_deadline.load(), 0LL);
    QVERIFY(t->poll_timer == nullptr);
    QVERIFY(t->temperature_timer == nullptr);

    auto& info = t->info_data;
    QCOMPARE(info.firmware_version.get(), QStringLiteral("0.3.0.7"));
    QCOMPARE(info.driver_version.get(), QStringLiteral("1.9"));
    QVERIFY(info.mac_address.get().isEmpty());
    QVERIFY(info.uid.get().isEmpty());
    QVERIFY(info.sn.get().isEmpty());
    QVERIFY(info.PCBA_sn.get().isEmpty());
    QVERIFY(info.gearbox_sn.get().isEmpty());
    // Empty, not eight zeros. An error reply fills eight words and eight texts, so an empty list
    // tells that no reply has come yet from a reply that reports no error.
    QVERIFY(info.error_code.get().words.isEmpty());
    QVERIFY(info.error_code.get().texts.isEmpty());
    QCOMPARE(info.flag_do_use_store_motor_param.get(), 0);
    QCOMPARE(info.pid_param.get().control_PD_kd, 0.0f);
    QCOMPARE(info.pid_param_imm.get().control_PD_kd, 0.0f);
    QCOMPARE(info.comm_config.get().DHCP_enable, false);
    QVERIFY(info.comm_config.get().static_IP.isEmpty());
    QCOMPARE(info.actuator_reduction_ratio.get(), 0.0f);
    QVERIFY(info.actuator_type_list.get().isEmpty());
    QVERIFY(info.sub_version_list.get().isEmpty());
    QVERIFY(info.actuator_type.get().isEmpty());
    QVERIFY(info.log.get().history.isEmpty());
    QVERIFY(info.log.get().text.isEmpty());
    QVERIFY(info.config_image.get().isEmpty());
}

void TestActuatorThread::every_name_has_one_route_and_one_handler()
{
    auto t = make(2);
    // The same number as the rows of routes_data: 14 comm, 32 ctrl, 1 log, 2 http and 2 ota. A new
    // request name needs a row there as well as a new count here.
    QCOMPARE(int(t->protocol.tx_callback_map.size()), 51);
    QCOMPARE(int(t->protocol.rx_callback_map.size()), 32);
    // Goes from the protocol's names to the callbacks, so it finds a name without a callback. A
    // callback without a protocol name would pass this loop and shows up in the counts above.
    for (auto const& entry : t->protocol.tx_protocol_map)
        QVERIFY2(t->protocol.tx_callback_map.count(entry.second.protocol_name) == 1,
                 qPrintable(entry.second.protocol_name));
    for (auto const& entry : t->protocol.rx_protocol_map)
        QVERIFY2(t->protocol.rx_callback_map.count(entry.second.protocol_name) == 1,
                 qPrintable(entry.second.protocol_name));
}

void TestActuatorThread::routes_data()
{
    // clang-format off
    QTest::addColumn<QString>("name");
    // The channel each name must come out on, spelled as Recorder spells it.
    QTest::addColumn<QString>("channel");
    char const* const comm[] = {"get_comm", "get_comm_config", "set_comm_config", "reboot_comm",
                                "ota", "ota_test", "ota_devel", "ota_cloud", "ota_custom",
                                "ota_driver", "ota_driver_test", "ota_driver_devel",
                                "ota_driver_cloud", "ota_driver_custom"};
    char const* const ctrl[] = {
        "get_error_code", "get_pvc", "get_pvct", "get_foc_target_pvc", "get_ntc_temperature",
        "get_flag_of_operation", "set_flag_of_operation", "get_pid_param", "get_pid_param_imm",
        "set_pid_param", "set_pid_param_imm", "get_ctrl_config", "set_ctrl_config",
        "set_control_word", "set_mode_of_operation", "set_velocity_control",
        "set_position_control", "set_current_control", "set_abs_zero", "rmaio_get_rt",
        "rmaio_get_err", "rmaio_get_pidPD_imm", "rmaio_set_pidPD_imm", "rmaio_set_ctrl_word",
        "rmaio_set_ctrl_mode", "rmaio_set_pffvffc", "rmaio_set_vffc", "rmaio_set_c",
        "rmaio_set_pvfft", "rmaio_set_pffvfft", "rmaio_set_vfft", "rmaio_set_t"};
    // addRow takes a printf format, so the name is passed as an argument to "%s" rather than as
    // the format itself.
    for (char const* n : comm)
        QTest::addRow("%s", n) << QString(n) << "comm";
    for (char const* n : ctrl)
        QTest::addRow("%s", n) << QString(n) << "ctrl";
    QTest::addRow("udp_log") << "udp_log" << "log";
    QTest::addRow("rmaio_get_ctrl_config") << "rmaio_get_ctrl_config" << "http";
    QTest::addRow("rmaio_set_ctrl_config") << "rmaio_set_ctrl_config" << "http";
    QTest::addRow("rmaio_ota_custom") << "rmaio_ota_custom" << "ota";
    QTest::addRow("rmaio_ota_driver_custom") << "rmaio_ota_driver_custom" << "ota";
    // clang-format on
}

// Runs a second-generation thread for every row, the rmaio_ names included: the route follows from
// the name, not from the generation. A request must produce exactly one send, on one channel.
void TestActuatorThread::routes()
{
    QFETCH(QString, name);
    QFETCH(QString, channel);
    auto t = make(2);
    Recorder rec;
    rec.attach(*t, this);
    // A record every builder can use: the image request needs a whole image.
    ActuatorProtocol::ActuatorTxData data;
    data.config_image = QByteArray(4096, '\0');
    // True tells that the name was found and its request was built and handed on. The tests for
    // acknowledgements rely on the same return value to know that a write really went out.
    QVERIFY(t->udp_tx_data_slot(name, data));
    QCOMPARE(rec.sent.size(), 1);
    QCOMPARE(rec.sent.at(0).channel, channel);
    if (channel != "http")
        QCOMPARE(rec.sent.at(0).ip, QHostAddress(QStringLiteral("127.0.0.7")));
    // Sending announces nothing to the pages; events come from replies.
    QVERIFY(rec.events.isEmpty());
}

void TestActuatorThread::http_routes()
{
    auto t = make(3);
    Recorder rec;
    rec.attach(*t, this);

    // The read takes the slot without a data record, the write the one with it, since the write
    // needs the image to send.
    QVERIFY(t->udp_tx_slot(QStringLiteral("rmaio_get_ctrl_config")));
    ActuatorProtocol::ActuatorTxData image;
    image.config_image = QByteArray(4096, '\0');
    QVERIFY(t->udp_tx_data_slot(QStringLiteral("rmaio_set_ctrl_config"), image));
    QCOMPARE(rec.sent.size(), 2);

    QCOMPARE(rec.sent.at(0).url, QUrl(QStringLiteral("http://127.0.0.7/param_list")));
    QCOMPARE(rec.sent.at(0).get, true);
    QVERIFY(rec.sent.at(0).data.isEmpty());

    // Read and write share one address and differ in the get flag alone, so a wrong flag would
    // turn a read into a write.
    QCOMPARE(rec.sent.at(1).url, QUrl(QStringLiteral("http://127.0.0.7/param_list")));
    QCOMPARE(rec.sent.at(1).get, false);
    QCOMPARE(rec.sent.at(1).data.size(), 4096);
    // CRC-32 of 4092 zero bytes, little-endian in bytes 0-3.
    QCOMPARE(rec.sent.at(1).data.left(4), hex("89043b60"));

    ActuatorProtocol::ActuatorTxData ota;
    ota.ota_version = QStringLiteral("1.2.3");
    QVERIFY(t->udp_tx_data_slot(QStringLiteral("rmaio_ota_driver_custom"), ota));
    QCOMPARE(rec.sent.size(), 3);
    // The kind tells the receiver of the signal which upgrade it is: 1 for
    // rmaio_ota_driver_custom, 0 for rmaio_ota_custom, as custom_upgrade_url_ends_at_zero_byte
    // shows.
    QCOMPARE(rec.sent.at(2).kind, 1);
    QCOMPARE(rec.sent.at(2).ip, QHostAddress(QStringLiteral("127.0.0.7")));
    // Holds with and without a firmware host. Without one an empty URL is expected and the signal
    // still goes out; with one, ota_version becomes part of the file name, so 1.2.3 asks for
    // orxv3_basic_v1.2.3.bin.
    QCOMPARE(rec.sent.at(2).url.toString(), ActuatorProtocol::rmaio_firmware_host.isEmpty()
                                                ? QString()
                                                : QStringLiteral("https://") + ActuatorProtocol::rmaio_firmware_host
                                                      + QStringLiteral("/v3/orxv3_basic_v1.2.3.bin"));
}

void TestActuatorThread::custom_upgrade_url_ends_at_zero_byte()
{
    auto t = make(3);
    Recorder rec;
    rec.attach(*t, this);
    // The length is given because a byte array made from the text alone would stop at the zero
    // byte: 29 characters of address, the zero and 8 characters after it make 38. The second call
    // has no zero byte, and its address is taken whole.
    t->rmaio_ota_custom(QByteArray("http://10.0.0.1:49152/ota.bin\0trailing", 38));
    t->rmaio_ota_custom(QByteArray("http://10.0.0.2/x.bin"));
    QCOMPARE(rec.sent.size(), 2);
    QCOMPARE(rec.sent.at(0).url, QUrl(QStringLiteral("http://10.0.0.1:49152/ota.bin")));
    QCOMPARE(rec.sent.at(0).kind, 0);
    QCOMPARE(rec.sent.at(1).url, QUrl(QStringLiteral("http://10.0.0.2/x.bin")));
}

// ---- reply handlers ----

void TestActuatorThread::get_comm_reply()
{
    auto t = make(2, QStringLiteral("0.3.0.5"));
    Recorder rec;
    rec.attach(*t, this);
    // A page reading the record on the event finds the new values.
    QString seen_at_event;
    // Runs inside the emit, as the reply is handled in this thread. It would read an empty uid if
    // the announcement came before the values were stored.
    connect(t.get(), &ActuatorThread::update_info_signal, this, [&] { seen_at_event = t->info_data.uid.get(); });
    t->udp_rx_comm_slot(json({{"reqTarget", "/"},
                              {"status", "OK"},
                              {"firmware_version", "0.3.1.2"},
                              {"driver_version", "3.1"},
                              {"mac_address", "aa:bb"},
                              {"uid", "u-1"},
                              {"sn", "SN9"}}));
    // The identity reply is one of those whose "status" reaches the event, hence OK in third
    // place.
    QCOMPARE(rec.events, QStringList{"info|get_comm|OK|127.0.0.7"});
    QCOMPARE(t->info_data.firmware_version.get(), QStringLiteral("0.3.1.2"));
    QCOMPARE(t->info_data.driver_version.get(), QStringLiteral("3.1"));
    QCOMPARE(t->info_data.mac_address.get(), QStringLiteral("aa:bb"));
    QCOMPARE(t->info_data.uid.get(), QStringLiteral("u-1"));
    QCOMPARE(seen_at_event, QStringLiteral("u-1"));
    // The reply does carry an sn, yet the record's stays empty. The serial number comes from the
    // network configuration reply, as config_replies shows.
    QVERIFY(t->info_data.sn.get().isEmpty());
    // The protocol object keeps the version it was built with.
    QCOMPARE(t->protocol.firmware_version, QStringLiteral("0.3.0.5"));
}

void TestActuatorThread::measured_replies_store_samples_with_time()
{
    auto t = make(2);
    Recorder rec;
    rec.attach(*t, this);
    auto& cd = t->control_data;
    // The stamps 111 to 444 are passed in by the receiver and must come out unchanged with the
    // samples. They are times of arrival, so a handler that read the clock itself would fail here.
    t->udp_rx_ctrl_slot(
        json({{"reqTarget", "/PVCT"}, {"position", 1.5}, {"velocity", -2}, {"current", 0.25}, {"torque", 4}}), 111);
    t->udp_rx_ctrl_slot(json({{"reqTarget", "/measured"}, {"position", 7}, {"velocity", 8}, {"current", 9}}), 222);
    t->udp_rx_ctrl_slot(json({{"reqTarget", "/foc_target_PVC"}, {"position", 1}, {"velocity", 2}, {"current", 3}}),
                        333);
    t->udp_rx_ctrl_slot(
        json({{"reqTarget", "/get_ntc_temperature"}, {"mos_temperature", 40}, {"armature_temperature", 55}}), 444);
    // The event names are those of the requests, not of the reply targets: /measured is announced
    // as get_pvc and /PVCT as get_pvct.
    QCOMPARE(rec.events, (QStringList{"info|get_pvct||127.0.0.7", "info|get_pvc||127.0.0.7",
                                      "info|get_foc_target_pvc||127.0.0.7", "info|get_ntc_temperature||127.0.0.7"}));
    // Both kinds of measured reply append to the same position chart, in order of arrival. The
    // target positions go to a chart of their own, otherwise there would be three samples here.
    QCOMPARE(level0_size(cd.position), 2);
    QCOMPARE(level0_at(cd.position, 0).value, 1.5f);
    QCOMPARE(level0_at(cd.position, 0).time, 111LL);
    QCOMPARE(level0_at(cd.position, 1).value, 7.0f);
    QCOMPARE(level0_at(cd.position, 1).time, 222LL);
    QCOMPARE(level0_at(cd.velocity, 0).value, -2.0f);
    QCOMPARE(level0_at(cd.current, 1).value, 9.0f);
    // The three-value reply has no torque and must add no torque sample, not even a zero one. The
    // torque chart therefore may hold fewer samples than the position chart, and an index in one
    // does not fit the other.
    QCOMPARE(level0_size(cd.torque), 1);
    QCOMPARE(level0_at(cd.torque, 0).value, 4.0f);
    QCOMPARE(level0_at(cd.foc_target_current, 0).value, 3.0f);
    QCOMPARE(level0_at(cd.foc_target_position, 0).time, 333LL);
    QCOMPARE(level0_at(cd.mos_temperature, 0).value, 40.0f);
    QCOMPARE(level0_at(cd.armature_temperature, 0).value, 55.0f);
    QCOMPARE(level0_at(cd.armature_temperature, 0).time, 444LL);
    QCOMPARE(level0_size(cd.vbus), 0);
}

void TestActuatorThread::rmaio_get_rt_reply()
{
    auto t = make(3);
    Recorder rec;
    rec.attach(*t, this);
    auto& cd = t->control_data;
    // Every sample is stored before the first of the three events.
    int vbus_at_first_event = -1;
    // Keeps the size seen at the first of the events and ignores the later ones. The last chart to
    // be filled is the telling one: a single sample there at the first event means the storing was
    // complete.
    connect(t.get(), &ActuatorThread::update_info_signal, this, [&] {
        if (vbus_at_first_event < 0)
            vbus_at_first_event = level0_size(cd.vbus);
    });
    // Head, a read body of registers 1049-1052, a read body of 1082-1084.
    QByteArray reply = hex("00100000") + hex("2c83") + le_float(1.0f) + le_float(2.0f) + le_float(3.5f)
                       + le_float(-1.25f) + hex("4887") + le_float(41.0f) + le_float(52.0f) + le_float(48.5f);
    t->udp_rx_ctrl_slot(reply, 999);
    // One reply serves three groups of listeners, so it is announced three times. Its measured
    // values use the event name of the fast channel.
    QCOMPARE(rec.events, (QStringList{"info|fast_get_pvct||127.0.0.7", "info|get_ntc_temperature||127.0.0.7",
                                      "info|vbus||127.0.0.7"}));
    // Angles arrive in radians and are stored in degrees: 1 becomes 57.29578, and a speed of 2
    // becomes 114.59156. Current, torque, temperatures and bus voltage are stored as they came.
    QCOMPARE(level0_at(cd.position, 0).value, 1.0f * K);
    QCOMPARE(level0_at(cd.velocity, 0).value, 2.0f * K);
    QCOMPARE(level0_at(cd.current, 0).value, 3.5f);
    QCOMPARE(level0_at(cd.torque, 0).value, -1.25f);
    QCOMPARE(level0_at(cd.mos_temperature, 0).value, 41.0f);
    QCOMPARE(level0_at(cd.armature_temperature, 0).value, 52.0f);
    QCOMPARE(level0_at(cd.vbus, 0).value, 48.5f);
    QCOMPARE(level0_at(cd.vbus, 0).time, 999LL);
    QCOMPARE(vbus_at_first_event, 1);

    // The same bytes on the fast channel of a third-generation actuator are
    // register-IO too.
    t->udp_rx_fast_slot(reply, 1000);
    QCOMPARE(level0_size(cd.vbus), 2);
}

void TestActuatorThread::json_on_ctrl_of_third_generation_is_dropped()
{
    auto t = make(3);
    Recorder rec;
    rec.attach(*t, this);
    // The same text stores a sample and raises an event on a second-generation thread, so what is
    // tested is the choice of decoder by generation, not the validity of the JSON.
    t->udp_rx_ctrl_slot(json({{"reqTarget", "/measured"}, {"position", 1}}), 5);
    QVERIFY(rec.events.isEmpty());
    QCOMPARE(level0_size(t->control_data.position), 0);
}

void TestActuatorThread::fast_frames()
{
    auto t = make(2);
    Recorder rec;
    rec.attach(*t, this);
    auto& cd = t->control_data;
    // A leading byte names the frame and big-endian floats follow: 3f800000 is 1, 40000000 is 2,
    // c0400000 is -3 and 41200000 is 10. Three values make 13 bytes, four make 17, and the length
    // has to fit the leading byte.
    t->udp_rx_fast_slot(hex("1a3f80000040000000c0400000"), 77);
    t->udp_rx_fast_slot(hex("1d3f80000040000000c040000041200000"), 78);
    t->udp_rx_fast_slot(hex("1f3f80000040000000c0400000"), 79);
    t->udp_rx_fast_slot(hex("1a3f80000040000000c04000"), 80); // 12 bytes: refused
    QCOMPARE(rec.events, (QStringList{"info|fast_get_pvc||127.0.0.7", "info|fast_get_pvct||127.0.0.7",
                                      "info|fast_get_foc_target_pvc||127.0.0.7"}));
    // The frames beginning with 1a and 1d each add a position. The one with 1f goes to the target
    // charts, and the refused one leaves no trace.
    QCOMPARE(level0_size(cd.position), 2);
    QCOMPARE(level0_at(cd.position, 0).value, 1.0f);
    QCOMPARE(level0_at(cd.velocity, 0).value, 2.0f);
    QCOMPARE(level0_at(cd.current, 0).value, -3.0f);
    QCOMPARE(level0_at(cd.current, 0).time, 77LL);
    QCOMPARE(level0_at(cd.torque, 0).value, 10.0f);
    QCOMPARE(level0_at(cd.foc_target_current, 0).value, -3.0f);
}

void TestActuatorThread::ack_or_reading_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("reply");
    // The event expected, and whether the reply's values must end up in the record. A reply that
    // carries values is announced as a "get", one that carries none as a "set".
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("stored");
    // Only the identity, reboot, zeroing and upgrade replies read their
    // "status"; the others reach the page with an empty state.
    QTest::addRow("flags read")
        << json({{"reqTarget", "/flag_of_operation"},
                 {"status", "r"},
                 {"flag_do_use_store_motor_param", 1},
                 {"flag_do_use_store_pid_param", 2},
                 {"actuator_double_encoder_enable", 3}})
        << "info|get_flag_of_operation||127.0.0.7" << true;
    QTest::addRow("flags ack") << json({{"reqTarget", "/flag_of_operation"}, {"status", "a"}})
                               << "info|set_flag_of_operation||127.0.0.7" << false;
    QTest::addRow("gains read") << json({{"reqTarget", "/pid_param"},
                                         {"control_position_kp", 1},
                                         {"control_velocity_kp", 2},
                                         {"control_velocity_ki", 3},
                                         {"control_PD_kp", 4},
                                         {"control_PD_kd", 5}})
                                << "info|get_pid_param||127.0.0.7" << true;
    QTest::addRow("gains ack") << json({{"reqTarget", "/pid_param"}, {"status", "ok"}})
                               << "info|set_pid_param||127.0.0.7" << false;
    QTest::addRow("reboot") << json({{"reqTarget", "/reboot"}, {"status", "s"}})
                            << "info|reboot_comm|s|127.0.0.7" << false;
    // The name begins with "set_", but this reply is announced without a write waiting for it, and
    // its status is passed on.
    QTest::addRow("abs zero") << json({{"reqTarget", "/set_abs_zero"}, {"status", "z"}})
                              << "info|set_abs_zero|z|127.0.0.7" << false;
    char const* const upgrades[] = {"ota", "ota_test", "ota_devel", "ota_cloud", "ota_custom",
                                    "ota_driver", "ota_driver_test", "ota_driver_devel",
                                    "ota_driver_cloud", "ota_driver_custom"};
    // Ten reply targets end in one event name, so a page has a single event to follow for an
    // upgrade, whichever source it was started from.
    for (char const* u : upgrades)
        QTest::addRow("%s", u) << json({{"reqTarget", QString("/") + u}, {"status", "go"}})
                               << "info|ota|go|127.0.0.7" << false;
    // clang-format on
}

void TestActuatorThread::ack_or_reading()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, event);
    QFETCH(bool, stored);
    auto t = make(2);
    Recorder rec;
    rec.attach(*t, this);
    // A planted value that no row sends. If an acknowledgement were mistaken for a reading, the -9
    // would be overwritten, with a zero for instance, and the checks below would see it.
    t->info_data.pid_param.update([](ActuatorInfoData::gains_t& g) { g.control_PD_kd = -9.0f; });
    t->info_data.flag_do_use_store_pid_param.set(-9);
    // A write acknowledgement counts only for a write sent.
    QString const name = event.section('|', 1, 1);
    // The write is sent with an empty record because its being counted is what matters, not its
    // contents. Zeroing is left out, as its reply needs no waiting write.
    if (name.startsWith("set_") && name != "set_abs_zero")
        QVERIFY(t->udp_tx_data_slot(name, ActuatorProtocol::ActuatorTxData()));
    t->udp_rx_ctrl_slot(reply, 0);
    QCOMPARE(rec.events, QStringList{event});
    // The rows without stored values of their own (reboot, zeroing and upgrades) are judged by
    // their event alone.
    if (event.contains("pid_param")) {
        const ActuatorInfoData::gains_t held = t->info_data.pid_param.get();
        QCOMPARE(held.control_PD_kd, stored ? 5.0f : -9.0f);
        if (stored)
            QCOMPARE(held.control_position_kp, 1.0f);
    } else if (event.contains("flag_of_operation")) {
        QCOMPARE(t->info_data.flag_do_use_store_pid_param.get(), stored ? 2 : -9);
        if (stored) {
            QCOMPARE(t->info_data.flag_do_use_store_motor_param.get(), 1);
            // The flags reply and the control configuration use the same key for two different
            // fields. This one must fill the flag and leave the configuration's field at zero;
            // config_replies checks the opposite direction.
            QCOMPARE(t->info_data.flag_actuator_double_encoder_enable.get(), 3);
            QCOMPARE(t->info_data.actuator_double_encoder_enable.get(), 0);
        }
    }
}

// A reply without values is a write's acknowledgement only while a write of
// its kind waits for one; otherwise (a read's reply with its keys garbled) it
// announces nothing, in particular no "set" a page would show as written.
void TestActuatorThread::acknowledgement_needs_a_write_data()
{
    // clang-format off
    QTest::addColumn<QString>("write");
    // The read is sent before the garbled reply, so the case is the one that happens in use: an
    // answer to a read whose keys cannot be recognised.
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("on_comm");
    QTest::addColumn<QByteArray>("garbled");
    QTest::addColumn<QByteArray>("ack");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("debug");
    // The garbled keys are upper case with a suffix, so none of the flags is found. What is left
    // looks exactly like an acknowledgement, and the count of waiting writes is what tells the two
    // apart.
    QTest::addRow("flags") << "set_flag_of_operation" << "get_flag_of_operation" << false
                           << json({{"reqTarget", "/flag_of_operation"},
                                    {"FLAG_DO_USE_STORE_MOTOR_PARAM_X", 1},
                                    {"FLAG_DO_USE_STORE_PID_PARAM_X", 0},
                                    {"ACTUATOR_DOUBLE_ENCODER_ENABLE_X", 1}})
                           << json({{"reqTarget", "/flag_of_operation"}, {"status", "OK"}})
                           << "info|set_flag_of_operation||127.0.0.7"
                           << "operation flags reply without flags and no write sent";
    QTest::addRow("gains") << "set_pid_param" << "get_pid_param" << false
                           << json({{"reqTarget", "/pid_param"},
                                    {"CONTROL_POSITION_KP_X", 1},
                                    {"CONTROL_VELOCITY_KP_X", 2},
                                    {"CONTROL_VELOCITY_KI_X", 3},
                                    {"CONTROL_PD_KP_X", 4},
                                    {"CONTROL_PD_KD_X", 5}})
                           << json({{"reqTarget", "/pid_param"}, {"status", "OK"}})
                           << "info|set_pid_param||127.0.0.7"
                           << "gains reply without gains and no write sent";
    // Here the two PD keys are intact in the garbled reply. They do not make it a reading, because
    // an acknowledgement may carry them too, as pid_param_imm_on_run_signal shows.
    QTest::addRow("immediate gains") << "set_pid_param_imm" << "get_pid_param_imm" << false
                                     << json({{"reqTarget", "/pid_param_imm"},
                                              {"CONTROL_POSITION_KP_IMM_X", 1},
                                              {"CONTROL_VELOCITY_KP_IMM_X", 2},
                                              {"CONTROL_VELOCITY_KI_IMM_X", 3},
                                              {"control_PD_kp_imm", 4},
                                              {"control_PD_kd_imm", 5}})
                                     << json({{"reqTarget", "/pid_param_imm"}, {"status", "OK"}})
                                     << "run|set_pid_param_imm||127.0.0.7"
                                     << "immediate gains reply without gains and no write sent";
    // The intact motor_type does not help: without a readable "property" the reply cannot be
    // assigned to either configuration, so nothing may be taken from it.
    QTest::addRow("control configuration")
        << "set_ctrl_config" << "get_ctrl_config" << false
        << json({{"reqTarget", "/config"}, {"PROPERTY_X", "get_ctrl_config"}, {"motor_type", 2}})
        << json({{"reqTarget", "/config"}, {"property", ""}, {"status", "OK"}})
        << "info|set_config||127.0.0.7" << "configuration reply without property and no write sent";
    // "property" is present but is a number, not a string, which must count as missing. This row
    // goes through the comm slot, and its acknowledgement ends in the same event name as that of
    // the control configuration.
    QTest::addRow("network configuration")
        << "set_comm_config" << "get_comm_config" << true
        << json({{"reqTarget", "/config"}, {"property", 7}, {"sn", "S1"}})
        << json({{"reqTarget", "/config"}, {"property", ""}, {"status", "OK"}})
        << "info|set_config||127.0.0.7" << "configuration reply without property and no write sent";
    // clang-format on
}

void TestActuatorThread::acknowledgement_needs_a_write()
{
    QFETCH(QString, write);
    QFETCH(QString, read);
    QFETCH(bool, on_comm);
    QFETCH(QByteArray, garbled);
    QFETCH(QByteArray, ack);
    QFETCH(QString, event);
    QFETCH(QString, debug);
    auto t = make(2);
    Recorder rec;
    rec.attach(*t, this);
    // The comm slot takes no time stamp, the ctrl slot does; these replies store no samples, so
    // the stamp of zero is of no account.
    auto const receive = [&](QByteArray const& reply) {
        if (on_comm)
            t->udp_rx_comm_slot(reply);
        else
            t->udp_rx_ctrl_slot(reply, 0);
    };

    // Sending a read must not count as a write. If it did, the garbled reply that follows would be
    // announced as a finished "set".
    QVERIFY(t->udp_tx_slot(read));
    // Has to stand before the reply, because the message is printed while the reply is handled. It
    // checks as well as silences: the test fails if no message matches by its end.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(debug));
    receive(garbled);
    QCOMPARE(rec.events, QStringList{});

    // Two writes, two acknowledgements; a third reply without values is not one.
    QVERIFY(t->udp_tx_data_slot(write, ActuatorProtocol::ActuatorTxData()));
    QVERIFY(t->udp_tx_data_slot(write, ActuatorProtocol::ActuatorTxData()));
    // Each acknowledgement uses up one waiting write. With a mere flag in place of a count, the
    // second of the two would be dropped and one event would be missing.
    receive(ack);
    receive(ack);
    QCOMPARE(rec.events, (QStringList{event, event}));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(debug));
    // The count is back at zero, so the same reply as at the start is refused again, with the same
    // message.
    receive(garbled);
    QCOMPARE(rec.events.size(), 2);
}

void TestActuatorThread::pid_param_imm_on_run_signal()
{
    // The immediate gains are announced on update_run_signal, not on update_info_signal, hence
    // "run" in front of the events here.
    auto t2 = make(2);
    Recorder rec2;
    rec2.attach(*t2, this);
    t2->udp_rx_ctrl_slot(json({{"reqTarget", "/pid_param_imm"},
                               {"control_position_kp_imm", 1},
                               {"control_velocity_kp_imm", 2},
                               {"control_velocity_ki_imm", 3},
                               {"control_PD_kp_imm", 4},
                               {"control_PD_kd_imm", 5}}),
                         0);
    // Only PD gains: an acknowledgement of the write sent, the stored gains stay.
    QVERIFY(t2->udp_tx_data_slot("set_pid_param_imm", ActuatorProtocol::ActuatorTxData()));
    t2->udp_rx_ctrl_slot(json({{"reqTarget", "/pid_param_imm"},
                               {"status", "done"},
                               {"control_PD_kp_imm", 40},
                               {"control_PD_kd_imm", 50}}),
                         0);
    QCOMPARE(rec2.events, (QStringList{"run|get_pid_param_imm||127.0.0.7", "run|set_pid_param_imm||127.0.0.7"}));
    {
        const ActuatorInfoData::gains_t held = t2->info_data.pid_param_imm.get();
        // The acknowledgement carried 40 and 50 for the PD gains, yet the record still holds the
        // reading from before: 1 for the position gain and 5 for the last one.
        QCOMPARE(held.control_position_kp, 1.0f);
        QCOMPARE(held.control_PD_kd, 5.0f);
    }

    auto t3 = make(3);
    Recorder rec3;
    rec3.attach(*t3, this);
    // The body headed b084 carries five floats, stored in the order of the JSON keys: the first is
    // the position gain, the third the velocity ki and the fifth the PD kd. They are gains, so no
    // degree conversion applies.
    t3->udp_rx_ctrl_slot(hex("00100000") + hex("b084") + le_float(0.5f) + le_float(1.5f) + le_float(2.5f)
                             + le_float(3.5f) + le_float(4.5f),
                         0);
    // On the register-IO path the answer to a write has a body of its own, so it is recognised and
    // announced here although this test sent no write. The gains just read must survive it.
    t3->udp_rx_ctrl_slot(hex("00100000") + hex("a284") + le32(0), 0);
    QCOMPARE(rec3.events, (QStringList{"run|get_pid_param_imm||127.0.0.7", "run|set_pid_param_imm||127.0.0.7"}));
    const ActuatorInfoData::gains_t held = t3->info_data.pid_param_imm.get();
    QCOMPARE(held.control_position_kp, 0.5f);
    QCOMPARE(held.control_velocity_ki, 2.5f);
    QCOMPARE(held.control_PD_kd, 4.5f);
}

void TestActuatorThread::config_replies()
{
    auto t = make(2);
    Recorder rec;
    rec.attach(*t, this);
    auto& info = t->info_data;

    t->udp_rx_comm_slot(json({{"reqTarget", "/config"},
                              {"property", "get_comm_config"},
                              {"status", "c"},
                              {"DHCP_enable", true},
                              {"PCBA_sn", "P1"},
                              {"gearbox_sn", "G1"},
                              {"sn", "S1"},
                              {"static_IP", QJsonArray{192, 168, 137, 101}},
                              {"gateway", QJsonArray{192, 168, 137, 1}},
                              {"subnet_mask", QJsonArray{255, 255, 255, 0}},
                              {"dns_1", QJsonArray{8, 8, 8, 8}},
                              {"dns_2", QJsonArray{1, 1, 1, 1}}}));
    {
        const ActuatorInfoData::network_t network = info.comm_config.get();
        QCOMPARE(network.DHCP_enable, true);
        QCOMPARE(network.static_IP, QStringLiteral("192.168.137.101"));
        QCOMPARE(network.gateway, QStringLiteral("192.168.137.1"));
        QCOMPARE(network.subnet_mask, QStringLiteral("255.255.255.0"));
        QCOMPARE(network.dns_1, QStringLiteral("8.8.8.8"));
        QCOMPARE(network.dns_2, QStringLiteral("1.1.1.1"));
    }
    QCOMPARE(info.PCBA_sn.get(), QStringLiteral("P1"));
    QCOMPARE(info.gearbox_sn.get(), QStringLiteral("G1"));
    QCOMPARE(info.sn.get(), QStringLiteral("S1"));
    // The control configuration is untouched by a communication one.
    QCOMPARE(info.motor_type.get(), 0);

    // Planted so that replacing can be seen. The reply below names a type that matches nothing
    // here, and without the old entries an untouched list could not be told from one replaced by
    // an empty result.
    info.actuator_type_list.set({QStringLiteral("old")});
    info.sub_version_list.set({QStringLiteral("old")});
    // Fed through the comm slot, while the acknowledgement further down goes through the ctrl
    // slot: it is the text of the reply that picks the handler.
    t->udp_rx_comm_slot(json({{"reqTarget", "/config"},
                              {"property", "get_ctrl_config"},
                              {"actuator_direction", 1},
                              {"actuator_reduction_ratio", 36.5},
                              {"motor_type", 2},
                              {"motor_hardware_type", 3},
                              {"motor_direction", -1},
                              {"motor_max_speed", 1000},
                              {"motor_max_acceleration", 2000},
                              {"motor_max_current", 12.5},
                              {"actuator_comm_hardware_type", 4},
                              {"actuator_double_encoder_enable", 1},
                              {"actuator_type", "T-1"},
                              {"sub_version", "V2"}}));
    QCOMPARE(info.actuator_direction.get(), 1);
    QCOMPARE(info.actuator_reduction_ratio.get(), 36.5f);
    QCOMPARE(info.motor_type.get(), 2);
    QCOMPARE(info.motor_hardware_type.get(), 3);
    QCOMPARE(info.motor_direction.get(), -1);
    QCOMPARE(info.motor_max_speed.get(), 1000.0f);
    QCOMPARE(info.motor_max_acceleration.get(), 2000.0f);
    QCOMPARE(info.motor_max_current.get(), 12.5f);
    QCOMPARE(info.actuator_comm_hardware_type.get(), 4);
    QCOMPARE(info.actuator_double_encoder_enable.get(), 1);
    // The counterpart of the check in ack_or_reading: the same key, this time in a configuration
    // reply, leaves the operation flag alone.
    QCOMPARE(info.flag_actuator_double_encoder_enable.get(), 0);
    QCOMPARE(info.actuator_type.get(), QStringLiteral("T-1"));
    QCOMPARE(info.sub_version.get(), QStringLiteral("V2"));
    // Replaced whole, also by an empty match.
    QVERIFY(info.actuator_type_list.get().isEmpty());
    QVERIFY(info.sub_version_list.get().isEmpty());
    // The communication configuration is untouched by a control one.
    QCOMPARE(info.sn.get(), QStringLiteral("S1"));

    // An acknowledgement without "property" is accepted because a write is waiting. It carries no
    // values, so neither configuration may be reset by it.
    QVERIFY(t->udp_tx_data_slot("set_ctrl_config", ActuatorProtocol::ActuatorTxData()));
    t->udp_rx_ctrl_slot(json({{"reqTarget", "/config"}, {"status", "ack"}}), 0);
    QCOMPARE(info.motor_type.get(), 2);
    QCOMPARE(info.sn.get(), QStringLiteral("S1"));

    // The first reply had the status "c" and the last "ack". Neither reaches the event, as
    // configuration replies are announced with an empty state.
    QCOMPARE(rec.events, (QStringList{"info|get_comm_config||127.0.0.7", "info|get_ctrl_config||127.0.0.7",
                                      "info|set_config||127.0.0.7"}));
}

void TestActuatorThread::error_code_replies()
{
    auto t2 = make(2);
    Recorder rec2;
    rec2.attach(*t2, this);
    // Keys that are absent count as zero.
    t2->udp_rx_ctrl_slot(
        json({{"reqTarget", "/error_code"}, {"status", "e"}, {"error_code", 5}, {"ext2", 0}, {"ext7", 9}}), 123);
    QCOMPARE(rec2.events, QStringList{"info|get_error_code||127.0.0.7"});
    {
        const ActuatorInfoData::error_code_t error = t2->info_data.error_code.get();
        // error_code is the first word and extN stands at index N-1, so the 9 of ext7 lands at
        // index 6. The list has eight entries, however few keys came.
        QCOMPARE(error.words, (QVector<int>{5, 0, 0, 0, 0, 0, 9, 0}));
        // One text for each word, zero words included, so a word and its text share an index.
        QCOMPARE(error.texts.size(), 8);
    }
    // The reply also becomes a chart sample. Its content is in the texts, so that the errors can
    // be shown at their time along with the other charts.
    auto& ec2 = t2->control_data.error_code;
    QCOMPARE(level0_size(ec2), 1);
    QCOMPARE(level0_at(ec2, 0).time, 123LL);
    QCOMPARE(level0_at(ec2, 0).texts.size(), 8);

    auto t3 = make(3);
    Recorder rec3;
    rec3.attach(*t3, this);
    // On the register-IO path the eight words come without keys, little-endian and in order. The
    // values 1 to 8 are all different, so two swapped words would be noticed.
    QByteArray reply = hex("00100000") + hex("5c86");
    for (int i = 0; i < 8; ++i)
        reply += le32(quint32(i + 1));
    t3->udp_rx_ctrl_slot(reply, 456);
    QCOMPARE(rec3.events, QStringList{"info|get_error_code||127.0.0.7"});
    const ActuatorInfoData::error_code_t error = t3->info_data.error_code.get();
    QCOMPARE(error.words, (QVector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    QCOMPARE(error.texts.size(), 8);
    QCOMPARE(level0_at(t3->control_data.error_code, 0).time, 456LL);
}

void TestActuatorThread::log_datagrams()
{
    auto t = make(2);
    Recorder rec;
    rec.attach(*t, this);
    t->udp_rx_log_slot("a", 1);
    t->udp_rx_log_slot("b", 2);
    // Six bytes: the letter, a zero byte and four more. The text ends at the zero byte, in the
    // event as well as in the record.
    t->udp_rx_log_slot(QByteArray("c\0junk", 6), 3);
    QCOMPARE(rec.events,
             (QStringList{"info|udp_log|a|127.0.0.7", "info|udp_log|b|127.0.0.7", "info|udp_log|c|127.0.0.7"}));
    const ActuatorInfoData::log_t log = t->info_data.log.get();
    // The history gathers all lines, each ended by a newline, while text keeps the latest alone.
    QCOMPARE(log.history, QStringLiteral("a\nb\nc\n"));
    QCOMPARE(log.text, QStringLiteral("c"));
}

void TestActuatorThread::log_history_keeps_the_newest_lines()
{
    // 4000 log datagrams of 1000 characters: 4 million characters sent, the
    // history keeps at most its limit, in whole lines, ending with the last.
    auto t = make(2);
    int const limit = ActuatorThread::ActuatorInfoData::log_history_limit;
    // 524,288 characters. A stored line takes 1001 with its newline, so at most 523 of the 4000
    // lines fit, and the trimming has to happen over and over during the loop.
    QCOMPARE(limit, 512 * 1024);
    for (int i = 0; i < 4000; ++i) {
        // Six digits and a space make 7 characters, and 993 letters fill the line up to 1000. The
        // number shows which lines survived, the length whether one was cut.
        QByteArray text = QByteArray::number(i).rightJustified(6, '0') + ' ';
        text += QByteArray(1000 - text.size(), char('a' + i % 26));
        t->udp_rx_log_slot(text, i);
        // Checked after each datagram: the limit has to hold at any time, not just once the log
        // falls quiet.
        QVERIFY2(t->info_data.log_history().size() <= limit, qPrintable(QString::number(i)));
    }
    QString const history = t->info_data.log_history();
    // The lower bound keeps trimming from being too eager. A history that was emptied on reaching
    // the limit would satisfy the upper bound alone.
    QVERIFY(history.size() >= limit / 2);
    QVERIFY(history.endsWith(QStringLiteral("003999 ") + QString(993, QLatin1Char('a' + 3999 % 26)) + '\n'));
    // Whole lines only, consecutive, newest last.
    QStringList const lines = history.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // Where the history begins depends on when it was last trimmed, so the first number is read
    // from the text, and the others must follow it without a gap.
    int first = lines.first().left(6).toInt();
    for (int k = 0; k < lines.size(); ++k) {
        QCOMPARE(lines.at(k).size(), 1000);
        QCOMPARE(lines.at(k).left(6).toInt(), first + k);
    }
    // Together with the consecutive numbers this fixes what was dropped: the oldest lines and no
    // others.
    QCOMPARE(first + lines.size() - 1, 3999);
}

void TestActuatorThread::config_image_results()
{
    auto t = make(3);
    Recorder rec;
    rec.attach(*t, this);
    QByteArray received(4096, '\0');
    // The image comes with ffff in its first two bytes, while the other two are ordinary content.
    received.replace(0, 4, hex("ffff3b60"));
    // A marker well past the first four bytes, to show that the body of the image is stored as
    // received.
    received[100] = 'x';
    t->http_rx_ctrl_slot(received, 0);
    // Two bytes instead of an image are the answer to a write. It arrives after the image and must
    // not replace it, which the size checked below confirms.
    t->http_rx_ctrl_slot(hex("feff"), 0);
    QCOMPARE(rec.events,
             (QStringList{"info|rmaio_get_ctrl_config||127.0.0.7", "info|rmaio_set_ctrl_config||127.0.0.7"}));
    QByteArray const image = t->info_data.config_image.get();
    QCOMPARE(image.size(), 4096);
    QCOMPARE(image.at(100), 'x');
    // The stored image must not keep the ffff it was received with.
    QVERIFY(image.left(2) != hex("ffff"));
}

// Values the actuator reports in one reply are read as one set, however
// fast they are written meanwhile. Value by value, a reader on this machine
// sees a mix of two writes (measured first, as the control); through a
// guarded record's getter it never does. The record is wide so that a copy
// takes long enough for a mix to show if the guard let one through.
void TestActuatorThread::values_reported_together_are_read_together()
{
    constexpr int width = 64;
    using record_t = std::array<long long, width>;
    // The writers fill a record with one number, so a copy is consistent exactly when its elements
    // are all equal. A first element of 8 followed by a 7 is a mix of two writes.
    auto whole = [](record_t const& r) {
        return std::all_of(r.begin(), r.end(), [&r](long long v) { return v == r[0]; });
    };

    // Atomic one by one, so the control has no data race and its behaviour is defined. The group
    // as a whole is still unprotected, and that is the effect to be shown.
    std::array<std::atomic<long long>, width> fields{};
    std::atomic<bool> stop{false};
    std::thread field_writer([&] {
        for (long long v = 1; !stop.load(std::memory_order_relaxed); ++v)
            for (auto& f : fields)
                f.store(v, std::memory_order_relaxed);
    });
    QElapsedTimer spent;
    spent.start();
    long long control_reads = 0;
    long long control_mixed = 0;
    // Ends after ten mixed reads or three seconds, whichever is first.
    while (control_mixed < 10 && spent.elapsed() < 3000) {
        record_t r;
        for (int i = 0; i < width; ++i)
            r[i] = fields[i].load(std::memory_order_relaxed);
        ++control_reads;
        control_mixed += whole(r) ? 0 : 1;
    }
    // The writer has to be stopped and joined before the skip below: QSKIP returns from the
    // function, and destroying a std::thread that is still joinable ends the program.
    stop = true;
    field_writer.join();
    // Without one mixed read in the control, a guarded run free of them would prove nothing, so
    // the test is skipped rather than passed.
    if (control_mixed == 0)
        QSKIP("no mixed read seen value by value in 3 s: the writer got no second core");

    Guarded<record_t> record;
    // Cleared after the first writer has been joined and before the second starts, which would
    // otherwise stop at once.
    stop = false;
    std::thread writer([&] {
        record_t r;
        for (long long v = 1; !stop.load(std::memory_order_relaxed); ++v) {
            r.fill(v);
            record.set(r);
        }
    });
    long long reads = 0;
    long long mixed = 0;
    long long changes = 0;
    long long last = 0;
    spent.restart();
    // Goes on until there are as many reads as in the control, 1000 changes of value and 300 ms
    // behind it, so the guarded record has at least the same chance to show a mix. Five seconds
    // end it in any case.
    while ((reads < control_reads || changes < 1000 || spent.elapsed() < 300) && spent.elapsed() < 5000) {
        record_t const r = record.get();
        ++reads;
        mixed += whole(r) ? 0 : 1;
        // Counts the reads that found a new value, the proof that the writer was at work in
        // between.
        changes += r[0] != last ? 1 : 0;
        last = r[0];
    }
    // No check stands between starting the writer and joining it, as a failing one would return
    // with the thread still running.
    stop = true;
    writer.join();
    qInfo("control: %lld of %lld reads mixed; guarded: %lld of %lld, %lld values seen", control_mixed, control_reads,
          mixed, reads, changes);
    // Zero mixed reads are worth something if values changed while they were read. The bound is
    // far below the 1000 aimed at, so a slow machine that ran into the five seconds still passes.
    QVERIFY(changes > 1);
    QCOMPARE(mixed, 0LL);

    // The information record's groups are such guarded records.
    auto t = make(2);
    // Set as one group and read as one group, the way the handlers and the pages use the record.
    t->info_data.pid_param_imm.set({1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
    ActuatorInfoData::gains_t const g = t->info_data.pid_param_imm.get();
    QCOMPARE(g.control_position_kp, 1.0f);
    QCOMPARE(g.control_PD_kd, 5.0f);
}

void TestActuatorThread::undecodable_datagrams_change_nothing_data()
{
    // 0 is the comm slot, 1 ctrl, 2 fast and 3 http, as the switch in the test maps them.
    QTest::addColumn<int>("slot");
    QTest::addColumn<QByteArray>("data");
    QTest::addRow("comm empty") << 0 << QByteArray();
    QTest::addRow("comm not json") << 0 << QByteArray("{\"reqTarget\": ");
    // Well-formed JSON with a target that requests use; it names no reply, so there is no handler
    // for it.
    QTest::addRow("comm unknown target") << 0 << json({{"reqTarget", "/position_control"}});
    QTest::addRow("comm no target") << 0 << json({{"status", "x"}});
    QTest::addRow("comm array") << 0 << QByteArray("[1,2]");
    QTest::addRow("ctrl empty") << 1 << QByteArray();
    QTest::addRow("ctrl broadcast") << 1 << json({{"reqTarget", "/broadcast"}});
    QTest::addRow("fast unknown byte") << 2 << hex("1b3f80000040000000c0400000");
    // The length must fit the leading byte in both directions: this one announces four values and
    // brings three, the next announces three and brings four.
    QTest::addRow("fast pvct too short") << 2 << hex("1d3f80000040000000c0400000");
    QTest::addRow("fast pvc too long") << 2 << hex("1a3f80000040000000c040000041200000");
    QTest::addRow("http one byte") << 3 << hex("ff");
    // Two bytes, the length of a write's answer on this channel, but not its content.
    QTest::addRow("http unknown") << 3 << hex("0000");
}

void TestActuatorThread::undecodable_datagrams_change_nothing()
{
    QFETCH(int, slot);
    QFETCH(QByteArray, data);
    auto t = make(2);
    Recorder rec;
    rec.attach(*t, this);
    switch (slot) {
    case 0:
        t->udp_rx_comm_slot(data);
        break;
    case 1:
        t->udp_rx_ctrl_slot(data, 1);
        break;
    case 2:
        t->udp_rx_fast_slot(data, 1);
        break;
    default:
        t->http_rx_ctrl_slot(data, 0);
        break;
    }
    QVERIFY(rec.events.isEmpty());
    // A reply that cannot be read is not asked for again either; the next poll tick does that in
    // its own time.
    QVERIFY(rec.sent.isEmpty());
    QCOMPARE(level0_size(t->control_data.position), 0);
    QCOMPARE(level0_size(t->control_data.torque), 0);
    QCOMPARE(t->info_data.firmware_version.get(), QStringLiteral("0.3.1.0"));
    QVERIFY(t->info_data.config_image.get().isEmpty());
}

// ---- ticks ----

void TestActuatorThread::error_poll_cadence()
{
    auto t = make(2);
    Recorder rec;
    rec.attach(*t, this);
    auto& cd = t->control_data;

    // With no page asking for errors the counter stands still, so the first tick after a page
    // opens polls at once instead of waiting for the next multiple of ten.
    for (int i = 0; i < 5; ++i)
        t->poll_step();
    QVERIFY(rec.sent.isEmpty());
    QCOMPARE(cd.poll_count, 0);

    cd.info_selected_flag = true;
    QList<int> polled;
    for (int tick = 1; tick <= 25; ++tick) {
        int const before = rec.sent.size();
        t->poll_step();
        if (rec.sent.size() > before) {
            // A tick may send one error request at most. The list of ticks alone would not notice
            // a double one.
            QCOMPARE(rec.sent.size(), before + 1);
            QCOMPARE(rec.sent.last().data, get_request("/error_code"));
            polled.append(tick);
        }
    }
    // A poll goes out when the count found by the tick is a multiple of ten. The count starts at 0
    // and goes up by one per tick, so ticks 1, 11 and 21 find 0, 10 and 20.
    QCOMPARE(polled, (QList<int>{1, 11, 21}));
    QCOMPARE(cd.poll_count, 25);

    // Either flag keeps the polls going, and they share one counter. Changing from one to the
    // other does not restart it: it goes on at 25, and the sixth tick finds 30.
    cd.info_selected_flag = false;
    cd.error_code_flag = true;
    rec.clear();
    for (int i = 0; i < 5; ++i)
        t->poll_step(); // 25 .. 29
    QVERIFY(rec.sent.isEmpty());
    t->poll_step(); // 30
    QCOMPARE(rec.ctrl_packets(), QList<QByteArray>{get_request("/error_code")});

    cd.error_code_flag = false;
    rec.clear();
    // With both flags off the counter is frozen where it was, neither counted on nor set back.
    int const kept = cd.poll_count;
    t->poll_step();
    QCOMPARE(cd.poll_count, kept);
    QVERIFY(rec.sent.isEmpty());
}

void TestActuatorThread::error_poll_counter_wraps()
{
    auto t = make(3);
    Recorder rec;
    rec.attach(*t, this);
    auto& cd = t->control_data;
    cd.error_code_flag = true;
    // The value at which the counter starts over. It is a multiple of ten, so the poll due at this
    // tick must still go out, and the count of 1 afterwards shows a restart from 0 followed by the
    // usual step.
    cd.poll_count = 1000000;
    t->poll_step();
    QCOMPARE(rec.ctrl_packets(), QList<QByteArray>{hex("00100000") + hex("5c86")});
    QCOMPARE(cd.poll_count, 1);
    rec.clear();
    int ticks = 0;
    // Bounded, so that a counter that no longer reaches a multiple of ten fails the check below
    // instead of hanging the test.
    while (rec.sent.isEmpty() && ticks < 20) {
        t->poll_step();
        ++ticks;
    }
    // Counts 1 to 9 pass without a poll; the count of 10 polls again.
    QCOMPARE(ticks, 10);
}

void TestActuatorThread::measured_value_request_by_version_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QByteArray>("request");
    QTest::addRow("0.3.0.5") << "0.3.0.5" << get_request("/measured");
    QTest::addRow("0.3.0.6") << "0.3.0.6" << get_request("/PVCT");
    QTest::addRow("0.3.1.0") << "0.3.1.0" << get_request("/PVCT");
    // Three parts are not taken as a version that can be compared, so the older request is used
    // although 0.3.1 looks newer than 0.3.0.6. Extra parts do no harm, as the next row shows.
    QTest::addRow("0.3.1 three parts") << "0.3.1" << get_request("/measured");
    QTest::addRow("0.3.0.6.1 five parts") << "0.3.0.6.1" << get_request("/PVCT");
}

void TestActuatorThread::measured_value_request_by_version()
{
    QFETCH(QString, firmware);
    QFETCH(QByteArray, request);
    // The version reported by "get_comm" decides, not the discovered one.
    auto t = make(2, QStringLiteral("9.9.9.9"));
    t->info_data.firmware_version.set(firmware);
    Recorder rec;
    rec.attach(*t, this);
    char const* const flags[] = {"run_chart", "position", "velocity", "current", "torque"};
    // Each of the five flags alone is enough to ask for the whole set of measured values. Exactly
    // one flag is on per round, so a flag that is not looked at leaves its round without a packet.
    for (char const* flag : flags) {
        auto& cd = t->control_data;
        cd.run_chart_flag = QByteArray(flag) == "run_chart";
        cd.position_flag = QByteArray(flag) == "position";
        cd.velocity_flag = QByteArray(flag) == "velocity";
        cd.current_flag = QByteArray(flag) == "current";
        cd.torque_flag = QByteArray(flag) == "torque";
        rec.clear();
        t->poll_step();
        QCOMPARE(rec.ctrl_packets(), QList<QByteArray>{request});
    }
}

void TestActuatorThread::get_comm_reply_switches_measured_poll()
{
    // Discovered as an older firmware; an upgrade reported by "get_comm"
    // switches the next poll to the four-value request, a downgrade back.
    auto t = make(2, QStringLiteral("0.3.0.5"));
    Recorder rec;
    rec.attach(*t, this);
    t->control_data.run_chart_flag = true;
    // Feeds a version reply if one is given, then returns what the next tick sends. A null version
    // means that no reply has come, which leaves the discovered version in force.
    auto const poll_after_version = [&](char const* version) {
        if (version != nullptr)
            t->udp_rx_comm_slot(json({{"reqTarget", "/"}, {"status", "OK"}, {"firmware_version", version}}));
        rec.clear();
        t->poll_step();
        return rec.ctrl_packets();
    };
    // Four steps on one thread: the choice is made afresh at each poll, so it follows a downgrade
    // as well as an upgrade.
    QCOMPARE(poll_after_version(nullptr), QList<QByteArray>{get_request("/measured")});
    QCOMPARE(poll_after_version("0.3.0.6"), QList<QByteArray>{get_request("/PVCT")});
    QCOMPARE(poll_after_version("0.3.0.5"), QList<QByteArray>{get_request("/measured")});
    QCOMPARE(poll_after_version("0.4.0.0"), QList<QByteArray>{get_request("/PVCT")});
}

void TestActuatorThread::third_generation_polls()
{
    auto t = make(3);
    Recorder rec;
    rec.attach(*t, this);
    auto& cd = t->control_data;
    // The target values have no request of their own on a third-generation actuator, so these
    // flags alone must leave the tick silent.
    cd.foc_target_position_flag = true;
    cd.foc_target_velocity_flag = true;
    cd.foc_target_current_flag = true;
    t->poll_step();
    QVERIFY(rec.sent.isEmpty());

    cd.position_flag = true;
    t->poll_step();
    // One packet asks for both register groups, 2c83 and 4887, the two headers that come back in
    // rmaio_get_rt_reply. Temperatures and bus voltage are therefore fetched along with the
    // position.
    QCOMPARE(rec.ctrl_packets(), QList<QByteArray>{hex("001000002c834887")});

    // Older actuators get the FOC targets after the measured values.
    auto o = make(2);
    Recorder reco;
    reco.attach(*o, this);
    o->control_data.foc_target_current_flag = true;
    o->control_data.torque_flag = true;
    o->poll_step();
    // Two packets in a fixed order from one tick, compared as a list so that an exchange of the
    // two fails.
    QCOMPARE(reco.ctrl_packets(), (QList<QByteArray>{get_request("/PVCT"), get_request("/foc_target_PVC")}));
}

void TestActuatorThread::hold_back_stops_polls_but_not_error_polls()
{
    auto t = make(2);
    Recorder rec;
    rec.attach(*t, this);
    auto& cd = t->control_data;
    // Everything a tick can send is switched on, a loaded wave included. Whatever is missing from
    // the packets below is then missing because of the hold-back.
    cd.info_selected_flag = true;
    cd.run_chart_flag = true;
    cd.foc_target_position_flag = true;
    cd.output_mode = 3;
    fill_slot(cd.current_set, {{0, 1.0f, {}}}, 0);

    // The steps up to the checks take far less than 300 ms, so they fall within the hold-back.
    t->set_wait_mtime(300);
    QVERIFY(!t->is_wait_out());
    t->poll_step();
    t->temperature_step();
    QCOMPARE(rec.ctrl_packets(), QList<QByteArray>{get_request("/error_code")});
    // The chart records what was sent; a set-point held back must not appear in it as if the
    // actuator had received it.
    QCOMPARE(level0_size(cd.current_set.chart), 0);

    // A short hold-back runs out; then everything goes again.
    auto u = make(2);
    Recorder recu;
    recu.attach(*u, this);
    auto& cu = u->control_data;
    cu.run_chart_flag = true;
    cu.foc_target_position_flag = true;
    cu.output_mode = 3;
    fill_slot(cu.current_set, {{0, 1.0f, {}}}, 0);
    u->set_wait_mtime(40);
    u->poll_step();
    u->temperature_step();
    QVERIFY(recu.sent.isEmpty());
    // Waiting runs the event loop, but the timers of this thread are gone, so no tick slips in and
    // the packets below come from the two calls that follow.
    QTRY_VERIFY_WITH_TIMEOUT(u->is_wait_out(), 2000);
    u->poll_step();
    u->temperature_step();
    QList<QByteArray> const packets = recu.ctrl_packets();
    // Measured values, target values and the set-point come from the poll tick in this order, the
    // temperatures from the second call. The sequence is checked one by one.
    QCOMPARE(packets.size(), 4);
    QCOMPARE(packets.at(0), get_request("/PVCT"));
    QCOMPARE(packets.at(1), get_request("/foc_target_PVC"));
    // The target is enough here; streaming_per_mode checks the contents of the set-point packets.
    QCOMPARE(QJsonDocument::fromJson(packets.at(2)).object().value("reqTarget").toString(),
             QStringLiteral("/current_control"));
    QCOMPARE(packets.at(3), get_request("/get_ntc_temperature"));
    QCOMPARE(level0_size(cu.current_set.chart), 1);
}

void TestActuatorThread::hold_back_is_never_shortened()
{
    auto t = make(2);
    QVERIFY(t->is_wait_out());
    // The deadline is computed from a clock reading inside the call, so the readings before and
    // after enclose it: it must lie between before + 300,000,000 ns and after + 300,000,000 ns,
    // however long the call took.
    long long const before = clock.nsecsElapsed();
    t->set_wait_mtime(300);
    long long const after = clock.nsecsElapsed();
    long long const deadline = t->wait_deadline.load();
    QVERIFY(deadline >= before + 300000000LL);
    QVERIFY(deadline <= after + 300000000LL);

    // 100 ms from now is earlier than the deadline already set, so the later one stays. Otherwise
    // a second, shorter reason would let polls through while the first still needs them held.
    t->set_wait_mtime(100);
    QCOMPARE(t->wait_deadline.load(), deadline);
    // Zero and negative times are allowed and change nothing, as they too name an earlier moment
    // than the one set.
    t->set_wait_mtime(0);
    t->set_wait_mtime(-5000);
    QCOMPARE(t->wait_deadline.load(), deadline);
    t->set_wait_mtime(400);
    QVERIFY(t->wait_deadline.load() > deadline);

    // The firmware-upgrade hold-back lasts for the life of the thread; a
    // hold-back past the clock's range saturates rather than wrapping.
    t->set_wait_mtime(31536000000LL);
    // 31,536,000,000 ms are 365 days, or about 3.15e16 ns, well inside the 9.2e18 of a long long.
    QVERIFY(t->wait_deadline.load() >= before + 31536000000LL * 1000000LL);
    QVERIFY(!t->is_wait_out());
    t->set_wait_mtime(std::numeric_limits<long long>::max());
    // The conversion to nanoseconds would overflow here. A wrapped, negative deadline would count
    // as already past and end the hold-back at once; staying at the maximum keeps it in force.
    QCOMPARE(t->wait_deadline.load(), std::numeric_limits<long long>::max());
    QVERIFY(!t->is_wait_out());
}

// A page names why it holds the polls back; each reason has its own time.
void TestActuatorThread::hold_back_reasons_data()
{
    // This column is what needs the metatype declaration at the top.
    QTest::addColumn<ActuatorThread::HoldBack>("reason");
    QTest::addColumn<long long>("ms");
    QTest::addRow("write acknowledgement") << ActuatorThread::HoldBack::write_acknowledgement << 300LL;
    QTest::addRow("self-check write") << ActuatorThread::HoldBack::self_check_write << 100LL;
    QTest::addRow("upgrade") << ActuatorThread::HoldBack::upgrade << 31536000000LL;
}

void TestActuatorThread::hold_back_reasons()
{
    QFETCH(ActuatorThread::HoldBack, reason);
    QFETCH(long long, ms);
    // The table of times and the deadline are checked apart, so a failure tells whether the time
    // is wrong or was not applied.
    QCOMPARE(ActuatorThread::hold_back_ms(reason), ms);
    auto t = make(2);
    long long const before = clock.nsecsElapsed();
    t->hold_back_polls(reason);
    long long const after = clock.nsecsElapsed();
    long long const deadline = t->wait_deadline.load();
    QVERIFY(deadline >= before + ms * 1000000LL);
    QVERIFY(deadline <= after + ms * 1000000LL);
    QVERIFY(!t->is_wait_out());
}

void TestActuatorThread::fast_channel_leaves_only_error_and_temperature_polls()
{
    // Set before the tick and put back by cleanup(), also when a check fails in between.
    SettingsFlags::open_fast = true;
    auto t = make(2);
    Recorder rec;
    rec.attach(*t, this);
    auto& cd = t->control_data;
    cd.error_code_flag = true;
    cd.run_chart_flag = true;
    cd.foc_target_velocity_flag = true;
    cd.output_mode = 1;
    fill_slot(cd.position_set, {{0, 1.0f, {}}}, 0);
    t->poll_step();
    t->temperature_step();
    QCOMPARE(rec.ctrl_packets(), (QList<QByteArray>{get_request("/error_code"), get_request("/get_ntc_temperature")}));
    // With the fast channel open the poll tick neither asks for measured or target values nor
    // streams the loaded wave, and so nothing is recorded as sent.
    QCOMPARE(level0_size(cd.position_set.chart), 0);
}

void TestActuatorThread::temperature_tick()
{
    auto t = make(2);
    Recorder rec;
    rec.attach(*t, this);
    auto& cd = t->control_data;
    // No flag is on, so no temperature is asked for. The two flags set next belong to the poll
    // tick and must not trigger this one either.
    t->temperature_step();
    cd.position_flag = true;
    cd.error_code_flag = true;
    t->temperature_step();
    QVERIFY(rec.sent.isEmpty());

    char const* const flags[] = {"armature", "mos", "run_chart"};
    // One flag at a time, as any of the three is enough. The reply carries both temperatures, so
    // there is one request for them all.
    for (char const* flag : flags) {
        cd.armature_temperature_flag = QByteArray(flag) == "armature";
        cd.mos_temperature_flag = QByteArray(flag) == "mos";
        cd.run_chart_flag = QByteArray(flag) == "run_chart";
        rec.clear();
        t->temperature_step();
        QCOMPARE(rec.ctrl_packets(), QList<QByteArray>{get_request("/get_ntc_temperature")});
    }

    // A third-generation actuator reports its temperatures in the answer to the measured-value
    // poll, and this tick stays silent even with the flags on.
    auto g3 = make(3);
    Recorder rec3;
    rec3.attach(*g3, this);
    g3->control_data.run_chart_flag = true;
    g3->control_data.mos_temperature_flag = true;
    g3->temperature_step();
    QVERIFY(rec3.sent.isEmpty());
}

// ---- streaming ----

void TestActuatorThread::streaming_per_mode_data()
{
    QTest::addColumn<int>("generation");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QByteArray>("packet"); // register-IO bytes, or a JSON text

    // Wave value K (one radian in degrees), velocity feed-forward 2K, torque
    // feed-forward 0.5.
    QByteArray const one = le_float(1.0f);
    QByteArray const two = le_float(2.0f);
    QByteArray const half = le_float(0.5f);
    // The head of a register write. Behind it each value has a two-byte header of its own, so a
    // packet of three values is 4 + 3 * 6 = 22 bytes long.
    QByteArray const wo = hex("00900000");
    // K degrees go out as 1 radian and 2K as 2, while the torque feed-forward stays 0.5. The order
    // of the values in the packet is fixed as well.
    QTest::addRow("gen3 mode 1") << 3 << 1 << "position"
                                 << wo + hex("4181") + one + hex("c181") + two + hex("e181") + half;
    QTest::addRow("gen3 mode 2") << 3 << 2 << "velocity" << wo + hex("6181") + one + hex("e181") + half;
    // A current is not an angle: the wave's K goes out as K. The same holds for the torque of mode
    // 7.
    QTest::addRow("gen3 mode 3") << 3 << 3 << "current" << wo + hex("8181") + le_float(K);
    // Takes the same three numbers as mode 1 but writes the second and third under other headers,
    // 6181 and 0182 in place of c181 and e181. The bytes would otherwise look right with the wrong
    // registers.
    QTest::addRow("gen3 mode 4") << 3 << 4 << "pd" << wo + hex("4181") + one + hex("6181") + two + hex("0182") + half;
    QTest::addRow("gen3 mode 5") << 3 << 5 << "position"
                                 << wo + hex("4181") + one + hex("c181") + two + hex("0182") + half;
    QTest::addRow("gen3 mode 6") << 3 << 6 << "velocity" << wo + hex("6181") + one + hex("0182") + half;
    QTest::addRow("gen3 mode 7") << 3 << 7 << "torque" << wo + hex("a181") + le_float(K);
    // Modes 8, 0 and 9 stream nothing although the position slot is loaded. An unknown mode must
    // not fall back to one that moves the joint.
    QTest::addRow("gen3 mode 8") << 3 << 8 << "position" << QByteArray();
    QTest::addRow("gen3 mode 0") << 3 << 0 << "position" << QByteArray();
    QTest::addRow("gen3 mode 9") << 3 << 9 << "position" << QByteArray();

    // JSON numbers are doubles, so the expectation is the float widened to double, not a decimal
    // constant. The product 2K is formed in single precision first, as the test forms it when
    // loading the slot.
    double const v = double(K);
    double const vff = double(2.0f * K);
    QJsonObject const position{
        {"current_ff", 0.5}, {"method", "SET"}, {"position", v}, {"property", ""}, {"reqTarget", "/position_control"},
        {"velocity_ff", vff}};
    QTest::addRow("gen2 mode 1") << 2 << 1 << "position" << json(position);
    QTest::addRow("gen2 mode 2") << 2 << 2 << "velocity"
                                 << json({{"current_ff", 0.5},
                                          {"method", "SET"},
                                          {"property", ""},
                                          {"reqTarget", "/velocity_control"},
                                          {"velocity", v}});
    QTest::addRow("gen2 mode 3")
        << 2 << 3 << "current"
        << json({{"current", v}, {"method", "SET"}, {"property", ""}, {"reqTarget", "/current_control"}});
    // Here mode 4 sends the same request as mode 1 and differs only in the slot it reads.
    QTest::addRow("gen2 mode 4") << 2 << 4 << "pd" << json(position);
    // From here on the modes exist for the third generation alone; an older actuator is sent
    // nothing for them.
    QTest::addRow("gen2 mode 5") << 2 << 5 << "position" << QByteArray();
    QTest::addRow("gen2 mode 6") << 2 << 6 << "velocity" << QByteArray();
    QTest::addRow("gen2 mode 7") << 2 << 7 << "torque" << QByteArray();
    QTest::addRow("gen2 mode 8") << 2 << 8 << "position" << QByteArray();
}

void TestActuatorThread::streaming_per_mode()
{
    QFETCH(int, generation);
    QFETCH(int, mode);
    QFETCH(QString, slot);
    QFETCH(QByteArray, packet);

    auto t = make(generation);
    Recorder rec;
    rec.attach(*t, this);
    auto& cd = t->control_data;
    ActuatorThread::ActuatorControlData::set_data_t* s = slot == "position"   ? &cd.position_set
                                                         : slot == "velocity" ? &cd.velocity_set
                                                         : slot == "current"  ? &cd.current_set
                                                         : slot == "torque"   ? &cd.torque_set
                                                                              : &cd.pd_set;
    // Only the mode's own slot holds a wave, so a wrong slot sends nothing.
    fill_slot(*s, {{0, K, {}}}, 0);
    {
        // The velocity value is in degrees like the wave and is converted with it where the
        // register path is used. fill_slot() leaves both values alone, so the order of the two
        // steps is free.
        QWriteLocker locker(&s->lock);
        s->velocity_ff = 2.0f * K;
        s->torque_ff = 0.5f;
    }
    cd.output_mode = mode;
    // Readings around the tick enclose the time at which the set-point was sent, for the check of
    // the chart at the end.
    long long const before = clock.nsecsElapsed();
    t->poll_step();
    long long const after = clock.nsecsElapsed();

    QList<QByteArray> const sent = rec.ctrl_packets();
    if (packet.isEmpty()) {
        QVERIFY(sent.isEmpty());
        // What was not sent is not charted.
        QCOMPARE(level0_size(s->chart), 0);
        return;
    }
    QCOMPARE(sent.size(), 1);
    // Register bytes have to match exactly. JSON is compared as objects, so the layout is of no
    // account here; streaming_older_pd_golden fixes that.
    if (generation == 3)
        QCOMPARE(sent.at(0), packet);
    else
        QCOMPARE(QJsonDocument::fromJson(sent.at(0)).object(), QJsonDocument::fromJson(packet).object());
    // The chart records the value sent, at the send time.
    QCOMPARE(level0_size(s->chart), 1);
    // In degrees, also when the packet carried radians: the chart keeps the unit of the wave.
    QCOMPARE(level0_at(s->chart, 0).value, K);
    QVERIFY(level0_at(s->chart, 0).time >= before);
    QVERIFY(level0_at(s->chart, 0).time <= after);
}

void TestActuatorThread::streaming_older_pd_golden()
{
    auto t = make(2);
    Recorder rec;
    rec.attach(*t, this);
    auto& cd = t->control_data;
    fill_slot(cd.pd_set, {{0, 10.0f, {}}}, 0);
    {
        QWriteLocker locker(&cd.pd_set.lock);
        cd.pd_set.velocity_ff = 2.0f;
        cd.pd_set.torque_ff = 0.5f;
    }
    cd.output_mode = 4;
    t->poll_step();
    // Pins the text itself: sorted keys, four spaces, a final newline, and whole numbers without a
    // decimal point (10, not 10.0).
    QCOMPARE(rec.ctrl_packets(), QList<QByteArray>{QByteArray("{\n"
                                                              "    \"current_ff\": 0.5,\n"
                                                              "    \"method\": \"SET\",\n"
                                                              "    \"position\": 10,\n"
                                                              "    \"property\": \"\",\n"
                                                              "    \"reqTarget\": \"/position_control\",\n"
                                                              "    \"velocity_ff\": 2\n"
                                                              "}\n")});
}

void TestActuatorThread::streaming_times()
{
    auto t = make(3);
    Recorder rec;
    rec.attach(*t, this);
    auto& cd = t->control_data;
    cd.output_mode = 3;
    long long const ms = 1000000;

    // Makes one tick and returns the float in its packet, or -1 if there was not exactly one
    // packet of 10 bytes: 4 of head, 2 of header and 4 of value. No wave here contains -1, so it
    // can only mean a failure.
    auto sent_value = [&]() -> float {
        rec.clear();
        t->poll_step();
        QList<QByteArray> const p = rec.ctrl_packets();
        if (p.size() != 1 || p.at(0).size() != 10)
            return -1.0f;
        float v;
        // Each byte is made unsigned before it is shifted: char may be signed, and 0x80 would then
        // spread ones over the upper bits. 00 00 80 3f gives 0x3f800000, which is 1.
        quint32 word = quint32(uchar(p.at(0)[6])) | quint32(uchar(p.at(0)[7])) << 8 | quint32(uchar(p.at(0)[8])) << 16
                       | quint32(uchar(p.at(0)[9])) << 24;
        std::memcpy(&v, &word, sizeof v);
        return v;
    };
    QVector<ActuatorThread::TimeData> const wave{
        {0, 1.0f, {}}, {150 * ms, 2.0f, {}}, {250 * ms, 3.0f, {}}, {400 * ms, 4.0f, {}}};

    // Looping, period 500 ms, started 700 ms ago: 200 ms (and a little) into
    // the wave, which is the sample at 250 ms.
    fill_slot(cd.current_set, wave, clock.nsecsElapsed() - 700 * ms, true, 500 * ms);
    // 700 modulo 500 is 200, and the first sample not earlier than 200 ms is the one at 250. The
    // result holds for delays of up to 50 ms between loading and tick.
    QCOMPARE(sent_value(), 3.0f);

    // Not started yet: the first sample.
    fill_slot(cd.current_set, wave, clock.nsecsElapsed() + 10000 * ms, true, 500 * ms);
    // The start lies ten seconds ahead, so the elapsed time is negative. It must not be reduced by
    // the period into the middle of the wave.
    QCOMPARE(sent_value(), 1.0f);

    // Not looping, long past its end: the last sample.
    fill_slot(cd.current_set, wave, clock.nsecsElapsed() - 10000 * ms, false, 500 * ms);
    // The period is set but is_period is off, so the wave ends at its last sample and keeps
    // sending that value.
    QCOMPARE(sent_value(), 4.0f);

    // Samples every 0.1 ms: 0.25 ms (and a little) into the wave sends the
    // sample at 0.3 ms when the little stays below 0.05 ms; the exact search
    // itself is the buffers' business, so allow the next sample too.
    QVector<ActuatorThread::TimeData> fine;
    // The value of a sample is its own index, so the float sent tells directly which tenth of a
    // millisecond was chosen.
    for (int i = 0; i <= 100; ++i)
        fine.append({i * 100000LL, float(i), {}});
    fill_slot(cd.current_set, fine, clock.nsecsElapsed() - 250000, false, 0);
    float const v = sent_value();
    // Below 3 a sample from the past would have been sent. The upper end is the last sample, which
    // a slow machine may have reached by the time of the tick.
    QVERIFY2(v >= 3.0f && v <= 100.0f, qPrintable(QString::number(v)));
}

void TestActuatorThread::streaming_non_positive_period_is_not_looping_data()
{
    QTest::addColumn<long long>("period");
    // With is_period on, a period of zero would mean a remainder by zero, which is undefined. Such
    // a wave is to be treated as one that runs once.
    QTest::addRow("zero") << 0LL;
    QTest::addRow("negative") << -500000000LL;
}

void TestActuatorThread::streaming_non_positive_period_is_not_looping()
{
    QFETCH(long long, period);
    auto t = make(3);
    Recorder rec;
    rec.attach(*t, this);
    auto& cd = t->control_data;
    cd.output_mode = 7;
    long long const ms = 1000000;
    fill_slot(cd.torque_set, {{0, 1.0f, {}}, {100 * ms, 2.0f, {}}, {200 * ms, 3.0f, {}}},
              clock.nsecsElapsed() - 5000 * ms, true, period);
    // Five seconds after the start of a wave 200 ms long: run once, it has long reached its last
    // sample, the 3. Torque is sent without conversion.
    t->poll_step();
    QCOMPARE(rec.ctrl_packets(), QList<QByteArray>{hex("00900000a181") + le_float(3.0f)});
    QCOMPARE(level0_at(cd.torque_set.chart, 0).value, 3.0f);
}

void TestActuatorThread::streaming_skips_busy_or_empty_slot()
{
    auto t = make(3);
    Recorder rec;
    rec.attach(*t, this);
    auto& cd = t->control_data;
    cd.output_mode = 2;
    // A mode is chosen but no wave is loaded yet. The tick must not send a zero in its place,
    // which would be a command like any other.
    t->poll_step(); // empty wave
    QVERIFY(rec.sent.isEmpty());

    fill_slot(cd.velocity_set, {{0, 1.0f, {}}}, 0);
    // Held by the very thread that makes the tick. A tick that waited for the lock would hang here
    // for good, so it has to try for it and give up.
    cd.velocity_set.lock.lockForWrite(); // the waveform thread replacing the wave
    QElapsedTimer spent;
    spent.start();
    t->poll_step();
    QVERIFY(spent.elapsed() < 100);
    cd.velocity_set.lock.unlock();
    QVERIFY(rec.sent.isEmpty());
    // The skipped set-point is not charted.
    QCOMPARE(level0_size(cd.velocity_set.chart), 0);

    // Skipping leaves no mark on the slot: the next tick finds the lock free and sends.
    t->poll_step();
    QCOMPARE(rec.sent.size(), 1);
    QCOMPARE(level0_size(cd.velocity_set.chart), 1);
}

// ---- the real thread ----

void TestActuatorThread::real_timers_smoke()
{
    auto* t = new ActuatorThread(QHostAddress(QStringLiteral("127.0.0.9")), QStringLiteral("127.0.0.9"),
                                 QStringLiteral("0.3.0.5"), QStringLiteral("1"), clock, 2);
    std::unique_ptr<ActuatorThread> owner(t);
    // Makes the thread object live in its own thread, so calls queued to it run there instead of
    // in the test thread.
    t->moveToThread(t);
    Recorder rec;
    rec.attach(*t, this);
    t->control_data.info_selected_flag = true;
    t->control_data.run_chart_flag = true;
    t->start(QThread::HighPriority);

    // Error polls every tenth tick, measured values every tick, temperatures
    // every second; all arrive here queued from the actuator thread.
    QTRY_VERIFY_WITH_TIMEOUT(rec.ctrl_packets().count(get_request("/get_ntc_temperature")) >= 1, 5000);
    // The first temperature poll comes after about one second, and 1000 / 15 gives some 66 poll
    // ticks by then, 6 or 7 of them with an error poll. The bounds below are far lower, to allow
    // for a busy machine.
    QList<QByteArray> const packets = rec.ctrl_packets();
    QVERIFY(packets.count(get_request("/error_code")) >= 2);
    QVERIFY(packets.count(get_request("/measured")) > packets.count(get_request("/error_code")));
    QVERIFY(packets.count(get_request("/PVCT")) == 0);

    // A reply queued into the thread is stored there and announced here.
    QMetaObject::invokeMethod(t, [t] {
        // Runs in the actuator thread, as a received datagram would. Its announcement then travels
        // back to this thread through the event queue, which the wait below keeps going.
        t->udp_rx_ctrl_slot(json({{"reqTarget", "/measured"}, {"position", 12}, {"velocity", 0}, {"current", 0}}), 42);
    });
    QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains("info|get_pvc||127.0.0.9"), 5000);
    QCOMPARE(level0_at(t->control_data.position, 0).value, 12.0f);

    // The timers belong to the actuator thread and have to be gone by the time it ends. The null
    // pointers show that they were removed there, before any destructor runs in this thread.
    t->quit();
    QVERIFY(t->wait(5000));
    QVERIFY(t->poll_timer == nullptr);
    QVERIFY(t->temperature_timer == nullptr);
    // Nothing fires after the thread has ended.
    QCoreApplication::sendPostedEvents();
    // Signals that were still on their way have just been delivered. They are dropped here, so
    // what is recorded from now on was sent after the end.
    rec.clear();
    // Its 15 ms poll, had it outlived the thread, would have fired by now.
    QVERIFY(wait_past(60));
    QVERIFY(rec.sent.isEmpty());
}

void TestActuatorThread::quitting_drops_what_is_queued()
{
    auto* t = new ActuatorThread(QHostAddress(QStringLiteral("127.0.0.9")), QStringLiteral("127.0.0.9"),
                                 QStringLiteral("0.3.0.5"), QStringLiteral("1"), clock, 2);
    std::unique_ptr<ActuatorThread> owner(t);
    t->moveToThread(t);
    t->start();

    QSemaphore running;
    QSemaphore release;
    // Occupies the event loop: running tells that the call has been reached, and release keeps it
    // there. The semaphores are captured by reference, so the thread has to be let go before this
    // function returns.
    QMetaObject::invokeMethod(t, [&] {
        running.release();
        release.acquire();
    });
    running.acquire();
    // The thread is busy; it is told to quit, then a datagram is queued.
    t->quit();
    // Queued behind the blocked call and after the quit, so at the release the loop has a reason
    // to end and work still waiting.
    QMetaObject::invokeMethod(t, [t] { t->udp_rx_log_slot("late", 1); });
    // Has to come before the wait, which would otherwise run out with the thread stuck in the
    // call.
    release.release();
    QVERIFY(t->wait(5000));
    QVERIFY(t->poll_timer == nullptr);
    QVERIFY(t->temperature_timer == nullptr);
    // The log line was never handled: quitting does not work off the queue first, so a flood of
    // datagrams cannot delay the end of the thread.
    QVERIFY(t->info_data.log_history().isEmpty());
}

// The inbox of a thread that is busy: by count and by size, the newest
// datagrams are kept in order, the rest counted and reported once.
void TestActuatorThread::inbox_keeps_the_newest_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("padding"); // bytes added to each reply
    QTest::addColumn<int>("kept");
    QTest::addRow("within the count") << 1000 << 0 << 1000;
    // 1976 datagrams are lost, the oldest ones. The limit by size is not reached here, as these
    // replies are short.
    QTest::addRow("past the count") << 3000 << 0 << 1024;
    // 65,000-byte replies: 16 fit in 1 MiB, the 17th pushes out the oldest.
    QTest::addRow("past the size") << 100 << 65000 << 16;
}

void TestActuatorThread::inbox_keeps_the_newest()
{
    QFETCH(int, sent);
    QFETCH(int, padding);
    QFETCH(int, kept);
    auto* t = new ActuatorThread(QHostAddress(QStringLiteral("127.0.0.9")), QStringLiteral("127.0.0.9"),
                                 QStringLiteral("0.3.0.5"), QStringLiteral("1"), clock, 2);
    std::unique_ptr<ActuatorThread> owner(t);
    t->moveToThread(t);
    t->start();
    QSemaphore running;
    QSemaphore release;
    // Keeps the thread from taking anything out of its inbox while the test fills it, which makes
    // the number of dropped datagrams exact.
    QMetaObject::invokeMethod(t, [&] {
        running.release();
        release.acquire();
    });
    // Whatever fails below, the thread is let go and stopped.
    auto const stop = qScopeGuard([&] {
        // Releasing twice on the normal way does no harm, as nobody waits for the second one. The
        // guard is declared after the semaphores and the owner, so it runs before they are
        // destroyed.
        release.release();
        t->quit();
        t->wait(5000);
    });
    running.acquire();
    for (int i = 0; i < sent; ++i) {
        QByteArray reply = json({{"reqTarget", "/measured"}, {"position", i}, {"velocity", 0}, {"current", 0}});
        if (padding > 0) {
            reply.chop(1);
            // Brings the reply to exactly the padding's size. With the closing brace cut off, the
            // new key adds 8 characters in front of the filler and 2 behind it, hence the 10; the
            // result is still valid JSON.
            reply += ",\"pad\":\"" + QByteArray(padding - int(reply.size()) - 10, 'a') + "\"}";
        }
        // Called from this thread, as the receiving side would. The stamp goes up with the number,
        // so value and time can both be traced to the same datagram.
        t->take_datagram(ActuatorThread::Channel::ctrl, reply, 1000 + i);
    }
    // Exact while the thread is still blocked, because nothing has been taken out yet. In the
    // first row it must be zero.
    QCOMPARE(t->inbox_dropped(), (long long)(sent - kept));
    if (sent > kept) {
        // (This thread takes no events meanwhile: announcements are dropped too.)
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^ActuatorThread 127.0.0.9: %1 datagrams dropped unread "
                                                               "and \\d+ announcements not shown so far")
                                                    .arg(sent - kept)));
    }
    // After the expected message has been registered: the report may be printed as soon as the
    // thread runs again.
    release.release();
    QTRY_COMPARE_WITH_TIMEOUT(level0_size(t->control_data.position), kept, 120000); // slow under sanitizers
    // The i-th stored sample must be datagram sent - kept + i. For 3000 and 1024 the first is
    // number 1976 with the time 2976, so order, contents and stamps are checked together.
    for (int i = 0; i < kept; ++i) {
        ActuatorThread::TimeData const d = level0_at(t->control_data.position, i);
        QCOMPARE(d.value, float(sent - kept + i));
        QCOMPARE(d.time, 1000LL + sent - kept + i);
    }
    t->quit();
    QVERIFY(t->wait(5000));
}

// While the GUI thread does not take its events, at most the limit of
// announcements waits for it; the rest is counted, and announcing resumes
// once the waiting ones are taken.
void TestActuatorThread::announcements_waiting_are_bounded()
{
    auto* t = new ActuatorThread(QHostAddress(QStringLiteral("127.0.0.9")), QStringLiteral("127.0.0.9"),
                                 QStringLiteral("0.3.0.5"), QStringLiteral("1"), clock, 2);
    std::unique_ptr<ActuatorThread> owner(t);
    t->moveToThread(t);
    QStringList shown;
    // Queued to this thread, so the list grows only while this thread processes events. That is
    // how the test plays a GUI thread that is busy.
    connect(t, &ActuatorThread::update_info_signal, this, [&](QString const& str) { shown << str; });
    t->start();
    // Declared after the owner and therefore run before it: the thread is stopped before its
    // object is deleted, also when a check fails.
    auto const stop = qScopeGuard([t] {
        t->quit();
        t->wait(5000);
    });
    // Below the 1024 that the inbox holds, so no reply is lost there and the announcements are the
    // one thing that is bounded in this test.
    constexpr int replies = 1000;
    for (int i = 0; i < replies; ++i)
        t->take_datagram(ActuatorThread::Channel::ctrl,
                         json({{"reqTarget", "/measured"}, {"position", i}, {"velocity", 0}, {"current", 0}}), i);
    // Every reply is stored, whatever is announced.
    QElapsedTimer waited;
    waited.start();
    // Sleeps without processing events. A waiting helper of Qt Test would run the event loop, take
    // the announcements and make room for more, and the count below would no longer be exact.
    while (level0_size(t->control_data.position) < replies && waited.elapsed() < 120000) // slow under sanitizers
        QThread::msleep(5); // this thread's events must wait
    QCOMPARE(level0_size(t->control_data.position), replies);
    // Each of these replies makes one announcement, so those beyond the limit must all have been
    // counted as dropped.
    QCOMPARE(t->announcements_dropped(), (long long)(replies - ActuatorThread::announcements_waiting_limit));
    // Now the events are taken, and exactly as many arrive as were allowed to wait.
    QTRY_COMPARE(shown.size(), ActuatorThread::announcements_waiting_limit);
    QCOMPARE(shown.first(), QStringLiteral("get_pvc"));
    // Taken: the next one is announced again.
    t->take_datagram(ActuatorThread::Channel::ctrl,
                     json({{"reqTarget", "/measured"}, {"position", 1}, {"velocity", 0}, {"current", 0}}), replies);
    // One more and not a burst: the announcements dropped before are not made up for later.
    QTRY_COMPARE(shown.size(), ActuatorThread::announcements_waiting_limit + 1);
    t->quit();
    QVERIFY(t->wait(5000));
}

void TestActuatorThread::never_started_thread_is_destroyed_cleanly()
{
    auto t = std::make_unique<ActuatorThread>(QHostAddress(QStringLiteral("127.0.0.9")), QStringLiteral("127.0.0.9"),
                                              QStringLiteral("0.3.0.5"), QStringLiteral("1"), clock, 2);
    // The timers are made with the object and disappear when its event loop ends, so here they are
    // present, in contrast to a thread from make().
    QVERIFY(t->poll_timer != nullptr);
    QVERIFY(t->temperature_timer != nullptr);
    QCOMPARE(t->poll_timer->interval(), 15);
    QCOMPARE(t->temperature_timer->interval(), 1000);
    // Already assigned to the new thread at construction. A timer can be started and stopped only
    // from the thread it belongs to, and its ticks are handled there.
    QCOMPARE(t->poll_timer->thread(), t.get());
    QCOMPARE(t->temperature_timer->thread(), t.get());
    QVERIFY(!t->poll_timer->isActive());
    // There was no event loop whose end could have removed the timers, so the destructor has to
    // cope with them itself.
    t.reset();
}

// Provides the application object, without which the queued signals and the waiting macros would
// have no event loop in the test thread. The .moc file follows because the class with Q_OBJECT is
// declared in a source file, not in a header.
QTEST_MAIN(TestActuatorThread)
#include "tst_link_actuator_thread.moc"
