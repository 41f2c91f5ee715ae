// The monitor page's live view: the 15 ms refresh of cells and curves, the
// cursor, the context menu and the spectra.

#include "monitor/monitor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QHostAddress>
#include <QMenu>
#include <QResizeEvent>
#include <QTableWidgetItem>
#include <QTimer>

#include <algorithm>
#include <cfloat>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <charconv>
#include <limits>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <optional>
#include <random>

#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/sample_reader.h"
#include "monitor/column_cache.h"
#include "monitor/column_graph.h"
#include "monitor/curve_plot.h"
#include "monitor/fft.h"
#include "widgets/resizable_table.h"
#include "widgets/notify_manager.h"
#include "monitor/monitor_shared.h"
#include "monitor/monitor_spectrum.h"
#include "ui_monitor.h"

namespace {

using namespace monitor_shared;

// A scale of 0, or one that is not a finite number, draws the values as
// they are rather than as infinities.
float read_scale(QTableWidgetItem const* item)
{
    bool ok = false;
    float const scale = item != nullptr ? item->text().toFloat(&ok) : 1.0f;
    if (!ok || scale == 0.0f || !std::isfinite(scale))
        return 1.0f;
    return scale;
}

float read_offset(QTableWidgetItem const* item)
{
    bool ok = false;
    float const offset = item != nullptr ? item->text().toFloat(&ok) : 0.0f;
    return ok && std::isfinite(offset) ? offset : 0.0f;
}

// A cell's number as the refresh remembers what a cell shows: its bits.
qint64 number_code(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return qint64(bits);
}

} // namespace

// ---- live view ----

void Monitor::toggle_cursor()
{
    cursor_on = !cursor_on;
    time_plot->on_act_tracerToggled(cursor_on);
    freq_plot->on_act_tracerToggled(cursor_on);
    apply_captions();
}

void Monitor::up_value_data_slots(int num, double value)
{
    QTableWidgetItem* item = ui->tableWidget->item(num, value_column);
    if (item != nullptr)
        item->setText(QString::number(std::trunc(value * 100.0) / 100.0, 'g', 6));
}

void Monitor::show_cursor_values(double key)
{
    QTableWidget* table = ui->tableWidget;
    qint64 const at = qint64(std::llround(key * 1e9));
    for (int r = 0; r < table->rowCount(); ++r) {
        row_t& record = row_record(r);
        int const q = r < row_quantities.size() ? row_quantities.at(r) : -1;
        ActuatorThread* thread = q >= 0 && q < quantity_count ? live_thread(record.address) : nullptr;
        ControlData::chart_data_t* buffer = thread != nullptr ? buffer_of(thread->control_data, q) : nullptr;
        std::optional<double> value;
        if (buffer != nullptr) {
            if (!record.scale_read) {
                record.scale = read_scale(table->item(r, scale_column));
                record.offset = read_offset(table->item(r, offset_column));
                record.scale_read = true;
            }
            qint64 const bound = ActuatorThread::silence_bound_ns(quantities[q].buffer, thread->protocol_version);
            // The producer never waits for a reader, so this wait is short;
            // a read-out skipped would leave the value of an earlier place.
            SampleReader const reader(*buffer, SampleReader::Wait::until_free);
            ActuatorThread::TimeData const* sample = reader.last_at_or_before(at);
            if (sample != nullptr && at - sample->time <= bound)
                value = double(sample->value / record.scale + record.offset);
        }
        if (value)
            up_value_data_slots(r, *value);
        else if (QTableWidgetItem* item = table->item(r, value_column))
            item->setText(QString());
    }
}

QString Monitor::cut_to_hundredths(float value)
{
    // Cut from the binary value, a stored 36.6 (36.59999847...) would show
    // as 36.59; its shortest decimal form is the number the actuator sent.
    if (!std::isfinite(value))
        return QString::number(double(value), 'g', 6);
    char digits[64];
    auto const result = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString::number(double(value), 'g', 6);
    QByteArray text(digits, int(result.ptr - digits));
    int const point = text.indexOf('.');
    if (point >= 0 && text.size() > point + 3)
        text.truncate(point + 3);
    double const cut = text.toDouble();
    return QString::number(cut == 0.0 ? 0.0 : cut, 'g', 6);
}

void Monitor::contextMenuRequestForce(QPoint pos)
{
    CurvePlot* plot = menu_for_frequency ? freq_plot : time_plot;
    auto* menu = new QMenu(this);
    menu->setStyleSheet(QStringLiteral("font:11pt;font-family:Microsoft YaHei"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* action = menu->addAction(tr("调整范围"));
    action->setShortcut(QKeySequence());
    connect(action, &QAction::triggered, plot, &CurvePlot::rescaleAxes);
    menu->popup(plot->widget()->mapToGlobal(pos));
}

void Monitor::refresh()
{
    if (!isVisible())
        return;
    QTableWidget* table = ui->tableWidget;
    QCustomPlot* time_widget = ui->time_custom_plot;
    double const lower = time_widget->xAxis->range().lower;
    double const upper = time_widget->xAxis->range().upper;
    double const width_ns = (upper - lower) * 1e9;
    double y_min = DBL_MAX;
    double y_max = -DBL_MAX;
    qint64 const now = clock.nsecsElapsed();
    bool const realtime = ui->x_realtime->isChecked();
    bool const auto_y = ui->y_auto_scale->isChecked();
    bool const freq_view = ui->enable_freq_view->isChecked();
    bool const cursor = time_plot->get_tracer_state();
    double const wanted = double(time_widget->width()) * double(points_per_pixel);
    // The pixel columns the curves are drawn into; the window is where it
    // will be once this refresh has scrolled it.
    int const columns = std::max(1, time_widget->xAxis->axisRect()->width());
    double const view_width = std::max(upper - lower, 1e-12);
    bool const new_round = freq_view && !spectrum_busy()
                           && (!spectrum_started || now - spectrum_round_start >= spectrum_interval_ns);
    if (new_round) {
        spectrum_started = true;
        spectrum_round_start = now;
    }
    bool freq_changed = false;
    bool axes_follow = false; // a row got its buffer: the axes follow this refresh
    // The rows of one device follow each other: its entry is looked up
    // once for them (nothing changes the registry during a refresh).
    bool looked_up = false;
    QHostAddress looked_up_address;
    ActuatorThread* looked_up_thread = nullptr;

    for (int r = 0; r < table->rowCount(); ++r) {
        row_t& record = row_record(r);
        bool const show_time = record.time_on;
        bool const show_freq = record.freq_on;
        if (!show_time && !show_freq) {
            forget_columns(r);
            time_plot->empty_graph(r);
            if (freq_plot->widget()->graph(r)->dataCount() > 0)
                freq_plot->empty_graph(r), freq_changed = true;
            continue;
        }
        if (!looked_up || !(record.address == looked_up_address)) {
            looked_up = true;
            looked_up_address = record.address;
            looked_up_thread = live_thread(record.address);
        }
        ActuatorThread* thread = looked_up_thread;
        if (thread == nullptr)
            continue;
        int const q = r < row_quantities.size() ? row_quantities.at(r) : -1;
        if (q < 0 || q >= quantity_count)
            continue;
        ControlData& data = thread->control_data;
        if (quantities[q].flag != nullptr) {
            (data.*quantities[q].flag).store(true);
            save_map[record.key].*quantities[q].mark = true;
        }
        ControlData::chart_data_t& buffer = *buffer_of(data, q);
        if (!record.scale_read) {
            record.scale = read_scale(table->item(r, scale_column));
            record.offset = read_offset(table->item(r, offset_column));
            record.scale_read = true;
        }
        float const scale = record.scale;
        float const offset = record.offset;

        SampleReader reader(buffer, SampleReader::Wait::never);
        if (!reader)
            continue;
        // A dense curve's points are brought up to date by its column cache
        // rather than written afresh; any other refresh of the row writes
        // them itself, or empties them.
        bool drawn = false;
        // A spectrum stays until the next one is done; it goes when it is
        // no longer asked for.
        if (!(show_freq && freq_view) && freq_plot->widget()->graph(r)->dataCount() > 0)
            freq_plot->empty_graph(r), freq_changed = true;

        float const min = reader.min();
        float const max = reader.max();
        show_cell(r, record, 0, min != ControlData::min_sentinel ? number_code(min) : shown_empty, min);
        show_cell(r, record, 1, max != ControlData::max_sentinel ? number_code(max) : shown_empty, max);

        SampleReader::window_t window;
        window.from = realtime ? now - qint64(width_ns) : qint64(lower * 1e9);
        if (!realtime)
            window.to = qint64(upper * 1e9);

        SampleReader::Span const level0 = reader.level(0);
        if (show_freq && freq_view && new_round && !level0.empty()) {
            int const start = reader.first_index(0, window.from, &record.hints.start[0]);
            int const end = realtime ? level0.size() - 1 : reader.first_index(0, window.to, &record.hints.end[0]);
            start_spectrum(r, record.device, q, scale, level0, start, end);
        }

        SampleReader::pick_t const pick = show_time ? reader.pick(window, wanted, &record.hints)
                                                    : SampleReader::pick_t{};
        if (pick.level >= 0) {
            int const k = pick.level;
            int const start = pick.first;
            int const end = pick.last;
            SampleReader::Span const entries = reader.level(k);
            ActuatorThread::TimeData const* s = entries.data();
            bool const reduce = end - start > 2 * columns;
            bool const dense = (reduce ? 2 * columns : end - start) >= ColumnGraph::min_points_per_column * columns;
            if (dense) {
                // A dense line: its columns are kept between refreshes
                // and only the samples new since the last are read.
                if (column_caches.size() < size_t(table->rowCount()))
                    column_caches.resize(size_t(table->rowCount()));
                ColumnCache& cache = column_caches[size_t(r)];
                ColumnCache::source_t const source{&buffer, k, reader.clear_count(), scale, offset, table_generation};
                int const size = entries.size();
                // A coarser level still changes its newest pair.
                int const settled = k == 0 ? size : size - 2;
                qint64 const from_ns = window.from;
                // The reader still holds the buffer, as the cache needs.
                cache.update(source, view_width * 1e9 / columns, s, size, end, settled, from_ns);
                qint64 const to_ns = realtime ? now : qint64(upper * 1e9);
                long long const first = cache.column_of(from_ns);
                long long const last = cache.column_of(to_ns);
                cache.write(first, last, *time_widget->graph(r)->data(), y_min, y_max);
                time_plot->set_columns(r, double(first) * cache.step() / 1e9, cache.step() / 1e9, cache.low(),
                                       cache.high(), cache.columns_written());
            } else {
                // A fresh vector each time: the graph keeps it without a copy.
                QVector<QCPGraphData> points;
                // QCPGraphData is a primitive type to QVector: the resize
                // only clears the block, and the points are written in place.
                points.resize(std::max(0, end - start));
                QCPGraphData* out = points.data();
                for (int i = start; i < end; ++i, ++out) {
                    out->key = double(s[i].time) / 1e9;
                    out->value = double(s[i].value / scale + offset);
                    y_min = std::min(y_min, out->value);
                    y_max = std::max(y_max, out->value);
                }
                forget_columns(r);
                time_plot->empty_graph(r);
                time_plot->set_sorted_data(r, points);
            }
            drawn = true;
        }
        if (!drawn) {
            forget_columns(r);
            time_plot->empty_graph(r);
        }

        if (level0.empty()) {
            // With the cursor on, the cell says what was received at the
            // cursor's time: nothing, in an empty buffer.
            show_cell(r, record, 2, cursor ? shown_empty : shown_zero, 0.0f);
        } else if (!cursor) {
            float const value = level0.back().value;
            show_cell(r, record, 2, number_code(value), value);
        }
        reader.unlock();
        axes_follow = true;
    }
    // The axes follow what the rows plotted, once every row is done: the same
    // ranges as setting them after each row, without a hundred range changes
    // (and the signals each one sends) per refresh.
    if (axes_follow && realtime)
        time_plot->setXRange(double(now - qint64(width_ns)) / 1e9, double(now) / 1e9);
    if (axes_follow && auto_y && y_min <= y_max) {
        double const range = y_max - y_min;
        time_plot->setYRange(y_min - 0.1 * range - 0.00001, y_max + 0.05 * range + 0.00001);
    }
    advance_spectra(freq_changed);
    time_plot->update();
}

void Monitor::forget_columns(int row)
{
    if (size_t(row) < column_caches.size())
        column_caches[size_t(row)].forget();
}

QString Monitor::cell_text(int cell, float value)
{
    QString const v = cut_to_hundredths(value);
    // The value cell keeps a space where a minus sign would be, so that the
    // digits stay in place when the sign changes.
    return cell == 2 && !v.startsWith(QLatin1Char('-')) ? QLatin1Char(' ') + v : v;
}

void Monitor::show_cell(int row, row_t& record, int cell, qint64 code, float value)
{
    row_t::cell_t& shown = record.cells[size_t(cell)];
    if (shown.shown == code)
        return;
    int const columns[] = {min_column, max_column, value_column};
    QTableWidgetItem* item = ui->tableWidget->item(row, columns[cell]);
    if (item == nullptr)
        return;
    QString text = code == shown_empty ? QString() : code == shown_zero ? QStringLiteral("0") : cell_text(cell, value);
    // What the cell shows is known unless something else wrote it; an
    // unchanged text is left alone, so that the table repaints only what
    // moved.
    if (shown.shown == shown_none ? item->text() != text : shown.text != text)
        item->setText(text);
    // After the write: the table's change signal forgets what the cell showed.
    shown.shown = code;
    shown.text = std::move(text);
}

bool Monitor::spectrum_busy() const
{
    return !spectrum_jobs.empty() || (spectrum_worker != nullptr && spectrum_worker->in_flight() > 0);
}

void Monitor::start_spectrum(int row, QString const& device, int q, float scale, SampleReader::Span level0, int start,
                             int end)
{
    unsigned int n = fft::get_power_of_two(unsigned(std::max(0, end - start)));
    if (n > unsigned(spectrum_capacity))
        n = unsigned(spectrum_capacity);
    int const first = end - int(n);
    if (first < 0 || n < 16) {
        // Too few samples: no spectrum for this row now.
        if (freq_plot->widget()->graph(row)->dataCount() > 0) {
            freq_plot->empty_graph(row);
            freq_plot->update();
        }
        return;
    }
    auto job = std::make_unique<spectrum_job_t>();
    job->generation = table_generation;
    job->row = row;
    job->device = device;
    job->quantity = q;
    job->scale = scale;
    job->n = int(n);
    job->duration = double(level0.at(end).time - level0.at(first).time) / 1e9;
    job->next_time = level0.at(first).time;
    QCPRange const range = freq_plot->widget()->xAxis->range();
    job->x_lower = range.lower;
    job->x_upper = range.upper;
    // A hidden frequency plot has no width of its own yet; it will be about
    // as wide as the time plot.
    job->columns = std::max(
        {1, freq_plot->widget()->xAxis->axisRect()->width(), time_plot->widget()->xAxis->axisRect()->width()});
    if (freq_plot->widget()->isVisible())
        job->frame = ColumnGraph::frame_t::of(freq_plot->widget()->xAxis, freq_plot->widget()->yAxis);
    spectrum_jobs.push_back(std::move(job));
}

void Monitor::advance_spectra(bool changed)
{
    // Finished spectra first: each replaces its row's previous one.
    bool took = false;
    if (spectrum_worker != nullptr) {
        for (std::unique_ptr<spectrum_job_t>& job : spectrum_worker->take_done()) {
            if (job->generation != table_generation || job->row >= ui->tableWidget->rowCount())
                continue;
            if (!row_record(job->row).freq_on || !ui->enable_freq_view->isChecked())
                continue;
            freq_plot->empty_graph(job->row);
            if (job->duration > 0.0) {
                freq_plot->add_sorted_data(job->row, job->points);
                if (job->has_rows)
                    freq_plot->set_rows(job->row, std::move(job->rows));
            }
            spectra_to_show = true;
            took = true;
        }
    }
    // The frequency axis's height follows the spectra shown, as the time
    // axis follows its curves: peaks beyond a fixed range would be cut.
    if (took && ui->y_auto_scale->isChecked()) {
        QCustomPlot* plot = freq_plot->widget();
        bool any = false;
        QCPRange span;
        for (int g = 0; g < plot->graphCount(); ++g) {
            bool found = false;
            QCPRange const r = plot->graph(g)->getValueRange(found, QCP::sdBoth);
            if (!found)
                continue;
            span = any ? QCPRange(std::min(span.lower, r.lower), std::max(span.upper, r.upper)) : r;
            any = true;
        }
        if (any) {
            double const lower = std::min(0.0, span.lower);
            double const height = span.upper - lower;
            freq_plot->setYRange(lower, span.upper + 0.05 * height + 0.00001);
        }
    }

    // Then copy samples for the jobs still collecting, within the budget, and
    // with at most two jobs' samples waiting for the worker at a time.
    int budget = spectrum_copy_budget;
    while (!spectrum_jobs.empty() && budget > 0) {
        spectrum_job_t& job = *spectrum_jobs.front();
        if (spectrum_worker != nullptr && spectrum_worker->waiting() >= 2)
            break;
        ActuatorThread* thread = job.generation == table_generation ? live_thread(job.device) : nullptr;
        ControlData::chart_data_t* buffer = thread != nullptr ? buffer_of(thread->control_data, job.quantity) : nullptr;
        if (buffer == nullptr) {
            spectrum_jobs.pop_front(); // the row or its device is gone
            continue;
        }
        SampleReader reader(*buffer, SampleReader::Wait::never);
        if (!reader)
            break; // the next refresh goes on
        SampleReader::Span const level0 = reader.level(0);
        int i = reader.first_at_or_after(job.next_time);
        int const wanted = std::min(job.n - int(job.values.size()), budget);
        int const count = std::min(wanted, level0.size() - i);
        if (job.values.empty())
            job.values.reserve(size_t(job.n));
        for (int k = 0; k < count; ++k, ++i)
            job.values.push_back(level0.at(i).value);
        if (count > 0)
            job.next_time = level0.at(i - 1).time + 1;
        reader.unlock();
        budget -= count;
        if (count < wanted) {
            // The buffer no longer holds the window (a new buffer for the address).
            spectrum_jobs.pop_front();
            continue;
        }
        if (int(job.values.size()) < job.n)
            break;
        if (spectrum_worker == nullptr)
            spectrum_worker = std::make_unique<spectrum_worker_t>(spectrum_in, spectrum_out);
        spectrum_worker->put(std::move(spectrum_jobs.front()));
        spectrum_jobs.pop_front();
    }
    // The frequency plot is drawn again when a graph was emptied, and once a
    // whole round of spectra is in, not for each of them (then between two
    // refreshes, by its own timer).
    if (spectra_to_show && !spectrum_busy()) {
        spectra_to_show = false;
        spectrum_show_timer->start();
    }
    if (changed)
        freq_plot->update();
}
