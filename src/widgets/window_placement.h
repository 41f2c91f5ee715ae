#pragma once

class QWidget;

// Before the first show: a window larger than its screen's available area
// opens maximized, at most as large as that area.
void fit_window_to_screen(QWidget& window);

// Before a secondary window opens (the settings, a dialog of a page): it
// stands centred over the window of `opener`, within the screen, rather than
// wherever the window system puts a new window (often the screen's corner).
// A window already open stays where it is.
void place_over(QWidget& window, QWidget const* opener);
