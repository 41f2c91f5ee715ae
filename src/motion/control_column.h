#pragma once

#include <QScrollArea>

// A column of the motion page (the controls on the left, the charts with
// their statistics on the right) in a scroll area of its own: on a short
// screen the column scrolls instead of squeezing its rows below the height
// their contents need, and it is always as wide as its contents need, so
// nothing in it is cut at the right. Frameless and dark, with a slim bar,
// so that on a tall screen it looks like the bare column.
class ControlColumn : public QScrollArea
{
    Q_OBJECT

public:
    explicit ControlColumn(QWidget* parent = nullptr);

    // Takes the column widget (as QScrollArea::setWidget does) and follows
    // its size: the area's width is the column's minimum width plus the bar.
    void set_column(QWidget* column);

    // A row whose minimum size the form fixed smaller than its contents
    // need: from its first showing on, its minimum is what the contents need
    // (never less than the form's, never more than its maximum), again
    // whenever they change.
    void keep_whole(QWidget* row);

    // A row of buttons whose minimum widths the form fixed narrower than
    // their captions: each button's minimum width becomes its caption's
    // width (never less than the form's, never more than its maximum; a
    // button the form gave one width keeps one, its caption's), so every
    // caption shows whole, in any language and desktop font.
    void keep_captions(QWidget* row);

    // Captions of the column that are narrower than their text (the form
    // lets some labels shrink to 50 px) end in an ellipsis, with the whole
    // text as tooltip, instead of being cut.
    void elide_captions();

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void raise_minimum(QWidget* row);
    int bar_width() const;
};
