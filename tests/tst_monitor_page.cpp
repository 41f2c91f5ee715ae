// The multi-device monitor: the plot wrapper, the curve table with its
// graphs and recording map, the 15 ms refresh with its cells, level choice
// and amplitude spectrum, the CSV recording, and the batch-add dialog.
//
// Devices of this program are 127.0.21.x. Most functions give the registry
// actuator threads that never run and fill their sample buffers directly;
// "screenshots" drives four simulated actuators (127.0.21.101-104, discovery
// 127.0.21.250). A recording killed with SIGKILL runs in a child copy of
// this program (--record-child).
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "list_rig.h"
#include "monitor/monitor.h"
#include "monitor/column_graph.h"
#include "monitor/curve_plot.h"
#include "monitor/dialog_batch_add.h"
#include "monitor/fft.h"
#include "app/dev_list.h"
#include "widgets/kit_resources.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtTest>

#include <atomic>
#include <ctime>
#include <cfloat>
#include <cmath>
#include <memory>
#include <thread>


namespace {

using CD = ActuatorThread::ActuatorControlData;


// The forms' widgets, found by their object names.
struct MonitorView
{
    explicit MonitorView(QWidget& page)
    {
        auto get = [&page](char const* name) { return page.findChild<QWidget*>(QLatin1String(name)); };
        toolButton_add = qobject_cast<QToolButton*>(get("toolButton_add"));
        toolButton_delete = qobject_cast<QToolButton*>(get("toolButton_delete"));
        toolButton_save = qobject_cast<QToolButton*>(get("toolButton_save"));
        toolButton_cursor = qobject_cast<QToolButton*>(get("toolButton_cursor"));
        toolButton_batch_add = qobject_cast<QToolButton*>(get("toolButton_batch_add"));
        toolButton_drag = qobject_cast<QToolButton*>(get("toolButton_drag"));
        toolButton_box_enlarge = qobject_cast<QToolButton*>(get("toolButton_box_enlarge"));
        time_custom_plot = qobject_cast<QCustomPlot*>(get("time_custom_plot"));
        frequency_custom_plot = qobject_cast<QCustomPlot*>(get("frequency_custom_plot"));
        tableWidget = qobject_cast<QTableWidget*>(get("tableWidget"));
        x_realtime = qobject_cast<QCheckBox*>(get("x_realtime"));
        y_auto_scale = qobject_cast<QCheckBox*>(get("y_auto_scale"));
        enable_freq_view = qobject_cast<QCheckBox*>(get("enable_freq_view"));
        buttonBox = page.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    }
    MonitorView* operator->() { return this; }
    QToolButton* toolButton_add;
    QToolButton* toolButton_delete;
    QToolButton* toolButton_save;
    QToolButton* toolButton_cursor;
    QToolButton* toolButton_batch_add;
    QToolButton* toolButton_drag;
    QToolButton* toolButton_box_enlarge;
    QCustomPlot* time_custom_plot;
    QCustomPlot* frequency_custom_plot;
    QTableWidget* tableWidget;
    QCheckBox* x_realtime;
    QCheckBox* y_auto_scale;
    QCheckBox* enable_freq_view;
    QDialogButtonBox* buttonBox;
};

MonitorView ui_of(QWidget& w)
{
    return MonitorView(w);
}

const QDateTime record_epoch(QDate(2026, 1, 2), QTime(3, 4, 5, 0));

// A registry whose entries have actuator threads that never run: the test
// is the only producer of their samples.
struct Bench
{
    QElapsedTimer clock;
    QListWidget list;
    DevListManager registry;
    DevList rows{registry};
    NotifyManager notify;
    QMap<QString, QVariant> ok_data{{QStringLiteral("icon"), QStringLiteral(":img/ok.svg")}};
    std::unique_ptr<Monitor> page;

    Bench()
    {
        clock.start();
        rows.init(&list);
        registry.clock = &clock;
        notify.setMaxCount(1000);
        notify.setDisplayTime(600000);
        notify.setAnimateTime(0);
    }
    ~Bench()
    {
        page.reset();
        for (NotifyWindow* w : notify.shownToasts())
            w->hide();
    }

    ActuatorThread* add_device(QString const& ip, bool live = true)
    {
        registry.add_dev_item(QHostAddress(ip), QStringLiteral("t"), QStringLiteral("1.0"), QStringLiteral("0.3.0.6"),
                              QStringLiteral("mac-") + ip, 2);
        DevItemManager* entry = registry.get_dev_manager(QHostAddress(ip));
        if (live && entry->thread == nullptr)
            entry->thread = new ActuatorThread(entry->address, ip, QStringLiteral("0.3.0.6"), QStringLiteral("1.0"),
                                               clock, 2);
        return entry->thread;
    }
    ActuatorThread* thread(QString const& ip) const
    {
        DevItemManager* entry = registry.get_dev_manager(QHostAddress(ip));
        return entry != nullptr ? entry->thread : nullptr;
    }

    Monitor& open()
    {
        page = std::make_unique<Monitor>(registry, clock, nullptr);
        page->notify_manager = &notify;
        page->notify_data = &ok_data;
        page->clock_start_time = record_epoch;
        page->resize(1200, 753);
        page->show();
        page->refresh_timer->stop(); // the tests refresh by hand
        return *page;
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

void feed(CD& data, CD::chart_data_t& buffer, QVector<qint64> const& times, QVector<float> const& values)
{
    for (int i = 0; i < times.size(); ++i)
        data.add_timedata_rt(values.at(i), times.at(i), buffer);
}

QTableWidget* table(Monitor& page)
{
    return ui_of(page).tableWidget;
}

QString cell(Monitor& page, int row, int column)
{
    QTableWidgetItem* item = table(page)->item(row, column);
    return item != nullptr ? item->text() : QStringLiteral("<none>");
}

// Every row, its graphs in both plots and its list entries still belong to
// one curve: same name, same colour.
void check_aligned(Monitor& page)
{
    QTableWidget* t = table(page);
    QCustomPlot* time = ui_of(page).time_custom_plot;
    QCustomPlot* freq = ui_of(page).frequency_custom_plot;
    QCOMPARE(time->graphCount(), t->rowCount());
    QCOMPARE(freq->graphCount(), t->rowCount());
    QCOMPARE(page.device_list().size(), t->rowCount());
    QCOMPARE(page.quantity_list().size(), t->rowCount());
    for (int r = 0; r < t->rowCount(); ++r) {
        QCOMPARE(time->graph(r)->name(), cell(page, r, page.name_column));
        QCOMPARE(freq->graph(r)->name(), cell(page, r, page.name_column));
        QColor const colour = t->item(r, page.colour_column)->background().color();
        QCOMPARE(time->graph(r)->pen().color(), colour);
        QCOMPARE(freq->graph(r)->pen().color(), colour);
        QCOMPARE(page.device_list().at(r), page.device_combo(r)->currentText());
        QCOMPARE(page.quantity_list().at(r), page.quantity_combo(r)->currentIndex());
    }
}

QString map_text(Monitor& page)
{
    QStringList parts;
    for (auto const& e : page.save_map) {
        save_mark const& m = e.second;
        QString flags;
        for (bool b : {m.position, m.velocity, m.current, m.torque, m.mos_temperature, m.armature_temperature,
                       m.foc_target_position, m.foc_target_velocity, m.foc_target_current, m.error_code})
            flags += b ? QLatin1Char('1') : QLatin1Char('0');
        parts << e.first + QLatin1Char('=') + m.ip + QLatin1Char(':') + flags;
    }
    return parts.join(QLatin1Char(' '));
}

void select_rows(Monitor& page, QList<int> const& rows)
{
    QTableWidget* t = table(page);
    t->clearSelection();
    for (int r : rows) {
        // Pick a cell with an item: name cells are not selectable, scales are.
        t->selectionModel()->select(t->model()->index(r, page.scale_column), QItemSelectionModel::Select);
    }
}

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

struct WorkDir
{
    QTemporaryDir dir;
    QString before = QDir::currentPath();
    WorkDir() { QDir::setCurrent(dir.path()); }
    ~WorkDir() { QDir::setCurrent(before); }
};

struct Seams
{
    QString chosen;
    QColor pick;
    bool colour_accept = false;
    std::function<void(DialogBatchAdd&)> batch;
    Seams()
    {
        Monitor::save_file_seam = [this](QWidget*, QString const&, QString const&, QString const&) { return chosen; };
        Monitor::colour_dialog_seam = [this](QColorDialog& d) {
            d.setCurrentColor(pick);
            if (colour_accept)
                d.accept();
            else
                d.reject();
        };
        Monitor::batch_dialog_seam = [this](DialogBatchAdd& d) {
            if (batch)
                batch(d);
            else
                d.reject();
        };
    }
    ~Seams()
    {
        Monitor::save_file_seam = [](QWidget* p, QString const& c, QString const& f, QString const& x) {
            return QFileDialog::getSaveFileName(p, c, f, x);
        };
        Monitor::colour_dialog_seam = [](QColorDialog& d) { d.exec(); };
        Monitor::batch_dialog_seam = [](DialogBatchAdd& d) { d.exec(); };
    }
};

std::unique_ptr<QTranslator> english()
{
    init_translation_resources();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("://Language/linguist_en.qm")))
        return nullptr;
    qApp->installTranslator(translator.get());
    return translator;
}

// The English translation installed for a test's scope, when asked for.
struct Language
{
    explicit Language(bool in_english)
        : wanted(in_english)
    {
        if (in_english)
            translator = english();
    }
    ~Language()
    {
        if (translator)
            qApp->removeTranslator(translator.get());
    }
    bool ok() const { return !wanted || translator != nullptr; }

    bool wanted;
    std::unique_ptr<QTranslator> translator;
};

// The spectra are made beside the GUI thread and shown by a later refresh:
// refreshes until the round that the first one began is shown.
bool refresh_spectra(Monitor& page)
{
    page.refresh();
    QElapsedTimer waited;
    waited.start();
    while (page.spectrum_busy() && waited.elapsed() < 60000) {
        QTest::qWait(2);
        page.refresh();
    }
    return !page.spectrum_busy();
}

// Samples 1 ms apart from 1 s on the clock.
qint64 t_ms(int k)
{
    return 1000000000LL + qint64(k) * 1000000LL;
}

} // namespace

class TestMonitorPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_shell_resources(); }

    // ---- plot wrapper ----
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

    // ---- rows and map ----
    void add_without_devices();
    void add_delete_alignment();
    void move_between_devices();
    void same_quantity_twice();
    void map_key_order();
    void search_drops_device();
    void check_columns();
    void colour_cancel();
    void language_switch();

    // ---- refresh ----
    void value_cells_data();
    void value_cells();
    void empty_buffer_cells();
    void hidden_page_sets_nothing();
    void flags_by_quantity_data();
    void flags_by_quantity();
    void scale_guard_data();
    void scale_guard();
    void busy_buffer_keeps_graph();
    void rows_follow_their_cells_data();
    void rows_follow_their_cells();
    void level_choice();
    void window_moves_data();
    void window_moves();
    void spectrum_sizes_data();
    void spectrum_sizes();
    void spectrum_of_sine_data();
    void spectrum_of_sine();
    void spectrum_axis_follows_its_peaks_data();
    void spectrum_axis_follows_its_peaks();
    void cursor_shows_no_placeholder();
    void row_colours_stand_apart();
    void wide_window_points_data();
    void wide_window_points();
    void spectrum_beside_gui_thread();
    void spectra_drawn_apart_from_refresh();
    void spectrum_rows_as_plot_draws_them_data();
    void spectrum_rows_as_plot_draws_them();
    void dense_curve_pixels();
    void plots_opaque();
    void dense_curves_overlap_in_row_order_data();
    void dense_curves_overlap_in_row_order();
    void kept_columns_data();
    void kept_columns();
    void scrolling_keeps_points_in_place();
    void cursor_button();
    void context_menu();
    void axes_follow();

    // ---- batch add ----
    void batch_dialog_toggles();
    void batch_add_rows();
    void batch_add_missing_device();
    void batch_cancel_clears_errors();

    // ---- recording ----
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
    void record_copy_keeps_unconfirmed();
    void record_stop_waits_for_buffer();
    void record_judges_cells_late();

    void fits_a_laptop_screen();
    void device_shows_the_whole_address_data();
    void device_shows_the_whole_address();
    void names_and_quantities_show_whole_data();
    void names_and_quantities_show_whole();
    void batch_dialog_shows_every_caption_data();
    void batch_dialog_shows_every_caption();
    void screenshots();
};

// ---------------------------------------------------------------- plot

void TestMonitorPage::line_styles_data()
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

void TestMonitorPage::line_styles()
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

void TestMonitorPage::scatter_styles_data()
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

void TestMonitorPage::scatter_styles()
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

void TestMonitorPage::cursor_values()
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

void TestMonitorPage::read_out_text()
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

void TestMonitorPage::pens_follow_graphs()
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

void TestMonitorPage::rescale_hidden()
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

void TestMonitorPage::power_of_two_data()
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

void TestMonitorPage::power_of_two()
{
    QFETCH(uint, n);
    QFETCH(uint, expected);
    QCOMPARE(fft::get_power_of_two(n), expected);
}

// ---------------------------------------------------------------- rows

void TestMonitorPage::add_without_devices()
{
    Bench bench;
    Monitor& page = bench.open();
    ui_of(page).toolButton_add->click();
    QCOMPARE(table(page)->rowCount(), 1);
    QCOMPARE(page.device_combo(0)->count(), 0);
    QCOMPARE(cell(page, 0, page.name_column), QStringLiteral("位置"));
    QCOMPARE(cell(page, 0, page.scale_column), QStringLiteral("1"));
    QCOMPARE(cell(page, 0, page.offset_column), QStringLiteral("0"));
    QVERIFY(page.time_box(0)->isChecked());
    QVERIFY(page.freq_box(0)->isChecked());
    QCOMPARE(page.point_combo(0)->count(), 9);
    QCOMPARE(page.line_combo(0)->count(), 5);
    QCOMPARE(map_text(page), QStringLiteral("=:1000000000"));
    check_aligned(page);
    QColor const c = table(page)->item(0, page.colour_column)->background().color();
    QVERIFY(c.red() + c.green() + c.blue() > 452);
}

void TestMonitorPage::fits_a_laptop_screen()
{
    // Undocked, or docked on a 1366 x 768 screen, the page gets about 560
    // to 700 pixels of height: the bar, the plots and the table all stay
    // usable, with the spectrum shown or not.
    Bench bench;
    bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    for (int i = 0; i < 8; ++i)
        page.add_(QStringLiteral("127.0.21.10"), i % 3);
    auto* body = page.findChild<QWidget*>(QStringLiteral("verticalWidget"));
    QVERIFY(body != nullptr && body->layout() != nullptr);
    QVERIFY2(body->layout()->minimumSize().height() <= 560,
             qPrintable(QString::number(body->layout()->minimumSize().height())));
    for (bool spectrum : {false, true}) {
        if (ui_of(page)->enable_freq_view->isChecked() != spectrum)
            ui_of(page)->enable_freq_view->click();
        for (int height : {560, 700}) {
            page.resize(1200, height);
            QTRY_COMPARE(body->height(), height);
            QVERIFY(ui_of(page)->time_custom_plot->height() >= 120);
            QVERIFY(ui_of(page)->tableWidget->height() >= 100);
            QVERIFY(ui_of(page)->tableWidget->geometry().bottom() < height);
            if (spectrum)
                QVERIFY(ui_of(page)->frequency_custom_plot->height() >= 100);
        }
    }
}

void TestMonitorPage::device_shows_the_whole_address_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("width");
    for (bool english : {false, true}) {
        // Docked on a 1366 x 768 laptop, and on a 1920 x 1080 screen.
        for (int width : {1166, 1720})
            QTest::addRow("%s %d", english ? "english" : "chinese", width) << english << width;
    }
}

void TestMonitorPage::device_shows_the_whole_address()
{
    // Every actuator from .101 to .105 read "192.168.137.10" in a combo cut
    // short; the widest address must show whole.
    QFETCH(bool, english);
    QFETCH(int, width);
    Language const language(english);
    QVERIFY(language.ok());
    Bench bench;
    bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.resize(width, 700);
    page.add_(QStringLiteral("127.0.21.10"), 0);
    QTest::qWait(50); // the table lays out its new row over a few rounds of the event loop
    QComboBox* combo = page.device_combo(0);
    QVERIFY(combo != nullptr);
    // The same combo with the widest address as its only item (a text to
    // measure; nothing is sent to it).
    QComboBox widest;
    widest.setStyleSheet(combo->styleSheet());
    widest.setFont(combo->font());
    widest.addItem(QStringLiteral("255.255.255.255"));
    widest.ensurePolished();
    QVERIFY2(combo->width() >= widest.sizeHint().width(),
             qPrintable(QStringLiteral("%1 < %2").arg(combo->width()).arg(widest.sizeHint().width())));
    QVERIFY(table(page)->columnWidth(page.device_column) >= widest.sizeHint().width());
}

void TestMonitorPage::names_and_quantities_show_whole_data()
{
    device_shows_the_whole_address_data();
}

void TestMonitorPage::names_and_quantities_show_whole()
{
    // "101posi…" and "positio" in English on a laptop: every row's name and
    // quantity must show whole, for any quantity of a three-digit device.
    QFETCH(bool, english);
    QFETCH(int, width);
    Language const language(english);
    QVERIFY(language.ok());
    Bench bench;
    bench.add_device(QStringLiteral("127.0.21.255"));
    Monitor& page = bench.open();
    page.resize(width, 700);
    for (int q = 0; q < Monitor::quantity_count; ++q)
        page.add_(QStringLiteral("127.0.21.255"), q);
    QTableWidget* t = table(page);
    int const margin = 2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1);
    auto cut = [&]() -> QString {
        for (int r = 0; r < t->rowCount(); ++r) {
            QTableWidgetItem* name = t->item(r, page.name_column);
            int const needed = t->fontMetrics().horizontalAdvance(name->text()) + margin;
            if (t->columnWidth(page.name_column) < needed)
                return QStringLiteral("name %1: %2 < %3")
                    .arg(name->text())
                    .arg(t->columnWidth(page.name_column))
                    .arg(needed);
            QComboBox* quantity = qobject_cast<QComboBox*>(t->cellWidget(r, page.quantity_column));
            QStyleOptionComboBox option;
            option.initFrom(quantity);
            option.currentText = quantity->currentText();
            QRect const field = quantity->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                  QStyle::SC_ComboBoxEditField, quantity);
            int const text = quantity->fontMetrics().horizontalAdvance(quantity->currentText());
            if (field.width() < text)
                return QStringLiteral("quantity %1: %2 < %3").arg(quantity->currentText()).arg(field.width()).arg(text);
        }
        return QString();
    };
    QString fault;
    QTRY_VERIFY2((fault = cut()).isEmpty(), qPrintable(fault));
}

void TestMonitorPage::batch_dialog_shows_every_caption_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QSize>("screen"); // the area the desktop leaves to windows
    for (bool english : {false, true}) {
        for (QSize screen : {QSize(1366, 728), QSize(1920, 1040)})
            QTest::addRow("%s %dx%d", english ? "english" : "chinese", screen.width(), screen.height())
                << english << screen;
    }
}

void TestMonitorPage::batch_dialog_shows_every_caption()
{
    // The dialog had a fixed 858 x 338 and cut "MOS temp" and "error code".
    QFETCH(bool, english);
    QFETCH(QSize, screen);
    Language const language(english);
    QVERIFY(language.ok());
    DialogBatchAdd d;
    d.retranslateUi();
    for (int i = 1; i <= 4; ++i)
        d.add(QStringLiteral("192.168.137.%1").arg(100 + i));
    d.fit_to(QRect(QPoint(0, 0), screen));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTableWidget* t = ui_of(d).tableWidget;
    QHeaderView* header = t->horizontalHeader();
    auto cut = [&]() -> QString {
        if (d.width() > screen.width() || d.height() > screen.height())
            return QStringLiteral("dialog %1x%2 beyond the screen").arg(d.width()).arg(d.height());
        for (int c = 0; c < t->columnCount(); ++c) {
            QString const caption = t->horizontalHeaderItem(c)->text();
            if (header->sectionSize(c) < header->sectionSizeHint(c))
                return QStringLiteral("%1: %2 < %3")
                    .arg(caption)
                    .arg(header->sectionSize(c))
                    .arg(header->sectionSizeHint(c));
            // Whole in the view, without scrolling.
            if (header->sectionViewportPosition(c) < 0
                || header->sectionViewportPosition(c) + header->sectionSize(c) > t->viewport()->width())
                return caption + QStringLiteral(" out of view");
        }
        return QString();
    };
    QString fault;
    QTRY_VERIFY2((fault = cut()).isEmpty(), qPrintable(fault));
    d.close();
}

void TestMonitorPage::add_delete_alignment()
{
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    bench.add_device(QStringLiteral("127.0.21.9"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    page.add_(QStringLiteral("127.0.21.9"), 1);
    page.add_(QStringLiteral("127.0.21.10"), 11);
    page.add_(QStringLiteral("127.0.21.77"), 2); // not listed: first device
    page.add_(QStringLiteral("127.0.21.9"), 14); // no such quantity: 位置
    QStringList names;
    for (int r = 0; r < 5; ++r)
        names << cell(page, r, page.name_column);
    QCOMPARE(names, (QStringList{"10位置", "9速度", "10执行位置", "9电流", "9位置"}));
    QCOMPARE(page.device_combo(0)->itemText(0), QStringLiteral("127.0.21.9")); // registry order
    check_aligned(page);
    QCOMPARE(map_text(page), QStringLiteral("10=127.0.21.10:1000001000 9=127.0.21.9:1110000000"));

    page.refresh();
    QVERIFY(a->control_data.foc_target_position_flag.load());
    // Cells of rows 3, 0 and 1 picked in that order: each row once, from the bottom.
    select_rows(page, {3, 0, 1, 3});
    page.delete_slot();
    QCOMPARE(table(page)->rowCount(), 2);
    QCOMPARE(cell(page, 0, page.name_column), QStringLiteral("10执行位置"));
    QCOMPARE(cell(page, 1, page.name_column), QStringLiteral("9位置"));
    check_aligned(page);
    QVERIFY(!a->control_data.position_flag.load());
    QVERIFY(a->control_data.foc_target_position_flag.load());
    QCOMPARE(map_text(page), QStringLiteral("10=127.0.21.10:0000001000 9=127.0.21.9:1000000000"));

    select_rows(page, {});
    page.delete_slot(); // nothing selected
    QCOMPARE(table(page)->rowCount(), 2);
    select_rows(page, {0, 1});
    page.delete_slot();
    QCOMPARE(table(page)->rowCount(), 0);
    check_aligned(page);
    QCOMPARE(map_text(page), QString());
    QVERIFY(!a->control_data.foc_target_position_flag.load());
}

void TestMonitorPage::move_between_devices()
{
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.3"));
    ActuatorThread* b = bench.add_device(QStringLiteral("127.0.21.4"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.3"), 1);
    page.refresh();
    QVERIFY(a->control_data.velocity_flag.load());
    page.device_combo(0)->setCurrentIndex(1);
    QCOMPARE(cell(page, 0, page.name_column), QStringLiteral("4速度"));
    QVERIFY(!a->control_data.velocity_flag.load());
    QCOMPARE(map_text(page), QStringLiteral("4=127.0.21.4:0100000000"));
    page.refresh();
    QVERIFY(b->control_data.velocity_flag.load());
    page.quantity_combo(0)->setCurrentIndex(12);
    QVERIFY(!b->control_data.velocity_flag.load());
    QCOMPARE(map_text(page), QStringLiteral("4=127.0.21.4:0000000100"));
    // A set-value quantity has no flag of its own.
    page.quantity_combo(0)->setCurrentIndex(7);
    QCOMPARE(map_text(page), QStringLiteral("4=127.0.21.4:0000000000")); // the row still shows the device
    page.refresh();
    QVERIFY(!b->control_data.foc_target_velocity_flag.load());
    check_aligned(page);
}

void TestMonitorPage::same_quantity_twice()
{
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.3"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.3"), 2);
    page.add_(QStringLiteral("127.0.21.3"), 2);
    page.refresh();
    select_rows(page, {1});
    page.delete_slot();
    QVERIFY(!a->control_data.current_flag.load());
    QCOMPARE(map_text(page), QString());
    page.refresh(); // the other row still shows it
    QVERIFY(a->control_data.current_flag.load());
    QCOMPARE(map_text(page), QStringLiteral("3=:0010000000"));
}

void TestMonitorPage::map_key_order()
{
    Bench bench;
    bench.add_device(QStringLiteral("127.0.21.9"));
    bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.9"), 0);
    page.add_(QStringLiteral("127.0.21.10"), 0);
    QStringList keys;
    for (auto const& e : page.save_map)
        keys << e.first;
    QCOMPARE(keys, (QStringList{"10", "9"}));
}

void TestMonitorPage::search_drops_device()
{
    Bench bench;
    bench.add_device(QStringLiteral("127.0.21.5"));
    bench.add_device(QStringLiteral("127.0.21.6"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.6"), 3);
    page.add_(QStringLiteral("127.0.21.5"), 3);
    bench.registry.clear_dev_item();
    bench.add_device(QStringLiteral("127.0.21.5"));
    bench.add_device(QStringLiteral("127.0.21.7"));
    page.update_ip_slot();
    QCOMPARE(page.device_combo(0)->currentIndex(), -1);
    QCOMPARE(page.device_combo(0)->count(), 2);
    QCOMPARE(cell(page, 0, page.name_column), QStringLiteral("力矩"));
    QCOMPARE(page.device_combo(1)->currentText(), QStringLiteral("127.0.21.5"));
    QCOMPARE(cell(page, 1, page.name_column), QStringLiteral("5力矩"));
    check_aligned(page);
    // The rebuilt combo is wired: choosing a device renames the row.
    page.device_combo(0)->setCurrentIndex(1);
    QCOMPARE(cell(page, 0, page.name_column), QStringLiteral("7力矩"));
}

void TestMonitorPage::check_columns()
{
    Bench bench;
    Monitor& page = bench.open();
    page.add_();
    page.add_();
    QHeaderView* header = table(page)->horizontalHeader();
    page.time_box(0)->setChecked(false);
    emit header->sectionDoubleClicked(page.time_column);
    QVERIFY(page.time_box(0)->isChecked() && page.time_box(1)->isChecked());
    emit header->sectionDoubleClicked(page.time_column);
    QVERIFY(!page.time_box(0)->isChecked() && !page.time_box(1)->isChecked());
    emit header->sectionDoubleClicked(page.freq_column);
    QVERIFY(!page.freq_box(0)->isChecked() && !page.freq_box(1)->isChecked());
    emit header->sectionDoubleClicked(page.name_column); // nothing
    QVERIFY(!page.freq_box(0)->isChecked());
    emit table(page)->cellClicked(1, page.freq_column);
    QVERIFY(!page.freq_box(0)->isChecked() && page.freq_box(1)->isChecked());
    emit table(page)->cellClicked(1, page.scale_column);
    QVERIFY(page.freq_box(1)->isChecked());

    Bench empty;
    Monitor& none = empty.open();
    emit table(none)->horizontalHeader()->sectionDoubleClicked(none.time_column); // no rows: no crash
}

void TestMonitorPage::colour_cancel()
{
    Seams seams;
    Bench bench;
    Monitor& page = bench.open();
    page.add_();
    page.add_();
    seams.pick = QColor(12, 34, 56);
    seams.colour_accept = false;
    emit table(page)->cellClicked(1, page.colour_column);
    QCOMPARE(table(page)->item(1, page.colour_column)->background().color(), QColor(12, 34, 56));
    QCOMPARE(ui_of(page).time_custom_plot->graph(1)->pen().color(), QColor(12, 34, 56));
    check_aligned(page);
}

void TestMonitorPage::language_switch()
{
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 13);
    page.add_(QStringLiteral("127.0.21.10"), 4);
    page.point_combo(0)->setCurrentIndex(2);
    page.line_combo(1)->setCurrentIndex(4);
    page.refresh();
    QString const map_before = map_text(page);
    auto translator = english();
    QVERIFY(translator != nullptr);
    page.redraw_ui_slots();
    QStringList items;
    for (int i = 0; i < page.quantity_combo(0)->count(); ++i)
        items << page.quantity_combo(0)->itemText(i);
    QCOMPARE(items, (QStringList{"position", "velocity", "current", "torque", "MOS temp", "coil temp", "set pos",
                                 "set vel", "set cur", "set tor", "set PD pos", "exec pos", "exec vel", "exec cur"}));
    QCOMPARE(page.quantity_combo(0)->currentIndex(), 13);
    QCOMPARE(cell(page, 0, page.name_column), QStringLiteral("10exec cur"));
    QCOMPARE(cell(page, 1, page.name_column), QStringLiteral("10MOS temp"));
    QCOMPARE(page.point_combo(0)->currentText(), QStringLiteral("cross"));
    QCOMPARE(int(ui_of(page).time_custom_plot->graph(0)->scatterStyle().shape()), int(QCPScatterStyle::ssPlus));
    QCOMPARE(int(ui_of(page).time_custom_plot->graph(1)->lineStyle()), int(QCPGraph::lsImpulse));
    // The styles still resolve from the English texts.
    page.line_combo(1)->setCurrentIndex(1);
    QCOMPARE(int(ui_of(page).time_custom_plot->graph(1)->lineStyle()), int(QCPGraph::lsStepLeft));
    QCOMPARE(map_text(page), map_before);
    QVERIFY(a->control_data.foc_target_current_flag.load());
    QVERIFY(a->control_data.mos_temperature_flag.load());
    QCOMPARE(ui_of(page).toolButton_add->text(), QStringLiteral("Add"));
    QCOMPARE(table(page)->horizontalHeaderItem(page.value_column)->text(), QStringLiteral("Value (live)"));
    QCOMPARE(ui_of(page).time_custom_plot->xAxis->label(), QStringLiteral("Time domain"));
    check_aligned(page);
    qApp->removeTranslator(translator.get());
}

// ---------------------------------------------------------------- refresh

// The cells cut the value's decimal form, not its binary one: a stored
// 36.6 (36.5999985 as a float) is 36.6, not 36.59.
void TestMonitorPage::value_cells_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("min");
    QTest::addRow("negative") << -0.456f << QStringLiteral("-0.45") << QStringLiteral("5.5") << QStringLiteral("-0.45");
    QTest::addRow("positive") << 0.456f << QStringLiteral(" 0.45") << QStringLiteral("5.5") << QStringLiteral("0.45");
    QTest::addRow("truncated") << 12.999f << QStringLiteral(" 12.99") << QStringLiteral("12.99")
                               << QStringLiteral("5.5");
    QTest::addRow("zero") << 0.0f << QStringLiteral(" 0") << QStringLiteral("5.5") << QStringLiteral("0");
    QTest::addRow("large") << 1234567.0f << QStringLiteral(" 1.23457e+06") << QStringLiteral("1.23457e+06")
                           << QStringLiteral("5.5");
    QTest::addRow("36.6") << 36.6f << QStringLiteral(" 36.6") << QStringLiteral("36.6") << QStringLiteral("5.5");
    QTest::addRow("-36.6") << -36.6f << QStringLiteral("-36.6") << QStringLiteral("5.5") << QStringLiteral("-36.6");
    QTest::addRow("0.29") << 0.29f << QStringLiteral(" 0.29") << QStringLiteral("5.5") << QStringLiteral("0.29");
    QTest::addRow("1.15") << 1.15f << QStringLiteral(" 1.15") << QStringLiteral("5.5") << QStringLiteral("1.15");
    QTest::addRow("100.07") << 100.07f << QStringLiteral(" 100.07") << QStringLiteral("100.07")
                            << QStringLiteral("5.5");
    QTest::addRow("tiny negative") << -0.001f << QStringLiteral(" 0") << QStringLiteral("5.5") << QStringLiteral("0");
}

void TestMonitorPage::value_cells()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QFETCH(QString, max);
    QFETCH(QString, min);
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 1);
    feed(a->control_data, a->control_data.velocity, {t_ms(0), t_ms(1)}, {5.5f, value});
    page.refresh();
    QCOMPARE(cell(page, 0, page.value_column), text);
    QCOMPARE(cell(page, 0, page.min_column), min);
    QCOMPARE(cell(page, 0, page.max_column), max);
}

void TestMonitorPage::empty_buffer_cells()
{
    Bench bench;
    bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    ui_of(page).toolButton_cursor->click(); // cursor on: an empty row still shows 0
    page.refresh();
    QCOMPARE(cell(page, 0, page.value_column), QStringLiteral("0"));
    QCOMPARE(cell(page, 0, page.min_column), QString());
    QCOMPARE(cell(page, 0, page.max_column), QString());
    QCOMPARE(ui_of(page).time_custom_plot->graph(0)->dataCount(), 0);
}

void TestMonitorPage::hidden_page_sets_nothing()
{
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    page.hide();
    page.refresh();
    QVERIFY(!a->control_data.position_flag.load());
    page.show();
    page.refresh();
    QVERIFY(a->control_data.position_flag.load());
}

void TestMonitorPage::flags_by_quantity_data()
{
    // clang-format off
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("mark");
    char const* const flags[] = {"position_flag", "velocity_flag", "current_flag", "torque_flag",
                                 "mos_temperature_flag", "armature_temperature_flag", "", "", "", "", "",
                                 "foc_target_position_flag", "foc_target_velocity_flag", "foc_target_current_flag"};
    char const* const marks[] = {"1000000000", "0100000000", "0010000000", "0001000000", "0000100000",
                                 "0000010000", "", "", "", "", "", "0000001000", "0000000100", "0000000010"};
    for (int q = 0; q < 14; ++q)
        QTest::addRow("quantity %d", q) << q << QString::fromLatin1(flags[q]) << QString::fromLatin1(marks[q]);
    // clang-format on
}

void TestMonitorPage::flags_by_quantity()
{
    QFETCH(int, quantity);
    QFETCH(QString, flag);
    QFETCH(QString, mark);
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    CD& d = a->control_data;
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), quantity);
    page.save_map.clear();
    // The row draws its own buffer: give every candidate a distinct value.
    CD::chart_data_t* buffers[] = {&d.position,
                                   &d.velocity,
                                   &d.current,
                                   &d.torque,
                                   &d.mos_temperature,
                                   &d.armature_temperature,
                                   &d.position_set.chart,
                                   &d.velocity_set.chart,
                                   &d.current_set.chart,
                                   &d.torque_set.chart,
                                   &d.pd_set.chart,
                                   &d.foc_target_position,
                                   &d.foc_target_velocity,
                                   &d.foc_target_current};
    for (int q = 0; q < 14; ++q)
        feed(d, *buffers[q], {t_ms(0), t_ms(1)}, {float(q + 100), float(q + 100)});
    page.refresh();
    QCOMPARE(cell(page, 0, page.value_column), QStringLiteral(" ") + QString::number(quantity + 100));
    std::pair<char const*, std::atomic<bool>*> const all[] = {
        {"position_flag", &d.position_flag},
        {"velocity_flag", &d.velocity_flag},
        {"current_flag", &d.current_flag},
        {"torque_flag", &d.torque_flag},
        {"mos_temperature_flag", &d.mos_temperature_flag},
        {"armature_temperature_flag", &d.armature_temperature_flag},
        {"foc_target_position_flag", &d.foc_target_position_flag},
        {"foc_target_velocity_flag", &d.foc_target_velocity_flag},
        {"foc_target_current_flag", &d.foc_target_current_flag},
        {"error_code_flag", &d.error_code_flag},
        {"run_chart_flag", &d.run_chart_flag},
    };
    for (auto const& f : all)
        QCOMPARE(f.second->load(), flag == QLatin1String(f.first));
    QCOMPARE(map_text(page), mark.isEmpty() ? QString() : QStringLiteral("10=:") + mark);
}

void TestMonitorPage::scale_guard_data()
{
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<double>("first");
    QTest::addRow("scale 2") << QStringLiteral("2") << QStringLiteral("1") << 3.0;
    QTest::addRow("scale 0") << QStringLiteral("0") << QStringLiteral("1") << 5.0;
    QTest::addRow("scale text") << QStringLiteral("abc") << QStringLiteral("0") << 4.0;
    QTest::addRow("scale inf") << QStringLiteral("inf") << QStringLiteral("0") << 4.0;
    QTest::addRow("offset text") << QStringLiteral("1") << QStringLiteral("x") << 4.0;
}

void TestMonitorPage::scale_guard()
{
    QFETCH(QString, scale);
    QFETCH(QString, offset);
    QFETCH(double, first);
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    table(page)->item(0, page.scale_column)->setText(scale);
    table(page)->item(0, page.offset_column)->setText(offset);
    ui_of(page).x_realtime->setChecked(false);
    ui_of(page).enable_freq_view->setChecked(true);
    QVector<qint64> times;
    QVector<float> values;
    for (int k = 0; k < 64; ++k) {
        times << t_ms(k);
        values << (k % 2 == 0 ? 4.0f : 0.0f);
    }
    feed(a->control_data, a->control_data.position, times, values);
    page.time_plot->setXRange(1.0, 1.0 + 63 * 0.001);
    QVERIFY(refresh_spectra(page));
    QCPGraph* g = ui_of(page).time_custom_plot->graph(0);
    QCOMPARE(g->dataCount(), 63);
    QCOMPARE(g->data()->at(0)->value, first);
    for (int i = 0; i < g->dataCount(); ++i)
        QVERIFY(std::isfinite(g->data()->at(i)->value));
    QCPGraph* f = ui_of(page).frequency_custom_plot->graph(0);
    QVERIFY(f->dataCount() > 0);
    for (int i = 0; i < f->dataCount(); ++i)
        QVERIFY(std::isfinite(f->data()->at(i)->value));
    // The y axis follows the plotted values.
    QVERIFY(ui_of(page).time_custom_plot->yAxis->range().contains(first));
}

void TestMonitorPage::busy_buffer_keeps_graph()
{
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    ui_of(page).x_realtime->setChecked(false);
    QVector<qint64> times;
    QVector<float> values;
    for (int k = 0; k < 20; ++k) {
        times << t_ms(k);
        values << float(k);
    }
    feed(a->control_data, a->control_data.position, times, values);
    page.time_plot->setXRange(1.0, 1.0 + 19 * 0.001);
    page.refresh();
    QCOMPARE(ui_of(page).time_custom_plot->graph(0)->dataCount(), 19);
    QString const value = cell(page, 0, page.value_column);
    a->control_data.position.lock.lockForWrite();
    a->control_data.position.levels[0].clear(); // what a reader would see if it did not skip
    page.refresh();
    a->control_data.position.lock.unlock();
    QCOMPARE(ui_of(page).time_custom_plot->graph(0)->dataCount(), 19);
    QCOMPARE(cell(page, 0, page.value_column), value);
    QVERIFY(a->control_data.position_flag.load());
}

// What the refresh shows of a row follows every way the row can change:
// its device, quantity, scale, offset and boxes, rows deleted or added
// around it, a cell written by something else, and the registry cleared
// and found again. Devices .10 and .11 hold position 10 and 20, velocity 11
// and 21 (after a search 30, 40 and 31, 41); row 0 shows .10's position, row
// 1 .11's velocity, and each refresh is done once before the change.
void TestMonitorPage::rows_follow_their_cells_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("row");       // the row looked at after the change
    QTest::addColumn<QString>("value"); // its value cell; minimum and maximum the same number
    QTest::addColumn<double>("point");  // its curve's value; NaN: no curve
    double const none = std::nan("");
    QTest::addRow("nothing") << "nothing" << 1 << " 21" << 21.0;
    QTest::addRow("device chosen") << "device" << 1 << " 11" << 11.0;
    QTest::addRow("quantity chosen") << "quantity" << 1 << " 20" << 20.0;
    QTest::addRow("scale") << "scale" << 1 << " 21" << 10.5;
    QTest::addRow("offset") << "offset" << 1 << " 21" << 24.0;
    QTest::addRow("time box off") << "time off" << 1 << " 21" << none;
    QTest::addRow("row above deleted") << "delete above" << 0 << " 21" << 21.0;
    QTest::addRow("row between deleted, then time box off") << "delete between" << 1 << " 20" << none;
    QTest::addRow("row added") << "add" << 2 << " 20" << 20.0;
    QTest::addRow("cursor on and off") << "cursor" << 1 << " 21" << 21.0;
    QTest::addRow("cells written by another") << "written" << 1 << " 21" << 21.0;
    QTest::addRow("found again by a search") << "search" << 1 << " 41" << 41.0;
    QTest::addRow("lost in a search, chosen again") << "lost" << 1 << " 31" << 31.0;
    // With the frequency view on: the row's spectrum stays, or goes with its box.
    QTest::addRow("frequency view on") << "frequency on" << 1 << " 21" << 21.0;
    QTest::addRow("frequency box off") << "frequency off" << 1 << " 21" << 21.0;
}

void TestMonitorPage::rows_follow_their_cells()
{
    QFETCH(QString, change);
    QFETCH(int, row);
    QFETCH(QString, value);
    QFETCH(double, point);
    Bench bench;
    QString const ten = QStringLiteral("127.0.21.10");
    QString const eleven = QStringLiteral("127.0.21.11");
    auto fill = [&bench](QString const& ip, float position, float velocity) {
        CD& d = bench.thread(ip)->control_data;
        for (int k = 0; k < 20; ++k) {
            d.add_timedata_rt(position, t_ms(k), d.position);
            d.add_timedata_rt(velocity, t_ms(k), d.velocity);
        }
    };
    bench.add_device(ten);
    bench.add_device(eleven);
    fill(ten, 10.0f, 11.0f);
    fill(eleven, 20.0f, 21.0f);
    Monitor& page = bench.open();
    ui_of(page).x_realtime->setChecked(false);
    page.time_plot->setXRange(1.0, 1.0 + 19 * 0.001);
    page.add_(ten, 0);
    page.add_(eleven, 1);
    if (change == QLatin1String("delete between"))
        page.add_(eleven, 0);
    bool const spectra = change.startsWith(QLatin1String("frequency"));
    QCPGraph* spectrum = ui_of(page).frequency_custom_plot->graph(1);
    ui_of(page).enable_freq_view->setChecked(spectra);
    page.refresh();
    QCOMPARE(cell(page, 1, page.value_column), QStringLiteral(" 21"));
    if (spectra) {
        QVERIFY(refresh_spectra(page));
        QVERIFY(spectrum->dataCount() > 0);
    }

    if (change == QLatin1String("device")) {
        page.device_combo(1)->setCurrentIndex(page.device_combo(1)->findText(ten));
    } else if (change == QLatin1String("quantity")) {
        page.quantity_combo(1)->setCurrentIndex(0);
    } else if (change == QLatin1String("scale")) {
        table(page)->item(1, page.scale_column)->setText(QStringLiteral("2"));
    } else if (change == QLatin1String("offset")) {
        table(page)->item(1, page.offset_column)->setText(QStringLiteral("3"));
    } else if (change == QLatin1String("time off")) {
        page.time_box(1)->setChecked(false);
    } else if (change == QLatin1String("delete above")) {
        select_rows(page, {0});
        page.delete_slot();
    } else if (change == QLatin1String("delete between")) {
        select_rows(page, {1});
        page.delete_slot();
        page.time_box(1)->setChecked(false);
    } else if (change == QLatin1String("add")) {
        page.add_(eleven, 0);
    } else if (change == QLatin1String("cursor")) {
        ui_of(page).toolButton_cursor->click();
        page.up_value_data_slots(1, -1.239);
        page.refresh(); // the refresh leaves the cursor's value alone
        QCOMPARE(cell(page, 1, page.value_column), QStringLiteral("-1.23"));
        ui_of(page).toolButton_cursor->click();
    } else if (change == QLatin1String("written")) {
        for (int column : {page.min_column, page.max_column, page.value_column})
            table(page)->item(1, column)->setText(QStringLiteral("x"));
    } else if (change == QLatin1String("search") || change == QLatin1String("lost")) {
        bench.registry.clear_dev_item();
        bench.add_device(ten);
        fill(ten, 30.0f, 31.0f);
        if (change == QLatin1String("search")) {
            bench.add_device(eleven);
            fill(eleven, 40.0f, 41.0f);
        }
        page.update_ip_slot();
        if (change == QLatin1String("lost")) {
            QCOMPARE(page.device_combo(1)->currentIndex(), -1);
            page.refresh();
            page.device_combo(1)->setCurrentIndex(page.device_combo(1)->findText(ten));
        }
    } else if (change == QLatin1String("frequency off")) {
        page.freq_box(1)->setChecked(false);
    }
    page.refresh();
    if (spectra) {
        QVERIFY(refresh_spectra(page));
        QCOMPARE(spectrum->dataCount() > 0, change == QLatin1String("frequency on"));
    }
    check_aligned(page);
    QCOMPARE(cell(page, row, page.value_column), value);
    QCOMPARE(cell(page, row, page.min_column), value.trimmed());
    QCOMPARE(cell(page, row, page.max_column), value.trimmed());
    QCPGraph* graph = ui_of(page).time_custom_plot->graph(row);
    if (std::isnan(point)) {
        QCOMPARE(graph->dataCount(), 0);
    } else {
        QCOMPARE(graph->dataCount(), 19);
        QCOMPARE(graph->data()->at(0)->value, point);
        QCOMPARE(graph->data()->at(18)->value, point);
    }
}

void TestMonitorPage::level_choice()
{
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    ui_of(page).x_realtime->setChecked(false);
    int const n = 200000;
    QVector<qint64> times;
    QVector<float> values;
    for (int k = 0; k < n; ++k) {
        times << t_ms(k);
        values << float(std::sin(k * 0.01));
    }
    feed(a->control_data, a->control_data.position, times, values);
    double const wanted = ui_of(page).time_custom_plot->width() * 2.0;
    CD::chart_data_t& b = a->control_data.position;
    // The whole history: the coarsest level with more than two points per pixel.
    page.time_plot->setXRange(1.0, 1.0 + (n - 1) * 0.001);
    page.refresh();
    int expected_level = 0;
    for (int k = 7; k >= 0; --k) {
        if (!b.levels[k].isEmpty() && b.levels[k].size() - 1 > wanted) {
            expected_level = k;
            break;
        }
    }
    QVERIFY(expected_level > 0);
    // That level's window, at most four points per pixel column: per column
    // its first, lowest, highest and last, so the curve keeps every extreme.
    QCPGraph* g = ui_of(page).time_custom_plot->graph(0);
    int const columns = ui_of(page).time_custom_plot->xAxis->axisRect()->width();
    QVector<ActuatorThread::TimeData>& level = b.levels[expected_level];
    QVERIFY(g->dataCount() <= 4 * (columns + 1));
    QVERIFY(g->dataCount() >= columns);
    QCOMPARE(g->data()->at(0)->key, level.at(0).time / 1e9);
    QCOMPARE(g->data()->at(g->dataCount() - 1)->key, level.at(level.size() - 2).time / 1e9);
    double low = DBL_MAX;
    double high = -DBL_MAX;
    for (int i = 0; i + 1 < level.size(); ++i) {
        low = std::min(low, double(level.at(i).value));
        high = std::max(high, double(level.at(i).value));
    }
    bool found = false;
    QCOMPARE(g->getValueRange(found).lower, low);
    QCOMPARE(g->getValueRange(found).upper, high);
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
        // Every point is a sample of that level.
        int const i = a->control_data.get_index_by_time(qint64(std::llround(it->key * 1e9)), level);
        QCOMPARE(double(level.at(i).value), it->value);
    }
    // A narrow window among the newest samples: level 0, every sample but
    // the one at its end.
    page.time_plot->setXRange(1.0 + 190000 * 0.001, 1.0 + 190100 * 0.001);
    page.refresh();
    QCOMPARE(ui_of(page).time_custom_plot->graph(0)->dataCount(), 100);
    QCOMPARE(ui_of(page).time_custom_plot->graph(0)->data()->at(0)->key, t_ms(190000) / 1e9);
    // A narrow window older than level 0 keeps: the finest level that still
    // reaches back to it (level 1, an entry per ten samples).
    QVERIFY(b.levels[0].constFirst().time > t_ms(1100));
    QVERIFY(b.levels[1].constFirst().time <= t_ms(1000));
    page.time_plot->setXRange(1.0 + 1000 * 0.001, 1.0 + 1100 * 0.001);
    page.refresh();
    int const first = a->control_data.get_index_by_time(t_ms(1000), b, 1);
    int const last = a->control_data.get_index_by_time(t_ms(1100), b, 1);
    QCOMPARE(ui_of(page).time_custom_plot->graph(0)->dataCount(), last - first);
    QCOMPARE(ui_of(page).time_custom_plot->graph(0)->data()->at(0)->key, double(b.levels[1].at(first).time) / 1e9);

    // A history level 0 still holds whole, whose level 1 has more entries
    // than wanted, but fewer than a few times as many: level 1 is drawn,
    // though level 0 would show the same extremes. Every point is an entry
    // of level 1, at its time.
    ActuatorThread* c = bench.add_device(QStringLiteral("127.0.21.11"));
    CD::chart_data_t& whole = c->control_data.position;
    int const m = 30000;
    for (int k = 0; k < m; ++k)
        c->control_data.add_timedata_rt(float(std::sin(k * 0.01)), t_ms(k), whole);
    QCOMPARE(whole.trimmed[0], 0LL);
    QVERIFY(whole.levels[1].size() - 1 > wanted && whole.levels[1].size() - 1 < 4 * wanted);
    QVERIFY(whole.levels[2].size() - 1 <= wanted);
    page.add_(QStringLiteral("127.0.21.11"), 0);
    page.time_plot->setXRange(1.0, 1.0 + (m - 1) * 0.001);
    page.refresh();
    QCPGraph* drawn = ui_of(page).time_custom_plot->graph(1);
    QVERIFY(drawn->dataCount() > 0);
    for (auto it = drawn->data()->constBegin(); it != drawn->data()->constEnd(); ++it) {
        int const i = c->control_data.get_index_by_time(qint64(std::llround(it->key * 1e9)), whole.levels[1]);
        QCOMPARE(double(whole.levels[1].at(i).time) / 1e9, it->key);
        QCOMPARE(double(whole.levels[1].at(i).value), it->value);
    }
}

// A window of 100 ms over 20000 samples 1 ms apart, moved by a few samples
// or far, onto samples or between them, past either end: after each move
// the curve is the samples from the first at or after the window's start
// up to the one at or after its end (the last sample at most).
void TestMonitorPage::window_moves_data()
{
    QTest::addColumn<QVector<double>>("starts"); // the window's start in each refresh, ms after the first sample
    QTest::addRow("forward by a few samples") << QVector<double>{1000, 1003, 1010.5, 1040, 1071.25, 1072};
    QTest::addRow("back by a few samples") << QVector<double>{1071, 1050, 1049.5, 1020, 1019, 1018.75};
    QTest::addRow("jumps") << QVector<double>{1000, 15000, 30.5, 19000, 0, 1000};
    QTest::addRow("past the newest") << QVector<double>{19850, 19950, 25000, 19950, 1000};
    QTest::addRow("before the oldest") << QVector<double>{50, -500, -50, 0, -0.5, 40};
}

void TestMonitorPage::window_moves()
{
    QFETCH(QVector<double>, starts);
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    ui_of(page).x_realtime->setChecked(false);
    int const n = 20000;
    QVector<qint64> times;
    QVector<float> values;
    for (int k = 0; k < n; ++k) {
        times << t_ms(k);
        values << float(k);
    }
    feed(a->control_data, a->control_data.position, times, values);
    QCPGraph* g = ui_of(page).time_custom_plot->graph(0);
    // The sample at or after `time` on the clock, the last one at most.
    auto at_or_after = [n](double seconds) {
        qint64 const d = qint64(seconds * 1e9) - t_ms(0);
        qint64 const k = d <= 0 ? 0 : (d + 999999) / 1000000;
        return int(std::min<qint64>(k, n - 1));
    };
    for (double start_ms : starts) {
        double const lower = 1.0 + start_ms * 0.001;
        double const upper = lower + 0.1;
        page.time_plot->setXRange(lower, upper);
        page.refresh();
        int const first = at_or_after(lower);
        int const last = at_or_after(upper);
        QString const where = QStringLiteral("window at %1 ms").arg(start_ms);
        QVERIFY2(g->dataCount() == std::max(0, last - first),
                 qPrintable(where + QStringLiteral(": %1 points").arg(g->dataCount())));
        if (g->dataCount() > 0) {
            QVERIFY2(g->data()->at(0)->value == double(first), qPrintable(where));
            QVERIFY2(g->data()->at(g->dataCount() - 1)->value == double(last - 1), qPrintable(where));
        }
    }
}

void TestMonitorPage::spectrum_sizes_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("points");
    QTest::addRow("15 no spectrum") << 15 << 0;
    QTest::addRow("16") << 16 << 8;
    QTest::addRow("31") << 31 << 8;
    QTest::addRow("32") << 32 << 16;
    // Longer than full resolution is kept (65,536 to 81,920 samples): the
    // spectrum takes the largest power of two of what is kept.
    QTest::addRow("3000000, as much as is kept") << 3000000 << 32768;
}

void TestMonitorPage::spectrum_sizes()
{
    QFETCH(int, span);
    QFETCH(int, points);
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    page.time_box(0)->setChecked(false); // spectrum only
    ui_of(page).x_realtime->setChecked(false);
    ui_of(page).enable_freq_view->setChecked(true);
    CD& d = a->control_data;
    for (int k = 0; k <= span + 5; ++k)
        d.add_timedata_rt(float(k % 7), 1000000LL * k, d.position);
    page.time_plot->setXRange(0.0, span * 0.001);
    QVERIFY(refresh_spectra(page));
    QCPGraph* f = ui_of(page).frequency_custom_plot->graph(0);
    // The frequency plot is hidden here: the spectra are reduced to the
    // columns of the time plot, which it will be about as wide as.
    int const columns = std::max(ui_of(page).frequency_custom_plot->xAxis->axisRect()->width(),
                                 ui_of(page).time_custom_plot->xAxis->axisRect()->width());
    if (points > 4 * columns) {
        // More bins than pixel columns: the graph holds per column the first,
        // lowest, highest and last bin; the whole spectrum's extent stays.
        QVERIFY(f->dataCount() <= 8 * columns + 16);
        QVERIFY(f->dataCount() > columns);
        double const t = 2.0 * points * 0.001;
        QVERIFY(qFuzzyCompare(f->data()->at(0)->key, 0.0 + 1.0) || f->data()->at(0)->key == 0.0);
        QVERIFY(qFuzzyCompare(f->data()->at(f->dataCount() - 1)->key, (points - 1) / t));
    } else {
        QCOMPARE(f->dataCount(), points);
    }
    if (points > 0 && points <= 4 * columns) {
        // Bin 1 sits at 1 / T, with T the span of the N newest samples before the end.
        double const t = 2.0 * points * 0.001;
        QVERIFY(qFuzzyCompare(f->data()->at(1)->key, 1.0 / t));
    }
    QCOMPARE(ui_of(page).time_custom_plot->graph(0)->dataCount(), 0);
}

void TestMonitorPage::spectrum_of_sine_data()
{
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<int>("bin");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<double>("constant");
    QTest::addRow("A 3 bin 8") << 3.0 << 8 << QStringLiteral("1") << 0.0;
    QTest::addRow("A 0.5 bin 100 scale 2") << 0.5 << 100 << QStringLiteral("2") << 7.0;
    QTest::addRow("A 10 bin 1") << 10.0 << 1 << QStringLiteral("1") << -3.0;
    QTest::addRow("constant only") << 0.0 << 5 << QStringLiteral("1") << 42.0;
}

void TestMonitorPage::spectrum_of_sine()
{
    QFETCH(double, amplitude);
    QFETCH(int, bin);
    QFETCH(QString, scale);
    QFETCH(double, constant);
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    table(page)->item(0, page.scale_column)->setText(scale);
    ui_of(page).x_realtime->setChecked(false);
    ui_of(page).enable_freq_view->setChecked(true);
    int const n = 1024;
    CD& d = a->control_data;
    for (int k = 0; k <= n; ++k)
        d.add_timedata_rt(float(constant + amplitude * std::sin(2.0 * M_PI * bin * k / n)), 1000000LL * k, d.position);
    page.time_plot->setXRange(0.0, n * 0.001);
    QVERIFY(refresh_spectra(page));
    QCPGraph* f = ui_of(page).frequency_custom_plot->graph(0);
    QCOMPARE(f->dataCount(), n / 2);
    double const s = scale.toDouble();
    QVERIFY(std::abs(f->data()->at(0)->value) < 1e-3); // the mean is removed
    for (int j = 1; j < n / 2; ++j) {
        double const v = f->data()->at(j)->value;
        double const expected = j == bin ? amplitude / s : 0.0;
        QVERIFY2(std::abs(v - expected) < 1e-3 * std::max(1.0, std::abs(constant) + amplitude),
                 qPrintable(QStringLiteral("bin %1: %2 != %3").arg(j).arg(v).arg(expected)));
    }
    QCOMPARE(f->data()->at(bin)->key, bin / (n * 0.001));
}

// With "Auto-scale Y" ticked the spectrum's axis spans its highest peak, as
// the time axis spans its curves; unticked it stays where it was.
void TestMonitorPage::spectrum_axis_follows_its_peaks_data()
{
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<bool>("auto_y");
    QTest::addRow("peak 40") << 40.0 << true;
    QTest::addRow("peak 1234") << 1234.0 << true;
    QTest::addRow("peak 0.02") << 0.02 << true;
    QTest::addRow("peak 40 not scaled") << 40.0 << false;
}

void TestMonitorPage::spectrum_axis_follows_its_peaks()
{
    QFETCH(double, amplitude);
    QFETCH(bool, auto_y);
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    ui_of(page).x_realtime->setChecked(false);
    ui_of(page).enable_freq_view->setChecked(true);
    auto* y_auto = page.findChild<QCheckBox*>(QStringLiteral("y_auto_scale"));
    QVERIFY(y_auto != nullptr);
    y_auto->setChecked(auto_y);
    QCPAxis* axis = ui_of(page).frequency_custom_plot->yAxis;
    QCPRange const before = axis->range();
    int const n = 1024;
    CD& d = a->control_data;
    for (int k = 0; k <= n; ++k)
        d.add_timedata_rt(float(amplitude * std::sin(2.0 * M_PI * 8 * k / n)), 1000000LL * k, d.position);
    page.time_plot->setXRange(0.0, n * 0.001);
    QVERIFY(refresh_spectra(page));
    QCPRange const shown = axis->range();
    QString const range = QStringLiteral("%1 to %2").arg(shown.lower).arg(shown.upper);
    if (auto_y) {
        QVERIFY2(shown.upper >= amplitude && shown.upper <= 1.2 * amplitude, qPrintable(range));
        QVERIFY2(shown.lower <= 0.0 && shown.lower >= -0.1 * amplitude, qPrintable(range));
    } else {
        QCOMPARE(shown, before);
    }
}

// Turning the cursor on shows the crosshair; the read-out appears with the
// first move over the plot, and no placeholder text stands in for it.
void TestMonitorPage::cursor_shows_no_placeholder()
{
    Bench bench;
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

// Random colours, each at a visible distance from those already shown:
// eight rows (added again and again) never hold two of nearly one colour.
void TestMonitorPage::row_colours_stand_apart()
{
    for (int round = 0; round < 10; ++round) {
        Bench bench;
        bench.add_device(QStringLiteral("127.0.21.10"));
        Monitor& page = bench.open();
        QVector<QColor> colours;
        for (int r = 0; r < 8; ++r) {
            page.add_(QStringLiteral("127.0.21.10"), r % 3);
            colours << table(page)->item(r, page.colour_column)->background().color();
        }
        for (int i = 0; i < colours.size(); ++i) {
            for (int j = i + 1; j < colours.size(); ++j) {
                int const dr = colours[i].red() - colours[j].red();
                int const dg = colours[i].green() - colours[j].green();
                int const db = colours[i].blue() - colours[j].blue();
                double const distance = std::sqrt(double(dr * dr + dg * dg + db * db));
                QVERIFY2(distance >= 70.0, qPrintable(QStringLiteral("rows %1 and %2: %3 and %4, %5 apart")
                                                          .arg(i + 1)
                                                          .arg(j + 1)
                                                          .arg(colours[i].name(), colours[j].name())
                                                          .arg(distance)));
            }
        }
    }
}

// However wide the window, a curve hands the plot at most four points per
// pixel column (the first, lowest, highest and last of the column), and
// every extreme of the window is among them.
void TestMonitorPage::wide_window_points_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addRow("2 s") << 2.0;
    QTest::addRow("100 s") << 100.0;
    QTest::addRow("1000 s") << 1000.0;
    QTest::addRow("the hour") << 3600.0;
}

void TestMonitorPage::wide_window_points()
{
    QFETCH(double, seconds);
    Bench bench;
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

// A spectrum of a million samples is transformed beside the GUI thread: no
// refresh costs the GUI thread more than a small share of one transform of
// that size (measured here, in this run), and the spectrum is shown.
void TestMonitorPage::spectrum_beside_gui_thread()
{
    auto thread_ms = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    };
    int const n = 1 << 20;
    std::vector<kiss_fft_cpx> in(static_cast<size_t>(n)), out(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        in[size_t(k)] = {float(std::sin(k * 0.01)), 0.0f};
    double control = 1e9;
    for (int i = 0; i < 3; ++i) {
        double const t0 = thread_ms();
        QVERIFY(fft::forward(in.data(), out.data(), n));
        control = std::min(control, thread_ms() - t0);
    }

    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    page.time_box(0)->setChecked(false);
    ui_of(page).x_realtime->setChecked(false);
    ui_of(page).enable_freq_view->setChecked(true);
    ui_of(page).frequency_custom_plot->show();
    CD& d = a->control_data;
    for (int k = 0; k <= n; ++k)
        d.add_timedata_rt(float(std::sin(k * 0.01)), 2000000LL * k, d.position);
    page.time_plot->setXRange(0.0, n * 0.002);
    double worst = 0.0;
    QElapsedTimer waited;
    waited.start();
    page.refresh();
    while (page.spectrum_busy() && waited.elapsed() < 60000) {
        QTest::qWait(2);
        double const t0 = thread_ms();
        page.refresh();
        QCoreApplication::processEvents();
        worst = std::max(worst, thread_ms() - t0);
    }
    QVERIFY(!page.spectrum_busy());
    QVERIFY(ui_of(page).frequency_custom_plot->graph(0)->dataCount() > 0);
    QVERIFY2(worst < control / 4,
             qPrintable(QStringLiteral("worst refresh %1 ms, one transform %2 ms").arg(worst).arg(control)));
}

namespace {

// Rows of four quantities of one actuator, spectra only, over a window of
// `n` samples 1 ms apart; the frequency plot shown.
Monitor& open_spectra(Bench& bench, int n)
{
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    for (int q : {0, 1, 2, 3})
        page.add_(QStringLiteral("127.0.21.10"), q);
    for (int r = 0; r < 4; ++r)
        page.time_box(r)->setChecked(false);
    ui_of(page).x_realtime->setChecked(false);
    ui_of(page).enable_freq_view->setChecked(true);
    ui_of(page).frequency_custom_plot->show();
    CD& d = a->control_data;
    for (int k = 0; k <= n + 5; ++k) {
        double const x = k * 0.001;
        d.add_timedata_rt(
            float(3.0 * std::sin(2 * M_PI * 37.0 * x) + 0.5 * std::sin(2 * M_PI * 211.0 * x) + 0.1 * (k % 13)), t_ms(k),
            d.position);
        d.add_timedata_rt(float(20.0 * std::sin(2 * M_PI * 5.0 * x) + (k % 29 == 0 ? 4.0 : 0.0)), t_ms(k), d.velocity);
        d.add_timedata_rt(float(0.3 * std::cos(2 * M_PI * 120.0 * x) + 0.01 * (k % 7)), t_ms(k), d.current);
        d.add_timedata_rt(float(std::sin(2 * M_PI * 0.7 * x) * std::sin(2 * M_PI * 90.0 * x)), t_ms(k), d.torque);
    }
    page.time_plot->setXRange(1.0, 1.0 + (n - 1) * 0.001);
    return page;
}

} // namespace

// The refresh that completes a round of spectra draws its curves at once and
// leaves the spectra to an event of their own before the next refresh: a
// hundred spectra drawn in the same pass as a hundred curves took the GUI
// thread longer than a frame may take.
void TestMonitorPage::spectra_drawn_apart_from_refresh()
{
    Bench bench;
    Monitor& page = open_spectra(bench, 4096);
    for (int r = 0; r < 4; ++r)
        page.time_box(r)->setChecked(true);
    QSignalSpy time_drawn(ui_of(page).time_custom_plot, &QCustomPlot::beforeReplot);
    QSignalSpy freq_drawn(ui_of(page).frequency_custom_plot, &QCustomPlot::beforeReplot);
    // A pass that took half a refresh or longer lets the drawing's own
    // timer fire within it: such a pass cannot tell the two apart.
    qint64 const judge_below_ms = page.refresh_timer->interval() / 2;
    int judged = 0;
    int too_slow = 0;
    QElapsedTimer waited;
    waited.start();
    while (judged < 3 && waited.elapsed() < 30000) {
        bool const was_busy = page.spectrum_busy();
        time_drawn.clear();
        freq_drawn.clear();
        QElapsedTimer pass;
        pass.start();
        page.refresh();
        QCoreApplication::processEvents();
        qint64 const took = pass.elapsed();
        if (!was_busy || page.spectrum_busy()) {
            QTest::qWait(2);
            continue;
        }
        if (took >= judge_below_ms) {
            ++too_slow;
            QTest::qWait(2);
            continue;
        }
        ++judged;
        QVERIFY(ui_of(page).frequency_custom_plot->graph(0)->dataCount() > 0);
        QVERIFY(time_drawn.count() > 0);
        QCOMPARE(freq_drawn.count(), 0);
        // Drawn soon after, without another refresh.
        QTRY_VERIFY_WITH_TIMEOUT(freq_drawn.count() > 0, 2000);
    }
    if (judged == 0)
        QSKIP(qPrintable(QStringLiteral("every pass that completed a round took %1 ms or longer (%2 of them): "
                                        "the machine was too busy to judge")
                             .arg(judge_below_ms)
                             .arg(too_slow)));
    QCOMPARE(judged, 3);
}

void TestMonitorPage::spectrum_rows_as_plot_draws_them_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("given");
    // 512 bins: fewer than the plot's columns.
    QTest::addRow("2^10 samples") << 1024 << true;
    // 4096 bins: a few per column, all of them in the graph.
    QTest::addRow("2^13 samples") << 8192 << true;
    // 32768 bins, reduced to each column's first, lowest, highest and last:
    // the plot thins those again in its own way, and fills them itself.
    QTest::addRow("2^16 samples") << 65536 << false;
}

// The worker works out each spectrum's pixel rows in the frame the plot
// shows: drawn from them, the plot shows the pixels it would fill from the
// graph's points itself. In another frame, or once the points change, the
// plot fills the line itself again.
void TestMonitorPage::spectrum_rows_as_plot_draws_them()
{
    QFETCH(int, n);
    QFETCH(bool, given);
    Bench bench;
    Monitor& page = open_spectra(bench, n);
    QCustomPlot* freq = ui_of(page).frequency_custom_plot;
    QVERIFY(refresh_spectra(page));
    page.freq_plot->rescaleAxes(); // the frame the next round is made for
    auto graph = [freq](int r) { return dynamic_cast<ColumnGraph*>(freq->graph(r)); };
    auto all_given = [&] {
        for (int r = 0; r < freq->graphCount(); ++r) {
            if (graph(r) == nullptr || !graph(r)->drew_given_rows())
                return false;
        }
        return true;
    };
    if (!given) {
        // Rounds later, still filled by the plot.
        for (int round = 0; round < 3; ++round) {
            QTest::qWait(int(Monitor::spectrum_interval_ns / 1000000));
            QVERIFY(refresh_spectra(page));
            freq->replot();
            for (int r = 0; r < freq->graphCount(); ++r)
                QVERIFY(!graph(r)->drew_given_rows() && graph(r)->drew_columns());
        }
        return;
    }
    // The next round, made after the rescale.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 page.refresh();
                                 freq->replot();
                                 return all_given();
                             })(),
                             20000);
    QImage const given_image = freq->toPixmap().toImage();
    QVERIFY(all_given());
    for (int r = 0; r < freq->graphCount(); ++r)
        graph(r)->clear_rows();
    QImage const own = freq->toPixmap().toImage();
    for (int r = 0; r < freq->graphCount(); ++r)
        QVERIFY(!graph(r)->drew_given_rows() && graph(r)->drew_columns());
    QCOMPARE(given_image.size(), own.size());
    int differ = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            differ += given_image.pixel(x, y) != own.pixel(x, y);
    QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differ)));

    // With the next round's rows, in another frame: the plot fills the
    // lines itself.
    QVERIFY(refresh_spectra(page));
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 page.refresh();
                                 freq->replot();
                                 return all_given();
                             })(),
                             20000);
    // Either range moved by a millionth of its span: the same rectangle and
    // labels, another frame.
    QRect const rect = freq->axisRect()->rect();
    for (QCPAxis* axis : {freq->yAxis, freq->xAxis}) {
        QCPRange const range = axis->range();
        axis->setRange(range.lower, range.upper + 1e-6 * range.size());
        freq->replot();
        QCOMPARE(freq->axisRect()->rect(), rect);
        for (int r = 0; r < freq->graphCount(); ++r)
            QVERIFY(!graph(r)->drew_given_rows() && graph(r)->drew_columns());
        // Back in their frame, the rows are drawn again.
        axis->setRange(range);
        freq->replot();
        QVERIFY(all_given());
    }
    // Other points, as many as before.
    QVector<QCPGraphData> points;
    for (auto it = freq->graph(0)->data()->constBegin(); it != freq->graph(0)->data()->constEnd(); ++it)
        points.append(QCPGraphData(it->key, 2.0 * it->value));
    page.freq_plot->set_sorted_data(0, points);
    freq->replot();
    QVERIFY(!graph(0)->drew_given_rows() && graph(0)->drew_columns());
    QVERIFY(graph(1)->drew_given_rows());
    // A point more.
    page.freq_plot->add_data(1, 1e9, 1.0);
    freq->replot();
    QVERIFY(!graph(1)->drew_given_rows() && graph(1)->drew_columns());
}

// A dense curve (more samples than pixel columns) is filled per column: every
// sample's pixel shows the curve's colour, as a stroked line would.
void TestMonitorPage::dense_curve_pixels()
{
    Bench bench;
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
void TestMonitorPage::plots_opaque()
{
    Bench bench;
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
void TestMonitorPage::dense_curves_overlap_in_row_order_data()
{
    QTest::addColumn<int>("over");  // rows of the same curve under the last one
    QTest::addColumn<bool>("fill"); // each column spans the whole swing
    QTest::addRow("thin lines") << 1 << false;
    QTest::addRow("curves filling their columns") << 5 << true;
}

void TestMonitorPage::dense_curves_overlap_in_row_order()
{
    QFETCH(int, over);
    QFETCH(bool, fill);
    Bench bench;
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
void TestMonitorPage::kept_columns_data()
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

void TestMonitorPage::kept_columns()
{
    QFETCH(QString, change);
    QFETCH(double, seconds);
    QFETCH(bool, follow_values);
    Bench bench;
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
void TestMonitorPage::scrolling_keeps_points_in_place()
{
    Bench bench;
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

void TestMonitorPage::cursor_button()
{
    Bench bench;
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

void TestMonitorPage::axes_follow()
{
    Bench bench;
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

void TestMonitorPage::context_menu()
{
    Bench bench;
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

// ---------------------------------------------------------------- batch add

void TestMonitorPage::batch_dialog_toggles()
{
    DialogBatchAdd dialog;
    dialog.add(QStringLiteral("127.0.21.1"));
    dialog.add(QStringLiteral("127.0.21.2"));
    QTableWidget* t = ui_of(dialog).tableWidget;
    QCOMPARE(t->columnCount(), 11);
    QCOMPARE(t->item(1, 0)->text(), QStringLiteral("127.0.21.2"));
    QVERIFY(!(t->item(1, 0)->flags() & Qt::ItemIsEditable));
    emit t->cellClicked(0, 10);
    QVERIFY(dialog.box(0, 10)->isChecked());
    emit t->cellClicked(0, 0); // ip column: nothing
    emit t->cellDoubleClicked(1, 0);
    for (int c = 1; c <= 10; ++c)
        QVERIFY(dialog.box(1, c)->isChecked());
    dialog.box(1, 3)->setChecked(false);
    emit t->cellDoubleClicked(1, 0); // 位置 checked: all off
    for (int c = 1; c <= 10; ++c)
        QVERIFY(!dialog.box(1, c)->isChecked());
    emit t->horizontalHeader()->sectionDoubleClicked(10); // row 0 checked: column off
    QVERIFY(!dialog.box(0, 10)->isChecked() && !dialog.box(1, 10)->isChecked());
    emit t->horizontalHeader()->sectionDoubleClicked(10);
    QVERIFY(dialog.box(0, 10)->isChecked() && dialog.box(1, 10)->isChecked());
    emit t->horizontalHeader()->sectionDoubleClicked(7);
    QVERIFY(dialog.box(0, 7)->isChecked() && dialog.box(1, 7)->isChecked());
    emit ui_of(dialog).buttonBox->accepted();
    QVector<save_mark> marks = dialog.get_mark();
    QCOMPARE(marks.size(), 2);
    QCOMPARE(marks.at(0).ip, QStringLiteral("127.0.21.1"));
    QVERIFY(marks.at(0).error_code && marks.at(0).foc_target_position && !marks.at(0).position
            && !marks.at(0).foc_target_velocity);
    dialog.clear();
    QCOMPARE(t->rowCount(), 0);
    QVERIFY(dialog.get_mark().isEmpty());
}

void TestMonitorPage::batch_add_rows()
{
    Seams seams;
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    ActuatorThread* b = bench.add_device(QStringLiteral("127.0.21.11"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.11"), 0);
    seams.batch = [](DialogBatchAdd& d) {
        QCOMPARE(ui_of(d).tableWidget->rowCount(), 2);
        emit ui_of(d).tableWidget->cellDoubleClicked(0, 0); // all ten of .10
        emit ui_of(d).tableWidget->cellClicked(1, 10);      // only the errors of .11
        emit ui_of(d).buttonBox->accepted();
    };
    ui_of(page).toolButton_batch_add->click();
    QStringList names;
    for (int r = 0; r < table(page)->rowCount(); ++r)
        names << cell(page, r, page.name_column);
    QCOMPARE(names, (QStringList{"11位置", "10位置", "10速度", "10电流", "10力矩", "10mos温度", "10绕组温度",
                                 "10执行位置", "10执行速度", "10执行电流"}));
    QCOMPARE(map_text(page), QStringLiteral("10=127.0.21.10:1111111111 11=127.0.21.11:1000000001"));
    QVERIFY(a->control_data.error_code_flag.load());
    QVERIFY(b->control_data.error_code_flag.load());
    check_aligned(page);
    // Again: the same rows once more.
    ui_of(page).toolButton_batch_add->click();
    QCOMPARE(table(page)->rowCount(), 19);
    check_aligned(page);
}

void TestMonitorPage::batch_add_missing_device()
{
    Seams seams;
    Bench bench;
    bench.add_device(QStringLiteral("127.0.21.10"));
    bench.add_device(QStringLiteral("127.0.21.12"), false); // no thread yet
    Monitor& page = bench.open();
    seams.batch = [](DialogBatchAdd& d) {
        emit ui_of(d).tableWidget->cellClicked(0, 8);
        emit ui_of(d).tableWidget->cellClicked(1, 1);
        emit ui_of(d).buttonBox->accepted();
    };
    page.batch_add();
    QCOMPARE(table(page)->rowCount(), 1);
    QCOMPARE(page.quantity_combo(0)->currentIndex(), 12);
    QCOMPARE(cell(page, 0, page.name_column), QStringLiteral("10执行速度"));
    QCOMPARE(bench.toasts(), QStringList{QStringLiteral("127.0.21.12|不存在")});
    QCOMPARE(map_text(page), QStringLiteral("10=127.0.21.10:0000000100"));
}

void TestMonitorPage::batch_cancel_clears_errors()
{
    Seams seams;
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    seams.batch = [](DialogBatchAdd& d) {
        emit ui_of(d).tableWidget->cellClicked(0, 10);
        emit ui_of(d).buttonBox->accepted();
    };
    page.batch_add();
    QCOMPARE(table(page)->rowCount(), 0);
    QCOMPARE(map_text(page), QStringLiteral("10=127.0.21.10:0000000001"));
    QVERIFY(a->control_data.error_code_flag.load());
    seams.batch = nullptr; // cancel
    page.batch_add();
    QCOMPARE(map_text(page), QString());
    QVERIFY(a->control_data.error_code_flag.load()); // the device keeps polling
}

// ---------------------------------------------------------------- recording

void TestMonitorPage::record_warnings()
{
    WorkDir work;
    Bench bench;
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

void TestMonitorPage::record_golden()
{
    WorkDir work;
    Seams seams;
    Bench bench;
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
    // tell the writer that the rows' cells can be judged.
    feed(da, da.torque, {base + 60000000000LL}, {99.0f});
    da.add_timedata_rt(QVector<QString>{QStringLiteral("later")}, base + 60000000000LL, da.error_code);
    page.refresh();
    ui_of(page).toolButton_save->click();
    QVERIFY(page.is_recording());
    QCOMPARE(ui_of(page).toolButton_save->text(), QStringLiteral("结束保存"));
    QVERIFY(!ui_of(page).toolButton_add->isEnabled());
    QVERIFY(!ui_of(page).toolButton_delete->isEnabled());
    QVERIFY(!ui_of(page).toolButton_batch_add->isEnabled());
    QVERIFY(!page.device_combo(1)->isEnabled() && !page.quantity_combo(1)->isEnabled());
    QCOMPARE(page.record_files.size(), 1);
    QString const path = page.record_files.at(0);
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(QStringLiteral("wave_data")).absolutePath());
    QVERIFY(QFileInfo(path).fileName().contains(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.csv$"))));
    QTRY_VERIFY(read_lines(path).size() == 4);
    page.record_timer->stop();

    auto group = [](QString const& key) {
        return QStringLiteral(",IP%1 Position(deg),IP%1 Velocity(deg/s),IP%1 Current(A),IP%1 torque(N·m),"
                              "IP%1 MOS temperature(℃),IP%1 Armature Temperature(℃),IP%1 FOC Target Position(deg),"
                              "IP%1 FOC Target Velocity(deg/s),IP%1 FOC Target Current(A),IP%1 error code")
            .arg(key);
    };
    auto stamp = [&](qint64 offset_ns) {
        QDateTime const at = record_epoch.addMSecs((base + offset_ns) / 1000000);
        return at.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss:")) + QString::number(at.time().msec());
    };
    QStringList const expected{
        QStringLiteral("time stamp") + group("10") + group("5") + group("7"),
        stamp(0) + QStringLiteral(",,,,0.125,,,,,,\"过流, 错误a \"\"b\"\"\"") + QStringLiteral(",1.5,,,,,,,,,")
            + QStringLiteral(",,,,,,,,,,"),
        stamp(10500000) + QStringLiteral(",,,,3,,,,,,\"过流, 错误a \"\"b\"\"\"") + QStringLiteral(",-2.25,,,,,,,,,")
            + QStringLiteral(",,,,,,,,,,"),
        stamp(1000999000) + QStringLiteral(",,,,3,,,,,,\"过流, 错误a \"\"b\"\"\"") + QStringLiteral(",100000,,,,,,,,,")
            + QStringLiteral(",,,,,,,,,,"),
    };
    QStringList const lines = read_lines(path);
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines.at(i), expected.at(i));

    // A device that stops growing repeats its last value; a new reference sample adds one row.
    // An entry the refresh makes meanwhile does not change the file's columns.
    page.save_map[QStringLiteral("99")].position = true;
    feed(db, db.position, {base + 2000000000LL}, {7.0f});
    page.record_tick();
    QStringList const more = read_lines(path);
    QCOMPARE(more.size(), 5);
    QCOMPARE(more.at(4),
             stamp(2000000000LL) + QStringLiteral(",,,,3,,,,,,\"过流, 错误a \"\"b\"\"\",7,,,,,,,,,,,,,,,,,,,"));

    // Stop onto the first file itself: nothing copied, one success toast.
    seams.chosen = path;
    ui_of(page).toolButton_save->click();
    QVERIFY(!page.is_recording());
    QCOMPARE(bench.toasts().takeLast(), QStringLiteral("数据保存|成功"));
    QVERIFY(ui_of(page).toolButton_add->isEnabled() && page.device_combo(1)->isEnabled());
    QCOMPARE(QDir(QStringLiteral("wave_data")).entryList(QDir::Files).size(), 1);
}

void TestMonitorPage::record_unique_names()
{
    WorkDir work;
    Seams seams;
    Bench bench;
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
        page.record_tick();
        firsts << page.record_files.at(0);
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
void TestMonitorPage::record_outlasts_the_buffer()
{
    WorkDir work;
    Seams seams;
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    CD& d = a->control_data;
    qint64 const base = bench.clock.nsecsElapsed() + 10000000000LL;
    int const samples = 200000;
    d.add_timedata_rt(0.0f, base, d.position);
    page.record_start();
    page.record_timer->stop();
    for (int k = 1; k < samples; ++k) {
        d.add_timedata_rt(float(k), base + qint64(k) * 1000000LL, d.position);
        if (k % 50000 == 0) {
            do
                page.record_tick();
            while (page.record_timer->interval() == 0);
        }
    }
    {
        QReadLocker locker(&d.position.lock);
        QVERIFY(d.position.trimmed[0] > 0); // the buffer did let samples go
    }
    QString const file = page.record_files.at(0);
    seams.chosen = file; // kept where it is
    page.record_stop();
    QStringList const rows = read_lines(file);
    QCOMPARE(rows.size(), 1 + samples);
    for (int k = 0; k < samples; k += 997)
        QCOMPARE(rows.at(1 + k).section(QLatin1Char(','), 1, 1).toDouble(), double(float(k)));
    QCOMPARE(rows.at(samples).section(QLatin1Char(','), 1, 1).toDouble(), double(float(samples - 1)));
}

void TestMonitorPage::record_rotation_and_copy()
{
    WorkDir work;
    Seams seams;
    Bench bench;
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
        int const before = Monitor::rows_per_file;
        RowLimit() { Monitor::rows_per_file = 99; }
        ~RowLimit() { Monitor::rows_per_file = before; }
    } const row_limit;
    int const limit = Monitor::rows_per_file;
    float const offset = float(999999 - limit);
    // The rows lie ahead of the recording's start, 1 ms apart.
    qint64 const base = bench.clock.nsecsElapsed() + 1000000000LL;
    int const first_batch = limit + 3;
    for (int k = 0; k < first_batch; ++k)
        d.add_timedata_rt(offset + float(k), base + qint64(k) * 1000000LL, d.position);
    page.record_start();
    QVERIFY2(bench.clock.nsecsElapsed() < base, "the recording started after its first row");
    page.record_timer->stop();
    page.record_tick();
    QCOMPARE(page.record_files.size(), 1);
    QFileInfo const first(page.record_files.at(0));
    // Something else takes the name of the first continuation meanwhile.
    QString const foreign = first.absolutePath() + QLatin1Char('/') + first.completeBaseName()
                            + QStringLiteral("(1).csv");
    QFile other(foreign);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("not ours\n");
    other.close();
    for (int k = first_batch; k < first_batch + 3; ++k)
        d.add_timedata_rt(offset + float(k), base + qint64(k) * 1000000LL, d.position);
    page.record_tick();
    QCOMPARE(page.record_files.size(), 2);
    QCOMPARE(QFileInfo(page.record_files.at(1)).fileName(), first.completeBaseName() + QStringLiteral("(2).csv"));
    QCOMPARE(read_lines(foreign), QStringList{QStringLiteral("not ours")});
    QStringList const one = read_lines(page.record_files.at(0));
    QStringList const two = read_lines(page.record_files.at(1));
    QCOMPARE(one.size(), 1 + first_batch); // the row past the limit is in the first file
    QCOMPARE(two.size(), 1 + 3);
    QCOMPARE(two.at(0), one.at(0));
    QCOMPARE(one.at(limit + 1).section(QLatin1Char(','), 1, 1), QStringLiteral("999999"));
    QCOMPARE(two.at(1).section(QLatin1Char(','), 1, 1), QStringLiteral("1e+06")); // 'g', 6 of 1000002
    QCOMPARE(two.at(3).section(QLatin1Char(','), 1, 1), QStringLiteral("1e+06"));

    // Stopping onto the recording's own continuation file: that file is not
    // overwritten by the first one; the second copy goes next to it.
    seams.chosen = page.record_files.at(1);
    page.record_stop();
    QString const own = QFileInfo(page.record_files.at(1)).fileName();
    QString const next = QFileInfo(page.record_files.at(1)).completeBaseName() + QStringLiteral("(1).csv");
    QCOMPARE(bench.toasts().mid(bench.toasts().size() - 2),
             (QStringList{own + QStringLiteral("|保存失败"), next + QStringLiteral("|数据保存成功")}));
    QCOMPARE(read_lines(page.record_files.at(1)), two);
    QCOMPARE(read_lines(first.absolutePath() + QLatin1Char('/') + next), two);
    QCOMPARE(read_lines(page.record_files.at(0)), one);

    // A second recording counts from 0 in a file of its own; it starts
    // after every row of the first.
    wait_clock(bench.clock, (base + qint64(first_batch + 3) * 1000000LL) / 1000000 + 1);
    page.record_start();
    QVERIFY(page.record_files.at(0) != first.filePath());
    d.add_timedata_rt(1.0f, bench.clock.nsecsElapsed() + 1000000000LL, d.position);
    page.record_tick();
    QCOMPARE(page.record_files.size(), 1); // no continuation: its row count began at 0
    seams.chosen = QDir(work.dir.path()).filePath(QStringLiteral("run.csv"));
    page.record_stop();
    QCOMPARE(bench.toasts().takeLast(), QStringLiteral("run.csv|数据保存成功"));
}

void TestMonitorPage::record_survives_language_switch()
{
    WorkDir work;
    Seams seams;
    Bench bench;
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
    QVERIFY(page.record_timer->isActive());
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
void TestMonitorPage::record_killed()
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
        while ((nl = pending.indexOf('\n')) >= 0) {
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
void TestMonitorPage::record_stamps_data()
{
    QTest::addColumn<int>("ms");
    for (int ms : {0, 5, 70, 660, 700, 999})
        QTest::addRow("%d ms", ms) << ms;
}

void TestMonitorPage::record_stamps()
{
    QFETCH(int, ms);
    WorkDir work;
    Seams seams;
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    // A whole number of seconds after the clock's start, plus the
    // milliseconds and a part of a millisecond that the stamp drops.
    qint64 const at = (bench.clock.nsecsElapsed() / 1000000000LL + 100) * 1000000000LL + qint64(ms) * 1000000 + 999999;
    feed(a->control_data, a->control_data.position, {at}, {1.0f});
    page.record_start();
    page.record_timer->stop();
    page.record_tick();
    QStringList const lines = read_lines(page.record_files.at(0));
    QCOMPARE(lines.size(), 2);
    QDateTime const wall = record_epoch.addSecs(at / 1000000000LL);
    QCOMPARE(lines.at(1).section(QLatin1Char(','), 0, 0),
             wall.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss:")) + QString::number(ms));
    QCOMPARE(page.record_stamp(at), lines.at(1).section(QLatin1Char(','), 0, 0));
    seams.chosen = page.record_files.at(0);
    page.record_stop();
}

// The device list is cleared and searched again during a recording: the
// address gets a new actuator thread whose buffer starts empty. Rows resume
// with its first sample, the time without an actuator has no rows, and a
// toast says so.
void TestMonitorPage::record_after_clear_and_search()
{
    WorkDir work;
    Seams seams;
    Bench bench;
    QString const ip = QStringLiteral("127.0.21.10");
    ActuatorThread* a = bench.add_device(ip);
    Monitor& page = bench.open();
    page.add_(ip, 0);
    qint64 const base = bench.clock.nsecsElapsed() + 1000000000LL;
    for (int k = 0; k < 300; ++k)
        a->control_data.add_timedata_rt(float(k), base + qint64(k) * 2000000, a->control_data.position);
    page.record_start();
    page.record_timer->stop();
    page.record_tick();
    QCOMPARE(read_lines(page.record_files.at(0)).size(), 1 + 300);
    int const toasts_before = bench.toasts().size();

    bench.registry.clear_dev_item();
    page.record_tick(); // no actuator: no rows, no failure
    QCOMPARE(read_lines(page.record_files.at(0)).size(), 1 + 300);
    ActuatorThread* b = bench.add_device(ip);
    QVERIFY(b != nullptr);
    page.refresh(); // the page raises its flags on the new thread
    // The new thread's buffer holds fewer samples than the old one had.
    qint64 const later = base + 5000000000LL;
    for (int k = 0; k < 50; ++k)
        b->control_data.add_timedata_rt(float(1000 + k), later + qint64(k) * 2000000, b->control_data.position);
    page.record_tick();
    QStringList const lines = read_lines(page.record_files.at(0));
    QCOMPARE(lines.size(), 1 + 300 + 50);
    for (int k = 0; k < 50; ++k) {
        QCOMPARE(lines.at(1 + 300 + k).section(QLatin1Char(','), 0, 0), page.record_stamp(later + qint64(k) * 2000000));
        QCOMPARE(lines.at(1 + 300 + k).section(QLatin1Char(','), 1, 1), QString::number(1000 + k));
    }
    QStringList const toasts = bench.toasts().mid(toasts_before);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0), QStringLiteral("警告|参考设备的数据曾中断，这段时间在记录中没有行"));

    // And on from there, once each.
    for (int k = 50; k < 60; ++k)
        b->control_data.add_timedata_rt(float(1000 + k), later + qint64(k) * 2000000, b->control_data.position);
    page.record_tick();
    QCOMPARE(read_lines(page.record_files.at(0)).size(), 1 + 300 + 60);
    QCOMPARE(bench.toasts().size(), toasts_before + 1);
    seams.chosen = page.record_files.at(0);
    page.record_stop();
}

// A write that fails part way (a full disk) leaves only whole rows in the
// file; the rows that did not land are written by a later tick, each once.
void TestMonitorPage::record_failed_write_data()
{
    QTest::addColumn<double>("part");   // share of the tick's bytes that lands
    QTest::addColumn<bool>("reported"); // the write reports the bytes, or fails with -1
    QTest::addRow("nothing lands, -1") << 0.0 << false;
    // The rows of a tick are all as long: half of them would end on a row's end.
    QTest::addRow("a broken row lands, -1") << 0.505 << false;
    QTest::addRow("a broken row lands, short count") << 0.505 << true;
    QTest::addRow("all but the last byte, short count") << -1.0 << true;
}

void TestMonitorPage::record_failed_write()
{
    QFETCH(double, part);
    QFETCH(bool, reported);
    WorkDir work;
    Seams seams;
    Bench bench;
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
    page.record_timer->stop();
    page.record_tick();
    feed_rows(100);
    bool fail_next = true;
    Monitor::record_write_seam = [&](QFile& file, QByteArray const& bytes) -> qint64 {
        if (!fail_next)
            return file.write(bytes);
        fail_next = false;
        qint64 const n = part < 0 ? bytes.size() - 1 : qint64(double(bytes.size()) * part);
        qint64 const landed = file.write(bytes.left(int(n)));
        return reported ? landed : -1;
    };
    page.record_tick();
    QCOMPARE(bench.toasts().takeLast(), QStringLiteral("警告|保存失败"));
    // Only whole rows now.
    QFile file(page.record_files.at(0));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray const now = file.readAll();
    file.close();
    QVERIFY(now.endsWith('\n'));
    feed_rows(100);
    page.record_tick();
    Monitor::record_write_seam = [](QFile& f, QByteArray const& bytes) { return f.write(bytes); };
    seams.chosen = page.record_files.at(0);
    page.record_stop();

    QStringList const lines = read_lines(page.record_files.at(0));
    QCOMPARE(lines.size(), 1 + 300);
    for (int k = 0; k < 300; ++k) {
        QStringList const cells = lines.at(1 + k).split(QLatin1Char(','));
        QCOMPARE(cells.size(), 11);
        QCOMPARE(cells.at(0), page.record_stamp(base + qint64(k) * 2000000));
        QCOMPARE(cells.at(1), QString::number(k));
        QCOMPARE(cells.at(2), QString::number(-k));
    }
}

// The stop copies the recording under the name the save dialog confirmed;
// a file already under a continuation's name was never asked about and is
// neither replaced nor removed.
void TestMonitorPage::record_copy_keeps_unconfirmed()
{
    WorkDir work;
    Seams seams;
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    feed(a->control_data, a->control_data.position, {bench.clock.nsecsElapsed() + 1000000000LL}, {1.0f});
    page.record_start();
    page.record_timer->stop();
    page.record_tick();
    // Two continuation files, as a long recording has them.
    for (int n : {1, 2}) {
        QString const path = QFileInfo(page.record_files.at(0)).absolutePath() + QLatin1Char('/')
                             + QFileInfo(page.record_files.at(0)).completeBaseName()
                             + QStringLiteral("(%1).csv").arg(n);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("continuation %1\n").arg(n).toUtf8());
        f.close();
        page.record_files.append(path);
    }
    QDir const out(work.dir.path());
    auto put = [&](QString const& name, QByteArray const& content) {
        QFile f(out.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    put(QStringLiteral("run.csv"), "confirmed\n");
    put(QStringLiteral("run(1).csv"), "an earlier run(1)\n");
    put(QStringLiteral("run(3).csv"), "an earlier run(3)\n");
    seams.chosen = out.filePath(QStringLiteral("run.csv"));
    int const before = bench.toasts().size();
    page.record_stop();
    QCOMPARE(bench.toasts().mid(before),
             (QStringList{QStringLiteral("run.csv|数据保存成功"), QStringLiteral("run(1).csv|保存失败"),
                          QStringLiteral("run(2).csv|数据保存成功")}));
    QCOMPARE(read_lines(out.filePath(QStringLiteral("run.csv"))), read_lines(page.record_files.at(0)));
    QCOMPARE(read_lines(out.filePath(QStringLiteral("run(1).csv"))), QStringList{QStringLiteral("an earlier run(1)")});
    QCOMPARE(read_lines(out.filePath(QStringLiteral("run(2).csv"))), QStringList{QStringLiteral("continuation 2")});
    QCOMPARE(read_lines(out.filePath(QStringLiteral("run(3).csv"))), QStringList{QStringLiteral("an earlier run(3)")});
    QCOMPARE(read_lines(page.record_files.at(1)), QStringList{QStringLiteral("continuation 1")});
}

// The stop's last write waits for a reference buffer that its producer
// holds, instead of losing the rows that came since the last tick.
void TestMonitorPage::record_stop_waits_for_buffer()
{
    WorkDir work;
    Seams seams;
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    CD& d = a->control_data;
    qint64 const base = bench.clock.nsecsElapsed() + 1000000000LL;
    for (int k = 0; k < 10; ++k)
        d.add_timedata_rt(float(k), base + qint64(k) * 2000000, d.position);
    page.record_start();
    page.record_timer->stop();
    page.record_tick();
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
    seams.chosen = page.record_files.at(0);
    stopping = true;
    page.record_stop();
    producer.join();
    QVERIFY(!page.is_recording());
    QStringList const lines = read_lines(page.record_files.at(0));
    QCOMPARE(lines.size(), 1 + 20);
    QCOMPARE(lines.at(20).section(QLatin1Char(','), 1, 1), QStringLiteral("19"));
}

// A slow quantity (a temperature polled once a second) is written as the
// sample nearest to the row only once that can be told: a row waits for a
// sample at or after its time, unless the quantity has been silent for over
// a second, or the recording ends.
void TestMonitorPage::record_judges_cells_late()
{
    WorkDir work;
    Seams seams;
    Bench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    ActuatorThread* b = bench.add_device(QStringLiteral("127.0.21.11"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0); // the reference
    page.add_(QStringLiteral("127.0.21.10"), 4); // MOS temperature, slow
    page.add_(QStringLiteral("127.0.21.11"), 4); // silent for seconds
    CD& d = a->control_data;
    CD& e = b->control_data;
    qint64 const now = bench.clock.nsecsElapsed();
    qint64 const base = now + 1000000000LL;
    e.add_timedata_rt(20.0f, now - 3000000000LL, e.mos_temperature);
    QVector<qint64> temperature_times{base};
    QVector<float> temperatures{30.0f};
    d.add_timedata_rt(30.0f, base, d.mos_temperature);
    // Positions every 100 ms up to 900 ms: rows after `base` cannot yet
    // tell whether 30 at `base` is their nearest temperature.
    for (int k = 0; k < 10; ++k)
        d.add_timedata_rt(float(k), base + qint64(k) * 100000000, d.position);
    page.record_start();
    page.record_timer->stop();
    page.record_tick();
    QStringList lines = read_lines(page.record_files.at(0));
    QCOMPARE(lines.size(), 1 + 1);

    temperature_times << base + 1000000000LL;
    temperatures << 31.0f;
    d.add_timedata_rt(31.0f, base + 1000000000LL, d.mos_temperature);
    for (int k = 10; k < 16; ++k)
        d.add_timedata_rt(float(k), base + qint64(k) * 100000000, d.position);
    page.record_tick();
    lines = read_lines(page.record_files.at(0));
    QCOMPARE(lines.size(), 1 + 11); // up to the new temperature's time

    seams.chosen = page.record_files.at(0);
    page.record_stop(); // the end judges the rest
    lines = read_lines(page.record_files.at(0));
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
        QCOMPARE(cells.at(10 + 5), QStringLiteral("20"));
    }
}

// ---------------------------------------------------------------- screenshots

void TestMonitorPage::screenshots()
{
    QByteArray const out_dir = qgetenv("ORX_SCREENSHOT_DIR");
    if (out_dir.isEmpty())
        QSKIP("ORX_SCREENSHOT_DIR not set (tests/screenshots.sh)");
    QDir().mkpath(QString::fromLocal8Bit(out_dir));
    QDir const out(QString::fromLocal8Bit(out_dir));

    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--count"), QStringLiteral("4"), QStringLiteral("--first-address"),
                       QStringLiteral("127.0.21.101"), QStringLiteral("--generations"), QStringLiteral("2,2,2,2"),
                       QStringLiteral("--discovery-address"), QStringLiteral("127.0.21.250"),
                       QStringLiteral("--http-port"), QStringLiteral("18080")}));
    QElapsedTimer clock;
    clock.start();
    ListRig rig(clock, QHostAddress(QStringLiteral("127.0.21.250")));
    wait_clock(clock, 1400);
    QVERIFY(rig.search());
    QCOMPARE(rig.registry.get_all_dev_ip().size(), 4);

    // Each actuator follows a sine of its own on the position set-point.
    int i = 0;
    for (auto const& entry : rig.registry.get_item_manager_vect()) {
        ActuatorThread* thread = entry->thread;
        QVERIFY(thread != nullptr);
        ActuatorProtocol::ActuatorTxData data;
        data.mode_of_operation = 1;
        emit entry->tx_data_signal(QStringLiteral("set_mode_of_operation"), data);
        data.control_word = 15;
        emit entry->tx_data_signal(QStringLiteral("set_control_word"), data);
        CD::set_data_t& slot = thread->control_data.position_set;
        {
            QWriteLocker locker(&slot.lock);
            double const hz = 0.5 + 0.25 * i;
            double const amp = 20.0 + 10.0 * i;
            qint64 const period = qint64(1e9 / hz);
            slot.samples.clear();
            for (qint64 t = 0; t < period; t += 1000000)
                slot.samples.append({t, float(amp * std::sin(2 * M_PI * hz * t / 1e9)), {}});
            slot.is_period = true;
            slot.period = period;
            slot.start_time = clock.nsecsElapsed();
        }
        thread->control_data.output_mode.store(1);
        ++i;
    }

    Monitor page(rig.registry, clock, nullptr);
    NotifyManager notify;
    page.notify_manager = &notify;
    page.clock_start_time = QDateTime::currentDateTime();
    page.resize(1400, 860);
    for (QString const& ip : rig.registry.get_all_dev_ip()) {
        page.add_(ip, 0);
        page.add_(ip, 1);
    }
    page.show();
    // Six seconds of curves on the charts, measured.
    ActuatorThread* const first = rig.registry.get_item_manager_vect().front()->thread;
    QVERIFY(position_after(first->control_data, clock, 6000).time >= 0);
    QVERIFY(page.grab().save(out.filePath(QStringLiteral("monitor_zh.png"))));
    ui_of(page).enable_freq_view->click();
    QVERIFY(refresh_spectra(page));
    page.freq_plot->rescaleAxes(); // what the plot's context menu does
    QVERIFY(page.grab().save(out.filePath(QStringLiteral("monitor_spectrum_zh.png"))));

    auto translator = english();
    QVERIFY(translator != nullptr);
    page.redraw_ui_slots();
    QTest::qWait(300); // the new texts laid out and replotted before the grab
    QVERIFY(page.grab().save(out.filePath(QStringLiteral("monitor_spectrum_en.png"))));
    ui_of(page).enable_freq_view->click();
    QTest::qWait(500); // the layout without the spectrum, replotted, before the grab
    QVERIFY(page.grab().save(out.filePath(QStringLiteral("monitor_en.png"))));

    // Laptop and desktop screens, in both languages.
    for (QSize const size : {QSize(1366, 768), QSize(1920, 1080)}) {
        QString const tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        page.resize(size);
        for (bool chinese : {true, false}) {
            if (chinese)
                qApp->removeTranslator(translator.get());
            else
                qApp->installTranslator(translator.get());
            page.redraw_ui_slots();
            QString const language = chinese ? QStringLiteral("zh") : QStringLiteral("en");
            QTest::qWait(1500); // the new size and texts laid out, and a refresh at the new width
            QVERIFY(page.grab().save(out.filePath(QStringLiteral("monitor_%1_%2.png").arg(tag, language))));
            ui_of(page).enable_freq_view->click();
            QVERIFY(refresh_spectra(page));
            page.freq_plot->rescaleAxes();
            QTest::qWait(300); // replotted on the new axes before the grab
            QVERIFY(page.grab().save(out.filePath(QStringLiteral("monitor_spectrum_%1_%2.png").arg(tag, language))));
            ui_of(page).enable_freq_view->click();
        }
    }
    page.resize(1400, 860);

    Seams seams;
    seams.batch = [&out](DialogBatchAdd& d) {
        emit ui_of(d).tableWidget->cellDoubleClicked(1, 0);
        emit ui_of(d).tableWidget->cellClicked(2, 10);
        d.show();
        QTest::qWait(200); // shown and laid out before the grab
        d.grab().save(out.filePath(QStringLiteral("batch_add_en.png")));
        d.reject();
    };
    page.batch_add();
    qApp->removeTranslator(translator.get());
    // In Chinese the tool also has Qt's own texts (the dialog's OK and
    // Cancel) in Chinese, as the settings window loads them.
    QTranslator qt_chinese;
    if (qt_chinese.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        qApp->installTranslator(&qt_chinese);
    page.redraw_ui_slots();
    seams.batch = [&out](DialogBatchAdd& d) {
        d.show();
        QTest::qWait(200); // shown and laid out before the grab
        d.grab().save(out.filePath(QStringLiteral("batch_add_zh.png")));
        d.reject();
    };
    page.batch_add();
    for (auto const& entry : rig.registry.get_item_manager_vect()) {
        entry->thread->control_data.output_mode.store(8);
        ActuatorProtocol::ActuatorTxData data;
        data.control_word = 6;
        emit entry->tx_data_signal(QStringLiteral("set_control_word"), data);
    }
    // Each actuator thread has had its turn after its disable word.
    for (auto const& entry : rig.registry.get_item_manager_vect())
        QVERIFY(position_after(entry->thread->control_data, clock, 0).time >= 0);
}

// ---------------------------------------------------------------- child

namespace {

int record_child(int argc, char** argv)
{
    QApplication app(argc, argv);
    init_shell_resources();
    Bench bench;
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
    QFileInfo const info(page.record_files.at(0));
    QTextStream out(stdout);
    out << "file " << QDir::current().relativeFilePath(info.absoluteFilePath()) << '\n';
    out.flush();
    QObject::connect(page.record_timer, &QTimer::timeout, &page, [&] {
        out << "size " << QFileInfo(page.record_files.constLast()).size() << '\n';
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
    QApplication app(argc, argv);
    TestMonitorPage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monitor_page.moc"
