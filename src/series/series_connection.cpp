#include "series/series_connection.h"

SeriesConnection::SeriesConnection(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent)
    : MyWidget(parent)
    , dev_list_manager(dev_list_manager)
    , clock(clock)
{
    // An undocked page is a window of its own; closing it must not end the tool.
    setAttribute(Qt::WA_QuitOnClose, false);
}

SeriesConnection::~SeriesConnection() = default;

void SeriesConnection::redraw_ui_slots()
{
}
