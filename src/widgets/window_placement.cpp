#include "widgets/window_placement.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

QMargins shown_frame(QWidget const* window)
{
    if (window == nullptr || !window->isVisible() || window->windowHandle() == nullptr)
        return QMargins();
    return window->windowHandle()->frameMargins();
}

// The top-left corner that keeps `outer` (a frame's size) inside `area`,
// as near to `wanted` as that allows.
QPoint clamped(QPoint wanted, QSize const& outer, QRect const& area)
{
    wanted.setX(std::max(area.left(), std::min(wanted.x(), area.right() + 1 - outer.width())));
    wanted.setY(std::max(area.top(), std::min(wanted.y(), area.bottom() + 1 - outer.height())));
    return wanted;
}

// Watches a window until the window manager has framed it, then keeps it on
// the screen and goes. The window manager may still move or resize the
// window meanwhile, after its own rules, also after the frame first stood
// on the screen (a page whole at first went 20 px above the screen a moment
// later): the watch looks again after each of its moves, putting it back a
// few times at most, until a second after the frame first stood whole.
//
// The frame's extents come as a property of the window, which tells the
// widget nothing: where the window manager put the window just where it
// already was, every event of the show may come before the extents, and
// none after them would make the watch look (a page too tall for the
// screen with its frame then kept its title bar above the screen, in about
// half of the opens). So from the show until the frame is known the watch
// also looks at the window every few milliseconds.
class FrameWatch : public QObject
{
public:
    explicit FrameWatch(QWidget& window)
        : QObject(&window)
        , window(window)
    {
        window.installEventFilter(this);
        settled.setSingleShot(true);
        settled.setInterval(settle_ms);
        connect(&settled, &QTimer::timeout, this, [this] { done(); });
        until_framed.setInterval(10);
        connect(&until_framed, &QTimer::timeout, this, [this] {
            if (!shown_frame(&this->window).isNull()) {
                until_framed.stop();
                look_after_event();
            } else if (waited.hasExpired(most_wait_ms)) {
                // No window manager frames this window (an offscreen or
                // a bare desktop): there is no frame to keep on it.
                done();
            }
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &window)
            return false;
        QEvent::Type const type = event->type();
        if (type == QEvent::Show && !until_framed.isActive()) {
            waited.start();
            until_framed.start();
        }
        // A window put where it asked to be is not moved again: its first
        // paint, after the window manager has framed and shown it, tells.
        bool const placed = type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize
                            || type == QEvent::Paint;
        if (placed && !shown_frame(&window).isNull()) {
            until_framed.stop();
            look_after_event();
        }
        return false;
    }

private:
    // After the event: a move inside the window system's own move would be
    // overtaken by it.
    void look_after_event()
    {
        if (pending)
            return;
        pending = true;
        QMetaObject::invokeMethod(
            this, [this] { look(); }, Qt::QueuedConnection);
    }

    void look()
    {
        pending = false;
        QScreen const* screen = window.screen();
        bool const whole = window.isMaximized() || window.isFullScreen() || screen == nullptr
                           || screen->availableGeometry().contains(window.frameGeometry());
        if (whole || tries == most_tries) {
            if (!settled.isActive())
                settled.start();
            return;
        }
        ++tries;
        settled.stop(); // the second is counted from where it stands whole
        keep_on_screen(window);
    }

    void done()
    {
        until_framed.stop();
        settled.stop();
        window.removeEventFilter(this);
        deleteLater();
    }

    static constexpr int most_tries = 3;
    static constexpr qint64 most_wait_ms = 10000;
    static constexpr int settle_ms = 1000;
    QWidget& window;
    QTimer until_framed;
    QTimer settled;
    QElapsedTimer waited;
    bool pending = false;
    int tries = 0;
};

} // namespace

void keep_on_screen_once_framed(QWidget& window)
{
    // One watch a window: a show again before the frame came renews it.
    QString const name = QStringLiteral("orx_frame_watch");
    for (QObject* old : window.findChildren<QObject*>(name, Qt::FindDirectChildrenOnly))
        delete old;
    (new FrameWatch(window))->setObjectName(name);
}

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

QMargins expected_frame(QWidget const& window, QWidget const* opener)
{
    QMargins const own = shown_frame(&window);
    if (!own.isNull() || opener == nullptr)
        return own;
    return shown_frame(opener->window());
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
    // A window's position is its frame's: the frame is what must stay on
    // the screen, its title bar above all.
    const QSize outer = window.size().grownBy(expected_frame(window, opener));
    const QRect frame = over->frameGeometry();
    QPoint top_left = frame.center() - QPoint(outer.width() / 2, outer.height() / 2);
    QScreen* screen = over->screen();
    if (screen != nullptr)
        top_left = clamped(top_left, outer, screen->availableGeometry());
    window.move(top_left);
}

void keep_on_screen(QWidget& window)
{
    if (!window.isVisible() || !window.isWindow() || window.isMaximized() || window.isFullScreen())
        return;
    QScreen* screen = window.screen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (area.contains(frame))
        return;
    const QMargins margins = expected_frame(window, nullptr);
    // Lower if need be: the frame's title bar is what pushes a window's
    // bottom (its buttons) off the screen; sideways it only moves.
    int const room = area.height() - margins.top() - margins.bottom();
    if (window.height() > room)
        window.resize(window.width(), room);
    window.move(clamped(frame.topLeft(), window.size().grownBy(margins), area));
}
