#pragma once

// What the monitor page's source files share: the style sheets of the row
// cells and the texts of the style combos.

#include <QtGlobal>

namespace monitor_shared {

inline constexpr char const* combo_style = "QWidget{background:  #131E2A;;color:#FFFFFF;}";
inline constexpr char const* box_style =
    "QCheckBox::indicator:checked {image: url(:/img/Select.png);}"
    "QCheckBox::indicator{image: url(:/img/Unchecked.png);}"
    "QCheckBox::indicator:enabled:unchecked:hover {image: url(:/img/Unchecked.png);}";

inline constexpr char const* point_texts[] = {
    QT_TRANSLATE_NOOP("Monitor", "无"),       QT_TRANSLATE_NOOP("Monitor", "单点"),
    QT_TRANSLATE_NOOP("Monitor", "十字"),     QT_TRANSLATE_NOOP("Monitor", "圆形"),
    QT_TRANSLATE_NOOP("Monitor", "星形"),     QT_TRANSLATE_NOOP("Monitor", "三角形"),
    QT_TRANSLATE_NOOP("Monitor", "正方形"),   QT_TRANSLATE_NOOP("Monitor", "菱形"),
    QT_TRANSLATE_NOOP("Monitor", "倒三角形"),
};
inline constexpr char const* line_texts[] = {
    QT_TRANSLATE_NOOP("Monitor", "直线"),     QT_TRANSLATE_NOOP("Monitor", "左侧步长"),
    QT_TRANSLATE_NOOP("Monitor", "右侧步长"), QT_TRANSLATE_NOOP("Monitor", "中间步长"),
    QT_TRANSLATE_NOOP("Monitor", "脉冲"),
};

} // namespace monitor_shared
