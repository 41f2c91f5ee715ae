/*
 * Measures how wide a polyline reaches inside a plot and reduces it to a top and a bottom pixel
 * row per column. The two functions share no state. The reduction takes neighbouring points pair
 * by pair and widens the row range of each column the segment crosses, so the order of the
 * segments does not matter.
 */
#include "widgets/line_columns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace LineColumns {

double span(QVector<QPointF> const& lines, int left, int right)
{
    double x_min = std::numeric_limits<double>::max();
    double x_max = std::numeric_limits<double>::lowest();
    for (QPointF const& p : lines) {
        if (std::isfinite(p.x()) && std::isfinite(p.y())) {
            x_min = std::min(x_min, p.x());
            x_max = std::max(x_max, p.x());
        }
    }
    // Points at x 3.2 and 7.9 in a wide plot give 7.9 - 3.2 + 1 = 5.7. Without a finite point the
    // starting extremes make this hugely negative, which ends as 0.
    double const spanned = std::min<double>(x_max, right) - std::max<double>(x_min, left) + 1.0;
    return spanned >= 1.0 ? spanned : 0.0;
}

void rows(QVector<QPointF> const& lines, int left, int right, double y_low, double y_high, std::vector<int>& top,
          std::vector<int>& bottom)
{
    size_t const columns = size_t(right - left + 1);
    top.assign(columns, std::numeric_limits<int>::max());
    bottom.assign(columns, std::numeric_limits<int>::min());
    // Clamping comes before the cast, so a huge y cannot overflow int.
    auto row = [y_low, y_high](double y) { return int(std::floor(std::min(std::max(y, y_low), y_high))); };
    for (int i = 1; i < lines.size(); ++i) {
        QPointF a = lines.at(i - 1);
        QPointF b = lines.at(i);
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
            continue;
        if (b.x() < a.x())
            std::swap(a, b);
        if (b.x() < left || a.x() >= right + 1)
            continue;
        int const first = int(std::floor(std::max<double>(a.x(), left)));
        int const last = int(std::floor(std::min<double>(b.x(), right)));
        double const dx = b.x() - a.x();
        double const dy = b.y() - a.y();
        bool const steep = std::abs(dy) > std::abs(dx);
        if (first == last && steep && a.x() >= left && b.x() < right + 1) {
            // The common case in a dense line: a stretch inside one column.
            int const r0 = row(a.y());
            int const r1 = row(b.y());
            size_t const k = size_t(first - left);
            top[k] = std::min({top[k], r0, r1});
            bottom[k] = std::max({bottom[k], r0, r1});
            continue;
        }
        auto y_at = [&](double x) { return dx > 0.0 ? a.y() + dy * (x - a.x()) / dx : a.y(); };
        // Steep pieces share the row at a column border, which leaves no vertical hole: (2.5, 0)
        // to (4, 6) covers rows 0-2 in column 2 and 2-6 in column 3.
        for (int c = first; c <= last; ++c) {
            int r0 = 0;
            int r1 = 0;
            if (steep) {
                r0 = row(y_at(std::max<double>(a.x(), c)));
                r1 = row(y_at(std::min<double>(b.x(), c + 1)));
                if (dx <= 0.0)
                    r1 = row(b.y());
            } else {
                // The column's centre is held within the segment so that y is not extrapolated:
                // for (2, 10) to (4, 11), column 4 is sampled at x = 4, not 4.5, and gets row 11.
                r0 = r1 = row(y_at(std::min(std::max<double>(c + 0.5, a.x()), b.x())));
            }
            size_t const k = size_t(c - left);
            top[k] = std::min({top[k], r0, r1});
            bottom[k] = std::max({bottom[k], r0, r1});
        }
    }
}

} // namespace LineColumns
