// Toast service and toast windows: stacking, queue and counter, lifecycle,
// clicks, icons, style sheets and the body cut.
#include "widgets/kit_resources.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"
#include "control_timer.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

namespace {
// The corner that toasts stack up from, worked out apart from the service so that the tests can
// check cornerPos() against it. QRect::right() and bottom() name the last pixel inside the area,
// so an area of 1920 x 1040 at (0, 0) gives (1909, 1029).
QPoint expectedCorner()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return QPoint(area.right() - 10, area.bottom() - 10);
}

// The settings the main window gives the service.
void mainWindowSettings(NotifyManager& m)
{
    // The fade time is not set here, so it stays at the built-in 300 ms; a test that needs quicker
    // fades sets it after this call. With a spacing of 0 and 70 px toasts, slots lie exactly 70 px
    // apart.
    m.setDisplayTime(3000);
    m.setNotifyWndSize(200, 70);
    m.setSpacing(0);
    m.setDefaultIcon(QStringLiteral(":img/warning.svg"));
    m.setMaxCount(10);
}

// Slot k's top-left corner: the slots below take the height of their toast
// (as high as its texts need, at least the toast size), as does slot k.
QPoint slotPos(NotifyManager const& m, int k)
{
    // Slots count from 1 at the bottom, and the order of shownToasts() is taken as the slot order.
    // With 200 x 70 toasts and no spacing, slot 3 has a rise of 140, so its top is 140 + 70 = 210
    // px above the corner and its left edge 200 px to the left of it.
    const QSize s = m.notifyWndSize();
    QList<NotifyWindow*> const shown = m.shownToasts();
    // A slot beyond the shown toasts, such as the counter's or that of a window the service does
    // not list, counts with the configured toast height.
    auto height = [&](int slot) {
        return slot <= shown.size() ? std::max(s.height(), shown.at(slot - 1)->height()) : s.height();
    };
    int rise = 0;
    // The spacing is added once for each slot below, so slot 1 sits right on the corner, whatever
    // the spacing is.
    for (int j = 1; j < k; ++j)
        rise += height(j) + m.spacing();
    return QPoint(m.cornerPos().x() - s.width(), m.cornerPos().y() - rise - height(k));
}

// Finds a label by its object name at any depth. The result is null when no label has that name,
// and several callers use it unchecked, so renaming a label in the toast crashes them instead of
// failing a comparison.
QLabel* label(QWidget* toast, char const* name)
{
    return toast->findChild<QLabel*>(QLatin1String(name));
}

// The icon label is told from the others by having no object name. Naming it, or adding another
// nameless label ahead of it, makes the icon tests look at the wrong widget or at none.
QLabel* iconLabel(QWidget* toast)
{
    for (QLabel* l : toast->findChildren<QLabel*>()) {
        if (l->objectName().isEmpty())
            return l;
    }
    return nullptr;
}

// Sends a press without a release, straight to the given widget and not to the child under that
// point. sendEvent() delivers before it returns, so whatever the handler does at once can be
// checked on the next line; it does not take ownership, so the event may live on the stack.
void pressOn(QWidget* w, Qt::MouseButton button)
{
    const QPoint p = w->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Reads titles from the data of the toasts, not from their labels, so a title cut for display
// still compares whole. The lowest slot comes first.
QStringList titles(NotifyManager const& m)
{
    QStringList list;
    for (NotifyWindow* w : m.shownToasts())
        list << w->data().value(QStringLiteral("title")).toString();
    return list;
}
} // namespace

// Tests that show toasts make a NotifyManager of their own, so settings, queue and windows do not
// carry over from one to the next. Effects expected at once are compared directly, before events
// are processed again; those that depend on timers, animations or deferred deletion are polled
// with QTRY macros or awaited with a signal spy.
class TestWidgetsToasts : public QObject
{
    Q_OBJECT
private slots:
    void built_in_settings();
    void burst_of_13_stacks_10_and_counts_3();
    void burst_queue_drains_into_lowest_slots();
    void notify_arguments_win_over_map_keys();
    void full_stack_only_queues();
    void max_count_zero_only_queues();
    void lowering_and_raising_max_count();
    void closing_a_middle_toast_restacks();
    void left_click_reports_detail_later();
    void right_click_and_close_button_end_toast();
    void middle_click_does_nothing();
    void fade_in_then_display_then_fade_out();
    void display_time_from_data_data();
    void display_time_from_data();
    void show_arranged_same_slot_and_hidden_zero();
    void icons_data();
    void icons();
    void style_sheets();
    void counter_switch();
    void counter_lets_clicks_through_and_keeps_its_size();
    void windows_go_with_the_service();
    void body_cut_rule_data();
    void body_cut_rule();
    void body_cut_on_a_toast();
    void address_title_shows_whole_data();
    void address_title_shows_whole();
    void long_texts_show_whole_data();
    void long_texts_show_whole();
};

void TestWidgetsToasts::built_in_settings()
{
    NotifyManager m;
    QCOMPARE(m.maxCount(), 5);
    QCOMPARE(m.displayTime(), 10000);
    QCOMPARE(m.animateTime(), 300);
    QCOMPARE(m.spacing(), 10);
    QCOMPARE(m.notifyWndSize(), QSize(300, 60));
    QCOMPARE(m.defaultIcon(), QStringLiteral(":/message.png"));
    QCOMPARE(m.cornerPos(), expectedCorner());
    // The margins count from the last pixel inside the area, in the same way as the default 10.
    // For an area 1920 px wide starting at 0, a margin of 30 gives x = 1889.
    m.setCornerMargins(30, 50);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(m.cornerPos(), QPoint(area.left() + area.width() - 1 - 30, area.top() + area.height() - 1 - 50));
    // The counter window exists before anything is queued, which lets other tests take its pointer
    // at any time.
    QVERIFY(m.countWnd());
    QVERIFY(!m.countWnd()->isVisible());
}

void TestWidgetsToasts::burst_of_13_stacks_10_and_counts_3()
{
    NotifyManager m;
    mainWindowSettings(m);
    // No events are processed between these calls and the checks below, so slots, positions and
    // the counter must be settled by the time notify() returns.
    for (int i = 1; i <= 13; ++i)
        m.notify(QStringLiteral("192.168.137.%1").arg(i), QStringLiteral("body %1").arg(i), QVariantMap());

    QList<NotifyWindow*> const shown = m.shownToasts();
    QCOMPARE(shown.size(), 10);
    const QPoint corner = expectedCorner();
    for (int k = 1; k <= 10; ++k) {
        NotifyWindow* w = shown.at(k - 1);
        QCOMPARE(w->arrangedSlot(), k);
        QVERIFY(w->isVisible());
        QCOMPARE(w->size(), QSize(200, 70));
        // Slot k: (right - 210, bottom - 10 - 70 k), the first call at the bottom.
        QCOMPARE(w->pos(), QPoint(corner.x() - 200, corner.y() - 70 * k));
        QCOMPARE(w->data().value(QStringLiteral("title")).toString(), QStringLiteral("192.168.137.%1").arg(k));
    }
    QCOMPARE(m.queueLength(), 3);
    NotifyCountWindow* counter = m.countWnd();
    QVERIFY(counter->isVisible());
    // The counter takes the slot after the last one allowed: 10 + 1 = 11.
    QCOMPARE(counter->arrangedSlot(), 11);
    QCOMPARE(counter->countText(), QStringLiteral("3"));
    // 770 is ten toasts of 70 px plus one more toast height for the counter's own slot. It is
    // placed by the toast size, although it keeps its own size of 300 x 60.
    QCOMPARE(counter->pos(), QPoint(corner.x() - 200, corner.y() - 770));
    QCOMPARE(counter->size(), QSize(300, 60));
}

void TestWidgetsToasts::burst_queue_drains_into_lowest_slots()
{
    NotifyManager m;
    mainWindowSettings(m);
    // Both times are set before the first toast so that they apply to the whole burst.
    m.setAnimateTime(20);
    m.setDisplayTime(100);
    for (int i = 1; i <= 13; ++i)
        m.notify(QStringLiteral("t%1").arg(i), QStringLiteral("b"), QVariantMap());
    QCOMPARE(m.queueLength(), 3);

    // The ten end together, so the three waiting ones take slots 1 to 3.
    QTRY_COMPARE_WITH_TIMEOUT(m.queueLength(), 0, 3000);
    // An empty queue does not yet mean that the first ten are gone, so the titles are polled until
    // just the three late toasts are left.
    QTRY_COMPARE_WITH_TIMEOUT(titles(m), (QStringList{"t11", "t12", "t13"}), 3000);
    for (int k = 1; k <= 3; ++k) {
        QCOMPARE(m.shownToasts().at(k - 1)->arrangedSlot(), k);
        QCOMPARE(m.shownToasts().at(k - 1)->pos(), slotPos(m, k));
    }
    // The counter needs its own wait, as it may still be on screen for a moment after the queue
    // has run empty.
    QTRY_VERIFY_WITH_TIMEOUT(!m.countWnd()->isVisible(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(m.shownToasts().isEmpty(), 3000);
}

void TestWidgetsToasts::notify_arguments_win_over_map_keys()
{
    NotifyManager m;
    // The map holds both reserved keys and a foreign one: the arguments replace "title" and
    // "body", while "tag" has to reach the toast unchanged.
    QVariantMap caller{{"title", "old"}, {"body", "old body"}, {"tag", 7}};
    m.notify(QStringLiteral("标题"), QStringLiteral("内容"), caller);
    QCOMPARE(m.shownToasts().size(), 1);
    const QVariantMap data = m.shownToasts().first()->data();
    QCOMPARE(data.value("title").toString(), QStringLiteral("标题"));
    QCOMPARE(data.value("body").toString(), QStringLiteral("内容"));
    QCOMPARE(data.value("tag").toInt(), 7);
    QCOMPARE(caller.value("title").toString(), QStringLiteral("old")); // the caller's map is untouched
}

void TestWidgetsToasts::full_stack_only_queues()
{
    NotifyManager m;
    m.setMaxCount(2);
    m.notify("a", "", {});
    m.notify("b", "", {});
    // Positions are noted before the third call, to show that queueing moves none of the shown
    // toasts.
    const QPoint a = m.shownToasts().at(0)->pos();
    const QPoint b = m.shownToasts().at(1)->pos();
    m.notify("c", "", {});
    QCOMPARE(titles(m), (QStringList{"a", "b"}));
    QCOMPARE(m.shownToasts().at(0)->pos(), a);
    QCOMPARE(m.shownToasts().at(1)->pos(), b);
    QCOMPARE(m.queueLength(), 1);
    QCOMPARE(m.countWnd()->arrangedSlot(), 3);
    QCOMPARE(m.countWnd()->countText(), QStringLiteral("1"));
}

void TestWidgetsToasts::max_count_zero_only_queues()
{
    NotifyManager m;
    m.setMaxCount(0);
    m.notify("a", "", {});
    m.notify("b", "", {});
    QVERIFY(m.shownToasts().isEmpty());
    QCOMPARE(m.queueLength(), 2);
    QCOMPARE(m.countWnd()->arrangedSlot(), 1);
    // With no toast shown, slot 1 has the configured height, so the counter's top is 60 px above
    // the corner.
    QCOMPARE(m.countWnd()->pos(), slotPos(m, 1));
    QCOMPARE(m.countWnd()->countText(), QStringLiteral("2"));
}

void TestWidgetsToasts::lowering_and_raising_max_count()
{
    NotifyManager m;
    // Of five calls, a, b and c fill the three slots, and d and e wait.
    m.setMaxCount(3);
    for (char const* t : {"a", "b", "c", "d", "e"})
        m.notify(t, "", {});
    QCOMPARE(titles(m), (QStringList{"a", "b", "c"}));
    m.setMaxCount(1);
    QCOMPARE(m.shownToasts().size(), 3); // lowering closes nothing
    m.setMaxCount(6);
    QCOMPARE(m.shownToasts().size(), 3); // raising shows nothing by itself
    m.notify("f", "", {});
    // One toast per call, the oldest waiting one first.
    QCOMPARE(titles(m), (QStringList{"a", "b", "c", "d"}));
    // The call for f adds it behind d and e and brings out d, so e and f are left, though two of
    // the six slots are still free. The counter follows the new limit: slot 6 + 1 = 7.
    QCOMPARE(m.queueLength(), 2);
    QCOMPARE(m.countWnd()->arrangedSlot(), 7);
}

void TestWidgetsToasts::closing_a_middle_toast_restacks()
{
    NotifyManager m;
    m.setAnimateTime(20);
    m.setMaxCount(3);
    for (char const* t : {"a", "b", "c", "d"})
        m.notify(t, "", {});
    QPointer<NotifyWindow> b = m.shownToasts().at(1);
    // Deletes the toast directly instead of through a click or its timer, so the service has to
    // notice the destruction itself and drop the toast from its list before the next line reads
    // it.
    delete b.data();
    // c slides down into slot 2 at once; d follows one animation time later.
    QCOMPARE(titles(m), (QStringList{"a", "c"}));
    QCOMPARE(m.shownToasts().at(1)->arrangedSlot(), 2);
    // The slot number changes at once, but the window slides there, so its position is polled.
    QTRY_COMPARE(m.shownToasts().at(1)->pos(), slotPos(m, 2));
    QTRY_COMPARE(titles(m), (QStringList{"a", "c", "d"}));
    QCOMPARE(m.shownToasts().at(2)->arrangedSlot(), 3);
    QCOMPARE(m.queueLength(), 0);
}

void TestWidgetsToasts::left_click_reports_detail_later()
{
    NotifyManager m;
    // The spy has to be in place before the press, or a report could go uncounted.
    QSignalSpy detail(&m, &NotifyManager::notifyDetail);
    m.notify("title", "body", {{"icon", ":img/ok.svg"}, {"extra", "x"}});
    QPointer<NotifyWindow> toast = m.shownToasts().first();
    pressOn(toast, Qt::LeftButton);
    QCOMPARE(detail.count(), 0); // not before the next turn of the event loop
    QVERIFY(detail.wait(1000));
    // The signal's argument is the whole data map, so extra keys given to notify() come back to
    // the receiver along with title, body and icon.
    const QVariantMap data = detail.first().first().toMap();
    QCOMPARE(data.value("title").toString(), QStringLiteral("title"));
    QCOMPARE(data.value("body").toString(), QStringLiteral("body"));
    QCOMPARE(data.value("icon").toString(), QStringLiteral(":img/ok.svg"));
    QCOMPARE(data.value("extra").toString(), QStringLiteral("x"));
    // A clicked toast is deleted, not just hidden; the QPointer turns null when that happens.
    QTRY_VERIFY(toast.isNull());
    QVERIFY(m.shownToasts().isEmpty());
}

void TestWidgetsToasts::right_click_and_close_button_end_toast()
{
    NotifyManager m;
    QSignalSpy detail(&m, &NotifyManager::notifyDetail);
    m.notify("a", "", {});
    m.notify("b", "", {});
    QPointer<NotifyWindow> a = m.shownToasts().at(0);
    QPointer<NotifyWindow> b = m.shownToasts().at(1);
    pressOn(a, Qt::RightButton);
    auto* close = b->findChild<QPushButton*>(QStringLiteral("notify-close-btn"));
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("×"));
    QCOMPARE(close->size(), QSize(24, 24));
    close->click();
    QTRY_VERIFY(a.isNull() && b.isNull());
    QVERIFY(m.shownToasts().isEmpty());
    // A left click reports only on a later turn of the event loop, so a count taken right away
    // would be zero in any case. The wait gives a wrongly sent report time to arrive.
    QVERIFY(wait_past(20));
    QCOMPARE(detail.count(), 0);
}

void TestWidgetsToasts::middle_click_does_nothing()
{
    NotifyManager m;
    m.notify("a", "", {});
    QPointer<NotifyWindow> toast = m.shownToasts().first();
    // Both click signals are watched on the toast itself, which shows that the middle button is
    // dropped there and not merely ignored by the service.
    QSignalSpy clicked(toast.data(), &ArrangedWindow::clicked);
    QSignalSpy rclicked(toast.data(), &ArrangedWindow::rclicked);
    pressOn(toast, Qt::MiddleButton);
    QVERIFY(wait_past(20));
    QVERIFY(!toast.isNull());
    QCOMPARE(clicked.count() + rclicked.count(), 0);
}

void TestWidgetsToasts::fade_in_then_display_then_fade_out()
{
    NotifyManager m;
    m.setAnimateTime(100);
    m.setDisplayTime(400);
    m.notify("a", "", {});
    QPointer<NotifyWindow> toast = m.shownToasts().first();
    // The toast does not exist before notify(), so the spy can be attached only now. Nothing is
    // missed, because the first visibleChanged comes at the end of the fade-in, while isVisible()
    // is true from the start.
    QSignalSpy visible(toast.data(), &ArrangedWindow::visibleChanged);
    QVERIFY(toast->isVisible());
    QVERIFY(toast->windowOpacity() < 0.5); // shown transparent, then faded in
    QCOMPARE(visible.count(), 0);
    QVERIFY(visible.wait(1000));
    // Started when the fade-in ends, to measure how much of the 400 ms display time has gone by
    // when the toast is judged below.
    QElapsedTimer shown;
    shown.start();
    QCOMPARE(visible.first().first().toBool(), true);
    QCOMPARE(toast->windowOpacity(), 1.0);
    QVERIFY(wait_past(100));
    // Still within its display time, when the wait kept within it: shown
    // whole, its fade-out not begun.
    if (shown.elapsed() < 400)
        QVERIFY(!toast.isNull() && toast->isVisible() && toast->windowOpacity() >= 1.0);
    else
        qWarning() << "loaded machine: a 100 ms wait took" << shown.elapsed() << "ms; the display time was not judged";
    // The second signal may already have come during the wait above. Calling wait() then would
    // look for a third one and time out, so the count is checked first.
    QVERIFY(visible.count() == 2 || visible.wait(1000));
    QCOMPARE(visible.last().first().toBool(), false);
    QTRY_VERIFY(toast.isNull());
}

void TestWidgetsToasts::display_time_from_data_data()
{
    // An invalid QVariant stands for a map without the key. The text "soon" converts to the number
    // 0, so it has to behave like the zero row.
    QTest::addColumn<QVariant>("display");
    QTest::addColumn<bool>("leaves_fast");
    QTest::addRow("zero") << QVariant(0) << true;
    QTest::addRow("not a number counts as zero") << QVariant("soon") << true;
    QTest::addRow("negative leaves at once") << QVariant(-500) << true;
    QTest::addRow("absent uses service time") << QVariant() << false;
}

void TestWidgetsToasts::display_time_from_data()
{
    QFETCH(QVariant, display);
    QFETCH(bool, leaves_fast);
    NotifyManager m;
    m.setAnimateTime(10);
    // At 5000 ms, a toast that goes within the 2000 ms limit below must have taken its time from
    // the data and not from the service.
    m.setDisplayTime(5000);
    QVariantMap data;
    // For the absent row the key is left out altogether, instead of being inserted with an invalid
    // value.
    if (display.isValid())
        data.insert("displayTime", display);
    m.notify("a", "", data);
    QPointer<NotifyWindow> toast = m.shownToasts().first();
    if (leaves_fast) {
        QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), 2000);
    } else {
        // 300 ms is far more than two fades of 10 ms and far less than 5000, so a toast still
        // alive here did not treat the missing key as zero.
        QVERIFY(wait_past(300));
        QVERIFY(!toast.isNull());
    }
}

void TestWidgetsToasts::show_arranged_same_slot_and_hidden_zero()
{
    NotifyManager m;
    m.setAnimateTime(10);
    // Made directly, not through notify(), so showArranged() can be driven by hand. Being declared
    // after the service, it is destroyed first, while the service it was given still exists.
    NotifyWindow wnd(&m);
    QSignalSpy visible(&wnd, &ArrangedWindow::visibleChanged);
    wnd.showArranged(0);
    QVERIFY(!wnd.isVisible());
    QCOMPARE(wnd.arrangedSlot(), 0);
    wnd.showArranged(-2); // hidden: only records the slot
    QCOMPARE(wnd.arrangedSlot(), -2);
    QVERIFY(!wnd.isVisible());
    QVERIFY(wait_past(30));
    QCOMPARE(visible.count(), 0);
    wnd.showArranged(2);
    // The service does not list this window, so slotPos() uses the built-in 300 x 60 and spacing
    // 10: the top is 60 + 10 + 60 = 130 px above the corner.
    QCOMPARE(wnd.pos(), slotPos(m, 2));
    QVERIFY(visible.wait(1000));
    // Moves the window away from its slot as a marker: if the repeated call placed it again, the
    // position would no longer be (0, 0).
    wnd.move(0, 0);
    wnd.showArranged(2); // same slot: nothing happens
    QVERIFY(wait_past(30));
    QCOMPARE(wnd.pos(), QPoint(0, 0));
    wnd.showArranged(1); // visible: slides
    QTRY_COMPARE(wnd.pos(), slotPos(m, 1));
    // The count is still 1 from the first showing, so a slide between slots does not report a
    // change of visibility.
    QCOMPARE(visible.count(), 1);
}

void TestWidgetsToasts::icons_data()
{
    QTest::addColumn<QVariant>("icon");
    QTest::addColumn<QSize>("shown"); // empty: icon area stays empty
    QPixmap wide(64, 32);
    wide.fill(Qt::red);
    // Scaling keeps the proportions: 64 x 32 is halved to 32 x 16 and not stretched to a square.
    QTest::addRow("pixmap scaled into 32x32") << QVariant::fromValue(wide) << QSize(32, 16);
    QTest::addRow("resource svg") << QVariant(QStringLiteral(":img/ok.svg")) << QSize(32, 32);
    QTest::addRow("resource png absolute") << QVariant(QStringLiteral(":/img/error.png")) << QSize(32, 32);
    // The default icon stands in for a missing key or a value of another type, not for a path that
    // cannot be loaded.
    QTest::addRow("missing image has no fallback") << QVariant(QStringLiteral(":img/none.svg")) << QSize();
    QTest::addRow("absent gives default icon") << QVariant() << QSize(32, 32);
    QTest::addRow("other type gives default icon") << QVariant(42) << QSize(32, 32);
}

void TestWidgetsToasts::icons()
{
    QFETCH(QVariant, icon);
    QFETCH(QSize, shown);
    NotifyManager m;
    // Sets a default icon that does exist as a resource; the rows that expect the default need it
    // to get a 32 x 32 pixmap.
    mainWindowSettings(m);
    QVariantMap data;
    if (icon.isValid())
        data.insert("icon", icon);
    m.notify("a", "b", data);
    QLabel* iconArea = iconLabel(m.shownToasts().first());
    QVERIFY(iconArea);
    QCOMPARE(iconArea->size(), QSize(32, 32));
    const QPixmap pixmap = iconArea->pixmap(Qt::ReturnByValue);
    // A default QSize is -1 x -1 and counts as empty, which marks the row that expects no picture.
    if (shown.isEmpty())
        QVERIFY(pixmap.isNull());
    else
        QCOMPARE(pixmap.size(), shown);
}

void TestWidgetsToasts::style_sheets()
{
    NotifyManager m;
    const QString def = m.styleSheet("default");
    QVERIFY(def.startsWith(QStringLiteral("#notify-background {background: white;border-radius: 4px;}")));
    // A name that was never registered gives the default sheet, not an empty one. Toasts with an
    // unknown theme depend on this.
    QCOMPARE(m.styleSheet("never registered"), def);
    m.setStyleSheet(QStringLiteral("#notify-title{color: red;}"), QStringLiteral("red"));
    QCOMPARE(m.styleSheet("red"), QStringLiteral("#notify-title{color: red;}"));

    // Five toasts just fit the built-in maximum of 5; one more would go into the queue and have no
    // entry in shownToasts().
    m.notify("plain", "", {});
    m.notify("themed", "", {{"theme", "red"}});
    m.notify("unknown theme", "", {{"theme", "blue"}});
    // Both keys are given to fix the order of precedence: a sheet in the data goes before a theme,
    // and a theme before the default.
    m.notify("own sheet wins", "", {{"theme", "red"}, {"styleSheet", "#notify-body{}"}});
    m.notify("empty sheet", "", {{"styleSheet", ""}});
    QList<NotifyWindow*> const shown = m.shownToasts();
    QCOMPARE(shown.at(0)->styleSheet(), def);
    QCOMPARE(shown.at(1)->styleSheet(), QStringLiteral("#notify-title{color: red;}"));
    QCOMPARE(shown.at(2)->styleSheet(), def);
    QCOMPARE(shown.at(3)->styleSheet(), QStringLiteral("#notify-body{}"));
    QCOMPARE(shown.at(4)->styleSheet(), QString());

    m.setStyleSheet(QStringLiteral("#notify-body{color: blue;}")); // replaces "default"
    // The fallback is looked up at each call, so replacing the default also changes what unknown
    // names give.
    QCOMPARE(m.styleSheet("never registered"), QStringLiteral("#notify-body{color: blue;}"));
}

void TestWidgetsToasts::counter_switch()
{
    NotifyManager m;
    m.setAnimateTime(10);
    // With one slot and the built-in display time of 10 seconds, the first toast stays for the
    // whole test and nothing leaves the queue by itself.
    m.setMaxCount(1);
    m.notify("a", "", {});
    m.notify("b", "", {});
    NotifyCountWindow* counter = m.countWnd();
    QVERIFY(counter->isVisible());
    m.setShowQueueCount(false);
    QTRY_VERIFY(!counter->isVisible());
    m.notify("c", "", {});
    QVERIFY(wait_past(30));
    QVERIFY(!counter->isVisible()); // switched off: stays away
    m.setShowQueueCount(true);
    QVERIFY(wait_past(30));
    QVERIFY(!counter->isVisible()); // only the next update shows it
    m.notify("d", "", {});
    QVERIFY(counter->isVisible());
    // The queue goes on growing while the counter is switched off: b, c and d are waiting, so it
    // comes back showing 3.
    QCOMPARE(counter->countText(), QStringLiteral("3"));
}

void TestWidgetsToasts::counter_lets_clicks_through_and_keeps_its_size()
{
    NotifyManager m;
    m.setNotifyWndSize(200, 70);
    QVERIFY(m.countWnd()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The toast size set above does not apply to the counter, which stays at 300 x 60.
    QCOMPARE(m.countWnd()->size(), QSize(300, 60));
    QLabel* count = label(m.countWnd(), "notify-count");
    QVERIFY(count);
    m.countWnd()->setCount(12);
    QCOMPARE(count->text(), QStringLiteral("12"));
    // Built with the built-in icon path, which is no resource: no icon.
    QVERIFY(iconLabel(m.countWnd())->pixmap(Qt::ReturnByValue).isNull());
}

void TestWidgetsToasts::windows_go_with_the_service()
{
    // On the heap, so the test chooses when the service ends: with one toast and the counter both
    // on screen.
    auto* m = new NotifyManager;
    m->setMaxCount(1);
    m->notify("a", "", {});
    m->notify("b", "", {});
    QPointer<NotifyWindow> toast = m->shownToasts().first();
    QPointer<NotifyCountWindow> counter = m->countWnd();
    delete m;
    // Polled because the windows may be deleted later than the service itself.
    QTRY_VERIFY(toast.isNull() && counter.isNull());
}

// The average character width comes from the one-line measure: 360 / 30 = 12 px. A line of 150 px
// then holds 12 characters, and a height of 20 holds one line of 16. At capacity or above, the
// text is cut to capacity - 1 characters plus the ellipsis: 11 for one line, 23 for two.
void TestWidgetsToasts::body_cut_rule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("label");
    QTest::addColumn<QSize>("one_line");
    QTest::addColumn<QString>("expected");
    const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
    // 30 characters measuring 360 x 16 in a 150 x 20 label: 12 per line, one line.
    QTest::addRow("example from the toast")
        << thirty << QSize(150, 20) << QSize(360, 16) << thirty.left(11) + QChar(0x2026);
    QTest::addRow("two lines") << thirty << QSize(150, 40) << QSize(360, 16) << thirty.left(23) + QChar(0x2026);
    QTest::addRow("fits") << QStringLiteral("short") << QSize(150, 20) << QSize(50, 16) << QStringLiteral("short");
    // 10 chars of 100 px in 100 px: capacity 10, which is cut too.
    QTest::addRow("exactly capacity is cut") << QStringLiteral("0123456789") << QSize(100, 20) << QSize(100, 16)
                                             << QStringLiteral("012345678") + QChar(0x2026);
    QTest::addRow("one below capacity stays")
        << QStringLiteral("012345678") << QSize(100, 20) << QSize(90, 16) << QStringLiteral("012345678");
    // There are no characters to take an average width from, so the text comes back as it is.
    QTest::addRow("empty stays empty") << QString() << QSize(150, 20) << QSize(0, 16) << QString();
    // No whole line fits into 10 px, so the capacity would be 0. In this case, as with no width or
    // no metrics, the text is returned uncut instead of being reduced to nothing.
    QTest::addRow("label lower than a line") << thirty << QSize(150, 10) << QSize(360, 16) << thirty;
    QTest::addRow("label without width") << thirty << QSize(0, 40) << QSize(360, 16) << thirty;
    QTest::addRow("zero line metrics") << thirty << QSize(150, 40) << QSize(0, 0) << thirty;
    const QString chinese = QStringLiteral("设备连接失败请检查网络设置后重试一次");
    // 18 characters in 216 px are 12 px each; 100 px hold 8 of them and 18 px hold one line of 17,
    // so 7 characters and the ellipsis remain.
    QTest::addRow("chinese") << chinese << QSize(100, 18) << QSize(216, 17) << chinese.left(7) + QChar(0x2026);
}

void TestWidgetsToasts::body_cut_rule()
{
    QFETCH(QString, text);
    QFETCH(QSize, label);
    QFETCH(QSize, one_line);
    QFETCH(QString, expected);
    // fitBody() is static and works on the given sizes alone, so the rule is tested without a
    // toast and without depending on the fonts installed.
    QCOMPARE(NotifyWindow::fitBody(text, label, one_line), expected);
}

void TestWidgetsToasts::address_title_shows_whole_data()
{
    // Titles to measure; nothing is sent to these addresses.
    QTest::addColumn<QString>("title");
    QTest::addRow("widest address") << QStringLiteral("255.255.255.255");
    QTest::addRow("actuator address") << QStringLiteral("192.168.137.101");
    QTest::addRow("all eights") << QStringLiteral("188.188.188.188");
}

void TestWidgetsToasts::address_title_shows_whole()
{
    // The address is what tells the actuators apart: it is never cut.
    QFETCH(QString, title);
    NotifyManager m;
    mainWindowSettings(m);
    m.notify(title, QStringLiteral("开始下载固件"), {});
    NotifyWindow* toast = m.shownToasts().at(0);
    QLabel* titleLabel = label(toast, "notify-title");
    QCOMPARE(titleLabel->text(), title);
    // The tooltip is the sign of a cut: it stays empty as long as the label shows the whole title.
    QCOMPARE(titleLabel->toolTip(), QString());
    // Compared with the label's x below, so both have to be positions within the same parent.
    int const right = toast->findChild<QPushButton*>(QStringLiteral("notify-close-btn"))->x();
    int const advance = QFontMetrics(titleLabel->font()).horizontalAdvance(title);
    QVERIFY2(titleLabel->x() + advance <= right,
             qPrintable(QStringLiteral("%1 + %2 > %3").arg(titleLabel->x()).arg(advance).arg(right)));
    // Ending before the button is not enough: a label narrower than its text would still clip it.
    QVERIFY(titleLabel->width() >= advance);
}

void TestWidgetsToasts::body_cut_on_a_toast()
{
    NotifyManager m;
    mainWindowSettings(m);
    // Neither text has a space, so word wrap finds no place to break and a taller toast would not
    // help; both have to be cut. The wrapping text further down is the opposite case.
    const QString long_title = QString(60, QChar('T'));
    const QString long_body = QString(400, QChar('b'));
    m.notify(long_title, long_body, {});
    m.notify("ok", QStringLiteral("短"), {});
    NotifyWindow* first = m.shownToasts().at(0);
    NotifyWindow* second = m.shownToasts().at(1);
    auto* frame = first->findChild<QFrame*>(QStringLiteral("notify-background"));
    QVERIFY(frame);
    // The card leaves 3 px free on each side: 200 - 6 = 194 and 70 - 6 = 64. The 24 px close
    // button at x = 170 ends flush with the card's right edge.
    QCOMPARE(frame->geometry(), QRect(3, 3, 194, 64));
    QCOMPARE(first->findChild<QPushButton*>(QStringLiteral("notify-close-btn"))->pos(), QPoint(170, 0));
    // A title too long for its line ends in "…" before the close button and
    // shows whole as a tooltip; a short one stays as it is.
    QLabel* titleLabel = label(first, "notify-title");
    QVERIFY2(titleLabel->text().endsWith(QChar(0x2026)), qPrintable(titleLabel->text()));
    // Without its last character, the ellipsis, the shown title must be an unchanged beginning of
    // the full one.
    QVERIFY(long_title.startsWith(titleLabel->text().chopped(1)));
    QCOMPARE(titleLabel->toolTip(), long_title);
    QVERIFY(titleLabel->x() + QFontMetrics(titleLabel->font()).horizontalAdvance(titleLabel->text()) <= 170);
    QCOMPARE(label(second, "notify-title")->text(), QStringLiteral("ok"));
    QCOMPARE(label(second, "notify-title")->toolTip(), QString());
    // The body was measured in its laid-out label, not in a default-sized one.
    QLabel* bodyLabel = label(first, "notify-body");
    QVERIFY(bodyLabel->width() < 194 - 40);
    const QFontMetrics metrics(bodyLabel->font());
    const QString body = bodyLabel->text();
    // The rule applied to the label's final size gives an upper limit. The toast may cut more than
    // this estimate, since average widths do not tell exactly what fits, but it may not keep more.
    const QString estimate = NotifyWindow::fitBody(long_body, bodyLabel->size(),
                                                   QSize(metrics.horizontalAdvance(long_body), metrics.height()));
    QVERIFY2(body.endsWith(QChar(0x2026)) && body.size() <= estimate.size() && body.size() < long_body.size(),
             qPrintable(body));
    QCOMPARE(bodyLabel->toolTip(), long_body);
    QCOMPARE(label(second, "notify-body")->text(), QStringLiteral("短"));

    // Words that wrap onto more lines than the toast size holds: the toast
    // grows and shows them whole.
    const QString words = QStringLiteral("Firmware acquisition was successful and every word is long");
    m.notify(QStringLiteral("w"), words, {});
    NotifyWindow* third = m.shownToasts().at(2);
    QLabel* wordsLabel = label(third, "notify-body");
    const QFontMetrics word_metrics(wordsLabel->font());
    // The height of 1 << 20 is practically unlimited, so the result is the height the wrapped text
    // needs at this width, not what is available.
    const QRect needed = word_metrics.boundingRect(QRect(0, 0, wordsLabel->width(), 1 << 20), Qt::TextWordWrap,
                                                   wordsLabel->text());
    QVERIFY2(needed.height() <= wordsLabel->height(), qPrintable(wordsLabel->text()));
    QCOMPARE(wordsLabel->text(), words);
    QCOMPARE(wordsLabel->toolTip(), QString());
    QVERIFY(third->height() > 70);
}

namespace {
// What keeps a label's text from showing whole in its toast, or an empty
// text when it shows whole: cut, wrapped beyond the label, out of the card
// or under the close button.
QString not_whole(NotifyWindow* toast, char const* name, QString const& text)
{
    // Faults are looked for in order: the text itself, then its size, the card, and the close
    // button. The first one found is returned as a message for QVERIFY2, with the measured sizes
    // where they matter.
    QLabel* l = label(toast, name);
    if (l->text() != text)
        return QStringLiteral("%1 shows \"%2\"").arg(QLatin1String(name), l->text());
    QRect const room = l->contentsRect();
    QRect const needed = QFontMetrics(l->font()).boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                                              Qt::TextWordWrap | int(l->alignment()), text);
    if (needed.width() > room.width() || needed.height() > room.height())
        return QStringLiteral("%1 needs %2x%3, has %4x%5")
            .arg(QLatin1String(name))
            .arg(needed.width())
            .arg(needed.height())
            .arg(room.width())
            .arg(room.height());
    auto* frame = toast->findChild<QFrame*>(QStringLiteral("notify-background"));
    // Brings the label's area into the frame's coordinates, the ones the close button's geometry
    // is compared in below. mapTo() requires the frame to be an ancestor of the label.
    QRect const in_frame(l->mapTo(frame, room.topLeft()), room.size());
    // Both steps are checked because a child can be laid out beyond its parent: the text has to
    // lie in the card, and the card in the toast window.
    if (!frame->rect().contains(in_frame) || !toast->rect().contains(frame->geometry()))
        return QStringLiteral("%1 outside the card").arg(QLatin1String(name));
    auto* close = toast->findChild<QPushButton*>(QStringLiteral("notify-close-btn"));
    // Uses the area the text needs, not the label's, so a label may reach under the button as long
    // as its text does not.
    QRect const text_area(in_frame.topLeft(), QSize(needed.width(), needed.height()));
    if (text_area.intersects(close->geometry()))
        return QStringLiteral("%1 under the close button").arg(QLatin1String(name));
    return QString();
}
} // namespace

void TestWidgetsToasts::long_texts_show_whole_data()
{
    // Texts of the tool that were cut, with the addresses they name
    // (measured only; nothing is sent to them).
    QTest::addColumn<bool>("english");
    QTest::addColumn<QSize>("toast");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("argument");
    QStringList ips;
    for (int i = 101; i <= 106; ++i)
        ips << QStringLiteral("192.168.137.%1").arg(i);
    struct row_t
    {
        char const* name;
        char const* context;
        char const* title;
        char const* text;
        // A QString, unlike the other members, because the address lists are joined at run time.
        // Rows without an argument leave it null.
        QString argument;
    };
    row_t const rows[] = {
        {"silent actuators", "SeriesPage", "警告", "以下执行器未全部应答，其未读到的数据留空：%1", ips.join(' ')},
        {"network address", "Info", "", "网络地址格式错误，未设置", QString()},
        {"other generation", "SeriesPage", "警告", "以下执行器与固件代别不符，未升级：%1",
         ips.mid(0, 4).join(QStringLiteral(", "))},
    };
    // Two languages, two toast sizes and three texts make 12 rows; language and size are part of
    // the row name so that each can be run alone.
    for (bool english : {false, true}) {
        // The tool's toasts and the service's built-in size.
        for (QSize toast : {QSize(200, 70), QSize(300, 60)}) {
            for (row_t const& row : rows)
                QTest::addRow("%s %s %dx%d", row.name, english ? "english" : "chinese", toast.width(), toast.height())
                    << english << toast << QString::fromUtf8(row.context) << QString::fromUtf8(row.title)
                    << QString::fromUtf8(row.text) << row.argument;
        }
    }
}

void TestWidgetsToasts::long_texts_show_whole()
{
    QFETCH(bool, english);
    QFETCH(QSize, toast);
    QFETCH(QString, context);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, argument);
    // Comes before the load below, which reads the .qm file from a resource path.
    init_translation_resources();
    QTranslator translator;
    if (english) {
        QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    auto tr = [&context](QString const& source) {
        return QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData());
    };
    // Translated before the addresses are filled in, since the lookup goes by the source text with
    // its %1 still in place.
    QString body = tr(text);
    if (!argument.isEmpty())
        body = body.arg(argument);
    QString const heading = title.isEmpty() ? QStringLiteral("192.168.137.101") : tr(title);
    // Removed as soon as the texts are ready, so the translation affects nothing that follows. If
    // it was not installed, the call does nothing.
    QCoreApplication::removeTranslator(&translator);
    // A missing translation gives back the source text, so the test would measure Chinese under an
    // English row name. The check can catch this only in the row whose source contains these
    // characters.
    QVERIFY(!english || !body.contains(QStringLiteral("代别")));

    NotifyManager m;
    mainWindowSettings(m);
    m.setNotifyWndSize(toast.width(), toast.height());
    m.setAnimateTime(0);
    // Below and above a short toast, and with the counter above them all.
    m.setMaxCount(3);
    m.notify(heading, body, {});
    m.notify(QStringLiteral("192.168.137.102"), QStringLiteral("短"), {});
    m.notify(heading, body, {});
    // The fourth call for three slots: it waits in the queue, which is what makes the counter
    // visible for the checks below.
    m.notify(heading, body, {});
    QList<NotifyWindow*> const shown = m.shownToasts();
    QCOMPARE(shown.size(), 3);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QList<QWidget*> stack;
    for (NotifyWindow* w : shown) {
        QString const w_title = w->data().value(QStringLiteral("title")).toString();
        QString const w_body = w->data().value(QStringLiteral("body")).toString();
        // Compared with the text in the toast's data, which holds it whole whatever the label
        // shows.
        QString fault = not_whole(w, "notify-body", w_body);
        if (fault.isEmpty())
            fault = not_whole(w, "notify-title", w_title);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // A toast makes room by growing in height only; its width stays as configured.
        QCOMPARE(w->width(), toast.width());
        QVERIFY(w->height() >= toast.height());
        stack << w;
    }
    QVERIFY(m.countWnd()->isVisible());
    stack << m.countWnd();
    // Bottom up from the corner, each toast whole on the screen, none over
    // another, the counter above them (it is wider than the tool's toasts
    // and only its left part, the number, shows).
    QCOMPARE(shown.at(0)->geometry().bottom(), m.cornerPos().y() - 1);
    for (int i = 0; i < stack.size(); ++i) {
        if (stack.at(i) != m.countWnd())
            QVERIFY2(area.contains(stack.at(i)->geometry()), qPrintable(QString::number(i)));
        // bottom() is the last row a window covers, so with a spacing of 0 two touching toasts
        // differ by exactly 1 here and still pass.
        if (i > 0)
            QVERIFY2(stack.at(i)->geometry().bottom() < stack.at(i - 1)->geometry().top(),
                     qPrintable(QStringLiteral("%1 over %2").arg(i).arg(i - 1)));
    }
}

// Creates the application object that windows, fonts and pixmaps need before any test runs. The
// .moc include after it is required because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestWidgetsToasts)
#include "tst_widgets_toasts.moc"
