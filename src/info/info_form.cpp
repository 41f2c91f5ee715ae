#include "info/info.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonObject>
#include <QScrollBar>

#include "info/detailed_config.h"
#include "info/log_view.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_protocol.h"
#include "protocol/settings_flags.h"
#include "widgets/caption_elider.h"
#include "settings/app_settings.h"
#include "widgets/window_placement.h"
#include "widgets/scroll_bar_style.h"
#include "ui_info.h"

Info::Info(QWidget* parent)
    : PageWidget(parent)
    , upgrade_dialog(tr("信息"), nullptr)
    , own_registry(std::make_unique<DevListManager>())
    , own_clock(std::make_unique<QElapsedTimer>())
    , dev_list_manager(*own_registry)
    , clock(*own_clock)
{
    own_clock->start();
    build();
}

Info::Info(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent)
    : PageWidget(parent)
    , upgrade_dialog(tr("信息"), nullptr)
    , dev_list_manager(dev_list_manager)
    , clock(clock)
{
    build();
}

void Info::build()
{
    ui = new Ui_Info;
    upgrade_dialog.opener = this;
    detailed_config_window = std::make_unique<DetailedConfig>(dev_list_manager, nullptr);
    shown_protocol_version = 2;
    sn_warning_style = QStringLiteral(
        "QLineEdit{font-size:13px;background:transparent;color:white;border:none;border-radius:1px;"
        "border-bottom:1px solid rgba(255,255,0,0.7);selection-background-color:darkgray;}"
        "QLineEdit:hover{border-bottom:1px solid rgb(255,255,0);}"
        "QLineEdit:focus{border-bottom:2px solid rgb(255,255,0);}");
    sn_normal_style = QStringLiteral(
        "QLineEdit{font-size:13px;background:transparent;color:white;border:none;border-radius:1px;"
        "border-bottom:1px solid rgba(255,255,255,0.4);selection-background-color:darkgray;}"
        "QLineEdit:hover{border-bottom:1px solid rgb(0,200,255);}"
        "QLineEdit:focus{border-bottom:2px solid rgb(0,200,255);}");

    ui->setupUi(this);
    log_view = new LogView(*ui->log_browser);
    // An undocked page is a window of its own; closing it must not end the tool.
    setAttribute(Qt::WA_QuitOnClose, false);

    // Values come from the actuators: shown as they are, never as markup.
    for (QLabel* label : value_labels())
        label->setTextFormat(Qt::PlainText);
    // A live value is never cut: its box is as wide as the widest value,
    // and it greys out while the actuator does not answer.
    for (QLabel* label : live_labels()) {
        label->setStyleSheet(QStringLiteral("QLabel:disabled{color:rgb(120,120,120);}"));
        label->ensurePolished();
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QLatin1String(widest_live_value)) + 4);
    }
    clear_info();
    config_show(2);

    // The scroll area sits on the dark page, docked or not: no light frame,
    // and slim dark scroll bars like the log's.
    ui->scrollArea->setFrameShape(QFrame::NoFrame);
    for (QScrollBar* bar : {ui->scrollArea->verticalScrollBar(), ui->scrollArea->horizontalScrollBar()})
        bar->setStyleSheet(slim_scroll_bar_style());

    // Several English captions of the third-generation summary are wider
    // than its column at the page's usual width: they end in an ellipsis
    // with the whole caption as tooltip rather than being cut mid-word.
    auto* elider = new CaptionElider(this);
    for (int i = 0; i < ui->gridLayout_10->count(); ++i) {
        int row = 0, column = 0, rows = 0, columns = 0;
        ui->gridLayout_10->getItemPosition(i, &row, &column, &rows, &columns);
        if (auto* caption = qobject_cast<QLabel*>(ui->gridLayout_10->itemAt(i)->widget()); caption && column == 0)
            elider->watch(caption);
    }

    struct catalogue_combo_t
    {
        QJsonObject catalogue;
        QComboBox* combo;
    };
    const catalogue_combo_t combos[] = {
        {ActuatorProtocol::actuator_direction_json.get(), ui->set_a_direction},
        {ActuatorProtocol::motor_type_json.get(), ui->set_m_type},
        {ActuatorProtocol::motor_hardware_type_json.get(), ui->set_m_hardware_type},
        {ActuatorProtocol::motor_direction_json.get(), ui->set_m_direction},
        {ActuatorProtocol::actuator_comm_hardware_type_json.get(), ui->set_a_hardware_type},
    };
    for (auto const& entry : combos) {
        for (QString const& name : entry.catalogue.keys()) {
            qDebug() << name;
            entry.combo->addItem(name);
        }
    }

    ui->ORX_sn->setReadOnly(!SettingsFlags::open_set_sn);
    ui->gearbox_sn->setReadOnly(!SettingsFlags::open_set_sn);
    ui->PCBA_sn->setReadOnly(!SettingsFlags::open_set_sn);

    for (QWidget* editor :
         {static_cast<QWidget*>(ui->set_a_direction), static_cast<QWidget*>(ui->set_a_hardware_type),
          static_cast<QWidget*>(ui->set_a_reduction_ratio), static_cast<QWidget*>(ui->set_m_direction),
          static_cast<QWidget*>(ui->set_m_hardware_type), static_cast<QWidget*>(ui->set_m_max_acc),
          static_cast<QWidget*>(ui->set_m_max_current), static_cast<QWidget*>(ui->set_m_max_speed),
          static_cast<QWidget*>(ui->set_m_type), static_cast<QWidget*>(ui->set_a_cfg_abs_flag)})
        editor->setEnabled(SettingsFlags::open_config_alter);

    comm_log_timer.setInterval(poll_interval_ms);
    connect(&comm_log_timer, &QTimer::timeout, this, [this] { poll_step(); });
    comm_log_timer.start();

    connect(ui->a_type, &QComboBox::currentTextChanged, this, [this](QString const& text) { type_chosen(text); });
    connect(ui->sub_version, &QComboBox::currentTextChanged, this,
            [this](QString const& text) { sub_version_chosen(text); });
    connect(&dev_list_manager, &DevListManager::device_clicked_signal, this, [this] { device_selected(); });
    // The row becomes current on the mouse press (or an arrow key), before
    // any click; the page follows it at once so that it never shows one
    // actuator's values in another's panels.
    connect(&dev_list_manager, &DevListManager::current_device_changed_signal, this,
            [this] { current_device_changed(); });
    // Every actuator thread reports its replies here; the registry hands each
    // new thread over before it starts.
    connect(&dev_list_manager, &DevListManager::thread_created_signal, this, [this](ActuatorThread* thread) {
        connect(thread, &ActuatorThread::update_info_signal, this, &Info::update_info_slot);
    });
    fetch_timer.setInterval(fetch_interval_ms);
    connect(&fetch_timer, &QTimer::timeout, this, [this] { fetch_step(); });
    connect(ui->udp_log_flg, &QCheckBox::clicked, this, [this] {
        const QSize now = size();
        resize(now.width() + 1, now.height() + 1);
        resize(now);
    });
    // Unticked, the view takes no new log texts (the actuator thread still
    // stores them); ticked again, it shows the stored log with what came
    // meanwhile.
    connect(ui->udp_log_flg, &QCheckBox::toggled, this, [this](bool checked) {
        DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
        if (checked && entry != nullptr && entry->thread != nullptr)
            show_log_history(*entry->thread);
    });

    ui->comm_custom_edit->hide();
    ui->drv_custom_edit->hide();
    ui->comm_combobox_edit->show();
    ui->drv_combobox_edit->show();
    auto choose = [this](bool checked) {
        ui->comm_custom_edit->setVisible(!checked);
        ui->drv_custom_edit->setVisible(!checked);
        ui->comm_combobox_edit->setVisible(checked);
        ui->drv_combobox_edit->setVisible(checked);
    };
    connect(ui->comm_combobox_choose, &QCheckBox::clicked, this, [this, choose](bool checked) {
        ui->drv_combobox_choose->setChecked(checked);
        choose(checked);
    });
    connect(ui->drv_combobox_choose, &QCheckBox::clicked, this, [this, choose](bool checked) {
        ui->comm_combobox_choose->setChecked(checked);
        choose(checked);
    });
    // Equal indexes of the two lists come from one release, so picking one
    // picks its twin. A hidden twin (third generation) is left alone.
    connect(
        ui->comm_combobox_edit, QOverload<int>::of(&QComboBox::currentIndexChanged), ui->drv_combobox_edit,
        [this](int index) {
            if (ui->drv_combobox_edit->isVisibleTo(this))
                ui->drv_combobox_edit->setCurrentIndex(index);
        },
        Qt::DirectConnection);
    connect(
        ui->drv_combobox_edit, QOverload<int>::of(&QComboBox::currentIndexChanged), ui->comm_combobox_edit,
        [this](int index) {
            if (ui->comm_combobox_edit->isVisibleTo(this))
                ui->comm_combobox_edit->setCurrentIndex(index);
        },
        Qt::DirectConnection);

    connect(
        &upgrade_dialog, &UpgradeConfirmation::comm_upgrade, this,
        [this](UpgradeConfirmation::OtaType kind, QString const& version) { upgrade_confirmed(false, kind, version); });
    connect(
        &upgrade_dialog, &UpgradeConfirmation::drv_upgrade, this,
        [this](UpgradeConfirmation::OtaType kind, QString const& version) { upgrade_confirmed(true, kind, version); });
    const std::pair<QPushButton*, UpgradeConfirmation::OtaType> kinds[] = {
        {ui->comm_factory_btn, UpgradeConfirmation::OtaFactory}, {ui->comm_test_btn, UpgradeConfirmation::OtaTest},
        {ui->comm_devel_btn, UpgradeConfirmation::OtaDevel},     {ui->comm_cloud_btn, UpgradeConfirmation::OtaCloud},
        {ui->drv_factory_btn, UpgradeConfirmation::OtaFactory},  {ui->drv_test_btn, UpgradeConfirmation::OtaTest},
        {ui->drv_devel_btn, UpgradeConfirmation::OtaDevel},      {ui->drv_cloud_btn, UpgradeConfirmation::OtaCloud}};
    for (auto const& [button, kind] : kinds) {
        const UpgradeConfirmation::OtaType k = kind;
        connect(button, &QPushButton::clicked, this, [this, k] { upgrade_button(k); });
    }
    connect(ui->comm_custom_btn, &QPushButton::clicked, this, [this] { custom_upgrade_button(false); });
    connect(ui->drv_custom_btn, &QPushButton::clicked, this, [this] { custom_upgrade_button(true); });
    connect(ui->rst_dev, &QPushButton::clicked, this, [this] { reboot(); });
    connect(ui->get_flg_btn, &QPushButton::clicked, this, [this] { get_flags(); });
    connect(ui->set_flg_btn, &QPushButton::clicked, this, [this] { set_flags(); });
    connect(ui->set_abs_zero_btn, &QPushButton::clicked, this, [this] { set_abs_zero(); });
    connect(ui->get_pid_btn, &QPushButton::clicked, this, [this] { get_pid(); });
    connect(ui->set_pid_btn, &QPushButton::clicked, this, [this] { set_pid(); });
    connect(ui->get_network_btn, &QPushButton::clicked, this, [this] { get_network(); });
    connect(ui->set_network_btn, &QPushButton::clicked, this, [this] { set_network(); });
    connect(ui->get_cfg_btn, &QPushButton::clicked, this, [this] { get_cfg(); });
    connect(ui->set_cfg_btn, &QPushButton::clicked, this, [this] { set_cfg(); });
    connect(ui->rst_orx_assistant, &QPushButton::clicked, this, [] { Info::restart(); });
    connect(ui->detailed_config_push, &QPushButton::clicked, this, [this] {
        place_over(*detailed_config_window, this);
        detailed_config_window->show();
    });
}

Info::~Info()
{
    delete ui;
}

void Info::restart()
{
    QCoreApplication::exit(restart_exit_code);
}
