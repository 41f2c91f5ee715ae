#pragma once

#include <qcustomplot.h>

#include <QVector>

#include <cmath>

// A line graph that hands the painter at most four samples per pixel column
// when the visible data hold more points than the chart has columns.
// QCustomPlot's own thinning keeps a column's minimum and maximum too, but
// joins every column's maximum to the next column's minimum, so a dense
// curve is painted about twice over. Here the strokes between columns join
// the real neighbouring samples, which lie close together, and each column
// is walked through its extremes in the shorter order. The points of the
// graph are not touched: cursor read-outs and axis fitting still see every
// sample.
class ColumnGraph : public QCPGraph
{
    Q_OBJECT

public:
    ColumnGraph(QCPAxis* key_axis, QCPAxis* value_axis);

    // Adds a graph of this kind on the plot's default axes, named as
    // QCustomPlot::addGraph names its graphs.
    static ColumnGraph* add_to(QCustomPlot* plot);

    // The points drawn for the data [begin, end), `pixel_of` mapping a key
    // to its horizontal pixel position: of each pixel column its first
    // sample, its minimum and maximum, and its last sample (each once). The
    // strokes between columns join neighbouring samples as the full line
    // does, and within a column the line covers exactly the rows from the
    // minimum to the maximum, so the pixels lit are those of the full line.
    template <typename PixelOf>
    static void column_extremes(QCPGraphDataContainer::const_iterator begin,
                                QCPGraphDataContainer::const_iterator end, PixelOf pixel_of,
                                QVector<QCPGraphData>& out);

protected:
    void getOptimizedLineData(QVector<QCPGraphData>* lineData, QCPGraphDataContainer::const_iterator const& begin,
                              QCPGraphDataContainer::const_iterator const& end) const override;
};

template <typename PixelOf>
void ColumnGraph::column_extremes(QCPGraphDataContainer::const_iterator begin,
                                  QCPGraphDataContainer::const_iterator end, PixelOf pixel_of,
                                  QVector<QCPGraphData>& out)
{
    out.clear();
    if (begin == end)
        return;
    auto it = begin;
    long long column = static_cast<long long>(std::floor(pixel_of(it->key)));
    while (it != end) {
        auto const first = it;
        auto lo = it;
        auto hi = it;
        ++it;
        long long next_column = column;
        while (it != end) {
            next_column = static_cast<long long>(std::floor(pixel_of(it->key)));
            if (next_column != column)
                break;
            if (it->value < lo->value)
                lo = it;
            if (it->value > hi->value)
                hi = it;
            ++it;
        }
        auto const last = it - 1;
        // first, both extremes, last: the order of the extremes that makes
        // the shorter strokes. Every point lies in this column, so the order
        // does not change which pixels light up.
        bool const low_first = std::fabs(first->value - lo->value) + std::fabs(hi->value - last->value) <=
                               std::fabs(first->value - hi->value) + std::fabs(lo->value - last->value);
        QCPGraphDataContainer::const_iterator const order[] = {first, low_first ? lo : hi, low_first ? hi : lo,
                                                                last};
        auto previous = end;
        for (auto const& p : order) {
            if (p != previous)
                out.append(*p);
            previous = p;
        }
        column = next_column;
    }
}
