/*
 * Turns replies of the selected actuator into text on the page. update_info_slot gets the name of
 * a reply and mostly reads the values from the data held by the device's thread, using the reply
 * text itself just for ota and udp_log. Measured values pass through show_live, which limits how
 * often the labels change, error words through error_text, and the configuration image through
 * show_v3_config, which picks its values by word index. Fields the operator can edit are written
 * with fill_edit, so text kept through a language change survives.
 */
#include "info/info.h"

#include <QDebug>
#include <QtEndian>

#include <cmath>
#include <cstring>

#include "info/detailed_config.h"
#include "info/log_view.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_protocol.h"
#include "widgets/notify_manager.h"
#include "ui_info.h"

// Six significant digits hide the noise of a float widened to double: 0.1f prints as 0.1. Large
// values switch to an exponent, so 1234567 becomes 1.23457e+06.
QString Info::number(double value)
{
    return QString::number(value, 'g', 6);
}

namespace {

// Last shown time of each live event name, shared by all actuators.
long long last_time_pvc = 0;
long long last_time_pvct = 0;
long long last_time_fast_pvc = 0;
long long last_time_fast_pvct = 0;

// Word k of a configuration image, little-endian.
quint32 image_word(QByteArray const& image, int k)
{
    // memcpy avoids a misaligned read from the byte array. There is no bounds check here: the
    // caller must make sure that the image holds at least 4 * k + 4 bytes.
    quint32 word = 0;
    std::memcpy(&word, image.constData() + 4 * k, sizeof(word));
    return qFromLittleEndian(word);
}

float image_float(QByteArray const& image, int k)
{
    const quint32 word = image_word(image, k);
    // The bits are reinterpreted, not converted: 0x3F800000 has to become 1.0, while a cast would
    // give 1065353216.
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

} // namespace

void Info::update_info_slot(QString const& str, QString const& state, QString const& ip_str)
{
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    // A late reply from an actuator that is no longer selected would otherwise fill this one's
    // fields. The thread is checked here once because the branches and the functions they call use
    // it without asking again.
    if (entry == nullptr || ip_str != entry->ip_str || entry->thread == nullptr)
        return;
    ActuatorThread::ActuatorInfoData& info = entry->thread->info_data;

    if (str == QLatin1String("ota")) {
        // Only an accepted request is good news; "busy" or an error means
        // nothing will be upgraded, and the user must see what it said.
        if (!awaited.take(ip_str, str))
            return;
        // Case is ignored, so "ok" is accepted as well; any other answer is passed on to the user
        // word for word.
        if (state.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0)
            done(ip_str, tr("ota消息已接收"));
        else if (notify_manager != nullptr)
            notify_manager->notify(ip_str, tr("升级请求未被接受，执行器回复：%1").arg(state), QVariantMap());
    } else if (str == QLatin1String("reboot_comm")) {
        done(ip_str, str, tr("重启消息已接收"));
    } else if (str == QLatin1String("get_comm")) {
        ui->comm_version_label->setText(info.firmware_version.get());
        ui->drv_version_label->setText(info.driver_version.get());
        ui->mac->setText(info.mac_address.get());
    } else if (str == QLatin1String("get_error_code")) {
        show_error_code(*entry);
    } else if (str == QLatin1String("get_pvc") || str == QLatin1String("get_pvct")
               || str == QLatin1String("fast_get_pvc") || str == QLatin1String("fast_get_pvct")) {
        show_live(str);
    } else if (str == QLatin1String("get_ntc_temperature")) {
        auto& control = entry->thread->control_data;
        bool ok = false;
        ActuatorThread::TimeData sample = control.get_timedata_back_try(control.armature_temperature, ok);
        // The read fails when nothing was measured yet or a writer holds the buffers. The label
        // then keeps its earlier text, and leaving here skips the second temperature too.
        if (!ok)
            return;
        ui->get_temp_armature->setText(live_value_text(sample.value));
        sample = control.get_timedata_back_try(control.mos_temperature, ok);
        if (!ok)
            return;
        ui->get_temp_mos->setText(live_value_text(sample.value));
    } else if (str == QLatin1String("vbus")) {
        auto& control = entry->thread->control_data;
        bool ok = false;
        const ActuatorThread::TimeData sample = control.get_timedata_back_try(control.vbus, ok);
        if (ok)
            ui->get_vbus->setText(live_value_text(sample.value));
    } else if (str == QLatin1String("get_flag_of_operation")) {
        ui->use_cfg_flg->setChecked(info.flag_do_use_store_motor_param.get() != 0);
        ui->use_pid_flg->setChecked(info.flag_do_use_store_pid_param.get() != 0);
        ui->use_double_encoder_flg->setChecked(info.flag_actuator_double_encoder_enable.get() != 0);
        // Ties the check boxes to the actuator they were read from; clear_info undoes this when it
        // unticks them.
        flags_read_ip = ip_str;
        done(ip_str, str, tr("标识已获取"));
    } else if (str == QLatin1String("set_flag_of_operation")) {
        done(ip_str, str, tr("标识已设置"));
    } else if (str == QLatin1String("get_pid_param")) {
        const ActuatorInfoData::gains_t gains = info.pid_param.get();
        // fill_edit instead of setText: a gain typed before a language change stays, while the
        // others are refreshed.
        fill_edit(ui->p_kp, number(gains.control_position_kp));
        fill_edit(ui->v_kp, number(gains.control_velocity_kp));
        fill_edit(ui->v_ki, number(gains.control_velocity_ki));
        fill_edit(ui->pd_kp, number(gains.control_PD_kp));
        fill_edit(ui->pd_kd, number(gains.control_PD_kd));
        done(ip_str, str, tr("pid参数已获取"));
    } else if (str == QLatin1String("set_pid_param")) {
        done(ip_str, str, tr("pid参数已设置"));
    } else if (str == QLatin1String("get_comm_config")) {
        show_comm_config(*entry);
        done(ip_str, str, tr("网络参数已获取"));
    } else if (str == QLatin1String("get_ctrl_config")) {
        show_ctrl_config(*entry);
        // Notes that the parameters were read since this actuator was selected;
        // show_selected_device removes the address again.
        ctrl_config_read.insert(ip_str);
        done(ip_str, str, tr("控制参数已获取"));
    } else if (str == QLatin1String("rmaio_get_ctrl_config")) {
        done(ip_str, tr("配置参数已获取"));
        const QByteArray image = info.config_image.get();
        detailed_config_window->show_set_config(image);
        detailed_config_window->show_config(image, 2);
        show_v3_config(*entry);
    } else if (str == QLatin1String("rmaio_set_ctrl_config")) {
        done(ip_str, tr("配置参数已设置"));
    } else if (str == QLatin1String("set_config")) {
        done(ip_str, str, tr("参数已设置"));
    } else if (str == QLatin1String("udp_log")) {
        // Log text may still arrive after the box was unticked and is dropped then.
        if (ui->udp_log_flg->isChecked())
            log_view->add_line(state);
    } else if (str == QLatin1String("set_abs_zero")) {
        done(ip_str, str, tr("绝编已置零"));
    }
}

// Formats a measurement with at most two decimals: 1.239 is scaled to 123.9, cut to 123 and shown
// as 1.23, and -1.239 gives -1.23. As number keeps six significant digits, 12345.67 appears as
// 12345.7.
QString Info::live_value_text(float sample)
{
    // Cut toward zero in single precision, as the actuator's own tools show
    // it; the double truncation keeps huge values out of integer overflow.
    float const scaled = sample * 100.0f;
    // The product was rounded to float beforehand, and that matters: 0.29f times 100 is exactly 29
    // in single precision and shows 0.29, whereas in double it stays just below 29 and would be
    // cut to 0.28.
    double const v = std::trunc(double(scaled)) / 100.0;
    const QString text = number(v);
    // The space takes the place of a minus sign, so the digits do not jump when the sign changes.
    return v >= 0 ? QLatin1Char(' ') + text : text;
}

// Needs a selected entry with a thread, which update_info_slot has checked before calling.
void Info::show_live(QString const& str)
{
    // Each event name has its own time stamp, so a frequent event cannot hold back the refresh of
    // another.
    long long* last = &last_time_pvc;
    if (str == QLatin1String("get_pvct"))
        last = &last_time_pvct;
    else if (str == QLatin1String("fast_get_pvc"))
        last = &last_time_fast_pvc;
    else if (str == QLatin1String("fast_get_pvct"))
        last = &last_time_fast_pvct;
    long long const now = clock.nsecsElapsed();
    if (now - *last < live_refresh_ns)
        return;
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    auto& control = entry->thread->control_data;
    // True for get_pvct and fast_get_pvct. The other two names carry no torque, and its label is
    // left untouched.
    bool const with_torque = str.endsWith(QLatin1String("pvct"));
    struct quantity_t
    {
        ActuatorThread::ActuatorControlData::chart_data_t* chart;
        QLabel* label;
    };
    const quantity_t quantities[] = {{&control.position, ui->get_position},
                                     {&control.velocity, ui->get_velocity},
                                     {&control.current, ui->get_current},
                                     {&control.torque, ui->get_torque}};
    // Torque is last in the table, so a count of 3 leaves out just that row; a new quantity has to
    // respect this order.
    int const count = with_torque ? 4 : 3;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        const ActuatorThread::TimeData sample = control.get_timedata_back_try(*quantities[i].chart, ok);
        // Leaves the time stamp unchanged, so the next event may try again at once instead of
        // waiting a full interval. Labels written before the failure keep their new values.
        if (!ok)
            return;
        quantities[i].label->setText(live_value_text(sample.value));
    }
    *last = clock.nsecsElapsed();
}

// Builds the error display from words and their texts, matched by index. No words give an empty
// string, a single word is printed even when zero, and several words are reduced to those that
// report something.
QString Info::error_text(QVector<int> const& words, QVector<QString> const& texts)
{
    auto line = [&](int i) {
        const int w = words.at(i);
        // The no-error text is replaced by its translation plus a line end; other texts are used
        // as they come, and a missing one counts as empty. Word 255 starts its entry with "255
        // 0xff".
        const QString text = texts.value(i) == ActuatorProtocol::MotorErrorCode::no_error_text()
                                 ? tr("无错误") + QLatin1String("\r\n")
                                 : texts.value(i);
        return QString::number(w, 10) + QLatin1String(" 0x") + QString::number(w, 16) + QLatin1String("\r\n") + text;
    };
    if (words.isEmpty())
        return QString();
    if (words.size() == 1)
        return line(0);
    // Words the actuator did not send read as 0, so the test of eight words below also works on a
    // shorter list.
    auto word = [&](int i) { return words.value(i, 0); };
    // The two lowest bits of the second word do not count as an error: 3 is still quiet, while 4
    // or 7 is not.
    bool quiet = word(0) == 0 && (word(1) & ~3) == 0;
    for (int i = 2; i < 8; ++i)
        quiet = quiet && word(i) == 0;
    // Nothing to report, so the first word, which is 0 here, stands for them all.
    if (quiet)
        return line(0);
    QString text;
    // The mask decides only whether the second word is listed; it is printed in full. Words 0, 7,
    // 0, 16 give an EXT2 entry with 7 0x7 and an EXT4 entry with 16 0x10.
    for (int i = 0; i < words.size(); ++i) {
        bool const shown = i == 1 ? (words.at(1) & ~3) != 0 : words.at(i) != 0;
        if (shown)
            text += QLatin1String("EXT") + QString::number(i + 1) + QLatin1Char(':') + line(i);
    }
    return text;
}

void Info::show_error_code(DevItemManager& entry)
{
    const ActuatorInfoData::error_code_t error = entry.thread->info_data.error_code.get();
    const QString text = error_text(error.words, error.texts);
    // Rewriting an unchanged text would drop the user's selection in it.
    if (text.simplified() != ui->error_code->toPlainText().simplified())
        ui->error_code->setPlainText(text);
}

void Info::show_comm_config(DevItemManager& entry)
{
    auto& info = entry.thread->info_data;
    const ActuatorInfoData::network_t network = info.comm_config.get();
    fill_edit(ui->ip, network.static_IP);
    // The entry is chosen by its translated text, so these words have to match the entries of the
    // box in the current language.
    ui->dhcp->setCurrentText(network.DHCP_enable ? tr("开启") : tr("关闭"));
    fill_edit(ui->PCBA_sn, info.PCBA_sn.get());
    fill_edit(ui->gearbox_sn, info.gearbox_sn.get());
    fill_edit(ui->subnet, network.subnet_mask);
    fill_edit(ui->gateway, network.gateway);
    fill_edit(ui->dns1, network.dns_1);
    fill_edit(ui->dns2, network.dns_2);
    fill_edit(ui->ORX_sn, info.sn.get());
    // The uid is a label that nobody types into, so it needs no fill_edit.
    ui->uid->setText(info.uid.get());
}

// Writes to labels only, so whatever the operator has entered in the neighbouring editors stays.
// Coded values are shown by the name get_string returns for them, measured limits as numbers.
void Info::show_ctrl_config(DevItemManager& entry)
{
    auto& info = entry.thread->info_data;
    ui->label_a_type->setText(info.actuator_type.get());
    ui->label_sub_version->setText(info.sub_version.get());
    ui->get_a_direction->setText(ActuatorProtocol::ActuatorDirection::get_string(info.actuator_direction.get()));
    ui->get_a_reduction_ratio->setText(number(info.actuator_reduction_ratio.get()));
    ui->get_m_type->setText(ActuatorProtocol::MotorType::get_string(info.motor_type.get()));
    ui->get_m_hardware_type->setText(
        ActuatorProtocol::MotorHardwareType::get_string(static_cast<uint32_t>(info.motor_hardware_type.get())));
    ui->get_m_direction->setText(ActuatorProtocol::MotorDirection::get_string(info.motor_direction.get()));
    ui->get_m_max_speed->setText(number(info.motor_max_speed.get()));
    ui->get_m_max_acc->setText(number(info.motor_max_acceleration.get()));
    ui->get_m_max_current->setText(number(info.motor_max_current.get()));
    ui->get_a_hardware_type->setText(
        ActuatorProtocol::ActuatorCommHardwareType::get_string(info.actuator_comm_hardware_type.get()));
    ui->get_a_cfg_abs_flag->setText(QString::number(info.actuator_double_encoder_enable.get()));
}

void Info::show_v3_config(DevItemManager& entry)
{
    // Word 148 occupies bytes 592 to 595, so the size check below covers the table as long as
    // config_image_size is at least 596.
    const QByteArray image = entry.thread->info_data.config_image.get();
    // The summary reads words up to 148; the transport only keeps whole,
    // sealed images, but nothing here may read past a short one.
    if (image.size() < ActuatorProtocol::config_image_size) {
        qDebug() << "Info: configuration image of" << entry.ip_str << "has" << image.size() << "bytes, not shown";
        // The labels keep what they showed before.
        return;
    }
    // Says where a label finds its value and how to read it: a divider is an unsigned integer, the
    // rest are floats. The distinction matters, since an integer 10 read as a float would show
    // about 1.4e-44.
    struct word_t
    {
        QLabel* label;
        int word;
        bool divider;
    };
    // Word 1 is looked up as a signed number, so 0xFFFFFFFF is passed as -1.
    ui->direction->setText(
        ActuatorProtocol::find_V3_config::get_string(QStringLiteral("Dirction"), qint32(image_word(image, 1))));
    // Two runs of the image are shown, words 2 to 11 and 136 to 148. A new row also needs its
    // label in value_labels, or its text would outlast a change of selection.
    const word_t words[] = {{ui->outputshaftratio, 2, false},
                            {ui->maxpos_rad, 3, false},
                            {ui->minpos_rad, 4, false},
                            {ui->maxvel_rads, 5, false},
                            {ui->maxcur_a, 6, false},
                            {ui->maxtorque_nm, 7, false},
                            {ui->maxacc_radss, 8, false},
                            {ui->pvct_interfacelpfwc_v1, 9, false},
                            {ui->pvct_interfacelpfwc_v2, 10, false},
                            {ui->pvct_interfacelpfwc_v3, 11, false},
                            {ui->posloopdiv, 136, true},
                            {ui->poskp, 137, false},
                            {ui->poskd, 138, false},
                            {ui->velloopdiv, 139, true},
                            {ui->velkp, 140, false},
                            {ui->velki, 141, false},
                            {ui->velfdbklpfwc, 142, false},
                            {ui->curloopdiv, 143, true},
                            {ui->curloopwc, 144, false},
                            {ui->curlooplowfreqgain, 145, false},
                            {ui->pdloopdiv, 146, true},
                            {ui->pdkp, 147, false},
                            {ui->pdkd, 148, false}};
    for (word_t const& w : words)
        w.label->setText(w.divider ? QString::number(image_word(image, w.word)) : number(image_float(image, w.word)));
}
