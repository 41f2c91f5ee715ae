// Small helpers many tests share: a file's bytes, a file of the tests' data,
// what the toasts say, and a fresh working folder. Qt Core only, so that a
// test of any layer includes it.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// A file's bytes; empty when it cannot be read.
inline QByteArray read_file(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

#ifdef ORX_TEST_DATA_DIR
// A file of tests/data/ by its name there; without it no test of the
// program means anything, so a missing one ends the program. (A benchmark
// that shares a test's stand has no data folder.)
inline QByteArray fixture(char const* name)
{
    QFile file(QStringLiteral(ORX_TEST_DATA_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}
#endif

// "title|body" of each toast on screen, oldest first; another separator
// where a test reads them so. For a NotifyManager (widgets/notify_manager.h
// and notify_window.h included by the test).
template <class Manager>
QStringList toast_texts(Manager const& notify, QChar separator = QLatin1Char('|'))
{
    QStringList texts;
    for (auto* w : notify.shownToasts())
        texts << w->data().value(QStringLiteral("title")).toString() + separator
                     + w->data().value(QStringLiteral("body")).toString();
    return texts;
}

// The body of the newest toast on screen; empty without one.
template <class Manager>
QString last_toast_body(Manager const& notify)
{
    auto const shown = notify.shownToasts();
    return shown.isEmpty() ? QString() : shown.last()->data().value(QStringLiteral("body")).toString();
}

// A fresh current folder for a test's scope, since the tool keeps its files
// (temp/, wave_data/, ...) in the current one; the folder current before is
// current again afterwards.
struct ScopedWorkDir
{
    QTemporaryDir dir;
    QString before = QDir::currentPath();

    ScopedWorkDir() { QDir::setCurrent(dir.path()); }
    ~ScopedWorkDir() { QDir::setCurrent(before); }
    ScopedWorkDir(ScopedWorkDir const&) = delete;
    ScopedWorkDir& operator=(ScopedWorkDir const&) = delete;
};
