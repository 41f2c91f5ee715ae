// The monitor's amplitude spectrum: its sizes and values, its axis, and
// its cost to the GUI thread, made beside it and drawn apart from the
// refresh.
//
// Devices of this program are 127.0.21.x; their actuator threads never run
// and the test fills their sample buffers directly.
#include "monitor_fixture.h"

class TestMonitorSpectrum : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_shell_resources(); }

    void spectrum_sizes_data();
    void spectrum_sizes();
    void spectrum_of_sine_data();
    void spectrum_of_sine();
    void spectrum_axis_follows_its_peaks_data();
    void spectrum_axis_follows_its_peaks();
    void one_huge_sample_leaves_the_spectrum_finite_data();
    void one_huge_sample_leaves_the_spectrum_finite();
    void spectrum_beside_gui_thread();
    void spectra_drawn_apart_from_refresh();
    void spectrum_rows_as_plot_draws_them_data();
    void spectrum_rows_as_plot_draws_them();
};

void TestMonitorSpectrum::spectrum_sizes_data()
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

void TestMonitorSpectrum::spectrum_sizes()
{
    QFETCH(int, span);
    QFETCH(int, points);
    MonitorBench bench;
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

void TestMonitorSpectrum::spectrum_of_sine_data()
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

void TestMonitorSpectrum::spectrum_of_sine()
{
    QFETCH(double, amplitude);
    QFETCH(int, bin);
    QFETCH(QString, scale);
    QFETCH(double, constant);
    MonitorBench bench;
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
void TestMonitorSpectrum::spectrum_axis_follows_its_peaks_data()
{
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<bool>("auto_y");
    QTest::addRow("peak 40") << 40.0 << true;
    QTest::addRow("peak 1234") << 1234.0 << true;
    QTest::addRow("peak 0.02") << 0.02 << true;
    QTest::addRow("peak 40 not scaled") << 40.0 << false;
}

void TestMonitorSpectrum::spectrum_axis_follows_its_peaks()
{
    QFETCH(double, amplitude);
    QFETCH(bool, auto_y);
    MonitorBench bench;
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

// One huge but finite sample among a sine of amplitude 10 (a value an
// actuator may report as a measurement): every bin stays finite, the bins
// above the mean hold that one sample's share, 2 |x| / N, and the axis spans
// them. The control is the same sine without it.
void TestMonitorSpectrum::one_huge_sample_leaves_the_spectrum_finite_data()
{
    QTest::addColumn<double>("huge");
    QTest::addRow("control: the sine alone") << 0.0;
    QTest::addRow("+3.3e38") << 3.3e38;
    QTest::addRow("-3.3e38") << -3.3e38;
    QTest::addRow("largest float") << double(std::numeric_limits<float>::max());
    QTest::addRow("1e36") << 1e36;
}

void TestMonitorSpectrum::one_huge_sample_leaves_the_spectrum_finite()
{
    QFETCH(double, huge);
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    ui_of(page).x_realtime->setChecked(false);
    ui_of(page).enable_freq_view->setChecked(true);
    int const n = 1024;
    int const bin = 8;
    CD& d = a->control_data;
    for (int k = 0; k <= n; ++k) {
        double const sine = 10.0 * std::sin(2.0 * M_PI * bin * k / n);
        d.add_timedata_rt(float(k == n / 3 && huge != 0.0 ? huge : sine), 1000000LL * k, d.position);
    }
    page.time_plot->setXRange(0.0, n * 0.001);
    QVERIFY(refresh_spectra(page));
    QCPGraph* f = ui_of(page).frequency_custom_plot->graph(0);
    QCOMPARE(f->dataCount(), n / 2);
    int not_finite = 0;
    double highest = 0.0;
    for (int j = 0; j < n / 2; ++j) {
        double const v = f->data()->at(j)->value;
        if (!std::isfinite(v))
            ++not_finite;
        else
            highest = std::max(highest, v);
    }
    QCPRange const axis = ui_of(page).frequency_custom_plot->yAxis->range();
    QString const seen = QStringLiteral("%1 of %2 bins not finite, highest %3, axis %4 to %5")
                             .arg(not_finite)
                             .arg(n / 2)
                             .arg(highest)
                             .arg(axis.lower)
                             .arg(axis.upper);
    QVERIFY2(not_finite == 0, qPrintable(seen));
    QVERIFY2(std::isfinite(axis.lower) && std::isfinite(axis.upper), qPrintable(seen));
    QVERIFY2(axis.upper >= highest && axis.upper <= 1.2 * highest && axis.lower <= 0.0, qPrintable(seen));
    if (huge == 0.0) {
        QVERIFY2(std::abs(f->data()->at(bin)->value - 10.0) < 1e-3, qPrintable(seen));
        return;
    }
    // Against one sample of this size the sine is lost in the float's last
    // digits: every bin above the mean holds about 2 |x| / N.
    double const share = 2.0 * std::abs(huge) / n;
    for (int j = 1; j < n / 2; ++j) {
        double const v = f->data()->at(j)->value;
        QVERIFY2(std::abs(v - share) <= 1e-3 * share,
                 qPrintable(QStringLiteral("bin %1: %2, expected %3").arg(j).arg(v).arg(share)));
    }
}

// A spectrum of a million samples is transformed beside the GUI thread: no
// refresh costs the GUI thread more than a small share of one transform of
// that size (measured here, in this run), and the spectrum is shown.
void TestMonitorSpectrum::spectrum_beside_gui_thread()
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

    MonitorBench bench;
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
Monitor& open_spectra(MonitorBench& bench, int n)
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
void TestMonitorSpectrum::spectra_drawn_apart_from_refresh()
{
    MonitorBench bench;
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

void TestMonitorSpectrum::spectrum_rows_as_plot_draws_them_data()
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
void TestMonitorSpectrum::spectrum_rows_as_plot_draws_them()
{
    QFETCH(int, n);
    QFETCH(bool, given);
    MonitorBench bench;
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

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMonitorSpectrum test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monitor_spectrum.moc"
