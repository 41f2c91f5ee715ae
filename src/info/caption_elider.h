#pragma once

#include <QObject>

class QLabel;

// Draws a caption label's text elided at its right end when the label is
// narrower than its text, and offers the whole text as a tooltip. The label
// keeps its full text (and so its size hint and its translation); only the
// painting changes.
class CaptionElider : public QObject
{
    Q_OBJECT

public:
    explicit CaptionElider(QObject* parent = nullptr);

    void watch(QLabel* label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
