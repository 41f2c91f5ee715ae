#include "widgets/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

void fit_window_to_screen(QWidget& window)
{
    QScreen* screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (window.width() <= area.width() && window.height() <= area.height())
        return;
    // Restored from maximized, it still fits.
    window.resize(window.size().boundedTo(area.size()));
    window.move(area.topLeft());
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void place_over(QWidget& window, QWidget const* opener)
{
    if (opener == nullptr || window.isVisible())
        return;
    QWidget const* over = opener->window();
    if (over == &window || !over->isVisible())
        return;
    // The size it will open with: a window never resized takes its size
    // hint when shown, as here.
    if (!window.testAttribute(Qt::WA_Resized))
        window.adjustSize();
    const QRect frame = over->frameGeometry();
    QPoint top_left = frame.center() - QPoint(window.width() / 2, window.height() / 2);
    QScreen* screen = over->screen();
    if (screen != nullptr) {
        // Its title bar stays on the screen.
        const QRect area = screen->availableGeometry();
        top_left.setX(std::max(area.left(), std::min(top_left.x(), area.right() + 1 - window.width())));
        top_left.setY(std::max(area.top(), std::min(top_left.y(), area.bottom() + 1 - window.height())));
    }
    window.move(top_left);
}
