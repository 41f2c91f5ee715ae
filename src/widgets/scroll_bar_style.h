#pragma once

#include <QString>

// The slim dark scroll bar of the pages whose panels scroll on a short or
// narrow screen (the information page, the motion page's controls): it sits
// on the dark page like the log's bar, with no light track or arrows.
QString slim_scroll_bar_style();
