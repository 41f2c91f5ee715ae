// Every cell of a monitor recording against what the actuators sent: thirty
// actuators at 500 Hz, each sample stamped on the shared clock and added to
// its buffers a while later (a busy machine, a backlog of datagrams), some
// actuators much later than the others, some losing replies, some read in
// bursts, one silent for seconds; and the rows written at the stop, with
// samples still on their way or waiting behind a reader of their buffer.
//
// A row's cell holds the actuator's sample nearest the row's time (of two
// equally near, the later) when that sample lies within the bound of
// silence: ten of the actuator's nominal poll periods (15 ms without the
// fast channel), at least 150 ms. With none that near the cell is empty.
// An actuator's position and velocity come from the same sample. The cells
// are judged against each actuator's own log of what it sent, never against
// the rule the recorder applies.
//
// Devices of this program are 127.0.24.x; their actuator threads never run,
// and the test is the only producer of their samples. ORX_CELLS_SECONDS
// lengthens the recordings of `late_and_silent` (run by hand under load, for
// a minute, say).
#include "monitor_fixture.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

namespace {

constexpr qint64 period_ns = 2000000; // 500 Hz
constexpr qint64 second_ns = 1000000000LL;
constexpr qint64 ms_ns = 1000000;
// The bound of silence for the measured values without the fast channel:
// ten polls of 15 ms.
constexpr qint64 bound_ns = 150 * ms_ns;

QString address_of(int i)
{
    return QStringLiteral("127.0.24.%1").arg(10 + i);
}

// Burst sizes, over and over: a receiver that reads several queued
// datagrams at once stamps them microseconds apart, after the last one's
// time of sending.
constexpr int burst_cycle[] = {1, 8, 2, 5, 1, 3, 7, 1};
constexpr int burst_cycle_length = 28;
constexpr qint64 burst_spacing_ns = 2000;

// What one simulated actuator sends: sample k nominally at base + phase +
// k periods, position k and velocity -k, added `delay` after its stamp
// (only the samples stamped from `late_from` on, after base, when that is
// set); every `lose_every` samples the last `lose_count` are lost; the
// samples stamped from `quiet_from` to `quiet_to` (after base) are never
// sent. With `bursts`, the samples come in bursts stamped as one.
struct Actuator
{
    ActuatorThread* thread = nullptr;
    qint64 phase = 0;
    qint64 period = period_ns;
    qint64 delay = 0;
    qint64 late_from = -1;
    qint64 quiet_from = 0;
    qint64 quiet_to = 0;
    int lose_every = 0;
    int lose_count = 0;
    bool bursts = false;
    // Stamped as they are added, with the clock's time then, as a receiver
    // stamps what it reads: a producer that falls behind (a busy machine)
    // adds several at once, microseconds apart. The stamps are kept here.
    bool arrival = false;
    std::vector<qint64> arrivals;
    long long added = 0; // samples handed to the buffers (or lost)
    // When the producer handed each sample over (or lost it), on the shared
    // clock: a busy machine makes it later than `added_at` says.
    std::vector<qint64> handed;

    qint64 nominal(qint64 base, long long k) const { return base + phase + k * period; }
    qint64 stamp(qint64 base, long long k) const
    {
        if (arrival)
            return k >= 0 && k < qint64(arrivals.size()) ? arrivals[size_t(k)] : nominal(base, k);
        if (!bursts)
            return nominal(base, k);
        long long const cycle = k / burst_cycle_length;
        int within = int(k % burst_cycle_length);
        long long first = cycle * burst_cycle_length;
        for (int size : burst_cycle) {
            if (within < size)
                return nominal(base, first + size - 1) + within * burst_spacing_ns;
            within -= size;
            first += size;
        }
        return nominal(base, k);
    }
    qint64 added_at(qint64 base, long long k) const
    {
        qint64 const t = arrival ? nominal(base, k) : stamp(base, k);
        return late_from < 0 || t - base >= late_from ? t + delay : t;
    }
    bool sent(qint64 base, long long k) const
    {
        if (lose_every > 0 && k % lose_every >= lose_every - lose_count)
            return false;
        qint64 const at = stamp(base, k) - base;
        return !(at >= quiet_from && at < quiet_to);
    }
};

struct Crowd : MonitorBench
{
    std::vector<Actuator> actuators;
    qint64 base = 0;
    // Held by a producer while it adds to the actuators' logs, so that a
    // judge can read them while samples go on flowing.
    mutable std::mutex logs_lock;

    // The actuators with their logs as they stand.
    std::vector<Actuator> logs() const
    {
        std::lock_guard<std::mutex> const hold(logs_lock);
        return actuators;
    }

    explicit Crowd(int count)
        : actuators(size_t(count))
    {
        for (int i = 0; i < count; ++i) {
            actuators[size_t(i)].thread = add_device(address_of(i));
            // Each actuator's stamps lie between the others'.
            actuators[size_t(i)].phase = period_ns * i / count;
        }
        open();
        for (int i = 0; i < count; ++i) {
            page->add_(address_of(i), 0); // the first one's position is the reference
            page->add_(address_of(i), 1);
        }
        base = clock.nsecsElapsed();
        // The page reads the buffers as it does on screen.
        page->refresh_timer->start();
    }
};

// Adds every sample whose time has come, each `delay` after its stamp, from
// a thread of its own until it is stopped.
class Producer
{
public:
    explicit Producer(Crowd& crowd)
    {
        worker = std::thread([this, &crowd] {
            while (!stop) {
                std::unique_lock<std::mutex> hold(crowd.logs_lock);
                qint64 const now = crowd.clock.nsecsElapsed();
                for (Actuator& a : crowd.actuators) {
                    CD& d = a.thread->control_data;
                    for (long long k = a.added; a.added_at(crowd.base, k) <= now; a.added = ++k) {
                        if (a.arrival)
                            a.arrivals.push_back(crowd.clock.nsecsElapsed());
                        if (a.arrival || a.sent(crowd.base, k)) {
                            qint64 const t = a.stamp(crowd.base, k);
                            d.add_timedata_rt(float(k), t, d.position);
                            d.add_timedata_rt(float(-k), t, d.velocity);
                        }
                        a.handed.push_back(crowd.clock.nsecsElapsed());
                    }
                }
                hold.unlock();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~Producer() { end(); }
    void end()
    {
        stop = true;
        if (worker.joinable())
            worker.join();
    }

private:
    std::atomic<bool> stop{false};
    std::thread worker;
};

// Holds each velocity buffer's read lock now and then, as a second page
// reading the buffers would: a sample that comes meanwhile waits beside its
// buffer.
class Reader
{
public:
    explicit Reader(Crowd& crowd)
    {
        worker = std::thread([this, &crowd] {
            while (!stop) {
                for (Actuator& a : crowd.actuators) {
                    QReadLocker const hold(&a.thread->control_data.velocity.lock);
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                }
            }
        });
    }
    ~Reader()
    {
        stop = true;
        worker.join();
    }

private:
    std::atomic<bool> stop{false};
    std::thread worker;
};

// The sample of `a` nearest to `t` among those sent (of two equally near the
// later), or among those handed over by `handed_by` where the producer kept
// its times; -1 with none.
long long nearest_sent(Actuator const& a, qint64 base, qint64 t, qint64 handed_by = std::numeric_limits<qint64>::max())
{
    long long best = -1;
    qint64 best_distance = 0;
    long long added = a.added;
    if (handed_by != std::numeric_limits<qint64>::max() && !a.handed.empty())
        added = std::upper_bound(a.handed.begin(),
                                 a.handed.begin() + std::min<long long>(added, qint64(a.handed.size())), handed_by)
                - a.handed.begin();
    if (a.arrival) {
        long long const sent = std::min<long long>(added, qint64(a.arrivals.size()));
        auto const first = a.arrivals.begin();
        long long const after = std::lower_bound(first, first + sent, t) - first;
        for (long long k = std::max(0LL, after - 1); k <= after && k < sent; ++k) {
            qint64 const distance = std::llabs(a.arrivals[size_t(k)] - t);
            if (best < 0 || distance <= best_distance) {
                best = k;
                best_distance = distance;
            }
        }
        return best;
    }
    auto consider = [&](long long k) {
        if (k < 0 || k >= added || !a.sent(base, k))
            return;
        qint64 const distance = std::llabs(a.stamp(base, k) - t);
        if (best < 0 || distance < best_distance || (distance == best_distance && k > best)) {
            best = k;
            best_distance = distance;
        }
    };
    long long const below = (t - base - a.phase) >= 0 ? (t - base - a.phase) / a.period : -1;
    // Bursts move a stamp by up to a burst's length, losses the nearest
    // sample by a few.
    for (long long k = below - 2 * burst_cycle_length; k <= below + 2 * burst_cycle_length; ++k)
        consider(k);
    // Across a quiet stretch: its last samples before and first after.
    if (a.quiet_to > a.quiet_from) {
        long long const quiet_first = (a.quiet_from - a.phase + a.period - 1) / a.period;
        long long const quiet_end = (a.quiet_to - a.phase + a.period - 1) / a.period;
        for (long long d = -2 * burst_cycle_length; d <= 2 * burst_cycle_length; ++d) {
            consider(quiet_first + d);
            consider(quiet_end + d);
        }
    }
    return best;
}

// What the file holds, judged cell by cell: the first fault found, the
// rows, how many of them had an empty cell pair, and the reference
// samples of the first and last row; and the faults counted: cells empty
// while the actuator sent a sample within the bound (and of those, within
// 20 ms), cells holding a sample other than the nearest one sent within
// the bound, and cells whose position and velocity are of different
// samples.
struct Judgement
{
    QString fault;
    int rows = 0;
    int empty_pairs = 0;
    long long first = -1;
    long long last = -1;
    long long cells = 0;
    long long wrongly_empty = 0;
    long long wrongly_empty_20ms = 0;
    long long not_nearest = 0;
    long long mixed = 0;
    // Cells whose nearest sample the producer handed over only after the
    // recorder's wait for a late actuator (a busy machine held it up): they
    // hold what had come by then, or what came after.
    long long past_wait = 0;
    qint64 worst_lag_ns = 0; // the producer's, behind each sample's due time
    QString figures() const
    {
        return QStringLiteral("%1 rows, %2 cell pairs: %3 empty, %4 empty with a sample within the bound (%5 within "
                              "20 ms), %6 not the nearest sample, %7 mixed; %8 judged past the recorder's wait for "
                              "a late actuator (the producer up to %9 ms behind)")
            .arg(rows)
            .arg(cells)
            .arg(empty_pairs)
            .arg(wrongly_empty)
            .arg(wrongly_empty_20ms)
            .arg(not_nearest)
            .arg(mixed)
            .arg(past_wait)
            .arg(double(worst_lag_ns) / 1e6, 0, 'f', 1);
    }
};

// Whether the recorder, which waits for a late actuator no longer than
// Recorder::late_bound_ns after a row's time `t`, may have judged the row
// before `a`'s nearest sample came: then the cell holds the nearest of
// those come by the time it was written (`k`, -1 for none within the bound),
// from the nearest come within the wait to the nearest of all.
bool judged_past_wait(Actuator const& a, qint64 base, qint64 t, long long nearest, long long k)
{
    if (nearest < 0 || size_t(nearest) >= a.handed.size() || a.handed[size_t(nearest)] <= t + Recorder::late_bound_ns)
        return false;
    long long const come = nearest_sent(a, base, t, t + Recorder::late_bound_ns);
    bool const come_near = come >= 0 && std::llabs(a.stamp(base, come) - t) <= bound_ns;
    if (k < 0)
        return !come_near;
    return k <= nearest && (!come_near || k >= come) && a.sent(base, k) && std::llabs(a.stamp(base, k) - t) <= bound_ns;
}

Judgement judge(Crowd const& crowd, QVector<QString> const& paths)
{
    Judgement out;
    // A producer may still be adding: its logs are read as they stand now.
    std::vector<Actuator> const actuators = crowd.logs();
    int const n = int(actuators.size());
    Actuator const& reference = actuators.front();
    auto fail = [&out](QString const& why) {
        if (out.fault.isEmpty())
            out.fault = why;
    };
    for (Actuator const& a : actuators) {
        for (size_t k = 0; k < a.handed.size(); ++k)
            out.worst_lag_ns = std::max(out.worst_lag_ns, a.handed[k] - a.added_at(crowd.base, qint64(k)));
    }
    for (QString const& path : paths) {
        QStringList const lines = read_lines(path);
        for (int l = 1; l < lines.size(); ++l) {
            QString const& line = lines.at(l);
            if (line.isEmpty()) {
                fail(QStringLiteral("%1 line %2: a gap line, while the reference never paused").arg(path).arg(l + 1));
                continue;
            }
            QStringList const cells = line.split(QLatin1Char(','));
            if (cells.size() != 1 + 10 * n) {
                fail(QStringLiteral("line %1: %2 cells").arg(l + 1).arg(cells.size()));
                continue;
            }
            bool ok = false;
            long long const k0 = cells.at(1).toLongLong(&ok);
            if (!ok) {
                fail(QStringLiteral("line %1: no reference sample: %2").arg(l + 1).arg(line.left(80)));
                continue;
            }
            if (out.last >= 0 && k0 != out.last + 1)
                fail(QStringLiteral("line %1: reference sample %2 after %3").arg(l + 1).arg(k0).arg(out.last));
            if (out.first < 0)
                out.first = k0;
            out.last = k0;
            ++out.rows;
            qint64 const t = reference.stamp(crowd.base, k0);
            if (cells.at(0) != crowd.page->recorder().stamp(t))
                fail(QStringLiteral("line %1: stamp %2 for sample %3").arg(l + 1).arg(cells.at(0)).arg(k0));
            for (int i = 0; i < n; ++i) {
                ++out.cells;
                Actuator const& a = actuators[size_t(i)];
                QString const& position = cells.at(1 + 10 * i);
                QString const& velocity = cells.at(2 + 10 * i);
                long long const nearest = nearest_sent(a, crowd.base, t);
                qint64 const distance = nearest >= 0 ? std::llabs(a.stamp(crowd.base, nearest) - t) : -1;
                bool const near_enough = nearest >= 0 && distance <= bound_ns;
                if (position.isEmpty() && velocity.isEmpty()) {
                    ++out.empty_pairs;
                    if (near_enough && judged_past_wait(a, crowd.base, t, nearest, -1)) {
                        ++out.past_wait;
                    } else if (near_enough) {
                        ++out.wrongly_empty;
                        if (distance <= 20 * ms_ns)
                            ++out.wrongly_empty_20ms;
                        fail(QStringLiteral("line %1: %2 empty, while its sample %3 lies %4 us from the row")
                                 .arg(l + 1)
                                 .arg(address_of(i))
                                 .arg(nearest)
                                 .arg((a.stamp(crowd.base, nearest) - t) / 1000));
                    }
                    continue;
                }
                long long const k = position.toLongLong(&ok);
                if (!ok || velocity != QString::number(-k)) {
                    ++out.mixed;
                    fail(QStringLiteral("line %1: %2 position %3 with velocity %4")
                             .arg(l + 1)
                             .arg(address_of(i), position, velocity));
                    continue;
                }
                if ((k != nearest || !near_enough) && judged_past_wait(a, crowd.base, t, nearest, k)) {
                    ++out.past_wait;
                } else if (k != nearest || !near_enough) {
                    ++out.not_nearest;
                    fail(QStringLiteral("line %1: %2 holds sample %3, %4 us from the row; nearest sent: %5")
                             .arg(l + 1)
                             .arg(address_of(i))
                             .arg(k)
                             .arg((a.stamp(crowd.base, k) - t) / 1000)
                             .arg(nearest));
                }
            }
        }
    }
    return out;
}

// The stop's save dialog answers with the recording's own first file, so
// nothing is copied (until the test's cleanup).
void keep_in_place(Monitor& page)
{
    Monitor::save_file_seam = [&page](QWidget*, QString const&, QString const&, QString const&) {
        return page.recorder().files().value(0);
    };
}

// Records for `seconds`, stops, and waits until the last rows are in.
QVector<QString> record(Crowd& crowd, double seconds)
{
    Monitor& page = *crowd.page;
    keep_in_place(page);
    page.record_start();
    if (!page.is_recording())
        return {};
    QTest::qWait(int(seconds * 1000));
    page.record_stop();
    // The last rows may wait for the samples still on their way.
    if (!QTest::qWaitFor([&page] { return !page.is_recording(); }, 30000))
        return {};
    return page.recorder().files();
}

} // namespace

class TestMonitorCells : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_shell_resources(); }
    void cleanup()
    {
        Monitor::save_file_seam = [](QWidget* p, QString const& c, QString const& f, QString const& x) {
            return QFileDialog::getSaveFileName(p, c, f, x);
        };
    }

    void late_and_silent_data();
    void late_and_silent();
    void stop_takes_waiting_samples_data();
    void stop_takes_waiting_samples();
    void stop_rows_under_way();
};

// Thirty actuators, one of them much later than the others (from before
// the recording, or from a moment in it: then nothing comes from it for
// the time of the lag), or every one a little late, one silent for a while
// (a link drop), one losing replies now and then, or every one read in
// bursts: no cell holds another sample than the nearest one sent, and a
// cell is empty only where its actuator sent none within the bound; an
// actuator that is late is waited for, and only one that was silent is
// told of, by a toast of its own and in the stop's last toast.
void TestMonitorCells::late_and_silent_data()
{
    QTest::addColumn<int>("which");        // the actuator that is late, silent or lossy; -1 all of them
    QTest::addColumn<qint64>("delay");     // between a sample's stamp and its adding
    QTest::addColumn<qint64>("late_from"); // ms into the recording the delay begins; -1 from the start
    QTest::addColumn<qint64>("quiet_ms");  // silent for this long, from 1 s into the recording
    QTest::addColumn<qint64>("period_us"); // its poll period
    QTest::addColumn<int>("lose_every");   // of so many replies
    QTest::addColumn<int>("lose_count");   // so many are lost
    QTest::addColumn<bool>("bursts");      // read in bursts
    QTest::addColumn<bool>("arrival");     // stamped as added
    qint64 const fast = 2000;
    qint64 const slow = 15000;
    QTest::addRow("one actuator 3 s late")
        << 7 << 3 * second_ns << qint64(-1) << qint64(0) << fast << 0 << 0 << false << false;
    QTest::addRow("one actuator 3 s late from 1 s on")
        << 7 << 3 * second_ns << qint64(1000) << qint64(0) << fast << 0 << 0 << false << false;
    QTest::addRow("every actuator 1 ms late")
        << -1 << ms_ns << qint64(-1) << qint64(0) << fast << 0 << 0 << false << false;
    QTest::addRow("one actuator silent for 2.5 s")
        << 5 << qint64(0) << qint64(-1) << qint64(2500) << fast << 0 << 0 << false << false;
    QTest::addRow("one actuator silent for 3 s")
        << 5 << qint64(0) << qint64(-1) << qint64(3000) << fast << 0 << 0 << false << false;
    QTest::addRow("15 ms polls, two replies lost")
        << 3 << qint64(0) << qint64(-1) << qint64(0) << slow << 13 << 2 << false << false;
    QTest::addRow("15 ms polls, four replies lost")
        << 3 << qint64(0) << qint64(-1) << qint64(0) << slow << 13 << 4 << false << false;
    QTest::addRow("2 ms polls, two replies lost")
        << 3 << qint64(0) << qint64(-1) << qint64(0) << fast << 100 << 2 << false << false;
    QTest::addRow("2 ms polls, four replies lost")
        << 3 << qint64(0) << qint64(-1) << qint64(0) << fast << 100 << 4 << false << false;
    QTest::addRow("every actuator stamped as added")
        << -1 << qint64(0) << qint64(-1) << qint64(0) << fast << 0 << 0 << false << true;
    QTest::addRow("every actuator in bursts")
        << -1 << qint64(0) << qint64(-1) << qint64(0) << fast << 0 << 0 << true << false;
}

void TestMonitorCells::late_and_silent()
{
    QFETCH(int, which);
    QFETCH(qint64, delay);
    QFETCH(qint64, late_from);
    QFETCH(qint64, quiet_ms);
    QFETCH(qint64, period_us);
    QFETCH(int, lose_every);
    QFETCH(int, lose_count);
    QFETCH(bool, bursts);
    QFETCH(bool, arrival);
    WorkDir work;
    Crowd crowd(30);
    // The samples flow for a while before the recording starts, so that
    // even the latest actuator's buffer holds some.
    qint64 const lead = (late_from < 0 ? delay : 0) + second_ns / 2;
    for (int i = 0; i < 30; ++i) {
        if (which >= 0 && which != i)
            continue;
        Actuator& a = crowd.actuators[size_t(i)];
        a.delay = delay;
        a.late_from = late_from < 0 ? -1 : lead + late_from * ms_ns;
        a.period = period_us * 1000;
        a.phase = a.period * i / 30;
        a.lose_every = lose_every;
        a.lose_count = lose_count;
        a.bursts = bursts;
        a.arrival = arrival;
        if (quiet_ms > 0) {
            a.quiet_from = lead + second_ns;
            a.quiet_to = lead + second_ns + quiet_ms * ms_ns;
        }
    }
    double seconds = qEnvironmentVariableIntValue("ORX_CELLS_SECONDS");
    if (seconds <= 0)
        seconds = quiet_ms > 0 || late_from >= 0 ? 5.0 : 3.0;
    Producer producer(crowd);
    QTest::qWait(int(lead / ms_ns));
    int const toasts_before = crowd.toasts().size();
    QVector<QString> const files = record(crowd, seconds);
    producer.end();
    QVERIFY(!files.isEmpty());
    Judgement const j = judge(crowd, files);
    QStringList const toasts = crowd.toasts().mid(toasts_before);
    qInfo().noquote() << QStringLiteral("%1 (reference samples %2 to %3); toasts: %4")
                             .arg(j.figures())
                             .arg(j.first)
                             .arg(j.last)
                             .arg(toasts.join(QStringLiteral("; ")));
    QVERIFY2(j.fault.isEmpty(), qPrintable(j.fault));
    // The rows reach from the start to the stop.
    QVERIFY2(j.rows >= int(seconds * 500 * 0.9), qPrintable(QString::number(j.rows)));
    if (quiet_ms == 0) {
        QCOMPARE(j.empty_pairs, 0);
        QCOMPARE(toasts, QStringList{QStringLiteral("数据保存|成功")});
        return;
    }
    // The silence, less the bound at either end.
    int const expected = int((quiet_ms * ms_ns - 2 * bound_ns) / period_ns);
    QVERIFY2(j.empty_pairs >= expected - 4, qPrintable(QString::number(j.empty_pairs)));
    // Its own toast, and the stop's last one names it too.
    QCOMPARE(toasts.size(), 2);
    QVERIFY2(toasts.at(0).startsWith(QStringLiteral("警告|")) && toasts.at(0).contains(address_of(which)),
             qPrintable(toasts.at(0)));
    QVERIFY2(toasts.at(1).startsWith(QStringLiteral("数据保存|")) && toasts.at(1).contains(address_of(which))
                 && toasts.at(1) != QStringLiteral("数据保存|成功"),
             qPrintable(toasts.at(1)));
}

// The last rows, written at the stop, of samples that had been stamped
// before it: some reached their buffer while a reader held it and wait
// beside it; others are still on their way and come after the stop.
void TestMonitorCells::stop_takes_waiting_samples_data()
{
    QTest::addColumn<bool>("behind_reader");
    QTest::addRow("waiting behind a reader") << true;
    QTest::addRow("still on their way") << false;
}

void TestMonitorCells::stop_takes_waiting_samples()
{
    QFETCH(bool, behind_reader);
    WorkDir work;
    Crowd crowd(1);
    crowd.page->refresh_timer->stop();
    Monitor& page = *crowd.page;
    keep_in_place(page);
    Actuator& a = crowd.actuators.front();
    CD& d = a.thread->control_data;
    auto const add = [&](CD::chart_data_t& buffer, int k, float value) {
        d.add_timedata_rt(value, a.stamp(crowd.base, k), buffer);
    };
    for (int k = 0; k < 100; ++k) {
        add(d.position, k, float(k));
        add(d.velocity, k, float(-k));
    }
    a.added = 100;
    page.record_start();
    QVERIFY(page.is_recording());
    for (int k = 100; k < 104; ++k)
        add(d.position, k, float(k));
    if (behind_reader) {
        QReadLocker const hold(&d.velocity.lock);
        for (int k = 100; k < 104; ++k)
            add(d.velocity, k, float(-k));
    }
    page.record_stop();
    if (!behind_reader) {
        for (int k = 100; k < 104; ++k)
            add(d.velocity, k, float(-k));
    }
    a.added = 104;
    QTRY_VERIFY_WITH_TIMEOUT(!page.is_recording(), 10000);
    Judgement const j = judge(crowd, page.recorder().files());
    QVERIFY2(j.fault.isEmpty(), qPrintable(j.fault));
    QCOMPARE(j.last, 103LL);
}

// Stops while thirty actuators send, each sample added half a millisecond
// after its stamp and now and then held up by a reader: thirty recordings,
// none with a row whose cells mix samples or take a neighbouring one.
void TestMonitorCells::stop_rows_under_way()
{
    WorkDir work;
    Crowd crowd(30);
    for (Actuator& a : crowd.actuators)
        a.delay = 500000;
    Producer producer(crowd);
    Reader reader(crowd);
    QTest::qWait(300);
    QStringList faults;
    int runs = 0;
    for (; runs < 30; ++runs) {
        QVector<QString> const files = record(crowd, 0.15);
        QVERIFY(!files.isEmpty());
        // The recording is judged against what was sent once every sample
        // up to its end has been added: a moment after the stop.
        QTest::qWait(20);
        Judgement const j = judge(crowd, files);
        if (!j.fault.isEmpty())
            faults << QStringLiteral("run %1: %2").arg(runs + 1).arg(j.fault);
    }
    QVERIFY2(faults.isEmpty(),
             qPrintable(QString::number(faults.size()) + QStringLiteral(" of 30: ") + faults.join('\n')));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestMonitorCells test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monitor_cells.moc"
