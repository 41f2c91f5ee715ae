// The tool's entry point: choose the screen scale on a probe, build the main
// window, run, and hand over to a fresh copy when asked to restart.
#include <QApplication>

#include <memory>

#include "app/main_startup.h"
#include "app/main_window.h"
#include "widgets/kit_resources.h"

int main(int argc, char* argv[])
{
    quiet_debug_output();
    prepare_screen_scaling(argc, argv);

    auto app = std::make_unique<QApplication>(argc, argv);
    init_shell_resources();
    auto window = std::make_unique<MainWindow>(nullptr);
    int const result = run_main_window(*window);
    window.reset();
    app.reset();
    return result;
}
