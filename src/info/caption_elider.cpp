/*
 * Takes over the paint events of watched labels: text too wide for the label's contents is drawn
 * here in shortened form and the event swallowed, while other labels paint themselves. Wrapping
 * and rich-text labels are passed by.
 */
#include "info/caption_elider.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>

CaptionElider::CaptionElider(QObject* parent)
    : QObject(parent)
{
}

void CaptionElider::watch(QLabel* label)
{
    label->installEventFilter(this);
}

bool CaptionElider::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    if (label == nullptr || event->type() != QEvent::Paint || label->wordWrap() ||
        label->textFormat() == Qt::RichText)
        return false;
    QString const text = label->text();
    QRect const room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                      -label->margin());
    QFontMetrics const metrics(label->font());
    QString const shown = metrics.elidedText(text, Qt::ElideRight, room.width());
    // The tooltip follows the text: a caption that fits needs none, and a
    // language switch changes both.
    QString const tip = shown == text ? QString() : text;
    // Each setToolTip call sends the label an event, so repeated paints must not set the same tip
    // again.
    if (label->toolTip() != tip)
        label->setToolTip(tip);
    if (shown == text)
        return false;
    QPainter painter(label);
    label->style()->drawItemText(&painter, room, QStyle::visualAlignment(label->layoutDirection(), label->alignment()),
                                 label->palette(), label->isEnabled(), shown, label->foregroundRole());
    // True stops the event, or the label would paint its full text over this.
    return true;
}
