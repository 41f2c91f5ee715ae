/*
 * Adds a thinned line graph to a plot and decides whether the samples to draw go through
 * column_extremes or through QCustomPlot's own code, which keeps each case the pixel-column
 * reduction does not cover.
 */
#include "shell/column_graph.h"

#include <cmath>

ColumnGraph::ColumnGraph(QCPAxis* key_axis, QCPAxis* value_axis)
    : QCPGraph(key_axis, value_axis)
{
}

ColumnGraph* ColumnGraph::add_to(QCustomPlot* plot)
{
    // The QCPGraph constructor registers the graph with the plot, which then owns it, so
    // graphCount() already includes it.
    auto* graph = new ColumnGraph(plot->xAxis, plot->yAxis);
    graph->setName(QLatin1String("Graph ") + QString::number(plot->graphCount()));
    return graph;
}

void ColumnGraph::getOptimizedLineData(QVector<QCPGraphData>* lineData,
                                       QCPGraphDataContainer::const_iterator const& begin,
                                       QCPGraphDataContainer::const_iterator const& end) const
{
    QCPAxis* const key_axis = mKeyAxis.data();
    if (lineData == nullptr || key_axis == nullptr || begin == end || mLineStyle != lsLine || !mAdaptiveSampling ||
        key_axis->scaleType() != QCPAxis::stLinear || key_axis->orientation() != Qt::Horizontal) {
        QCPGraph::getOptimizedLineData(lineData, begin, end);
        return;
    }
    QCPRange const range = key_axis->range();
    double const p_lower = key_axis->coordToPixel(range.lower);
    double const scale = (key_axis->coordToPixel(range.upper) - p_lower) / range.size();
    // Pixels from the first key to the last. Over 300 pixels the limit is 602 samples: 1000 are
    // thinned here, 500 are not. A reversed axis gives a negative scale and is left to
    // QCustomPlot.
    double const span = std::fabs((begin->key - (end - 1)->key) * scale);
    // Thinning pays only from two points per column on, as in QCustomPlot.
    if (!(scale > 0.0) || !std::isfinite(scale) || double(end - begin) < 2.0 * span + 2.0) {
        QCPGraph::getOptimizedLineData(lineData, begin, end);
        return;
    }
    double const lower = range.lower;
    column_extremes(
        begin, end, [=](double key) { return p_lower + (key - lower) * scale; }, *lineData);
}
