// A datagram, a request name or a request with values handed to the GUI
// thread by a queued signal, read there and freed last by the thread that
// sent it. The copy the call carries is made in the sending thread before the
// call is queued, and the data goes with its last reference, whichever thread
// drops it. Plain builds check that the slot read what was sent; a
// thread-sanitizer build also checks that the sanitizer is told of both
// orderings (tsan_qt_sync.cpp), which Qt gives out of its sight, since a
// report fails the program.
#include "link/dev_item.h"

#include <QHostAddress>
#include <QtTest>

#include <atomic>
#include <thread>

class TestLinkHandoff : public QObject
{
    Q_OBJECT

private slots:
    void freed_by_sender_data();
    void freed_by_sender();
};

void TestLinkHandoff::freed_by_sender_data()
{
    QTest::addColumn<int>("kind");

    // A received datagram, as the receive threads announce it.
    QTest::newRow("datagram") << 0;
    // A request name, a string of the GUI's making.
    QTest::newRow("request name") << 1;
    // A request with its values, a type of ours that Qt copies with the
    // function registered for it.
    QTest::newRow("request with values") << 2;
}

void TestLinkHandoff::freed_by_sender()
{
    QFETCH(int, kind);
    DevItemManager entry(QHostAddress(QStringLiteral("127.0.0.1")), QStringLiteral("Actuator"), {}, {}, {}, 2);
    QObject gui;
    QByteArray const expected(512, 'x');
    QByteArray read;
    QObject::connect(
        &entry, &DevItemManager::udp_fast_signal, &gui,
        [&read](QByteArray const& data, qlonglong) { read = QByteArray(data.constData(), data.size()); },
        Qt::QueuedConnection);
    QObject::connect(
        &entry, &DevItemManager::tx_signal, &gui,
        [&read](QString const& name) {
            // Character by character, in this program, where the sanitizer
            // sees the reads.
            read.clear();
            for (QChar const c : name)
                read.append(char(c.unicode()));
        },
        Qt::QueuedConnection);
    QObject::connect(
        &entry, &DevItemManager::tx_data_signal, &gui,
        [&read](QString const&, ActuatorProtocol::ActuatorTxData const& values) {
            read.clear();
            for (QChar const c : values.ota_version)
                read.append(char(c.unicode()));
        },
        Qt::QueuedConnection);

    // Relaxed on purpose: the flags say when to go on and order nothing, so
    // only the hand-over orders the copy's making before its reads, and the
    // reference count the reads before the free.
    std::atomic<bool> emitted{false};
    std::atomic<bool> gui_done{false};
    std::thread sender([&] {
        // Made in this thread and kept until the GUI thread is done, so that
        // this thread drops the last reference.
        QByteArray datagram(expected.size(), 'x');
        QString name = QString::fromLatin1(datagram);
        ActuatorProtocol::ActuatorTxData values;
        values.ota_version = name;
        if (kind == 0)
            emit entry.udp_fast_signal(datagram, 1);
        else if (kind == 1)
            emit entry.tx_signal(name);
        else
            emit entry.tx_data_signal(QStringLiteral("ota"), values);
        emitted.store(true, std::memory_order_relaxed);
        while (!gui_done.load(std::memory_order_relaxed))
            std::this_thread::yield();
    });
    while (!emitted.load(std::memory_order_relaxed))
        std::this_thread::yield();
    // Delivered straight from the queue, as a busy thread takes what was
    // posted meanwhile (no wake-up of the event loop in between); the call's
    // copy of the argument is gone when this returns.
    QCoreApplication::sendPostedEvents(&gui, QEvent::MetaCall);
    QCOMPARE(read, expected);
    gui_done.store(true, std::memory_order_relaxed);
    sender.join();
}

QTEST_MAIN(TestLinkHandoff)
#include "tst_link_handoff.moc"
