#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "upgrade/upgrade_confirmation.h"
#include "widgets/page_widget.h"

class DevItemManager;
class DevListManager;
class NotifyManager;
class QCheckBox;
class QPushButton;
class QResizeEvent;
class RobotCheck;
class Ui_Connect;

// The series page: batch commands over the ticked actuators of a whole
// robot's layout, version verification, firmware upgrade, device-data
// export and the door to the robot self-check. One file per concern:
// series_page_form.cpp (the form, its layouts and the ticked boxes),
// series_page_commands.cpp (enable, disable, velocity),
// series_page_versions.cpp (the version edits and their verification),
// series_page_upgrade.cpp and series_page_export.cpp.
class SeriesPage : public PageWidget
{
    Q_OBJECT

public:
    SeriesPage(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent);
    ~SeriesPage() override;

    // The page's own firmware-upgrade confirmation dialog (a top-level,
    // application-modal window).
    UpgradeConfirmation upgrade_dialog;
    NotifyManager* notify_manager = nullptr; // not owned
    Ui_Connect* ui = nullptr;

    // Group slots of the layout on screen; see init_qcheckbox_vector.
    std::array<std::vector<QCheckBox*>, 8> slot_checkboxes;
    std::vector<std::vector<QCheckBox*>> checkbox_groups;
    QVector<QString> upgrade_request_names;
    DevListManager& dev_list_manager;
    QTimer verify_timer;
    QTimer export_timer;
    // Paces the export's requests (see export_request_slot); idle once the
    // last of them is out.
    QTimer export_pacing;
    QString export_file_name;
    int layout_index = 0;
    RobotCheck* robot_check_window = nullptr;

    void init_qcheckbox_vector();
    void setCheckeds(QCheckBox* box, std::vector<QCheckBox*> boxes);
    void setCheckeds(QCheckBox* box, std::vector<std::vector<QCheckBox*>> groups);
    void init_combobox_edit();
    void connect_tx_signal(QPushButton* button, QString& method);

    // What the confirmation dialog's comm_upgrade / drv_upgrade signals run.
    void comm_upgrade_slot(int ota_type, QString const& version);
    void drv_upgrade_slot(int ota_type, QString const& version);

    // The address boxes whose versions the last upgrade button collected;
    // a confirmed upgrade goes to these, not to what is ticked meanwhile.
    QVector<QString> upgrade_ips;

    // Where a save dialog is asked for the export file; the real dialog by
    // default, replaced by tests.
    static inline std::function<QString(QWidget*, QString const&, QString const&, QString const&)> save_file_seam;
    // Where the export asks before replacing a file under the name it gives
    // the chosen one (".csv" added); may_replace_file by default.
    static inline std::function<bool(QWidget*, QString const&)> replace_file_seam;
    // Where an upgrade button hands its collected versions and kind on;
    // the embedded confirmation dialog's start by default.
    std::function<void(QVector<QString> const&, QVector<QString> const&, int, QString const&, QString const&)>
        start_upgrade_seam;

public slots:
    void redraw_ui_slots();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void enable_slot(bool enable);
    // Every joint the tool told to move is stopped, and the self-check
    // wizard shown.
    void open_robot_check();
    void set_velocity_slot();
    void verify_request_slot();
    void verify_evaluate_slot();
    void upgrade_button_slot(QString const& method);
    void upgrade(bool driver, int ota_type, QString const& version);
    void export_request_slot();
    void export_next_request();
    void export_write_slot();
    void choice_slot(bool checked);
    void resize_pages();
    // As many address columns (8, 4 or 2) as the shown layout's groups have
    // room for whole.
    void regrid_addresses();

    // The ticked address boxes of the layout on screen, in walk order, one
    // per address: a layout may list an address twice, the actuator still
    // gets one command.
    QVector<QCheckBox*> ticked_boxes() const;
    QVector<QCheckBox*> all_address_boxes() const;
    void targets(QString& comm, QString& drv) const;
    void warn_missing(QString const& ip);
    // One warning naming the actuators left out of an upgrade because the
    // firmware is of another generation.
    void warn_other_generation(QStringList const& ips);

    QElapsedTimer& clock;
    // Replies seen since the export's requests, per address: which of the
    // three answered (1 comm config, 2 flags, 4 ctrl config).
    QHash<QString, int> export_answers;
    QList<QMetaObject::Connection> export_connections;
    // The export's requests still to send, in order; an entry the registry
    // let go of meanwhile is skipped.
    struct export_request_t
    {
        QPointer<DevItemManager> entry;
        QString name;
    };
    QList<export_request_t> export_requests;
    // Numbers the export's requests: a request's pause begins when its
    // thread says it has handed it on, and such a word about an earlier
    // request (one that came after the wait for it had ended) starts none.
    quint64 export_sent = 0;
    // Alive as long as the page: a word coming back from an actuator's
    // thread finds the page by it only while the page is there.
    std::shared_ptr<int> const export_alive = std::make_shared<int>(0);
    // How long the export waits for a thread to hand a request on before it
    // goes on without that word (a thread that ended meanwhile never says).
    static constexpr int export_hand_on_wait_ms = 2000;
    // Actuators that answered the verification's request, and the
    // connections that listen for those answers.
    QSet<QString> verify_answers;
    QList<QMetaObject::Connection> verify_connections;
};
