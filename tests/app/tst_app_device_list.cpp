// The device list: a row for each registry entry (with the application's
// own resources: the actuator pictures and the English translation come with
// the shell), rows made in turns, the selection, clearing and the warning
// about two actuators on one address.
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "discovery_reply.h"
#include "app/dev_list.h"
#include "widgets/kit_resources.h"

#include <QIcon>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>
#include <QtTest>

namespace {

// Looks a label up by object name anywhere below the row. The names the tests pass are therefore
// part of what a row has to keep: a renamed label trips the assertion here, in a build with
// assertions, instead of failing a comparison further on.
QLabel* label(QWidget* row, char const* name)
{
    auto* found = row->findChild<QLabel*>(QLatin1String(name));
    Q_ASSERT(found != nullptr);
    return found;
}

// The address text of each row, top to bottom, so that one comparison checks count, order and
// content together. An item that carries no DevItem keeps its place as a marker text, so the rows
// after it still line up with what is expected.
QStringList list_texts(QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) {
        auto* row = qobject_cast<DevItem*>(list.itemWidget(list.item(i)));
        texts << (row != nullptr ? label(row, "ip_label")->text() : QStringLiteral("<no widget>"));
    }
    return texts;
}

// Replies made here differ in nothing but the MAC, so whatever the duplicate tests see change
// between two of them comes from the MAC alone.
QJsonObject full_reply(QString const& mac)
{
    return discovery_fields(mac, QStringLiteral("1.2.0.0"));
}

} // namespace

// Most tests build the same three objects in the same order: the list widget, the registry, then
// the rows made from the registry. Locals go in reverse, so the rows go before the registry they
// were built from, and the widget outlives both.
class TestAppDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void picture_by_type_data();
    void picture_by_type();
    void language_switch();
    void rows_follow_searches();
    void row_contents();
    void show_twice_adds_no_row();
    void retranslate_skips_entries_without_row();
    void rows_in_turns();
    void selection();
    void clear();
    void duplicate_same_mac_warns_nothing();
    void duplicate_other_mac_warns_in_one_box();
};

// One exact type text has a picture of its own, and everything else falls back to the other one:
// an unknown type, an empty one, and the same word in lower case.
void TestAppDeviceList::picture_by_type_data()
{
    // clang-format off
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("picture");
    QTest::addRow("Actuator") << "Actuator" << ":/img/motor_new.png";
    QTest::addRow("other type") << "ORX-SIM-G2" << ":/img/motor.png";
    QTest::addRow("case matters") << "actuator" << ":/img/motor.png";
    QTest::addRow("no type") << "" << ":/img/motor.png";
    // clang-format on
}

// Sends one entry of the given type through the registry into a row, then compares the picture
// drawn there, pixel by pixel, with the resource rendered by the test itself.
void TestAppDeviceList::picture_by_type()
{
    QFETCH(QString, type);
    QFETCH(QString, picture);
    // The resources have to be registered before the existence check below, or the check would
    // skip every row of the table.
    init_shell_resources();
    if (!QFile::exists(picture))
        QSKIP("the actuator pictures are not among the resources yet");

    QListWidget list;
    DevListManager registry;
    DevList rows(registry);
    rows.init(&list);
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.8")), type, {}, {}, QStringLiteral("m"), 2);
    // Adding to the registry makes no row by itself; the label looked at next exists only after
    // this call.
    rows.show_dev_item(list);
    const QPixmap shown =
        label(rows.dev_item(registry.get_item_manager_vect().front().get()), "type_label")->pixmap(Qt::ReturnByValue);
    QVERIFY(!shown.isNull());
    // Scaled down to fit 42 by 42, never enlarged, aspect kept.
    QVERIFY(shown.width() <= 42 && shown.height() <= 42);
    const QIcon icon(picture);
    // actualSize gives the largest size within 42 by 42 that the picture offers without
    // enlargement: one of 84 by 42 comes to 42 by 21, one of 20 by 20 stays as it is. Comparing
    // images also catches a wrong picture that happens to have the right size.
    QCOMPARE(shown.toImage(), icon.pixmap(icon.actualSize(QSize(42, 42))).toImage());
}

// The row is made while no translator is installed, so its first texts are the Chinese source
// texts. Both directions are tested on that same row, without making it again.
void TestAppDeviceList::language_switch()
{
    init_translation_resources();
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/Language/linguist_en.qm")));

    QListWidget list;
    DevListManager registry;
    DevList rows(registry);
    rows.init(&list);
    // The third argument is the driver firmware and the fourth the communication firmware. The two
    // values differ so that labels filled the wrong way round would fail below.
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.9")), {}, QStringLiteral("2.0"), QStringLiteral("1.0"),
                          QStringLiteral("m"), 2);
    rows.show_dev_item(list);
    DevItem* row = rows.dev_item(registry.get_item_manager_vect().front().get());

    // An installed translator changes only what later tr() calls return. A label keeps the text it
    // was given until retranslateUi sets it again.
    QCoreApplication::installTranslator(&english);
    rows.retranslateUi();
    QCOMPARE(label(row, "comm_label")->text(), QStringLiteral("COMM:1.0"));
    QCOMPARE(label(row, "drv_label")->text(), QStringLiteral("DRV:2.0"));
    QCOMPARE(label(row, "ip_label")->text(), QStringLiteral("IP:10.0.0.9"));
    // New texts of another length must not change the height or width the list reserves for the
    // row.
    QCOMPARE(rows.list_item(registry.get_item_manager_vect().front().get())->sizeHint(), QSize(180, 57));

    // Without the translator tr() gives the source text again, so the Chinese labels return and
    // the tests that follow find the language they expect.
    QCoreApplication::removeTranslator(&english);
    rows.retranslateUi();
    QCOMPARE(label(row, "comm_label")->text(), QStringLiteral("通信固件:1.0"));
    QCOMPARE(label(row, "drv_label")->text(), QStringLiteral("驱动固件:2.0"));
}

// Two orders are kept apart here: the registry sorts by address, while the list keeps rows where
// they are and puts later finds at the end.
void TestAppDeviceList::rows_follow_searches()
{
    QListWidget list;
    DevListManager registry;
    DevList rows(registry);
    rows.init(&list);

    // One search: both in address order.
    registry.add_dev_item(QHostAddress(QStringLiteral("192.168.137.100")), {}, {}, {}, QStringLiteral("a"), 2);
    // Added after .100 but expected above it. The order is numeric: compared as text, \"100\"
    // would come before \"20\".
    registry.add_dev_item(QHostAddress(QStringLiteral("192.168.137.20")), {}, {}, {}, QStringLiteral("b"), 2);
    rows.show_dev_item(list);
    QCOMPARE(list_texts(list), (QStringList{"IP:192.168.137.20", "IP:192.168.137.100"}));

    // A later search appends below, whatever the address; the registry
    // itself stays in address order.
    registry.add_dev_item(QHostAddress(QStringLiteral("192.168.137.5")), {}, {}, {}, QStringLiteral("c"), 2);
    // The new entry is in the registry already, yet the list still has its two rows until
    // show_dev_item is called again.
    QCOMPARE(list.count(), 2);
    rows.show_dev_item(list);
    QCOMPARE(list_texts(list), (QStringList{"IP:192.168.137.20", "IP:192.168.137.100", "IP:192.168.137.5"}));
    // The same three entries in registry order: .5 comes first here and last in the list, so a row
    // number cannot serve as an index into the registry.
    QCOMPARE(registry.get_all_dev_ip().toList(), (QStringList{"192.168.137.5", "192.168.137.20", "192.168.137.100"}));
}

void TestAppDeviceList::row_contents()
{
    QListWidget list;
    DevListManager registry;
    DevList rows(registry);
    rows.init(&list);
    // An IPv4 address in its IPv6-mapped form, as a dual-stack socket reports it. The label below
    // must show the plain dotted form.
    registry.add_dev_item(QHostAddress(QStringLiteral("::ffff:10.0.0.1")), QStringLiteral("Actuator"),
                          QStringLiteral("5.6.7.8"), QStringLiteral("1.2.3.4"), QStringLiteral("m"), 2);
    DevItemManager* entry = registry.get_item_manager_vect().front().get();
    // Between being added and being shown an entry has neither item nor widget, and both lookups
    // answer null. Callers have to expect that.
    QVERIFY(rows.dev_item(entry) == nullptr);
    QVERIFY(rows.list_item(entry) == nullptr);
    rows.show_dev_item(list);
    QVERIFY(rows.dev_item(entry) != nullptr);
    QVERIFY(rows.list_item(entry) != nullptr);
    // The lookups by entry and the list's own records must lead to the same item and the same
    // widget.
    QCOMPARE(list.item(0), rows.list_item(entry));
    QCOMPARE(list.itemWidget(rows.list_item(entry)), rows.dev_item(entry));

    DevItem* row = rows.dev_item(entry);
    QCOMPARE(label(row, "ip_label")->text(), QStringLiteral("IP:10.0.0.1"));
    QCOMPARE(label(row, "comm_label")->text(), QStringLiteral("通信固件:1.2.3.4"));
    QCOMPARE(label(row, "drv_label")->text(), QStringLiteral("驱动固件:5.6.7.8"));
    // The item asks for 57 pixels of height while the row is fixed at 42, which leaves 15 pixels
    // over for each row.
    QCOMPARE(rows.list_item(entry)->sizeHint(), QSize(180, 57));
    QCOMPARE(row->objectName(), QStringLiteral("DevItem"));
    QCOMPARE(row->minimumSize(), QSize(180, 42));
    QCOMPARE(row->maximumSize(), QSize(200, 42));
    QCOMPARE(label(row, "type_label")->geometry(), QRect(3, 0, 42, 42));
    QCOMPARE(label(row, "ip_label")->geometry(), QRect(50, 0, 200, 14));
    QCOMPARE(label(row, "drv_label")->geometry(), QRect(50, 28, 200, 14));
}

// Comparing the widget's address, besides the count, shows that the second call left the existing
// row alone and did not replace it with an equal one.
void TestAppDeviceList::show_twice_adds_no_row()
{
    QListWidget list;
    DevListManager registry;
    DevList rows(registry);
    rows.init(&list);
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.1")), {}, {}, {}, QStringLiteral("m"), 2);
    rows.show_dev_item(list);
    DevItem* row = rows.dev_item(registry.get_item_manager_vect().front().get());
    rows.show_dev_item(list);
    QCOMPARE(list.count(), 1);
    QCOMPARE(rows.dev_item(registry.get_item_manager_vect().front().get()), row);
}

// The entry added after the only show_dev_item call has the lower address, so it sorts to the
// front of the registry. A retranslation that walks the registry meets the entry without a row
// first and still has to reach the one behind it.
void TestAppDeviceList::retranslate_skips_entries_without_row()
{
    QListWidget list;
    DevListManager registry;
    DevList rows(registry);
    rows.init(&list);
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.2")), {}, QStringLiteral("d"), QStringLiteral("c"),
                          QStringLiteral("m"), 2);
    rows.show_dev_item(list);
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.1")), {}, {}, {}, QStringLiteral("n"), 2);
    rows.retranslateUi();

    DevItemManager* unshown = registry.get_item_manager_vect().at(0).get();
    DevItemManager* shown = registry.get_item_manager_vect().at(1).get();
    QVERIFY(rows.dev_item(unshown) == nullptr);
    QVERIFY(rows.list_item(unshown) == nullptr);
    QCOMPARE(list.count(), 1);
    QCOMPARE(label(rows.dev_item(shown), "ip_label")->text(), QStringLiteral("IP:10.0.0.2"));
    QCOMPARE(label(rows.dev_item(shown), "comm_label")->text(), QStringLiteral("通信固件:c"));
    QCOMPARE(label(rows.dev_item(shown), "drv_label")->text(), QStringLiteral("驱动固件:d"));
    QCOMPARE(rows.dev_item(shown)->windowTitle(), QStringLiteral("Form"));
}

// A search that found a crowd: a robot's worth of rows at once, the rest a
// few per turn of the event loop, in registry order, so that the GUI thread
// stays responsive meanwhile.
void TestAppDeviceList::rows_in_turns()
{
    QListWidget list;
    DevListManager registry;
    DevList rows(registry);
    rows.init(&list);
    for (int i = 1; i <= 60; ++i)
        registry.add_dev_item(QHostAddress(quint32(0x0A000000u + quint32(i))), {}, {}, {}, QStringLiteral("m%1").arg(i),
                              2);
    rows.show_dev_item(list);
    // Read before any event is processed: this first count holds just the rows made inside the
    // call itself.
    QList<int> counts{list.count()};
    QElapsedTimer waited;
    waited.start();
    while (list.count() < 60 && waited.elapsed() < 10000) {
        // One turn: the zero-time timer of the next batch fires once.
        QCoreApplication::processEvents();
        // Only changes are noted, so a turn that made no row does not matter, while two batches
        // within one turn would show as a missing step.
        if (list.count() != counts.constLast())
            counts << list.count();
    }
    // 24 rows at once, then 8 a turn: 24 + 4 * 8 = 56, and the last turn makes the remaining 4. A
    // change of either batch size has to be carried over to this list.
    QCOMPARE(counts, (QList<int>{24, 32, 40, 48, 56, 60}));
    QStringList expected;
    for (int i = 1; i <= 60; ++i)
        expected << QStringLiteral("IP:10.0.0.%1").arg(i);
    QCOMPARE(list_texts(list), expected);
}

// The list's current row is the selected device; clicks and changes of the
// current row reach the pages through the registry, in that order.
void TestAppDeviceList::selection()
{
    QListWidget list;
    DevListManager registry;
    DevList rows(registry);
    QVERIFY(registry.get_selected_dev_manager() == nullptr); // no list yet
    rows.init(&list);
    // Until init the rows know no list, and the registry answers null. Afterwards it still answers
    // null, now because the list has no current row.
    QCOMPARE(rows.list, &list);
    QVERIFY(registry.get_selected_dev_manager() == nullptr);
    QCOMPARE(registry.get_selected_dev_ip(), QString(""));

    // Each note holds the signal and the address the registry reports at that moment, so the test
    // also shows that the selection is already up to date when a listener is called.
    QStringList told;
    connect(&registry, &DevListManager::current_device_changed_signal, this,
            [&] { told << QStringLiteral("current ") + registry.get_selected_dev_ip(); });
    connect(&registry, &DevListManager::device_clicked_signal, this,
            [&] { told << QStringLiteral("clicked ") + registry.get_selected_dev_ip(); });

    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.3")), {}, {}, {}, QStringLiteral("a"), 2);
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.4")), {}, {}, {}, QStringLiteral("b"), 3);
    rows.show_dev_item(list);
    // Both notes expected below come from this line and the emitted click. Making the two rows
    // must therefore have announced no current device.
    list.setCurrentRow(1);
    QCOMPARE(registry.get_selected_dev_manager(), registry.get_item_manager_vect().at(1).get());
    QCOMPARE(registry.get_selected_dev_ip(), QStringLiteral("10.0.0.4"));
    emit list.itemClicked(list.item(1));
    QCOMPARE(told, (QStringList{"current 10.0.0.4", "clicked 10.0.0.4"}));

    // A row that belongs to no entry selects nothing.
    list.addItem(QStringLiteral("stranger"));
    // The stranger's item was put in behind the registry's back. Selecting it has to give null and
    // an empty address, not the device selected before.
    list.setCurrentRow(2);
    QVERIFY(registry.get_selected_dev_manager() == nullptr);
    QCOMPARE(registry.get_selected_dev_ip(), QString(""));
}

// Checks the end state and also the moments in between, because removing rows moves the list's
// current row and so sends signals while the clear is still under way.
void TestAppDeviceList::clear()
{
    QListWidget list;
    DevListManager registry;
    DevList rows(registry);
    rows.init(&list);
    registry.clear_dev_item(); // empty: nothing happens

    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.5")), {}, {}, {}, QStringLiteral("a"), 2);
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.6")), {}, {}, {}, QStringLiteral("b"), 2);
    rows.show_dev_item(list);
    list.setCurrentRow(0);
    // After the clear this pointer is only handed back to ask whether a row is still on record for
    // it; the test reads nothing through it.
    DevItemManager* first = registry.get_item_manager_vect().front().get();
    // The QPointer turns null when the widget is destroyed, which is how the test sees that the
    // row was deleted and not just taken out of the list.
    QPointer<DevItem> row = rows.dev_item(first);
    // While the rows go, the current row moves to the next one; the entry
    // selected then still has its row, never one whose row is gone.
    QList<DevItemManager*> selected_meanwhile;
    // Collects each selected entry that has no row at the time of the signal. The list has to stay
    // empty.
    connect(&registry, &DevListManager::current_device_changed_signal, this, [&] {
        DevItemManager* selected = registry.get_selected_dev_manager();
        if (selected != nullptr && rows.list_item(selected) == nullptr)
            selected_meanwhile << selected;
    });
    registry.clear_dev_item();
    QVERIFY(registry.get_item_manager_vect().empty());
    QCOMPARE(list.count(), 0);
    // No event loop has run since the clear, so the row must have been deleted within the call,
    // not left for a deferred deletion.
    QVERIFY(row.isNull());
    QVERIFY(rows.dev_item(first) == nullptr);
    QVERIFY(selected_meanwhile.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // nothing left to delete twice

    // Found again: listed anew.
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.6")), {}, {}, {}, QStringLiteral("b"), 2);
    // The same address and MAC as before the clear give exactly one row: nothing remembered about
    // the old entry may suppress or double it.
    rows.show_dev_item(list);
    QCOMPARE(list_texts(list), QStringList{"IP:10.0.0.6"});
}

// The same actuator answering two searches is the ordinary case. The box is shared by the whole
// process, so it may be null or left hidden by another test; only a visible one is an error.
void TestAppDeviceList::duplicate_same_mac_warns_nothing()
{
    DevListManager registry;
    DevList rows(registry);
    const QHostAddress address(QStringLiteral("192.168.137.7"));
    registry.add_dev_item_slot(address, full_reply(QStringLiteral("AA:BB")));
    registry.add_dev_item_slot(address, full_reply(QStringLiteral("AA:BB")));
    QMessageBox* box = DevList::duplicate_warning();
    QVERIFY(box == nullptr || !box->isVisible());
}

// The two MACs differ only in letter case and still count as two actuators, so the comparison is
// exact. The rows were given no list here: the warning does not depend on init.
void TestAppDeviceList::duplicate_other_mac_warns_in_one_box()
{
    DevListManager registry;
    DevList rows(registry);
    const QHostAddress address(QStringLiteral("192.168.137.8"));
    registry.add_dev_item_slot(address, full_reply(QStringLiteral("AA:BB")));
    registry.add_dev_item_slot(address, full_reply(QStringLiteral("aa:bb")));
    // Shown right away, while the reply is read.
    QMessageBox* box = DevList::duplicate_warning();
    QVERIFY(box != nullptr);
    QVERIFY(box->isVisible());
    // The warning must not block: replies go on arriving while it is shown, and the second
    // conflict below has to reach it while it is still open.
    QVERIFY(!box->isModal());
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->windowTitle(), QStringLiteral("警告"));
    QCOMPARE(box->text(), QStringLiteral("192.168.137.8的执行器存在有重复ip,请检查"));

    // Another conflict, even in another registry and list, reuses the same box.
    DevListManager other;
    // Needed although never used by name: a DevList on this registry is what turns its conflict
    // into the warning.
    DevList other_rows(other);
    other.add_dev_item_slot(QHostAddress(QStringLiteral("::ffff:10.0.0.2")), full_reply(QStringLiteral("1")));
    other.add_dev_item_slot(QHostAddress(QStringLiteral("::ffff:10.0.0.2")), full_reply(QStringLiteral("2")));
    QCOMPARE(DevList::duplicate_warning(), box);
    // The box now names the later conflict in place of the first one, with the mapped address
    // again in plain dotted form.
    QCOMPARE(box->text(), QStringLiteral("10.0.0.2的执行器存在有重复ip,请检查"));
    // The box outlives this test, so it is put away here.
    box->hide();
}

QTEST_MAIN(TestAppDeviceList)
#include "tst_app_device_list.moc"
