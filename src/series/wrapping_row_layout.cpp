/*
 * A horizontal box layout that breaks into two lines when its width is too small for one. While
 * one line suffices, or no break is set, the work stays with QHBoxLayout. Otherwise split_for
 * picks the item that starts the second line, and place_line shares out each line's width and
 * positions its items. heightForWidth and setGeometry must reach the same decision and split for a
 * given width, or the height reserved would not match the lines placed.
 */
#include "series/wrapping_row_layout.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace {
// A hidden widget takes no room at all; a spacer takes its room but, as in
// a box layout, no spacing beside it.
bool skipped(QLayoutItem* item)
{
    // A spacer is also empty by Qt's account, so the widget test is what tells a hidden control
    // from a gap.
    return item->widget() != nullptr && item->isEmpty();
}
} // namespace

WrappingRowLayout::WrappingRowLayout(QWidget* parent)
    : QHBoxLayout(parent)
{
}

void WrappingRowLayout::wrap_before(QWidget* first_of_second_line, QWidget* align_with)
{
    second_line = first_of_second_line;
    align_widget = align_with;
    invalidate();
}

int WrappingRowLayout::break_index() const
{
    // -1 stands for no break. Callers also treat 0 as none, since the first line would have
    // nothing on it.
    return second_line.isNull() ? -1 : indexOf(second_line.data());
}

int WrappingRowLayout::split_for(int room) const
{
    int split = break_index();
    // The first line keeps everything up to and including the aligned widget, or at least its
    // first item, so the second line still has something to align under.
    int const keep = align_widget.isNull() ? 1 : indexOf(align_widget.data()) + 1;
    // While the first line is short of room, its last control moves down,
    // as long as the second line still has room for it.
    while (split > keep && line_width(0, split, true) > room) {
        // Steps back over gaps and hidden widgets to the previous visible control. In the comm row
        // the edit is item 10 and keep is 3: item 9 is a gap, so comm_cloud_btn, item 8, moves
        // down if the line from it on fits.
        int earlier = split - 1;
        while (earlier > keep && (itemAt(earlier)->widget() == nullptr || skipped(itemAt(earlier))))
            --earlier;
        if (earlier <= keep || itemAt(earlier)->widget() == nullptr || line_width(earlier, count(), true) > room)
            break;
        split = earlier;
    }
    return split;
}

bool WrappingRowLayout::needs_two_lines(int width) const
{
    if (break_index() <= 0)
        return false;
    // Room a growing gap would only like to have is not needed.
    int needed = QHBoxLayout::sizeHint().width();
    // An expanding spacer counts at its minimum. With a hint of 640 that includes a trailing
    // spacer of 40, which can shrink to 0, the row needs 600: it stays whole at 600 and breaks at
    // 599. Margins are part of both figures, so the width passed in must include them.
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (item->spacerItem() != nullptr && (item->expandingDirections() & Qt::Horizontal) != 0)
            needed -= item->sizeHint().width() - item->minimumSize().width();
    }
    return width < needed;
}

int WrappingRowLayout::line_width(int begin, int end, bool preferred) const
{
    int total = 0;
    int shown = 0;
    for (int i = begin; i < end; ++i) {
        QLayoutItem* item = itemAt(i);
        if (skipped(item))
            continue;
        total += preferred ? item->sizeHint().width() : item->minimumSize().width();
        if (!item->isEmpty())
            ++shown;
    }
    // Spacing counts between visible controls only. Three controls of 50 with two gaps of 10 and a
    // spacing of 6 make 150 + 20 + 12 = 182.
    return total + std::max(0, shown - 1) * spacing();
}

int WrappingRowLayout::line_height(int begin, int end) const
{
    int height = 0;
    for (int i = begin; i < end; ++i) {
        QLayoutItem* item = itemAt(i);
        if (item->isEmpty())
            continue;
        // The preferred height, held within the item's own limits. Spacers were passed over above,
        // so their height never stretches a line.
        height = std::max(
            height, std::clamp(item->sizeHint().height(), item->minimumSize().height(), item->maximumSize().height()));
    }
    return height;
}

QSize WrappingRowLayout::minimumSize() const
{
    QSize const one_line = QHBoxLayout::minimumSize();
    int const split = break_index();
    if (split <= 0)
        return one_line;
    QMargins const m = contentsMargins();
    int const widest = std::max(line_width(0, split, false), line_width(split, count(), false));
    // The width may fall to that of the wider line at its minimum, which lets the page become
    // narrow enough to break the row. The height stays that of one line; the second line's height
    // is reported by heightForWidth.
    return {std::min(one_line.width(), widest + m.left() + m.right()), one_line.height()};
}

bool WrappingRowLayout::hasHeightForWidth() const
{
    // Qt consults heightForWidth only when this is true, so a row with a break must say so even if
    // none of its controls has a height that depends on width.
    return break_index() > 0 || QHBoxLayout::hasHeightForWidth();
}

int WrappingRowLayout::heightForWidth(int width) const
{
    if (!needs_two_lines(width))
        return QHBoxLayout::hasHeightForWidth() ? QHBoxLayout::heightForWidth(width) : QHBoxLayout::sizeHint().height();
    QMargins const m = contentsMargins();
    // Margins come off before the split is chosen, just as in setGeometry.
    int const split = split_for(width - m.left() - m.right());
    return m.top() + line_height(0, split) + spacing() + line_height(split, count()) + m.bottom();
}

void WrappingRowLayout::setGeometry(QRect const& rect)
{
    is_wrapped = needs_two_lines(rect.width());
    if (!is_wrapped) {
        QHBoxLayout::setGeometry(rect);
        return;
    }
    // The base class only records the rectangle; QHBoxLayout's version would lay all the items out
    // on one line.
    QLayout::setGeometry(rect);
    QRect const room = rect.marginsRemoved(contentsMargins());
    int const split = split_for(room.width());
    int const first_height = line_height(0, split);
    int const second_height = line_height(split, count());
    int const align_item = align_widget.isNull() ? -1 : indexOf(align_widget.data());
    int indent = place_line(0, split, QRect(room.left(), room.top(), room.width(), first_height), align_item);
    // place_line returns a position in the parent's coordinates, or -1 when the aligned widget was
    // not placed. With the room starting at 9 and the widget at 89, the indent is 80.
    indent = indent < 0 ? 0 : indent - room.left();
    // Under the aligned widget only when the second line has its preferred room there.
    if (line_width(split, count(), true) > room.width() - indent)
        indent = 0;
    place_line(split, count(),
               QRect(room.left() + indent, room.top() + first_height + spacing(), room.width() - indent, second_height),
               -1);
}

// Collects the line's items, settles their widths by one of three cases (room to spare, between
// minimum and preferred, at or below minimum), then places them from left to right. Returns the
// left edge of align_item, or -1 if it is not among the items placed.
int WrappingRowLayout::place_line(int begin, int end, QRect const& room, int align_item) const
{
    struct entry_t
    {
        QLayoutItem* item;
        int index;
        int minimum, preferred, maximum, width;
        bool grows;
    };
    std::vector<entry_t> entries;
    for (int i = begin; i < end; ++i) {
        QLayoutItem* item = itemAt(i);
        if (skipped(item))
            continue;
        // A line starts with its first control, not with the gap before it.
        if (entries.empty() && item->isEmpty() && begin > 0)
            continue;
        entries.push_back({item, i, item->minimumSize().width(), item->sizeHint().width(), item->maximumSize().width(),
                           0, (item->expandingDirections() & Qt::Horizontal) != 0});
    }
    int shown = 0;
    int preferred = 0;
    int minimum = 0;
    for (entry_t const& e : entries) {
        shown += e.item->isEmpty() ? 0 : 1;
        preferred += e.preferred;
        minimum += e.minimum;
    }
    int const space = spacing();
    // Spacing is taken off first, by the same count as in line_width, so what remains is for the
    // items alone.
    int const available = room.width() - std::max(0, shown - 1) * space;
    if (available >= preferred) {
        // The room left over goes to the controls that ask for more, as a box layout does.
        int extra = available - preferred;
        int growing = 0;
        for (entry_t& e : entries) {
            e.width = e.preferred;
            growing += e.grows ? 1 : 0;
        }
        while (extra > 0 && growing > 0) {
            // Each round splits what is left among the items still below their maximum. With 100
            // over and two growers, one able to take only 30, the first round gives 30 and 50, the
            // next gives the last 20 to the other. A share of at least 1 keeps the loop moving
            // when fewer pixels than growers remain.
            int const share = std::max(1, extra / growing);
            growing = 0;
            for (entry_t& e : entries) {
                if (!e.grows || e.width >= e.maximum || extra <= 0)
                    continue;
                int const step = std::min({share, e.maximum - e.width, extra});
                e.width += step;
                extra -= step;
                growing += e.width < e.maximum ? 1 : 0;
            }
        }
    } else if (available > minimum) {
        // The gaps give way first; then each control gives up room in
        // proportion to how far it can shrink.
        long long gaps = 0;
        for (entry_t const& e : entries)
            gaps += e.item->isEmpty() ? e.preferred - e.minimum : 0;
        // With 300 preferred, 200 minimum, 240 available and gaps that can yield 20, the deficit
        // is 60: the gaps give 20 and the controls 40 of their 80 of slack, so a control that can
        // shrink by 40 gives 20.
        long long const deficit = preferred - available;
        long long const from_gaps = std::min(deficit, gaps);
        long long const from_controls = deficit - from_gaps;
        long long const controls = preferred - minimum - gaps;
        for (entry_t& e : entries) {
            long long const slack = e.preferred - e.minimum;
            long long const give = e.item->isEmpty() ? (gaps > 0 ? from_gaps * slack / gaps : 0)
                                                     : (controls > 0 ? from_controls * slack / controls : 0);
            e.width = e.preferred - int(give);
        }
    } else {
        // Even at minimum widths the items may run past the room's right edge; none is made
        // narrower than its minimum.
        for (entry_t& e : entries)
            e.width = e.minimum;
    }
    int x = room.left();
    int aligned_x = -1;
    bool any_shown = false;
    for (entry_t const& e : entries) {
        // Spacing goes only before a visible control that follows another, matching the count
        // taken off the room above.
        if (!e.item->isEmpty()) {
            if (any_shown)
                x += space;
            any_shown = true;
        }
        if (e.index == align_item)
            aligned_x = x;
        e.item->setGeometry(QRect(x, room.top(), e.width, room.height()));
        x += e.width;
    }
    return aligned_x;
}
