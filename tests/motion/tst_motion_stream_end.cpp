// With the fast channel on, nothing of a velocity stream is taken after the
// sequence that ends it: Stop, the tool letting go of the joint (exit), and
// Disable then Enable on the series page leave the joint at rest, whatever
// order the actuator reads its ports in. A second-generation actuator takes
// the stream's frames on its fast port and the words on its control port;
// the simulator here reads its fast port 20 ms late (--fast-lag-ms), the
// worst order an actuator can choose, as well as in its own order. Each
// sequence is repeated on one joint, judged by its measured travel after
// each run; the runs of each row turn the joint first, a control in the
// same run. The long form, with its figures, is bench/bench_gui_stream_end.
// Simulator on loopback, 127.0.61.x (discovery 127.0.61.250).
#include "joint_stand.h"

#include <QtTest>

#include <memory>

namespace {

QString const net = QStringLiteral("127.0.61");

} // namespace

class TestMotionStreamEnd : public QObject
{
    Q_OBJECT

private slots:
    void nothing_of_a_stream_follows_its_end_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("lag_ms");
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("runs");
        struct
        {
            char const* name;
            int generation;
            int lag_ms;
        } const stands[] = {{"json, fast port read late", 2, 20}, {"json", 2, 0}, {"register", 3, 0}};
        struct
        {
            StreamEnd how;
            int runs;
        } const sequences[] = {{StreamEnd::stop, 16}, {StreamEnd::series_disable_enable, 16}, {StreamEnd::exit, 3}};
        for (auto const& stand : stands) {
            for (auto const& sequence : sequences)
                QTest::addRow("%s, %s", stand.name, stream_end_name(sequence.how))
                    << stand.generation << stand.lag_ms << int(sequence.how) << sequence.runs;
        }
    }

    void nothing_of_a_stream_follows_its_end()
    {
        QFETCH(int, generation);
        QFETCH(int, lag_ms);
        QFETCH(int, how);
        QFETCH(int, runs);
        Stand s(generation, 0, net);
        s.fast = true;
        s.fast_lag_ms = lag_ms;
        QVERIFY(s.start());
        // Only where it is used: an exit takes the registry it reads away.
        std::unique_ptr<SeriesPage> series;
        if (StreamEnd(how) == StreamEnd::series_disable_enable) {
            series = std::make_unique<SeriesPage>(s.rig->registry, s.clock, nullptr);
            QVERIFY(tick_in_series(*series, s));
        }
        QVERIFY(s.enable());

        QStringList turning;
        for (int i = 0; i < runs; ++i) {
            travel_t const after = end_a_stream(s, StreamEnd(how), series.get(), i % 2 == 0);
            QVERIFY2(after.range >= 0.0, qPrintable(QStringLiteral("run %1 could not be made").arg(i + 1)));
            if (after.range >= held_deg) {
                turning << QStringLiteral("run %1: %2").arg(i + 1).arg(after.text());
                QVERIFY(stop_the_joint(s));
            }
        }
        qInfo() << runs << "runs," << turning.size() << "still turning";
        QVERIFY2(turning.isEmpty(), qPrintable(turning.join(QLatin1String("; "))));
        s.ui().disable->click();
    }
};

QTEST_MAIN(TestMotionStreamEnd)
#include "tst_motion_stream_end.moc"
