// The recorder's rules without a window: which sample each cell of a row
// holds, judged against what the actuator sent (its own log), when its
// replies are lost, read in bursts, late or missing for seconds; which rows
// wait for a late actuator; and what it tells at the stop. Then, with the
// actuators sending from a thread of their own as they do in the tool:
// every reference sample accounted for however the recording ends (a disk
// that stays full, the tool closing, the reference silent, the device list
// cleared), and a stop with a large backlog written a slice at a time.
//
// A reference actuator sends every 2 ms; the actuator under test `b` sends
// its position and velocity (the same sample number k, as k and -k) by its
// own pattern. A cell must hold b's sent sample nearest the row when one
// lies within the bound of silence (ten polls of 15 ms: 150 ms), else be
// empty. Devices of this program are 127.0.25.x; their actuator threads
// never run, and the test is the only producer of their samples.
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "monitor/recorder.h"
#include "sanitizer.h"
#include "small_disk.h"
#include "test_helpers.h"
#include "thread_cpu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using CD = ActuatorThread::ActuatorControlData;

constexpr qint64 ms_ns = 1000000;
constexpr qint64 bound_ns = 150 * ms_ns;
constexpr qint64 reference_period = 2 * ms_ns;
const QString a_ip = QStringLiteral("127.0.25.10");
const QString b_ip = QStringLiteral("127.0.25.11");

// What b sent: its samples' stamps, in order, by number.
struct Sent
{
    std::vector<qint64> stamps;
    std::vector<int> numbers;
};

// b's pattern: a sample every `period` from `base` over `span`; of every
// `lose_every`, the last `lose_count` lost; none in [quiet_from, quiet_to)
// after base; with bursts, every group of `burst` samples stamped as one
// read, microseconds apart after the group's last time.
Sent pattern(qint64 base, qint64 span, qint64 period, int lose_every, int lose_count, int burst, qint64 quiet_from,
             qint64 quiet_to)
{
    Sent out;
    int const count = int(span / period);
    for (int k = 0; k < count; ++k) {
        if (lose_every > 0 && k % lose_every >= lose_every - lose_count)
            continue;
        qint64 t = base + qint64(k) * period;
        if (burst > 1)
            t = base + qint64(k - k % burst + burst - 1) * period + qint64(k % burst) * 2000;
        if (t - base >= quiet_from && t - base < quiet_to)
            continue;
        out.stamps.push_back(t);
        out.numbers.push_back(k);
    }
    return out;
}

// The number of b's sample nearest to `t` within the bound (of two equally
// near, the later); -1 with none.
int expected_cell(Sent const& sent, qint64 t)
{
    int best = -1;
    qint64 best_distance = 0;
    for (size_t i = 0; i < sent.stamps.size(); ++i) {
        qint64 const distance = std::llabs(sent.stamps[i] - t);
        if (distance > bound_ns)
            continue;
        if (best < 0 || distance <= best_distance) {
            best = int(i);
            best_distance = distance;
        }
    }
    return best < 0 ? -1 : sent.numbers[size_t(best)];
}

struct Rig
{
    QElapsedTimer clock;
    DevListManager registry;
    ActuatorThread* a = nullptr;
    ActuatorThread* b = nullptr;
    std::unique_ptr<Recorder> recorder;
    QStringList said; // what the recorder reported, "title|body"

    Rig()
    {
        clock.start();
        registry.clock = &clock;
        a = add(a_ip);
        b = add(b_ip);
        recorder = std::make_unique<Recorder>(registry, clock);
        recorder->clock_start_time = QDateTime::currentDateTime();
        QObject::connect(recorder.get(), &Recorder::warning,
                         [this](QString const& body) { said << QStringLiteral("警告|") + body; });
        QObject::connect(recorder.get(), &Recorder::told, [this](QString const& title, QString const& body, bool) {
            said << title + QLatin1Char('|') + body;
        });
    }
    ActuatorThread* add(QString const& ip)
    {
        registry.add_dev_item(QHostAddress(ip), QStringLiteral("t"), QStringLiteral("1.0"), QStringLiteral("0.3.0.6"),
                              QStringLiteral("mac-") + ip, 2);
        DevItemManager* entry = registry.get_dev_manager(QHostAddress(ip));
        entry->thread = new ActuatorThread(entry->address, ip, QStringLiteral("0.3.0.6"), QStringLiteral("1.0"), clock,
                                           2);
        return entry->thread;
    }
    static std::map<QString, save_mark> entries()
    {
        std::map<QString, save_mark> out;
        for (QString const& ip : {a_ip, b_ip}) {
            save_mark& m = out[ip.section(QLatin1Char('.'), 3)];
            m.ip = ip;
            m.position = true;
            m.velocity = true;
        }
        return out;
    }
    void feed_b(Sent const& sent, size_t from, size_t to)
    {
        CD& d = b->control_data;
        for (size_t i = from; i < to && i < sent.stamps.size(); ++i) {
            d.add_timedata_rt(float(sent.numbers[i]), sent.stamps[i], d.position);
            d.add_timedata_rt(float(-sent.numbers[i]), sent.stamps[i], d.velocity);
        }
    }
    void feed_a(qint64 base, int from, int to)
    {
        CD& d = a->control_data;
        for (int k = from; k < to; ++k) {
            d.add_timedata_rt(float(k), base + qint64(k) * reference_period, d.position);
            d.add_timedata_rt(float(-k), base + qint64(k) * reference_period, d.velocity);
        }
    }
    // Ticks until no slice is ready at once.
    void write()
    {
        do
            recorder->tick();
        while (recorder->timer()->interval() == 0);
    }
};

// The file's rows: b's cells per row (-1 empty), after checking that the
// row's reference cells are its own sample and b's two cells one sample.
struct Rows
{
    std::vector<int> reference;
    std::vector<int> b;
    QString wrong;
};

Rows read_rows(QString const& path)
{
    Rows out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (int l = 1; l < lines.size(); ++l) {
        if (lines.at(l).isEmpty())
            continue;
        QStringList const cells = lines.at(l).split(QLatin1Char(','));
        // Entries in key order: "10" (a), "11" (b).
        int const k = cells.value(1).toInt();
        out.reference.push_back(k);
        QString const p = cells.value(11);
        QString const v = cells.value(12);
        if (p.isEmpty() != v.isEmpty() || (!p.isEmpty() && v != QString::number(-p.toInt())))
            out.wrong = QStringLiteral("line %1 mixes samples: %2").arg(l + 1).arg(lines.at(l));
        out.b.push_back(p.isEmpty() ? -1 : p.toInt());
    }
    return out;
}

// Sends as a and b do in the tool, from a thread of its own: sample k of
// each stamped base + 2k ms and handed over once the clock has passed that
// time, position k and velocity -k (b's of the same k), so a row's cells
// tell which sample they came from. a sends nothing in its quiet time.
// Held, it hands over nothing until resumed, with the threads then given
// (none for an actuator that is gone). Its log of what a sent is the truth
// the files are judged against.
class Producer
{
public:
    Producer(QElapsedTimer& clock, ActuatorThread* a, ActuatorThread* b)
        : clock(clock)
        , base(clock.nsecsElapsed())
        , a(a)
        , b(b)
    {
        worker = std::thread([this] { run(); });
    }
    ~Producer() { end(); }
    void end()
    {
        ending = true;
        if (worker.joinable())
            worker.join();
    }
    // a sends nothing stamped from `from` to `to` on the clock.
    void quiet_a(qint64 from, qint64 to)
    {
        std::lock_guard<std::mutex> const lock(mutex);
        quiet_from = from;
        quiet_to = to;
    }
    void hold()
    {
        holding = true;
        while (!parked)
            std::this_thread::yield();
    }
    void resume(ActuatorThread* new_a, ActuatorThread* new_b)
    {
        a = new_a;
        b = new_b;
        holding = false;
    }
    std::vector<qint64> a_stamps() const
    {
        std::lock_guard<std::mutex> const lock(mutex);
        return a_sent;
    }
    qint64 stamp_of(int k) const { return base + qint64(k) * reference_period; }
    // b sends its current too (k as well).
    void send_b_current() { b_current = true; }

private:
    void run()
    {
        long long k = 0;
        while (!ending) {
            if (holding) {
                parked = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            qint64 const now = clock.nsecsElapsed();
            if (parked) {
                // A new actuator sends from now on, not what fell in the hold.
                k = std::max<long long>(k, (now - base) / reference_period + 1);
                parked = false;
            }
            for (; stamp_of(int(k)) <= now; ++k) {
                qint64 const t = stamp_of(int(k));
                std::lock_guard<std::mutex> const lock(mutex);
                ActuatorThread* const to_a = a;
                ActuatorThread* const to_b = b;
                if (to_a != nullptr && (t < quiet_from || t >= quiet_to)) {
                    CD& d = to_a->control_data;
                    d.add_timedata_rt(float(k), t, d.position);
                    d.add_timedata_rt(float(-k), t, d.velocity);
                    a_sent.push_back(t);
                }
                if (to_b != nullptr) {
                    CD& d = to_b->control_data;
                    d.add_timedata_rt(float(k), t, d.position);
                    d.add_timedata_rt(float(-k), t, d.velocity);
                    if (b_current)
                        d.add_timedata_rt(float(k), t, d.current);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    QElapsedTimer& clock;
    qint64 const base;
    std::atomic<ActuatorThread*> a;
    std::atomic<ActuatorThread*> b;
    std::atomic<bool> ending{false};
    std::atomic<bool> holding{false};
    std::atomic<bool> parked{false};
    std::atomic<bool> b_current{false};
    mutable std::mutex mutex;
    qint64 quiet_from = 0;
    qint64 quiet_to = 0;
    std::vector<qint64> a_sent;
    std::thread worker;
};

// The seconds a toast gives for `what` ("<seconds> 秒<what>" or
// "<what> <seconds> 秒"), -1 when it says none.
double seconds_in(QString const& toast, QString const& pattern)
{
    QRegularExpressionMatch const m = QRegularExpression(pattern).match(toast);
    return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
}

} // namespace

class TestMonitorRecorder : public QObject
{
    Q_OBJECT

private slots:
    void cells_data();
    void cells();
    void late_is_waited_for();
    void never_sampled_data();
    void never_sampled();
    void clear_on_failing_disk_data();
    void clear_on_failing_disk();
    void silences_data();
    void silences();
    void every_sample_accounted_data();
    void every_sample_accounted();
    void stop_in_slices_data();
    void stop_in_slices();
};

// b's samples all there before the rows are written: every cell is the
// nearest one b sent within the bound, or empty where b sent none.
void TestMonitorRecorder::cells_data()
{
    QTest::addColumn<qint64>("period");
    QTest::addColumn<int>("lose_every");
    QTest::addColumn<int>("lose_count");
    QTest::addColumn<int>("burst");
    QTest::addColumn<qint64>("quiet_ms"); // from 1 s on
    QTest::addColumn<bool>("empties");
    QTest::addRow("15 ms polls") << 15 * ms_ns << 0 << 0 << 1 << qint64(0) << false;
    QTest::addRow("15 ms polls, two of 13 lost") << 15 * ms_ns << 13 << 2 << 1 << qint64(0) << false;
    QTest::addRow("15 ms polls, four of 13 lost") << 15 * ms_ns << 13 << 4 << 1 << qint64(0) << false;
    QTest::addRow("2 ms polls, four of 100 lost") << 2 * ms_ns << 100 << 4 << 1 << qint64(0) << false;
    QTest::addRow("2 ms polls in bursts of 8") << 2 * ms_ns << 0 << 0 << 8 << qint64(0) << false;
    QTest::addRow("15 ms polls in bursts of 3") << 15 * ms_ns << 0 << 0 << 3 << qint64(0) << false;
    QTest::addRow("2 ms polls, silent for 3 s") << 2 * ms_ns << 0 << 0 << 1 << qint64(3000) << true;
    QTest::addRow("2 ms polls, silent for 120 ms") << 2 * ms_ns << 0 << 0 << 1 << qint64(120) << false;
    QTest::addRow("2 ms polls, silent for 400 ms") << 2 * ms_ns << 0 << 0 << 1 << qint64(400) << true;
}

void TestMonitorRecorder::cells()
{
    QFETCH(qint64, period);
    QFETCH(int, lose_every);
    QFETCH(int, lose_count);
    QFETCH(int, burst);
    QFETCH(qint64, quiet_ms);
    QFETCH(bool, empties);
    ScopedWorkDir work;
    Rig rig;
    qint64 const base = rig.clock.nsecsElapsed() + 1000 * ms_ns; // rows ahead of the start
    qint64 const span = 5000 * ms_ns;
    int const rows = int(span / reference_period) - 100;
    Sent const sent = pattern(base - 200 * ms_ns, span + 400 * ms_ns, period, lose_every, lose_count, burst,
                              1200 * ms_ns, 1200 * ms_ns + quiet_ms * ms_ns);
    rig.feed_a(base, 0, rows);
    rig.feed_b(sent, 0, sent.stamps.size());
    QCOMPARE(rig.recorder->start(Rig::entries(), a_ip, &CD::position), Recorder::Start::started);
    rig.recorder->timer()->stop();
    rig.write();
    QString const path = rig.recorder->files().value(0);
    rig.recorder->stop(path);
    QVERIFY(!rig.recorder->is_recording());

    Rows const file = read_rows(path);
    QVERIFY2(file.wrong.isEmpty(), qPrintable(file.wrong));
    QCOMPARE(int(file.reference.size()), rows);
    int empty = 0;
    for (size_t r = 0; r < file.reference.size(); ++r) {
        QCOMPARE(file.reference[r], int(r));
        qint64 const t = base + qint64(r) * reference_period;
        int const expected = expected_cell(sent, t);
        if (file.b[r] != expected)
            QFAIL(qPrintable(QStringLiteral("row %1: b's cell holds %2, its nearest sample within the bound is %3")
                                 .arg(r)
                                 .arg(file.b[r])
                                 .arg(expected)));
        empty += file.b[r] < 0 ? 1 : 0;
    }
    QCOMPARE(empty > 0, empties);
    // The last word: success alone, or b named with its empty time.
    QVERIFY(!rig.said.isEmpty());
    QString const last = rig.said.constLast();
    if (!empties) {
        QCOMPARE(rig.said, QStringList{QStringLiteral("数据保存|成功")});
        return;
    }
    QVERIFY2(last.startsWith(QStringLiteral("数据保存|")) && last.contains(b_ip)
                 && !last.endsWith(QStringLiteral("成功")),
             qPrintable(last));
    // A stretch of a second or more has its own warning; a shorter one only
    // the last word.
    bool const long_stretch = quiet_ms * ms_ns - 2 * bound_ns >= 1000 * ms_ns;
    QCOMPARE(rig.said.size(), long_stretch ? 2 : 1);
}

// b's samples come seconds after their stamps (its thread behind): the
// rows wait for them, and none is written with an empty cell for b; once
// they come, every row holds b's own nearest sample, and nothing is said
// but success.
void TestMonitorRecorder::late_is_waited_for()
{
    ScopedWorkDir work;
    Rig rig;
    qint64 const base = rig.clock.nsecsElapsed() + 1000 * ms_ns;
    int const rows = 1000;
    Sent const sent = pattern(base - 100 * ms_ns, 2300 * ms_ns, 2 * ms_ns, 0, 0, 1, 0, 0);
    rig.feed_a(base, 0, rows);
    // b up to 0.5 s into the rows; the rest is late.
    size_t const half = size_t(std::lower_bound(sent.stamps.begin(), sent.stamps.end(), base + 500 * ms_ns)
                               - sent.stamps.begin());
    rig.feed_b(sent, 0, half);
    QCOMPARE(rig.recorder->start(Rig::entries(), a_ip, &CD::position), Recorder::Start::started);
    rig.recorder->timer()->stop();
    rig.write();
    QString const path = rig.recorder->files().value(0);
    Rows before = read_rows(path);
    // Only the rows b's samples reach: none past its newest sample.
    QVERIFY2(before.reference.size() <= 251, qPrintable(QString::number(before.reference.size())));
    QVERIFY(std::none_of(before.b.begin(), before.b.end(), [](int k) { return k < 0; }));
    rig.feed_b(sent, half, sent.stamps.size());
    rig.write();
    rig.recorder->stop(path);
    QVERIFY(!rig.recorder->is_recording());
    Rows const file = read_rows(path);
    QVERIFY2(file.wrong.isEmpty(), qPrintable(file.wrong));
    QCOMPARE(int(file.reference.size()), rows);
    for (size_t r = 0; r < file.reference.size(); ++r)
        QCOMPARE(file.b[r], expected_cell(sent, base + qint64(r) * reference_period));
    QCOMPARE(rig.said, QStringList{QStringLiteral("数据保存|成功")});
}

// b's current is marked for recording but b never sends it (its position
// and velocity it sends): nothing of it is on its way, so it holds back no
// row. Rows come as usual (judged against the control, where b sends its
// current too, in the same run: over 500 in the first 3 s), the stop ends
// within a second, b's current cells are empty and the toasts name b's
// current, not b, whose other cells are filled.
void TestMonitorRecorder::never_sampled_data()
{
    QTest::addColumn<bool>("current_sent");
    QTest::addRow("current never sent") << false;
    QTest::addRow("current sent") << true;
}

void TestMonitorRecorder::never_sampled()
{
    QFETCH(bool, current_sent);
    ScopedWorkDir work;
    Rig rig;
    Producer producer(rig.clock, rig.a, rig.b);
    if (current_sent)
        producer.send_b_current();
    QTRY_VERIFY(!producer.a_stamps().empty());
    std::map<QString, save_mark> entries = Rig::entries();
    entries[QStringLiteral("11")].current = true;
    QCOMPARE(rig.recorder->start(entries, a_ip, &CD::position), Recorder::Start::started);
    QString const path = rig.recorder->files().value(0);
    QTest::qWait(3000);
    int const rows_in_3s = int(read_rows(path).reference.size());
    QElapsedTimer stopping;
    stopping.start();
    rig.recorder->stop(path);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.recorder->is_recording(), int(Recorder::late_bound_ns / ms_ns) + 10000);
    qint64 const stop_ms = stopping.elapsed();
    producer.end();
    qInfo().noquote() << QStringLiteral("%1 rows in the first 3 s, the stop took %2 ms").arg(rows_in_3s).arg(stop_ms);
    QVERIFY2(rows_in_3s > 500, qPrintable(QString::number(rows_in_3s)));
    QVERIFY2(stop_ms < 1000, qPrintable(QString::number(stop_ms)));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList const lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 1);
    for (int l = 1; l < lines.size(); ++l) {
        QStringList const cells = lines.at(l).split(QLatin1Char(','));
        // b's position and velocity (11, 12) are always there; its current
        // (13) when it sent one.
        QVERIFY2(!cells.value(11).isEmpty() && !cells.value(12).isEmpty(), qPrintable(lines.at(l)));
        if (!current_sent)
            QVERIFY2(cells.value(13).isEmpty(), qPrintable(lines.at(l)));
    }
    QString const said = rig.said.join(QLatin1Char('\n'));
    qInfo().noquote() << "told:" << said;
    if (current_sent) {
        QCOMPARE(rig.said, QStringList{QStringLiteral("数据保存|成功")});
        return;
    }
    QString const named = b_ip + QStringLiteral(" 的 电流");
    QVERIFY2(rig.said.size() == 2, qPrintable(said));
    QVERIFY2(rig.said.at(0).startsWith(QStringLiteral("警告|") + named + QStringLiteral(" 有 ")), qPrintable(said));
    QVERIFY2(rig.said.at(1).startsWith(QStringLiteral("数据保存|已保存，但以下执行器在记录中有空单元格：") + named
                                       + QStringLiteral(" 共 ")),
             qPrintable(said));
    QVERIFY2(!said.contains(b_ip + QStringLiteral(" 有 ")) && !said.contains(b_ip + QStringLiteral(" 共 ")),
             qPrintable(said));
}

// The device list is cleared while the disk refuses every write (a small
// tmpfs filled up a second into the recording, room again a second after
// the clear): the rows due at the clear keep their values. No row has the
// reference's own cell empty, every sample a sent before the clear is a row
// with b's cells of its own sample, and nothing is said of a or b sending
// nothing before the clear; any loss is told as a loss. The control, in the
// same run: the same full disk without a clear.
void TestMonitorRecorder::clear_on_failing_disk_data()
{
    QTest::addColumn<bool>("clear");
    QTest::addRow("full disk, cleared") << true;
    QTest::addRow("full disk") << false;
}

void TestMonitorRecorder::clear_on_failing_disk()
{
    QFETCH(bool, clear);
    ScopedWorkDir work;
    QString const folder = QDir::current().filePath(QStringLiteral("wave_data"));
    small_disk::Mounted disk(folder, 1024);
    if (!disk.ok)
        QSKIP("no tmpfs in a mount namespace of our own (needs root)");
    Rig rig;
    Producer producer(rig.clock, rig.a, rig.b);
    QTRY_VERIFY(!producer.a_stamps().empty());
    QCOMPARE(rig.recorder->start(Rig::entries(), a_ip, &CD::position), Recorder::Start::started);
    QString const path = rig.recorder->files().value(0);
    QTest::qWait(1000);
    QVERIFY(small_disk::fill(folder));
    QTest::qWait(1000);
    qint64 cleared_at = 0;
    if (clear) {
        producer.hold();
        cleared_at = rig.clock.nsecsElapsed();
        rig.registry.clear_dev_item();
        QTest::qWait(500);
        rig.a = rig.add(a_ip);
        rig.b = rig.add(b_ip);
        producer.resume(rig.a, rig.b);
    }
    QTest::qWait(1000);
    QVERIFY(QFile::remove(folder + QStringLiteral("/filler")));
    QTest::qWait(1500);
    // The samples stamped before this moment are due; the producer goes on
    // sending until the stop is done, and what it sends after the stop was
    // asked for belongs to no row.
    qint64 const stop_asked = rig.clock.nsecsElapsed();
    rig.recorder->stop(path);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.recorder->is_recording(), int(Recorder::late_bound_ns / ms_ns) + 10000);
    producer.end();
    std::vector<qint64> const sent = producer.a_stamps();

    Rows const file = read_rows(path);
    QVERIFY2(file.wrong.isEmpty(), qPrintable(file.wrong));
    // The reference's own cell of every row, by the file's own text.
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QStringList const lines = QString::fromUtf8(raw.readAll()).split(QLatin1Char('\n'));
    int silent_rows = 0;
    for (int l = 1; l < lines.size(); ++l) {
        if (!lines.at(l).isEmpty() && lines.at(l).section(QLatin1Char(','), 1, 1).isEmpty())
            ++silent_rows;
    }
    QString const said = rig.said.join(QLatin1Char('\n'));
    qInfo().noquote() << QStringLiteral("%1 rows, %2 with the reference's own cell empty; told: %3")
                             .arg(file.reference.size())
                             .arg(silent_rows)
                             .arg(said);
    QCOMPARE(silent_rows, 0);
    std::vector<qint64> rows;
    for (int k : file.reference)
        rows.push_back(producer.stamp_of(k));
    // Every sample a sent from the first row to the clear (or to the stop)
    // is a row, with b's cells of its own sample.
    qint64 const end = clear ? cleared_at : stop_asked;
    auto const first = std::lower_bound(sent.begin(), sent.end(), rows.front());
    auto const last = std::lower_bound(sent.begin(), sent.end(), end);
    std::vector<qint64> due(first, last);
    std::vector<qint64> missing;
    std::set_difference(due.begin(), due.end(), rows.begin(), rows.end(), std::back_inserter(missing));
    if (!missing.empty()) {
        // Where they lie, in ms from the clear or the stop.
        auto const from_end = [end](qint64 t) { return QString::number(double(t - end) / 1e6, 'f', 3); };
        QStringList stamps;
        for (size_t i = 0; i < missing.size() && i < 10; ++i)
            stamps << from_end(missing[i]);
        QFAIL(
            qPrintable(QStringLiteral("%1 of %2 samples before the %3 have no row, at %4 ms from it (rows %5 to %6 ms)")
                           .arg(missing.size())
                           .arg(due.size())
                           .arg(clear ? QStringLiteral("clear") : QStringLiteral("stop"))
                           .arg(stamps.join(QLatin1Char(' ')))
                           .arg(from_end(rows.front()))
                           .arg(from_end(rows.back()))));
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        if (clear && rows[r] >= cleared_at)
            break;
        QVERIFY2(file.b[r] == file.reference[r],
                 qPrintable(QStringLiteral("row %1: b's cell %2").arg(r).arg(file.b[r])));
    }
    QVERIFY2(!said.contains(a_ip + QStringLiteral(" 有 ")) && !said.contains(b_ip + QStringLiteral(" 有 ")),
             qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("以下执行器在记录中有空单元格")), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("因写入失败未能保存")), qPrintable(said));
}

// The reference silent in stretches (a's samples every 2 ms but in its
// quiet windows, b's throughout or quiet with it): every stretch longer than
// the reference's bound of silence (150 ms) is told in the last toast, the
// longest three by the row before each and their lengths, in time order,
// the rest counted; and whether b's values of those stretches are in no
// row. Judged against the stamps fed.
void TestMonitorRecorder::silences_data()
{
    QTest::addColumn<QString>("quiet"); // a's quiet windows, "from_ms:length_ms,..." after base
    QTest::addColumn<bool>("b_quiet");  // b quiet in the same windows
    QTest::addRow("120 ms, within the bound") << "1000:120" << false;
    QTest::addRow("200 ms") << "1000:200" << false;
    QTest::addRow("400 ms, b too") << "1000:400" << true;
    QTest::addRow("five stretches") << "500:300,1200:500,2000:250,2600:700,3600:400" << false;
}

void TestMonitorRecorder::silences()
{
    QFETCH(QString, quiet);
    QFETCH(bool, b_quiet);
    ScopedWorkDir work;
    Rig rig;
    qint64 const base = rig.clock.nsecsElapsed() + 1000 * ms_ns;
    QVector<QPair<qint64, qint64>> windows;
    for (QString const& w : quiet.split(QLatin1Char(','))) {
        qint64 const from = base + w.section(QLatin1Char(':'), 0, 0).toLongLong() * ms_ns;
        windows.append({from, from + w.section(QLatin1Char(':'), 1, 1).toLongLong() * ms_ns});
    }
    auto const quiet_at = [&](qint64 t) {
        return std::any_of(windows.begin(), windows.end(), [t](auto const& w) { return t >= w.first && t < w.second; });
    };
    std::vector<qint64> sent; // a's stamps
    for (int k = 0; k < 2500; ++k) {
        qint64 const t = base + qint64(k) * reference_period;
        bool const silent = quiet_at(t);
        if (!silent) {
            CD& d = rig.a->control_data;
            d.add_timedata_rt(float(k), t, d.position);
            d.add_timedata_rt(float(-k), t, d.velocity);
            sent.push_back(t);
        }
        if (!silent || !b_quiet) {
            CD& d = rig.b->control_data;
            d.add_timedata_rt(float(k), t, d.position);
            d.add_timedata_rt(float(-k), t, d.velocity);
        }
    }
    QCOMPARE(rig.recorder->start(Rig::entries(), a_ip, &CD::position), Recorder::Start::started);
    rig.recorder->timer()->stop();
    rig.write();
    QString const path = rig.recorder->files().value(0);
    rig.recorder->stop(path);
    QVERIFY(!rig.recorder->is_recording());
    QCOMPARE(int(read_rows(path).reference.size()), int(sent.size()));

    // The stretches a sent nothing in, by the stamps fed.
    std::vector<std::pair<qint64, qint64>> stretches;
    for (size_t i = 1; i < sent.size(); ++i) {
        if (sent[i] - sent[i - 1] > bound_ns)
            stretches.push_back({sent[i - 1], sent[i]});
    }
    QString const last = rig.said.value(rig.said.size() - 1);
    if (stretches.empty()) {
        QCOMPARE(rig.said, QStringList{QStringLiteral("数据保存|成功")});
        return;
    }
    auto const seconds = [](qint64 ns) {
        double const s = double(ns) / 1e9;
        return QString::number(s, 'f', s < 1.0 ? 3 : 1);
    };
    std::vector<std::pair<qint64, qint64>> named = stretches;
    std::stable_sort(named.begin(), named.end(),
                     [](auto const& x, auto const& y) { return x.second - x.first > y.second - y.first; });
    named.resize(std::min<size_t>(named.size(), 3));
    std::sort(named.begin(), named.end());
    QStringList listed;
    for (auto const& stretch : named)
        listed << rig.recorder->stamp(stretch.first) + QStringLiteral(" 之后 ")
                      + seconds(stretch.second - stretch.first) + QStringLiteral(" 秒");
    QString expected = QStringLiteral("数据保存|已保存，但参考执行器 %1 没有发送数据，这些时段在记录中没有行：%2")
                           .arg(a_ip, listed.join(QStringLiteral("、")));
    if (stretches.size() > named.size()) {
        qint64 all = 0;
        for (auto const& stretch : stretches)
            all += stretch.second - stretch.first;
        expected += QStringLiteral("，共 %1 段 %2 秒").arg(stretches.size()).arg(seconds(all));
    }
    if (!b_quiet)
        expected += QStringLiteral("；其间 %1 发送的数据没有记入").arg(b_ip);
    QCOMPARE(last, expected);
}

// However the recording ends, its last toast accounts for every sample the
// reference sent: how long of rows are missing and why, judged against the
// producer's log and the file. A disk that stays full (a small tmpfs) from
// early on to the stop or the close, the reference silent for 2 s while b
// goes on sending, the device list cleared and the reference found again
// (b not); the control loses nothing and says "成功" alone.
void TestMonitorRecorder::every_sample_accounted_data()
{
    QTest::addColumn<QString>("ending"); // "stop" (copied), "in place", "close"
    QTest::addColumn<int>("disk_kib");   // a small disk for wave_data/, 0 none
    QTest::addColumn<int>("quiet_ms");   // a silent from 1.5 s in
    QTest::addColumn<bool>("clear");     // the device list cleared at 2 s
    QTest::addRow("nothing lost") << "in place" << 0 << 0 << false;
    QTest::addRow("disk full to the stop, copied") << "stop" << 16 << 0 << false;
    QTest::addRow("disk full to the stop, in place") << "in place" << 16 << 0 << false;
    QTest::addRow("disk full as the tool closes") << "close" << 16 << 0 << false;
    QTest::addRow("reference silent 2 s") << "stop" << 0 << 2000 << false;
    QTest::addRow("device list cleared") << "stop" << 0 << 0 << true;
}

void TestMonitorRecorder::every_sample_accounted()
{
    QFETCH(QString, ending);
    QFETCH(int, disk_kib);
    QFETCH(int, quiet_ms);
    QFETCH(bool, clear);
    ScopedWorkDir work;
    std::unique_ptr<small_disk::Mounted> disk;
    if (disk_kib > 0) {
        disk = std::make_unique<small_disk::Mounted>(QDir::current().filePath(QStringLiteral("wave_data")), disk_kib);
        if (!disk->ok)
            QSKIP("no tmpfs in a mount namespace of our own (needs root)");
    }
    QTemporaryDir out;
    Rig rig;
    Producer producer(rig.clock, rig.a, rig.b);
    QTRY_VERIFY(!producer.a_stamps().empty());
    qint64 const began = rig.clock.nsecsElapsed();
    if (quiet_ms > 0)
        producer.quiet_a(began + 1500 * ms_ns, began + (1500 + quiet_ms) * ms_ns);
    QCOMPARE(rig.recorder->start(Rig::entries(), a_ip, &CD::position), Recorder::Start::started);
    QString const path = rig.recorder->files().value(0);
    qint64 cleared_at = 0;
    if (clear) {
        QTest::qWait(2000);
        producer.hold();
        cleared_at = rig.clock.nsecsElapsed();
        rig.registry.clear_dev_item();
        QTest::qWait(500);
        rig.a = rig.add(a_ip); // found again; b is not
        rig.b = nullptr;
        producer.resume(rig.a, nullptr);
    }
    QTest::qWait(quiet_ms > 0 ? 4500 : 4000);
    qint64 const stop_called = rig.clock.nsecsElapsed();
    QString const chosen = QDir(out.path()).filePath(QStringLiteral("chosen.csv"));
    if (ending == QLatin1String("close"))
        rig.recorder->close();
    else
        rig.recorder->stop(ending == QLatin1String("stop") ? chosen : path);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.recorder->is_recording(), int(Recorder::late_bound_ns / ms_ns) + 10000);
    producer.end();
    std::vector<qint64> const sent = producer.a_stamps();

    Rows const file = read_rows(path);
    QVERIFY2(file.wrong.isEmpty(), qPrintable(file.wrong));
    QVERIFY(!file.reference.empty());
    std::vector<qint64> rows; // the rows' times, by a's sample in each
    for (int k : file.reference)
        rows.push_back(producer.stamp_of(k));
    for (size_t r = 1; r < rows.size(); ++r)
        QVERIFY2(rows[r] > rows[r - 1], qPrintable(QStringLiteral("row %1 out of order").arg(r)));
    // Every row is a sample a sent; every sample it sent from the first row
    // on is a row, up to the last row (the rest only where the disk was full).
    auto const first_sent = std::lower_bound(sent.begin(), sent.end(), rows.front());
    auto const last_in_file = std::upper_bound(sent.begin(), sent.end(), rows.back());
    if (clear) {
        long long missing = 0;
        for (auto i = first_sent; i != sent.end() && *i < cleared_at; ++i)
            missing += std::binary_search(rows.begin(), rows.end(), *i) ? 0 : 1;
        qInfo().noquote() << QStringLiteral("%1 of the samples a sent before the clear have no row").arg(missing);
    }
    QCOMPARE(std::vector<qint64>(first_sent, last_in_file), rows);
    if (disk_kib == 0)
        QVERIFY2(
            stop_called - rows.back() < 50 * ms_ns,
            qPrintable(
                QStringLiteral("the last row %1 ms before the stop").arg(double(stop_called - rows.back()) / 1e6)));

    QVERIFY(!rig.said.isEmpty());
    QString const last = rig.said.constLast();
    QString const said = rig.said.join(QLatin1Char('\n'));
    qInfo().noquote() << "told:" << said;
    if (disk_kib == 0 && quiet_ms == 0 && !clear) {
        QCOMPARE(rig.said, QStringList{QStringLiteral("数据保存|成功")});
        return;
    }
    // Never success alone: the last toast says what is missing.
    QVERIFY2(last != QStringLiteral("数据保存|成功") && !last.endsWith(QStringLiteral("|数据保存成功")),
             qPrintable(said));
    if (ending == QLatin1String("close"))
        QVERIFY2(last.startsWith(QStringLiteral("警告|记录未结束时已关闭，数据保存在 ")), qPrintable(last));
    else
        QVERIFY2(last.startsWith(QStringLiteral("数据保存|已保存，但")), qPrintable(last));
    if (ending == QLatin1String("stop"))
        QCOMPARE(rig.said.at(rig.said.size() - 2), QStringLiteral("chosen.csv|数据保存成功"));

    if (disk_kib > 0) {
        // The hole: from the last row in the file to the stop.
        double const hole_s = double(stop_called - rows.back()) / 1e9;
        double const told = seconds_in(last, QStringLiteral("([0-9.]+) 秒的行因写入失败未能保存"));
        QVERIFY2(hole_s > 1.0, qPrintable(QString::number(hole_s)));
        QVERIFY2(told >= 0 && std::abs(told - hole_s) <= 1.0,
                 qPrintable(QStringLiteral("hole %1 s, told: %2").arg(hole_s).arg(last)));
    }
    if (quiet_ms > 0) {
        // The stretch a sent nothing in, by its log: named by the row before
        // it and its length; b's values of that time are in no row.
        qint64 from = 0;
        qint64 to = 0;
        for (size_t i = 1; i < sent.size(); ++i) {
            if (sent[i] - sent[i - 1] > to - from) {
                from = sent[i - 1];
                to = sent[i];
            }
        }
        QVERIFY(std::find(rows.begin(), rows.end(), from) != rows.end());
        QString const stretch = rig.recorder->stamp(from) + QStringLiteral(" 之后 ")
                                + QString::number(double(to - from) / 1e9, 'f', 1) + QStringLiteral(" 秒");
        QVERIFY2(last.contains(stretch), qPrintable(QStringLiteral("%1 not in %2").arg(stretch, last)));
        QVERIFY2(last.contains(QStringLiteral("其间 %1 发送的数据没有记入").arg(b_ip)), qPrintable(last));
    }
    if (clear) {
        // The rows due at the clear are in: every sample a sent before it.
        auto const before_clear = std::lower_bound(sent.begin(), sent.end(), cleared_at);
        QVERIFY(before_clear != sent.begin());
        QVERIFY(std::find(rows.begin(), rows.end(), *(before_clear - 1)) != rows.end());
        // The time without a, and b's cells empty from the first row after
        // the clear to the last: counted and told.
        size_t first_after = 0;
        while (first_after < rows.size() && rows[first_after] < cleared_at)
            ++first_after;
        QVERIFY(first_after < rows.size());
        for (size_t r = 0; r < rows.size(); ++r)
            QCOMPARE(file.b[r] < 0, r >= first_after);
        double const without_a = double(rows[first_after] - rows[first_after - 1]) / 1e9;
        double const told_without = seconds_in(last, QStringLiteral("设备列表清空后 ([0-9.]+) 秒在记录中没有行"));
        QVERIFY2(std::abs(told_without - without_a) <= 0.1,
                 qPrintable(QStringLiteral("%1 s without a, told: %2").arg(without_a).arg(last)));
        double const empty_b = double(rows.back() - rows[first_after]) / 1e9;
        double const told_empty = seconds_in(last, b_ip + QStringLiteral(" 共 ([0-9.]+) 秒"));
        QVERIFY2(std::abs(told_empty - empty_b) <= 0.1,
                 qPrintable(QStringLiteral("b empty for %1 s, told: %2").arg(empty_b).arg(last)));
    }
}

// A stop with 20,000 or 65,000 rows due writes them a slice at a time, as the tick
// writes a backlog: no handler of the recorder holds the GUI thread longer
// than twice an ordinary slice, measured in the same run (the tick's
// slices of a 60,000-row backlog before), by the thread's processor time,
// which a busy machine stretches far less than the wall time. Ten
// actuators, position and velocity each: rows of twenty cells.
// A busy machine (a processor taken from the program for a while, the
// allocator's batch of returned memory) now and then stretches any one
// handler of a round, an ordinary slice or the stop's, so the best of three
// rounds is judged; a stop that writes its rows in one go is slow in every
// round.
void TestMonitorRecorder::stop_in_slices_data()
{
    QTest::addColumn<int>("due");
    QTest::addRow("20,000 rows due") << 20000;
    QTest::addRow("65,000 rows due") << 65000;
}

namespace {

// One round: the most processor time an ordinary slice and a handler of the
// stop took.
struct StopRound
{
    qint64 ordinary_max = 0;
    qint64 stop_max = 0;
};

void stop_round(int due, StopRound& out)
{
    ScopedWorkDir work;
    Rig rig;
    std::map<QString, save_mark> entries = Rig::entries();
    QVector<ActuatorThread*> threads{rig.a, rig.b};
    for (int i = 12; i < 20; ++i) {
        QString const ip = QStringLiteral("127.0.25.%1").arg(i);
        threads << rig.add(ip);
        save_mark& m = entries[QString::number(i)];
        m.ip = ip;
        m.position = true;
        m.velocity = true;
    }
    // Rows well ahead of the start, however long a busy machine takes to feed them.
    qint64 const base = rig.clock.nsecsElapsed() + 60000 * ms_ns;
    auto const feed = [&](int from, int to) {
        for (ActuatorThread* thread : std::as_const(threads)) {
            CD& d = thread->control_data;
            for (int k = from; k < to; ++k) {
                d.add_timedata_rt(float(k), base + qint64(k) * reference_period, d.position);
                d.add_timedata_rt(float(-k), base + qint64(k) * reference_period, d.velocity);
            }
        }
    };
    int const backlog = 60000;
    feed(0, backlog);
    QCOMPARE(rig.recorder->start(entries, a_ip, &CD::position), Recorder::Start::started);
    rig.recorder->timer()->stop();
    // What the feed freed is not the slices' to pay for.
    settle_allocator();
    clockid_t const cpu = this_thread_cpu_clock();
    struct Handler
    {
        qint64 cpu_ns = 0;
        qint64 wall_ns = 0;
    };
    auto const measure = [&](auto&& work) {
        Handler h;
        QElapsedTimer wall;
        qint64 const cpu_before = cpu_ns(cpu);
        wall.start();
        work();
        h.wall_ns = wall.nsecsElapsed();
        h.cpu_ns = cpu_ns(cpu) - cpu_before;
        return h;
    };
    // The ordinary slices: those that ended on their budget (more rows ready).
    std::vector<Handler> ordinary;
    for (int n = 0; n < 1000; ++n) {
        Handler const h = measure([&] { rig.recorder->tick(); });
        if (rig.recorder->timer()->interval() != 0)
            break;
        ordinary.push_back(h);
    }
    QVERIFY2(ordinary.size() >= 2, qPrintable(QString::number(ordinary.size())));
    feed(backlog, backlog + due);
    settle_allocator();
    QString const path = rig.recorder->files().value(0);
    std::vector<Handler> stopping;
    stopping.push_back(measure([&] { rig.recorder->stop(path); }));
    rig.recorder->timer()->stop(); // the test ticks
    for (int n = 0; n < 1000 && rig.recorder->is_recording(); ++n)
        stopping.push_back(measure([&] { rig.recorder->tick(); }));
    QVERIFY(!rig.recorder->is_recording());

    auto const median = [](std::vector<qint64> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto const field = [](std::vector<Handler> const& hs, qint64 Handler::*f) {
        std::vector<qint64> v;
        for (Handler const& h : hs)
            v.push_back(h.*f);
        return v;
    };
    std::vector<qint64> const ordinary_cpu = field(ordinary, &Handler::cpu_ns);
    std::vector<qint64> const stop_cpu = field(stopping, &Handler::cpu_ns);
    qint64 const ordinary_max = *std::max_element(ordinary_cpu.begin(), ordinary_cpu.end());
    qint64 const stop_max = *std::max_element(stop_cpu.begin(), stop_cpu.end());
    std::vector<qint64> const stop_wall = field(stopping, &Handler::wall_ns);
    std::vector<qint64> const ordinary_wall = field(ordinary, &Handler::wall_ns);
    qInfo().noquote() << QStringLiteral(
                             "ordinary slices: %1, processor time median %2 ms, most %3 ms (wall median %4 ms); "
                             "the stop of %5 rows in %6 handlers: most %7 ms processor time, %8 ms wall")
                             .arg(ordinary.size())
                             .arg(double(median(ordinary_cpu)) / 1e6, 0, 'f', 1)
                             .arg(double(ordinary_max) / 1e6, 0, 'f', 1)
                             .arg(double(median(ordinary_wall)) / 1e6, 0, 'f', 1)
                             .arg(due)
                             .arg(stopping.size())
                             .arg(double(stop_max) / 1e6, 0, 'f', 1)
                             .arg(double(*std::max_element(stop_wall.begin(), stop_wall.end())) / 1e6, 0, 'f', 1);
    Rows const file = read_rows(path);
    QCOMPARE(int(file.reference.size()), backlog + due);
    out.ordinary_max = ordinary_max;
    out.stop_max = stop_max;
}

} // namespace

void TestMonitorRecorder::stop_in_slices()
{
    QFETCH(int, due);
    QString best;
    for (int round = 0; round < 3; ++round) {
        StopRound r;
        stop_round(due, r);
        if (QTest::currentTestFailed())
            return;
        if (r.stop_max <= 2 * r.ordinary_max)
            return;
        best = QStringLiteral("a handler of the stop took %1 ms, an ordinary slice at most %2 ms")
                   .arg(double(r.stop_max) / 1e6)
                   .arg(double(r.ordinary_max) / 1e6);
    }
    QFAIL(qPrintable(best));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestMonitorRecorder test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monitor_recorder.moc"
