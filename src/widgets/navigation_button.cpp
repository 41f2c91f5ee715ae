/*
 * Sorts mouse events into two signals. A release starts the timer behind singleClicked; a double
 * click stops it, announces itself and marks the release that follows, so that one does not start
 * the timer again.
 */
#include "widgets/navigation_button.h"

#include <QEvent>
#include <QTimer>

NavigationButton::NavigationButton(QWidget* parent)
    : QPushButton(parent)
    , timer(new QTimer(this))
{
    timer->setSingleShot(true);
    timer->setInterval(200);
    connect(timer, &QTimer::timeout, this, &NavigationButton::singleClicked);
}

NavigationButton::~NavigationButton() = default;

bool NavigationButton::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonRelease:
        // The release that ends a double click must not look like a new click.
        if (double_click_pending)
            double_click_pending = false;
        else
            timer->start(200);
        break;
    case QEvent::MouseButtonDblClick:
        timer->stop();
        double_click_pending = true;
        emit doubleClicked();
        break;
    default:
        break;
    }
    // The base class still gets the event, so clicked() keeps working.
    return QPushButton::event(e);
}
