// What the tests of the main window stand on: a window that searches on
// loopback only (the discovery address is the knob), its form's widgets by
// name, clicks as a user makes them, a desktop and a working folder of the
// test's own, the simulator's arguments, and readings of what a caption or
// a box shows.
#pragma once

#include "settings/app_settings.h"
#include "info/detailed_config.h"
#include "info/info.h"
#include "upgrade/upgrade_confirmation.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"
#include "control_timer.h"
#include "link_sim.h"
#include "netns_testbed.h"
#include "monitor/monitor.h"
#include "monitor/curve_plot.h"
#include "monitor/dialog_batch_add.h"
#include "motion/run.h"
#include "ui_run.h"
#include "motion/wave_thread.h"
#include "ui_series_page.h"
#include "series/robot_check.h"
#include "series/series_page.h"
#include "protocol/actuator_protocol.h"
#include "protocol/settings_flags.h"
#include "app/settings_window.h"
#include "app/main_startup.h"
#include "widgets/kit_resources.h"
#include "widgets/window_placement.h"
#include "app/main_window.h"
#include "widgets/navigation_button.h"
#include "widgets/resizable_table.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"
#include "widgets/scroll_bar_style.h"
#include "app/data_file_updater.h"
#include "test_helpers.h"
#include "thread_cpu.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QReadLocker>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QReadLocker>
#include <QtTest>

#include <httplib.h>
#include <qcustomplot.h>

#include <atomic>
#include <memory>
#include <thread>

#include <signal.h>

inline const QHostAddress sim_discovery(QStringLiteral("127.0.8.250"));
inline const QHostAddress silent_discovery(QStringLiteral("127.0.8.251"));
inline const QHostAddress shot_discovery(QStringLiteral("127.0.8.252"));

// Links of a window that searches on loopback only.
inline MainWindow::LinkSetup_t loopback_link(QHostAddress const& discovery)
{
    MainWindow::LinkSetup_t link;
    link.broadcast = discovery;
    return link;
}

// The form's widgets, found by their object names.
struct FormView
{
    explicit FormView(QMainWindow const& window)
        : window(window)
    {
        central_widget = get("central_widget");
        left_widget = get("left_widget");
        empty_widget = get("empty_widget");
        label_2 = get<QLabel>("label_2");
        dev_label = get<QLabel>("dev_label");
        dev_list = get<QListWidget>("dev_list");
        dev_find_btn = get<QToolButton>("dev_find_btn");
        dev_clean_btn = get<QToolButton>("dev_clean_btn");
        help_btn = get<QPushButton>("help_btn");
        settings_window_btn = get<QPushButton>("settings_window_btn");
        info_btn = get<NavigationButton>("info_btn");
        run_btn = get<NavigationButton>("run_btn");
        monitor_btn = get<NavigationButton>("monitor_btn");
        series_btn = get<NavigationButton>("series_btn");
        central_layout = get<QLayout>("central_layout");
    }
    QWidget* central_widget;
    QWidget* left_widget;
    QWidget* empty_widget;
    QLabel* label_2;
    QLabel* dev_label;
    QListWidget* dev_list;
    QToolButton* dev_find_btn;
    QToolButton* dev_clean_btn;
    QPushButton* help_btn;
    QPushButton* settings_window_btn;
    NavigationButton* info_btn;
    NavigationButton* run_btn;
    NavigationButton* monitor_btn;
    NavigationButton* series_btn;
    QLayout* central_layout;

private:
    template <typename T = QWidget>
    T* get(char const* name) const
    {
        return window.findChild<T*>(QLatin1String(name));
    }
    QMainWindow const& window;
};

inline FormView form(MainWindow const& window)
{
    return FormView(window);
}

inline void send_mouse(QWidget* target, QEvent::Type type)
{
    const QPoint local = target->rect().center();
    QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void single_click(QWidget* button)
{
    // A page button announces the single click 200 ms after the release:
    // waited for, with the window's own handler run before the spy sees it.
    auto* page_button = qobject_cast<NavigationButton*>(button);
    std::unique_ptr<QSignalSpy> announced;
    if (page_button != nullptr)
        announced = std::make_unique<QSignalSpy>(page_button, &NavigationButton::singleClicked);
    send_mouse(button, QEvent::MouseButtonPress);
    send_mouse(button, QEvent::MouseButtonRelease);
    if (announced != nullptr) {
        if (announced->isEmpty() && !announced->wait(5000))
            qWarning() << "no single click announced by" << button->objectName();
    }
    // A plain button has acted on its click by now.
}

// What a window system delivers for a quick double click.
inline void double_click(QWidget* button)
{
    send_mouse(button, QEvent::MouseButtonPress);
    send_mouse(button, QEvent::MouseButtonRelease);
    send_mouse(button, QEvent::MouseButtonPress);
    send_mouse(button, QEvent::MouseButtonDblClick);
    send_mouse(button, QEvent::MouseButtonRelease);
    // Past the time a single click would be announced (200 ms on a coarse
    // timer), so one announced wrongly has acted before the caller looks.
    QVERIFY(wait_past(250));
}

// Keeps the settings window off the desktop and out of modal loops, and
// records what would have been opened.
struct DesktopRecorder
{
    QList<QUrl> opened;

    DesktopRecorder()
    {
        SettingsWindow::open_url_seam = [this](QUrl const& url) {
            opened << url;
            return true;
        };
        SettingsWindow::exec_box_seam = [](QMessageBox&) {};
        SettingsWindow::restart_seam = [] {};
    }
    ~DesktopRecorder()
    {
        SettingsWindow::open_url_seam = nullptr;
        SettingsWindow::exec_box_seam = nullptr;
        SettingsWindow::restart_seam = nullptr;
    }
};

// A fresh working directory for one window, since the tool keeps its
// files (temp/, wave_data/, ...) in the current directory.
struct WorkDir : ScopedWorkDir
{
    explicit WorkDir(QByteArray const& settings = QByteArray())
    {
        // The settings object outlives a window (one per process in the
        // tool); a fresh directory means fresh settings.
        AppSettings::cfg_json = QJsonObject();
        if (!settings.isEmpty()) {
            QDir().mkpath(QStringLiteral("temp"));
            QFile file(QStringLiteral("temp/software_config.json"));
            if (file.open(QIODevice::WriteOnly))
                file.write(settings);
        }
    }
    static bool write(QString const& path, QByteArray const& content)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }
};

inline QStringList listed_addresses(QListWidget* list)
{
    QStringList addresses;
    for (int row = 0; row < list->count(); ++row) {
        QWidget* entry = list->itemWidget(list->item(row));
        QLabel* ip = entry != nullptr ? entry->findChild<QLabel*>(QStringLiteral("ip_label")) : nullptr;
        addresses << (ip != nullptr ? ip->text() : QString());
    }
    return addresses;
}

// Presses "搜索" and waits for the end of the search and the main window's
// handling of it. The comm thread ignores a click within 1300 ms of its
// start or of the last search (the discovery tests hold it to that); here
// the last search is dated back past that pause instead of waiting it out.
// The thread is idle between searches, and the queued click orders this
// write before its read.
inline bool search(MainWindow& window)
{
    window.udp_comm_thread->last_find_time = window.clock.nsecsElapsed() - qint64(1301) * 1000000;
    // The end is told by a queued call into this thread: a spy would be
    // written by the comm thread while this one reads it.
    QObject here;
    bool ended = false;
    QObject::connect(
        window.udp_comm_thread.get(), &UdpCommThread::dev_find_ok_slot, &here, [&ended] { ended = true; },
        Qt::QueuedConnection);
    form(window).dev_find_btn->click();
    if (!QTest::qWaitFor([&ended] { return ended; }, 5000))
        return false;
    // The window's own handlers were connected first, so their queued calls
    // were posted before this one; whatever else waits, run it now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return true;
}

inline QList<ActuatorThread*> actuator_threads(MainWindow const& window)
{
    QList<ActuatorThread*> threads;
    for (auto const& entry : window.dev_list_manager.get_item_manager_vect())
        threads << entry->thread;
    return threads;
}

inline QStringList simulator_arguments(QString const& first, QString const& generations, QHostAddress const& discovery)
{
    int const count = generations.split(QLatin1Char(',')).size();
    // The information tools never fetch an image here; keep the simulated
    // HTTP servers off the privileged port.
    return {QStringLiteral("--count"),
            QString::number(count),
            QStringLiteral("--first-address"),
            first,
            QStringLiteral("--generations"),
            generations,
            QStringLiteral("--discovery-address"),
            discovery.toString(),
            QStringLiteral("--http-port"),
            QStringLiteral("18080")};
}

// The part of a value box's text that does not show: empty when the box
// shows it whole. A line edit scrolls a text wider than its contents (less
// its text margins and its own 2 pixels each side, and the cursor's pixel)
// to the cursor at the end, so a long value loses its leading digits.
inline QString cut_from(QLineEdit* box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->contentsRect();
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    QRect const contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    int const room = contents.width() - box->textMargins().left() - box->textMargins().right() - 4;
    int const needed = box->fontMetrics().horizontalAdvance(box->text()) + 2;
    return needed <= room ? QString()
                          : QStringLiteral("%1 shows %2 of %3 pixels of \"%4\"")
                                .arg(box->objectName())
                                .arg(room)
                                .arg(needed)
                                .arg(box->text());
}

inline QString cut_from(QLabel* label)
{
    int const needed = label->fontMetrics().horizontalAdvance(label->text());
    if (needed > label->contentsRect().width())
        return QStringLiteral("%1 shows %2 of %3 pixels of \"%4\"")
            .arg(label->objectName())
            .arg(label->contentsRect().width())
            .arg(needed)
            .arg(label->text());
    QWidget* parent = label->parentWidget();
    if (parent != nullptr && !parent->rect().contains(label->geometry()))
        return QStringLiteral("%1 cut by %2").arg(label->objectName(), parent->objectName());
    return QString();
}

// A simulator process held (SIGSTOP) until the scope ends, whatever the
// test's outcome: the actuators it simulates answer nothing meanwhile.
struct Frozen
{
    explicit Frozen(SimProcess& sim)
        : pid(sim.process.processId())
    {
        ::kill(pid_t(pid), SIGSTOP);
    }
    ~Frozen() { thaw(); }
    void thaw()
    {
        if (pid != 0)
            ::kill(pid_t(pid), SIGCONT);
        pid = 0;
    }
    qint64 pid;
};

// Rows of settings (Chinese, English) and window sizes for a test that
// looks at the docked pages.
inline void language_rows(std::initializer_list<QSize> sizes)
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QSize>("size");
    for (QSize const size : sizes) {
        const QByteArray tag = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
        QTest::addRow("chinese %s", tag.constData()) << QByteArray() << size;
        QTest::addRow("english %s", tag.constData()) << QByteArray(R"({"translate": 1})") << size;
    }
}
