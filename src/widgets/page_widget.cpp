#include "widgets/page_widget.h"

#include "widgets/window_placement.h"

#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>

PageWidget::PageWidget(QWidget* parent)
    : QWidget(parent)
{
    normal_style = QStringLiteral("QPushButton{background: transparent;border: 0px solid rgba(200, 200, 200, 50);"
                                  "font-family: Arial;text-align: left;padding-left: 15px;font-size: 20px;"
                                  "color: rgb(255,255,255);}");
    selected_style = QStringLiteral("QPushButton{background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                    "stop:0 rgba(150,250,255,150), stop:1 rgba(150,250,255,30));"
                                    "border: 0px groove rgba(200, 200, 200, 50);padding-left: 15px;"
                                    "color: rgb(255,255,255);font-size: 20px;font-family: Arial;text-align: left;}");
    hover_style = QStringLiteral("QPushButton:hover{background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                 "stop:0 rgba(150,250,255,150), stop:1 rgba(150,250,255,30));"
                                 "border: 2px groove rgba(200, 200, 200, 50);}");
    pressed_style = QStringLiteral("QPushButton:pressed{background: rgba(0,0,0,30);}");
}

PageWidget::~PageWidget() = default;

void PageWidget::set_pushbutton(QPushButton* button)
{
    pushbutton = button;
}

void PageWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (pushbutton)
        pushbutton->setStyleSheet(selected_style + hover_style + pressed_style);
}

void PageWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (pushbutton)
        pushbutton->setStyleSheet(normal_style + hover_style + pressed_style);
}

bool is_windows_system()
{
    return QSysInfo::productType() == QLatin1String("windows");
}

namespace {
// Two resize events in a row make the page lay out its charts and tables
// again after it changed parent.
void nudge_size(QWidget* page)
{
    const QSize size = page->size();
    page->resize(size.width() - 1, size.height() - 1);
    page->resize(size);
}
} // namespace

void dock_page(QWidget* page, QList<QWidget*> const& other_pages, QLayout* central_layout, QWidget* empty_widget,
               bool windows)
{
    if (!page || !central_layout)
        return;
    for (QWidget* other : other_pages) {
        if (other && other != page && other->parentWidget())
            other->hide();
    }
    if (empty_widget)
        empty_widget->hide();
    // A page already in the central area only shows again: putting it into
    // the layout anew and nudging its size laid the whole page out three
    // times over on every switch, which a busy machine stretched to seconds.
    bool const in_place = page->parentWidget() != nullptr && page->parentWidget() == central_layout->parentWidget()
                          && central_layout->indexOf(page) >= 0 && (!windows || page->windowType() == Qt::SubWindow);
    if (in_place) {
        page->show();
        return;
    }
    if (windows)
        page->setWindowFlags(Qt::SubWindow);
    central_layout->addWidget(page);
    page->show();
    nudge_size(page);
}

void undock_page(QWidget* page, QWidget* empty_widget, bool windows, QSize const& window_size, QWidget const* opener)
{
    if (!page)
        return;
    bool const was_docked = page->parentWidget() != nullptr;
    bool const was_in_central_area = was_docked && !page->isHidden();
    QScreen* screen = page->screen();
    // One change of parent and window flags at once: each repolishes the
    // page's every widget after its style sheets, and with many rows of
    // combos (the monitor's, each with its popup list) two of them held the
    // window for most of a second.
    page->setParent(nullptr, Qt::Window);
    if (was_docked && window_size.isValid()) {
        // A hidden page has no size of its own yet; a shown one had the
        // central area's. The window system adds its frame around it, and
        // the frame too must fit on the screen.
        QSize size = window_size;
        if (screen)
            size = size.boundedTo(screen->availableGeometry().size().shrunkBy(expected_frame(*page, opener)));
        page->resize(size);
    }
    page->hide();
    // Where the page stood inside the main window is no place for a window
    // of its own (its title bar went above the screen): it opens over the
    // window it came from, its frame on the screen. A page that already
    // was a window stays where the user put it.
    if (was_docked)
        place_over(*page, opener);
    // The frame is the window system's guess until the window manager has
    // framed the window (a maximized opener's frame lacks the borders), and
    // some window managers put the window, not its frame, where it was
    // asked to be: once framed, it moves wholly onto the screen.
    keep_on_screen_once_framed(*page);
    page->show();
    if (windows)
        page->move(page->x(), page->y() + 100);
    nudge_size(page);
    if (was_in_central_area && empty_widget)
        empty_widget->show();
}
