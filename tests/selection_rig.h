// The transport rig with a device list: the found devices get their rows
// before their threads start, and the list's current row is the selected
// device. A page's test lists them in the selection rows (selection_rows.h,
// SelectionRig); the program's tests in its own device list (list_rig.h).
#pragma once

#include "link_rig.h"
#include "selection_rows.h"

#include <QListWidget>

// `Rows` lists the registry's entries in a QListWidget as the program's
// device list does: made over the registry, given the list (init) and asked
// for the new entries' rows (show_dev_item).
template <class Rows>
class RowsRig : public Rig
{
public:
    RowsRig(QElapsedTimer& clock, QHostAddress const& broadcast)
        : Rig(clock, broadcast)
    {
        rows.init(&list);
        list_rows = [this] { rows.show_dev_item(list); };
    }

    // As the main window: the registry lets go of its entries (and their
    // rows) while the list is still there.
    ~RowsRig() { shut_down(); }

    QListWidget list;
    Rows rows{registry};
};

using SelectionRig = RowsRig<SelectionRows>;
