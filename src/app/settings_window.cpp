/*
 * Loads the stored settings into the form and the process-wide flags, switches the interface
 * language at run time, and writes the settings back on request. The constructor does the start-up
 * work in a fixed order: it connects the language box, reads the settings file, applies each
 * value, reports a bad file, writes the first-start files and arms a delayed size check of the
 * recordings. SettingsFlags, AppSettings and the JSON object AppSettings::cfg_json are shared with
 * the rest of the process. Saving changes cfg_json and the file but leaves the flags alone, so a
 * save ends with an offer to restart.
 */
#include "app/settings_window.h"

#include "monitor/recorder.h"
#include "protocol/actuator_protocol.h"
#include "protocol/settings_flags.h"
#include "settings/app_settings.h"
#include "widgets/kit_resources.h"
#include "widgets/notify_manager.h"
#include "ui_settings_window.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonValue>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

char const* const english_translation = "://Language/linguist_en.qm";

// A JSON number read as the language index: truncated, and kept within int.
int json_index(QJsonValue const& value)
{
    // The range checks come before the cast because converting a double that int cannot hold is
    // undefined behaviour. For example 1.9 gives 1, while 1e12 gives the largest int.
    double const number = value.toDouble();
    if (!std::isfinite(number))
        return -1;
    if (number >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (number <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(number);
}

} // namespace

SettingsWindow::SettingsWindow(QWidget* parent, NotifyManager* notify_manager_arg)
    : QWidget(parent)
    , ui(new Ui_SettingsWindow)
    , notify_manager(notify_manager_arg)
{
    init_shell_resources();
    init_translation_resources();

    ui->setupUi(this);
    size_check = true;
    // Without this an open settings window would keep the application running after the last of
    // its other windows has closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    // Direct connection: a stored English choice must be installed before
    // this constructor returns, so the pages built after it come up in English.
    connect(
        ui->translate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int index) { language_switch(index); }, Qt::DirectConnection);

    QString kept_as;
    // cfg_json below is a reference to the process-wide object, so the lookups that follow see
    // what this read left there. A key that is missing or has another type falls back to the
    // default given at its lookup.
    const AppSettings::ConfigRead read = AppSettings::read_config_file(cfg_file_path, &kept_as);
    QJsonObject const& cfg_json = AppSettings::cfg_json;

    SettingsFlags::open_fast = cfg_json.value(QStringLiteral("open_fast")).toBool(false);
    ui->open_fast->setChecked(SettingsFlags::open_fast);
    SettingsFlags::open_set_sn = cfg_json.value(QStringLiteral("open_set_sn")).toBool(false);
    ui->open_set_sn->setChecked(SettingsFlags::open_set_sn);
    SettingsFlags::open_config_alter = cfg_json.value(QStringLiteral("open_config_alter")).toBool(false);
    ui->open_config_alter->setChecked(SettingsFlags::open_config_alter);
    // The stored flag is the inverse of the check box: "clear" set to true means do not ask, so
    // the box is unchecked and the size check is never scheduled.
    if (cfg_json.value(QStringLiteral("clear")).toBool(false)) {
        ui->checkBox_clear->setChecked(false);
        size_check = false;
    } else {
        ui->checkBox_clear->setChecked(true);
    }
    const QJsonValue stored_language = cfg_json.value(QStringLiteral("translate"));
    if (stored_language.isDouble()) {
        int const index = json_index(stored_language);
        // A changed index runs language_switch before this call returns, which leaves translator
        // set. An index equal to the current one emits nothing, and translator stays null for the
        // test further down.
        ui->translate->setCurrentIndex(index);
        AppSettings::translate = index;
    } else {
        ui->translate->setCurrentIndex(0);
        AppSettings::translate = 0;
    }
    // Chinese from the start fires no language switch.
    if (!translator)
        use_qt_chinese(true);
    // In the language just chosen, which is the default one here.
    report_unreadable_settings(read, kept_as);

    AppSettings::cloud_server = AppSettings::checked_cloud_server(
        cfg_json.value(AppSettings::cloud_server_key).toString());
    // An empty address leaves rmaio_firmware_host at the value it already has.
    if (!AppSettings::cloud_server.isEmpty())
        ActuatorProtocol::rmaio_firmware_host = QUrl(AppSettings::cloud_server).host();

    write_first_start_files();

    connect(ui->set_cfg_btn, &QPushButton::clicked, this, [this] { save_config(); });
    connect(ui->download_btn, &QPushButton::clicked, this, [this] {
        // An unknown version or a missing "url" falls through the chained lookups to an empty
        // string, and then nothing is opened.
        const QString url = AppSettings::version_json.value(ui->version_select->currentText())
                                .toObject()
                                .value(QStringLiteral("url"))
                                .toString();
        qDebug() << url;
        if (!url.isEmpty())
            open_web_url(url);
    });
    connect(ui->feedback_btn, &QPushButton::clicked, this, [] {
        if (!AppSettings::feedback_url.isEmpty())
            open_web_url(AppSettings::feedback_url);
    });
    connect(ui->version_select, &QComboBox::currentTextChanged, this,
            [this](QString const& text) { show_about(text); });

    // The timer fires from the event loop, so the question cannot hold up the constructor, and the
    // save button it may click is already connected.
    if (size_check)
        QTimer::singleShot(size_check_delay_ms, this, [this] { check_wave_data_size(); });
}

// The form object is not a QObject and needs an explicit delete. Both translators are children of
// this window and go with it.
SettingsWindow::~SettingsWindow()
{
    delete ui;
}

bool SettingsWindow::open_web_url(QString const& address)
{
    const QUrl url(address, QUrl::TolerantMode);
    if (!AppSettings::is_web_url(url)) {
        qDebug() << "not an http or https address, not opened:" << address;
        return false;
    }
    return open_url(url);
}

void SettingsWindow::version_select_init()
{
    // Filled once: a version file downloaded later takes effect at the next start.
    if (ui->version_select->count() > 1)
        return;
    // The keys come in string order, not by version number. If the list was empty, the first item
    // added becomes current and show_about runs for it.
    const QStringList versions = AppSettings::version_json.keys();
    for (QString const& version : versions) {
        qDebug() << version;
        ui->version_select->addItem(version);
    }
}

bool SettingsWindow::open_url(QUrl const& url)
{
    if (open_url_seam)
        return open_url_seam(url);
    return QDesktopServices::openUrl(url);
}

void SettingsWindow::exec_box(QMessageBox& box)
{
    if (exec_box_seam)
        exec_box_seam(box);
    else
        box.exec();
}

void SettingsWindow::request_restart()
{
    // The default only leaves the event loop with restart_exit_code; starting the program again is
    // up to whoever receives that code.
    if (restart_seam)
        restart_seam();
    else
        QCoreApplication::exit(restart_exit_code);
}

// Replaces Qt's own translator, so repeated calls never stack two of them. If the load fails the
// pointer goes back to null and the standard buttons keep their untranslated texts.
void SettingsWindow::use_qt_chinese(bool chinese)
{
    if (qt_translator) {
        QCoreApplication::removeTranslator(qt_translator);
        delete qt_translator;
        qt_translator = nullptr;
    }
    if (!chinese)
        return;
    // A Chinese question box should not offer "Yes" and "No".
    qt_translator = new QTranslator(this);
    const QString qt_dir = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    // The locale overload looks for qtbase_zh_CN first and then tries less specific names such as
    // qtbase_zh.
    if (qt_translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                            qt_dir)) {
        QCoreApplication::installTranslator(qt_translator);
    } else {
        qDebug() << "Qt's Chinese translation not found in" << qt_dir << "(package qttranslations5-l10n)";
        delete qt_translator;
        qt_translator = nullptr;
    }
}

// Index 1 is English and every other value, including -1 for no selection, means Chinese, the
// language of the source texts. The new translator must be installed before retranslateUi and the
// redraw signal, since both look texts up again.
void SettingsWindow::language_switch(int index)
{
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    use_qt_chinese(index != 1);
    const QString file_name = index == 1 ? QString::fromLatin1(english_translation) : QString();
    // Set before the version is selected again below, because show_about picks the language by
    // this value.
    AppSettings::translate = index;
    // For Chinese this translator stays empty, finds no text, and tr() falls back to the source
    // strings.
    translator = new QTranslator(this);
    if (!file_name.isEmpty() && !translator->load(file_name))
        qDebug() << "translation not loaded:" << file_name;
    QCoreApplication::installTranslator(translator);

    ui->retranslateUi(this);
    ui->version_about->clear();
    emit redraw_ui_signals();

    // Re-show the selected version's about text in the new language.
    int const current = ui->version_select->currentIndex();
    // Stepping away and back forces currentTextChanged, which an unchanged index would not emit.
    // With three versions and index 2 selected, 3 is out of range and selects nothing, then 2
    // returns and show_about fills the text.
    ui->version_select->setCurrentIndex(current + 1);
    ui->version_select->setCurrentIndex(current);
}

void SettingsWindow::show_about(QString const& version)
{
    const QJsonObject entry = AppSettings::version_json.value(version).toObject();
    if (AppSettings::translate == 0)
        ui->version_about->setText(entry.value(QStringLiteral("about")).toString());
    else if (AppSettings::translate == 1)
        ui->version_about->setText(entry.value(QStringLiteral("about_en")).toString());
}

// Each file is written only while it does not exist, so a user's edited copy is kept and a deleted
// one comes back at the next start. A missing resource is logged and the remaining files are still
// tried.
void SettingsWindow::write_first_start_files()
{
    if (!QFileInfo::exists(first_open_file)) {
        QFile res(first_open_res);
        if (res.open(QIODevice::ReadOnly)) {
            const QByteArray image = res.readAll();
            res.close();
            AppSettings::make_folder(QStringLiteral("temp"));
            // The picture is shown only after a successful save. The path is made absolute because
            // a file URL built from a relative path would not locate it.
            if (save_file(first_open_file, image))
                open_url(QUrl::fromLocalFile(QFileInfo(first_open_file).absoluteFilePath()));
        } else {
            qDebug() << "resource missing:" << first_open_res;
        }
    }

    const QString script_file = script_file_base + QStringLiteral(".sh");
    if (!QFileInfo::exists(script_file)) {
        QFile res(script_res_base + QStringLiteral(".sh"));
        if (res.open(QIODevice::ReadOnly)) {
            QByteArray script = res.readAll();
            res.close();
            // A shell reads a CR as part of the command; the script must run
            // as written on Linux even when checked out with CR LF line ends.
            script.replace("\r\n", "\n");
            save_file(script_file, script);
        } else {
            qDebug() << "resource missing:" << res.fileName();
        }
    }
    const QString readme_file = script_file_base + QStringLiteral(".md");
    if (!QFileInfo::exists(readme_file)) {
        QFile res(script_res_base + QStringLiteral(".md"));
        if (res.open(QIODevice::ReadOnly)) {
            const QByteArray readme = res.readAll();
            res.close();
            save_file(readme_file, readme);
        } else {
            qDebug() << "resource missing:" << res.fileName();
        }
    }
}

void SettingsWindow::save_config()
{
    // Insert replaces just these five keys, so other entries such as the cloud server survive the
    // save.
    QJsonObject& cfg_json = AppSettings::cfg_json;
    cfg_json.insert(QStringLiteral("open_fast"), ui->open_fast->isChecked());
    cfg_json.insert(QStringLiteral("clear"), !ui->checkBox_clear->isChecked());
    cfg_json.insert(QStringLiteral("open_set_sn"), ui->open_set_sn->isChecked());
    cfg_json.insert(QStringLiteral("open_config_alter"), ui->open_config_alter->isChecked());
    cfg_json.insert(QStringLiteral("translate"), ui->translate->currentIndex());
    if (!AppSettings::write_config_file(cfg_file_path)) {
        // Nothing new would take effect: no restart to offer.
        if (notify_manager)
            notify_manager->notifyNotSaved(cfg_file_path);
        return;
    }

    QMessageBox box;
    box.setText(tr("保存配置需要重启后才能够生效，是否需要重启"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    exec_box(box);
    // Escape counts as No here, since No is the one button with a rejecting role.
    if (box.clickedButton() == box.button(QMessageBox::Yes))
        request_restart();
}

bool SettingsWindow::save_file(QString const& path, QByteArray const& data) const
{
    if (AppSettings::write_file(path, data))
        return true;
    if (notify_manager)
        notify_manager->notifyNotSaved(path);
    return false;
}

// Only the two failure results raise a toast; any other result passes silently.
void SettingsWindow::report_unreadable_settings(AppSettings::ConfigRead result, QString const& kept_as)
{
    if (!notify_manager)
        return;
    // What holds now first, the name last: a long name is what the small
    // toast cuts (its tooltip shows it whole).
    const QString name = QFileInfo(kept_as).fileName();
    if (result == AppSettings::ConfigRead::set_aside)
        notify_manager->notify(tr("设置文件无法读取"), tr("现用默认设置，原文件另存为 %1").arg(name), QVariantMap());
    else if (result == AppSettings::ConfigRead::left_in_place)
        notify_manager->notify(tr("设置文件无法读取"), tr("现用默认设置，%1 未改动").arg(name), QVariantMap());
}

void SettingsWindow::check_wave_data_size()
{
    AppSettings::make_folder(wave_data_dir);
    // A total of exactly size_check_limit, 1000000000, still passes without a question.
    if (AppSettings::folderSize(wave_data_dir) <= size_check_limit)
        return;

    QMessageBox box;
    box.setIcon(QMessageBox::Question);
    box.setText(tr("wave_data文件夹中的文件大小超过了1GB"));
    box.setInformativeText(tr("建议清除，是否需要一键清除"));
    QPushButton* yes = box.addButton(tr("是"), QMessageBox::ActionRole);
    QPushButton* no = box.addButton(tr("否"), QMessageBox::ActionRole);
    QPushButton* never = box.addButton(tr("以后不再提醒"), QMessageBox::ActionRole);
    // A Return meant for another window does not clear the recordings.
    box.setDefaultButton(no);
    // None of the three buttons has a rejecting role, so Escape does not close the box and the
    // user has to choose.
    exec_box(box);

    QAbstractButton* clicked = box.clickedButton();
    if (clicked == yes) {
        // A recording another copy of the tool is making stays.
        AppSettings::removeFolder(wave_data_dir, [](QString const& file) { return Recorder::is_held(file); });
    } else if (clicked == no) {
        // keep the recordings
    } else if (clicked == never) {
        // Goes through the normal save: the unchecked box is stored as "clear" true, which skips
        // this check at the next start. The other controls are saved as they stand, and the
        // restart question follows.
        ui->checkBox_clear->setChecked(false);
        ui->set_cfg_btn->click();
    }
}
