// What the tests of windows on a framed desktop (an X server with a window
// manager, see framed_desktop.h) look at: the main window shown framed, and
// whether a window stands whole on the screen.
#pragma once

#include "framed_desktop.h"
#include "main_window_fixture.h"

// On a framed desktop: the main window shown as the program shows it, once
// the window manager has framed it.
inline bool show_framed(MainWindow& window)
{
    if (!framed_desktop::wait_for_window_manager())
        return false;
    fit_window_to_screen(window);
    window.show();
    return QTest::qWaitForWindowExposed(&window, 30000)
           && QTest::qWaitFor([&window] { return window.frameGeometry() != window.geometry(); }, 30000);
}
inline QString rect_text(QRect const& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What keeps a framed window from being whole on the screen's available
// area: its frame, title bar included, or its content; empty when it is
// whole.
inline QString window_fault(QWidget const& page, QRect const& area)
{
    QRect const frame = page.frameGeometry();
    if (frame == page.geometry())
        return QStringLiteral("not framed yet");
    // Maximized, the window manager leaves the borders away, but Qt may
    // still add those of the window before: its title bar above it on the
    // screen and the window within it are what a user sees then.
    bool const maximized_whole = page.isMaximized() && area.contains(page.geometry())
                                 && page.geometry().top() > area.top();
    if (!area.contains(frame) && !maximized_whole)
        return QStringLiteral("frame %1 (window %2) outside %3")
            .arg(rect_text(frame), rect_text(page.geometry()), rect_text(area));
    QSize const needs = page.minimumSizeHint().expandedTo(page.minimumSize());
    if (needs.height() > page.height() || needs.width() > page.width())
        return QStringLiteral("content needs %1x%2, window %3x%4")
            .arg(needs.width())
            .arg(needs.height())
            .arg(page.width())
            .arg(page.height());
    return QString();
}
