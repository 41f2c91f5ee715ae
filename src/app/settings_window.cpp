#include "app/settings_window.h"

#include "protocol/actuator_protocol.h"
#include "protocol/settings_flags.h"
#include "common/json_reader.h"
#include "app/main_startup.h"
#include "ui_settings_window.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <cmath>
#include <limits>

void init_translation_resources()
{
    Q_INIT_RESOURCE(orx_translations);
}

namespace {

char const* const english_translation = "://Language/linguist_en.qm";

// A JSON number read as the language index: truncated, and kept within int.
int json_index(QJsonValue const& value)
{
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

bool SettingsWindow::is_web_url(QUrl const& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

void SettingsWindow::make_folder(QString const& name)
{
    if (QDir(name).exists())
        return;
    bool const made = QDir().mkpath(name);
    qDebug() << "新建目录是否成功" << (made ? "true" : "false");
}

bool SettingsWindow::write_file(QString const& path, QByteArray const& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    return file.commit();
}

SettingsWindow::SettingsWindow(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_SettingsWindow)
{
    init_shell_resources();
    init_translation_resources();

    ui->setupUi(this);
    size_check = true;
    setAttribute(Qt::WA_QuitOnClose, false);

    // Direct connection: a stored English choice must be installed before
    // this constructor returns, so the pages built after it come up in English.
    connect(
        ui->translate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int index) { language_switch(index); }, Qt::DirectConnection);

    QFile cfg_file(cfg_file_path);
    if (cfg_file.open(QIODevice::ReadOnly)) {
        cfg_data = cfg_file.readAll();
        cfg_file.close();
        qDebug() << "settings read from" << cfg_file_path;
        cfg_json_init(cfg_data);
    } else if (!cfg_file.exists()) {
        // Nothing saved yet: the defaults hold.
        qDebug() << "no settings saved yet in" << cfg_file_path;
    } else {
        qDebug() << "settings in" << cfg_file_path << "cannot be read:" << cfg_file.errorString();
    }

    SettingsFlags::open_fast = cfg_json.value(QStringLiteral("open_fast")).toBool(false);
    ui->open_fast->setChecked(SettingsFlags::open_fast);
    SettingsFlags::open_set_sn = cfg_json.value(QStringLiteral("open_set_sn")).toBool(false);
    ui->open_set_sn->setChecked(SettingsFlags::open_set_sn);
    SettingsFlags::open_config_alter = cfg_json.value(QStringLiteral("open_config_alter")).toBool(false);
    ui->open_config_alter->setChecked(SettingsFlags::open_config_alter);
    if (cfg_json.value(QStringLiteral("clear")).toBool(false)) {
        ui->checkBox_clear->setChecked(false);
        size_check = false;
    } else {
        ui->checkBox_clear->setChecked(true);
    }
    const QJsonValue stored_language = cfg_json.value(QStringLiteral("translate"));
    if (stored_language.isDouble()) {
        int const index = json_index(stored_language);
        ui->translate->setCurrentIndex(index);
        translate = index;
    } else {
        ui->translate->setCurrentIndex(0);
        translate = 0;
    }
    // Chinese from the start fires no language switch.
    if (!translator)
        use_qt_chinese(true);

    cloud_server = checked_cloud_server(cfg_json.value(cloud_server_key).toString());
    if (!cloud_server.isEmpty())
        ActuatorProtocol::rmaio_firmware_host = QUrl(cloud_server).host();

    write_first_start_files();

    connect(ui->set_cfg_btn, &QPushButton::clicked, this, [this] { save_config(); });
    connect(ui->download_btn, &QPushButton::clicked, this, [this] {
        const QString url =
            version_json.value(ui->version_select->currentText()).toObject().value(QStringLiteral("url")).toString();
        qDebug() << url;
        if (!url.isEmpty())
            open_web_url(url);
    });
    connect(ui->feedback_btn, &QPushButton::clicked, this, [] {
        if (!feedback_url.isEmpty())
            open_web_url(feedback_url);
    });
    connect(ui->version_select, &QComboBox::currentTextChanged, this,
            [this](QString const& text) { show_about(text); });

    if (size_check)
        QTimer::singleShot(size_check_delay_ms, this, [this] { check_wave_data_size(); });
}

SettingsWindow::~SettingsWindow()
{
    delete ui;
}

QString SettingsWindow::cloud_data_url()
{
    if (cloud_server.isEmpty())
        return QString();
    return cloud_server + QStringLiteral("/tool/ORX_Assistant");
}

QString SettingsWindow::checked_cloud_server(QString const& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!is_web_url(url) || url.hasQuery() || url.hasFragment()) {
        qDebug() << "cloud server address ignored:" << trimmed;
        return QString();
    }
    QString root = url.toString(QUrl::FullyEncoded);
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

bool SettingsWindow::cfg_json_init(QByteArray const& data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull()) {
        qDebug() << "json parse error";
        return false;
    }
    // A document whose root is an array holds no settings; saving over it
    // starts a fresh object.
    cfg_json = doc.object();
    return true;
}

bool SettingsWindow::version_file_init(QByteArray const& data)
{
    QJsonParseError error{};
    const QJsonDocument doc = read_json_document(data, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull()) {
        qDebug() << "version_file_init json parse error";
        return false;
    }
    const QJsonObject root = doc.object();
    help_url = root.value(QStringLiteral("help")).toString();
    feedback_url = root.value(QStringLiteral("feedback")).toString();
    version_json = root.value(QStringLiteral("ORX_Assistant_version")).toObject();
    orx_version_json = root.value(QStringLiteral("ORX_version")).toArray();
    v3_orx_version_json = root.value(QStringLiteral("V3_ORX_version")).toArray();
    return true;
}

quint64 SettingsWindow::folderSize(QString const& path)
{
    quint64 total = 0;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (QFileInfo const& entry : entries) {
        if (entry.isFile() && !entry.isSymLink())
            total += quint64(entry.size());
    }
    return total;
}

bool SettingsWindow::removeFolder(QString const& path)
{
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (QFileInfo const& entry : entries) {
        if (!entry.isFile() || entry.isSymLink())
            continue;
        if (!QFile::remove(entry.absoluteFilePath())) {
            qDebug() << "Failed to remove file: " + entry.absoluteFilePath();
            return false;
        }
    }
    return true;
}

bool SettingsWindow::open_web_url(QString const& address)
{
    const QUrl url(address, QUrl::TolerantMode);
    if (!is_web_url(url)) {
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
    const QStringList versions = version_json.keys();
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
    if (restart_seam)
        restart_seam();
    else
        QCoreApplication::exit(restart_exit_code);
}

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
    if (qt_translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                            qt_dir)) {
        QCoreApplication::installTranslator(qt_translator);
    } else {
        qDebug() << "Qt's Chinese translation not found in" << qt_dir << "(package qttranslations5-l10n)";
        delete qt_translator;
        qt_translator = nullptr;
    }
}

void SettingsWindow::language_switch(int index)
{
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    use_qt_chinese(index != 1);
    const QString file_name = index == 1 ? QString::fromLatin1(english_translation) : QString();
    translate = index;
    translator = new QTranslator(this);
    if (!file_name.isEmpty() && !translator->load(file_name))
        qDebug() << "translation not loaded:" << file_name;
    QCoreApplication::installTranslator(translator);

    ui->retranslateUi(this);
    ui->version_about->clear();
    emit redraw_ui_signals();

    // Re-show the selected version's about text in the new language.
    int const current = ui->version_select->currentIndex();
    ui->version_select->setCurrentIndex(current + 1);
    ui->version_select->setCurrentIndex(current);
}

void SettingsWindow::show_about(QString const& version)
{
    const QJsonObject entry = version_json.value(version).toObject();
    if (translate == 0)
        ui->version_about->setText(entry.value(QStringLiteral("about")).toString());
    else if (translate == 1)
        ui->version_about->setText(entry.value(QStringLiteral("about_en")).toString());
}

void SettingsWindow::write_first_start_files()
{
    if (!QFileInfo::exists(first_open_file)) {
        QFile res(first_open_res);
        if (res.open(QIODevice::ReadOnly)) {
            const QByteArray image = res.readAll();
            res.close();
            make_folder(QStringLiteral("temp"));
            if (write_file(first_open_file, image))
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
            write_file(script_file, script);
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
            write_file(readme_file, readme);
        } else {
            qDebug() << "resource missing:" << res.fileName();
        }
    }
}

void SettingsWindow::save_config()
{
    cfg_json.insert(QStringLiteral("open_fast"), ui->open_fast->isChecked());
    cfg_json.insert(QStringLiteral("clear"), !ui->checkBox_clear->isChecked());
    cfg_json.insert(QStringLiteral("open_set_sn"), ui->open_set_sn->isChecked());
    cfg_json.insert(QStringLiteral("open_config_alter"), ui->open_config_alter->isChecked());
    cfg_json.insert(QStringLiteral("translate"), ui->translate->currentIndex());

    make_folder(QStringLiteral("temp"));
    if (write_file(cfg_file_path, QJsonDocument(cfg_json).toJson(QJsonDocument::Indented)))
        qDebug() << cfg_file_path + QStringLiteral(" 保存成功");

    QMessageBox box;
    box.setText(tr("保存配置需要重启后才能够生效，是否需要重启"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    exec_box(box);
    if (box.clickedButton() == box.button(QMessageBox::Yes))
        request_restart();
}

void SettingsWindow::check_wave_data_size()
{
    make_folder(wave_data_dir);
    if (folderSize(wave_data_dir) <= size_check_limit)
        return;

    QMessageBox box;
    box.setIcon(QMessageBox::Question);
    box.setText(tr("wave_data文件夹中的文件大小超过了1GB"));
    box.setInformativeText(tr("建议清除，是否需要一键清除"));
    QPushButton* yes = box.addButton(tr("是"), QMessageBox::ActionRole);
    QPushButton* no = box.addButton(tr("否"), QMessageBox::ActionRole);
    QPushButton* never = box.addButton(tr("以后不再提醒"), QMessageBox::ActionRole);
    exec_box(box);

    QAbstractButton* clicked = box.clickedButton();
    if (clicked == yes) {
        removeFolder(wave_data_dir);
    } else if (clicked == no) {
        // keep the recordings
    } else if (clicked == never) {
        ui->checkBox_clear->setChecked(false);
        ui->set_cfg_btn->click();
    }
}
