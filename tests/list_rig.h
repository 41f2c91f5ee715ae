// The transport rig with the program's device list, for the program's own
// tests (tests/app): the found devices get their rows before their threads
// start, and the list's current row is the selected device. A page's test
// uses the selection rows instead (selection_rig.h).
#pragma once

#include "app/dev_list.h"
#include "selection_rig.h"

using ListRig = RowsRig<DevList>;
