/*
 * Supplies a fixed Qt style sheet for thin dark scroll bars without arrow buttons.
 */
#include "widgets/scroll_bar_style.h"

QString slim_scroll_bar_style()
{
    // The handle's 4px radius is half the bar's 8px thickness, which rounds its ends; change them
    // together.
    return QStringLiteral("QScrollBar{background:#131E2A;border:none;}"
                          "QScrollBar:vertical{width:8px;}QScrollBar:horizontal{height:8px;}"
                          "QScrollBar::handle{background:rgba(216,216,216,0.25);border-radius:4px;}"
                          "QScrollBar::handle:vertical{min-height:30px;}QScrollBar::handle:horizontal{min-width:30px;}"
                          "QScrollBar::add-line,QScrollBar::sub-line{width:0px;height:0px;}"
                          "QScrollBar::add-page,QScrollBar::sub-page{background:none;}");
}
