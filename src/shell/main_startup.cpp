/*
 * Measures the primary screen with a short-lived QApplication, derives Qt's scaling settings from
 * it and, at the end of a run, turns the restart exit code into a new process.
 * prepare_screen_scaling has to run before the real application object is created, because Qt
 * takes up the scaling attributes, the rounding policy and QT_SCREEN_SCALE_FACTORS at that point.
 * The choice of scale depends on the measured numbers and the system type alone.
 */
#include "shell/main_startup.h"

#include <QApplication>
#include <QDebug>
#include <QProcess>
#include <QScreen>
#include <QSysInfo>

#include <cmath>
#include <memory>

ScreenScale_t choose_screen_scale(const QString &product_type, float width, float dpi_ratio, float diagonal)
{
    ScreenScale_t scale;
    const int band = width < 2240.0f ? 0 : (width < 3200.0f ? 1 : 2);
    if (product_type == QLatin1String("windows")) {
        // Windows already scales by its own DPI setting; only screens set
        // above the band's usual DPI get a fixed factor.
        static const double dpi_limit[] = {1.26, 1.61, 2.51};
        static const char *const factor[] = {"1.25", "1.5", "2.5"};
        // A 2560-pixel screen is in band 1: a ratio of 1.5 is below 1.61 and is passed through,
        // while 1.75 gets the fixed "1.5".
        if (static_cast<double>(dpi_ratio) < dpi_limit[band])
            scale.pass_through = true;
        else
            scale.scale_factors = factor[band];
        return scale;
    }
    // Elsewhere the logical DPI says little; a small screen with many pixels
    // is a laptop panel that needs enlarging.
    static const char *const small_factor[] = {"1.25", "1.5", "2"};
    static const char *const large_factor[] = {"1", "1", "1.25"};
    scale.scale_factors = diagonal < 20.0f ? small_factor[band] : large_factor[band];
    return scale;
}

float screen_diagonal_inches(double width_mm, double height_mm)
{
    return static_cast<float>(std::sqrt(width_mm * width_mm + height_mm * height_mm) / 25.4);
}

ScreenProbe_t probe_primary_screen(int &argc, char **argv)
{
    ScreenProbe_t probe;
    // Qt reports screens only while an application object exists. The values are copied into
    // probe, so nothing refers to the screen once this object is destroyed on return.
    auto app = std::make_unique<QApplication>(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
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

    qDebug() << "Primary Screen:" << probe.name;
    qDebug() << "Width:" << probe.width << " Height:" << probe.height;
    qDebug() << "System DPI:" << probe.dpi_ratio;
    qDebug() << "Screen Physical Size:" << probe.diagonal;
    qDebug() << "System Type:" << probe.product_type;
    return probe;  // the probe application and its screens go here
}

void apply_screen_scale(const ScreenScale_t &scale)
{
    if (scale.pass_through)
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    if (!scale.scale_factors.isEmpty())
        qputenv("QT_SCREEN_SCALE_FACTORS", scale.scale_factors);
}

void prepare_screen_scaling(int &argc, char **argv)
{
    const ScreenProbe_t probe = probe_primary_screen(argc, argv);
    if (!probe.has_screen)
        return;
    // Set after the probe: with scaling on, the geometry would come in scaled units, while the
    // width bands expect raw pixels.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    apply_screen_scale(choose_screen_scale(probe.product_type, probe.width, probe.dpi_ratio, probe.diagonal));
}

void start_detached_default(const QString &program, const QStringList &arguments)
{
    QProcess::startDetached(program, arguments);
}

// Codes other than restart_exit_code pass through unchanged; a restart ends as 0, with or without
// a starter. applicationFilePath() needs the application object, so call this before that is
// destroyed.
int finish_event_loop(int exit_code, const DetachedStarter &starter)
{
    if (exit_code != restart_exit_code)
        return exit_code;
    // The old process still owns its threads and sockets; it releases them
    // while the new copy starts up.
    if (starter)
        starter(QCoreApplication::applicationFilePath(), QStringList());
    return 0;
}

void init_shell_resources()
{
    // Explicit registration is needed when the resources are linked from a static library; the
    // macro must be used outside any namespace.
    Q_INIT_RESOURCE(res);
}
