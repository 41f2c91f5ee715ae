/*
 * Links one device to the program: named requests become packets on the signal of the proper
 * channel, and received datagrams become stored values plus an announcement. Requests pass through
 * protocol, whose callbacks, set up in the constructor, lead to the send routes. Datagrams enter
 * by take_datagram, wait in a bounded inbox and are decoded by drain_inbox, whose reply handlers
 * fill info_data or control_data before they emit. Two timers started by run() add polling and a
 * paced stream of set-points. Shared counters track unacknowledged writes, queued control packets
 * and announcements still waiting in the receiving thread.
 */
#include "link/actuator_thread.h"

#include "protocol/actuator_generation.h"
#include "protocol/settings_flags.h"

#include <QDebug>
#include <QMetaMethod>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

using Rx = ActuatorProtocol::ActuatorRxData;

// Requests by the channel that carries them.
char const* const comm_requests[] = {
    "get_comm",        "get_comm_config",  "set_comm_config",  "reboot_comm",       "ota",
    "ota_test",        "ota_devel",        "ota_cloud",        "ota_custom",        "ota_driver",
    "ota_driver_test", "ota_driver_devel", "ota_driver_cloud", "ota_driver_custom",
};

// Packets of these requests go through send_to_udp_ctrl and so enter the queued and handled count
// that paces the set-point stream.
char const* const ctrl_requests[] = {
    "get_error_code",
    "get_pvc",
    "get_pvct",
    "get_foc_target_pvc",
    "get_ntc_temperature",
    "get_flag_of_operation",
    "set_flag_of_operation",
    "get_pid_param",
    "get_pid_param_imm",
    "set_pid_param",
    "set_pid_param_imm",
    "get_ctrl_config",
    "set_ctrl_config",
    "set_control_word",
    "set_mode_of_operation",
    "set_velocity_control",
    "set_position_control",
    "set_current_control",
    "set_abs_zero",
    "rmaio_get_rt",
    "rmaio_get_err",
    "rmaio_get_pidPD_imm",
    "rmaio_set_pidPD_imm",
    "rmaio_set_ctrl_word",
    "rmaio_set_ctrl_mode",
    "rmaio_set_pffvffc",
    "rmaio_set_vffc",
    "rmaio_set_c",
    "rmaio_set_pvfft",
    "rmaio_set_pffvfft",
    "rmaio_set_vfft",
    "rmaio_set_t",
};

// All ten names end in the one handler ota(), which announces them as "ota", so a listener cannot
// tell from the announcement which kind of upgrade answered.
char const* const ota_replies[] = {
    "ota",        "ota_test",        "ota_devel",        "ota_cloud",        "ota_custom",
    "ota_driver", "ota_driver_test", "ota_driver_devel", "ota_driver_cloud", "ota_driver_custom",
};

} // namespace

// Registers the routes in both directions before the thread can start, so the first request or
// datagram already finds its callback. The timers are created here but left inactive until run().
ActuatorThread::ActuatorThread(QHostAddress const& address, QString const& ip_str, QString const& firmware_version,
                               QString const& driver_version, QElapsedTimer& clock, int protocol_version)
    : QThread(nullptr)
    , protocol(firmware_version)
    , address(address)
    , ip_str(ip_str)
    , protocol_version(protocol_version)
    , clock(&clock)
{
    // The versions known at creation are readable at once; a later get_comm reply overwrites both.
    info_data.firmware_version.set(firmware_version);
    info_data.driver_version.set(driver_version);

    // Binds a request name to the member function that emits its finished packet. fn is captured
    // by value because the parameter no longer exists when the callback runs.
    auto route = [this](QString const& name, void (ActuatorThread::*fn)(QByteArray const&)) {
        protocol.register_tx_callback(name, [this, fn](QByteArray const& packet) { (this->*fn)(packet); });
    };
    for (char const* name : comm_requests)
        route(QString::fromLatin1(name), &ActuatorThread::send_to_udp_comm);
    for (char const* name : ctrl_requests)
        route(QString::fromLatin1(name), &ActuatorThread::send_to_udp_ctrl);
    // These five leave the two main channels: the log has its own signal, the configuration image
    // travels by HTTP, and the custom upgrades hand over a URL instead of a datagram.
    route(QStringLiteral("udp_log"), &ActuatorThread::send_to_udp_log);
    route(QStringLiteral("rmaio_get_ctrl_config"), &ActuatorThread::send_getconfig_http_ctrl);
    route(QStringLiteral("rmaio_set_ctrl_config"), &ActuatorThread::send_setconfig_http_ctrl);
    route(QStringLiteral("rmaio_ota_custom"), &ActuatorThread::rmaio_ota_custom);
    route(QStringLiteral("rmaio_ota_driver_custom"), &ActuatorThread::rmaio_ota_driver_custom);

    // The receiving counterpart of route: a decoded reply is passed by its name to the handler
    // that stores and announces it.
    auto handle = [this](QString const& name, void (ActuatorThread::*fn)(Rx const&)) {
        protocol.register_rx_callback(name, [this, fn](Rx const& rx) { (this->*fn)(rx); });
    };
    handle(QStringLiteral("get_comm"), &ActuatorThread::get_comm);
    handle(QStringLiteral("reboot_comm"), &ActuatorThread::reboot_comm);
    for (char const* name : ota_replies)
        handle(QString::fromLatin1(name), &ActuatorThread::ota);
    handle(QStringLiteral("get_error_code"), &ActuatorThread::get_error_code);
    handle(QStringLiteral("get_pvc"), &ActuatorThread::get_pvc);
    handle(QStringLiteral("get_pvct"), &ActuatorThread::get_pvct);
    handle(QStringLiteral("get_foc_target_pvc"), &ActuatorThread::get_foc_target_pvc);
    handle(QStringLiteral("get_ntc_temperature"), &ActuatorThread::get_ntc_temperature);
    // Replies named without get or set, here and for pid_param, pid_param_imm and config, answer
    // both reads and writes; their handlers tell the two apart by set_ack.
    handle(QStringLiteral("flag_of_operation"), &ActuatorThread::flag_of_operation);
    handle(QStringLiteral("pid_param"), &ActuatorThread::pid_param);
    handle(QStringLiteral("pid_param_imm"), &ActuatorThread::pid_param_imm);
    handle(QStringLiteral("set_abs_zero"), &ActuatorThread::set_abs_zero);
    handle(QStringLiteral("config"), &ActuatorThread::rx_config);
    handle(QStringLiteral("fast_get_pvc"), &ActuatorThread::fast_get_pvc);
    handle(QStringLiteral("fast_get_pvct"), &ActuatorThread::fast_get_pvct);
    handle(QStringLiteral("fast_get_foc_target_pvc"), &ActuatorThread::fast_get_foc_target_pvc);
    handle(QStringLiteral("udp_log"), &ActuatorThread::udp_log);
    handle(QStringLiteral("rmaio_get_rt"), &ActuatorThread::rmaio_get_rt);
    // Shares the handler of get_error_code, so listeners hear of both replies under that one name.
    handle(QStringLiteral("rmaio_get_err"), &ActuatorThread::get_error_code);
    handle(QStringLiteral("rmaio_get_pidPD_imm"), &ActuatorThread::rmaio_get_pidPD_imm);
    handle(QStringLiteral("rmaio_set_pidPD_imm"), &ActuatorThread::rmaio_set_pidPD_imm);
    handle(QStringLiteral("rmaio_get_ctrl_config"), &ActuatorThread::rmaio_get_ctrl_config);
    handle(QStringLiteral("rmaio_set_ctrl_config"), &ActuatorThread::rmaio_set_ctrl_config);

    // Both timers belong to the worker thread; run() starts them there, so
    // they begin firing with its event loop and run() deletes them in the
    // same thread. A timer started here and moved would still hold a timer
    // id of the GUI thread, which a thread that never runs could not release.
    temperature_timer = new QTimer();
    temperature_timer->setInterval(1000);
    temperature_timer->moveToThread(this);
    connect(temperature_timer, &QTimer::timeout, this, &ActuatorThread::temperature_step);

    poll_timer = new QTimer();
    // Other code relies on this period: poll_step reads the error words on every tenth tick, and
    // silence_bound_ns works with 15 ms and 150 ms. Change them together, as with the one-second
    // temperature timer.
    poll_timer->setInterval(15);
    poll_timer->moveToThread(this);
    connect(poll_timer, &QTimer::timeout, this, &ActuatorThread::poll_step);

    // Queued behind the pages' own slots of each announcement, in the thread
    // that receives them; it counts how many are still waiting there. The
    // count goes down only once that thread has also served its timers and
    // input: Qt takes events posted during a pass of posted events in the
    // same pass, so a count that went down at once would let a steady stream
    // hold the GUI thread in one endless pass.
    announcement_receipt = std::make_unique<QObject>();
    auto const receipt = [this] {
        if (announcing_directly)
            return; // emitted in this very thread: nothing waited
        // Five receipts in one pass raise this to 5 but start a single timer, which then takes 5
        // off announcements_waiting in one step.
        ++receipts_unreturned;
        if (receipts_return_due)
            return;
        receipts_return_due = true;
        // With announcement_receipt as context, the function runs in that object's thread, where
        // the plain counters are also raised, and it is not called once the object is gone.
        QTimer::singleShot(0, announcement_receipt.get(), [this] {
            announcements_waiting.fetch_sub(receipts_unreturned, std::memory_order_relaxed);
            receipts_unreturned = 0;
            receipts_return_due = false;
        });
    };
    // Both signals pass through may_announce, so both need this receipt. A signal that raised the
    // count without being connected here would use up the limit until nothing more was announced.
    connect(this, &ActuatorThread::update_info_signal, announcement_receipt.get(), receipt);
    connect(this, &ActuatorThread::update_run_signal, announcement_receipt.get(), receipt);
}

ActuatorThread::~ActuatorThread()
{
    // Normally run() has already deleted the timers in the worker thread. A
    // thread that never ran still has them, inactive; nothing can fire them.
    delete poll_timer;
    delete temperature_timer;
}

// ---- lifecycle ----

void ActuatorThread::run()
{
    qDebug().nospace() << "ActuatorThread线程ThreadID: " << QThread::currentThreadId();
    // Done before the timers start, because poll_step charts the sent values from its first tick
    // on.
    control_data.prepare_sent_ring();
    if (temperature_timer != nullptr)
        temperature_timer->start();
    if (poll_timer != nullptr)
        poll_timer->start();
    // Blocks until the event loop is told to quit. The timers are deleted after it, still in this
    // thread, since a QTimer must be stopped in the thread it runs in.
    exec();
    close_timer();
}

// Resetting the pointers to null matters: the destructor deletes both without asking whether run()
// got this far, and deleting null does nothing.
void ActuatorThread::close_timer()
{
    if (poll_timer != nullptr) {
        poll_timer->stop();
        delete poll_timer;
        poll_timer = nullptr;
    }
    if (temperature_timer != nullptr) {
        temperature_timer->stop();
        delete temperature_timer;
        temperature_timer = nullptr;
    }
}

// ---- send and receive slots ----

namespace {

// The writes whose acknowledgement is a reply without values, and what the
// reply answering them is called in a debug line. Both writes of "/config"
// are acknowledged alike, so they wait as one kind.
struct acknowledged_write_t
{
    // Compared with the whole request name; two requests may share a kind, as the two
    // configuration writes do.
    char const* request;
    // Also the index into writes_unanswered and acknowledgement_names.
    ActuatorThread::Write kind;
};
acknowledged_write_t const acknowledged_writes[] = {
    {"set_flag_of_operation", ActuatorThread::Write::flags},
    {"set_pid_param", ActuatorThread::Write::gains},
    {"set_pid_param_imm", ActuatorThread::Write::immediate_gains},
    {"set_ctrl_config", ActuatorThread::Write::config},
    {"set_comm_config", ActuatorThread::Write::config},
};
// Indexed by the numeric value of Write, so the order here must follow that enumeration, and a new
// kind needs an entry at its own position.
char const* const acknowledgement_names[] = {
    "operation flags reply without flags",
    "gains reply without gains",
    "immediate gains reply without gains",
    "configuration reply without property",
};

} // namespace

// Raises the count for the kind of write named; a name outside the table, such as a read, changes
// nothing.
void ActuatorThread::count_write(QString const& protocol_name)
{
    for (acknowledged_write_t const& w : acknowledged_writes) {
        if (protocol_name == QLatin1String(w.request))
            ++writes_unanswered[std::size_t(w.kind)];
    }
}

// Matches an empty reply to a write by number, not by content. After two set_ctrl_config and one
// set_comm_config the count for config is 3, so three such replies are accepted and a fourth is
// ignored. A caller announces success only on true.
bool ActuatorThread::take_acknowledgement(Write kind)
{
    int& waiting = writes_unanswered[std::size_t(kind)];
    if (waiting > 0) {
        --waiting;
        return true;
    }
    // A reply without values while no write waits is a damaged answer to a
    // read, not an acknowledgement.
    qDebug() << "ActuatorThread" << ip_str << ":" << acknowledgement_names[std::size_t(kind)]
             << "and no write sent; ignored";
    return false;
}

// The write is counted only when protocol reports it as sent. Counting a failed one would leave a
// surplus, and a later damaged reply to a read would then pass for its acknowledgement.
bool ActuatorThread::udp_tx_slot(QString const& protocol_name)
{
    bool const sent = protocol.tx(protocol_name);
    if (sent)
        count_write(protocol_name);
    return sent;
}

bool ActuatorThread::udp_tx_data_slot(QString const& protocol_name, ActuatorProtocol::ActuatorTxData const& data)
{
    bool const sent = protocol.tx(protocol_name, data);
    if (sent)
        count_write(protocol_name);
    return sent;
}

// Marks the start of a silence, not the latest poll. With polls at 15, 30 and 45 ms and no answer,
// unanswered_since stays at 15 ms, and unanswered_for gives 30 ms at the third poll. The exchange
// succeeds only while the value is 0, so a mark set meanwhile by another thread is kept.
void ActuatorThread::note_poll_sent(long long now)
{
    last_poll_at.store(now, std::memory_order_relaxed);
    long long none = 0;
    if (unanswered_since.load(std::memory_order_relaxed) == 0)
        unanswered_since.compare_exchange_strong(none, now, std::memory_order_relaxed);
}

// A datagram on any channel ends the silence as a whole; answers are not matched to single polls.
// Zero stands for no poll waiting.
void ActuatorThread::note_answer(long long now)
{
    last_answer_at.store(now, std::memory_order_relaxed);
    unanswered_since.store(0, std::memory_order_relaxed);
}

long long ActuatorThread::unanswered_for(long long now) const
{
    // Read once, so the test and the subtraction see the same value even if an answer clears it in
    // between. A mark newer than the caller's now counts as no silence instead of giving a
    // negative duration.
    long long const since = unanswered_since.load(std::memory_order_relaxed);
    return since == 0 || now < since ? 0 : now - since;
}

// Entry point for all channels. It only stores the datagram and posts a wake-up, so the calling
// thread never waits for decoding.
void ActuatorThread::take_datagram(Channel channel, QByteArray const& data, qlonglong time)
{
    // The comm channel passes no time of receipt.
    note_answer(time != 0 ? time : clock->nsecsElapsed());
    bool wake = false;
    {
        std::lock_guard<std::mutex> locker(inbox_lock);
        long long dropped = 0;
        // Makes room by dropping the oldest datagrams, as newer values are worth more, until both
        // the number and the bytes fit. The test for empty ends the loop when a single datagram
        // exceeds inbox_bytes by itself; it is then still accepted, alone.
        while (!inbox.empty() && (int(inbox.size()) >= inbox_datagrams || inbox_size + data.size() > inbox_bytes)) {
            inbox_size -= inbox.front().data.size();
            inbox.pop_front();
            ++dropped;
        }
        if (dropped != 0)
            inbox_dropped_count.fetch_add(dropped, std::memory_order_relaxed);
        inbox.push_back(inbound_t{data, time, channel});
        inbox_size += data.size();
        // Decided under the lock but posted after it is released. The queued call runs in the
        // event loop of the thread this object belongs to, so decoding does not happen inside the
        // caller.
        if (!inbox_wake_posted) {
            inbox_wake_posted = true;
            wake = true;
        }
    }
    // One wake-up at a time: the drain takes whatever has arrived by then.
    if (wake)
        QMetaObject::invokeMethod(
            this, [this] { drain_inbox(); }, Qt::QueuedConnection);
}

// Takes the whole inbox by a swap, so the lock is held briefly and new datagrams can arrive while
// the old ones are decoded in order.
void ActuatorThread::drain_inbox()
{
    std::deque<inbound_t> taken;
    {
        std::lock_guard<std::mutex> locker(inbox_lock);
        taken.swap(inbox);
        inbox_size = 0;
        // Cleared in the same locked section as the swap. A datagram stored afterwards then posts
        // its own wake-up; clearing it later could leave that datagram lying there with none on
        // the way.
        inbox_wake_posted = false;
    }
    for (inbound_t const& in : taken)
        decode(in.channel, in.data, in.time);
    report_drops();
}

// Leads back to the slot of the channel the datagram came from, since the channel decides the
// format protocol.rx is told to expect.
void ActuatorThread::decode(Channel channel, QByteArray const& data, qlonglong time)
{
    switch (channel) {
    case Channel::ctrl:
        udp_rx_ctrl_slot(data, time);
        break;
    case Channel::comm:
        udp_rx_comm_slot(data);
        break;
    case Channel::fast:
        udp_rx_fast_slot(data, time);
        break;
    case Channel::log:
        udp_rx_log_slot(data, time);
        break;
    case Channel::http:
        http_rx_ctrl_slot(data, time);
        break;
    }
}

// Writes the running totals at most once a second, the first loss at once. If 40 losses were
// reported at 2.0 s and the total is 55 at 2.5 s, nothing is written; the first call from 3.0 s on
// reports it. temperature_step calls this too, so the last losses are still logged when no more
// datagrams arrive.
void ActuatorThread::report_drops()
{
    long long const dropped = inbox_dropped() + announcements_dropped();
    if (dropped == drops_reported)
        return;
    long long const now = clock->nsecsElapsed();
    if (drops_reported != 0 && now - drops_reported_at < 1000000000LL)
        return;
    qDebug().nospace().noquote() << "ActuatorThread " << ip_str << ": " << inbox_dropped()
                                 << " datagrams dropped unread and " << announcements_dropped()
                                 << " announcements not shown so far (more arrived than could be taken)";
    drops_reported = dropped;
    drops_reported_at = now;
}

// Asks for a place among the waiting announcements. After true the caller must emit, because only
// the receipt connected to the signal gives the place back.
bool ActuatorThread::may_announce()
{
    // Emitted in the receivers' own thread, the announcement is taken at
    // once and never waits.
    announcing_directly = QThread::currentThread() == announcement_receipt->thread();
    if (announcing_directly)
        return true;
    // At the limit only the announcement is lost: the handlers have already stored their values,
    // and a page finds them at the next announcement it gets.
    if (announcements_waiting.load(std::memory_order_relaxed) >= announcements_waiting_limit) {
        announcements_dropped_count.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    announcements_waiting.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// The format of control and fast replies depends on the protocol version; the comm, log and HTTP
// channels each have a fixed one.
void ActuatorThread::udp_rx_ctrl_slot(QByteArray const& data, qlonglong const& time)
{
    protocol.rx(data, ActuatorGeneration::ctrl_reply_type(protocol_version), time);
}

void ActuatorThread::udp_rx_comm_slot(QByteArray const& data)
{
    protocol.rx(data, ActuatorProtocol::Type::JSON, 0);
}

void ActuatorThread::udp_rx_fast_slot(QByteArray const& data, qlonglong const& time)
{
    protocol.rx(data, ActuatorGeneration::fast_reply_type(protocol_version), time);
}

void ActuatorThread::udp_rx_log_slot(QByteArray const& data, qlonglong const& time)
{
    protocol.rx(data, ActuatorProtocol::Type::LOG, time);
}

void ActuatorThread::http_rx_ctrl_slot(QByteArray const& data, qlonglong const& time)
{
    protocol.rx(data, ActuatorProtocol::Type::HTTP, time);
}

// ---- send routes ----

void ActuatorThread::send_to_udp_comm(QByteArray const& data)
{
    emit udp_comm_send_signal(data, address);
}

void ActuatorThread::send_to_udp_ctrl(QByteArray const& data)
{
    // Counted only where a channel will count it back.
    if (isSignalConnected(QMetaMethod::fromSignal(&ActuatorThread::udp_ctrl_send_signal))) {
        // fetch_add returns the old count, so adding 1 numbers the packets from 1 and leaves 0
        // free to mean no set-point yet. This comes before the emit, since a directly connected
        // channel may report the packet as handled inside it.
        long long const index = ctrl_queued.fetch_add(1, std::memory_order_relaxed) + 1;
        // True only while stream_set_point is inside protocol.tx, which is how the stream learns
        // the number of its own packet among polls and writes.
        if (queuing_set_point)
            set_point_index.store(index, std::memory_order_relaxed);
    }
    emit udp_ctrl_send_signal(data, address);
}

// To be called once for each counted packet, in queue order and by one thread at a time, because
// the count is loaded and stored in separate steps. If packet 1 is a poll and packet 2 the
// set-point, the second call makes handled 2, which equals set_point_index, and its time is kept
// in set_point_left.
void ActuatorThread::note_ctrl_handled(long long now)
{
    long long const handled = ctrl_handled.load(std::memory_order_relaxed) + 1;
    if (handled == set_point_index.load(std::memory_order_relaxed))
        set_point_left.store(now, std::memory_order_relaxed);
    // Released after the time, which a stream that sees the count reads.
    ctrl_handled.store(handled, std::memory_order_release);
}

void ActuatorThread::send_to_udp_log(QByteArray const& data)
{
    emit udp_log_send_signal(data, address);
}

// Uses the same URL as the write below; the flag at the end, true here and false there, is what
// separates them.
void ActuatorThread::send_getconfig_http_ctrl(QByteArray const& data)
{
    emit http_ctrl_send_signal(QUrl(QStringLiteral("http://") + ip_str + QStringLiteral("/param_list")), data, true);
}

void ActuatorThread::send_setconfig_http_ctrl(QByteArray const& data)
{
    emit http_ctrl_send_signal(QUrl(QStringLiteral("http://") + ip_str + QStringLiteral("/param_list")), data, false);
}

namespace {

// The packet of a custom third-generation upgrade is the image's URL, padded
// with zero bytes.
QUrl url_of_packet(QByteArray const& data)
{
    // Gives -1 when the packet has no zero byte, and the packet is then taken whole.
    int const end = data.indexOf('\0');
    return QUrl(QString::fromUtf8(end < 0 ? data : data.left(end)));
}

} // namespace

// The two upgrade routes differ in the last argument alone: 0 here, 1 for the driver.
void ActuatorThread::rmaio_ota_custom(QByteArray const& data)
{
    emit http_ota_signal(url_of_packet(data), address, 0);
}

void ActuatorThread::rmaio_ota_driver_custom(QByteArray const& data)
{
    emit http_ota_signal(url_of_packet(data), address, 1);
}

// ---- reply handlers ----
// Each stores everything first and announces afterwards, so a page that reads
// the record on the event finds the new values.

void ActuatorThread::emit_info(QString const& str, QString const& state)
{
    // may_announce has to come directly before the emit, as it also tells the receipt whether this
    // announcement was counted. ip_str lets a listener tell which device the news is about.
    if (may_announce())
        emit update_info_signal(str, state, ip_str);
}

// The same gate with the other signal, used here for the replies about the immediate gains.
void ActuatorThread::emit_run(QString const& str, QString const& state)
{
    if (may_announce())
        emit update_run_signal(str, state, ip_str);
}

void ActuatorThread::get_comm(Rx const& data)
{
    info_data.firmware_version.set(data.firmware_version);
    info_data.driver_version.set(data.driver_version);
    info_data.mac_address.set(data.mac_address);
    info_data.uid.set(data.uid);
    emit_info(QStringLiteral("get_comm"), data.status);
}

void ActuatorThread::reboot_comm(Rx const& data)
{
    emit_info(QStringLiteral("reboot_comm"), data.status);
}

void ActuatorThread::ota(Rx const& data)
{
    emit_info(QStringLiteral("ota"), data.status);
}

void ActuatorThread::set_abs_zero(Rx const& data)
{
    emit_info(QStringLiteral("set_abs_zero"), data.status);
}

// Keeps the errors twice: the latest words and texts in info_data, and the texts with their time
// in control_data as a history.
void ActuatorThread::get_error_code(Rx const& data)
{
    info_data.error_code.set({data.error_words, data.error_texts});
    control_data.add_timedata_rt(data.error_texts, data.time, control_data.error_code);
    emit_info(QStringLiteral("get_error_code"), data.status);
}

void ActuatorThread::flag_of_operation(Rx const& data)
{
    // Zero marks a reply that carries values. The other branch stores nothing, because an
    // acknowledgement has no flags and would overwrite the known ones with meaningless values.
    if (data.set_ack == 0) {
        info_data.flag_do_use_store_motor_param.set(data.flag_do_use_store_motor_param);
        info_data.flag_do_use_store_pid_param.set(data.flag_do_use_store_pid_param);
        info_data.flag_actuator_double_encoder_enable.set(data.flag_actuator_double_encoder_enable);
        emit_info(QStringLiteral("get_flag_of_operation"), data.status);
    } else if (take_acknowledgement(Write::flags)) {
        emit_info(QStringLiteral("set_flag_of_operation"), data.status);
    }
}

void ActuatorThread::pid_param(Rx const& data)
{
    if (data.set_ack == 0) {
        // The values are matched by position: position kp, velocity kp, velocity ki, PD kp, PD kd.
        // store_imm_gains fills pid_param_imm in the same order.
        info_data.pid_param.set({data.control_position_kp, data.control_velocity_kp, data.control_velocity_ki,
                                 data.control_PD_kp, data.control_PD_kd});
        emit_info(QStringLiteral("get_pid_param"), data.status);
    } else if (take_acknowledgement(Write::gains)) {
        emit_info(QStringLiteral("set_pid_param"), data.status);
    }
}

namespace {

void store_imm_gains(ActuatorThread::ActuatorInfoData& info, Rx const& data)
{
    info.pid_param_imm.set({data.control_position_kp_imm, data.control_velocity_kp_imm, data.control_velocity_ki_imm,
                            data.control_PD_kp_imm, data.control_PD_kd_imm});
}

} // namespace

void ActuatorThread::pid_param_imm(Rx const& data)
{
    if (data.set_ack == 0) {
        store_imm_gains(info_data, data);
        emit_run(QStringLiteral("get_pid_param_imm"), data.status);
    } else if (take_acknowledgement(Write::immediate_gains)) {
        emit_run(QStringLiteral("set_pid_param_imm"), data.status);
    }
}

// Announced under the name pid_param_imm uses for a read, so a page needs no case for the protocol
// version. The write below does likewise.
void ActuatorThread::rmaio_get_pidPD_imm(Rx const& data)
{
    store_imm_gains(info_data, data);
    emit_run(QStringLiteral("get_pid_param_imm"), data.status);
}

// Needs no take_acknowledgement: the write has a reply name of its own, so its answer cannot be
// confused with a damaged read, and count_write does not count it.
void ActuatorThread::rmaio_set_pidPD_imm(Rx const& data)
{
    emit_run(QStringLiteral("set_pid_param_imm"), data.status);
}

// Sorts one reply name by two markers: set_ack 1 is an acknowledgement, while set_ack 0 brings the
// network settings with comm_config_flag 1 or the motor settings with 0.
void ActuatorThread::rx_config(Rx const& data)
{
    // Both configuration writes are announced as "set_config". The return stands outside the inner
    // test, so an acknowledgement nobody waits for does not go on to the branches that store
    // values.
    if (data.set_ack == 1) {
        if (take_acknowledgement(Write::config))
            emit_info(QStringLiteral("set_config"), data.status);
        return;
    }
    if (data.set_ack == 0 && data.comm_config_flag == 1) {
        info_data.comm_config.set(
            {data.DHCP_enable, data.static_IP, data.gateway, data.subnet_mask, data.dns_1, data.dns_2});
        info_data.PCBA_sn.set(data.PCBA_sn);
        info_data.gearbox_sn.set(data.gearbox_sn);
        info_data.sn.set(data.sn);
        emit_info(QStringLiteral("get_comm_config"), data.status);
        return;
    }
    if (data.set_ack == 0 && data.comm_config_flag == 0) {
        info_data.actuator_direction.set(data.actuator_direction);
        info_data.actuator_reduction_ratio.set(data.actuator_reduction_ratio);
        info_data.motor_type.set(data.motor_type);
        info_data.motor_hardware_type.set(data.motor_hardware_type);
        info_data.motor_direction.set(data.motor_direction);
        info_data.motor_max_speed.set(data.motor_max_speed);
        info_data.motor_max_acceleration.set(data.motor_max_acceleration);
        info_data.motor_max_current.set(data.motor_max_current);
        info_data.actuator_comm_hardware_type.set(data.actuator_comm_hardware_type);
        info_data.actuator_double_encoder_enable.set(data.actuator_double_encoder_enable);
        info_data.actuator_type.set(data.actuator_type);
        info_data.sub_version.set(data.sub_version);
        info_data.actuator_type_list.set(data.actuator_type_list);
        info_data.sub_version_list.set(data.sub_version_list);
        emit_info(QStringLiteral("get_ctrl_config"), data.status);
        return;
    }
    // The decoder only ever yields the three shapes above.
    qDebug() << "ActuatorThread::rx_config: unexpected markers" << data.set_ack << data.comm_config_flag;
}

namespace {

// All columns get the time of the one reply, so the samples taken from it line up in the charts.
void add_pvc(ActuatorThread::ActuatorControlData& cd, Rx const& data)
{
    cd.add_timedata_rt(data.position, data.time, cd.position);
    cd.add_timedata_rt(data.velocity, data.time, cd.velocity);
    cd.add_timedata_rt(data.current, data.time, cd.current);
}

void add_foc_target(ActuatorThread::ActuatorControlData& cd, Rx const& data)
{
    cd.add_timedata_rt(data.foc_target_position, data.time, cd.foc_target_position);
    cd.add_timedata_rt(data.foc_target_velocity, data.time, cd.foc_target_velocity);
    cd.add_timedata_rt(data.foc_target_current, data.time, cd.foc_target_current);
}

} // namespace

void ActuatorThread::get_pvc(Rx const& data)
{
    add_pvc(control_data, data);
    emit_info(QStringLiteral("get_pvc"), data.status);
}

void ActuatorThread::get_pvct(Rx const& data)
{
    add_pvc(control_data, data);
    control_data.add_timedata_rt(data.torque, data.time, control_data.torque);
    emit_info(QStringLiteral("get_pvct"), data.status);
}

void ActuatorThread::get_foc_target_pvc(Rx const& data)
{
    add_foc_target(control_data, data);
    emit_info(QStringLiteral("get_foc_target_pvc"), data.status);
}

void ActuatorThread::get_ntc_temperature(Rx const& data)
{
    control_data.add_timedata_rt(data.mos_temperature, data.time, control_data.mos_temperature);
    control_data.add_timedata_rt(data.armature_temperature, data.time, control_data.armature_temperature);
    emit_info(QStringLiteral("get_ntc_temperature"), data.status);
}

// The fast replies store into the same columns as the ordinary ones and differ just in the
// announced name, so the charts do not depend on which channel is in use.
void ActuatorThread::fast_get_pvc(Rx const& data)
{
    add_pvc(control_data, data);
    emit_info(QStringLiteral("fast_get_pvc"), data.status);
}

void ActuatorThread::fast_get_pvct(Rx const& data)
{
    add_pvc(control_data, data);
    control_data.add_timedata_rt(data.torque, data.time, control_data.torque);
    emit_info(QStringLiteral("fast_get_pvct"), data.status);
}

void ActuatorThread::fast_get_foc_target_pvc(Rx const& data)
{
    add_foc_target(control_data, data);
    emit_info(QStringLiteral("fast_get_foc_target_pvc"), data.status);
}

void ActuatorThread::rmaio_get_rt(Rx const& data)
{
    add_pvc(control_data, data);
    control_data.add_timedata_rt(data.torque, data.time, control_data.torque);
    control_data.add_timedata_rt(data.mos_temperature, data.time, control_data.mos_temperature);
    control_data.add_timedata_rt(data.armature_temperature, data.time, control_data.armature_temperature);
    control_data.add_timedata_rt(data.vbus, data.time, control_data.vbus);
    // One reply is announced under three names, so pages listening for the separate replies work
    // unchanged. Each takes a place of its own in the waiting count, and one may be dropped while
    // another passes.
    emit_info(QStringLiteral("fast_get_pvct"), data.status);
    emit_info(QStringLiteral("get_ntc_temperature"), data.status);
    emit_info(QStringLiteral("vbus"), data.status);
}

void ActuatorThread::udp_log(Rx const& data)
{
    info_data.add_log_line(data.log_text);
    // The state argument carries the log line itself here, not a status as in the other handlers.
    emit_info(QStringLiteral("udp_log"), data.log_text);
}

void ActuatorThread::rmaio_get_ctrl_config(Rx const& data)
{
    info_data.config_image.set(data.config_image);
    emit_info(QStringLiteral("rmaio_get_ctrl_config"), data.status);
}

void ActuatorThread::rmaio_set_ctrl_config(Rx const& data)
{
    emit_info(QStringLiteral("rmaio_set_ctrl_config"), data.status);
}

// ---- polling and set-point streaming ----

void ActuatorThread::set_wait_mtime(long long const& ms)
{
    // Example: at a clock of 5 s, 300 ms gives a deadline of 5000000000 + 300000000 = 5300000000
    // ns. Dividing the remaining range instead of multiplying ms keeps the check itself from
    // overflowing.
    long long const now = clock->nsecsElapsed();
    long long deadline;
    // A hold-back that would not fit the clock's range lasts for good.
    if (ms > 0 && ms > (std::numeric_limits<long long>::max() - now) / 1000000)
        deadline = std::numeric_limits<long long>::max();
    else
        deadline = now + ms * 1000000;
    // The deadline only moves later, so a hold-back of 100 ms asked for during one of 300 ms does
    // not cut it short. Zero or a negative ms therefore has no effect on a running one.
    if (deadline > wait_deadline.load(std::memory_order_relaxed))
        wait_deadline.store(deadline, std::memory_order_relaxed);
}

long long ActuatorThread::hold_back_ms(HoldBack reason)
{
    switch (reason) {
    case HoldBack::write_acknowledgement:
        return 300;
    case HoldBack::self_check_write:
        return 100;
    case HoldBack::upgrade:
        // Long enough to keep polls off for the whole upgrade; a shorter hold-back requested later
        // cannot end it.
        return 31536000000LL; // 365 days
    }
    return 0;
}

// Tells how long a chart column may go without a new sample before that counts as silence, from
// the rate at which the column is polled.
qint64 ActuatorThread::silence_bound_ns(ActuatorControlData::chart_data_t ActuatorControlData::*column,
                                        int protocol_version)
{
    // The nominal poll periods, as this thread and the fast channel poll:
    // the measured values and the controller's targets every 15 ms, every
    // 2 ms with the fast channel; the error words every tenth 15 ms poll;
    // the temperatures every second where a request of their own reads
    // them, else with the measured values.
    qint64 const values = SettingsFlags::open_fast ? 2000000 : 15000000;
    // The default for the columns not singled out below, such as torque. Error words take 10 ticks
    // of 15 ms, hence 150000000 ns, with or without the fast channel.
    qint64 period = values;
    if (column == &ActuatorControlData::error_code)
        period = 150000000;
    else if ((column == &ActuatorControlData::mos_temperature || column == &ActuatorControlData::armature_temperature)
             && ActuatorGeneration::temperatures_apart(protocol_version))
        period = 1000000000;
    // The floor applies where the polls are so close together that a few periods would give less
    // than least_silence_bound_ns.
    return std::max(least_silence_bound_ns, silence_bound_polls * period);
}

void ActuatorThread::hold_back_polls(HoldBack reason)
{
    set_wait_mtime(hold_back_ms(reason));
}

// The comparison is strict, so the largest possible deadline is never passed and such a hold-back
// does not end.
bool ActuatorThread::is_wait_out()
{
    return clock->nsecsElapsed() > wait_deadline.load(std::memory_order_relaxed);
}

void ActuatorThread::temperature_step()
{
    // Comes before the hold-back test, so losses are logged even while polling is suspended.
    report_drops();
    if (!is_wait_out())
        return;
    if (!ActuatorGeneration::temperatures_apart(protocol_version))
        return; // rmaio_get_rt already carries the temperatures
    auto const relaxed = std::memory_order_relaxed;
    // One request reads both temperatures, so any one of the three flags is enough to send it.
    if (control_data.armature_temperature_flag.load(relaxed) || control_data.mos_temperature_flag.load(relaxed)
        || control_data.run_chart_flag.load(relaxed)) {
        protocol.tx(QStringLiteral("get_ntc_temperature"));
        note_poll_sent(clock->nsecsElapsed());
    }
}

void ActuatorThread::poll_step()
{
    auto const relaxed = std::memory_order_relaxed;
    ActuatorControlData& cd = control_data;

    // What the fast channel and the stream sent since the last step goes
    // into the charts first, so that they stay in time order with anything
    // this step sends.
    chart_left_set_point();
    cd.chart_sent_values();

    // Stands ahead of the return below, so the error words are still read during a hold-back and
    // while the fast channel is open.
    if (cd.error_code_flag.load(relaxed) || cd.info_selected_flag.load(relaxed)) {
        if (cd.poll_count % 10 == 0) {
            protocol.tx(ActuatorGeneration::error_request(protocol_version));
            note_poll_sent(clock->nsecsElapsed());
            // Starts again at 1, not 0: the request was just sent, and 0 would send another on the
            // very next tick. From 1 the next multiple of ten comes ten ticks later, the usual 150
            // ms.
            cd.poll_count = cd.poll_count == 1000000 ? 1 : cd.poll_count + 1;
        } else {
            cd.poll_count += 1;
        }
    }

    // With the fast channel open, this step neither polls the measured values nor streams
    // set-points.
    if (SettingsFlags::open_fast || !is_wait_out())
        return;

    // A single request serves all measured values, so it goes out once however many of these flags
    // are set.
    if (cd.position_flag.load(relaxed) || cd.velocity_flag.load(relaxed) || cd.current_flag.load(relaxed)
        || cd.torque_flag.load(relaxed) || cd.run_chart_flag.load(relaxed) || cd.rest_watch_flag.load(relaxed)) {
        protocol.tx(ActuatorGeneration::values_request(protocol_version, info_data.firmware_version.get()));
        note_poll_sent(clock->nsecsElapsed());
    }

    if ((cd.foc_target_position_flag.load(relaxed) || cd.foc_target_velocity_flag.load(relaxed)
         || cd.foc_target_current_flag.load(relaxed))
        && ActuatorGeneration::reads_foc_targets(protocol_version)) {
        protocol.tx(QStringLiteral("get_foc_target_pvc"));
        note_poll_sent(clock->nsecsElapsed());
    }

    // Read once, so the range test and the call use the same mode even if another thread changes
    // it. A mode outside 1 to 7 streams nothing.
    int const mode = cd.output_mode.load(relaxed);
    if (mode >= 1 && mode <= 7)
        stream_set_point(mode);
}

// Sends one set-point of the wave for the given mode, and only when the previous one has left, so
// a slow channel lowers the rate instead of building up a queue of outdated set-points.
void ActuatorThread::stream_set_point(int mode)
{
    ActuatorControlData& cd = control_data;
    ActuatorControlData::set_data_t* slot = cd.play_slot(mode);
    if (slot == nullptr)
        return;
    chart_left_set_point(); // before the next one takes its place
    long long const previous = set_point_index.load(std::memory_order_relaxed);
    // The acquire pairs with the release in note_ctrl_handled: once the count covers the previous
    // set-point, the set_point_left read below is the time that one left.
    if (ctrl_handled.load(std::memory_order_acquire) < previous)
        return; // the previous set-point has not left yet
    // -1 tells sample_set that no set-point has been counted yet, so there is no time of
    // departure.
    long long const left = previous > 0 ? set_point_left.load(std::memory_order_relaxed) : -1;
    long long const now = clock->nsecsElapsed();
    // The waveform thread may be replacing the wave; a busy slot costs this
    // tick's set-point rather than stalling the poll.
    ActuatorControlData::set_point_t sp;
    if (!cd.sample_set(*slot, now, stream_longest_step_ns, left, 1, sp))
        return;
    float const v = sp.value;
    float const torque_ff = sp.torque_ff;
    float const velocity_ff = sp.velocity_ff;

    // Mind the order of the last two arguments: velocity_ff comes before torque_ff.
    ActuatorGeneration::request_t const set_point = ActuatorGeneration::set_point_request(protocol_version, mode, v,
                                                                                          velocity_ff, torque_ff);
    // An empty name means there is no request for this mode and protocol version, so the sampled
    // value is neither sent nor charted.
    if (set_point.name.isEmpty())
        return;
    // tx calls send_to_udp_ctrl before it returns, so the flag covers exactly this packet. Left
    // set, it would mark later polls as set-points.
    queuing_set_point = true;
    protocol.tx(set_point.name, set_point.data);
    queuing_set_point = false;
    long long const index = set_point_index.load(std::memory_order_relaxed);
    // Suppose the previous set-point was packet 7. If polls took 8 to 11, this one becomes 12 and
    // is charted once 12 packets are handled. If the index is still 7, send_to_udp_ctrl counted
    // nothing, and waiting for a departure would leave the value off the chart.
    if (index == previous) {
        cd.add_timedata_rt(v, now, slot->chart); // no channel counts it back: it left as it was taken
        return;
    }
    uncharted = queued_set_point_t{index, mode, v};
    chart_left_set_point(); // a channel that took it at once
}

// Charts the sent set-point at the time it left rather than the time it was sampled. Index 0 means
// none is waiting, so calls at any moment do no harm.
void ActuatorThread::chart_left_set_point()
{
    if (uncharted.index == 0 || ctrl_handled.load(std::memory_order_acquire) < uncharted.index)
        return;
    // The stream queues its next set-point only once this one has left, so
    // the time of the latest one to leave is this one's.
    if (ActuatorControlData::set_data_t* slot = control_data.play_slot(uncharted.mode))
        control_data.add_timedata_rt(uncharted.value, set_point_left.load(std::memory_order_relaxed), slot->chart);
    // Back to index 0, so the next call does not chart the same value again. This also happens
    // when the mode no longer has a slot, and the value is then dropped.
    uncharted = queued_set_point_t{};
}
