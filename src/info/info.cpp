#include "info/info.h"

#include <QCoreApplication>

#include "shell/main_startup.h"

Info::Info(QWidget* parent)
    : MyWidget(parent)
{
}

Info::Info(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent)
    : MyWidget(parent)
{
    Q_UNUSED(dev_list_manager)
    Q_UNUSED(clock)
    // An undocked page is a window of its own; closing it must not end the tool.
    setAttribute(Qt::WA_QuitOnClose, false);
}

Info::~Info() = default;

void Info::restart()
{
    QCoreApplication::exit(restart_exit_code);
}

void Info::update_info_slot(QString const& str, QString const& state, QString const& ip_str)
{
    Q_UNUSED(str)
    Q_UNUSED(state)
    Q_UNUSED(ip_str)
}

void Info::redraw_ui_slots()
{
}
