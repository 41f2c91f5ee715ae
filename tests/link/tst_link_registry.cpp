// The device registry on its own: reading discovery replies, address order,
// duplicate addresses, selection, clearing, look-ups and the announcement of
// new actuator threads. No sockets, no widgets (the device list's rows are
// the program's: tst_app_device_list).
#include "channel_free_threads.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"
#include "discovery_reply.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Text that fails to parse, or whose top level is not an object, comes back as an empty object. A
// typo in a row's JSON therefore reads like a reply without keys instead of failing here.
QJsonObject reply(QByteArray const& json)
{
    return QJsonDocument::fromJson(json).object();
}

QJsonObject full_reply(QString const& mac, QString const& type = QStringLiteral("Actuator"))
{
    return discovery_fields(mac, QStringLiteral("1.2.0.0"), 2, type);
}

} // namespace

// Each test builds its own registry on the stack, so no entry, selection or lock state passes from
// one to the next and they can run in any order or alone.
class TestLinkRegistry : public QObject
{
    Q_OBJECT

private slots:
    void reply_reading_data();
    void reply_reading();
    void address_order_data();
    void address_order();
    void duplicate_same_mac_changes_nothing();
    void duplicate_other_mac_announced();
    void mapped_address_is_the_same_device();
    void selection();
    void clear();
    void new_threads_announced_before_start();
};

void TestLinkRegistry::reply_reading_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("json");
    // The expected number follows two fallbacks: a key that is absent or not a JSON number gives
    // 2, while a number that is no whole int gives 0.
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("type");

    QTest::addRow("all keys") << QByteArray(R"({"reqTarget":"/broadcast","mac_address":"aa:bb","firmware_version":"3.0.1.2","driver_version":"3.1","type":"Actuator","protocol_version":3})")
                              << 3 << "aa:bb" << "3.0.1.2" << "3.1" << "Actuator";
    // An answer without any known key still makes an entry, with protocol version 2 and empty
    // texts.
    QTest::addRow("no keys") << QByteArray(R"({"reqTarget":"/broadcast"})") << 2 << "" << "" << "" << "";
    QTest::addRow("version as text") << QByteArray(R"({"protocol_version":"3"})") << 2 << "" << "" << "" << "";
    QTest::addRow("version not whole") << QByteArray(R"({"protocol_version":2.5})") << 0 << "" << "" << "" << "";
    // 1e30 is a number but far beyond an int, so it ends at 0 like 2.5, not at the 2 used for a
    // missing key.
    QTest::addRow("version huge") << QByteArray(R"({"protocol_version":1e30})") << 0 << "" << "" << "" << "";
    QTest::addRow("version bool") << QByteArray(R"({"protocol_version":true})") << 2 << "" << "" << "" << "";
    QTest::addRow("version null") << QByteArray(R"({"protocol_version":null})") << 2 << "" << "" << "" << "";
    // Reading does not check the range: a whole number passes through as it is, even below zero.
    QTest::addRow("version negative") << QByteArray(R"({"protocol_version":-1})") << -1 << "" << "" << "" << "";
    // Values of another JSON type are not converted: the number 12 becomes an empty text, not
    // "12".
    QTest::addRow("texts of other types") << QByteArray(R"({"mac_address":12,"firmware_version":[1],"driver_version":{},"type":false})")
                                          << 2 << "" << "" << "" << "";
    // clang-format on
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
    // Checked before front(), which is undefined on an empty vector; a failing QCOMPARE leaves the
    // function.
    QCOMPARE(registry.get_item_manager_vect().size(), std::size_t(1));
    DevItemManager const& entry = *registry.get_item_manager_vect().front();
    QCOMPARE(entry.protocol_version, protocol_version);
    QCOMPARE(entry.mac_address, mac);
    QCOMPARE(entry.firmware_version, firmware);
    QCOMPARE(entry.driver_version, driver);
    QCOMPARE(entry.type, type);
    QCOMPARE(entry.ip_str, QStringLiteral("10.1.2.3"));
    // The first octet is the highest byte: 10, 1, 2, 3 give 0A 01 02 03. Comparing these numbers
    // therefore compares addresses octet by octet from the left.
    QCOMPARE(entry.ipv4, quint32(0x0A010203));
    // Registering a device creates no thread; the later tests get theirs from
    // start_threads_without_channels().
    QVERIFY(entry.thread == nullptr);
}

void TestLinkRegistry::address_order_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("ordered");

    QTest::addRow("higher last octet first")
        << QStringList{"192.168.137.100", "192.168.137.20"} << QStringList{"192.168.137.20", "192.168.137.100"};
    QTest::addRow("numeric, not text") << QStringList{"192.168.137.9", "192.168.137.10", "192.168.137.1"}
                                       << QStringList{"192.168.137.1", "192.168.137.9", "192.168.137.10"};
    QTest::addRow("unsigned across the top bit") << QStringList{"200.0.0.1", "10.0.0.1", "192.168.137.1", "127.0.0.1"}
                                                 << QStringList{"10.0.0.1", "127.0.0.1", "192.168.137.1", "200.0.0.1"};
    // After .1 and .9 each newcomer has to go between two entries: .5 between .1 and .9, .7
    // between .5 and .9, .3 between .1 and .5. Appending or prepending alone would fail.
    QTest::addRow("insert in the middle") << QStringList{"10.0.0.1", "10.0.0.9", "10.0.0.5", "10.0.0.7", "10.0.0.3"}
                                          << QStringList{"10.0.0.1", "10.0.0.3", "10.0.0.5", "10.0.0.7", "10.0.0.9"};
    // The expected list also shows that the address is reported without its "::ffff:" prefix.
    QTest::addRow("mapped addresses sort by their IPv4 number")
        << QStringList{"::ffff:192.168.137.30", "192.168.137.4"} << QStringList{"192.168.137.4", "192.168.137.30"};
}

void TestLinkRegistry::address_order()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, ordered);

    DevListManager registry;
    // Numbers the MACs, so that every address in a row belongs to a different device.
    int n = 0;
    for (QString const& address : added)
        registry.add_dev_item(QHostAddress(address), {}, {}, {}, QStringLiteral("mac-%1").arg(n++), 2);
    // Comparing the whole list catches a lost or doubled address as well as a wrong place.
    QCOMPARE(registry.get_all_dev_ip().toList(), ordered);
}

void TestLinkRegistry::duplicate_same_mac_changes_nothing()
{
    DevListManager registry;
    QSignalSpy duplicate(&registry, &DevListManager::duplicate_address_signal);
    const QHostAddress address(QStringLiteral("192.168.137.7"));
    registry.add_dev_item_slot(address, full_reply(QStringLiteral("AA:BB")));
    QJsonObject again = full_reply(QStringLiteral("AA:BB"));
    again.insert(QStringLiteral("firmware_version"), QStringLiteral("9.9.9.9"));
    registry.add_dev_item_slot(address, again);
    registry.add_dev_item_slot(address, again);
    QCOMPARE(registry.get_item_manager_vect().size(), std::size_t(1));
    QCOMPARE(registry.get_item_manager_vect().front()->firmware_version, QStringLiteral("0.3.0.6"));
    QCOMPARE(duplicate.size(), 0);
}

// The registry names the address (without the IPv6 mapping) once per
// conflicting reply, right when it reads it, and keeps the first device.
void TestLinkRegistry::duplicate_other_mac_announced()
{
    DevListManager registry;
    QSignalSpy duplicate(&registry, &DevListManager::duplicate_address_signal);
    const QHostAddress address(QStringLiteral("192.168.137.8"));
    registry.add_dev_item_slot(address, full_reply(QStringLiteral("AA:BB")));
    // MACs compare as exact text: letter case alone makes another device.
    registry.add_dev_item_slot(address, full_reply(QStringLiteral("aa:bb")));
    // No event loop runs between the reply and this check, so the signal has to be emitted inside
    // add_dev_item_slot().
    QCOMPARE(duplicate.size(), 1);
    QCOMPARE(duplicate.at(0).at(0).toString(), QStringLiteral("192.168.137.8"));
    QCOMPARE(registry.get_item_manager_vect().size(), std::size_t(1));
    QCOMPARE(registry.get_item_manager_vect().front()->mac_address, QStringLiteral("AA:BB"));

    registry.add_dev_item_slot(QHostAddress(QStringLiteral("::ffff:10.0.0.2")), full_reply(QStringLiteral("1")));
    registry.add_dev_item_slot(QHostAddress(QStringLiteral("::ffff:10.0.0.2")), full_reply(QStringLiteral("2")));
    // The spy keeps counting, so 2 means one more conflict since the check above, and its address
    // is at index 1.
    QCOMPARE(duplicate.size(), 2);
    QCOMPARE(duplicate.at(1).at(0).toString(), QStringLiteral("10.0.0.2"));
    // The registry is free again when it tells: a receiver may read it.
    bool readable = false;
    // Sender and receiver share a thread, so this runs inside the emission. Trying for the write
    // lock is the strictest test, as one reader or writer would refuse it, and a try reports false
    // where a plain lock would hang. `readable` also stays false if the signal never comes.
    connect(&registry, &DevListManager::duplicate_address_signal, this, [&] {
        readable = registry.lock.tryLockForWrite();
        if (readable)
            registry.lock.unlock();
    });
    registry.add_dev_item_slot(address, full_reply(QStringLiteral("CC:DD")));
    QVERIFY(readable);
}

void TestLinkRegistry::mapped_address_is_the_same_device()
{
    DevListManager registry;
    registry.add_dev_item(QHostAddress(QStringLiteral("::ffff:192.168.137.50")), {}, {}, {}, QStringLiteral("m"), 2);
    registry.add_dev_item(QHostAddress(QStringLiteral("192.168.137.50")), {}, {}, {}, QStringLiteral("m"), 2);
    QCOMPARE(registry.get_item_manager_vect().size(), std::size_t(1));
    DevItemManager* entry = registry.get_item_manager_vect().front().get();
    QCOMPARE(entry->ip_str, QStringLiteral("192.168.137.50"));
    // Compares pointers, not contents: both spellings of the address must lead to the very same
    // entry.
    QCOMPARE(registry.get_dev_manager(QHostAddress(QStringLiteral("192.168.137.50"))), entry);
    QCOMPARE(registry.get_dev_manager(QHostAddress(QStringLiteral("::ffff:192.168.137.50"))), entry);
    QVERIFY(registry.get_dev_manager(QHostAddress(QStringLiteral("192.168.137.51"))) == nullptr);
    QVERIFY(registry.get_dev_manager(QHostAddress()) == nullptr);
}

// The selected device is whatever the device list says; without a list,
// none.
void TestLinkRegistry::selection()
{
    DevListManager registry;
    QVERIFY(registry.get_selected_dev_manager() == nullptr);
    QCOMPARE(registry.get_selected_dev_ip(), QString(""));

    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.3")), {}, {}, {}, QStringLiteral("a"), 2);
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.4")), {}, {}, {}, QStringLiteral("b"), 3);
    DevItemManager* current = registry.get_item_manager_vect().at(1).get();
    // The lambda holds `current` by reference and the registry asks it on each query, so assigning
    // `current` below changes the selection without another call to the registry.
    registry.set_selection_source([&current] { return current; });
    QCOMPARE(registry.get_selected_dev_manager(), registry.get_item_manager_vect().at(1).get());
    QCOMPARE(registry.get_selected_dev_ip(), QStringLiteral("10.0.0.4"));
    current = nullptr;
    QVERIFY(registry.get_selected_dev_manager() == nullptr);
    QCOMPARE(registry.get_selected_dev_ip(), QString(""));

    // Points at a real entry again, so that the null below can only come from the removed source
    // and not from a source that answers null.
    current = registry.get_item_manager_vect().at(0).get();
    registry.set_selection_source({});
    QVERIFY(registry.get_selected_dev_manager() == nullptr);
}

// Clearing stops every thread, then tells (under the write lock) that the
// entries go, then lets go of them; an empty registry tells it too.
void TestLinkRegistry::clear()
{
    // Declared before the registry, which keeps a pointer to it: locals are destroyed in reverse
    // order, so the clock outlives its user.
    QElapsedTimer clock;
    clock.start();
    DevListManager registry;
    registry.clock = &clock;
    int told = 0;
    QStringList seen;
    // Runs directly inside clear_dev_item(). A QVERIFY that fails here leaves only the lambda, but
    // the test is still recorded as failed.
    connect(&registry, &DevListManager::clearing_signal, this, [&] {
        ++told;
        QVERIFY(!registry.lock.tryLockForRead());
        // A page asking in the middle of the change is told to come back.
        bool ran = false;
        QVERIFY(!registry.try_read([&ran] { ran = true; }));
        QVERIFY(!ran);
        for (auto const& entry : registry.get_item_manager_vect()) {
            // Copies the text, because the entries are gone by the time `seen` is compared.
            seen << entry->ip_str;
            QVERIFY(entry->thread != nullptr && entry->thread->isFinished());
        }
    });
    registry.clear_dev_item(); // empty
    QCOMPARE(told, 1);
    // Once it is over, the page reads, and the lock is free again after.
    bool ran = false;
    QVERIFY(registry.try_read([&ran] { ran = true; }));
    QVERIFY(ran);
    // A read lock left behind by try_read() would make this attempt fail.
    QVERIFY(registry.lock.tryLockForWrite());
    registry.lock.unlock();

    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.5")), {}, {}, {}, QStringLiteral("a"), 2);
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.6")), {}, {}, {}, QStringLiteral("b"), 2);
    start_threads_without_channels(registry);
    // Waits until the second thread really runs, so that clearing has a live thread to stop and
    // not just one that was created.
    QTRY_VERIFY(registry.get_item_manager_vect().at(1)->thread->isRunning());
    registry.clear_dev_item();
    QCOMPARE(told, 2);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(seen, (QStringList{"10.0.0.5", "10.0.0.6"}));
    QVERIFY(registry.get_item_manager_vect().empty());

    // Found again: an entry anew.
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.6")), {}, {}, {}, QStringLiteral("b"), 2);
    QCOMPARE(registry.get_all_dev_ip().toList(), QStringList{"10.0.0.6"});
}

// A page connects to each actuator thread when the registry announces it:
// once per thread, with the thread wired to its entry but not yet running,
// so that a connection made there misses none of the thread's events.
void TestLinkRegistry::new_threads_announced_before_start()
{
    QElapsedTimer clock;
    clock.start();
    DevListManager registry;
    registry.clock = &clock;
    // The higher address is added first, so registry order differs from the order of adding; the
    // loop below expects the announcements in registry order.
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.1.2")), {}, {}, QStringLiteral("0.3.0.6"),
                          QStringLiteral("a"), 2);
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.1.1")), {}, {}, QStringLiteral("0.3.0.6"),
                          QStringLiteral("b"), 2);

    // Holds what was true at the moment of the announcement; isRunning() asked later would already
    // give another answer.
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
        // With `this` as context, an emission from another thread is queued to the test's thread,
        // so `events` needs no lock but fills only while the event loop runs.
        connect(thread, &ActuatorThread::update_info_signal, this,
                [&events](QString const& str, QString const&, QString const& ip) { events << ip + ' ' + str; });
    });

    start_threads_without_channels(registry);
    QCOMPARE(announced.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(announced.at(i).thread, registry.get_item_manager_vect().at(i)->thread);
        // This is the recorded state, false at the announcement; the check two lines below asks
        // the live thread, which must come up afterwards.
        QVERIFY(!announced.at(i).running);
        QVERIFY(announced.at(i).own_entry);
        QTRY_VERIFY(announced.at(i).thread->isRunning());
    }

    // Threads that run already are not announced again; a new entry's is.
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.1.3")), {}, {}, QStringLiteral("0.3.0.6"),
                          QStringLiteral("c"), 2);
    start_threads_without_channels(registry);
    QCOMPARE(announced.size(), 3);
    QCOMPARE(announced.at(2).thread, registry.get_item_manager_vect().at(2)->thread);

    // What the thread decodes reaches the connection made on the announcement.
    DevItemManager* entry = registry.get_item_manager_vect().at(2).get();
    // Emitting the entry's own signal hands the thread a reply without any socket.
    emit entry->udp_comm_signal(QByteArrayLiteral(
        R"({"reqTarget":"/","firmware_version":"0.3.0.6","driver_version":"1.0","type":"Actuator","mac_address":"c"})"));
    // Polls because the answer may come through the event loop, and looks for one event among any
    // others. The text is the address, a space and the signal's first argument.
    QTRY_VERIFY(events.contains(QStringLiteral("10.0.1.3 get_comm")));
    // Stops the threads while `announced` and `events` still exist; declared after the registry,
    // they would be destroyed before it.
    registry.clear_dev_item();
}

QTEST_MAIN(TestLinkRegistry)
#include "tst_link_registry.moc"
