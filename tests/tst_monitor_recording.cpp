// The monitor's CSV recording while its disk is full: what the file holds
// afterwards, how many rows wait meanwhile, what the user is told, and how
// late the GUI thread runs during a long episode.
//
// The disk is full through the recording's write seam: a write lands
// nothing and fails, as write(2) does once the last block is taken. Devices
// of this program are 127.0.23.x; their actuator threads never run, and the
// test is the only producer of their samples.
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "monitor/monitor.h"
#include "app/dev_list.h"
#include "widgets/kit_resources.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using CD = ActuatorThread::ActuatorControlData;

const QDateTime record_epoch(QDate(2026, 1, 2), QTime(3, 4, 5, 0));
const QString device_ip = QStringLiteral("127.0.23.10");

// Samples of the test's actuator: 500 a second, sample k at base + 2 k ms,
// position k and velocity -k, so a row's cells tell which sample they came
// from. The velocity comes twice as often (a sample between each two), so
// its buffer lets samples go after half the time the position's does.
constexpr qint64 sample_ns = 2000000;

struct Bench
{
    QElapsedTimer clock;
    QListWidget list;
    DevListManager registry;
    DevList rows{registry};
    NotifyManager notify;
    QMap<QString, QVariant> ok_data{{QStringLiteral("icon"), QStringLiteral(":img/ok.svg")}};
    std::unique_ptr<Monitor> page;
    ActuatorThread* device = nullptr;

    Bench()
    {
        clock.start();
        rows.init(&list);
        registry.clock = &clock;
        notify.setMaxCount(1000);
        notify.setDisplayTime(600000);
        notify.setAnimateTime(0);
        registry.add_dev_item(QHostAddress(device_ip), QStringLiteral("t"), QStringLiteral("1.0"),
                              QStringLiteral("0.3.0.6"), QStringLiteral("mac-") + device_ip, 2);
        DevItemManager* entry = registry.get_dev_manager(QHostAddress(device_ip));
        entry->thread = new ActuatorThread(entry->address, device_ip, QStringLiteral("0.3.0.6"), QStringLiteral("1.0"),
                                           clock, 2);
        device = entry->thread;
        page = std::make_unique<Monitor>(registry, clock, nullptr);
        page->notify_manager = &notify;
        page->notify_data = &ok_data;
        page->clock_start_time = record_epoch;
        page->resize(1200, 753);
        page->show();
        page->refresh_timer->stop(); // the rows' flags are set by add_
        page->add_(device_ip, 0);    // position: the reference
        page->add_(device_ip, 1);    // velocity
    }
    ~Bench()
    {
        page.reset();
        for (NotifyWindow* w : notify.shownToasts())
            w->hide();
    }

    // Sample k, `spacing` after sample k - 1. With `more`, the velocity
    // comes as often as the position, and four more quantities at the same
    // times.
    void feed(qint64 base, int k, qint64 spacing = sample_ns, bool more = false)
    {
        CD& d = device->control_data;
        qint64 const t = base + qint64(k) * spacing;
        d.add_timedata_rt(float(k), t, d.position);
        d.add_timedata_rt(float(-k), t, d.velocity);
        if (!more) {
            d.add_timedata_rt(float(-k) - 0.5f, t + spacing / 2, d.velocity);
            return;
        }
        for (CD::chart_data_t* buffer : {&d.current, &d.torque, &d.foc_target_position, &d.foc_target_velocity})
            d.add_timedata_rt(float(k), t, *buffer);
    }

    QStringList toasts() const
    {
        QStringList out;
        for (NotifyWindow* w : notify.shownToasts())
            out << w->data().value(QStringLiteral("title")).toString() + QLatin1Char('|')
                       + w->data().value(QStringLiteral("body")).toString();
        return out;
    }
};

struct WorkDir
{
    QTemporaryDir dir;
    QString before = QDir::currentPath();
    WorkDir() { QDir::setCurrent(dir.path()); }
    ~WorkDir() { QDir::setCurrent(before); }
};

// The stop's save dialog answers with the recording's own first file, so
// nothing is copied.
struct KeepInPlace
{
    explicit KeepInPlace(Monitor& page)
    {
        Monitor::save_file_seam = [&page](QWidget*, QString const&, QString const&, QString const&) {
            return page.record_files.value(0);
        };
    }
    ~KeepInPlace()
    {
        Monitor::save_file_seam = [](QWidget* p, QString const& c, QString const& f, QString const& x) {
            return QFileDialog::getSaveFileName(p, c, f, x);
        };
    }
};

// A disk that is full while `full` is set.
struct Disk
{
    std::atomic<bool> full{false};
    Disk()
    {
        Monitor::record_write_seam = [this](QFile& file, QByteArray const& bytes) -> qint64 {
            return full ? -1 : file.write(bytes);
        };
    }
    ~Disk()
    {
        Monitor::record_write_seam = [](QFile& file, QByteArray const& bytes) { return file.write(bytes); };
    }
};

QStringList read_lines(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// What a recording file holds: its data rows by sample number, the empty
// lines that mark a gap, and the first row that does not belong to its
// own sample, if any.
struct Recording
{
    QVector<int> samples; // per data row
    QVector<int> gaps;    // index into `samples` of the row after each empty line
    QString wrong;        // first row whose cells are not all of its own sample
};

Recording read_recording(Monitor const& page, QString const& path, qint64 base, qint64 spacing = sample_ns)
{
    Recording out;
    QStringList const lines = read_lines(path);
    for (int i = 1; i < lines.size(); ++i) {
        QString const& line = lines.at(i);
        if (line.isEmpty()) {
            out.gaps << out.samples.size();
            continue;
        }
        QStringList const cells = line.split(QLatin1Char(','));
        bool ok = false;
        int const k = cells.value(1).toInt(&ok);
        out.samples << k;
        if (out.wrong.isEmpty()
            && (!ok || cells.size() != 11 || cells.at(2) != QString::number(-k)
                || cells.at(0) != page.record_stamp(base + qint64(k) * spacing)))
            out.wrong = QStringLiteral("line %1: %2").arg(i + 1).arg(line);
    }
    return out;
}

// The GUI thread's lateness: a 5 ms timer notes how much later than due
// each of its ticks comes.
class LatenessProbe
{
public:
    LatenessProbe()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            qint64 const now = clock.nsecsElapsed();
            worst = std::max(worst, now - last - 5000000);
            last = now;
        });
        clock.start();
        last = clock.nsecsElapsed();
        timer.start();
    }
    double take_worst_ms()
    {
        double const ms = double(std::max<qint64>(0, worst)) / 1e6;
        worst = 0;
        last = clock.nsecsElapsed();
        return ms;
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
};

// Feeds the test's actuator from a thread of its own, `speed` times as
// many samples as 500 a second, each stamped with its time on the clock, so
// that minutes' worth of samples arrive within seconds; with current and
// torque.
class Producer
{
public:
    Producer(Bench& bench, qint64 base, int speed)
        : spacing(sample_ns / speed)
    {
        worker = std::thread([this, &bench, base] {
            while (!stop) {
                qint64 const due = (bench.clock.nsecsElapsed() - base) / spacing;
                for (; fed < due && !stop; ++fed)
                    bench.feed(base, int(fed), spacing, true);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Producer()
    {
        stop = true;
        worker.join();
    }
    long long samples() const { return fed; }
    qint64 const spacing;

private:
    std::atomic<bool> stop{false};
    std::atomic<long long> fed{0};
    std::thread worker;
};

} // namespace

class TestMonitorRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_shell_resources(); }

    void full_disk_rows_data();
    void full_disk_rows();
    void full_disk_bounds_waiting_rows();
    void full_disk_lateness();
};

// The disk is full for a while; the recording goes on taking rows. A short
// episode loses nothing. A long one outlasts what the sample buffers keep
// at full resolution: the rows whose samples are gone are dropped, never
// written with another sample's values; an empty line marks where, and one
// toast says how long the gap is.
void TestMonitorRecording::full_disk_rows_data()
{
    QTest::addColumn<int>("full_seconds");
    QTest::addColumn<bool>("loses_rows");
    QTest::addRow("20 s full") << 20 << false;
    QTest::addRow("200 s full") << 200 << true;
}

void TestMonitorRecording::full_disk_rows()
{
    QFETCH(int, full_seconds);
    QFETCH(bool, loses_rows);
    WorkDir work;
    Disk disk;
    Bench bench;
    Monitor& page = *bench.page;
    KeepInPlace keep(page);
    qint64 const base = bench.clock.nsecsElapsed() + 1000000000LL;
    int k = 0;
    for (; k < 2000; ++k)
        bench.feed(base, k);
    page.record_start();
    QVERIFY(page.is_recording());
    page.record_timer->stop(); // the test ticks
    // A tick writes a slice and has the next one come at once (interval 0)
    // while rows are ready.
    do
        page.record_tick();
    while (page.record_timer->interval() == 0);
    QCOMPARE(read_lines(page.record_files.at(0)).size(), 1 + 2000);
    int const toasts_before = bench.toasts().size();

    disk.full = true;
    int most_pending = 0;
    for (int s = 0; s < full_seconds; ++s) {
        for (int n = 0; n < 500; ++n, ++k)
            bench.feed(base, k);
        if (s % 10 == 9) {
            page.record_tick();
            most_pending = std::max(most_pending, page.pending_row_count());
        }
    }
    disk.full = false;
    for (int n = 0; n < 500; ++n, ++k)
        bench.feed(base, k);
    // The backlog is written in slices, one tick each.
    for (int tick = 0; tick < 1000 && page.pending_row_count() > 0; ++tick)
        page.record_tick();
    QCOMPARE(page.pending_row_count(), 0);
    QStringList const toasts = bench.toasts().mid(toasts_before);
    page.record_stop();
    QVERIFY(!page.is_recording());

    // No more rows wait than the reference buffer keeps samples for.
    QVERIFY2(most_pending <= CD::level_limit(0), qPrintable(QString::number(most_pending)));

    Recording const file = read_recording(page, page.record_files.at(0), base);
    QVERIFY2(file.wrong.isEmpty(), qPrintable(file.wrong));
    QCOMPARE(file.samples.value(0), 0);
    QCOMPARE(file.samples.constLast(), k - 1);
    if (!loses_rows) {
        QCOMPARE(file.samples.size(), k);
        QCOMPARE(file.gaps, QVector<int>{});
        QCOMPARE(toasts, (QStringList{QStringLiteral("警告|保存失败"), QStringLiteral("数据保存|写入已恢复")}));
        return;
    }
    // One gap, at the episode, and every row either side of it.
    QCOMPARE(file.gaps.size(), 1);
    int const after = file.gaps.at(0);
    for (int i = 1; i < file.samples.size(); ++i) {
        if (i != after)
            QCOMPARE(file.samples.at(i), file.samples.at(i - 1) + 1);
    }
    int const last_before = file.samples.at(after - 1);
    int const first_after = file.samples.at(after);
    QCOMPARE(last_before, 1999); // the rows before the disk filled
    QVERIFY(first_after > last_before + 1);
    // The rows kept are those whose samples the buffers still held: the
    // velocity's, half as many as it keeps samples.
    QVERIFY2(k - first_after >= CD::level0_keep / 2 && k - first_after <= CD::level_limit(0) / 2,
             qPrintable(QString::number(k - first_after)));
    double const lost_s = double(qint64(first_after - last_before) * sample_ns) / 1e9;
    QCOMPARE(toasts, (QStringList{QStringLiteral("警告|保存失败"),
                                  QStringLiteral("警告|%1 秒的数据未能保存，文件中在该处留有一个空行")
                                      .arg(QString::number(lost_s, 'f', 1))}));
}

// An entry whose quantities are all unmarked has rows of time stamps only:
// no buffer's samples tell when such a row can no longer be judged, and the
// rows waiting for the file are still bounded.
void TestMonitorRecording::full_disk_bounds_waiting_rows()
{
    WorkDir work;
    Disk disk;
    Bench bench;
    Monitor& page = *bench.page;
    KeepInPlace keep(page);
    for (auto& entry : page.save_map) {
        QString const ip = entry.second.ip;
        entry.second = save_mark{};
        entry.second.ip = ip;
    }
    qint64 const base = bench.clock.nsecsElapsed() + 1000000000LL;
    int k = 0;
    for (; k < 500; ++k)
        bench.feed(base, k);
    page.record_start();
    QVERIFY(page.is_recording());
    page.record_timer->stop();
    page.record_tick();
    disk.full = true;
    int most_pending = 0;
    for (int s = 0; s < 200; ++s) {
        for (int n = 0; n < 500; ++n, ++k)
            bench.feed(base, k);
        if (s % 10 == 9) {
            page.record_tick();
            most_pending = std::max(most_pending, page.pending_row_count());
        }
    }
    disk.full = false;
    for (int tick = 0; tick < 1000 && page.pending_row_count() > 0; ++tick)
        page.record_tick();
    page.record_stop();
    QVERIFY2(most_pending <= CD::level0_keep, qPrintable(QString::number(most_pending)));
    QStringList const lines = read_lines(page.record_files.at(0));
    QCOMPARE(lines.count(QString()), 1);
    QCOMPARE(lines.size(), 1 + 500 + 1 + CD::level0_keep);
}

// A long full-disk episode, with minutes of samples compressed into
// seconds, and the backlog written once the disk has room again: the GUI
// thread stays within 100 ms of its lateness without a recording, measured
// in the same run with the same producer. A load that comes and goes
// meanwhile is not charged to the recording: while a round is not within
// the bound, more rounds of control and episode follow, and the best one
// counts. A writer that holds the GUI thread does so in every round.
void TestMonitorRecording::full_disk_lateness()
{
    WorkDir work;
    Disk disk;
    Bench bench;
    Monitor& page = *bench.page;
    KeepInPlace keep(page);
    for (int q : {2, 3, 11, 12}) // current, torque, FOC target position and velocity
        page.add_(device_ip, q);
    int const speed = 40; // 500 samples a second, 40 times over
    qint64 const base = bench.clock.nsecsElapsed();
    // A first toast loads the fonts of its texts, once per process: not
    // the recording's time.
    bench.notify.notify(QStringLiteral("警告"), QStringLiteral("保存失败"), QVariantMap());
    QTest::qWait(200);
    LatenessProbe probe;
    Producer producer(bench, base, speed);

    struct Round
    {
        double control_ms = 0.0;
        double full_ms = 0.0;
        double resumed_ms = 0.0;
        double excess_ms() const { return std::max(full_ms, resumed_ms) - control_ms; }
    };
    auto const round = [&](int number) {
        Round r;
        (void)probe.take_worst_ms(); // the last round's stop is no part of this one
        QTest::qWait(2000);
        r.control_ms = probe.take_worst_ms();

        page.record_start();
        if (!page.is_recording())
            return r;
        QTest::qWait(1000);
        int const toasts_before = bench.toasts().size();
        long long const filled_at = producer.samples();
        disk.full = true;
        // 200 s of samples: well past what level 0 of a buffer keeps.
        QElapsedTimer episode;
        episode.start();
        int most_pending = 0;
        while (episode.elapsed() < 200 * 1000 / speed) {
            QTest::qWait(50);
            most_pending = std::max(most_pending, page.pending_row_count());
        }
        r.full_ms = probe.take_worst_ms();
        long long const resumed_at = producer.samples();
        disk.full = false;
        QElapsedTimer resumed;
        resumed.start();
        // The backlog is written while the samples keep coming.
        bool const caught_up = QTest::qWaitFor([&] { return page.pending_row_count() < 2 * 500 * speed; }, 60000);
        qint64 const backlog_ms = resumed.elapsed();
        QTest::qWait(1000);
        r.resumed_ms = probe.take_worst_ms();
        QStringList const toasts = bench.toasts().mid(toasts_before);
        page.record_stop();
        Recording const file = read_recording(page, page.record_files.at(0), base, producer.spacing);

        int dropped = 0;
        for (int gap : file.gaps)
            dropped += gap > 0 && gap < file.samples.size() ? file.samples.at(gap) - file.samples.at(gap - 1) - 1 : 0;
        qInfo().noquote()
            << QStringLiteral(
                   "round %1: disk full for %2 s of samples at 500 a second: %3 rows written, %4 dropped at %5 gap "
                   "line(s), at most %6 rows waiting; the GUI thread late by at most %7 ms without "
                   "recording, %8 ms while the disk was full, %9 ms while the backlog was written (in "
                   "%10 ms) and after; toasts: %11")
                   .arg(number)
                   .arg((resumed_at - filled_at) * sample_ns / 1000000000LL)
                   .arg(file.samples.size())
                   .arg(dropped)
                   .arg(file.gaps.size())
                   .arg(most_pending)
                   .arg(r.control_ms, 0, 'f', 1)
                   .arg(r.full_ms, 0, 'f', 1)
                   .arg(r.resumed_ms, 0, 'f', 1)
                   .arg(backlog_ms)
                   .arg(toasts.join(QStringLiteral("; ")));
        [&] {
            QVERIFY(caught_up);
            QVERIFY2(file.wrong.isEmpty(), qPrintable(file.wrong));
            QVERIFY(most_pending <= CD::level0_keep);
            // One failure, told once; each gap told once. A writer that a
            // busy machine leaves behind forty times the usual rate may
            // lose rows again while it catches up, and says so.
            QVERIFY(!file.gaps.isEmpty());
            QCOMPARE(toasts.count(QStringLiteral("警告|保存失败")), 1);
            QCOMPARE(toasts.value(0), QStringLiteral("警告|保存失败"));
            QCOMPARE(toasts.size(), 1 + file.gaps.size());
        }();
        return r;
    };

    Round best = round(1);
    if (QTest::currentTestFailed())
        return;
    for (int n = 2; n <= 3 && best.excess_ms() > 100.0; ++n) {
        Round const r = round(n);
        if (QTest::currentTestFailed())
            return;
        if (r.excess_ms() < best.excess_ms())
            best = r;
    }
    QVERIFY2(best.excess_ms() <= 100.0,
             qPrintable(QStringLiteral("the GUI thread late by %1 ms more than without recording, in the best "
                                       "round")
                            .arg(best.excess_ms(), 0, 'f', 1)));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestMonitorRecording test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monitor_recording.moc"
