// The monitor's recording beside the simulator, as the tool runs it: two
// simulated actuators found by a search, the monitor recording the position
// of each, the first the reference. The simulator is stalled (SIGSTOP) for
// 2 s as a hung machine would be. Rows are the reference's samples, so the
// stall leaves a stretch without rows; the last toast must name it (by the
// row before it in the file) with its length, judged against the stall the
// test made. (That the others' values of such a stretch are told is judged
// by the recorder's own tests, whose actuators stall one at a time.) And
// the recording's folder on a small disk (tmpfs) that fills early and stays
// full to the stop: the last toast says how long of rows the file lacks,
// within a second of the hole between its last row and the stop.
//
// Actuators of this program are 127.0.26.x.
#include "link_sim.h"
#include "monitor_fixture.h"
#include "sim_process.h"
#include "small_disk.h"

#include <csignal>

#include <sys/types.h>

namespace {

const QString reference_ip = QStringLiteral("127.0.26.101");
const QString other_ip = QStringLiteral("127.0.26.102");
const QString discovery_ip = QStringLiteral("127.0.26.250");

// A recording's stamp ("yyyy-MM-ddThh:mm:ss:" and the milliseconds as a
// number) as milliseconds since the epoch; -1 when it is none.
qint64 stamp_ms(QString const& stamp)
{
    int const colon = stamp.lastIndexOf(QLatin1Char(':'));
    QDateTime const at = QDateTime::fromString(stamp.left(colon), QStringLiteral("yyyy-MM-ddThh:mm:ss"));
    bool ok = false;
    int const ms = stamp.mid(colon + 1).toInt(&ok);
    return at.isValid() && ok ? at.toMSecsSinceEpoch() + ms : -1;
}

} // namespace

class TestMonitorRecordingSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_shell_resources(); }
    void reference_stalled();
    void full_disk_to_the_stop();
};

// Two simulated actuators (the reference and another), found by a search,
// each with a row of its position on the monitor page, both answering.
struct SimBench
{
    SimProcess sim;
    QElapsedTimer clock;
    std::unique_ptr<SelectionRig> rig;
    std::unique_ptr<Monitor> page;
    NotifyManager notify;
    QVariantMap success{{QStringLiteral("icon"), QStringLiteral(":img/ok.svg")}};

    bool open()
    {
        if (!sim.start({QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--generations"),
                        QStringLiteral("2,2"), QStringLiteral("--discovery-address"), discovery_ip,
                        QStringLiteral("--first-address"), reference_ip}))
            return false;
        clock.start();
        rig = std::make_unique<SelectionRig>(clock, QHostAddress(discovery_ip));
        wait_clock(clock, 1400);
        if (!rig->search() || rig->registry.get_all_dev_ip().size() != 2)
            return false;
        page = std::make_unique<Monitor>(rig->registry, clock, nullptr);
        page->notify_manager = &notify;
        page->notify_data = &success;
        page->clock_start_time = QDateTime::currentDateTime();
        page->add_(reference_ip, 0);
        page->add_(other_ip, 0);
        page->show();
        // Both polled and answering before the recording starts.
        return QTest::qWaitFor([this] { return has_position(reference_ip) && has_position(other_ip); }, 10000);
    }
    bool has_position(QString const& ip) const
    {
        DevItemManager* entry = rig->registry.get_dev_manager(QHostAddress(ip));
        if (entry == nullptr || entry->thread == nullptr)
            return false;
        QReadLocker const lock(&entry->thread->control_data.position.lock);
        return !entry->thread->control_data.position.levels[0].isEmpty();
    }
    ~SimBench()
    {
        page.reset();
        rig.reset();
    }
};

void TestMonitorRecordingSim::full_disk_to_the_stop()
{
    WorkDir work;
    small_disk::Mounted disk(QDir::current().filePath(QStringLiteral("wave_data")), 8);
    if (!disk.ok)
        QSKIP("no tmpfs in a mount namespace of our own (needs root)");
    Seams seams;
    SimBench bench;
    QVERIFY(bench.open());
    Monitor& page = *bench.page;
    QTemporaryDir out;
    seams.chosen = QDir(out.path()).filePath(QStringLiteral("chosen.csv"));
    page.record_start();
    QVERIFY(page.is_recording());
    QTRY_VERIFY_WITH_TIMEOUT(toast_texts(bench.notify).contains(QStringLiteral("警告|保存失败")), 20000);
    QTest::qWait(3000);
    QString const stopped_at = page.recorder().stamp(bench.clock.nsecsElapsed());
    int const toasts_before = toast_texts(bench.notify).size();
    page.record_stop();
    QTRY_VERIFY_WITH_TIMEOUT(!page.is_recording(), int(Recorder::late_bound_ns / 1000000) + 10000);
    QStringList const toasts = toast_texts(bench.notify).mid(toasts_before);
    QStringList const lines = read_lines(page.recorder().files().value(0));
    QVERIFY(lines.size() > 2);
    double const hole_s = double(stamp_ms(stopped_at) - stamp_ms(lines.constLast().section(QLatin1Char(','), 0, 0)))
                          / 1e3;
    qInfo().noquote() << QStringLiteral("%1 rows in the file, the last %2 s before the stop; toasts: %3")
                             .arg(lines.size() - 1)
                             .arg(hole_s)
                             .arg(toasts.join(QStringLiteral(" / ")));
    QVERIFY(hole_s > 2.0);
    QVERIFY(!toasts.isEmpty());
    QString const last = toasts.constLast();
    QVERIFY2(last.startsWith(QStringLiteral("数据保存|已保存，但")), qPrintable(last));
    QRegularExpressionMatch const told =
        QRegularExpression(QStringLiteral("([0-9.]+) 秒的行因写入失败未能保存")).match(last);
    QVERIFY2(told.hasMatch() && std::abs(told.captured(1).toDouble() - hole_s) <= 1.0,
             qPrintable(QStringLiteral("hole %1 s, told: %2").arg(hole_s).arg(last)));
}

void TestMonitorRecordingSim::reference_stalled()
{
    WorkDir work;
    Seams seams;
    SimBench bench;
    QVERIFY(bench.open());
    Monitor& page = *bench.page;
    NotifyManager& notify = bench.notify;
    SimProcess& sim = bench.sim;

    QTemporaryDir out;
    seams.chosen = QDir(out.path()).filePath(QStringLiteral("chosen.csv"));
    page.record_start();
    QVERIFY(page.is_recording());
    QTest::qWait(1500);
    qint64 const pid = sim.process.processId();
    QElapsedTimer stalled;
    ::kill(pid_t(pid), SIGSTOP);
    stalled.start();
    QTest::qWait(2000);
    ::kill(pid_t(pid), SIGCONT);
    qint64 const stall_ms = stalled.elapsed();
    QTest::qWait(1500);
    int const toasts_before = toast_texts(notify).size();
    page.record_stop();
    QTRY_VERIFY_WITH_TIMEOUT(!page.is_recording(), 15000);
    QStringList const toasts = toast_texts(notify).mid(toasts_before);

    // The file's longest stretch between two rows: the stall.
    QStringList const lines = read_lines(page.recorder().files().value(0));
    QVERIFY(lines.size() > 100);
    qint64 longest_ms = 0;
    QString before;
    for (int i = 2; i < lines.size(); ++i) {
        QString const previous = lines.at(i - 1).section(QLatin1Char(','), 0, 0);
        qint64 const gap = stamp_ms(lines.at(i).section(QLatin1Char(','), 0, 0)) - stamp_ms(previous);
        if (gap > longest_ms) {
            longest_ms = gap;
            before = previous;
        }
    }
    qInfo().noquote() << QStringLiteral("stalled %1 ms; the longest stretch without rows %2 ms, after %3; toasts: %4")
                             .arg(stall_ms)
                             .arg(longest_ms)
                             .arg(before, toasts.join(QStringLiteral(" / ")));
    QVERIFY2(std::abs(longest_ms - stall_ms) < 500, qPrintable(QString::number(longest_ms)));
    QVERIFY(!toasts.isEmpty());
    QString const last = toasts.constLast();
    QVERIFY2(last.startsWith(QStringLiteral("数据保存|已保存，但")), qPrintable(last));
    QRegularExpressionMatch const named =
        QRegularExpression(QRegularExpression::escape(before) + QStringLiteral(" 之后 ([0-9.]+) 秒")).match(last);
    QVERIFY2(named.hasMatch(), qPrintable(QStringLiteral("the stretch after %1 is not named: %2").arg(before, last)));
    double const told_s = named.captured(1).toDouble();
    QVERIFY2(std::abs(told_s * 1000 - double(longest_ms)) <= 100,
             qPrintable(QStringLiteral("%1 s told, %2 ms in the file").arg(told_s).arg(longest_ms)));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMonitorRecordingSim test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monitor_recording_sim.moc"
