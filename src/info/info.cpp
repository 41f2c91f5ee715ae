/*
 * Implements the page that shows and changes the settings of the actuator selected in the device
 * list. Reads and writes leave as named signals on the selected DevItemManager; the actuator's
 * thread stores the answer and reports its name, and update_info_slot() copies the stored values
 * into the widgets if that actuator is still selected. One timer polls versions and log while the
 * page lives, another walks once through flags, gains, network and configuration after a click.
 * Writes check the widget texts first, so clear_info(), flags_read_ip and ctrl_config_read must
 * stay in step with what is displayed. Upgrades pass through a confirmation dialog and go to the
 * address remembered when the button was pressed, not to the current selection.
 */
#include "info/info.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QMessageBox>
#include <QReadLocker>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QtEndian>

#include <cmath>
#include <cstring>

#include "info/caption_elider.h"
#include "info/fetailed_config.h"
#include "info/log_view.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_generation.h"
#include "protocol/actuator_protocol.h"
#include "protocol/settings_flags.h"
#include "shell/main_more.h"
#include "shell/main_startup.h"
#include "shell/notifymanager.h"
#include "shell/scroll_bar_style.h"
#include "ui_info.h"
#include "ui_upgrade_confirmation.h"

namespace {

// Returns a reference to the pointer itself, so that ota_with_fast_port() can assign the box it
// creates; fast_port_warning() reads the same pointer and gets null until then.
QMessageBox*& fast_port_box()
{
    // One box for the whole process, created on first use and never freed:
    // the series page and this page show the same window.
    static QMessageBox* box = nullptr;
    return box;
}

// Step counters of the two timers, shared by every page object.
int poll_cnt = 0;
// Next step of the fetch sequence, 0 to 3. It falls back to 0 after the last step or when the
// sequence changes to another actuator; fetch_ip tells whose sequence it counts.
int fetch_cnt = 0;

// Last shown time of each live event name, shared by all actuators.
long long last_time_pvc = 0;
// A separate time for each event name keeps the names from throttling each other: a get_pvc shown
// just now does not hold back the next get_pvct.
long long last_time_pvct = 0;
long long last_time_fast_pvc = 0;
long long last_time_fast_pvct = 0;

// Six significant digits with trailing zeros dropped: 0.5 gives "0.5" and 1234567 gives
// "1.23457e+06". The result uses a decimal point in every locale, so parse_float() can read it
// back.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// Word k of a configuration image, little-endian.
quint32 image_word(QByteArray const& image, int k)
{
    // Precondition: the image holds at least 4 * k + 4 bytes, since nothing is checked here;
    // show_v3_config() tests the size before it calls. Word 148, the highest one used, covers
    // bytes 592 to 595.
    quint32 word = 0;
    // Copied bytewise because the buffer promises no alignment for a 32-bit read; the byte order
    // is put right afterwards, so the result is the same on any host.
    std::memcpy(&word, image.constData() + 4 * k, sizeof(word));
    return qFromLittleEndian(word);
}

float image_float(QByteArray const& image, int k)
{
    const quint32 word = image_word(image, k);
    float value;
    // Reinterprets the bits instead of converting the number: the word 0x3F800000 becomes 1.0, not
    // 1065353216.
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// A typed number: locale-independent, surrounding white space ignored,
// finite. False for an empty text and anything that is not a number.
bool parse_float(QString const& text, float& out)
{
    // Qt also reads "inf" and "nan" as valid floats, which is why success of the conversion alone
    // is not enough. On failure out keeps its former value.
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool is_blank(QString const& text)
{
    // Only the space character counts as blank. A lone tab is not blank: it goes on to the number
    // parser, which trims it to an empty text and refuses it.
    return QString(text).remove(QLatin1Char(' ')).isEmpty();
}

} // namespace

// Stand-alone form that owns its registry and clock. The two references are bound to the owned
// objects, so the class must declare own_registry and own_clock before dev_list_manager and clock:
// members are initialised in declaration order, whatever the order written here.
Info::Info(QWidget* parent)
    : MyWidget(parent)
    , upgrade_dialog(tr("信息"), nullptr)
    , own_registry(std::make_unique<DevListManager>())
    , own_clock(std::make_unique<QElapsedTimer>())
    , dev_list_manager(*own_registry)
    , clock(*own_clock)
{
    // show_live() measures its refresh interval on this clock, and a QElapsedTimer that was never
    // started has no defined elapsed time.
    own_clock->start();
    build();
}

// Borrowing form: the registry and the clock belong to the caller, must outlive the page, and the
// clock must already be running because nothing here starts it.
Info::Info(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent)
    : MyWidget(parent)
    , upgrade_dialog(tr("信息"), nullptr)
    , dev_list_manager(dev_list_manager)
    , clock(clock)
{
    build();
}

// Shared body of both constructors. The order matters: widgets first, then the log view and the
// initial panel state, and the connections last, so that filling the combo boxes here does not yet
// run the handlers.
void Info::build()
{
    ui = new Ui_Info;
    fetailed_config_window = std::make_unique<FetailedConfig>(dev_list_manager, nullptr);
    // Generation assumed while nothing is selected; type_chosen() and sub_version_chosen() fall
    // back on it to pick a catalogue.
    shown_protocol_version = 2;
    // Worn by a serial number field whose text set_network() rejected; the normal style below is
    // put back as soon as the length is right.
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
    // Must exist before clear_info() runs a few lines below, because that empties the log through
    // it.
    log_view = new LogView(*ui->log_browser);
    // An undocked page is a window of its own; closing it must not end the tool.
    setAttribute(Qt::WA_QuitOnClose, false);

    // Values come from the actuators: shown as they are, never as markup.
    for (QLabel* label : value_labels())
        label->setTextFormat(Qt::PlainText);
    clear_info();
    // Sets up the second-generation panels as the starting state. The type combo box is filled
    // here before its signal is connected, so the sub-version list stays untouched until the first
    // real change.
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
    // Goes through the grid by item index because the layout offers no walk by column. Spacers and
    // nested layouts have no widget, so the cast yields null and they are skipped; only labels in
    // column 0 are captions.
    for (int i = 0; i < ui->gridLayout_10->count(); ++i) {
        int row = 0, column = 0, rows = 0, columns = 0;
        ui->gridLayout_10->getItemPosition(i, &row, &column, &rows, &columns);
        if (auto* caption = qobject_cast<QLabel*>(ui->gridLayout_10->itemAt(i)->widget()); caption && column == 0)
            elider->watch(caption);
    }

    // Pairs a catalogue, which maps names to codes, with the combo box that offers its names.
    // set_cfg_v2() later looks the chosen name up in the same catalogue to get the code back.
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
    // These lists are filled once, at construction, unlike the type and version lists, which
    // config_show() rebuilds on each call.
    for (auto const& entry : combos) {
        for (QString const& name : entry.catalogue.keys()) {
            qDebug() << name;
            entry.combo->addItem(name);
        }
    }

    // The same flag decides in set_network() whether serial numbers are checked and taken over at
    // all, so a read-only field is never used as a source.
    ui->ORX_sn->setReadOnly(!SettingsFlags::open_set_sn);
    ui->gearbox_sn->setReadOnly(!SettingsFlags::open_set_sn);
    ui->PCBA_sn->setReadOnly(!SettingsFlags::open_set_sn);

    // The casts give the braced list one common element type. The type and sub-version boxes are
    // not in it: with the editors disabled, a preset can still be chosen, and sub_version_chosen()
    // fills the disabled fields by code.
    for (QWidget* editor : {static_cast<QWidget*>(ui->set_a_direction), static_cast<QWidget*>(ui->set_a_hardware_type),
                            static_cast<QWidget*>(ui->set_a_reduction_ratio), static_cast<QWidget*>(ui->set_m_direction),
                            static_cast<QWidget*>(ui->set_m_hardware_type), static_cast<QWidget*>(ui->set_m_max_acc),
                            static_cast<QWidget*>(ui->set_m_max_current), static_cast<QWidget*>(ui->set_m_max_speed),
                            static_cast<QWidget*>(ui->set_m_type), static_cast<QWidget*>(ui->set_a_cfg_abs_flag)})
        editor->setEnabled(SettingsFlags::open_config_alter);

    // Runs for the whole life of the page; while nothing is selected a tick does nothing.
    comm_log_timer.setInterval(poll_interval_ms);
    connect(&comm_log_timer, &QTimer::timeout, this, [this] { poll_step(); });
    comm_log_timer.start();

    connect(ui->a_type, &QComboBox::currentTextChanged, this, [this](QString const& text) { type_chosen(text); });
    connect(ui->sub_version, &QComboBox::currentTextChanged, this,
            [this](QString const& text) { sub_version_chosen(text); });
    // The registry may come without a list widget. The page then follows no selection and still
    // works for whatever get_selected_dev_manager() returns.
    if (dev_list_manager.dev_list != nullptr) {
        // Only a click starts the fetch sequence. The change of the current row further down just
        // redraws the page, so moving through the list with the arrow keys does not start a
        // sequence.
        connect(dev_list_manager.dev_list, &QListWidget::itemClicked, this, [this] { device_selected(); });
        // The row becomes current on the mouse press (or an arrow key), before
        // any click; the page follows it at once so that it never shows one
        // actuator's values in another's panels.
        connect(dev_list_manager.dev_list, &QListWidget::currentItemChanged, this, [this] { current_device_changed(); });
    }
    // Every actuator thread reports its replies here; the registry hands each
    // new thread over before it starts.
    connect(&dev_list_manager, &DevListManager::thread_created_signal, this, [this](ActuatorThread* thread) {
        connect(thread, &ActuatorThread::update_info_signal, this, &Info::update_info_slot);
    });
    // Not started here: device_selected() and redraw_ui_slots() start it, and fetch_step() stops
    // it after its last step.
    fetch_timer.setInterval(fetch_interval_ms);
    connect(&fetch_timer, &QTimer::timeout, this, [this] { fetch_step(); });
    connect(ui->udp_log_flg, &QCheckBox::clicked, this, [this] {
        // Growing by one pixel and shrinking back produces resize events, which run arrange()
        // again; its widest arrangement gives the log column a stretch that depends on this box.
        const QSize now = size();
        resize(now.width() + 1, now.height() + 1);
        resize(now);
    });
    // Unticked, the view takes no new log texts (the actuator thread still
    // stores them); ticked again, it shows the stored log with what came
    // meanwhile.
    connect(ui->udp_log_flg, &QCheckBox::toggled, this, [this](bool checked) {
        // A null entry is normal here, since the box can be ticked with nothing selected; the view
        // then just waits for new texts.
        DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
        if (checked && entry != nullptr && entry->thread != nullptr)
            show_log_history(*entry->thread);
    });

    // Initial state is the list form in both rows: the free text fields are hidden and the version
    // lists shown.
    ui->comm_custom_edit->hide();
    ui->drv_custom_edit->hide();
    ui->comm_combobox_edit->show();
    ui->drv_combobox_edit->show();
    // Switches both rows together between version lists and free text. custom_upgrade_button()
    // reads the check boxes, not the visibility, so boxes and fields have to change together.
    auto choose = [this](bool checked) {
        ui->comm_custom_edit->setVisible(!checked);
        ui->drv_custom_edit->setVisible(!checked);
        ui->comm_combobox_edit->setVisible(checked);
        ui->drv_combobox_edit->setVisible(checked);
    };
    connect(ui->comm_combobox_choose, &QCheckBox::clicked, this, [this, choose](bool checked) {
        // Mirrors the tick to the other row. No loop arises, because setChecked() does not emit
        // clicked(), which stands for user action only.
        ui->drv_combobox_choose->setChecked(checked);
        choose(checked);
    });
    connect(ui->drv_combobox_choose, &QCheckBox::clicked, this, [this, choose](bool checked) {
        ui->comm_combobox_choose->setChecked(checked);
        choose(checked);
    });
    // Equal indexes of the two lists come from one release, so picking one
    // picks its twin. A hidden twin (third generation) is left alone.
    connect(ui->comm_combobox_edit, QOverload<int>::of(&QComboBox::currentIndexChanged), ui->drv_combobox_edit,
            [this](int index) {
                // isVisibleTo() asks whether the list would show if the page did, so the pairing
                // also works while the page itself is hidden. The two handlers call each other
                // once at most: setting an index that is already current emits nothing.
                if (ui->drv_combobox_edit->isVisibleTo(this))
                    ui->drv_combobox_edit->setCurrentIndex(index);
            },
            Qt::DirectConnection);
    connect(ui->drv_combobox_edit, QOverload<int>::of(&QComboBox::currentIndexChanged), ui->comm_combobox_edit,
            [this](int index) {
                if (ui->comm_combobox_edit->isVisibleTo(this))
                    ui->comm_combobox_edit->setCurrentIndex(index);
            },
            Qt::DirectConnection);

    // The dialog reports the confirmed side through one of two signals; both end in
    // upgrade_confirmed(), with the flag false for comm and true for drv.
    connect(&upgrade_dialog, &UpgradeConfirmation::comm_upgrade, this,
            [this](UpgradeConfirmation::OtaType kind, QString const& version) { upgrade_confirmed(false, kind, version); });
    connect(&upgrade_dialog, &UpgradeConfirmation::drv_upgrade, this,
            [this](UpgradeConfirmation::OtaType kind, QString const& version) { upgrade_confirmed(true, kind, version); });
    // Buttons of the same channel in the two rows do the same thing: the dialog is given both
    // installed versions and reports which side to upgrade.
    const std::pair<QPushButton*, UpgradeConfirmation::OtaType> kinds[] = {
        {ui->comm_factory_btn, UpgradeConfirmation::OtaFactory}, {ui->comm_test_btn, UpgradeConfirmation::OtaTest},
        {ui->comm_devel_btn, UpgradeConfirmation::OtaDevel},     {ui->comm_cloud_btn, UpgradeConfirmation::OtaCloud},
        {ui->drv_factory_btn, UpgradeConfirmation::OtaFactory},  {ui->drv_test_btn, UpgradeConfirmation::OtaTest},
        {ui->drv_devel_btn, UpgradeConfirmation::OtaDevel},      {ui->drv_cloud_btn, UpgradeConfirmation::OtaCloud}};
    for (auto const& [button, kind] : kinds) {
        // A structured binding cannot be captured by a lambda in C++17, hence the named copy.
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
    connect(ui->fetailed_config_push, &QPushButton::clicked, this, [this] { fetailed_config_window->show(); });
}

Info::~Info()
{
    // Frees only the struct of pointers made by build(). The widgets are children of this page and
    // go with the QWidget base; the fast port box is shared by the process and is left alone.
    delete ui;
}

void Info::restart()
{
    // Only ends the event loop with this code; the restart depends on the code that called exec()
    // recognising restart_exit_code.
    QCoreApplication::exit(restart_exit_code);
}

// ---------------------------------------------------------------- polling

void Info::poll_step()
{
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    if (entry == nullptr)
        return;
    // Out of three ticks the middle one asks for the versions and the other two for the log:
    // udp_log, get_comm, udp_log. With the log box unticked those two ticks send nothing, so
    // versions keep their pace.
    if (poll_cnt == 1)
        emit entry->tx_signal(QStringLiteral("get_comm"));
    else if (ui->udp_log_flg->isChecked())
        emit entry->tx_signal(QStringLiteral("udp_log"));
    // Advances only while an actuator is selected, because of the early return above.
    poll_cnt = (poll_cnt + 1) % 3;
}

void Info::fetch_step()
{
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    if (entry == nullptr)
        return;
    // The selection moved (arrow keys) while the sequence ran for another
    // actuator: the steps already taken were that one's, so this one's
    // sequence starts from its first step.
    if (entry->ip_str != fetch_ip) {
        fetch_ip = entry->ip_str;
        fetch_cnt = 0;
    }
    // One request per tick instead of all at once. Register-protocol actuators have no flag or
    // gain request here, so their first two ticks pass silently and the network request still
    // comes on the third.
    switch (fetch_cnt) {
    case 0:
        if (!ActuatorGeneration::register_protocol(entry->protocol_version))
            emit entry->tx_signal(QStringLiteral("get_flag_of_operation"));
        break;
    case 1:
        if (!ActuatorGeneration::register_protocol(entry->protocol_version))
            emit entry->tx_signal(QStringLiteral("get_pid_param"));
        break;
    case 2:
        emit entry->tx_signal(QStringLiteral("get_comm_config"));
        break;
    default:
        // Plays the user's click on the read button, so the choice between the two configuration
        // requests stays in get_cfg() alone.
        emit ui->get_cfg_btn->clicked(false);
        fetch_timer.stop();
        break;
    }
    // After step 3 this wraps to 0, so a later start of the timer runs the full sequence again.
    fetch_cnt = (fetch_cnt + 1) % 4;
}

// Puts the page into the state "selected, nothing read yet" and returns the entry, or null with a
// blank page. It sends no request; values arrive only when device_selected() or a button asks for
// them.
DevItemManager* Info::show_selected_device()
{
    // Comes before the log is restored below, since clearing also empties the log view, and before
    // the null test, so that a lost selection leaves no old values behind.
    clear_info();
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    // The detailed window must never hold one actuator's image while
    // another is selected: its "set" would write that image's values here.
    fetailed_config_window->follow_selection(entry != nullptr ? entry->ip_str : QString());
    if (entry == nullptr)
        return nullptr;
    // Forgets that this actuator's configuration was read. Until the next get_ctrl_config reply,
    // set_cfg_v2() refuses to fill blank fields from stored values.
    ctrl_config_read.remove(entry->ip_str);
    if (entry->thread != nullptr)
        show_log_history(*entry->thread);
    // Discovery told the generation, so its panels need no reply to wait for.
    config_show(entry->protocol_version);
    return entry;
}

void Info::show_log_history(ActuatorThread& thread)
{
    // Filled under the lock and displayed after it is released, as laying out a long text takes
    // time the writing thread should not wait for.
    QString history;
    {
        // A shared copy: the actuator thread is held only for the copy.
        QReadLocker locker(&thread.info_data.udp_log_lock);
        history = thread.info_data.log_history;
    }
    log_view->show(history);
}

void Info::current_device_changed()
{
    // The registry empties the list under its write lock, and deleting rows
    // moves the current one while entries are half destroyed: leave the page
    // alone until the list is stable again, then show what is current then
    // (nothing, after the devices were cleared).
    if (!dev_list_manager.lock.tryLockForRead()) {
        // Queued rather than direct: the call comes back through the event loop, after the code
        // that is changing the list has returned. Waiting for the lock instead would deadlock if
        // this same thread holds it for writing.
        QMetaObject::invokeMethod(this, [this] { current_device_changed(); }, Qt::QueuedConnection);
        return;
    }
    // The lock was only a probe for a stable list and is released before the page reads the
    // selection again.
    dev_list_manager.lock.unlock();
    show_selected_device();
}

// Handles a click: shows the actuator, starts reading its settings and tells the threads which of
// them is being watched.
void Info::device_selected()
{
    DevItemManager* entry = show_selected_device();
    if (entry == nullptr)
        return;
    // A sequence serves one actuator: clicking another one starts its own
    // from the first step, or its flags and gains would never be read.
    if (entry->ip_str != fetch_ip) {
        fetch_ip = entry->ip_str;
        fetch_cnt = 0;
    }
    // Starting a running timer only restarts its interval, so a second click on the same actuator
    // goes on with the next step. After a completed sequence the counter is 0 and everything is
    // read anew.
    fetch_timer.start();
    for (auto const& other : dev_list_manager.get_item_manager_vect()) {
        if (other->thread == nullptr)
            continue;
        // Written for every actuator that has a thread, not just the clicked one, so that the flag
        // of the previously selected one is cleared in the same pass.
        other->thread->control_data.info_selected_flag.store(other->ip_str == entry->ip_str);
    }
}

// ------------------------------------------------------- type and sub-version

void Info::type_chosen(QString const& text)
{
    // Emptied before anything else, so that the sub-versions of the former type can never be
    // combined with the new one.
    ui->sub_version->clear();
    if (text.isEmpty()) {
        ui->sub_version->addItem(QString());
        return;
    }
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    // The selected actuator decides the catalogue; the generation last given to config_show()
    // stands in when nothing is selected.
    const int generation = entry != nullptr ? entry->protocol_version : shown_protocol_version;
    // A first-generation actuator is configured like the second: both take
    // the named JSON configuration and share its catalogue.
    const QJsonObject types = generation == 3 ? ActuatorProtocol::v3_actuator_type_json.get()
                                              : ActuatorProtocol::actuator_type_json.get();
    // A type missing from the catalogue gives undefined values, which turn into empty objects and
    // finally an empty list, without a special case.
    const QStringList versions = types.value(text).toObject().value(QStringLiteral("SubVersion")).toObject().keys();
    // A single sub-version leaves nothing to choose: as the first item of an empty box it becomes
    // current by itself, and sub_version_chosen() then fills the fields. With two or more, the
    // blank entry comes first and the user has to pick.
    if (versions.size() == 1) {
        ui->sub_version->addItem(versions.first());
        return;
    }
    // No sub-version at all: only the empty choice, which writes nothing new.
    ui->sub_version->addItem(QString());
    ui->sub_version->addItems(versions);
}

void Info::sub_version_chosen(QString const& text)
{
    qDebug() << text;
    // Blank fields mean "keep the actuator's value" to set_cfg_v2(), so choosing no sub-version
    // also withdraws the preset that was filled in before.
    if (text.isEmpty()) {
        for (QComboBox* combo : {ui->set_a_direction, ui->set_m_type, ui->set_m_hardware_type, ui->set_m_direction,
                                 ui->set_a_hardware_type})
            combo->setCurrentText(QString());
        for (QLineEdit* edit : {ui->set_a_reduction_ratio, ui->set_m_max_speed, ui->set_m_max_acc,
                                ui->set_m_max_current, ui->set_a_cfg_abs_flag})
            edit->clear();
        return;
    }
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    const int generation = entry != nullptr ? entry->protocol_version : shown_protocol_version;
    // Third-generation presets are whole files: set_cfg_v3() needs only the two chosen names, and
    // there are no single fields to fill.
    if (generation == 3)
        return;
    const QJsonObject version = ActuatorProtocol::actuator_type_json.get()
                                    .value(ui->a_type->currentText())
                                    .toObject()
                                    .value(QStringLiteral("SubVersion"))
                                    .toObject()
                                    .value(text)
                                    .toObject();
    // The catalogue holds names for the five coded settings and plain numbers for the rest. The
    // fields remain ordinary input, so a user allowed to edit them may change single values before
    // writing.
    ui->set_a_direction->setCurrentText(version.value(QStringLiteral("ActuatorDirection")).toString());
    ui->set_m_type->setCurrentText(version.value(QStringLiteral("MotorType")).toString());
    ui->set_m_hardware_type->setCurrentText(version.value(QStringLiteral("MotorHardwareType")).toString());
    ui->set_m_direction->setCurrentText(version.value(QStringLiteral("MotorDirection")).toString());
    ui->set_a_hardware_type->setCurrentText(version.value(QStringLiteral("ActuatorCommHardwareType")).toString());
    ui->set_a_reduction_ratio->setText(number(version.value(QStringLiteral("ActuatorReductionRatio")).toDouble()));
    ui->set_m_max_speed->setText(number(version.value(QStringLiteral("MotorMaxSpeed")).toDouble()));
    ui->set_m_max_acc->setText(number(version.value(QStringLiteral("MotorMaxAcceleration")).toDouble()));
    ui->set_m_max_current->setText(number(version.value(QStringLiteral("MotorMaxCurrent")).toDouble()));
    ui->set_a_cfg_abs_flag->setText(QString::number(version.value(QStringLiteral("ActuatorCfgAbsFlag")).toInt()));
}

// ------------------------------------------------------------- panel sets

void Info::config_show(int protocol_version)
{
    // Set first, because refilling the type box further down can run type_chosen(), which may read
    // it.
    shown_protocol_version = protocol_version;
    const bool v3 = protocol_version == 3;
    ui->pid->setVisible(!v3);
    ui->flag->setVisible(true);
    // The button has a different cell per generation: row 0 in the third, where the other flag
    // controls are hidden, and row 4 in the others. It is taken out of its old cell before it is
    // added to the new one.
    ui->gridLayout_6->removeWidget(ui->set_abs_zero_btn);
    if (v3)
        ui->gridLayout_6->addWidget(ui->set_abs_zero_btn, 0, 3);
    else
        ui->gridLayout_6->addWidget(ui->set_abs_zero_btn, 4, 3);
    for (QWidget* w : {static_cast<QWidget*>(ui->get_flg_btn), static_cast<QWidget*>(ui->set_flg_btn),
                       static_cast<QWidget*>(ui->use_cfg_flg), static_cast<QWidget*>(ui->use_pid_flg),
                       static_cast<QWidget*>(ui->use_double_encoder_flg)})
        w->setVisible(!v3);
    ui->config_data_v2->setVisible(!v3);
    ui->config_data_v3->setVisible(v3);

    // Removed from both columns because the previous call may have left the panel in either;
    // removing a widget that is not in a layout has no effect.
    ui->left_layout->removeWidget(ui->network);
    ui->right_layout->removeWidget(ui->network);
    if (v3) {
        ui->left_layout->addWidget(ui->network);
    } else {
        // The configuration panel is taken out and added again after the network panel, because
        // adding appends at the end: the order is then network above configuration, with equal
        // stretch.
        ui->right_layout->removeWidget(ui->cfg);
        ui->right_layout->addWidget(ui->network, 1);
        ui->right_layout->addWidget(ui->cfg, 1);
    }
    ui->fetailed_config_push->setVisible(v3);

    // Refilled on each call, which also drops the former choice. The leading blank entry is the
    // "no change" choice of set_cfg_v2(); for a third-generation actuator it names no preset and
    // set_cfg_v3() refuses it.
    ui->a_type->clear();
    ui->a_type->addItem(QString());
    ui->a_type->addItems(v3 ? ActuatorProtocol::v3_actuator_type_json.keys()
                            : ActuatorProtocol::actuator_type_json.keys());

    for (QWidget* w : {static_cast<QWidget*>(ui->comm_version), static_cast<QWidget*>(ui->drv_factory_btn),
                       static_cast<QWidget*>(ui->drv_test_btn), static_cast<QWidget*>(ui->drv_devel_btn),
                       static_cast<QWidget*>(ui->drv_cloud_btn)})
        w->setVisible(!v3);

    const int stretches_v3[] = {1, 1, 1, 10, 20, 10};
    const int stretches[] = {1, 2, 2, 3, 2, 3};
    // Stretch belongs to a position in the layout, not to a widget, so this has to follow the
    // moves of the network panel above.
    for (int i = 0; i < 6; ++i)
        ui->left_layout->setStretch(i, v3 ? stretches_v3[i] : stretches[i]);

    init_combobox_edit(protocol_version);
}

// Rebuilds the lists for custom upgrades. Both start with a blank entry, so no version is
// preselected.
void Info::init_combobox_edit(int protocol_version)
{
    ui->comm_combobox_edit->clear();
    ui->drv_combobox_edit->clear();
    ui->comm_combobox_edit->addItem(QString());
    ui->drv_combobox_edit->addItem(QString());
    if (protocol_version == 3) {
        // Third-generation releases have one version, offered in the driver row only; the other
        // list keeps just its blank entry.
        for (QJsonValue const& version : MainMore::v3_orx_version_json)
            ui->drv_combobox_edit->addItem(version.toString());
        return;
    }
    for (QJsonValue const& entry : MainMore::orx_version_json) {
        const QJsonObject release = entry.toObject();
        // Both lists grow by one entry per release even if a version is missing and reads as an
        // empty text; skipping one would shift the indexes the two lists are paired by.
        ui->comm_combobox_edit->addItem(release.value(QStringLiteral("comm_version")).toString());
        ui->drv_combobox_edit->addItem(release.value(QStringLiteral("drv_version")).toString());
    }
}

// The labels that show values from an actuator. build() makes them plain text and clear_info()
// empties them, so a new value label has to be listed here to get both.
QVector<QLabel*> Info::value_labels() const
{
    return {ui->comm_version_label, ui->drv_version_label, ui->uid, ui->mac, ui->get_position, ui->get_velocity,
          ui->get_current, ui->get_torque, ui->get_temp_armature, ui->get_temp_mos, ui->get_vbus, ui->get_a_direction,
          ui->get_a_cfg_abs_flag, ui->label_a_type, ui->label_sub_version, ui->get_a_reduction_ratio, ui->get_m_type,
          ui->get_m_hardware_type, ui->get_m_direction, ui->get_m_max_speed, ui->get_m_max_acc, ui->get_m_max_current,
          ui->get_a_hardware_type, ui->dirction, ui->outputshaftratio, ui->maxpos_rad, ui->minpos_rad, ui->maxvel_rads,
          ui->maxcur_a, ui->maxtorque_nm, ui->maxacc_radss, ui->pvct_interfacelpfwc_v1, ui->pvct_interfacelpfwc_v2,
          ui->pvct_interfacelpfwc_v3, ui->posloopdiv, ui->poskp, ui->poskd, ui->velloopdiv, ui->velkp, ui->velki,
          ui->velfdbklpfwc, ui->curloopdiv, ui->curloopwc, ui->curlooplowfreqgain, ui->pdloopdiv, ui->pdkp, ui->pdkd};
}

// Removes everything that was read from an actuator. The fields for the new configuration are left
// alone; config_show() and the type handlers take care of those.
void Info::clear_info()
{
    for (QLabel* label : value_labels())
        label->setText(QString());
    for (QLineEdit* edit : {ui->ORX_sn, ui->p_kp, ui->v_kp, ui->v_ki, ui->pd_kp, ui->pd_kd, ui->ip, ui->PCBA_sn,
                            ui->gearbox_sn, ui->subnet, ui->gateway, ui->dns1, ui->dns2})
        edit->setText(QString());
    ui->error_code->clear();
    log_view->clear();
    // A blank choice is not a valid setting: set_network() refuses to send until DHCP has been
    // read or chosen.
    ui->dhcp->setCurrentText(QString());
    ui->use_cfg_flg->setChecked(false);
    ui->use_pid_flg->setChecked(false);
    ui->use_double_encoder_flg->setChecked(false);
    // The unticked boxes no longer mirror any actuator, so set_flags() must refuse until the flags
    // are read again.
    flags_read_ip.clear();
}

void Info::resizeEvent(QResizeEvent* event)
{
    MyWidget::resizeEvent(event);
    qDebug() << "Info size" << event->size();
    arrange(event->size().width());
}

// Picks one of three arrangements by width: up to 749 all panels in one column, from 750 to 995
// two columns with the log below them, from 996 three columns side by side.
void Info::arrange(int width)
{
    QGridLayout* grid = ui->main_layout;
    // All three are taken out first, since a panel may need another cell or another span than
    // before.
    grid->removeWidget(ui->left_wgt);
    grid->removeWidget(ui->right_wgt);
    grid->removeWidget(ui->eth_log);
    int margin;
    if (width < 750) {
        grid->addWidget(ui->left_wgt, 0, 0);
        grid->addWidget(ui->right_wgt, 1, 0);
        grid->addWidget(ui->eth_log, 2, 0);
        grid->setColumnStretch(0, 1);
        // A grid keeps the stretch of a column even when it is empty, so the unused columns must
        // be reset to 0 or they would hold on to space after the window was wider.
        grid->setColumnStretch(1, 0);
        grid->setColumnStretch(2, 0);
        margin = 10;
        grid->setHorizontalSpacing(5);
        ui->left_layout->setSpacing(10);
        ui->right_layout->setSpacing(10);
    } else if (width <= 995) {
        grid->addWidget(ui->left_wgt, 0, 0);
        grid->addWidget(ui->right_wgt, 0, 1);
        // Spans one row and two columns, so the log runs beneath both panels.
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
        // With the log switched on its column gets half the stretch, 2 of 4; switched off, one
        // third. The handler of the box forces a resize so that this is evaluated again.
        grid->setColumnStretch(2, ui->udp_log_flg->isChecked() ? 2 : 1);
        margin = 20;
        grid->setHorizontalSpacing(20);
        ui->left_layout->setSpacing(20);
        ui->right_layout->setSpacing(20);
    }
    grid->setContentsMargins(margin, margin, margin, margin);
}

// Applies a changed language to the page and its two windows. Translating the page resets the
// texts set in its form, so the values are cleared and read again.
void Info::redraw_ui_slots()
{
    ui->retranslateUi(this);
    upgrade_dialog.ui->retranslateUi(&upgrade_dialog);
    fetailed_config_window->retranslateUi();
    // This text was passed in by the constructor and is not part of the dialog's form, so
    // retranslateUi() does not reach it.
    upgrade_dialog.name = tr("信息");
    clear_info();
    if (dev_list_manager.get_selected_dev_manager() != nullptr)
        fetch_timer.start();
}

// ----------------------------------------------------------- reply handling

void Info::update_info_slot(QString const& str, QString const& state, QString const& ip_str)
{
    // The selection is looked up anew for each reply, so an answer that arrives after the user
    // moved on is dropped instead of being shown under another actuator.
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    if (entry == nullptr || ip_str != entry->ip_str || entry->thread == nullptr)
        return;
    ActuatorThread::ActuatorInfoData& info = entry->thread->info_data;

    if (str == QLatin1String("ota")) {
        // Only an accepted request is good news; "busy" or an error means
        // nothing will be upgraded, and the user must see what it said.
        if (state.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0)
            done(ip_str, tr("ota消息已接收"));
        else if (notify_manager != nullptr)
            notify_manager->notify(ip_str, tr("升级请求未被接受，执行器回复：%1").arg(state), QVariantMap());
    } else if (str == QLatin1String("reboot_comm")) {
        done(ip_str, tr("重启消息已接收"));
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
        // Reading the latest sample may fail; ok then turns false and the label keeps its former
        // text. If only the second read fails, the armature value has already been updated.
        auto& control = entry->thread->control_data;
        bool ok = false;
        ActuatorThread::TimeData sample = control.get_timedata_back_try(control.armature_temperature, ok);
        if (!ok)
            return;
        ui->get_temp_armature->setText(number(sample.value));
        sample = control.get_timedata_back_try(control.mos_temperature, ok);
        if (!ok)
            return;
        ui->get_temp_mos->setText(number(sample.value));
    } else if (str == QLatin1String("vbus")) {
        auto& control = entry->thread->control_data;
        bool ok = false;
        const ActuatorThread::TimeData sample = control.get_timedata_back_try(control.vbus, ok);
        if (ok)
            ui->get_vbus->setText(number(sample.value));
    } else if (str == QLatin1String("get_flag_of_operation")) {
        ui->use_cfg_flg->setChecked(info.flag_do_use_store_motor_param.get() != 0);
        ui->use_pid_flg->setChecked(info.flag_do_use_store_pid_param.get() != 0);
        ui->use_double_encoder_flg->setChecked(info.flag_actuator_double_encoder_enable.get() != 0);
        // From here on the boxes mirror this actuator, and set_flags() accepts a write to it.
        flags_read_ip = ip_str;
        done(ip_str, tr("标识已获取"));
    } else if (str == QLatin1String("set_flag_of_operation")) {
        done(ip_str, tr("标识已设置"));
    } else if (str == QLatin1String("get_pid_param")) {
        {
            // One lock spans the five reads, so the gains shown together are taken together.
            QReadLocker locker(&info.pid_param_lock);
            ui->p_kp->setText(number(info.control_position_kp));
            ui->v_kp->setText(number(info.control_velocity_kp));
            ui->v_ki->setText(number(info.control_velocity_ki));
            ui->pd_kp->setText(number(info.control_PD_kp));
            ui->pd_kd->setText(number(info.control_PD_kd));
        }
        done(ip_str, tr("pid参数已获取"));
    } else if (str == QLatin1String("set_pid_param")) {
        done(ip_str, tr("pid参数已设置"));
    } else if (str == QLatin1String("get_comm_config")) {
        show_comm_config(*entry);
        done(ip_str, tr("网络参数已获取"));
    } else if (str == QLatin1String("get_ctrl_config")) {
        show_ctrl_config(*entry);
        // Stored values now exist for this actuator, so set_cfg_v2() may use them for fields left
        // blank.
        ctrl_config_read.insert(ip_str);
        done(ip_str, tr("控制参数已获取"));
    } else if (str == QLatin1String("rmaio_get_ctrl_config")) {
        done(ip_str, tr("配置参数已获取"));
        QByteArray image;
        {
            QReadLocker locker(&info.config_image_lock);
            // QByteArray is implicitly shared: taking the copy is cheap, and both windows work on
            // it after the lock is gone.
            image = info.config_image;
        }
        fetailed_config_window->show_set_config(image);
        fetailed_config_window->show_config(image, 2);
        show_v3_config(*entry);
    } else if (str == QLatin1String("rmaio_set_ctrl_config")) {
        done(ip_str, tr("配置参数已设置"));
    } else if (str == QLatin1String("set_config")) {
        done(ip_str, tr("参数已设置"));
    } else if (str == QLatin1String("udp_log")) {
        if (ui->udp_log_flg->isChecked())
            log_view->append(state);
    } else if (str == QLatin1String("set_abs_zero")) {
        done(ip_str, tr("绝编已置零"));
    }
}

// Two decimals, truncated instead of rounded: 1.239 is scaled to 123.9, cut to 123 and shown as "
// 1.23", while -1.239 gives "-1.23". The leading space takes the place of the sign, so the digits
// do not jump when the sign changes.
QString Info::live_value_text(float sample)
{
    // Cut toward zero in single precision, as the actuator's own tools show
    // it; the double truncation keeps huge values out of integer overflow.
    const float scaled = sample * 100.0f;
    const double v = std::trunc(double(scaled)) / 100.0;
    const QString text = number(v);
    return v >= 0 ? QLatin1Char(' ') + text : text;
}

// Shows the newest samples at a limited rate. It relies on update_info_slot() having just checked
// that the selected entry and its thread exist.
void Info::show_live(QString const& str)
{
    long long* last = &last_time_pvc;
    if (str == QLatin1String("get_pvct"))
        last = &last_time_pvct;
    else if (str == QLatin1String("fast_get_pvc"))
        last = &last_time_fast_pvc;
    else if (str == QLatin1String("fast_get_pvct"))
        last = &last_time_fast_pvct;
    const long long now = clock.nsecsElapsed();
    // Replies inside the interval are skipped for display only; the samples stay in the thread's
    // data.
    if (now - *last < live_refresh_ns)
        return;
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    auto& control = entry->thread->control_data;
    // Matches both get_pvct and fast_get_pvct. The other two names carry no torque, so the torque
    // label keeps its text.
    const bool with_torque = str.endsWith(QLatin1String("pvct"));
    struct quantity_t
    {
        ActuatorThread::ActuatorControlData::chart_data_t* chart;
        QLabel* label;
    };
    const quantity_t quantities[] = {{&control.position, ui->get_position},
                                     {&control.velocity, ui->get_velocity},
                                     {&control.current, ui->get_current},
                                     {&control.torque, ui->get_torque}};
    const int count = with_torque ? 4 : 3;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        const ActuatorThread::TimeData sample = control.get_timedata_back_try(*quantities[i].chart, ok);
        // Leaves before the time stamp is renewed, so the next reply of this name is tried at once
        // rather than after a full interval.
        if (!ok)
            return;
        quantities[i].label->setText(live_value_text(sample.value));
    }
    *last = clock.nsecsElapsed();
}

// Builds the text of the error field. No words give an empty text, one word gives a plain entry,
// and several give one "EXT" entry per word that reports something, numbered from 1.
QString Info::error_text(QVector<int> const& words, QVector<QString> const& texts)
{
    // One entry is the word in decimal and hexadecimal, then its description on the next line: 10
    // becomes "10 0xa" followed by the text. A missing description reads as empty.
    auto line = [&](int i) {
        const int w = words.at(i);
        return QString::number(w, 10) + QLatin1String(" 0x") + QString::number(w, 16) + QLatin1String("\r\n")
               + texts.value(i);
    };
    if (words.isEmpty())
        return QString();
    if (words.size() == 1)
        return line(0);
    // A word beyond the end of the list counts as 0, so short lists pass the test below without a
    // size check.
    auto word = [&](int i) { return words.value(i, 0); };
    // The two lowest bits of the second word do not count as errors. With {0, 3} everything is
    // quiet and only the first word, 0, is shown; with {0, 6} bit 2 remains after masking and the
    // entry "EXT2:6 0x6" appears.
    bool quiet = word(0) == 0 && (word(1) & ~3) == 0;
    for (int i = 2; i < 8; ++i)
        quiet = quiet && word(i) == 0;
    if (quiet)
        return line(0);
    QString text;
    for (int i = 0; i < words.size(); ++i) {
        // The second word needs the same mask as above, or its two ignored bits would produce an
        // entry as soon as another word is set. The entry itself prints the unmasked word.
        const bool shown = i == 1 ? (words.at(1) & ~3) != 0 : words.at(i) != 0;
        if (shown)
            text += QLatin1String("EXT") + QString::number(i + 1) + QLatin1Char(':') + line(i);
    }
    return text;
}

void Info::show_error_code(DevItemManager& entry)
{
    // Words and descriptions are copied under one lock, because error_text() pairs them by index.
    QVector<int> words;
    QVector<QString> texts;
    {
        auto& info = entry.thread->info_data;
        QReadLocker locker(&info.error_code_lock);
        words = info.error_words;
        texts = info.error_texts;
    }
    // The comparison below ignores differences in white space: the text field hands back its line
    // breaks as "\n" where this text has "\r\n", so a direct comparison would find a change each
    // time.
    const QString text = error_text(words, texts);
    // Rewriting an unchanged text would drop the user's selection in it.
    if (text.simplified() != ui->error_code->toPlainText().simplified())
        ui->error_code->setPlainText(text);
}

void Info::show_comm_config(DevItemManager& entry)
{
    auto& info = entry.thread->info_data;
    {
        QReadLocker locker(&info.comm_config_lock);
        ui->ip->setText(info.static_IP);
        // set_network() recognises "enabled" by comparing with this same translated text, so both
        // places must use the identical source string.
        ui->dhcp->setCurrentText(info.DHCP_enable ? tr("开启 ENABLE") : tr("关闭 DISABLE"));
    }
    ui->PCBA_sn->setText(info.PCBA_sn.get());
    ui->gearbox_sn->setText(info.gearbox_sn.get());
    {
        QReadLocker locker(&info.comm_config_lock);
        ui->subnet->setText(info.subnet_mask);
        ui->gateway->setText(info.gateway);
        ui->dns1->setText(info.dns_1);
        ui->dns2->setText(info.dns_2);
    }
    ui->ORX_sn->setText(info.sn.get());
    ui->uid->setText(info.uid.get());
}

// Shows the configuration as reported, in the read-only labels. Codes are turned into names here;
// the fields for new values are not touched, so a reply does not overwrite what the user is
// preparing.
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
    QByteArray image;
    {
        auto& info = entry.thread->info_data;
        QReadLocker locker(&info.config_image_lock);
        // Read from the thread's data again rather than handed over by the caller, so this summary
        // depends only on the entry it is given.
        image = info.config_image;
    }
    // The summary reads words up to 148; the transport only keeps whole,
    // sealed images, but nothing here may read past a short one.
    if (image.size() < ActuatorProtocol::config_image_size) {
        qDebug() << "Info: configuration image of" << entry.ip_str << "has" << image.size() << "bytes, not shown";
        return;
    }
    // Connects a label with a word of the image. divider marks words that hold whole numbers; the
    // rest are floats.
    struct word_t
    {
        QLabel* label;
        int word;
        bool divider;
    };
    // The direction is a signed code shown by name, so it cannot go through the table below.
    ui->dirction->setText(
        ActuatorProtocol::find_V3_config::get_string(QStringLiteral("Dirction"), qint32(image_word(image, 1))));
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
    // The type has to be chosen word by word, since nothing in the image tells it: an integer word
    // of 20 read as a float would show as about 2.8e-44.
    for (word_t const& w : words)
        w.label->setText(w.divider ? QString::number(image_word(image, w.word)) : number(image_float(image, w.word)));
}

// ------------------------------------------------------- reading and writing

DevItemManager* Info::selected_or_warn()
{
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    if (entry == nullptr)
        warn(tr("当前未选择设备"));
    return entry;
}

void Info::warn(QString const& body)
{
    // Without a notification manager messages are dropped silently; no caller may rely on the user
    // having seen one.
    if (notify_manager != nullptr)
        notify_manager->notify(tr("警告"), body, QVariantMap());
}

void Info::done(QString const& ip, QString const& body)
{
    // The actuator's address serves as the title, so that confirmations from several actuators can
    // be told apart.
    if (notify_manager != nullptr)
        notify_manager->notify(ip, body, notify_data != nullptr ? *notify_data : QVariantMap());
}

namespace {
void hold_back(DevItemManager& entry)
{
    // Called after a request has been emitted, to pass the hold-back time for writes to the
    // actuator's thread. An entry without a thread has nothing to hold back.
    if (entry.thread != nullptr)
        entry.thread->set_wait_mtime(Info::write_hold_back_ms);
}
} // namespace

void Info::reboot()
{
    if (DevItemManager* entry = selected_or_warn())
        emit entry->tx_signal(QStringLiteral("reboot_comm"));
}

void Info::get_flags()
{
    if (DevItemManager* entry = selected_or_warn())
        emit entry->tx_signal(QStringLiteral("get_flag_of_operation"));
}

void Info::set_flags()
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    // Cleared boxes are no reading: written, they would switch off what the
    // actuator has on.
    if (flags_read_ip != entry->ip_str) {
        warn(tr("标识尚未获取，未设置"));
        return;
    }
    ActuatorProtocol::ActuatorTxData data;
    // Each flag is sent as 1 or 0. The request carries all three at once, so even a single change
    // needs the other two boxes to be read first.
    data.flag_do_use_store_motor_param = ui->use_cfg_flg->isChecked() ? 1 : 0;
    data.flag_do_use_store_pid_param = ui->use_pid_flg->isChecked() ? 1 : 0;
    data.flag_actuator_double_encoder_enable = ui->use_double_encoder_flg->isChecked() ? 1 : 0;
    emit entry->tx_data_signal(QStringLiteral("set_flag_of_operation"), data);
    hold_back(*entry);
}

void Info::set_abs_zero()
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    // The register protocol has no zeroing request of its own name here; the action is sent as a
    // value of its control word.
    if (ActuatorGeneration::register_protocol(entry->protocol_version)) {
        ActuatorProtocol::ActuatorTxData data;
        data.rmaio_ctrl_word = 0x104F;
        emit entry->tx_data_signal(QStringLiteral("rmaio_set_ctrl_word"), data);
    } else {
        emit entry->tx_signal(QStringLiteral("set_abs_zero"));
    }
    hold_back(*entry);
}

void Info::get_pid()
{
    if (DevItemManager* entry = selected_or_warn())
        emit entry->tx_signal(QStringLiteral("get_pid_param"));
}

void Info::set_pid()
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    // The checks below stop at the first bad text, so this may be half filled when one fails; it
    // is local and discarded then.
    ActuatorProtocol::ActuatorTxData data;
    // A gain that is not a number would reach the actuator as 0 and stop its
    // control loop; nothing is sent until every gain is one.
    const bool ok = parse_float(ui->p_kp->text(), data.control_position_kp)
                    && parse_float(ui->v_kp->text(), data.control_velocity_kp)
                    && parse_float(ui->v_ki->text(), data.control_velocity_ki)
                    && parse_float(ui->pd_kp->text(), data.control_PD_kp)
                    && parse_float(ui->pd_kd->text(), data.control_PD_kd);
    if (!ok) {
        warn(tr("pid参数不是数字，未设置"));
        return;
    }
    emit entry->tx_data_signal(QStringLiteral("set_pid_param"), data);
    hold_back(*entry);
}

void Info::get_network()
{
    if (DevItemManager* entry = selected_or_warn())
        emit entry->tx_signal(QStringLiteral("get_comm_config"));
}

bool Info::is_ipv4_text(QString const& text)
{
    // Compiled once and reused. At most three digits per part keep toInt() from overflowing, and
    // both anchors reject surrounding spaces or trailing text.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i) {
        // The pattern alone would let 256 to 999 through. Leading zeros are accepted, so "007"
        // counts as 7.
        if (match.captured(i).toInt() > 255)
            return false;
    }
    return true;
}

// Sends addresses, DHCP and, where allowed, serial numbers as one request. Every check comes
// before the emit, so a refusal leaves the actuator's settings as they were.
void Info::set_network()
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    ActuatorProtocol::ActuatorTxData data;
    data.static_IP = ui->ip->text();
    // Any other text, the blank one included, reads as "off" here; the test for a blank choice
    // below is what keeps an unset box from being sent as that.
    data.DHCP_enable = ui->dhcp->currentText() == tr("开启 ENABLE");
    data.subnet_mask = ui->subnet->text();
    data.gateway = ui->gateway->text();
    data.dns_1 = ui->dns1->text();
    data.dns_2 = ui->dns2->text();
    // An actuator given an empty or broken address, or DHCP by default, may
    // never be found again; such a write is refused as a whole.
    for (QString const& address : {data.static_IP, data.subnet_mask, data.gateway, data.dns_1, data.dns_2}) {
        if (!is_ipv4_text(address)) {
            warn(tr("网络地址格式错误，未设置"));
            return;
        }
    }
    if (ui->dhcp->currentText().isEmpty()) {
        warn(tr("请选择DHCP，未设置"));
        return;
    }

    if (SettingsFlags::open_set_sn) {
        // One row per serial number: the field on the page, the name of its rule, the member of
        // the request to fill, the last value read from the actuator, and the message for a
        // failure.
        struct serial_t
        {
            QLineEdit* edit;
            QString rule;
            QString* field;
            ActuatorThread::ActuatorInfoData::Str_Mutex* stored;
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
            // A rule that is missing gives 0. Then only an empty text has the right length, and
            // the test for empty serial numbers after the loop refuses it.
            const int digits = ActuatorProtocol::sn_check_condition_json.get()
                                   .value(serial.rule)
                                   .toObject()
                                   .value(QStringLiteral("Digits"))
                                   .toInt();
            // Only the length is compared. A wrong length does not stop the write: the field is
            // marked, the user is told, and the value last read is sent in its place.
            const QString text = serial.edit->text();
            if (text.size() == digits) {
                serial.edit->setStyleSheet(sn_normal_style);
                *serial.field = text;
            } else {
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
    emit entry->tx_data_signal(QStringLiteral("set_comm_config"), data);
    hold_back(*entry);
}

void Info::get_cfg()
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    // Both requests come back under their own name, which decides in update_info_slot() whether
    // the summary of the third generation or the named fields are filled.
    emit entry->tx_signal(ActuatorGeneration::register_protocol(entry->protocol_version)
                              ? QStringLiteral("rmaio_get_ctrl_config")
                              : QStringLiteral("get_ctrl_config"));
}

void Info::set_cfg()
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    if (ActuatorGeneration::register_protocol(entry->protocol_version)) {
        set_cfg_v3(*entry);
        return;
    }
    // Held back only if something was really sent; set_cfg_v2() returns false after a refusal.
    if (set_cfg_v2(*entry))
        hold_back(*entry);
}

// Writes a whole preset file chosen by type and sub-version. A blank or unknown choice leads
// through empty objects to an empty name, which counts as "file not found".
void Info::set_cfg_v3(DevItemManager& entry)
{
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
    const bool plain = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
                       && name != QLatin1String("..") && name != QLatin1String(".");
    // The path is relative to the working directory of the process. For a refused name it is only
    // the folder, and the test below skips opening it.
    QFile file(QStringLiteral("./v3_config/") + (plain ? name : QString()));
    if (!plain || !file.open(QIODevice::ReadOnly)) {
        warn(tr("配置文件找不到"));
        return;
    }
    // Asking for one byte more than expected reveals a file that is too long without reading all
    // of it: it yields preset_size + 1 bytes, a short one fewer than preset_size.
    const QByteArray image = file.read(preset_size + 1);
    file.close();
    if (image.size() != preset_size) {
        warn(tr("配置文件大小错误，未设置"));
        return;
    }
    ActuatorProtocol::ActuatorTxData data;
    data.config_image = image;
    emit entry.tx_data_signal(QStringLiteral("rmaio_set_ctrl_config"), data);
}

// Builds the named configuration from the page and returns whether it was sent. A blank field
// keeps the actuator's stored value; for example, choosing only a direction after a read sends the
// new direction with all other values as reported.
bool Info::set_cfg_v2(DevItemManager& entry)
{
    ActuatorThread::ActuatorInfoData* info = entry.thread != nullptr ? &entry.thread->info_data : nullptr;
    // "Keep the actuator's value" means the last value it reported; before
    // the first report there is none, and 0 must not stand in for it.
    const bool have_stored = info != nullptr && ctrl_config_read.contains(entry.ip_str);
    // The helpers below only raise these flags and return a placeholder, so all fields are looked
    // at before the decision. Nothing is sent while either flag is set, so no placeholder reaches
    // the actuator.
    bool refused = false;
    bool unread = false;

    // stored may be null, but it is used only when have_stored is true, which implies that the
    // thread and its data exist. The other three helpers rely on the same rule.
    auto text_field = [&](QComboBox* combo, ActuatorThread::ActuatorInfoData::Str_Mutex* stored) {
        if (!combo->currentText().isEmpty())
            return combo->currentText();
        if (!have_stored) {
            unread = true;
            return QString();
        }
        return stored->get();
    };
    auto enum_field = [&](QComboBox* combo, QJsonObject const& catalogue,
                          ActuatorThread::ActuatorInfoData::Int_Mutex* stored) -> int32_t {
        const QString name = combo->currentText();
        if (name.isEmpty()) {
            if (!have_stored) {
                unread = true;
                return 0;
            }
            return stored->get();
        }
        const QJsonValue value = catalogue.value(name);
        // JSON numbers are doubles, so a fraction is cut off before the range test: 3.7 counts as
        // 3.
        const double number = std::trunc(value.toDouble());
        // Codes are 32-bit words: a catalogue may write one as signed or as
        // unsigned; anything else is no code at all.
        if (!value.isDouble() || !(number >= -2147483648.0 && number <= 4294967295.0)) {
            refused = true;
            return 0;
        }
        // Codes in the upper unsigned half keep their bit pattern: 4294967295 becomes -1. Going
        // through uint32_t is needed because converting such a double straight to int32_t is
        // undefined.
        if (number > 2147483647.0)
            return static_cast<int32_t>(static_cast<uint32_t>(number));
        return static_cast<int32_t>(number);
    };
    auto float_field = [&](QLineEdit* edit, ActuatorThread::ActuatorInfoData::Float_Mutex* stored) -> float {
        if (is_blank(edit->text())) {
            if (!have_stored) {
                unread = true;
                return 0.0f;
            }
            return stored->get();
        }
        // Stays 0 if the text is no number; refused is set in that case and the request is
        // dropped.
        float value = 0.0f;
        if (!parse_float(edit->text(), value))
            refused = true;
        return value;
    };
    auto int_field = [&](QLineEdit* edit, ActuatorThread::ActuatorInfoData::Int_Mutex* stored) -> int32_t {
        if (is_blank(edit->text())) {
            if (!have_stored) {
                unread = true;
                return 0;
            }
            return stored->get();
        }
        bool ok = false;
        // Whole decimal numbers only: "1.5" or a value beyond the int range clears ok and refuses
        // the write.
        const int value = edit->text().trimmed().toInt(&ok, 10);
        if (!ok)
            refused = true;
        return value;
    };

    // The conditional expressions pass the address of the stored value, not the value, so nothing
    // is read from the thread's data unless a field is blank.
    ActuatorProtocol::ActuatorTxData data;
    data.actuator_type = text_field(ui->a_type, info ? &info->actuator_type : nullptr);
    data.sub_version = text_field(ui->sub_version, info ? &info->sub_version : nullptr);
    data.actuator_direction = enum_field(ui->set_a_direction, ActuatorProtocol::actuator_direction_json.get(),
                                         info ? &info->actuator_direction : nullptr);
    data.actuator_reduction_ratio =
        float_field(ui->set_a_reduction_ratio, info ? &info->actuator_reduction_ratio : nullptr);
    data.motor_type =
        enum_field(ui->set_m_type, ActuatorProtocol::motor_type_json.get(), info ? &info->motor_type : nullptr);
    data.motor_hardware_type = enum_field(ui->set_m_hardware_type, ActuatorProtocol::motor_hardware_type_json.get(),
                                          info ? &info->motor_hardware_type : nullptr);
    data.motor_direction = enum_field(ui->set_m_direction, ActuatorProtocol::motor_direction_json.get(),
                                      info ? &info->motor_direction : nullptr);
    data.motor_max_speed = float_field(ui->set_m_max_speed, info ? &info->motor_max_speed : nullptr);
    data.motor_max_acceleration = float_field(ui->set_m_max_acc, info ? &info->motor_max_acceleration : nullptr);
    data.motor_max_current = float_field(ui->set_m_max_current, info ? &info->motor_max_current : nullptr);
    data.actuator_comm_hardware_type =
        enum_field(ui->set_a_hardware_type, ActuatorProtocol::actuator_comm_hardware_type_json.get(),
                   info ? &info->actuator_comm_hardware_type : nullptr);
    data.actuator_double_encoder_enable =
        int_field(ui->set_a_cfg_abs_flag, info ? &info->actuator_double_encoder_enable : nullptr);

    // Tested before unread, so if both apply the user hears about the wrong entry first.
    if (refused) {
        warn(tr("控制参数不是数字，未设置"));
        return false;
    }
    if (unread) {
        warn(tr("控制参数尚未获取，未设置"));
        return false;
    }
    emit entry.tx_data_signal(QStringLiteral("set_ctrl_config"), data);
    return true;
}

// ------------------------------------------------------------- upgrades

void Info::upgrade_button(UpgradeConfirmation::OtaType kind)
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    // The dialog answers later, when another row may be current. Remembering the address ties the
    // answer to the actuator whose versions the dialog shows.
    upgrade_target_ip = entry->ip_str;
    // The thread's versions are refreshed by polling; those of the entry serve only when there is
    // no thread.
    const QString drv = entry->thread != nullptr ? entry->thread->info_data.driver_version.get() : entry->driver_version;
    const QString comm =
        entry->thread != nullptr ? entry->thread->info_data.firmware_version.get() : entry->firmware_version;
    upgrade_dialog.start(comm, drv, kind, QString(), QString());
}

void Info::custom_upgrade_button(bool driver_row)
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    upgrade_target_ip = entry->ip_str;
    const QString drv = entry->thread != nullptr ? entry->thread->info_data.driver_version.get() : entry->driver_version;
    const QString comm =
        entry->thread != nullptr ? entry->thread->info_data.firmware_version.get() : entry->firmware_version;
    // Some generations need both versions in a custom upgrade, whichever row's button was pressed.
    // The row then only decides whose check box tells lists from free text, and a click on either
    // box sets both.
    if (ActuatorGeneration::custom_upgrade_names_both(entry->protocol_version)) {
        const bool lists = driver_row ? ui->drv_combobox_choose->isChecked() : ui->comm_combobox_choose->isChecked();
        const QString custom_comm = lists ? ui->comm_combobox_edit->currentText() : ui->comm_custom_edit->text();
        const QString custom_drv = lists ? ui->drv_combobox_edit->currentText() : ui->drv_custom_edit->text();
        upgrade_dialog.start(comm, drv, UpgradeConfirmation::OtaCustom, custom_comm, custom_drv);
        return;
    }
    QString version;
    if (driver_row)
        version = ui->drv_combobox_choose->isChecked() ? ui->drv_combobox_edit->currentText() : ui->drv_custom_edit->text();
    else
        version =
            ui->comm_combobox_choose->isChecked() ? ui->comm_combobox_edit->currentText() : ui->comm_custom_edit->text();
    // Only one version applies here, the one of the pressed row, so the same text is passed in
    // both places.
    upgrade_dialog.start(comm, drv, UpgradeConfirmation::OtaSingleCustom, version, version);
}

void Info::upgrade_confirmed(bool driver, UpgradeConfirmation::OtaType kind, QString const& version)
{
    // Looked up again by address: the actuator may have left the registry while the dialog was
    // open, in which case nothing is sent.
    DevItemManager* entry =
        upgrade_target_ip.isEmpty() ? nullptr : dev_list_manager.get_dev_manager(QHostAddress(upgrade_target_ip));
    if (entry == nullptr) {
        warn(tr("当前未选择设备"));
        return;
    }
    const bool custom = !ActuatorGeneration::release_channel(kind);
    // A custom version names the image the actuator fetches; an empty or
    // malformed one must not even disable it.
    if (custom && !UpgradeConfirmation::is_dotted_version(version)) {
        warn(tr("版本号格式错误，未升级"));
        return;
    }
    // Checked here once more, right before sending, against the entry just looked up and not
    // against what was true when the dialog opened.
    if (!UpgradeConfirmation::fits_actuator(entry->protocol_version, kind, version)) {
        warn(tr("固件与执行器代别不符，未升级：%1").arg(entry->ip_str));
        return;
    }
    // The order counts: the actuator is disabled first, then its thread is held back, and the
    // upgrade request goes last. All refusals lie above this point, so a rejected upgrade does not
    // disable anything.
    const ActuatorGeneration::request_t off = ActuatorGeneration::enable_request(entry->protocol_version, false);
    emit entry->tx_data_signal(off.name, off.data);
    if (SettingsFlags::open_fast && entry->thread != nullptr)
        ota_with_fast_port(entry->thread);

    // The request name depends on generation, side and channel. A release channel needs nothing
    // more; a custom upgrade also has to carry the version, so it goes out with data.
    const QString name = ActuatorGeneration::upgrade_request(entry->protocol_version, driver, kind);
    if (!custom) {
        emit entry->tx_signal(name);
        return;
    }
    ActuatorProtocol::ActuatorTxData request;
    request.ota_version = version;
    emit entry->tx_data_signal(name, request);
}

void Info::ota_with_fast_port(ActuatorThread* thread)
{
    if (thread == nullptr)
        return;
    // Applied on each upgrade, even when the box already exists or is still open, because the
    // hold-back belongs to this thread and the box to the whole process.
    thread->set_wait_mtime(ota_hold_back_ms);
    QMessageBox*& box = fast_port_box();
    // Later upgrades show the same box again instead of stacking one window per actuator. It has
    // no parent, so it does not disappear with the page that created it.
    if (box == nullptr) {
        box = new QMessageBox();
        box->setIcon(QMessageBox::Warning);
        box->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        box->setWindowTitle(tr("警告"));
        box->setText(tr("当前控制接口为fast接口，OTA升级已开始，为防止干扰OTA，当前fast接口将不会再对此执行器发送指令。清除设备并重新搜索后fast接口才会恢复并开始向此执行器发送指令"));
    }
    // Must not block: the caller sends the upgrade request after this returns, and a modal exec()
    // would delay it until the user closed the box.
    box->setModal(false);
    box->show();
}

QMessageBox* Info::fast_port_warning()
{
    // Gives other code the shared box without creating it, so callers have to expect null before
    // the first upgrade with the fast port.
    return fast_port_box();
}
