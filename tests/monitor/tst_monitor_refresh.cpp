// The monitor's 15 ms refresh: the value cells, the flags each quantity
// sets, the scale guard, what a row shows as it changes, the level of the
// sample buffer it reads and the window it moves over.
//
// Devices of this program are 127.0.21.x; their actuator threads never run
// and the test fills their sample buffers directly.
#include "monitor_fixture.h"

class TestMonitorRefresh : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_shell_resources(); }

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
};

// The cells cut the value's decimal form, not its binary one: a stored
// 36.6 (36.5999985 as a float) is 36.6, not 36.59.
void TestMonitorRefresh::value_cells_data()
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

void TestMonitorRefresh::value_cells()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QFETCH(QString, max);
    QFETCH(QString, min);
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 1);
    feed(a->control_data, a->control_data.velocity, {t_ms(0), t_ms(1)}, {5.5f, value});
    page.refresh();
    QCOMPARE(cell(page, 0, page.value_column), text);
    QCOMPARE(cell(page, 0, page.min_column), min);
    QCOMPARE(cell(page, 0, page.max_column), max);
}

void TestMonitorRefresh::empty_buffer_cells()
{
    MonitorBench bench;
    bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    // Cursor off: an empty row shows 0 as it always did; with the cursor
    // on, the cell says what was received at the cursor's time: nothing.
    page.refresh();
    QCOMPARE(cell(page, 0, page.value_column), QStringLiteral("0"));
    ui_of(page).toolButton_cursor->click();
    page.refresh();
    QCOMPARE(cell(page, 0, page.value_column), QString());
    QCOMPARE(cell(page, 0, page.min_column), QString());
    QCOMPARE(cell(page, 0, page.max_column), QString());
    QCOMPARE(ui_of(page).time_custom_plot->graph(0)->dataCount(), 0);
}

void TestMonitorRefresh::hidden_page_sets_nothing()
{
    MonitorBench bench;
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

void TestMonitorRefresh::flags_by_quantity_data()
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

void TestMonitorRefresh::flags_by_quantity()
{
    QFETCH(int, quantity);
    QFETCH(QString, flag);
    QFETCH(QString, mark);
    MonitorBench bench;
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

void TestMonitorRefresh::scale_guard_data()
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

void TestMonitorRefresh::scale_guard()
{
    QFETCH(QString, scale);
    QFETCH(QString, offset);
    QFETCH(double, first);
    MonitorBench bench;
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

void TestMonitorRefresh::busy_buffer_keeps_graph()
{
    MonitorBench bench;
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
void TestMonitorRefresh::rows_follow_their_cells_data()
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

void TestMonitorRefresh::rows_follow_their_cells()
{
    QFETCH(QString, change);
    QFETCH(int, row);
    QFETCH(QString, value);
    QFETCH(double, point);
    MonitorBench bench;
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

void TestMonitorRefresh::level_choice()
{
    MonitorBench bench;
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
void TestMonitorRefresh::window_moves_data()
{
    QTest::addColumn<QVector<double>>("starts"); // the window's start in each refresh, ms after the first sample
    QTest::addRow("forward by a few samples") << QVector<double>{1000, 1003, 1010.5, 1040, 1071.25, 1072};
    QTest::addRow("back by a few samples") << QVector<double>{1071, 1050, 1049.5, 1020, 1019, 1018.75};
    QTest::addRow("jumps") << QVector<double>{1000, 15000, 30.5, 19000, 0, 1000};
    QTest::addRow("past the newest") << QVector<double>{19850, 19950, 25000, 19950, 1000};
    QTest::addRow("before the oldest") << QVector<double>{50, -500, -50, 0, -0.5, 40};
}

void TestMonitorRefresh::window_moves()
{
    QFETCH(QVector<double>, starts);
    MonitorBench bench;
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

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMonitorRefresh test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monitor_refresh.moc"
