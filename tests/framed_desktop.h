// A test that needs real window frames runs one of its own test functions
// again in a child process, on an X server of a given size (Xvfb) with a
// window manager that frames the windows (openbox), as a user's desktop.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QTest>
#include <QWidget>

namespace framed_desktop {

// Set in the child, with the language the parent asked for.
inline bool in_child()
{
    return qEnvironmentVariableIsSet("ORX_DESKTOP_CHILD");
}
inline bool english()
{
    return qgetenv("ORX_DESKTOP_ENGLISH") == "1";
}

// What the child says when its desktop did not come up.
inline constexpr char const* no_desktop_marker = "framed_desktop: no window manager framed a window";

// In the child: true once the window manager frames windows. It starts
// beside the program, and a busy machine may take many seconds to bring it
// up; a window shown before it runs is framed only when it has started.
inline bool wait_for_window_manager(int timeout_ms = 60000)
{
    QWidget probe;
    probe.resize(100, 60);
    probe.show();
    bool const framed = QTest::qWaitForWindowExposed(&probe, timeout_ms)
                        && QTest::qWaitFor([&probe] { return probe.frameGeometry() != probe.geometry(); }, timeout_ms);
    if (!framed)
        qWarning("%s", no_desktop_marker);
    return framed;
}

// Whether xvfb-run and openbox are there (scripts/common.sh installs them).
inline bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
}

struct outcome_t
{
    bool passed = false;
    QByteArray output;

    // The child's failures, else the end of its output.
    QByteArray failures() const
    {
        QByteArray said;
        for (QByteArray const& line : output.split('\n')) {
            if (line.startsWith("FAIL!") || line.startsWith("QFATAL"))
                said += line + '\n';
        }
        return said.isEmpty() ? output.right(3000) : said;
    }
};

// Runs this program's test function `function` on a framed desktop of
// `size`; passed when the child's test function passed.
inline outcome_t run(QSize const& size, bool in_english, QString const& function, QString const& test_class)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ORX_DESKTOP_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORX_DESKTOP_ENGLISH"), in_english ? QStringLiteral("1") : QStringLiteral("0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QString const screen = QStringLiteral("-screen 0 %1x%2x24").arg(size.width()).arg(size.height());
    // The window manager runs beside the program, in the same X server.
    QString const script = QStringLiteral("openbox --sm-disable & \"$0\" \"$1\"; s=$?; kill $!; exit $s");
    QByteArray const pass = "PASS   : " + test_class.toLatin1() + "::" + function.toLatin1() + "()";
    outcome_t out;
    // Display numbers of our own rather than xvfb-run's first free one: two
    // test programs starting at once both take that one, and the second's
    // server or window manager never comes up. A desktop that did not come
    // up is tried again on another number; a failure on a desktop that did
    // is the test's.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int const display = 200 + int((QCoreApplication::applicationPid() * 7 + attempt * 131) % 700);
        child.start(QStandardPaths::findExecutable(QStringLiteral("xvfb-run")),
                    {QStringLiteral("-n"), QString::number(display), QStringLiteral("-s"), screen, QStringLiteral("sh"),
                     QStringLiteral("-c"), script, QCoreApplication::applicationFilePath(), function});
        bool const ended = child.waitForFinished(180000);
        out.output = child.readAll();
        out.passed = ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                     && out.output.contains(pass);
        bool const no_desktop = out.output.contains(no_desktop_marker) || out.output.contains("xvfb-run: error")
                                || out.output.contains("could not connect to display");
        if (out.passed || !ended || !no_desktop)
            break;
        qWarning("the framed desktop on display %d did not come up; trying another", display);
    }
    return out;
}

} // namespace framed_desktop
