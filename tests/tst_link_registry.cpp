// The device registry on its own: reading discovery replies, address order,
// duplicate addresses, list rows, selection, look-ups and the announcement
// of new actuator threads. No sockets.
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QtTest>

namespace {

// Malformed text gives a null document, whose object is empty, so a typo in a test row behaves
// like a reply without any keys instead of stopping the test.
QJsonObject reply(QByteArray const& json)
{
    return QJsonDocument::fromJson(json).object();
}

// Every key is filled with a fixed value except the MAC and the type, so a test can tell which
// reply an entry was built from by its MAC or by changing one key afterwards.
QJsonObject full_reply(QString const& mac, QString const& type = QStringLiteral("Actuator"))
{
    QJsonObject root;
    root.insert(QStringLiteral("reqTarget"), QStringLiteral("/broadcast"));
    root.insert(QStringLiteral("mac_address"), mac);
    root.insert(QStringLiteral("firmware_version"), QStringLiteral("0.3.0.6"));
    root.insert(QStringLiteral("driver_version"), QStringLiteral("1.2.0.0"));
    root.insert(QStringLiteral("type"), type);
    root.insert(QStringLiteral("protocol_version"), 2);
    return root;
}

// The search goes by object name through the whole widget tree of the row, so the label names used
// here are part of what the row widget must keep.
QLabel* label(QWidget* row, char const* name)
{
    auto* found = row->findChild<QLabel*>(QLatin1String(name));
    Q_ASSERT(found != nullptr);
    return found;
}

// Texts come from the widget attached to each item, top to bottom. An item without a DevItem
// yields a placeholder instead of being dropped, so a missing widget shows up as a mismatch at its
// own position.
QStringList list_texts(QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) {
        auto* row = qobject_cast<DevItem*>(list.itemWidget(list.item(i)));
        texts << (row != nullptr ? label(row, "ip_label")->text() : QStringLiteral("<no widget>"));
    }
    return texts;
}

} // namespace

// Every test builds its own registry, so entries do not carry over from one to the next. The
// duplicate warning box is the exception: it is reached through a static function and shared by
// all registries.
class TestLinkRegistry : public QObject
{
    Q_OBJECT

private slots:
    void reply_reading_data();
    void reply_reading();
    void address_order_data();
    void address_order();
    void duplicate_same_mac_changes_nothing();
    void duplicate_other_mac_warns_in_one_box();
    void mapped_address_is_the_same_device();
    void rows_follow_searches();
    void row_contents();
    void show_twice_adds_no_row();
    void retranslate_skips_entries_without_row();
    void selection();
    void clear();
    void new_threads_announced_before_start();
};

// Column names and types must match the QFETCH lines in reply_reading. Each row holds the raw
// reply and the values the entry should have after reading it.
void TestLinkRegistry::reply_reading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("type");

    QTest::addRow("all keys") << QByteArray(R"({"reqTarget":"/broadcast","mac_address":"aa:bb","firmware_version":"3.0.1.2","driver_version":"3.1","type":"Actuator","protocol_version":3})")
                              << 3 << "aa:bb" << "3.0.1.2" << "3.1" << "Actuator";
    // Defaults for absent keys: protocol version 2 and empty texts.
    QTest::addRow("no keys") << QByteArray(R"({"reqTarget":"/broadcast"})") << 2 << "" << "" << "" << "";
    QTest::addRow("version as text") << QByteArray(R"({"protocol_version":"3"})") << 2 << "" << "" << "" << "";
    // The kind of bad value matters. A number that is not whole or does not fit an int gives 0, as
    // here and with 1e30, while a value that is no number at all, such as "3", true or null, falls
    // back to 2.
    QTest::addRow("version not whole") << QByteArray(R"({"protocol_version":2.5})") << 0 << "" << "" << "" << "";
    QTest::addRow("version huge") << QByteArray(R"({"protocol_version":1e30})") << 0 << "" << "" << "" << "";
    QTest::addRow("version bool") << QByteArray(R"({"protocol_version":true})") << 2 << "" << "" << "" << "";
    QTest::addRow("version null") << QByteArray(R"({"protocol_version":null})") << 2 << "" << "" << "" << "";
    // There is no range check on reading: a whole number that fits is stored as it came, even
    // below zero.
    QTest::addRow("version negative") << QByteArray(R"({"protocol_version":-1})") << -1 << "" << "" << "" << "";
    // Texts are not converted from other JSON types, so the number 12 ends up as an empty MAC and
    // not as "12".
    QTest::addRow("texts of other types") << QByteArray(R"({"mac_address":12,"firmware_version":[1],"driver_version":{},"type":false})")
                                          << 2 << "" << "" << "" << "";
}

void TestLinkRegistry::reply_reading()
{
    QFETCH(QByteArray, json);
    QFETCH(int, protocol_version);
    QFETCH(QString, mac);
    QFETCH(QString, firmware);
    QFETCH(QString, driver);
    QFETCH(QString, type);

    DevListManager registry;
    registry.add_dev_item_slot(QHostAddress(QStringLiteral("10.1.2.3")), reply(json));
    QCOMPARE(registry.get_item_manager_vect().size(), std::size_t(1));
    DevItemManager const& entry = *registry.get_item_manager_vect().front();
    QCOMPARE(entry.protocol_version, protocol_version);
    QCOMPARE(entry.mac_address, mac);
    QCOMPARE(entry.firmware_version, firmware);
    QCOMPARE(entry.driver_version, driver);
    QCOMPARE(entry.type, type);
    QCOMPARE(entry.ip_str, QStringLiteral("10.1.2.3"));
    QCOMPARE(entry.ipv4, quint32(0x0A010203));
    // Reading a reply only records data. The row pointers stay null until show_dev_item and the
    // thread pointer until create_dev_item_thread, so code that walks the entries must expect
    // nulls.
    QVERIFY(entry.dev_item == nullptr);
    QVERIFY(entry.list_item == nullptr);
    QVERIFY(entry.thread == nullptr);
}

void TestLinkRegistry::address_order_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("ordered");

    QTest::addRow("higher last octet first") << QStringList{"192.168.137.100", "192.168.137.20"}
                                             << QStringList{"192.168.137.20", "192.168.137.100"};
    QTest::addRow("numeric, not text") << QStringList{"192.168.137.9", "192.168.137.10", "192.168.137.1"}
                                       << QStringList{"192.168.137.1", "192.168.137.9", "192.168.137.10"};
    QTest::addRow("unsigned across the top bit") << QStringList{"200.0.0.1", "10.0.0.1", "192.168.137.1", "127.0.0.1"}
                                                 << QStringList{"10.0.0.1", "127.0.0.1", "192.168.137.1", "200.0.0.1"};
    // After the two ends are in place, 5 goes between 1 and 9, 7 between 5 and 9, and 3 between 1
    // and 5, so the insert position is neither the front nor the back.
    QTest::addRow("insert in the middle") << QStringList{"10.0.0.1", "10.0.0.9", "10.0.0.5", "10.0.0.7", "10.0.0.3"}
                                          << QStringList{"10.0.0.1", "10.0.0.3", "10.0.0.5", "10.0.0.7", "10.0.0.9"};
    // The result is also expected in plain dotted form, without the ::ffff: prefix.
    QTest::addRow("mapped addresses sort by their IPv4 number")
        << QStringList{"::ffff:192.168.137.30", "192.168.137.4"} << QStringList{"192.168.137.4", "192.168.137.30"};
}

void TestLinkRegistry::address_order()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, ordered);

    DevListManager registry;
    int n = 0;
    // Each address gets its own MAC, mac-0, mac-1 and so on, as separate devices would have.
    for (QString const& address : added)
        registry.add_dev_item(QHostAddress(address), {}, {}, {}, QStringLiteral("mac-%1").arg(n++), 2);
    QCOMPARE(registry.get_all_dev_ip().toList(), ordered);
}

void TestLinkRegistry::duplicate_same_mac_changes_nothing()
{
    DevListManager registry;
    const QHostAddress address(QStringLiteral("192.168.137.7"));
    registry.add_dev_item_slot(address, full_reply(QStringLiteral("AA:BB")));
    QJsonObject again = full_reply(QStringLiteral("AA:BB"));
    again.insert(QStringLiteral("firmware_version"), QStringLiteral("9.9.9.9"));
    registry.add_dev_item_slot(address, again);
    registry.add_dev_item_slot(address, again);
    QCOMPARE(registry.get_item_manager_vect().size(), std::size_t(1));
    QCOMPARE(registry.get_item_manager_vect().front()->firmware_version, QStringLiteral("0.3.0.6"));
    QMessageBox* box = DevListManager::duplicate_warning();
    // The box is shared by the process, so it may already exist from another conflict. Either no
    // box or a hidden one proves that no warning was raised here.
    QVERIFY(box == nullptr || !box->isVisible());
}

void TestLinkRegistry::duplicate_other_mac_warns_in_one_box()
{
    DevListManager registry;
    const QHostAddress address(QStringLiteral("192.168.137.8"));
    registry.add_dev_item_slot(address, full_reply(QStringLiteral("AA:BB")));
    // MACs compare as exact text: letter case alone makes another device.
    registry.add_dev_item_slot(address, full_reply(QStringLiteral("aa:bb")));
    QMessageBox* box = DevListManager::duplicate_warning();
    QVERIFY(box != nullptr);
    QVERIFY(box->isVisible());
    // The box must not block: discovery replies go on being handled while it is open, and this
    // test itself continues without anybody closing it.
    QVERIFY(!box->isModal());
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->windowTitle(), QStringLiteral("警告"));
    QCOMPARE(box->text(), QStringLiteral("192.168.137.8的执行器存在有重复ip,请检查"));
    // The newcomer is reported but not stored; the device that answered first keeps the address.
    QCOMPARE(registry.get_item_manager_vect().size(), std::size_t(1));
    QCOMPARE(registry.get_item_manager_vect().front()->mac_address, QStringLiteral("AA:BB"));

    // Another conflict, even in another registry, reuses the same box.
    DevListManager other;
    other.add_dev_item_slot(QHostAddress(QStringLiteral("::ffff:10.0.0.2")), full_reply(QStringLiteral("1")));
    other.add_dev_item_slot(QHostAddress(QStringLiteral("::ffff:10.0.0.2")), full_reply(QStringLiteral("2")));
    // Comparing pointers shows that the box was reused, and the text check below shows that it now
    // names the latest address, without the mapped prefix.
    QCOMPARE(DevListManager::duplicate_warning(), box);
    QCOMPARE(box->text(), QStringLiteral("10.0.0.2的执行器存在有重复ip,请检查"));
    // The box outlives both registries, so it is hidden here to keep it off the screen during the
    // remaining tests.
    box->hide();
}

void TestLinkRegistry::mapped_address_is_the_same_device()
{
    DevListManager registry;
    registry.add_dev_item(QHostAddress(QStringLiteral("::ffff:192.168.137.50")), {}, {}, {}, QStringLiteral("m"), 2);
    // Same MAC on purpose: the plain form must be recognised as a repeat of the mapped one and add
    // nothing.
    registry.add_dev_item(QHostAddress(QStringLiteral("192.168.137.50")), {}, {}, {}, QStringLiteral("m"), 2);
    QCOMPARE(registry.get_item_manager_vect().size(), std::size_t(1));
    DevItemManager* entry = registry.get_item_manager_vect().front().get();
    QCOMPARE(entry->ip_str, QStringLiteral("192.168.137.50"));
    QCOMPARE(registry.get_dev_manager(QHostAddress(QStringLiteral("192.168.137.50"))), entry);
    // Look-ups reduce both spellings to the same IPv4 address, so callers may pass a sender
    // address in whichever form the socket reports it.
    QCOMPARE(registry.get_dev_manager(QHostAddress(QStringLiteral("::ffff:192.168.137.50"))), entry);
    QVERIFY(registry.get_dev_manager(QHostAddress(QStringLiteral("192.168.137.51"))) == nullptr);
    QVERIFY(registry.get_dev_manager(QHostAddress()) == nullptr);
}

void TestLinkRegistry::rows_follow_searches()
{
    QListWidget list;
    DevListManager registry;
    // The list is declared before the registry, so it is destroyed after it and the registry never
    // outlives the list it was given.
    registry.init(&list);

    // One search: both in address order.
    registry.add_dev_item(QHostAddress(QStringLiteral("192.168.137.100")), {}, {}, {}, QStringLiteral("a"), 2);
    registry.add_dev_item(QHostAddress(QStringLiteral("192.168.137.20")), {}, {}, {}, QStringLiteral("b"), 2);
    registry.show_dev_item(list);
    QCOMPARE(list_texts(list), (QStringList{"IP:192.168.137.20", "IP:192.168.137.100"}));

    // A later search appends below, whatever the address; the registry
    // itself stays in address order.
    registry.add_dev_item(QHostAddress(QStringLiteral("192.168.137.5")), {}, {}, {}, QStringLiteral("c"), 2);
    // Adding an entry does not touch the list; its row appears only with the next show_dev_item.
    QCOMPARE(list.count(), 2);
    registry.show_dev_item(list);
    QCOMPARE(list_texts(list), (QStringList{"IP:192.168.137.20", "IP:192.168.137.100", "IP:192.168.137.5"}));
    QCOMPARE(registry.get_all_dev_ip().toList(),
             (QStringList{"192.168.137.5", "192.168.137.20", "192.168.137.100"}));
}

void TestLinkRegistry::row_contents()
{
    QListWidget list;
    DevListManager registry;
    registry.init(&list);
    // The driver version is passed before the firmware version. Both are plain strings, so a swap
    // would compile; the two label checks below would catch it.
    registry.add_dev_item(QHostAddress(QStringLiteral("::ffff:10.0.0.1")), QStringLiteral("Actuator"),
                          QStringLiteral("5.6.7.8"), QStringLiteral("1.2.3.4"), QStringLiteral("m"), 2);
    registry.show_dev_item(list);
    DevItemManager* entry = registry.get_item_manager_vect().front().get();
    QVERIFY(entry->dev_item != nullptr);
    QVERIFY(entry->list_item != nullptr);
    QCOMPARE(list.item(0), entry->list_item);
    QCOMPARE(list.itemWidget(entry->list_item), entry->dev_item);

    DevItem* row = entry->dev_item;
    QCOMPARE(label(row, "ip_label")->text(), QStringLiteral("IP:10.0.0.1"));
    QCOMPARE(label(row, "comm_label")->text(), QStringLiteral("通信固件:1.2.3.4"));
    QCOMPARE(label(row, "drv_label")->text(), QStringLiteral("驱动固件:5.6.7.8"));
    // The item is 15 pixels taller than the row widget, whose height is fixed at 42 by equal
    // minimum and maximum, which leaves space between rows.
    QCOMPARE(entry->list_item->sizeHint(), QSize(180, 57));
    QCOMPARE(entry->dev_item->objectName(), QStringLiteral("DevItem"));
    QCOMPARE(entry->dev_item->minimumSize(), QSize(180, 42));
    QCOMPARE(entry->dev_item->maximumSize(), QSize(200, 42));
    QCOMPARE(label(row, "type_label")->geometry(), QRect(3, 0, 42, 42));
    QCOMPARE(label(row, "ip_label")->geometry(), QRect(50, 0, 200, 14));
    QCOMPARE(label(row, "drv_label")->geometry(), QRect(50, 28, 200, 14));
}

void TestLinkRegistry::show_twice_adds_no_row()
{
    QListWidget list;
    DevListManager registry;
    registry.init(&list);
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.1")), {}, {}, {}, QStringLiteral("m"), 2);
    registry.show_dev_item(list);
    DevItem* row = registry.get_item_manager_vect().front()->dev_item;
    registry.show_dev_item(list);
    QCOMPARE(list.count(), 1);
    // The same pointer means the existing row was kept, not replaced by a new one with an equal
    // count.
    QCOMPARE(registry.get_item_manager_vect().front()->dev_item, row);
}

void TestLinkRegistry::retranslate_skips_entries_without_row()
{
    QListWidget list;
    DevListManager registry;
    registry.init(&list);
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.2")), {}, QStringLiteral("d"),
                          QStringLiteral("c"), QStringLiteral("m"), 2);
    registry.show_dev_item(list);
    // The lower address is inserted in front, so the entry without a row is at index 0 and the
    // shown one moves to index 1. The retranslation meets the null row first and must still reach
    // the second entry.
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.1")), {}, {}, {}, QStringLiteral("n"), 2);
    registry.retranslateUi();

    DevItemManager* unshown = registry.get_item_manager_vect().at(0).get();
    DevItemManager* shown = registry.get_item_manager_vect().at(1).get();
    QVERIFY(unshown->dev_item == nullptr);
    QVERIFY(unshown->list_item == nullptr);
    QCOMPARE(list.count(), 1);
    // Retranslating has to put the stored address and versions back into the labels, not just the
    // translated captions.
    QCOMPARE(label(shown->dev_item, "ip_label")->text(), QStringLiteral("IP:10.0.0.2"));
    QCOMPARE(label(shown->dev_item, "comm_label")->text(), QStringLiteral("通信固件:c"));
    QCOMPARE(label(shown->dev_item, "drv_label")->text(), QStringLiteral("驱动固件:d"));
    QCOMPARE(shown->dev_item->windowTitle(), QStringLiteral("Form"));
}

void TestLinkRegistry::selection()
{
    QListWidget list;
    DevListManager registry;
    QVERIFY(registry.get_selected_dev_manager() == nullptr); // no list yet
    registry.init(&list);
    QVERIFY(registry.get_selected_dev_manager() == nullptr);
    QCOMPARE(registry.get_selected_dev_ip(), QString(""));

    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.3")), {}, {}, {}, QStringLiteral("a"), 2);
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.4")), {}, {}, {}, QStringLiteral("b"), 3);
    registry.show_dev_item(list);
    // Row 1 matches entry 1 only because both entries were shown in one go, in address order.
    list.setCurrentRow(1);
    QCOMPARE(registry.get_selected_dev_manager(), registry.get_item_manager_vect().at(1).get());
    QCOMPARE(registry.get_selected_dev_ip(), QStringLiteral("10.0.0.4"));

    // A row that belongs to no entry selects nothing.
    list.addItem(QStringLiteral("stranger"));
    list.setCurrentRow(2);
    QVERIFY(registry.get_selected_dev_manager() == nullptr);
    QCOMPARE(registry.get_selected_dev_ip(), QString(""));
}

void TestLinkRegistry::clear()
{
    QListWidget list;
    DevListManager registry;
    registry.init(&list);
    registry.clear_dev_item(); // empty: nothing happens

    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.5")), {}, {}, {}, QStringLiteral("a"), 2);
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.6")), {}, {}, {}, QStringLiteral("b"), 2);
    registry.show_dev_item(list);
    // QPointer turns null when the widget is destroyed. Checking it right after clear_dev_item
    // proves the row is deleted within that call and not by a later event.
    QPointer<DevItem> row = registry.get_item_manager_vect().front()->dev_item;
    registry.clear_dev_item();
    QVERIFY(registry.get_item_manager_vect().empty());
    QCOMPARE(list.count(), 0);
    QVERIFY(row.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // nothing left to delete twice

    // Found again: listed anew.
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.6")), {}, {}, {}, QStringLiteral("b"), 2);
    registry.show_dev_item(list);
    QCOMPARE(list_texts(list), QStringList{"IP:10.0.0.6"});
}

// A page connects to each actuator thread when the registry announces it:
// once per thread, with the thread wired to its entry but not yet running,
// so that a connection made there misses none of the thread's events.
void TestLinkRegistry::new_threads_announced_before_start()
{
    // Declared before the registry, which keeps a pointer to it, so the timer is still there when
    // the registry is destroyed.
    QElapsedTimer clock;
    clock.start();
    DevListManager registry;
    registry.clock = &clock;
    // The higher address is added first, so the index checks below tell address order from order
    // of arrival.
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.1.2")), {}, {}, QStringLiteral("0.3.0.6"),
                          QStringLiteral("a"), 2);
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.1.1")), {}, {}, QStringLiteral("0.3.0.6"),
                          QStringLiteral("b"), 2);

    // The state is copied at the moment of the signal, because by the time the test compares it
    // the thread may be running already.
    struct Announced
    {
        ActuatorThread* thread;
        bool running;
        bool own_entry;
    };
    QList<Announced> announced;
    QStringList events;
    connect(&registry, &DevListManager::thread_created_signal, this, [&](ActuatorThread* thread) {
        bool own_entry = false;
        for (auto const& entry : registry.get_item_manager_vect())
            own_entry = own_entry || entry->thread == thread;
        announced << Announced{thread, thread->isRunning(), own_entry};
        // This object lives in the test's thread, so a signal emitted from the actuator thread is
        // queued and the event list is only changed while the test runs its event loop.
        connect(thread, &ActuatorThread::update_info_signal, this,
                [&events](QString const& str, QString const&, QString const& ip) { events << ip + ' ' + str; });
    });

    // Empty pointers stand for channels that are not open, so entries and threads are created
    // without any socket.
    std::unique_ptr<UdpCommThread> no_comm;
    std::unique_ptr<UdpCtrlThread> no_ctrl;
    std::unique_ptr<UdpFastThread> no_fast;
    std::unique_ptr<UdpLogThread> no_log;
    std::unique_ptr<HttpThread> no_http;
    registry.create_dev_item_thread(no_comm, no_ctrl, no_fast, no_log, no_http);
    // The count is right immediately after the call, with no event loop in between: announcements
    // are made inside create_dev_item_thread.
    QCOMPARE(announced.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(announced.at(i).thread, registry.get_item_manager_vect().at(i)->thread);
        QVERIFY(!announced.at(i).running);
        QVERIFY(announced.at(i).own_entry);
        // Starting takes a moment, so the check is repeated for a while instead of being made
        // once.
        QTRY_VERIFY(announced.at(i).thread->isRunning());
    }

    // Threads that run already are not announced again; a new entry's is.
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.1.3")), {}, {}, QStringLiteral("0.3.0.6"),
                          QStringLiteral("c"), 2);
    registry.create_dev_item_thread(no_comm, no_ctrl, no_fast, no_log, no_http);
    QCOMPARE(announced.size(), 3);
    QCOMPARE(announced.at(2).thread, registry.get_item_manager_vect().at(2)->thread);

    // What the thread decodes reaches the connection made on the announcement.
    DevItemManager* entry = registry.get_item_manager_vect().at(2).get();
    // Emitting the entry's own signal takes the place of an arriving datagram.
    emit entry->udp_comm_signal(QByteArrayLiteral(
        R"({"reqTarget":"/","firmware_version":"0.3.0.6","driver_version":"1.0","type":"Actuator","mac_address":"c"})"));
    // The reply is handled by the thread and its result comes back through the event loop, which
    // QTRY_VERIFY keeps running while it waits.
    QTRY_VERIFY(events.contains(QStringLiteral("10.0.1.3 get_comm")));
    // The entries are dropped while the event list and the channel pointers still exist. These are
    // declared after the registry and so are destroyed before it, and the connected lambda writes
    // to the list.
    registry.clear_dev_item();
}

// With the widgets module this macro creates a QApplication, which the list, the rows and the
// message box need.
QTEST_MAIN(TestLinkRegistry)
#include "tst_link_registry.moc"
