#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMainWindow>
#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>

#include "link/dev_manager.h"
#include "app/dev_list.h"
#include "widgets/notify_manager.h"

class HttpThread;
class Info;
class SettingsWindow;
class PageWidget;
class Monitor;
class QKeyEvent;
class Run;
class SeriesPage;
class Ui_MainWindow;
class UdpCommThread;
class UdpCtrlThread;
class UdpFastThread;
class UdpLogThread;
class DataFileUpdater;
class WaveThread;

// The composition root: owns the registry, the shared clock, the toast
// service, the settings window, the data-file updater, the four pages and the
// six channel threads, wires them together and takes them down in order.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Where the channel threads talk to. The product uses the actuators'
    // subnet and their fixed ports; tests point the search at loopback.
    struct LinkSetup_t
    {
        QHostAddress broadcast = QHostAddress(QStringLiteral("192.168.137.255"));
        quint16 comm_port = 2334;
        quint16 ctrl_port = 2333;
        quint16 register_port = 2340;
        quint16 fast_port = 2335;
        quint16 log_port = 6666;
        int ota_port = 49152;
    };

    explicit MainWindow(QWidget* parent = nullptr);
    explicit MainWindow(LinkSetup_t const& link, QWidget* parent = nullptr);
    ~MainWindow() override;

    static constexpr char const* tool_version = "V0.0.1.24";

    // Members in the order the destructor relies on (released in reverse).
    // Tests and later pages reach the parts through them; nothing else
    // owns what they hold.
    std::unique_ptr<Ui_MainWindow> ui;
    std::unique_ptr<UdpCommThread> udp_comm_thread;
    std::unique_ptr<UdpCtrlThread> udp_ctrl_thread;
    std::unique_ptr<HttpThread> http_thread;
    std::unique_ptr<UdpFastThread> udp_fast_thread;
    std::unique_ptr<UdpLogThread> udp_log_thread;
    std::unique_ptr<WaveThread> wave_thread;
    std::unique_ptr<Info> info;
    std::unique_ptr<Run> run;
    std::unique_ptr<SeriesPage> series_page;
    std::unique_ptr<SettingsWindow> settings_window;
    std::unique_ptr<Monitor> monitor;
    DevListManager dev_list_manager;
    // The rows of the registry's entries in the form's device list.
    DevList device_list{dev_list_manager};
    QElapsedTimer clock;
    std::unique_ptr<DataFileUpdater> data_file_updater;
    NotifyManager notify_manager;
    QMap<QString, QVariant> notify_data;

public slots:
    void redraw_ui_slots();

protected:
    void keyPressEvent(QKeyEvent* event) override;

    // What a restart would harm now, in the user's words, or nothing: a
    // firmware image being served to an actuator, a driven actuator left
    // with its last set-point, a recording being written. The data-file
    // updater's restart waits for it.
    QString restart_must_wait() const;
    // Title of a page when it is a window of its own.
    QString page_title(QWidget const* page) const;

private:
    void start_threads(LinkSetup_t const& link);
    void title_pages();
    void fit_panel_buttons();
    QObject* panel_watcher = nullptr; // child of the device-panel row
    QString panel_style;              // the row's style sheet from the form
    void undock(PageWidget* page);
    void connect_panel();
    void dev_find_ok();
    void open_help();
};
