#pragma once

#include <functional>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class QUrl;

// The event loop ends with this code when the user (or the data-file updater)
// asks for a fresh copy of the tool.
constexpr int restart_exit_code = 773;

// What the whole program reads of its settings file and of the version data
// file, and the rules for what they may hold. No widget: the settings window
// edits it, the pages, the upgrade window, the data-file updater and the
// main window read it. The flags the protocol layer and the transport read
// stay in SettingsFlags (protocol/settings_flags.h). Plain statics that
// default to "off, Chinese", written on the GUI thread.
class AppSettings
{
public:
    // 0 Chinese, 1 English; follows the settings window's language combo.
    static inline int translate = 0;
    // The settings file's object as last read; keys nobody here uses are
    // written back unchanged on save.
    static inline QJsonObject cfg_json;
    // An unreadable settings file that could not be moved aside; saving does
    // not replace it.
    static inline QString unreadable_config;

    // The version data file "ORX_Assistant_version", read once at start-up.
    static inline QJsonObject version_json;
    static inline QJsonArray orx_version_json;
    static inline QJsonArray v3_orx_version_json;
    static inline QString help_url;
    static inline QString feedback_url;

    // Root of the cloud file server ("http://host[:port]"), from the settings
    // key cloud_server_key; empty means no server is configured and nothing
    // is fetched from the cloud.
    static inline QString cloud_server;
    static inline const QString cloud_server_key = QStringLiteral("cloud_server");
    // cloud_server followed by the data-file folder, or empty.
    static QString cloud_data_url();
    // Accepts only an absolute http/https address with a host; anything else
    // gives the empty string (and a debug line when the text was not empty).
    static QString checked_cloud_server(QString const& text);

    static bool cfg_json_init(QByteArray const& data);
    static bool version_file_init(QByteArray const& data);

    // The settings file: read into cfg_json, and cfg_json written back as a
    // whole. A file not saved yet leaves the defaults. A file that cannot be
    // read as settings (damaged, not a JSON object, larger than
    // max_config_bytes) leaves the defaults too, but is never saved over: it
    // is moved aside to `kept_as` (its name with ".unreadable", and a number
    // when that is taken), or, where it cannot be moved, left in place, and
    // then write_config_file refuses to replace it.
    enum class ConfigRead { read, missing, set_aside, left_in_place };
    static ConfigRead read_config_file(QString const& path, QString* kept_as = nullptr);
    static bool write_config_file(QString const& path);
    // A settings file holds a few keys, under a kilobyte; 64 KiB leaves room
    // for keys of later versions and still reads in no time.
    static constexpr qint64 max_config_bytes = 64 * 1024;

    static quint64 folderSize(QString const& path);
    // Removes the files directly in `path` but those `keep` names (the
    // path of each file is given).
    static bool removeFolder(QString const& path, std::function<bool(QString const&)> const& keep = nullptr);

    // An http or https address with a host: the only kind of address taken
    // from a data file that the desktop is asked to open, since the data
    // files come from the network and must not make it run arbitrary
    // handlers. A folder under the working directory made on demand (a
    // failure shows up as a failed write); a whole file or nothing, so a
    // crash or a full disk never leaves half a file for the next start to
    // trip over.
    static bool is_web_url(QUrl const& url);
    static void make_folder(QString const& name);
    static bool write_file(QString const& path, QByteArray const& data);
    // A local file read whole, when it holds no more than max_bytes; a
    // larger one is not read at all (too_large), so a huge file costs
    // neither the memory nor the time of reading it.
    enum class FileRead { read, missing, failed, too_large };
    static FileRead read_file(QString const& path, qint64 max_bytes, QByteArray& data);
    // A name taken from the network that may name a file in one of those
    // folders: nothing that leaves the folder or names a drive.
    static bool is_bare_file_name(QString const& name);
};
