#include "motion/band_graph.h"
#include "widgets/line_columns.h"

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

    // Only a line that is dense over the columns it spans is worth it.
    double const span = LineColumns::span(lines, left, right);
    if (span == 0.0 || lines.size() < min_points_per_column * span)
        return false;

    std::vector<int> top;
    std::vector<int> bottom;
    LineColumns::rows(lines, left, right, rect.top() - 2, rect.bottom() + 2, top, bottom);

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
