#include "motion/run.h"

#include "common/typed_number.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "motion/band_graph.h"
#include "motion/wave_thread.h"
#include "protocol/actuator_generation.h"
#include "protocol/settings_flags.h"
#include "widgets/file_dialog.h"
#include "widgets/notify_manager.h"
#include "ui_run.h"

#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QStyle>

#include <cfloat>
#include <cmath>

namespace {

using Cd = ActuatorThread::ActuatorControlData;

// No-data marker of graph_y_ranges; compared for equality only.
QCPRange const no_data_marker(DBL_MAX, DBL_MIN);

QPen graph_pen(QColor const& colour)
{
    QPen pen(colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

QColor const measured_colour(0, 255, 255);
QColor const target_colour(100, 255, 100);

// The widest value a value box must show whole: a multi-turn position.
char const* const widest_value = "-12345.67";

} // namespace

Run::Run(QWidget* parent)
    : PageWidget(parent)
    , own_registry(std::make_unique<DevListManager>())
    , registry(*own_registry)
    , clock(own_clock)
{
    own_clock.start();
    setup();
}

Run::Run(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent)
    : PageWidget(parent)
    , registry(dev_list_manager)
    , clock(clock)
{
    setup();
}

Run::~Run()
{
    // An export under way finishes its file; its report to the page is
    // dropped with the page.
    if (pdf_thread.joinable())
        pdf_thread.join();
    delete ui;
}

void Run::setup()
{
    ui = new Ui_Run;
    ask_calibration = [] {
        return QMessageBox::warning(nullptr, QStringLiteral("warning"), tr("确定校准执行器吗？"),
                                    QMessageBox::Yes | QMessageBox::No);
    };
    ask_pdf_file_name = [](QWidget* parent) {
        return ask_save_file_name(parent, tr("请输入保存文件名(pdf)"), QStringLiteral("./"),
                                  QStringLiteral("img(*.pdf)"));
    };
    ask_replace_file = may_replace_file;
    ui->setupUi(this);
    // Each value box is as wide as the widest value it shows: a narrow
    // value column would otherwise scroll the text and drop its leading
    // digits (105.01 shown as "5.01"). The charts give up the width.
    for (QFormLayout* form : {ui->position_stats_form, ui->velocity_stats_form, ui->current_stats_form,
                              ui->torque_stats_form, ui->temp_stats_form}) {
        for (int i = 0; i < form->rowCount(); ++i) {
            auto* box = qobject_cast<QLineEdit*>(form->itemAt(i, QFormLayout::FieldRole)->widget());
            box->ensurePolished(); // the style sheet's font
            int const frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
            // The line edit's own margin of 2 pixels each side, and a little air.
            box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QLatin1String(widest_value)) + 2 * frame + 8);
            value_boxes.append(box);
        }
    }
    // The form leaves the column a plain child of the scroll area (a plain
    // widget to the form) and hands it over only now that the captions are
    // set: the scroll area asks the column for its size hints, and a combo
    // box keeps the first width it gives.
    ui->control_scroll->set_column(ui->widget);
    // The set buttons too: the simple tab's mode boxes and last row, and
    // the advanced tab's.
    for (QWidget* row : {ui->servo_control, ui->gridWidget, ui->gridWidget_2, ui->gridWidget_3, ui->gridWidget_pd,
                         ui->simple, ui->advanced})
        ui->control_scroll->keep_captions(row);
    for (QWidget* row : {ui->select_chart, ui->servo_control, ui->pid_imm, static_cast<QWidget*>(ui->control_tab)})
        ui->control_scroll->keep_whole(row);
    ui->control_scroll->elide_captions();
    // The charts' statistics want about 830 px of height, more than a
    // laptop's screen leaves a window of its own: that column scrolls too,
    // rather than push the window's bottom off the screen.
    auto* charts_scroll = new ControlColumn(this);
    charts_scroll->setObjectName(QStringLiteral("charts_scroll"));
    int const charts_at = ui->page_layout->indexOf(ui->widget_2);
    int const charts_stretch = ui->page_layout->stretch(charts_at);
    delete ui->page_layout->replaceWidget(ui->widget_2, charts_scroll);
    ui->page_layout->setStretch(charts_at, charts_stretch);
    charts_scroll->set_column(ui->widget_2);
    // An undocked page is a window of its own; closing it must not end the tool.
    setAttribute(Qt::WA_QuitOnClose, false);

    // ---- charts ----
    chart_timer = new QTimer(this);
    chart_timer->setInterval(33);
    graph_y_ranges = QVector<QCPRange>(2, no_data_marker);
    last_x_ranges = QVector<QCPRange>(5, QCPRange(0, 0));
    QCPItemTracer* unused_tracer = nullptr;
    QCPItemText* unused_text = nullptr;
    init_qcp(ui->gen_wave_qcp, unused_tracer, unused_text);
    chart_tracers.resize(5);
    chart_texts.resize(5);
    QCustomPlot* const data_plots[] = {ui->position_qcp, ui->velocity_qcp, ui->current_qcp, ui->torque_qcp,
                                       ui->temp_qcp};
    for (int i = 0; i < 5; ++i)
        init_qcp(data_plots[i], chart_tracers[i], chart_texts[i]);

    auto add_graph = [](QCustomPlot* plot, QColor const& colour, QString const& name) {
        // The plot owns the graph from here on.
        auto* g = new BandGraph(plot->xAxis, plot->yAxis);
        g->setPen(graph_pen(colour));
        g->setName(name);
    };
    add_graph(ui->gen_wave_qcp, target_colour, tr("生成波形"));
    add_graph(ui->position_qcp, measured_colour, tr("实际位置"));
    add_graph(ui->position_qcp, target_colour, tr("目标位置"));
    add_graph(ui->velocity_qcp, measured_colour, tr("实际速度"));
    add_graph(ui->velocity_qcp, target_colour, tr("目标速度"));
    add_graph(ui->current_qcp, measured_colour, tr("实际电流"));
    add_graph(ui->current_qcp, target_colour, tr("目标电流"));
    add_graph(ui->torque_qcp, measured_colour, tr("实际力矩"));
    add_graph(ui->torque_qcp, target_colour, tr("目标力矩"));
    add_graph(ui->temp_qcp, QColor(255, 200, 50), tr("mos温度"));
    add_graph(ui->temp_qcp, QColor(255, 50, 200), tr("绕组温度"));
    ui->gen_wave_qcp->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->gen_wave_qcp, &QWidget::customContextMenuRequested, this, &Run::contextMenuRequestForce);

    retranslate_axes();
    QFont label_font = ui->position_qcp->xAxis->labelFont();
    label_font.setPixelSize(17);
    for (QCustomPlot* plot : data_plots) {
        plot->xAxis->setLabelFont(label_font);
        plot->yAxis->setLabelFont(label_font);
    }
    struct Show
    {
        QCheckBox* box;
        QCustomPlot* plot;
        QWidget* form;
    };
    Show const shows[] = {
        {ui->position_show, ui->position_qcp, ui->formW_position},
        {ui->velocity_show, ui->velocity_qcp, ui->formW_velocity},
        {ui->current_show, ui->current_qcp, ui->formW_current},
        {ui->torque_show, ui->torque_qcp, ui->formW_torque},
        {ui->temp_show, ui->temp_qcp, ui->formW_temp},
    };
    for (Show const& s : shows) {
        if (!s.box->isChecked()) {
            s.plot->hide();
            s.form->hide();
        }
    }
    chart_start_time = clock.nsecsElapsed();

    // ---- connections, in the page's order ----
    for (Show const& s : shows) {
        connect(s.box, &QCheckBox::clicked, this, [s] {
            s.plot->setVisible(s.box->isChecked());
            s.form->setVisible(s.box->isChecked());
        });
    }
    connect(&registry, &DevListManager::device_clicked_signal, this, [this] { on_device_selected(); });
    // The row becomes current on the mouse press or an arrow key, before
    // any click: the gains shown were the previous actuator's, and "set"
    // would write them to this one.
    connect(&registry, &DevListManager::current_device_changed_signal, this, [this] { current_device_changed(); });
    // Every actuator thread reports its motion replies here; the registry
    // hands each new thread over before it starts.
    connect(&registry, &DevListManager::thread_created_signal, this, [this](ActuatorThread* thread) {
        connect(thread, &ActuatorThread::update_run_signal, this, &Run::update_run_slot);
    });
    connect(chart_timer, &QTimer::timeout, this, &Run::refresh_charts);
    chart_timer->start();
    connect(ui->enable, &QPushButton::clicked, this, [this] {
        DevItemManager* entry = selected_or_warn();
        if (entry == nullptr)
            return;
        // A stream must not start to play the moment the joint is enabled:
        // it ends here, and the joint holds where it stands.
        entry->motion.stop();
        // A click (re)starts the sequence from its first step, for the
        // actuator selected now.
        enable_ip = entry->ip_str;
        enable_count = 0;
        enable_commands = entry->motion.commands_told();
        enable_timer.setInterval(50);
        enable_timer.start();
    });
    connect(&enable_timer, &QTimer::timeout, this, &Run::enable_step);
    connect(ui->disable, &QPushButton::clicked, this, [this] {
        DevItemManager* entry = selected_or_warn();
        if (entry == nullptr)
            return;
        // An enable sequence still running for this actuator would enable
        // it again a moment later.
        if (enable_timer.isActive() && enable_ip == entry->ip_str) {
            enable_timer.stop();
            enable_count = 0;
        }
        // Nor may a calibration go on to calibrate (and swing) it.
        if (calibrate_timer.isActive() && calibrate_ip == entry->ip_str) {
            calibrate_timer.stop();
            calibrate_sent = false;
        }
        // The owner ends the stream with the disable word.
        entry->motion.disable();
    });
    connect(ui->calibrate, &QPushButton::clicked, this, [this] {
        DevItemManager* entry = selected_or_warn();
        if (entry == nullptr)
            return;
        if (ask_calibration() == QMessageBox::No)
            return;
        calibrate_ip = entry->ip_str;
        calibrate_sent = false;
        calibration_word_sent = false;
        calibrate_commands = entry->motion.commands_told();
        calibrate_timer.setInterval(100);
        calibrate_timer.start();
        qDebug() << "start calibrate";
        calibrate_start_time = clock.nsecsElapsed();
    });
    connect(&calibrate_timer, &QTimer::timeout, this, &Run::calibrate_step);
    connect(ui->reset_chart, &QPushButton::clicked, this, [this] { chart_start_time = clock.nsecsElapsed(); });
    connect(ui->get_pid_imm_btn, &QPushButton::clicked, this, [this] {
        if (DevItemManager* entry = selected_or_warn())
            ask_gains(*entry);
    });
    connect(ui->set_pid_imm_btn, &QPushButton::clicked, this, [this] {
        DevItemManager* entry = selected_or_warn();
        if (entry == nullptr)
            return;
        double g[5];
        QLineEdit* const edits[] = {ui->p_kp_imm, ui->v_kp_imm, ui->v_ki_imm, ui->pd_kp_imm, ui->pd_kd_imm};
        for (int i = 0; i < 5; ++i) {
            if (!read_float(edits[i], g[i]))
                return;
        }
        ActuatorProtocol::ActuatorTxData tx;
        tx.control_position_kp_imm = static_cast<float>(g[0]);
        tx.control_velocity_kp_imm = static_cast<float>(g[1]);
        tx.control_velocity_ki_imm = static_cast<float>(g[2]);
        tx.control_PD_kp_imm = static_cast<float>(g[3]);
        tx.control_PD_kd_imm = static_cast<float>(g[4]);
        ask_gains(*entry, &tx);
    });
    connect(ui->wave_type, &QComboBox::currentTextChanged, this, &Run::fields_by_wave_type);
    connect(ui->gen_wave, &QPushButton::clicked, this, &Run::generate_wave);
    connect(ui->set_position_advanced, &QPushButton::clicked, this,
            [this] { play_advanced(QStringLiteral("position"), 1); });
    connect(ui->set_velocity_advanced, &QPushButton::clicked, this,
            [this] { play_advanced(QStringLiteral("velocity"), 2); });
    connect(ui->set_current_advanced, &QPushButton::clicked, this,
            [this] { play_advanced(QStringLiteral("current"), 3); });
    connect(ui->set_PD_advanced, &QPushButton::clicked, this, [this] { play_advanced(QStringLiteral("PD"), 4); });
    connect(ui->set_stop_advanced, &QPushButton::clicked, this, &Run::stop_sending);
    connect(ui->set_position_simple, &QPushButton::clicked, this, [this] { play_simple(0); });
    connect(ui->set_velocity_simple, &QPushButton::clicked, this, [this] { play_simple(1); });
    connect(ui->set_current_simple, &QPushButton::clicked, this, [this] { play_simple(2); });
    connect(ui->set_PD_simple, &QPushButton::clicked, this, [this] { play_simple(3); });
    connect(ui->set_stop_simple, &QPushButton::clicked, this, &Run::stop_sending);
    connect(ui->export_pdf, &QPushButton::clicked, this, &Run::export_pdf);

    fields_by_wave_type(ui->wave_type->currentText());
    ui->control_tab->setCurrentIndex(0);
    connect(ui->checkBox_set_ff, &QCheckBox::stateChanged, this, &Run::feed_forward_fields);
    ui->checkBox_set_ff->setChecked(false);
    connect(ui->checkBox_torque, &QCheckBox::stateChanged, this, &Run::torque_captions);
}

// ---- helpers ----

void Run::warn(QString const& body)
{
    if (notify_manager != nullptr)
        notify_manager->notify(tr("警告"), body, QVariantMap());
    else
        qDebug() << "Run:" << body;
}

DevItemManager* Run::selected_or_warn()
{
    DevItemManager* entry = registry.get_selected_dev_manager();
    if (entry == nullptr)
        warn(tr("当前未选择设备"));
    return entry;
}

bool Run::read_number(QLineEdit* edit, double& out)
{
    if (!typed_number(edit->text(), out)) {
        warn(tr("请输入有效的数字"));
        edit->setFocus();
        return false;
    }
    return true;
}

bool Run::read_float(QLineEdit* edit, double& out)
{
    if (!typed_float(edit->text(), out)) {
        warn(tr("请输入有效的数字"));
        edit->setFocus();
        return false;
    }
    return true;
}

// ---- device selection ----

DevItemManager* Run::show_current_device()
{
    for (QLineEdit* e : {ui->p_kp_imm, ui->v_kp_imm, ui->v_ki_imm, ui->pd_kp_imm, ui->pd_kd_imm})
        e->setText(QString());
    DevItemManager* entry = registry.get_selected_dev_manager();
    if (entry == nullptr)
        return nullptr;
    if (ActuatorGeneration::has_torque_modes(entry->protocol_version)) {
        ui->checkBox_torque->show();
    } else {
        ui->checkBox_torque->setChecked(false);
        ui->checkBox_torque->hide();
    }
    return entry;
}

void Run::current_device_changed()
{
    // The registry empties the list under its write lock, and deleting rows
    // moves the current one while entries are half destroyed: wait until
    // the list is stable again, as the information page does.
    if (!registry.try_read([this] { show_current_device(); }))
        QMetaObject::invokeMethod(
            this, [this] { current_device_changed(); }, Qt::QueuedConnection);
}

void Run::on_device_selected()
{
    DevItemManager* entry = show_current_device();
    if (entry == nullptr)
        return;
    chart_start_time = clock.nsecsElapsed();
    ask_gains(*entry);
}

void Run::ask_gains(DevItemManager& entry, ActuatorProtocol::ActuatorTxData const* data)
{
    QString const request = data != nullptr ? ActuatorGeneration::write_gains_request(entry.protocol_version)
                                            : ActuatorGeneration::read_gains_request(entry.protocol_version);
    awaited.asked(entry.ip_str, request);
    if (data != nullptr)
        emit entry.tx_data_signal(request, *data);
    else
        emit entry.tx_signal(request);
}

// ---- enable, disable, calibration ----

void Run::cancel_enable(DevItemManager* target, QString const& why)
{
    enable_timer.stop();
    // Whatever was sent so far, the actuator ends this disabled rather than
    // half way through its preparation.
    if (enable_count > 0 && target != nullptr)
        target->motion.disable();
    enable_count = 0;
    warn(why);
}

void Run::enable_step()
{
    // The sequence belongs to the actuator it was started on and finishes
    // there, whichever row is current meanwhile: broken off half way, it
    // would have to disable a joint that may have been holding a load
    // before the click.
    DevItemManager* const target = registry.get_dev_manager(QHostAddress(enable_ip));
    if (target == nullptr) {
        cancel_enable(target, tr("所选设备已改变，使能已取消"));
        return;
    }
    // The joint was told anything since the last step (a Stop, a set-point,
    // a word of this page's or another's): that word stands, this sequence
    // adds nothing to it.
    if (target->motion.commands_told() != enable_commands) {
        qDebug() << "enable of" << enable_ip << "given up: the joint was told otherwise meanwhile";
        enable_timer.stop();
        enable_count = 0;
        warn(tr("执行器%1已收到其他指令，使能已取消").arg(enable_ip));
        return;
    }
    // Every mode of one quantity at a time: none keeps a target of its own.
    auto const hold = [target](int mode, float value) {
        for (auto const& request : ActuatorGeneration::set_points_for_quantity(target->protocol_version, mode, value))
            target->motion.set_point(request.name, request.data);
    };
    int const c = enable_count;
    if (c == 0 || c == 1) {
        // Hold the position the actuator reports now; never a guess.
        bool ok = false;
        ActuatorThread::TimeData sample;
        if (target->thread != nullptr)
            sample = target->thread->control_data.get_timedata_back(target->thread->control_data.position, ok);
        if (!ok || clock.nsecsElapsed() - sample.time >= 500000000LL) {
            cancel_enable(target, tr("没有最新的位置数据，未使能"));
            return;
        }
        hold(1, sample.value);
        enable_count = c + 1;
    } else if (c == 2 || c == 3) {
        hold(2, 0.0f);
        enable_count = c + 1;
    } else if (c == 4 || c == 5) {
        hold(3, 0.0f);
        enable_count = c + 1;
    } else if (c == 6) {
        target->motion.enable();
        enable_count = 0;
        enable_timer.stop();
    }
    // This sequence's own set-points are no word of the operator's.
    enable_commands = target->motion.commands_told();
}

void Run::calibrate_step()
{
    DevItemManager* const target = registry.get_dev_manager(QHostAddress(calibrate_ip));
    DevItemManager* const selected = registry.get_selected_dev_manager();
    if (target == nullptr || selected != target) {
        calibrate_timer.stop();
        // Broken off after 163: close with the disable word, as the
        // sequence itself would have.
        if (calibrate_sent && target != nullptr && ActuatorGeneration::calibrates_in_sequence(target->protocol_version))
            target->motion.disable();
        calibrate_sent = false;
        warn(tr("所选设备已改变，校准已取消"));
        return;
    }
    // The joint was told anything since the last step (a Stop, a
    // set-point, this page's Disable or another page's word): no
    // calibration word may follow it.
    if (target->motion.commands_told() != calibrate_commands) {
        qDebug() << "calibration of" << calibrate_ip << "given up: the joint was told otherwise meanwhile";
        calibrate_timer.stop();
        calibrate_sent = false;
        warn(tr("执行器%1已收到其他指令，校准已取消").arg(calibrate_ip));
        return;
    }
    if (!ActuatorGeneration::calibrates_in_sequence(target->protocol_version)) {
        target->motion.calibrate();
        calibrate_timer.stop();
        return;
    }
    qint64 const now = clock.nsecsElapsed();
    double const start = static_cast<double>(calibrate_start_time);
    double const n = static_cast<double>(now);
    // The disable word, the calibration word from 0.3 s to 0.6 s, the
    // disable word again until 1 s. A window held up past those steps (a
    // busy machine) sends the calibration word at its next step, late, and
    // the disable word after it: the user asked for a calibration, and none
    // would go out at all.
    bool calibration_word = false;
    if (n > start + 300000000.0 && (n <= start + 600000000.0 || !calibration_word_sent))
        calibration_word = true;
    else if (n > start + 1000000000.0)
        calibrate_timer.stop();
    else if (now <= calibrate_start_time)
        return;
    calibrate_sent = true;
    // Each word ends any stream before it goes out.
    if (calibration_word) {
        target->motion.calibrate();
        calibration_word_sent = true;
    } else {
        target->motion.disable(ActuatorMotion::Repeats::by_sequence);
    }
    calibrate_commands = target->motion.commands_told();
}

// ---- immediate gains ----

void Run::update_run_slot(QString const& str, QString const& state, QString const& ip_str)
{
    Q_UNUSED(state)
    DevItemManager* entry = registry.get_selected_dev_manager();
    if (entry == nullptr || ip_str != registry.get_selected_dev_ip())
        return;
    if (str == QLatin1String("get_pid_param_imm")) {
        if (entry->thread == nullptr)
            return;
        const ActuatorInfoData::gains_t gains = entry->thread->info_data.pid_param_imm.get();
        float const g[5] = {gains.control_position_kp, gains.control_velocity_kp, gains.control_velocity_ki,
                            gains.control_PD_kp, gains.control_PD_kd};
        QLineEdit* const edits[] = {ui->p_kp_imm, ui->v_kp_imm, ui->v_ki_imm, ui->pd_kp_imm, ui->pd_kd_imm};
        for (int i = 0; i < 5; ++i)
            edits[i]->setText(QString::number(static_cast<double>(g[i]), 'g', 6));
        if (notify_manager != nullptr && notify_data != nullptr && awaited.take(ip_str, str))
            notify_manager->notify(ip_str, tr("pid_imm参数已获取"), *notify_data);
    } else if (str == QLatin1String("set_pid_param_imm")) {
        if (notify_manager != nullptr && notify_data != nullptr && awaited.take(ip_str, str))
            notify_manager->notify(ip_str, tr("pid_imm参数已设置"), *notify_data);
    }
}

void Run::redraw_ui_slots()
{
    ui->retranslateUi(this);
    retranslate_axes();
    // The form's captions are those of a box never ticked; once the box has
    // named the rows, they say again what the buttons send, in the new
    // language.
    if (torque_captions_shown >= 0)
        show_torque_captions(torque_captions_shown != 0);
}

void Run::retranslate_axes()
{
    ui->position_qcp->xAxis->setLabel(tr("位置波形图  时间 (s)"));
    ui->position_qcp->yAxis->setLabel(tr("度"));
    ui->velocity_qcp->xAxis->setLabel(tr("速度波形图  时间 (s)"));
    ui->velocity_qcp->yAxis->setLabel(tr("度/秒"));
    ui->current_qcp->xAxis->setLabel(tr("电流波形图  时间 (s)"));
    ui->current_qcp->yAxis->setLabel(tr("A"));
    ui->torque_qcp->xAxis->setLabel(tr("力矩波形图  时间 (s)"));
    ui->torque_qcp->yAxis->setLabel(tr("N*m"));
    ui->temp_qcp->xAxis->setLabel(tr("温度波形图  时间 (s)"));
    ui->temp_qcp->yAxis->setLabel(tr("°C"));
}

// ---- waveforms and set-points ----

void Run::generate_wave()
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    QString const type = ui->wave_type->currentText();
    bool const chirp_or_stepped = type == tr("线性变频正弦") || type == tr("时间变频正弦")
                                  || type == tr("周期变频正弦");
    bool const stepped = type == tr("时间变频正弦") || type == tr("周期变频正弦");

    // Fields the type does not use (disabled) still go out, as 0 when empty;
    // every field it uses must hold a number.
    auto loose = [](QLineEdit* e) { return e->text().toDouble(); };
    double start = 0, amplitude = 0, phase = 0, vertical = 0;
    if (!read_number(ui->start_time, start) || !read_number(ui->amplitude, amplitude) || !read_number(ui->phase, phase)
        || !read_number(ui->vertical, vertical))
        return;
    if (ui->relative_time->isChecked())
        start = static_cast<double>(clock.nsecsElapsed()) / 1e9 + start;
    double frequency = loose(ui->frequency);
    double time_sum = loose(ui->time_sum);
    double start_frequency = loose(ui->start_frequency);
    double end_frequency = loose(ui->end_frequency);
    double change_frequency = loose(ui->change_frequency);
    double change_time = loose(ui->change_time);
    double change_cycle = loose(ui->change_cycle);
    bool is_period = false;
    if (chirp_or_stepped) {
        if (!read_number(ui->start_frequency, start_frequency) || !read_number(ui->end_frequency, end_frequency))
            return;
        if (!stepped && !read_number(ui->time_sum, time_sum))
            return;
        if (stepped && !read_number(ui->change_frequency, change_frequency))
            return;
        if (type == tr("时间变频正弦") && !read_number(ui->change_time, change_time))
            return;
        if (type == tr("周期变频正弦") && !read_number(ui->change_cycle, change_cycle))
            return;
    } else {
        is_period = ui->is_period->isChecked();
        if (!read_number(ui->frequency, frequency))
            return;
        // An empty duration of a looping wave means one period.
        if (!(is_period && ui->time_sum->text().trimmed().isEmpty()) && !read_number(ui->time_sum, time_sum))
            return;
        if (is_period && time_sum == 0.0 && frequency != 0.0)
            time_sum = 1.0 / frequency;
    }
    QString const refused = WaveThread::refusal(type, start, amplitude, phase, vertical, frequency, time_sum,
                                                start_frequency, end_frequency, change_frequency, change_time,
                                                change_cycle);
    if (!refused.isEmpty()) {
        warn(refused);
        return;
    }
    emit wave_generate_signal(entry->ip_str, type, is_period, start, amplitude, phase, vertical, frequency, time_sum,
                              start_frequency, end_frequency, change_frequency, change_time, change_cycle, 0, 0);
}

void Run::play_advanced(QString const& type, int output_mode)
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    // The waveform thread copies the wave and only then switches the
    // output mode, so streaming never turns to a slot's stale contents. The
    // ticket keeps a Stop or any later set-point clicked meanwhile in force.
    emit wave_play_signal(entry->ip_str, type, 0.0, 0.0, output_mode, WaveThread::take_ticket(entry->ip_str));
    entry->motion.note_stream(output_mode);
    ActuatorGeneration::request_t const switch_mode = ActuatorGeneration::mode_request(entry->protocol_version,
                                                                                       output_mode);
    emit entry->tx_data_signal(switch_mode.name, switch_mode.data);
}

void Run::play_simple(int button)
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    bool const torque = ActuatorGeneration::has_torque_modes(entry->protocol_version)
                        && ui->checkBox_torque->isChecked();
    bool const ff = ui->checkBox_set_ff->isChecked();
    struct Button
    {
        QLineEdit* target;
        QCheckBox* relative;
        QString type;
        QLineEdit* torque_ff;
        QLineEdit* velocity_ff;
        int mode;
    };
    Button const buttons[] = {
        {ui->set_position, ui->relative_position, QStringLiteral("position"), ui->set_pcurrent_ff, ui->set_pvelocity_ff,
         torque ? 5 : 1},
        {ui->set_velocity, nullptr, QStringLiteral("velocity"), ui->set_vcurrent_ff, nullptr, torque ? 6 : 2},
        {ui->set_current, nullptr, torque ? QStringLiteral("torque") : QStringLiteral("current"), nullptr, nullptr,
         torque ? 7 : 3},
        {ui->set_PD_position, ui->PD_relative_position, QStringLiteral("PD"), ui->lineEdit_PD_torque_ff,
         ui->lineEdit_PD_velocity, 4},
    };
    Button const& b = buttons[button];
    // The fast channel streams the position, velocity, current and PD
    // set-points only, and the 15 ms stream stands down while it runs: a
    // torque-mode set-point would never leave the tool.
    if (torque && button != 3 && SettingsFlags::open_fast) {
        warn(tr("fast接口不支持力矩"));
        return;
    }

    double base = 0.0;
    if (b.relative != nullptr && b.relative->isChecked()) {
        if (entry->thread == nullptr)
            return;
        bool ok = false;
        ActuatorThread::TimeData const newest = entry->thread->control_data.get_timedata_back(
            entry->thread->control_data.position, ok);
        if (!ok)
            return;
        // As old a position as Enable refuses is no base for a step either.
        if (clock.nsecsElapsed() - newest.time >= 500000000LL) {
            warn(tr("没有最新的位置数据，未发送"));
            return;
        }
        base = newest.value;
    }
    double value = 0.0;
    if (!read_float(b.target, value))
        return;
    double torque_ff = 0.0;
    double velocity_ff = 0.0;
    if (ff) {
        if (b.torque_ff != nullptr && !read_float(b.torque_ff, torque_ff))
            return;
        if (b.velocity_ff != nullptr && !read_float(b.velocity_ff, velocity_ff))
            return;
    }
    double const target = value + base;
    if (std::fabs(target) > static_cast<double>(FLT_MAX)) {
        warn(tr("请输入有效的数字"));
        b.target->setFocus();
        return;
    }

    // Loaded and switched to in one step, without waiting for the waveform
    // thread; the generated wave stays the one the advanced buttons play.
    int const mode = b.mode;
    if (!WaveThread::play_constant(registry, clock, entry->ip_str, b.type, target, static_cast<float>(torque_ff),
                                   static_cast<float>(velocity_ff), mode))
        return;
    entry->motion.note_stream(mode);

    ActuatorGeneration::request_t const switch_mode = ActuatorGeneration::mode_request(entry->protocol_version, mode);
    emit entry->tx_data_signal(switch_mode.name, switch_mode.data);
}

void Run::stop_sending()
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr || entry->thread == nullptr)
        return;
    // Also overrides a play still queued behind a generation; a velocity,
    // current or torque stream ends with a set-point of 0, so the joint
    // comes to rest.
    entry->motion.stop();
}

void Run::fields_by_wave_type(QString const& text)
{
    bool period = true, freq = true, sum = true, start_end = true, step = true, ctime = true, ccycle = true;
    if (text == tr("方波") || text == tr("三角波") || text == tr("梯形波") || text == tr("正弦")
        || text == tr("锯齿波")) {
        start_end = step = ctime = ccycle = false;
    } else if (text == tr("线性变频正弦")) {
        period = freq = step = ctime = ccycle = false;
    } else if (text == tr("时间变频正弦")) {
        period = freq = sum = ccycle = false;
    } else if (text == tr("周期变频正弦")) {
        period = freq = sum = ctime = false;
    }
    ui->is_period->setEnabled(period);
    ui->frequency->setEnabled(freq);
    ui->time_sum->setEnabled(sum);
    ui->start_frequency->setEnabled(start_end);
    ui->end_frequency->setEnabled(start_end);
    ui->change_frequency->setEnabled(step);
    ui->change_time->setEnabled(ctime);
    ui->change_cycle->setEnabled(ccycle);
}

void Run::torque_captions(int state)
{
    qDebug() << "index:" << state;
    if (state != 0 && state != 2)
        return;
    show_torque_captions(state == 2);
    // A value typed for the other unit is not one for this.
    ui->set_pcurrent_ff->clear();
    ui->set_vcurrent_ff->clear();
    ui->set_current->clear();
}

void Run::show_torque_captions(bool torque)
{
    torque_captions_shown = torque ? 1 : 0;
    ui->gridWidget_pd->setHidden(torque);
    if (!torque) {
        ui->label_position_mode->setText(tr("位置模式"));
        ui->label_velocity_mode->setText(tr("速度模式"));
        ui->label_current_torque_mode->setText(tr("电流模式"));
        ui->label_pcurrent_ff->setText(tr("电流前馈(A):"));
        ui->label_vcurrent_ff->setText(tr("电流前馈(A):"));
        ui->label_current->setText(tr("目标电流(A):"));
        ui->set_current_simple->setText(tr("设置电流"));
        return;
    }
    ui->label_position_mode->setText(tr("力矩-位置模式"));
    ui->label_velocity_mode->setText(tr("力矩-速度模式"));
    ui->label_current_torque_mode->setText(tr("力矩模式"));
    ui->label_pcurrent_ff->setText(tr("力矩前馈(N·m):"));
    ui->label_vcurrent_ff->setText(tr("力矩前馈(N·m):"));
    ui->label_current->setText(tr("目标力矩(N·m):"));
    ui->set_current_simple->setText(tr("设置力矩"));
}

void Run::feed_forward_fields(int state)
{
    QWidget* const fields[] = {ui->label_pcurrent_ff,   ui->label_velocity_ff, ui->set_pcurrent_ff,
                               ui->set_pvelocity_ff,    ui->label_vcurrent_ff, ui->set_vcurrent_ff,
                               ui->label_PD_torque_ff,  ui->label_PD_velocity, ui->lineEdit_PD_torque_ff,
                               ui->lineEdit_PD_velocity};
    if (state != 0 && state != 2)
        return;
    for (QWidget* w : fields)
        w->setVisible(state == 2);
}
