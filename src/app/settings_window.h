#pragma once

#include "settings/app_settings.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>

class NotifyManager;
class QMessageBox;
class QTranslator;
class QUrl;
class Ui_SettingsWindow;

// Settings and about window. It edits the process-wide settings: the flags
// the protocol layer and the transport read long before (and independently
// of) the window itself go into SettingsFlags (protocol/settings_flags.h),
// the rest into AppSettings (settings/app_settings.h).
class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    // notify_manager (not owned; may be null) shows what went wrong with the
    // settings file, at once when it cannot be read and on every save.
    explicit SettingsWindow(QWidget* parent = nullptr, NotifyManager* notify_manager = nullptr);
    ~SettingsWindow() override;

    // Opens an address taken from a data file with the desktop's URL handler,
    // but only when AppSettings::is_web_url accepts it.
    static bool open_web_url(QString const& address);

    // Appends the versions of AppSettings::version_json to the version list. The data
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

    // AppSettings::write_file, with a toast when the file is not saved.
    bool save_file(QString const& path, QByteArray const& data) const;
    void report_unreadable_settings(AppSettings::ConfigRead result, QString const& kept_as);

    Ui_SettingsWindow* ui = nullptr;
    NotifyManager* notify_manager = nullptr;
    QString cfg_file_path = QStringLiteral("temp/software_config.json");
    QString first_open_res = QStringLiteral(":img/first_open_show.png");
    QString first_open_file = QStringLiteral("temp/first_open_show.png");
    QString script_res_base = QStringLiteral(":script/network_sharing_ubuntu");
    QString script_file_base = QStringLiteral("network_sharing_ubuntu");
    QString wave_data_dir = QStringLiteral("wave_data/");
    bool size_check = true;
    QTranslator* translator = nullptr;
    // Qt's own Chinese texts (the standard buttons of message boxes), only
    // while the interface is Chinese.
    QTranslator* qt_translator = nullptr;
};
