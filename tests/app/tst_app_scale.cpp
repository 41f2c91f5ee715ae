// Screen-scale decision taken at start-up and the hand-over to a fresh copy
// of the tool on the restart exit code.
//
// Some functions start this program again as a stand-in for the tool: with
// ORX_SCALE_CHILD_OUT set it runs the tool's start-up (probe, scale, real
// application), writes one line per start into that file and restarts itself
// through the tool's restart path while ORX_SCALE_CHILD_GENERATIONS is
// above 1. The restart test measures a screen of its own: an Xvfb server on
// a free display, reached through its Unix socket only.
#include "app/main_startup.h"
#include "widgets/kit_resources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// main() picks the start mode from whether these variables are present. The first also carries a
// value, the path run_as_tool() appends its line to, and the second holds the number of starts
// still to come.
char const* const child_out_key = "ORX_SCALE_CHILD_OUT";
char const* const child_generations_key = "ORX_SCALE_CHILD_GENERATIONS";
char const* const log_child_key = "ORX_LOG_CHILD";

// What the tool's main() does up to the event loop, then one line
// "generations|scale factors|platform|arguments|screen width" per start.
int run_as_tool(int argc, char** argv)
{
    // Runs before the application object because Qt reads QT_SCREEN_SCALE_FACTORS while that
    // object is built. A factor set later would leave this start unscaled.
    prepare_screen_scaling(argc, argv);
    QApplication app(argc, argv);
    // An unset or unreadable count gives 0, which fails the test for more than 1 below, so such a
    // start writes its line and ends.
    int const generations = qEnvironmentVariableIntValue(child_generations_key);
    QScreen* screen = QGuiApplication::primaryScreen();
    // The tests index these fields by position: 0 generations, 1 factors, 2 platform, 3 arguments,
    // 4 width. The width is in scaled units, so 2560 pixels under a factor of 1.5 read as 1707.
    // QApplication has already taken Qt's own options out of the argument list, and mid(1) drops
    // the program path.
    const QStringList fields{QString::number(generations), QString::fromLocal8Bit(qgetenv("QT_SCREEN_SCALE_FACTORS")),
                             QGuiApplication::platformName(),
                             QCoreApplication::arguments().mid(1).join(QLatin1Char(' ')),
                             screen ? QString::number(screen->geometry().width()) : QStringLiteral("none")};
    // Opened for appending so that the lines of successive starts collect in one file. If it
    // cannot be opened, exit code 2 fails the test's comparison with 0.
    QFile out(qEnvironmentVariable(child_out_key));
    if (!out.open(QIODevice::Append))
        return 2;
    out.write(fields.join(QLatin1Char('|')).toUtf8() + '\n');
    // Closed before the next copy is started, so this line is in the file before the copy can add
    // its own. That keeps the order 3, 2, 1 the restart test compares.
    out.close();
    if (generations > 1) {
        // Lowered in this process's own environment, which the restart path hands on. A start with
        // 3 leaves 2 to its copy, that one leaves 1, and the copy with 1 returns 0 below. Without
        // this step the chain would not end.
        qputenv(child_generations_key, QByteArray::number(generations - 1));
        return finish_event_loop(restart_exit_code);
    }
    return 0;
}

// The tool's start-up up to its application object, then one line of
// each kind on the default category.
int log_as_tool(int argc, char** argv)
{
    quiet_debug_output();
    // A core application is enough to print log lines, so this mode needs neither a display nor a
    // platform plugin.
    QCoreApplication app(argc, argv);
    // debug_output_only_when_asked() searches stderr for these three texts, so a change here has
    // to be made there too.
    qDebug("orx debug line");
    qInfo("orx info line");
    qWarning("orx warning line");
    return 0;
}

// A file that does not exist yet gives an empty list rather than a failure, which lets a test poll
// it while copies are still starting. Skipping empty parts drops the piece after the final
// newline, so the list size equals the number of starts.
QStringList read_lines(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The tool's environment with nothing of this test's own display.
QProcessEnvironment tool_environment(QString const& out, int generations)
{
    // Starts from the full system environment, so PATH and library settings still reach the child.
    // The variables the start-up itself sets are then taken out, or a factor inherited from the
    // test run would be mixed into the child's measurement.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (QString const& name : own_environment_variables())
        env.remove(name);
    // With all three gone the child has no display to fall back on. The caller must name a
    // platform: the options test does so on the command line, the Xvfb tests put QT_QPA_PLATFORM
    // and DISPLAY back in.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QString::fromLatin1(child_out_key), out);
    env.insert(QString::fromLatin1(child_generations_key), QString::number(generations));
    return env;
}

// An Xvfb server of that screen on a free display, reached through its Unix
// socket only. Returns the display (":N"), ":" when the server gave no
// number, or nothing when it could not be started.
QString start_xvfb(QProcess& xvfb, QString const& screen, int dpi)
{
    // "-displayfd 1" lets the server choose a free display and print its number with a newline on
    // stdout. The "-dpi" value sets the physical size the screen reports, and so the diagonal the
    // tool computes from it.
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                screen, QStringLiteral("-dpi"), QString::number(dpi), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-noreset")});
    // A null string means the server never ran, which the callers treat as a reason to skip. A
    // server that ran but gave no number returns ":" instead, and that fails the test.
    if (!xvfb.waitForStarted(5000))
        return QString();
    QByteArray display;
    QElapsedTimer waited;
    waited.start();
    // The number may arrive in pieces, so output is gathered until the newline shows it is whole.
    // Each wait is cut at 500 ms so that the 15 s limit and a server that has died are noticed.
    while (!display.contains('\n') && waited.elapsed() < 15000 && xvfb.state() == QProcess::Running) {
        xvfb.waitForReadyRead(500);
        display += xvfb.readAllStandardOutput();
    }
    if (!display.contains('\n'))
        return QStringLiteral(":");
    // trimmed() removes the newline after the number, so the output "7\n" becomes ":7".
    return QLatin1Char(':') + QString::fromLatin1(display.trimmed());
}

} // namespace

// The slots share no state, so they can run alone or in any order. The table tests call the
// start-up functions directly in this process, while the later slots start this executable again
// and judge it by exit code, written lines or stderr.
class TstAppScale : public QObject
{
    Q_OBJECT
private slots:
    void scale_table_data();
    void scale_table();
    void scale_fits_the_available_area_data();
    void scale_fits_the_available_area();
    void diagonal_from_millimetres_data();
    void diagonal_from_millimetres();
    void finish_event_loop_codes_data();
    void finish_event_loop_codes();
    void restart_starts_own_executable_without_arguments();
    void resources_resolve_both_path_forms_data();
    void resources_resolve_both_path_forms();
    void restart_environment_puts_back_what_start_up_set();
    void qt_options_reach_the_real_application();
    void restarts_choose_the_same_scale();
    void laptop_screen_starts_at_scale_one();
    void debug_output_only_when_asked_data();
    void debug_output_only_when_asked();
};

void TstAppScale::scale_table_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("dpi_ratio");
    QTest::addColumn<float>("diagonal");
    QTest::addColumn<bool>("pass_through");
    QTest::addColumn<QByteArray>("factors");

    const QString win = QStringLiteral("windows");
    // Windows: the DPI ratio decides within each width band.
    QTest::addRow("win narrow 96dpi") << win << 1920.f << 1.0f << 13.3f << true << QByteArray();
    // 120 / 96 = 1.25 stays under the narrow band's limit of 1.26. The diagonal of 24 here against
    // 13.3 in the row before shows that size plays no part on Windows.
    QTest::addRow("win narrow 120dpi keeps pass-through") << win << 1920.f << 1.25f << 24.f << true << QByteArray();
    QTest::addRow("win narrow 144dpi") << win << 1920.f << 1.5f << 24.f << false << QByteArray("1.25");
    // The float ratio is widened before the comparison: 1.26f lies just below
    // the double 1.26, while 121 dpi lies above it.
    QTest::addRow("win narrow float 1.26 below limit") << win << 1920.f << 1.26f << 24.f << true << QByteArray();
    // 121 / 96 is about 1.2604, just over 1.26, so this is the first whole dpi value that leaves
    // pass-through in the narrow band.
    QTest::addRow("win narrow 121dpi") << win << 1920.f << float(121 / 96.0) << 24.f << false << QByteArray("1.25");
    // This row and the one with 2240 share the ratio 1.3 and bracket the band edge. At 2239 the
    // limit 1.26 is passed and "1.25" results, while at 2240 the middle band's limit of 1.61 is
    // not reached.
    QTest::addRow("win width 2239") << win << 2239.f << 1.3f << 24.f << false << QByteArray("1.25");
    QTest::addRow("win mid 144dpi") << win << 2560.f << 1.5f << 14.f << true << QByteArray();
    QTest::addRow("win width 2240 is mid band") << win << 2240.f << 1.3f << 14.f << true << QByteArray();
    QTest::addRow("win mid 168dpi") << win << 2560.f << 1.75f << 14.f << false << QByteArray("1.5");
    // Here widening works the other way: 1.61f is slightly larger than the double 1.61, so it
    // counts as above the limit. 154 / 96 is about 1.604 and stays below it.
    QTest::addRow("win mid float 1.61 above limit") << win << 3199.f << 1.61f << 14.f << false << QByteArray("1.5");
    QTest::addRow("win mid 154dpi") << win << 3199.f << float(154 / 96.0) << 14.f << true << QByteArray();
    QTest::addRow("win wide 200 percent") << win << 3840.f << 2.0f << 15.6f << true << QByteArray();
    // The ratio 1.75 would give "1.5" in the middle band. Pass-through at 3200 shows that the wide
    // band, with its limit of 2.51, starts at exactly this width.
    QTest::addRow("win width 3200 is wide band") << win << 3200.f << 1.75f << 15.6f << true << QByteArray();
    QTest::addRow("win wide 250 percent") << win << 3840.f << 2.5f << 15.6f << true << QByteArray();
    QTest::addRow("win wide float 2.51 below limit") << win << 3840.f << 2.51f << 15.6f << true << QByteArray();
    // 241 / 96 is about 2.5104, above the double 2.51, whereas 2.51f in the row before lies just
    // under it.
    QTest::addRow("win wide 241dpi") << win << 3840.f << float(241 / 96.0) << 15.6f << false << QByteArray("2.5");
    QTest::addRow("win wide 300 percent") << win << 3840.f << 3.0f << 15.6f << false << QByteArray("2.5");

    // Elsewhere: width band and whether the diagonal is below 20 inches.
    const QString deb = QStringLiteral("debian");
    // Off Windows the narrow band gives "1.25" to small screens and "1" to large ones, the middle
    // band "1.5" and "1", the wide band "2" and "1.25". A fixed factor is expected in every one of
    // these rows, never pass-through.
    QTest::addRow("1920 laptop 13.3in") << deb << 1920.f << 1.0f << 13.3f << false << QByteArray("1.25");
    QTest::addRow("1920 monitor 24in") << deb << 1920.f << 1.0f << 24.f << false << QByteArray("1");
    // The size comparison is strict: 20 inches already counts as large, while 19.99 in the next
    // row is small.
    QTest::addRow("narrow diagonal exactly 20") << deb << 1920.f << 1.0f << 20.f << false << QByteArray("1");
    QTest::addRow("narrow diagonal 19.99") << deb << 1920.f << 1.0f << 19.99f << false << QByteArray("1.25");
    // A screen that reports no millimetres has a diagonal of 0, which is below 20 and so lands
    // among the laptops.
    QTest::addRow("no physical size counts small") << deb << 1366.f << 1.0f << 0.f << false << QByteArray("1.25");
    QTest::addRow("width 2239 small") << deb << 2239.f << 1.0f << 13.f << false << QByteArray("1.25");
    QTest::addRow("width 2240 small") << deb << 2240.f << 1.0f << 13.f << false << QByteArray("1.5");
    QTest::addRow("width 2240 large") << deb << 2240.f << 1.0f << 27.f << false << QByteArray("1");
    QTest::addRow("mid diagonal exactly 20") << deb << 2560.f << 1.0f << 20.f << false << QByteArray("1");
    QTest::addRow("width 3199 small") << deb << 3199.f << 1.0f << 14.f << false << QByteArray("1.5");
    QTest::addRow("width 3200 small") << deb << 3200.f << 1.0f << 14.f << false << QByteArray("2");
    QTest::addRow("3840 laptop 15.6in") << deb << 3840.f << 1.0f << 15.6f << false << QByteArray("2");
    QTest::addRow("3840 monitor 27in") << deb << 3840.f << 1.0f << 27.f << false << QByteArray("1.25");
    QTest::addRow("wide diagonal exactly 20") << deb << 3840.f << 1.0f << 20.f << false << QByteArray("1.25");
    // The DPI ratio plays no part off Windows.
    QTest::addRow("osx high dpi ignored")
        << QStringLiteral("osx") << 1920.f << 2.0f << 24.f << false << QByteArray("1");
    // The same width and ratio on "windows" would give pass-through, so the factor "1.25" shows
    // that an unknown system takes the branch for everything else.
    QTest::addRow("empty product type is not windows")
        << QString() << 1920.f << 1.0f << 13.3f << false << QByteArray("1.25");
}

void TstAppScale::scale_table()
{
    QFETCH(QString, product);
    QFETCH(float, width);
    QFETCH(float, dpi_ratio);
    QFETCH(float, diagonal);
    QFETCH(bool, pass_through);
    QFETCH(QByteArray, factors);

    // This function knows nothing of the available area, so these rows test the table alone. The
    // area rule comes in with decide_screen_scale(), tested further down.
    const ScreenScale_t scale = choose_screen_scale(product, width, dpi_ratio, diagonal);
    QCOMPARE(scale.pass_through, pass_through);
    QCOMPARE(scale.scale_factors, factors);
    // One mechanism per start, never both and never neither.
    QVERIFY(scale.pass_through != !scale.scale_factors.isEmpty());
}

void TstAppScale::scale_fits_the_available_area_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("dpi_ratio");
    QTest::addColumn<float>("diagonal");
    QTest::addColumn<QSizeF>("available");
    QTest::addColumn<bool>("pass_through");
    QTest::addColumn<QByteArray>("factors");

    const QString deb = QStringLiteral("debian");
    const QString win = QStringLiteral("windows");
    // The table gives "1.25" to these laptops; 1400 x 780 at 1.25 needs
    // 1750 x 975 pixels of them.
    QTest::addRow("1366x768 14in with panel")
        << deb << 1366.f << 1.0f << 14.f << QSizeF(1366, 728) << false << QByteArray("1");
    QTest::addRow("1366x768 14in whole screen")
        << deb << 1366.f << 1.0f << 14.f << QSizeF(1366, 768) << false << QByteArray("1");
    QTest::addRow("1600x900 14in") << deb << 1600.f << 1.0f << 14.f << QSizeF(1600, 860) << false << QByteArray("1");
    // The limit is inclusive: an area exactly as large as the scaled window keeps the factor.
    QTest::addRow("exactly 1750x975 holds")
        << deb << 1750.f << 1.0f << 14.f << QSizeF(1750, 975) << false << QByteArray("1.25");
    // One pixel missing in the width, or in the height in the next row, is enough to lose the
    // factor. Both directions have to fit.
    QTest::addRow("1749 wide does not") << deb << 1750.f << 1.0f << 14.f << QSizeF(1749, 975) << false
                                        << QByteArray("1");
    QTest::addRow("974 high does not") << deb << 1750.f << 1.0f << 14.f << QSizeF(1750, 974) << false
                                       << QByteArray("1");
    QTest::addRow("1920x1080 13.3in with panel")
        << deb << 1920.f << 1.0f << 13.3f << QSizeF(1920, 1040) << false << QByteArray("1.25");
    QTest::addRow("nothing available") << deb << 1920.f << 1.0f << 13.3f << QSizeF(0, 0) << false << QByteArray("1");
    // Middle and wide bands.
    QTest::addRow("2560x1440 13in") << deb << 2560.f << 1.0f << 13.f << QSizeF(2560, 1400) << false
                                    << QByteArray("1.5");
    // At 1.5 the window needs 2100 x 1170, and 1160 is too short. The result is "1" although 1.25
    // with its 975 would fit: there is no search through smaller factors.
    QTest::addRow("2560x1600 short area")
        << deb << 2560.f << 1.0f << 13.f << QSizeF(2560, 1160) << false << QByteArray("1");
    // Factor 2 needs 2800 x 1560, which this area holds. The next row has the width but only 1200
    // in height, so it falls to "1".
    QTest::addRow("3840x2160 15.6in") << deb << 3840.f << 1.0f << 15.6f << QSizeF(3840, 2120) << false
                                      << QByteArray("2");
    QTest::addRow("3200x1200 13in") << deb << 3200.f << 1.0f << 13.f << QSizeF(3200, 1200) << false << QByteArray("1");
    QTest::addRow("3840 monitor 27in") << deb << 3840.f << 1.0f << 27.f << QSizeF(3840, 2120) << false
                                       << QByteArray("1.25");
    // The area is smaller than the unscaled 1400 x 780 window, yet 1 is the lowest factor and
    // nothing goes below it.
    QTest::addRow("monitor factor 1 stays")
        << deb << 1920.f << 1.0f << 24.f << QSizeF(1000, 600) << false << QByteArray("1");
    // Windows: a fixed factor follows the same rule; pass-through is left to
    // the system.
    QTest::addRow("win 1366 144dpi") << win << 1366.f << 1.5f << 14.f << QSizeF(1366, 728) << false << QByteArray("1");
    QTest::addRow("win 1920 144dpi") << win << 1920.f << 1.5f << 14.f << QSizeF(1920, 1040) << false
                                     << QByteArray("1.25");
    // 2.5 needs 3500 x 1950, which fits into 3840 x 2120. In the row after it 3500 exceeds the
    // width of 3200, so the factor drops to "1".
    QTest::addRow("win 3840 300 percent")
        << win << 3840.f << 3.0f << 15.6f << QSizeF(3840, 2120) << false << QByteArray("2.5");
    QTest::addRow("win 3200x1800 300 percent")
        << win << 3200.f << 3.0f << 13.3f << QSizeF(3200, 1760) << false << QByteArray("1");
    QTest::addRow("win 1366 96dpi pass-through")
        << win << 1366.f << 1.0f << 14.f << QSizeF(1366, 728) << true << QByteArray();
}

void TstAppScale::scale_fits_the_available_area()
{
    QFETCH(QString, product);
    QFETCH(float, width);
    QFETCH(float, dpi_ratio);
    QFETCH(float, diagonal);
    QFETCH(QSizeF, available);
    QFETCH(bool, pass_through);
    QFETCH(QByteArray, factors);

    // The probe is filled by hand instead of being measured, so the decision runs without any
    // screen.
    ScreenProbe_t probe;
    probe.has_screen = true;
    probe.product_type = product;
    probe.width = width;
    probe.dpi_ratio = dpi_ratio;
    probe.diagonal = diagonal;
    probe.available_width = static_cast<float>(available.width());
    probe.available_height = static_cast<float>(available.height());
    const ScreenScale_t scale = decide_screen_scale(probe);
    QCOMPARE(scale.pass_through, pass_through);
    QCOMPARE(scale.scale_factors, factors);
    QVERIFY(scale.pass_through != !scale.scale_factors.isEmpty());
}

void TstAppScale::diagonal_from_millimetres_data()
{
    QTest::addColumn<double>("width_mm");
    QTest::addColumn<double>("height_mm");
    QTest::addColumn<float>("inches");
    QTest::addRow("zero size") << 0.0 << 0.0 << 0.0f;
    // 76.2 mm by 101.6 mm has a diagonal of 127 mm, and 127 / 25.4 = 5.
    QTest::addRow("3-4-5 in inches") << 3 * 25.4 << 4 * 25.4 << 5.0f;
    // The diagonal is about 611.3 mm, which divided by 25.4 gives 24.068.
    QTest::addRow("24in 16:10 panel") << 518.4 << 324.0 << 24.068f;
}

void TstAppScale::diagonal_from_millimetres()
{
    QFETCH(double, width_mm);
    QFETCH(double, height_mm);
    QFETCH(float, inches);
    // The expected values are rounded to three decimals and held as float, so a hundredth of an
    // inch is allowed.
    QVERIFY(qAbs(screen_diagonal_inches(width_mm, height_mm) - inches) < 0.01f);
}

void TstAppScale::finish_event_loop_codes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("restarts");
    QTest::addRow("normal end") << 0 << 0 << false;
    QTest::addRow("error code kept") << 1 << 1 << false;
    // 772 and 774 sit on either side of the restart code and show that it is matched exactly, not
    // as a range.
    QTest::addRow("772 kept") << 772 << 772 << false;
    QTest::addRow("774 kept") << 774 << 774 << false;
    QTest::addRow("negative kept") << -1 << -1 << false;
    // The restart code becomes 0, so the process that hands over ends as a success. The number is
    // written out here, and the next test checks that the constant has this value.
    QTest::addRow("restart code") << 773 << 0 << true;
}

void TstAppScale::finish_event_loop_codes()
{
    QFETCH(int, code);
    QFETCH(int, result);
    QFETCH(bool, restarts);
    int starts = 0;
    // The callback takes the place of the real process start, so a row can count starts without
    // launching anything.
    int const got = finish_event_loop(
        code, [&starts](QString const&, QStringList const&, QProcessEnvironment const&) { ++starts; });
    QCOMPARE(got, result);
    QCOMPARE(starts, restarts ? 1 : 0);
}

void TstAppScale::restart_starts_own_executable_without_arguments()
{
    QString program;
    // Filled beforehand so that the emptiness check at the end fails if the callback is never
    // called.
    QStringList arguments{QStringLiteral("not called")};
    int const got = finish_event_loop(restart_exit_code,
                                      [&](QString const& p, QStringList const& a, QProcessEnvironment const&) {
                                          program = p;
                                          arguments = a;
                                      });
    QCOMPARE(restart_exit_code, 773);
    QCOMPARE(got, 0);
    QCOMPARE(program, QCoreApplication::applicationFilePath());
    QVERIFY(arguments.isEmpty());
}

void TstAppScale::resources_resolve_both_path_forms_data()
{
    QTest::addColumn<QString>("path");
    // Qt accepts a resource path with or without the slash after the colon, and both spellings are
    // looked up here.
    QTest::addRow("ok relative") << QStringLiteral(":img/ok.svg");
    QTest::addRow("ok absolute") << QStringLiteral(":/img/ok.svg");
    QTest::addRow("warning relative") << QStringLiteral(":img/warning.svg");
    QTest::addRow("error relative") << QStringLiteral(":img/error.png");
    QTest::addRow("error absolute") << QStringLiteral(":/img/error.png");
}

void TstAppScale::resources_resolve_both_path_forms()
{
    QFETCH(QString, path);
    // Called again for every row in the same process, so it has to tolerate repeated calls.
    init_shell_resources();
    QVERIFY2(QFile::exists(path), qPrintable(path));
}

void TstAppScale::restart_environment_puts_back_what_start_up_set()
{
    // tool_environment() removes exactly this list. A variable added to the start-up has to be
    // added here as well.
    QCOMPARE(own_environment_variables(), QStringList{QStringLiteral("QT_SCREEN_SCALE_FACTORS")});
    // This process never ran the start-up: the environment passes unchanged.
    qputenv("QT_SCREEN_SCALE_FACTORS", "1.75");
    // The value was set a moment ago, so this also shows that the environment is read at the time
    // of the call and not kept from program start.
    QCOMPARE(restart_environment().value(QStringLiteral("QT_SCREEN_SCALE_FACTORS")), QStringLiteral("1.75"));
    // Clears the factor for the tests that follow, and checks that an unset variable is absent
    // from the result rather than present and empty.
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    QVERIFY(!restart_environment().contains(QStringLiteral("QT_SCREEN_SCALE_FACTORS")));

    QProcessEnvironment handed;
    finish_event_loop(restart_exit_code,
                      [&](QString const&, QStringList const&, QProcessEnvironment const& env) { handed = env; });
    // An empty environment would start the copy without PATH or anything else, so what the starter
    // receives is checked directly.
    QVERIFY(!handed.isEmpty());
    QCOMPARE(handed.value(QStringLiteral("PATH")), QString::fromLocal8Bit(qgetenv("PATH")));
}

void TstAppScale::qt_options_reach_the_real_application()
{
    // Without a display the tool can only start on the platform its
    // command line names; a probe that kept the option to itself would
    // leave the real application to abort.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("starts.txt"));
    QProcess tool;
    // A count of 1 means one start and no restart, so exactly one line is expected.
    tool.setProcessEnvironment(tool_environment(out, 1));
    tool.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                                         QStringLiteral("extra"), QStringLiteral("--keep")});
    QVERIFY(tool.waitForFinished(30000));
    // Separates an abort inside Qt, which is what a missing platform leads to, from an ordinary
    // exit code.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    const QStringList lines = read_lines(out);
    QCOMPARE(lines.size(), 1);
    const QStringList fields = lines.first().split(QLatin1Char('|'));
    QCOMPARE(fields.size(), 5);
    QVERIFY2(!fields[1].isEmpty(), "the probe found no screen");
    QCOMPARE(fields[2], QStringLiteral("offscreen"));
    // "-platform offscreen" has been used up by the real application, while the arguments Qt does
    // not know are still there in their order.
    QCOMPARE(fields[3], QStringLiteral("extra --keep"));
}

void TstAppScale::restarts_choose_the_same_scale()
{
    // A 2560 x 1440 screen of about 11.7 inches: "1.5". A copy that measured
    // it through an inherited factor of 1.5 would see 1707 pixels and pick
    // "1.25".
    // Each copy ends soon after it started the next one. Left to itself the
    // server resets when its last client leaves, and a copy that connects
    // during the reset (a busy machine makes that likely) cannot open the
    // display: "-noreset" keeps it serving.
    QProcess xvfb;
    // 2560 / 250 by 1440 / 250 is 10.24 x 5.76 inches, a diagonal of about 11.75. That is small in
    // the middle band, and 1.5 needs 2100 x 1170, which the screen holds.
    const QString display = start_xvfb(xvfb, QStringLiteral("2560x1440x24"), 250);
    if (display.isEmpty())
        QSKIP("Xvfb is not installed (package xvfb)");
    QVERIFY2(display != QLatin1String(":"), "Xvfb gave no display number");

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("starts.txt"));
    QProcessEnvironment env = tool_environment(out, 3);
    // Put back after tool_environment() removed them, now naming the private server instead of the
    // display of the test run.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(QCoreApplication::applicationFilePath(), QStringList());
    // Waits for the first start only. The copies are not children of this QProcess, so their
    // progress can be seen only in the file they write, which is polled next.
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    // The later starts are detached copies, started by the restart path.
    QTRY_COMPARE_WITH_TIMEOUT(read_lines(out).size(), 3, 30000);
    QStringList scales;
    for (QString const& line : read_lines(out)) {
        const QStringList fields = line.split(QLatin1Char('|'));
        QCOMPARE(fields.size(), 5);
        // Generation, factor and width are compared together: 2560 / 1.5 = 1706.7, shown as 1707.
        // A copy that measured an already scaled screen would differ in the factor.
        scales << fields[0] + QLatin1Char(' ') + fields[1] + QLatin1Char(' ') + fields[4];
    }
    QCOMPARE(scales,
             (QStringList{QStringLiteral("3 1.5 1707"), QStringLiteral("2 1.5 1707"), QStringLiteral("1 1.5 1707")}));
    // Ends the server in an orderly way. If a check above fails and returns early, the QProcess
    // destructor kills it instead.
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}

void TstAppScale::laptop_screen_starts_at_scale_one()
{
    // 1366 x 768 pixels at 112 dpi: a 14-inch laptop panel, "1.25" by the
    // table. The window's 1400 x 780 would open at 1750 x 975 there.
    QProcess xvfb;
    // 1366 / 112 by 768 / 112 is about 12.2 x 6.9 inches, a diagonal of 14.
    const QString display = start_xvfb(xvfb, QStringLiteral("1366x768x24"), 112);
    if (display.isEmpty())
        QSKIP("Xvfb is not installed (package xvfb)");
    QVERIFY2(display != QLatin1String(":"), "Xvfb gave no display number");

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("starts.txt"));
    QProcessEnvironment env = tool_environment(out, 1);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    const QStringList lines = read_lines(out);
    QCOMPARE(lines.size(), 1);
    const QStringList fields = lines.first().split(QLatin1Char('|'));
    QCOMPARE(fields.size(), 5);
    QCOMPARE(fields[1], QStringLiteral("1"));
    // With factor 1 the width is the real pixel count. Under 1.25 it would read 1093.
    QCOMPARE(fields[4], QStringLiteral("1366"));
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}

void TstAppScale::debug_output_only_when_asked_data()
{
    QTest::addColumn<QString>("rules"); // QT_LOGGING_RULES, "-" for unset
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("info");
    // Info lines are expected in every row: only debug output is quietened by default.
    QTest::addRow("nothing asked") << "-" << false << true;
    QTest::addRow("empty rules") << "" << false << true;
    QTest::addRow("debug asked for") << "default.debug=true" << true << true;
    QTest::addRow("everything asked for") << "*.debug=true" << true << true;
    // A rule for another category must not count as asking for the default category's debug lines.
    QTest::addRow("other category asked for") << "qt.qpa.*=true" << false << true;
}

void TstAppScale::debug_output_only_when_asked()
{
    QFETCH(QString, rules);
    QFETCH(bool, debug);
    QFETCH(bool, info);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    // A configuration file named here could switch debug lines on just as the rules can, so both
    // are removed before a row sets its own.
    env.remove(QStringLiteral("QT_LOGGING_CONF"));
    env.remove(QString::fromLatin1(child_out_key));
    if (rules != QLatin1String("-"))
        env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
    env.insert(QString::fromLatin1(log_child_key), QStringLiteral("1"));
    // To the pipe, not to a system journal.
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
    QCOMPARE(err.contains(QLatin1String("orx debug line")), debug);
    QCOMPARE(err.contains(QLatin1String("orx info line")), info);
    // The control line: it has to arrive in every row. Without it, a lost stderr would look the
    // same as debug output correctly left out.
    QVERIFY2(err.contains(QLatin1String("orx warning line")), qPrintable(err));
}

// The mode is chosen before any application object exists because each branch builds its own, and
// a process may hold only one at a time. The test run itself uses a core application and so works
// without a display.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(log_child_key))
        return log_as_tool(argc, argv);
    if (qEnvironmentVariableIsSet(child_out_key))
        return run_as_tool(argc, argv);
    QCoreApplication app(argc, argv);
    TstAppScale test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_app_scale.moc"
