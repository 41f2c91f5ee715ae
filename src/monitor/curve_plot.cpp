/*
 * Sets up a QCustomPlot for many curves and drives it by graph index: the constructor styles the
 * plot and builds the layers, the canvas and the cursor items, and later calls add, fill, restyle
 * or remove graphs. The pens are kept in a list parallel to the plot's graphs, so an index has to
 * mean the same curve in both. Adding points or setting ranges draws nothing by itself, so a
 * caller can change many curves and then call `update` once; the style calls queue a replot
 * themselves. While the tracer is on, a mouse move shifts the crosshair and its read-out and sends
 * the curves' values out as signals.
 */
#include "monitor/curve_plot.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QLinearGradient>
#include <QMouseEvent>

#include <cmath>

#include "monitor/column_graph.h"

namespace {

QPen plot_pen(QColor const& color, int width, Qt::PenCapStyle cap, Qt::PenJoinStyle join,
              Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(QBrush(color), width, style, cap, join);
}

QFont plot_font(int weight)
{
    // A negative weight leaves the font's default weight alone; the read-out text asks for that
    // with -1, the axes pass a real weight.
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPointSize(10);
    if (weight >= 0)
        font.setWeight(weight);
    font.setItalic(false);
    return font;
}

void style_axis(QCPAxis* axis, QFont const& font)
{
    QPen const pen = plot_pen(Qt::white, 1, Qt::SquareCap, Qt::BevelJoin);
    axis->setBasePen(pen);
    axis->setTickPen(pen);
    axis->setSubTickPen(pen);
    axis->setTickLabelColor(Qt::white);
    axis->setLabelColor(Qt::white);
    axis->setUpperEnding(QCPLineEnding(QCPLineEnding::esSpikeArrow, 8, 10));
    axis->setLabelFont(font);
    axis->setTickLabelFont(font);
}

// The colour `veil` makes over `page`, as the page's painter blends it.
QColor over(QColor const& page, QColor const& veil)
{
    // Format_RGB32 carries no alpha, so the colour read back is opaque whatever the veil's alpha.
    // White at alpha 30 over a black page comes out near (30, 30, 30), since 255 * 30 / 255 = 30.
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(page);
    QPainter painter(&pixel);
    painter.fillRect(0, 0, 1, 1, veil);
    painter.end();
    return pixel.pixelColor(0, 0);
}

} // namespace

CurvePlot::CurvePlot(QCustomPlot* plot, QString name, QColor const& page)
    : plot(plot)
{
    // The English texts of the style combos are these aliases, so a row's
    // combo can hand over its current text in either language.
    alias = {
        {QStringLiteral("direct"), QStringLiteral("直线")},
        {QStringLiteral("left"), QStringLiteral("左侧步长")},
        {QStringLiteral("right"), QStringLiteral("右侧步长")},
        {QStringLiteral("middle"), QStringLiteral("中间步长")},
        {QStringLiteral("pulse"), QStringLiteral("脉冲")},
        {QStringLiteral("None"), QStringLiteral("无")},
        {QStringLiteral("single-point"), QStringLiteral("单点")},
        {QStringLiteral("cross"), QStringLiteral("十字")},
        {QStringLiteral("round"), QStringLiteral("圆形")},
        {QStringLiteral("star"), QStringLiteral("星形")},
        {QStringLiteral("triangle"), QStringLiteral("三角形")},
        {QStringLiteral("square"), QStringLiteral("正方形")},
        {QStringLiteral("rhombus"), QStringLiteral("菱形")},
        {QStringLiteral("inv triangle"), QStringLiteral("倒三角形")},
    };
    // Both tables are keyed by the Chinese names only; an English name gets here through `alias`,
    // so a new style needs an entry in both places to work in either language.
    line_styles = {
        {QStringLiteral("直线"), QCPGraph::lsLine},          {QStringLiteral("左侧步长"), QCPGraph::lsStepLeft},
        {QStringLiteral("右侧步长"), QCPGraph::lsStepRight}, {QStringLiteral("中间步长"), QCPGraph::lsStepCenter},
        {QStringLiteral("脉冲"), QCPGraph::lsImpulse},
    };
    scatter_shapes = {
        {QStringLiteral("无"), QCPScatterStyle::ssNone},
        {QStringLiteral("单点"), QCPScatterStyle::ssDot},
        {QStringLiteral("十字"), QCPScatterStyle::ssPlus},
        {QStringLiteral("圆形"), QCPScatterStyle::ssCircle},
        {QStringLiteral("星形"), QCPScatterStyle::ssStar},
        {QStringLiteral("三角形"), QCPScatterStyle::ssTriangle},
        {QStringLiteral("正方形"), QCPScatterStyle::ssSquare},
        {QStringLiteral("菱形"), QCPScatterStyle::ssDiamond},
        {QStringLiteral("倒三角形"), QCPScatterStyle::ssTriangleInverted},
    };

    // A translucent white over the page's background, painted as the one
    // opaque colour the two make: a translucent plot made the page paint
    // its background beneath the plot, and the plot blend its white over
    // it, on every refresh.
    plot->setBackground(QBrush(over(page, QColor(255, 255, 255, 30))));
    // Promises Qt that the plot paints all of its own area, so nothing is prepared beneath it.
    // This holds only while the background brush set above is opaque.
    plot->setAttribute(Qt::WA_OpaquePaintEvent, true);

    QFont const font = plot_font(QFont::Normal);
    style_axis(plot->xAxis, font);
    style_axis(plot->yAxis, font);
    plot->setFont(font);
    plot->legend->setFont(font);
    plot->xAxis->setLabel(name);

    plot->legend->setVisible(false);
    // The legend is never shown; without an entry per graph, a replot does
    // not lay out a hundred hidden legend items.
    plot->setAutoAddPlottableToLegend(false);
    plot->legend->setBrush(QColor(255, 255, 255, 50));
    plot->legend->setBorderPen(Qt::NoPen);
    plot->legend->setTextColor(Qt::white);

    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    // The read-out is all the overlay layer holds, and every cursor move
    // replots the whole plot anyway; drawn into the plot's one paint buffer
    // it saves clearing and compositing a second full-size buffer per refresh.
    plot->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);

    plot->selectionRect()->setPen(plot_pen(Qt::white, 1, Qt::SquareCap, Qt::BevelJoin, Qt::DashLine));
    plot->selectionRect()->setBrush(QBrush(QColor(0, 0, 100, 50)));

    // Starts in the same state as `set_drag_or_enlarge(true)`: dragging moves the ranges and no
    // selection rectangle is drawn.
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectAxes | QCP::iSelectLegend);

    // Dense curves are written into one image on a layer of their own above
    // the graphs; the cursor goes above them.
    plot->addLayer(QStringLiteral("columns"), plot->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    // Layers are drawn from the bottom up, so graphs on "main" have noted their columns by the
    // time the canvas above them draws. With the canvas below the graphs, it would draw before
    // they had noted anything for this frame.
    plot->layer(QStringLiteral("columns"))->setMode(QCPLayer::lmLogical);
    // The layer has to exist before the canvas is moved to it by name, and the canvas before the
    // first `add_graph`, which passes it to the new graph.
    canvas = new ColumnCanvas(plot);
    canvas->setLayer(QStringLiteral("columns"));

    tracer = new QCPItemTracer(plot);
    tracer->setStyle(QCPItemTracer::tsCrosshair);
    tracer->setPen(plot_pen(QColor(255, 150, 0), 2, Qt::SquareCap, Qt::BevelJoin));
    tracer->setSize(10);
    tracer->setInterpolating(true);
    tracer->setVisible(false);
    tracer->setLayer(QStringLiteral("overlay"));

    text = new QCPItemText(plot);
    text->setClipToAxisRect(false);
    text->setLayer(QStringLiteral("overlay"));
    text->setPen(QPen(QColor(131, 51, 254), 3));
    text->setFont(plot_font(-1));
    text->setColor(Qt::white);
    text->setPadding(QMargins(2, 2, 2, 2));
    text->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The position is an offset from the tracer's, and at (0, 0) the text's top left corner sits
    // on the crosshair. A mouse move therefore only sets the tracer's coordinates and the text
    // follows.
    text->position->setType(QCPItemPosition::ptAxisRectRatio);
    text->position->setParentAnchor(tracer->position);
    text->position->setCoords(0, 0);
    text->setBrush(QBrush(QColor(0, 0, 0, 150)));
    // Empty until the cursor first moves over the plot: the item's own
    // placeholder would show at the origin.
    text->setText(QString());
    text->setVisible(false);

    connect(plot, &QCustomPlot::mouseMove, this, &CurvePlot::myMouseMoveEvent);
}

// The tracer and the text are not deleted here: they registered with the plot when constructed,
// and the plot owns them.
CurvePlot::~CurvePlot() = default;

void CurvePlot::add_graph()
{
    // A line with more points than pixel columns is filled per column rather
    // than stroked point to point (registers itself with the plot).
    auto* graph = new ColumnGraph(plot->xAxis, plot->yAxis, canvas);
    // `set_columns_always` reaches only the graphs that exist when it is called, so a later graph
    // takes the remembered setting here.
    graph->set_columns_always(columns_always);
    graph->rescaleAxes(true);
    pens.append(plot_pen(Qt::white, 1, Qt::RoundCap, Qt::RoundJoin));
    graph->setLineStyle(QCPGraph::lsLine);
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone, 6));
    // The graph registered itself on construction, so it is the last one: as the third graph it
    // has index 2, and the pen just appended must be at 2 as well. A graph added to the plot by
    // any other route would break this pairing.
    graph->setPen(pens.at(plot->graphCount() - 1));
    // A queued replot waits for the event loop, and further requests before then join it, so
    // adding many graphs in a row costs one drawing.
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void CurvePlot::delete_graph(int index)
{
    // Graph and pen go together, so the later curves move down by one in both lists: after
    // removing 1 of 0, 1, 2, the old curve 2 is curve 1. Callers that keep indices must shift them
    // too, and the index must name an existing graph.
    plot->removeGraph(index);
    pens.remove(index);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void CurvePlot::add_data(int index, double key, double value)
{
    // Given rows belong to the points they were worked out from; left in place, they would be
    // drawn without the new point.
    clear_rows(index);
    plot->graph(index)->addData(key, value);
}

void CurvePlot::add_sorted_data(int index, QVector<QCPGraphData> const& points)
{
    clear_rows(index);
    // `true` says the new points are already in ascending key order, so they are not sorted again.
    // Unsorted input would break the binary search that finds the value under the cursor.
    plot->graph(index)->data()->add(points, true);
}

void CurvePlot::empty_graph(int index)
{
    plot->graph(index)->data()->clear();
    // Column extents are drawn instead of the graph's data, so clearing the data alone would leave
    // the old line on the plot.
    clear_columns(index);
    clear_rows(index);
}

void CurvePlot::set_sorted_data(int index, QVector<QCPGraphData> const& points)
{
    // Dropping the rows here means `set_rows` has to come after this call, not before; the other
    // way round, the new rows are lost and the line is worked out again.
    clear_rows(index);
    plot->graph(index)->data()->set(points, true);
}

void CurvePlot::set_rows(int index, ColumnGraph::rows_t&& rows)
{
    // An index without a graph gives a null pointer and a plain QCPGraph fails the cast; in both
    // cases nothing happens and `rows` is not moved from.
    if (auto* graph = dynamic_cast<ColumnGraph*>(plot->graph(index)))
        graph->set_rows(std::move(rows));
}

void CurvePlot::clear_rows(int index)
{
    if (auto* graph = dynamic_cast<ColumnGraph*>(plot->graph(index)))
        graph->clear_rows();
}

void CurvePlot::set_columns(int index, double key0, double step, float const* low, float const* high, size_t n)
{
    if (auto* graph = dynamic_cast<ColumnGraph*>(plot->graph(index)))
        graph->set_columns(key0, step, low, high, n);
}

void CurvePlot::set_columns_always(bool on)
{
    columns_always = on;
    for (int i = 0; i < plot->graphCount(); ++i) {
        if (auto* graph = dynamic_cast<ColumnGraph*>(plot->graph(i)))
            graph->set_columns_always(on);
    }
}

void CurvePlot::clear_columns(int index)
{
    if (auto* graph = dynamic_cast<ColumnGraph*>(plot->graph(index)))
        graph->clear_columns();
}

void CurvePlot::empty_all_graph()
{
    for (int i = 0; i < plot->graphCount(); ++i)
        empty_graph(i);
    // `empty_graph` does not replot, so the whole loop is followed by a single one.
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void CurvePlot::update()
{
    // A hidden plot (the spectrum while the frequency view is closed) is not
    // drawn; the first refresh after it is shown draws it.
    if (!plot->isVisible())
        return;
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void CurvePlot::set_graph_name(int index, QString name)
{
    plot->graph(index)->setName(name);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void CurvePlot::set_graph_color(int index, QColor color)
{
    // The graph holds its own copy of the pen, so the change is made in the list and the pen
    // handed over again. Width and colour thus survive each other's changes.
    pens[index].setColor(color);
    plot->graph(index)->setPen(pens.at(index));
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void CurvePlot::set_graph_width(int index, QString width)
{
    // Text that is not a decimal number gives 0, which Qt draws as a line one pixel wide, not as
    // no line.
    pens[index].setWidth(width.toInt(nullptr, 10));
    plot->graph(index)->setPen(pens.at(index));
    plot->replot(QCustomPlot::rpQueuedReplot);
}

QString CurvePlot::resolve(QString const& name, bool line) const
{
    bool const is_key = line ? line_styles.contains(name) : scatter_shapes.contains(name);
    // A name that is already a key passes through; otherwise "left" becomes "左侧步长", which the line
    // table maps to lsStepLeft. A name without an alias gives a default QString, and the callers'
    // lookups then fall back to no line or no scatter shape.
    return is_key ? name : alias.value(name);
}

QCPGraph::LineStyle CurvePlot::line_style_of(QString const& name) const
{
    return line_styles.value(resolve(name, true), QCPGraph::lsNone);
}

QCPScatterStyle::ScatterShape CurvePlot::scatter_shape_of(QString const& name) const
{
    return scatter_shapes.value(resolve(name, false), QCPScatterStyle::ssNone);
}

void CurvePlot::set_graph_lineStyle(int index, QString name)
{
    plot->graph(index)->setLineStyle(line_style_of(name));
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void CurvePlot::set_graph_scatterStyle(int index, QString name)
{
    plot->graph(index)->setScatterStyle(QCPScatterStyle(scatter_shape_of(name), 6));
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void CurvePlot::set_graph_visible(int index, bool visible)
{
    plot->graph(index)->setVisible(visible);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

int CurvePlot::get_graph_num()
{
    return plot->graphCount();
}

void CurvePlot::set_plot_name(QString name)
{
    plot->xAxis->setLabel(name);
}

void CurvePlot::setXRange(double lower, double upper)
{
    // Not replotted here, so both ranges can be set before one `update` shows them together.
    plot->xAxis->setRange(lower, upper);
}

void CurvePlot::setYRange(double lower, double upper)
{
    plot->yAxis->setRange(lower, upper);
}

void CurvePlot::setgeometry(int x, int y, int width, int height)
{
    plot->setGeometry(x, y, width, height);
}

void CurvePlot::set_drag_or_enlarge(bool drag)
{
    if (drag) {
        // Both modes use the same mouse drag, so one is switched off as the other goes on: either
        // the drag moves the ranges or it spans a rectangle to zoom into. The iRangeZoom
        // interaction stays on in both.
        plot->setSelectionRectMode(QCP::srmNone);
        plot->setInteraction(QCP::iRangeDrag, true);
    } else {
        plot->setInteraction(QCP::iRangeDrag, false);
        plot->setSelectionRectMode(QCP::srmZoom);
    }
}

void CurvePlot::setVisibleTracer(bool visible)
{
    tracer->setVisible(visible);
    // Switching the tracer on before the cursor has moved shows no empty box; the first mouse move
    // fills the text and makes it visible.
    text->setVisible(visible && !text->text().isEmpty());
    plot->replot(QCustomPlot::rpQueuedReplot);
}

bool CurvePlot::get_tracer_state()
{
    return tracer_state;
}

void CurvePlot::on_act_tracerToggled(bool arg1)
{
    tracer_state = arg1;
    // `follow` is what the mouse handler checks; with it off, moves neither shift the crosshair
    // nor send any signals.
    follow = arg1;
    setVisibleTracer(arg1);
}

void CurvePlot::myMouseMoveEvent(QMouseEvent* event)
{
    if (!follow)
        return;
    double const x = plot->xAxis->pixelToCoord(std::round(event->localPos().x()));
    double const y = plot->yAxis->pixelToCoord(std::round(event->localPos().y()));
    tracer->position->setCoords(x, y);
    text->setText(QStringLiteral("x = %1\ny = %2").arg(x, 0, 'f', 2).arg(y, 0, 'f', 2));
    text->setVisible(true);

    for (int i = 0; i < plot->graphCount(); ++i) {
        QCPGraph* graph = plot->graph(i);
        QCPRange const range = graph->getKeyRange(found_range, QCP::sdBoth);
        double value = 0.0;
        // Strictly inside the graph's keys: with keys from 0 to 10, a cursor at 10 or beyond
        // reports 0.0, as does an empty graph. With keys 1, 2 and 4 and the cursor at 2.5, the
        // value is that of the point at 4, not an interpolated one.
        if (found_range && range.lower < x && range.upper > x) {
            // First point at or after the cursor: the curve is drawn towards it.
            auto const it = graph->data()->findBegin(x, false);
            if (it != graph->data()->constEnd())
                value = it->value;
        }
        // Sent for hidden and empty graphs too, in index order, so a receiver gets one value per
        // graph before `cursor_moved` follows.
        emit value_signals(i, value);
    }
    emit cursor_moved(x);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void CurvePlot::rescaleAxes()
{
    bool first = true;
    for (int i = 0; i < plot->graphCount(); ++i) {
        QCPGraph* graph = plot->graph(i);
        if (!graph->visible())
            continue;
        // The first visible graph sets the ranges outright and the later ones only widen them:
        // values 0 to 5, then -2 to 3, end at -2 to 5. Widening from the start would keep the old
        // ranges and never shrink; hidden graphs are skipped before `first` is cleared, so they
        // don't use up that first turn.
        graph->rescaleAxes(!first);
        first = false;
    }
    // Unlike the queued replots elsewhere, this one runs before the call returns.
    plot->replot(QCustomPlot::rpRefreshHint);
}
