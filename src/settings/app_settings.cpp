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
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug() << "cannot write" << path << file.errorString();
        return false;
    }
    // QSaveFile::commit() only knows of the writes that failed while it
    // wrote; a small write stays in its buffer and fails at the final flush
    // (a full disk), and commit() would still put the empty file in place
    // of the good one. So every byte must have reached the file before the
    // old one is replaced; otherwise the new file is dropped.
    if (file.write(data) != data.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        qDebug() << "cannot write" << path << file.errorString() << "- the file there is kept";
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qDebug() << "cannot write" << path << file.errorString() << "- the file there is kept";
        return false;
    }
    return true;
}

AppSettings::FileRead AppSettings::read_file(QString const& path, qint64 max_bytes, QByteArray& data)
{
    data.clear();
    QFile file(path);
    if (!file.exists())
        return FileRead::missing;
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << path << "cannot be read:" << file.errorString();
        return FileRead::failed;
    }
    // The size first, then at most one byte past the limit: a file that
    // grows meanwhile (or a device that tells no size) is still cut there.
    if (!file.isSequential() && file.size() > max_bytes) {
        qDebug() << path << "holds" << file.size() << "bytes, more than" << max_bytes << "- not read";
        return FileRead::too_large;
    }
    data = file.read(max_bytes + 1);
    if (data.size() > max_bytes) {
        qDebug() << path << "holds more than" << max_bytes << "bytes - not read";
        data.clear();
        return FileRead::too_large;
    }
    if (file.error() != QFileDevice::NoError) {
        qDebug() << path << "cannot be read:" << file.errorString();
        data.clear();
        return FileRead::failed;
    }
    return FileRead::read;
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
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qDebug() << "json parse error";
        return false;
    }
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

AppSettings::ConfigRead AppSettings::read_config_file(QString const& path, QString* kept_as)
{
    unreadable_config.clear();
    QByteArray cfg_data;
    FileRead const result = read_file(path, max_config_bytes, cfg_data);
    if (result == FileRead::missing) {
        // Nothing saved yet: the defaults hold.
        qDebug() << "no settings saved yet in" << path;
        return ConfigRead::missing;
    }
    if (result == FileRead::read && cfg_json_init(cfg_data)) {
        qDebug() << "settings read from" << path;
        return ConfigRead::read;
    }
    // The defaults hold, but what the user had is kept: a save must not
    // replace it unasked, and a file that can be mended may still hold a
    // cloud server or a language the user would have to find again.
    const QString base = path + QStringLiteral(".unreadable");
    QString aside = base;
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = base + QLatin1Char('.') + QString::number(n);
    if (QFile::rename(path, aside)) {
        qDebug() << "settings in" << path << "cannot be read; kept as" << aside;
        if (kept_as)
            *kept_as = aside;
        return ConfigRead::set_aside;
    }
    qDebug() << "settings in" << path << "cannot be read, nor moved aside; left as they are";
    unreadable_config = path;
    if (kept_as)
        *kept_as = path;
    return ConfigRead::left_in_place;
}

bool AppSettings::write_config_file(QString const& path)
{
    if (!unreadable_config.isEmpty() && QFileInfo(unreadable_config) == QFileInfo(path)) {
        qDebug() << path << "holds unreadable settings the user has not seen to; not saved over";
        return false;
    }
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

bool AppSettings::removeFolder(QString const& path, std::function<bool(QString const&)> const& keep)
{
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (QFileInfo const& entry : entries) {
        if (!entry.isFile() || entry.isSymLink())
            continue;
        if (keep && keep(entry.absoluteFilePath()))
            continue;
        // A file gone meanwhile (a lock its owner let go) is no failure.
        if (!QFile::remove(entry.absoluteFilePath()) && QFileInfo::exists(entry.absoluteFilePath())) {
            qDebug() << "Failed to remove file: " + entry.absoluteFilePath();
            return false;
        }
    }
    return true;
}
