// The GUI thread's work while a search that brought a crowd ends (252 rows
// and actuator threads made in turns), counted in instructions: callgrind
// counts the same for the same work however busy or slow the machine, where
// processor time moves with the caches and cores other work takes. Judged
// against control rows (a styled row of three labels) counted the same way
// in the same run, so a newer Qt or C library moves both alike.
//
// The program runs itself under valgrind: the outer run starts callgrind on
// this function and reads the counts it dumps; the inner run makes the rows
// and counts only the GUI thread (collection is per thread and starts off).
//
// Addresses of this program: 127.0.8.251 (a search nobody answers),
// 127.0.8.2-253 (the entries; nothing is sent to them before the test ends).
#include "discovery_crowd.h"
#include "sanitizer.h"
#include "app/main_window.h"
#include "widgets/kit_resources.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <valgrind/callgrind.h>

#include <map>
#include <memory>

namespace {

// The counts callgrind dumped for the GUI thread (thread 1), by the label of
// the dump: "control" and "work".
std::map<QString, qulonglong> gui_thread_counts(QString const& folder)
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

} // namespace

class TstAppDiscoveryCost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        init_shell_resources();
        QVERIFY(work.isValid());
        QDir::setCurrent(work.path());
    }

    void crowd_costs_a_few_control_rows_per_entry()
    {
#if defined(ORX_SANITIZER_ALLOCATOR)
        QSKIP("valgrind does not run a sanitizer's build");
#endif
        if (RUNNING_ON_VALGRIND) {
            count_the_crowd();
            return;
        }
        QString const valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
        QVERIFY2(!valgrind.isEmpty(), "valgrind is not installed (scripts/test installs it)");
        QTemporaryDir out;
        QVERIFY(out.isValid());
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setWorkingDirectory(out.path());
        child.start(valgrind,
                    {QStringLiteral("--tool=callgrind"), QStringLiteral("--collect-atstart=no"),
                     QStringLiteral("--separate-threads=yes"),
                     QStringLiteral("--callgrind-out-file=") + QDir(out.path()).filePath("cg"),
                     QCoreApplication::applicationFilePath(), QString::fromLatin1(QTest::currentTestFunction())});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        // Slow under valgrind (tens of seconds); the test's own time-out bounds it.
        QVERIFY(child.waitForFinished(-1));
        QByteArray const said = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                     && said.contains("PASS   : TstAppDiscoveryCost::crowd_costs_a_few_control_rows_per_entry()"),
                 said.right(4000).constData());

        auto const counts = gui_thread_counts(out.path());
        QVERIFY2(counts.count(QStringLiteral("control")) == 1 && counts.count(QStringLiteral("work")) == 1
                     && counts.at(QStringLiteral("control")) > 0 && counts.at(QStringLiteral("work")) > 0,
                 "callgrind dumped no counts for the GUI thread");
        double const per_control_row = double(counts.at(QStringLiteral("control"))) / (control_rounds * control_count);
        double const per_entry = double(counts.at(QStringLiteral("work"))) / discovery_crowd::entries;
        qInfo().nospace() << "GUI thread: " << per_entry / 1e6 << " M instructions per entry (row and thread), "
                          << per_control_row / 1e6 << " M per control row; " << per_entry / per_control_row
                          << " control rows per entry";
        QVERIFY2(per_entry <= bound * per_control_row,
                 qPrintable(QStringLiteral("an entry's row and thread cost %1 control rows, more than %2")
                                .arg(per_entry / per_control_row)
                                .arg(bound)));
    }

private:
    // Under callgrind: the GUI thread's instructions for the control rows,
    // then for the end of the search until every entry has its row and
    // thread, each in a dump of its own.
    void count_the_crowd()
    {
        using namespace discovery_crowd;
        auto window = std::make_unique<MainWindow>(link());
        window->show();
        add_entries(*window);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The window's first layout and paint, and the control's first
        // polish of its kind, done before anything is counted.
        serve_until([] { return false; }, 500);
        control_rows(control_count);

        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
        for (int round = 0; round < control_rounds; ++round)
            control_rows(control_count);
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT("control");

        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
        end_search(*window);
        serve_until([&] { return all_made(*window); }, 600000);
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT("work");
        QVERIFY(all_made(*window));
    }

    static constexpr int control_count = 16;
    static constexpr int control_rounds = 4;
    // Counted here: 2.9 control rows per entry; before the rows' and threads'
    // cheaper starts 7.2 (the same figure in every run, idle or loaded).
    static constexpr double bound = 4.0;
    QTemporaryDir work;
};

QTEST_MAIN(TstAppDiscoveryCost)

#include "tst_app_discovery_cost.moc"
