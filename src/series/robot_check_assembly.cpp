#include "series/robot_check.h"

#include <QDebug>
#include <QHostAddress>
#include <QJsonValue>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_generation.h"
#include "protocol/actuator_protocol.h"
#include "ui_robot_check.h"
#include "widgets/notify_manager.h"

namespace {
char const* const region_keys[7] = {"", "Head", "LeftHand", "RightHand", "Waist", "LeftLeg", "RightLeg"};
char const* const region_titles[7] = {"",
                                      QT_TRANSLATE_NOOP("RobotCheck", "头部区域检查"),
                                      QT_TRANSLATE_NOOP("RobotCheck", "左臂区域检查"),
                                      QT_TRANSLATE_NOOP("RobotCheck", "右臂区域检查"),
                                      QT_TRANSLATE_NOOP("RobotCheck", "腰部区域检查"),
                                      QT_TRANSLATE_NOOP("RobotCheck", "左腿区域检查"),
                                      QT_TRANSLATE_NOOP("RobotCheck", "右腿区域检查")};

QString g6(double value)
{
    return QString::number(value, 'g', 6);
}
} // namespace

// ---- assembly direction: helpers ----

void RobotCheck::show_prompt(QString const& text, QString const& ip, bool forward)
{
    const QString picture = QStringLiteral(":/img/") + selected_robot_type + QStringLiteral("_") + ip
                            + (forward ? QStringLiteral("_normal.png") : QStringLiteral("_reverse.png"));
    const QString caption = tr("%1%2", "the actuator's address, then the picture's caption")
                                .arg(ip, forward ? tr("正转示意图") : tr("反转示意图"));
    ui->textBrowser_assembly_results->clear();
    ui->textBrowser_assembly_results->insertHtml(html_template.arg(text).arg(picture).arg(caption));
}

void RobotCheck::hide_prepare_buttons()
{
    ui->pushButton_continue->hide();
    ui->pushButton_retry->hide();
    ui->pushButton_skip->hide();
    ui->pushButton_disable->hide();
}

void RobotCheck::hide_motion_buttons()
{
    ui->pushButton_continue->hide();
    ui->pushButton_retry->hide();
    ui->pushButton_skip->hide();
    ui->pushButton_return_check->hide();
}

void RobotCheck::show_motion_buttons()
{
    ui->pushButton_continue->show();
    ui->pushButton_retry->show();
    ui->pushButton_skip->show();
    ui->pushButton_return_check->show();
}

// Sends one of the wizard's orders in the actuator's generation.
void RobotCheck::send(DevItemManager* entry, Order order)
{
    switch (order) {
    case Order::disable:
    case Order::enable:
        // Through the joint's owner, which ends any stream with the word.
        if (order == Order::enable)
            entry->motion.enable();
        else
            entry->motion.disable();
        return;
    case Order::position_mode: {
        // Through the owner too: it then knows the joint no longer moves in
        // the operator's last velocity, current or torque mode, and brings
        // it to rest in none of them during the check's motions.
        ActuatorGeneration::request_t const mode = ActuatorGeneration::mode_request(entry->protocol_version, 1);
        entry->motion.set_point(mode.name, mode.data);
        return;
    }
    case Order::target: {
        ActuatorGeneration::request_t const set_point = ActuatorGeneration::set_point_request(entry->protocol_version,
                                                                                              1, target, 0.0f, 0.0f);
        entry->motion.set_point(set_point.name, set_point.data);
        return;
    }
    }
}

void RobotCheck::send_gains(DevItemManager* entry, float kp, float vkp, float vki)
{
    ActuatorProtocol::ActuatorTxData data;
    data.control_position_kp_imm = kp;
    data.control_velocity_kp_imm = vkp;
    data.control_velocity_ki_imm = vki;
    const ActuatorInfoData::gains_t held = entry->thread->info_data.pid_param_imm.get();
    data.control_PD_kp_imm = held.control_PD_kp;
    data.control_PD_kd_imm = held.control_PD_kd;
    emit entry->tx_data_signal(ActuatorGeneration::write_gains_request(entry->protocol_version), data);
}

void RobotCheck::send_flags(DevItemManager* entry, int pid_flag)
{
    ActuatorProtocol::ActuatorTxData data;
    data.flag_do_use_store_motor_param = entry->thread->info_data.flag_do_use_store_motor_param.get();
    data.flag_do_use_store_pid_param = pid_flag;
    data.flag_actuator_double_encoder_enable = entry->thread->info_data.flag_actuator_double_encoder_enable.get();
    emit entry->tx_data_signal(QStringLiteral("set_flag_of_operation"), data);
    entry->thread->hold_back_polls(ActuatorThread::HoldBack::self_check_write);
}

// Counts the flag and gain replies of an actuator, so that a read is only
// trusted once its answer has come.
void RobotCheck::hook(ActuatorThread* thread)
{
    if (hooked.contains(thread))
        return;
    hooked.insert(thread, true);
    connect(thread, &ActuatorThread::update_info_signal, this,
            [this](QString const& str, QString const&, QString const& ip) {
                if (str == QLatin1String("get_flag_of_operation"))
                    ++flag_replies[ip];
            });
    connect(thread, &ActuatorThread::update_run_signal, this,
            [this](QString const& str, QString const&, QString const& ip) {
                if (str == QLatin1String("get_pid_param_imm"))
                    ++gain_replies[ip];
            });
    connect(thread, &QObject::destroyed, this, [this, thread] { hooked.remove(thread); });
}

// ---- assembly direction: region, preparation ----

bool RobotCheck::assembly_check_prepare(int region)
{
    if (region >= 1 && region <= 6)
        ui->label_body->setText(tr(region_titles[region]));
    const QString key = QString::fromLatin1(region >= 1 && region <= 6 ? region_keys[region] : "");
    region_ips.clear();
    region_ip_index = 0;
    for (QString const& ip : robot_type_ip.value(selected_robot_type).value(key)) {
        if (dev_list_manager.get_dev_manager(QHostAddress(ip)) != nullptr)
            region_ips << ip;
    }
    hide_prepare_buttons();
    ui->pushButton_return_check->show();
    if (!region_ips.isEmpty()) {
        start_prepare();
        ui->steps->setCurrentIndex(6);
        return true;
    }
    ui->textBrowser_assembly_results->setPlainText(tr("该区域ip均不存在,无法进行装配准确性检查"));
    ui->steps->setCurrentIndex(6);
    return false;
}

void RobotCheck::start_prepare()
{
    prepare_ip = current_ip();
    // Temporary gains must be real gains: writing 0 (a missing key) or a
    // negative value could leave the joint limp or unstable.
    const QJsonObject pid = entry_of(prepare_ip).value(QStringLiteral("pid")).toObject();
    for (char const* key : {"control_position_kp", "control_velocity_kp", "control_velocity_ki"}) {
        const QJsonValue v = pid.value(QLatin1String(key));
        if (!v.isDouble() || !(v.toDouble() > 0.0)) {
            ui->textBrowser_assembly_results->setPlainText(
                tr("机型配置文件中ip为%1的执行器缺少有效的临时pid参数(%2),已中止该执行器的检查,请点击跳过")
                    .arg(prepare_ip, QLatin1String(key)));
            prepare_timer.stop();
            ui->pushButton_skip->show();
            ui->pushButton_return_check->show();
            return;
        }
    }
    // A restore of this very actuator still under way would fight the
    // preparation's writes; its saved values stay, so the next restore
    // still puts them back.
    restore_queue.removeAll(prepare_ip);
    if (restore_timer.isActive() && restore_ip == prepare_ip) {
        pending_advance = nullptr;
        restore_next();
    }
    ui->textBrowser_assembly_results->setPlainText(
        tr("正在进行ip为%1的执行器进行装配准确性检查的准备工作").arg(prepare_ip));
    acp_num = 0;
    wait_ticks = 0;
    prepare_timer.start(100);
}

void RobotCheck::prepare_tick()
{
    DevItemManager* entry = live_entry(prepare_ip);
    if (entry == nullptr) {
        ui->textBrowser_assembly_results->setPlainText(
            tr("ip为%1的执行器丢失，请退出后重新搜索，若仍丢失请检查执行器是否存在").arg(prepare_ip));
        acp_num = 0;
        prepare_timer.stop();
        return;
    }
    hook(entry->thread);
    bool const flags = ActuatorGeneration::has_operation_flags(entry->protocol_version);
    QString const read_gains = ActuatorGeneration::read_gains_request(entry->protocol_version);
    auto& info = entry->thread->info_data;
    const QJsonObject pid = entry_of(prepare_ip).value(QStringLiteral("pid")).toObject();
    double const kp = pid.value(QStringLiteral("control_position_kp")).toDouble();
    double const vkp = pid.value(QStringLiteral("control_velocity_kp")).toDouble();
    double const vki = pid.value(QStringLiteral("control_velocity_ki")).toDouble();
    switch (acp_num) {
    case 0:
        // Read what the actuator holds now, before anything is written.
        flag_replies[prepare_ip] = 0;
        gain_replies[prepare_ip] = 0;
        wait_ticks = 0;
        if (flags)
            emit entry->tx_signal(QStringLiteral("get_flag_of_operation"));
        emit entry->tx_signal(read_gains);
        acp_num = 1;
        break;
    case 1:
        if ((flags && flag_replies.value(prepare_ip) == 0) || gain_replies.value(prepare_ip) == 0) {
            // Not answered yet: ask again every second.
            if (++wait_ticks >= 10)
                acp_num = 0;
            break;
        }
        if (!saved.contains(prepare_ip)) {
            // Saved once: values read after an interrupted preparation may
            // already be the temporary ones.
            saved_t s;
            s.pid_flag = info.flag_do_use_store_pid_param.get() != 0;
            const ActuatorInfoData::gains_t held = info.pid_param_imm.get();
            s.position_kp = held.control_position_kp;
            s.velocity_kp = held.control_velocity_kp;
            s.velocity_ki = held.control_velocity_ki;
            saved.insert(prepare_ip, s);
        }
        {
            saved_t const& s = saved[prepare_ip];
            saved_pid_flag = s.pid_flag;
            saved_position_kp_imm = s.position_kp;
            saved_velocity_kp_imm = s.velocity_kp;
            saved_velocity_ki_imm = s.velocity_ki;
        }
        acp_num = flags ? 2 : 5;
        break;
    case 2:
        send_flags(entry, 1);
        acp_num = 3;
        break;
    case 3:
        emit entry->tx_signal(QStringLiteral("get_flag_of_operation"));
        acp_num = 4;
        break;
    case 4:
        acp_num = info.flag_do_use_store_pid_param.get() == 1 ? 5 : 2;
        break;
    case 5:
        send_gains(entry, float(kp), float(vkp), float(vki));
        acp_num = 6;
        break;
    case 6:
        emit entry->tx_signal(read_gains);
        acp_num = 7;
        break;
    case 7: {
        const ActuatorInfoData::gains_t held = info.pid_param_imm.get();
        bool const match = g6(kp) == g6(double(held.control_position_kp))
                           && g6(vkp) == g6(double(held.control_velocity_kp))
                           && g6(vki) == g6(double(held.control_velocity_ki));
        if (!match) {
            acp_num = 5;
            break;
        }
        acp_num = 0;
        prepare_timer.stop();
        show_prompt(
            tr("ip为%1的执行器的装配准确性检查的准备工作已完成,是否进行正转检测,正转前请保证电机能够正转不会被卡死(是请点击继续，否请点击跳过)")
                .arg(prepare_ip),
            prepare_ip, true);
        ui->pushButton_continue->show();
        ui->pushButton_skip->show();
        ui->pushButton_disable->show();
        break;
    }
    default:
        acp_num = 0;
    }
}

// ---- assembly direction: motion ----

void RobotCheck::start_motion()
{
    motion_ip = current_ip();
    motion_passed = false;
    ac_num = 0;
    lost_num = 0;
    DevItemManager* const entry = live_entry(motion_ip);
    motion_commands = entry != nullptr ? entry->motion.commands_told() : 0;
    motion_timer.start(100);
}

void RobotCheck::disable_clicked()
{
    DevItemManager* const entry = dev_list_manager.get_dev_manager(QHostAddress(current_ip()));
    if (entry == nullptr)
        return;
    send(entry, Order::disable);
    // The motion under way ends with the word, not done: its next step
    // would enable the joint again and drive it to its target.
    if (motion_timer.isActive() && motion_ip == entry->ip_str)
        end_motion(tr("ip为%1的执行器已失能,本次转动未完成(继续将重新进行该转动)").arg(motion_ip), false, false, false,
                   true, true);
}

// Ends a motion that is under way (the page or the wizard is left): the
// actuator is disabled and no longer polled for the check.
void RobotCheck::abort_motion()
{
    if (!motion_timer.isActive())
        return;
    motion_timer.stop();
    if (DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(motion_ip))) {
        send(entry, Order::disable);
        if (entry->thread != nullptr)
            entry->thread->control_data.position_flag = false;
    }
    ac_num = 0;
    lost_num = 0;
}

void RobotCheck::end_motion(QString const& message, bool html, bool forward_picture, bool disable, bool clear_flag,
                            bool reset_lost)
{
    if (html)
        show_prompt(message, motion_ip, forward_picture);
    else
        ui->textBrowser_assembly_results->setPlainText(message);
    DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(motion_ip));
    if (disable && entry != nullptr)
        send(entry, Order::disable);
    if (clear_flag && entry != nullptr && entry->thread != nullptr)
        entry->thread->control_data.position_flag = false;
    if (reset_lost)
        lost_num = 0;
    ac_num = 0;
    show_motion_buttons();
    motion_timer.stop();
}

void RobotCheck::motion_tick()
{
    DevItemManager* entry = live_entry(motion_ip);
    const QString lost = tr("ip为%1的执行器丢失，请退出后重新搜索，若仍丢失请检查执行器是否存在").arg(motion_ip);
    if (entry == nullptr) {
        end_motion(lost, false, false, false, false, true);
        return;
    }
    // The joint was told something since the motion's last step (the
    // wizard's Disable, a word of another page's or sequence's): that word
    // stands, and the motion sends nothing more. It has not passed.
    if (entry->motion.commands_told() != motion_commands) {
        qDebug() << "RobotCheck: the motion of" << motion_ip << "given up: the joint was told otherwise meanwhile";
        end_motion(tr("ip为%1的执行器已收到其他指令,本次转动未完成(继续将重新进行该转动)").arg(motion_ip), false, false,
                   false, true, true);
        return;
    }
    auto& cd = entry->thread->control_data;
    auto newest = [&](bool& fresh, float& value) {
        bool ok = false;
        const ActuatorThread::TimeData sample = cd.get_timedata_back_try(cd.position, ok);
        value = sample.value;
        fresh = ok && (clock.nsecsElapsed() - sample.time) / 1000000 < 100;
        return ok;
    };
    switch (ac_num) {
    case 0:
        cd.position_flag = true;
        position_wait_ticks = 0;
        // The check takes the joint: whatever another page had it streaming
        // or turning at ends here, at rest, and the user is told.
        if (entry->motion.stop()) {
            QString const text = tr("ip为%1的执行器正在执行其他页面发出的设定值，已将其停止后开始检查").arg(motion_ip);
            if (notify_manager != nullptr)
                notify_manager->notify(tr("警告"), text, {});
            else
                qDebug() << "RobotCheck:" << text;
        }
        ac_num = 1;
        break;
    case 1:
        send(entry, Order::position_mode);
        ac_num = 2;
        break;
    case 2: {
        bool fresh = false;
        float value = 0.0f;
        bool const found = newest(fresh, value);
        // The first position asked for at the first tick may come later on
        // a busy machine, or the read may meet the buffer being written: a
        // healthy joint is given a few more ticks before the check fails it.
        if ((!found || !fresh) && position_wait_ticks < position_wait_limit) {
            ++position_wait_ticks;
            return;
        }
        if (!found) {
            end_motion(tr("ip为%1的执行器获取位置失败").arg(motion_ip), false, false, true, true, false);
            return;
        }
        if (!fresh) {
            end_motion(tr("ip为%1的执行器获取不到最新的位置数据,请重试").arg(motion_ip), false, false, false, true,
                       false);
            return;
        }
        target = is_forward ? value + 10.0f : value - 10.0f;
        send(entry, Order::target);
        show_prompt(is_forward ? tr("ip为%1的执行器,正在开始正转").arg(motion_ip)
                               : tr("ip为%1的执行器,正在开始反转").arg(motion_ip),
                    motion_ip, is_forward);
        ac_num = 3;
        break;
    }
    case 3:
        send(entry, Order::enable);
        ac_num = 4;
        break;
    case 4: {
        // An actuator takes set-points only while enabled and holds where it
        // stands when enabled, so the set-point of step 2 alone never moves
        // it: repeat it until the joint has arrived.
        send(entry, Order::target);
        bool fresh = false;
        float value = 0.0f;
        newest(fresh, value);
        if (fresh && std::abs(target - value) < 2.0f) {
            motion_passed = true;
            if (is_forward) {
                end_motion(tr("ip为%1的执行器正转到位,请人工观察运动方向以及运动电机是否正常,(继续将进行反转操作)")
                               .arg(motion_ip),
                           true, false, true, true, true);
            } else if (region_ip_index + 1 < region_ips.size()) {
                end_motion(
                    tr("ip为%1的执行器反转到位,请人工观察运动方向以及运动电机是否正常,(继续将恢复临时pid参数,以及对ip为%2的执行器进行装配准确性检查的准备工作)")
                        .arg(motion_ip, region_ips.at(region_ip_index + 1)),
                    false, false, true, true, true);
            } else {
                end_motion(tr("ip为%1的执行器反转到位,请人工观察运动方向以及运动电机是否正常,(继续将恢复临时pid参数)")
                               .arg(motion_ip),
                           false, false, true, true, true);
            }
            return;
        }
        if (++lost_num > 69)
            end_motion(tr("ip为%1的执行器7秒未到位,已失能").arg(motion_ip), false, false, true, true, true);
        break;
    }
    default:
        ac_num = 0;
    }
    // The motion's own words are no word of the operator's.
    motion_commands = entry->motion.commands_told();
}

// ---- assembly direction: restore ----

void RobotCheck::start_restore(QString const& ip)
{
    if (ip.isEmpty())
        return;
    // The preparation stops first, saved or not: left running, it would save
    // and then write the temporary values after the check has moved away.
    if (prepare_ip == ip)
        prepare_timer.stop();
    if (!saved.contains(ip))
        return; // nothing was written that needs undoing
    if (restore_timer.isActive()) {
        // Another actuator's restore is under way: it finishes, this one
        // follows.
        if (restore_ip != ip && !restore_queue.contains(ip))
            restore_queue.append(ip);
        return;
    }
    restore_ip = ip;
    acpost_num = 0;
    restore_timer.start(100);
}

// Starts the restore of the next actuator waiting for its values, if any.
void RobotCheck::restore_next()
{
    restore_timer.stop();
    acpost_num = 0;
    while (!restore_queue.isEmpty()) {
        const QString ip = restore_queue.takeFirst();
        if (saved.contains(ip)) {
            restore_ip = ip;
            restore_timer.start(100);
            return;
        }
    }
}

void RobotCheck::after_restore(std::function<void()> advance)
{
    if (!restore_timer.isActive()) {
        advance();
        return;
    }
    // Leaving the check (previous step, return, another region, closing)
    // before the restore ends drops the advance: it would prepare the next
    // actuator on a check nobody follows any more.
    int const planned = session;
    pending_advance = [this, planned, advance = std::move(advance)] {
        if (planned == session)
            advance();
    };
}

void RobotCheck::restore_tick()
{
    DevItemManager* entry = live_entry(restore_ip);
    if (entry == nullptr) {
        ui->textBrowser_assembly_results->setPlainText(
            tr("ip为%1的执行器丢失，请退出后重新搜索，若仍丢失请检查执行器是否存在").arg(restore_ip));
        pending_advance = nullptr;
        restore_next();
        return;
    }
    hook(entry->thread);
    bool const flags = ActuatorGeneration::has_operation_flags(entry->protocol_version);
    QString const read_gains = ActuatorGeneration::read_gains_request(entry->protocol_version);
    auto& info = entry->thread->info_data;
    const saved_t s = saved.value(restore_ip);
    switch (acpost_num) {
    case 0:
        if (flags)
            emit entry->tx_signal(QStringLiteral("get_flag_of_operation"));
        acpost_num = flags ? 1 : 4;
        break;
    case 1:
        send_flags(entry, s.pid_flag ? 1 : 0);
        acpost_num = 2;
        break;
    case 2:
        emit entry->tx_signal(QStringLiteral("get_flag_of_operation"));
        acpost_num = 3;
        break;
    case 3:
        acpost_num = info.flag_do_use_store_pid_param.get() == (s.pid_flag ? 1 : 0) ? 4 : 1;
        break;
    case 4:
        emit entry->tx_signal(read_gains);
        acpost_num = 5;
        break;
    case 5:
        send_gains(entry, s.position_kp, s.velocity_kp, s.velocity_ki);
        acpost_num = 6;
        break;
    case 6:
        emit entry->tx_signal(read_gains);
        acpost_num = 7;
        break;
    case 7: {
        const ActuatorInfoData::gains_t held = info.pid_param_imm.get();
        bool const match = g6(double(s.position_kp)) == g6(double(held.control_position_kp))
                           && g6(double(s.velocity_kp)) == g6(double(held.control_velocity_kp))
                           && g6(double(s.velocity_ki)) == g6(double(held.control_velocity_ki));
        if (!match) {
            acpost_num = 5;
            break;
        }
        saved.remove(restore_ip);
        int const index = region_ips.indexOf(restore_ip);
        if (index >= 0 && index + 1 < region_ips.size())
            ui->textBrowser_assembly_results->setPlainText(
                tr("ip为%1的执行器的临时pid参数已经恢复,继续将对ip为%2的执行进行装配性检查的准备功能")
                    .arg(restore_ip, region_ips.at(index + 1)));
        else
            ui->textBrowser_assembly_results->setPlainText(tr("ip为%1的执行器的临时pid参数已经恢复").arg(restore_ip));
        ui->pushButton_continue->show();
        restore_next();
        // The check moves on only once every actuator it left has its own
        // values back.
        if (!restore_timer.isActive() && pending_advance) {
            auto advance = std::move(pending_advance);
            pending_advance = nullptr;
            advance();
        }
        break;
    }
    default:
        acpost_num = 0;
    }
}

// ---- assembly direction: buttons ----

void RobotCheck::continue_clicked()
{
    // A motion that failed (not arrived, no position, actuator lost) was
    // never watched: going on would treat it as passed. It runs again; the
    // skip button is the way past an actuator that keeps failing.
    if ((continue_num == 1 || continue_num == 2) && !motion_passed) {
        hide_motion_buttons();
        start_motion();
        return;
    }
    ++continue_num;
    switch (continue_num) {
    case 1:
    case 2:
        is_forward = continue_num == 1;
        hide_motion_buttons();
        start_motion();
        break;
    case 3: {
        ui->textBrowser_assembly_results->setPlainText(tr("正在恢复ip为%1执行器原本的pid参数").arg(current_ip()));
        hide_prepare_buttons();
        start_restore(current_ip());
        int const planned = session;
        QTimer::singleShot(1000, this, [this, planned] {
            if (planned != session || continue_num != 3)
                return;
            // The next actuator is only prepared once this one has its own
            // values back.
            after_restore([this] {
                if (continue_num == 3)
                    ui->pushButton_continue->click();
            });
        });
        break;
    }
    case 4:
        next_actuator(false);
        break;
    case 5:
        next_region();
        break;
    default:
        break;
    }
}

void RobotCheck::next_actuator(bool from_skip)
{
    ++region_ip_index;
    if (region_ip_index >= region_ips.size()) {
        ui->textBrowser_assembly_results->setPlainText(
            tr("该区域的所有存在的执行器均检查完毕,继续将检测下一区域的执行器"));
        region_ip_index = region_ips.size() - 1;
        is_forward = false;
        if (from_skip)
            continue_num = 4;
        return;
    }
    is_forward = false;
    continue_num = 0;
    hide_prepare_buttons();
    start_prepare();
}

void RobotCheck::next_region()
{
    continue_num = 0;
    is_forward = false;
    while (++region_id <= 6) {
        if (assembly_check_prepare(region_id))
            return;
    }
    hide_prepare_buttons();
    ui->textBrowser_assembly_results->setPlainText(tr("装配准确性检查完成,请退出"));
}
