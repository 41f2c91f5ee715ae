#include "settings/app_settings.h"

#include "common/json_reader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSaveFile>
#include <QUrl>

bool AppSettings::is_web_url(QUrl const& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

void AppSettings::make_folder(QString const& name)
{
    if (QDir(name).exists())
        return;
    bool const made = QDir().mkpath(name);
    qDebug() << "新建目录是否成功" << (made ? "true" : "false");
}

bool AppSettings::write_file(QString const& path, QByteArray const& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A full disk may refuse the last bytes only when they are flushed, and
    // commit() does not report that: every byte must have reached the file
    // before it takes the old one's place.
    if (file.write(data) != data.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString AppSettings::cloud_data_url()
{
    if (cloud_server.isEmpty())
        return QString();
    return cloud_server + QStringLiteral("/tool/ORX_Assistant");
}

QString AppSettings::checked_cloud_server(QString const& text)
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

bool AppSettings::cfg_json_init(QByteArray const& data)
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

bool AppSettings::version_file_init(QByteArray const& data)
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

bool AppSettings::read_config_file(QString const& path)
{
    QFile cfg_file(path);
    if (cfg_file.open(QIODevice::ReadOnly)) {
        const QByteArray cfg_data = cfg_file.readAll();
        cfg_file.close();
        qDebug() << "settings read from" << path;
        return cfg_json_init(cfg_data);
    }
    if (!cfg_file.exists()) {
        // Nothing saved yet: the defaults hold.
        qDebug() << "no settings saved yet in" << path;
    } else {
        qDebug() << "settings in" << path << "cannot be read:" << cfg_file.errorString();
    }
    return false;
}

bool AppSettings::write_config_file(QString const& path)
{
    make_folder(QFileInfo(path).path());
    if (!write_file(path, QJsonDocument(cfg_json).toJson(QJsonDocument::Indented)))
        return false;
    qDebug() << path + QStringLiteral(" 保存成功");
    return true;
}

bool AppSettings::is_bare_file_name(QString const& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String(".."))
        || name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return false;
    return true;
}

quint64 AppSettings::folderSize(QString const& path)
{
    quint64 total = 0;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (QFileInfo const& entry : entries) {
        if (entry.isFile() && !entry.isSymLink())
            total += quint64(entry.size());
    }
    return total;
}

bool AppSettings::removeFolder(QString const& path)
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
