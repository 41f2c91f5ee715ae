// The information page's log: the history a selection shows, the log view's
// lines and batches, and the GUI thread's pace under a flood of log lines,
// offscreen against loopback entries whose actuator threads do not run.
#include "info_fixture.h"
#include "lateness_probe.h"

#include <QScrollBar>
#include <QTextBrowser>

#include <cmath>

class TestInfoLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_info_tests(); }

    void selection_shows_the_log_history();
    void stored_log_opens_at_its_newest_line_data();
    void stored_log_opens_at_its_newest_line();
    void log_view_data();
    void log_view();
    void log_view_keeps_the_newest_text();
    void log_view_adds_in_batches();
    void scrolled_back_view_holds_still_data();
    void scrolled_back_view_holds_still();
    void log_flood_keeps_the_gui_responsive_data();
    void log_flood_keeps_the_gui_responsive();
};

void TestInfoLog::selection_shows_the_log_history()
{
    Page p;
    p.entry(2)->thread->info_data.log.update(
        [](ActuatorInfoData::log_t& log) { log.history = QStringLiteral("<i>boot</i>\nready\n"); });
    p.select(0);
    p.ui().log_browser->setPlainText(QStringLiteral("old"));
    p.select(2);
    QCOMPARE(p.ui().log_browser->toPlainText(), QStringLiteral("<i>boot</i>\nready\n"));
    p.ui().udp_log_flg->setChecked(true);
    p.page->update_info_slot(QStringLiteral("udp_log"), QStringLiteral("next"), p.entry(2)->ip_str);
    QTRY_VERIFY(p.ui().log_browser->toPlainText().endsWith(QStringLiteral("\nnext")));
    p.finish_fetch();
}

// The paragraph shown at the bottom edge of the log panel.
int bottom_line(QTextBrowser& browser)
{
    QWidget* view = browser.viewport();
    return browser.cursorForPosition(QPoint(4, view->height() - 4)).blockNumber();
}

// The paragraph shown at the top edge of the log panel.
QString top_line(QTextBrowser& browser)
{
    return browser.cursorForPosition(QPoint(4, 4)).block().text();
}

void TestInfoLog::scrolled_back_view_holds_still_data()
{
    QTest::addColumn<double>("place");
    // Where the reader puts the view, as a part of the scroll bar's range:
    // back among lines that outlast the test, at the very top (its lines
    // are trimmed first), and at the end.
    QTest::addRow("scrolled back") << 0.7;
    QTest::addRow("at the top") << 0.0;
    QTest::addRow("at the end") << 1.0;
}

// A full view gets new lines while its oldest go: one scrolled back keeps
// its first visible line for 10 s (the reader can read it), one at the top
// whose lines are trimmed stays at the top, one at its end follows.
void TestInfoLog::scrolled_back_view_holds_still()
{
    QFETCH(double, place);
    Page p;
    p.select(0);
    p.page->fetch_timer.stop();
    p.ui().udp_log_flg->setChecked(true);
    p.page->resize(1280, 900);
    p.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.page.get()));
    QTextBrowser& browser = *p.ui().log_browser;
    QScrollBar* bar = browser.verticalScrollBar();
    int next = 0;
    auto const line = [&next] { return QStringLiteral("[%1] log line of a usual length").arg(next++, 8); };
    // Full: a fifth over the limit.
    while (next * 40 < LogView::max_chars * 6 / 5)
        p.page->update_info_slot(QStringLiteral("udp_log"), line(), p.entry(0)->ip_str);
    QString const last = QStringLiteral("[%1]").arg(next - 1, 8);
    QTRY_VERIFY(browser.document()->lastBlock().text().startsWith(last));
    QTRY_COMPARE(bar->value(), bar->maximum());
    QString const oldest = browser.document()->firstBlock().text();
    bar->setValue(int(place * bar->maximum()));
    QString const held = top_line(browser);

    // 50 lines a second, the first to go after about a second; watched for
    // 10 s and at least 100 lines.
    QTimer source;
    QObject::connect(&source, &QTimer::timeout, &browser,
                     [&] { p.page->update_info_slot(QStringLiteral("udp_log"), line(), p.entry(0)->ip_str); });
    source.start(20);
    QElapsedTimer clock;
    clock.start();
    QStringList moved;
    int const first_line = next;
    auto const look = [&] {
        QString const top = top_line(browser);
        if (place > 0.0 && place < 1.0 && top != held && moved.size() < 5 && !moved.join(' ').endsWith(top))
            moved << QStringLiteral("%1 ms: %2").arg(clock.elapsed()).arg(top);
        if (place == 0.0 && bar->value() != 0 && moved.size() < 5)
            moved << QStringLiteral("%1 ms: left the top for %2").arg(clock.elapsed()).arg(bar->value());
        // A busy machine's slower event loop takes longer to bring them.
        return clock.elapsed() >= 10000 && next - first_line > 100;
    };
    QVERIFY(QTest::qWaitFor(look, 60000));
    source.stop();
    // The view's oldest lines went meanwhile; lines arrived all along.
    QVERIFY(browser.document()->firstBlock().text() != oldest);
    QVERIFY2(next - first_line > 100, qPrintable(QString::number(next - first_line)));
    QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QStringLiteral("; "))));
    if (place == 1.0) {
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(browser.document()->findBlockByNumber(bottom_line(browser)).text(),
                 browser.document()->lastBlock().text());
    }
    p.finish_fetch();
}

void TestInfoLog::stored_log_opens_at_its_newest_line_data()
{
    QTest::addColumn<bool>("shown_first");
    // Selected while the page is on screen, and selected first and shown
    // after (the page is opened on an actuator already chosen).
    QTest::addRow("page on screen") << true;
    QTest::addRow("page shown after the selection") << false;
}

// A stored log many screens long opens with its newest line in view, and
// the view follows what comes next for as long as it stays at its end;
// scrolled back, it stays where the user put it.
void TestInfoLog::stored_log_opens_at_its_newest_line()
{
    QFETCH(bool, shown_first);
    Page p;
    QTextBrowser& browser = *p.ui().log_browser;
    if (shown_first) {
        p.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.page.get()));
    }
    int const stored = 1000;
    p.entry(1)->thread->info_data.log.update([](ActuatorInfoData::log_t& log) {
        for (int i = 0; i < stored; ++i)
            log.history += QStringLiteral("stored %1\n").arg(i);
    });
    p.select(1);
    p.page->fetch_timer.stop();
    if (!shown_first) {
        p.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.page.get()));
    }
    QScrollBar* bar = browser.verticalScrollBar();
    // Many screens long: the top and the end are far apart.
    QVERIFY2(bar->maximum() > 5 * browser.viewport()->height(), qPrintable(QString::number(bar->maximum())));
    QCOMPARE(bar->value(), bar->maximum());
    // The stored log ends with a line break: its last line is the one
    // before the empty last paragraph.
    QVERIFY2(bottom_line(browser) >= stored - 1, qPrintable(QString::number(bottom_line(browser))));

    p.ui().udp_log_flg->setChecked(true);
    p.page->update_info_slot(QStringLiteral("udp_log"), QStringLiteral("live 1"), p.entry(1)->ip_str);
    QTRY_VERIFY(browser.toPlainText().endsWith(QStringLiteral("live 1")));
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(browser.document()->findBlockByNumber(bottom_line(browser)).text(), QStringLiteral("live 1"));

    bar->setValue(bar->maximum() / 2);
    int const held = bar->value();
    p.page->update_info_slot(QStringLiteral("udp_log"), QStringLiteral("live 2"), p.entry(1)->ip_str);
    QTRY_VERIFY(browser.toPlainText().endsWith(QStringLiteral("live 2")));
    QCOMPARE(bar->value(), held);
    p.finish_fetch();
}

void TestInfoLog::log_view_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("shown");
    const int cut = LogView::max_line_chars;
    const QString ellipsis(QChar(0x2026));
    QTest::addRow("texts as paragraphs") << QStringList{"boot", "ready"} << true << "boot\nready";
    QTest::addRow("markup as text") << QStringList{"<b>x</b> &amp;"} << true << "<b>x</b> &amp;";
    QTest::addRow("line at the cut shown whole") << QStringList{QString(cut, 'x')} << true << QString(cut, 'x');
    QTest::addRow("line one over the cut") << QStringList{QString(cut + 1, 'x')} << true
                                           << QString(cut, 'x') + ellipsis;
    QTest::addRow("64 KB without a line break")
        << QStringList{QString(65536, 'y')} << true << QString(cut, 'y') + ellipsis;
    QTest::addRow("long line among short ones")
        << QStringList{"a\n" + QString(5000, 'y') + "\nb", "c"} << true
        << "a\n" + QString(cut, 'y') + ellipsis + "\nb\nc";
    // U+1F600 takes two UTF-16 units: the cut never splits it.
    QTest::addRow("character outside the basic plane at the cut")
        << QStringList{QString(cut - 1, 'x') + QString::fromUtf8("\xF0\x9F\x98\x80") + "z"} << true
        << QString(cut - 1, 'x') + ellipsis;
    QTest::addRow("box unticked") << QStringList{"boot", "ready"} << false << "";
    // clang-format on
}

// What the log panel shows of the log texts of the selected actuator.
void TestInfoLog::log_view()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, ticked);
    QFETCH(QString, shown);
    Page p;
    p.select(0);
    p.page->fetch_timer.stop();
    p.ui().udp_log_flg->setChecked(ticked);
    for (QString const& text : texts)
        p.page->update_info_slot(QStringLiteral("udp_log"), text, p.entry(0)->ip_str);
    // Past the flush the first text started.
    QVERIFY(wait_past(LogView::flush_interval_ms));
    QCOMPARE(p.ui().log_browser->toPlainText(), shown);
    if (ticked)
        return;
    // Ticked again, the view shows the stored log, with what came meanwhile.
    p.entry(0)->thread->info_data.log.update([&texts](ActuatorInfoData::log_t& log) {
        for (QString const& text : texts)
            log.history += text + QLatin1Char('\n');
    });
    p.ui().udp_log_flg->setChecked(true);
    QCOMPARE(p.ui().log_browser->toPlainText(), texts.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// However much is logged, the view holds the newest text up to its limit,
// whole lines from the oldest kept on, in one batch or over many.
void TestInfoLog::log_view_keeps_the_newest_text()
{
    Page p;
    p.select(0);
    p.page->fetch_timer.stop();
    p.ui().udp_log_flg->setChecked(true);
    QTextDocument* document = p.ui().log_browser->document();
    auto const line = [](int i) {
        return QStringLiteral("line %1 ").arg(i, 7, 10, QLatin1Char('0')) + QString(80, '.');
    };
    int next = 0;
    // Over three times the limit, in batches of a quarter of it.
    int const per_batch = LogView::max_chars / 4 / line(0).size();
    for (int batch = 0; batch < 13; ++batch) {
        for (int i = 0; i < per_batch; ++i)
            p.page->update_info_slot(QStringLiteral("udp_log"), line(next++), p.entry(0)->ip_str);
        QTRY_VERIFY(p.ui().log_browser->toPlainText().endsWith(line(next - 1)));
        QVERIFY2(document->characterCount() - 1 <= LogView::max_chars,
                 qPrintable(QString::number(document->characterCount())));
    }
    const QString text = p.ui().log_browser->toPlainText();
    // Nothing lost at the near end: the newest lines, in order, are all there.
    int const kept = text.count(QLatin1Char('\n')) + 1;
    QVERIFY2(kept > LogView::max_chars / (line(0).size() + 1) - 2, qPrintable(QString::number(kept)));
    QCOMPARE(text, [&] {
        QStringList lines;
        for (int i = next - kept; i < next; ++i)
            lines << line(i);
        return lines.join(QLatin1Char('\n'));
    }());

    // One batch far over the limit keeps its newest part too.
    p.page->update_info_slot(QStringLiteral("udp_log"), QString(), p.entry(0)->ip_str);
    for (int i = 0; i < 3 * LogView::max_chars / line(0).size(); ++i)
        p.page->update_info_slot(QStringLiteral("udp_log"), line(next++), p.entry(0)->ip_str);
    QTRY_VERIFY(p.ui().log_browser->toPlainText().endsWith(line(next - 1)));
    QVERIFY(document->characterCount() - 1 <= LogView::max_chars);
    QVERIFY(p.ui().log_browser->toPlainText().startsWith(QStringLiteral("line ")));

    // A stored log over the limit, shown on selection, is cut the same way.
    p.entry(1)->thread->info_data.log.update([&line](ActuatorInfoData::log_t& log) {
        for (int i = 0; i < 2 * LogView::max_chars / line(0).size(); ++i)
            log.history += line(i) + QLatin1Char('\n');
    });
    p.select(1);
    QVERIFY(document->characterCount() - 1 <= LogView::max_chars);
    QVERIFY(p.ui().log_browser->toPlainText().startsWith(QStringLiteral("line ")));
    QVERIFY(p.ui().log_browser->toPlainText().endsWith(line(2 * LogView::max_chars / line(0).size() - 1) + "\n"));
    p.finish_fetch();
}

// Texts that come in a stream reach the view together, at most every
// flush interval, not one by one.
void TestInfoLog::log_view_adds_in_batches()
{
    Page p;
    p.select(0);
    p.page->fetch_timer.stop();
    p.ui().udp_log_flg->setChecked(true);
    QElapsedTimer clock;
    QList<qint64> changes;
    connect(p.ui().log_browser->document(), &QTextDocument::contentsChanged, this, [&] { changes << clock.elapsed(); });
    clock.start();
    int sent = 0;
    QTimer stream;
    stream.setInterval(5);
    connect(&stream, &QTimer::timeout, this, [&] {
        p.page->update_info_slot(QStringLiteral("udp_log"), QStringLiteral("text %1").arg(sent++), p.entry(0)->ip_str);
    });
    stream.start();
    // Streamed until several batches came, which takes several intervals.
    QTRY_VERIFY_WITH_TIMEOUT(changes.size() >= 6 && sent > 50, 20000);
    stream.stop();
    QTRY_VERIFY(p.ui().log_browser->toPlainText().endsWith(QStringLiteral("text %1").arg(sent - 1)));
    QCOMPARE(p.ui().log_browser->toPlainText().count(QLatin1Char('\n')), sent - 1);
    QVERIFY2(sent > 50, qPrintable(QString::number(sent)));
    // One change per batch, and batches never closer than the interval
    // (less one millisecond: both clocks count whole milliseconds).
    QVERIFY2(changes.size() <= int(clock.elapsed() / LogView::flush_interval_ms) + 1,
             qPrintable(QStringLiteral("%1 changes for %2 texts").arg(changes.size()).arg(sent)));
    for (int i = 1; i < changes.size(); ++i)
        QVERIFY2(changes.at(i) - changes.at(i - 1) >= LogView::flush_interval_ms - 1,
                 qPrintable(QStringLiteral("%1 ms after the last").arg(changes.at(i) - changes.at(i - 1))));
}

void TestInfoLog::log_flood_keeps_the_gui_responsive_data()
{
    QTest::addColumn<QString>("datagram");
    QTest::addRow("64 KB without a line break") << QString(65536, 'z');
    QString lines;
    while (lines.size() < 65536 - 100)
        lines += QString(99, 'w') + QLatin1Char('\n');
    QTest::addRow("64 KB of 100-character lines") << lines;
}

// An actuator sending 200 log datagrams of 64 KB a second: the GUI thread
// stays as punctual as it is without them and memory stays flat.
void TestInfoLog::log_flood_keeps_the_gui_responsive()
{
    QFETCH(QString, datagram);
    Page p;
    p.select(0);
    p.finish_fetch();
    p.ui().udp_log_flg->setChecked(true);
    p.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.page.get()));

    // The GUI thread's worst lateness in a window that ends when a control
    // timer of its length fired, after every probe tick due before it.
    LatenessProbe probe;
    auto const measure = [&](int ms) {
        probe.reset();
        const bool ended = wait_past(ms);
        return ended ? qint64(std::ceil(probe.worst_ms())) : std::numeric_limits<qint64>::max() / 2;
    };
    QTextDocument* document = p.ui().log_browser->document();
    int batches = 0;
    connect(document, &QTextDocument::contentsChanged, this, [&] { ++batches; });
    int sent = 0;
    bool on = false;
    qint64 on_since = 0;
    int sent_since = 0;
    QTimer flood;
    flood.setInterval(5);
    QElapsedTimer flooding;
    flooding.start();
    connect(&flood, &QTimer::timeout, this, [&] {
        if (!on)
            return;
        // Datagrams arrive whether or not the GUI thread kept up: a tick
        // that came late delivers the ones due meanwhile (a few at a time,
        // as they would queue), so a busy machine does not thin the flood.
        const qint64 due = (flooding.elapsed() - on_since) / 5;
        for (int burst = 0; burst < 8 && sent_since < due; ++burst) {
            p.page->update_info_slot(QStringLiteral("udp_log"), datagram, p.entry(0)->ip_str);
            ++sent;
            ++sent_since;
        }
    });
    flood.start();
    malloc_trim(0);
    const qint64 before_kib = kept_memory_kib();
    // Rounds of a quiet window (the control: the same page, the same
    // machine, no log) followed by a flooded one; what the flood costs is
    // the smallest difference of a round, free of what else the machine did
    // meanwhile (a page that stalls on the flood stalls in every round). On
    // a busy machine either window may lose a core for a while: more rounds,
    // taken only while the bound is not met, never let such a page pass.
    qint64 quiet = 0;
    qint64 loud = 0;
    qint64 cost = std::numeric_limits<qint64>::max();
    int rounds = 0;
    for (; rounds < 3 || (cost > 50 && rounds < 8); ++rounds) {
        const qint64 q = measure(700);
        on = true;
        on_since = flooding.elapsed();
        sent_since = 0;
        // Measured once the flood's texts fill the view and go on coming.
        int const batches_before = batches;
        QTRY_VERIFY_WITH_TIMEOUT(batches > batches_before + 1
                                     && document->characterCount() - 1
                                            > LogView::max_chars - LogView::max_line_chars - 2,
                                 20000);
        const qint64 l = measure(700);
        on = false;
        if (l - q < cost) {
            cost = l - q;
            quiet = q;
            loud = l;
        }
    }
    flood.stop();
    const qint64 after_kib = kept_memory_kib();
    qInfo("%d datagrams in %d rounds; GUI lateness %lld ms (without the flood %lld ms); memory %lld -> %lld kB", sent,
          rounds, loud, quiet, before_kib, after_kib);
    QVERIFY2(sent >= 300, qPrintable(QString::number(sent)));
    QVERIFY2(cost <= 50, qPrintable(QStringLiteral("%1 ms with the flood, %2 ms without").arg(loud).arg(quiet)));
    QVERIFY2(after_kib - before_kib < 64 * 1024,
             qPrintable(QStringLiteral("%1 -> %2 kB").arg(before_kib).arg(after_kib)));
    QTRY_VERIFY(document->characterCount() - 1 <= LogView::max_chars);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestInfoLog test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_info_log.moc"
