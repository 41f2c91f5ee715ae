#pragma once

#include <QTableWidget>

// Table whose enabled edges can be dragged to resize it inside its parent (or
// the screen's available area) and which can optionally be dragged around.
class ResizableTable : public QTableWidget
{
    Q_OBJECT
public:
    explicit ResizableTable(QWidget* parent = nullptr);
    ~ResizableTable() override;

    void setEdgeBeReSized(bool const& top, bool const& bottom, bool const& right, bool const& left);
    void setIsRepositioning(bool const& on);
    // Works out the edge zone under the mouse cursor and sets the cursor shape.
    void checkEdge();

    int currentEdgeState() const { return edgeState; }

signals:
    void sizeChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void checkEdgeAt(QPoint const& global_pos);
    void dragEdges(QPoint const& global_pos);

    int pressGlobalX = 0;
    int pressGlobalY = 0;
    int pressLeft = 0;
    int pressRight = 0;
    int pressTop = 0;
    int pressBottom = 0;
    int pressOffsetX = 0;
    int pressOffsetY = 0;
    int edgeMargin = 40;
    int edgeState = 0; // 1 top, 2 bottom, 4 left, 8 right, or a corner's sum
    bool isRepositioning = false;
    bool topResizable = true;
    bool bottomResizable = false;
    bool rightResizable = false;
    bool leftResizable = false;
};
