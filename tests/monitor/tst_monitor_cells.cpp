// Every cell of a monitor recording against what the actuators sent: thirty
// actuators at 500 Hz, each sample stamped on the shared clock and added to
// its buffers a while later (a busy machine, a backlog of datagrams), some
// actuators much later than the others, one silent for seconds; and the rows
// written at the stop, with samples still on their way or waiting behind a
// reader of their buffer.
//
// A row's cell holds the actuator's sample nearest the row's time (of two
// equally near, the later), and only one no farther than one sample period;
// with none that near, the cell is empty. An actuator's position and
// velocity come from the same sample.
//
// Devices of this program are 127.0.24.x; their actuator threads never run,
// and the test is the only producer of their samples. ORX_CELLS_SECONDS
// lengthens the recordings of `late_and_silent` (run by hand under load, for
// a minute, say).
#include "monitor_fixture.h"

#include <algorithm>
#include <vector>

namespace {

constexpr qint64 period_ns = 2000000; // 500 Hz
constexpr qint64 second_ns = 1000000000LL;

QString address_of(int i)
{
    return QStringLiteral("127.0.24.%1").arg(10 + i);
}

// What one simulated actuator sends: sample k stamped at base + phase +
// k periods, position k and velocity -k, added `delay` after its stamp;
// the samples stamped from `quiet_from` to `quiet_to` (after base) are
// never sent.
struct Actuator
{
    ActuatorThread* thread = nullptr;
    qint64 phase = 0;
    qint64 delay = 0;
    qint64 quiet_from = 0;
    qint64 quiet_to = 0;
    std::atomic<long long> added{0}; // samples handed to the buffers

    qint64 stamp(qint64 base, long long k) const { return base + phase + k * period_ns; }
    bool quiet(qint64 base, long long k) const
    {
        qint64 const at = stamp(base, k) - base;
        return at >= quiet_from && at < quiet_to;
    }
};

struct Crowd : MonitorBench
{
    std::vector<Actuator> actuators;
    qint64 base = 0;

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
                qint64 const now = crowd.clock.nsecsElapsed();
                for (Actuator& a : crowd.actuators) {
                    CD& d = a.thread->control_data;
                    for (long long k = a.added; a.stamp(crowd.base, k) + a.delay <= now; a.added = ++k) {
                        if (a.quiet(crowd.base, k))
                            continue;
                        qint64 const t = a.stamp(crowd.base, k);
                        d.add_timedata_rt(float(k), t, d.position);
                        d.add_timedata_rt(float(-k), t, d.velocity);
                    }
                }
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
// later); -1 with none.
long long nearest_sent(Actuator const& a, qint64 base, qint64 t)
{
    long long best = -1;
    qint64 best_distance = 0;
    auto consider = [&](long long k) {
        if (k < 0 || k >= a.added || a.quiet(base, k))
            return;
        qint64 const distance = std::llabs(a.stamp(base, k) - t);
        if (best < 0 || distance < best_distance || (distance == best_distance && k > best)) {
            best = k;
            best_distance = distance;
        }
    };
    long long const below = (t - base - a.phase) >= 0 ? (t - base - a.phase) / period_ns : -1;
    for (long long k = below - 1; k <= below + 2; ++k)
        consider(k);
    // Across a quiet stretch: its last sample before and first after.
    long long const quiet_first = (a.quiet_from - a.phase + period_ns - 1) / period_ns;
    long long const quiet_end = (a.quiet_to - a.phase + period_ns - 1) / period_ns;
    if (a.quiet_to > a.quiet_from) {
        consider(quiet_first - 1);
        consider(quiet_end);
    }
    return best;
}

// What the file holds, judged cell by cell: the first fault found, the
// rows, how many of them had an empty cell pair, and the reference
// samples of the first and last row.
struct Judgement
{
    QString fault;
    int rows = 0;
    int empty_pairs = 0;
    long long first = -1;
    long long last = -1;
};

Judgement judge(Crowd const& crowd, QVector<QString> const& paths)
{
    Judgement out;
    int const n = int(crowd.actuators.size());
    Actuator const& reference = crowd.actuators.front();
    auto fail = [&out](QString const& why) {
        if (out.fault.isEmpty())
            out.fault = why;
    };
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
            if (cells.at(0) != crowd.page->record_stamp(t))
                fail(QStringLiteral("line %1: stamp %2 for sample %3").arg(l + 1).arg(cells.at(0)).arg(k0));
            for (int i = 0; i < n; ++i) {
                Actuator const& a = crowd.actuators[size_t(i)];
                QString const& position = cells.at(1 + 10 * i);
                QString const& velocity = cells.at(2 + 10 * i);
                long long const nearest = nearest_sent(a, crowd.base, t);
                bool const near_enough = nearest >= 0 && std::llabs(a.stamp(crowd.base, nearest) - t) <= period_ns;
                if (position.isEmpty() && velocity.isEmpty()) {
                    ++out.empty_pairs;
                    if (near_enough)
                        fail(QStringLiteral("line %1: %2 empty, while its sample %3 lies %4 us from the row")
                                 .arg(l + 1)
                                 .arg(address_of(i))
                                 .arg(nearest)
                                 .arg((a.stamp(crowd.base, nearest) - t) / 1000));
                    continue;
                }
                long long const k = position.toLongLong(&ok);
                if (!ok || velocity != QString::number(-k)) {
                    fail(QStringLiteral("line %1: %2 position %3 with velocity %4")
                             .arg(l + 1)
                             .arg(address_of(i), position, velocity));
                    continue;
                }
                if (k != nearest || !near_enough)
                    fail(QStringLiteral("line %1: %2 holds sample %3, %4 us from the row; nearest sent: %5")
                             .arg(l + 1)
                             .arg(address_of(i))
                             .arg(k)
                             .arg((a.stamp(crowd.base, k) - t) / 1000)
                             .arg(nearest));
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
        return page.record_files.value(0);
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
    return page.record_files;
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

// Thirty actuators, one of them much later than the others, or every one
// a little late, or one silent for a while: no cell holds another time's
// sample, and a cell is empty only where its actuator sent none that near.
void TestMonitorCells::late_and_silent_data()
{
    QTest::addColumn<int>("which");      // the actuator that is late or silent; -1 all of them
    QTest::addColumn<qint64>("delay");   // between a sample's stamp and its adding
    QTest::addColumn<qint64>("quiet_s"); // silent for this long, from 1 s into the recording
    QTest::addRow("one actuator 3 s late") << 7 << 3 * second_ns << qint64(0);
    QTest::addRow("every actuator 1 ms late") << -1 << qint64(1000000) << qint64(0);
    QTest::addRow("one actuator silent for 2.5 s") << 5 << qint64(0) << qint64(2500);
}

void TestMonitorCells::late_and_silent()
{
    QFETCH(int, which);
    QFETCH(qint64, delay);
    QFETCH(qint64, quiet_s);
    WorkDir work;
    Crowd crowd(30);
    for (int i = 0; i < 30; ++i) {
        if (which < 0 || which == i)
            crowd.actuators[size_t(i)].delay = delay;
    }
    // The samples flow for a while before the recording starts, so that
    // even the latest actuator's buffer holds some.
    qint64 const lead = delay + second_ns / 2;
    double seconds = qEnvironmentVariableIntValue("ORX_CELLS_SECONDS");
    if (seconds <= 0)
        seconds = quiet_s > 0 ? 5.0 : 3.0;
    if (quiet_s > 0) {
        crowd.actuators[size_t(which)].quiet_from = lead + second_ns;
        crowd.actuators[size_t(which)].quiet_to = lead + second_ns + quiet_s * 1000000;
    }
    Producer producer(crowd);
    QTest::qWait(int(lead / 1000000));
    int const toasts_before = crowd.toasts().size();
    QVector<QString> const files = record(crowd, seconds);
    producer.end();
    QVERIFY(!files.isEmpty());
    Judgement const j = judge(crowd, files);
    qInfo().noquote() << QStringLiteral("%1 rows (reference samples %2 to %3), %4 empty cell pairs")
                             .arg(j.rows)
                             .arg(j.first)
                             .arg(j.last)
                             .arg(j.empty_pairs);
    QVERIFY2(j.fault.isEmpty(), qPrintable(j.fault));
    // The rows reach from the start to the stop.
    QVERIFY2(j.rows >= int(seconds * 500 * 0.9), qPrintable(QString::number(j.rows)));
    QStringList const toasts = crowd.toasts().mid(toasts_before);
    if (quiet_s == 0) {
        QCOMPARE(j.empty_pairs, 0);
        QCOMPARE(toasts, QStringList{QStringLiteral("数据保存|成功")});
    } else {
        // The silence, less a sample period at either end.
        QVERIFY2(j.empty_pairs >= int(quiet_s / 2) - 4, qPrintable(QString::number(j.empty_pairs)));
        QCOMPARE(toasts.size(), 2);
        QVERIFY2(toasts.at(0).startsWith(QStringLiteral("警告|")) && toasts.at(0).contains(address_of(which)),
                 qPrintable(toasts.at(0)));
        QCOMPARE(toasts.at(1), QStringLiteral("数据保存|成功"));
    }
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
    Judgement const j = judge(crowd, page.record_files);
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
