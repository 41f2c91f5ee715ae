// A recording's files belong to the copy of the tool that makes them: the
// file (or its folder) deleted during the recording, by hand or by another
// copy's start-up clear, loses no row, and no toast calls a file saved or
// names it as where the recording is unless it is there, whole; where
// nothing is left, that is said with the recording's length. Two copies
// recording in one folder in the same minute never share a file, even when
// the first one's file was deleted: the second copy is this program again
// (--copy-child), a process of its own.
//
// Devices of this program are 127.0.28.x; their actuator threads never run,
// and the test (or its child) is the only producer of their samples.
#include "monitor_fixture.h"

#include <QFileDialog>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr qint64 sample_ns = 2000000;
const QString parent_ip = QStringLiteral("127.0.28.10");
const QString child_ip = QStringLiteral("127.0.28.20");

// The data rows of a recording file: the reference cell of each, and the
// header; `wrong` names the first line that is not a row of the header's
// width.
struct Rows
{
    QString header;
    QVector<double> values;
    QString wrong;
};

Rows read_rows(QString const& path)
{
    Rows out;
    QStringList const lines = read_lines(path);
    if (lines.isEmpty()) {
        out.wrong = QStringLiteral("no file or no header: ") + path;
        return out;
    }
    out.header = lines.at(0);
    int const columns = out.header.count(QLatin1Char(',')) + 1;
    for (int i = 1; i < lines.size(); ++i) {
        QStringList const cells = lines.at(i).split(QLatin1Char(','));
        bool ok = false;
        double const v = cells.value(1).toDouble(&ok);
        if ((cells.size() != columns || !ok) && out.wrong.isEmpty())
            out.wrong = QStringLiteral("line %1: %2").arg(i + 1).arg(lines.at(i));
        out.values << v;
    }
    return out;
}

// Sends as an actuator does, from a thread of its own: its position every
// 2 ms, stamped now, numbered from `first` on.
class Feeder
{
public:
    Feeder(QElapsedTimer& clock, ActuatorThread* thread, double first)
    {
        worker = std::thread([this, &clock, thread, first] {
            double k = first;
            while (!ending) {
                CD& d = thread->control_data;
                d.add_timedata_rt(float(k), clock.nsecsElapsed(), d.position);
                k += 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~Feeder() { end(); }
    void end()
    {
        ending = true;
        if (worker.joinable())
            worker.join();
    }

private:
    std::atomic<bool> ending{false};
    std::thread worker;
};

bool has_samples(ActuatorThread* t)
{
    QReadLocker locker(&t->control_data.position.lock);
    return !t->control_data.position.levels[0].isEmpty();
}

// Not within the last seconds of a minute: recordings started from now on
// for a few seconds are named for the same minute.
void wait_for_room_in_the_minute(int seconds)
{
    while (QTime::currentTime().second() > 59 - seconds)
        QTest::qWait(200);
}

} // namespace

class TestMonitorRecordingFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_shell_resources(); }
    void removed_during_recording_data();
    void removed_during_recording();
    void two_copies_one_folder();
};

// 900 rows, the file (or its folder) deleted after the first 300. The
// copy, or the file where the recording stays, holds the header and every
// row, each once and in order; a warning names the file as it is deleted;
// no later toast names it as where the recording is unless it is there
// whole, and where nothing is left the last toast says so with the
// recording's length. The stop ends at once (a deleted folder held it for
// the 5 s bound of a failing disk). The control: nothing deleted.
void TestMonitorRecordingFiles::removed_during_recording_data()
{
    QTest::addColumn<QString>("removed"); // "", "file", "folder", "folder blocked" (a file in its place)
    QTest::addColumn<QString>("ending");  // "copy", "own name", "close", "copy fails"
    QTest::addRow("nothing removed, copied") << ""
                                             << "copy";
    QTest::addRow("file removed, copied") << "file"
                                          << "copy";
    QTest::addRow("folder removed, copied") << "folder"
                                            << "copy";
    QTest::addRow("file removed, saved under its own name") << "file"
                                                            << "own name";
    QTest::addRow("file removed, closed") << "file"
                                          << "close";
    QTest::addRow("folder removed, closed") << "folder"
                                            << "close";
    QTest::addRow("file removed, copy fails") << "file"
                                              << "copy fails";
    QTest::addRow("folder blocked, copy fails") << "folder blocked"
                                                << "copy fails";
    QTest::addRow("folder blocked, closed") << "folder blocked"
                                            << "close";
}

void TestMonitorRecordingFiles::removed_during_recording()
{
    QFETCH(QString, removed);
    QFETCH(QString, ending);
    WorkDir work;
    Seams seams;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(parent_ip);
    Monitor& page = bench.open();
    page.add_(parent_ip, 0);
    CD& d = a->control_data;
    qint64 const base = bench.clock.nsecsElapsed() + 1000000000LL;
    auto const feed = [&](int from, int to) {
        for (int k = from; k < to; ++k)
            d.add_timedata_rt(float(k), base + qint64(k) * sample_ns, d.position);
    };
    feed(0, 300);
    page.record_start();
    QVERIFY(page.is_recording());
    page.recorder().timer()->stop();
    page.recorder().tick();
    QString const first = QFileInfo(page.recorder().files().at(0)).absoluteFilePath();
    QString const native = QDir::toNativeSeparators(first);
    QCOMPARE(read_rows(first).values.size(), 300);
    int const toasts_before = bench.toasts().size();
    if (removed == QLatin1String("file")) {
        QVERIFY(QFile::remove(first));
    } else if (!removed.isEmpty()) {
        QVERIFY(QDir(QStringLiteral("wave_data")).removeRecursively());
        if (removed == QLatin1String("folder blocked")) {
            // A file where the folder was: nothing can be written there again.
            QFile blocker(QStringLiteral("wave_data"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
    }
    feed(300, 600);
    page.recorder().tick();
    feed(600, 900);
    QString const copy = QDir(work.dir.path()).filePath(QStringLiteral("out/run.csv"));
    QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
    QElapsedTimer stopping;
    stopping.start();
    // The page shows nothing once it closes: what the recorder says then
    // is heard here.
    QStringList closing;
    QObject hearing;
    connect(&page.recorder(), &Recorder::warning, &hearing,
            [&closing](QString const& body) { closing << QStringLiteral("警告|") + body; });
    if (ending == QLatin1String("close")) {
        bench.page.reset();
    } else {
        seams.chosen = ending == QLatin1String("copy") ? copy
                       : ending == QLatin1String("own name")
                           ? first
                           : QDir(work.dir.path()).filePath(QStringLiteral("nowhere/run.csv"));
        page.record_stop();
        QVERIFY(!page.is_recording());
    }
    qint64 const stop_ms = stopping.elapsed();
    QStringList toasts = bench.toasts().mid(toasts_before);
    if (ending == QLatin1String("close"))
        toasts << closing;
    qInfo().noquote() << QStringLiteral("the stop took %1 ms; told:").arg(stop_ms) << toasts.join(QLatin1Char('\n'));
    QVERIFY2(stop_ms < 1000, qPrintable(QString::number(stop_ms)));

    QStringList expected;
    if (!removed.isEmpty())
        expected << QStringLiteral("警告|%1 在记录中被删除，记录照常进行，结束保存时全部数据写入所选文件").arg(native);
    // Where the whole recording is at the end.
    QString whole;
    bool const blocked = removed == QLatin1String("folder blocked");
    if (ending == QLatin1String("copy")) {
        expected << QStringLiteral("run.csv|数据保存成功");
        whole = copy;
    } else if (ending == QLatin1String("own name")) {
        expected << QFileInfo(first).fileName() + QStringLiteral("|数据保存成功");
        whole = first;
    } else if (ending == QLatin1String("close")) {
        if (blocked) {
            expected << QStringLiteral("警告|记录未结束时已关闭；记录文件已被删除，1.8 秒的数据没有保存");
        } else {
            expected << QStringLiteral("警告|记录未结束时已关闭，数据保存在 ") + native;
            whole = first;
        }
    } else {
        expected << QStringLiteral("run.csv|保存失败");
        if (blocked) {
            expected << QStringLiteral("数据保存|未能复制到所选位置，记录文件也已被删除：1.8 秒的数据没有保存");
        } else {
            expected << QStringLiteral("数据保存|未能复制到所选位置，记录保存在 ") + native;
            whole = first;
        }
    }
    QCOMPARE(toasts, expected);
    if (whole.isEmpty()) {
        QVERIFY(!QFileInfo::exists(first));
        return;
    }
    Rows const rows = read_rows(whole);
    QVERIFY2(rows.wrong.isEmpty(), qPrintable(rows.wrong));
    QCOMPARE(rows.header.section(QLatin1Char(','), 0, 1), QStringLiteral("time stamp,IP10 Position(deg)"));
    QCOMPARE(rows.values.size(), 900);
    for (int k = 0; k < rows.values.size(); ++k)
        QCOMPARE(rows.values.at(k), double(k));
}

// Two copies record in one folder in the same minute, the first one's file
// deleted before the second starts (as the second's start-up clear did):
// the second takes a name of its own, and each file holds its own rows
// alone, under its own header. While the second records, its file is held
// (the start-up clear leaves it); once it has ended, it is not.
void TestMonitorRecordingFiles::two_copies_one_folder()
{
    WorkDir work;
    Seams seams;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(parent_ip);
    Monitor& page = bench.open();
    page.add_(parent_ip, 0);
    wait_for_room_in_the_minute(15);
    Feeder feeder(bench.clock, a, 100000);
    QTRY_VERIFY(has_samples(a));
    page.record_start();
    QVERIFY(page.is_recording());
    QString const first = QFileInfo(page.recorder().files().at(0)).absoluteFilePath();
    QVERIFY(Recorder::is_held(first));
    QTRY_VERIFY(read_rows(first).values.size() > 0);
    QVERIFY(QFile::remove(first));

    QProcess child;
    child.setWorkingDirectory(work.dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    QString const stop_file = QDir(work.dir.path()).filePath(QStringLiteral("stop-child"));
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--copy-child"), stop_file});
    QVERIFY(child.waitForStarted(5000));
    QByteArray out;
    QString child_file;
    QElapsedTimer waited;
    waited.start();
    while (child_file.isEmpty() && waited.elapsed() < 30000 && child.state() == QProcess::Running) {
        QTest::qWait(20);
        out += child.readAllStandardOutput();
        int const nl = out.indexOf('\n');
        if (out.startsWith("file ") && nl > 0)
            child_file = QDir(work.dir.path()).absoluteFilePath(QString::fromUtf8(out.mid(5, nl - 5)));
    }
    QVERIFY2(!child_file.isEmpty(), child.readAllStandardError().constData());
    qInfo().noquote() << "this copy records in" << QFileInfo(first).fileName() << "(deleted), the other in"
                      << QFileInfo(child_file).fileName();
    QVERIFY(child_file != first);
    QVERIFY(Recorder::is_held(child_file));
    QTest::qWait(1500); // both write
    {
        QFile stop(stop_file);
        QVERIFY(stop.open(QIODevice::WriteOnly));
    }
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(!Recorder::is_held(child_file));

    seams.chosen = QDir(work.dir.path()).filePath(QStringLiteral("mine.csv"));
    page.record_stop();
    QTRY_VERIFY(!page.is_recording());
    feeder.end();
    QStringList const copies{seams.chosen, child_file};
    for (int c = 0; c < 2; ++c) {
        Rows const rows = read_rows(copies.at(c));
        QVERIFY2(rows.wrong.isEmpty(), qPrintable(rows.wrong));
        QString const key = c == 0 ? QStringLiteral("10") : QStringLiteral("20");
        QCOMPARE(rows.header.section(QLatin1Char(','), 1, 1), QStringLiteral("IP%1 Position(deg)").arg(key));
        QCOMPARE(rows.header.count(QLatin1Char(',')), 10);
        QVERIFY(rows.values.size() > 100);
        // Its own numbers, each once and in order: this copy's from 100000
        // on, the other's below.
        for (int r = 0; r < rows.values.size(); ++r) {
            QVERIFY2((rows.values.at(r) >= 100000) == (c == 0),
                     qPrintable(QStringLiteral("%1, row %2: %3").arg(copies.at(c)).arg(r).arg(rows.values.at(r))));
            if (r > 0)
                QCOMPARE(rows.values.at(r), rows.values.at(r - 1) + 1);
        }
    }
}

namespace {

// The second copy: records its own actuator until `stop_file` exists, then
// stops under its file's own name.
int copy_child(int argc, char** argv)
{
    QApplication app(argc, argv);
    init_shell_resources();
    QString const stop_file = QString::fromLocal8Bit(argv[2]);
    Seams seams;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(child_ip);
    Monitor& page = bench.open();
    page.add_(child_ip, 0);
    Feeder feeder(bench.clock, a, 0);
    QElapsedTimer started;
    started.start();
    while (!has_samples(a) && started.elapsed() < 30000)
        QThread::msleep(2);
    page.record_start();
    if (!page.is_recording())
        return 3;
    QTextStream out(stdout);
    out << "file " << QDir::current().relativeFilePath(page.recorder().files().at(0)) << '\n';
    out.flush();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &page, [&] {
        if (!QFileInfo::exists(stop_file) || !page.is_recording() || page.recorder().is_stopping())
            return;
        seams.chosen = page.recorder().files().at(0);
        page.record_stop();
    });
    QObject::connect(&page.recorder(), &Recorder::stopped, &app, [&] { app.quit(); });
    poll.start(20);
    int const status = app.exec();
    feeder.end();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--copy-child") == 0)
        return copy_child(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestMonitorRecordingFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monitor_recording_files.moc"
