// The tool's entry point: choose the screen scale on a probe, build the main
// window, run, and hand over to a fresh copy when asked to restart.
#include <QApplication>

#include <memory>

#include "app/main_startup.h"
#include "app/main_window.h"
#include "widgets/kit_resources.h"
#include "widgets/window_placement.h"

int main(int argc, char* argv[])
{
    quiet_debug_output();
    prepare_screen_scaling(argc, argv);

    auto app = std::make_unique<QApplication>(argc, argv);
    init_shell_resources();
    auto window = std::make_unique<MainWindow>(nullptr);
    fit_window_to_screen(*window);
    window->show();
    // The new copy starts while this one still holds its threads and
    // sockets; the window's destructor releases them afterwards.
    int const result = finish_event_loop(app->exec());
    window.reset();
    app.reset();
    return result;
}
