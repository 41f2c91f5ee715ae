// The monitor's CSV recording: the file's columns, names, stamps and rows,
// its continuation files and the copy the stop makes, a recording that
// outlasts the sample buffers, survives a language switch, a search, a
// failed write or a SIGKILL (in a child copy of this program,
// --record-child); and while its disk is full, what the file holds
// afterwards, how many rows wait meanwhile, what the user is told, and
// that the backlog of a long episode is written a slice at a time.
//
// The disk is full through the recording's write seam: a write lands
// nothing and fails, as write(2) does once the last block is taken. Devices
// of this program are 127.0.21.x and 127.0.23.x; their actuator threads
// never run, and the test is the only producer of their samples.
#include "lateness_probe.h"
#include "monitor_fixture.h"
#include "small_disk.h"
#include "sanitizer.h"

#include <QFileDialog>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

const QString device_ip = QStringLiteral("127.0.23.10");

// Samples of the test's actuator: 500 a second, sample k at base + 2 k ms,
// position k and velocity -k, so a row's cells tell which sample they came
// from. The velocity comes twice as often (a sample between each two), so
// its buffer lets samples go after half the time the position's does.
constexpr qint64 sample_ns = 2000000;
constexpr int value_wrap = 1000000;

// The fixture with the test's actuator and its two rows.
struct Bench : MonitorBench
{
    ActuatorThread* device = nullptr;

    Bench()
    {
        device = add_device(device_ip);
        open();                   // the rows' flags are set by add_
        page->add_(device_ip, 0); // position: the reference
        page->add_(device_ip, 1); // velocity
    }

    // Sample k, `spacing` after sample k - 1. With `more`, the velocity
    // comes as often as the position, and four more quantities at the same
    // times. Its values count k modulo `value_wrap`, which the file's six
    // significant digits write exactly however many samples a slow run
    // feeds.
    void feed(qint64 base, int k, qint64 spacing = sample_ns, bool more = false)
    {
        CD& d = device->control_data;
        qint64 const t = base + qint64(k) * spacing;
        int const v = k % value_wrap;
        d.add_timedata_rt(float(v), t, d.position);
        d.add_timedata_rt(float(-v), t, d.velocity);
        if (!more) {
            d.add_timedata_rt(float(-v) - 0.5f, t + spacing / 2, d.velocity);
            return;
        }
        for (CD::chart_data_t* buffer : {&d.current, &d.torque, &d.foc_target_position, &d.foc_target_velocity})
            d.add_timedata_rt(float(v), t, *buffer);
    }
};

// The stop's save dialog answers with the recording's own first file, so
// nothing is copied.
struct KeepInPlace
{
    explicit KeepInPlace(Monitor& page)
    {
        Monitor::save_file_seam = [&page](QWidget*, QString const&, QString const&, QString const&) {
            return page.recorder().files().value(0);
        };
    }
    ~KeepInPlace()
    {
        Monitor::save_file_seam = [](QWidget* p, QString const& c, QString const& f, QString const& x) {
            return QFileDialog::getSaveFileName(p, c, f, x);
        };
    }
};

// A disk that is full while `full` is set. It keeps the most rows the
// writer handed over in one write (a slice), full or not.
struct Disk
{
    std::atomic<bool> full{false};
    std::atomic<int> most_rows{0};
    Disk()
    {
        Recorder::write_seam = [this](QFile& file, QByteArray const& bytes) -> qint64 {
            int const rows = int(bytes.count('\n'));
            if (rows > most_rows.load())
                most_rows.store(rows);
            return full ? -1 : file.write(bytes);
        };
    }
    ~Disk()
    {
        Recorder::write_seam = [](QFile& file, QByteArray const& bytes) { return file.write(bytes); };
    }
};

// What a recording file holds: its data rows by sample number, the empty
// lines that mark a gap, and the first row that does not belong to its
// own sample, if any.
struct Recording
{
    QVector<int> samples; // per data row
    QVector<int> gaps;    // index into `samples` of the row after each empty line
    QString wrong;        // first row whose cells are not all of its own sample
};

// The last toast of a stop whose copy failed: where the recording stays.
QString kept_in(QString const& first_file)
{
    return QStringLiteral("数据保存|未能复制到所选位置，记录保存在 ")
           + QDir::toNativeSeparators(QFileInfo(first_file).absoluteFilePath());
}

// A time on the bench's clock as the recording's stamp, the page gone or not.
QString stamp_of(qint64 time_ns)
{
    QDateTime const at = record_epoch.addMSecs(time_ns / 1000000);
    return at.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss:")) + QString::number(at.time().msec());
}

Recording read_recording(QString const& path, qint64 base, qint64 spacing = sample_ns, long long earliest = 0)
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
        int const v = cells.value(1).toInt(&ok);
        // Rows come in sample order, fewer than `value_wrap` apart, the
        // first at or after `earliest`; a row put where it does not belong
        // still has another sample's time.
        long long const next = out.samples.isEmpty() ? earliest : out.samples.constLast() + 1;
        int const k = int(next + ((v - next % value_wrap) % value_wrap + value_wrap) % value_wrap);
        out.samples << k;
        if (out.wrong.isEmpty()
            && (!ok || v < 0 || v >= value_wrap || cells.size() != 11 || cells.at(2) != QString::number(-v)
                || cells.at(0) != stamp_of(base + qint64(k) * spacing)))
            out.wrong = QStringLiteral("line %1: %2").arg(i + 1).arg(line);
    }
    return out;
}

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

    void record_warnings();
    void record_golden();
    void record_unique_names();
    void record_rotation_and_copy();
    void record_outlasts_the_buffer();
    void record_survives_language_switch();
    void record_killed();
    void record_stamps_data();
    void record_stamps();
    void record_after_clear_and_search();
    void record_failed_write_data();
    void record_failed_write();
    void record_copy_whole_set_data();
    void record_copy_whole_set();
    void record_copy_replaces_only_when_whole_data();
    void record_copy_replaces_only_when_whole();
    void record_stop_waits_for_buffer();
    void record_stop_on_full_disk_data();
    void record_stop_on_full_disk();
    void record_judges_cells_late();
    void record_closed_data();
    void record_closed();
    void screenshots();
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
    page.recorder().timer()->stop(); // the test ticks
    // A tick writes a slice and has the next one come at once (interval 0)
    // while rows are ready.
    do
        page.recorder().tick();
    while (page.recorder().timer()->interval() == 0);
    QCOMPARE(read_lines(page.recorder().files().at(0)).size(), 1 + 2000);
    int const toasts_before = bench.toasts().size();

    disk.full = true;
    int most_pending = 0;
    for (int s = 0; s < full_seconds; ++s) {
        for (int n = 0; n < 500; ++n, ++k)
            bench.feed(base, k);
        if (s % 10 == 9) {
            page.recorder().tick();
            most_pending = std::max(most_pending, page.recorder().pending_row_count());
        }
    }
    disk.full = false;
    for (int n = 0; n < 500; ++n, ++k)
        bench.feed(base, k);
    // The backlog is written in slices, one tick each.
    for (int tick = 0; tick < 1000 && page.recorder().pending_row_count() > 0; ++tick)
        page.recorder().tick();
    QCOMPARE(page.recorder().pending_row_count(), 0);
    QStringList const toasts = bench.toasts().mid(toasts_before);
    page.record_stop();
    QVERIFY(!page.is_recording());

    // No more rows wait than the reference buffer keeps samples for.
    QVERIFY2(most_pending <= CD::level_limit(0), qPrintable(QString::number(most_pending)));

    Recording const file = read_recording(page.recorder().files().at(0), base);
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
    page.recorder().timer()->stop();
    page.recorder().tick();
    disk.full = true;
    int most_pending = 0;
    for (int s = 0; s < 200; ++s) {
        for (int n = 0; n < 500; ++n, ++k)
            bench.feed(base, k);
        if (s % 10 == 9) {
            page.recorder().tick();
            most_pending = std::max(most_pending, page.recorder().pending_row_count());
        }
    }
    disk.full = false;
    for (int tick = 0; tick < 1000 && page.recorder().pending_row_count() > 0; ++tick)
        page.recorder().tick();
    page.record_stop();
    QVERIFY2(most_pending <= CD::level0_keep, qPrintable(QString::number(most_pending)));
    QStringList const lines = read_lines(page.recorder().files().at(0));
    QCOMPARE(lines.count(QString()), 1);
    QCOMPARE(lines.size(), 1 + 500 + 1 + CD::level0_keep);
}

// A long full-disk episode, with minutes of samples compressed into
// seconds, and the backlog written once the disk has room again: the
// recorder writes it a slice per tick, never the whole of it at once,
// judged by the rows of its largest write. Time does not judge it: a busy
// machine stretches every tick's wall time, and with a sanitizer's
// allocator its processor time too (a slice took 258 ms of the GUI
// thread's time in a sanitizer build beside busy loops, where one writing
// the whole backlog took 473 ms quiet); the GUI thread's lateness is
// shown with the figures.
void TestMonitorRecording::full_disk_lateness()
{
    WorkDir work;
    Disk disk;
    Bench bench;
    Monitor& page = *bench.page;
    KeepInPlace keep(page);
    for (int q : {2, 3, 11, 12}) // current, torque, FOC target position and velocity
        page.add_(device_ip, q);
#if defined(ORX_SANITIZE_ADDRESS)
    // Half the plain build's rate: this build writes rows at about 40 times
    // an actuator's rate at best, and beside busy loops fell behind for
    // good there (no catching up within 60 s).
    int const speed = 20;
#else
    int const speed = 40; // 500 samples a second, 40 times over
#endif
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
        int most_rows = 0; // the most rows one write of the recorder held
    };
    auto const round = [&](int number) {
        Round r;
        (void)probe.take_worst_ms(); // the last round's stop is no part of this one
        QTest::qWait(2000);
        r.control_ms = probe.take_worst_ms();
        disk.most_rows = 0;

        // The first row is of a sample fed after this, or of one just
        // before the click.
        long long const earliest = std::max(0LL, producer.samples() - 100000);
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
            most_pending = std::max(most_pending, page.recorder().pending_row_count());
        }
        r.full_ms = probe.take_worst_ms();
        long long const resumed_at = producer.samples();
        disk.full = false;
        QElapsedTimer resumed;
        resumed.start();
        // The backlog is written while the samples keep coming.
        bool const caught_up = QTest::qWaitFor([&] { return page.recorder().pending_row_count() < 2 * 500 * speed; },
                                               60000);
        qint64 const backlog_ms = resumed.elapsed();
        QTest::qWait(1000);
        r.resumed_ms = probe.take_worst_ms();
        r.most_rows = disk.most_rows;
        QStringList const toasts = bench.toasts().mid(toasts_before);
        page.record_stop();
        // The last rows wait for the samples stamped before the stop.
        bool const stopped = QTest::qWaitFor([&page] { return !page.is_recording(); }, 30000);
        Recording const file = read_recording(page.recorder().files().at(0), base, producer.spacing, earliest);

        int dropped = 0;
        for (int gap : file.gaps)
            dropped += gap > 0 && gap < file.samples.size() ? file.samples.at(gap) - file.samples.at(gap - 1) - 1 : 0;
        qInfo().noquote()
            << QStringLiteral(
                   "round %1: disk full for %2 s of samples at 500 a second: %3 rows written, %4 dropped at %5 gap "
                   "line(s), at most %6 rows waiting; the GUI thread late by at most %7 ms without "
                   "recording, %8 ms while the disk was full, %9 ms while the backlog was written (in "
                   "%10 ms) and after; the recorder's largest write %11 rows; toasts: %12")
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
                   .arg(r.most_rows)
                   .arg(toasts.join(QStringLiteral("; ")));
        [&] {
            QVERIFY(caught_up);
            QVERIFY(stopped);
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

    // A slice is what the writer formats in 20 ms of wall time (or its
    // first 2048 stamps and cells): 6,000-19,000 rows on a quick machine in
    // the plain build, fewer on a slower or busier one. A writer of the
    // whole backlog in one go hands over what a buffer keeps (65,536
    // rows) at once. The count does not depend on the machine's load.
    int const allowed_rows = CD::level0_keep * 3 / 4;
    Round const r = round(1);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(r.most_rows > 0, "no write of the recorder was seen");
    QVERIFY2(
        r.most_rows <= allowed_rows,
        qPrintable(
            QStringLiteral("one write of the recorder held %1 rows, allowed %2").arg(r.most_rows).arg(allowed_rows)));
}

void TestMonitorRecording::record_warnings()
{
    WorkDir work;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    ui_of(page).toolButton_save->click();
    QCOMPARE(bench.toasts().takeLast(), QStringLiteral("警告|数量为空"));
    page.add_(QString(), 0);
    page.device_combo(0)->setCurrentIndex(-1); // no device
    page.add_(QStringLiteral("127.0.21.10"), 8);
    ui_of(page).toolButton_save->click();
    QCOMPARE(bench.toasts().takeLast(), QStringLiteral("警告|波形不支持保存"));
    page.add_(QStringLiteral("127.0.21.10"), 3);
    ui_of(page).toolButton_save->click();
    QCOMPARE(bench.toasts().takeLast(), QStringLiteral("警告|波形数据不存在")); // empty buffer
    page.quantity_combo(2)->setCurrentIndex(-1);
    ui_of(page).toolButton_save->click();
    QCOMPARE(bench.toasts().takeLast(), QStringLiteral("警告|波形数据不存在")); // no quantity
    QVERIFY(!page.is_recording());
    QVERIFY(!QDir(QStringLiteral("wave_data")).exists() || QDir(QStringLiteral("wave_data")).isEmpty());
    Q_UNUSED(a);
}

void TestMonitorRecording::record_golden()
{
    WorkDir work;
    Seams seams;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    ActuatorThread* b = bench.add_device(QStringLiteral("127.0.21.5"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.5"), 0); // the reference row
    page.add_(QStringLiteral("127.0.21.10"), 3);
    page.add_(QStringLiteral("127.0.21.10"), 2);
    page.save_map[QStringLiteral("10")].error_code = true;
    page.save_map[QStringLiteral("7")] = save_mark{}; // no flags, no device
    page.save_map[QStringLiteral("7")].ip = QStringLiteral("127.0.21.7");

    qint64 const base = bench.clock.nsecsElapsed() + 5000000000LL; // after the start
    CD& da = a->control_data;
    CD& db = b->control_data;
    // Reference: .5 position at base + 0, 10.5 ms, 1000.999 ms.
    feed(db, db.position, {base, base + 10500000, base + 1000999000}, {1.5f, -2.25f, 100000.0f});
    feed(da, da.torque, {base + 1000000, base + 9000000}, {0.125f, 3.0f});
    // .10 current stays empty.
    da.add_timedata_rt(QVector<QString>{QStringLiteral("过流, 错误"), QString(), QStringLiteral("无错误 NoError\r\n"),
                                        QStringLiteral(" a  \"b\" ")},
                       base, da.error_code);
    // Later samples, far enough from every row not to be its nearest: they
    // tell the writer that the rows' cells can be judged. The error texts'
    // two samples say nothing of a period: the first stands for the rows
    // nearer to it. The current's only sample lies a minute after the rows:
    // .10 was silent there, its current cells stay empty.
    feed(da, da.torque, {base + 60000000000LL}, {99.0f});
    feed(da, da.current, {base + 60000000000LL}, {5.0f});
    da.add_timedata_rt(QVector<QString>{QStringLiteral("later")}, base + 60000000000LL, da.error_code);
    page.refresh();
    ui_of(page).toolButton_save->click();
    QVERIFY(page.is_recording());
    QCOMPARE(ui_of(page).toolButton_save->text(), QStringLiteral("结束保存"));
    QVERIFY(!ui_of(page).toolButton_add->isEnabled());
    QVERIFY(!ui_of(page).toolButton_delete->isEnabled());
    QVERIFY(!ui_of(page).toolButton_batch_add->isEnabled());
    QVERIFY(!page.device_combo(1)->isEnabled() && !page.quantity_combo(1)->isEnabled());
    QCOMPARE(page.recorder().files().size(), 1);
    QString const path = page.recorder().files().at(0);
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(QStringLiteral("wave_data")).absolutePath());
    QVERIFY(QFileInfo(path).fileName().contains(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.csv$"))));
    QTRY_VERIFY(read_lines(path).size() == 4);
    page.recorder().timer()->stop();

    auto group = [](QString const& key) {
        return QStringLiteral(",IP%1 Position(deg),IP%1 Velocity(deg/s),IP%1 Current(A),IP%1 torque(N·m),"
                              "IP%1 MOS temperature(℃),IP%1 Armature Temperature(℃),IP%1 FOC Target Position(deg),"
                              "IP%1 FOC Target Velocity(deg/s),IP%1 FOC Target Current(A),IP%1 error code")
            .arg(key);
    };
    auto stamp = [&](qint64 offset_ns) { return stamp_of(base + offset_ns); };
    QStringList const expected{
        QStringLiteral("time stamp") + group("10") + group("5") + group("7"),
        stamp(0) + QStringLiteral(",,,,0.125,,,,,,\"过流, 错误a \"\"b\"\"\"") + QStringLiteral(",1.5,,,,,,,,,")
            + QStringLiteral(",,,,,,,,,,"),
        stamp(10500000) + QStringLiteral(",,,,3,,,,,,\"过流, 错误a \"\"b\"\"\"") + QStringLiteral(",-2.25,,,,,,,,,")
            + QStringLiteral(",,,,,,,,,,"),
        // The torque's last sample lies 992 ms before: beyond the bound of
        // silence (ten polls of 15 ms), .10 sent no torque that near.
        stamp(1000999000) + QStringLiteral(",,,,,,,,,,\"过流, 错误a \"\"b\"\"\"") + QStringLiteral(",100000,,,,,,,,,")
            + QStringLiteral(",,,,,,,,,,"),
    };
    QStringList const lines = read_lines(path);
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines.at(i), expected.at(i));

    // A device that stops growing: its last value stands for no row
    // farther than its bound of silence; a new reference sample adds one row. An entry the
    // refresh makes meanwhile does not change the file's columns.
    page.save_map[QStringLiteral("99")].position = true;
    feed(db, db.position, {base + 2000000000LL}, {7.0f});
    page.recorder().tick();
    QStringList const more = read_lines(path);
    QCOMPARE(more.size(), 5);
    // Its error texts, 2 s before, lie beyond the error words' bound of
    // silence (ten polls of 150 ms).
    QCOMPARE(more.at(4), stamp(2000000000LL) + QStringLiteral(",,,,,,,,,,,7,,,,,,,,,,,,,,,,,,,"));

    // Stop onto the first file itself: nothing copied. .10's current cells
    // were empty from the first row to the last: a toast of their own (2 s)
    // naming the current, which .10 never sent, not .10 (its torque and
    // error texts are in rows); instead of "成功" alone, the last toast says
    // so, with the torque's and error texts' empty cells of the last rows,
    // and that the reference sent nothing for about a second twice: no rows
    // there.
    seams.chosen = path;
    int const toasts_before = bench.toasts().size();
    ui_of(page).toolButton_save->click();
    QVERIFY(!page.is_recording());
    QCOMPARE(
        bench.toasts().mid(toasts_before),
        (QStringList{QStringLiteral("警告|127.0.21.10 的 电流 有 2.0 秒没有数据，记录中这段时间它的单元格为空"),
                     QStringLiteral("数据保存|已保存，但参考执行器 127.0.21.5 没有发送数据，这些时段在记录中没有行："
                                    "%1 之后 0.990 秒、%2 之后 0.999 秒；"
                                    "以下执行器在记录中有空单元格：127.0.21.10 的 电流 共 2.0 秒、"
                                    "127.0.21.10 的 力矩 共 0.999 秒、127.0.21.10 的 错误码 共 0.000 秒")
                         .arg(stamp(10500000), stamp(1000999000))}));
    QVERIFY(ui_of(page).toolButton_add->isEnabled() && page.device_combo(1)->isEnabled());
    QCOMPARE(QDir(QStringLiteral("wave_data")).entryList(QDir::Files).size(), 1);
}

void TestMonitorRecording::record_unique_names()
{
    WorkDir work;
    Seams seams;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    CD& d = a->control_data;
    qint64 const base = bench.clock.nsecsElapsed() + 60000000000LL;
    feed(d, d.position, {base}, {1.0f});
    // A file already at a chosen name is replaced (the save dialog asked).
    QFile taken(QDir(work.dir.path()).filePath(QStringLiteral("copy1.csv")));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("an older file\n");
    taken.close();
    QStringList firsts;
    for (int i = 0; i < 3; ++i) {
        page.record_start();
        QVERIFY(page.is_recording());
        page.recorder().tick();
        firsts << page.recorder().files().at(0);
        seams.chosen.clear();
        page.record_stop(); // no file chosen: goes on
        QCOMPARE(bench.toasts().takeLast(), QStringLiteral("警告|继续保存"));
        QVERIFY(page.is_recording());
        seams.chosen = QDir(work.dir.path()).filePath(QStringLiteral("copy%1.csv").arg(i));
        page.record_stop();
        QVERIFY(!page.is_recording());
        QCOMPARE(bench.toasts().takeLast(), QStringLiteral("copy%1.csv|数据保存成功").arg(i));
    }
    // Same minute or not, three recordings, three files, none touched by the next.
    QCOMPARE(QSet<QString>(firsts.begin(), firsts.end()).size(), 3);
    for (QString const& f : firsts) {
        QStringList const lines = read_lines(f);
        QCOMPARE(lines.size(), 2);
    }
    // The copies were made before the next recording.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(read_lines(QDir(work.dir.path()).filePath(QStringLiteral("copy%1.csv").arg(i))),
                 read_lines(firsts.at(i)));
}

// Samples arrive while the recording runs, far more than the buffer keeps
// at full resolution: every one is still written, once and in order, as
// long as the ticks come before the buffer lets it go. A tick writes a
// slice of a large backlog and has the next tick come at once (interval
// 0); the test plays those ticks too.
void TestMonitorRecording::record_outlasts_the_buffer()
{
    WorkDir work;
    Seams seams;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    CD& d = a->control_data;
    qint64 const base = bench.clock.nsecsElapsed() + 10000000000LL;
    int const samples = 200000;
    d.add_timedata_rt(0.0f, base, d.position);
    page.record_start();
    page.recorder().timer()->stop();
    for (int k = 1; k < samples; ++k) {
        d.add_timedata_rt(float(k), base + qint64(k) * 1000000LL, d.position);
        if (k % 50000 == 0) {
            do
                page.recorder().tick();
            while (page.recorder().timer()->interval() == 0);
        }
    }
    {
        QReadLocker locker(&d.position.lock);
        QVERIFY(d.position.trimmed[0] > 0); // the buffer did let samples go
    }
    QString const file = page.recorder().files().at(0);
    seams.chosen = file; // kept where it is
    page.record_stop();
    // The stop writes the last of the backlog a slice at a time too.
    QTRY_VERIFY(!page.is_recording());
    QStringList const rows = read_lines(file);
    QCOMPARE(rows.size(), 1 + samples);
    for (int k = 0; k < samples; k += 997)
        QCOMPARE(rows.at(1 + k).section(QLatin1Char(','), 1, 1).toDouble(), double(float(k)));
    QCOMPARE(rows.at(samples).section(QLatin1Char(','), 1, 1).toDouble(), double(float(samples - 1)));
}

void TestMonitorRecording::record_rotation_and_copy()
{
    WorkDir work;
    Seams seams;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    CD& d = a->control_data;
    // The row limit lowered from 999,999 to 99, so the rotation takes a
    // hundred rows instead of a million. The values start at 999,900, so
    // the limit's own row still reads "999999" and the rows past it read
    // "1e+06" in the 'g' 6 form, as they do at the real limit.
    struct RowLimit
    {
        int const before = Recorder::rows_per_file;
        RowLimit() { Recorder::rows_per_file = 99; }
        ~RowLimit() { Recorder::rows_per_file = before; }
    } const row_limit;
    int const limit = Recorder::rows_per_file;
    float const offset = float(999999 - limit);
    // The rows lie ahead of the recording's start, 1 ms apart.
    qint64 const base = bench.clock.nsecsElapsed() + 1000000000LL;
    int const first_batch = limit + 3;
    for (int k = 0; k < first_batch; ++k)
        d.add_timedata_rt(offset + float(k), base + qint64(k) * 1000000LL, d.position);
    page.record_start();
    QVERIFY2(bench.clock.nsecsElapsed() < base, "the recording started after its first row");
    page.recorder().timer()->stop();
    page.recorder().tick();
    QCOMPARE(page.recorder().files().size(), 1);
    QFileInfo const first(page.recorder().files().at(0));
    // Something else takes the name of the first continuation meanwhile.
    QString const foreign = first.absolutePath() + QLatin1Char('/') + first.completeBaseName()
                            + QStringLiteral("(1).csv");
    QFile other(foreign);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("not ours\n");
    other.close();
    for (int k = first_batch; k < first_batch + 3; ++k)
        d.add_timedata_rt(offset + float(k), base + qint64(k) * 1000000LL, d.position);
    page.recorder().tick();
    QCOMPARE(page.recorder().files().size(), 2);
    QCOMPARE(QFileInfo(page.recorder().files().at(1)).fileName(), first.completeBaseName() + QStringLiteral("(2).csv"));
    QCOMPARE(read_lines(foreign), QStringList{QStringLiteral("not ours")});
    QStringList const one = read_lines(page.recorder().files().at(0));
    QStringList const two = read_lines(page.recorder().files().at(1));
    QCOMPARE(one.size(), 1 + first_batch); // the row past the limit is in the first file
    QCOMPARE(two.size(), 1 + 3);
    QCOMPARE(two.at(0), one.at(0));
    QCOMPARE(one.at(limit + 1).section(QLatin1Char(','), 1, 1), QStringLiteral("999999"));
    QCOMPARE(two.at(1).section(QLatin1Char(','), 1, 1), QStringLiteral("1e+06")); // 'g', 6 of 1000002
    QCOMPARE(two.at(3).section(QLatin1Char(','), 1, 1), QStringLiteral("1e+06"));

    // Stopping onto the recording's own continuation file: that file is not
    // overwritten by the first one, and no part of the set goes elsewhere
    // alone: the copy is refused whole, and the recording stays where it is.
    seams.chosen = page.recorder().files().at(1);
    page.record_stop();
    QString const own = QFileInfo(page.recorder().files().at(1)).fileName();
    QString const next = QFileInfo(page.recorder().files().at(1)).completeBaseName() + QStringLiteral("(1).csv");
    QCOMPARE(bench.toasts().mid(bench.toasts().size() - 3),
             (QStringList{own + QStringLiteral("|保存失败"), next + QStringLiteral("|保存失败"),
                          kept_in(page.recorder().files().at(0))}));
    QCOMPARE(read_lines(page.recorder().files().at(1)), two);
    QVERIFY(!QFileInfo::exists(first.absolutePath() + QLatin1Char('/') + next));
    QCOMPARE(read_lines(page.recorder().files().at(0)), one);

    // A second recording counts from 0 in a file of its own; it starts
    // after every row of the first.
    wait_clock(bench.clock, (base + qint64(first_batch + 3) * 1000000LL) / 1000000 + 1);
    page.record_start();
    QVERIFY(page.recorder().files().at(0) != first.filePath());
    d.add_timedata_rt(1.0f, bench.clock.nsecsElapsed() + 1000000000LL, d.position);
    page.recorder().tick();
    QCOMPARE(page.recorder().files().size(), 1); // no continuation: its row count began at 0
    seams.chosen = QDir(work.dir.path()).filePath(QStringLiteral("run.csv"));
    int const toasts_before = bench.toasts().size();
    page.record_stop();
    // (Its first row is the first recording's last sample, a second before
    // the new one, and the last toast says so.)
    QCOMPARE(bench.toasts().value(toasts_before), QStringLiteral("run.csv|数据保存成功"));
}

void TestMonitorRecording::record_survives_language_switch()
{
    WorkDir work;
    Seams seams;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    feed(a->control_data, a->control_data.position, {bench.clock.nsecsElapsed() + 1000000000LL}, {1.0f});
    ui_of(page).toolButton_cursor->click();
    ui_of(page).toolButton_save->click();
    QVERIFY(page.is_recording());
    auto translator = english();
    QVERIFY(translator != nullptr);
    page.redraw_ui_slots();
    QCOMPARE(ui_of(page).toolButton_save->text(), QStringLiteral("Stop saving"));
    QCOMPARE(ui_of(page).toolButton_cursor->text(), QStringLiteral("Cursor off"));
    QCOMPARE(table(page)->horizontalHeaderItem(page.value_column)->text(), QStringLiteral("Value (cursor)"));
    QVERIFY(!ui_of(page).toolButton_add->isEnabled());
    QVERIFY(page.recorder().timer()->isActive());
    page.update_ip_slot(); // a search during the recording: the rebuilt device choices stay locked
    QVERIFY(!page.device_combo(0)->isEnabled());
    QCOMPARE(page.device_combo(0)->currentText(), QStringLiteral("127.0.21.10"));
    seams.chosen = QDir(work.dir.path()).filePath(QStringLiteral("x.csv"));
    ui_of(page).toolButton_save->click(); // stops, does not start another
    QVERIFY(!page.is_recording());
    QCOMPARE(ui_of(page).toolButton_save->text(), QStringLiteral("Start saving"));
    QCOMPARE(QDir(QStringLiteral("wave_data")).entryList(QDir::Files).size(), 1);
    QCOMPARE(bench.toasts().takeLast(), QStringLiteral("x.csv|Data saved"));
    qApp->removeTranslator(translator.get());
}

// A child of this program records two devices fed at 500 Hz and reports the
// size of its file after every tick; the parent kills it with SIGKILL.
void TestMonitorRecording::record_killed()
{
    QTemporaryDir dir;
    QProcess child;
    child.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--record-child")});
    QVERIFY(child.waitForStarted(5000));
    QString path;
    qint64 reported = -1;
    int ticks = 0;
    QElapsedTimer waited;
    waited.start();
    QByteArray pending;
    while (ticks < 4 && waited.elapsed() < 30000) {
        child.waitForReadyRead(100);
        pending += child.readAllStandardOutput();
        int nl;
        // A busy machine may hand over several ticks' lines in one read:
        // the fourth is the one judged.
        while (ticks < 4 && (nl = pending.indexOf('\n')) >= 0) {
            QByteArray const line = pending.left(nl);
            pending.remove(0, nl + 1);
            if (line.startsWith("file "))
                path = QString::fromUtf8(line.mid(5));
            else if (line.startsWith("size ")) {
                reported = line.mid(5).toLongLong();
                ++ticks;
            }
        }
        QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
    }
    QCOMPARE(ticks, 4);
    QTest::qWait(500); // into the next second
    child.kill();      // SIGKILL
    QVERIFY(child.waitForFinished(5000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QFile file(QDir(dir.path()).filePath(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray const content = file.readAll();
    QVERIFY(content.size() >= reported);
    QByteArray const written = content.left(reported);
    QVERIFY(written.endsWith('\n'));
    QList<QByteArray> lines = written.split('\n');
    lines.removeLast();
    QVERIFY(lines.size() > 200); // three ticks of a producer at up to 500 Hz
    int const columns = lines.at(0).count(',') + 1;
    QCOMPARE(columns, 1 + 2 * 10);
    long long last = -1;
    for (int i = 1; i < lines.size(); ++i) {
        QList<QByteArray> const cells = lines.at(i).split(',');
        QCOMPARE(cells.size(), columns);
        bool ok = false;
        long long const v = cells.at(1).toLongLong(&ok); // sample number of the reference device
        QVERIFY2(ok, lines.at(i).constData());
        if (last >= 0)
            QCOMPARE(v, last + 1); // no row lost, none twice
        last = v;
        QVERIFY(!cells.at(11).isEmpty());
    }
}

// The milliseconds of a stamp are their number without leading zeros:
// 660 ms is "660", never "66" (which would read as earlier than ":7").
void TestMonitorRecording::record_stamps_data()
{
    QTest::addColumn<int>("ms");
    for (int ms : {0, 5, 70, 660, 700, 999})
        QTest::addRow("%d ms", ms) << ms;
}

void TestMonitorRecording::record_stamps()
{
    QFETCH(int, ms);
    WorkDir work;
    Seams seams;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    // A whole number of seconds after the clock's start, plus the
    // milliseconds and a part of a millisecond that the stamp drops.
    qint64 const at = (bench.clock.nsecsElapsed() / 1000000000LL + 100) * 1000000000LL + qint64(ms) * 1000000 + 999999;
    feed(a->control_data, a->control_data.position, {at}, {1.0f});
    page.record_start();
    page.recorder().timer()->stop();
    page.recorder().tick();
    QStringList const lines = read_lines(page.recorder().files().at(0));
    QCOMPARE(lines.size(), 2);
    QDateTime const wall = record_epoch.addSecs(at / 1000000000LL);
    QCOMPARE(lines.at(1).section(QLatin1Char(','), 0, 0),
             wall.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss:")) + QString::number(ms));
    QCOMPARE(page.recorder().stamp(at), lines.at(1).section(QLatin1Char(','), 0, 0));
    seams.chosen = page.recorder().files().at(0);
    page.record_stop();
}

// The device list is cleared and searched again during a recording: the
// address gets a new actuator thread whose buffer starts empty. Rows resume
// with its first sample, the time without an actuator has no rows, and a
// toast says so.
void TestMonitorRecording::record_after_clear_and_search()
{
    WorkDir work;
    Seams seams;
    MonitorBench bench;
    QString const ip = QStringLiteral("127.0.21.10");
    ActuatorThread* a = bench.add_device(ip);
    Monitor& page = bench.open();
    page.add_(ip, 0);
    qint64 const base = bench.clock.nsecsElapsed() + 1000000000LL;
    for (int k = 0; k < 300; ++k)
        a->control_data.add_timedata_rt(float(k), base + qint64(k) * 2000000, a->control_data.position);
    page.record_start();
    page.recorder().timer()->stop();
    page.recorder().tick();
    QCOMPARE(read_lines(page.recorder().files().at(0)).size(), 1 + 300);
    int const toasts_before = bench.toasts().size();

    bench.registry.clear_dev_item();
    page.recorder().tick(); // no actuator: no rows, no failure
    QCOMPARE(read_lines(page.recorder().files().at(0)).size(), 1 + 300);
    ActuatorThread* b = bench.add_device(ip);
    QVERIFY(b != nullptr);
    page.refresh(); // the page raises its flags on the new thread
    // The new thread's buffer holds fewer samples than the old one had.
    qint64 const later = base + 5000000000LL;
    for (int k = 0; k < 50; ++k)
        b->control_data.add_timedata_rt(float(1000 + k), later + qint64(k) * 2000000, b->control_data.position);
    page.recorder().tick();
    QStringList const lines = read_lines(page.recorder().files().at(0));
    QCOMPARE(lines.size(), 1 + 300 + 50);
    for (int k = 0; k < 50; ++k) {
        QCOMPARE(lines.at(1 + 300 + k).section(QLatin1Char(','), 0, 0),
                 page.recorder().stamp(later + qint64(k) * 2000000));
        QCOMPARE(lines.at(1 + 300 + k).section(QLatin1Char(','), 1, 1), QString::number(1000 + k));
    }
    QStringList const toasts = bench.toasts().mid(toasts_before);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0), QStringLiteral("警告|参考设备的数据曾中断，这段时间在记录中没有行"));

    // And on from there, once each.
    for (int k = 50; k < 60; ++k)
        b->control_data.add_timedata_rt(float(1000 + k), later + qint64(k) * 2000000, b->control_data.position);
    page.recorder().tick();
    QCOMPARE(read_lines(page.recorder().files().at(0)).size(), 1 + 300 + 60);
    QCOMPARE(bench.toasts().size(), toasts_before + 1);
    seams.chosen = page.recorder().files().at(0);
    page.record_stop();
}

// A write that fails part way (a full disk) leaves only whole rows in the
// file; the rows that did not land are written by a later tick, each once.
void TestMonitorRecording::record_failed_write_data()
{
    QTest::addColumn<double>("part");   // share of the tick's bytes that lands
    QTest::addColumn<bool>("reported"); // the write reports the bytes, or fails with -1
    QTest::addRow("nothing lands, -1") << 0.0 << false;
    // The rows of a tick are all as long: half of them would end on a row's end.
    QTest::addRow("a broken row lands, -1") << 0.505 << false;
    QTest::addRow("a broken row lands, short count") << 0.505 << true;
    QTest::addRow("all but the last byte, short count") << -1.0 << true;
}

void TestMonitorRecording::record_failed_write()
{
    QFETCH(double, part);
    QFETCH(bool, reported);
    WorkDir work;
    Seams seams;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    page.add_(QStringLiteral("127.0.21.10"), 1);
    CD& d = a->control_data;
    qint64 const base = bench.clock.nsecsElapsed() + 1000000000LL;
    int fed = 0;
    auto feed_rows = [&](int n) {
        for (int k = 0; k < n; ++k, ++fed) {
            d.add_timedata_rt(float(fed), base + qint64(fed) * 2000000, d.position);
            d.add_timedata_rt(float(-fed), base + qint64(fed) * 2000000, d.velocity);
        }
    };
    feed_rows(100);
    page.record_start();
    page.recorder().timer()->stop();
    page.recorder().tick();
    feed_rows(100);
    bool fail_next = true;
    Recorder::write_seam = [&](QFile& file, QByteArray const& bytes) -> qint64 {
        if (!fail_next)
            return file.write(bytes);
        fail_next = false;
        qint64 const n = part < 0 ? bytes.size() - 1 : qint64(double(bytes.size()) * part);
        qint64 const landed = file.write(bytes.left(int(n)));
        return reported ? landed : -1;
    };
    page.recorder().tick();
    QCOMPARE(bench.toasts().takeLast(), QStringLiteral("警告|保存失败"));
    // Only whole rows now.
    QFile file(page.recorder().files().at(0));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray const now = file.readAll();
    file.close();
    QVERIFY(now.endsWith('\n'));
    feed_rows(100);
    page.recorder().tick();
    Recorder::write_seam = [](QFile& f, QByteArray const& bytes) { return f.write(bytes); };
    seams.chosen = page.recorder().files().at(0);
    page.record_stop();

    QStringList const lines = read_lines(page.recorder().files().at(0));
    QCOMPARE(lines.size(), 1 + 300);
    for (int k = 0; k < 300; ++k) {
        QStringList const cells = lines.at(1 + k).split(QLatin1Char(','));
        QCOMPARE(cells.size(), 11);
        QCOMPARE(cells.at(0), page.recorder().stamp(base + qint64(k) * 2000000));
        QCOMPARE(cells.at(1), QString::number(k));
        QCOMPARE(cells.at(2), QString::number(-k));
    }
}

// The stop copies the recording's set of files (name.csv, name(1).csv, ...)
// under the name chosen; the save dialog asked about the chosen file alone.
// Any other file the copy would replace, or that would read as the copy's
// continuation (an earlier recording's name(n).csv), and the copy's own name
// when the name typed lacks ".csv" ("data", "data.txt": the copy is
// data.csv), is asked about in one question, "否" its default: replaced, the
// whole set is the recording's own and the earlier set's other files are
// gone; not replaced, nothing is written and the recording goes on, as when
// the dialog is cancelled. Judged by the folder's files and their bytes; the
// controls (a free name, the chosen file itself) ask nothing.
void TestMonitorRecording::record_copy_whole_set_data()
{
    QTest::addColumn<int>("files");          // the recording's files
    QTest::addColumn<QStringList>("before"); // in the chosen folder, each a file of its own
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("asked"); // the question's names, empty: none asked
    QTest::addColumn<bool>("replace");
    QTest::addRow("3 files, free name") << 3 << QStringList{} << "run.csv" << QStringList{} << true;
    QTest::addRow("3 files over run.csv alone") << 3 << QStringList{"run.csv"} << "run.csv" << QStringList{} << true;
    QTest::addRow("3 files over run.csv, run(1).csv, run(3).csv, replaced")
        << 3 << QStringList{"run.csv", "run(1).csv", "run(3).csv"} << "run.csv"
        << QStringList{"run(1).csv", "run(3).csv"} << true;
    QTest::addRow("3 files over run.csv, run(1).csv, run(3).csv, kept")
        << 3 << QStringList{"run.csv", "run(1).csv", "run(3).csv"} << "run.csv"
        << QStringList{"run(1).csv", "run(3).csv"} << false;
    QTest::addRow("1 file over an earlier set of 3, replaced")
        << 1 << QStringList{"run.csv", "run(1).csv", "run(2).csv"} << "run.csv"
        << QStringList{"run(1).csv", "run(2).csv"} << true;
    QTest::addRow("1 file over an earlier set of 3, kept")
        << 1 << QStringList{"run.csv", "run(1).csv", "run(2).csv"} << "run.csv"
        << QStringList{"run(1).csv", "run(2).csv"} << false;
    QTest::addRow("\"data\" where data.csv is, replaced")
        << 1 << QStringList{"data.csv"} << "data" << QStringList{"data.csv"} << true;
    QTest::addRow("\"data\" where data.csv is, kept")
        << 1 << QStringList{"data.csv"} << "data" << QStringList{"data.csv"} << false;
    QTest::addRow("\"data.txt\" where data.csv is, kept")
        << 1 << QStringList{"data.csv"} << "data.txt" << QStringList{"data.csv"} << false;
    QTest::addRow("\"data.csv\" where data.csv is")
        << 1 << QStringList{"data.csv"} << "data.csv" << QStringList{} << true;
    QTest::addRow("\"data\", free name") << 1 << QStringList{} << "data" << QStringList{} << true;
}

void TestMonitorRecording::record_copy_whole_set()
{
    QFETCH(int, files);
    QFETCH(QStringList, before);
    QFETCH(QString, typed);
    QFETCH(QStringList, asked);
    QFETCH(bool, replace);
    WorkDir work;
    Seams seams;
    seams.replace = replace;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    // A file of ten rows at most, so that a few ticks make three.
    struct RowLimit
    {
        int const old = Recorder::rows_per_file;
        RowLimit() { Recorder::rows_per_file = 9; }
        ~RowLimit() { Recorder::rows_per_file = old; }
    } const row_limit;
    CD& d = a->control_data;
    qint64 const base = bench.clock.nsecsElapsed() + 1000000000LL;
    int k = 0;
    for (int f = 0; f < files; ++f) {
        for (int end = k + 10; k < end; ++k)
            d.add_timedata_rt(float(k), base + qint64(k) * 2000000, d.position);
        if (f == 0) {
            page.record_start();
            page.recorder().timer()->stop();
        }
        page.recorder().tick();
    }
    QCOMPARE(page.recorder().files().size(), files);
    QDir const out(work.dir.path() + QStringLiteral("/out"));
    QVERIFY(QDir().mkpath(out.path()));
    for (QString const& name : before) {
        QFile f(out.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("someone's " + name.toUtf8() + '\n');
    }
    seams.chosen = out.filePath(typed);
    int const toasts_before = bench.toasts().size();
    page.record_stop();
    QStringList const toasts = bench.toasts().mid(toasts_before);
    if (asked.isEmpty()) {
        QCOMPARE(seams.questions, QStringList{});
    } else {
        QCOMPARE(seams.questions,
                 QStringList{QStringLiteral("%1 已存在。替换将删除这些文件，再写入本次记录。是否替换？")
                                 .arg(asked.join(QStringLiteral("、")))});
        QCOMPARE(seams.question_defaults, QStringList{QStringLiteral("&No")});
    }
    QString const base_name = QFileInfo(typed).completeBaseName();
    auto const copy_name = [&](int j) {
        return base_name + (j == 0 ? QString() : QStringLiteral("(%1)").arg(j)) + QStringLiteral(".csv");
    };
    QStringList expected_files;
    if (!asked.isEmpty() && !replace) {
        // Nothing written; the recording goes on until a name is chosen.
        QCOMPARE(toasts, QStringList{QStringLiteral("警告|继续保存")});
        QVERIFY(page.is_recording());
        for (QString const& name : before)
            QCOMPARE(read_lines(out.filePath(name)), QStringList{QStringLiteral("someone's ") + name});
        expected_files = before;
    } else {
        QVERIFY(!page.is_recording());
        QStringList saved;
        for (int j = 0; j < files; ++j) {
            saved << copy_name(j) + QStringLiteral("|数据保存成功");
            QCOMPARE(read_lines(out.filePath(copy_name(j))), read_lines(page.recorder().files().at(j)));
            expected_files << copy_name(j);
        }
        QCOMPARE(toasts, saved);
        // The earlier files other than those the copy wrote: gone when the
        // question named them, else never touched.
        for (QString const& name : before) {
            if (!expected_files.contains(name) && !asked.contains(name))
                expected_files << name;
        }
    }
    if (typed.endsWith(QLatin1String(".txt")))
        QVERIFY(!QFileInfo::exists(out.filePath(typed)));
    std::sort(expected_files.begin(), expected_files.end());
    QCOMPARE(out.entryList(QDir::Files, QDir::Name), expected_files);
    if (page.is_recording()) {
        seams.chosen = page.recorder().files().value(0);
        page.record_stop();
        QVERIFY(!page.is_recording());
    }
}

// The copy under the chosen name replaces a file of that name only once it
// is whole: where it cannot be made (a full disk, a read-only folder, a
// filesystem of the test's own), the earlier file keeps its bytes, nothing
// half-written is left beside it, the toast says the save failed and the
// last one where the recording stays, never that it was saved (with empty
// cells too, which the last toast tells). The control, in the same run:
// with room, the copy replaces the file.
void TestMonitorRecording::record_copy_replaces_only_when_whole_data()
{
    QTest::addColumn<int>("kib");
    QTest::addColumn<bool>("read_only");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("empty_cells"); // a second device that sent nothing near the rows
    QTest::addRow("room") << 256 << false << true << false;
    QTest::addRow("full disk") << 8 << false << false << false;
    QTest::addRow("read-only folder") << 256 << true << false << false;
    QTest::addRow("room, empty cells") << 256 << false << true << true;
    QTest::addRow("full disk, empty cells") << 8 << false << false << true;
    QTest::addRow("read-only folder, empty cells") << 256 << true << false << true;
}

void TestMonitorRecording::record_copy_replaces_only_when_whole()
{
    QFETCH(int, kib);
    QFETCH(bool, read_only);
    QFETCH(bool, saved);
    QFETCH(bool, empty_cells);
    SmallDisk disk;
    if (!disk.mount(kib))
        QSKIP(qPrintable(disk.why));
    const QByteArray older = "an earlier recording the user kept\n";
    const QString chosen = disk.file_path(QStringLiteral("run.csv"));
    {
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(older), qint64(older.size()));
    }
    if (read_only)
        QVERIFY2(disk.make_read_only(), qPrintable(disk.why));

    WorkDir work;
    Seams seams;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    CD& d = a->control_data;
    qint64 const base = bench.clock.nsecsElapsed() + 1000000000LL;
    if (empty_cells) {
        // Its one sample a minute after the rows: silent where they are.
        ActuatorThread* b = bench.add_device(QStringLiteral("127.0.21.11"));
        page.add_(QStringLiteral("127.0.21.11"), 0);
        b->control_data.add_timedata_rt(1.0f, base + 60000000000LL, b->control_data.position);
    }
    // Far more rows than the small disk holds.
    for (int k = 0; k < 2000; ++k)
        d.add_timedata_rt(float(k), base + qint64(k) * 2000000, d.position);
    page.record_start();
    page.recorder().timer()->stop();
    do
        page.recorder().tick();
    while (page.recorder().timer()->interval() == 0);
    QVERIFY(QFileInfo(page.recorder().files().at(0)).size() > 64 * 1024);
    seams.chosen = chosen;
    int const before = bench.toasts().size();
    page.record_stop();
    QVERIFY(!page.is_recording());
    QStringList expected;
    if (empty_cells) // its stretch ends with the rows: a second or more has a toast of its own
        expected << QStringLiteral("警告|127.0.21.11 有 4.0 秒没有数据，记录中这段时间它的单元格为空");
    expected << (saved ? QStringLiteral("run.csv|数据保存成功") : QStringLiteral("run.csv|保存失败"));
    QString const cells = QStringLiteral("以下执行器在记录中有空单元格：127.0.21.11 共 4.0 秒");
    if (!saved)
        expected << kept_in(page.recorder().files().at(0)) + (empty_cells ? QStringLiteral("；") + cells : QString());
    else if (empty_cells)
        expected << QStringLiteral("数据保存|已保存，但") + cells;
    QCOMPARE(bench.toasts().mid(before), expected);
    QCOMPARE(read_file(chosen), saved ? read_file(page.recorder().files().at(0)) : older);
    QCOMPARE(QDir(QFileInfo(chosen).path()).entryList(QDir::Files), QStringList{QStringLiteral("run.csv")});
}

// The stop's last write waits for a reference buffer that its producer
// holds, instead of losing the rows that came since the last tick.
void TestMonitorRecording::record_stop_waits_for_buffer()
{
    WorkDir work;
    Seams seams;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    CD& d = a->control_data;
    qint64 const base = bench.clock.nsecsElapsed() + 1000000000LL;
    for (int k = 0; k < 10; ++k)
        d.add_timedata_rt(float(k), base + qint64(k) * 2000000, d.position);
    page.record_start();
    page.recorder().timer()->stop();
    page.recorder().tick();
    for (int k = 10; k < 20; ++k)
        d.add_timedata_rt(float(k), base + qint64(k) * 2000000, d.position);

    std::atomic<bool> held{false};
    std::atomic<bool> stopping{false};
    std::thread producer([&] {
        d.position.lock.lockForWrite();
        held = true;
        while (!stopping)
            std::this_thread::yield();
        // Still held while the stop begins its write.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        d.position.lock.unlock();
    });
    while (!held)
        std::this_thread::yield();
    seams.chosen = page.recorder().files().at(0);
    stopping = true;
    page.record_stop();
    producer.join();
    QVERIFY(!page.is_recording());
    QStringList const lines = read_lines(page.recorder().files().at(0));
    QCOMPARE(lines.size(), 1 + 20);
    QCOMPARE(lines.at(20).section(QLatin1Char(','), 1, 1), QStringLiteral("19"));
}

// The disk is full when the recording stops: the stop waits for it as it
// waits for late samples, and the rows land when it has room again in time;
// a disk that stays full does not hold the stop for longer, its failure is
// told once, and the last toast says how long of rows the file lacks (the
// time from its last row to the last sample fed), never "成功" alone.
void TestMonitorRecording::record_stop_on_full_disk_data()
{
    QTest::addColumn<bool>("recovers");
    QTest::addRow("room again") << true;
    QTest::addRow("stays full") << false;
}

void TestMonitorRecording::record_stop_on_full_disk()
{
    QFETCH(bool, recovers);
    WorkDir work;
    Disk disk;
    Bench bench;
    Monitor& page = *bench.page;
    KeepInPlace keep(page);
    qint64 const base = bench.clock.nsecsElapsed() + 1000000000LL;
    int k = 0;
    for (; k < 100; ++k)
        bench.feed(base, k);
    page.record_start();
    page.recorder().timer()->stop();
    page.recorder().tick();
    QCOMPARE(read_lines(page.recorder().files().at(0)).size(), 1 + 100);
    int const toasts_before = bench.toasts().size();
    disk.full = true;
    for (; k < 200; ++k)
        bench.feed(base, k);
    page.record_stop();
    QVERIFY(page.is_recording());
    if (recovers) {
        QTest::qWait(300);
        disk.full = false;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!page.is_recording(), int(Recorder::late_bound_ns / 1000000) + 5000);
    QStringList const toasts = bench.toasts().mid(toasts_before);
    Recording const file = read_recording(page.recorder().files().at(0), base);
    QVERIFY2(file.wrong.isEmpty(), qPrintable(file.wrong));
    QCOMPARE(file.samples.size(), recovers ? 200 : 100);
    QCOMPARE(toasts.count(QStringLiteral("警告|保存失败")), 1);
    if (recovers) {
        QCOMPARE(toasts.constLast(), QStringLiteral("数据保存|成功"));
        return;
    }
    double const hole_s = double(qint64(199 - file.samples.constLast()) * sample_ns) / 1e9;
    QCOMPARE(toasts.constLast(),
             QStringLiteral("数据保存|已保存，但%1 秒的行因写入失败未能保存").arg(QString::number(hole_s, 'f', 3)));
}

// A slow quantity (a temperature polled once a second) is written as the
// sample nearest to the row only once that can be told: a row waits for a
// sample at or after its time from every recorded buffer; one that sends
// nothing more may be late, so it is waited for, but no longer than the
// wait bound. A silent device's lone sample, beyond the bound of silence
// before the rows (ten of its temperature polls), stands for none of them.
void TestMonitorRecording::record_judges_cells_late()
{
    WorkDir work;
    Seams seams;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    ActuatorThread* b = bench.add_device(QStringLiteral("127.0.21.11"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0); // the reference
    page.add_(QStringLiteral("127.0.21.10"), 4); // MOS temperature, slow
    page.add_(QStringLiteral("127.0.21.11"), 4); // silent
    CD& d = a->control_data;
    CD& e = b->control_data;
    qint64 const now = bench.clock.nsecsElapsed();
    qint64 const base = now + 1000000000LL;
    e.add_timedata_rt(20.0f, now - 12000000000LL, e.mos_temperature);
    QVector<qint64> temperature_times{base};
    QVector<float> temperatures{30.0f};
    d.add_timedata_rt(30.0f, base, d.mos_temperature);
    // Positions every 100 ms up to 900 ms: rows after `base` cannot yet
    // tell whether 30 at `base` is their nearest temperature.
    for (int k = 0; k < 10; ++k)
        d.add_timedata_rt(float(k), base + qint64(k) * 100000000, d.position);
    page.record_start();
    page.recorder().timer()->stop();
    page.recorder().tick();
    QStringList lines = read_lines(page.recorder().files().at(0));
    QCOMPARE(lines.size(), 1); // .11 may be late

    // The next temperature comes; .11 still sends nothing, and may still
    // be late: no row is written before the wait bound.
    temperature_times << base + 1000000000LL;
    temperatures << 31.0f;
    d.add_timedata_rt(31.0f, base + 1000000000LL, d.mos_temperature);
    for (int k = 10; k < 16; ++k)
        d.add_timedata_rt(float(k), base + qint64(k) * 100000000, d.position);
    page.recorder().tick();
    QCOMPARE(read_lines(page.recorder().files().at(0)).size(), 1);
    // Past the wait bound, the rows are judged by what came.
    QTRY_VERIFY_WITH_TIMEOUT((page.recorder().tick(), read_lines(page.recorder().files().at(0)).size() >= 1 + 11),
                             int((base + Recorder::late_bound_ns - now) / 1000000) + 10000);

    seams.chosen = page.recorder().files().at(0);
    page.record_stop(); // the rest once they have been waited for
    QTRY_VERIFY_WITH_TIMEOUT(!page.is_recording(), int(Recorder::late_bound_ns / 1000000) + 10000);
    lines = read_lines(page.recorder().files().at(0));
    QCOMPARE(lines.size(), 1 + 16);
    for (int k = 0; k < 16; ++k) {
        QStringList const cells = lines.at(1 + k).split(QLatin1Char(','));
        qint64 const t = base + qint64(k) * 100000000;
        // Nearest temperature; equal distances take the later one.
        int nearest = 0;
        for (int i = 1; i < temperature_times.size(); ++i) {
            if (std::llabs(temperature_times.at(i) - t) <= std::llabs(temperature_times.at(nearest) - t))
                nearest = i;
        }
        QCOMPARE(cells.at(1), QString::number(k));
        QCOMPARE(cells.at(5), QString::number(double(temperatures.at(nearest)), 'g', 6));
        QCOMPARE(cells.at(10 + 5), QString());
    }
}

// The page (or the program) closes during a recording: the rows due are
// written, each of its own sample; a stop that was waiting for late
// samples makes its copy under the chosen name, with the samples that came
// after the stop. Without a stop the recording stays in wave_data/.
void TestMonitorRecording::record_closed_data()
{
    QTest::addColumn<bool>("stop_waiting");
    QTest::addRow("closed while the stop waits") << true;
    QTest::addRow("closed while recording") << false;
}

void TestMonitorRecording::record_closed()
{
    QFETCH(bool, stop_waiting);
    WorkDir work;
    Seams seams;
    Bench bench;
    Monitor& page = *bench.page;
    CD& d = bench.device->control_data;
    qint64 const base = bench.clock.nsecsElapsed() + 1000000000LL;
    int k = 0;
    for (; k < 100; ++k)
        bench.feed(base, k, sample_ns, true);
    page.record_start();
    QVERIFY(page.is_recording());
    page.recorder().timer()->stop();
    page.recorder().tick();
    // 50 more positions; their velocities are late.
    for (; k < 150; ++k)
        d.add_timedata_rt(float(k), base + qint64(k) * sample_ns, d.position);
    QString const chosen = QDir(work.dir.path()).filePath(QStringLiteral("run.csv"));
    if (stop_waiting) {
        seams.chosen = chosen;
        page.record_stop();
        QVERIFY(page.is_recording()); // waits for the velocities
    }
    QString const first = page.recorder().files().value(0);
    // The velocities come before anything has written those rows (no turn
    // of the event loop since); the close writes them.
    for (int j = 100; j < 150; ++j)
        d.add_timedata_rt(float(-j), base + qint64(j) * sample_ns, d.velocity);
    bench.page.reset(); // the page closes

    // The rows due at the close, each of its own sample, in the file;
    // copied under the chosen name when the stop had one.
    Recording const kept = read_recording(first, base);
    QVERIFY2(kept.wrong.isEmpty(), qPrintable(kept.wrong));
    QCOMPARE(kept.samples.size(), 150);
    QCOMPARE(kept.samples.constLast(), 149);
    QCOMPARE(QFileInfo::exists(chosen), stop_waiting);
    if (stop_waiting)
        QCOMPARE(read_lines(chosen), read_lines(first));
}

// The toasts of a stop whose recording had empty cells, in Chinese and
// English, as the tool shows them (its 200 x 70 slot), for
// tests/screenshots.sh.
void TestMonitorRecording::screenshots()
{
    QByteArray const out_dir = qgetenv("ORX_SCREENSHOT_DIR");
    if (out_dir.isEmpty())
        QSKIP("ORX_SCREENSHOT_DIR not set (tests/screenshots.sh)");
    QDir().mkpath(QString::fromLocal8Bit(out_dir));
    QDir const out(QString::fromLocal8Bit(out_dir));
    for (bool in_english : {false, true}) {
        Language const language(in_english);
        QVERIFY(language.ok());
        WorkDir work;
        Seams seams;
        MonitorBench bench;
        bench.notify.setNotifyWndSize(200, 70);
        QStringList const ips{QStringLiteral("127.0.21.10"), QStringLiteral("127.0.21.11"),
                              QStringLiteral("127.0.21.12")};
        for (QString const& ip : ips)
            bench.add_device(ip);
        Monitor& page = bench.open();
        for (QString const& ip : ips)
            page.add_(ip, 0);
        qint64 const base = bench.clock.nsecsElapsed() + 1000000000LL;
        // .11 silent for 1.5 s, .12 for 0.4 s.
        for (int k = 0; k < 1500; ++k) {
            qint64 const t = base + qint64(k) * 2000000;
            for (int i = 0; i < ips.size(); ++i) {
                bool const quiet = (i == 1 && k >= 200 && k < 950) || (i == 2 && k >= 300 && k < 500);
                if (!quiet) {
                    CD& d = bench.thread(ips.at(i))->control_data;
                    d.add_timedata_rt(float(k), t, d.position);
                }
            }
        }
        page.record_start();
        QVERIFY(page.is_recording());
        seams.chosen = page.recorder().files().value(0);
        page.record_stop();
        QVERIFY(!page.is_recording());
        QTest::qWait(300);
        int n = 0;
        for (NotifyWindow* toast : bench.notify.shownToasts()) {
            QVERIFY(toast->grab().save(
                out.filePath(QStringLiteral("record_toast_%1_%2.png").arg(in_english ? "en" : "zh").arg(++n))));
        }
        QVERIFY(n >= 2);

        // The stop's question before the copy replaces an earlier set of
        // three under the chosen name.
        page.record_start();
        QVERIFY(page.is_recording());
        QDir const chosen_dir(work.dir.path());
        for (QString const& name :
             {QStringLiteral("run.csv"), QStringLiteral("run(1).csv"), QStringLiteral("run(2).csv")}) {
            QFile f(chosen_dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        seams.chosen = chosen_dir.filePath(QStringLiteral("run.csv"));
        bool shot = false;
        Monitor::question_seam = [&](QMessageBox& box) {
            box.show();
            QTest::qWait(300);
            shot = box.grab().save(
                out.filePath(QStringLiteral("record_question_%1.png").arg(in_english ? "en" : "zh")));
            box.button(QMessageBox::No)->click();
        };
        page.record_stop();
        QVERIFY(shot);
        QVERIFY(page.is_recording());
        seams.chosen = page.recorder().files().value(0);
        page.record_stop();
        QVERIFY(!page.is_recording());
    }
}

namespace {

int record_child(int argc, char** argv)
{
    QApplication app(argc, argv);
    init_shell_resources();
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.20"));
    ActuatorThread* b = bench.add_device(QStringLiteral("127.0.21.21"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.20"), 0);
    page.add_(QStringLiteral("127.0.21.21"), 0);
    std::atomic<bool> stop{false};
    QElapsedTimer& clock = bench.clock;
    // The producer: sample number k at 2 ms steps, for both devices.
    std::thread producer([&] {
        long long k = 0;
        while (!stop.load()) {
            qint64 const now = clock.nsecsElapsed();
            a->control_data.add_timedata_rt(float(k), now, a->control_data.position);
            b->control_data.add_timedata_rt(float(k), now, b->control_data.position);
            ++k;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // A recording starts at a sample: wait for the producer's first ones in
    // both buffers (a busy machine may start its thread late).
    auto const has_samples = [](ActuatorThread* t) {
        QReadLocker locker(&t->control_data.position.lock);
        return !t->control_data.position.levels[0].isEmpty();
    };
    QElapsedTimer started;
    started.start();
    while (!(has_samples(a) && has_samples(b)) && started.elapsed() < 30000)
        QThread::msleep(2);
    page.refresh_timer->start();
    page.record_start();
    if (!page.is_recording()) {
        stop = true;
        producer.join();
        return 3;
    }
    QFileInfo const info(page.recorder().files().at(0));
    QTextStream out(stdout);
    out << "file " << QDir::current().relativeFilePath(info.absoluteFilePath()) << '\n';
    out.flush();
    QObject::connect(page.recorder().timer(), &QTimer::timeout, &page, [&] {
        out << "size " << QFileInfo(page.recorder().files().constLast()).size() << '\n';
        out.flush();
    });
    int const status = app.exec();
    stop = true;
    producer.join();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && qstrcmp(argv[1], "--record-child") == 0)
        return record_child(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestMonitorRecording test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monitor_recording.moc"
