// What the toasts say: "title|body" of each toast on screen, oldest first.
#pragma once

#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"

#include <QStringList>

inline QStringList toast_texts(NotifyManager const& m)
{
    QStringList texts;
    for (NotifyWindow* w : m.shownToasts())
        texts << w->data().value(QStringLiteral("title")).toString() + QLatin1Char('|')
                     + w->data().value(QStringLiteral("body")).toString();
    return texts;
}
