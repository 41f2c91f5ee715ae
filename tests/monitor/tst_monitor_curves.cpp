// The monitor's plots: the plot wrapper (styles, cursor, read-out, pens,
// scales), the curves a refresh hands them (points per pixel column, dense
// curves filled per column, the columns kept between refreshes), and the
// cursor, menu and axes buttons.
//
// Devices of this program are 127.0.21.x; their actuator threads never run
// and the test fills their sample buffers directly.
#include "monitor_fixture.h"

class TestMonitorCurves : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_shell_resources(); }

    void line_styles_data();
    void line_styles();
    void scatter_styles_data();
    void scatter_styles();
    void cursor_values();
    void read_out_text();
    void pens_follow_graphs();
    void rescale_hidden();
    void power_of_two_data();
    void power_of_two();
    void cursor_shows_no_placeholder();
    void wide_window_points_data();
    void wide_window_points();
    void dense_curve_pixels();
    void plots_opaque();
    void dense_curves_overlap_in_row_order_data();
    void dense_curves_overlap_in_row_order();
    void kept_columns_data();
    void kept_columns();
    void scrolling_keeps_points_in_place();
    void cursor_button();
    void cursor_value_received_data();
    void cursor_value_received();
    void context_menu();
    void axes_follow();
};

void TestMonitorCurves::line_styles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("style");
    QTest::addRow("直线") << QStringLiteral("直线") << int(QCPGraph::lsLine);
    QTest::addRow("direct") << QStringLiteral("direct") << int(QCPGraph::lsLine);
    QTest::addRow("左侧步长") << QStringLiteral("左侧步长") << int(QCPGraph::lsStepLeft);
    QTest::addRow("left") << QStringLiteral("left") << int(QCPGraph::lsStepLeft);
    QTest::addRow("右侧步长") << QStringLiteral("右侧步长") << int(QCPGraph::lsStepRight);
    QTest::addRow("right") << QStringLiteral("right") << int(QCPGraph::lsStepRight);
    QTest::addRow("中间步长") << QStringLiteral("中间步长") << int(QCPGraph::lsStepCenter);
    QTest::addRow("middle") << QStringLiteral("middle") << int(QCPGraph::lsStepCenter);
    QTest::addRow("脉冲") << QStringLiteral("脉冲") << int(QCPGraph::lsImpulse);
    QTest::addRow("pulse") << QStringLiteral("pulse") << int(QCPGraph::lsImpulse);
    QTest::addRow("point alias star") << QStringLiteral("star") << int(QCPGraph::lsNone);
    QTest::addRow("point key 星形") << QStringLiteral("星形") << int(QCPGraph::lsNone);
    QTest::addRow("unknown") << QStringLiteral("Direct") << int(QCPGraph::lsNone);
}

void TestMonitorCurves::line_styles()
{
    QFETCH(QString, name);
    QFETCH(int, style);
    QCustomPlot widget;
    CurvePlot plot(&widget, QStringLiteral("t"));
    plot.add_graph();
    QCOMPARE(int(widget.graph(0)->lineStyle()), int(QCPGraph::lsLine));
    plot.set_graph_lineStyle(0, name);
    QCOMPARE(int(widget.graph(0)->lineStyle()), style);
}

void TestMonitorCurves::scatter_styles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("shape");
    QStringList const keys{"无", "单点", "十字", "圆形", "星形", "三角形", "正方形", "菱形", "倒三角形"};
    QStringList const aliases{"None",     "single-point", "cross",   "round",       "star",
                              "triangle", "square",       "rhombus", "inv triangle"};
    int const shapes[] = {QCPScatterStyle::ssNone,   QCPScatterStyle::ssDot,     QCPScatterStyle::ssPlus,
                          QCPScatterStyle::ssCircle, QCPScatterStyle::ssStar,    QCPScatterStyle::ssTriangle,
                          QCPScatterStyle::ssSquare, QCPScatterStyle::ssDiamond, QCPScatterStyle::ssTriangleInverted};
    for (int i = 0; i < keys.size(); ++i) {
        QTest::addRow("%s", qPrintable(keys.at(i))) << keys.at(i) << shapes[i];
        QTest::addRow("alias %s", qPrintable(aliases.at(i))) << aliases.at(i) << shapes[i];
    }
    QTest::addRow("line alias left") << QStringLiteral("left") << int(QCPScatterStyle::ssNone);
}

void TestMonitorCurves::scatter_styles()
{
    QFETCH(QString, name);
    QFETCH(int, shape);
    QCustomPlot widget;
    CurvePlot plot(&widget, QStringLiteral("t"));
    plot.add_graph();
    plot.set_graph_scatterStyle(0, QStringLiteral("圆形")); // something else first
    plot.set_graph_scatterStyle(0, name);
    QCOMPARE(int(widget.graph(0)->scatterStyle().shape()), shape);
    QCOMPARE(widget.graph(0)->scatterStyle().size(), 6.0);
}

void TestMonitorCurves::cursor_values()
{
    QCustomPlot widget;
    widget.resize(600, 400);
    CurvePlot plot(&widget, QStringLiteral("t"));
    plot.add_graph();
    plot.add_graph(); // stays empty
    plot.setXRange(0, 10);
    widget.replot();
    auto coord = [&](int px) { return widget.xAxis->pixelToCoord(px); };
    // Keys exactly where pixels 100, 200 and 300 land.
    plot.add_data(0, coord(100), 1.0);
    plot.add_data(0, coord(200), 2.0);
    plot.add_data(0, coord(300), 3.0);
    plot.on_act_tracerToggled(true);
    QSignalSpy values(&plot, &CurvePlot::value_signals);
    struct probe_t
    {
        int px;
        double expected;
    } const probes[] = {{50, 0.0}, {100, 0.0}, {150, 2.0}, {200, 2.0}, {250, 3.0}, {300, 0.0}, {350, 0.0}};
    for (probe_t const& p : probes) {
        values.clear();
        QMouseEvent move(QEvent::MouseMove, QPointF(p.px, 150), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        plot.myMouseMoveEvent(&move);
        QCOMPARE(values.size(), 2);
        QCOMPARE(values.at(0).at(0).toInt(), 0);
        QVERIFY2(values.at(0).at(1).toDouble() == p.expected, qPrintable(QString::number(p.px)));
        QCOMPARE(values.at(1).at(0).toInt(), 1);
        QCOMPARE(values.at(1).at(1).toDouble(), 0.0);
    }
    // Off: nothing is tracked.
    plot.on_act_tracerToggled(false);
    values.clear();
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 150), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    plot.myMouseMoveEvent(&move);
    QCOMPARE(values.size(), 0);
    QVERIFY(!plot.crosshair()->visible());
    QVERIFY(!plot.get_tracer_state());
}

void TestMonitorCurves::read_out_text()
{
    QCustomPlot widget;
    widget.resize(600, 400);
    CurvePlot plot(&widget, QStringLiteral("t"));
    widget.replot();
    // Ranges chosen so that the probed pixel is exactly x = 3.14159, y = -2.5.
    int const px = 300;
    int const py = 200;
    double const xs = widget.xAxis->axisRect()->width();
    double const left = widget.xAxis->axisRect()->left();
    double const x_lower = 3.14159 - (px - left) / xs * 10.0;
    plot.setXRange(x_lower, x_lower + 10.0);
    double const ys = widget.yAxis->axisRect()->height();
    double const bottom = widget.yAxis->axisRect()->bottom();
    double const y_lower = -2.5 - (bottom - py) / ys * 10.0;
    plot.setYRange(y_lower, y_lower + 10.0);
    plot.on_act_tracerToggled(true);
    QVERIFY(plot.crosshair()->visible());
    // Nothing to read before the cursor has moved over the plot.
    QVERIFY(!plot.read_out()->visible());
    QMouseEvent move(QEvent::MouseMove, QPointF(px, py), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    plot.myMouseMoveEvent(&move);
    QVERIFY(plot.read_out()->visible());
    QCOMPARE(plot.read_out()->text(), QStringLiteral("x = 3.14\ny = -2.50"));
}

void TestMonitorCurves::pens_follow_graphs()
{
    QCustomPlot widget;
    CurvePlot plot(&widget, QStringLiteral("t"));
    plot.add_graph();
    plot.add_graph();
    plot.add_graph();
    plot.set_graph_color(2, Qt::red);
    plot.set_graph_width(2, QStringLiteral("3"));
    plot.delete_graph(1);
    QCOMPARE(plot.get_graph_num(), 2);
    plot.set_graph_color(1, Qt::green); // the former graph 2
    QCOMPARE(widget.graph(1)->pen().color(), QColor(Qt::green));
    QCOMPARE(widget.graph(1)->pen().width(), 3);
    QCOMPARE(widget.graph(0)->pen().color(), QColor(Qt::white));
    plot.add_graph();
    QCOMPARE(widget.graph(2)->pen().color(), QColor(Qt::white));
    QCOMPARE(widget.graph(2)->pen().width(), 1);
    QCOMPARE(widget.graph(2)->pen().capStyle(), Qt::RoundCap);
}

void TestMonitorCurves::rescale_hidden()
{
    QCustomPlot widget;
    CurvePlot plot(&widget, QStringLiteral("t"));
    plot.add_graph();
    plot.add_graph();
    plot.add_data(0, 100, 5);
    plot.add_data(0, 200, 7);
    plot.add_data(1, 150, -9);
    plot.add_data(1, 160, 1);
    plot.set_graph_visible(0, false);
    plot.set_graph_visible(1, false);
    plot.setXRange(0, 1);
    plot.setYRange(0, 1);
    plot.rescaleAxes();
    QCOMPARE(widget.xAxis->range(), QCPRange(0, 1));
    QCOMPARE(widget.yAxis->range(), QCPRange(0, 1));
    plot.set_graph_visible(1, true);
    plot.rescaleAxes();
    QCOMPARE(widget.xAxis->range(), QCPRange(150, 160)); // exactly graph 1, not widened from before
    plot.set_graph_visible(0, true);
    plot.rescaleAxes();
    QCOMPARE(widget.xAxis->range(), QCPRange(100, 200));
    QCOMPARE(widget.yAxis->range(), QCPRange(-9, 7));
}

void TestMonitorCurves::power_of_two_data()
{
    QTest::addColumn<uint>("n");
    QTest::addColumn<uint>("expected");
    QTest::addRow("0") << 0u << 0u;
    QTest::addRow("1") << 1u << 1u;
    QTest::addRow("3") << 3u << 2u;
    QTest::addRow("15") << 15u << 8u;
    QTest::addRow("16") << 16u << 16u;
    QTest::addRow("31") << 31u << 16u;
    QTest::addRow("1048576") << 1048576u << 1048576u;
    QTest::addRow("3000000") << 3000000u << 2097152u;
    QTest::addRow("max") << 0xFFFFFFFFu << 0x80000000u;
}

void TestMonitorCurves::power_of_two()
{
    QFETCH(uint, n);
    QFETCH(uint, expected);
    QCOMPARE(fft::get_power_of_two(n), expected);
}

// Turning the cursor on shows the crosshair; the read-out appears with the
// first move over the plot, and no placeholder text stands in for it.
void TestMonitorCurves::cursor_shows_no_placeholder()
{
    MonitorBench bench;
    bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    ui_of(page).enable_freq_view->setChecked(true);
    for (CurvePlot* curves : {page.freq_plot, page.time_plot}) {
        QCustomPlot* plot = curves->widget();
        curves->on_act_tracerToggled(true);
        QCPItemText* read_out = curves->read_out();
        QVERIFY2(!read_out->visible() || read_out->text() != QLatin1String("text"), qPrintable(read_out->text()));
        QVERIFY(!read_out->visible());
        QPointF const at = plot->xAxis->axisRect()->rect().center();
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        emit plot->mouseMove(&move);
        QVERIFY(read_out->visible());
        QVERIFY2(read_out->text().startsWith(QLatin1String("x = ")), qPrintable(read_out->text()));
        curves->on_act_tracerToggled(false);
        QVERIFY(!read_out->visible());
    }
}

// However wide the window, a curve hands the plot at most four points per
// pixel column (the first, lowest, highest and last of the column), and
// every extreme of the window is among them.
void TestMonitorCurves::wide_window_points_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addRow("2 s") << 2.0;
    QTest::addRow("100 s") << 100.0;
    QTest::addRow("1000 s") << 1000.0;
    QTest::addRow("the hour") << 3600.0;
}

void TestMonitorCurves::wide_window_points()
{
    QFETCH(double, seconds);
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    CD& d = a->control_data;
    // An hour at 500 Hz, ending now; one spike in the newest two seconds.
    qint64 const now = bench.clock.nsecsElapsed();
    long const n = 3600L * 500;
    for (long k = 0; k < n; ++k) {
        float const v = k == n - 300 ? 500.0f : k == n - 400 ? -500.0f : float(std::sin(k * 0.003));
        d.add_timedata_rt(v, now - (n - k) * 2000000LL, d.position);
    }
    QCustomPlot* plot = ui_of(page).time_custom_plot;
    // The window ends where the samples end, held still: filling an hour
    // takes seconds where fresh memory is slow or the machine is busy, and
    // a window scrolling with the clock would have left the samples behind.
    ui_of(page).x_realtime->setChecked(false);
    plot->xAxis->setRange(now / 1e9 - seconds, now / 1e9);
    page.refresh();
    int const columns = plot->xAxis->axisRect()->width();
    QCPGraph* g = plot->graph(0);
    QVERIFY2(g->dataCount() <= 4 * (columns + 2), qPrintable(QString::number(g->dataCount())));
    QVERIFY(g->dataCount() > 0);
    bool found = false;
    QCOMPARE(g->getValueRange(found).upper, 500.0);
    QCOMPARE(g->getValueRange(found).lower, -500.0);
}

// A dense curve (more samples than pixel columns) is filled per column: every
// sample's pixel shows the curve's colour, as a stroked line would.
void TestMonitorCurves::dense_curve_pixels()
{
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    table(page)->item(0, page.colour_column)->setBackground(QBrush(QColor(255, 0, 255)));
    ui_of(page).x_realtime->setChecked(false);
    ui_of(page).y_auto_scale->setChecked(false);
    CD& d = a->control_data;
    int const n = 6000;
    for (int k = 0; k < n; ++k)
        d.add_timedata_rt(float(10.0 * std::sin(k * 0.02) + (k % 7 == 0 ? 3.0 : 0.0)), t_ms(k), d.position);
    QCustomPlot* plot = ui_of(page).time_custom_plot;
    page.time_plot->setXRange(1.0, 1.0 + (n - 1) * 0.001);
    page.time_plot->setYRange(-20.0, 20.0);
    // The first drawing lays the plot out for these axes' labels; the
    // refresh after it works with the plot's settled columns.
    page.refresh();
    plot->replot();
    page.refresh();
    plot->replot();
    auto* graph = dynamic_cast<ColumnGraph*>(plot->graph(0));
    QVERIFY(graph != nullptr);
    QVERIFY(graph->drew_columns());
    QImage const image = plot->toPixmap().toImage();
    // Clear of the axes and their labels, which are drawn over the curves.
    QRect const rect = plot->axisRect()->rect();
    QRect const inside = rect.adjusted(rect.width() / 10, 8, -8, -8);
    int checked = 0;
    for (int k = 0; k + 1 < n; k += 13) {
        QPoint const p(int(plot->xAxis->coordToPixel(t_ms(k) / 1e9)),
                       int(plot->yAxis->coordToPixel(d.position.levels[0].at(k).value)));
        if (!inside.contains(p))
            continue;
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
            near = image.pixelColor(p.x(), p.y() + dy) == QColor(255, 0, 255);
        QVERIFY2(near, qPrintable(QStringLiteral("sample %1 at (%2, %3)").arg(k).arg(p.x()).arg(p.y())));
        ++checked;
    }
    QVERIFY(checked > 100);
    // And the line is whole: the rows painted in neighbouring pixel columns
    // touch, as they do where a stroke crosses from one column to the next.
    auto run = [&image](int x) {
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) == QColor(255, 0, 255)) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }
        return std::make_pair(top, bottom);
    };
    for (int x = inside.left(); x < inside.right(); ++x) {
        auto const a = run(x);
        auto const b = run(x + 1);
        QVERIFY(a.first >= 0 && b.first >= 0);
        QVERIFY2(b.first <= a.second + 1 && b.second >= a.first - 1,
                 qPrintable(QStringLiteral("columns %1 and %2: rows %3-%4 and %5-%6")
                                .arg(x)
                                .arg(x + 1)
                                .arg(a.first)
                                .arg(a.second)
                                .arg(b.first)
                                .arg(b.second)));
    }
    // A window wider than the samples: the line starts in the pixel column
    // of the first sample and ends in that of the last one plotted (the
    // window's end sample is not), neither a column short nor over.
    page.time_plot->setXRange(0.5, 1.5 + (n - 1) * 0.001);
    page.refresh();
    plot->replot();
    page.refresh();
    plot->replot();
    QVERIFY(graph->drew_columns());
    QImage const wide = plot->toPixmap().toImage();
    int first = -1;
    int last = -1;
    for (int x = rect.left(); x <= rect.right(); ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            if (wide.pixelColor(x, y) == QColor(255, 0, 255)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    QCOMPARE(first, int(std::floor(plot->xAxis->coordToPixel(t_ms(0) / 1e9))));
    QCOMPARE(last, int(std::floor(plot->xAxis->coordToPixel(t_ms(n - 2) / 1e9))));
}

// Both plots paint every pixel themselves, in the one colour their
// translucent white made over the page's background: the page paints
// nothing beneath them on a refresh, and they look as they did.
void TestMonitorCurves::plots_opaque()
{
    MonitorBench bench;
    Monitor& page = bench.open();
    ui_of(page).enable_freq_view->setChecked(true);
    ui_of(page).frequency_custom_plot->show();
    QCoreApplication::processEvents();
    QImage const image = page.grab().toImage();
    for (QCustomPlot* plot : {ui_of(page).time_custom_plot, ui_of(page).frequency_custom_plot}) {
        QVERIFY(plot->testAttribute(Qt::WA_OpaquePaintEvent));
        // Along the middle of the axis rect; grid lines cross it here and there.
        QRect const rect = plot->axisRect()->rect();
        int background = 0;
        for (int x = rect.left() + 2; x < rect.right() - 2; ++x) {
            QPoint const at = plot->mapTo(&page, QPoint(x, rect.center().y() + 3));
            background += image.pixelColor(at) == QColor(47, 56, 67); // #131E2A under white of alpha 30
        }
        QVERIFY2(background > rect.width() * 8 / 10, qPrintable(QString::number(background)));
    }
}

// Dense curves over the same pixels: the later row is drawn on top, as
// stroked graphs are; thin lines are written in the rows' order, curves that
// fill their columns from the last back, and both show the same.
void TestMonitorCurves::dense_curves_overlap_in_row_order_data()
{
    QTest::addColumn<int>("over");  // rows of the same curve under the last one
    QTest::addColumn<bool>("fill"); // each column spans the whole swing
    QTest::addRow("thin lines") << 1 << false;
    QTest::addRow("curves filling their columns") << 5 << true;
}

void TestMonitorCurves::dense_curves_overlap_in_row_order()
{
    QFETCH(int, over);
    QFETCH(bool, fill);
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    for (int i = 0; i <= over; ++i) {
        page.add_(QStringLiteral("127.0.21.10"), 0);
        table(page)
            ->item(i, page.colour_column)
            ->setBackground(QBrush(i < over ? QColor(255, 0, 255) : QColor(0, 255, 0)));
    }
    page.add_(QStringLiteral("127.0.21.10"), 1); // one more curve, elsewhere
    table(page)->item(over + 1, page.colour_column)->setBackground(QBrush(QColor(0, 0, 255)));
    ui_of(page).x_realtime->setChecked(false);
    ui_of(page).y_auto_scale->setChecked(false);
    CD& d = a->control_data;
    int const n = 6000;
    for (int k = 0; k < n; ++k) {
        float const swing = fill ? (k % 2 == 0 ? 10.0f : -10.0f) : float(10.0 * std::sin(k * 0.01));
        d.add_timedata_rt(swing, t_ms(k), d.position);
        d.add_timedata_rt(float(-15.0 + (fill ? swing / 10.0 : std::sin(k * 0.05))), t_ms(k), d.velocity);
    }
    QCustomPlot* plot = ui_of(page).time_custom_plot;
    page.time_plot->setXRange(1.0, 1.0 + (n - 1) * 0.001);
    page.time_plot->setYRange(-20.0, 20.0);
    page.refresh();
    plot->replot();
    page.refresh();
    plot->replot();
    QCOMPARE(page.time_plot->column_canvas()->drew_back_to_front(), fill);
    QImage const image = plot->toPixmap().toImage();
    QRect const rect = plot->axisRect()->rect();
    QRect const inside = rect.adjusted(rect.width() / 10, 8, -8, -8);
    int green = 0;
    int blue = 0;
    for (int x = inside.left(); x <= inside.right(); ++x) {
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            QColor const c = image.pixelColor(x, y);
            QVERIFY2(c != QColor(255, 0, 255),
                     qPrintable(QStringLiteral("an earlier row's colour at (%1, %2)").arg(x).arg(y)));
            green += c == QColor(0, 255, 0);
            blue += c == QColor(0, 0, 255);
        }
    }
    QVERIFY(green > inside.width());
    QVERIFY(blue > inside.width());
}

// A dense curve's columns are kept between refreshes and only new samples
// are read into them. After each change below, the kept columns give the
// same points and the same pixels as a page that reduces the same window
// afresh.
void TestMonitorCurves::kept_columns_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<double>("seconds");     // the window's width
    QTest::addColumn<bool>("follow_values"); // the value axis follows the curve
    QTest::addRow("new samples") << QStringLiteral("new") << 4.0 << false;
    QTest::addRow("window scrolled") << QStringLiteral("scroll") << 4.0 << false;
    QTest::addRow("window scrolled back") << QStringLiteral("back") << 4.0 << false;
    QTest::addRow("buffer cleared and refilled") << QStringLiteral("clear") << 4.0 << false;
    QTest::addRow("oldest samples dropped") << QStringLiteral("trim") << 4.0 << false;
    QTest::addRow("samples before the window dropped, more new ones") << QStringLiteral("trim before") << 4.0 << false;
    QTest::addRow("scale changed") << QStringLiteral("scale") << 4.0 << false;
    QTest::addRow("coarser level, new samples") << QStringLiteral("new") << 150.0 << false;
    QTest::addRow("coarser level, window scrolled") << QStringLiteral("scroll") << 150.0 << false;
    QTest::addRow("window follows new samples") << QStringLiteral("follow") << 4.0 << false;
    QTest::addRow("coarser level, window follows new samples") << QStringLiteral("follow") << 150.0 << false;
    // A spike near the window's start that the window leaves behind: the
    // value axis no longer reaches for it. New samples beyond the range
    // widen it.
    QTest::addRow("window follows, value axis follows") << QStringLiteral("follow") << 4.0 << true;
    QTest::addRow("coarser level, window follows, value axis follows") << QStringLiteral("follow") << 150.0 << true;
    QTest::addRow("new samples, value axis follows") << QStringLiteral("new") << 4.0 << true;
}

void TestMonitorCurves::kept_columns()
{
    QFETCH(QString, change);
    QFETCH(double, seconds);
    QFETCH(bool, follow_values);
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    CD& d = a->control_data;
    int const n = int(seconds * 1000.0 * 1.2);
    // Sample number of the spike: just inside the window's first columns.
    int const spike = n - int(seconds * 1000.0 * 0.9) + int(seconds * 2.0);
    auto value = [&](int k) {
        if (follow_values && change == QLatin1String("follow") && (k == spike || k == spike + 1))
            return k == spike ? 60.0f : -45.0f;
        return float(10.0 * std::sin(k * 0.013) + (k % 11 == 0 ? 4.0 : 0.0) - (k % 17 == 0 ? 3.0 : 0.0));
    };
    for (int k = 0; k < n; ++k)
        d.add_timedata_rt(value(k), t_ms(k), d.position);

    auto set_up = [&](Monitor& page) {
        page.add_(QStringLiteral("127.0.21.10"), 0);
        table(page)->item(0, page.colour_column)->setBackground(QBrush(QColor(255, 0, 255)));
        ui_of(page).x_realtime->setChecked(false);
        ui_of(page).y_auto_scale->setChecked(follow_values);
        if (!follow_values)
            page.time_plot->setYRange(-20.0, 20.0);
    };
    Monitor& page = bench.open();
    set_up(page);
    // The window ends a little past the newest sample, so new ones land in it.
    double lower = t_ms(n) / 1e9 - seconds * 0.9;
    page.time_plot->setXRange(lower, lower + seconds);
    QCustomPlot* plot = ui_of(page).time_custom_plot;
    page.refresh();
    plot->replot();
    page.refresh();
    plot->replot();
    QVERIFY(dynamic_cast<ColumnGraph*>(plot->graph(0))->drew_columns());

    int m = n;
    auto more = [&](int count) {
        for (int k = m; k < m + count; ++k)
            d.add_timedata_rt(value(k) * 1.5f, t_ms(k), d.position);
        m += count;
    };
    if (change == QLatin1String("new")) {
        // Refreshes as the page makes them, a few new samples before each.
        for (int round = 0; round < 30; ++round) {
            more(7 + round % 5);
            page.refresh();
        }
    } else if (change == QLatin1String("follow")) {
        // The window moves on by a few columns per refresh while samples
        // arrive, as a scrolling page does.
        for (int round = 0; round < 30; ++round) {
            more(7 + round % 5);
            lower += seconds * 0.0013 * (1 + round % 3);
            page.time_plot->setXRange(lower, lower + seconds);
            page.refresh();
        }
    } else if (change == QLatin1String("scroll")) {
        more(int(seconds * 100));
        lower += seconds * 0.0731;
        page.time_plot->setXRange(lower, lower + seconds);
    } else if (change == QLatin1String("back")) {
        lower -= seconds * 0.0731;
        page.time_plot->setXRange(lower, lower + seconds);
    } else if (change == QLatin1String("clear")) {
        d.clear_timedata(d.position);
        for (int k = 0; k < n; ++k)
            d.add_timedata_rt(-value(k), t_ms(k), d.position);
    } else if (change == QLatin1String("trim")) {
        // The buffer's owner may drop old samples from the front of a level.
        QWriteLocker lock(&d.position.lock);
        d.position.levels[0].remove(0, n / 2);
    } else if (change == QLatin1String("trim before")) {
        // Dropped before the window's columns: every entry the columns
        // were made from moves to a lower index, and more new ones arrive
        // than were dropped.
        {
            QWriteLocker lock(&d.position.lock);
            d.position.levels[0].remove(0, n / 8);
            d.position.trimmed[0] += n / 8;
        }
        more(n / 8 + 100);
    } else if (change == QLatin1String("scale")) {
        table(page)->item(0, page.scale_column)->setText(QStringLiteral("2"));
    }
    page.refresh();
    plot->replot();

    Monitor fresh(bench.registry, bench.clock, nullptr);
    fresh.resize(page.size());
    fresh.show();
    fresh.refresh_timer->stop();
    set_up(fresh);
    if (change == QLatin1String("scale"))
        table(fresh)->item(0, fresh.scale_column)->setText(QStringLiteral("2"));
    QCustomPlot* fresh_plot = ui_of(fresh).time_custom_plot;
    fresh.time_plot->setXRange(lower, lower + seconds);
    fresh.refresh();
    fresh_plot->replot();
    fresh.time_plot->setXRange(lower, lower + seconds);
    fresh.refresh();
    fresh_plot->replot();
    QCOMPARE(fresh_plot->xAxis->range(), plot->xAxis->range());
    QCOMPARE(fresh_plot->yAxis->range(), plot->yAxis->range());
    QCOMPARE(fresh_plot->axisRect()->rect(), plot->axisRect()->rect());

    QCPGraph* kept = plot->graph(0);
    QCPGraph* afresh = fresh_plot->graph(0);
    QCOMPARE(kept->dataCount(), afresh->dataCount());
    for (int i = 0; i < kept->dataCount(); ++i) {
        QVERIFY2(kept->data()->at(i)->key == afresh->data()->at(i)->key
                     && kept->data()->at(i)->value == afresh->data()->at(i)->value,
                 qPrintable(QStringLiteral("point %1").arg(i)));
    }
    // Each pixel column's extent too, also those the axes' lines cover.
    auto* kept_columns = dynamic_cast<ColumnGraph*>(kept);
    auto* fresh_columns = dynamic_cast<ColumnGraph*>(afresh);
    QVERIFY(kept_columns != nullptr && fresh_columns != nullptr);
    QVERIFY(kept_columns->low_columns() == fresh_columns->low_columns());
    QVERIFY(kept_columns->high_columns() == fresh_columns->high_columns());
    QVERIFY(kept_columns->drew_columns());
    QImage const image = plot->toPixmap().toImage();
    QImage const expected = fresh_plot->toPixmap().toImage();
    QCOMPARE(image.size(), expected.size());
    QRect const rect = plot->axisRect()->rect();
    int differing = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            differing += image.pixel(x, y) != expected.pixel(x, y);
    QCOMPARE(differing, 0);
}

// A window scrolling over dense samples keeps its points where the first
// refresh put them: they move only when the points the window left are
// squeezed out, down to the start of the same memory. Copied elsewhere as
// the window goes on, every dense curve of a page (all started together)
// would take new memory in the same refresh.
void TestMonitorCurves::scrolling_keeps_points_in_place()
{
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    CD& d = a->control_data;
    double const seconds = 4.0;
    // Four points per column (first, lowest, highest, last): 1 kHz with a
    // wave that turns inside each column.
    auto value = [](int k) { return float(10.0 * std::sin(k * 0.013) + (k % 3 == 0 ? 2.0 : 0.0)); };
    int m = int(seconds * 1000.0);
    for (int k = 0; k < m; ++k)
        d.add_timedata_rt(value(k), t_ms(k), d.position);
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    ui_of(page).x_realtime->setChecked(false);
    double lower = t_ms(m) / 1e9 - seconds * 0.95;
    page.time_plot->setXRange(lower, lower + seconds);
    QCustomPlot* plot = ui_of(page).time_custom_plot;
    page.refresh();
    plot->replot();
    page.refresh();
    QVERIFY(dynamic_cast<ColumnGraph*>(plot->graph(0))->drew_columns());
    QSharedPointer<QCPGraphDataContainer> const points = plot->graph(0)->data();
    QVERIFY(points->size() > 3000);
    QCPGraphData const* const base = &*points->constBegin();
    QCPGraphData const* before = base;
    // The window moves on by 30 ms a refresh with the samples, over two
    // and a half widths: far enough for the points it left to be squeezed
    // out at least once.
    int const rounds = int(2.5 * seconds / 0.03);
    int squeezed = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int k = m; k < m + 30; ++k)
            d.add_timedata_rt(value(k), t_ms(k), d.position);
        m += 30;
        lower += 0.03;
        page.time_plot->setXRange(lower, lower + seconds);
        page.refresh();
        QCPGraphData const* const now = &*points->constBegin();
        // Forward by the points the window left (a few columns' worth), or
        // back to the start when those were squeezed out.
        QVERIFY2(now == base || (now >= before && now - before < 200),
                 qPrintable(QStringLiteral("round %1: the points moved from %2 to %3 (first at %4)")
                                .arg(round)
                                .arg(quintptr(before), 0, 16)
                                .arg(quintptr(now), 0, 16)
                                .arg(quintptr(base), 0, 16)));
        squeezed += now == base && before != base ? 1 : 0;
        before = now;
    }
    QVERIFY2(squeezed > 0, "the points the window left were never squeezed out");
}

// The value cell with the cursor on shows what the row's actuator had sent
// by the cursor's time: its sample at or before it within the bound of
// silence (150 ms here), as the curve draws it (scale 2), or nothing; never
// a later sample, never a 0 nobody sent. Positions every 15 ms from 1 s to
// 1.6 s on the clock, each twice the number of its poll.
void TestMonitorCurves::cursor_value_received_data()
{
    QTest::addColumn<int>("cursor_ms"); // after 1 s on the clock
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<QString>("shown");
    QTest::addRow("control: on a poll") << 457 << false << "30";
    QTest::addRow("between two polls: the earlier") << 112 << false << "7";
    QTest::addRow("within the bound after the last") << 700 << false << "40";
    QTest::addRow("silence after the last sample") << 900 << false << "";
    QTest::addRow("before the first sample") << -50 << false << "";
    QTest::addRow("buffer cleared") << 457 << true << "";
}

void TestMonitorCurves::cursor_value_received()
{
    QFETCH(int, cursor_ms);
    QFETCH(bool, cleared);
    QFETCH(QString, shown);
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    table(page)->item(0, page.scale_column)->setText(QStringLiteral("2"));
    CD& d = a->control_data;
    for (int k = 0; k * 15 <= 600; ++k)
        d.add_timedata_rt(float(2 * k), t_ms(15 * k), d.position);
    ui_of(page).x_realtime->setChecked(false);
    ui_of(page).toolButton_cursor->click();
    QCustomPlot* plot = ui_of(page).time_custom_plot;
    page.time_plot->setXRange(0.9, 2.0); // about a millisecond per pixel
    page.refresh();
    if (cleared) {
        d.clear_timedata(d.position);
        page.refresh();
    }
    plot->replot();
    QPoint const at(qRound(plot->xAxis->coordToPixel(1.0 + cursor_ms / 1000.0)),
                    qRound(plot->yAxis->coordToPixel(plot->yAxis->range().center())));
    QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    emit plot->mouseMove(&move);
    QCOMPARE(cell(page, 0, page.value_column), shown);
    page.refresh(); // and the refresh leaves it so
    QCOMPARE(cell(page, 0, page.value_column), shown);
}

void TestMonitorCurves::cursor_button()
{
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    feed(a->control_data, a->control_data.position, {t_ms(0), t_ms(1)}, {1.0f, 2.0f});
    ui_of(page).toolButton_cursor->click();
    QCOMPARE(ui_of(page).toolButton_cursor->text(), QStringLiteral("关闭游标"));
    QCOMPARE(table(page)->horizontalHeaderItem(page.value_column)->text(), QStringLiteral("value(游标)"));
    QVERIFY(page.time_plot->get_tracer_state());
    QVERIFY(page.freq_plot->get_tracer_state());
    page.up_value_data_slots(0, -1.239);
    page.refresh(); // the refresh leaves the cursor value alone
    QCOMPARE(cell(page, 0, page.value_column), QStringLiteral("-1.23"));
    ui_of(page).toolButton_cursor->click();
    QCOMPARE(ui_of(page).toolButton_cursor->text(), QStringLiteral("开启游标"));
    QCOMPARE(table(page)->horizontalHeaderItem(page.value_column)->text(), QStringLiteral("value(实时)"));
    page.refresh();
    QCOMPARE(cell(page, 0, page.value_column), QStringLiteral(" 2"));
    // Zoom buttons.
    ui_of(page).toolButton_box_enlarge->click();
    QCOMPARE(ui_of(page).time_custom_plot->selectionRectMode(), QCP::srmZoom);
    QVERIFY(!ui_of(page).frequency_custom_plot->interactions().testFlag(QCP::iRangeDrag));
    ui_of(page).toolButton_drag->click();
    QCOMPARE(ui_of(page).frequency_custom_plot->selectionRectMode(), QCP::srmNone);
    QVERIFY(ui_of(page).time_custom_plot->interactions().testFlag(QCP::iRangeDrag));
    QVERIFY(ui_of(page).time_custom_plot->interactions().testFlag(QCP::iRangeZoom));
}

void TestMonitorCurves::axes_follow()
{
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    ActuatorThread* b = bench.add_device(QStringLiteral("127.0.21.11"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    page.add_(QStringLiteral("127.0.21.11"), 0);
    table(page)->item(1, page.offset_column)->setText(QStringLiteral("100"));
    qint64 const now = bench.clock.nsecsElapsed();
    // Samples in the last two seconds; the window is 3 s wide.
    feed(a->control_data, a->control_data.position, {now - 2000000000LL, now - 1000000000LL, now - 500000000LL},
         {-4.0f, 6.0f, 1.0f});
    feed(b->control_data, b->control_data.position, {now - 1500000000LL, now - 900000000LL, now - 100000000LL},
         {-1.0f, 2.0f, 3.0f});
    page.time_plot->setXRange(0.0, 3.0);
    qint64 const before = bench.clock.nsecsElapsed();
    page.refresh();
    qint64 const after = bench.clock.nsecsElapsed();
    QCPRange const x = ui_of(page).time_custom_plot->xAxis->range();
    QVERIFY(qAbs(x.size() - 3.0) < 1e-6);
    QVERIFY(x.upper >= before / 1e9 && x.upper <= after / 1e9);
    // Plotted: row 0 -4 and 6 (the newest sample is the window's end), row 1 99 and 102.
    QCPRange const y = ui_of(page).time_custom_plot->yAxis->range();
    double const r = 102.0 - (-4.0);
    QCOMPARE(y.lower, -4.0 - 0.1 * r - 0.00001);
    QCOMPARE(y.upper, 102.0 + 0.05 * r + 0.00001);
    // Without scrolling and autoscale the axes stay where the user put them.
    ui_of(page).x_realtime->setChecked(false);
    ui_of(page).y_auto_scale->setChecked(false);
    page.time_plot->setXRange(1.0, 2.0);
    page.time_plot->setYRange(-1.0, 1.0);
    page.refresh();
    QCOMPARE(ui_of(page).time_custom_plot->xAxis->range(), QCPRange(1.0, 2.0));
    QCOMPARE(ui_of(page).time_custom_plot->yAxis->range(), QCPRange(-1.0, 1.0));
}

void TestMonitorCurves::context_menu()
{
    MonitorBench bench;
    Monitor& page = bench.open();
    page.add_();
    page.time_plot->add_data(0, 10, 20);
    page.time_plot->add_data(0, 30, 40);
    page.freq_plot->add_data(0, 1, 2);
    page.freq_plot->add_data(0, 3, 4);
    for (bool frequency : {true, false}) {
        QCustomPlot* widget = frequency ? ui_of(page).frequency_custom_plot : ui_of(page).time_custom_plot;
        emit widget->customContextMenuRequested(QPoint(5, 5));
        QMenu* menu = page.findChild<QMenu*>();
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("调整范围"));
        QPointer<QMenu> const shown = menu;
        menu->actions().at(0)->trigger();
        menu->close();
        QTRY_VERIFY(shown.isNull()); // deleted on close
        QCPRange const expected = frequency ? QCPRange(1, 3) : QCPRange(10, 30);
        QCOMPARE(widget->xAxis->range(), expected);
    }
    QCOMPARE(ui_of(page).frequency_custom_plot->xAxis->range(), QCPRange(1, 3));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMonitorCurves test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monitor_curves.moc"
