#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <functional>

class QMessageBox;
class QTranslator;
class QUrl;
class Ui_SettingsWindow;

// Settings and about window. The flags it reads from the settings file are
// read by the protocol layer and the transport long before (and
// independently of) the window itself, so it writes them into
// SettingsFlags (protocol/settings_flags.h); the rest of its process-wide
// state lives here as plain statics that default to "off, Chinese".
class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // 0 Chinese, 1 English; follows the language combo in the GUI thread.
    static inline int translate = 0;
    // The settings file's object as last read; keys this window does not use
    // are written back unchanged on save.
    static inline QJsonObject cfg_json;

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
    static quint64 folderSize(QString const& path);
    static bool removeFolder(QString const& path);

    // Opens an address taken from a data file with the desktop's URL handler,
    // but only when it is an http or https address: the data files come from
    // the network and must not make the desktop run arbitrary handlers.
    static bool open_web_url(QString const& address);

    // Shared with the data-file updater. An http or https address with a
    // host; a folder under the working directory made on demand (a failure
    // shows up as a failed write); a whole file or nothing, so a crash or a
    // full disk never leaves half a file for the next start to trip over.
    static bool is_web_url(QUrl const& url);
    static void make_folder(QString const& name);
    static bool write_file(QString const& path, QByteArray const& data);

    // Appends the versions of version_json to the version list. The data
    // file is read by the updater after this window exists, so the main
    // window calls this once the updater has been built.
    void version_select_init();

    // Seams; each default is the real call. Tests replace them to stay off
    // the desktop, out of modal loops and inside the process.
    static inline std::function<bool(QUrl const&)> open_url_seam;
    static inline std::function<void(QMessageBox&)> exec_box_seam;
    static inline std::function<void()> restart_seam;

    // Delay of the start-up size check of wave_data/.
    static constexpr int size_check_delay_ms = 1000;
    static constexpr quint64 size_check_limit = 1000000000ULL;

signals:
    void redraw_ui_signals();

private:
    void language_switch(int index);
    void use_qt_chinese(bool chinese);
    void show_about(QString const& version);
    void save_config();
    void check_wave_data_size();
    void write_first_start_files();

    static bool open_url(QUrl const& url);
    static void exec_box(QMessageBox& box);
    static void request_restart();

    Ui_SettingsWindow* ui = nullptr;
    QString cfg_file_path = QStringLiteral("temp/software_config.json");
    QString first_open_res = QStringLiteral(":img/first_open_show.png");
    QString first_open_file = QStringLiteral("temp/first_open_show.png");
    QString script_res_base = QStringLiteral(":script/network_sharing_ubuntu");
    QString script_file_base = QStringLiteral("network_sharing_ubuntu");
    QString wave_data_dir = QStringLiteral("wave_data/");
    QByteArray cfg_data;
    bool size_check = true;
    QTranslator* translator = nullptr;
    // Qt's own Chinese texts (the standard buttons of message boxes), only
    // while the interface is Chinese.
    QTranslator* qt_translator = nullptr;
};

// Registers the compiled English translation ("://Language/linguist_en.qm");
// it lives in the shell library, whose resources are not registered by
// themselves. Safe to call more than once.
void init_translation_resources();
