#include "app/main_window.h"

#include <QDateTime>
#include <QDebug>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <QThread>

#include "info/detailed_config.h"
#include "info/info.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"
#include "monitor/monitor.h"
#include "motion/run.h"
#include "motion/wave_thread.h"
#include "protocol/actuator_protocol.h"
#include "series/robot_check.h"
#include "series/series_page.h"
#include "protocol/settings_flags.h"
#include "app/settings_window.h"
#include "settings/app_settings.h"
#include "widgets/window_placement.h"
#include "widgets/scroll_bar_style.h"
#include "app/data_file_updater.h"
#include "ui_main_window.h"

MainWindow::MainWindow(QWidget* parent)
    : MainWindow(LinkSetup_t(), parent)
{
}

MainWindow::MainWindow(LinkSetup_t const& link, QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui_MainWindow>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_QuitOnClose);

    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<ActuatorProtocol::ActuatorTxData>("ActuatorProtocol::ActuatorTxData");

    notify_manager.setDisplayTime(3000);
    notify_manager.setNotifyWndSize(200, 70);
    notify_manager.setSpacing(0);
    notify_manager.setDefaultIcon(QStringLiteral(":img/warning.svg"));
    notify_manager.setMaxCount(10);
    notify_data.insert(QStringLiteral("icon"), QStringLiteral(":img/ok.svg"));

    // Set once: a language switch leaves the title as it is.
    setWindowTitle(tr("ORX Assistant ") + QLatin1String(tool_version));

    clock.start();
    const QDateTime clock_start_time = QDateTime::currentDateTime();
    qDebug() << "主线程ThreadID: " << QThread::currentThreadId();

    device_list.init(ui->dev_list);
    // The device list scrolls on the dark panel with the pages' slim bar.
    ui->dev_list->verticalScrollBar()->setStyleSheet(slim_scroll_bar_style());
    ui->dev_list->horizontalScrollBar()->setStyleSheet(slim_scroll_bar_style());
    dev_list_manager.clock = &clock;

    // The settings window may install the English translator, so it comes
    // before everything that shows text.
    settings_window = std::make_unique<SettingsWindow>(nullptr, &notify_manager);
    // The updater's constructor hands the cached robot-type file to the
    // self-check's tables.
    DataFileUpdater::robot_type_reader = &RobotCheck::robot_type_file_init;
    data_file_updater = std::make_unique<DataFileUpdater>();
    // The version list is read by the updater's constructor.
    settings_window->version_select_init();
    redraw_ui_slots();

    info = std::make_unique<Info>(dev_list_manager, clock, this);
    info->notify_manager = &notify_manager;
    info->upgrade_dialog.notify_manager = &notify_manager;
    info->detailed_config_window->notify_manager = &notify_manager;
    info->notify_data = &notify_data;

    series_page = std::make_unique<SeriesPage>(dev_list_manager, clock, this);
    series_page->notify_manager = &notify_manager;
    series_page->upgrade_dialog.notify_manager = &notify_manager;

    run = std::make_unique<Run>(dev_list_manager, clock, this);
    run->notify_manager = &notify_manager;
    run->notify_data = &notify_data;
    run->clock_start_time = clock_start_time;

    monitor = std::make_unique<Monitor>(dev_list_manager, clock, this);
    monitor->notify_manager = &notify_manager;
    monitor->notify_data = &notify_data;
    monitor->clock_start_time = clock_start_time;

    connect(settings_window.get(), &SettingsWindow::redraw_ui_signals, this, &MainWindow::redraw_ui_slots);
    connect(settings_window.get(), &SettingsWindow::redraw_ui_signals, info.get(), &Info::redraw_ui_slots);
    connect(settings_window.get(), &SettingsWindow::redraw_ui_signals, series_page.get(), &SeriesPage::redraw_ui_slots);
    connect(settings_window.get(), &SettingsWindow::redraw_ui_signals, run.get(), &Run::redraw_ui_slots);
    connect(settings_window.get(), &SettingsWindow::redraw_ui_signals, monitor.get(), &Monitor::redraw_ui_slots);

    info->set_pushbutton(ui->info_btn);
    run->set_pushbutton(ui->run_btn);
    monitor->set_pushbutton(ui->monitor_btn);
    series_page->set_pushbutton(ui->series_btn);

    // The updater runs before any worker thread exists.
    data_file_updater->notify_manager = &notify_manager;
    data_file_updater->notify_data = &notify_data;
    data_file_updater->start();

    start_threads(link);
    qDebug() << udp_ctrl_thread.get();
    data_file_updater->restart_hold = [this] { return restart_must_wait(); };

    ui->empty_widget->hide();
    ui->central_layout->addWidget(info.get());
    info->show();
    for (PageWidget* page : {static_cast<PageWidget*>(run.get()), static_cast<PageWidget*>(series_page.get()),
                             static_cast<PageWidget*>(monitor.get())}) {
        ui->central_layout->addWidget(page);
        page->hide();
    }

    connect_panel();

    // After the pages' own re-translation, which may reset their titles.
    title_pages();
    connect(settings_window.get(), &SettingsWindow::redraw_ui_signals, this, &MainWindow::title_pages);
}

QString MainWindow::page_title(QWidget const* page) const
{
    if (page == info.get())
        return tr("信息");
    if (page == run.get())
        return tr("运动");
    if (page == monitor.get())
        return tr("监控");
    if (page == series_page.get())
        return tr("串联");
    return QString();
}

void MainWindow::title_pages()
{
    for (QWidget* page : {static_cast<QWidget*>(info.get()), static_cast<QWidget*>(run.get()),
                          static_cast<QWidget*>(monitor.get()), static_cast<QWidget*>(series_page.get())})
        page->setWindowTitle(page_title(page));
}

void MainWindow::undock(PageWidget* page)
{
    // Docked, a page draws on the central area's dark background; as a
    // window of its own it needs that background itself.
    page->setWindowTitle(page_title(page));
    // As large as the central area it leaves, and never tiny.
    const QSize central_area(ui->central_widget->width() - ui->left_widget->width(), ui->central_widget->height());
    undock_page(page, ui->empty_widget, is_windows_system(), central_area.expandedTo(QSize(900, 600)), this);
    // After the parent change, which re-resolves the page's palette.
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QColor(0x13, 0x1E, 0x2A));
    page->setPalette(palette);
    page->setAutoFillBackground(true);
}

QString MainWindow::restart_must_wait() const
{
    if (http_thread && http_thread->pending_count() > 0)
        return tr("升级或运动进行中");
    // The registry is written in this (the GUI) thread only. A joint that
    // streams, or turns at a velocity (current, torque) still in force, is
    // the user's motion: the restart waits for it to end rather than stop
    // it.
    for (auto const& entry : dev_list_manager.get_item_manager_vect()) {
        if (entry->motion.told_to_move())
            return tr("升级或运动进行中");
    }
    // A recording ends with the program, the rows due at that moment
    // written and the save dialog's name never asked: only the user ends it.
    if (monitor && monitor->is_recording())
        return tr("数据记录进行中");
    return QString();
}

void MainWindow::start_threads(LinkSetup_t const& link)
{
    wave_thread = std::make_unique<WaveThread>(dev_list_manager, clock);
    connect(run.get(), &Run::wave_generate_signal, wave_thread.get(), &WaveThread::wave_generate_slot);
    // The page computes in double, the play buffers hold floats.
    WaveThread* const wave = wave_thread.get();
    connect(run.get(), &Run::wave_copy_signal, wave,
            [wave](QString const& dev_ip_str, QString const& type, double torque_ff, double velocity_ff) {
                wave->wave_copy_slot(dev_ip_str, type, static_cast<float>(torque_ff), static_cast<float>(velocity_ff));
            });
    connect(run.get(), &Run::wave_play_signal, wave,
            [wave](QString const& dev_ip_str, QString const& type, double torque_ff, double velocity_ff,
                   int output_mode, qint64 ticket) {
                wave->wave_play_slot(dev_ip_str, type, static_cast<float>(torque_ff), static_cast<float>(velocity_ff),
                                     output_mode, ticket);
            });
    wave_thread->moveToThread(wave_thread.get());
    wave_thread->start(QThread::InheritPriority);

    http_thread = std::make_unique<HttpThread>(dev_list_manager, link.ota_port);
    http_thread->moveToThread(http_thread.get());
    http_thread->start(QThread::HighPriority);
    connect(http_thread.get(), &HttpThread::get_state_signal, this,
            [this](QString const& title, QString const& body, QMap<QString, QVariant> const& icon) {
                notify_manager.notify(title, body, icon);
            });

    udp_comm_thread = std::make_unique<UdpCommThread>(link.comm_port, dev_list_manager, clock, link.broadcast);
    udp_comm_thread->moveToThread(udp_comm_thread.get());
    udp_comm_thread->start(QThread::NormalPriority);
    connect(http_thread.get(), &HttpThread::udp_comm_send_signal, udp_comm_thread.get(),
            &UdpCommThread::udp_comm_send_slot);

    udp_ctrl_thread = std::make_unique<UdpCtrlThread>(link.ctrl_port, dev_list_manager, clock, link.register_port);
    udp_ctrl_thread->moveToThread(udp_ctrl_thread.get());
    udp_ctrl_thread->start(QThread::HighPriority);

    // The fast channel exists in any case (the actuator threads are handed
    // it), but its 2 ms loop only runs when the user switched it on.
    udp_fast_thread = std::make_unique<UdpFastThread>(link.fast_port, dev_list_manager, clock);
    udp_fast_thread->moveToThread(udp_fast_thread.get());
    if (SettingsFlags::open_fast)
        udp_fast_thread->start(QThread::HighestPriority);

    udp_log_thread = std::make_unique<UdpLogThread>(link.log_port, dev_list_manager, clock);
    udp_log_thread->moveToThread(udp_log_thread.get());
    udp_log_thread->start(QThread::NormalPriority);
}

void MainWindow::connect_panel()
{
    connect(ui->dev_find_btn, &QToolButton::clicked, udp_comm_thread.get(), &UdpCommThread::dev_find);
    connect(ui->dev_clean_btn, &QToolButton::clicked, this, [this] { dev_list_manager.clear_dev_item(); });
    // Whichever page brought the joint to rest, the user hears it has not.
    // A Disable not confirmed asks for no Disable.
    connect(&dev_list_manager, &DevListManager::rest_unconfirmed_signal, this,
            [this](QString const& ip_text, bool disabled) {
                QString const text = disabled ? tr("执行器%1失能后未确认静止，请检查连接")
                                              : tr("执行器%1未确认停止，请检查连接或失能");
                notify_manager.notify(tr("警告"), text.arg(ip_text), {});
            });
    connect(&dev_list_manager, &DevListManager::ends_unconfirmed_signal, this, [this](QStringList const& ip_texts) {
        notify_manager.notify(tr("警告"),
                              tr("执行器%1尚未确认停止或失能，再次搜索到时将继续").arg(ip_texts.join(tr("、"))), {});
    });
    connect(&dev_list_manager, &DevListManager::upgrade_refused_signal, this, [this](QString const& ip_text) {
        notify_manager.notify(tr("警告"), tr("执行器%1失能未确认，未发送升级请求，请检查连接").arg(ip_text), {});
    });
    // The monitor's choices are refreshed before the list and the threads.
    connect(udp_comm_thread.get(), &UdpCommThread::dev_find_ok_slot, monitor.get(), &Monitor::update_ip_slot);
    connect(udp_comm_thread.get(), &UdpCommThread::dev_find_ok_slot, this, &MainWindow::dev_find_ok);

    struct Nav
    {
        NavigationButton* button;
        PageWidget* page;
    };
    QList<Nav> const navigation = {
        {ui->info_btn, info.get()},
        {ui->run_btn, run.get()},
        {ui->monitor_btn, monitor.get()},
        {ui->series_btn, series_page.get()},
    };
    for (Nav const& nav : navigation) {
        QList<QWidget*> others;
        for (Nav const& other : navigation) {
            if (other.page != nav.page)
                others << other.page;
        }
        PageWidget* const page = nav.page;
        connect(nav.button, &NavigationButton::singleClicked, this,
                [this, page, others] { dock_page(page, others, ui->central_layout, ui->empty_widget); });
        connect(nav.button, &NavigationButton::doubleClicked, this, [this, page] { undock(page); });
    }

    connect(ui->settings_window_btn, &QPushButton::clicked, this, [this] {
        place_over(*settings_window, this);
        settings_window->show();
    });
    connect(ui->help_btn, &QPushButton::clicked, this, &MainWindow::open_help);
}

void MainWindow::dev_find_ok()
{
    device_list.show_dev_item(*ui->dev_list);
    dev_list_manager.create_dev_item_thread(udp_comm_thread, udp_ctrl_thread, udp_fast_thread, udp_log_thread,
                                            http_thread);
}

void MainWindow::open_help()
{
    // The address comes from a downloaded data file; only web addresses are
    // handed to the desktop.
    SettingsWindow::open_web_url(AppSettings::help_url);
}

MainWindow::~MainWindow()
{
    delete panel_watcher; // it calls back into the form, which goes first
    panel_watcher = nullptr;
    // A wave being generated or drawn is of no use any more; ended first, it
    // keeps neither the registry nor the waveform thread's end waiting.
    wave_thread->stop_generations();
    dev_list_manager.clear_dev_item(DevListManager::LetGo::for_good);

    udp_comm_thread->quit();
    udp_ctrl_thread->quit();
    udp_fast_thread->quit(); // its own stop flag: the loop has no event loop to quit
    udp_log_thread->quit();
    wave_thread->quit();
    http_thread->quit();

    udp_comm_thread->wait();
    udp_ctrl_thread->wait();
    udp_fast_thread->wait();
    udp_log_thread->wait();
    wave_thread->wait();
    http_thread->wait();

    ui.reset();
    // The remaining members go in reverse declaration order.
}

void MainWindow::redraw_ui_slots()
{
    ui->retranslateUi(this);
    device_list.retranslateUi();
    fit_panel_buttons();
}

namespace {
// Runs a function whenever one of the watched widgets has been resized.
class ResizeWatcher : public QObject
{
public:
    ResizeWatcher(QObject* parent, QList<QWidget*> const& watched, std::function<void()> on_resize)
        : QObject(parent)
        , on_resize(std::move(on_resize))
    {
        for (QWidget* widget : watched)
            widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            on_resize();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> on_resize;
};
} // namespace

void MainWindow::fit_panel_buttons()
{
    // The four device-panel buttons share the 200-pixel panel. A caption
    // wider than its button (English "Broadcast") gets a smaller font rather
    // than losing letters in the middle; the tooltip gives it whole.
    QList<QToolButton*> const buttons = {ui->dev_cfg_btn, ui->dev_clean_btn, ui->dev_find_btn, ui->dev_filter_btn};
    if (!panel_watcher) {
        // The buttons' own resizes: the row's come before its layout has
        // placed them.
        panel_watcher = new ResizeWatcher(ui->dev_btn_widget2, {buttons.begin(), buttons.end()},
                                          [this] { fit_panel_buttons(); });
        panel_style = ui->dev_btn_widget2->styleSheet();
    }
    QString style = panel_style;
    for (QToolButton* button : buttons) {
        const QStringList lines = button->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        button->setToolTip(lines.join(QLatin1Char(' ')));
        int const room = button->width() - 6;
        QFont font = button->font();
        int pixels = 12;
        for (; pixels > 8; --pixels) {
            font.setPixelSize(pixels);
            const QFontMetrics metrics(font);
            int widest = 0;
            for (QString const& line : lines)
                widest = std::max(widest, metrics.horizontalAdvance(line));
            if (widest <= room)
                break;
        }
        if (pixels < 12)
            style += QStringLiteral("\nQToolButton#%1 { font-size: %2px; }").arg(button->objectName()).arg(pixels);
    }
    if (ui->dev_btn_widget2->styleSheet() != style)
        ui->dev_btn_widget2->setStyleSheet(style);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Deliberately not passed to the base class: the window reacts to
    // Ctrl+R only.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_R) {
        qDebug() << "CTRL + R";
        Info::restart();
    }
}
