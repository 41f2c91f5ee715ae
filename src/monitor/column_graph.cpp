#include "monitor/column_graph.h"
#include "widgets/line_columns.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

ColumnCanvas::ColumnCanvas(QCustomPlot* plot)
    : QCPLayerable(plot)
{
}

ColumnCanvas::rows_t ColumnCanvas::add_curve(QColor const& colour, int left, int count)
{
    size_t const at = used;
    count = std::max(0, count);
    curves.push_back({qPremultiply(colour.rgba()), left, at, count, extent_t()});
    used = at + size_t(count);
    if (tops.size() < used) {
        tops.resize(used);
        bottoms.resize(used);
    }
    return {tops.data() + at, bottoms.data() + at};
}

void ColumnCanvas::close_curve(extent_t const& extent)
{
    if (!curves.empty())
        curves.back().extent = extent;
}

ColumnCanvas::extent_t ColumnCanvas::extent_of(int left, int const* top, int const* bottom, int count)
{
    extent_t extent;
    // Empty columns come only at the ends (the window reaching past the
    // oldest or the newest sample), so these scans are short.
    int i0 = 0;
    while (i0 < count && top[i0] > bottom[i0])
        ++i0;
    int i1 = count - 1;
    while (i1 >= i0 && top[i1] > bottom[i1])
        --i1;
    if (i0 > i1)
        return extent;
    // One branch-free pass the compiler makes vector code of; an empty
    // column's rows (the largest top, the smallest bottom) change neither end.
    int t_min = empty_top;
    int u_max = empty_bottom;
    int painted = 0;
    for (int i = i0; i <= i1; ++i) {
        int const t = top[i];
        int const u = bottom[i];
        t_min = t < t_min ? t : t_min;
        u_max = u > u_max ? u : u_max;
        painted += t <= u ? u - t + 1 : 0;
    }
    extent.first = left + i0;
    extent.last = left + i1;
    extent.top = t_min;
    extent.bottom = u_max;
    extent.painted = painted;
    return extent;
}

void ColumnCanvas::note(QColor const& colour, int left, std::vector<int> const& top, std::vector<int> const& bottom)
{
    int const count = int(std::min(top.size(), bottom.size()));
    rows_t const rows = add_curve(colour, left, count);
    for (int k = 0; k < count; ++k) {
        bool const empty = top[size_t(k)] > bottom[size_t(k)];
        rows.top[k] = empty ? empty_top : top[size_t(k)];
        rows.bottom[k] = empty ? empty_bottom : bottom[size_t(k)];
    }
    close_curve(extent_of(left, rows.top, rows.bottom, count));
}

void ColumnCanvas::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    painter->setAntialiasing(false);
}

void ColumnCanvas::draw(QCPPainter* painter)
{
    last_drawn = int(curves.size());
    extent_t all; // of all curves together, overlaps counted each time in `painted`
    for (curve_t const& c : curves) {
        all.first = std::min(all.first, c.extent.first);
        all.last = std::max(all.last, c.extent.last);
        all.top = std::min(all.top, c.extent.top);
        all.bottom = std::max(all.bottom, c.extent.bottom);
        all.painted += c.extent.painted;
    }
    int const left = all.first;
    int const top = all.top;
    if (left <= all.last && top <= all.bottom) {
        int const width = all.last - left + 1;
        int const height = all.bottom - top + 1;
        if (image.width() < width || image.height() < height)
            image = QImage(std::max(width, image.width()), std::max(height, image.height()),
                           QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y)
            std::memset(image.scanLine(y), 0, size_t(width) * sizeof(QRgb));
        // Later curves over earlier ones, as the graphs' own order draws
        // them. Many curves over a wide window each fill most of a column:
        // then the curves go from the last one back, each writing only the
        // rows of a column no later curve has covered (a bit per row marks
        // them), so that a pixel is written once, not once per curve. Curve
        // by curve, so that each reads its rows and the marks in order.
        uchar* const bits = image.bits();
        qsizetype const stride = image.bytesPerLine();
        size_t const words = size_t(height + 63) / 64;
        // Thin lines (the common case) cover few pixels each: they are
        // simply written in the graphs' order, later ones over earlier ones.
        bool const thin = all.painted <= 2LL * width * height;
        last_back_to_front = !thin;
        if (!thin)
            covered.assign(size_t(width) * words, quint64(0));
        for (auto c = curves.cbegin(); thin && c != curves.cend(); ++c) {
            if (c->extent.first > c->extent.last)
                continue;
            // Only the columns that have rows; an empty one's top lies below its bottom.
            int const k0 = c->extent.first - c->left;
            int const k1 = c->extent.last - c->left;
            int const* const t = tops.data() + c->at;
            int const* const b = bottoms.data() + c->at;
            QRgb const pixel = c->pixel;
            uchar* const origin = bits + qsizetype(c->left - left) * 4 - qsizetype(top) * stride;
            for (int k = k0; k <= k1; ++k) {
                uchar* const column = origin + qsizetype(k) * 4;
                for (int y = t[k]; y <= b[k]; ++y)
                    *reinterpret_cast<QRgb*>(column + qsizetype(y) * stride) = pixel;
            }
        }
        for (auto c = curves.crbegin(); !thin && c != curves.crend(); ++c) {
            if (c->extent.first > c->extent.last)
                continue;
            int const* const t = tops.data() + c->at;
            int const* const b = bottoms.data() + c->at;
            QRgb const pixel = c->pixel;
            for (int k = c->extent.first - c->left; k <= c->extent.last - c->left; ++k) {
                if (t[k] > b[k])
                    continue;
                int const x = c->left + k - left;
                uchar* const column = bits + qsizetype(x) * 4;
                quint64* const marks = covered.data() + size_t(x) * words;
                int const from = t[k] - top;
                int const to = b[k] - top;
                // Rows [from, to], a word of marks at a time; a thin line's
                // rows lie in one word.
                for (int w = from >> 6; w <= to >> 6; ++w) {
                    int const low = std::max(from - w * 64, 0);
                    int const high = std::min(to - w * 64, 63);
                    quint64 const mask = (~quint64(0) >> (63 - high)) & (~quint64(0) << low);
                    quint64 free = mask & ~marks[w];
                    marks[w] |= mask;
                    uchar* const word_top = column + qsizetype(w) * 64 * stride;
                    while (free != 0) {
                        *reinterpret_cast<QRgb*>(word_top + qsizetype(qCountTrailingZeroBits(free)) * stride) = pixel;
                        free &= free - 1;
                    }
                }
            }
        }
        painter->drawImage(QPoint(left, top), image, QRect(0, 0, width, height));
    }
    curves.clear();
    used = 0;
}

ColumnGraph::ColumnGraph(QCPAxis* key_axis, QCPAxis* value_axis, ColumnCanvas* canvas)
    : QCPGraph(key_axis, value_axis)
    , canvas(canvas)
{
}

void ColumnGraph::set_columns(double key0, double step, float const* low, float const* high, size_t n)
{
    column_key0 = key0;
    column_step = step;
    // Copied into the vectors already there: no allocation per refresh.
    column_low.assign(low, low + n);
    column_high.assign(high, high + n);
}

void ColumnGraph::clear_columns()
{
    column_low.clear();
    column_high.clear();
}

bool ColumnGraph::plain(QCPPainter* painter) const
{
    return canvas != nullptr && mLineStyle == lsLine && painter->pen().style() != Qt::NoPen
           && !painter->modes().testFlag(QCPPainter::pmVectorized) && !mKeyAxis.isNull() && !mValueAxis.isNull()
           && mKeyAxis->orientation() == Qt::Horizontal && painter->pen().widthF() <= 1.0
           && painter->transform().type() <= QTransform::TxTranslate;
}

ColumnGraph::frame_t ColumnGraph::frame_t::of(QCPAxis const* key_axis, QCPAxis const* value_axis)
{
    frame_t frame;
    if (key_axis == nullptr || value_axis == nullptr || key_axis->axisRect() == nullptr
        || key_axis->orientation() != Qt::Horizontal || value_axis->orientation() != Qt::Vertical
        || key_axis->scaleType() != QCPAxis::stLinear || value_axis->scaleType() != QCPAxis::stLinear
        || key_axis->rangeReversed() || value_axis->rangeReversed() || key_axis->axisRect() != value_axis->axisRect())
        return frame;
    frame.valid = true;
    frame.key_lower = key_axis->range().lower;
    frame.key_upper = key_axis->range().upper;
    frame.value_lower = value_axis->range().lower;
    frame.value_upper = value_axis->range().upper;
    frame.rect = key_axis->axisRect()->rect();
    return frame;
}

bool ColumnGraph::frame_t::operator==(frame_t const& other) const
{
    return valid && other.valid && key_lower == other.key_lower && key_upper == other.key_upper
           && value_lower == other.value_lower && value_upper == other.value_upper && rect == other.rect;
}

// The axes' own arithmetic (QCPAxis::coordToPixel for linear axes), so that
// rows worked out here are the pixels the plot would work out.
double ColumnGraph::frame_t::pixel_x(double key) const
{
    return (key - key_lower) / (key_upper - key_lower) * rect.width() + rect.left();
}

double ColumnGraph::frame_t::pixel_y(double value) const
{
    return rect.bottom() - (value - value_lower) / (value_upper - value_lower) * rect.height();
}

bool ColumnGraph::rasterize(frame_t const& frame, QVector<QCPGraphData> const& points, rows_t& out)
{
    if (!frame.valid || points.size() < 2 || !(frame.key_upper > frame.key_lower)
        || !(frame.value_upper > frame.value_lower))
        return false;
    QVector<QPointF> lines(points.size());
    for (int i = 0; i < points.size(); ++i)
        lines[i] = QPointF(frame.pixel_x(points.at(i).key), frame.pixel_y(points.at(i).value));
    int const left = frame.rect.left() - 1;
    int const right = frame.rect.right() + 1;
    if (LineColumns::span(lines, left, right) == 0.0)
        return false;
    LineColumns::rows(lines, left, right, frame.rect.top(), frame.rect.bottom(), out.top, out.bottom);
    out.frame = frame;
    out.left = left;
    out.points = points.size();
    return true;
}

void ColumnGraph::set_rows(rows_t&& rows)
{
    given_rows = std::move(rows);
}

void ColumnGraph::clear_rows()
{
    given_rows.top.clear();
    given_rows.bottom.clear();
    given_rows.frame = frame_t();
}

bool ColumnGraph::note_given_rows(QCPPainter* painter)
{
    // Only where the plot would fill the same line per column itself, from
    // the same points, in the same frame.
    if (given_rows.top.empty() || !columns_always || !mScatterStyle.isNone() || mBrush.style() != Qt::NoBrush
        || given_rows.points != dataCount() || !(frame_t::of(mKeyAxis.data(), mValueAxis.data()) == given_rows.frame))
        return false;
    applyDefaultAntialiasingHint(painter);
    painter->setPen(mPen);
    if (!plain(painter))
        return false;
    canvas->note(mPen.color(), given_rows.left, given_rows.top, given_rows.bottom);
    return true;
}

void ColumnGraph::draw(QCPPainter* painter)
{
    columns_drawn = false;
    given_rows_drawn = note_given_rows(painter);
    if (given_rows_drawn) {
        columns_drawn = true;
        return;
    }
    if (!column_low.empty() && mScatterStyle.isNone()) {
        applyDefaultAntialiasingHint(painter);
        painter->setPen(mPen);
        if (plain(painter) && note_given_columns()) {
            columns_drawn = true;
            return;
        }
    }
    QCPGraph::draw(painter);
}

bool ColumnGraph::note_given_columns() const
{
    QRect const rect = mKeyAxis->axisRect()->rect();
    double const y_low = rect.top();
    double const y_high = rect.bottom();
    // A linear axis maps values to pixels by one factor and one offset;
    // asking the axis for every column would cost more than the rest.
    bool const linear = mValueAxis->scaleType() == QCPAxis::stLinear;
    double const y0 = mValueAxis->coordToPixel(0.0);
    double const y1 = mValueAxis->coordToPixel(1.0);
    double const scale = y1 - y0;
    auto row = [&](float v) {
        double y = linear ? y0 + scale * double(v) : mValueAxis->coordToPixel(double(v));
        y = std::min(std::max(y, y_low), y_high);
        return int(y); // not negative here, so the cut is the floor
    };
    size_t const n = column_low.size();
    // Pixel column of each given column's centre; the given columns are the
    // plot's own unless the axis moved since they were worked out.
    int const first = int(std::floor(mKeyAxis->coordToPixel(column_key0 + 0.5 * column_step)));
    int const last = int(std::floor(mKeyAxis->coordToPixel(column_key0 + (double(n) - 0.5) * column_step)));
    int const left = std::max(rect.left() - 1, std::min(first, last));
    int const right = std::min(rect.right() + 1, std::max(first, last));
    if (left > right)
        return true; // nothing inside the plot
    int const count = right - left + 1;
    ColumnCanvas::rows_t const rows = canvas->add_curve(mPen.color(), left, count);
    int* const top = rows.top;
    int* const bottom = rows.bottom;
    float const* const lows = column_low.data();
    float const* const highs = column_high.data();
    if (last - first == int(n) - 1 && linear) {
        // The plot's own columns, one pixel each: the common case, every
        // refresh, for a hundred curves. Each pixel column gets one given
        // column; the loop has no branch, as it runs over every column of
        // every curve.
        float const* const lo = lows + (left - first);
        float const* const hi = highs + (left - first);
        for (int i = 0; i < count; ++i) {
            bool const empty = lo[i] > hi[i];
            double const ya = y0 + scale * double(lo[i]);
            double const yb = y0 + scale * double(hi[i]);
            int const a = int(ya < y_low ? y_low : ya > y_high ? y_high : ya);
            int const b = int(yb < y_low ? y_low : yb > y_high ? y_high : yb);
            top[i] = empty ? ColumnCanvas::empty_top : a < b ? a : b;
            bottom[i] = empty ? ColumnCanvas::empty_bottom : a < b ? b : a;
        }
        canvas->close_curve(ColumnCanvas::extent_of(left, top, bottom, count));
        return true;
    }
    std::fill(top, top + count, ColumnCanvas::empty_top);
    std::fill(bottom, bottom + count, ColumnCanvas::empty_bottom);
    double const pixels_per_column = n > 1 ? double(last - first) / double(n - 1) : 0.0;
    for (size_t k = 0; k < n; ++k) {
        if (lows[k] > highs[k])
            continue;
        // A plot wider than the columns were worked out for (a resize since)
        // gives a column more than one pixel: it covers all of them.
        int const from = first + int(std::floor(double(k) * pixels_per_column + 0.5));
        int const to = std::max(from, first + int(std::floor(double(k + 1) * pixels_per_column + 0.5)) - 1);
        int const a = row(lows[k]);
        int const b = row(highs[k]);
        for (int x = std::max(from, left); x <= std::min(to, right); ++x) {
            size_t const i = size_t(x - left);
            top[i] = std::min({top[i], a, b});
            bottom[i] = std::max({bottom[i], a, b});
        }
    }
    canvas->close_curve(ColumnCanvas::extent_of(left, top, bottom, count));
    return true;
}

void ColumnGraph::drawLinePlot(QCPPainter* painter, QVector<QPointF> const& lines) const
{
    columns_drawn = note_columns(painter, lines);
    if (!columns_drawn)
        QCPGraph::drawLinePlot(painter, lines);
}

bool ColumnGraph::note_columns(QCPPainter* painter, QVector<QPointF> const& lines) const
{
    if (lines.size() < 2 || !plain(painter))
        return false;

    QRect const rect = mKeyAxis->axisRect()->rect();
    int const left = rect.left() - 1;
    int const right = rect.right() + 1;

    // Only a line that is dense over the columns it spans.
    double const span = LineColumns::span(lines, left, right);
    if (span == 0.0 || (!columns_always && lines.size() < min_points_per_column * span))
        return false;

    std::vector<int> top;
    std::vector<int> bottom;
    LineColumns::rows(lines, left, right, rect.top(), rect.bottom(), top, bottom);
    canvas->note(painter->pen().color(), left, top, bottom);
    return true;
}
