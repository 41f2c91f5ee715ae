#pragma once

#include <qcustomplot.h>

// A line graph that stays cheap when its history is dense. Where the line
// would cross every pixel column many times, QCPGraph strokes each column top
// to bottom, a few thousand strokes per graph and frame. Here the same pixels
// are covered by one filled outline: per pixel column, the rows the line passes
// through. A sparse line, a vector painter (PDF) or a line style other than
// plain lines is drawn by QCPGraph itself.
class BandGraph : public QCPGraph
{
public:
    BandGraph(QCPAxis* key_axis, QCPAxis* value_axis);

    // Whether the latest draw filled a band (for the tests and the bench).
    bool drew_band() const { return band_drawn; }

    // Below this many line points per pixel column the line is stroked.
    static constexpr double min_points_per_column = 1.5;

protected:
    void drawLinePlot(QCPPainter* painter, QVector<QPointF> const& lines) const override;

private:
    bool draw_band(QCPPainter* painter, QVector<QPointF> const& lines) const;

    mutable bool band_drawn = false;
    mutable QImage band_image; // kept between frames: one allocation per size
};
