// "scripts/run --sim" through a restart of the tool: the namespace test bed
// (tests/netns_testbed.sh with the --wait-for that scripts/run passes) keeps
// its simulated actuators while a restarted copy of the tool runs, and ends
// that copy when the bed itself is interrupted.
//
// This program stands in for the tool. Started by the bed, its first start
// writes its process id and restarts through the tool's own restart path
// (finish_event_loop on the restart code); the copy writes its process id,
// waits for the test's go, searches with the product's own broadcast inside
// the bed and writes the addresses it found.
#include "list_rig.h"
#include "netns_testbed.h"
#include "app/main_startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

namespace {

char const* const dir_key = "ORX_SIM_RESTART_DIR";
char const* const step_key = "ORX_SIM_RESTART_STEP";

QString events_path(QString const& dir)
{
    return QDir(dir).filePath(QStringLiteral("events"));
}

void append_event(QString const& line)
{
    QFile out(events_path(qEnvironmentVariable(dir_key)));
    if (out.open(QIODevice::Append))
        out.write(line.toUtf8() + '\n');
}

QStringList read_events(QString const& dir)
{
    QFile file(events_path(dir));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The process id written on the line "<what> <pid>", or 0.
qint64 event_pid(QStringList const& events, QString const& what)
{
    for (QString const& line : events) {
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() == 2 && fields.at(0) == what)
            return fields.at(1).toLongLong();
    }
    return 0;
}

// Running, and not a zombie that nobody has reaped yet.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    int const end_of_name = text.lastIndexOf(')');
    return end_of_name > 0 && text.mid(end_of_name + 2, 1) != "Z";
}

// The stand-in for the tool, inside the bed.
int run_as_tool(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qgetenv(step_key) == "first") {
        append_event(QStringLiteral("first %1").arg(QCoreApplication::applicationPid()));
        qputenv(step_key, "copy");
        return finish_event_loop(restart_exit_code);
    }
    append_event(QStringLiteral("copy %1").arg(QCoreApplication::applicationPid()));
    QString why;
    if (!inside_testbed(why)) {
        append_event(QStringLiteral("outside ") + why);
        return 1;
    }
    const QString go = QDir(qEnvironmentVariable(dir_key)).filePath(QStringLiteral("go"));
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(go)) {
        if (waited.elapsed() > 120000)
            return 1;
        QTest::qWait(20);
    }
    qRegisterMetaType<QHostAddress>("QHostAddress");
    QElapsedTimer clock;
    clock.start();
    wait_clock(clock, 1300);
    QStringList found;
    {
        ListRig rig(clock, QHostAddress());
        if (rig.search())
            found = rig.registry.get_all_dev_ip().toList();
    }
    append_event(QStringLiteral("found ") + found.join(QLatin1Char(',')));
    return 0;
}

} // namespace

class TstAppSimRestart : public QObject
{
    Q_OBJECT
private slots:
    void bed_follows_the_restarted_copy_data();
    void bed_follows_the_restarted_copy();
};

void TstAppSimRestart::bed_follows_the_restarted_copy_data()
{
    QTest::addColumn<bool>("interrupt");
    QTest::addRow("restart keeps the actuators") << false;
    QTest::addRow("interrupted bed ends the copy") << true;
}

void TstAppSimRestart::bed_follows_the_restarted_copy()
{
    QFETCH(bool, interrupt);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    QProcess bed;
    bed.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(dir_key), dir.path());
    env.insert(QString::fromLatin1(step_key), QStringLiteral("first"));
    bed.setProcessEnvironment(env);
    const QString self = QCoreApplication::applicationFilePath();
    // As scripts/run --sim starts the tool.
    bed.start(QStringLiteral(ORX_SOURCE_DIR "/tests/netns_testbed.sh"),
              {QStringLiteral("--sim"), SimProcess::path(), QStringLiteral("--count"), QStringLiteral("2"),
               QStringLiteral("--generations"), QStringLiteral("2,3"), QStringLiteral("--wait-for"), self,
               QStringLiteral("--"), self});
    QVERIFY(bed.waitForStarted(5000));

    // The copy must not outlive a failed check.
    qint64 copy = 0;
    auto end_copy = qScopeGuard([&copy] {
        if (running(copy))
            ::kill(static_cast<pid_t>(copy), SIGKILL);
    });

    QElapsedTimer waited;
    waited.start();
    while (event_pid(read_events(dir.path()), QStringLiteral("copy")) == 0 && bed.state() != QProcess::NotRunning
           && waited.elapsed() < 120000)
        QTest::qWait(20);
    if (bed.state() == QProcess::NotRunning && bed.exitCode() == testbed_skip_status)
        QSKIP("network namespaces cannot be created here (needs root and iproute2); test bed not run");
    const QStringList started = read_events(dir.path());
    const qint64 first = event_pid(started, QStringLiteral("first"));
    copy = event_pid(started, QStringLiteral("copy"));
    QVERIFY2(first > 0 && copy > 0 && first != copy, qPrintable(started.join(QLatin1String("; "))));
    QTRY_VERIFY_WITH_TIMEOUT(!running(first), 30000);

    // The first copy has ended; without the wait the bed removes the
    // namespaces and stops the simulator right after it. A machine too busy
    // to do so within this time only hides the fault, it never fails a
    // sound bed.
    QVERIFY2(!bed.waitForFinished(3000), "the bed ended while the restarted copy still runs");
    QVERIFY(running(copy));

    if (interrupt) {
        bed.terminate();
        QVERIFY(bed.waitForFinished(30000));
        QTRY_VERIFY_WITH_TIMEOUT(!running(copy), 30000);
        return;
    }
    QFile go(QDir(dir.path()).filePath(QStringLiteral("go")));
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    QVERIFY(bed.waitForFinished(120000));
    QCOMPARE(bed.exitStatus(), QProcess::NormalExit);
    QCOMPARE(bed.exitCode(), 0);
    QVERIFY(!running(copy));
    QVERIFY(read_events(dir.path()).contains(QStringLiteral("found 192.168.137.101,192.168.137.102")));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("ORX_TESTBED"))
        return run_as_tool(argc, argv);
    QApplication app(argc, argv);
    TstAppSimRestart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_sim_restart.moc"
