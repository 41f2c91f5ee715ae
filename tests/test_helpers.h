// Small helpers many tests share: a file's bytes, and what the toasts say.
#pragma once

#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// A file's bytes; empty when it cannot be read.
inline QByteArray read_file(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// "title|body" of each toast on screen, oldest first.
inline QStringList toast_texts(NotifyManager const& notify)
{
    QStringList texts;
    for (NotifyWindow* w : notify.shownToasts())
        texts << w->data().value(QStringLiteral("title")).toString() + QLatin1Char('|')
                     + w->data().value(QStringLiteral("body")).toString();
    return texts;
}
