/*
 * Fits the actuator page to the selected device and to the window. config_show arranges the
 * panels, buttons and lists for a protocol version, clear_info blanks what the last actuator left,
 * and arrange chooses a grid of one, two or three columns from the width. redraw_ui_slots carries
 * typed text through a language change: it saves the text, clears the page, puts the text back and
 * restarts the fetch. kept_through_switch links these steps, because fill_edit leaves the fields
 * named in it alone until the next clear_info.
 */
#include "info/info.h"

#include <QDebug>
#include <QJsonObject>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStringList>

#include "info/detailed_config.h"
#include "info/log_view.h"
#include "link/dev_manager.h"
#include "protocol/actuator_generation.h"
#include "protocol/actuator_protocol.h"
#include "settings/app_settings.h"
#include "ui_info.h"

// May run again for any version after any other: visibility is set both ways and the widgets that
// move are taken out of their layouts first, so nothing depends on the previous arrangement.
void Info::config_show(int protocol_version)
{
    shown_protocol_version = protocol_version;
    // The image's panel takes the right column whole: the network panel
    // and the column stretches follow it.
    bool const image = ActuatorGeneration::has_config_image(protocol_version);
    bool const flags = ActuatorGeneration::has_operation_flags(protocol_version);
    ui->pid->setVisible(ActuatorGeneration::has_stored_gains(protocol_version));
    ui->flag->setVisible(true);
    // The button sits in row 4 while the flag controls are shown and moves up to row 0 when they
    // are hidden.
    ui->gridLayout_6->removeWidget(ui->set_abs_zero_btn);
    if (flags)
        ui->gridLayout_6->addWidget(ui->set_abs_zero_btn, 4, 3);
    else
        ui->gridLayout_6->addWidget(ui->set_abs_zero_btn, 0, 3);
    // The casts give the braced list a single element type, which a range-for cannot deduce from a
    // mix of widget classes.
    for (QWidget* w : {static_cast<QWidget*>(ui->get_flg_btn), static_cast<QWidget*>(ui->set_flg_btn),
                       static_cast<QWidget*>(ui->use_cfg_flg), static_cast<QWidget*>(ui->use_pid_flg),
                       static_cast<QWidget*>(ui->use_double_encoder_flg)})
        w->setVisible(flags);
    ui->config_data_v2->setVisible(!image);
    ui->config_data_v3->setVisible(image);

    // An earlier call may have left the network panel in either column, so both are asked to drop
    // it; removing a widget that a layout does not hold changes nothing.
    ui->left_layout->removeWidget(ui->network);
    ui->right_layout->removeWidget(ui->network);
    if (image) {
        ui->left_layout->addWidget(ui->network);
    } else {
        // addWidget appends, so cfg is taken out and added again after network; left in place it
        // would end up ahead of it.
        ui->right_layout->removeWidget(ui->cfg);
        ui->right_layout->addWidget(ui->network, 1);
        ui->right_layout->addWidget(ui->cfg, 1);
    }
    ui->detailed_config_push->setVisible(image);

    // The first item added to an empty combo box becomes current, so the leading blank entry keeps
    // a real type from being preselected.
    ui->a_type->clear();
    ui->a_type->addItem(QString());
    ui->a_type->addItems(ActuatorGeneration::actuator_types(protocol_version).keys());

    ui->comm_version->setVisible(ActuatorGeneration::upgrades_comm_apart(protocol_version));
    for (QWidget* w : {static_cast<QWidget*>(ui->drv_factory_btn), static_cast<QWidget*>(ui->drv_test_btn),
                       static_cast<QWidget*>(ui->drv_devel_btn), static_cast<QWidget*>(ui->drv_cloud_btn)})
        w->setVisible(ActuatorGeneration::takes_release_channels(protocol_version));

    // setStretch addresses the item at a position and ignores positions past the end, so this has
    // to follow the moves of the network panel above.
    int const stretches_v3[] = {1, 1, 1, 10, 20, 10};
    int const stretches[] = {1, 2, 2, 3, 2, 3};
    for (int i = 0; i < 6; ++i)
        ui->left_layout->setStretch(i, image ? stretches_v3[i] : stretches[i]);

    init_combobox_edit(protocol_version);
}

void Info::init_combobox_edit(int protocol_version)
{
    // The blank first entry shifts the lists by one: element 0 of the version array becomes row 1.
    ui->comm_combobox_edit->clear();
    ui->drv_combobox_edit->clear();
    ui->comm_combobox_edit->addItem(QString());
    ui->drv_combobox_edit->addItem(QString());
    // One image: the driver's list names its versions.
    if (!ActuatorGeneration::upgrades_comm_apart(protocol_version)) {
        for (QJsonValue const& version : AppSettings::v3_orx_version_json)
            ui->drv_combobox_edit->addItem(version.toString());
        // The communication list keeps just its blank entry in this case.
        return;
    }
    for (QJsonValue const& entry : AppSettings::orx_version_json) {
        // A missing key yields an empty string and still adds a row, so row n of both lists comes
        // from the same release.
        const QJsonObject release = entry.toObject();
        ui->comm_combobox_edit->addItem(release.value(QStringLiteral("comm_version")).toString());
        ui->drv_combobox_edit->addItem(release.value(QStringLiteral("drv_version")).toString());
    }
}

// The labels that mark_stale_values greys out when measurements stop. Each is also in
// value_labels, so clear_info both empties and re-enables it.
QVector<QLabel*> Info::live_labels() const
{
    return {ui->get_position, ui->get_velocity,      ui->get_current, ui->get_torque,
            ui->get_temp_mos, ui->get_temp_armature, ui->get_vbus};
}

// Labels whose text belongs to one actuator. A label filled from a reply but left out here would
// go on showing the previous actuator's value after the selection changes.
QVector<QLabel*> Info::value_labels() const
{
    return {ui->comm_version_label,
            ui->drv_version_label,
            ui->uid,
            ui->mac,
            ui->get_position,
            ui->get_velocity,
            ui->get_current,
            ui->get_torque,
            ui->get_temp_armature,
            ui->get_temp_mos,
            ui->get_vbus,
            ui->get_a_direction,
            ui->get_a_cfg_abs_flag,
            ui->label_a_type,
            ui->label_sub_version,
            ui->get_a_reduction_ratio,
            ui->get_m_type,
            ui->get_m_hardware_type,
            ui->get_m_direction,
            ui->get_m_max_speed,
            ui->get_m_max_acc,
            ui->get_m_max_current,
            ui->get_a_hardware_type,
            ui->direction,
            ui->outputshaftratio,
            ui->maxpos_rad,
            ui->minpos_rad,
            ui->maxvel_rads,
            ui->maxcur_a,
            ui->maxtorque_nm,
            ui->maxacc_radss,
            ui->pvct_interfacelpfwc_v1,
            ui->pvct_interfacelpfwc_v2,
            ui->pvct_interfacelpfwc_v3,
            ui->posloopdiv,
            ui->poskp,
            ui->poskd,
            ui->velloopdiv,
            ui->velkp,
            ui->velki,
            ui->velfdbklpfwc,
            ui->curloopdiv,
            ui->curloopwc,
            ui->curlooplowfreqgain,
            ui->pdloopdiv,
            ui->pdkp,
            ui->pdkd};
}

void Info::clear_info()
{
    for (QLabel* label : value_labels())
        label->setText(QString());
    // Greyed labels reflect the silence of the previous actuator; they start enabled until
    // mark_stale_values has judged the new one.
    for (QLabel* label : live_labels())
        label->setEnabled(true);
    kept_through_switch.clear();
    for (QLineEdit* edit : {ui->ORX_sn, ui->p_kp, ui->v_kp, ui->v_ki, ui->pd_kp, ui->pd_kd, ui->ip, ui->PCBA_sn,
                            ui->gearbox_sn, ui->subnet, ui->gateway, ui->dns1, ui->dns2})
        edit->setText(QString());
    ui->error_code->clear();
    log_view->clear_lines();
    ui->dhcp->setCurrentText(QString());
    ui->use_cfg_flg->setChecked(false);
    ui->use_pid_flg->setChecked(false);
    ui->use_double_encoder_flg->setChecked(false);
    // The check boxes no longer show anything that was read, so the address they were read from
    // goes too; the next get_flag_of_operation reply sets it again.
    flags_read_ip.clear();
}

// Replies write the editable fields through here. setText also resets the modified mark, which is
// how redraw_ui_slots later tells fetched text from typed text.
void Info::fill_edit(QLineEdit* edit, QString const& text)
{
    if (!kept_through_switch.contains(edit))
        edit->setText(text);
}

void Info::resizeEvent(QResizeEvent* event)
{
    PageWidget::resizeEvent(event);
    qDebug() << "Info size" << event->size();
    arrange(event->size().width());
}

// Up to 749 pixels everything is stacked, from 750 to 995 the log spans a row below two columns,
// and from 996 on the log has a third column.
void Info::arrange(int width)
{
    QGridLayout* grid = ui->main_layout;
    grid->removeWidget(ui->left_wgt);
    grid->removeWidget(ui->right_wgt);
    grid->removeWidget(ui->eth_log);
    int margin;
    if (width < 750) {
        grid->addWidget(ui->left_wgt, 0, 0);
        grid->addWidget(ui->right_wgt, 1, 0);
        grid->addWidget(ui->eth_log, 2, 0);
        // Stretches stay with the grid when its widgets leave, so each branch sets all three
        // columns and zeroes the ones it does not use.
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 0);
        grid->setColumnStretch(2, 0);
        margin = 10;
        grid->setHorizontalSpacing(5);
        ui->left_layout->setSpacing(10);
        ui->right_layout->setSpacing(10);
    } else if (width <= 995) {
        grid->addWidget(ui->left_wgt, 0, 0);
        grid->addWidget(ui->right_wgt, 0, 1);
        grid->addWidget(ui->eth_log, 1, 0, 1, 2);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(2, 0);
        margin = 5;
        grid->setHorizontalSpacing(5);
        ui->left_layout->setSpacing(5);
        ui->right_layout->setSpacing(5);
    } else {
        grid->addWidget(ui->left_wgt, 0, 0);
        grid->addWidget(ui->right_wgt, 0, 1);
        grid->addWidget(ui->eth_log, 0, 2);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        // With the log switched on the ratio is 1:1:2, half of the stretch for the log column;
        // otherwise it gets a third. The box is read at the moment arrange runs.
        grid->setColumnStretch(2, ui->udp_log_flg->isChecked() ? 2 : 1);
        margin = 20;
        grid->setHorizontalSpacing(20);
        ui->left_layout->setSpacing(20);
        ui->right_layout->setSpacing(20);
    }
    grid->setContentsMargins(margin, margin, margin, margin);
}

void Info::redraw_ui_slots()
{
    // The form gives the configuration editors its own empty texts again,
    // and the sub-version list's first entry too: what the operator chose
    // or typed there is no caption and stays, without the choice being
    // made anew (which would refill the editors from the catalogue).
    QLineEdit* const typed[] = {ui->set_a_reduction_ratio, ui->set_m_max_speed, ui->set_m_max_acc,
                                ui->set_m_max_current, ui->set_a_cfg_abs_flag};
    // Holds the texts in the order of typed, so the same index restores them below.
    QStringList texts;
    for (QLineEdit* edit : typed)
        texts << edit->text();
    {
        // The blocker lives only to the end of this inner block, so the list signals normally
        // again afterwards.
        QSignalBlocker const quiet(ui->sub_version);
        QString const first_sub_version = ui->sub_version->itemText(0);
        ui->retranslateUi(this);
        if (ui->sub_version->count() > 0)
            ui->sub_version->setItemText(0, first_sub_version);
    }
    for (int i = 0; i < texts.size(); ++i)
        typed[i]->setText(texts.at(i));
    upgrade_dialog.retranslate(tr("信息"));
    detailed_config_window->retranslateUi();
    // What the user typed into the actuator's fields and has not written
    // yet stays through the clearing and the fetch that follows it.
    QLineEdit* const editable[] = {ui->ORX_sn,  ui->p_kp,       ui->v_kp,   ui->v_ki,    ui->pd_kp, ui->pd_kd, ui->ip,
                                   ui->PCBA_sn, ui->gearbox_sn, ui->subnet, ui->gateway, ui->dns1,  ui->dns2};
    // Text and pointer are stored together because clear_info is about to empty the fields
    // themselves.
    QVector<QPair<QLineEdit*, QString>> typed_texts;
    for (QLineEdit* edit : editable) {
        if (edit->isModified() && !edit->isReadOnly())
            typed_texts.append({edit, edit->text()});
    }
    clear_info();
    for (auto const& field : typed_texts) {
        field.first->setText(field.second);
        // setText has just reset the mark. Setting it again lets a second language change, made
        // before the values are written, still recognise the text as typed.
        field.first->setModified(true);
        // Has to come after clear_info, which empties this set; otherwise the fetched replies
        // would overwrite the restored text.
        kept_through_switch.insert(field.first);
    }
    // The labels are blank now, so the values are requested again; with nothing selected there is
    // nobody to ask.
    if (dev_list_manager.get_selected_dev_manager() != nullptr)
        fetch_timer.start();
}
