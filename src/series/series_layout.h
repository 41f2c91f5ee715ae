#pragma once

#include <QVector>

// The robot layouts of the series page: which body-region groups sit in
// which of the eight group slots, and the last octet of every address box.
// The boxes themselves are in the page's form (series_page.ui).
namespace series_layout {
struct group_t
{
    char const* name; // "head_p1": boxes checkBox_<name>_<n>, panel network_<name>
    int octets[8];    // n = 1..8; 0 means the form has no box with that n
};

struct layout_t
{
    char const* suffix;      // "p1": scrollArea_p1, widget_p1, network_body_p1 ...
    char const* all_box;     // checkBox_body_p1
    QVector<group_t> groups; // in row order
    int group_slots[8];      // group index (into groups) of slot k, -1 for none
};

// 0 humanoid p1, 1 humanoid p2, 2 dog, 3 centaur.
QVector<layout_t> const& layouts();
// The layout index of the page (0 humanoid, 1 dog, 2 centaur) plus the
// humanoid sub-tab give one of the four above, or -1.
int layout_of(int layout_index, int people_index);
} // namespace series_layout
