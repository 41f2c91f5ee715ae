#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

class ActuatorThread;
class DevItemManager;
class NotifyManager;
class QMessageBox;
class QNetworkReply;
class Ui_UpgradeConfirmation;

// The application-modal window between a firmware-upgrade button and the
// upgrade requests: it fetches the release channels' versions from the cloud
// file server, decides which firmware may go first and, on the user's
// confirmation, tells its owner which firmware to upgrade to which version.
// It never talks to an actuator itself.
class UpgradeConfirmation : public QWidget
{
    Q_OBJECT

public:
    enum OtaType : int {
        OtaFactory = 0,
        OtaTest = 1,
        OtaDevel = 2,
        OtaCloud = 3,
        OtaCustom = 4,
        OtaSingleCustom = 5,
    };
    Q_ENUM(OtaType)

    enum ContentType {
        ContentCloudOnly = 0,
        ContentNotCloud = 1,
        ContentConfirm = 2,
        ContentVersionsDiffer = 3,
        ContentSingleFirmware = 4,
    };
    Q_ENUM(ContentType)

    UpgradeConfirmation(QString name, QWidget* parent);
    ~UpgradeConfirmation() override;

    // Current versions of the actuators about to be upgraded, entry i of
    // both lists belonging to the same actuator.
    void start(QVector<QString> comm_versions, QVector<QString> drv_versions, OtaType ota_type,
               QString custom_comm_version, QString custom_drv_version);
    void start(QString comm_version, QString drv_version, OtaType ota_type, QString custom_comm_version,
               QString custom_drv_version);

    bool parsing_version_json(QByteArray bytes);
    void show_content(ContentType content, bool comm_enabled, bool drv_enabled);

    // Sends a confirmed upgrade to one actuator, as both pages send it: the
    // actuator disabled; once the Disable is seen to have landed, the
    // actuator held back from the fast channel and its generation's request
    // for this firmware and kind (a custom one carrying the version); not
    // seen to land, no request (the registry's upgrade_refused_signal).
    // False, and nothing sent, when the firmware is of the other generation
    // (ActuatorGeneration::takes_firmware); the page names the actuator in
    // its own warning. `asked` learns the request's name just before it
    // goes, for a page that awaits the reply.
    static bool send_upgrade(DevItemManager& entry, bool driver, OtaType kind, QString const& version,
                             std::function<void(QString const&)> const& asked = {});

    // An actuator being upgraded while the fast channel runs must not get
    // set-points from it: holds that actuator back for a year (in practice
    // until the devices are cleared) and shows the one warning box that the
    // information and series pages share. Nothing while the fast channel is
    // not in use.
    static void ota_with_fast_port(ActuatorThread* thread);
    // The shared box, null before the first call (for tests).
    static QMessageBox* fast_port_warning();

    // The texts in the current language, the window titled for the page
    // that owns it.
    void retranslate(QString const& page_name);

    NotifyManager* notify_manager = nullptr; // not owned; set by the main window
    // The page it opens over; not owned.
    QWidget* opener = nullptr;

    QString factory_comm_version;
    QString factory_drv_version;
    QString test_comm_version;
    QString test_drv_version;
    QString devel_comm_version;
    QString devel_drv_version;
    QString other_comm_version;
    QString other_drv_version;

    Ui_UpgradeConfirmation* ui = nullptr;
    QString name;

    OtaType ota_type = OtaFactory;
    QVector<QString> comm_versions;
    QVector<QString> drv_versions;
    QString custom_comm_version;
    QString custom_drv_version;
    QString target_comm_version;
    QString target_drv_version;

    QNetworkAccessManager network_manager;
    QNetworkReply* reply = nullptr;

    // Root of the cloud file server ("http://host[:port]"); by default
    // AppSettings::cloud_server. Tests point it at a loopback server.
    std::function<QString()> cloud_server_seam;

    // The version file is a few hundred bytes; anything far larger is not it
    // and is not held in memory.
    static constexpr qint64 max_reply_bytes = 1 << 20;
    // What the network layer reads ahead of the dialog.
    static constexpr qint64 read_buffer_bytes = 64 * 1024;
    // A server that accepts the request but never answers ends as "no
    // network" instead of leaving the user without any answer.
    int reply_timeout_ms = 15000;

signals:
    void comm_upgrade(UpgradeConfirmation::OtaType ota_type, QString comm_version);
    void drv_upgrade(UpgradeConfirmation::OtaType ota_type, QString drv_version);

private:
    void reply_finished(QNetworkReply* finished);
    // Moves what arrived of the current reply into reply_body; false (and the
    // transfer aborted) once the body is over the cap.
    bool take_in(QNetworkReply* from);
    void decide();
    void drop_pending_reply();
    void warn(QString const& body);
    QString cloud_server() const;

    bool reply_too_large = false;
    QByteArray reply_body;
};
