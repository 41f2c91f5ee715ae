// A test program that counts its GUI thread's work in instructions runs
// itself under callgrind (valgrind), collecting only between the labelled
// dumps it asks for, and reads the counts back: the same for the same work
// however busy or slow the machine.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>

namespace callgrind_counts {

// The counts callgrind dumped for the GUI thread (thread 1), by the label of
// each dump (the text given to CALLGRIND_DUMP_STATS_AT).
inline std::map<QString, qulonglong> gui_thread_counts(QString const& folder)
{
    std::map<QString, qulonglong> counts;
    for (QString const& name : QDir(folder).entryList({QStringLiteral("cg.*")}, QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString label;
        bool gui_thread = false;
        qulonglong total = 0;
        while (!file.atEnd()) {
            QByteArray const line = file.readLine().trimmed();
            if (line == "thread: 1")
                gui_thread = true;
            else if (line.startsWith("desc: Trigger: Client Request: "))
                label = QString::fromLatin1(line.mid(int(qstrlen("desc: Trigger: Client Request: "))));
            else if (line.startsWith("summary: "))
                total = line.mid(9).toULongLong();
            else if (line.startsWith("fl=") || line.startsWith("fn="))
                break; // the header is over
        }
        if (gui_thread && !label.isEmpty())
            counts[label] = total;
    }
    return counts;
}


// Runs this program's test function `function` under callgrind, with
// collection off at the start and one output file per thread in `folder`;
// the child's output, and whether it ran to its PASS.
inline bool run_counted(QString const& function, QString const& test_class, QString const& folder, QByteArray& said)
{
    QString const valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        said = "valgrind is not installed (scripts/test installs it)";
        return false;
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(folder);
    child.start(valgrind, {QStringLiteral("--tool=callgrind"), QStringLiteral("--collect-atstart=no"),
                           QStringLiteral("--separate-threads=yes"),
                           QStringLiteral("--callgrind-out-file=") + QDir(folder).filePath(QStringLiteral("cg")),
                           QCoreApplication::applicationFilePath(), function});
    if (!child.waitForStarted()) {
        said = child.errorString().toLocal8Bit();
        return false;
    }
    // Slow under valgrind (a minute or two); the test's own time-out bounds it.
    child.waitForFinished(-1);
    said = child.readAll();
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
           && said.contains(("PASS   : " + test_class + "::" + function + "()").toLatin1());
}

// Runs this program's test function `function` under callgrind and reads
// the GUI thread's count for each of `labels`. Empty, with `failure` saying
// why, when the run failed or a label has no count.
inline std::map<QString, qulonglong> counted_run(QString const& function, QString const& test_class,
                                                 QStringList const& labels, QString& failure)
{
    QTemporaryDir out;
    if (!out.isValid()) {
        failure = QStringLiteral("no folder for callgrind's output");
        return {};
    }
    QByteArray said;
    if (!run_counted(function, test_class, out.path(), said)) {
        failure = QString::fromLocal8Bit(said.right(4000));
        return {};
    }
    auto counts = gui_thread_counts(out.path());
    for (QString const& label : labels) {
        if (counts.count(label) != 1 || counts.at(label) == 0) {
            failure = QStringLiteral("callgrind dumped no count \"%1\" for the GUI thread").arg(label);
            return {};
        }
    }
    return counts;
}

} // namespace callgrind_counts
