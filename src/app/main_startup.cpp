#include "app/main_startup.h"

#include "app/main_window.h"
#include "widgets/window_placement.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QLoggingCategory>
#include <QProcess>
#include <QScreen>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

ScreenScale_t choose_screen_scale(QString const& product_type, float width, float dpi_ratio, float diagonal)
{
    ScreenScale_t scale;
    int const band = width < 2240.0f ? 0 : (width < 3200.0f ? 1 : 2);
    if (product_type == QLatin1String("windows")) {
        // Windows already scales by its own DPI setting; only screens set
        // above the band's usual DPI get a fixed factor.
        static double const dpi_limit[] = {1.26, 1.61, 2.51};
        static char const* const factor[] = {"1.25", "1.5", "2.5"};
        if (static_cast<double>(dpi_ratio) < dpi_limit[band])
            scale.pass_through = true;
        else
            scale.scale_factors = factor[band];
        return scale;
    }
    // Elsewhere the logical DPI says little; a small screen with many pixels
    // is a laptop panel that needs enlarging.
    static char const* const small_factor[] = {"1.25", "1.5", "2"};
    static char const* const large_factor[] = {"1", "1", "1.25"};
    scale.scale_factors = diagonal < 20.0f ? small_factor[band] : large_factor[band];
    return scale;
}

ScreenScale_t fit_screen_scale(ScreenScale_t const& scale, float available_width, float available_height)
{
    if (scale.scale_factors.isEmpty())
        return scale;
    bool is_number = false;
    double const factor = scale.scale_factors.toDouble(&is_number);
    if (!is_number || factor <= 1.0)
        return scale;
    if (available_width / factor >= main_window_width && available_height / factor >= main_window_height)
        return scale;
    ScreenScale_t fitted = scale;
    fitted.scale_factors = "1";
    return fitted;
}

ScreenScale_t decide_screen_scale(ScreenProbe_t const& probe)
{
    return fit_screen_scale(choose_screen_scale(probe.product_type, probe.width, probe.dpi_ratio, probe.diagonal),
                            probe.available_width, probe.available_height);
}

float screen_diagonal_inches(double width_mm, double height_mm)
{
    return static_cast<float>(std::sqrt(width_mm * width_mm + height_mm * height_mm) / 25.4);
}

namespace {

// How start-up found the variables it is about to set: a restarted copy gets
// them back in this state, not in the state this process put them in.
struct SavedVariable
{
    QString name;
    bool was_set = false;
    QByteArray value;
};

QList<SavedVariable>& saved_variables()
{
    static QList<SavedVariable> saved;
    return saved;
}

void save_own_variables()
{
    QList<SavedVariable>& saved = saved_variables();
    if (!saved.isEmpty())
        return; // only the first look counts: later ones see our own values
    for (QString const& name : own_environment_variables()) {
        const QByteArray key = name.toLocal8Bit();
        saved.append({name, qEnvironmentVariableIsSet(key.constData()), qgetenv(key.constData())});
    }
}

void restore_variable(SavedVariable const& variable)
{
    const QByteArray key = variable.name.toLocal8Bit();
    if (variable.was_set)
        qputenv(key.constData(), variable.value);
    else
        qunsetenv(key.constData());
}

} // namespace

QStringList own_environment_variables()
{
    return {QStringLiteral("QT_SCREEN_SCALE_FACTORS")};
}

QProcessEnvironment restart_environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (SavedVariable const& variable : saved_variables()) {
        if (variable.was_set)
            environment.insert(variable.name, QString::fromLocal8Bit(variable.value));
        else
            environment.remove(variable.name);
    }
    return environment;
}

ScreenProbe_t probe_primary_screen(int argc, char** argv)
{
    ScreenProbe_t probe;
    // The probe may rearrange its array and count; the caller's stay whole.
    std::vector<char*> probe_argv(argv, argv + argc);
    probe_argv.push_back(nullptr);
    int probe_argc = argc;
    auto app = std::make_unique<QApplication>(probe_argc, probe_argv.data());
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return probe;
    probe.has_screen = true;
    probe.name = screen->name();
    const QRect geometry = screen->geometry();
    probe.width = static_cast<float>(geometry.width());
    probe.height = static_cast<float>(geometry.height());
    probe.dpi_ratio = static_cast<float>(screen->logicalDotsPerInch() / 96.0);
    const QSizeF physical = screen->physicalSize();
    probe.diagonal = screen_diagonal_inches(physical.width(), physical.height());
    probe.product_type = QSysInfo::productType();
    const QRect available = screen->availableGeometry();
    probe.available_width = static_cast<float>(available.width());
    probe.available_height = static_cast<float>(available.height());

    qDebug() << "Primary Screen:" << probe.name;
    qDebug() << "Width:" << probe.width << " Height:" << probe.height;
    qDebug() << "System DPI:" << probe.dpi_ratio;
    qDebug() << "Screen Physical Size:" << probe.diagonal;
    qDebug() << "System Type:" << probe.product_type;
    qDebug() << "Available:" << probe.available_width << "x" << probe.available_height;
    return probe; // the probe application and its screens go here
}

void apply_screen_scale(ScreenScale_t const& scale)
{
    if (scale.pass_through)
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    if (!scale.scale_factors.isEmpty())
        qputenv("QT_SCREEN_SCALE_FACTORS", scale.scale_factors);
}

void prepare_screen_scaling(int argc, char** argv)
{
    // A scale factor in the environment would scale the screen the probe
    // measures (a restarted copy would otherwise pick another scale).
    save_own_variables();
    for (QString const& name : own_environment_variables())
        qunsetenv(name.toLocal8Bit().constData());
    const ScreenProbe_t probe = probe_primary_screen(argc, argv);
    // Whatever this start does not set itself stays as it was given.
    for (SavedVariable const& variable : saved_variables())
        restore_variable(variable);
    if (!probe.has_screen)
        return;
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    apply_screen_scale(decide_screen_scale(probe));
}

void start_detached_default(QString const& program, QStringList const& arguments,
                            QProcessEnvironment const& environment)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.startDetached();
}

int finish_event_loop(int exit_code, DetachedStarter const& starter)
{
    if (exit_code != restart_exit_code)
        return exit_code;
    // The old process still owns its threads and sockets; it releases them
    // while the new copy starts up.
    if (starter)
        starter(QCoreApplication::applicationFilePath(), QStringList(), restart_environment());
    return 0;
}

void quiet_debug_output()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

namespace {

// The handler writes the signal's number here; the notifier reads it.
int signal_pipe[2] = {-1, -1};
// When the last of the signals came, in monotonic milliseconds; 0: none yet.
std::atomic<long long> last_signal_ms{0};
static_assert(std::atomic<long long>::is_always_lock_free, "the signal handler needs a lock-free clock mark");

void on_exit_signal(int number)
{
    // Only async-signal-safe calls here.
    int const saved_errno = errno;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    long long const now_ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    long long const before = last_signal_ms.exchange(now_ms);
    if (before != 0 && now_ms - before < force_exit_ms) {
        // Blocked while this handler runs: taken, by default, as it returns.
        ::signal(number, SIG_DFL);
        ::raise(number);
        errno = saved_errno;
        return;
    }
    char const byte = char(number);
    [[maybe_unused]] ssize_t const written = ::write(signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

} // namespace

void end_on_signals(QObject* context, std::function<void()> orderly_exit)
{
    if (signal_pipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signal_pipe) != 0) {
            qWarning() << "no self-pipe for signals:" << std::strerror(errno);
            return;
        }
        struct sigaction action
        {
        };
        action.sa_handler = on_exit_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int number : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction before
            {
            };
            if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
                continue;
            ::sigaction(number, &action, nullptr);
        }
    }
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [orderly_exit] {
        char bytes[16];
        while (::read(signal_pipe[0], bytes, sizeof bytes) > 0) {
        }
        qDebug() << "signal received: ending as the main window's close does";
        orderly_exit();
    });
}

namespace {

// Ends the event loop once the main window has closed. Another window of
// the program still on screen (a warning box that is not modal, a dialog)
// would keep the loop running without it, and the window's teardown, which
// brings every joint to rest, would never come while a stream played on.
class EndWithWindow : public QObject
{
public:
    explicit EndWithWindow(QWidget& window)
        : QObject(&window)
        , window(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Looked at once the close is over: a close the window refused
        // leaves it on screen.
        if (watched == &window && event->type() == QEvent::Close)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!this->window.isVisible())
                        QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& window;
};

} // namespace

int run_main_window(MainWindow& window)
{
    new EndWithWindow(window);
    end_on_signals(&window, [&window] {
        window.close();
        // Also when another window of the program would keep it running.
        QCoreApplication::quit();
    });
    fit_window_to_screen(window);
    window.show();
    // The new copy starts while this one still holds its threads and
    // sockets; the window's destructor releases them afterwards.
    return finish_event_loop(QApplication::exec());
}
