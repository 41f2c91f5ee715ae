#pragma once

#include <QPointer>
#include <QWidget>

class NotifyManager;
class QPropertyAnimation;

// Starts an animation of one property of target, from its current value to
// endValue; the animation deletes itself when it stops and dies with target
// at the latest.
QPropertyAnimation* propertyAnimationOnTarget(QObject* target, QByteArray const& property, QVariant const& endValue,
                                              int duration);

// Frameless, always-on-top window that moves into a numbered slot of the toast
// stack above the service's corner and fades in and out.
class ArrangedWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ArrangedWindow(NotifyManager* manager, QWidget* parent = nullptr);
    ~ArrangedWindow() override;

    // k >= 1: go to slot k (fading in when hidden); k <= 0: fade out and hide.
    void showArranged(int slot);
    int arrangedSlot() const { return current_slot; }
    // After the windows below changed height: slide to where the slot now is.
    void followSlot();

signals:
    void clicked();
    void rclicked();
    void visibleChanged(bool visible);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Where the current slot puts this window: it takes at least a slot's height.
    QPoint slotTarget() const;

    // The windows outlive their service only until their deferred deletion
    // runs; a guarded pointer keeps timers firing in between harmless.
    QPointer<NotifyManager> manager;

private:
    int current_slot = 0;
};
