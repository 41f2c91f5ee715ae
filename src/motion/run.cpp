#include "motion/run.h"

Run::Run(QWidget* parent)
    : MyWidget(parent)
{
}

Run::Run(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent)
    : MyWidget(parent)
{
    Q_UNUSED(dev_list_manager)
    Q_UNUSED(clock)
    // An undocked page is a window of its own; closing it must not end the tool.
    setAttribute(Qt::WA_QuitOnClose, false);
}

Run::~Run() = default;

void Run::update_run_slot(QString const& str, QString const& state, QString const& ip_str)
{
    Q_UNUSED(str)
    Q_UNUSED(state)
    Q_UNUSED(ip_str)
}

void Run::redraw_ui_slots()
{
}
