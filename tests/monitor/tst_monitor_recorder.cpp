// The recorder's rules without a window: which sample each cell of a row
// holds, judged against what the actuator sent (its own log), when its
// replies are lost, read in bursts, late or missing for seconds; which rows
// wait for a late actuator; and what it tells at the stop.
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
#include "test_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <algorithm>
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

} // namespace

class TestMonitorRecorder : public QObject
{
    Q_OBJECT

private slots:
    void cells_data();
    void cells();
    void late_is_waited_for();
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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestMonitorRecorder test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monitor_recorder.moc"
