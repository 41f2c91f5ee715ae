/*
 * Asks the user to confirm a firmware upgrade after fetching the available versions from the cloud
 * file server. start sends the request, take_in collects the body under a size cap, reply_finished
 * has it parsed into the target versions, and decide compares these with the installed versions to
 * choose what show_content displays. The confirm buttons then emit the upgrade signals. The member
 * reply marks the one request whose answer counts; signals from other replies are ignored, so a
 * new start replaces a pending one.
 */
#include "upgrade/upgrade_confirmation.h"

#include "ui_upgrade_confirmation.h"
#include "protocol/actuator_generation.h"
#include "protocol/actuator_protocol.h"
#include "settings/app_settings.h"
#include "widgets/window_placement.h"
#include "widgets/notify_manager.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>

namespace {

bool at_least(QString const& version, QString const& threshold)
{
    return ActuatorProtocol::compare_version(version, threshold) >= 0;
}

int comm_generation(QString const& version)
{
    if (at_least(version, QStringLiteral("3.0.0.0")))
        return 3;
    if (at_least(version, QStringLiteral("0.3.0.0")))
        return 2;
    return 1;
}

int drv_generation(QString const& version)
{
    if (at_least(version, QStringLiteral("3.0.0.0")))
        return 3;
    if (at_least(version, QStringLiteral("0.2.0.0")))
        return 2;
    return 1;
}

// Older communication firmware only takes the cloud upgrade.
const QString cloud_only_below = QStringLiteral("0.2.15.5");

// A missing or wrongly typed level turns into an empty object or string on the way down, so an
// absent entry gives an empty version instead of a failure.
QString version_of(QJsonObject const& root, char const* entry, char const* firmware)
{
    return root.value(QLatin1String(entry))
        .toObject()
        .value(QLatin1String(firmware))
        .toObject()
        .value(QStringLiteral("version"))
        .toString();
}

} // namespace

UpgradeConfirmation::UpgradeConfirmation(QString name, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_UpgradeConfirmation)
    , name(std::move(name))
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);

    // The version sent is the label's text, which show_content fills with the target, so the user
    // confirms exactly the number on display.
    connect(ui->pushButton_upgrade_comm, &QPushButton::clicked, this, [this] {
        emit comm_upgrade(ota_type, ui->label_comm_Version->text());
        hide();
        qDebug() << "pushButton_upgrade_comm";
    });
    connect(ui->pushButton_upgrade_drv, &QPushButton::clicked, this, [this] {
        emit drv_upgrade(ota_type, ui->label_drv_Version->text());
        hide();
        qDebug() << "pushButton_upgrade_drv";
    });
    // The manager reports each of its replies here, aborted ones included, which is why
    // reply_finished has to compare the reply with the current one.
    connect(&network_manager, &QNetworkAccessManager::finished, this,
            [this](QNetworkReply* finished) { reply_finished(finished); });
}

UpgradeConfirmation::~UpgradeConfirmation()
{
    // The manager goes after the form; its replies must not call back into
    // a half-destroyed window.
    network_manager.disconnect(this);
    drop_pending_reply();
    delete ui;
}

// A function set in cloud_server_seam takes precedence over the setting. It is asked at each
// start, so a changed address holds from the next request.
QString UpgradeConfirmation::cloud_server() const
{
    return cloud_server_seam ? cloud_server_seam() : AppSettings::cloud_server;
}

// The title is put together from name in show_content, so a new page name appears in it only when
// the content is next set.
void UpgradeConfirmation::retranslate(QString const& page_name)
{
    ui->retranslateUi(this);
    name = page_name;
}

void UpgradeConfirmation::warn(QString const& body)
{
    if (notify_manager)
        notify_manager->notify(tr("警告"), body, QVariantMap());
    else
        qDebug() << "UpgradeConfirmation:" << body;
}

void UpgradeConfirmation::drop_pending_reply()
{
    // Forget the request before aborting it: abort reports the reply as
    // finished at once, and that report must not count as this start's.
    QNetworkReply* old = reply;
    reply = nullptr;
    reply_body = QByteArray();
    if (old) {
        // Cuts the reply's own readyRead. The manager's finished signal still arrives during
        // abort(), finds reply already null in reply_finished and only releases the object; a
        // repeated deleteLater() is harmless.
        old->disconnect(this);
        if (!old->isFinished())
            old->abort();
        old->deleteLater();
    }
}

// The window does not appear here but once the answer has been judged. Custom targets wait for the
// cloud file too, so they also need a configured server. A start that is refused below has already
// dropped the earlier request, so no older answer can open the window after the warning.
void UpgradeConfirmation::start(QVector<QString> comm_versions, QVector<QString> drv_versions, OtaType ota_type,
                                QString custom_comm_version, QString custom_drv_version)
{
    this->ota_type = ota_type;
    this->custom_comm_version = std::move(custom_comm_version);
    this->custom_drv_version = std::move(custom_drv_version);
    this->comm_versions = std::move(comm_versions);
    this->drv_versions = std::move(drv_versions);

    // Only the latest start gets an answer.
    drop_pending_reply();

    // A custom target is sent to the actuators as typed: refuse anything but
    // dotted numbers before the user can confirm it. Of the two custom
    // versions only the confirmed one is sent, so one firmware may be
    // upgraded alone; the other's confirm button stays off (decide).
    bool const custom_bad = (ota_type == OtaCustom && !ActuatorGeneration::is_dotted_version(this->custom_comm_version)
                             && !ActuatorGeneration::is_dotted_version(this->custom_drv_version))
                            || (ota_type == OtaSingleCustom
                                && !ActuatorGeneration::is_dotted_version(this->custom_drv_version));
    if (custom_bad) {
        qDebug() << "custom version refused:" << this->custom_comm_version << this->custom_drv_version;
        warn(tr("自定义版本号无效"));
        return;
    }

    const QString server = cloud_server();
    if (server.isEmpty()) {
        warn(tr("未配置文件服务器"));
        return;
    }

    QNetworkRequest request(QUrl(server + QStringLiteral("/ota_config.json")));
    // A stalled transfer is aborted and reaches reply_finished as an error, so it ends in the same
    // warning as a missing network.
    request.setTransferTimeout(reply_timeout_ms);
    // Left alone, Qt asks for gzip and inflates each piece before it can be
    // counted, past the cap; asked for plain bytes, it inflates nothing.
    request.setRawHeader("Accept-Encoding", "identity");
    // Must be reset before the new request: while it is set, take_in refuses all data.
    reply_too_large = false;
    reply_body.clear();
    reply = network_manager.get(request);
    // The answer is taken in as it arrives and the reply's own buffer kept
    // small, so a body without end holds back the transfer at the cap
    // instead of being read at full speed until it is noticed.
    reply->setReadBufferSize(read_buffer_bytes);
    // The lambda keeps this request's pointer instead of reading the member later, so take_in can
    // tell a superseded reply from the current one.
    QNetworkReply* sent = reply;
    connect(sent, &QNetworkReply::readyRead, this, [this, sent] { take_in(sent); });
}

bool UpgradeConfirmation::take_in(QNetworkReply* from)
{
    if (from != reply || reply_too_large)
        return !reply_too_large;
    // Reads at most one byte past the cap, enough to detect an excess without storing it. With a
    // cap of 100 and 90 bytes held, up to 11 are read, and a total of 101 trips the check. The
    // body held here never exceeds the cap, so the length asked for is at least 1.
    reply_body.append(from->read(max_reply_bytes + 1 - reply_body.size()));
    if (reply_body.size() <= max_reply_bytes)
        return true;
    // Set before abort(), which reports the reply as finished at once: reply_finished then runs
    // inside this call and must find the flag to tell an oversized body from a network error. When
    // reply_finished itself is the caller, the reply is already finished and is not aborted again.
    reply_too_large = true;
    reply_body.clear();
    reply_body.squeeze();
    if (!from->isFinished())
        from->abort();
    return false;
}

// One actuator becomes two lists of one entry. Even an empty version string counts as an actuator,
// so decide does not take its branch for empty lists.
void UpgradeConfirmation::start(QString comm_version, QString drv_version, OtaType ota_type,
                                QString custom_comm_version, QString custom_drv_version)
{
    start(QVector<QString>{std::move(comm_version)}, QVector<QString>{std::move(drv_version)}, ota_type,
          std::move(custom_comm_version), std::move(custom_drv_version));
}

void UpgradeConfirmation::reply_finished(QNetworkReply* finished)
{
    // A reply of an earlier start (aborted, or late) is only released.
    if (finished != reply || reply == nullptr) {
        finished->deleteLater();
        return;
    }
    // Takes in what arrived since the last readyRead. It has to come before reply is cleared,
    // because take_in ignores a reply that is not the current one, and it may itself trip the cap,
    // so the flag is tested only afterwards.
    if (!reply_too_large && finished->error() == QNetworkReply::NoError)
        take_in(finished);
    reply = nullptr;
    // Deletion waits for the event loop, so the error can still be read from finished below.
    finished->deleteLater();
    const QByteArray body = std::move(reply_body);
    reply_body = QByteArray();

    // Tested before the network error, since a transfer aborted at the cap carries an error as
    // well.
    if (reply_too_large) {
        qDebug() << "ota_config.json too large";
        warn(tr("json解析失败"));
        return;
    }
    if (finished->error() != QNetworkReply::NoError) {
        qDebug() << "ota_config.json:" << finished->errorString();
        warn(tr("无网络,无法升级"));
        return;
    }
    if (!parsing_version_json(body)) {
        warn(tr("json解析失败"));
        return;
    }
    decide();
}

// One of the four sections is enough; versions of absent sections stay empty. A document that is
// an array gives an empty root object and fails the section check.
bool UpgradeConfirmation::parsing_version_json(QByteArray bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull()) {
        qDebug() << "json parse error";
        return false;
    }
    const QJsonObject root = doc.object();
    if (!root.contains(QStringLiteral("devel")) && !root.contains(QStringLiteral("factory"))
        && !root.contains(QStringLiteral("test")) && !root.contains(QStringLiteral("other"))) {
        qDebug() << "parsing_version_json json parse error";
        return false;
    }

    // The cloud file puts one character in front of every version number.
    auto const number = [&root](char const* entry, char const* firmware) {
        return version_of(root, entry, firmware).mid(1);
    };
    factory_comm_version = number("factory", "orx_comm");
    factory_drv_version = number("factory", "orx_driver");
    test_comm_version = number("test", "orx_comm");
    test_drv_version = number("test", "orx_driver");
    devel_comm_version = number("devel", "orx_comm");
    devel_drv_version = number("devel", "orx_driver");
    other_comm_version = number("other", "orx_comm");
    other_drv_version = number("other", "orx_driver");

    switch (ota_type) {
    case OtaFactory:
        target_comm_version = factory_comm_version;
        target_drv_version = factory_drv_version;
        break;
    case OtaTest:
        target_comm_version = test_comm_version;
        target_drv_version = test_drv_version;
        break;
    case OtaDevel:
        target_comm_version = devel_comm_version;
        target_drv_version = devel_drv_version;
        break;
    case OtaCloud:
        target_comm_version = other_comm_version;
        target_drv_version = other_drv_version;
        break;
    case OtaCustom:
    case OtaSingleCustom:
        target_comm_version = custom_comm_version;
        target_drv_version = custom_drv_version;
        break;
    default:
        // Cleared so that targets of an earlier start cannot be shown for an unknown type.
        target_comm_version.clear();
        target_drv_version.clear();
        break;
    }
    return true;
}

// Chooses one content and one pair of button states for the whole list of actuators, so a single
// unsuitable actuator restricts them all. The first refusal stays in content while the loop goes
// on, because a later actuator can still turn the result into ContentVersionsDiffer.
void UpgradeConfirmation::decide()
{
    // A firmware whose custom version is no version cannot be confirmed.
    auto const offer = [this](ContentType content, bool comm_enabled, bool drv_enabled) {
        if (ota_type == OtaCustom) {
            comm_enabled = comm_enabled && ActuatorGeneration::is_dotted_version(custom_comm_version);
            drv_enabled = drv_enabled && ActuatorGeneration::is_dotted_version(custom_drv_version);
        }
        show_content(content, comm_enabled, drv_enabled);
    };
    int const tc = comm_generation(target_comm_version);
    int const td = drv_generation(target_drv_version);

    // With no installed versions there is nothing to compare, so both firmwares are offered.
    if (comm_versions.isEmpty()) {
        offer(ContentConfirm, true, true);
        return;
    }
    // Both lists describe the same actuators; a caller handing lists of
    // different lengths gets only the actuators both lists describe.
    int const count = std::min(comm_versions.size(), drv_versions.size());
    if (comm_versions.size() != drv_versions.size())
        qDebug() << "UpgradeConfirmation: version lists differ in length" << comm_versions.size()
                 << drv_versions.size();

    ContentType content = ContentConfirm;
    bool comm_enabled = true;
    bool drv_enabled = true;
    // up_mark records an actuator that must take the communication firmware first, down_mark one
    // that must take the driver first. One order cannot serve both kinds, so meeting the second
    // kind ends the loop with ContentVersionsDiffer.
    bool up_mark = false;
    bool down_mark = false;

    for (int i = 0; i < count; ++i) {
        QString const& comm = comm_versions.at(i);
        int const cc = comm_generation(comm);
        int const dc = drv_generation(drv_versions.at(i));
        switch (ota_type) {
        case OtaSingleCustom:
            offer(ContentSingleFirmware, true, true);
            return;
        case OtaCloud:
            if (at_least(comm, cloud_only_below) && content == ContentConfirm) {
                content = ContentNotCloud;
                comm_enabled = false;
                drv_enabled = false;
            }
            break;
        case OtaFactory:
        case OtaTest:
        case OtaDevel:
        case OtaCustom:
            if (!at_least(comm, cloud_only_below) && content == ContentConfirm) {
                content = ContentCloudOnly;
                comm_enabled = false;
                drv_enabled = false;
            }
            if (cc == 1 && dc == 1 && td == 2) {
                // V1 to V2: the communication firmware goes first.
                if (down_mark) {
                    offer(ContentVersionsDiffer, false, false);
                    return;
                }
                drv_enabled = false;
                up_mark = true;
            } else if (cc == 2 && dc == 2 && tc == 1) {
                // V2 to V1: the driver firmware goes first.
                if (up_mark) {
                    offer(ContentVersionsDiffer, false, false);
                    return;
                }
                comm_enabled = false;
                down_mark = true;
            }
            break;
        default:
            break;
        }
    }
    offer(content, comm_enabled, drv_enabled);
}

// The window is reused, so each case has to set the visibility of all the widgets another case may
// have hidden. The version labels are filled first because the confirm buttons send their text.
void UpgradeConfirmation::show_content(ContentType content, bool comm_enabled, bool drv_enabled)
{
    ui->label_comm_Version->setText(target_comm_version);
    ui->label_drv_Version->setText(target_drv_version);
    ui->pushButton_upgrade_comm->setEnabled(comm_enabled);
    ui->pushButton_upgrade_drv->setEnabled(drv_enabled);

    switch (content) {
    case ContentCloudOnly:
    case ContentNotCloud:
    case ContentVersionsDiffer:
        ui->label_2->hide();
        ui->label_comm->hide();
        ui->label_drv->hide();
        ui->label_comm_Version->hide();
        ui->label_drv_Version->hide();
        ui->pushButton_upgrade_comm->hide();
        ui->pushButton_upgrade_drv->hide();
        // The title suffixes carry a disambiguation so that their English
        // can begin with the space the Chinese does not need.
        ui->label->setText(name + tr("提示", "title suffix after the page name"));
        if (content == ContentCloudOnly)
            ui->label_Content->setText(tr("当前版本不支持目前所选择的升级方式，\n请通过云端升级进行升级。"));
        else if (content == ContentNotCloud)
            ui->label_Content->setText(
                tr("当前版本不支持目前所选择的升级方式，\n请通过生产版、开发版、测试版或自定义升级进行升级。"));
        else
            ui->label_Content->setText(tr("当前所选择版本不一致，会导致升级失败。\n无法直接升级，\n请使用校验"
                                          "版本功能找到版本不一致的执行器，\n并将该执行器升至同一版本后再进行升级"));
        break;
    case ContentConfirm:
        ui->label_2->show();
        ui->label_comm->show();
        ui->label_drv->show();
        // Set again each time because ContentSingleFirmware replaces this caption.
        ui->label_drv->setText(tr("驱动固件版本："));
        ui->label_comm_Version->show();
        ui->label_drv_Version->show();
        ui->pushButton_upgrade_comm->show();
        ui->pushButton_upgrade_drv->show();
        ui->label->setText(name + tr("升级确认", "title suffix after the page name"));
        ui->label_Content->setText(tr("注：V1版本升级到V2版本，需要先升通信固件再升级驱动固件；\nV2版本变更到V1版本，"
                                      "需要先升驱动固件再升级通信固件。"));
        ui->label_comm_Version->setText(target_comm_version);
        ui->label_drv_Version->setText(target_drv_version);
        break;
    case ContentSingleFirmware:
        // The single firmware uses the driver's widgets, so confirming it emits drv_upgrade with
        // the driver target.
        ui->label_2->show();
        ui->label_comm->hide();
        ui->label_comm_Version->hide();
        ui->pushButton_upgrade_comm->hide();
        ui->label_drv->show();
        ui->label_drv->setText(tr("固件版本："));
        ui->label_drv_Version->show();
        ui->pushButton_upgrade_drv->show();
        ui->label->setText(name + tr("升级确认", "title suffix after the page name"));
        ui->label_Content->setText(QString());
        break;
    default:
        break;
    }
    place_over(*this, opener);
    show();
}
