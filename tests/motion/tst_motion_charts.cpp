// The motion page's charts and PDF export on synthetic buffers: the
// resolution level each graph is drawn from, the statistics texts, the
// paused x-range coupling, the mouse read-out, and the exported page.
// Under tests/screenshots.sh the "screenshots" function also photographs the
// page driving a simulated actuator (127.0.50.121-.122, discovery .251).
#include "control_timer.h"
#include "lateness_probe.h"
#include "selection_rig.h"
#include "motion/band_graph.h"
#include "motion/run.h"
#include "motion_fixture.h"
#include "small_disk.h"
#include "motion/wave_thread.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"
#include "ui_run.h"

#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <vector>

namespace {

QString const dev = QStringLiteral("127.0.50.31");

// The bench's one actuator, selected, its page shown; the charts are
// refreshed by the test.
struct Page : MotionBench
{
    Page()
        : MotionBench({{dev, 2, QStringLiteral("aa")}})
    {
        run->chart_timer->stop(); // refreshes are made by the test
        run->resize(1400, 900);
        run->show();
        select_row(0);
    }
    Cd& cd() { return MotionBench::cd(dev); }
};

// n samples 1 ms apart from `from` ns, values from `value(i)`.
template <typename F>
void fill(Cd& cd, Cd::chart_data_t& chart, int n, qint64 from, F value)
{
    for (int i = 0; i < n; ++i)
        cd.add_timedata_rt(value(i), from + qint64(i) * 1000000, chart);
}

int index_by_time(qint64 t, QVector<ActuatorThread::TimeData> const& v)
{
    for (int i = 0; i < v.size(); ++i) {
        if (v.at(i).time >= t)
            return i;
    }
    return v.size() - 1;
}

// One chart of `width` x 300 px holding `values` (one per key step) as a
// one-pixel line, drawn by a band graph or by QCPGraph itself; the image of
// its axis rect at `scale`. `band` tells which way the band graph drew it.
QImage draw_line(QVector<double> const& values, bool use_band, double scale, bool* band = nullptr)
{
    QCustomPlot plot;
    plot.resize(800, 300);
    plot.setNotAntialiasedElements(QCP::aePlottables);
    QCPGraph* graph = use_band ? new BandGraph(plot.xAxis, plot.yAxis) : new QCPGraph(plot.xAxis, plot.yAxis);
    graph->setPen(QPen(Qt::black, 1));
    QVector<double> keys(values.size());
    for (int i = 0; i < keys.size(); ++i)
        keys[i] = i;
    graph->setData(keys, values, true);
    plot.xAxis->setRange(0, values.size() - 1);
    plot.yAxis->setRange(-1.2, 1.2);
    plot.xAxis->setVisible(false);
    plot.yAxis->setVisible(false);
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis})
        axis->grid()->setVisible(false);
    QImage const image = plot.toPixmap(800, 300, scale).toImage().convertToFormat(QImage::Format_ARGB32);
    if (band != nullptr)
        *band = static_cast<BandGraph*>(graph)->drew_band();
    QRect const rect = plot.axisRect()->rect();
    return image.copy(int(rect.left() * scale), int(rect.top() * scale), int(rect.width() * scale),
                      int(rect.height() * scale));
}

bool inked(QImage const& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128 && qAlpha(image.pixel(x, y)) > 128;
}

} // namespace

class TestMotionCharts : public QObject
{
    Q_OBJECT

private slots:
    // The graph holds the samples of the coarsest level with more than four
    // samples per pixel in the window (level 0 when none has), bar the last.
    void level_rule_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("paused");
        for (int n : {10, 1000, 30000, 300000}) {
            for (int w : {800, 1600}) {
                QTest::addRow("%d samples, %d px, live", n, w) << n << w << false;
                QTest::addRow("%d samples, %d px, paused", n, w) << n << w << true;
            }
        }
    }

    void level_rule()
    {
        QFETCH(int, samples);
        QFETCH(int, width);
        QFETCH(bool, paused);
        Page p;
        QCustomPlot* plot = p.ui().position_qcp;
        plot->setFixedWidth(width);
        QCoreApplication::processEvents();
        QCOMPARE(plot->width(), width);
        Cd& cd = p.cd();
        qint64 const origin = 1000000000LL;
        fill(cd, cd.position, samples, origin, [](int i) { return float(std::sin(i * 0.01)); });
        p.run->chart_start_time = origin;
        p.ui().wave_pause->setChecked(paused);
        // Paused: a window over the middle half of the history.
        double const lo = (origin + qint64(samples) * 250000) / 1e9;
        double const hi = (origin + qint64(samples) * 750000) / 1e9;
        plot->xAxis->setRange(lo, hi);
        p.run->draw_qcp_point(plot, 0, cd.position, false);

        int expected = -1;
        {
            QReadLocker lock(&cd.position.lock);
            for (int l = Cd::level_count - 1; l >= 0; --l) {
                auto const& level = cd.position.levels[l];
                int const n = level.size();
                if (n == 0)
                    continue;
                int const f = paused ? index_by_time(qint64(lo * 1e9), level) : index_by_time(origin, level);
                int const e = paused ? index_by_time(qint64(hi * 1e9), level) : n - 1;
                if (f < 0 || f >= n - 1)
                    continue;
                if (float(e - f) > 4.0f * float(width) || l == 0) {
                    expected = e - f;
                    break;
                }
            }
        }
        QCOMPARE(plot->graph(0)->data()->size(), expected);
        // Points per refresh follow the width, not the history.
        QVERIFY(expected <= std::max(samples, 0) && (samples < 40 * width || expected <= 40 * width + 40));
    }

    // A paused window older than what level 0 still keeps is drawn from the
    // finest level that reaches back to it, rather than left empty.
    void old_window_drawn_from_a_level_that_reaches_it()
    {
        Page p;
        QCustomPlot* plot = p.ui().position_qcp;
        Cd& cd = p.cd();
        qint64 const origin = 1000000000LL;
        int const samples = 300000; // at 1 ms
        fill(cd, cd.position, samples, origin, [](int i) { return float(std::sin(i * 0.01)); });
        p.run->chart_start_time = origin;
        p.ui().wave_pause->setChecked(true);
        double const lo = (origin + 1000 * 1000000LL) / 1e9;
        double const hi = (origin + 3000 * 1000000LL) / 1e9;
        plot->xAxis->setRange(lo, hi);
        p.run->draw_qcp_point(plot, 0, cd.position, false);
        QReadLocker lock(&cd.position.lock);
        auto const& level0 = cd.position.levels[0];
        auto const& level1 = cd.position.levels[1];
        QVERIFY(level0.constFirst().time > qint64(hi * 1e9));
        QCOMPARE(cd.position.trimmed[1], 0LL);
        int const f = index_by_time(qint64(lo * 1e9), level1);
        int const e = index_by_time(qint64(hi * 1e9), level1);
        QVERIFY(e - f > 100);
        QCOMPARE(plot->graph(0)->data()->size(), e - f);
        QCOMPARE(plot->graph(0)->data()->at(0)->key, double(level1.at(f).time) / 1e9);
    }

    // A graph refilled only when its samples are the same as last frame's:
    // another buffer, new samples or a cleared graph are drawn again.
    void unchanged_samples_not_copied_again()
    {
        Page p;
        QCustomPlot* plot = p.ui().position_qcp;
        Cd& cd = p.cd();
        qint64 const origin = 1000000000LL;
        fill(cd, cd.position, 3000, origin, [](int) { return 1.0f; });
        fill(cd, cd.velocity, 3000, origin, [](int) { return 2.0f; });
        p.run->chart_start_time = origin;
        p.ui().wave_pause->setChecked(true);
        plot->xAxis->setRange((origin + 500000000LL) / 1e9, (origin + 2500000000LL) / 1e9);
        auto values = [plot] {
            QSet<double> seen;
            for (auto it = plot->graph(0)->data()->constBegin(); it != plot->graph(0)->data()->constEnd(); ++it)
                seen.insert(it->value);
            return seen;
        };
        Run::point_stats_t const a = p.run->draw_qcp_point(plot, 0, cd.position, false);
        QCPGraphDataContainer::const_iterator const held = plot->graph(0)->data()->constBegin();
        Run::point_stats_t const again = p.run->draw_qcp_point(plot, 0, cd.position, false);
        QCOMPARE(plot->graph(0)->data()->constBegin(), held); // not refilled
        QCOMPARE(again.max, a.max);
        QCOMPARE(again.average, a.average);
        QCOMPARE(values(), QSet<double>{1.0});

        p.run->draw_qcp_point(plot, 0, cd.velocity, false);
        QCOMPARE(values(), QSet<double>{2.0});

        int const before = plot->graph(0)->data()->size();
        plot->xAxis->setRange((origin + 500000000LL) / 1e9, (origin + 2600000000LL) / 1e9);
        p.run->draw_qcp_point(plot, 0, cd.velocity, false);
        QVERIFY(plot->graph(0)->data()->size() > before);

        plot->graph(0)->data()->clear();
        p.run->draw_qcp_point(plot, 0, cd.velocity, false);
        QVERIFY(plot->graph(0)->data()->size() > before);

        // Live, one more sample is one more point.
        p.ui().wave_pause->setChecked(false);
        p.run->draw_qcp_point(plot, 0, cd.velocity, false);
        int const live = plot->graph(0)->data()->size();
        fill(cd, cd.velocity, 1, origin + 3000 * 1000000LL, [](int) { return 3.0f; });
        p.run->draw_qcp_point(plot, 0, cd.velocity, false);
        QCOMPARE(plot->graph(0)->data()->size(), live + 1);
    }

    // The generated-wave chart shows the wave now in the buffer, also when
    // a new one has the same start and length as the one drawn before; a
    // simple set-point in between leaves it showing the generated wave.
    void generated_wave_chart_follows_the_buffer_data()
    {
        QTest::addColumn<bool>("simple"); // a simple set-point after the first generation
        QTest::addRow("regenerated with the same start and length") << false;
        QTest::addRow("simple set-point after a generation") << true;
    }

    void generated_wave_chart_follows_the_buffer()
    {
        QFETCH(bool, simple);
        Page p;
        QCustomPlot* const plot = p.ui().gen_wave_qcp;
        auto values = [plot] {
            QSet<double> seen;
            for (auto it = plot->graph(0)->data()->constBegin(); it != plot->graph(0)->data()->constEnd(); ++it)
                seen.insert(it->value);
            return seen;
        };
        WaveThread wt(p.registry, p.clock);
        wt.wave_generate_slot(dev, QStringLiteral("正弦"), true, 2.0, 0, 0, 1.5, 1.0, 0.5, 0, 0, 0, 0, 0);
        p.run->refresh_charts();
        QCOMPARE(values(), QSet<double>{1.5});
        if (simple) {
            p.ui().set_position->setText(QStringLiteral("-2.5"));
            p.ui().set_position_simple->click();
        } else {
            wt.wave_generate_slot(dev, QStringLiteral("正弦"), true, 2.0, 0, 0, -2.5, 1.0, 0.5, 0, 0, 0, 0, 0);
        }
        p.run->refresh_charts();
        QCOMPARE(values(), QSet<double>{simple ? 1.5 : -2.5});
    }

    void statistics_texts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addRow("pi") << 3.14159 << " 3.14";
        QTest::addRow("negative truncates toward zero") << -2.678 << "-2.67";
        QTest::addRow("large") << 123456.789 << " 123457";
        QTest::addRow("zero") << 0.0 << " 0";
        QTest::addRow("small negative") << -0.004 << " 0";
    }

    void statistics_texts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QLineEdit current, target, average, max, min;
        max.setText("kept");
        Run::point_stats_t s;
        s.current = value;
        s.target = value;
        s.average = value;
        s.min = value;
        Run::update_point_stats(s, &current, &target, &average, &max, nullptr);
        QCOMPARE(current.text(), text);
        QCOMPARE(target.text(), text);
        QCOMPARE(average.text(), text);
        QCOMPARE(max.text(), QStringLiteral("kept")); // -DBL_MAX marks "none"
    }

    // The newest sample is the live value: the maximum and minimum shown
    // beside it never leave it outside (a winding temperature of 25.03
    // with a maximum of 25.02 was seen during a wave), whichever way the
    // values go and whichever chart.
    void extremes_hold_the_live_value_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<double>("step");
        char const* const names[] = {"position", "velocity",        "current",
                                     "torque",   "mos temperature", "winding temperature"};
        for (int q = 0; q < 6; ++q) {
            QTest::addRow("%s rising", names[q]) << q << 0.01;
            QTest::addRow("%s falling", names[q]) << q << -0.01;
        }
    }

    void extremes_hold_the_live_value()
    {
        QFETCH(int, quantity);
        QFETCH(double, step);
        Page p;
        Cd& cd = p.cd();
        Ui_Run& ui = p.ui();
        struct shown_t
        {
            Cd::chart_data_t& chart;
            QLineEdit* live;
            QLineEdit* max;
            QLineEdit* min;
        };
        shown_t const all[] = {
            {cd.position, ui.lineEdit_position_new, ui.lineEdit_position_max, ui.lineEdit_position_min},
            {cd.velocity, ui.lineEdit_velocity_new, ui.lineEdit_velocity_max, ui.lineEdit_velocity_min},
            {cd.current, ui.lineEdit_current_new, ui.lineEdit_current_max, ui.lineEdit_current_min},
            {cd.torque, ui.lineEdit_torque_new, ui.lineEdit_torque_max, ui.lineEdit_torque_min},
            {cd.mos_temperature, ui.lineEdit_mos_new, ui.lineEdit_mos_max, ui.lineEdit_mos_min},
            {cd.armature_temperature, ui.lineEdit_armature_new, ui.lineEdit_armature_max, ui.lineEdit_armature_min},
        };
        shown_t const& shown = all[quantity];
        qint64 const t0 = p.clock.nsecsElapsed();
        p.run->chart_start_time = t0;
        // A temperature's pace: a sample, a refresh or several, the next.
        for (int i = 0; i < 8; ++i) {
            fill(cd, shown.chart, 1, t0 + qint64(i) * 1000000, [&](int) { return float(25.0 + step * i); });
            p.run->refresh_charts();
            // Empty until there is something to say.
            if (i < 2 && shown.max->text().isEmpty() && shown.min->text().isEmpty())
                continue;
            double const live = shown.live->text().toDouble();
            double const max = shown.max->text().toDouble();
            double const min = shown.min->text().toDouble();
            QVERIFY2(min <= live && live <= max,
                     qPrintable(QStringLiteral("sample %1: live %2, max %3, min %4")
                                    .arg(i)
                                    .arg(shown.live->text(), shown.max->text(), shown.min->text())));
        }
    }

    // The live value belongs in the extremes only while the charts follow
    // the live end: paused on a past window they are that window's own, and
    // a window without samples leaves them as they were. Every chart at
    // once: a second of samples all 1.0, then a second later the live one.
    void paused_extremes_are_the_window_s_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<double>("live");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("min");
        QTest::addRow("following, live above") << "live" << 100.0 << " 100"
                                               << " 1";
        QTest::addRow("following, live below") << "live" << -100.0 << " 1"
                                               << "-100";
        QTest::addRow("paused on a past window, live above") << "past" << 100.0 << " 1"
                                                             << " 1";
        QTest::addRow("paused on a past window, live below") << "past" << -100.0 << " 1"
                                                             << " 1";
        // The texts before: those of the past window shown just before.
        QTest::addRow("paused on an empty window, live above") << "empty" << 100.0 << " 1"
                                                               << " 1";
        QTest::addRow("paused on an empty window, live below") << "empty" << -100.0 << " 1"
                                                               << " 1";
    }

    void paused_extremes_are_the_window_s()
    {
        QFETCH(QString, window);
        QFETCH(double, live);
        QFETCH(QString, max);
        QFETCH(QString, min);
        Page p;
        Cd& cd = p.cd();
        Ui_Run& ui = p.ui();
        struct shown_t
        {
            char const* name;
            Cd::chart_data_t& chart;
            QLineEdit* live;
            QLineEdit* max;
            QLineEdit* min;
        };
        shown_t const all[] = {
            {"position", cd.position, ui.lineEdit_position_new, ui.lineEdit_position_max, ui.lineEdit_position_min},
            {"velocity", cd.velocity, ui.lineEdit_velocity_new, ui.lineEdit_velocity_max, ui.lineEdit_velocity_min},
            {"current", cd.current, ui.lineEdit_current_new, ui.lineEdit_current_max, ui.lineEdit_current_min},
            {"torque", cd.torque, ui.lineEdit_torque_new, ui.lineEdit_torque_max, ui.lineEdit_torque_min},
            {"mos temperature", cd.mos_temperature, ui.lineEdit_mos_new, ui.lineEdit_mos_max, ui.lineEdit_mos_min},
            {"winding temperature", cd.armature_temperature, ui.lineEdit_armature_new, ui.lineEdit_armature_max,
             ui.lineEdit_armature_min},
        };
        qint64 const t0 = p.clock.nsecsElapsed();
        p.run->chart_start_time = t0;
        for (shown_t const& s : all) {
            fill(cd, s.chart, 1000, t0, [](int) { return 1.0f; });
            fill(cd, s.chart, 1, t0 + 2000000000, [live](int) { return float(live); });
        }
        p.run->refresh_charts();
        QCustomPlot* const plots[] = {ui.position_qcp, ui.velocity_qcp, ui.current_qcp, ui.torque_qcp, ui.temp_qcp};
        auto show_window = [&](double from_s, double to_s) {
            for (QCustomPlot* plot : plots)
                plot->xAxis->setRange(t0 / 1e9 + from_s, t0 / 1e9 + to_s);
            p.run->refresh_charts();
        };
        if (window != QLatin1String("live")) {
            ui.wave_pause->setChecked(true);
            p.run->refresh_charts(); // records the ranges
            show_window(0.1, 0.5);
            if (window == QLatin1String("empty"))
                show_window(1.2, 1.8); // between the last 1.0 and the live sample
        }
        QString const live_text = (live >= 0 ? QStringLiteral(" ") : QString()) + QString::number(live);
        for (shown_t const& s : all) {
            QVERIFY2(s.live->text() == live_text, s.name);
            QVERIFY2(s.max->text() == max, qPrintable(QStringLiteral("%1 max \"%2\"").arg(s.name, s.max->text())));
            QVERIFY2(s.min->text() == min, qPrintable(QStringLiteral("%1 min \"%2\"").arg(s.name, s.min->text())));
        }
    }

    // A window of equal samples averages to their value: a second of 1.0
    // showed a mean of " 0.99", each sample's share of the mean added up
    // one by one falling short of it, and the text truncated.
    void equal_samples_average_to_their_value_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("average");
        QTest::addRow("1.0 x 1000") << 1.0f << 1000 << " 1";
        QTest::addRow("1.0 x 3") << 1.0f << 3 << " 1";
        QTest::addRow("2.0 x 10") << 2.0f << 10 << " 2";
        QTest::addRow("-4.0 x 1000") << -4.0f << 1000 << "-4";
        QTest::addRow("0.5 x 999") << 0.5f << 999 << " 0.5";
    }

    void equal_samples_average_to_their_value()
    {
        QFETCH(float, value);
        QFETCH(int, count);
        QFETCH(QString, average);
        Page p;
        Cd& cd = p.cd();
        Ui_Run& ui = p.ui();
        qint64 const t0 = p.clock.nsecsElapsed();
        p.run->chart_start_time = t0;
        // One more than the window: the newest sample is not plotted.
        fill(cd, cd.position, count + 1, t0, [value](int) { return value; });
        fill(cd, cd.velocity, count + 1, t0, [value](int) { return value; });
        fill(cd, cd.torque, count + 1, t0, [value](int) { return value; });
        fill(cd, cd.current, count + 1, t0, [value](int) { return value; });
        p.run->refresh_charts();
        QCOMPARE(ui.lineEdit_position_average->text(), average);
        QCOMPARE(ui.lineEdit_velocity_average->text(), average);
        QCOMPARE(ui.lineEdit_torque_average->text(), average);
        // The current's is the mean of the magnitudes.
        QCOMPARE(ui.lineEdit_current_average->text(), QString(average).replace(QLatin1Char('-'), QLatin1Char(' ')));
    }

    void refresh_fills_statistics_and_flags()
    {
        Page p;
        Cd& cd = p.cd();
        qint64 const t0 = p.clock.nsecsElapsed();
        p.run->chart_start_time = t0;
        fill(cd, cd.position, 5, t0, [](int i) { return float(i); });            // 0..4
        fill(cd, cd.current, 5, t0, [](int i) { return i % 2 ? -2.0f : 2.0f; }); // |.| = 2
        fill(cd, cd.position_set.chart, 5, t0, [](int) { return 9.0f; });
        cd.output_mode.store(1);
        p.run->refresh_charts();
        QVERIFY(cd.run_chart_flag.load());
        QCOMPARE(p.ui().lineEdit_position_new->text(), QStringLiteral(" 4"));
        QCOMPARE(p.ui().lineEdit_position_target->text(), QStringLiteral(" 9"));
        QCOMPARE(p.ui().lineEdit_position_average->text(), QStringLiteral(" 1.5")); // 0..3, newest not plotted
        QCOMPARE(p.ui().lineEdit_position_max->text(), QStringLiteral(" 4"));       // the live value's
        QCOMPARE(p.ui().lineEdit_position_min->text(), QStringLiteral(" 0"));
        QCOMPARE(p.ui().lineEdit_current_average->text(), QStringLiteral(" 2")); // effective value
        QCOMPARE(p.ui().position_qcp->graph(1)->data()->size(), 4);
        // Output mode 5: the target curve is drawn, the target edit shows 0.
        cd.output_mode.store(5);
        p.run->refresh_charts();
        QCOMPARE(p.ui().lineEdit_position_target->text(), QStringLiteral(" 0"));
        QCOMPARE(p.ui().position_qcp->graph(1)->data()->size(), 4);
        cd.output_mode.store(2);
        p.run->refresh_charts();
        QCOMPARE(p.ui().position_qcp->graph(1)->data()->size(), 0);
        // Reset: a live chart is empty until two samples after the origin,
        // which lies after the samples above.
        wait_clock(p.clock, t0 / 1000000 + 20);
        p.ui().reset_chart->click();
        p.run->refresh_charts();
        QCOMPARE(p.ui().position_qcp->graph(0)->data()->size(), 0);
        fill(cd, cd.position, 1, p.clock.nsecsElapsed() + 1000, [](int) { return 1.0f; });
        p.run->refresh_charts();
        QCOMPARE(p.ui().position_qcp->graph(0)->data()->size(), 0);
        fill(cd, cd.position, 2, p.clock.nsecsElapsed() + 2000000, [](int) { return 1.0f; });
        p.run->refresh_charts();
        QCOMPARE(p.ui().position_qcp->graph(0)->data()->size(), 2);
    }

    void paused_dragging_moves_all_charts()
    {
        Page p;
        Cd& cd = p.cd();
        qint64 const t0 = p.clock.nsecsElapsed();
        p.run->chart_start_time = t0;
        for (Cd::chart_data_t* c : {&cd.position, &cd.velocity, &cd.current, &cd.torque, &cd.mos_temperature})
            fill(cd, *c, 2000, t0, [](int i) { return float(i % 50); });
        p.run->refresh_charts();
        p.ui().wave_pause->setChecked(true);
        p.run->refresh_charts(); // records the ranges
        QCPRange const dragged(t0 / 1e9 + 0.5, t0 / 1e9 + 0.9);
        p.ui().velocity_qcp->xAxis->setRange(dragged);
        p.run->refresh_charts();
        for (QCustomPlot* plot :
             {p.ui().position_qcp, p.ui().velocity_qcp, p.ui().current_qcp, p.ui().torque_qcp, p.ui().temp_qcp}) {
            QCOMPARE(plot->xAxis->range().lower, dragged.lower);
            QCOMPARE(plot->xAxis->range().upper, dragged.upper);
        }
        // From the next refresh only the window is drawn: about 400 of 2000.
        p.run->refresh_charts();
        int const n = p.ui().position_qcp->graph(0)->data()->size();
        QVERIFY2(n >= 398 && n <= 401, qPrintable(QString::number(n)));
        // Two charts dragged in one period: the earlier in the order wins.
        QCPRange const a(t0 / 1e9 + 0.1, t0 / 1e9 + 0.2);
        QCPRange const b(t0 / 1e9 + 1.1, t0 / 1e9 + 1.2);
        p.ui().torque_qcp->xAxis->setRange(b);
        p.ui().current_qcp->xAxis->setRange(a);
        p.run->refresh_charts();
        QCOMPARE(p.ui().position_qcp->xAxis->range().lower, a.lower);
    }

    // A dense line is filled as a band: the pixels QCPGraph's strokes would
    // cover, bar a few at the stroke ends; a sparse one is drawn by QCPGraph.
    void band_covers_the_stroked_pixels_data()
    {
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("band");
        auto make = [](int n, auto f) {
            QVector<double> v(n);
            for (int i = 0; i < n; ++i)
                v[i] = f(i);
            return v;
        };
        quint32 seed = 7;
        auto noise = [&seed](int) {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1 << 24) * 2.0 - 1.0;
        };
        QTest::addRow("noise") << make(20000, noise) << 1.0 << true;
        QTest::addRow("fast sine") << make(20000, [](int i) { return std::sin(i * 0.05); }) << 1.0 << true;
        QTest::addRow("slow sine") << make(20000, [](int i) { return std::sin(i * 0.0005); }) << 1.0 << true;
        QTest::addRow("steps") << make(20000, [](int i) { return (i / 3000) % 2 ? 0.8 : -0.8; }) << 1.0 << true;
        QTest::addRow("flat") << make(20000, [](int) { return 0.3; }) << 1.0 << true;
        QTest::addRow("gap") << make(20000, [](int i) { return i > 9000 && i < 11000 ? qQNaN() : std::sin(i * 0.01); })
                             << 1.0 << true;
        QTest::addRow("scaled painter") << make(20000, [](int i) { return std::sin(i * 0.01); }) << 2.0 << true;
        QTest::addRow("sparse") << make(300, [](int i) { return std::sin(i * 0.05); }) << 1.0 << false;
    }

    void band_covers_the_stroked_pixels()
    {
        QFETCH(QVector<double>, values);
        QFETCH(double, scale);
        QFETCH(bool, band);
        bool drew_band = false;
        QImage const ours = draw_line(values, true, scale, &drew_band);
        QImage const qcp = draw_line(values, false, scale);
        QCOMPARE(drew_band, band);
        QCOMPARE(ours.size(), qcp.size());
        // Each inked pixel of one drawing must have one of the other's
        // within a pixel: the rasterizations differ at stroke ends, a line
        // in the wrong place or a missing stretch does not pass.
        auto strays = [](QImage const& from, QImage const& to, int& inked_count) {
            int count = 0;
            inked_count = 0;
            for (int y = 0; y < from.height(); ++y) {
                for (int x = 0; x < from.width(); ++x) {
                    if (!inked(from, x, y))
                        continue;
                    ++inked_count;
                    bool near = false;
                    for (int dy = -1; dy <= 1 && !near; ++dy) {
                        for (int dx = -1; dx <= 1 && !near; ++dx) {
                            QPoint const p(x + dx, y + dy);
                            near = to.rect().contains(p) && inked(to, p.x(), p.y());
                        }
                    }
                    count += near ? 0 : 1;
                }
            }
            return count;
        };
        int ours_inked = 0;
        int qcp_inked = 0;
        int const extra = strays(ours, qcp, ours_inked);
        int const missing = strays(qcp, ours, qcp_inked);
        QVERIFY(qcp_inked > 0);
        QVERIFY2(extra <= ours_inked / 200 && missing <= qcp_inked / 200,
                 qPrintable(QStringLiteral("band %1 px (%2 astray), strokes %3 px (%4 not covered)")
                                .arg(ours_inked)
                                .arg(extra)
                                .arg(qcp_inked)
                                .arg(missing)));
        if (!band)
            QCOMPARE(ours, qcp);
    }

    void relative_time_text_data()
    {
        QTest::addColumn<qint64>("ns");
        QTest::addColumn<QString>("text");
        QTest::addRow("ms only") << qint64(456000000) << "456毫秒";
        QTest::addRow("hours") << qint64(3723456000000LL) << "1小时2分钟3秒456毫秒";
        QTest::addRow("whole minute") << qint64(60000000000LL) << "1分钟0秒0毫秒";
        QTest::addRow("a day") << qint64(86400000000000LL + 5000000) << "1天0小时0分钟0秒5毫秒";
    }

    void relative_time_text()
    {
        QFETCH(qint64, ns);
        QFETCH(QString, text);
        QCOMPARE(Run::relative_time_text(ns), text);
    }

    void mouse_read_out()
    {
        Page p;
        Cd& cd = p.cd();
        p.run->clock_start_time = QDateTime(QDate(2026, 1, 1), QTime(10, 0, 0));
        qint64 const t0 = 3723456000000LL;
        p.run->chart_start_time = t0;
        fill(cd, cd.position, 100, t0, [](int) { return 12.0f; });
        fill(cd, cd.position_set.chart, 100, t0, [](int) { return 13.5f; });
        cd.output_mode.store(1);
        p.run->refresh_charts();
        QCustomPlot* plot = p.ui().position_qcp;
        plot->replot();
        QPoint const at(plot->xAxis->coordToPixel(t0 / 1e9 + 0.05), plot->yAxis->coordToPixel(12.5));
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &move);
        QCPItemText* text = p.run->chart_texts[0];
        QVERIFY(text->visible());
        QVERIFY(p.run->chart_tracers[0]->visible());
        QString const t = text->text();
        QVERIFY2(t.startsWith(QStringLiteral("绝对时间:11:02:03:")), qPrintable(t));
        QVERIFY2(t.contains(QStringLiteral("实际值 = 12.00 目标值 = 13.50\n相对时间 = 1小时2分钟3秒")), qPrintable(t));
        // The generated-wave chart hides every read-out.
        QCoreApplication::sendEvent(p.ui().gen_wave_qcp, &move);
        QVERIFY(!text->visible());
    }

    // The read-out shows what had been received by the cursor's time: each
    // buffer's sample at or before it, within the bound of silence (150 ms
    // here), or no value at all; never a later sample, never a 0 nobody
    // sent. Measured positions every 15 ms from 0 to 600 ms, each the
    // number of its poll; a set-point of 90 given at 300 ms and sent with
    // every poll from then on.
    void read_out_values_received_data()
    {
        QTest::addColumn<int>("cursor_ms");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("time_ms"); // of the sample the times name
        QTest::addRow("control: both there") << 457 << "30.00"
                                             << "90.00" << 450;
        QTest::addRow("between two polls: the earlier") << 112 << "7.00"
                                                        << "" << 105;
        QTest::addRow("before the set-point was given") << 250 << "16.00"
                                                        << "" << 240;
        QTest::addRow("just before the set-point") << 297 << "19.00"
                                                   << "" << 285;
        QTest::addRow("silence after the last sample") << 900 << ""
                                                       << "" << 900;
        QTest::addRow("before the first sample") << -50 << ""
                                                 << "" << -50;
    }

    void read_out_values_received()
    {
        QFETCH(int, cursor_ms);
        QFETCH(QString, actual);
        QFETCH(QString, target);
        QFETCH(int, time_ms);
        Page p;
        Cd& cd = p.cd();
        qint64 const t0 = 3723000000000LL; // 1 h 2 min 3 s on the clock
        p.run->clock_start_time = QDateTime(QDate(2026, 1, 1), QTime(10, 0, 0));
        p.run->chart_start_time = t0 - 1000000000LL;
        for (int k = 0; k * 15 <= 600; ++k) {
            cd.add_timedata_rt(float(k), t0 + qint64(k) * 15000000, cd.position);
            if (k * 15 >= 300)
                cd.add_timedata_rt(90.0f, t0 + qint64(k) * 15000000, cd.position_set.chart);
        }
        cd.output_mode.store(1);
        p.ui().wave_pause->setChecked(true);
        p.run->refresh_charts();
        QCustomPlot* plot = p.ui().position_qcp;
        // About a millisecond per pixel.
        double const left = t0 / 1e9 - 0.1;
        plot->xAxis->setRange(left, left + 1.1);
        plot->yAxis->setRange(-10, 100);
        plot->replot();
        double const key = t0 / 1e9 + cursor_ms / 1000.0;
        QPoint const at(qRound(plot->xAxis->coordToPixel(key)), plot->yAxis->coordToPixel(50));
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &move);
        QCPItemText* text = p.run->chart_texts[0];
        QVERIFY(text->visible());
        QString const t = text->text();
        QStringList const lines = t.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(1), QStringLiteral("实际值 = %1 目标值 = %2").arg(actual, target));
        // The times name the sample shown, or the cursor's own time where
        // none is: a few milliseconds from it, by the pixel.
        qint64 const cursor_ns = static_cast<qint64>(plot->xAxis->pixelToCoord(at.x()) * 1e9);
        qint64 const named_ns = actual.isEmpty() ? cursor_ns : t0 + qint64(time_ms) * 1000000;
        QVERIFY2(qAbs(named_ns - (t0 + qint64(time_ms) * 1000000)) <= 2000000, qPrintable(t));
        QCOMPARE(lines.at(2), QStringLiteral("相对时间 = ") + Run::relative_time_text(named_ns));
    }

    // The read-out goes with the pause: once the charts follow again it is
    // not left standing where the chart's title is. The control: while
    // the pause lasts it stays.
    void read_out_goes_with_the_pause_data()
    {
        QTest::addColumn<bool>("unpause");
        QTest::addRow("control: still paused") << false;
        QTest::addRow("pause ended") << true;
    }

    void read_out_goes_with_the_pause()
    {
        QFETCH(bool, unpause);
        Page p;
        Cd& cd = p.cd();
        qint64 const t0 = p.clock.nsecsElapsed();
        p.run->chart_start_time = t0;
        fill(cd, cd.position, 400, t0, [](int i) { return float(i % 50); });
        p.run->refresh_charts();
        p.ui().wave_pause->setChecked(true);
        p.run->refresh_charts();
        QCustomPlot* plot = p.ui().position_qcp;
        plot->replot();
        QCPRange const x = plot->xAxis->range();
        QCPRange const y = plot->yAxis->range();
        QPoint const at(qRound(plot->xAxis->coordToPixel(x.lower + 0.3 * x.size())),
                        qRound(plot->yAxis->coordToPixel(y.center())));
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &move);
        QVERIFY(p.run->chart_texts[0]->visible());
        // Later samples come; the charts follow them once the pause ends.
        fill(cd, cd.position, 400, t0 + 2000000000LL, [](int i) { return float(i % 50); });
        if (unpause)
            p.ui().wave_pause->setChecked(false);
        p.run->refresh_charts();
        p.run->refresh_charts();
        QCOMPARE(p.run->chart_texts[0]->visible(), !unpause);
        QCOMPARE(p.run->chart_tracers[0]->visible(), !unpause);
    }

    // The read-out's milliseconds are their number, 0 to 999: "66" for
    // 660 ms would read as earlier than a following "7" for 7 ms.
    void read_out_milliseconds_data()
    {
        QTest::addColumn<int>("ms");
        for (int ms : {0, 5, 70, 660, 700, 999})
            QTest::addRow("%d ms", ms) << ms;
    }

    void read_out_milliseconds()
    {
        QFETCH(int, ms);
        Page p;
        Cd& cd = p.cd();
        qint64 const t0 = 3723456000000LL; // 456 ms past a second on the clock
        // Samples a second apart: whichever the cursor meets, its milliseconds
        // on the wall clock are the same.
        p.run->clock_start_time = QDateTime(QDate(2026, 1, 1), QTime(10, 0, 0)).addMSecs((ms - 456 + 1000) % 1000);
        p.run->chart_start_time = t0;
        for (int k = 0; k < 5; ++k) {
            cd.add_timedata_rt(12.0f, t0 + k * 1000000000LL, cd.position);
            cd.add_timedata_rt(13.5f, t0 + k * 1000000000LL, cd.position_set.chart);
        }
        cd.output_mode.store(1);
        p.run->refresh_charts();
        QCustomPlot* plot = p.ui().position_qcp;
        plot->xAxis->setRange(t0 / 1e9, t0 / 1e9 + 4.0);
        plot->replot();
        // 50 ms after a sample: the read-out shows that sample and its time.
        QPoint const at(plot->xAxis->coordToPixel(t0 / 1e9 + 2.05), plot->yAxis->coordToPixel(12.5));
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &move);
        QString const t = p.run->chart_texts[0]->text();
        QRegularExpressionMatch const m =
            QRegularExpression(QStringLiteral("^绝对时间:\\d\\d:\\d\\d:\\d\\d:(\\d+)\n")).match(t);
        QVERIFY2(m.hasMatch(), qPrintable(t));
        QCOMPARE(m.captured(1), QString::number(ms));
    }

    void show_boxes_hide_charts()
    {
        Page p;
        p.ui().torque_show->click();
        QVERIFY(p.ui().torque_qcp->isHidden());
        QVERIFY(p.ui().formW_torque->isHidden());
        p.ui().torque_show->click();
        QVERIFY(!p.ui().torque_qcp->isHidden());
    }

    void pdf_file_name_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addRow("no suffix") << "/tmp/x/chart"
                                   << "/tmp/x/chart.pdf";
        QTest::addRow("upper case") << "/tmp/x/chart.PDF"
                                    << "/tmp/x/chart.pdf";
        QTest::addRow("png") << "/tmp/x/chart.png"
                             << "/tmp/x/chart.pdf";
        QTest::addRow("trailing dot") << "/tmp/x/chart."
                                      << "/tmp/x/chart.pdf";
        QTest::addRow("two dots") << "/tmp/x/a.b.c"
                                  << "/tmp/x/a.b.pdf";
        QTest::addRow("dotted directory") << "/tmp/run.2/chart"
                                          << "/tmp/run.2/chart.pdf";
        QTest::addRow("already pdf") << "chart.pdf"
                                     << "chart.pdf";
    }

    void pdf_file_name()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QCOMPARE(Run::pdf_file_name(typed), written);
    }

    void pdf_page_size_data()
    {
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSizeF>("mm");
        QTest::addRow("ratio 1") << QSize(1181, 945) << qreal(1) << QSizeF(99, 80);
        QTest::addRow("ratio 2") << QSize(1181, 945) << qreal(2) << QSizeF(199, 160);
    }

    void pdf_page_size()
    {
        QFETCH(QSize, panel);
        QFETCH(qreal, ratio);
        QFETCH(QSizeF, mm);
        QCOMPARE(Run::pdf_page_size_mm(panel, ratio), mm);
    }

    // The export of a desktop-sized panel with full charts: only the
    // picture of the panel is the GUI thread's work, the PDF is made and
    // written beside it (compressing the picture took the GUI thread twice
    // as long as the picture itself, and a busy machine stretched that to
    // half a second). Judged in the GUI thread's own CPU time, which a busy
    // machine does not stretch, against a control of the same run: the
    // quickest of five pictures of the panel (the first ones paint the
    // charts afresh, which the click's picture no longer does). Twice the
    // picture: a sanitizer build on a busy machine took up to 1.4 times it
    // for the click, while the PDF made in the GUI thread takes several
    // times it in either build. The window's lateness is reported beside
    // it.
    void pdf_export_holds_the_window_briefly()
    {
        Page p;
        QTemporaryDir dir;
        p.run->ask_pdf_file_name = [&](QWidget*) { return dir.filePath(QStringLiteral("charts.pdf")); };
        p.run->resize(1900, 1000);
        qint64 const from = p.clock.nsecsElapsed();
        for (Cd::chart_data_t* chart : {&p.cd().position, &p.cd().velocity, &p.cd().current, &p.cd().torque,
                                        &p.cd().mos_temperature, &p.cd().armature_temperature})
            fill(p.cd(), *chart, 20000, from, [](int i) { return float(std::sin(i * 0.01) * 50 + (i % 13)); });
        p.run->refresh_charts();
        QVERIFY(wait_past(100));
        auto cpu_ms = [] {
            timespec ts{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
        };
        std::vector<double> grab_ms;
        for (int i = 0; i < 5; ++i) {
            double const c0 = cpu_ms();
            QImage const picture = p.ui().widget_2->grab().toImage();
            grab_ms.push_back(cpu_ms() - c0);
            QVERIFY(!picture.isNull());
        }
        std::sort(grab_ms.begin(), grab_ms.end());

        // The best of five clicks: beside busy loops a sanitizer build's
        // click once took three times the picture (and the best of three
        // 2.2 times it, under a whole suite's load), where the allocator's
        // locks, which the PDF's thread holds meanwhile, are spun on in the
        // GUI thread's own time; the PDF made in the GUI thread is slow in
        // every click.
        double const allowed = 2.0 * grab_ms[0] + 4.0;
        double least = std::numeric_limits<double>::max();
        for (int round = 0; round < 5; ++round) {
            LatenessProbe probe;
            double const c0 = cpu_ms();
            p.ui().export_pdf->click();
            double const click_ms = cpu_ms() - c0;
            QTRY_VERIFY_WITH_TIMEOUT(!p.run->pdf_export_running(), 60000);
            QVERIFY(wait_past(50));
            double const worst = probe.take_worst_ms();
            QVERIFY(read_file(dir.filePath(QStringLiteral("charts.pdf"))).startsWith("%PDF"));
            qDebug() << "PDF export: the click took" << click_ms
                     << "ms of the GUI thread's CPU time, a picture of the panel" << grab_ms[0] << "ms; allowed"
                     << allowed << "ms; the GUI thread late by" << worst << "ms at worst";
            if (click_ms < allowed)
                return;
            least = std::min(least, click_ms);
            QFile::remove(dir.filePath(QStringLiteral("charts.pdf")));
        }
        QFAIL(qPrintable(
            QStringLiteral("the quickest of five clicks took %1 ms, allowed %2 ms").arg(least).arg(allowed)));
    }

    // A name the export changes (".pdf" added or put in place of another
    // suffix) was never asked about by the dialog: a file under the changed
    // name is replaced only when the user says so, and kept byte for byte
    // otherwise. The controls: nothing there (no question), and ".pdf"
    // typed (the dialog asked; no second question).
    void pdf_export_asks_before_replacing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("there");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("asked");
        QTest::addRow("chart, nothing there") << "chart" << false << false << false;
        QTest::addRow("chart, chart.pdf kept") << "chart" << true << false << true;
        QTest::addRow("chart, chart.pdf replaced when asked") << "chart" << true << true << true;
        QTest::addRow("chart.png, chart.pdf kept") << "chart.png" << true << false << true;
        QTest::addRow("control: chart.pdf typed") << "chart.pdf" << true << false << false;
    }
    void pdf_export_asks_before_replacing()
    {
        QFETCH(QString, typed);
        QFETCH(bool, there);
        QFETCH(bool, yes);
        QFETCH(bool, asked);
        Page p;
        QTemporaryDir dir;
        QString const target = dir.filePath(QStringLiteral("chart.pdf"));
        QByteArray const earlier = "an earlier chart of the user's";
        if (there) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        QStringList questions;
        p.run->ask_pdf_file_name = [&](QWidget*) { return dir.filePath(typed); };
        p.run->ask_replace_file = [&](QWidget*, QString const& path) {
            questions << path;
            return yes;
        };
        p.ui().export_pdf->click();
        QTRY_VERIFY(!p.run->pdf_export_running());
        QCOMPARE(questions, asked ? QStringList{target} : QStringList{});
        QByteArray const now = read_file(target);
        if (asked && !yes)
            QCOMPARE(now, earlier);
        else
            QVERIFY2(now.startsWith("%PDF"), now.left(40).constData());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("chart.pdf")});
    }

    // The export of a panel of known size has that page size and renders.
    void pdf_export_writes_one_page()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        Page p;
        QTemporaryDir dir;
        QString asked_in;
        p.run->ask_pdf_file_name = [&](QWidget*) {
            asked_in = QStringLiteral("asked");
            return dir.filePath(QStringLiteral("charts.png"));
        };
        p.run->resize(1400, 900);
        QCoreApplication::processEvents();
        QSize const panel = p.ui().widget_2->size();
        p.ui().export_pdf->click();
        QTRY_VERIFY(!p.run->pdf_export_running()); // written beside the GUI thread
        QCOMPARE(asked_in, QStringLiteral("asked"));
        QString const file = dir.filePath(QStringLiteral("charts.pdf"));
        QVERIFY(QFileInfo::exists(file));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {file});
        QVERIFY(info.waitForFinished(10000));
        QString const out = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))), qPrintable(out));
        QSizeF const mm = Run::pdf_page_size_mm(panel, qGuiApp->primaryScreen()->devicePixelRatio());
        QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        double const w_mm = m.captured(1).toDouble() / 72.0 * 25.4;
        double const h_mm = m.captured(2).toDouble() / 72.0 * 25.4;
        QVERIFY2(
            std::fabs(w_mm - mm.width()) < 0.5 && std::fabs(h_mm - mm.height()) < 0.5,
            qPrintable(QString("%1 x %2 mm, expected %3 x %4").arg(w_mm).arg(h_mm).arg(mm.width()).arg(mm.height())));
        // A cancelled dialog writes nothing.
        p.run->ask_pdf_file_name = [](QWidget*) { return QString(); };
        QFile::remove(file);
        p.ui().export_pdf->click();
        QTRY_VERIFY(!p.run->pdf_export_running()); // written beside the GUI thread
        QVERIFY(!QFileInfo::exists(file));
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
            p.ui().export_pdf->click();
            QTRY_VERIFY(!p.run->pdf_export_running()); // written beside the GUI thread
            p.run->ask_pdf_file_name = [&](QWidget*) { return file; };
            p.ui().export_pdf->click();
            QTRY_VERIFY(!p.run->pdf_export_running()); // written beside the GUI thread
            QVERIFY(QProcess::execute(QStringLiteral("pdftoppm"),
                                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), file,
                                       dir.filePath(QStringLiteral("page"))})
                    == 0);
            QVERIFY(!QDir(dir.path()).entryList({QStringLiteral("page*.png")}).isEmpty());
        }
    }

    // An export that cannot be written says so, and a file of the chosen
    // name is kept whole: in a read-only folder (a filesystem of the test's
    // own). The control, in the same run: an export to a folder with room
    // says nothing.
    void pdf_export_failure_data()
    {
        QTest::addColumn<int>("kib");
        QTest::addColumn<bool>("read_only");
        QTest::addRow("read-only folder") << 64 << true;
        QTest::addRow("full disk") << 8 << false;
    }

    void pdf_export_failure()
    {
        QFETCH(int, kib);
        QFETCH(bool, read_only);
        SmallDisk disk;
        if (!disk.mount(kib))
            QSKIP(qPrintable(disk.why));
        const QByteArray older = "an older export of the charts\n";
        const QString file = disk.file_path(QStringLiteral("charts.pdf"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(older), qint64(older.size()));
        }
        if (read_only)
            QVERIFY2(disk.make_read_only(), qPrintable(disk.why));
        Page p;
        NotifyManager notify;
        notify.setDisplayTime(600000);
        p.run->notify_manager = &notify;
        auto const toasts = [&notify] { return toast_texts(notify); };

        QTemporaryDir room;
        p.run->ask_pdf_file_name = [&](QWidget*) { return room.filePath(QStringLiteral("charts.pdf")); };
        p.ui().export_pdf->click();
        QTRY_VERIFY(!p.run->pdf_export_running()); // written beside the GUI thread
        QVERIFY(read_file(room.filePath(QStringLiteral("charts.pdf"))).startsWith("%PDF"));
        QCOMPARE(toasts(), QStringList());

        p.run->ask_pdf_file_name = [&](QWidget*) { return file; };
        p.ui().export_pdf->click();
        QTRY_VERIFY(!p.run->pdf_export_running()); // written beside the GUI thread
        QCOMPARE(toasts(), QStringList{QStringLiteral("charts.pdf|PDF导出失败")});
        QCOMPARE(read_file(file), older);
        // Nothing half-written is left beside it.
        QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files), QStringList{QStringLiteral("charts.pdf")});
        for (NotifyWindow* w : notify.shownToasts())
            delete w;
    }

    // The page driving simulated actuators, in Chinese and English.
    void screenshots()
    {
        QString const out = qEnvironmentVariable("ORX_SCREENSHOT_DIR");
        if (out.isEmpty())
            QSKIP("ORX_SCREENSHOT_DIR not set (tests/screenshots.sh sets it under Xvfb)");
        QVERIFY(QDir().mkpath(out));
        SimProcess sim;
        QVERIFY(sim.start({"--count", "2", "--first-address", "127.0.50.121", "--generations", "2,3",
                           "--discovery-address", "127.0.50.251", "--http-port", "28091"}));
        QElapsedTimer clock;
        clock.start();
        SelectionRig rig(clock, QHostAddress(QStringLiteral("127.0.50.251")));
        NotifyManager notify;
        Run run(rig.registry, clock, nullptr);
        run.notify_manager = &notify;
        run.clock_start_time = QDateTime::currentDateTime();
        auto wt = std::make_unique<WaveThread>(rig.registry, clock);
        WaveThread* w = wt.get();
        QObject::connect(&run, &Run::wave_generate_signal, w, &WaveThread::wave_generate_slot);
        QObject::connect(&run, &Run::wave_play_signal, w,
                         [w](QString const& ip, QString const& type, double tff, double vff, int mode, qint64 ticket) {
                             w->wave_play_slot(ip, type, float(tff), float(vff), mode, ticket);
                         });
        wt->moveToThread(w);
        wt->start();
        struct StopWave
        {
            WaveThread* w;
            ~StopWave()
            {
                w->quit();
                w->wait();
            }
        } stop_wave{w};
        wait_clock(clock, 1400);
        QVERIFY(rig.search());
        for (auto const& e : rig.registry.get_item_manager_vect())
            QObject::connect(e->thread, &ActuatorThread::update_run_signal, &run, &Run::update_run_slot);
        run.resize(1500, 900);
        run.show();
        QVERIFY(QTest::qWaitForWindowExposed(&run));
        rig.list.setCurrentRow(1); // the third-generation actuator
        emit rig.list.itemClicked(rig.list.item(1));
        DevItemManager* entry = rig.registry.get_selected_dev_manager();
        QVERIFY(entry != nullptr);
        Cd& cd = entry->thread->control_data;
        bool ok = false;
        QTRY_VERIFY_WITH_TIMEOUT((cd.get_timedata_back(cd.position, ok), ok), 3000);
        run.ui->enable->click();
        QTRY_VERIFY_WITH_TIMEOUT(!run.enable_timer.isActive(), 3000);
        QVERIFY(position_after(cd, clock, 200).time >= 0);

        auto set_text = [&](QLineEdit* e, QString const& t) { e->setText(t); };
        auto sine = [&] {
            run.ui->wave_type->setCurrentIndex(0);
            set_text(run.ui->amplitude, "45");
            set_text(run.ui->frequency, "0.5");
            set_text(run.ui->time_sum, "2");
            set_text(run.ui->start_time, "0.1");
            run.ui->gen_wave->click();
            run.ui->set_position_advanced->click();
        };
        sine();
        QVERIFY(position_after(cd, clock, 5000).time >= 0);
        run.ui->set_pcurrent_ff->setText(QString());
        QVERIFY(run.grab().save(QDir(out).filePath("run_sine_simple_zh.png")));
        run.ui->control_tab->setCurrentIndex(1);
        QTest::qWait(300); // the tab laid out and the charts replotted before the grab
        QVERIFY(run.grab().save(QDir(out).filePath("run_sine_advanced_zh.png")));

        QTranslator en;
        QVERIFY(en.load(QStringLiteral("://Language/linguist_en.qm")));
        QCoreApplication::installTranslator(&en);
        run.redraw_ui_slots();
        sine();
        QVERIFY(position_after(cd, clock, 4000).time >= 0);
        QVERIFY(run.grab().save(QDir(out).filePath("run_sine_advanced_en.png")));
        run.ui->control_tab->setCurrentIndex(0);
        QTest::qWait(300); // the tab laid out and the charts replotted before the grab
        QVERIFY(run.grab().save(QDir(out).filePath("run_sine_simple_en.png")));

        // A chirp in velocity mode, from 0.2 Hz to 3 Hz: twelve seconds of
        // it show the sweep as a minute would, in a fifth of the time.
        run.ui->control_tab->setCurrentIndex(1);
        run.ui->wave_type->setCurrentIndex(5);
        set_text(run.ui->amplitude, "200");
        set_text(run.ui->start_frequency, "0.2");
        set_text(run.ui->end_frequency, "3");
        set_text(run.ui->time_sum, "12");
        set_text(run.ui->start_time, "0.1");
        run.ui->reset_chart->click();
        run.ui->gen_wave->click();
        run.ui->set_velocity_advanced->click();
        QVERIFY(position_after(cd, clock, 12100).time >= 0);
        QVERIFY(run.grab().save(QDir(out).filePath("run_chirp_en.png")));
        // The read-out over a paused chart, and the chart following again
        // without it.
        auto read_out = [&](QString const& language) {
            run.ui->wave_pause->setChecked(true);
            QTest::qWait(100); // a paused refresh
            QCustomPlot* plot = run.ui->velocity_qcp;
            QRect const area = plot->axisRect()->rect();
            QMouseEvent move(QEvent::MouseMove, QPointF(area.left() + 0.4 * area.width(), area.center().y()),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(plot, &move);
            QTest::qWait(100);
            QVERIFY(run.chart_texts[1]->visible());
            QVERIFY(run.grab().save(QDir(out).filePath(QStringLiteral("run_read_out_paused_%1.png").arg(language))));
            run.ui->wave_pause->setChecked(false);
            QTest::qWait(300); // the charts follow again
            QVERIFY(!run.chart_texts[1]->visible());
            QVERIFY(run.grab().save(QDir(out).filePath(QStringLiteral("run_read_out_gone_%1.png").arg(language))));
        };
        read_out(QStringLiteral("en"));
        QString const pdf_en = QDir(out).filePath("run_chirp_en.pdf");
        run.ask_pdf_file_name = [&](QWidget*) { return pdf_en; };
        run.ui->export_pdf->click();
        QTRY_VERIFY(!run.pdf_export_running()); // written beside the GUI thread
        QCoreApplication::removeTranslator(&en);
        run.redraw_ui_slots();
        QTest::qWait(200); // the new texts laid out before the grab
        QVERIFY(run.grab().save(QDir(out).filePath("run_chirp_zh.png")));
        read_out(QStringLiteral("zh"));
        QString const pdf_zh = QDir(out).filePath("run_chirp_zh.pdf");
        run.ask_pdf_file_name = [&](QWidget*) { return pdf_zh; };
        run.ui->export_pdf->click();
        QTRY_VERIFY(!run.pdf_export_running()); // written beside the GUI thread
        run.ui->set_stop_advanced->click();
        run.ui->disable->click();
        // The actuator thread has had its turn after the disable word.
        QVERIFY(position_after(cd, clock, 0).time >= 0);
        for (QString const& pdf : {pdf_zh, pdf_en}) {
            QVERIFY(QFileInfo::exists(pdf));
            if (!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
                QProcess::execute(QStringLiteral("pdftoppm"),
                                  {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"),
                                   QStringLiteral("-singlefile"), pdf, pdf.chopped(4) + QStringLiteral("_pdf")});
        }
        for (NotifyWindow* t : notify.shownToasts())
            delete t;
    }
};

QTEST_MAIN(TestMotionCharts)
#include "tst_motion_charts.moc"
