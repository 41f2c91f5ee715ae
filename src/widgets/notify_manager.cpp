/*
 * Queues notifications and shows them as a stack of toast windows. Each one enters the queue and
 * leaves it through showNext, which opens at most one toast per call. A toast's destruction drives
 * the rest: restack closes the gap, then calls showNext again after the animation time. The list
 * of shown toasts sets both the free room and the positions, so it must hold exactly the toasts
 * not yet destroyed.
 */
#include "widgets/notify_manager.h"

#include "widgets/kit_resources.h"
#include "widgets/notify_window.h"

#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

NotifyManager::NotifyManager(QObject* parent)
    : QObject(parent)
{
    // The toast icons are images of the shell's resources.
    init_shell_resources();
    style_sheets.insert(QStringLiteral("default"),
                        QStringLiteral("#notify-background {background: white;border-radius: 4px;}"
                                       "#notify-title{font-weight: bold;font-size: 14px;color: #333333;}"
                                       "#notify-body{font-size: 12px;color: #444444;}"
                                       "#notify-close-btn{ border: 0;color: #999999;}"
                                       "#notify-close-btn:hover{ background: #cccccc;}"));
    show_queue_count = true;
    setCornerMargins(10, 10);
    // Created after the resources are registered, because its constructor loads the default icon
    // at once.
    count_wnd = new NotifyCountWindow(this, nullptr);
}

NotifyManager::~NotifyManager() = default;

void NotifyManager::notify(QString const& title, QString const& body, QVariantMap const& data)
{
    QVariantMap copy = data;
    // The arguments replace any "title" or "body" already in the data.
    copy.insert(QStringLiteral("title"), title);
    copy.insert(QStringLiteral("body"), body);
    queue.append(copy);
    showNext();
}

void NotifyManager::notifyNotSaved(QString const& path)
{
    // The name alone: the toast is small, and the folder is the tool's own.
    notify(tr("保存失败"), tr("%1 未保存，原文件保留").arg(QFileInfo(path).fileName()), QVariantMap());
}

void NotifyManager::showNext()
{
    // A toast that is fading out still takes up room here, since its entry goes only when it is
    // destroyed.
    if (shown_toasts.size() < max_count && !queue.isEmpty()) {
        auto* wnd = new NotifyWindow(this, nullptr);
        shown_toasts.append(wnd);
        wnd->showArranged(shown_toasts.size());
        // Text comes after the slot: a toast that grows to fit its text moves itself only once it
        // has a slot.
        wnd->setData(queue.takeFirst());
        showQueueCount();
        // A long text made this toast taller: the counter above moves up.
        count_wnd->followSlot();
        // Only the pointer's value is used once the toast is being destroyed.
        connect(wnd, &QObject::destroyed, this, [this, wnd] { restack(wnd); });
        // The data is copied out and the signal sent from the event loop, so receivers do not run
        // inside the toast's own click handling and need no living toast.
        connect(wnd, &ArrangedWindow::clicked, this, [this, wnd] {
            wnd->deleteLater();
            const QVariantMap data = wnd->data();
            QTimer::singleShot(0, this, [this, data] { emit notifyDetail(data); });
        });
        connect(wnd, &ArrangedWindow::rclicked, this, [wnd] { wnd->deleteLater(); });
        return;
    }
    // Reached when the stack is full or nothing waits: the counter takes the new length or hides.
    showQueueCount();
}

void NotifyManager::showQueueCount()
{
    if (!show_queue_count)
        return;
    if (queue.isEmpty()) {
        count_wnd->showArranged(0);
        return;
    }
    // One slot above a full stack, so slot 6 with the default maximum of 5.
    count_wnd->showArranged(max_count + 1);
    count_wnd->setCount(queue.size());
}

void NotifyManager::restack(NotifyWindow* gone)
{
    int const position = shown_toasts.indexOf(gone);
    if (position < 0)
        return;
    shown_toasts.removeAt(position);
    // Only toasts above the gap move: if slot 2 of 5 goes, position is 1 and the toasts in slots
    // 3, 4 and 5 drop to 2, 3 and 4.
    for (int p = position; p < shown_toasts.size(); ++p)
        shown_toasts.at(p)->showArranged(p + 1);
    count_wnd->followSlot();
    // The next toast comes up once the others have settled.
    QTimer::singleShot(std::max(0, animate_time), this, [this] { showNext(); });
}

// Takes effect at the next showNext; lowering it closes no toast already shown.
void NotifyManager::setMaxCount(int count)
{
    max_count = count;
}

void NotifyManager::setDisplayTime(int ms)
{
    display_time = ms;
}

int NotifyManager::displayTime() const
{
    return display_time;
}

void NotifyManager::setAnimateTime(int ms)
{
    animate_time = ms;
}

int NotifyManager::animateTime() const
{
    return animate_time;
}

void NotifyManager::setSpacing(int spacing)
{
    spacing_px = spacing;
}

int NotifyManager::spacing() const
{
    return spacing_px;
}

void NotifyManager::setCornerMargins(int right, int bottom)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        // Without a screen there is nowhere sensible to put toasts; keep them
        // at the origin rather than fail.
        qDebug() << "NotifyManager: no primary screen, toast corner at the origin";
        corner = QPoint(0, 0);
        area_top = 0;
        return;
    }
    const QRect area = screen->availableGeometry();
    // An area of 1920 x 1040 at the origin with margins of 10 gives (1909, 1029). It is worked out
    // only in this call, so new margins or another screen need a new one.
    corner = QPoint(area.left() + area.width() - 1 - right, area.top() + area.height() - 1 - bottom);
    area_top = area.top();
}

QPoint NotifyManager::cornerPos() const
{
    return corner;
}

QPoint NotifyManager::slotPos(int slot, int height) const
{
    int rise = 0;
    // With the default size and spacing, slot 3 above toasts 60 and 90 high rises (60 + 10) + (90
    // + 10) = 170. Slot 1 rises 0.
    for (int k = 1; k < slot; ++k) {
        NotifyWindow const* below = k <= shown_toasts.size() ? shown_toasts.at(k - 1) : nullptr;
        rise += (below != nullptr ? std::max(wnd_size.height(), below->height()) : wnd_size.height()) + spacing_px;
    }
    return QPoint(corner.x() - wnd_size.width(), corner.y() - rise - height);
}

int NotifyManager::tallestToast() const
{
    // This is 0 without a screen; toasts then keep the set size, the least they ever take.
    return corner.y() - area_top;
}

void NotifyManager::setNotifyWndSize(int width, int height)
{
    wnd_size = QSize(width, height);
}

QSize NotifyManager::notifyWndSize() const
{
    return wnd_size;
}

void NotifyManager::setDefaultIcon(QString const& path)
{
    default_icon = path;
}

QString NotifyManager::defaultIcon() const
{
    return default_icon;
}

void NotifyManager::setShowQueueCount(bool on)
{
    // Switching it on shows nothing by itself; the counter returns with the next showQueueCount.
    show_queue_count = on;
    if (!on && count_wnd)
        count_wnd->showArranged(0);
}

void NotifyManager::setStyleSheet(QString const& styleSheet, QString const& theme)
{
    style_sheets.insert(theme, styleSheet);
}

QString NotifyManager::styleSheet(QString const& theme) const
{
    // An unknown theme falls back to "default", so replacing that entry changes the fallback too.
    if (style_sheets.contains(theme))
        return style_sheets.value(theme);
    return style_sheets.value(QStringLiteral("default"));
}
