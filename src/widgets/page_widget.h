#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLayout;
class QPushButton;

// Base of the four pages. A page keeps its navigation button and makes it
// look selected exactly while the page is on screen.
class PageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PageWidget(QWidget* parent = nullptr);
    ~PageWidget() override;

    void set_pushbutton(QPushButton* button);

private:
    QPushButton* pushbutton = nullptr; // not owned

public:
    QString normal_style;
    QString selected_style;
    QString pressed_style;
    QString hover_style;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

// True when the tool runs on Windows, where docked pages need the sub-window
// flag and undocked pages open 100 px lower.
bool is_windows_system();

// Single click on a page's navigation button: put the page into the central
// area and hide the other docked pages (undocked ones stay as they are).
void dock_page(QWidget* page, QList<QWidget*> const& other_pages, QLayout* central_layout, QWidget* empty_widget,
               bool windows = is_windows_system());

// Double click on a page's navigation button: make the page a window of its
// own; if it was the page on screen, the placeholder takes its place. A page
// that leaves the central area opens over `opener`'s window at window_size
// (when valid), bounded by the screen, its frame included; one that already
// is a window keeps its size and place.
void undock_page(QWidget* page, QWidget* empty_widget, bool windows = is_windows_system(),
                 QSize const& window_size = QSize(), QWidget const* opener = nullptr);
