#pragma once

#include <QObject>

class QLabel;
class QPushButton;

// Draws a caption label's or push button's text elided at its right end
// when the widget is narrower than its text, and offers the whole text as a
// tooltip. The widget keeps its full text (and so its size hint, its
// translation and whatever reads the caption); only the painting changes.
class CaptionElider : public QObject
{
    Q_OBJECT

public:
    explicit CaptionElider(QObject* parent = nullptr);

    void watch(QLabel* label);
    void watch(QPushButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool paint_label(QLabel* label);
    bool paint_button(QPushButton* button);
};
