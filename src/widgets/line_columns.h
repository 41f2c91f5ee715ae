#pragma once

#include <QPointF>
#include <QVector>

#include <vector>

// A dense chart line drawn as what a one-pixel pen would cover, column by
// column, instead of stroked segment by segment: the motion charts and the
// monitor both fill such lines per pixel column.
namespace LineColumns {
// How many pixel columns of [left, right] the line's finite points span
// (0 when none lies there); the points just outside the plot that QCPGraph
// adds do not count as span.
double span(QVector<QPointF> const& lines, int left, int right);

// The pixel rows the line covers in each column of [left, right], as the
// painter strokes a one-pixel line: pixel (c, r) covers [c, c + 1) x
// [r, r + 1); a steep stretch covers the rows it passes in the column, a
// shallow one the row at the column's centre. Rows are clamped to
// [y_low, y_high]; a column the line misses keeps top > bottom. A non-finite
// point is a gap in the line.
void rows(QVector<QPointF> const& lines, int left, int right, double y_low, double y_high, std::vector<int>& top,
          std::vector<int>& bottom);
} // namespace LineColumns
