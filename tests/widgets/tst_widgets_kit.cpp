// Navigation button clicks, page docking and the edge-resizable table.
#include "widgets/navigation_button.h"
#include "widgets/resizable_table.h"
#include "widgets/page_widget.h"
#include "widgets/file_dialog.h"
#include "control_timer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Delivers one event synchronously through sendEvent, so the target's handlers have finished when
// this returns. No window system is involved: the event goes to the given target even if the
// position lies outside it.
void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
               QPoint const& global)
{
    // The local position is worked out afresh for each event. During a drag the target itself
    // moves, so one global point can map to different local points from one call to the next.
    const QPoint local = target->mapFromGlobal(global);
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint g = w->mapToGlobal(w->rect().center());
    sendMouse(w, QEvent::MouseButtonPress, button, button, g);
    // The held-buttons argument describes the state after the event, as Qt does: a press includes
    // its own button, while the release of the only button leaves none.
    sendMouse(w, QEvent::MouseButtonRelease, button, Qt::NoButton, g);
}

// The sequence a window system delivers for the second click of a double click.
void secondClickOfDouble(QWidget* w, Qt::MouseButton button = Qt::LeftButton)
{
    // Meant to follow click() on the same widget; the two together make a whole double click.
    // Nothing here waits, so the gap between the clicks is whatever the caller puts there.
    const QPoint g = w->mapToGlobal(w->rect().center());
    sendMouse(w, QEvent::MouseButtonPress, button, button, g);
    sendMouse(w, QEvent::MouseButtonDblClick, button, button, g);
    sendMouse(w, QEvent::MouseButtonRelease, button, Qt::NoButton, g);
}

// A stand-in for the main window's central area: placeholder and four pages,
// each page bound to its navigation button.
struct Shell
{
    QWidget window;
    QWidget* central = nullptr;
    QHBoxLayout* central_layout = nullptr;
    QWidget* empty_widget = nullptr;
    QList<PageWidget*> pages;
    QList<QPushButton*> buttons;

    Shell()
    {
        auto* outer = new QHBoxLayout(&window);
        auto* nav = new QWidget(&window);
        auto* nav_layout = new QVBoxLayout(nav);
        central = new QWidget(&window);
        central_layout = new QHBoxLayout(central);
        outer->addWidget(nav);
        outer->addWidget(central, 1);
        empty_widget = new QWidget(central);
        central_layout->addWidget(empty_widget);
        for (int i = 0; i < 4; ++i) {
            auto* button = new NavigationButton(nav);
            nav_layout->addWidget(button);
            auto* page = new PageWidget(central);
            page->resize(300, 200);
            page->set_pushbutton(button);
            central_layout->addWidget(page);
            pages << page;
            buttons << button;
        }
        empty_widget->hide();
        // Hidden before the window is first shown, so that only page 0 comes up with it. These
        // three pages have then never been on screen, which is why a test may find their buttons
        // still without a style.
        for (int i = 1; i < 4; ++i)
            pages[i]->hide();
        window.resize(900, 600);
        window.show();
        pages[0]->show();
    }
    // This body runs before the members are destroyed, so the page pointers still hold. Docked
    // pages are children of central and go with window; deleting them here too is not needed,
    // while a page without a parent would otherwise leak.
    ~Shell()
    {
        // Undocked pages have no parent any more.
        for (PageWidget* page : pages) {
            if (!page->parentWidget())
                delete page;
        }
    }
    // The three pages other than page i, in index order, which docking takes as a separate
    // argument from the page it is to show.
    QList<QWidget*> others(int i) const
    {
        QList<QWidget*> list;
        for (int j = 0; j < 4; ++j) {
            if (j != i)
                list << pages[j];
        }
        return list;
    }
    // The platform is a plain argument rather than a compile-time choice, so a test can run both
    // the Windows and the other behaviour on any system.
    void dock(int i, bool windows = false) { dock_page(pages[i], others(i), central_layout, empty_widget, windows); }
    void undock(int i, bool windows = false) { undock_page(pages[i], empty_widget, windows); }

    // "S" docked and shown, "H" docked and hidden, "U" undocked and shown,
    // "C" undocked and closed.
    QString state(int i) const
    {
        // The parent tells docked from undocked. A docked page is then judged by isHidden(), its
        // own flag, which does not depend on whether its ancestors are shown; a page in its own
        // window is judged by being visible. A parent other than central gives "?", which no
        // expected string contains.
        PageWidget* page = pages[i];
        if (page->parentWidget() == central)
            return page->isHidden() ? QStringLiteral("H") : QStringLiteral("S");
        if (page->parentWidget())
            return QStringLiteral("?");
        return page->isVisible() ? QStringLiteral("U") : QStringLiteral("C");
    }
    // Four page letters in index order, then the placeholder: "E" when it shows and "-" when it is
    // hidden. For example "UHHS -" means page 0 in its own window, page 3 filling the central area
    // and no placeholder.
    QString states() const
    {
        QString s;
        for (int i = 0; i < 4; ++i)
            s += state(i);
        s += empty_widget->isHidden() ? QStringLiteral(" -") : QStringLiteral(" E");
        return s;
    }
};
} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test itself but fills the rows for the slot of the same name without that ending, which
// then runs once per row. A test left out of this list would compile and never run.
class TestWidgetsKit : public QObject
{
    Q_OBJECT
private slots:
    void single_click_fires_after_200ms();
    void release_of_any_button_counts_as_single_click_data();
    void release_of_any_button_counts_as_single_click();
    void quick_double_click_is_only_a_double_click();
    void slow_double_click_gives_single_then_double();
    void separate_clicks_give_two_single_clicks();

    void page_restyles_its_button();
    void dock_undock_states_data();
    void dock_undock_states();
    void undock_on_windows_moves_down_each_time();
    void dock_on_windows_uses_sub_window_flag();
    void switching_pages_resizes_none();

    void edge_zones_data();
    void edge_zones();
    void top_drag_moves_top_only_and_signals();
    void top_drag_stops_at_minimum_height();
    void top_drag_above_parent_stops_at_zero();
    void bottom_drag_stays_inside_parent();
    void left_drag_stops_at_zero();
    void release_in_edge_zone_signals_without_drag();
    void right_press_records_nothing();
    void repositioning_data();
    void repositioning();

    void file_name_with_suffix_data();
    void file_name_with_suffix();
    void replace_question_data();
    void replace_question();
};

void TestWidgetsKit::single_click_fires_after_200ms()
{
    NavigationButton button;
    button.show();
    QSignalSpy single(&button, &NavigationButton::singleClicked);
    QSignalSpy dbl(&button, &NavigationButton::doubleClicked);
    QSignalSpy plain(&button, &QPushButton::clicked);
    QElapsedTimer clock;
    click(&button);
    // Started once the click has returned, so the reading can only be a little shorter than the
    // true time since the release, never longer. The zero count on the next line shows that the
    // signal does not come from within the release itself.
    clock.start();
    QCOMPARE(single.count(), 0);
    QVERIFY(single.wait(1000));
    // Coarse timers may fire a few per cent early.
    QVERIFY2(clock.elapsed() >= 180, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(dbl.count(), 0);
    // The ordinary clicked signal is untouched.
    QCOMPARE(plain.count(), 1);
}

void TestWidgetsKit::release_of_any_button_counts_as_single_click_data()
{
    QTest::addColumn<int>("button");
    QTest::addRow("right") << int(Qt::RightButton);
    QTest::addRow("middle") << int(Qt::MiddleButton);
}

// The left button is covered by the test above. The row holds the button as an int, cast back here
// for the click.
void TestWidgetsKit::release_of_any_button_counts_as_single_click()
{
    QFETCH(int, button);
    NavigationButton b;
    b.show();
    QSignalSpy single(&b, &NavigationButton::singleClicked);
    click(&b, Qt::MouseButton(button));
    QVERIFY(single.wait(1000));
    QCOMPARE(single.count(), 1);
}

void TestWidgetsKit::quick_double_click_is_only_a_double_click()
{
    NavigationButton button;
    button.show();
    QSignalSpy single(&button, &NavigationButton::singleClicked);
    QSignalSpy dbl(&button, &NavigationButton::doubleClicked);
    click(&button);
    // Sent with no event loop run after the first click, so the delayed single click is still
    // pending when the double click arrives.
    secondClickOfDouble(&button);
    QCOMPARE(dbl.count(), 1);
    // Twice the 200 ms delay. A single click that was merely postponed, or one started by the last
    // release, would turn up in this time and break the counts below.
    QVERIFY(wait_past(400));
    QCOMPARE(single.count(), 0);
    QCOMPARE(dbl.count(), 1);
}

void TestWidgetsKit::slow_double_click_gives_single_then_double()
{
    NavigationButton button;
    button.show();
    // One shared list instead of two spies: separate counts could not show which signal came
    // first.
    QList<QString> order;
    connect(&button, &NavigationButton::singleClicked, this, [&order] { order << QStringLiteral("single"); });
    connect(&button, &NavigationButton::doubleClicked, this, [&order] { order << QStringLiteral("double"); });
    click(&button);
    // 300 ms is beyond the 200 ms delay, so the first click has already been reported as single
    // when the second begins. The 400 ms after it would catch a further, unwanted single click,
    // which would make the list three entries long.
    QVERIFY(wait_past(300));
    secondClickOfDouble(&button);
    QVERIFY(wait_past(400));
    QCOMPARE(order, (QList<QString>{QStringLiteral("single"), QStringLiteral("double")}));
}

void TestWidgetsKit::separate_clicks_give_two_single_clicks()
{
    NavigationButton button;
    button.show();
    QSignalSpy single(&button, &NavigationButton::singleClicked);
    click(&button);
    QVERIFY(single.wait(1000));
    // Sent only after the first signal has arrived, so no delay is pending. The next wait() needs
    // a new emission; the earlier one does not satisfy it.
    click(&button);
    QVERIFY(single.wait(1000));
    QCOMPARE(single.count(), 2);
}

void TestWidgetsKit::page_restyles_its_button()
{
    QWidget window;
    auto* button = new QPushButton(&window);
    button->setIcon(QIcon(QStringLiteral(":/img/ok.svg")));
    const QString form_style = QStringLiteral("color: white;");
    button->setStyleSheet(form_style);
    auto* page = new PageWidget(&window);
    // Hidden explicitly before the window appears, so that the later show() is a real change from
    // hidden to visible with the button already bound.
    page->hide();
    window.show();
    QCOMPARE(button->styleSheet(), form_style); // nothing bound yet
    page->set_pushbutton(button);
    page->show();
    // The form's own style sheet is replaced as a whole, not added to. Only the first part differs
    // between a shown and a hidden page; the hover and pressed parts are the same in both. The
    // icon is not part of the style sheet and has to survive.
    QCOMPARE(button->styleSheet(), page->selected_style + page->hover_style + page->pressed_style);
    page->hide();
    QCOMPARE(button->styleSheet(), page->normal_style + page->hover_style + page->pressed_style);
    QVERIFY(page->pressed_style == QStringLiteral("QPushButton:pressed{background: rgba(0,0,0,30);}"));
    QVERIFY(page->hover_style.startsWith(QStringLiteral("QPushButton:hover{")));
    QVERIFY(!button->icon().isNull());
}

void TestWidgetsKit::dock_undock_states_data()
{
    // Actions: "dN" single click on page N's button, "uN" double click,
    // "cN" closing the undocked window of page N.
    QTest::addColumn<QStringList>("actions");
    // In the form states() returns, compared as a whole string, so each row also pins the pages
    // its actions did not name.
    QTest::addColumn<QString>("expected");
    QTest::addRow("start") << QStringList() << "SHHH -";
    QTest::addRow("dock other page") << QStringList{"d1"} << "HSHH -";
    QTest::addRow("dock the shown page again") << QStringList{"d0"} << "SHHH -";
    QTest::addRow("undock hidden page keeps shown page") << QStringList{"u2"} << "SHUH -";
    // Page 0 was the only one showing in the central area. When it leaves, pages 1 to 3 stay
    // hidden and the placeholder takes the space; in the row above, page 0 remained, so no
    // placeholder was needed.
    QTest::addRow("undock shown page shows placeholder") << QStringList{"u0"} << "UHHH E";
    QTest::addRow("placeholder gone on next dock") << QStringList{"u0", "d3"} << "UHHS -";
    QTest::addRow("docking leaves undocked pages alone") << QStringList{"u1", "d2"} << "HUSH -";
    QTest::addRow("redock undocked page") << QStringList{"u0", "d0"} << "SHHH -";
    QTest::addRow("closing an undocked window hides it") << QStringList{"u1", "c1"} << "SCHH -";
    QTest::addRow("closed window then dock") << QStringList{"u1", "c1", "d1"} << "HSHH -";
    QTest::addRow("undock twice stays a window") << QStringList{"u3", "u3"} << "SHHU -";
    // Page 0 goes last on purpose: the first three undock while it still fills the central area,
    // and only the fourth leaves that area empty.
    QTest::addRow("undock all") << QStringList{"u1", "u2", "u3", "u0"} << "UUUU E";
    QTest::addRow("undock all then dock one") << QStringList{"u1", "u2", "u3", "u0", "d2"} << "UUSU -";
}

void TestWidgetsKit::dock_undock_states()
{
    QFETCH(QStringList, actions);
    QFETCH(QString, expected);
    Shell shell;
    for (QString const& action : actions) {
        // The digit after the letter is the page index: "d3" gives page 3. Any letter other than d
        // or u closes the page, so a mistyped action would not be reported as such.
        int const page = action.mid(1).toInt();
        if (action.startsWith('d'))
            shell.dock(page);
        else if (action.startsWith('u'))
            shell.undock(page);
        else
            shell.pages[page]->close();
    }
    QCOMPARE(shell.states(), expected);
    // The button of every page on screen looks selected, every other one normal.
    for (int i = 0; i < 4; ++i) {
        const QString style = shell.buttons[i]->styleSheet();
        bool const on_screen = shell.pages[i]->isVisible();
        // An empty style means the page has not restyled its button yet. That is accepted only for
        // a page that is off screen and is not page 0, since page 0 was on screen from the start.
        if (style.isEmpty()) {
            QVERIFY2(i != 0 && !on_screen, "a page on screen must style its button");
            continue;
        }
        // Checks both directions at once: a visible page, docked or in its own window, must have
        // the selected style, and a page off screen must not.
        QCOMPARE(style.startsWith(shell.pages[i]->selected_style), on_screen);
    }
}

void TestWidgetsKit::undock_on_windows_moves_down_each_time()
{
    Shell shell;
    shell.undock(1, true);
    // Where the first undock puts the window is not fixed here, so it is read back and the second
    // is measured against it: a window at y 40 has to be at y 140 afterwards.
    const QPoint first = shell.pages[1]->pos();
    shell.undock(1, true);
    QCOMPARE(shell.pages[1]->pos(), first + QPoint(0, 100));
    QCOMPARE(shell.state(1), QStringLiteral("U"));
    // Without the Windows quirk the window stays where it is.
    shell.undock(2, false);
    const QPoint second = shell.pages[2]->pos();
    shell.undock(2, false);
    QCOMPARE(shell.pages[2]->pos(), second);
}

// Each resize of a page lays out its whole tree of widgets again, which on
// the real pages (hundreds of boxes, six charts) took the GUI thread tens of
// milliseconds per switch, and seconds on a busy machine. A page that only
// shows again in the central area, at the size it had there, gets none;
// one docked back from a window of its own still does.
void TestWidgetsKit::switching_pages_resizes_none()
{
    Shell shell;
    // Only counts, and returns false so that the page still receives the event. A class local to a
    // function cannot have Q_OBJECT, and overriding a virtual function does not need it.
    struct ResizeCount : QObject
    {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Resize)
                ++count;
            return false;
        }
    } resizes;
    // Layouts are redone through posted LayoutRequest events. Delivering just those makes any
    // resize they cause happen before the next step, without running the rest of the event loop.
    auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); };
    // Each shown once, so that each has its place in the central area.
    for (int i : {1, 2, 3, 0})
        shell.dock(i), settle();
    // Installed only after the first pass, so the resizes that give each page its place are not
    // counted. That pass ends on page 0 and each round starts with page 2, so all twelve switches
    // that follow are real changes of page.
    for (PageWidget* page : shell.pages)
        page->installEventFilter(&resizes);
    for (int round = 0; round < 3; ++round) {
        for (int i : {2, 1, 3, 0})
            shell.dock(i), settle();
    }
    QCOMPARE(shell.states(), QStringLiteral("SHHH -"));
    QCOMPARE(resizes.count, 0);

    shell.undock(1);
    // Undocking may itself resize the page. Clearing the count here leaves only what docking
    // causes.
    resizes.count = 0;
    shell.dock(1);
    settle();
    QCOMPARE(shell.states(), QStringLiteral("HSHH -"));
    QVERIFY(resizes.count > 0);
}

void TestWidgetsKit::dock_on_windows_uses_sub_window_flag()
{
    Shell shell;
    shell.dock(1, true);
    QCOMPARE(shell.pages[1]->windowType(), Qt::SubWindow);
    // A page with the SubWindow flag still has central as its parent, so it counts as docked and
    // shown like any other.
    QCOMPARE(shell.states(), QStringLiteral("HSHH -"));
    shell.dock(2, false);
    QCOMPARE(shell.pages[2]->windowType(), Qt::Widget);
}

namespace {
// The table sits in a 600 x 500 parent without a layout, so its geometry changes only by dragging.
// Mouse events go to the viewport, which is where a scroll area receives them, though the points
// are given in table coordinates.
struct TableHost
{
    QWidget parent;
    ResizableTable* table;
    explicit TableHost(QRect const& geometry)
    {
        parent.resize(600, 500);
        table = new ResizableTable(&parent);
        table->setRowCount(5);
        table->setColumnCount(3);
        table->setGeometry(geometry);
        parent.show();
    }
    // Uses the table's place at the time of the call. Tests take their start point once, before
    // dragging, and add offsets to it; calling this again in mid-drag would give a point that has
    // moved with the table.
    QPoint global(int x, int y) const { return table->mapToGlobal(QPoint(x, y)); }
    void hover(QPoint const& g) { sendMouse(table->viewport(), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, g); }
    void press(QPoint const& g, Qt::MouseButton b = Qt::LeftButton)
    {
        sendMouse(table->viewport(), QEvent::MouseButtonPress, b, b, g);
    }
    // A move has no button of its own, so the left button appears only among the held ones. That
    // is the sole difference from hover().
    void drag(QPoint const& g) { sendMouse(table->viewport(), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, g); }
    void release(QPoint const& g)
    {
        sendMouse(table->viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, g);
    }
};
} // namespace

void TestWidgetsKit::edge_zones_data()
{
    QTest::addColumn<QString>("edges"); // which of t, b, r, l are enabled
    QTest::addColumn<QPoint>("at");     // in the 300 x 200 table
    // A sum of edges: 1 top, 2 bottom, 4 left, 8 right. The top-left corner is 1 + 4 = 5 and the
    // bottom-right one 2 + 8 = 10.
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("shape");
    QTest::addRow("default top") << "t" << QPoint(150, 10) << 1 << int(Qt::SizeVerCursor);
    QTest::addRow("default top y 39") << "t" << QPoint(150, 39) << 1 << int(Qt::SizeVerCursor);
    QTest::addRow("default y 40 outside") << "t" << QPoint(150, 40) << 0 << int(Qt::ArrowCursor);
    QTest::addRow("default bottom is arrow") << "t" << QPoint(150, 190) << 0 << int(Qt::ArrowCursor);
    QTest::addRow("default left is arrow") << "t" << QPoint(5, 100) << 0 << int(Qt::ArrowCursor);
    QTest::addRow("default right is arrow") << "t" << QPoint(295, 100) << 0 << int(Qt::ArrowCursor);
    QTest::addRow("default top-left corner is top") << "t" << QPoint(5, 5) << 1 << int(Qt::SizeVerCursor);
    QTest::addRow("top-left") << "tbrl" << QPoint(5, 5) << 5 << int(Qt::SizeFDiagCursor);
    QTest::addRow("top-right") << "tbrl" << QPoint(295, 5) << 9 << int(Qt::SizeBDiagCursor);
    QTest::addRow("bottom-left") << "tbrl" << QPoint(5, 195) << 6 << int(Qt::SizeBDiagCursor);
    QTest::addRow("bottom-right") << "tbrl" << QPoint(295, 195) << 10 << int(Qt::SizeFDiagCursor);
    QTest::addRow("bottom") << "tbrl" << QPoint(150, 195) << 2 << int(Qt::SizeVerCursor);
    QTest::addRow("left") << "tbrl" << QPoint(5, 100) << 4 << int(Qt::SizeHorCursor);
    QTest::addRow("right") << "tbrl" << QPoint(295, 100) << 8 << int(Qt::SizeHorCursor);
    QTest::addRow("right x 261 inside zone") << "r" << QPoint(261, 100) << 8 << int(Qt::SizeHorCursor);
    // The table is 300 wide, so x 260 is 40 from the right side and just outside, while x 261 is
    // 39 from it and inside. The top zone ends at the same distance: y 39 is in, y 40 is out.
    QTest::addRow("right x 260 outside zone") << "r" << QPoint(260, 100) << 0 << int(Qt::ArrowCursor);
    QTest::addRow("middle") << "tbrl" << QPoint(150, 100) << 0 << int(Qt::ArrowCursor);
    // A disabled edge adds nothing, even in a corner: this point lies in both the top and the left
    // zone but yields only 4.
    QTest::addRow("top disabled, left enabled") << "l" << QPoint(5, 5) << 4 << int(Qt::SizeHorCursor);
    QTest::addRow("bottom-right with bottom only") << "b" << QPoint(295, 195) << 2 << int(Qt::SizeVerCursor);
    QTest::addRow("nothing enabled") << "" << QPoint(5, 5) << 0 << int(Qt::ArrowCursor);
}

void TestWidgetsKit::edge_zones()
{
    QFETCH(QString, edges);
    QFETCH(QPoint, at);
    QFETCH(int, state);
    QFETCH(int, shape);
    TableHost host(QRect(50, 200, 300, 200));
    // The arguments go top, bottom, right, left, the order of the letters in "tbrl".
    host.table->setEdgeBeReSized(edges.contains('t'), edges.contains('b'), edges.contains('r'), edges.contains('l'));
    // A move with no button held is what sets the state and the cursor; the drag tests therefore
    // hover before they press.
    host.hover(host.global(at.x(), at.y()));
    QCOMPARE(host.table->currentEdgeState(), state);
    QCOMPARE(int(host.table->cursor().shape()), shape);
}

void TestWidgetsKit::top_drag_moves_top_only_and_signals()
{
    TableHost host(QRect(50, 200, 300, 200));
    QSignalSpy spy(host.table, &ResizableTable::sizeChange);
    const QPoint start = host.global(150, 10);
    host.hover(start);
    host.press(start);
    for (int dy = 10; dy <= 30; dy += 10)
        host.drag(start + QPoint(7, dy)); // sideways motion changes nothing
    // Dragging down 30 moves the top from 200 to 230 and takes 30 off the height, so the bottom
    // stays at 400.
    QCOMPARE(host.table->geometry(), QRect(50, 230, 300, 170));
    QCOMPARE(spy.count(), 3);
    // Back to the press position: the press geometry again.
    host.drag(start);
    QCOMPARE(host.table->geometry(), QRect(50, 200, 300, 200));
    host.drag(start + QPoint(0, -50));
    QCOMPARE(host.table->geometry(), QRect(50, 150, 300, 250));
    host.release(start + QPoint(0, -50));
    // Three moves down, the move back, the move up and the release make six. The press adds none.
    QCOMPARE(spy.count(), 6);
}

void TestWidgetsKit::top_drag_stops_at_minimum_height()
{
    TableHost host(QRect(50, 200, 300, 120));
    const QPoint start = host.global(150, 10);
    host.hover(start);
    host.press(start);
    host.drag(start + QPoint(0, 10));
    host.drag(start + QPoint(0, 20));
    QCOMPARE(host.table->height(), 100);
    host.drag(start + QPoint(0, 50));
    // The height can give up only 120 - 100 = 20, so the top stops at 220 although the mouse went
    // down 50.
    QCOMPARE(host.table->geometry(), QRect(50, 220, 300, 100));
    QCOMPARE(host.table->geometry().bottom() + 1, 320); // bottom where it was at the press
}

void TestWidgetsKit::top_drag_above_parent_stops_at_zero()
{
    TableHost host(QRect(50, 30, 300, 200));
    const QPoint start = host.global(150, 10);
    host.hover(start);
    host.press(start);
    host.drag(start + QPoint(0, -100));
    // An unlimited drag would put the top at 30 - 100 = -70. It stops at 0, and the height grows
    // by the 30 actually moved, keeping the bottom at 230.
    QCOMPARE(host.table->geometry(), QRect(50, 0, 300, 230));
}

void TestWidgetsKit::bottom_drag_stays_inside_parent()
{
    TableHost host(QRect(50, 200, 300, 200));
    host.table->setEdgeBeReSized(false, true, false, false);
    const QPoint start = host.global(150, 195);
    host.hover(start);
    QCOMPARE(host.table->currentEdgeState(), 2);
    host.press(start);
    host.drag(start + QPoint(0, 40));
    QCOMPARE(host.table->geometry(), QRect(50, 200, 300, 240));
    host.drag(start + QPoint(0, 400));
    // Without a limit the height would be 200 + 400 = 600. From a top of 200, only 300 fit into
    // the parent.
    QCOMPARE(host.table->geometry(), QRect(50, 200, 300, 300)); // parent is 500 high
}

void TestWidgetsKit::left_drag_stops_at_zero()
{
    TableHost host(QRect(50, 200, 300, 200));
    host.table->setEdgeBeReSized(false, false, false, true);
    const QPoint start = host.global(5, 100);
    host.hover(start);
    host.press(start);
    host.drag(start + QPoint(-20, 0));
    QCOMPARE(host.table->geometry(), QRect(30, 200, 320, 200));
    host.drag(start + QPoint(-200, 0));
    // The right side stays at 350 throughout: 30 + 320 after the first move, 0 + 350 once the left
    // side has reached the parent's.
    QCOMPARE(host.table->geometry(), QRect(0, 200, 350, 200));
}

void TestWidgetsKit::release_in_edge_zone_signals_without_drag()
{
    TableHost host(QRect(50, 200, 300, 200));
    QSignalSpy spy(host.table, &ResizableTable::sizeChange);
    const QPoint inside = host.global(150, 100);
    host.hover(inside);
    host.press(inside);
    host.release(inside);
    // The middle of the table lies in no zone, so this press and release are silent. The same pair
    // at y 10 signals once, though the geometry does not change.
    QCOMPARE(spy.count(), 0);
    const QPoint edge = host.global(150, 10);
    host.hover(edge);
    host.press(edge);
    host.release(edge);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(host.table->geometry(), QRect(50, 200, 300, 200));
}

void TestWidgetsKit::right_press_records_nothing()
{
    TableHost host(QRect(50, 200, 300, 200));
    const QPoint start = host.global(150, 10);
    host.hover(start);
    host.press(start);
    host.release(start);
    host.press(host.global(150, 30), Qt::RightButton);
    host.press(host.global(150, 35), Qt::MiddleButton);
    // The drag still measures from the left press.
    host.drag(start + QPoint(0, 20));
    // The mouse is now at y 30 in the table's original coordinates, 20 below the left press at y
    // 10. Had the middle press at y 35 been recorded, the distance would be -5 and the top 195
    // instead of 220.
    QCOMPARE(host.table->geometry(), QRect(50, 220, 300, 180));
}

void TestWidgetsKit::repositioning_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QPoint>("expected");
    QTest::addRow("on follows the mouse") << true << QPoint(70, 215);
    QTest::addRow("off stays put") << false << QPoint(50, 200);
}

void TestWidgetsKit::repositioning()
{
    QFETCH(bool, on);
    QFETCH(QPoint, expected);
    TableHost host(QRect(50, 200, 300, 200));
    host.table->setIsRepositioning(on);
    // The middle of the table, clear of the edge zones, so the drag can only move the table or do
    // nothing. The offset (20, 15) takes (50, 200) to (70, 215), with the size unchanged.
    const QPoint start = host.global(150, 100);
    host.hover(start);
    host.press(start);
    host.drag(start + QPoint(20, 15));
    QCOMPARE(host.table->pos(), expected);
    QCOMPARE(host.table->size(), QSize(300, 200));
}

void TestWidgetsKit::file_name_with_suffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("written");
    QTest::addRow("none") << "/tmp/x/devices1"
                          << "csv"
                          << "/tmp/x/devices1.csv";
    QTest::addRow("other") << "/tmp/x/devices1.txt"
                           << "csv"
                           << "/tmp/x/devices1.csv";
    QTest::addRow("upper case") << "/tmp/x/d.CSV"
                                << "csv"
                                << "/tmp/x/d.csv";
    QTest::addRow("trailing dot") << "d."
                                  << "csv"
                                  << "d.csv";
    // The dot in the directory name must not be taken for the start of a suffix: the name here has
    // none, so one is appended and the directory stays as it is.
    QTest::addRow("dotted directory") << "/tmp/run.2/d"
                                      << "csv"
                                      << "/tmp/run.2/d.csv";
    QTest::addRow("already") << "d.csv"
                             << "csv"
                             << "d.csv";
}

void TestWidgetsKit::file_name_with_suffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, suffix);
    QFETCH(QString, written);
    // The leading :: is needed: inside this slot the bare name would find the slot itself, which
    // has the same name as the function under test.
    QCOMPARE(::file_name_with_suffix(typed, suffix), written);
}

void TestWidgetsKit::replace_question_data()
{
    QTest::addColumn<bool>("there");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("replace");
    QTest::addRow("control: nothing there, no question") << false << "" << true;
    QTest::addRow("Return keeps the file") << true << "return" << false;
    QTest::addRow("Escape keeps the file") << true << "escape" << false;
    QTest::addRow("Yes replaces it") << true << "yes" << true;
}

// The question before a page writes over a file the save dialog never
// asked about: it names the file, and its default answer keeps it.
void TestWidgetsKit::replace_question()
{
    QFETCH(bool, there);
    QFETCH(QString, answer);
    QFETCH(bool, replace);
    QTemporaryDir dir;
    QString const path = dir.filePath(QStringLiteral("chart.pdf"));
    if (there) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QWidget opener;
    opener.show();
    QString text;
    int asked = 0;
    // The question blocks in an event loop of its own until it is answered, so the answer has to
    // come from a timer running inside that loop. Until the box is up there is no active modal
    // widget and the tick does nothing.
    QTimer look;
    look.setInterval(10);
    connect(&look, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        // Stopped before answering, so later ticks cannot answer or count the same box again.
        look.stop();
        ++asked;
        text = box->text();
        if (answer == QLatin1String("yes"))
            box->button(QMessageBox::Yes)->click();
        else if (answer == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::keyClick(box, Qt::Key_Return);
    });
    look.start();
    QCOMPARE(may_replace_file(&opener, path), replace);
    look.stop();
    QCOMPARE(asked, there ? 1 : 0);
    if (there)
        QVERIFY2(text.contains(QLatin1String("chart.pdf")), qPrintable(text));
    // Only the question is tested: the file is neither removed on Yes nor created when it was not
    // there.
    QCOMPARE(QFileInfo::exists(path), there);
}

// The generated main() creates the application object before the test object, which the widgets
// need. The moc file has to be included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TestWidgetsKit)
#include "tst_widgets_kit.moc"
