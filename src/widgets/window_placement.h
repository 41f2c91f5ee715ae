#pragma once

#include <QMargins>

class QWidget;

// Before the first show: a window larger than its screen's available area
// opens maximized, at most as large as that area.
void fit_window_to_screen(QWidget& window);

// The frame the window system puts around `window`: its own once it is
// shown; before that the frame of the window it opens over (one window
// manager frames both alike); none when neither is known.
QMargins expected_frame(QWidget const& window, QWidget const* opener);

// Before a secondary window opens (the settings, a dialog of a page): it
// stands centred over the window of `opener`, within the screen with its
// frame, rather than wherever the window system puts a new window (often
// the screen's corner). A window already open stays where it is.
void place_over(QWidget& window, QWidget const* opener);

// A shown window whose frame reaches past its screen's available area
// (its frame only known once shown) moves back onto it, lower if need be.
// A maximized window is the window system's to place.
void keep_on_screen(QWidget& window);

// As keep_on_screen, once, as soon as the window manager has framed
// `window` after its next show (its frame is known then, not before).
void keep_on_screen_once_framed(QWidget& window);
