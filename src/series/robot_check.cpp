/*
 * Runs a step-by-step self-check of a robot whose expected actuators are read from JSON by
 * robot_type_file_init(). The current step is passed to jump_step(), which shows the matching page
 * and starts the check that belongs to it. The presence check fills a list of found addresses, and
 * the version and configuration checks work from that list: they send requests, start a timer and
 * judge the stored replies when it fires. In the last step an actuator may be in motion, so
 * leaving it stops the motion and starts a restore first. A session counter lets delayed work
 * notice that it has been overtaken.
 */
#include "series/robot_check.h"

#include "common/json_reader.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDebug>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_generation.h"
#include "protocol/actuator_protocol.h"
#include "ui_robot_check.h"
#include "settings/app_settings.h"

namespace {
// The order matches the button array in the model click handler and the group ids 1 to 6. A model
// text of WQ1-N2 with entry 0 gives the picture :/img/WQ1-N2_Head.png.
char const* const region_images[6] = {"_Head.png",  "_LeftHand.png", "_RightHand.png",
                                      "_Waist.png", "_LeftLeg.png",  "_RightLeg.png"};

// The 340-pixel pictures with their captions are taller than what the first
// page's panel leaves under its two headings: the form's tight margins keep
// the headings, and the icons carry the pictures scaled down to the room
// left (an icon is never drawn larger than its pixmap) so that the model
// name under each picture stays readable.
QIcon model_icon(QString const& path)
{
    constexpr int room = 300;
    return QIcon(QPixmap(path).scaled(room, room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
} // namespace

// Parses the model data and derives from it the map of addresses by model and region. On a parse
// error it returns false before touching either, so data loaded earlier stays in use. True means
// that the JSON was well formed: without a "robot_type" object both end up empty.
bool RobotCheck::robot_type_file_init(QByteArray const& data)
{
    QJsonParseError error{};
    const QJsonDocument doc = read_json_document(data, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "robot_type_file_init json parse error";
        return false;
    }
    robot_type_config_json = doc.object().value(QStringLiteral("robot_type")).toObject();
    // Rebuilt rather than appended to, so that loading the file again never
    // lists an address twice.
    robot_type_ip.clear();
    for (auto model = robot_type_config_json.constBegin(); model != robot_type_config_json.constEnd(); ++model) {
        const QJsonObject entries = model.value().toObject();
        for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
            if (entry.key() == QLatin1String("pid"))
                continue;
            const QString name = entry.value().toObject().value(QStringLiteral("name")).toString();
            // The region is the part of the name before the first underscore, so a name like
            // LeftHand_1 is filed under LeftHand. Empty parts are kept, which means the list has
            // at least one element and first() is valid even for an empty name.
            const QString region = name.split(QLatin1Char('_'), Qt::KeepEmptyParts, Qt::CaseSensitive).first();
            robot_type_ip[model.key()][region].append(entry.key());
        }
    }
    return true;
}

RobotCheck::RobotCheck(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_RobotCheck)
    , dev_list_manager(dev_list_manager)
    , clock(clock)
{
    html_template = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
        "<title>Text and Image Display</title>\n</head>\n<body>\n<p>%1</p>\n"
        "<div style=\"text-align: center;\">\n<img src=\"%2\" alt=\"示例图片\" width=\"295\" height=\"200\">\n"
        "<p>%3</p>\n</div>\n</body>\n</html>");
    ui->setupUi(this);
    ui->toolButton_WQ1N2->setIcon(model_icon(QStringLiteral(":/img/WQ1-N2.png")));
    ui->toolButton_WQ2N5->setIcon(model_icon(QStringLiteral(":/img/WQ2-N5.png")));
    setWindowModality(Qt::ApplicationModal);

    model_group = new QButtonGroup(this);
    model_group->addButton(ui->toolButton_WQ1N2, 1);
    model_group->addButton(ui->toolButton_WQ2N5, 2);
    jump_step(step);

    // The button's text is more than a caption: it is the key into the model data and the prefix
    // of the picture files, so changing or translating it breaks both lookups. It has to be stored
    // before jump_step(), as step 1 runs ip_check() with it at once.
    connect(model_group, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) {
        selected_robot_type = button->text();
        QToolButton* const regions[6] = {ui->check_head,  ui->check_lefthand, ui->check_righthand,
                                         ui->check_waist, ui->check_leftleg,  ui->check_rightleg};
        for (int i = 0; i < 6; ++i)
            regions[i]->setIcon(
                QIcon(QStringLiteral(":/img/") + selected_robot_type + QLatin1String(region_images[i])));
        ++step;
        jump_step(step);
    });
    connect(ui->push_return, &QPushButton::clicked, this, [this] {
        if (step == 4) {
            // Leaving the assembly step: nothing may stay enabled or keep
            // the temporary gains.
            abort_motion();
            start_restore(current_ip());
            // Makes a skip that is still waiting for its delay give up, since its saved number no
            // longer matches.
            ++session;
        }
        --step;
        jump_step(step);
    });
    connect(ui->push_next, &QPushButton::clicked, this, [this] {
        ++step;
        jump_step(step);
    });
    connect(ui->push_quit, &QPushButton::clicked, this, [this] { close(); });
    // The version results have a page of their own, index 3, which is not a step: step remains 2
    // meanwhile. Hence jump_step() uses pages 4 and 5 for steps 3 and 4.
    connect(ui->pushButton_edition_check, &QPushButton::clicked, this, [this] {
        edition_check(ui->lineEdit_comm->text(), ui->lineEdit_drv->text());
        ui->steps->setCurrentIndex(3);
    });
    // Judges the version answers one second after edition_check() asked for them. Both ways out
    // stop the timer, so it fires once per request.
    connect(&edition_timer, &QTimer::timeout, this, [this] {
        QTextBrowser* view = ui->textBrowser_edition_results;
        view->clear();
        if (input_comm_version.isEmpty() && input_drv_version.isEmpty()) {
            view->append(tr("注意：驱动版本和通讯版本均未输入，不进行检查"));
            edition_timer.stop();
            return;
        }
        for (QString const& ip : present_ips) {
            const QString region = region_text(ip);
            DevItemManager* entry = live_entry(ip);
            // Versions stored before this check prove nothing about an
            // actuator that no longer answers.
            if (entry == nullptr || !edition_answers.contains(ip)) {
                view->append(tr("%1%2丢失，请退出后重新搜索，若仍丢失请检查执行器是否存在").arg(region, ip));
                continue;
            }
            const QString drv = entry->thread->info_data.driver_version.get();
            const QString comm = entry->thread->info_data.firmware_version.get();
            QString line;
            // An empty input switches that comparison off. The texts must be identical, so an
            // entered 1.2 does not match a reported 1.2.0.
            if (!input_comm_version.isEmpty() && input_comm_version != comm)
                line += result_separator() + tr("通讯版本未通过检查，其通讯版本为%1").arg(comm);
            if (!input_drv_version.isEmpty() && input_drv_version != drv)
                line += result_separator() + tr("驱动版本未通过检查，其驱动版本为%1").arg(drv);
            if (!line.isEmpty())
                view->append(region_and_ip(ip) + line);
        }
        // An empty view means that nothing failed, so this test has to come before the notes
        // below, which would otherwise hide the success message.
        if (view->toPlainText().isEmpty())
            view->setPlainText(tr("目前所有存在的执行器,版本均检查通过"));
        if (input_drv_version.isEmpty())
            view->append(tr("注意：驱动版本未输入，将只检查通讯版本"));
        if (input_comm_version.isEmpty())
            view->append(tr("注意：通讯版本未输入，将只检查驱动版本"));
        edition_timer.stop();
        for (auto const& c : edition_connections)
            disconnect(c);
        edition_connections.clear();
    });
    connect(ui->edition_check_return, &QPushButton::clicked, this, [this] {
        step = 2;
        jump_step(step);
    });
    connect(&config_timer, &QTimer::timeout, this, [this] {
        QTextBrowser* view = ui->textBrowser_config_results;
        view->clear();
        for (QString const& ip : present_ips) {
            DevItemManager* entry = live_entry(ip);
            if (entry == nullptr) {
                view->append(tr("%1丢失，请退出后重新搜索，若仍丢失请检查执行器是否存在").arg(ip));
                continue;
            }
            const QList<QString> types = entry->thread->info_data.actuator_type_list.get();
            const QJsonObject expected = entry_of(ip);
            const QString type = expected.value(QStringLiteral("ActuatorType")).toString();
            const QString prefix = expected.value(QStringLiteral("name")).toString().split(QLatin1Char('_')).first();
            if (prefix == QLatin1String("Encoder"))
                continue;
            // A third-generation actuator keeps its configuration in an
            // image and does not answer the named request: nothing was
            // checked, which is not a failure.
            if (ActuatorGeneration::has_config_image(entry->protocol_version)) {
                view->append(region_and_ip(ip) + result_separator() + tr("第三代执行器，配置未检查"));
                continue;
            }
            const QList<QString> subs = entry->thread->info_data.sub_version_list.get();
            const QString sub = expected.value(QStringLiteral("Actuatoredition")).toString();
            bool pass = false;
            // The two lists are parallel: type and sub-version have to match at the same index.
            // With types {A, B} and subs {1, 2}, the pair B and 2 passes at i = 1, while A and 2
            // fails. The shorter list sets the limit, so lists of unequal length are not read past
            // their end.
            for (int i = 0; i < types.size() && i < subs.size() && !pass; ++i)
                pass = types.at(i) == type && subs.at(i) == sub;
            if (pass)
                continue;
            if (types.isEmpty())
                view->append(
                    region_and_ip(ip) + result_separator()
                    + tr("执行器配置错误,正确的配置版本为%1正确的配置子版本为%2,当前的配置型号未知，当前的配置子版本未知，无执行器配置型号为当前配置")
                          .arg(type, sub));
            else
                view->append(
                    region_and_ip(ip) + result_separator()
                    + tr("执行器配置错误,正确的配置版本为%1正确的配置子版本为%2,当前的配置型号为%3,当前的配置子版本为%4")
                          .arg(type, sub, types.first(), subs.value(0)));
        }
        // Lines for third-generation actuators fill the view too, so the success message does not
        // appear next to them.
        if (view->toPlainText().isEmpty())
            view->setPlainText(tr("目前所有存在的执行器,配置均检查通过"));
        if (selected_robot_type == QLatin1String("WQ1-N2"))
            view->append(tr(
                "注意:当前检查机型为WQ1-N2,该机型执行器配置检查中,不检查通讯板型号,对于最大电流,与设定值的误差小于1即为该项通过。"));
        config_timer.stop();
    });

    region_group = new QButtonGroup(this);
    region_group->addButton(ui->check_head, 1);
    region_group->addButton(ui->check_lefthand, 2);
    region_group->addButton(ui->check_righthand, 3);
    region_group->addButton(ui->check_waist, 4);
    region_group->addButton(ui->check_leftleg, 5);
    region_group->addButton(ui->check_rightleg, 6);
    // A new region starts a new session, which cancels a skip still waiting from the previous one,
    // and resets the progress count. The id is the region number, from 1 for the head to 6 for the
    // right leg.
    connect(region_group, &QButtonGroup::idClicked, this, [this](int id) {
        ++session;
        continue_num = 0;
        region_id = id;
        assembly_check_prepare(id);
    });
    connect(&prepare_timer, &QTimer::timeout, this, [this] { prepare_tick(); });
    connect(&motion_timer, &QTimer::timeout, this, [this] { motion_tick(); });
    connect(&restore_timer, &QTimer::timeout, this, [this] { restore_tick(); });
    connect(ui->pushButton_continue, &QPushButton::clicked, this, [this] { continue_clicked(); });
    connect(ui->pushButton_disable, &QPushButton::clicked, this, [this] { disable_clicked(); });
    connect(ui->pushButton_return_check, &QPushButton::clicked, this, [this] {
        qDebug() << "continue_num:" << continue_num;
        ++session;
        abort_motion();
        start_restore(current_ip());
        ui->steps->setCurrentIndex(5);
    });
    // Stops the work on the current actuator, lets a second pass and then advances through
    // after_restore(). The session number and the position are copied now and compared later. Two
    // quick clicks at index 0, for example, plan two advances: once the first has moved the index
    // to 1, the second finds 1 instead of 0 and does nothing.
    connect(ui->pushButton_skip, &QPushButton::clicked, this, [this] {
        prepare_timer.stop();
        abort_motion();
        start_restore(current_ip());
        const int planned = session;
        // A skip moves on from where the check stood when it was clicked; a
        // second click before that advance plans another one, which must
        // not skip the actuator the first has just begun to prepare.
        const int at_region = region_id;
        const int at_index = region_ip_index;
        const bool at_end = continue_num == 4;
        QTimer::singleShot(1000, this, [this, planned, at_region, at_index, at_end] {
            if (planned != session)
                return;
            after_restore([this, at_region, at_index, at_end] {
                if (region_id != at_region || region_ip_index != at_index || (continue_num == 4) != at_end)
                    return;
                if (continue_num == 4)
                    next_region();
                else
                    next_actuator(true);
            });
        });
    });
    connect(ui->pushButton_retry, &QPushButton::clicked, this, [this] {
        ui->pushButton_continue->hide();
        ui->pushButton_retry->hide();
        ui->pushButton_skip->hide();
        start_motion();
    });
}

RobotCheck::~RobotCheck()
{
    // The actuators' threads are let go of before QObject's own teardown
    // does it: Qt 5.15 drops a receiver's connections there in a way that
    // loses the slot object of a reply another thread is queuing to it at
    // that moment (a leak each time); a disconnect leaves that thread to
    // let go of it.
    for (auto it = hooked.cbegin(); it != hooked.cend(); ++it)
        disconnect(it.key(), nullptr, this, nullptr);
    delete ui;
}

void RobotCheck::retranslateUi()
{
    ui->retranslateUi(this);
}

// ---- steps ----

void RobotCheck::jump_step(int& step)
{
    // step is a reference, so the limit is written back to the caller: going on from 4 passes in
    // 5, which becomes 4 again with the page unchanged. Steps 0 to 4 show pages 0, 1, 2, 4 and 5.
    if (step > 4) {
        step = 4;
        return;
    }
    if (step < 0)
        return;
    switch (step) {
    case 0:
        ui->push_return->hide();
        ui->push_next->hide();
        ui->steps->setCurrentIndex(0);
        break;
    case 1:
        // Runs on each visit, also when coming back from step 2, and renews present_ips, which
        // steps 2 and 3 depend on.
        ip_check();
        ui->push_return->show();
        ui->push_return->setText(tr("上一步(机型选择)"));
        ui->push_next->show();
        ui->push_next->setText(tr("下一步(版本检查)"));
        ui->steps->setCurrentIndex(1);
        break;
    case 2:
        ui->push_return->show();
        ui->push_return->setText(tr("上一步(ip检查)"));
        ui->push_next->show();
        ui->push_next->setText(tr("下一步(配置检查)"));
        ui->steps->setCurrentIndex(2);
        break;
    case 3:
        config_check();
        ui->push_return->show();
        ui->push_return->setText(tr("上一步(版本检查)"));
        ui->push_next->show();
        ui->push_next->setText(tr("下一步(装配准确性检查)"));
        ui->steps->setCurrentIndex(4);
        break;
    case 4:
        ui->push_return->show();
        ui->push_return->setText(tr("上一步(配置检查)"));
        ui->push_next->hide();
        ui->steps->setCurrentIndex(5);
        break;
    }
    ui->push_quit->show();
}

// Resets the window for its next use. The motion is ended first, while the current address can
// still be looked up; then the step goes back to 0 and the pending checks are stopped.
// restore_timer is not among the timers stopped here, so a restore begun at closing can go on.
void RobotCheck::closeEvent(QCloseEvent* event)
{
    // Whatever the check was doing, the actuator under it ends disabled and
    // with its own flag and gains.
    if (step == 4) {
        abort_motion();
        start_restore(current_ip());
    }
    ++session;
    step = 0;
    jump_step(step);
    edition_timer.stop();
    config_timer.stop();
    prepare_timer.stop();
    motion_timer.stop();
    event->accept();
}

// ---- lookups ----

QJsonObject RobotCheck::entry_of(QString const& ip) const
{
    // value() and toObject() turn a missing model or address into an empty object, so callers get
    // empty texts instead of an error.
    return robot_type_config_json.value(selected_robot_type).toObject().value(ip).toObject();
}

// Chinese runs the area's name and the address together; English needs a
// space between them, and after the comma before each result.
QString RobotCheck::region_and_ip(QString const& ip) const
{
    return tr("%1%2", "the area's name, then the actuator's address").arg(region_text(ip), ip);
}

QString RobotCheck::result_separator()
{
    return tr(",", "before each failed check of an actuator");
}

// Translates the prefix of the actuator's name for display. A prefix outside this list is shown as
// it stands, and an address unknown to the selected model gives an empty text.
QString RobotCheck::region_text(QString const& ip) const
{
    const QString prefix = entry_of(ip).value(QStringLiteral("name")).toString().split(QLatin1Char('_')).first();
    if (prefix == QLatin1String("Head"))
        return tr("头部");
    if (prefix == QLatin1String("LeftHand"))
        return tr("左侧手臂");
    if (prefix == QLatin1String("RightHand"))
        return tr("右侧手臂");
    if (prefix == QLatin1String("Waist"))
        return tr("腰部");
    if (prefix == QLatin1String("LeftLeg"))
        return tr("左腿");
    if (prefix == QLatin1String("RightLeg"))
        return tr("右腿");
    if (prefix == QLatin1String("Encoder"))
        return tr("编码器");
    return prefix;
}

// Returns null unless the entry and its thread both exist, so callers may read entry->thread after
// a single test. The timer handlers ask again instead of keeping the pointer, because an actuator
// found by ip_check() may be gone when they fire.
DevItemManager* RobotCheck::live_entry(QString const& ip) const
{
    DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(ip));
    return entry != nullptr && entry->thread != nullptr ? entry : nullptr;
}

// Gives an empty text when the index lies outside the region's list. The callers here pass the
// result on to start_restore() without testing it.
QString RobotCheck::current_ip() const
{
    return region_ip_index >= 0 && region_ip_index < region_ips.size() ? region_ips.at(region_ip_index) : QString();
}

// ---- presence, version, configuration ----

void RobotCheck::ip_check()
{
    // The list is cleared before the model is looked up, so an unsupported model leaves it empty
    // and the version and configuration checks then decline to start.
    present_ips.clear();
    const QJsonValue model = robot_type_config_json.value(selected_robot_type);
    if (!model.isObject()) {
        // Without a file server the tool fetches nothing, however long it
        // is online: telling the user to update would send them nowhere.
        if (AppSettings::cloud_server.isEmpty())
            ui->textBrowser_lack_ip->setPlainText(
                tr("您所选择的机器人类型暂不支持自检：没有该机型的数据，且设置中未配置文件服务器，无法更新数据文件"));
        else
            ui->textBrowser_lack_ip->setPlainText(
                tr("您所选择的机器人类型暂不支持自检，请联网自动更新配置文件,若仍不成功请耐心等待后续支持"));
        return;
    }
    const QJsonObject entries = model.toObject();
    QString missing;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (it.key() == QLatin1String("pid"))
            continue;
        if (live_entry(it.key()) != nullptr)
            present_ips << it.key();
        else
            missing += region_and_ip(it.key()) + QStringLiteral("  ");
    }
    if (!missing.isEmpty())
        ui->textBrowser_lack_ip->setPlainText(
            missing + QStringLiteral("\n")
            + tr(
                "以上ip对应执行器未搜索到，请退出自检后，重新尝试搜索后再进行自检,若仍搜索不到，请检查ip是否配置错误，以及执行器是否正常"));
    else
        ui->textBrowser_lack_ip->setPlainText(tr("所有执行器均存在，ip自检一切正常。"));
}

// Asks the present actuators for their versions and starts the timer that judges the answers.
// edition_answers records who replied to this request, which the stored version data cannot tell.
// Without present addresses the timer is not started and the message stays.
void RobotCheck::edition_check(QString comm, QString drv)
{
    if (present_ips.isEmpty()) {
        ui->textBrowser_edition_results->setPlainText(tr("您所选择的机器人类型无任何一个存在的ip,无法进行版本检查"));
        return;
    }
    for (auto const& c : edition_connections)
        disconnect(c);
    edition_connections.clear();
    edition_answers.clear();
    for (QString const& ip : present_ips) {
        DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(ip));
        if (entry == nullptr)
            continue;
        // Connected before the request goes out, so that a quick reply is not lost. With this as
        // receiver, a signal emitted in another thread is queued, and the set is changed in the
        // window's own thread.
        if (entry->thread != nullptr)
            edition_connections << connect(entry->thread, &ActuatorThread::update_info_signal, this,
                                           [this](QString const& str, QString const&, QString const& from) {
                                               if (str == QLatin1String("get_comm"))
                                                   edition_answers.insert(from);
                                           });
        emit entry->tx_signal(QStringLiteral("get_comm"));
    }
    ui->textBrowser_edition_results->setPlainText(tr("检查中..."));
    input_comm_version = comm;
    input_drv_version = drv;
    edition_timer.setInterval(1000);
    edition_timer.start();
}

// Requests the configuration from the present actuators and leaves the comparison to config_timer,
// two seconds later. Those with a configuration image are passed over here and listed as not
// checked there. The name of the request depends on the protocol version.
void RobotCheck::config_check()
{
    if (present_ips.isEmpty()) {
        ui->textBrowser_config_results->setPlainText(tr("您所选择的机器人类型无任何一个存在的ip,无法进行配置检查"));
        return;
    }
    for (QString const& ip : present_ips) {
        DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(ip));
        if (entry != nullptr && !ActuatorGeneration::has_config_image(entry->protocol_version))
            emit entry->tx_signal(ActuatorGeneration::config_read_request(entry->protocol_version));
    }
    ui->textBrowser_config_results->setPlainText(tr("检查中..."));
    config_timer.setInterval(2000);
    config_timer.start();
}
