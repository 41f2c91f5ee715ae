// The transport rig with the main window's device list: the found devices
// get their rows before their threads start, and the list's current row is
// the selected device.
#pragma once

#include "link_rig.h"
#include "app/dev_list.h"

#include <QListWidget>

class ListRig : public Rig
{
public:
    ListRig(QElapsedTimer& clock, QHostAddress const& broadcast)
        : Rig(clock, broadcast)
    {
        rows.init(&list);
        list_rows = [this] { rows.show_dev_item(list); };
    }

    // As the main window: the registry lets go of its entries (and their
    // rows) while the list is still there.
    ~ListRig() { shut_down(); }

    QListWidget list;
    DevList rows{registry};
};
