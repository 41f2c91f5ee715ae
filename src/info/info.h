#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVector>

#include <memory>

#include "link/awaited_replies.h"
#include "protocol/actuator_protocol.h"
#include "upgrade/upgrade_confirmation.h"
#include "widgets/page_widget.h"

class ActuatorThread;
class DevItemManager;
class DevListManager;
class DetailedConfig;
class LogView;
class NotifyManager;
class QLabel;
class QLineEdit;
class QMessageBox;
class QResizeEvent;
class Ui_Info;

// The device-information page: identity, versions, network settings, serial
// numbers, operation flags, PID gains, control configuration, live state,
// error words and log of the actuator selected in the device list, with the
// buttons that read and write them, reboot and zero the actuator and upgrade
// its firmware. Its definitions live in one file per concern: the form and
// its connections (info_form.cpp), the timers' requests and the selection
// (info_polling.cpp), the type and sub-version choice (info_types.cpp), the
// panels of each generation and their layout (info_panels.cpp), what the
// replies show (info_replies.cpp), the read and write buttons
// (info_commands.cpp) and the firmware upgrades (info_upgrade.cpp).
class Info : public PageWidget
{
    Q_OBJECT

public:
    // A page without devices (tests of the transport that only need a
    // receiver for the actuator threads' events): it owns an empty registry.
    explicit Info(QWidget* parent = nullptr);
    Info(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent);
    ~Info() override;

    // Ends the event loop with the restart code; start-up then starts a
    // fresh copy of the tool.
    static void restart();

    static constexpr int poll_interval_ms = 150;
    static constexpr int fetch_interval_ms = 250;
    // Live values are shown at most this often per event name.
    static constexpr long long live_refresh_ns = 100000000LL;
    // A third-generation preset is one whole configuration image.
    static constexpr int preset_size = 4096;
    // The live values grey out while the selected actuator's newest
    // measured sample is older than this.
    static constexpr long long stale_after_ns = 1000000000LL;
    // The widest live value a box must show whole (the page's column is
    // narrow: four digits before the point).
    static constexpr char const* widest_live_value = "-1234.56";

    void clear_info();
    // The fields the user had typed into when the language switched: the
    // fetch that fills the page again after the switch leaves them as
    // typed. A read the user asks for, or another selection, fills them.
    QSet<QLineEdit*> kept_through_switch;
    // Shows an actuator's value in an editable field, unless the field is
    // one the user's typing is kept in.
    void fill_edit(QLineEdit* edit, QString const& text);
    void config_show(int protocol_version);
    void init_combobox_edit(int protocol_version);

    // Text of a live value: cut (not rounded) to two decimals, with a leading
    // space when it is not negative so that signs line up.
    static QString live_value_text(float sample);
    // The error box's text for the actuator's error words and their texts.
    static QString error_text(QVector<int> const& words, QVector<QString> const& texts);
    // True for four dot-separated decimal numbers of 0 to 255.
    static bool is_ipv4_text(QString const& text);

    Ui_Info* ui = nullptr;
    NotifyManager* notify_manager = nullptr; // not owned
    UpgradeConfirmation upgrade_dialog;
    // A window of its own, kept for the life of the page.
    std::unique_ptr<DetailedConfig> detailed_config_window;
    QMap<QString, QVariant>* notify_data = nullptr; // not owned

private:
    std::unique_ptr<DevListManager> own_registry; // only for the page without devices
    std::unique_ptr<QElapsedTimer> own_clock;

public:
    DevListManager& dev_list_manager;
    QElapsedTimer& clock;
    QTimer fetch_timer;
    QTimer comm_log_timer;
    int shown_protocol_version = 2;
    QString sn_warning_style;
    QString sn_normal_style;

public slots:
    void update_info_slot(QString const& str, QString const& state, QString const& ip_str);
    void redraw_ui_slots();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Six significant digits: how the page shows a number that came from
    // the type catalogue or from the actuator.
    static QString number(double value);
    void build();
    void poll_step();
    void fetch_step();
    void device_selected();
    // The row now current in the device list: its panels and log, no value
    // of the previous actuator. The selected entry, or null.
    DevItemManager* show_selected_device();
    void current_device_changed();
    void type_chosen(QString const& text);
    void sub_version_chosen(QString const& text);
    void arrange(int width);
    QVector<QLabel*> value_labels() const;
    // Measured values, temperatures and bus voltage.
    QVector<QLabel*> live_labels() const;
    void mark_stale_values(DevItemManager& entry);

    // Write and read handlers.
    DevItemManager* selected_or_warn();
    void warn(QString const& body);
    // Sends a request whose answer the page reports, and notes that it
    // waits for that answer.
    void ask(DevItemManager& entry, QString const& request);
    void ask(DevItemManager& entry, QString const& request, ActuatorProtocol::ActuatorTxData const& data);
    // The toast of a reply, when it answers a request of this page.
    void done(QString const& ip, QString const& reply, QString const& body);
    void done(QString const& ip, QString const& body);
    void reboot();
    void get_flags();
    void set_flags();
    void set_abs_zero();
    void get_pid();
    void set_pid();
    void get_network();
    void set_network();
    void get_cfg();
    void set_cfg();
    bool set_cfg_v2(DevItemManager& entry);
    void set_cfg_v3(DevItemManager& entry);

    // Firmware buttons and the dialog's confirmations.
    void upgrade_button(UpgradeConfirmation::OtaType kind);
    void custom_upgrade_button(bool driver_row);
    void upgrade_confirmed(bool driver, UpgradeConfirmation::OtaType kind, QString const& version);

    void show_live(QString const& str);
    void show_error_code(DevItemManager& entry);
    void show_comm_config(DevItemManager& entry);
    void show_ctrl_config(DevItemManager& entry);
    void show_v3_config(DevItemManager& entry);

    // The requests of this page still waiting for their answers.
    AwaitedReplies awaited;
    // Actuators whose control configuration has been read since they were
    // selected: until then an empty editor has no stored value to keep.
    QSet<QString> ctrl_config_read;
    // The actuator the fetch sequence serves, and the one whose flags the
    // check boxes show (empty while they show no reading).
    QString fetch_ip;
    QString flags_read_ip;
    // The actuator a firmware button was pressed for: the dialog's answer
    // goes to it even if the user selects another one meanwhile.
    QString upgrade_target_ip;

    // The log panel's view (a child of its text browser).
    LogView* log_view = nullptr;
    void show_log_history(ActuatorThread& thread);
};
