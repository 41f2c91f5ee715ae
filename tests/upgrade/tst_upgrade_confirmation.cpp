// Firmware-upgrade confirmation dialog against a cloud file server on
// loopback: the decision table (kind, order of the two firmwares, contents),
// the confirm signals, every way the version file can fail, the refused
// custom versions and the start that replaces an unanswered one.
//
// With ORX_SCREENSHOT_DIR set (tests/screenshots.sh, under Xvfb) the
// function "screenshots" saves pictures of the dialog there.
#include "test_helpers.h"
#include "gzip_answer.h"
#include "upgrade/upgrade_confirmation.h"
#include "ui_upgrade_confirmation.h"
#include "settings/app_settings.h"
#include "widgets/kit_resources.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"
#include "http_stand_in.h"
#include "control_timer.h"

#include <httplib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>


namespace {

using Ota = UpgradeConfirmation::OtaType;
using Content = UpgradeConfirmation::ContentType;

// An unreadable file gives an empty array instead of an error, which is why initTestCase() checks
// the result once before any test relies on it.
QByteArray fixture_ota_config()
{
    QFile f(QStringLiteral(ORX_TEST_DATA_DIR "/cloud/ota_config.json"));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The OTA configuration server: the fixture "/ota_config.json" at its
// root, or what a test tells it to answer.
class OtaServer : public HttpStandIn
{
public:
    // Answer and handlers are set up before listen(), so the first request already finds them in
    // place.
    OtaServer()
        : HttpStandIn(QHostAddress(QHostAddress::LocalHost), false)
    {
        body = fixture_ota_config();
        // The pattern catches each GET path, so a request for the wrong file also reaches serve()
        // and gets its 404 there.
        server.Get(R"(.*)", [this](httplib::Request const& req, httplib::Response& res) { serve(req, res); });
        // Called once an answer went out (or the client had hung up).
        server.set_logger([this](httplib::Request const&, httplib::Response const&) { ++answered; });
        listen();
    }
    // Stops the server while the mutex, counters and answer still exist. Left to the base
    // destructor, a handler could still be using them after they were destroyed.
    ~OtaServer() { stop(); }

    // Replaces status and body under one lock, so a request on the server's thread sees either the
    // old pair or the new one, not a mixture.
    void set_answer(int new_status, QByteArray const& new_body)
    {
        std::lock_guard<std::mutex> lock(answer_mutex);
        status = new_status;
        body = new_body;
    }
    // The body is sent as gzip-compressed bytes whatever the client asked for.
    void set_gzip_answer(QByteArray const& compressed)
    {
        // The gzip flag is not cleared again by set_answer(). Tests do not affect each other
        // because init() builds a new server each time.
        std::lock_guard<std::mutex> lock(answer_mutex);
        status = 200;
        body = compressed;
        gzip = true;
    }
    // A 200 answer whose body never ends (until the client hangs up, or 1 GiB).
    void set_endless_answer()
    {
        // Takes precedence over any body set before: serve() looks at this flag first.
        std::lock_guard<std::mutex> lock(answer_mutex);
        endless = true;
    }
    // The next n requests are held without an answer until release() or stop().
    void hang_next(int n) { hang_count = n; }
    // Bytes of an endless body handed to the network so far, and whether
    // the server stopped sending it.
    std::atomic<qint64> endless_sent{0};
    // Set by the content provider when a write fails or the size limit is reached, so a test can
    // wait for the end of sending before it reads the byte count.
    std::atomic<bool> endless_ended{false};
    // Requests answered so far, held ones included once let go.
    std::atomic<int> answered{0};

private:
    // Runs on the server's side, apart from the test's thread. A request passes the hold, then the
    // path check, then takes the lock to pick its answer.
    void serve(httplib::Request const& req, httplib::Response& res)
    {
        // fetch_sub returns the value before the subtraction: after hang_next(1) the first request
        // sees 1 and is held, the next sees 0 and goes on. The count then runs below zero, which
        // is harmless because hang_next() stores a new value instead of adding.
        if (hang_count.fetch_sub(1) > 0)
            hold();
        // A held request is checked for its path only after its release, and a wrong path gets 404
        // whatever answer was set.
        if (req.path != "/ota_config.json") {
            res.status = 404;
            return;
        }
        // Taken after hold(), not before: a held request that owned the lock would block each
        // later request and any set_answer() call.
        std::lock_guard<std::mutex> lock(answer_mutex);
        res.status = status;
        if (endless) {
            // The provider is called after serve() has returned and the lock is gone, so it
            // touches only atomics and its own pace object. That object sits in a shared_ptr
            // because the library stores the callable in a copyable std::function, and copies must
            // share one pace.
            res.set_chunked_content_provider("application/octet-stream", [this, pace = std::make_shared<GigabitPace>()](
                                                                             size_t, httplib::DataSink& sink) {
                // One static 64 KiB chunk is reused for each write, so an endless body costs the
                // test process no growing memory of its own and does not disturb the memory
                // measurement.
                static const std::string chunk(64 * 1024, ' ');
                pace->before_sending(chunk.size());
                // The limit is tested before sending: at exactly 1 GiB, or 16384 chunks, one more
                // chunk still goes out, and the next call stops. A failed write means that the
                // client has hung up.
                if (endless_sent > (qint64(1) << 30) || !sink.write(chunk.data(), chunk.size())) {
                    endless_ended = true;
                    return false;
                }
                // Counted after a successful write, so this is what the socket accepted, which can
                // be more than the client has read.
                endless_sent += qint64(chunk.size());
                return true;
            });
            return;
        }
        if (gzip)
            res.set_header("Content-Encoding", "gzip");
        // A gzip body goes with a type the server library never compresses itself.
        res.set_content(body.toStdString(), gzip ? "application/octet-stream" : "application/json");
    }

    // Guards status, gzip, endless and body. The hold counter and the result counters are atomics,
    // so they can be used without it.
    std::mutex answer_mutex;
    std::atomic<int> hang_count{0};
    int status = 200;
    bool gzip = false;
    bool endless = false;
    QByteArray body;
};

// Expected texts are the Chinese source strings, so they match only while no translator is
// installed.
const QString note_text = QStringLiteral(
    "注：V1版本升级到V2版本，需要先升通信固件再升级驱动固件；\nV2版本变更到V1版本，"
    "需要先升驱动固件再升级通信固件。");
const QString cloud_only_text = QStringLiteral("当前版本不支持目前所选择的升级方式，\n请通过云端升级进行升级。");
const QString not_cloud_text = QStringLiteral(
    "当前版本不支持目前所选择的升级方式，\n请通过生产版、开发版、测试版或自定义升级进行升级。");
const QString differ_text = QStringLiteral(
    "当前所选择版本不一致，会导致升级失败。\n无法直接升级，\n请使用校验版本功能找到版本"
    "不一致的执行器，\n并将该执行器升至同一版本后再进行升级");

// The content the dialog shows, told from its widgets the way a user would.
int shown_content(UpgradeConfirmation& d)
{
    // isHidden() tells whether a widget itself was hidden, while isVisible() would also be false
    // whenever the dialog is closed.
    const QString title = d.ui->label->text();
    const QString text = d.ui->label_Content->text();
    // A row counts as shown only if its caption, version and button are all unhidden, so one
    // widget left hidden keeps the result from being the confirm content.
    bool const comm_row = !d.ui->label_comm->isHidden() && !d.ui->label_comm_Version->isHidden()
                          && !d.ui->pushButton_upgrade_comm->isHidden();
    bool const drv_row = !d.ui->label_drv->isHidden() && !d.ui->label_drv_Version->isHidden()
                         && !d.ui->pushButton_upgrade_drv->isHidden();
    bool const intro = !d.ui->label_2->isHidden();
    // The title is the page name with the suffix run together, as in Chinese;
    // title_reads_as_words() covers the English form.
    const QString notice = d.name + QStringLiteral("提示");
    const QString confirm = d.name + QStringLiteral("升级确认");
    // The three notices share title and hidden rows and differ in their text alone, so the text
    // decides between them.
    if (title == notice && !intro && !comm_row && !drv_row) {
        if (text == cloud_only_text)
            return UpgradeConfirmation::ContentCloudOnly;
        if (text == not_cloud_text)
            return UpgradeConfirmation::ContentNotCloud;
        if (text == differ_text)
            return UpgradeConfirmation::ContentVersionsDiffer;
    }
    const QString drv_label = d.ui->label_drv->text();
    // The two-firmware content needs both rows, the order note word for word, and the longer
    // driver caption.
    if (title == confirm && intro && comm_row && drv_row && text == note_text
        && drv_label == QStringLiteral("驱动固件版本："))
        return UpgradeConfirmation::ContentConfirm;
    // With one firmware the driver row stands for it: the communication row is hidden, the note is
    // empty and the caption loses the word for driver.
    if (title == confirm && intro && !comm_row && drv_row && text.isEmpty()
        && drv_label == QStringLiteral("固件版本："))
        return UpgradeConfirmation::ContentSingleFirmware;
    // Reached when title, text and rows do not fit together as one of the five contents, for
    // example a notice title with a row still showing.
    return -1;
}

QVector<QString> list(QString const& text)
{
    QVector<QString> out;
    // Splitting an empty string would yield one empty entry, that is, an actuator without a
    // version instead of no actuator at all.
    if (text.isEmpty())
        return out;
    for (QString const& v : text.split(QLatin1Char(',')))
        out << v;
    return out;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so every row
// starts with a new server, toast manager and dialog. Tests that start the dialog several times do
// so on purpose, to see what one start leaves behind for the next.
class TestUpgradeConfirmation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form_as_built();
    void title_reads_as_words_data();
    void title_reads_as_words();
    void decision_table_data();
    void decision_table();
    void confirm_emits_and_hides_data();
    void confirm_emits_and_hides();
    void single_firmware_then_confirm_restores_rows();
    void failures_data();
    void failures();
    void hostile_answers_held_to_the_cap_data();
    void hostile_answers_held_to_the_cap();
    void custom_versions_refused_data();
    void custom_versions_refused();
    void no_server_configured();
    void second_start_aborts_the_first();
    void silent_server_ends_as_no_network();
    void screenshots();

private:
    // Starts and waits until the dialog shows or a toast appears.
    bool run(QVector<QString> const& comm, QVector<QString> const& drv, int kind, QString const& custom_comm,
             QString const& custom_drv);

    // The dialog is given a bare pointer to the toast manager and the server's address, so it is
    // declared last: members are destroyed in reverse order, which takes the dialog first.
    std::unique_ptr<OtaServer> server;
    std::unique_ptr<NotifyManager> notify;
    std::unique_ptr<UpgradeConfirmation> dialog;
};

void TestUpgradeConfirmation::initTestCase()
{
    // A proxy from the system's settings could otherwise catch the requests to loopback and turn
    // them into network errors.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // A missing fixture fails here once, with a clear cause, instead of as a JSON failure in
    // almost every later test.
    QVERIFY(!fixture_ota_config().isEmpty());
}

void TestUpgradeConfirmation::init()
{
    server = std::make_unique<OtaServer>();
    // The address given to the dialog is useful only if listening worked, so setup stops here
    // without a port.
    QVERIFY(server->port > 0);
    notify = std::make_unique<NotifyManager>();
    notify->setMaxCount(20);
    dialog = std::make_unique<UpgradeConfirmation>(QStringLiteral("信息"), nullptr);
    // Ownership stays with the test; the manager must outlive the dialog, and cleanup() sees to
    // that.
    dialog->notify_manager = notify.get();
    // The address is taken now and captured by value, so the dialog still gets it after a test has
    // stopped the server. The server-down rows depend on this.
    const QString address = server->address();
    dialog->cloud_server_seam = [address] { return address; };
}

void TestUpgradeConfirmation::cleanup()
{
    // The dialog goes first because it may still hold a pending reply and points to the toast
    // manager; the server it talks to goes last.
    dialog.reset();
    notify.reset();
    server.reset();
}

// True means only that something happened, either the dialog or a toast, so callers must check
// which. After five seconds without either it returns false. A dialog still visible from an
// earlier start ends the wait at once, so it has to be hidden before the next call.
bool TestUpgradeConfirmation::run(QVector<QString> const& comm, QVector<QString> const& drv, int kind,
                                  QString const& custom_comm, QString const& custom_drv)
{
    // Shown and queued toasts are added together, so a toast moving from the queue to the screen
    // does not look like a new one.
    int const toasts_before = notify->shownToasts().size() + notify->queueLength();
    dialog->start(comm, drv, static_cast<Ota>(kind), custom_comm, custom_drv);
    return QTest::qWaitFor(
        [this, toasts_before] {
            return dialog->isVisible() || notify->shownToasts().size() + notify->queueLength() > toasts_before;
        },
        5000);
}

// The page name itself comes from the test, already in the row's language; what the rows check is
// the suffix and how it is joined on.
void TestUpgradeConfirmation::title_reads_as_words_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("content");
    QTest::addColumn<QString>("title");
    using U = UpgradeConfirmation;
    QTest::addRow("zh notice") << false << int(U::ContentCloudOnly) << QStringLiteral("信息提示");
    QTest::addRow("zh confirm") << false << int(U::ContentConfirm) << QStringLiteral("信息升级确认");
    QTest::addRow("zh single") << false << int(U::ContentSingleFirmware) << QStringLiteral("信息升级确认");
    QTest::addRow("en notice") << true << int(U::ContentVersionsDiffer) << QStringLiteral("Information: Notice");
    QTest::addRow("en confirm") << true << int(U::ContentConfirm)
                                << QStringLiteral("Information: Upgrade confirmation");
    QTest::addRow("en single") << true << int(U::ContentSingleFirmware)
                               << QStringLiteral("Information: Upgrade confirmation");
}

// The title is the page's name followed by a suffix: run together in
// Chinese, after a colon in English.
void TestUpgradeConfirmation::title_reads_as_words()
{
    QFETCH(bool, english);
    QFETCH(int, content);
    QFETCH(QString, title);
    QTranslator translator;
    if (english) {
        QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
        // Installed before the dialog is built, so the texts set in its constructor are translated
        // too.
        QCoreApplication::installTranslator(&translator);
    }
    // A dialog of its own, since the page name is fixed at construction. It needs no server or
    // toast manager because show_content() is called directly, without a start().
    UpgradeConfirmation d(english ? QStringLiteral("Information") : QStringLiteral("信息"), nullptr);
    d.show_content(static_cast<UpgradeConfirmation::ContentType>(content), true, true);
    QCOMPARE(d.ui->label->text(), title);
    d.hide();
    // If a comparison above fails, the function returns before this point, and the translator's
    // own destructor takes it out of the application.
    if (english)
        QCoreApplication::removeTranslator(&translator);
}

// Checks the dialog as constructed, before any start(), so the version still shows its placeholder
// and the form's default text is the order note.
void TestUpgradeConfirmation::form_as_built()
{
    UpgradeConfirmation& d = *dialog;
    QCOMPARE(d.objectName(), QStringLiteral("UpgradeConfirmation"));
    // Equal minimum and maximum sizes make the dialog fixed at 400 by 300.
    QCOMPARE(d.minimumSize(), QSize(400, 300));
    QCOMPARE(d.maximumSize(), QSize(400, 300));
    QCOMPARE(d.windowTitle(), QStringLiteral("升级确认"));
    QCOMPARE(d.windowModality(), Qt::ApplicationModal);
    QVERIFY(d.isWindow());
    QVERIFY(!d.isVisible());
    QCOMPARE(d.ui->label->geometry(), QRect(10, 10, 381, 31));
    QCOMPARE(d.ui->Widget_upgrade->geometry(), QRect(10, 50, 381, 241));
    QCOMPARE(d.ui->label_Content->text(), note_text);
    QCOMPARE(d.ui->label_comm_Version->text(), QStringLiteral("xx.xx.xx.xx"));
    QCOMPARE(d.ui->pushButton_upgrade_drv->text(), QStringLiteral("确认升级"));
    // Building the dialog alone must not contact the server; the fetch belongs to start().
    QVERIFY(server->requests().isEmpty());
}

// Each row gives the current versions of the actuators, the kind of upgrade and any typed
// versions, then the content, buttons and targets expected from them.
void TestUpgradeConfirmation::decision_table_data()
{
    // clang-format off
    QTest::addColumn<int>("kind");
    // Comma-separated lists: the first entry of comm and the first of drv describe the same
    // actuator, and so on.
    QTest::addColumn<QString>("comm");
    QTest::addColumn<QString>("drv");
    QTest::addColumn<QString>("custom_comm");
    QTest::addColumn<QString>("custom_drv");
    QTest::addColumn<int>("content");
    QTest::addColumn<bool>("comm_enabled");
    QTest::addColumn<bool>("drv_enabled");
    // Targets are expected even where a notice hides the rows, because the dialog sets them in
    // every case.
    QTest::addColumn<QString>("comm_target");
    QTest::addColumn<QString>("drv_target");

    const QString c1 = QStringLiteral("0.2.16.0"), d2 = QStringLiteral("0.2.0.0");
    // Targets of each channel in the fixture, so that a swapped entry fails.
    QTest::addRow("factory on comm 0.2.15.4: cloud only")
        << int(Ota::OtaFactory) << "0.2.15.4" << "0.2.1.0" << "" << "" << int(Content::ContentCloudOnly) << false
        << false << "0.2.16.0" << "0.2.1.0";
    QTest::addRow("cloud on comm 0.2.15.4: other versions")
        << int(Ota::OtaCloud) << "0.2.15.4" << "0.2.1.0" << "" << "" << int(Content::ContentConfirm) << true << true
        << "0.2.15.9" << "0.1.9.9";
    QTest::addRow("cloud on comm 0.2.15.5: not cloud")
        << int(Ota::OtaCloud) << "0.2.15.5" << "0.2.1.0" << "" << "" << int(Content::ContentNotCloud) << false
        << false << "0.2.15.9" << "0.1.9.9";
    QTest::addRow("test on comm 0.2.15.5: threshold is not older")
        << int(Ota::OtaTest) << "0.2.15.5" << "0.2.1.0" << "" << "" << int(Content::ContentConfirm) << true << true
        << "0.3.1.2" << "0.2.4.0";
    QTest::addRow("devel on a V2 actuator")
        << int(Ota::OtaDevel) << "0.3.1.0" << "0.2.3.0" << "" << "" << int(Content::ContentConfirm) << true << true
        << "0.3.2.0" << "0.2.5.1";
    QTest::addRow("factory V1 comm target on a V2 actuator: driver first")
        << int(Ota::OtaFactory) << "0.3.1.0" << "0.2.3.0" << "" << "" << int(Content::ContentConfirm) << false
        << true << "0.2.16.0" << "0.2.1.0";
    QTest::addRow("custom up: comm first")
        << int(Ota::OtaCustom) << "0.2.15.5" << "0.1.9.9" << c1 << d2 << int(Content::ContentConfirm) << true << false
        << c1 << d2;
    QTest::addRow("custom down: driver first")
        << int(Ota::OtaCustom) << "0.3.1.0" << "0.2.3.0" << c1 << d2 << int(Content::ContentConfirm) << false << true
        << c1 << d2;
    // One actuator needs communication first and the other the driver first, so no single order
    // suits both and both buttons are off. The next row swaps the actuators, to show that their
    // order in the list does not matter.
    QTest::addRow("custom up then down: differ")
        << int(Ota::OtaCustom) << "0.2.15.5,0.3.1.0" << "0.1.9.9,0.2.3.0" << c1 << d2
        << int(Content::ContentVersionsDiffer) << false << false << c1 << d2;
    QTest::addRow("custom down then up: differ")
        << int(Ota::OtaCustom) << "0.3.1.0,0.2.15.5" << "0.2.3.0,0.1.9.9" << c1 << d2
        << int(Content::ContentVersionsDiffer) << false << false << c1 << d2;
    QTest::addRow("cloud only first, up later: stays cloud only")
        << int(Ota::OtaCustom) << "0.2.15.4,0.2.15.5" << "0.1.9.9,0.1.9.9" << c1 << d2
        << int(Content::ContentCloudOnly) << false << false << c1 << d2;
    QTest::addRow("cloud only first, down later: differ")
        << int(Ota::OtaCustom) << "0.2.15.4,0.3.1.0" << "0.1.9.9,0.2.3.0" << c1 << d2
        << int(Content::ContentVersionsDiffer) << false << false << c1 << d2;
    QTest::addRow("cloud: not cloud is final")
        << int(Ota::OtaCloud) << "0.2.15.5,0.2.15.4" << "0.2.1.0,0.2.1.0" << "" << ""
        << int(Content::ContentNotCloud) << false << false << "0.2.15.9" << "0.1.9.9";
    // The communication button is enabled in this content although its row is hidden, so the table
    // expects true for both.
    QTest::addRow("single custom")
        << int(Ota::OtaSingleCustom) << "3.0.1.0" << "3.0.1.0" << "1.0.0.1" << "1.0.0.1"
        << int(Content::ContentSingleFirmware) << true << true << "1.0.0.1" << "1.0.0.1";
    // The single-firmware content needs at least one actuator in the lists; with none, even this
    // kind shows the two-row confirm content.
    QTest::addRow("single custom, empty lists: confirm")
        << int(Ota::OtaSingleCustom) << "" << "" << "1.0.0.1" << "1.0.0.1" << int(Content::ContentConfirm) << true
        << true << "1.0.0.1" << "1.0.0.1";
    // With no actuator to examine, no rule turns a button off, and the targets still come from the
    // fetched file.
    QTest::addRow("factory, empty lists: confirm")
        << int(Ota::OtaFactory) << "" << "" << "" << "" << int(Content::ContentConfirm) << true << true << "0.2.16.0"
        << "0.2.1.0";
    // 9 is cast to the enum as it is. The file is still fetched, but no target is chosen, and the
    // first actuators' versions, which would give a notice for another kind, have no effect.
    QTest::addRow("unknown kind: nothing examined")
        << 9 << "0.2.15.4,0.3.1.0" << "0.1.9.9,0.2.3.0" << "" << "" << int(Content::ContentConfirm) << true << true
        << "" << "";
    // Lists of different lengths: only the actuators both lists describe.
    QTest::addRow("custom, driver list shorter")
        << int(Ota::OtaCustom) << "0.2.15.5,0.3.1.0" << "0.1.9.9" << c1 << d2 << int(Content::ContentConfirm) << true
        << false << c1 << d2;
    QTest::addRow("custom, comm list shorter")
        << int(Ota::OtaCustom) << "0.3.1.0" << "0.2.3.0,0.1.9.9,0.1.9.9" << c1 << d2 << int(Content::ContentConfirm)
        << false << true << c1 << d2;
    QTest::addRow("custom to V3: no order rule")
        << int(Ota::OtaCustom) << "0.3.1.0,0.2.15.6" << "0.2.3.0,0.1.0.0" << "3.0.0.1" << "3.0.0.1"
        << int(Content::ContentConfirm) << true << true << "3.0.0.1" << "3.0.0.1";
    // clang-format on
}

void TestUpgradeConfirmation::decision_table()
{
    QFETCH(int, kind);
    QFETCH(QString, comm);
    QFETCH(QString, drv);
    QFETCH(QString, custom_comm);
    QFETCH(QString, custom_drv);
    QFETCH(int, content);
    QFETCH(bool, comm_enabled);
    QFETCH(bool, drv_enabled);
    QFETCH(QString, comm_target);
    QFETCH(QString, drv_target);

    // A toast also makes run() succeed, so the next check rules that out and prints the toast's
    // text if there was one.
    QVERIFY(run(list(comm), list(drv), kind, custom_comm, custom_drv));
    QVERIFY2(toast_texts(*notify).isEmpty(), qPrintable(toast_texts(*notify).join(';')));
    QVERIFY(dialog->isVisible());
    QCOMPARE(shown_content(*dialog), content);
    QCOMPARE(dialog->ui->pushButton_upgrade_comm->isEnabled(), comm_enabled);
    QCOMPARE(dialog->ui->pushButton_upgrade_drv->isEnabled(), drv_enabled);
    // The stored target and the label are compared separately: the stored one is what a click
    // sends, the label is what the user has read.
    QCOMPARE(dialog->target_comm_version, comm_target);
    QCOMPARE(dialog->target_drv_version, drv_target);
    QCOMPARE(dialog->ui->label_comm_Version->text(), comm_target);
    QCOMPARE(dialog->ui->label_drv_Version->text(), drv_target);
    // One fetch of exactly this path for every kind, including the custom ones whose targets are
    // typed in.
    QCOMPARE(server->requests(), QStringList{QStringLiteral("/ota_config.json")});
    // Every parse keeps all eight channel versions, one prefix letter gone.
    QCOMPARE(dialog->factory_comm_version, QStringLiteral("0.2.16.0"));
    // Checked on each row whatever its kind, so parsing must fill the channels that the chosen
    // kind does not use as well.
    QCOMPARE(dialog->other_drv_version, QStringLiteral("0.1.9.9"));
}

// Each row presses one button and expects the version of that firmware, so a swapped channel or
// firmware shows up as a wrong version.
void TestUpgradeConfirmation::confirm_emits_and_hides_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("comm_button");
    QTest::addColumn<QString>("version");

    QTest::addRow("factory comm") << int(Ota::OtaFactory) << true << "0.2.16.0";
    QTest::addRow("factory driver") << int(Ota::OtaFactory) << false << "0.2.1.0";
    QTest::addRow("test comm") << int(Ota::OtaTest) << true << "0.3.1.2";
    QTest::addRow("devel driver") << int(Ota::OtaDevel) << false << "0.2.5.1";
    QTest::addRow("cloud comm") << int(Ota::OtaCloud) << true << "0.2.15.9";
    QTest::addRow("custom comm") << int(Ota::OtaCustom) << true << "0.2.17.3";
    QTest::addRow("custom driver") << int(Ota::OtaCustom) << false << "0.2.6.0";
    // Only the driver button is tried, because this content hides the communication row.
    QTest::addRow("single custom") << int(Ota::OtaSingleCustom) << false << "1.0.0.1";
}

void TestUpgradeConfirmation::confirm_emits_and_hides()
{
    QFETCH(int, kind);
    QFETCH(bool, comm_button);
    QFETCH(QString, version);

    // The spies are attached before the start, so a signal sent without any click would be counted
    // too.
    QSignalSpy comm_spy(dialog.get(), &UpgradeConfirmation::comm_upgrade);
    QSignalSpy drv_spy(dialog.get(), &UpgradeConfirmation::drv_upgrade);
    // No actuator list: both buttons stay enabled for every kind but the
    // single-firmware one, which needs an actuator to show its content.
    bool const single = kind == int(Ota::OtaSingleCustom);
    // The versions are the same in both lists, as one firmware serves both parts of such an
    // actuator.
    QVector<QString> const versions = single ? QVector<QString>{QStringLiteral("3.0.1.0")} : QVector<QString>{};
    QVERIFY(run(versions, versions, kind, single ? QStringLiteral("1.0.0.1") : QStringLiteral("0.2.17.3"),
                single ? QStringLiteral("1.0.0.1") : QStringLiteral("0.2.6.0")));
    QVERIFY(dialog->isVisible());

    // The owner sees the dialog still open while it handles the signal.
    bool visible_during_signal = false;
    // Captures a local by reference. This holds because sender and receiver share a thread, so the
    // signal calls it directly, within the click below.
    auto probe = [&] { visible_during_signal = dialog->isVisible(); };
    connect(dialog.get(), &UpgradeConfirmation::comm_upgrade, this, probe);
    connect(dialog.get(), &UpgradeConfirmation::drv_upgrade, this, probe);
    // A disabled button ignores the click; the flag would then stay false and the next check would
    // fail.
    QTest::mouseClick(comm_button ? dialog->ui->pushButton_upgrade_comm : dialog->ui->pushButton_upgrade_drv,
                      Qt::LeftButton);
    QVERIFY(visible_during_signal);
    QVERIFY(!dialog->isVisible());
    // Names the two spies by their role, so that one set of checks serves both buttons and the
    // other signal is shown to stay quiet.
    QSignalSpy& fired = comm_button ? comm_spy : drv_spy;
    QSignalSpy& quiet = comm_button ? drv_spy : comm_spy;
    QCOMPARE(fired.count(), 1);
    QCOMPARE(quiet.count(), 0);
    // The signal carries the kind first and the version second; the owner needs both, since the
    // same version may be offered by different kinds.
    QCOMPARE(fired.at(0).at(0).value<Ota>(), static_cast<Ota>(kind));
    QCOMPARE(fired.at(0).at(1).toString(), version);
}

// Four starts on one dialog, going back and forth between contents. What one content hides,
// disables or renames must be put back by the next.
void TestUpgradeConfirmation::single_firmware_then_confirm_restores_rows()
{
    QVector<QString> const v3{QStringLiteral("3.0.1.0")};
    QVERIFY(run(v3, v3, Ota::OtaSingleCustom, QStringLiteral("1.0.0.1"), QStringLiteral("1.0.0.1")));
    QCOMPARE(shown_content(*dialog), int(Content::ContentSingleFirmware));
    QCOMPARE(dialog->ui->label->text(), QStringLiteral("信息升级确认"));
    // Without this, the next run() would see the dialog still visible and return before the new
    // answer arrived.
    dialog->hide();
    QVector<QString> const v2c{QStringLiteral("0.3.1.0")}, v2d{QStringLiteral("0.2.3.0")};
    QVERIFY(run(v2c, v2d, Ota::OtaTest, QString(), QString()));
    QCOMPARE(shown_content(*dialog), int(Content::ContentConfirm));
    // The single-firmware content had shortened this caption and hidden the communication row;
    // both must be back.
    QCOMPARE(dialog->ui->label_drv->text(), QStringLiteral("驱动固件版本："));
    QVERIFY(!dialog->ui->label_comm->isHidden());
    dialog->hide();
    // A notice, then a confirm: every row comes back.
    QVector<QString> const old{QStringLiteral("0.2.15.4")};
    QVERIFY(run(old, v2d, Ota::OtaFactory, QString(), QString()));
    QCOMPARE(shown_content(*dialog), int(Content::ContentCloudOnly));
    QCOMPARE(dialog->ui->label->text(), QStringLiteral("信息提示"));
    dialog->hide();
    // The same versions with the cloud kind are accepted, so only the leftovers of the notice
    // could make this fail.
    QVERIFY(run(old, v2d, Ota::OtaCloud, QString(), QString()));
    QCOMPARE(shown_content(*dialog), int(Content::ContentConfirm));
    QVERIFY(dialog->ui->pushButton_upgrade_comm->isEnabled());
    // One request for each of the four starts: the file is fetched anew each time and not kept
    // from the last start.
    QCOMPARE(server->requests().size(), 4);
}

// The rows fall into two groups: no usable HTTP answer gives the no-network toast, and an answer
// that cannot be used as the version file gives the JSON toast.
void TestUpgradeConfirmation::failures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("stop_server");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("toast");

    // Written as title, bar, message, the form in which toast_texts() returns a toast.
    const QString no_network = QStringLiteral("警告|无网络,无法升级");
    const QString bad_json = QStringLiteral("警告|json解析失败");
    const QByteArray good = fixture_ota_config();
    // Even typed versions need the file server, so the custom kind fails in the same way as the
    // factory one.
    QTest::addRow("server down, custom kind") << 200 << good << true << int(Ota::OtaCustom) << no_network;
    QTest::addRow("server down, factory") << 200 << good << true << int(Ota::OtaFactory) << no_network;
    QTest::addRow("http 404") << 404 << QByteArray("missing") << false << int(Ota::OtaFactory) << no_network;
    // The body is the valid fixture, so the status alone must lead to the failure.
    QTest::addRow("http 500") << 500 << good << false << int(Ota::OtaTest) << no_network;
    QTest::addRow("not json") << 200 << QByteArray("<html>oops</html>") << false << int(Ota::OtaFactory) << bad_json;
    QTest::addRow("empty body") << 200 << QByteArray() << false << int(Ota::OtaFactory) << bad_json;
    QTest::addRow("truncated") << 200 << good.left(good.size() / 2) << false << int(Ota::OtaCustom) << bad_json;
    // Valid JSON is not enough: an object without a known channel is reported like text that does
    // not parse.
    QTest::addRow("empty object") << 200 << QByteArray("{}") << false << int(Ota::OtaFactory) << bad_json;
    QTest::addRow("unknown keys only") << 200 << QByteArray(R"({"release": {}, "beta": 1})") << false
                                       << int(Ota::OtaFactory) << bad_json;
    // The known key sits inside an array, and the dialog must not look for it there.
    QTest::addRow("top-level array") << 200 << QByteArray(R"([{"factory": {}}])") << false << int(Ota::OtaFactory)
                                     << bad_json;
    // Well-formed JSON with a known key, padded until it is more than 4096 bytes over the cap, so
    // a plain syntax error cannot be the cause of the toast.
    QByteArray huge = "{\"factory\": {}, \"pad\": \"";
    huge.append(QByteArray(int(UpgradeConfirmation::max_reply_bytes) + 4096, 'x'));
    huge.append("\"}");
    QTest::addRow("oversized") << 200 << huge << false << int(Ota::OtaFactory) << bad_json;
}

void TestUpgradeConfirmation::failures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, stop_server);
    QFETCH(int, kind);
    QFETCH(QString, toast);

    // The answer is set before the start, and the server is stopped only afterwards; the dialog
    // already has its address from init().
    server->set_answer(status, body);
    if (stop_server)
        server->stop();
    QSignalSpy comm_spy(dialog.get(), &UpgradeConfirmation::comm_upgrade);
    QVERIFY(run({QStringLiteral("0.3.1.0")}, {QStringLiteral("0.2.3.0")}, kind, QStringLiteral("0.3.1.0"),
                QStringLiteral("0.2.3.0")));
    QCOMPARE(toast_texts(*notify), QStringList{toast});
    QVERIFY(!dialog->isVisible());
    // Waits a little longer, so that a dialog or a second toast arriving after the first one is
    // caught by the checks that follow.
    QVERIFY(wait_past(50));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(toast_texts(*notify).size(), 1);
    QCOMPARE(comm_spy.count(), 0);
}

void TestUpgradeConfirmation::hostile_answers_held_to_the_cap_data()
{
    QTest::addColumn<bool>("endless");
    QTest::addRow("gzip answer inflating to 256 MiB") << false;
    QTest::addRow("body without end") << true;
}

// The version file is a few hundred bytes: whatever the server sends, the
// dialog holds no more than its cap, and stops the transfer there.
void TestUpgradeConfirmation::hostile_answers_held_to_the_cap()
{
    QFETCH(bool, endless);
    if (endless) {
        server->set_endless_answer();
    } else {
        // Built once and kept, and created before the memory baseline is read, so its own cost
        // does not count against the dialog.
        static const QByteArray bomb = gzip_of_zeros(qint64(256) << 20);
        // The compressed bytes must fit under the cap; otherwise the transfer could be stopped by
        // its size on the wire, and the inflated size would go untested.
        QVERIFY(bomb.size() > 0 && bomb.size() < UpgradeConfirmation::max_reply_bytes);
        server->set_gzip_answer(bomb);
    }
    dialog->reply_timeout_ms = 30000; // the cap, not the time-out, must end it
    // After a reset the kernel's high-water mark covers only what follows. Where the reset fails,
    // an older peak could hide the result, so the current size is read instead.
    bool const peak_reset = reset_peak_memory();
    const qint64 before_kib = process_memory_kib("VmRSS:");
    // Calls start() directly instead of run(), because the pause has to come before the event loop
    // runs again.
    dialog->start({QStringLiteral("0.3.1.0")}, {QStringLiteral("0.2.3.0")}, Ota::OtaFactory, QString(), QString());
    // The GUI thread busy for a moment, as the whole tool's often is: the
    // network layer must not read ahead meanwhile.
    QThread::msleep(500);
    // Waits for a toast alone; a visible dialog would not end this wait, and the checks below rule
    // it out.
    QVERIFY(QTest::qWaitFor([this] { return notify->shownToasts().size() + notify->queueLength() > 0; }, 5000));
    QCOMPARE(toast_texts(*notify), QStringList{QStringLiteral("警告|json解析失败")});
    QVERIFY(!dialog->isVisible());
    const qint64 peak_kib = process_memory_kib(peak_reset ? "VmHWM:" : "VmRSS:");
    qInfo("resident memory: %lld kB before, %lld kB at the peak", before_kib, peak_kib);
    // 48 MiB leaves room for the cap and for buffers, but far less than the 256 MiB the gzip body
    // would inflate to.
    QVERIFY2(peak_kib - before_kib < 48 * 1024,
             qPrintable(QStringLiteral("%1 kB at the peak, %2 kB before").arg(peak_kib).arg(before_kib)));
    if (endless) {
        // The connection was dropped near the cap: the server stops sending.
        QTRY_VERIFY_WITH_TIMEOUT(server->endless_ended, 5000);
        // Read after the end flag is set, so the count no longer grows.
        const qint64 sent = server->endless_sent;
        // The cap plus what the socket buffers hold, not what the loopback
        // can carry in the time the cap takes to be noticed.
        qInfo("endless body: %lld bytes sent before the dialog hung up", sent);
        // 32 MiB is 512 chunks of 64 KiB, against 16384 chunks if the server had run to its own
        // limit.
        QVERIFY2(sent < 32 * 1024 * 1024, qPrintable(QString::number(sent)));
    }
}

// A version has to be made of digits and dots, with a digit group on each side of every dot. The
// custom kind is refused only when neither version passes.
void TestUpgradeConfirmation::custom_versions_refused_data()
{
    // clang-format off
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("custom_comm");
    QTest::addColumn<QString>("custom_drv");
    QTest::addColumn<bool>("refused");
    // When shown: which confirm button may be pressed. Only the confirmed
    // version is sent, so one good custom version is enough for its own
    // firmware, and the other firmware's button stays off.
    QTest::addColumn<bool>("comm_enabled");
    QTest::addColumn<bool>("drv_enabled");

    QTest::addRow("custom, both empty") << int(Ota::OtaCustom) << "" << "" << true << false << false;
    // Text was typed in both fields, yet the result is the same as for two empty ones.
    QTest::addRow("custom, both malformed") << int(Ota::OtaCustom) << "v0.2.17.3" << "0.2.6.0/../../x" << true << false
                                            << false;
    QTest::addRow("custom, comm empty: driver alone") << int(Ota::OtaCustom) << "" << "0.2.6.0" << false << false
                                                      << true;
    QTest::addRow("custom, driver empty: comm alone") << int(Ota::OtaCustom) << "0.2.17.3" << "" << false << true
                                                      << false;
    QTest::addRow("custom, letters") << int(Ota::OtaCustom) << "v0.2.17.3" << "0.2.6.0" << false << false << true;
    // A bare number is not taken as a version, so 17 leaves only the communication button on.
    QTest::addRow("custom, no dots") << int(Ota::OtaCustom) << "0.2.17.3" << "17" << false << true << false;
    QTest::addRow("custom, empty part") << int(Ota::OtaCustom) << "0..17.3" << "0.2.6.0" << false << false << true;
    QTest::addRow("custom, trailing dot") << int(Ota::OtaCustom) << "0.2.17." << "0.2.6.0" << false << false << true;
    QTest::addRow("custom, spaces") << int(Ota::OtaCustom) << " 0.2.17.3" << "0.2.6.0" << false << false << true;
    // The text begins with a good version, so a check of the start alone would accept it. The
    // slashes here and the question mark in the next row have a meaning of their own in a URL.
    QTest::addRow("custom, path") << int(Ota::OtaCustom) << "0.2.17.3" << "0.2.6.0/../../x" << false << true << false;
    QTest::addRow("custom, query") << int(Ota::OtaCustom) << "0.2.17.3?x=1" << "0.2.6.0" << false << false << true;
    QTest::addRow("single, empty") << int(Ota::OtaSingleCustom) << "" << "" << true << false << false;
    // This kind is judged by the driver field alone: a good communication version does not save
    // it.
    QTest::addRow("single, malformed") << int(Ota::OtaSingleCustom) << "1.0.0.1" << "1.0.0.x" << true << false << false;
    QTest::addRow("custom, good") << int(Ota::OtaCustom) << "0.2.17.3" << "0.2.6.0" << false << true << true;
    // The reverse case: with the driver field good, the empty communication field is ignored and
    // both buttons are on.
    QTest::addRow("single, good, comm ignored") << int(Ota::OtaSingleCustom) << "" << "1.0.0.1" << false << true
                                                << true;
    // Kinds that take their versions from the file do not look at the typed ones, not even at
    // plain junk.
    QTest::addRow("factory ignores customs") << int(Ota::OtaFactory) << "" << "junk" << false << true << true;
    // clang-format on
}

void TestUpgradeConfirmation::custom_versions_refused()
{
    QFETCH(int, kind);
    QFETCH(QString, custom_comm);
    QFETCH(QString, custom_drv);
    QFETCH(bool, refused);
    QFETCH(bool, comm_enabled);
    QFETCH(bool, drv_enabled);

    QVERIFY(run({QStringLiteral("3.0.1.0")}, {QStringLiteral("3.0.1.0")}, kind, custom_comm, custom_drv));
    if (refused) {
        QCOMPARE(toast_texts(*notify), QStringList{QStringLiteral("警告|自定义版本号无效")});
        QVERIFY(!dialog->isVisible());
        // No reply object means that the refusal came before any request was made; the wait and
        // the request list below confirm it from the server's side.
        QVERIFY(dialog->reply == nullptr);
        QVERIFY(wait_past(50));
        QVERIFY(server->requests().isEmpty());
        QVERIFY(!dialog->isVisible());
    } else {
        QVERIFY(toast_texts(*notify).isEmpty());
        QVERIFY(dialog->isVisible());
        // The file is fetched once even where only one typed version is good.
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(dialog->ui->pushButton_upgrade_comm->isEnabled(), comm_enabled);
        QCOMPARE(dialog->ui->pushButton_upgrade_drv->isEnabled(), drv_enabled);
    }
}

// Runs without the seam that init() installs, so the address comes from the application's setting,
// first empty and then filled in.
void TestUpgradeConfirmation::no_server_configured()
{
    // The product's default: the settings window's cloud server, empty.
    dialog->cloud_server_seam = nullptr;
    // The setting is static and shared by the whole process, so it is kept here and put back at
    // the end.
    const QString saved = AppSettings::cloud_server;
    AppSettings::cloud_server.clear();
    QVERIFY(run({QStringLiteral("0.3.1.0")}, {QStringLiteral("0.2.3.0")}, Ota::OtaFactory, QString(), QString()));
    QCOMPARE(toast_texts(*notify), QStringList{QStringLiteral("警告|未配置文件服务器")});
    // An empty address is reported at once: no request is started, and the toast differs from the
    // one for a server that does not answer.
    QVERIFY(dialog->reply == nullptr);
    QVERIFY(wait_past(50));
    QVERIFY(!dialog->isVisible());
    QVERIFY(server->requests().isEmpty());

    // With the setting, the dialog fetches from that server's root.
    AppSettings::cloud_server = server->address();
    // The same dialog works as soon as the setting is filled, so the address is read at each start
    // and the earlier failure leaves nothing behind.
    QVERIFY(run({QStringLiteral("0.3.1.0")}, {QStringLiteral("0.2.3.0")}, Ota::OtaTest, QString(), QString()));
    QVERIFY(dialog->isVisible());
    QCOMPARE(server->requests(), QStringList{QStringLiteral("/ota_config.json")});
    AppSettings::cloud_server = saved;
}

// An answer to a request that was replaced or dropped must change neither the dialog nor the
// toasts, even when it arrives late.
void TestUpgradeConfirmation::second_start_aborts_the_first()
{
    server->hang_next(1);
    dialog->start({QStringLiteral("0.3.1.0")}, {QStringLiteral("0.2.3.0")}, Ota::OtaFactory, QString(), QString());
    // Waits until the first request has reached the server and used up the hold; otherwise the
    // second request might be held in its place.
    QVERIFY(QTest::qWaitFor([this] { return server->requests().size() == 1; }, 5000));
    QVERIFY(dialog->reply != nullptr);
    QVERIFY(!dialog->reply->isFinished());
    // The user presses another button before the first answer came.
    QVERIFY(run({QStringLiteral("0.3.1.0")}, {QStringLiteral("0.2.3.0")}, Ota::OtaDevel, QString(), QString()));
    // Aborting the first request ends it with an error inside the program, and this must not reach
    // the user as a no-network toast.
    QVERIFY(toast_texts(*notify).isEmpty());
    QCOMPARE(shown_content(*dialog), int(Content::ContentConfirm));
    QCOMPARE(dialog->ui->label_comm_Version->text(), QStringLiteral("0.3.2.0"));
    // The first request, answered late, changes nothing: judged once the
    // answer went out and a control timer past it fired.
    server->release();
    // The second request was answered first, so the count reaches 2 once the released first one is
    // through.
    QTRY_COMPARE_WITH_TIMEOUT(server->answered.load(), 2, 5000);
    QVERIFY(wait_past(200));
    QVERIFY(toast_texts(*notify).isEmpty());
    QCOMPARE(dialog->ui->label_comm_Version->text(), QStringLiteral("0.3.2.0"));
    QCOMPARE(dialog->ota_type, Ota::OtaDevel);

    // A refused start also drops the pending request.
    dialog->hide();
    // Holds a third request, so that there is a pending one for the refused start to drop.
    server->hang_next(1);
    dialog->start({QStringLiteral("0.3.1.0")}, {QStringLiteral("0.2.3.0")}, Ota::OtaTest, QString(), QString());
    // Three requests by now: factory, development and this one, which must have arrived before the
    // next start.
    QVERIFY(QTest::qWaitFor([this] { return server->requests().size() == 3; }, 5000));
    // Both typed versions are empty, so this start is refused without a request of its own and the
    // server's count stays at three.
    QVERIFY(run({}, {}, Ota::OtaCustom, QString(), QString()));
    QCOMPARE(toast_texts(*notify), QStringList{QStringLiteral("警告|自定义版本号无效")});
    QVERIFY(dialog->reply == nullptr);
    server->release();
    QTRY_COMPARE_WITH_TIMEOUT(server->answered.load(), 3, 5000);
    QVERIFY(wait_past(200));
    QVERIFY(!dialog->isVisible());
    // Still the one toast about the typed versions: the dropped request adds none.
    QCOMPARE(toast_texts(*notify).size(), 1);
}

void TestUpgradeConfirmation::silent_server_ends_as_no_network()
{
    // Control: the same dialog answered at once.
    QElapsedTimer clock;
    // Times a normal start first, so the limit below can allow for a slow machine.
    clock.start();
    QVERIFY(run({}, {}, Ota::OtaFactory, QString(), QString()));
    const qint64 answered_ms = clock.elapsed();
    QVERIFY(dialog->isVisible());
    dialog->hide();

    // Set after the control run, which therefore used the dialog's default.
    dialog->reply_timeout_ms = 300;
    server->hang_next(1);
    clock.restart();
    QVERIFY(run({}, {}, Ota::OtaFactory, QString(), QString()));
    const qint64 silent_ms = clock.elapsed();
    QCOMPARE(toast_texts(*notify), QStringList{QStringLiteral("警告|无网络,无法升级")});
    QVERIFY(!dialog->isVisible());
    // The lower bound shows that the time-out ended the wait and not an early failure. If the
    // control took 40 ms, the upper bound is 2340 ms.
    QVERIFY2(silent_ms >= 300 && silent_ms < 300 + 2000 + answered_ms,
             qPrintable(QStringLiteral("%1 ms (control %2 ms)").arg(silent_ms).arg(answered_ms)));
    // Lets the held handler finish, so that it is not left waiting when the server is taken down.
    server->release();
}

void TestUpgradeConfirmation::screenshots()
{
    // Without the variable the function skips, so normal runs write no files.
    const QString out = qEnvironmentVariable("ORX_SCREENSHOT_DIR");
    if (out.isEmpty())
        QSKIP("ORX_SCREENSHOT_DIR not set (tests/screenshots.sh sets it under Xvfb)");
    QVERIFY(QDir().mkpath(out));
    // Registered before the dialogs are built, so that the pictures show the application's own
    // resources.
    init_shell_resources();

    // One picture to take: the middle part of its file name, the kind of upgrade, and the current
    // versions that lead to the wanted content.
    struct Shot
    {
        char const* file;
        int kind;
        QVector<QString> comm, drv;
    };
    QList<Shot> const shots{
        {"confirm", Ota::OtaCustom, {QStringLiteral("0.2.15.5")}, {QStringLiteral("0.1.9.9")}},
        {"cloud_only", Ota::OtaFactory, {QStringLiteral("0.2.15.4")}, {QStringLiteral("0.1.9.9")}},
        {"versions_differ",
         Ota::OtaCustom,
         {QStringLiteral("0.2.15.5"), QStringLiteral("0.3.1.0")},
         {QStringLiteral("0.1.9.9"), QStringLiteral("0.2.3.0")}},
        {"single_firmware", Ota::OtaSingleCustom, {QStringLiteral("3.0.1.0")}, {QStringLiteral("3.0.1.0")}},
        // Only a driver version typed: only the driver can be confirmed.
        {"driver_only", Ota::OtaCustom, {QStringLiteral("0.3.1.0")}, {QStringLiteral("0.2.3.0")}},
    };
    // The first pass takes the Chinese source texts, the second the English ones, giving ten
    // pictures from five shots.
    for (int english = 0; english < 2; ++english) {
        QTranslator translator;
        if (english) {
            QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        for (Shot const& shot : shots) {
            // A new dialog for each picture, built after the translator is in place, so no earlier
            // content or language carries over.
            UpgradeConfirmation d(english ? QStringLiteral("Information") : QStringLiteral("信息"), nullptr);
            d.notify_manager = notify.get();
            const QString address = server->address();
            d.cloud_server_seam = [address] { return address; };
            bool const single = shot.kind == Ota::OtaSingleCustom;
            bool const driver_only = QLatin1String(shot.file) == QLatin1String("driver_only");
            d.start(shot.comm, shot.drv, static_cast<Ota>(shot.kind),
                    single        ? QStringLiteral("1.0.0.1")
                    : driver_only ? QString()
                                  : QStringLiteral("0.2.16.0"),
                    single ? QStringLiteral("1.0.0.1") : QStringLiteral("0.2.0.0"));
            // Waits for the dialog alone, so a start that ends in a toast fails here instead of
            // saving a picture of nothing.
            QVERIFY(QTest::qWaitFor([&d] { return d.isVisible(); }, 5000));
            // Visible is not yet drawn: the window must be exposed before it is grabbed.
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            // Gives names such as upgrade_confirm_zh.png. The two-argument arg() fills both places
            // in one step.
            const QString file = QStringLiteral("upgrade_%1_%2.png")
                                     .arg(QLatin1String(shot.file),
                                          english ? QStringLiteral("en") : QStringLiteral("zh"));
            QVERIFY(d.grab().save(QDir(out).filePath(file)));
        }
        if (english)
            QCoreApplication::removeTranslator(&translator);
    }
}

// Supplies main() with a QApplication and runs the private slots in the order of their
// declaration.
QTEST_MAIN(TestUpgradeConfirmation)
#include "tst_upgrade_confirmation.moc"
