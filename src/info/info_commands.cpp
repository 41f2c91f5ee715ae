/*
 * Turns the page's button presses into requests for the selected actuator. A write collects the
 * form's fields into one ActuatorTxData, checks them and emits it on the device entry; a missing
 * selection or a refused field ends in a warning with nothing sent. Requests whose answer is to be
 * reported go through ask(), which notes them in awaited, and done() later shows a toast only for
 * a reply that matches such a note. Writes that have been sent are mostly followed by hold_back(),
 * so that the thread's polling makes room for the acknowledgement.
 */
#include "info/info.h"

#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_generation.h"
#include "protocol/actuator_protocol.h"
#include "protocol/settings_flags.h"
#include "widgets/notify_manager.h"
#include "ui_info.h"

namespace {

// A typed number: locale-independent, surrounding white space ignored,
// finite. False for an empty text and anything that is not a number.
bool parse_float(QString const& text, float& out)
{
    // toFloat reads the words "nan" and "inf" as valid numbers, so the isfinite test is what turns
    // them away. The text is read in the C locale: "0.5" passes and "0,5" does not.
    bool ok = false;
    float const value = text.trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    // Written only on success: after a failure the caller's variable keeps the value it had
    // before.
    out = value;
    return true;
}

// Only the space character counts as blank. A lone tab is not blank, so it goes on to the number
// parser, which rejects it, instead of meaning "keep the stored value".
bool is_blank(QString const& text)
{
    return QString(text).remove(QLatin1Char(' ')).isEmpty();
}

} // namespace

// On null the user has already been warned, so callers just return without a message of their own.
DevItemManager* Info::selected_or_warn()
{
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    if (entry == nullptr)
        warn(tr("当前未选择设备"));
    return entry;
}

void Info::warn(QString const& body)
{
    // notify_manager starts as null and is not owned; until it is set, warnings are dropped
    // without a sound and the refused action still stays refused.
    if (notify_manager != nullptr)
        notify_manager->notify(tr("警告"), body, QVariantMap());
}

void Info::ask(DevItemManager& entry, QString const& request)
{
    // Noted before the signal goes out, so that a reply arriving while the emit is still running
    // already finds its request waiting.
    awaited.asked(entry.ip_str, request);
    emit entry.tx_signal(request);
}

void Info::ask(DevItemManager& entry, QString const& request, ActuatorProtocol::ActuatorTxData const& data)
{
    awaited.asked(entry.ip_str, request);
    emit entry.tx_data_signal(request, data);
}

void Info::done(QString const& ip, QString const& reply, QString const& body)
{
    // Replies also come from requests this page did not make through ask(); without a waiting note
    // for this actuator and reply name they raise no toast.
    if (awaited.take(ip, reply))
        done(ip, body);
}

// Shows the toast without consulting awaited, with the actuator's address as its title. Without
// notify_data an empty map is passed.
void Info::done(QString const& ip, QString const& body)
{
    if (notify_manager != nullptr)
        notify_manager->notify(ip, body, notify_data != nullptr ? *notify_data : QVariantMap());
}

namespace {
// Called after the request has been handed over. An entry without a thread has no polling to hold
// back, so nothing happens for it.
void hold_back(DevItemManager& entry)
{
    if (entry.thread != nullptr)
        entry.thread->hold_back_polls(ActuatorThread::HoldBack::write_acknowledgement);
}
} // namespace

void Info::reboot()
{
    if (DevItemManager* entry = selected_or_warn())
        ask(*entry, QStringLiteral("reboot_comm"));
}

void Info::get_flags()
{
    if (DevItemManager* entry = selected_or_warn())
        ask(*entry, QStringLiteral("get_flag_of_operation"));
}

void Info::set_flags()
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    // Cleared boxes are no reading: written, they would switch off what the
    // actuator has on.
    if (flags_read_ip != entry->ip_str) {
        // flags_read_ip is empty while the boxes show no reading and otherwise names one actuator,
        // so a reading taken from a different actuator is refused here as well.
        warn(tr("标识尚未获取，未设置"));
        return;
    }
    // The three flags travel in one write: changing one box also rewrites the other two with what
    // their boxes show, which is why they must come from this very actuator.
    ActuatorProtocol::ActuatorTxData data;
    data.flag_do_use_store_motor_param = ui->use_cfg_flg->isChecked() ? 1 : 0;
    data.flag_do_use_store_pid_param = ui->use_pid_flg->isChecked() ? 1 : 0;
    data.flag_actuator_double_encoder_enable = ui->use_double_encoder_flg->isChecked() ? 1 : 0;
    ask(*entry, QStringLiteral("set_flag_of_operation"), data);
    hold_back(*entry);
}

// The request is not emitted here: motion.zero() decides whether the joint's state allows it and
// issues it. The awaited note is made only after it has agreed, so a refused zero leaves nothing
// waiting for an answer that cannot come.
void Info::set_abs_zero()
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    // A target the joint streams or holds would be taken in the new frame:
    // it would jump by as much as it stands from the new zero.
    if (!entry->motion.zero()) {
        warn(tr("执行器在运动或保持位置，未设零点"));
        return;
    }
    // Only the JSON zero is answered; the register word is not.
    if (ActuatorGeneration::zero_answered(entry->protocol_version))
        awaited.asked(entry->ip_str, ActuatorGeneration::zero_request(entry->protocol_version).name);
    // Applies to both kinds of zero, including the register word that gets no reply.
    hold_back(*entry);
}

void Info::get_pid()
{
    // The set covers the whole page, not just the gains: after this, network fields kept from a
    // language switch can be overwritten by the next values too.
    kept_through_switch.clear(); // the user asks for the actuator's values
    if (DevItemManager* entry = selected_or_warn())
        ask(*entry, QStringLiteral("get_pid_param"));
}

void Info::set_pid()
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    // The checks below stop at the first bad gain and leave the later ones unparsed; this
    // half-filled structure is then dropped, never sent.
    ActuatorProtocol::ActuatorTxData data;
    // A gain that is not a number would reach the actuator as 0 and stop its
    // control loop; nothing is sent until every gain is one.
    bool const ok = parse_float(ui->p_kp->text(), data.control_position_kp)
                    && parse_float(ui->v_kp->text(), data.control_velocity_kp)
                    && parse_float(ui->v_ki->text(), data.control_velocity_ki)
                    && parse_float(ui->pd_kp->text(), data.control_PD_kp)
                    && parse_float(ui->pd_kd->text(), data.control_PD_kd);
    if (!ok) {
        warn(tr("pid参数不是数字，未设置"));
        return;
    }
    ask(*entry, QStringLiteral("set_pid_param"), data);
    hold_back(*entry);
}

void Info::get_network()
{
    kept_through_switch.clear(); // the user asks for the actuator's values
    if (DevItemManager* entry = selected_or_warn())
        ask(*entry, QStringLiteral("get_comm_config"));
}

bool Info::is_ipv4_text(QString const& text)
{
    // Static, so the pattern is compiled once. It is anchored at both ends and the text is not
    // trimmed: a leading space makes the address invalid.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    // Group 0 is the whole match, so the four numbers are groups 1 to 4. The pattern alone lets
    // through up to 999: a part of 256 matches it and is refused here, while 007 counts as 7 and
    // passes.
    for (int i = 1; i <= 4; ++i) {
        if (match.captured(i).toInt() > 255)
            return false;
    }
    return true;
}

void Info::set_network()
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    ActuatorProtocol::ActuatorTxData data;
    data.static_IP = ui->ip->text();
    // Compared with the translated word, so the combo box entries have to carry the same
    // translation. An empty choice also compares as false, which is why it is caught separately
    // further down.
    data.DHCP_enable = ui->dhcp->currentText() == tr("开启");
    data.subnet_mask = ui->subnet->text();
    data.gateway = ui->gateway->text();
    data.dns_1 = ui->dns1->text();
    data.dns_2 = ui->dns2->text();
    // An actuator given an empty or broken address, or DHCP by default, may
    // never be found again; such a write is refused as a whole.
    for (QString const& address : {data.static_IP, data.subnet_mask, data.gateway, data.dns_1, data.dns_2}) {
        // All five addresses must be valid even when DHCP is switched on.
        if (!is_ipv4_text(address)) {
            warn(tr("网络地址格式错误，未设置"));
            return;
        }
    }
    if (ui->dhcp->currentText().isEmpty()) {
        warn(tr("请选择DHCP，未设置"));
        return;
    }

    // Serial numbers are taken from the form only while this setting is on; otherwise their fields
    // in data stay as constructed.
    if (SettingsFlags::open_set_sn) {
        struct serial_t
        {
            QLineEdit* edit;
            QString rule;
            QString* field;
            Guarded<QString> const* stored;
            QString failed;
        };
        ActuatorThread::ActuatorInfoData* info = entry->thread != nullptr ? &entry->thread->info_data : nullptr;
        const serial_t serials[] = {
            {ui->ORX_sn, QStringLiteral("ORX_sn"), &data.sn, info != nullptr ? &info->sn : nullptr,
             tr("执行器sn校验失败")},
            {ui->gearbox_sn, QStringLiteral("gearbox_sn"), &data.gearbox_sn,
             info != nullptr ? &info->gearbox_sn : nullptr, tr("减速机sn校验失败")},
            {ui->PCBA_sn, QStringLiteral("PCBA_sn"), &data.PCBA_sn, info != nullptr ? &info->PCBA_sn : nullptr,
             tr("PCBA sn校验失败")},
        };
        for (serial_t const& serial : serials) {
            // A missing rule or "Digits" entry gives 0. Then only an empty field has the right
            // length, and the check for empty serial numbers after the loop refuses it.
            int const digits = ActuatorProtocol::sn_check_condition_json.get()
                                   .value(serial.rule)
                                   .toObject()
                                   .value(QStringLiteral("Digits"))
                                   .toInt();
            const QString text = serial.edit->text();
            if (text.size() == digits) {
                serial.edit->setStyleSheet(sn_normal_style);
                *serial.field = text;
            } else {
                // A wrong length does not end the write: the field is marked, the actuator's last
                // reported number takes its place, and the remaining fields are still sent. The
                // marking stays until a later write finds the right length.
                warn(serial.failed);
                serial.edit->setStyleSheet(sn_warning_style);
                *serial.field = serial.stored != nullptr ? serial.stored->get() : QString();
            }
        }
        // An empty serial number would erase the actuator's own; one that was
        // never read has nothing to stand in for a rejected entry.
        if (data.sn.isEmpty() || data.gearbox_sn.isEmpty() || data.PCBA_sn.isEmpty()) {
            warn(tr("序列号为空，未设置"));
            return;
        }
    }
    ask(*entry, QStringLiteral("set_comm_config"), data);
    hold_back(*entry);
}

void Info::get_cfg()
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    // The image of the register protocol comes only as the answer to the
    // tool's own HTTP request: it is never one nobody asked for.
    if (ActuatorGeneration::has_config_image(entry->protocol_version))
        emit entry->tx_signal(ActuatorGeneration::config_read_request(entry->protocol_version));
    else
        ask(*entry, ActuatorGeneration::config_read_request(entry->protocol_version));
}

void Info::set_cfg()
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    if (ActuatorGeneration::has_config_image(entry->protocol_version)) {
        set_cfg_v3(*entry);
        return;
    }
    // Polls are held back only if something was sent; set_cfg_v2 returns false after a refusal,
    // which it has already reported.
    if (set_cfg_v2(*entry))
        hold_back(*entry);
}

void Info::set_cfg_v3(DevItemManager& entry)
{
    // A missing key at any level yields an empty object and finally an empty name, so an unknown
    // type or sub-version ends in the "not found" warning below.
    const QString name = ActuatorProtocol::v3_actuator_type_json.get()
                             .value(ui->a_type->currentText())
                             .toObject()
                             .value(QStringLiteral("SubVersion"))
                             .toObject()
                             .value(ui->sub_version->currentText())
                             .toObject()
                             .value(QStringLiteral("filename"))
                             .toString();
    // The name comes from a downloaded catalogue: it may name a file in the
    // preset folder and nothing outside it.
    bool const plain = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
                       && name != QLatin1String("..") && name != QLatin1String(".");
    // The folder is relative to the working directory. With a rejected name the path is the bare
    // folder, but the test of plain comes first and open() is not reached.
    QFile file(QStringLiteral("./v3_config/") + (plain ? name : QString()));
    if (!plain || !file.open(QIODevice::ReadOnly)) {
        warn(tr("配置文件找不到"));
        return;
    }
    // One byte more than a preset is requested so that a longer file shows: a file of 5000 bytes
    // returns 4097 and is refused, whereas reading just 4096 would pass its beginning off as a
    // whole image.
    const QByteArray image = file.read(preset_size + 1);
    file.close();
    if (image.size() != preset_size) {
        warn(tr("配置文件大小错误，未设置"));
        return;
    }
    ActuatorProtocol::ActuatorTxData data;
    data.config_image = image;
    // Emitted directly rather than through ask(), so no note is left in awaited for this write.
    emit entry.tx_data_signal(QStringLiteral("rmaio_set_ctrl_config"), data);
}

// Each editor supplies its value, or the actuator's stored one when left empty. The field helpers
// do not stop at a problem but set refused or unread and return a placeholder; both flags are
// tested after the last field, so the user gets one warning and no placeholder is sent. The stored
// pointers are null only when info is null, and have_stored is then false, so they are not
// dereferenced.
bool Info::set_cfg_v2(DevItemManager& entry)
{
    ActuatorThread::ActuatorInfoData* info = entry.thread != nullptr ? &entry.thread->info_data : nullptr;
    // "Keep the actuator's value" means the last value it reported; before
    // the first report there is none, and 0 must not stand in for it.
    bool const have_stored = info != nullptr && ctrl_config_read.contains(entry.ip_str);
    bool refused = false;
    bool unread = false;

    auto text_field = [&](QComboBox* combo, Guarded<QString> const* stored) {
        if (!combo->currentText().isEmpty())
            return combo->currentText();
        if (!have_stored) {
            unread = true;
            return QString();
        }
        return stored->get();
    };
    auto enum_field = [&](QComboBox* combo, QJsonObject const& catalogue, Guarded<int> const* stored) -> int32_t {
        const QString name = combo->currentText();
        if (name.isEmpty()) {
            if (!have_stored) {
                unread = true;
                return 0;
            }
            return stored->get();
        }
        const QJsonValue value = catalogue.value(name);
        // Fractions are cut before the range check, so 3.9 becomes 3. A name missing from the
        // catalogue yields 0 here and is caught by the isDouble test, not mistaken for code 0.
        const double number = std::trunc(value.toDouble());
        // Codes are 32-bit words: a catalogue may write one as signed or as
        // unsigned; anything else is no code at all.
        if (!value.isDouble() || !(number >= -2147483648.0 && number <= 4294967295.0)) {
            refused = true;
            return 0;
        }
        // Converting a double above the int32_t range straight to int32_t is undefined. Going
        // through uint32_t keeps the 32 bits: 4294967295 becomes -1 and 2147483648 becomes
        // -2147483648.
        if (number > 2147483647.0)
            return static_cast<int32_t>(static_cast<uint32_t>(number));
        return static_cast<int32_t>(number);
    };
    auto float_field = [&](QLineEdit* edit, Guarded<float> const* stored) -> float {
        if (is_blank(edit->text())) {
            if (!have_stored) {
                unread = true;
                return 0.0f;
            }
            return stored->get();
        }
        float value = 0.0f;
        // On failure value is still 0; refused keeps that 0 from being sent.
        if (!parse_float(edit->text(), value))
            refused = true;
        return value;
    };
    auto int_field = [&](QLineEdit* edit, Guarded<int> const* stored) -> int32_t {
        if (is_blank(edit->text())) {
            if (!have_stored) {
                unread = true;
                return 0;
            }
            return stored->get();
        }
        bool ok = false;
        // Base 10 is fixed, so "010" is ten and "0x10" is refused, as are "1.5" and numbers beyond
        // the int range.
        const int value = edit->text().trimmed().toInt(&ok, 10);
        if (!ok)
            refused = true;
        return value;
    };

    ActuatorProtocol::ActuatorTxData data;
    data.actuator_type = text_field(ui->a_type, info ? &info->actuator_type : nullptr);
    data.sub_version = text_field(ui->sub_version, info ? &info->sub_version : nullptr);
    data.actuator_direction = enum_field(ui->set_a_direction, ActuatorProtocol::actuator_direction_json.get(),
                                         info ? &info->actuator_direction : nullptr);
    data.actuator_reduction_ratio = float_field(ui->set_a_reduction_ratio,
                                                info ? &info->actuator_reduction_ratio : nullptr);
    data.motor_type = enum_field(ui->set_m_type, ActuatorProtocol::motor_type_json.get(),
                                 info ? &info->motor_type : nullptr);
    data.motor_hardware_type = enum_field(ui->set_m_hardware_type, ActuatorProtocol::motor_hardware_type_json.get(),
                                          info ? &info->motor_hardware_type : nullptr);
    data.motor_direction = enum_field(ui->set_m_direction, ActuatorProtocol::motor_direction_json.get(),
                                      info ? &info->motor_direction : nullptr);
    data.motor_max_speed = float_field(ui->set_m_max_speed, info ? &info->motor_max_speed : nullptr);
    data.motor_max_acceleration = float_field(ui->set_m_max_acc, info ? &info->motor_max_acceleration : nullptr);
    data.motor_max_current = float_field(ui->set_m_max_current, info ? &info->motor_max_current : nullptr);
    data.actuator_comm_hardware_type = enum_field(ui->set_a_hardware_type,
                                                  ActuatorProtocol::actuator_comm_hardware_type_json.get(),
                                                  info ? &info->actuator_comm_hardware_type : nullptr);
    data.actuator_double_encoder_enable = int_field(ui->set_a_cfg_abs_flag,
                                                    info ? &info->actuator_double_encoder_enable : nullptr);

    // Tested before unread: when both are set, the user hears about the invalid entry first and
    // about the missing reading on the next try.
    if (refused) {
        warn(tr("控制参数不是数字，未设置"));
        return false;
    }
    if (unread) {
        warn(tr("控制参数尚未获取，未设置"));
        return false;
    }
    ask(entry, QStringLiteral("set_ctrl_config"), data);
    // Tells set_cfg that a request is on its way and polls should be held back.
    return true;
}
