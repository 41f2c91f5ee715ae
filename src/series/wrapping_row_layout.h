#pragma once

#include <QHBoxLayout>
#include <QPointer>

// A row of controls that stays one horizontal line while the line has room
// for every control at its preferred width, and otherwise breaks before a
// chosen widget into a second line, so that a narrow page shows whole
// captions instead of squeezing or cutting them. When the first line is
// still short of room, its last controls move down while the second line has
// room for them. Both lines keep the row's order; the second starts under a
// chosen widget of the first when it has room there.
class WrappingRowLayout : public QHBoxLayout
{
public:
    explicit WrappingRowLayout(QWidget* parent = nullptr);

    void wrap_before(QWidget* first_of_second_line, QWidget* align_with = nullptr);
    // Whether the last geometry set needed the second line.
    bool wrapped() const { return is_wrapped; }

    QSize minimumSize() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(QRect const& rect) override;

private:
    int break_index() const;
    // Where the second line begins in a row `room` wide.
    int split_for(int room) const;
    bool needs_two_lines(int width) const;
    int line_width(int begin, int end, bool preferred) const;
    int line_height(int begin, int end) const;
    // Lays the items [begin, end) out in `room`; returns the x where
    // `align_item` went (or -1).
    int place_line(int begin, int end, QRect const& room, int align_item) const;

    QPointer<QWidget> second_line;
    QPointer<QWidget> align_widget;
    bool is_wrapped = false;
};
