// The series page: its layouts and check-box groups, the batch commands per
// generation, version verification, the upgrade rows' order and snapshot,
// and the device-data export; then the same against simulated actuators
// (loopback 127.0.72.x, and once more inside the namespace test bed on the
// product's own subnet) with a layout whose boxes name those actuators.
#include "upgrade/upgrade_confirmation.h"
#include "control_timer.h"
#include "http_stand_in.h"
#include "link/http_thread.h"
#include "lateness_probe.h"
#include "selection_rig.h"
#include "netns_testbed.h"
#include "protocol/actuator_protocol.h"
#include "series/robot_check.h"
#include "series/series_page.h"
#include "series_fixture.h"
#include "upgrade_settle.h"
#include "small_disk.h"
#include "wire_tap.h"
#include "series/wrapping_row_layout.h"
#include "protocol/settings_flags.h"
#include "settings/app_settings.h"
#include "widgets/kit_resources.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"
#include "ui_series_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <sys/types.h>

namespace {
// Reads how many receivers a box's clicked signal has. `receivers` is
// protected: a pointer to it, taken inside a subclass, may be called on any
// QObject (casting the box to a subclass it is not would be undefined).
struct ReceiverCount : QObject
{
    // The number is that of connections, not of distinct receivers: the same slot connected twice
    // counts as 2. That is what lets handlers_connected_once find a handler connected again by a
    // tab switch. SIGNAL matches by its text, so the signature has to stay written exactly as
    // QCheckBox declares it.
    static int clicked(QCheckBox const* box) { return (box->*(&ReceiverCount::receivers))(SIGNAL(clicked(bool))); }
};

// Turns one request into one line of text, so that a test compares whole lists of requests at
// once. The address and the request's name come first, then the fields of `d` that are not zero,
// in a fixed order, then the hold-back mark. A velocity request of 12.5 ends in "|vel=12.5".
QString record(QString const& ip, QString const& name, ActuatorProtocol::ActuatorTxData const* d, bool held)
{
    // The address is the first section up to the bar; settle_upgrades cuts it off there again to
    // group the lines, so nothing may be put in front of it.
    QString s = ip + QLatin1Char('|') + name;
    // A request sent without data passes nullptr and gives only address and name. One sent with
    // data whose fields are all zero looks the same, so the two cannot be told apart in an
    // expected list.
    if (d != nullptr) {
        if (d->control_word != 0)
            s += QStringLiteral("|cw=%1").arg(d->control_word);
        // The word is written in hexadecimal without padding: 0xf002 gives "|rw=0xf002", while
        // control_word above is written in decimal, 15 giving "|cw=15".
        if (d->rmaio_ctrl_word != 0)
            s += QStringLiteral("|rw=0x%1").arg(d->rmaio_ctrl_word, 0, 16);
        if (d->mode_of_operation != 0)
            s += QStringLiteral("|mode=%1").arg(d->mode_of_operation);
        if (d->rmaio_ctrl_mode != 0)
            s += QStringLiteral("|rmode=%1").arg(d->rmaio_ctrl_mode);
        // A velocity of 0 leaves no mark. A set-point that stops a joint therefore shows as the
        // bare request name, as the "stops" rows of batch_commands_data expect. Other values print
        // with six significant digits at most, so -3e38 held in a float reads "-3e+38".
        if (d->velocity != 0.0f)
            s += QStringLiteral("|vel=%1").arg(double(d->velocity));
        if (!d->ota_version.isEmpty())
            s += QStringLiteral("|ota=") + d->ota_version;
    }
    // Last on the line: it tells the state of the entry's thread at the moment of sending, not a
    // part of the request.
    if (held)
        s += QStringLiteral("|held");
    return s;
}

// The series page over the registry, with its toasts; what it sends is
// recorded with whether the entry's thread was waiting then.
struct Fixture : SeriesRegistry
{
    // The page is built over the base class's registry and clock, which exist before the members
    // here. The clock is started only in the body, after the page has been built, as
    // SeriesRegistry asks of its users.
    Fixture()
        : page(registry, clock, nullptr)
    {
        clock.start();
        page.notify_manager = &notes;
        notes.setMaxCount(200);
        notes.setAnimateTime(0);
    }
    // A destructor's body runs before its members go, so the registry lets go of its entries while
    // the page, the toasts and the recorded list are still there. The base class clears too, but
    // only after those members are gone, and by then it finds no entries left.
    ~Fixture() override { registry.clear_dev_item(); }

    // A registry entry, with an (unstarted) actuator thread when asked.
    DevItemManager* add(QString const& ip, int generation, bool thread, QString const& fw = QStringLiteral("fw"),
                        QString const& drv = QStringLiteral("drv"))
    {
        // Makes the entry and records what is sent through its two signals. The threads are never
        // started, so no request leaves the entry and no reply comes unless a test emits one. The
        // entry's thread is looked at on each request, not here, so the hold-back mark follows its
        // state at that time.
        DevItemManager* entry = add_entry(ip, generation, thread, fw, drv);
        QObject::connect(entry, &DevItemManager::tx_signal, &page, [this, entry](QString const& name) {
            sent << record(entry->ip_str, name, nullptr, entry->thread != nullptr && !entry->thread->is_wait_out());
        });
        // The second signal carries data, and its fields go into the line. Both connections have
        // the page as context object, so they end with the page, before `sent`'s owner is gone.
        QObject::connect(entry, &DevItemManager::tx_data_signal, &page,
                         [this, entry](QString const& name, ActuatorProtocol::ActuatorTxData const& d) {
                             sent << record(entry->ip_str, name, &d,
                                            entry->thread != nullptr && !entry->thread->is_wait_out());
                         });
        return entry;
    }

    // Gives nullptr for a name the page does not have. The tests use the result at once, so a
    // check box renamed in the form shows up as a crash in the test that names it.
    QCheckBox* box(QString const& name) { return page.findChild<QCheckBox*>(name); }

    // One text per toast, the title and the body joined by a slash: a warning reads "警告/..." in
    // the expected lists, and a toast without a title begins with the slash, as in "/开始导出".
    QStringList toasts() const { return toast_texts(notes, QLatin1Char('/')); }

    // The words sent once every upgrade's request has gone (the joints
    // answering at rest meanwhile), grouped by actuator in the order each
    // was first told, a repeated word once.
    QStringList settle_upgrades()
    {
        // This has to come before the list is read: until the joints have answered at rest the
        // upgrade requests are not yet among the lines sent. The words repeated meanwhile are
        // folded together below, since how often they were sent depends on timing.
        answer_at_rest_until_upgrades_go(registry);
        // Two structures are needed because QMap sorts by key: `by_ip` collects the lines of each
        // actuator, `order` keeps the sequence in which the actuators were first told. With lines
        // A off, B off, A off, A ota the result is A off, A ota, B off.
        QStringList order;
        QMap<QString, QStringList> by_ip;
        for (QString const& line : sent) {
            QString const ip = line.section(QLatin1Char('|'), 0, 0);
            if (!order.contains(ip))
                order << ip;
            QStringList& words = by_ip[ip];
            // A line is compared only with the last one kept for the same actuator. Lines of other
            // actuators in between do not matter, and a word that comes back after a different one
            // is kept, so a wrong sequence for one joint still shows.
            if (words.isEmpty() || words.last() != line)
                words << line;
        }
        QStringList grouped;
        for (QString const& ip : order)
            grouped << by_ip.value(ip);
        return grouped;
    }

    // The page points to `notes`, so `notes` is declared first: members are destroyed in reverse
    // order, and the toasts outlive the page that shows them.
    NotifyManager notes;
    SeriesPage page;
    QStringList sent;
};

// A control that would like 100 x 20 and makes do with 60 wide.
struct Slab : QWidget
{
    explicit Slab(QWidget* parent)
        : QWidget(parent)
    {
        // The layout under test reads both figures: 100 as the width wanted and 60 as the least it
        // may give. The rows of wrapping_row_data are computed from these two, so a change here
        // moves every width there.
        setMinimumWidth(60);
    }
    QSize sizeHint() const override { return {100, 20}; }
};

// The captions of a group in the group's own order. The last one belongs to the group box itself,
// not to an address, and the caller takes it off.
QStringList texts(std::vector<QCheckBox*> const& group)
{
    QStringList out;
    for (QCheckBox* b : group)
        out << b->text();
    return out;
}

// Spells out the last octets on the product's subnet, joined by commas: "93 94" gives two full
// addresses with one comma between them. Extra spaces give no empty entries.
QString octets(QString const& list)
{
    QStringList out;
    for (QString const& o : list.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out << QStringLiteral("192.168.137.") + o;
    return out.join(QLatin1Char(','));
}

// Reads an exported file back as text. It takes the locale's codec, or UTF-8 where that codec
// cannot hold the Chinese characters tried here, so the comparison works on text and not on bytes.
// A file that cannot be opened gives a marker instead of an empty text, which an empty export
// could not be told from.
QString read_export(QString const& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    const QByteArray bytes = f.readAll();
    QTextCodec* codec = QTextCodec::codecForLocale();
    if (!codec->canEncode(QStringLiteral("执行器")))
        codec = QTextCodec::codecForName("UTF-8");
    return codec->toUnicode(bytes);
}

// Twenty columns. The commas inside the brackets of the last three titles are full-width
// characters, so splitting the line at the ASCII comma still gives twenty cells. The line ends
// with a newline, and an export of an empty registry consists of exactly this text.
const QString header_zh = QStringLiteral(
    "IP,执行器SN,减速机SN,PCBA SN,通讯版本,驱动版本,执行器配置,执行器子版本,执行器方向,相序,减速比,电机型号,"
    "驱动板型号,通讯板型号,电流限幅,电机最大速度,电机最大加速度,配置参数(0:关闭，1开启）,pid参数(0:关闭，1开启）,"
    "双编功能(0:关闭，1开启）\n");
// The same twenty columns in the same order under the English translation, again with full-width
// commas inside the brackets.
const QString header_en = QStringLiteral(
    "IP,actuator SN,gearbox SN,PCBA SN,Communication version,Driver version,ctrl param,Sub-version,A direction,"
    "M direction,reduction ratio,M type,Driver PCB,Comm PCB,Max current,Max speed,Max acceleration,"
    "ctrl parameters(0: Off， 1: On),pid parameters(0: Off， 1: On),dual encoding(0: Off， 1: On)\n");
} // namespace

// Up to self_check_opens the tests work on a Fixture, whose threads never run: they read the
// requests at the entry and give the replies by hand. The later ones run the simulator as a
// process of its own and go through the transport. Qt Test runs the private slots in the order
// declared, a slot ending in _data feeding the one of that name.
class TestSeriesConnection : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test and each data row, failed ones included. The export tests
    // change into a temporary folder that is removed when they return, and without this the next
    // test would start in a folder that no longer exists.
    void cleanup() { QDir::setCurrent(QCoreApplication::applicationDirPath()); }

    void initTestCase()
    {
        // Runs once before the first test, and a failure here stops all the others. What it sets
        // is shared by them: the resources, the actuator catalogue, the version list and the fast
        // channel's flag.
        init_shell_resources();
        QFile catalogue(QStringLiteral(ORX_TEST_DATA_DIR "/catalog_orx_ctrl_param.json"));
        QVERIFY(catalogue.open(QIODevice::ReadOnly));
        QVERIFY(ActuatorProtocol::datafile_init(catalogue.readAll()));
        AppSettings::orx_version_json = QJsonArray{QJsonObject{{"comm_version", "0.3.0.6"}, {"drv_version", "1.1"}},
                                                   QJsonObject{{"comm_version", "0.3.0.7"}, {"drv_version", "1.2"}}};
        // Off is the state the tests start from. The two that turn it on turn it off again
        // themselves, because a flag left on would add the hold-back to requests of later tests.
        SettingsFlags::open_fast = false;
    }

    void layout_groups_data()
    {
        // `tab` picks the robot, `people` the humanoid's variant. `groups` lists the groups in the
        // order the page keeps them, which is also the order in which commands go out, so an
        // exchange of two groups fails the row too.
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("people");
        QTest::addColumn<QStringList>("groups"); // group box name : addresses
        QTest::addRow("humanoid p1") << 0 << 0
                                     << QStringList{"head_p1:" + octets("93 94 95"),
                                                    "lefthand_p1:" + octets("10 11 12 13 14 15 16 17"),
                                                    "righthand_p1:" + octets("30 31 32 33 34 35 36 37"),
                                                    "waist_p1:" + octets("90 91 92"),
                                                    "leftleg_p1:" + octets("70 71 72 73 74 75"),
                                                    "rightleg_p1:" + octets("50 51 52 53 54 55")};
        // The second humanoid variant has fewer addresses than the first: its head lacks 94, each
        // arm ends one earlier, and its waist has 90 alone.
        QTest::addRow("humanoid p2") << 0 << 1
                                     << QStringList{"head_p2:" + octets("93 95"),
                                                    "lefthand_p2:" + octets("10 11 12 13 14 15 16"),
                                                    "righthand_p2:" + octets("30 31 32 33 34 35 36"),
                                                    "waist_p2:" + octets("90"),
                                                    "leftleg_p2:" + octets("70 71 72 73 74 75"),
                                                    "rightleg_p2:" + octets("50 51 52 53 54 55")};
        QTest::addRow("dog") << 1 << 0
                             << QStringList{"lf_leg:" + octets("51 52 53"), "rf_leg:" + octets("71 72 73"),
                                            "lh_leg:" + octets("61 62 63"), "rh_leg:" + octets("81 82 83")};
        // This layout lists some actuators more than once: 94 twice in the head, and the octets 75
        // to 70 in three of the four legs. one_command_per_actuator relies on these repeats, so
        // they are to be kept when the layout is edited.
        QTest::addRow("centaur") << 2 << 0
                                 << QStringList{"head_centaur:" + octets("94 94 93"),
                                                "lefthand_centaur:" + octets("14 13 12 11 10 16 15 17"),
                                                "righthand_centaur:" + octets("35 34 33 32 31 30 36 37"),
                                                "waist_centaur:" + octets("92 91 90"),
                                                "lf_leg_centaur:" + octets("75 74 73 72 71 70"),
                                                "rf_leg_centaur:" + octets("54 53 52 51 101 50"),
                                                "lh_leg_centaur:" + octets("75 74 73 72 71 70"),
                                                "rh_leg_centaur:" + octets("75 74 73 72 71 70")};
    }

    void layout_groups()
    {
        QFETCH(int, tab);
        QFETCH(int, people);
        QFETCH(QStringList, groups);
        Fixture f;
        // Setting the two tabs is all that is done here: the page itself must rebuild its groups
        // from the change of index. Index 0 is where it starts, so the first row checks the groups
        // it built on construction.
        f.page.ui->robot_tabs->setCurrentIndex(tab);
        f.page.ui->tabWidget_people->setCurrentIndex(people);
        QCOMPARE(f.page.layout_index, tab);
        QStringList got;
        for (auto const& group : f.page.checkbox_groups) {
            // A group holds its address boxes first and its group box last. The last caption is
            // dropped because it is no address, and the group is named after that last box: mid(9)
            // takes off the nine characters of "checkBox_", so "checkBox_head_p1" becomes
            // "head_p1".
            QStringList addresses = texts(group);
            addresses.removeLast();
            got << group.back()->objectName().mid(9) + QLatin1Char(':') + addresses.join(QLatin1Char(','));
        }
        QCOMPARE(got, groups);
    }

    void start_state()
    {
        // The state before any click: first robot, first variant, its six groups, and the
        // drop-downs shown instead of the typed versions. isVisibleTo is asked because the page is
        // never shown here, and isVisible would be false for every child.
        Fixture f;
        QCOMPARE(f.page.ui->robot_tabs->currentIndex(), 0);
        QCOMPARE(f.page.ui->tabWidget_people->currentIndex(), 0);
        QCOMPARE(f.page.checkbox_groups.size(), size_t(6));
        QVERIFY(f.page.ui->comm_combobox_edit->isVisibleTo(&f.page));
        QVERIFY(!f.page.ui->comm_custom_edit->isVisibleTo(&f.page));
        // Three rows are the empty one and the two pairs that initTestCase puts into the version
        // list, the second pair being at index 2.
        QCOMPARE(f.page.ui->comm_combobox_edit->count(), 3);
        QCOMPARE(f.page.ui->drv_combobox_edit->itemText(2), QStringLiteral("1.2"));
        // Without this attribute the page does not count as a window whose closing ends the
        // application.
        QVERIFY(!f.page.testAttribute(Qt::WA_QuitOnClose));
    }

    void regrid_data()
    {
        // The points are not pixels: x is the row and y the column in the grid. Boxes fill the
        // grid row by row, so box n stands at row (n-1)/columns and column (n-1)%columns. Box 6
        // with four columns is at row 1, column 1, and with two columns at row 2, column 1. A row
        // of -1 means that the place is not checked.
        QTest::addColumn<int>("width");
        QTest::addColumn<QPoint>("waist");    // row, column of checkBox_waist_p2_3
        QTest::addColumn<QPoint>("lefthand"); // of checkBox_lefthand_p2_6
        // Eight columns only where eight addresses fit whole: not on the
        // 1166 px a page gets docked on a 1366 px laptop screen.
        QTest::addRow("1600 px, 8 columns") << 1600 << QPoint(0, 2) << QPoint(0, 5);
        // As many as fit whole.
        QTest::addRow("1166 px") << 1166 << QPoint(0, 2) << QPoint(-1, -1);
        QTest::addRow("800 px, 4 columns") << 800 << QPoint(0, 2) << QPoint(1, 1);
        QTest::addRow("500 px, 2 columns") << 500 << QPoint(1, 0) << QPoint(2, 1);
    }

    void regrid()
    {
        // Shows the page at a given width and checks two things: where two boxes have landed in
        // their grids, and that no address is cut. The second covers the width whose exact number
        // of columns the data leaves open.
        QFETCH(int, width);
        QFETCH(QPoint, waist);
        QFETCH(QPoint, lefthand);
        Fixture f;
        f.page.ui->tabWidget_people->setCurrentIndex(1);
        f.page.resize(width, 753);
        f.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.page));
        // Looks the box up in the grid that bears its group's name, and returns its row as x and
        // its column as y, in the form the data table uses. The two spans are fetched only because
        // the call demands them.
        auto where = [&](QString const& group, int n) {
            auto* grid = f.page.findChild<QGridLayout*>(QStringLiteral("gridLayout_") + group);
            int row = -1, column = -1, rs = 0, cs = 0;
            grid->getItemPosition(grid->indexOf(f.box(QStringLiteral("checkBox_%1_%2").arg(group).arg(n))), &row,
                                  &column, &rs, &cs);
            return QPoint(row, column);
        };
        // Tried repeatedly because the grid is laid out again through events that come after the
        // page is first exposed.
        QTRY_COMPARE(where(QStringLiteral("waist_p2"), 3), waist);
        if (lefthand.x() >= 0)
            QTRY_COMPARE(where(QStringLiteral("lefthand_p2"), 6), lefthand);
        // Every address of the layout shows whole within the view.
        QScrollArea* area = f.page.ui->scrollArea_p2;
        // Returns the first address box that is not shown whole, or an empty text. Only captions
        // that begin with a digit count, which leaves out group boxes, and the empty caption is
        // sorted out before its first character is read. A box fails when it is narrower than it
        // wants to be or reaches past the left or right edge of the view.
        auto cut = [&]() -> QString {
            for (QCheckBox* box : area->widget()->findChildren<QCheckBox*>()) {
                if (!box->objectName().startsWith(QLatin1String("checkBox_")) || box->text().isEmpty()
                    || !box->text().at(0).isDigit())
                    continue;
                QRect const shown(box->mapTo(area->viewport(), QPoint(0, 0)), box->size());
                if (box->width() < box->sizeHint().width() || shown.left() < 0
                    || shown.right() >= std::min(area->viewport()->width(), area->widget()->width()))
                    return box->objectName() + QLatin1Char(' ') + box->text();
            }
            return QString();
        };
        // Kept outside the macro because the condition is evaluated many times: the message then
        // names the box found by the last attempt.
        QString fault;
        QTRY_VERIFY2((fault = cut()).isEmpty(), qPrintable(fault));
        f.page.close();
    }

    // On a narrow page every upgrade button's caption is either whole or
    // elided with the whole caption as tooltip (down to the two-column grid
    // they have room to be whole), and no control of the button rows is
    // pushed past the page's edge; at the usual width the rows stay one line
    // each.
    void narrow_captions_data()
    {
        // The widths go from the usual one down to the narrowest, in both languages, since a
        // caption's length depends on the language. 1200 px is also the limit from which the test
        // demands that each row be a single line.
        QTest::addColumn<bool>("english");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("whole"); // every upgrade caption shown whole
        QTest::addRow("en 1200 px") << true << 1200 << true;
        QTest::addRow("zh 1200 px") << false << 1200 << true;
        QTest::addRow("en 700 px") << true << 700 << true;
        QTest::addRow("en 650 px") << true << 650 << true;
        QTest::addRow("en 600 px") << true << 600 << true;
        QTest::addRow("zh 650 px") << false << 650 << true;
        QTest::addRow("zh 600 px") << false << 600 << true;
        // The English captions are short enough to stay whole down to the
        // narrowest page whose rows still fit.
        QTest::addRow("en 460 px") << true << 460 << true;
    }

    void narrow_captions()
    {
        // The steps depend on each other: the translator goes in before the page is built, so that
        // the captions are made in that language, and the page is exposed and painted before
        // widths and tooltips are read.
        QFETCH(bool, english);
        QFETCH(int, width);
        QFETCH(bool, whole);
        QTranslator translator;
        if (english) {
            QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        // Runs at each way out, a failed check included, so English does not leak into the tests
        // after this one. For the Chinese rows nothing was installed and the removal has no
        // effect.
        auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        Fixture f;
        Ui_Connect const& ui = *f.page.ui;
        f.page.resize(width, 700);
        f.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.page));
        f.page.grab(); // paints every button, which settles its tooltip

        // The five buttons of the communication row and the five of the driver row. A button added
        // to one of these rows has to be added here to be checked.
        QPushButton* const upgrade[] = {ui.comm_factory_btn, ui.comm_test_btn,   ui.comm_devel_btn, ui.comm_cloud_btn,
                                        ui.comm_custom_btn,  ui.drv_factory_btn, ui.drv_test_btn,   ui.drv_devel_btn,
                                        ui.drv_cloud_btn,    ui.drv_custom_btn};
        int elided = 0;
        for (QPushButton* b : upgrade) {
            // The room a caption needs: its text in the button's own font, the icon, and 4 px. The
            // caption counts as whole if this does not exceed the button's width.
            int const needed = b->fontMetrics().horizontalAdvance(b->text()) + b->iconSize().width() + 4;
            if (whole) {
                QVERIFY2(needed <= b->width(),
                         qPrintable(b->objectName() + QStringLiteral(" cut, ") + QString::number(needed)
                                    + QStringLiteral(" > ") + QString::number(b->width())));
                // A caption that is whole must have no tooltip, so a tooltip left over from an
                // earlier, narrower layout fails the test as well.
                QCOMPARE(b->toolTip(), QString());
            } else if (needed > b->width()) {
                ++elided;
                QVERIFY2(b->toolTip() == b->text(),
                         qPrintable(b->objectName() + QStringLiteral(" clipped, ") + QString::number(needed)
                                    + QStringLiteral(" > ") + QString::number(b->width())));
            } else {
                QCOMPARE(b->toolTip(), QString());
            }
        }
        if (!whole)
            QVERIFY(elided > 0);
        // These three rows hold the controls that compete for the page's width. Only direct
        // children are looked at, and hidden ones are passed over, because the drop-downs and the
        // typed versions take turns in the same row.
        QWidget* const rows[] = {ui.comm_row, ui.drv_row, ui.velocity_row};
        for (QWidget* row : rows) {
            for (QWidget* control : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (!control->isVisibleTo(&f.page))
                    continue;
                // The place is mapped to the page, since a control's own coordinates are relative
                // to its row and would not show that the row itself sticks out. right() is the
                // last pixel inside, so it must be strictly less than the page's width.
                const QRect where(control->mapTo(&f.page, QPoint(0, 0)), control->size());
                QVERIFY2(where.left() >= 0 && where.right() < f.page.width(),
                         qPrintable(control->objectName() + QStringLiteral(" leaves the page")));
            }
        }
        // A second line would make a row taller than 50 and put its controls off the middle. The
        // centre is taken within the row, and one pixel of rounding is allowed around 25.
        if (width >= 1200) {
            // One line per row, every control on the row's middle.
            for (QWidget* row : rows) {
                QCOMPARE(row->height(), 50);
                for (QWidget* control : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                    if (control->isVisibleTo(&f.page))
                        QVERIFY2(qAbs(control->geometry().center().y() - row->height() / 2) <= 1,
                                 qPrintable(control->objectName()));
            }
        }
        f.page.close();
    }

    // A label of 40 and five controls, the second line meant to begin at the
    // fourth control under the first; 10 px apart, no margins.
    void wrapping_row_data()
    {
        // The label takes 40 and each control 10 + 100, so one line needs 40 + 5 * 110 = 590, and
        // 589 wraps. At 340 the first line would need 370, so the third control moves down; three
        // controls need 320, which fits from 0 but not from 50. At 280 those 320 do not fit, so it
        // stays and the controls shrink to 60: the second line ends at 50 + 60 + 10 + 60 = 180.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("lines"); // line of each of the five controls
        QTest::addColumn<int>("second_x");  // where the second line begins
        QTest::addRow("one line at its preferred width") << 590 << "00000" << -1;
        QTest::addRow("second line under the first control") << 589 << "00011" << 50;
        QTest::addRow("a control moves down when the first line is short") << 340 << "00111" << 0;
        QTest::addRow("no control moves that the second line cannot hold") << 280 << "00011" << 50;
        QTest::addRow("second line at the edge when short of room") << 250 << "00011" << 0;
    }

    void wrapping_row()
    {
        // The layout is given its rectangle directly, without a window or an event loop, so the
        // positions are there as soon as setGeometry returns and do not depend on a style or a
        // font.
        QFETCH(int, width);
        QFETCH(QString, lines);
        QFETCH(int, second_x);
        QWidget row;
        auto* layout = new WrappingRowLayout(&row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto* label = new QWidget(&row);
        label->setFixedSize(40, 20);
        layout->addWidget(label);
        QWidget* controls[5];
        // The loop variable is a reference to the pointer, so it fills the array. The widgets are
        // children of `row` and go with it.
        for (QWidget*& c : controls) {
            c = new Slab(&row);
            layout->addWidget(c);
        }
        // The fourth control begins the second line when one line is too short, and it lines up
        // under the first control, at 40 + 10 = 50. The data rows check when the layout departs
        // from either wish.
        layout->wrap_before(controls[3], controls[0]);
        layout->setGeometry(QRect(0, 0, width, 100));
        // One digit per control, 0 for the first line and 1 for anything below, so the whole split
        // compares as one text. The first control found below gives the x of the second line; it
        // stays -1 when there is none.
        QString seen;
        int first_below = -1;
        for (QWidget* c : controls) {
            seen += c->y() == 0 ? QLatin1Char('0') : QLatin1Char('1');
            if (c->y() > 0 && first_below < 0)
                first_below = c->x();
        }
        QCOMPARE(seen, lines);
        QCOMPARE(first_below, second_x);
        QCOMPARE(layout->wrapped(), second_x >= 0);
        QCOMPARE(layout->heightForWidth(width), second_x >= 0 ? 50 : 20);
        // Nothing of the first line is pushed past the row's edge while it can shrink.
        QVERIFY(controls[2]->geometry().right() < width);
    }

    // A language switch that moves the upgrade rows onto two lines leaves the
    // page's size alone but not the tabs'; the scroll areas follow the tabs.
    void rows_wrapping_on_language_switch_resize_the_scroll_areas()
    {
        // The page is built and shown in Chinese, and the translator comes only afterwards, so the
        // rows change their height while the page keeps its 800 x 700. No resize event reaches the
        // page, and the scroll areas have to follow the tab's own change.
        Fixture f;
        Ui_Connect const& ui = *f.page.ui;
        f.page.resize(800, 700);
        f.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.page));
        // The starting state is checked first: were the sizes different already here, the
        // comparison after the switch would say nothing about following.
        QCOMPARE(ui.scrollArea_p1->size(), ui.tab_humanoid->size());
        int const tab_height = ui.tab_humanoid->height();
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
        QCoreApplication::installTranslator(&translator);
        // Declared after the page and the translator, so it runs before either is destroyed, and
        // also when a check fails.
        auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        f.page.redraw_ui_slots();
        // The smaller tab is the sign that the rows did wrap. Only then do the sizes below mean
        // anything; with unchanged rows they would agree without any following. It is tried
        // repeatedly because the new layout comes with later events.
        QTRY_VERIFY(ui.tab_humanoid->height() < tab_height);
        QCOMPARE(ui.scrollArea_p1->size(), ui.tab_humanoid->size());
        QCOMPARE(ui.tabWidget_people->size(), ui.tab_humanoid->size());
        f.page.close();
    }

    void all_box_and_group_box()
    {
        // click() is used and not setChecked, because the page reacts to the clicked signal, which
        // setChecked does not emit. Ticking runs downwards only: the all-box sets the groups, a
        // group box its own addresses, and no box below changes one above it.
        Fixture f;
        f.box("checkBox_body_p1")->click();
        for (auto const& group : f.page.checkbox_groups)
            for (QCheckBox* b : group)
                QVERIFY2(b->isChecked(), qPrintable(b->objectName()));
        QVERIFY(!f.box("checkBox_head_p2_1")->isChecked()); // other layouts keep theirs
        // Unticking one address box leaves its group box and the all-box ticked.
        f.box("checkBox_head_p1_2")->click();
        QVERIFY(f.box("checkBox_head_p1")->isChecked());
        QVERIFY(f.box("checkBox_body_p1")->isChecked());
        // The group box sets its whole group to its own state.
        f.box("checkBox_head_p1")->click();
        // The second address was already unticked one by one. The first and third show that the
        // group box takes its whole group along, and the left hand's box that other groups are
        // left alone.
        QVERIFY(!f.box("checkBox_head_p1_1")->isChecked() && !f.box("checkBox_head_p1_3")->isChecked());
        QVERIFY(f.box("checkBox_lefthand_p1_1")->isChecked());
        f.box("checkBox_body_p1")->click();
        QVERIFY(!f.box("checkBox_lefthand_p1_1")->isChecked() && !f.box("checkBox_lefthand_p1")->isChecked());
    }

    void handlers_connected_once()
    {
        // The five rounds visit the tabs 0, 1, 2, 0, 1 and the humanoid's variants in turn, so
        // layouts are left and entered again. Connecting the handlers on each entry would give
        // counts above 1, and a click would then run its handler more than once.
        Fixture f;
        for (int i = 0; i < 5; ++i) {
            f.page.ui->robot_tabs->setCurrentIndex(i % 3);
            f.page.ui->tabWidget_people->setCurrentIndex(i % 2);
        }
        for (char const* name : {"checkBox_head_p1", "checkBox_body_p1", "checkBox_waist_p2", "checkBox_dog",
                                 "checkBox_rh_leg_centaur", "checkBox_centaur"})
            QCOMPARE(ReceiverCount::clicked(f.box(QLatin1String(name))), 1);
    }

    void tab_switch_clears_colours_and_scrolls_up()
    {
        // Red stands for the result of a version check. After leaving the tab and coming back the
        // colour must be white again, as such a result is no longer current, while the tick, which
        // is the user's choice, must stay.
        Fixture f;
        f.page.ui->robot_tabs->setCurrentIndex(1);
        f.box("checkBox_lf_leg_1")->setChecked(true);
        f.box("checkBox_lf_leg_1")->setStyleSheet(QStringLiteral("color:rgb(255,0,0)"));
        f.page.ui->robot_tabs->setCurrentIndex(0);
        f.page.ui->robot_tabs->setCurrentIndex(1);
        QCOMPARE(f.box("checkBox_lf_leg_1")->styleSheet(), QStringLiteral("color:rgb(255,255,255)"));
        QVERIFY(f.box("checkBox_lf_leg_1")->isChecked());
        QCOMPARE(f.page.ui->scrollArea_dog->verticalScrollBar()->value(), 0);
    }

    // The velocity typed stays through a language switch: the next click
    // sends what the field shows. The control: the page's captions follow.
    void language_switch_keeps_velocity()
    {
        // The caption is spoilt by hand before the redraw, so its return proves that the redraw
        // really ran. Without this control a redraw that did nothing would also leave the velocity
        // in place, and the test would pass for the wrong reason.
        Fixture f;
        f.page.ui->set_velocity_lineedit->setText(QStringLiteral("30"));
        QString const caption = f.page.ui->pushButton_start->text();
        f.page.ui->pushButton_start->setText(QStringLiteral("stale"));
        f.page.redraw_ui_slots();
        QCOMPARE(f.page.ui->pushButton_start->text(), caption);
        QCOMPARE(f.page.ui->set_velocity_lineedit->text(), QStringLiteral("30"));
    }

    void batch_commands_data()
    {
        // Each row gives the button, the text in the velocity box, and the requests and toasts
        // expected, in order. The ticks and the registry are the same for all rows and are set up
        // in batch_commands.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("velocity");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("toasts");
        // The two generations take different requests for the same button: the third gets the
        // requests that begin with rmaio, the second the plain ones. Having one of each in the
        // list shows that the page chooses per actuator.
        const QString a = QStringLiteral("192.168.137.10"); // third generation
        const QString b = QStringLiteral("192.168.137.11"); // second generation
        // Enabling sends 0xf002 to the third generation and 15 to the second. The ticked address
        // without an actuator gives no toast here; only the velocity button warns about it.
        QTest::addRow("enable") << "pushButton_enable"
                                << "0"
                                << QStringList{a + "|rmaio_set_ctrl_word|rw=0xf002", b + "|set_control_word|cw=15"}
                                << QStringList{};
        // The counterpart of enabling: 0xf001 for the third generation and 6 for the second. The
        // upgrade tests further down expect the same two words ahead of each firmware request.
        QTest::addRow("disable") << "pushButton_disable"
                                 << "0"
                                 << QStringList{a + "|rmaio_set_ctrl_word|rw=0xf001", b + "|set_control_word|cw=6"}
                                 << QStringList{};
        // Each request carries what it sends: the mode request the mode, the
        // set-point the velocity.
        QTest::addRow("velocity") << "pushButton_start"
                                  << "12.5"
                                  << QStringList{a + "|rmaio_set_ctrl_mode|rmode=2", a + "|rmaio_set_vffc|vel=12.5",
                                                 b + "|set_mode_of_operation|mode=3",
                                                 b + "|set_velocity_control|vel=12.5"}
                                  << QStringList{"警告/IP192.168.137.12不存在"};
        // A number a float cannot hold goes to no actuator (it would go out
        // infinite or NaN).
        for (char const* text : {"1e39", "-1e39", "1e400", "-1e400", "nan", "inf", "-inf"})
            QTest::addRow("velocity '%s'", text) << "pushButton_start" << QString::fromLatin1(text) << QStringList{}
                                                 << QStringList{"警告/请输入有效的数字"};
        // An empty box or a text that is no number stops the joints: 0 to
        // every ticked actuator.
        for (char const* text : {"", "  ", "fast", "12abc"})
            QTest::addRow("velocity '%s' stops", text)
                << "pushButton_start" << QString::fromLatin1(text)
                << QStringList{a + "|rmaio_set_ctrl_mode|rmode=2", a + "|rmaio_set_vffc",
                               b + "|set_mode_of_operation|mode=3", b + "|set_velocity_control"}
                << QStringList{"警告/IP192.168.137.12不存在"};
        // Close to the largest value a float holds, about 3.4e38, and still sent. The blanks
        // around the number show that they do not make the text invalid.
        QTest::addRow("velocity at float range")
            << "pushButton_start"
            << " -3e38 "
            << QStringList{a + "|rmaio_set_ctrl_mode|rmode=2", a + "|rmaio_set_vffc|vel=-3e+38",
                           b + "|set_mode_of_operation|mode=3", b + "|set_velocity_control|vel=-3e+38"}
            << QStringList{"警告/IP192.168.137.12不存在"};
    }

    void batch_commands()
    {
        QFETCH(QString, button);
        QFETCH(QString, velocity);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, toasts);
        // Five addresses in three roles: .10 and .11 are present and ticked, .12 is ticked but not
        // in the registry, and .13 and .93 are in the registry but not ticked. Only the first two
        // may appear in the requests.
        Fixture f;
        f.add(QStringLiteral("192.168.137.10"), 3, false);
        f.add(QStringLiteral("192.168.137.11"), 2, false);
        f.add(QStringLiteral("192.168.137.13"), 2, false); // not ticked
        f.add(QStringLiteral("192.168.137.93"), 2, false); // only its group box ticked
        // setChecked emits no clicked signal, so ticking the head's group box leaves its address
        // boxes alone. The present actuator .93 therefore gets nothing: a group box's tick sends
        // nothing by itself.
        for (char const* name :
             {"checkBox_lefthand_p1_1", "checkBox_lefthand_p1_2", "checkBox_lefthand_p1_3", "checkBox_head_p1"})
            f.box(QLatin1String(name))->setChecked(true);
        f.page.ui->set_velocity_lineedit->setText(velocity);
        f.page.findChild<QPushButton*>(button)->click();
        QCOMPARE(f.sent, sent);
        QCOMPARE(f.toasts(), toasts);
    }

    void one_command_per_actuator()
    {
        // In the centaur layout 94 is listed twice in the head and 75 in three legs. One click on
        // the all-box ticks all of these, and each actuator must still get the command once.
        Fixture f;
        f.add(QStringLiteral("192.168.137.94"), 2, false);
        f.add(QStringLiteral("192.168.137.75"), 3, false);
        f.page.ui->robot_tabs->setCurrentIndex(2);
        f.box("checkBox_centaur")->click();
        f.page.ui->pushButton_enable->click();
        // The head's group comes before the legs, so 94 is told first. Their generations differ,
        // so the two lines differ in kind as well.
        QCOMPARE(f.sent, (QStringList{"192.168.137.94|set_control_word|cw=15",
                                      "192.168.137.75|rmaio_set_ctrl_word|rw=0xf002"}));
        f.sent.clear();
        f.page.ui->pushButton_start->click();
        // Two actuators times two requests, the mode and the velocity. A command repeated for each
        // listing would give more.
        QCOMPARE(f.sent.size(), 4);
        // Missing addresses are named once each, however often they are listed.
        QCOMPARE(f.toasts().count(QStringLiteral("警告/IP192.168.137.74不存在")), 1);
    }

    void nothing_ticked_sends_nothing()
    {
        // An actuator is present here, so the silence comes from the missing ticks and not from an
        // empty registry. No toast may come either: with nothing ticked there is no missing
        // address to name.
        Fixture f;
        f.add(QStringLiteral("192.168.137.10"), 3, false);
        for (char const* b : {"pushButton_enable", "pushButton_disable", "pushButton_start"})
            f.page.findChild<QPushButton*>(QLatin1String(b))->click();
        QVERIFY(f.sent.isEmpty());
        QVERIFY(f.toasts().isEmpty());
    }

    void choice_and_mirror()
    {
        // The communication and driver sides move together both ways: a row chosen in one
        // drop-down is chosen in the other, and so is the switch between drop-down and typed
        // versions. A checked choice box means the drop-downs are shown, an unchecked one the
        // edits. The released versions belong together as pairs, so the two sides must not differ.
        Fixture f;
        f.page.ui->comm_combobox_edit->setCurrentIndex(2);
        QCOMPARE(f.page.ui->drv_combobox_edit->currentIndex(), 2);
        f.page.ui->drv_combobox_edit->setCurrentIndex(1);
        QCOMPARE(f.page.ui->comm_combobox_edit->currentIndex(), 1);
        f.page.ui->drv_combobox_choose->click();
        QVERIFY(!f.page.ui->comm_combobox_choose->isChecked());
        QVERIFY(f.page.ui->comm_custom_edit->isVisibleTo(&f.page));
        QVERIFY(f.page.ui->drv_custom_edit->isVisibleTo(&f.page));
        QVERIFY(!f.page.ui->drv_combobox_edit->isVisibleTo(&f.page));
        f.page.ui->comm_combobox_choose->click();
        QVERIFY(f.page.ui->drv_combobox_choose->isChecked());
        QVERIFY(!f.page.ui->comm_custom_edit->isVisibleTo(&f.page));
    }

    void verification_data()
    {
        QTest::addColumn<int>("row"); // drop-down row, or -1 for the edits
        QTest::addColumn<QString>("comm");
        QTest::addColumn<QString>("drv");
        QTest::addColumn<QStringList>("colours"); // .10 .11 .12 .13
        const QString g = QStringLiteral("color:rgb(0,255,0)");
        const QString r = QStringLiteral("color:rgb(255,0,0)");
        const QString y = QStringLiteral("color:rgb(255,255,0)");
        // Empty versions ask for nothing, so each actuator that answers passes.
        QTest::addRow("drop-down row 0, empty") << 0 << ""
                                                << "" << QStringList{g, g, y, y};
        QTest::addRow("drop-down row 1") << 1 << ""
                                         << "" << QStringList{g, r, y, y};
        QTest::addRow("comm only") << -1 << "0.3.0.6"
                                   << "" << QStringList{g, r, y, y};
        QTest::addRow("driver only") << -1 << ""
                                     << "1.1" << QStringList{g, g, y, y};
        // Both versions must fit: .10 has the right communication version and still turns red
        // because of the driver version.
        QTest::addRow("both, driver wrong") << -1 << "0.3.0.6"
                                            << "1.2" << QStringList{r, r, y, y};
        // The typed text is compared as it stands. The blank at its end makes it differ from the
        // stored version, so even .10 turns red.
        QTest::addRow("trailing space") << -1 << "0.3.0.6 "
                                        << "" << QStringList{r, r, y, y};
    }

    void verification()
    {
        QFETCH(int, row);
        QFETCH(QString, comm);
        QFETCH(QString, drv);
        QFETCH(QStringList, colours);
        Fixture f;
        // Fixture's threads never run, so the versions given here are the ones compared at the
        // end; the answers emitted further down only say that the actuator is there.
        f.add(QStringLiteral("192.168.137.10"), 3, true, QStringLiteral("0.3.0.6"), QStringLiteral("1.1"));
        f.add(QStringLiteral("192.168.137.11"), 2, true, QStringLiteral("0.3.0.7"), QStringLiteral("1.1"));
        f.add(QStringLiteral("192.168.137.12"), 2, false); // no thread yet
        if (row >= 0) {
            f.page.ui->comm_combobox_edit->setCurrentIndex(row);
        } else {
            // The page starts with the drop-downs, so one click is needed before the typed
            // versions count.
            f.page.ui->comm_combobox_choose->click();
            f.page.ui->comm_custom_edit->setText(comm);
            f.page.ui->drv_custom_edit->setText(drv);
        }
        f.page.ui->pushButton_check_version->click();
        // Every address box of the layout is asked, ticked or not.
        QCOMPARE(f.sent,
                 (QStringList{"192.168.137.10|get_comm", "192.168.137.11|get_comm", "192.168.137.12|get_comm"}));
        // Both threads report their answers.
        for (char const* ip : {"192.168.137.10", "192.168.137.11"})
            emit f.registry.get_dev_manager(QHostAddress(QLatin1String(ip)))
                ->thread->update_info_signal(QStringLiteral("get_comm"), QString(), QLatin1String(ip));
        // The verdict falls when this timer runs out, one second after the request, so the answers
        // have to be emitted before it. The colours are read only once it has stopped; read
        // earlier they would still be the old ones.
        QVERIFY(f.page.verify_timer.isActive());
        QCOMPARE(f.page.verify_timer.interval(), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.page.verify_timer.isActive(), 3000);
        QStringList got;
        for (char const* name :
             {"checkBox_lefthand_p1_1", "checkBox_lefthand_p1_2", "checkBox_lefthand_p1_3", "checkBox_lefthand_p1_4"})
            got << f.box(QLatin1String(name))->styleSheet();
        QCOMPARE(got, colours);
    }

    // Versions stored before the request prove nothing: an actuator that does
    // not answer this verification is absent, whatever it said earlier. An
    // answer before the request does not count either.
    void verification_judges_only_answers()
    {
        // Both actuators have stored versions that fit. They differ only in when their answer
        // comes: the second's before the request, the first's after it. The difference in colour
        // is thus due to the time of the answer alone.
        Fixture f;
        f.add(QStringLiteral("192.168.137.10"), 2, true, QStringLiteral("0.3.0.6"), QStringLiteral("1.1"));
        f.add(QStringLiteral("192.168.137.11"), 2, true, QStringLiteral("0.3.0.6"), QStringLiteral("1.1"));
        ActuatorThread* first = f.registry.get_dev_manager(QHostAddress(QStringLiteral("192.168.137.10")))->thread;
        ActuatorThread* second = f.registry.get_dev_manager(QHostAddress(QStringLiteral("192.168.137.11")))->thread;
        f.page.ui->comm_combobox_choose->click();
        f.page.ui->comm_custom_edit->setText(QStringLiteral("0.3.0.6"));
        // Sent before the button is pressed, so the page must not count it for the verification
        // that follows.
        emit second->update_info_signal(QStringLiteral("get_comm"), QString(), QStringLiteral("192.168.137.11"));
        f.page.ui->pushButton_check_version->click();
        emit first->update_info_signal(QStringLiteral("get_comm"), QString(), QStringLiteral("192.168.137.10"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.page.verify_timer.isActive(), 3000);
        QCOMPARE(f.box("checkBox_lefthand_p1_1")->styleSheet(), QStringLiteral("color:rgb(0,255,0)"));
        QCOMPARE(f.box("checkBox_lefthand_p1_2")->styleSheet(), QStringLiteral("color:rgb(255,255,0)"));
        // A second verification needs answers of its own.
        f.page.ui->pushButton_check_version->click();
        // No answer is emitted this time. The first actuator, green a moment ago, turns yellow,
        // which shows that answers are forgotten when a new verification begins.
        QTRY_VERIFY_WITH_TIMEOUT(!f.page.verify_timer.isActive(), 3000);
        QCOMPARE(f.box("checkBox_lefthand_p1_1")->styleSheet(), QStringLiteral("color:rgb(255,255,0)"));
    }

    void upgrade_buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("comm_text");
        QTest::addColumn<QString>("drv_text");
        QTest::addColumn<QString>("started");  // comm versions/driver versions/kind/custom comm/custom driver
        QTest::addColumn<QString>("left_out"); // the actuator of the other generation
        // The release channels hold older-generation firmware: the third-
        // generation actuator (.10) is left out and named.
        const QString v2 = QStringLiteral("0.3.0.6/1.1/");
        // The kinds 0 to 3 follow the order of the channel buttons, factory, test, devel and
        // cloud, and are the same for the communication and the driver row. Only the older
        // actuator's versions are handed over.
        QTest::addRow("comm factory") << "comm_factory_btn"
                                      << ""
                                      << "" << v2 + "0//"
                                      << "192.168.137.10";
        QTest::addRow("comm test") << "comm_test_btn"
                                   << ""
                                   << "" << v2 + "1//"
                                   << "192.168.137.10";
        QTest::addRow("comm devel") << "comm_devel_btn"
                                    << ""
                                    << "" << v2 + "2//"
                                    << "192.168.137.10";
        QTest::addRow("comm cloud") << "comm_cloud_btn"
                                    << ""
                                    << "" << v2 + "3//"
                                    << "192.168.137.10";
        QTest::addRow("drv factory") << "drv_factory_btn"
                                     << ""
                                     << "" << v2 + "0//"
                                     << "192.168.137.10";
        QTest::addRow("drv test") << "drv_test_btn"
                                  << ""
                                  << "" << v2 + "1//"
                                  << "192.168.137.10";
        QTest::addRow("drv devel") << "drv_devel_btn"
                                   << ""
                                   << "" << v2 + "2//"
                                   << "192.168.137.10";
        QTest::addRow("drv cloud") << "drv_cloud_btn"
                                   << ""
                                   << "" << v2 + "3//"
                                   << "192.168.137.10";
        // A custom older-generation pair: both versions, the older actuator.
        QTest::addRow("comm custom, older generation") << "comm_custom_btn"
                                                       << "0.3.7.0"
                                                       << "0.2.8.3" << v2 + "4/0.3.7.0/0.2.8.3"
                                                       << "192.168.137.10";
        QTest::addRow("drv custom, older generation") << "drv_custom_btn"
                                                      << "0.3.7.0"
                                                      << "0.2.8.3" << v2 + "4/0.3.7.0/0.2.8.3"
                                                      << "192.168.137.10";
        // A third-generation version: one image, as the information page
        // upgrades such an actuator; the older actuator (.11) is left out.
        const QString v3 = QStringLiteral("3.0.1.2/3.0.1.2/5/");
        // Kind 5 goes with a version of the third generation and kind 4 with an older one. The one
        // version typed is handed over for both sides, so both last parts read 3.1.0 although only
        // the driver edit was filled.
        QTest::addRow("drv custom, third generation") << "drv_custom_btn"
                                                      << ""
                                                      << "3.1.0" << v3 + "3.1.0/3.1.0"
                                                      << "192.168.137.11";
        QTest::addRow("comm custom, third generation") << "comm_custom_btn"
                                                       << "3.1.0"
                                                       << "" << v3 + "3.1.0/3.1.0"
                                                       << "192.168.137.11";
        // The button pressed is that of the other side: a third-generation version is found in
        // either edit, whichever custom button is used.
        QTest::addRow("comm custom, third generation in the driver edit") << "comm_custom_btn"
                                                                          << ""
                                                                          << "3.0.2.0" << v3 + "3.0.2.0/3.0.2.0"
                                                                          << "192.168.137.11";
    }

    void upgrade_buttons()
    {
        QFETCH(QString, button);
        QFETCH(QString, comm_text);
        QFETCH(QString, drv_text);
        QFETCH(QString, started);
        QFETCH(QString, left_out);
        Fixture f;
        // One actuator of each generation and a third ticked address that is not in the registry.
        // Their installed versions are chosen to differ, so the versions handed over tell which of
        // the two was kept.
        f.add(QStringLiteral("192.168.137.10"), 3, true, QStringLiteral("3.0.1.2"), QStringLiteral("3.0.1.2"));
        f.add(QStringLiteral("192.168.137.11"), 2, true, QStringLiteral("0.3.0.6"), QStringLiteral("1.1"));
        for (char const* name : {"checkBox_lefthand_p1_1", "checkBox_lefthand_p1_2", "checkBox_lefthand_p1_3"})
            f.box(QLatin1String(name))->setChecked(true);
        f.page.ui->comm_combobox_choose->click();
        f.page.ui->comm_custom_edit->setText(comm_text);
        f.page.ui->drv_custom_edit->setText(drv_text);
        QStringList starts;
        // Replaces the opening of the upgrade dialog, which would need a file server. `c` and `d`
        // are the installed versions of the actuators that were kept, so their number also shows
        // how many there are.
        f.page.start_upgrade_seam = [&](QVector<QString> const& c, QVector<QString> const& d, int k, QString const& cc,
                                        QString const& cd) {
            starts << QStringList(c.toList()).join(',') + "/" + QStringList(d.toList()).join(',') + "/"
                          + QString::number(k) + "/" + cc + "/" + cd;
        };
        // The click asks both actuators for their versions first and hands over only after a pause
        // for the answers, hence at least 100 ms for the whole click.
        QElapsedTimer pause;
        pause.start();
        f.page.findChild<QPushButton*>(button)->click();
        QVERIFY(pause.elapsed() >= 100);
        // Only the version requests have gone out. Pressing the button upgrades nothing yet; that
        // takes the confirmation, which upgrade_requests tests.
        QCOMPARE(f.sent, (QStringList{"192.168.137.10|get_comm", "192.168.137.11|get_comm"}));
        QCOMPARE(starts, QStringList{started});
        QCOMPARE(f.toasts(),
                 (QStringList{"警告/IP192.168.137.12不存在", "警告/以下执行器与固件代别不符，未升级：" + left_out}));
    }

    // An upgrade button that leaves no actuator to upgrade opens no dialog
    // (its confirmation would send nothing and say nothing); the warning
    // says why.
    void upgrade_with_no_actuator_left_data()
    {
        // Two wordings are expected: one that lists the ticked actuators when all of them are of
        // the wrong generation, and one without addresses when there is none at all.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("comm_text");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QStringList>("toasts");
        const QString none_fit = QStringLiteral("警告/没有可升级的执行器，所勾选的均与固件代别不符：");
        const QString none = QStringLiteral("警告/没有可升级的执行器");
        QTest::addRow("release channel, third generation only")
            << "comm_factory_btn"
            << "" << QStringList{"checkBox_lefthand_p1_1", "checkBox_lefthand_p1_4"}
            << QStringList{none_fit + "192.168.137.10, 192.168.137.13"};
        QTest::addRow("third-generation version, older generation only")
            << "comm_custom_btn"
            << "3.1.0" << QStringList{"checkBox_lefthand_p1_2"} << QStringList{none_fit + "192.168.137.11"};
        QTest::addRow("older version, third generation only")
            << "drv_custom_btn"
            << "0.3.7.0" << QStringList{"checkBox_lefthand_p1_1"} << QStringList{none_fit + "192.168.137.10"};
        // Without ticks there is no address to list, so the short wording comes alone. In the row
        // after it the missing address is named first, and the short wording follows.
        QTest::addRow("nothing ticked") << "drv_test_btn"
                                        << "" << QStringList{} << QStringList{none};
        QTest::addRow("only missing actuators")
            << "comm_devel_btn"
            << "" << QStringList{"checkBox_lefthand_p1_3"} << QStringList{"警告/IP192.168.137.12不存在", none};
    }

    void upgrade_with_no_actuator_left()
    {
        QFETCH(QString, button);
        QFETCH(QString, comm_text);
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, toasts);
        Fixture f;
        // Two actuators of the third generation and one older, so that a row can tick one
        // generation alone, and can check that a warning lists two addresses, separated by a
        // comma.
        f.add(QStringLiteral("192.168.137.10"), 3, true, QStringLiteral("3.0.1.2"), QStringLiteral("3.0.1.2"));
        f.add(QStringLiteral("192.168.137.11"), 2, true, QStringLiteral("0.3.0.6"), QStringLiteral("1.1"));
        f.add(QStringLiteral("192.168.137.13"), 3, true, QStringLiteral("3.0.1.2"), QStringLiteral("3.0.1.2"));
        for (QString const& name : ticked)
            f.box(name)->setChecked(true);
        f.page.ui->comm_combobox_choose->click(); // the typed versions
        f.page.ui->comm_custom_edit->setText(comm_text);
        // The same text goes into both edits, so one column serves the rows with a communication
        // button as well as those with a driver button.
        f.page.ui->drv_custom_edit->setText(comm_text);
        int starts = 0;
        // Counts the openings instead of opening the dialog. It must not be reached in any row.
        f.page.start_upgrade_seam = [&](auto const&, auto const&, int, auto const&, auto const&) { ++starts; };
        f.page.findChild<QPushButton*>(button)->click();
        QCOMPARE(starts, 0);
        QCOMPARE(f.toasts(), toasts);
        // A list left filled here would let a later confirmation reach actuators that were just
        // refused.
        QVERIFY(f.page.upgrade_ips.isEmpty());
    }

    void upgrade_requests_data()
    {
        // Says what a confirmation sends, given the side, the kind and the version. Both
        // generations are in the list in each row, so each row also has one actuator that is left
        // out and must be named.
        QTest::addColumn<bool>("driver");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("left_out");
        // The word that switches the joint off goes ahead of the firmware request, in the form of
        // the actuator's generation.
        const QString v3_off = QStringLiteral("192.168.137.10|rmaio_set_ctrl_word|rw=0xf001");
        const QString v2_off = QStringLiteral("192.168.137.11|set_control_word|cw=6");
        const QString to3 = QStringLiteral("192.168.137.10|");
        const QString to2 = QStringLiteral("192.168.137.11|");
        // Release channels: the older actuator only.
        QTest::addRow("comm 0") << false << 0 << "" << QStringList{v2_off, to2 + "ota|held"} << "192.168.137.10";
        // The request's name is made from the side and the channel: "ota" for the communication
        // side, "ota_driver" for the driver, each with the channel added except for kind 0. The
        // mark at the end shows that the thread was already held back when the request went out;
        // the disable word before it has no such mark.
        QTest::addRow("comm 1") << false << 1 << "" << QStringList{v2_off, to2 + "ota_test|held"} << "192.168.137.10";
        QTest::addRow("comm 2") << false << 2 << "" << QStringList{v2_off, to2 + "ota_devel|held"} << "192.168.137.10";
        QTest::addRow("comm 3") << false << 3 << "" << QStringList{v2_off, to2 + "ota_cloud|held"} << "192.168.137.10";
        QTest::addRow("drv 0") << true << 0 << "" << QStringList{v2_off, to2 + "ota_driver|held"} << "192.168.137.10";
        QTest::addRow("drv 1") << true << 1 << "" << QStringList{v2_off, to2 + "ota_driver_test|held"}
                               << "192.168.137.10";
        QTest::addRow("drv 2") << true << 2 << "" << QStringList{v2_off, to2 + "ota_driver_devel|held"}
                               << "192.168.137.10";
        QTest::addRow("drv 3") << true << 3 << "" << QStringList{v2_off, to2 + "ota_driver_cloud|held"}
                               << "192.168.137.10";
        // Custom versions go to their own generation, with its requests.
        QTest::addRow("comm 4, older version")
            << false << 4 << "0.3.7.0" << QStringList{v2_off, to2 + "ota_custom|ota=0.3.7.0|held"} << "192.168.137.10";
        QTest::addRow("drv 4, older version")
            << true << 4 << "0.2.8.3" << QStringList{v2_off, to2 + "ota_driver_custom|ota=0.2.8.3|held"}
            << "192.168.137.10";
        // The third generation has requests of its own for a custom version, again one for each
        // side.
        QTest::addRow("drv 5, third-generation version")
            << true << 5 << "3.1.0" << QStringList{v3_off, to3 + "rmaio_ota_driver_custom|ota=3.1.0|held"}
            << "192.168.137.11";
        QTest::addRow("comm 4, third-generation version")
            << false << 4 << "3.1.0" << QStringList{v3_off, to3 + "rmaio_ota_custom|ota=3.1.0|held"}
            << "192.168.137.11";
    }

    // Disable word, then the hold-back (fast channel on), then the request;
    // to the actuators collected at the button press, whatever is ticked
    // now, and only to those of the firmware's generation.
    void upgrade_requests()
    {
        // The confirmation is called directly with the dialog's answer. Its targets come from
        // upgrade_ips, so the test fills that list itself and then changes the ticks, to show that
        // the ticks no longer matter.
        QFETCH(bool, driver);
        QFETCH(int, kind);
        QFETCH(QString, version);
        QFETCH(QStringList, sent);
        QFETCH(QString, left_out);
        // The hold-back happens only with the fast channel on. The flag is global, so it is turned
        // off again further down.
        SettingsFlags::open_fast = true;
        Fixture f;
        f.add(QStringLiteral("192.168.137.10"), 3, true);
        f.add(QStringLiteral("192.168.137.11"), 2, true);
        f.add(QStringLiteral("192.168.137.13"), 2, true);
        f.page.start_upgrade_seam = [](auto const&, auto const&, int, auto const&, auto const&) {};
        f.box("checkBox_lefthand_p1_1")->setChecked(true);
        f.box("checkBox_lefthand_p1_2")->setChecked(true);
        // Collected as for a custom button whose version fits neither
        // generation alone: both actuators are in the list, so the
        // confirmation itself must sort them.
        f.page.upgrade_ips = {QStringLiteral("192.168.137.10"), QStringLiteral("192.168.137.11")};
        // .10 is in the list but no longer ticked, while .13 is ticked but not in the list. Going
        // by the ticks would send to .13, going by the list does not.
        f.box("checkBox_lefthand_p1_1")->setChecked(false);
        f.box("checkBox_lefthand_p1_4")->setChecked(true);
        f.sent.clear();
        if (driver)
            f.page.drv_upgrade_slot(kind, version);
        else
            f.page.comm_upgrade_slot(kind, version);
        // The flag is reset right after this and before the first comparison: a failed comparison
        // leaves the function at once and would otherwise keep the flag on for the tests that
        // follow.
        QStringList const got = f.settle_upgrades();
        SettingsFlags::open_fast = false;
        QCOMPARE(got, sent);
        QCOMPARE(f.toasts(), QStringList{"警告/以下执行器与固件代别不符，未升级：" + left_out});
        // Neither the newly ticked actuator nor the one left out may be held back. A thread held
        // back without an upgrade to end it would stay so.
        QVERIFY(f.registry.get_dev_manager(QHostAddress("192.168.137.13"))->thread->is_wait_out());
        QVERIFY(f.registry.get_dev_manager(QHostAddress(left_out))->thread->is_wait_out());
    }

    void upgrade_without_fast_channel_holds_nothing_back()
    {
        // The list of targets is filled here by a real press of the button, and the version
        // request it sends is cleared before the confirmation. With the fast channel off the same
        // two words go out, and neither has the hold-back mark.
        Fixture f;
        f.add(QStringLiteral("192.168.137.11"), 2, true);
        f.page.start_upgrade_seam = [](auto const&, auto const&, int, auto const&, auto const&) {};
        f.box("checkBox_lefthand_p1_2")->setChecked(true);
        f.page.ui->comm_factory_btn->click();
        f.sent.clear();
        f.page.comm_upgrade_slot(0, QString());
        QCOMPARE(f.settle_upgrades(), (QStringList{"192.168.137.11|set_control_word|cw=6", "192.168.137.11|ota"}));
    }

    // The embedded dialog's confirmations reach the ticked actuators of the
    // button press; with the fast channel on, both are held back and the one
    // shared warning is shown once.
    void dialog_confirmation_upgrades()
    {
        // Set before the page exists and reset below before the second comparison. Both
        // confirmations run with it on, because the warning and the hold-back depend on it.
        SettingsFlags::open_fast = true;
        Fixture f;
        // The dialog belongs to the page as a member and has no parent widget. Its name is what
        // tells its owner apart, and dialog_name_follows_language checks that the name is
        // translated.
        QCOMPARE(f.page.upgrade_dialog.name, QStringLiteral("串联"));
        QVERIFY(f.page.upgrade_dialog.parent() == nullptr);
        f.add(QStringLiteral("192.168.137.10"), 3, true);
        f.add(QStringLiteral("192.168.137.11"), 2, true);
        f.page.start_upgrade_seam = [](auto const&, auto const&, int, auto const&, auto const&) {};
        f.box("checkBox_lefthand_p1_1")->setChecked(true);
        f.box("checkBox_lefthand_p1_2")->setChecked(true);
        f.page.ui->comm_custom_btn->click();
        // Put in by hand so that both generations are targets. The two confirmations that follow
        // are each meant for one of them, and are emitted one after the other before either
        // upgrade has gone.
        f.page.upgrade_ips = {QStringLiteral("192.168.137.10"), QStringLiteral("192.168.137.11")};
        f.sent.clear();
        emit f.page.upgrade_dialog.drv_upgrade(UpgradeConfirmation::OtaSingleCustom, QStringLiteral("3.1.0"));
        emit f.page.upgrade_dialog.comm_upgrade(UpgradeConfirmation::OtaCustom, QStringLiteral("0.3.7.0"));
        QStringList const first = f.settle_upgrades();
        // Grouped by actuator: the driver confirmation reached the third generation only and the
        // communication confirmation the older one only, although both had the same list of
        // targets.
        QCOMPARE(first,
                 (QStringList{"192.168.137.10|rmaio_set_ctrl_word|rw=0xf001",
                              "192.168.137.10|rmaio_ota_driver_custom|ota=3.1.0|held",
                              "192.168.137.11|set_control_word|cw=6", "192.168.137.11|ota_custom|ota=0.3.7.0|held"}));
        // The warning box is shared by all upgrades, so there is one pointer to ask for. It must
        // be visible, and the loop below finds it once among the top-level windows.
        QMessageBox* box = UpgradeConfirmation::fast_port_warning();
        QVERIFY(box != nullptr);
        QVERIFY(box->isVisible());
        int boxes = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            boxes += w == box ? 1 : 0;
        QCOMPARE(boxes, 1);
        // Hidden before the next confirmation, so that it does not stay on the screen for the
        // tests that follow.
        box->hide();
        f.sent.clear();
        emit f.page.upgrade_dialog.drv_upgrade(UpgradeConfirmation::OtaTest, QString());
        // Still held back from the first upgrade; the release channel's
        // firmware is not the third generation's.
        QStringList const second = f.settle_upgrades();
        SettingsFlags::open_fast = false;
        // Here the disable word has the mark too: the thread is still held back from the first
        // upgrade when the second begins. The first time the mark came only after that word.
        QCOMPARE(second,
                 (QStringList{"192.168.137.11|set_control_word|cw=6|held", "192.168.137.11|ota_driver_test|held"}));
    }

    void dialog_name_follows_language()
    {
        // The translator is taken out before the comparisons, yet the name still reads English:
        // the texts are set by redraw_ui_slots and stay until it is called again. The second call,
        // without a translator, brings the Chinese name back.
        Fixture f;
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
        QCoreApplication::installTranslator(&translator);
        f.page.redraw_ui_slots();
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(f.page.upgrade_dialog.name, QStringLiteral("Series"));
        QCOMPARE(f.page.ui->pushButton_enable->text(), QStringLiteral("Enable"));
        f.page.redraw_ui_slots();
        QCOMPARE(f.page.upgrade_dialog.name, QStringLiteral("串联"));
    }

    void export_csv_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addRow("Chinese") << false;
        QTest::addRow("English") << true;
    }

    void export_csv()
    {
        // Follows one export from the click to the file with three kinds of actuator: one that
        // answers everything, one with old values that stays silent, and one without a thread.
        QFETCH(bool, english);
        QTranslator translator;
        if (english) {
            QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        QTemporaryDir dir;
        // The page makes its devices_info folder relative to the current one, so the test works in
        // a temporary folder and leaves nothing behind.
        QVERIFY(QDir::setCurrent(dir.path()));
        Fixture f;
        DevItemManager* a = f.add(QStringLiteral("192.168.137.10"), 2, true, QStringLiteral("0.3.0.6"),
                                  QStringLiteral("1.1"));
        f.add(QStringLiteral("192.168.137.11"), 2, true, QStringLiteral("0.3.0.7"), QStringLiteral("1.2"));
        f.add(QStringLiteral("192.168.137.12"), 3, false, QStringLiteral("3.0.1.2"), QStringLiteral("3.0.1.2"));
        // The thread was never started, so its data can be written directly from here without
        // another thread reading it at the same time.
        auto& d = a->thread->info_data;
        d.sn.set(QStringLiteral("SN1"));
        // A reported text that holds the separator must not shift the columns.
        f.registry.get_dev_manager(QHostAddress("192.168.137.10"))
            ->thread->info_data.actuator_type.set(QStringLiteral("ORX,\"60\""));
        // The codes are chosen to show how each column is written: direction 1 becomes "Left",
        // motor direction 2 "a", motor type 7 "Unknown", driver board -1 "HW-Neg" and
        // communication board 2 "EthB". Numbers keep six significant digits, so an acceleration of
        // 1234567 is written as 1.23457e+06.
        d.gearbox_sn.set(QStringLiteral("GB1"));
        d.PCBA_sn.set(QStringLiteral("PC1"));
        d.sub_version.set(QStringLiteral("A"));
        d.actuator_direction.set(1);
        d.motor_direction.set(2);
        d.actuator_reduction_ratio.set(36.0f);
        d.motor_type.set(7);
        d.motor_hardware_type.set(-1);
        d.actuator_comm_hardware_type.set(2);
        d.motor_max_current.set(0.5f);
        d.motor_max_speed.set(3000.0f);
        d.motor_max_acceleration.set(1234567.0f);
        d.flag_do_use_store_motor_param.set(1);
        d.flag_do_use_store_pid_param.set(0);
        d.flag_actuator_double_encoder_enable.set(1);
        // Values of the silent actuator from an earlier session: not exported.
        f.registry.get_dev_manager(QHostAddress("192.168.137.11"))->thread->info_data.sn.set(QStringLiteral("OLD"));

        const QString path = dir.filePath(QStringLiteral("out.csv"));
        // Keeps the name the page offers, to be checked against the pattern of date and time
        // below, while the file itself goes to a fixed name.
        QString proposed;
        SeriesPage::save_file_seam = [&](QWidget*, QString const&, QString const& p, QString const&) {
            proposed = p;
            return path;
        };
        f.page.ui->export_actuator_info->click();
        SeriesPage::save_file_seam = nullptr;
        // The requests go out one after another; the wait for the replies
        // starts after the last.
        QTRY_VERIFY(f.page.export_timer.isActive());
        QVERIFY(QDir(QStringLiteral("devices_info")).exists());
        QVERIFY(QRegularExpression(QStringLiteral("^\\./devices_info/\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.csv$"))
                    .match(proposed)
                    .hasMatch());
        // Three requests for each actuator, in the list's order, with no answer awaited in
        // between. The entry without a thread is asked as well, since the requests go through the
        // entry's signals.
        QCOMPARE(f.sent, (QStringList{"192.168.137.10|get_comm_config", "192.168.137.10|get_flag_of_operation",
                                      "192.168.137.10|get_ctrl_config", "192.168.137.11|get_comm_config",
                                      "192.168.137.11|get_flag_of_operation", "192.168.137.11|get_ctrl_config",
                                      "192.168.137.12|get_comm_config", "192.168.137.12|get_flag_of_operation",
                                      "192.168.137.12|get_ctrl_config"}));
        // The page waits four seconds for the replies after the last request. The test checks the
        // figure here and then cuts the wait short.
        QCOMPARE(f.page.export_timer.interval(), 4000);
        QVERIFY(f.page.export_timer.isActive());
        // Only the first actuator answers, and it answers all three requests. The other two stay
        // silent and must show up in the warning.
        for (char const* reply : {"get_comm_config", "get_flag_of_operation", "get_ctrl_config"})
            emit a->thread->update_info_signal(QLatin1String(reply), QString(), a->ip_str);
        // Restarting the timer with 0 lets it fire at the next turn of the event loop, so the file
        // is written now instead of after four seconds.
        f.page.export_timer.start(0);
        QTRY_VERIFY(!f.page.export_timer.isActive());
        // A cell with the separator is put in quotes and its own quotes are doubled: ORX,"60" is
        // written as "ORX,""60""". The silent actuators keep their address and the two versions
        // from the registry; the serial number "OLD" must not appear. Each line still has its
        // twenty cells.
        const QString expected =
            (english ? header_en : header_zh)
            + "192.168.137.10,SN1,GB1,PC1,0.3.0.6,1.1,\"ORX,\"\"60\"\"\",A,Left,a,36,Unknown,HW-Neg,EthB,0.5,3000,1.23457e+06,1,0,1\n"
              "192.168.137.11,,,,0.3.0.7,1.2,,,,,,,,,,,,,,\n"
              "192.168.137.12,,,,3.0.1.2,3.0.1.2,,,,,,,,,,,,,,\n";
        QCOMPARE(read_export(path), expected);
        const QStringList toasts = f.toasts();
        // Start, end and the warning, in this order. The translator is still installed at this
        // point, so translate() gives the texts in the language of the row.
        QCOMPARE(toasts.size(), 3);
        QCOMPARE(toasts.at(0), "/" + QCoreApplication::translate("SeriesPage", "开始导出"));
        QCOMPARE(toasts.at(1), "/" + QCoreApplication::translate("SeriesPage", "导出完成"));
        QVERIFY2(toasts.at(2).contains("192.168.137.11 192.168.137.12"), qPrintable(toasts.at(2)));
        QVERIFY(!toasts.at(2).contains("192.168.137.10"));
        QCoreApplication::removeTranslator(&translator);
    }

    void export_cancel_and_failure()
    {
        // Two ways of ending without a file. A cancelled dialog returns an empty path and nothing
        // may happen at all. A path that cannot be written is noticed only at the end, so the
        // requests go out and the start is announced before the failure.
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        Fixture f;
        f.add(QStringLiteral("192.168.137.10"), 2, true);
        SeriesPage::save_file_seam = [](QWidget*, QString const&, QString const&, QString const&) { return QString(); };
        f.page.ui->export_actuator_info->click();
        QVERIFY(f.sent.isEmpty());
        QVERIFY(!f.page.export_timer.isActive());
        QVERIFY(f.toasts().isEmpty());
        // The folder does not exist and must not be made: the file is still missing at the end.
        const QString bad = dir.filePath(QStringLiteral("no/such/folder/x.csv"));
        SeriesPage::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) { return bad; };
        f.page.ui->export_actuator_info->click();
        SeriesPage::save_file_seam = nullptr;
        QTRY_VERIFY(f.page.export_timer.isActive());
        f.page.export_timer.start(0);
        QTRY_VERIFY(!f.page.export_timer.isActive());
        QTRY_COMPARE(f.toasts(), (QStringList{"/开始导出", "警告/导出失败"}));
        QVERIFY(!QFile::exists(bad));
    }

    void export_empty_registry_and_replaced_file()
    {
        // The old file is much longer than the new one. Its text must be gone completely, and a
        // file written over the old bytes without cutting it off would keep a tail of them.
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString path = dir.filePath(QStringLiteral("old.csv"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
        old.close();
        Fixture f;
        SeriesPage::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) { return path; };
        f.page.ui->export_actuator_info->click();
        SeriesPage::save_file_seam = nullptr;
        // With no actuators there is nothing to ask, so the wait begins within the click and the
        // timer can be shortened at once. The file then holds the header alone.
        f.page.export_timer.start(0);
        QTRY_VERIFY(!f.page.export_timer.isActive());
        QCOMPARE(read_export(path), header_zh);
    }

    // The export is a CSV file whatever name was typed, and a file under
    // the name it gives that was not the one chosen (so the dialog never
    // asked about it) is replaced only when the user says so. The controls:
    // a name with ".csv" asks nothing here (the dialog asked), and a name
    // free of any file asks nothing.
    void export_name_gets_csv_data()
    {
        // `there` puts a file under the final name beforehand, `yes` is the user's answer, and
        // `asked` says whether the question may come at all. A name typed without the suffix, with
        // another one or with it in upper case ends as devices1.csv.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("there");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("asked");
        QTest::addRow("no suffix, nothing there") << "devices1" << false << false << "devices1.csv" << false;
        QTest::addRow("no suffix, kept when not replaced") << "devices1" << true << false << "devices1.csv" << true;
        QTest::addRow("no suffix, replaced when asked") << "devices1" << true << true << "devices1.csv" << true;
        QTest::addRow("other suffix, kept when not replaced")
            << "devices1.txt" << true << false << "devices1.csv" << true;
        QTest::addRow("upper case") << "devices1.CSV" << false << false << "devices1.csv" << false;
        // Here the name typed is already the final one, so the file is replaced without a question
        // although `yes` is false: the answer is never asked for.
        QTest::addRow("control: .csv typed, there") << "devices1.csv" << true << false << "devices1.csv" << false;
    }
    void export_name_gets_csv()
    {
        QFETCH(QString, typed);
        QFETCH(bool, there);
        QFETCH(bool, yes);
        QFETCH(QString, written);
        QFETCH(bool, asked);
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        QString const target = dir.filePath(written);
        QByteArray const earlier = "the user's own file\n";
        // The earlier file has a text of its own, so a file kept and a file written again can be
        // told apart by content.
        if (there) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        Fixture f;
        QStringList questions;
        SeriesPage::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) {
            return dir.filePath(typed);
        };
        SeriesPage::replace_file_seam = [&](QWidget*, QString const& path) {
            questions << path;
            return yes;
        };
        // The two seams are static and hold references to locals of this function. A failed check
        // leaves early, so only a guard makes sure that they are reset before those locals are
        // gone.
        auto const restore = qScopeGuard([] {
            SeriesPage::save_file_seam = nullptr;
            SeriesPage::replace_file_seam = nullptr;
        });
        f.page.ui->export_actuator_info->click();
        // The question names the final path with its suffix, not the name typed, as that is the
        // file that would be lost.
        QCOMPARE(questions, asked ? QStringList{target} : QStringList{});
        // The file is written if nothing was there, if the user agreed, or if no question was due.
        // In the control row a file is there and `yes` is false, but `asked` is false as well, so
        // it is written.
        bool const writes = !there || yes || !asked;
        QCOMPARE(f.page.export_timer.isActive(), writes);
        if (writes) {
            f.page.export_timer.start(0);
            QTRY_VERIFY(!f.page.export_timer.isActive());
            QCOMPARE(read_export(target), header_zh);
        } else {
            // A short wait before the file is looked at, so that a write that came late would
            // still be caught.
            QVERIFY(wait_past(50));
            QCOMPARE(read_file(target), earlier);
            QVERIFY(f.toasts().isEmpty());
        }
        // Only one file may be there: nothing was left under the name as typed. The devices_info
        // folder does not count, since only files are listed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    }

    // A second export while the first is still asking starts over: the
    // actuators are asked again from the first one, and one file is written,
    // to the second name.
    void export_again_starts_over()
    {
        // Presses the button twice, the second time while requests of the first export are still
        // to come.
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        Fixture f;
        for (int host = 10; host <= 12; ++host)
            f.add(QStringLiteral("192.168.137.%1").arg(host), 2, true);
        QStringList const all{
            "192.168.137.10|get_comm_config", "192.168.137.10|get_flag_of_operation", "192.168.137.10|get_ctrl_config",
            "192.168.137.11|get_comm_config", "192.168.137.11|get_flag_of_operation", "192.168.137.11|get_ctrl_config",
            "192.168.137.12|get_comm_config", "192.168.137.12|get_flag_of_operation", "192.168.137.12|get_ctrl_config"};
        QString path = dir.filePath(QStringLiteral("first.csv"));
        SeriesPage::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) { return path; };
        f.page.ui->export_actuator_info->click();
        // Four requests are the three of the first actuator and at least one of the second. Out of
        // nine that is somewhere in the middle, which the inactive timer confirms: it starts only
        // after the last one.
        QTRY_VERIFY(f.sent.size() >= 4);
        QVERIFY(!f.page.export_timer.isActive());
        // How far the first export got depends on timing, so its part is taken as it is and only
        // checked to be the beginning of the full list. All nine must follow it, with none of the
        // first export's remaining ones mixed in.
        QStringList expected = f.sent;
        QCOMPARE(expected, all.mid(0, expected.size()));
        // The lambda refers to this variable, so the second press gets the new name.
        path = dir.filePath(QStringLiteral("second.csv"));
        f.page.ui->export_actuator_info->click();
        SeriesPage::save_file_seam = nullptr;
        QTRY_VERIFY(f.page.export_timer.isActive());
        expected += all;
        QCOMPARE(f.sent, expected);
        f.page.export_timer.start(0);
        QTRY_VERIFY(!f.page.export_timer.isActive());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("first.csv"))));
        // Four line ends are the header and three actuators. The first file must not exist, as the
        // export begun again has only one end.
        QCOMPARE(read_export(dir.filePath(QStringLiteral("second.csv"))).count(QLatin1Char('\n')), 4);
        // Two starts but one end. Only the first three toasts are compared, since the actuators
        // gave no answers and a warning about that may follow.
        QCOMPARE(f.toasts().mid(0, 3), (QStringList{"/开始导出", "/开始导出", "/导出完成"}));
    }

    // The list cleared while the export asks: nothing more is sent to the
    // actuators that went, and the file holds what the list holds then.
    void export_survives_clearing_the_list()
    {
        // Clears the registry while requests are still due. The entries are destroyed by that, so
        // the export must not go on with the ones it had planned to ask.
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        Fixture f;
        // A mixed list: .10 and .11 have threads, .11 is of the third generation, and .12 has no
        // thread.
        for (int host = 10; host <= 12; ++host)
            f.add(QStringLiteral("192.168.137.%1").arg(host), host == 11 ? 3 : 2, host != 12);
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        SeriesPage::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) { return path; };
        f.page.ui->export_actuator_info->click();
        SeriesPage::save_file_seam = nullptr;
        QTRY_VERIFY(f.sent.size() >= 2);
        // The lines are copied after the clearing, so a request sent from here on would make the
        // list longer than the copy.
        f.registry.clear_dev_item();
        QStringList const before = f.sent;
        QTRY_VERIFY(f.page.export_timer.isActive());
        QCOMPARE(f.sent, before);
        f.page.export_timer.start(0);
        QTRY_VERIFY(!f.page.export_timer.isActive());
        // The rows are made from the registry at the end and not from a list kept since the click,
        // so only the header is left. There is no warning about missing answers either, as nobody
        // is left to name.
        QCOMPARE(read_export(path), header_zh);
        QCOMPARE(f.toasts(), (QStringList{"/开始导出", "/导出完成"}));
    }

    // The file is made whole before it is written: a disk that cannot take
    // it (full, or mounted read-only) gives the warning, never "导出完成",
    // and a file of the chosen name keeps its bytes.
    void export_write_failure_data()
    {
        // `full` chooses between a disk without room and one that takes no writing at all,
        // `existing` whether a file of the chosen name is there before. No row has a read-only
        // folder without a file.
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("existing");
        QTest::addRow("full disk, new file") << true << false;
        QTest::addRow("full disk, existing file") << true << true;
        QTest::addRow("read-only folder, existing file") << false << true;
    }

    void export_write_failure()
    {
        QFETCH(bool, full);
        QFETCH(bool, existing);
        QTemporaryDir work;
        // Declared after `work`, in whose folder it lies, so it is destroyed first. Where it
        // cannot be set up the test is skipped rather than failed.
        small_disk::Mounted small(work.filePath(QStringLiteral("small")), 16);
        if (!small.ok)
            QSKIP("no small disk in a mount namespace of our own (needs root)");
        QVERIFY(QDir::setCurrent(work.path()));
        const QString path = work.filePath(QStringLiteral("small/robot.csv"));
        const QByteArray old_bytes = "IP,an earlier export\n192.168.137.10,kept\n";
        // The earlier file has to be written before the disk is filled or made read-only in the
        // next step; afterwards it could not be.
        if (existing) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QCOMPARE(old.write(old_bytes), qint64(old_bytes.size()));
        }
        QVERIFY(full ? small_disk::fill(small.folder) : small_disk::read_only(small.folder));
        // Taken after the disk was prepared, so whatever was put there to fill it is part of the
        // list. The same list at the end shows that the failed export left no half-written file
        // behind.
        QStringList const files_before = QDir(work.filePath(QStringLiteral("small"))).entryList(QDir::Files);
        Fixture f;
        // More than the block the old file would free: the new file cannot
        // take its place in the old one's room either.
        for (int host = 10; host < 22; ++host)
            f.add(QStringLiteral("192.168.137.%1").arg(host), 2, false, QString(200, QLatin1Char('c')),
                  QString(200, QLatin1Char('d')));
        // Twelve actuators with two versions of 200 characters each give more than 4800 characters
        // of text, well beyond the short earlier file.
        SeriesPage::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) { return path; };
        f.page.ui->export_actuator_info->click();
        SeriesPage::save_file_seam = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(f.page.export_timer.isActive(), 30000);
        f.page.export_timer.start(0);
        QTRY_VERIFY(!f.page.export_timer.isActive());
        // One start and one failure. The message of success must not come, and neither must a list
        // of silent actuators, since there is no file it would refer to.
        QCOMPARE(f.toasts(), (QStringList{"/开始导出", "警告/导出失败"}));
        QCOMPARE(QDir(work.filePath(QStringLiteral("small"))).entryList(QDir::Files), files_before);
        if (existing) {
            QFile kept(path);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), old_bytes);
        }
        // Leaves the temporary folder before the destructors at the end of the function take the
        // small disk and the folder away.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
    }

    void self_check_opens()
    {
        // The window blocks the whole application while it is open. The test closes and deletes it
        // itself, as the tests with their own page do too.
        Fixture f;
        f.page.ui->pushButton_robot_check->click();
        QVERIFY(f.page.robot_check_window->isVisible());
        QCOMPARE(f.page.robot_check_window->windowModality(), Qt::ApplicationModal);
        f.page.robot_check_window->close();
        delete f.page.robot_check_window;
    }

    // Simulated actuators on loopback; the layout's first boxes name them.
    void against_simulator()
    {
        // The simulator runs until the end of this function, since `sim` lives that long. The
        // checks are in run_against_simulator, which the test bed uses with other addresses.
        SimProcess sim;
        QVERIFY(sim.start({"--count", "3", "--first-address", "127.0.72.1", "--generations", "2,3,2",
                           "--discovery-address", "127.0.72.250"}));
        run_against_simulator(QHostAddress(QStringLiteral("127.0.72.250")), {"127.0.72.1", "127.0.72.2", "127.0.72.3"});
    }

    // The export's warning names an actuator only when a read its own
    // generation answers went unanswered: the simulator withholds one
    // reply of one actuator of a mixed robot (first, second and third
    // generation), and the warning names that one alone; a healthy robot
    // gets no warning, the third generation's empty flag and
    // configuration columns notwithstanding.
    void export_warns_about_what_went_unanswered_data()
    {
        // `silent` is the index of the actuator that withholds a reply, -1 for none. The three
        // have the generations 1, 2 and 3 in this order, so the index is the generation less one.
        // The third has one row only, because the other two reads are not answered by its
        // generation anyway.
        QTest::addColumn<int>("silent");
        QTest::addColumn<QString>("withheld");
        QTest::addRow("healthy robot") << -1 << QString();
        QStringList const reads{"get_comm_config", "/flag_of_operation", "get_ctrl_config"};
        for (int generation = 1; generation <= 2; ++generation) {
            for (QString const& read : reads)
                QTest::addRow("generation %d withholds %s", generation, qPrintable(read)) << generation - 1 << read;
        }
        QTest::addRow("generation 3 withholds get_comm_config") << 2 << QStringLiteral("get_comm_config");
    }

    void export_warns_about_what_went_unanswered()
    {
        QFETCH(int, silent);
        QFETCH(QString, withheld);
        QStringList const ips{"127.0.72.31", "127.0.72.32", "127.0.72.33"};
        QStringList arguments{"--addresses", ips.join(QLatin1Char(',')), "--generations",
                              "1,2,3",       "--discovery-address",      "127.0.72.248"};
        // The option takes the address and the name of the read with a colon between them. Without
        // it the simulator answers everything, which is the healthy row.
        if (silent >= 0)
            arguments << "--withhold" << ips.at(silent) + QLatin1Char(':') + withheld;
        SimProcess sim;
        QVERIFY(sim.start(arguments));
        QElapsedTimer clock;
        clock.start();
        wait_clock(clock, 1300);
        SelectionRig rig(clock, QHostAddress(QStringLiteral("127.0.72.248")));
        QVERIFY(rig.search());
        QCOMPARE(rig.registry.get_all_dev_ip().toList(), ips);
        // The search fills the registry first and the threads follow. Requests sent before an
        // entry has its thread would go unanswered and make a healthy actuator look silent.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(rig.registry.get_item_manager_vect().begin(),
                                             rig.registry.get_item_manager_vect().end(),
                                             [](auto const& entry) { return entry->thread != nullptr; }),
                                 10000);
        NotifyManager notes;
        notes.setMaxCount(100);
        SeriesPage page(rig.registry, clock, nullptr);
        page.notify_manager = &notes;
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        // Resets the static seam, which refers to `path`, and goes back to the program's folder
        // before the temporary one is removed, also when a check fails.
        auto restore = qScopeGuard([&page] {
            SeriesPage::save_file_seam = nullptr;
            delete page.robot_check_window;
            QDir::setCurrent(QCoreApplication::applicationDirPath());
        });
        const QString path = dir.filePath(QStringLiteral("robot.csv"));
        SeriesPage::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) { return path; };
        page.ui->export_actuator_info->click();
        // Here the real wait of four seconds runs its course, because the replies come over the
        // network in their own time. The file appears at the end of it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 30000);
        // Every actuator's identity is in the file unless it withheld it.
        const QStringList lines = read_export(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        // Cell 1 is the serial number and comes with get_comm_config. It may be empty only for the
        // actuator that withheld exactly this read; one that withheld another read still has its
        // number in the file.
        for (int i = 0; i < 3; ++i) {
            const QStringList cells = lines.at(i + 1).split(QLatin1Char(','));
            QCOMPARE(cells.at(0), ips.at(i));
            QCOMPARE(cells.at(1).isEmpty(), i == silent && withheld == QLatin1String("get_comm_config"));
        }
        // The simulator's own word that the reply was asked for and kept back.
        if (silent >= 0) {
            // The simulator is stopped before its messages are read, so that all it had to say has
            // been written. Its line proves that the silence was the one asked for and not a
            // datagram lost.
            sim.stop();
            const QByteArray said = sim.process.readAllStandardError();
            QVERIFY2(said.contains("withholds its answer to \"" + withheld.toLatin1() + "\""),
                     said.right(2000).constData());
        }
        QStringList bodies;
        for (NotifyWindow* w : notes.shownToasts())
            bodies << w->data().value(QStringLiteral("body")).toString();
        QVERIFY2(bodies.contains("导出完成"), qPrintable(bodies.join('|')));
        // Only the warning about missing answers is searched, as addresses in other toasts prove
        // nothing here. The result must be exactly the silent actuator, or empty for the healthy
        // robot.
        QStringList named;
        for (QString const& body : bodies) {
            if (!body.startsWith(QStringLiteral("以下执行器未全部应答")))
                continue;
            for (QString const& ip : ips) {
                if (body.contains(ip))
                    named << ip;
            }
        }
        QCOMPARE(named, silent >= 0 ? QStringList{ips.at(silent)} : QStringList());
    }

    // A whole robot's worth of simulated actuators: the export asks each of
    // them, in the list's order, its three requests 50 ms apart, as read on
    // the wire; meanwhile the GUI thread keeps to its timers within 100 ms
    // of a control measured in the same run without an export, and the
    // disable button pressed halfway acts at once, not after the last
    // request.
    void export_paces_without_holding_the_gui()
    {
        // At three requests of 50 ms each, 34 actuators take 34 * 150 = 5100 ms to ask. An export
        // that held the GUI thread for that time could not be missed.
        int const count = 34;
        const QHostAddress first(QStringLiteral("127.0.72.101"));
        WireTap tap(first, count);
        if (!tap.start())
            QSKIP("no packet socket (needs CAP_NET_RAW): the wire cannot be read");
        SimProcess sim;
        QVERIFY(sim.start({"--count", QString::number(count), "--first-address", first.toString(), "--generations",
                           "2,3", "--discovery-address", "127.0.72.252"}));
        QElapsedTimer clock;
        clock.start();
        wait_clock(clock, 1300);
        SelectionRig rig(clock, QHostAddress(QStringLiteral("127.0.72.252")));
        QVERIFY(rig.search());
        QCOMPARE(rig.registry.get_item_manager_vect().size(), size_t(count));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(rig.registry.get_item_manager_vect().begin(),
                                             rig.registry.get_item_manager_vect().end(),
                                             [](auto const& entry) { return entry->thread != nullptr; }),
                                 10000);
        // The registry's order is the order in which the export must ask, and the expected list of
        // requests is made from it.
        QStringList ips;
        for (auto const& entry : rig.registry.get_item_manager_vect())
            ips << entry->ip_str;
        NotifyManager notes;
        notes.setMaxCount(100);
        notes.setAnimateTime(0);
        SeriesPage page(rig.registry, clock, nullptr);
        page.notify_manager = &notes;
        // The left arm's boxes name three second-generation actuators, ticked.
        QStringList const ticked{ips.at(0), ips.at(2), ips.at(4)};
        for (int i = 0; i < ticked.size(); ++i) {
            QCheckBox* box = page.findChild<QCheckBox*>(QStringLiteral("checkBox_lefthand_p1_%1").arg(i + 1));
            box->setText(ticked.at(i));
            box->setChecked(true);
        }
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString path = dir.filePath(QStringLiteral("robot.csv"));
        SeriesPage::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) { return path; };
        auto cleanup_page = qScopeGuard([&page] {
            SeriesPage::save_file_seam = nullptr;
            delete page.robot_check_window;
        });

        // Requests take 150 ms per actuator; the window ends with the file.
        int const window_ms = count * 150 + 500;
        LatenessProbe probe;
        // Both times are the worst lateness seen in their stretch. They start at 0 and are filled
        // in as the round gets that far.
        struct round_t
        {
            double control_ms = 0.0;
            double export_ms = 0.0;
        };
        // One round measures the control first, with no export running, and then the export, with
        // the probe reset before each. The old file and the old datagrams are removed in between,
        // so the file found and the wire read belong to this round.
        auto const round = [&] {
            round_t r;
            probe.reset();
            if (!wait_past(window_ms))
                return r;
            r.control_ms = probe.worst_ms();
            // The round ends when the file exists, so one left from the round before would end it
            // at once.
            QFile::remove(path);
            tap.clear();
            probe.reset();
            // Halfway through the requests, as a user would press it.
            QTimer::singleShot(count * 75, &page, [&page] { page.ui->pushButton_disable->click(); });
            // The disable is already scheduled at this point, for 34 * 75 = 2550 ms from now,
            // about half of the 5100 ms of asking. Scheduled after the click it would come late if
            // the click itself held the thread, and would show nothing.
            page.ui->export_actuator_info->click();
            if (!QTest::qWaitFor([&page] { return page.export_timer.isActive(); }, 60000))
                return r;
            // Cuts the wait for the replies short, so that the round covers the requests and the
            // writing of the file but not four idle seconds.
            page.export_timer.start(0);
            if (!QTest::qWaitFor([&path] { return QFile::exists(path); }, 10000))
                return r;
            // A tick that has not come by the end counts as late as the wait for it.
            int const ticks = probe.ticks();
            (void)QTest::qWaitFor([&] { return probe.ticks() > ticks; }, 60000);
            r.export_ms = probe.worst_ms();
            return r;
        };

        // The wire is read after this first round only. Further rounds clear the tap, so
        // everything taken from it has to be evaluated before they begin.
        round_t const first_round = round();
        qInfo().nospace() << "GUI thread worst lateness: control " << first_round.control_ms << " ms, export of "
                          << count << " actuators " << first_round.export_ms << " ms";

        // The wire of that first export.
        struct seen_t
        {
            qint64 ns;
            QString what;
        };
        // Requests and disables are kept apart, each with its time on the wire, because the later
        // check compares the one with the end of the other.
        QList<seen_t> requests;
        QList<seen_t> disables;
        // Sorts the datagrams by their JSON. The two configuration reads share the target
        // "/config" and differ in the property, while the flag read has a target of its own and
        // gets its name here. A payload that is no JSON object gives empty texts and is passed
        // over, like all other traffic.
        for (WireTap::datagram_t const& d : tap.taken()) {
            const QJsonObject o = QJsonDocument::fromJson(d.payload).object();
            const QString method = o.value(QStringLiteral("method")).toString();
            const QString target = o.value(QStringLiteral("reqTarget")).toString();
            const QString property = o.value(QStringLiteral("property")).toString();
            QString name;
            if (method == QLatin1String("GET") && target == QLatin1String("/config"))
                name = property;
            else if (method == QLatin1String("GET") && target == QLatin1String("/flag_of_operation"))
                name = QStringLiteral("get_flag_of_operation");
            if (name == QLatin1String("get_comm_config") || name == QLatin1String("get_ctrl_config")
                || name == QLatin1String("get_flag_of_operation"))
                requests << seen_t{d.ns, d.to.toString() + QLatin1Char('|') + name};
            if (method == QLatin1String("SET") && target == QLatin1String("/control_word")
                && o.value(QStringLiteral("control_word")).toInt() == 6)
                disables << seen_t{d.ns, d.to.toString()};
        }
        // Three requests for each of the 34 actuators make 102, in the list's order. Comparing the
        // whole list finds a missing, doubled or exchanged request before the gaps are looked at.
        QStringList expected;
        for (QString const& ip : ips)
            for (char const* name : {"get_comm_config", "get_flag_of_operation", "get_ctrl_config"})
                expected << ip + QLatin1Char('|') + QLatin1String(name);
        QStringList order;
        for (seen_t const& r : requests)
            order << r.what;
        QCOMPARE(order, expected);
        // 102 requests have 101 gaps. The times are in nanoseconds, and dividing by a million
        // gives milliseconds.
        std::vector<double> gaps;
        for (int i = 1; i < requests.size(); ++i)
            gaps.push_back(double(requests.at(i).ns - requests.at(i - 1).ns) / 1e6);
        std::vector<double> sorted = gaps;
        std::sort(sorted.begin(), sorted.end());
        // A gap counts as short below 49 ms, which leaves one millisecond for rounding of the 50.
        // Up to a tenth may be short, that is 10 of 101.
        int const short_gaps = int(std::count_if(gaps.begin(), gaps.end(), [](double g) { return g < 49.0; }));
        qInfo().nospace() << "gaps on the wire: shortest " << sorted.front() << " ms, median "
                          << sorted.at(sorted.size() / 2) << " ms, longest " << sorted.back() << " ms, " << short_gaps
                          << " of " << gaps.size() << " below 49 ms";
        // A datagram held up on its way out shortens the gap after it; the
        // pacing shows in nearly all of them, and none is a burst.
        QVERIFY2(short_gaps <= int(gaps.size()) / 10, "requests closer than 50 ms apart on the wire");
        // The three limits work together: few gaps may be short, none may be under half of the 50
        // ms, and the median must stay under 75 ms, so that the pace is not kept by simply being
        // slow.
        QVERIFY2(sorted.front() >= 25.0, "two requests sent together");
        QVERIFY2(sorted.at(sorted.size() / 2) < 75.0, "requests spaced more widely than 50 ms");
        // The disable went out while the export was still asking (its
        // first word; it is repeated until the joint is seen still).
        QStringList disabled;
        // The list is in the order of time, so the first datagram to an address is the first
        // disable word it got. That one must be earlier than the last request of the export;
        // repetitions after it are passed over.
        for (seen_t const& d : disables) {
            if (disabled.contains(d.what))
                continue;
            QVERIFY2(d.ns < requests.last().ns, "the disable waited for the export's last request");
            disabled << d.what;
        }
        // Both lists are sorted because it matters only that the three ticked actuators were told,
        // and no others, not in which order.
        std::sort(disabled.begin(), disabled.end());
        QStringList ticked_sorted = ticked;
        std::sort(ticked_sorted.begin(), ticked_sorted.end());
        QCOMPARE(disabled, ticked_sorted);
        const QStringList lines = read_export(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The header and one line for each actuator, whether it has answered or not.
        QCOMPARE(lines.size(), count + 1);

        // A load that comes and goes meanwhile is not charged to the export:
        // while it is not within the bound, more rounds of control and
        // export follow, and the best counts. An export that holds the GUI
        // thread does so in every round.
        double excess = first_round.export_ms - first_round.control_ms;
        // Three rounds at most, the first included, and a further one only while the best is still
        // 100 ms or more. The difference is what counts, so a machine that is slow in both halves
        // of a round does not fail the test.
        for (int again = 1; again < 3 && excess >= 100.0; ++again) {
            round_t const r = round();
            qInfo().nospace() << "round " << again + 1 << ": control " << r.control_ms << " ms, export " << r.export_ms
                              << " ms";
            // The smallest difference is kept: a single good round is enough, since an export that
            // blocks the thread cannot have one.
            excess = std::min(excess, r.export_ms - r.control_ms);
        }
        QVERIFY2(excess < 100.0,
                 qPrintable(QStringLiteral("the GUI thread came %1 ms later to its timers than in the control, in "
                                           "the best of the rounds")
                                .arg(excess)));
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QVERIFY(rig.shut_down());
    }

    // An actuator's thread held up (a busy machine keeps it from running)
    // does not gather the export's requests and send them together once it
    // runs: each request leaves 50 ms after the one before it has left, in
    // order, on the wire. Rows: which actuator's thread is held up when
    // the export starts.
    void export_paces_a_held_up_thread_data()
    {
        QTest::addColumn<int>("held");
        QTest::addRow("first actuator's thread") << 0;
        QTest::addRow("second actuator's thread") << 1;
    }

    void export_paces_a_held_up_thread()
    {
        // Measures the pacing where it is hardest to keep, with one actuator's thread asleep as
        // the export starts. Only the wire is looked at; no file is written.
        QFETCH(int, held);
        int const count = 3;
        const QHostAddress first(QStringLiteral("127.0.72.61"));
        WireTap tap(first, count);
        if (!tap.start())
            QSKIP("no packet socket (needs CAP_NET_RAW): the wire cannot be read");
        SimProcess sim;
        QVERIFY(sim.start({"--count", QString::number(count), "--first-address", first.toString(), "--generations",
                           "2,3,2", "--discovery-address", "127.0.72.253"}));
        QElapsedTimer clock;
        clock.start();
        wait_clock(clock, 1300);
        SelectionRig rig(clock, QHostAddress(QStringLiteral("127.0.72.253")));
        QVERIFY(rig.search());
        // A reference to the registry's own list, used again for the expected order at the end, so
        // the list must not be searched anew or cleared in between.
        auto const& entries = rig.registry.get_item_manager_vect();
        QCOMPARE(entries.size(), size_t(count));
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(entries.begin(), entries.end(), [](auto const& entry) { return entry->thread != nullptr; }),
            10000);
        SeriesPage page(rig.registry, clock, nullptr);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("robot.csv"));
        SeriesPage::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) { return path; };
        auto cleanup_seam = qScopeGuard([] { SeriesPage::save_file_seam = nullptr; });
        tap.clear();
        // Longer than the three requests' pauses: all of that actuator's
        // requests are asked for while its thread cannot run.
        QMetaObject::invokeMethod(
            entries.at(size_t(held))->thread, [] { QThread::msleep(400); }, Qt::QueuedConnection);
        // The sleep of 400 ms was queued to the thread before this, so it is taken before the
        // requests. Three requests at 50 ms each would all be waiting by the time it ends, and
        // would leave together if the pause counted from when they were asked for.
        page.ui->export_actuator_info->click();
        QTRY_VERIFY_WITH_TIMEOUT(page.export_timer.isActive(), 30000);
        // Stopped so that the export ends here: the timer would otherwise write the file, which
        // this test does not need.
        page.export_timer.stop();
        QTest::qWait(200); // the last request's way out

        QStringList order;
        QList<qint64> times;
        // Picks out the three reads as in export_paces_without_holding_the_gui and keeps the name
        // and the time in two lists of equal length.
        for (WireTap::datagram_t const& d : tap.taken()) {
            const QJsonObject o = QJsonDocument::fromJson(d.payload).object();
            const QString method = o.value(QStringLiteral("method")).toString();
            const QString target = o.value(QStringLiteral("reqTarget")).toString();
            QString name;
            if (method == QLatin1String("GET") && target == QLatin1String("/config"))
                name = o.value(QStringLiteral("property")).toString();
            else if (method == QLatin1String("GET") && target == QLatin1String("/flag_of_operation"))
                name = QStringLiteral("get_flag_of_operation");
            if (name == QLatin1String("get_comm_config") || name == QLatin1String("get_ctrl_config")
                || name == QLatin1String("get_flag_of_operation")) {
                order << d.to.toString() + QLatin1Char('|') + name;
                times << d.ns;
            }
        }
        QStringList expected;
        for (auto const& entry : entries)
            for (char const* name : {"get_comm_config", "get_flag_of_operation", "get_ctrl_config"})
                expected << entry->ip_str + QLatin1Char('|') + QLatin1String(name);
        // Checked before the gaps, so nine requests are certain and there are eight gaps to
        // measure. The shortest starts at a very large value, which the first gap replaces.
        QCOMPARE(order, expected);
        QStringList gaps;
        double shortest = 1e9;
        for (int i = 1; i < times.size(); ++i) {
            double const gap = double(times.at(i) - times.at(i - 1)) / 1e6;
            shortest = std::min(shortest, gap);
            gaps << QString::number(gap, 'f', 1);
        }
        qInfo().noquote() << "gaps on the wire (ms):" << gaps.join(QLatin1Char(' '));
        // The timer's pause begins once the request before has left its
        // thread; the channel that writes it to the wire may take a moment.
        QVERIFY2(shortest >= 40.0, qPrintable(QStringLiteral("two requests %1 ms apart").arg(shortest)));
        QVERIFY(rig.shut_down());
    }

    // A stopped actuator process still has its versions stored: the
    // verification colours it absent, against a control of the same run.
    // An upgrade of older-generation firmware reaches only the older
    // actuator; the third-generation one keeps its firmware.
    void stopped_and_other_generation_against_simulator()
    {
        // One actuator of each generation. The first half compares an answering with a stopped
        // simulator, the second sends older firmware to both and finds out which of the two took
        // it.
        SimProcess sim;
        QVERIFY(sim.start({"--count", "2", "--first-address", "127.0.72.41", "--generations", "2,3",
                           "--discovery-address", "127.0.72.252", "--ota-delay-ms", "100"}));
        const QStringList ips{"127.0.72.41", "127.0.72.42"};
        QElapsedTimer clock;
        clock.start();
        wait_clock(clock, 1300);
        SelectionRig rig(clock, QHostAddress(QStringLiteral("127.0.72.252")));
        QVERIFY(rig.search());
        NotifyManager notes;
        notes.setMaxCount(100);
        SeriesPage page(rig.registry, clock, nullptr);
        page.notify_manager = &notes;
        for (int i = 0; i < ips.size(); ++i)
            page.findChild<QCheckBox*>(QStringLiteral("checkBox_lefthand_p1_%1").arg(i + 1))->setText(ips.at(i));
        // The colours of the two boxes that name the actuators, read afresh on each call.
        auto colours = [&page] {
            QStringList out;
            for (int i = 1; i <= 2; ++i)
                out << page.findChild<QCheckBox*>(QStringLiteral("checkBox_lefthand_p1_%1").arg(i))->styleSheet();
            return out;
        };
        page.ui->comm_combobox_choose->click(); // the empty edits: every answering actuator passes

        // Control: both answer.
        page.ui->pushButton_check_version->click();
        // Both must be green first. The same versions are stored in the next step, where only the
        // answers are missing, so the change to yellow is due to these alone.
        QTRY_VERIFY_WITH_TIMEOUT(!page.verify_timer.isActive(), 3000);
        QCOMPARE(colours(), (QStringList{"color:rgb(0,255,0)", "color:rgb(0,255,0)"}));
        // Stopped: nothing answers, the stored versions do not count.
        QCOMPARE(::kill(pid_t(sim.process.processId()), SIGSTOP), 0);
        page.ui->pushButton_check_version->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page.verify_timer.isActive(), 3000);
        // The colours are read and the process is set going again before they are compared. A
        // failed comparison leaves the function, and a simulator still stopped could not end in an
        // orderly way.
        const QStringList stopped = colours();
        QCOMPARE(::kill(pid_t(sim.process.processId()), SIGCONT), 0);
        QCOMPARE(stopped, (QStringList{"color:rgb(255,255,0)", "color:rgb(255,255,0)"}));

        // A custom older-generation comm version for both ticked actuators.
        page.findChild<QCheckBox*>(QStringLiteral("checkBox_lefthand_p1_1"))->setChecked(true);
        page.findChild<QCheckBox*>(QStringLiteral("checkBox_lefthand_p1_2"))->setChecked(true);
        page.ui->comm_custom_edit->setText(QStringLiteral("0.3.0.7"));
        QStringList started;
        // Only the communication versions, the kind and the custom version are kept, as the driver
        // side plays no part in this press.
        page.start_upgrade_seam = [&](QVector<QString> const& c, QVector<QString> const&, int k, QString const& cc,
                                      QString const&) {
            started << QStringList(c.toList()).join(',') + "/" + QString::number(k) + "/" + cc;
        };
        page.ui->comm_custom_btn->click();
        // One installed version and not two: the third-generation actuator was taken out at the
        // button already. Kind 4 is the custom version of the older generation.
        QCOMPARE(started, QStringList{"0.3.0.6/4/0.3.0.7"});
        // Stands for the user's confirmation in the dialog, which the seam has kept from opening.
        // This is the call that sends the firmware request.
        page.comm_upgrade_slot(UpgradeConfirmation::OtaCustom, QStringLiteral("0.3.0.7"));
        QStringList bodies;
        for (NotifyWindow* w : notes.shownToasts())
            bodies << w->data().value(QStringLiteral("body")).toString();
        QVERIFY2(bodies.contains(QStringLiteral("以下执行器与固件代别不符，未升级：127.0.72.42")),
                 qPrintable(bodies.join('|')));
        // Asks the actuator itself and returns the version that is stored after its reply. The
        // number of events is taken before the request, so an earlier reply is not mistaken for
        // this one.
        auto version = [&rig](QString const& ip) {
            const int from = rig.events.size();
            emit rig.entry(ip)->tx_signal(QStringLiteral("get_comm"));
            rig.wait_event(QStringLiteral("get_comm"), ip, from, 2000);
            return rig.entry(ip)->thread->info_data.firmware_version.get();
        };
        // Asked again and again until the new version is reported, because the simulated upgrade
        // takes a moment. The other actuator is asked once after that, when an upgrade of it would
        // have had the same time.
        QTRY_COMPARE_WITH_TIMEOUT(version(ips.at(0)), QStringLiteral("0.3.0.7"), 5000);
        QCOMPARE(version(ips.at(1)), QStringLiteral("3.0.1.2"));
        delete page.robot_check_window;
        QVERIFY(rig.shut_down());
    }

    // A velocity that is no finite number of float range reaches no
    // actuator: the simulator, which refuses such a set-point as firmware
    // does, says of none that it refused one; the joints keep turning as
    // they did. The control: a real velocity turns both joints. An empty
    // box or a text that is no number stops them.
    void velocity_that_is_no_number_against_simulator()
    {
        // Follows the joints' real movement in the simulator, since the requests alone would not
        // show whether a refused or a missing set-point leaves them turning.
        SimProcess sim;
        QVERIFY(sim.start({"--count", "2", "--first-address", "127.0.72.51", "--generations", "2,3",
                           "--discovery-address", "127.0.72.253", "--http-port", "28093"}));
        const QStringList ips{"127.0.72.51", "127.0.72.52"};
        QElapsedTimer clock;
        clock.start();
        wait_clock(clock, 1300);
        SelectionRig rig(clock, QHostAddress(QStringLiteral("127.0.72.253")));
        QVERIFY(rig.search());
        NotifyManager notes;
        notes.setMaxCount(100);
        SeriesPage page(rig.registry, clock, nullptr);
        page.notify_manager = &notes;
        for (int i = 0; i < ips.size(); ++i) {
            QCheckBox* box = page.findChild<QCheckBox*>(QStringLiteral("checkBox_lefthand_p1_%1").arg(i + 1));
            box->setText(ips.at(i));
            box->setChecked(true);
            rig.entry(ips.at(i))->thread->control_data.position_flag = true;
        }
        // Every datagram sent to an actuator's control socket before this
        // has been taken when its gains come back on that socket.
        auto served = [&] {
            // Returns true once both actuators have replied to a read sent after everything else.
            // The two generations are asked with different requests, but the reply is reported
            // under one name. The events are counted before the sending, so only new replies
            // count.
            const int from = rig.events.size();
            for (QString const& ip : ips)
                emit rig.entry(ip)->tx_signal(rig.entry(ip)->protocol_version == 3
                                                  ? QStringLiteral("rmaio_get_pidPD_imm")
                                                  : QStringLiteral("get_pid_param_imm"));
            for (QString const& ip : ips)
                if (!rig.wait_event(QStringLiteral("get_pid_param_imm"), ip, from))
                    return false;
            return true;
        };
        // How far each joint moved within `ms`. Where no position came the distance counts as 0,
        // and the checks for more than 2 then fail: missing data never passes as turning.
        auto turned = [&](int ms) {
            QList<double> out;
            for (QString const& ip : ips) {
                auto& cd = rig.entry(ip)->thread->control_data;
                const ActuatorThread::TimeData a = position_after(cd, clock, 0);
                const ActuatorThread::TimeData b = position_after(cd, clock, ms);
                out << (a.time < 0 || b.time < 0 ? 0.0 : std::fabs(double(b.value) - double(a.value)));
            }
            return out;
        };
        // Reading the process's output takes it away, so it is collected here. Each check sees all
        // refusals since the start, and one that came late is still found by the next.
        QByteArray refusals;
        auto refused = [&] {
            refusals += sim.process.readAllStandardError();
            QStringList out;
            for (QByteArray const& line : refusals.split('\n'))
                if (line.contains("refused"))
                    out << QString::fromUtf8(line);
            return out;
        };

        // The control for all that follows: enabled and told 20, both joints move and the
        // simulator refuses nothing. Without it, joints that stand still or are silent later would
        // prove nothing.
        page.ui->pushButton_enable->click();
        page.ui->set_velocity_lineedit->setText(QStringLiteral("20"));
        page.ui->pushButton_start->click();
        QVERIFY(served());
        for (double t : turned(300))
            QVERIFY2(t > 2.0, qPrintable(QString::number(t)));
        QCOMPARE(refused(), QStringList{});

        // One number too large for a float, one that is no number and one that is infinite. After
        // each the simulator must have refused nothing, which means that nothing was sent, and the
        // last toast must ask for a valid number.
        for (char const* text : {"1e39", "nan", "-inf"}) {
            page.ui->set_velocity_lineedit->setText(QLatin1String(text));
            page.ui->pushButton_start->click();
            QVERIFY(served());
            QVERIFY2(refused().isEmpty(), qPrintable(QLatin1String(text) + QLatin1Char(' ') + refused().join('|')));
            QCOMPARE(notes.shownToasts().last()->data().value(QStringLiteral("body")).toString(),
                     QStringLiteral("请输入有效的数字"));
        }
        // Still at the velocity last set.
        for (double t : turned(300))
            QVERIFY2(t > 2.0, qPrintable(QString::number(t)));

        // A cleared box, or a text that is no number, sets 0: both joints
        // stop, each time from the turning it had (the control), within a
        // few seconds, far inside the two turns of the joint's travel whose
        // end would stop it too (tripped). Turning the other way each time
        // keeps the joints near where they were.
        auto stopped = [&] {
            // The opposite of turned(): both joints must have moved by no more than 0.2 within 300
            // ms. Here a missing position counts as not stopped, so missing data does not pass as
            // standing still either.
            for (QString const& ip : ips) {
                auto& cd = rig.entry(ip)->thread->control_data;
                const ActuatorThread::TimeData a = position_after(cd, clock, 0);
                const ActuatorThread::TimeData b = position_after(cd, clock, 300);
                if (a.time < 0 || b.time < 0 || std::fabs(double(b.value) - double(a.value)) > 0.2)
                    return false;
            }
            return true;
        };
        // Sets a velocity and checks that both joints follow. The comparison is written as a
        // negated "greater than", so a distance that is NaN counts as not turning.
        auto turn = [&](char const* velocity) {
            page.ui->set_velocity_lineedit->setText(QLatin1String(velocity));
            page.ui->pushButton_start->click();
            if (!served())
                return false;
            for (double t : turned(300))
                if (!(t > 2.0))
                    return false;
            return true;
        };
        // Each stop has a turn before it, in opposite directions, and one of the two kinds of
        // text: an empty box and a word.
        const struct
        {
            char const* before;
            char const* text;
        } stops[] = {{"-20", ""}, {"20", "fast"}};
        for (auto const& stop : stops) {
            // The turning is checked before each stop, so the standstill after it comes from the
            // text in the box and not from joints that never moved.
            QVERIFY2(turn(stop.before), stop.text);
            page.ui->set_velocity_lineedit->setText(QLatin1String(stop.text));
            page.ui->pushButton_start->click();
            QVERIFY(served());
            // A joint needs some time to come to rest, so it is tried for up to three seconds. The
            // simulator must not have refused anything either: the 0 was a valid set-point.
            QTRY_VERIFY2_WITH_TIMEOUT(stopped(), stop.text, 3000);
            QCOMPARE(refused(), QStringList{});
        }
        // Stopped, not tripped: they turn again when told.
        QVERIFY(turn("-20"));
        // Switches the joints off and waits until this has been taken, before the page and the rig
        // are brought down.
        page.ui->pushButton_disable->click();
        QVERIFY(served());
        for (NotifyWindow* w : notes.shownToasts())
            delete w;
        delete page.robot_check_window;
        QVERIFY(rig.shut_down());
    }

    // Simulated actuators of the third generation only, ticked for a
    // release channel's (older-generation) firmware: no upgrade window
    // opens, nothing is asked of the file server, the warning says that
    // none fits, and the actuators keep their firmware.
    void upgrade_with_no_actuator_left_against_simulator()
    {
        // The same refusal as in upgrade_with_no_actuator_left, here with the real dialog, whose
        // opening is not replaced by a seam.
        SimProcess sim;
        QVERIFY(sim.start({"--count", "2", "--first-address", "127.0.72.55", "--generations", "3,3",
                           "--discovery-address", "127.0.72.254", "--http-port", "28094"}));
        const QStringList ips{"127.0.72.55", "127.0.72.56"};
        QElapsedTimer clock;
        clock.start();
        wait_clock(clock, 1300);
        SelectionRig rig(clock, QHostAddress(QStringLiteral("127.0.72.254")));
        QVERIFY(rig.search());
        NotifyManager notes;
        notes.setMaxCount(100);
        SeriesPage page(rig.registry, clock, nullptr);
        page.notify_manager = &notes;
        // Nothing listens there: a request would fail at once, on loopback.
        page.upgrade_dialog.cloud_server_seam = [] { return QStringLiteral("http://127.0.72.254:9"); };
        for (int i = 0; i < ips.size(); ++i) {
            QCheckBox* box = page.findChild<QCheckBox*>(QStringLiteral("checkBox_lefthand_p1_%1").arg(i + 1));
            box->setText(ips.at(i));
            box->setChecked(true);
        }
        page.ui->comm_factory_btn->click();
        // No reply object means that the dialog has asked no server, and it has not been shown.
        // Both are looked at directly after the click.
        QVERIFY(page.upgrade_dialog.reply == nullptr);
        QVERIFY(!page.upgrade_dialog.isVisible());
        QStringList bodies;
        for (NotifyWindow* w : notes.shownToasts())
            bodies << w->data().value(QStringLiteral("body")).toString();
        // One toast and no more, with both addresses in it. A second one would mean that the page
        // went on after the refusal.
        QCOMPARE(bodies, QStringList{"没有可升级的执行器，所勾选的均与固件代别不符：127.0.72.55, 127.0.72.56"});
        // Confirming the window, had it opened, would have upgraded nothing.
        page.comm_upgrade_slot(UpgradeConfirmation::OtaFactory, QString());
        // Asks each actuator anew, so the version compared is what it reports after the
        // confirmation and not what was stored before.
        for (QString const& ip : ips) {
            int const from = rig.events.size();
            emit rig.entry(ip)->tx_signal(QStringLiteral("get_comm"));
            QVERIFY(rig.wait_event(QStringLiteral("get_comm"), ip, from));
            QCOMPARE(rig.entry(ip)->thread->info_data.firmware_version.get(), QStringLiteral("3.0.1.2"));
        }
        for (NotifyWindow* w : notes.shownToasts())
            delete w;
        delete page.robot_check_window;
        QVERIFY(rig.shut_down());
    }

    // A batch upgrade of three simulated third-generation actuators to one
    // custom image: the image is downloaded once, held back at the file
    // server until every actuator has asked for it; each actuator is told,
    // fetches it and reports the whole image, and each has its outcome said.
    void batch_upgrade_downloads_the_image_once_against_simulator()
    {
        SimProcess sim;
        QVERIFY(sim.start({"--count", "3", "--first-address", "127.0.72.61", "--generations", "3,3,3",
                           "--discovery-address", "127.0.72.249", "--http-port", "28095", "--ota-delay-ms", "100"}));
        const QStringList ips{"127.0.72.61", "127.0.72.62", "127.0.72.63"};
        // 153600 bytes whose values change from place to place, so the image is not one byte
        // repeated. Its size comes back in each actuator's log as the proof that it was fetched
        // whole.
        QByteArray image(150 * 1024, '\0');
        for (int i = 0; i < image.size(); ++i)
            image[i] = char((i * 37) ^ (i >> 7));
        HttpStandIn cloud(QHostAddress(QHostAddress::LocalHost), false);
        std::atomic<int> image_requests{0};
        // The request is counted before it is held, so the test can see that it has arrived while
        // no byte has been sent yet. If the hold does not end with a release the handler returns
        // without an image.
        cloud.server.Get("/v3/orxv3_basic_v3.1.0.bin", [&](httplib::Request const&, httplib::Response& response) {
            ++image_requests;
            if (!cloud.hold())
                return;
            response.set_content(std::string(image.constData(), size_t(image.size())), "application/octet-stream");
        });
        QVERIFY(cloud.listen());

        QElapsedTimer clock;
        clock.start();
        wait_clock(clock, 1300);
        SelectionRig rig(clock, QHostAddress(QStringLiteral("127.0.72.249")));
        QVERIFY(rig.search());
        // Takes a free port from the system and gives it back at once, so the program's file
        // server can listen on it and two runs do not meet on a fixed one.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        int const ota_port = probe.serverPort();
        probe.close();
        HttpThread http(rig.registry, ota_port);
        // The actuators are on this machine, so the address they are told to fetch from is the
        // loopback one.
        http.set_address_finder([](QHostAddress const&) { return QStringLiteral("127.0.0.1"); });
        QStringList outcomes;
        // With the test object as context the lambda runs in the test's thread, so the list needs
        // no lock.
        connect(&http, &HttpThread::get_state_signal, this,
                [&outcomes](QString const& title, QString const& body) { outcomes << title + '|' + body; });
        connect(&http, &HttpThread::udp_comm_send_signal, rig.comm.get(), &UdpCommThread::udp_comm_send_slot);
        start_channel(http, QThread::HighPriority);
        // The product's image address is on the cloud's HTTPS host; this
        // bench's file server answers plain HTTP on loopback.
        std::atomic<int> ordered{0};
        for (QString const& ip : ips) {
            connect(rig.entry(ip)->thread, &ActuatorThread::http_ota_signal, &http,
                    [&](QUrl const& url, QHostAddress const& to, int kind) {
                        ++ordered;
                        http.http_ota_slot(QUrl(cloud.address() + url.path()), to, kind);
                    });
        }

        NotifyManager notes;
        notes.setMaxCount(100);
        SeriesPage page(rig.registry, clock, nullptr);
        page.notify_manager = &notes;
        for (int i = 0; i < ips.size(); ++i) {
            QCheckBox* box = page.findChild<QCheckBox*>(QStringLiteral("checkBox_lefthand_p1_%1").arg(i + 1));
            box->setText(ips.at(i));
            box->setChecked(true);
        }
        page.ui->comm_combobox_choose->click();
        page.ui->comm_custom_edit->setText(QStringLiteral("3.1.0"));
        QStringList started;
        page.start_upgrade_seam = [&](QVector<QString> const& c, QVector<QString> const&, int k, QString const& cc,
                                      QString const&) {
            started << QString::number(c.size()) + "/" + QString::number(k) + "/" + cc;
        };
        page.ui->comm_custom_btn->click();
        // Three actuators, kind 5 for a third-generation version, and the version typed.
        QCOMPARE(started, QStringList{"3/5/3.1.0"});
        page.comm_upgrade_slot(UpgradeConfirmation::OtaSingleCustom, QStringLiteral("3.1.0"));
        // All three orders must be in before the image is released. Otherwise the first download
        // could be over when the others come, and they might be served from it without ever having
        // waited together.
        QTRY_COMPARE_WITH_TIMEOUT(ordered.load(), 3, 5000);
        drain(http);
        QTRY_VERIFY_WITH_TIMEOUT(image_requests.load() >= 1, 5000);
        QVERIFY(wait_past_in(http, 200));
        cloud.release();

        // Each actuator fetches the whole image and says so in its log.
        const QString report = QStringLiteral("fetched %1 bytes").arg(image.size());
        // Each actuator is asked for its log until it contains the number of bytes fetched,
        // 153600, for ten seconds at most. One request waits 300 ms for its reply, so a lost one
        // costs little.
        for (QString const& ip : ips) {
            bool reported = false;
            QElapsedTimer waited;
            waited.start();
            while (!reported && waited.elapsed() < 10000) {
                int const from = rig.events.size();
                emit rig.entry(ip)->tx_signal(QStringLiteral("udp_log"));
                RigEvent log;
                if (rig.wait_event(QStringLiteral("udp_log"), ip, from, 300, &log))
                    reported = log.state.contains(report);
            }
            QVERIFY2(reported, qPrintable(ip + QStringLiteral(": ") + report));
        }
        // The file server stops by itself once the last actuator has been served. The outcomes are
        // compared after that, when all of them have been said.
        QTRY_VERIFY_WITH_TIMEOUT(!http.ota_server_running(), 5000);
        QCOMPARE(image_requests.load(), 1);
        // One start for the whole batch but one success for each actuator. The titles are empty,
        // so each text begins with the bar.
        QCOMPARE(outcomes, (QStringList{"|开始下载固件", "|获取固件成功", "|获取固件成功", "|获取固件成功"}));
        // Stopped before the function ends, since the lambdas that run in this thread refer to
        // locals here.
        QVERIFY(stop_channel(http));
        for (NotifyWindow* w : notes.shownToasts())
            delete w;
        delete page.robot_check_window;
        QVERIFY(rig.shut_down());
    }

    void against_simulator_in_testbed()
    {
        // Starts this program once more inside the test bed with a simulator of its own. There
        // main finds ORX_TESTBED set and runs the other test class.
        ORX_RERUN_IN_TESTBED((QStringList{"--count", "3", "--generations", "2,3,2"}), 240000);
    }

    void screenshots()
    {
        // Makes pictures for people to look at and compares nothing. Without the variable it is
        // skipped, so an ordinary run leaves no files behind.
        const QString out = qEnvironmentVariable("ORX_SCREENSHOT_DIR");
        if (out.isEmpty())
            QSKIP("ORX_SCREENSHOT_DIR not set (tests/screenshots.sh sets it under Xvfb)");
        QVERIFY(QDir().mkpath(out));
        SimProcess sim;
        QVERIFY(sim.start({"--count", "3", "--first-address", "127.0.72.41", "--generations", "2,3,2",
                           "--discovery-address", "127.0.72.251"}));
        QElapsedTimer clock;
        clock.start();
        wait_clock(clock, 1300);
        SelectionRig rig(clock, QHostAddress(QStringLiteral("127.0.72.251")));
        QVERIFY(rig.search());
        NotifyManager notes;
        // First Chinese, which needs no translator, then English. The page is built anew each
        // time, after the translator is in place, so that its texts are made in the right
        // language.
        for (int english = 0; english < 2; ++english) {
            QTranslator translator;
            if (english) {
                QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
                QCoreApplication::installTranslator(&translator);
            }
            SeriesPage page(rig.registry, clock, nullptr);
            page.notify_manager = &notes;
            // The first boxes of each layout name the simulated actuators.
            for (char const* prefix :
                 {"checkBox_lefthand_p1_", "checkBox_lefthand_p2_", "checkBox_lf_leg_", "checkBox_lefthand_centaur_"})
                for (int i = 1; i <= 3; ++i)
                    page.findChild<QCheckBox*>(QLatin1String(prefix) + QString::number(i))
                        ->setText(QStringLiteral("127.0.72.%1").arg(40 + i));
            page.resize(1200, 753);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            const QString lang = english ? QStringLiteral("en") : QStringLiteral("zh");
            struct shot_t
            {
                int tab, people;
                char const* all;
                char const* name;
            };
            // One shot for each layout: the tab, the humanoid's variant, the all-box to tick and
            // the part of the file name. The second index matters only on the first tab.
            for (shot_t const& s : {shot_t{0, 0, "checkBox_body_p1", "p1"}, shot_t{0, 1, "checkBox_body_p2", "p2"},
                                    shot_t{1, 0, "checkBox_dog", "dog"}, shot_t{2, 0, "checkBox_centaur", "centaur"}}) {
                page.ui->robot_tabs->setCurrentIndex(s.tab);
                page.ui->tabWidget_people->setCurrentIndex(s.people);
                page.findChild<QCheckBox*>(QLatin1String(s.all))->click();
                page.ui->pushButton_check_version->click();
                // The picture is to show the colours of a finished check, so it is taken after the
                // timer has run out.
                QTRY_VERIFY_WITH_TIMEOUT(!page.verify_timer.isActive(), 3000);
                QTest::qWait(100); // the results drawn before the grab
                QVERIFY(page.grab().save(
                    QDir(out).filePath(QStringLiteral("series_%1_%2.png").arg(QLatin1String(s.name), lang))));
            }
            page.resize(700, 700);
            QTest::qWait(200); // laid out at the new width before the grab
            QVERIFY(page.grab().save(QDir(out).filePath(QStringLiteral("series_narrow_%1.png").arg(lang))));
            // The two-column grid, and a page narrower still, where captions elide.
            for (int narrow : {600, 460}) {
                page.resize(narrow, 700);
                QTest::qWait(200); // laid out at the new width before the grab
                QVERIFY(page.grab().save(
                    QDir(out).filePath(QStringLiteral("series_narrow%1_%2.png").arg(narrow).arg(lang))));
            }
            page.close();
            delete page.robot_check_window;
            // Taken out at the end of each turn, as the translator is local to the loop and the
            // next page must not find it installed.
            QCoreApplication::removeTranslator(&translator);
        }
        QVERIFY(rig.shut_down());
    }

public:
    // Static and public, so that the test bed's class can run it with the product's addresses. A
    // failed check returns from this function only; both callers have nothing to do after it, so
    // that is enough. It takes for granted three actuators of the generations 2, 3 and 2.
    static void run_against_simulator(QHostAddress const& discovery, QStringList const& ips)
    {
        QElapsedTimer clock;
        clock.start();
        wait_clock(clock, 1300);
        SelectionRig rig(clock, discovery);
        QVERIFY(rig.search());
        QCOMPARE(rig.registry.get_all_dev_ip().toList(), ips);
        NotifyManager notes;
        notes.setMaxCount(100);
        SeriesPage page(rig.registry, clock, nullptr);
        page.notify_manager = &notes;
        // Fixture layout: the humanoid's left arm names the simulated actuators.
        for (int i = 0; i < ips.size(); ++i)
            page.findChild<QCheckBox*>(QStringLiteral("checkBox_lefthand_p1_%1").arg(i + 1))->setText(ips.at(i));

        // Reads each joint's state from the log it sends back on request. One word is added for
        // each actuator in any case, "silent" when no reply came, so the places in the list keep
        // matching the addresses.
        auto joint_states = [&] {
            QStringList states;
            for (QString const& ip : ips) {
                const int from = rig.events.size();
                emit rig.entry(ip)->tx_signal(QStringLiteral("udp_log"));
                RigEvent ev;
                if (!rig.wait_event(QStringLiteral("udp_log"), ip, from, 3000, &ev))
                    states << QStringLiteral("silent");
                else
                    states << QRegularExpression(QStringLiteral("\\b(enabled|disabled|calibrating)\\b"))
                                  .match(ev.state)
                                  .captured(1);
            }
            return states;
        };
        // The starting point: all three are off, so the "enabled" seen next is the work of the
        // button.
        QCOMPARE(joint_states(), (QStringList{"disabled", "disabled", "disabled"}));

        // Enable all.
        page.findChild<QCheckBox*>(QStringLiteral("checkBox_body_p1"))->click();
        // The all-box has ticked the whole layout, of which only three addresses exist. The state
        // is asked repeatedly, as the command needs a moment to take effect.
        page.ui->pushButton_enable->click();
        QTRY_COMPARE_WITH_TIMEOUT(joint_states(), (QStringList{"enabled", "enabled", "enabled"}), 5000);

        // Verify versions: the simulator's second generation reports 0.3.0.6.
        page.ui->comm_combobox_choose->click();
        page.ui->comm_custom_edit->setText(QStringLiteral("0.3.0.6"));
        page.ui->pushButton_check_version->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page.verify_timer.isActive(), 3000);
        // Four boxes are read. The first and third have the version asked for and are green, the
        // second is of the third generation with another version and red, and the fourth still
        // names an address of the product's layout that is not in the list, hence yellow.
        QStringList colours;
        for (int i = 1; i <= 4; ++i)
            colours << page.findChild<QCheckBox*>(QStringLiteral("checkBox_lefthand_p1_%1").arg(i))->styleSheet();
        QCOMPARE(colours, (QStringList{"color:rgb(0,255,0)", "color:rgb(255,0,0)", "color:rgb(0,255,0)",
                                       "color:rgb(255,255,0)"}));

        // Disable all again.
        page.ui->pushButton_disable->click();
        QTRY_COMPARE_WITH_TIMEOUT(joint_states(), (QStringList{"disabled", "disabled", "disabled"}), 5000);

        // Export: the second generation answers all three requests; the
        // third takes its control values through registers, so those cells
        // stay empty, which is no fault of the actuator's.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("robot.csv"));
        QVERIFY(QDir::setCurrent(dir.path()));
        SeriesPage::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) { return path; };
        page.ui->export_actuator_info->click();
        SeriesPage::save_file_seam = nullptr;
        // Nine requests at 50 ms and the wait of four seconds come to about 4.5 s, well within the
        // eight allowed.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 8000);
        const QStringList lines = read_export(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        for (int i = 0; i < 3; ++i) {
            // Splitting at plain commas works only while no cell has one of its own; the check for
            // twenty cells would show such a case.
            const QStringList cells = lines.at(i + 1).split(QLatin1Char(','));
            QCOMPARE(cells.size(), 20);
            QCOMPARE(cells.at(0), ips.at(i));
            QVERIFY2(!cells.at(1).isEmpty(), qPrintable(lines.at(i + 1))); // every generation names its SN
            // Cells 6 and 17 are the actuator's configuration and the first of the flags. They are
            // empty for the third generation and for it alone.
            bool const v3 = i == 1;
            QCOMPARE(cells.at(6).isEmpty(), v3);
            QCOMPARE(cells.at(17).isEmpty(), v3);
        }
        QStringList bodies;
        for (NotifyWindow* w : notes.shownToasts())
            bodies << w->data().value(QStringLiteral("body")).toString();
        QVERIFY2(bodies.contains("导出完成"), qPrintable(bodies.join('|')));
        // The last toast is either the end of the export or a warning about missing answers. In
        // neither case may it name the first two actuators, so the empty cells of the third
        // generation have not been taken for silence.
        QVERIFY2(!bodies.last().contains(ips.at(1)) && !bodies.last().contains(ips.at(0)), qPrintable(bodies.last()));
        delete page.robot_check_window;
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QVERIFY(rig.shut_down());
    }
};

// Inside the namespace test bed: the product's own broadcast and subnet.
class TestSeriesConnectionTestbed : public QObject
{
    Q_OBJECT

private slots:
    void against_simulator()
    {
        // Asked before anything is sent: the broadcast below would otherwise go out on the
        // machine's real network. The reason found goes into the message.
        QString why;
        if (!inside_testbed(why))
            QFAIL(qPrintable(QStringLiteral("refusing to broadcast: ") + why));
        // The other class's initTestCase does not run for this one, so what is needed is set up
        // here. The list of versions stays unset, which does no harm, as run_against_simulator
        // uses typed versions.
        qRegisterMetaType<QHostAddress>("QHostAddress");
        init_shell_resources();
        TestSeriesConnection::run_against_simulator(QHostAddress(),
                                                    {"192.168.137.101", "192.168.137.102", "192.168.137.103"});
    }
};

// One program for both places: the variable tells whether it runs inside the test bed. Only one
// class runs in each, so the run inside does not start a further test bed. The application object
// comes first, since the tests make widgets.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("ORX_TESTBED")) {
        TestSeriesConnectionTestbed inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestSeriesConnection outside;
    return QTest::qExec(&outside, argc, argv);
}

#include "tst_series_connection.moc"
