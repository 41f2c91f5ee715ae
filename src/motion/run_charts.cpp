// The motion page's charts: the 33 ms refresh, the resolution level each
// graph is drawn from, the statistics, the paused x-range coupling, the mouse
// read-out and the generated-wave chart's menu.
#include "motion/run.h"

#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/sample_reader.h"
#include "ui_run.h"

#include <QMenu>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

namespace {

using Cd = ActuatorThread::ActuatorControlData;

QCPRange const no_data_marker(DBL_MAX, DBL_MIN);

bool is_marker(QCPRange const& r)
{
    return r.lower == no_data_marker.lower && r.upper == no_data_marker.upper;
}

QPen white_pen()
{
    return QPen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

void Run::init_qcp(QCustomPlot* plot, QCPItemTracer*& tracer, QCPItemText*& text)
{
    // QCustomPlot promises to paint every pixel itself; with a translucent
    // background the panel behind must be painted first, or each frame
    // would be drawn over the last one.
    plot->setAttribute(Qt::WA_OpaquePaintEvent, false);
    // A uniform translucent white over the page. (A gradient with this one
    // stop paints the same pixels, at a gradient's cost per pixel.)
    plot->setBackground(QBrush(QColor(255, 255, 255, 30)));
    for (QCPAxis* axis : {plot->xAxis, plot->yAxis}) {
        axis->setBasePen(white_pen());
        axis->setTickPen(white_pen());
        axis->setSubTickPen(white_pen());
        axis->setTickLabelColor(Qt::white);
        axis->setLabelColor(Qt::white);
        axis->setUpperEnding(QCPLineEnding(QCPLineEnding::esSpikeArrow, 8, 10, false));
    }
    plot->legend->setVisible(false);
    // The legend is never shown; without an item per graph a replot does
    // not measure hidden legend texts.
    plot->setAutoAddPlottableToLegend(false);
    // The read-out is all the overlay layer holds, and every change to it
    // replots the whole chart anyway; drawn into the chart's one paint buffer
    // it saves clearing and compositing a second full-size buffer per frame.
    plot->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);

    tracer = new QCPItemTracer(plot);
    tracer->setClipToAxisRect(false);
    tracer->setStyle(QCPItemTracer::tsCrosshair);
    tracer->setPen(QPen(QColor(255, 150, 0), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    tracer->setSize(10);
    tracer->setInterpolating(true);
    tracer->setVisible(false);

    text = new QCPItemText(plot);
    text->setClipToAxisRect(false);
    text->setLayer(QStringLiteral("overlay"));
    text->setPen(QPen(QColor(131, 51, 254), 3));
    text->setFont(QFont(QStringLiteral("Microsoft YaHei"), 10));
    text->setColor(Qt::white);
    text->setPadding(QMargins(2, 2, 2, 2));
    text->setPositionAlignment(Qt::AlignRight);
    text->setBrush(QBrush(QColor(0, 0, 0, 150)));
    text->setVisible(false);

    plot->setNotAntialiasedElements(QCP::aePlottables);
    plot->setSelectionRectMode(QCP::srmNone);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    connect(plot, &QCustomPlot::mouseMove, this, [this, plot](QMouseEvent* event) { mouse_read_out(plot, event); });
}

Run::point_stats_t Run::draw_qcp_point(QCustomPlot* plot, int g, Cd::chart_data_t& chart, bool whole)
{
    point_stats_t result;
    SampleReader reader(chart, SampleReader::Wait::never);
    if (!reader)
        return result;
    QCPGraph* const graph = plot->graph(g);
    if (g == 0) {
        for (QCPRange& r : graph_y_ranges)
            r = no_data_marker;
    }
    QCPRange const x = plot->xAxis->range();
    bool const paused = ui->wave_pause->isChecked();
    float const min_count = 4.0f * static_cast<float>(plot->width());

    SampleReader::window_t window;
    if (paused && !whole)
        window = {static_cast<long long>(x.lower * 1e9), static_cast<long long>(x.upper * 1e9)};
    else if (!whole)
        window.from = chart_start_time;
    SampleReader::pick_t const pick = reader.pick(window, static_cast<double>(min_count));
    int const level = pick.level;
    int const first = pick.first;
    int const last = pick.last;

    // The same samples as last time (same level and indices, and the same
    // times at both ends, as levels only grow at the end or lose their
    // oldest samples, and no clearing since, after which a refill may hold
    // other values at the same times): the graph already holds them.
    if (level >= 0 && last > first) {
        SampleReader::Span const samples = reader.level(level);
        auto const drawn = drawn_ranges.constFind(graph);
        if (drawn != drawn_ranges.cend() && drawn->chart == &chart && drawn->clear_count == reader.clear_count()
            && drawn->level == level && drawn->first == first && drawn->last == last
            && drawn->first_time == samples.at(first).time && drawn->last_time == samples.at(last).time
            && graph->data()->size() == last - first) {
            result = drawn->stats;
            graph_y_ranges[g] = drawn->y;
            reader.unlock();
            fit_y_axis(plot);
            return result;
        }
    }

    QVector<QCPGraphData> points;
    if (level >= 0) {
        SampleReader::Span const samples = reader.level(level);
        QCPRange& y = graph_y_ranges[g];
        double const v0 = static_cast<double>(samples.at(first).value);
        y = QCPRange(v0, v0);
        if (last > first) {
            int const count = last - first;
            bool const absolute = plot == ui->current_qcp;
            points.reserve(count);
            double lo = result.min;
            double hi = result.max;
            double ylo = y.lower;
            double yhi = y.upper;
            // Summed, then divided once: shares of the mean added up one by
            // one fall short of it (ten samples of 2.0 made 1.9999...,
            // shown truncated as " 1.99").
            double sum = 0.0;
            for (int i = first; i < last; ++i) {
                ActuatorThread::TimeData const& s = samples.at(i);
                double const v = static_cast<double>(s.value);
                if (v < lo)
                    lo = v;
                if (v > hi)
                    hi = v;
                if (v < ylo)
                    ylo = v;
                if (v > yhi)
                    yhi = v;
                points.append(QCPGraphData(static_cast<double>(s.time) / 1e9, v));
                sum += absolute ? std::fabs(v) : v;
            }
            result.min = lo;
            result.max = hi;
            result.average = sum / count;
            y.lower = ylo;
            y.upper = yhi;
        }
    }
    if (level >= 0 && last > first) {
        SampleReader::Span const samples = reader.level(level);
        drawn_ranges.insert(graph,
                            drawn_range_t{&chart, reader.clear_count(), level, first, last, samples.at(first).time,
                                          samples.at(last).time, result, graph_y_ranges[g]});
    } else {
        drawn_ranges.remove(graph);
    }
    reader.unlock();
    // Filled outside the buffer's lock; the keys are already in order.
    graph->data()->set(points, true);
    fit_y_axis(plot);
    return result;
}

void Run::fit_y_axis(QCustomPlot* plot)
{
    if (is_marker(graph_y_ranges[0]))
        return;
    double lo = DBL_MAX;
    double hi = -DBL_MAX;
    for (QCPRange const& r : graph_y_ranges) {
        if (is_marker(r))
            continue;
        lo = std::min(lo, r.lower);
        hi = std::max(hi, r.upper);
    }
    double const span = hi - lo;
    plot->yAxis->setRange(lo - 0.1 * span - 1e-5, hi + 0.05 * span + 1e-5);
}

void Run::update_point_stats(point_stats_t stats, QLineEdit* current, QLineEdit* target, QLineEdit* average,
                             QLineEdit* max, QLineEdit* min)
{
    struct Field
    {
        QLineEdit* edit;
        double value;
        double marker;
    };
    Field const fields[] = {
        {current, stats.current, DBL_MAX}, {target, stats.target, DBL_MAX}, {average, stats.average, DBL_MAX},
        {max, stats.max, -DBL_MAX},        {min, stats.min, DBL_MAX},
    };
    for (Field const& f : fields) {
        if (f.edit == nullptr || f.value == f.marker)
            continue;
        double const v = std::trunc(f.value * 100.0) / 100.0;
        QString text = QString::number(v, 'g', 6);
        if (v >= 0)
            text.prepend(QLatin1Char(' '));
        f.edit->setText(text);
    }
}

void Run::unified_xRange(QCustomPlot* p1, QCustomPlot* p2, QCustomPlot* p3, QCustomPlot* p4, QCustomPlot* p5)
{
    QCustomPlot* const plots[] = {p1, p2, p3, p4, p5};
    QCPRange ranges[5];
    for (int i = 0; i < 5; ++i)
        ranges[i] = plots[i]->xAxis->range();
    if (!last_pause_state) {
        for (int i = 0; i < 5; ++i)
            last_x_ranges[i] = ranges[i];
    }
    for (int i = 0; i < 5; ++i) {
        if (ranges[i].lower != last_x_ranges[i].lower) {
            for (QCustomPlot* p : plots)
                p->xAxis->setRange(ranges[i]);
            break;
        }
    }
    for (int i = 0; i < 5; ++i)
        last_x_ranges[i] = ranges[i];
}

void Run::refresh_charts()
{
    DevItemManager* const entry = registry.get_selected_dev_manager();
    if (entry == nullptr || entry->thread == nullptr)
        return;
    entry->thread->control_data.run_chart_flag.store(true);
    for (auto const& other : registry.get_item_manager_vect()) {
        if (other->thread != nullptr && other->ip_str != entry->ip_str)
            other->thread->control_data.run_chart_flag.store(false);
    }
    if (isHidden())
        return;

    Cd& cd = entry->thread->control_data;
    int const mode = cd.output_mode.load();
    draw_qcp_point(ui->gen_wave_qcp, 0, cd.gen_wave_set.chart, true);
    point_stats_t position = draw_qcp_point(ui->position_qcp, 0, cd.position, false);
    if (mode == 1 || mode == 5)
        draw_qcp_point(ui->position_qcp, 1, cd.position_set.chart, false);
    else if (mode == 4)
        draw_qcp_point(ui->position_qcp, 1, cd.pd_set.chart, false);
    else
        ui->position_qcp->graph(1)->data()->clear();
    point_stats_t velocity = draw_qcp_point(ui->velocity_qcp, 0, cd.velocity, false);
    draw_qcp_point(ui->velocity_qcp, 1, cd.velocity_set.chart, false);
    point_stats_t current = draw_qcp_point(ui->current_qcp, 0, cd.current, false);
    draw_qcp_point(ui->current_qcp, 1, cd.current_set.chart, false);
    point_stats_t torque = draw_qcp_point(ui->torque_qcp, 0, cd.torque, false);
    draw_qcp_point(ui->torque_qcp, 1, cd.torque_set.chart, false);
    point_stats_t mos = draw_qcp_point(ui->temp_qcp, 0, cd.mos_temperature, false);
    point_stats_t coil = draw_qcp_point(ui->temp_qcp, 1, cd.armature_temperature, false);

    long long sampled_at = 0;
    auto newest = [&cd, &sampled_at](Cd::chart_data_t& chart, double& out) {
        bool ok = false;
        ActuatorThread::TimeData const s = cd.get_timedata_back_try(chart, ok);
        if (ok) {
            out = static_cast<double>(s.value);
            sampled_at = std::max(sampled_at, s.time);
        }
        return ok;
    };
    // The extremes are those of the drawn samples. While the charts follow
    // the live end, those end short of the newest one (and a sample may come
    // between the drawing and this read): they take in the live value shown
    // beside them, so that a maximum never stands below it, nor a minimum
    // above it. A paused chart shows a past window, whose extremes are its
    // own; an empty one leaves the texts as they were.
    bool const following = !ui->wave_pause->isChecked();
    auto live = [&newest, following](Cd::chart_data_t& chart, point_stats_t& stats) {
        if (!newest(chart, stats.current) || !following)
            return;
        stats.max = std::max(stats.max, stats.current);
        stats.min = std::min(stats.min, stats.current);
    };
    live(cd.position, position);
    live(cd.velocity, velocity);
    live(cd.current, current);
    // Whether the actuator still answers is told by the measured values of
    // every poll; the temperatures of some generations come once a second
    // only, and the set-points are the tool's own.
    long long const measured_at = sampled_at;
    live(cd.torque, torque);
    live(cd.mos_temperature, mos);
    live(cd.armature_temperature, coil);
    // Buffers a writer holds right now yield nothing for this refresh; the
    // boxes then keep their look until the next one.
    if (measured_at != 0) {
        bool const live = clock.nsecsElapsed() - measured_at <= stale_after_ns;
        for (QLineEdit* box : value_boxes) {
            if (box->isEnabled() != live)
                box->setEnabled(live);
        }
    }
    double t = 0.0;
    if (mode == 1 && newest(cd.position_set.chart, t))
        position.target = t;
    else if (mode == 4 && newest(cd.pd_set.chart, t))
        position.target = t;
    t = 0.0;
    if (newest(cd.velocity_set.chart, t) && mode == 2)
        velocity.target = t;
    t = 0.0;
    if (newest(cd.current_set.chart, t) && mode == 3)
        current.target = t;

    update_point_stats(position, ui->lineEdit_position_new, ui->lineEdit_position_target, ui->lineEdit_position_average,
                       ui->lineEdit_position_max, ui->lineEdit_position_min);
    update_point_stats(velocity, ui->lineEdit_velocity_new, ui->lineEdit_velocity_target, ui->lineEdit_velocity_average,
                       ui->lineEdit_velocity_max, ui->lineEdit_velocity_min);
    update_point_stats(current, ui->lineEdit_current_new, ui->lineEdit_current_target, ui->lineEdit_current_average,
                       ui->lineEdit_current_max, ui->lineEdit_current_min);
    update_point_stats(torque, ui->lineEdit_torque_new, nullptr, ui->lineEdit_torque_average, ui->lineEdit_torque_max,
                       ui->lineEdit_torque_min);
    update_point_stats(mos, ui->lineEdit_mos_new, nullptr, nullptr, ui->lineEdit_mos_max, ui->lineEdit_mos_min);
    update_point_stats(coil, ui->lineEdit_armature_new, nullptr, nullptr, ui->lineEdit_armature_max,
                       ui->lineEdit_armature_min);

    if (ui->x_auto_rescale->isChecked())
        ui->gen_wave_qcp->xAxis->rescale(true);
    QCustomPlot* const data_plots[] = {ui->position_qcp, ui->velocity_qcp, ui->current_qcp, ui->torque_qcp,
                                       ui->temp_qcp};
    if (ui->wave_pause->isChecked()) {
        unified_xRange(ui->position_qcp, ui->velocity_qcp, ui->current_qcp, ui->torque_qcp, ui->temp_qcp);
    } else {
        for (QCustomPlot* p : data_plots)
            p->xAxis->rescale(true);
        // A read-out stands at the time it read. It goes with the pause,
        // and while the charts follow, once that time has scrolled out of
        // its chart: left in place it would stand over the chart's title.
        for (int i = 0; i < 5; ++i) {
            if (!chart_texts[i]->visible())
                continue;
            if (last_pause_state || !data_plots[i]->xAxis->range().contains(chart_tracers[i]->position->key())) {
                chart_tracers[i]->setVisible(false);
                chart_texts[i]->setVisible(false);
            }
        }
    }
    last_pause_state = ui->wave_pause->isChecked();
    ui->gen_wave_qcp->replot(QCustomPlot::rpQueuedReplot);
    for (QCustomPlot* p : data_plots)
        p->replot(QCustomPlot::rpQueuedReplot);
}

QString Run::relative_time_text(qint64 ns)
{
    double const t = static_cast<double>(ns);
    qint64 const ms = static_cast<qint64>(t / 1e6);
    qint64 const s = static_cast<qint64>(t / 1e9);
    qint64 const min = static_cast<qint64>(t / 6e10);
    qint64 const h = static_cast<qint64>(t / 3.6e12);
    qint64 const d = static_cast<qint64>(t / 8.64e13);
    QString text;
    if (d != 0)
        text += QString::number(d) + tr("天");
    if (h != 0)
        text += QString::number(h % 24) + tr("小时");
    if (min != 0)
        text += QString::number(min % 60) + tr("分钟");
    if (s != 0)
        text += QString::number(s % 60) + tr("秒");
    text += QString::number(ms % 1000) + tr("毫秒");
    return text;
}

void Run::mouse_read_out(QCustomPlot* plot, QMouseEvent* event)
{
    DevItemManager* const entry = registry.get_selected_dev_manager();
    if (entry == nullptr || entry->thread == nullptr)
        return;
    for (int i = 0; i < 5; ++i) {
        chart_tracers[i]->setVisible(false);
        chart_texts[i]->setVisible(false);
    }
    QCustomPlot* const data_plots[] = {ui->position_qcp, ui->velocity_qcp, ui->current_qcp, ui->torque_qcp,
                                       ui->temp_qcp};
    int index = -1;
    for (int i = 0; i < 5; ++i) {
        if (data_plots[i] == plot)
            index = i;
    }
    if (index < 0) {
        for (QCustomPlot* p : data_plots)
            p->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    Cd& cd = entry->thread->control_data;
    using Column = Cd::chart_data_t Cd::*;
    Column const first_columns[] = {&Cd::position, &Cd::velocity, &Cd::current, &Cd::torque, &Cd::mos_temperature};
    Cd::chart_data_t* const seconds[] = {&cd.position_set.chart, &cd.velocity_set.chart, &cd.current_set.chart, nullptr,
                                         &cd.armature_temperature};
    // The set-points sent (a play slot's chart) come once per poll, as the
    // measured values do.
    Column const second_columns[] = {nullptr, nullptr, nullptr, nullptr, &Cd::armature_temperature};
    Cd::chart_data_t* const first = &(cd.*first_columns[index]);
    Cd::chart_data_t* const second = seconds[index];

    QPoint const pos = event->pos();
    double const key = plot->xAxis->pixelToCoord(pos.x());
    double const value = plot->yAxis->pixelToCoord(pos.y());
    double const below = plot->yAxis->pixelToCoord(plot->height() + 1000);
    QCPRange const xr = plot->xAxis->range();
    QCPRange const yr = plot->yAxis->range();
    auto replot_all = [&] {
        for (QCustomPlot* p : data_plots)
            p->replot(QCustomPlot::rpQueuedReplot);
    };
    if (!xr.contains(key) || !yr.contains(value)) {
        replot_all();
        return;
    }
    QCPItemTracer* const tracer = chart_tracers[index];
    QCPItemText* const text = chart_texts[index];
    tracer->setVisible(true);
    text->setVisible(true);
    double const x_mid = (plot->xAxis->coordToPixel(xr.upper) + plot->xAxis->coordToPixel(xr.lower)) * 0.5;
    double const y_mid = (plot->yAxis->coordToPixel(yr.upper) + plot->yAxis->coordToPixel(yr.lower))
                         * 0.7142857142857143;
    Qt::Alignment align = pos.x() < x_mid ? Qt::AlignLeft : Qt::AlignRight;
    align |= pos.y() > y_mid ? Qt::AlignBottom : Qt::AlignTop;
    text->setPositionAlignment(align);

    // Each value is the buffer's sample at or before the cursor's time,
    // while that lies within the quantity's bound of silence: what the
    // actuator had reported (or the tool had sent) by then. None there: no
    // value, rather than a later sample or a 0 never received.
    long long const key_ns = static_cast<long long>(key * 1e9);
    int const generation = entry->thread->protocol_version;
    auto read = [&](Cd::chart_data_t& chart, Column column, std::optional<ActuatorThread::TimeData>& out) {
        SampleReader reader(chart, SampleReader::Wait::never);
        if (!reader)
            return false;
        ActuatorThread::TimeData const* sample = reader.last_at_or_before(key_ns);
        if (sample != nullptr && key_ns - sample->time <= ActuatorThread::silence_bound_ns(column, generation))
            out = ActuatorThread::TimeData{sample->time, sample->value, {}};
        return true;
    };
    std::optional<ActuatorThread::TimeData> s1;
    std::optional<ActuatorThread::TimeData> s2;
    if (!read(*first, first_columns[index], s1) || (second != nullptr && !read(*second, second_columns[index], s2))) {
        replot_all();
        return;
    }
    // The time of the sample shown, or the cursor's own where there is none.
    qint64 const t1 = s1 ? s1->time : key_ns;
    // The milliseconds as their number, 0 to 999: Qt's "z" drops trailing
    // zeros (660 ms as "66"), which reads as an earlier time.
    QDateTime const at = clock_start_time.addMSecs(static_cast<qint64>(static_cast<double>(t1) / 1e6));
    QString const absolute = at.toString(QStringLiteral("hh:mm:ss:")) + QString::number(at.time().msec());
    QString const relative = relative_time_text(t1);
    tracer->position->setCoords(key, below);
    text->position->setCoords(key, value);
    auto num = [](std::optional<ActuatorThread::TimeData> const& s) {
        return s ? QString::number(static_cast<double>(s->value), 'f', 2) : QString();
    };
    if (index == 3)
        text->setText(tr("绝对时间:%1\n实际值 = %2\n相对时间 = %3").arg(absolute, num(s1), relative));
    else if (index == 4)
        text->setText(
            tr("绝对时间:%1\nmos值 = %2\n绕组值 = %3\n相对时间 = %4").arg(absolute, num(s1), num(s2), relative));
    else
        text->setText(
            tr("绝对时间:%1\n实际值 = %2 目标值 = %3\n相对时间 = %4").arg(absolute, num(s1), num(s2), relative));
    replot_all();
}

void Run::contextMenuRequestForce(QPoint pos)
{
    auto* menu = new QMenu(this);
    menu->setStyleSheet(QStringLiteral("font:11pt;font-family:Microsoft YaHei"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* action = menu->addAction(tr("调整范围"));
    action->setShortcut(QKeySequence());
    connect(action, &QAction::triggered, this, &Run::rescaleAxes);
    menu->popup(ui->gen_wave_qcp->mapToGlobal(pos));
}

void Run::rescaleAxes()
{
    ui->gen_wave_qcp->graph(0)->rescaleAxes(true);
}
