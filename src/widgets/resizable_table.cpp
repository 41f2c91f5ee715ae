/*
 * Lets the user resize a table by dragging its enabled edges, or move it by its interior when
 * repositioning is on. While no left button is held, mouse moves set the edge state and the cursor
 * shape. A left press records the geometry and pointer position, and later moves work out the new
 * geometry from that record. The edge state stays fixed during a drag, so the pointer may leave
 * the edge zone without dropping the edge.
 */
#include "widgets/resizable_table.h"

#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

namespace {
// Bits, so that a corner is a sum: top left is 1 + 4 = 5. dragEdges tests the vertical and the
// horizontal pair separately, which lets a corner move two sides at once.
enum Edge { EdgeTop = 1, EdgeBottom = 2, EdgeLeft = 4, EdgeRight = 8 };
}

ResizableTable::ResizableTable(QWidget* parent)
    : QTableWidget(parent)
{
    // Move events must arrive without a pressed button so the cursor shape
    // can follow the edges; the cells live in the viewport.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Also the floor that dragEdges works with.
    setMinimumSize(100, 100);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
}

ResizableTable::~ResizableTable() = default;

// Mind the order: right comes before left. The flags are read at the next edge check; an edge
// state already set is left as it is.
void ResizableTable::setEdgeBeReSized(bool const& top, bool const& bottom, bool const& right, bool const& left)
{
    topResizable = top;
    bottomResizable = bottom;
    rightResizable = right;
    leftResizable = left;
}

void ResizableTable::setIsRepositioning(bool const& on)
{
    isRepositioning = on;
}

void ResizableTable::checkEdge()
{
    checkEdgeAt(QCursor::pos());
}

// Takes a global position because mouse events reach the table through its viewport, whose own
// coordinates leave out the headers.
void ResizableTable::checkEdgeAt(QPoint const& global_pos)
{
    const QPoint p = mapFromGlobal(global_pos);
    int const w = width();
    int const h = height();
    // With a margin of 40 and a height of 200, the top zone is y below 40 and the bottom zone is y
    // from 161.
    bool const top = p.y() < edgeMargin && topResizable;
    bool const bottom = h - p.y() < edgeMargin && bottomResizable;
    bool const left = p.x() < edgeMargin && leftResizable;
    bool const right = w - p.x() < edgeMargin && rightResizable;

    Qt::CursorShape shape = Qt::ArrowCursor;
    if (top && left) {
        edgeState = EdgeTop | EdgeLeft;
        shape = Qt::SizeFDiagCursor;
    } else if (top && right) {
        edgeState = EdgeTop | EdgeRight;
        shape = Qt::SizeBDiagCursor;
    } else if (top) {
        edgeState = EdgeTop;
        shape = Qt::SizeVerCursor;
    } else if (bottom && left) {
        edgeState = EdgeBottom | EdgeLeft;
        shape = Qt::SizeBDiagCursor;
    } else if (bottom && right) {
        edgeState = EdgeBottom | EdgeRight;
        shape = Qt::SizeFDiagCursor;
    } else if (bottom) {
        edgeState = EdgeBottom;
        shape = Qt::SizeVerCursor;
    } else if (left) {
        edgeState = EdgeLeft;
        shape = Qt::SizeHorCursor;
    } else if (right) {
        edgeState = EdgeRight;
        shape = Qt::SizeHorCursor;
    } else {
        edgeState = 0;
    }
    setCursor(shape);
}

bool ResizableTable::eventFilter(QObject* watched, QEvent* event)
{
    return QTableWidget::eventFilter(watched, event);
}

void ResizableTable::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressGlobalX = event->globalX();
        pressGlobalY = event->globalY();
        const QRect frame = frameGeometry();
        pressLeft = frame.left();
        // One past the last column: left 10 and width 300 give 310, so right minus left is the
        // width. The bottom is kept the same way.
        pressRight = frame.left() + frame.width();
        pressTop = frame.top();
        pressBottom = frame.top() + frame.height();
        pressOffsetX = pressGlobalX - pressLeft;
        pressOffsetY = pressGlobalY - pressTop;
    }
    QTableWidget::mousePressEvent(event);
}

void ResizableTable::mouseReleaseEvent(QMouseEvent* event)
{
    if (edgeState != 0)
        emit sizeChange();
    QTableWidget::mouseReleaseEvent(event);
}

void ResizableTable::mouseMoveEvent(QMouseEvent* event)
{
    // A move event names no button of its own, so the held buttons are asked.
    if (!(event->buttons() & Qt::LeftButton)) {
        checkEdgeAt(event->globalPos());
    } else if (edgeState == 0) {
        // The offset mixes global and parent coordinates, and the parent's origin cancels out:
        // pressed at 510 with left 100 it is 410, so a pointer at 530 gives left 120.
        if (isRepositioning)
            move(event->globalX() - pressOffsetX, event->globalY() - pressOffsetY);
    } else {
        dragEdges(event->globalPos());
    }
    QTableWidget::mouseMoveEvent(event);
}

void ResizableTable::dragEdges(QPoint const& global_pos)
{
    int left = pressLeft;
    int right = pressRight;
    int top = pressTop;
    int bottom = pressBottom;
    int const gx = global_pos.x();
    int const gy = global_pos.y();

    int top_limit = 0;
    int right_limit = 0;
    int bottom_limit = 0;
    if (QWidget* parent = parentWidget()) {
        // Last column and row inside the parent, in the parent coordinates that the recorded
        // geometry uses too.
        right_limit = parent->width() - 1;
        bottom_limit = parent->height() - 1;
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        top_limit = area.top();
        right_limit = area.right();
        bottom_limit = area.bottom();
    }

    int const current_width = width();
    int const current_height = height();

    if (edgeState & EdgeTop) {
        // Measured from the press, not from the last move, so clamped moves add up to no drift.
        top = pressTop + (gy - pressGlobalY);
        qDebug() << "#########top position" << top << pressTop << pressGlobalY << gy;
        // A top dragged above the area stops at the area's top; the size
        // limits below still apply to what is left.
        top = std::max(top, top_limit);
        if (current_height <= minimumHeight()) {
            // Holds the bottom edge still: with bottom 400 and minimum 100, top stays at 300 or
            // above.
            top = std::min(top, pressBottom - minimumHeight());
            qDebug() << "this->height() >= minimumHeight()" << top << pressBottom << minimumHeight();
        } else if (current_height >= maximumHeight()) {
            top = std::max(top, pressBottom - maximumHeight());
            qDebug() << "this->height() >= maximumHeight()" << top << pressBottom << maximumHeight();
        }
    } else if (edgeState & EdgeBottom) {
        bottom = pressBottom + (gy - pressGlobalY);
        if (bottom > bottom_limit + 1) {
            // bottom is one past the last row; the last row may reach the
            // area's last row but not beyond it.
            bottom = bottom_limit + 1;
        } else if (minimumHeight() > current_height) {
            bottom = pressTop + minimumHeight();
        } else if (maximumHeight() < current_height) {
            bottom = pressTop + maximumHeight();
        }
    }

    if (edgeState & EdgeLeft) {
        left = pressLeft + (gx - pressGlobalX);
        if (left < 0) {
            left = 0;
        } else if (current_width <= minimumWidth()) {
            left = std::min(left, pressRight - minimumWidth());
        } else if (current_width >= maximumWidth()) {
            left = std::max(left, pressRight - maximumWidth());
        }
    } else if (edgeState & EdgeRight) {
        if (current_width < minimumWidth())
            right = pressLeft + minimumWidth();
        else if (current_width > maximumWidth())
            right = pressLeft + maximumWidth();
        else
            right = std::min(pressRight + (gx - pressGlobalX), right_limit);
    }

    setGeometry(left, top, right - left, bottom - top);
    emit sizeChange();
}

void ResizableTable::paintEvent(QPaintEvent* event)
{
    QTableWidget::paintEvent(event);
}

void ResizableTable::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
}
