#include "motion/band_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

BandGraph::BandGraph(QCPAxis* key_axis, QCPAxis* value_axis)
    : QCPGraph(key_axis, value_axis)
{
}

void BandGraph::drawLinePlot(QCPPainter* painter, QVector<QPointF> const& lines) const
{
    band_drawn = draw_band(painter, lines);
    if (!band_drawn)
        QCPGraph::drawLinePlot(painter, lines);
}

bool BandGraph::draw_band(QCPPainter* painter, QVector<QPointF> const& lines) const
{
    if (mLineStyle != lsLine || lines.size() < 2 || painter->pen().style() == Qt::NoPen || painter->antialiasing()
        || painter->modes().testFlag(QCPPainter::pmVectorized) || mKeyAxis.isNull()
        || mKeyAxis->orientation() != Qt::Horizontal)
        return false;
    // A thick pen covers more than the pixels the line passes through.
    if (painter->pen().widthF() > 1.0)
        return false;

    QRect const rect = mKeyAxis->axisRect()->rect();
    int const left = rect.left() - 1;
    int const right = rect.right() + 1;
    int const columns = right - left + 1;

    // Only a line that is dense over the columns it spans is worth it; the
    // points just outside the chart that QCPGraph adds do not count as span.
    double x_min = std::numeric_limits<double>::max();
    double x_max = std::numeric_limits<double>::lowest();
    for (QPointF const& p : lines) {
        if (std::isfinite(p.x()) && std::isfinite(p.y())) {
            x_min = std::min(x_min, p.x());
            x_max = std::max(x_max, p.x());
        }
    }
    double const span = std::min<double>(x_max, right) - std::max<double>(x_min, left) + 1.0;
    if (!(span >= 1.0) || lines.size() < min_points_per_column * span)
        return false;

    // Pixel rows per column, as the painter strokes a one-pixel line: pixel
    // (c, r) covers [c, c + 1) x [r, r + 1); a steep stretch covers the rows
    // it passes in the column, a shallow one the row at the column's centre.
    std::vector<int> top(size_t(columns), std::numeric_limits<int>::max());
    std::vector<int> bottom(size_t(columns), std::numeric_limits<int>::min());
    double const y_low = rect.top() - 2;
    double const y_high = rect.bottom() + 2;
    auto row = [y_low, y_high](double y) { return int(std::floor(std::min(std::max(y, y_low), y_high))); };
    for (int i = 1; i < lines.size(); ++i) {
        QPointF a = lines.at(i - 1);
        QPointF b = lines.at(i);
        // A NaN value is a gap in the line.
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
        if (first == last && steep) {
            // The common case in a dense line: a stretch inside one column.
            int const r0 = row(a.y());
            int const r1 = row(b.y());
            size_t const k = size_t(first - left);
            top[k] = std::min({top[k], r0, r1});
            bottom[k] = std::max({bottom[k], r0, r1});
            continue;
        }
        auto y_at = [&](double x) { return dx > 0.0 ? a.y() + dy * (x - a.x()) / dx : a.y(); };
        for (int c = first; c <= last; ++c) {
            int r0 = 0;
            int r1 = 0;
            if (steep) {
                r0 = row(y_at(std::max<double>(a.x(), c)));
                r1 = row(y_at(std::min<double>(b.x(), c + 1)));
                if (dx <= 0.0)
                    r1 = row(b.y());
            } else {
                r0 = r1 = row(y_at(std::min(std::max<double>(c + 0.5, a.x()), b.x())));
            }
            size_t const k = size_t(c - left);
            top[k] = std::min({top[k], r0, r1});
            bottom[k] = std::max({bottom[k], r0, r1});
        }
    }

    int row_min = std::numeric_limits<int>::max();
    int row_max = std::numeric_limits<int>::min();
    for (size_t k = 0; k < size_t(columns); ++k) {
        if (top[k] <= bottom[k]) {
            row_min = std::min(row_min, top[k]);
            row_max = std::max(row_max, bottom[k]);
        }
    }
    if (row_min > row_max)
        return true; // nothing of the line is inside the chart

    QColor const colour = painter->pen().color();
    if (painter->transform().type() > QTransform::TxTranslate) {
        // A scaled painter (high-DPI buffers): rectangles it can scale.
        QVector<QRectF> rects;
        rects.reserve(columns);
        for (size_t k = 0; k < size_t(columns); ++k) {
            if (top[k] <= bottom[k])
                rects.append(QRectF(left + int(k), top[k], 1.0, bottom[k] - top[k] + 1));
        }
        painter->save();
        painter->setBrush(colour);
        painter->setPen(Qt::NoPen);
        painter->drawRects(rects);
        painter->restore();
        return true;
    }

    // The painter fills one-pixel-wide shapes a span per row, which costs as
    // much as the strokes saved; the pixels are written here instead and the
    // painter blends one image, whose transparent parts it skips cheaply.
    int const height = row_max - row_min + 1;
    if (band_image.width() != columns || band_image.height() < height)
        band_image = QImage(columns, std::max(height, rect.height() + 5), QImage::Format_ARGB32_Premultiplied);
    // Row by row, every pixel of the rows written (the band's own or clear):
    // no separate clearing, and a loop without branches.
    QRgb const pixel = qPremultiply(colour.rgba());
    int const* __restrict const tops = top.data();
    int const* __restrict const bottoms = bottom.data();
    for (int y = row_min; y <= row_max; ++y) {
        QRgb* __restrict const line = reinterpret_cast<QRgb*>(band_image.scanLine(y - row_min));
        for (int k = 0; k < columns; ++k)
            line[k] = pixel & (QRgb(0) - QRgb((y >= tops[k]) & (y <= bottoms[k])));
    }
    painter->drawImage(QPoint(left, row_min), band_image, QRect(0, 0, columns, height));
    return true;
}
