#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

#include "settings/app_settings.h"

class MainWindow;
class QObject;

// Start-up helpers of the tool's entry point. They live in the shell library
// rather than in app/main.cpp so that the scale decision and the restart
// hand-over can be exercised without starting a real process.

// What the primary screen looked like to the probe application object.
struct ScreenProbe_t
{
    bool has_screen = false;
    QString name;
    float width = 0.0f;
    float height = 0.0f;
    float dpi_ratio = 0.0f; // logical DPI / 96
    float diagonal = 0.0f;  // inches
    QString product_type;
    // What the desktop leaves to windows (without panels and docks).
    float available_width = 0.0f;
    float available_height = 0.0f;
};

// Either pass-through rounding or a fixed QT_SCREEN_SCALE_FACTORS value, never both.
struct ScreenScale_t
{
    bool pass_through = false;
    QByteArray scale_factors; // empty: leave QT_SCREEN_SCALE_FACTORS alone
};

// The scale table: width bands < 2240, 2240..3199, >= 3200; on "windows" the
// DPI ratio decides, elsewhere whether the screen is smaller than 20 inches.
ScreenScale_t choose_screen_scale(QString const& product_type, float width, float dpi_ratio, float diagonal);

// The main window's size at scale 1, as its form opens it.
constexpr int main_window_width = 1400;
constexpr int main_window_height = 780;

// A factor above 1 stays only where the available area, divided by it, still
// holds the main window at its opening size; otherwise the factor is "1". An
// enlarged window that runs past the screen cuts off its buttons and squeezes
// its pages, which is worse than small text. Pass-through rounding is the
// system's own choice and stays.
ScreenScale_t fit_screen_scale(ScreenScale_t const& scale, float available_width, float available_height);

// The table's choice for the probed screen, fitted to its available area.
ScreenScale_t decide_screen_scale(ScreenProbe_t const& probe);

// Diagonal in inches from the physical size in millimetres.
float screen_diagonal_inches(double width_mm, double height_mm);

// Steps before the real application object exists: measure the primary screen
// on a short-lived probe, log it, switch on high-DPI scaling and apply the
// scale choice. Without a primary screen nothing is switched on.
//
// The probe works on a copy of the arguments: an application object takes
// the Qt options it knows (-platform, -style, ...) out of the array it is
// given, and the real application must still see them. It also measures the
// screen without the variables this program sets for itself (a copy started
// by a restart inherits them), so every start sees the unscaled screen.
ScreenProbe_t probe_primary_screen(int argc, char** argv);
void apply_screen_scale(ScreenScale_t const& scale);
void prepare_screen_scaling(int argc, char** argv);

// The environment variables the program sets for itself at start-up.
QStringList own_environment_variables();

// This process's environment with every variable of
// own_environment_variables() put back as it was before start-up changed it:
// what a restarted copy starts with, so that it measures the screen afresh.
QProcessEnvironment restart_environment();

// Starts a program detached; the seam tests replace to watch the restart.
using DetachedStarter =
    std::function<void(QString const& program, QStringList const& arguments, QProcessEnvironment const& environment)>;
void start_detached_default(QString const& program, QStringList const& arguments,
                            QProcessEnvironment const& environment);

// Turns the event loop's exit code into the process result. On the restart
// code a new copy of the own executable is started without arguments, in
// restart_environment() (its outcome is not checked), and the result is 0;
// any other code is returned as is.
int finish_event_loop(int exit_code, DetachedStarter const& starter = start_detached_default);

// The debug stream is for whoever looks into a fault, not for every user's
// terminal: it is off unless asked for. Qt reads QT_LOGGING_RULES (and
// QT_LOGGING_CONF) after the rules set here, so QT_LOGGING_RULES=
// "default.debug=true" turns it back on. Warnings stay.
void quiet_debug_output();

// Ctrl+C in the terminal (SIGINT), SIGTERM (logout, kill) and SIGHUP (the
// terminal closed) end the tool as closing its main window does, so that
// the window's own end brings the joints to rest before the threads stop.
// The first of them calls `orderly_exit` in the thread of `context` (a
// self-pipe that the handler writes and a notifier of `context` reads); a
// second within force_exit_ms of the one before ends the process at once,
// by that signal's default action, from the handler itself: an orderly exit
// under way runs no event loop that could see it. The handlers are
// installed once per process and stay; a signal the process was started
// with ignored (nohup) stays ignored.
constexpr int force_exit_ms = 3000;
void end_on_signals(QObject* context, std::function<void()> orderly_exit);

// The program's run of its main window: the signals above close it, it is
// fitted to the screen and shown, and the event loop runs to its end
// (finish_event_loop); the caller then destroys the window, which brings the
// joints to rest and ends the threads.
int run_main_window(MainWindow& window);
