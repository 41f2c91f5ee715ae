#pragma once

#include <QColor>
#include <QMap>
#include <QObject>
#include <QPen>
#include <QString>
#include <QVector>

#include <vector>

#include <qcustomplot.h>

#include "monitor/column_graph.h"

// Steers one plot widget of the monitor page: one graph per row of the
// page's curve table (index-aligned with a pen list), styles chosen by their
// display names in either language, drag or box zoom, and a crosshair cursor
// that reports every graph's value under it. The widget belongs to the page's
// form; this object only drives it and is deleted by the page.
class CurvePlot : public QObject
{
    Q_OBJECT

public:
    // `page`: the background the plot stands on (the monitor page's).
    CurvePlot(QCustomPlot* plot, QString name, QColor const& page = QColor(0x13, 0x1E, 0x2A));
    ~CurvePlot() override;

    void add_graph();
    void delete_graph(int index);
    void add_data(int index, double key, double value);
    // Appends points whose keys are in ascending order and not below the
    // graph's last key; the refresh hands over a whole curve at once.
    void add_sorted_data(int index, QVector<QCPGraphData> const& points);
    void empty_graph(int index);
    // Replaces a graph's points by `points` (keys ascending), without copying them.
    void set_sorted_data(int index, QVector<QCPGraphData> const& points);
    // A dense line's extent per pixel column (see ColumnGraph::set_columns).
    void set_columns(int index, double key0, double step, float const* low, float const* high, size_t n);
    void clear_columns(int index);
    // A line's rows worked out beside the GUI thread for the graph's current
    // points (see ColumnGraph::set_rows); any change of the points drops them.
    void set_rows(int index, ColumnGraph::rows_t&& rows);
    void clear_rows(int index);
    // Every line of this plot filled per pixel column, sparse or dense.
    void set_columns_always(bool on);
    void empty_all_graph();
    void update();
    void set_graph_name(int index, QString name);
    void set_graph_color(int index, QColor color);
    void set_graph_width(int index, QString width);
    void set_graph_lineStyle(int index, QString name);
    void set_graph_scatterStyle(int index, QString name);
    void set_graph_visible(int index, bool visible);
    int get_graph_num();
    void set_plot_name(QString name);
    void setXRange(double lower, double upper);
    void setYRange(double lower, double upper);
    void setgeometry(int x, int y, int width, int height);
    void set_drag_or_enlarge(bool drag);
    void setVisibleTracer(bool visible);
    bool get_tracer_state();

    // Style a name selects: a table key or the English alias of one; a name
    // that is neither gives no line or no point shape.
    QCPGraph::LineStyle line_style_of(QString const& name) const;
    QCPScatterStyle::ScatterShape scatter_shape_of(QString const& name) const;

    QCustomPlot* widget() const { return plot; }
    QCPItemText* read_out() const { return text; }
    QCPItemTracer* crosshair() const { return tracer; }
    ColumnCanvas* column_canvas() const { return canvas; }

public slots:
    void on_act_tracerToggled(bool arg1);
    void myMouseMoveEvent(QMouseEvent* event);
    void rescaleAxes();

signals:
    void value_signals(int num, double value);
    // The cursor's key on every tracked move, after value_signals: a page
    // that reads the values from its own samples rather than from the
    // drawn points.
    void cursor_moved(double key);

private:
    QString resolve(QString const& name, bool line) const;

    QMap<QString, QString> alias;
    QMap<QString, QCPGraph::LineStyle> line_styles;
    QMap<QString, QCPScatterStyle::ScatterShape> scatter_shapes;
    bool tracer_state = false;
    QCustomPlot* plot = nullptr;
    QVector<QPen> pens;
    bool follow = false;
    QCPItemTracer* tracer = nullptr;
    QCPItemText* text = nullptr;
    ColumnCanvas* canvas = nullptr; // owned by the plot, like the graphs
    bool found_range = false;
    bool columns_always = false;
};
