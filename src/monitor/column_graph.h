#pragma once

#include <QColor>
#include <QImage>

#include <algorithm>
#include <limits>
#include <vector>

#include <qcustomplot.h>

// The monitor shows up to a hundred dense curves at once. Stroked point to
// point, each would cross every pixel column of the plot several times, and
// the painter's cost per stroke, not the pixels, would take the refresh's
// time. A dense curve therefore only notes, per pixel column, the rows its
// line passes through; this canvas, on a layer above the graphs, writes all
// noted columns into one image and hands the painter that image once.
class ColumnCanvas : public QCPLayerable
{
public:
    explicit ColumnCanvas(QCustomPlot* plot);

    // One curve's pixel rows per column from `left` on; drawn in the order noted.
    void note(QColor const& colour, int left, std::vector<int> const& top, std::vector<int> const& bottom);
    // Room for one curve's rows in `count` columns from `left` on. The
    // caller writes every column (an empty one as top `empty_top`, bottom
    // `empty_bottom`) and, before it notes the next curve, hands over the
    // extent of what it wrote, worked out while the rows are still in the
    // cache: a pass over all the curves' rows at drawing time, only to find
    // their extent, cost as much as the drawing.
    struct rows_t
    {
        int* top;
        int* bottom;
    };
    static constexpr int empty_top = std::numeric_limits<int>::max();
    static constexpr int empty_bottom = std::numeric_limits<int>::min();
    rows_t add_curve(QColor const& colour, int left, int count);
    // The rows one curve covers: its first and last column with rows, its
    // top and bottom row, and its pixels (nothing: first > last).
    struct extent_t
    {
        int first = empty_top;
        int last = empty_bottom;
        int top = empty_top;
        int bottom = empty_bottom;
        long long painted = 0;
    };
    // The extent of rows written as `add_curve` asks, in `count` columns from `left` on.
    static extent_t extent_of(int left, int const* top, int const* bottom, int count);
    void close_curve(extent_t const& extent);
    // Curves noted in the latest frame (for the tests and the bench).
    int drawn_curves() const { return last_drawn; }
    // Whether the latest frame wrote each pixel once, from the last curve
    // back (curves that fill their columns), rather than each curve in
    // order over the ones before (thin lines). For the tests.
    bool drew_back_to_front() const { return last_back_to_front; }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    struct curve_t
    {
        QRgb pixel;
        int left;
        size_t at; // its first column's place in `tops` and `bottoms`
        int count;
        extent_t extent;
    };
    std::vector<curve_t> curves;
    // Every curve's rows, one curve after the other, the first `used` of
    // them this frame; kept between frames at their largest, as are the
    // image and the rows each column has covered, so that noting a curve
    // neither allocates nor fills.
    std::vector<int> tops;
    std::vector<int> bottoms;
    size_t used = 0;
    std::vector<quint64> covered;
    QImage image;
    int last_drawn = 0;
    bool last_back_to_front = false;
};

// A line graph that hands its line to the canvas when it has more points
// than pixel columns, and strokes it otherwise (or for a vector painter, a
// scaled painter, a thick pen or a line style other than plain lines).
class ColumnGraph : public QCPGraph
{
public:
    ColumnGraph(QCPAxis* key_axis, QCPAxis* value_axis, ColumnCanvas* canvas);

    // Whether the latest draw went to the canvas (for the tests).
    bool drew_columns() const { return columns_drawn; }

    // The line's extent per pixel column, worked out by the owner from the
    // samples themselves: column k spans the keys [key0 + k step, key0 +
    // (k + 1) step) and its line the values [low[k], high[k]] (low above
    // high: nothing in it). While set, a plain line is drawn from these
    // alone, not from the graph's data, which stays for the cursor and the
    // rescale.
    void set_columns(double key0, double step, float const* low, float const* high, size_t n);
    void clear_columns();
    // The extents given last (for the tests).
    std::vector<float> const& low_columns() const { return column_low; }
    std::vector<float> const& high_columns() const { return column_high; }

    // Where a plot's lines land: its axes' ranges and its axis rectangle
    // (linear axes, keys along x, neither reversed; otherwise not valid).
    struct frame_t
    {
        bool valid = false;
        double key_lower = 0.0;
        double key_upper = 0.0;
        double value_lower = 0.0;
        double value_upper = 0.0;
        QRect rect;
        static frame_t of(QCPAxis const* key_axis, QCPAxis const* value_axis);
        bool operator==(frame_t const& other) const;
        // A point's pixel, as the axes map it.
        double pixel_x(double key) const;
        double pixel_y(double value) const;
    };
    // A line's pixel rows per column, worked out for one frame from the
    // points the graph will hold; `points` is their count.
    struct rows_t
    {
        frame_t frame;
        int left = 0;
        int points = 0;
        std::vector<int> top;
        std::vector<int> bottom;
    };
    // The rows `points` (keys ascending) cover in `frame`, filled per column
    // as this graph would fill them. Touches no plot: the spectrum worker
    // calls it beside the GUI thread. False when there is nothing to fill.
    static bool rasterize(frame_t const& frame, QVector<QCPGraphData> const& points, rows_t& out);
    // Rows worked out for the graph's current points: drawn as they are
    // while the plot shows their frame, instead of the line being mapped and
    // filled again. Gone with the next change of the points.
    void set_rows(rows_t&& rows);
    void clear_rows();
    // Whether the latest draw used the rows given (for the tests).
    bool drew_given_rows() const { return given_rows_drawn; }

    // From this many line points per pixel column on, the line is filled per column.
    static constexpr double min_points_per_column = 1.5;
    // Fill per column at any density: a plot of many lines that change
    // together (the spectra) is drawn as one image rather than stroke by
    // stroke with smoothed edges.
    void set_columns_always(bool on) { columns_always = on; }

protected:
    void draw(QCPPainter* painter) override;
    void drawLinePlot(QCPPainter* painter, QVector<QPointF> const& lines) const override;

private:
    bool plain(QCPPainter* painter) const;
    bool note_columns(QCPPainter* painter, QVector<QPointF> const& lines) const;
    bool note_given_columns() const;
    bool note_given_rows(QCPPainter* painter);

    ColumnCanvas* canvas;
    double column_key0 = 0.0;
    double column_step = 0.0;
    std::vector<float> column_low;
    std::vector<float> column_high;
    rows_t given_rows;
    mutable bool columns_drawn = false;
    bool given_rows_drawn = false;
    bool columns_always = false;
};
