/*
 * Works as an event filter: watch installs it, and eventFilter hands paint events to the label or
 * button routine by the widget's type. Each routine measures the text against the available room,
 * updates the tooltip, and returns true only after painting a shortened text itself; false leaves
 * the painting to the widget. Nothing is stored per widget, so text, font and size are read afresh
 * at every paint.
 */
#include "widgets/caption_elider.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {
// The tooltip follows the text: a caption that fits needs none, and a
// language switch changes both.
void offer_whole(QWidget* widget, QString const& text, QString const& shown)
{
    QString const tip = shown == text ? QString() : text;
    // This runs on each paint, so an unchanged tip is not set again, which would send a needless
    // tooltip-change event.
    if (widget->toolTip() != tip)
        widget->setToolTip(tip);
}
} // namespace

CaptionElider::CaptionElider(QObject* parent)
    : QObject(parent)
{
}

void CaptionElider::watch(QLabel* label)
{
    label->installEventFilter(this);
}

void CaptionElider::watch(QPushButton* button)
{
    button->installEventFilter(this);
}

bool CaptionElider::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint)
        return false;
    if (auto* label = qobject_cast<QLabel*>(watched))
        return paint_label(label);
    if (auto* button = qobject_cast<QPushButton*>(watched))
        return paint_button(button);
    return false;
}

bool CaptionElider::paint_label(QLabel* label)
{
    // Wrapped text needs several lines and rich text carries markup that a cut could break, so
    // both are left to the label.
    if (label->wordWrap() || label->textFormat() == Qt::RichText)
        return false;
    QString const text = label->text();
    // The margin comes off both sides: a contents width of 100 with a margin of 4 leaves 92 for
    // the text.
    QRect const room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                      -label->margin());
    QFontMetrics const metrics(label->font());
    QString const shown = metrics.elidedText(text, Qt::ElideRight, room.width());
    offer_whole(label, text, shown);
    if (shown == text)
        return false;
    QPainter painter(label);
    label->style()->drawItemText(&painter, room, QStyle::visualAlignment(label->layoutDirection(), label->alignment()),
                                 label->palette(), label->isEnabled(), shown, label->foregroundRole());
    // True stops the event here; otherwise the label would paint its full text over the elided
    // one.
    return true;
}

bool CaptionElider::paint_button(QPushButton* button)
{
    // The same option the button paints itself with, but for the text.
    QStyleOptionButton option;
    option.initFrom(button);
    option.features = QStyleOptionButton::None;
    if (button->isFlat())
        option.features |= QStyleOptionButton::Flat;
    if (button->menu() != nullptr)
        option.features |= QStyleOptionButton::HasMenu;
    if (button->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    if (button->isDown())
        option.state |= QStyle::State_Sunken;
    // Raised is set only for a button that is neither checked, flat nor down.
    if (button->isChecked())
        option.state |= QStyle::State_On;
    else if (!button->isFlat() && !button->isDown())
        option.state |= QStyle::State_Raised;
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();

    QString const text = button->text();
    int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    if (!option.icon.isNull())
        room -= option.iconSize.width() + 4; // the gap the styles leave after an icon
    // A contents width of 100 with a 16-wide icon leaves 80; a width of 10 would give -10, which
    // is raised to 0.
    QString const shown = button->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, room));
    offer_whole(button, text, shown);
    if (shown == text)
        return false;
    // Only the text differs from the option measured above, so icon, state and features are drawn
    // as set there.
    option.text = shown;
    QStylePainter painter(button);
    painter.drawControl(QStyle::CE_PushButton, option);
    return true;
}
