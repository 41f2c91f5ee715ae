/*
 * Moves a window between numbered slots by animating its position and opacity. showArranged stores
 * the slot, then slides a visible window, fades in a hidden one, or fades out and hides it when
 * the slot is below 1; followSlot slides it again when the slot's position has shifted. Both take
 * position and duration from the manager and move nothing once it is gone.
 */
#include "widgets/arranged_window.h"

#include "widgets/notify_manager.h"

#include <QMouseEvent>
#include <QPropertyAnimation>

#include <algorithm>

QPropertyAnimation* propertyAnimationOnTarget(QObject* target, QByteArray const& property, QVariant const& endValue,
                                              int duration)
{
    auto* animation = new QPropertyAnimation(target, property, target);
    // Starting from the value of this moment lets a window caught halfway through a move continue
    // from there instead of jumping.
    animation->setStartValue(target->property(property.constData()));
    animation->setEndValue(endValue);
    animation->setDuration(duration);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

ArrangedWindow::ArrangedWindow(NotifyManager* manager_, QWidget* parent)
    : QWidget(parent)
    , manager(manager_)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    if (manager) {
        setFixedSize(manager->notifyWndSize());
        connect(manager, &QObject::destroyed, this, &QObject::deleteLater);
    }
}

ArrangedWindow::~ArrangedWindow() = default;

void ArrangedWindow::showArranged(int slot)
{
    // Repeating the current slot restarts no animation; a new window is at slot 0, so
    // showArranged(0) does nothing on it.
    if (slot == current_slot)
        return;
    current_slot = slot;
    if (!manager)
        return;

    int const duration = std::max(0, manager->animateTime());
    if (slot >= 1) {
        const QPoint target = slotTarget();
        if (isVisible()) {
            propertyAnimationOnTarget(this, "pos", target, duration);
            return;
        }
        show();
        move(target);
        setWindowOpacity(0.0);
        QPropertyAnimation* fade = propertyAnimationOnTarget(this, "windowOpacity", 1.0, duration);
        // Listeners hear of the window only once the fade has ended, not when it is first shown.
        connect(fade, &QPropertyAnimation::finished, this, [this] { emit visibleChanged(true); });
        return;
    }

    if (!isVisible())
        return;
    QPropertyAnimation* fade = propertyAnimationOnTarget(this, "windowOpacity", 0.0, duration);
    connect(fade, &QPropertyAnimation::finished, this, [this] {
        hide();
        emit visibleChanged(false);
    });
}

QPoint ArrangedWindow::slotTarget() const
{
    // Reads manager unchecked, so callers test it first. With a slot height of 60, a window 90
    // high passes 90 and one 40 high passes 60.
    return manager->slotPos(current_slot, std::max(manager->notifyWndSize().height(), height()));
}

void ArrangedWindow::followSlot()
{
    if (current_slot < 1 || !manager || !isVisible())
        return;
    const QPoint target = slotTarget();
    if (pos() != target)
        propertyAnimationOnTarget(this, "pos", target, std::max(0, manager->animateTime()));
}

void ArrangedWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    else if (event->button() == Qt::RightButton)
        emit rclicked();
}
