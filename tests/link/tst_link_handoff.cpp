// A datagram or a request name handed to the GUI thread by a queued signal,
// read there and freed last by the thread that sent it. Its data goes with
// the last reference, whichever thread drops it: the reference count orders
// the slot's reads before the free. Plain builds check that the slot read
// what was sent; a thread-sanitizer build also checks that the sanitizer is
// told of that ordering (tsan_qt_sync.cpp), since the queued copy goes inside
// Qt where it cannot see the count fall, and a report fails the program.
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
    QTest::addColumn<bool>("as_name");

    // A received datagram, as the receive threads announce it.
    QTest::newRow("datagram") << false;
    // A request name, a string of the GUI's making.
    QTest::newRow("request name") << true;
}

void TestLinkHandoff::freed_by_sender()
{
    QFETCH(bool, as_name);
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

    // Relaxed on purpose: the flag says when to let go and orders nothing,
    // so only the reference count orders the slot's reads before the free.
    std::atomic<bool> gui_done{false};
    std::thread sender([&] {
        // Made in this thread and kept until the GUI thread is done, so that
        // this thread drops the last reference.
        QByteArray datagram(expected.size(), 'x');
        QString name = QString::fromLatin1(datagram);
        if (as_name)
            emit entry.tx_signal(name);
        else
            emit entry.udp_fast_signal(datagram, 1);
        while (!gui_done.load(std::memory_order_relaxed))
            std::this_thread::yield();
    });
    // The queued call is delivered, and its copy of the argument gone, once
    // the event loop has run it.
    QTRY_COMPARE(read, expected);
    gui_done.store(true, std::memory_order_relaxed);
    sender.join();
}

QTEST_MAIN(TestLinkHandoff)
#include "tst_link_handoff.moc"
