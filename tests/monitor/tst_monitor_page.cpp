// The multi-device monitor's curve table: rows added, moved and deleted
// with their graphs and recording map, the batch-add dialog, what the page
// and the dialog show on a laptop's screen, and the screenshots.
//
// Devices of this program are 127.0.21.x. Most functions give the registry
// actuator threads that never run and fill their sample buffers directly;
// "screenshots" drives four simulated actuators (127.0.21.101-104, discovery
// 127.0.21.250).
#include "control_timer.h"
#include "framed_desktop.h"
#include "lateness_probe.h"
#include "monitor_fixture.h"
#include "thread_cpu.h"


#include <algorithm>
#include <vector>

class TestMonitorPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_shell_resources(); }

    void add_without_devices();
    void add_delete_alignment();
    void move_between_devices();
    void same_quantity_twice();
    void map_key_order();
    void search_drops_device();
    void check_columns();
    void colour_cancel();
    void language_switch();
    void row_colours_stand_apart();
    void batch_dialog_toggles();
    void batch_add_rows();
    void batch_add_missing_device();
    void batch_add_holds_the_window_briefly();
    void batch_rows_made_before_what_reads_them_data();
    void batch_rows_made_before_what_reads_them();
    void recording_asked_during_batch_add_starts_at_the_click();
    void batch_cancel_clears_errors();
    void fits_a_laptop_screen();
    void device_shows_the_whole_address_data();
    void device_shows_the_whole_address();
    void names_and_quantities_show_whole_data();
    void names_and_quantities_show_whole();
    void batch_dialog_shows_every_caption_data();
    void batch_dialog_shows_every_caption();
    void batch_dialog_fits_the_screen_with_its_frame_data();
    void batch_dialog_fits_the_screen_with_its_frame();
    void batch_dialog_on_a_desktop();
    void screenshots();
};

void TestMonitorPage::add_without_devices()
{
    MonitorBench bench;
    Monitor& page = bench.open();
    ui_of(page).toolButton_add->click();
    QCOMPARE(table(page)->rowCount(), 1);
    QCOMPARE(page.device_combo(0)->count(), 0);
    QCOMPARE(cell(page, 0, page.name_column), QStringLiteral("位置"));
    QCOMPARE(cell(page, 0, page.scale_column), QStringLiteral("1"));
    QCOMPARE(cell(page, 0, page.offset_column), QStringLiteral("0"));
    QVERIFY(page.time_box(0)->isChecked());
    QVERIFY(page.freq_box(0)->isChecked());
    QCOMPARE(page.point_combo(0)->count(), 9);
    QCOMPARE(page.line_combo(0)->count(), 5);
    QCOMPARE(map_text(page), QStringLiteral("=:1000000000"));
    check_aligned(page);
    QColor const c = table(page)->item(0, page.colour_column)->background().color();
    QVERIFY(c.red() + c.green() + c.blue() > 452);
}

void TestMonitorPage::fits_a_laptop_screen()
{
    // Undocked, or docked on a 1366 x 768 screen, the page gets about 560
    // to 700 pixels of height: the bar, the plots and the table all stay
    // usable, with the spectrum shown or not.
    MonitorBench bench;
    bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    for (int i = 0; i < 8; ++i)
        page.add_(QStringLiteral("127.0.21.10"), i % 3);
    auto* body = page.findChild<QWidget*>(QStringLiteral("verticalWidget"));
    QVERIFY(body != nullptr && body->layout() != nullptr);
    QVERIFY2(body->layout()->minimumSize().height() <= 560,
             qPrintable(QString::number(body->layout()->minimumSize().height())));
    for (bool spectrum : {false, true}) {
        if (ui_of(page)->enable_freq_view->isChecked() != spectrum)
            ui_of(page)->enable_freq_view->click();
        for (int height : {560, 700}) {
            page.resize(1200, height);
            QTRY_COMPARE(body->height(), height);
            QVERIFY(ui_of(page)->time_custom_plot->height() >= 120);
            QVERIFY(ui_of(page)->tableWidget->height() >= 100);
            QVERIFY(ui_of(page)->tableWidget->geometry().bottom() < height);
            if (spectrum)
                QVERIFY(ui_of(page)->frequency_custom_plot->height() >= 100);
        }
    }
}

void TestMonitorPage::device_shows_the_whole_address_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("width");
    for (bool english : {false, true}) {
        // Docked on a 1366 x 768 laptop, and on a 1920 x 1080 screen.
        for (int width : {1166, 1720})
            QTest::addRow("%s %d", english ? "english" : "chinese", width) << english << width;
    }
}

void TestMonitorPage::device_shows_the_whole_address()
{
    // Every actuator from .101 to .105 read "192.168.137.10" in a combo cut
    // short; the widest address must show whole.
    QFETCH(bool, english);
    QFETCH(int, width);
    Language const language(english);
    QVERIFY(language.ok());
    MonitorBench bench;
    bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.resize(width, 700);
    page.add_(QStringLiteral("127.0.21.10"), 0);
    QTest::qWait(50); // the table lays out its new row over a few rounds of the event loop
    QComboBox* combo = page.device_combo(0);
    QVERIFY(combo != nullptr);
    // The same combo with the widest address as its only item (a text to
    // measure; nothing is sent to it).
    QComboBox widest;
    widest.setStyleSheet(combo->styleSheet());
    widest.setFont(combo->font());
    widest.addItem(QStringLiteral("255.255.255.255"));
    widest.ensurePolished();
    QVERIFY2(combo->width() >= widest.sizeHint().width(),
             qPrintable(QStringLiteral("%1 < %2").arg(combo->width()).arg(widest.sizeHint().width())));
    QVERIFY(table(page)->columnWidth(page.device_column) >= widest.sizeHint().width());
}

void TestMonitorPage::names_and_quantities_show_whole_data()
{
    device_shows_the_whole_address_data();
}

void TestMonitorPage::names_and_quantities_show_whole()
{
    // "101posi…" and "positio" in English on a laptop: every row's name and
    // quantity must show whole, for any quantity of a three-digit device.
    QFETCH(bool, english);
    QFETCH(int, width);
    Language const language(english);
    QVERIFY(language.ok());
    MonitorBench bench;
    bench.add_device(QStringLiteral("127.0.21.255"));
    Monitor& page = bench.open();
    page.resize(width, 700);
    for (int q = 0; q < Monitor::quantity_count; ++q)
        page.add_(QStringLiteral("127.0.21.255"), q);
    QTableWidget* t = table(page);
    int const margin = 2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1);
    auto cut = [&]() -> QString {
        for (int r = 0; r < t->rowCount(); ++r) {
            QTableWidgetItem* name = t->item(r, page.name_column);
            int const needed = t->fontMetrics().horizontalAdvance(name->text()) + margin;
            if (t->columnWidth(page.name_column) < needed)
                return QStringLiteral("name %1: %2 < %3")
                    .arg(name->text())
                    .arg(t->columnWidth(page.name_column))
                    .arg(needed);
            QComboBox* quantity = qobject_cast<QComboBox*>(t->cellWidget(r, page.quantity_column));
            QStyleOptionComboBox option;
            option.initFrom(quantity);
            option.currentText = quantity->currentText();
            QRect const field = quantity->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                  QStyle::SC_ComboBoxEditField, quantity);
            int const text = quantity->fontMetrics().horizontalAdvance(quantity->currentText());
            if (field.width() < text)
                return QStringLiteral("quantity %1: %2 < %3").arg(quantity->currentText()).arg(field.width()).arg(text);
        }
        return QString();
    };
    QString fault;
    QTRY_VERIFY2((fault = cut()).isEmpty(), qPrintable(fault));
}

void TestMonitorPage::batch_dialog_shows_every_caption_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QSize>("screen"); // the area the desktop leaves to windows
    for (bool english : {false, true}) {
        for (QSize screen : {QSize(1366, 728), QSize(1920, 1040)})
            QTest::addRow("%s %dx%d", english ? "english" : "chinese", screen.width(), screen.height())
                << english << screen;
    }
}

void TestMonitorPage::batch_dialog_shows_every_caption()
{
    // The dialog had a fixed 858 x 338 and cut "MOS temp" and "error code".
    QFETCH(bool, english);
    QFETCH(QSize, screen);
    Language const language(english);
    QVERIFY(language.ok());
    DialogBatchAdd d;
    d.retranslateUi();
    for (int i = 1; i <= 4; ++i)
        d.add(QStringLiteral("192.168.137.%1").arg(100 + i));
    d.fit_to(QRect(QPoint(0, 0), screen));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTableWidget* t = ui_of(d).tableWidget;
    QHeaderView* header = t->horizontalHeader();
    auto cut = [&]() -> QString {
        if (d.width() > screen.width() || d.height() > screen.height())
            return QStringLiteral("dialog %1x%2 beyond the screen").arg(d.width()).arg(d.height());
        for (int c = 0; c < t->columnCount(); ++c) {
            QString const caption = t->horizontalHeaderItem(c)->text();
            if (header->sectionSize(c) < header->sectionSizeHint(c))
                return QStringLiteral("%1: %2 < %3")
                    .arg(caption)
                    .arg(header->sectionSize(c))
                    .arg(header->sectionSizeHint(c));
            // Whole in the view, without scrolling.
            if (header->sectionViewportPosition(c) < 0
                || header->sectionViewportPosition(c) + header->sectionSize(c) > t->viewport()->width())
                return caption + QStringLiteral(" out of view");
        }
        return QString();
    };
    QString fault;
    QTRY_VERIFY2((fault = cut()).isEmpty(), qPrintable(fault));
    d.close();
}

void TestMonitorPage::add_delete_alignment()
{
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    bench.add_device(QStringLiteral("127.0.21.9"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 0);
    page.add_(QStringLiteral("127.0.21.9"), 1);
    page.add_(QStringLiteral("127.0.21.10"), 11);
    page.add_(QStringLiteral("127.0.21.77"), 2); // not listed: first device
    page.add_(QStringLiteral("127.0.21.9"), 14); // no such quantity: 位置
    QStringList names;
    for (int r = 0; r < 5; ++r)
        names << cell(page, r, page.name_column);
    QCOMPARE(names, (QStringList{"10位置", "9速度", "10执行位置", "9电流", "9位置"}));
    QCOMPARE(page.device_combo(0)->itemText(0), QStringLiteral("127.0.21.9")); // registry order
    check_aligned(page);
    QCOMPARE(map_text(page), QStringLiteral("10=127.0.21.10:1000001000 9=127.0.21.9:1110000000"));

    page.refresh();
    QVERIFY(a->control_data.foc_target_position_flag.load());
    // Cells of rows 3, 0 and 1 picked in that order: each row once, from the bottom.
    select_rows(page, {3, 0, 1, 3});
    page.delete_slot();
    QCOMPARE(table(page)->rowCount(), 2);
    QCOMPARE(cell(page, 0, page.name_column), QStringLiteral("10执行位置"));
    QCOMPARE(cell(page, 1, page.name_column), QStringLiteral("9位置"));
    check_aligned(page);
    QVERIFY(!a->control_data.position_flag.load());
    QVERIFY(a->control_data.foc_target_position_flag.load());
    QCOMPARE(map_text(page), QStringLiteral("10=127.0.21.10:0000001000 9=127.0.21.9:1000000000"));

    select_rows(page, {});
    page.delete_slot(); // nothing selected
    QCOMPARE(table(page)->rowCount(), 2);
    select_rows(page, {0, 1});
    page.delete_slot();
    QCOMPARE(table(page)->rowCount(), 0);
    check_aligned(page);
    QCOMPARE(map_text(page), QString());
    QVERIFY(!a->control_data.foc_target_position_flag.load());
}

void TestMonitorPage::move_between_devices()
{
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.3"));
    ActuatorThread* b = bench.add_device(QStringLiteral("127.0.21.4"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.3"), 1);
    page.refresh();
    QVERIFY(a->control_data.velocity_flag.load());
    page.device_combo(0)->setCurrentIndex(1);
    QCOMPARE(cell(page, 0, page.name_column), QStringLiteral("4速度"));
    QVERIFY(!a->control_data.velocity_flag.load());
    QCOMPARE(map_text(page), QStringLiteral("4=127.0.21.4:0100000000"));
    page.refresh();
    QVERIFY(b->control_data.velocity_flag.load());
    page.quantity_combo(0)->setCurrentIndex(12);
    QVERIFY(!b->control_data.velocity_flag.load());
    QCOMPARE(map_text(page), QStringLiteral("4=127.0.21.4:0000000100"));
    // A set-value quantity has no flag of its own.
    page.quantity_combo(0)->setCurrentIndex(7);
    QCOMPARE(map_text(page), QStringLiteral("4=127.0.21.4:0000000000")); // the row still shows the device
    page.refresh();
    QVERIFY(!b->control_data.foc_target_velocity_flag.load());
    check_aligned(page);
}

void TestMonitorPage::same_quantity_twice()
{
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.3"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.3"), 2);
    page.add_(QStringLiteral("127.0.21.3"), 2);
    page.refresh();
    select_rows(page, {1});
    page.delete_slot();
    QVERIFY(!a->control_data.current_flag.load());
    QCOMPARE(map_text(page), QString());
    page.refresh(); // the other row still shows it
    QVERIFY(a->control_data.current_flag.load());
    QCOMPARE(map_text(page), QStringLiteral("3=:0010000000"));
}

void TestMonitorPage::map_key_order()
{
    MonitorBench bench;
    bench.add_device(QStringLiteral("127.0.21.9"));
    bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.9"), 0);
    page.add_(QStringLiteral("127.0.21.10"), 0);
    QStringList keys;
    for (auto const& e : page.save_map)
        keys << e.first;
    QCOMPARE(keys, (QStringList{"10", "9"}));
}

void TestMonitorPage::search_drops_device()
{
    MonitorBench bench;
    bench.add_device(QStringLiteral("127.0.21.5"));
    bench.add_device(QStringLiteral("127.0.21.6"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.6"), 3);
    page.add_(QStringLiteral("127.0.21.5"), 3);
    bench.registry.clear_dev_item();
    bench.add_device(QStringLiteral("127.0.21.5"));
    bench.add_device(QStringLiteral("127.0.21.7"));
    page.update_ip_slot();
    QCOMPARE(page.device_combo(0)->currentIndex(), -1);
    QCOMPARE(page.device_combo(0)->count(), 2);
    QCOMPARE(cell(page, 0, page.name_column), QStringLiteral("力矩"));
    QCOMPARE(page.device_combo(1)->currentText(), QStringLiteral("127.0.21.5"));
    QCOMPARE(cell(page, 1, page.name_column), QStringLiteral("5力矩"));
    check_aligned(page);
    // The rebuilt combo is wired: choosing a device renames the row.
    page.device_combo(0)->setCurrentIndex(1);
    QCOMPARE(cell(page, 0, page.name_column), QStringLiteral("7力矩"));
}

void TestMonitorPage::check_columns()
{
    MonitorBench bench;
    Monitor& page = bench.open();
    page.add_();
    page.add_();
    QHeaderView* header = table(page)->horizontalHeader();
    page.time_box(0)->setChecked(false);
    emit header->sectionDoubleClicked(page.time_column);
    QVERIFY(page.time_box(0)->isChecked() && page.time_box(1)->isChecked());
    emit header->sectionDoubleClicked(page.time_column);
    QVERIFY(!page.time_box(0)->isChecked() && !page.time_box(1)->isChecked());
    emit header->sectionDoubleClicked(page.freq_column);
    QVERIFY(!page.freq_box(0)->isChecked() && !page.freq_box(1)->isChecked());
    emit header->sectionDoubleClicked(page.name_column); // nothing
    QVERIFY(!page.freq_box(0)->isChecked());
    emit table(page)->cellClicked(1, page.freq_column);
    QVERIFY(!page.freq_box(0)->isChecked() && page.freq_box(1)->isChecked());
    emit table(page)->cellClicked(1, page.scale_column);
    QVERIFY(page.freq_box(1)->isChecked());

    MonitorBench empty;
    Monitor& none = empty.open();
    emit table(none)->horizontalHeader()->sectionDoubleClicked(none.time_column); // no rows: no crash
}

void TestMonitorPage::colour_cancel()
{
    Seams seams;
    MonitorBench bench;
    Monitor& page = bench.open();
    page.add_();
    page.add_();
    seams.pick = QColor(12, 34, 56);
    seams.colour_accept = false;
    emit table(page)->cellClicked(1, page.colour_column);
    QCOMPARE(table(page)->item(1, page.colour_column)->background().color(), QColor(12, 34, 56));
    QCOMPARE(ui_of(page).time_custom_plot->graph(1)->pen().color(), QColor(12, 34, 56));
    check_aligned(page);
}

void TestMonitorPage::language_switch()
{
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.10"), 13);
    page.add_(QStringLiteral("127.0.21.10"), 4);
    page.point_combo(0)->setCurrentIndex(2);
    page.line_combo(1)->setCurrentIndex(4);
    page.refresh();
    QString const map_before = map_text(page);
    auto translator = english();
    QVERIFY(translator != nullptr);
    page.redraw_ui_slots();
    QStringList items;
    for (int i = 0; i < page.quantity_combo(0)->count(); ++i)
        items << page.quantity_combo(0)->itemText(i);
    QCOMPARE(items, (QStringList{"position", "velocity", "current", "torque", "MOS temp", "coil temp", "set pos",
                                 "set vel", "set cur", "set tor", "set PD pos", "exec pos", "exec vel", "exec cur"}));
    QCOMPARE(page.quantity_combo(0)->currentIndex(), 13);
    QCOMPARE(cell(page, 0, page.name_column), QStringLiteral("10exec cur"));
    QCOMPARE(cell(page, 1, page.name_column), QStringLiteral("10MOS temp"));
    QCOMPARE(page.point_combo(0)->currentText(), QStringLiteral("cross"));
    QCOMPARE(int(ui_of(page).time_custom_plot->graph(0)->scatterStyle().shape()), int(QCPScatterStyle::ssPlus));
    QCOMPARE(int(ui_of(page).time_custom_plot->graph(1)->lineStyle()), int(QCPGraph::lsImpulse));
    // The styles still resolve from the English texts.
    page.line_combo(1)->setCurrentIndex(1);
    QCOMPARE(int(ui_of(page).time_custom_plot->graph(1)->lineStyle()), int(QCPGraph::lsStepLeft));
    QCOMPARE(map_text(page), map_before);
    QVERIFY(a->control_data.foc_target_current_flag.load());
    QVERIFY(a->control_data.mos_temperature_flag.load());
    QCOMPARE(ui_of(page).toolButton_add->text(), QStringLiteral("Add"));
    QCOMPARE(table(page)->horizontalHeaderItem(page.value_column)->text(), QStringLiteral("Value (live)"));
    QCOMPARE(ui_of(page).time_custom_plot->xAxis->label(), QStringLiteral("Time domain"));
    check_aligned(page);
    qApp->removeTranslator(translator.get());
}

// Random colours, each at a visible distance from those already shown:
// eight rows (added again and again) never hold two of nearly one colour.
void TestMonitorPage::row_colours_stand_apart()
{
    for (int round = 0; round < 10; ++round) {
        MonitorBench bench;
        bench.add_device(QStringLiteral("127.0.21.10"));
        Monitor& page = bench.open();
        QVector<QColor> colours;
        for (int r = 0; r < 8; ++r) {
            page.add_(QStringLiteral("127.0.21.10"), r % 3);
            colours << table(page)->item(r, page.colour_column)->background().color();
        }
        for (int i = 0; i < colours.size(); ++i) {
            for (int j = i + 1; j < colours.size(); ++j) {
                int const dr = colours[i].red() - colours[j].red();
                int const dg = colours[i].green() - colours[j].green();
                int const db = colours[i].blue() - colours[j].blue();
                double const distance = std::sqrt(double(dr * dr + dg * dg + db * db));
                QVERIFY2(distance >= 70.0, qPrintable(QStringLiteral("rows %1 and %2: %3 and %4, %5 apart")
                                                          .arg(i + 1)
                                                          .arg(j + 1)
                                                          .arg(colours[i].name(), colours[j].name())
                                                          .arg(distance)));
            }
        }
    }
}

void TestMonitorPage::batch_dialog_toggles()
{
    DialogBatchAdd dialog;
    dialog.add(QStringLiteral("127.0.21.1"));
    dialog.add(QStringLiteral("127.0.21.2"));
    QTableWidget* t = ui_of(dialog).tableWidget;
    QCOMPARE(t->columnCount(), 11);
    QCOMPARE(t->item(1, 0)->text(), QStringLiteral("127.0.21.2"));
    QVERIFY(!(t->item(1, 0)->flags() & Qt::ItemIsEditable));
    emit t->cellClicked(0, 10);
    QVERIFY(dialog.box(0, 10)->isChecked());
    emit t->cellClicked(0, 0); // ip column: nothing
    emit t->cellDoubleClicked(1, 0);
    for (int c = 1; c <= 10; ++c)
        QVERIFY(dialog.box(1, c)->isChecked());
    dialog.box(1, 3)->setChecked(false);
    emit t->cellDoubleClicked(1, 0); // 位置 checked: all off
    for (int c = 1; c <= 10; ++c)
        QVERIFY(!dialog.box(1, c)->isChecked());
    emit t->horizontalHeader()->sectionDoubleClicked(10); // row 0 checked: column off
    QVERIFY(!dialog.box(0, 10)->isChecked() && !dialog.box(1, 10)->isChecked());
    emit t->horizontalHeader()->sectionDoubleClicked(10);
    QVERIFY(dialog.box(0, 10)->isChecked() && dialog.box(1, 10)->isChecked());
    emit t->horizontalHeader()->sectionDoubleClicked(7);
    QVERIFY(dialog.box(0, 7)->isChecked() && dialog.box(1, 7)->isChecked());
    emit ui_of(dialog).buttonBox->accepted();
    QVector<save_mark> marks = dialog.get_mark();
    QCOMPARE(marks.size(), 2);
    QCOMPARE(marks.at(0).ip, QStringLiteral("127.0.21.1"));
    QVERIFY(marks.at(0).error_code && marks.at(0).foc_target_position && !marks.at(0).position
            && !marks.at(0).foc_target_velocity);
    dialog.clear();
    QCOMPARE(t->rowCount(), 0);
    QVERIFY(dialog.get_mark().isEmpty());
}

void TestMonitorPage::batch_add_rows()
{
    Seams seams;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    ActuatorThread* b = bench.add_device(QStringLiteral("127.0.21.11"));
    Monitor& page = bench.open();
    page.add_(QStringLiteral("127.0.21.11"), 0);
    seams.batch = [](DialogBatchAdd& d) {
        QCOMPARE(ui_of(d).tableWidget->rowCount(), 2);
        emit ui_of(d).tableWidget->cellDoubleClicked(0, 0); // all ten of .10
        emit ui_of(d).tableWidget->cellClicked(1, 10);      // only the errors of .11
        emit ui_of(d).buttonBox->accepted();
    };
    ui_of(page).toolButton_batch_add->click();
    // The rows come a few per turn of the event loop.
    QTRY_VERIFY(!page.rows_to_make_left());
    QStringList names;
    for (int r = 0; r < table(page)->rowCount(); ++r)
        names << cell(page, r, page.name_column);
    QCOMPARE(names, (QStringList{"11位置", "10位置", "10速度", "10电流", "10力矩", "10mos温度", "10绕组温度",
                                 "10执行位置", "10执行速度", "10执行电流"}));
    QCOMPARE(map_text(page), QStringLiteral("10=127.0.21.10:1111111111 11=127.0.21.11:1000000001"));
    QVERIFY(a->control_data.error_code_flag.load());
    QVERIFY(b->control_data.error_code_flag.load());
    check_aligned(page);
    // Again: the same rows once more.
    ui_of(page).toolButton_batch_add->click();
    QTRY_COMPARE(table(page)->rowCount(), 19);
    check_aligned(page);
}

void TestMonitorPage::batch_add_missing_device()
{
    Seams seams;
    MonitorBench bench;
    bench.add_device(QStringLiteral("127.0.21.10"));
    bench.add_device(QStringLiteral("127.0.21.12"), false); // no thread yet
    Monitor& page = bench.open();
    seams.batch = [](DialogBatchAdd& d) {
        emit ui_of(d).tableWidget->cellClicked(0, 8);
        emit ui_of(d).tableWidget->cellClicked(1, 1);
        emit ui_of(d).buttonBox->accepted();
    };
    page.batch_add();
    QTRY_COMPARE(table(page)->rowCount(), 1);
    QCOMPARE(page.quantity_combo(0)->currentIndex(), 12);
    QCOMPARE(cell(page, 0, page.name_column), QStringLiteral("10执行速度"));
    QCOMPARE(bench.toasts(), QStringList{QStringLiteral("127.0.21.12|不存在")});
    QCOMPARE(map_text(page), QStringLiteral("10=127.0.21.10:0000000100"));
}

// Forty-two curves by the batch add (a robot's three measured quantities of
// fourteen joints): a row is a dozen widgets, and made all at once on OK
// they held the GUI thread for most of a second. Judged by the GUI thread's
// processor time between two turns of a 5 ms timer (the work that held it),
// which a busy machine stretches far less than the timer's lateness, against
// controls of the same run measured the same way: the most over a quiet
// stretch as long, the time one row takes to make and the time the page
// takes to paint with its rows (rows are made a slice of 20 ms at a time,
// each slice at least one row, and the table repaints between slices). The
// lateness is reported alongside.
void TestMonitorPage::batch_add_holds_the_window_briefly()
{
    Seams seams;
    MonitorBench bench;
    for (int i = 1; i <= 34; ++i)
        bench.add_device(QStringLiteral("127.0.21.%1").arg(i));
    Monitor& page = bench.open();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Judged from the OK on: the dialog filled with the 34 devices before it
    // shows is not what the rows cost.
    LatenessProbe* measuring = nullptr;
    seams.batch = [&measuring](DialogBatchAdd& d) {
        for (int row = 0; row < 14; ++row)
            for (int column : {1, 2, 3})
                emit ui_of(d).tableWidget->cellClicked(row, column);
        if (measuring != nullptr)
            measuring->reset();
        emit ui_of(d).buttonBox->accepted();
    };

    // A busy machine may hold the GUI thread up in any one round, so the
    // best of three rounds is judged; made at once, every round is late by
    // the whole of the 42 rows.
    QString best;
    for (int round = 0; round < 3; ++round) {
        table(page)->selectAll();
        page.delete_slot();
        QCOMPARE(table(page)->rowCount(), 0);
        clockid_t const cpu = this_thread_cpu_clock();
        // One row's cost, three times over (the rows deleted again).
        std::vector<double> row_ms;
        for (int i = 0; i < 3; ++i) {
            qint64 const before = cpu_ns(cpu);
            page.add_(QStringLiteral("127.0.21.1"), 0);
            row_ms.push_back(double(cpu_ns(cpu) - before) / 1e6);
            QCoreApplication::processEvents();
        }
        table(page)->selectAll();
        page.delete_slot();
        std::sort(row_ms.begin(), row_ms.end());
        double const one_row_ms = row_ms[1];

        LatenessProbe probe;
        measuring = &probe;
        QElapsedTimer took;
        took.start();
        ui_of(page).toolButton_batch_add->click();
        measuring = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(!page.rows_to_make_left(), 60000);
        QVERIFY(wait_past(50)); // the last slice's paint
        double const adding_ms = double(took.elapsed());
        double const worst = probe.worst_cpu_ms();
        double const late = probe.take_worst_ms();
        QCOMPARE(table(page)->rowCount(), 42);

        QVERIFY(wait_past(int(std::max(200.0, adding_ms))));
        double const quiet = probe.worst_cpu_ms();
        probe.reset();
        // The page painted whole with its rows, three times over: a slower
        // build paints the table between slices for longer.
        std::vector<double> paint_ms;
        for (int i = 0; i < 3; ++i) {
            qint64 const before = cpu_ns(cpu);
            page.repaint();
            paint_ms.push_back(double(cpu_ns(cpu) - before) / 1e6);
        }
        std::sort(paint_ms.begin(), paint_ms.end());
        double const allowed = quiet + 2.0 * 20.0 + 6.0 * one_row_ms + 2.0 * paint_ms[1];
        qDebug() << "batch add of 42 rows:" << adding_ms << "ms, GUI thread late by" << late
                 << "ms at worst, held by at most" << worst << "ms of processor time between two turns; quiet" << quiet
                 << "ms; one row" << one_row_ms << "ms; the page painted" << paint_ms[1] << "ms; allowed" << allowed
                 << "ms";
        if (worst < allowed)
            return;
        best = QStringLiteral("held by %1 ms of processor time, allowed %2 ms (late by %3 ms)")
                   .arg(worst)
                   .arg(allowed)
                   .arg(late);
    }
    QFAIL(qPrintable(best));
}

namespace {

// Eight actuators, 127.0.21.1 to .8, for the batch add to tick all four
// quantities of; the page opened with one row of the user's own (.1's
// position), which is also the recording's reference.
struct EightActuators
{
    MonitorBench bench;
    Monitor* page = nullptr;
    EightActuators()
    {
        for (int i = 1; i <= 8; ++i)
            bench.add_device(QStringLiteral("127.0.21.%1").arg(i));
        page = &bench.open();
        page->add_(QStringLiteral("127.0.21.1"), 1);
    }
    // One sample stamped now in each of their four buffers.
    void feed(float value, qint64 t)
    {
        for (int i = 1; i <= 8; ++i) {
            CD& data = bench.thread(QStringLiteral("127.0.21.%1").arg(i))->control_data;
            for (CD::chart_data_t* buffer : {&data.position, &data.velocity, &data.current, &data.torque})
                data.add_timedata_rt(value, t, *buffer);
        }
    }
    static void tick_all(DialogBatchAdd& d)
    {
        for (int row = 0; row < 8; ++row)
            for (int column : {1, 2, 3, 4})
                emit ui_of(d).tableWidget->cellClicked(row, column);
    }
};

} // namespace

// Whatever reads or changes the rows after a batch add finds them all, as
// it did when they were made at once on OK: the recording (which starts
// once they are made), the delete, the add button and another batch add.
void TestMonitorPage::batch_rows_made_before_what_reads_them_data()
{
    QTest::addColumn<QString>("next");
    QTest::addRow("recording") << "record";
    QTest::addRow("delete") << "delete";
    QTest::addRow("add") << "add";
    QTest::addRow("batch add") << "batch";
}

void TestMonitorPage::batch_rows_made_before_what_reads_them()
{
    QFETCH(QString, next);
    Seams seams;
    WorkDir work;
    {
        // The user's own row comes before the batch add's, to delete.
        EightActuators eight;
        Monitor& page = *eight.page;
        eight.feed(1.0f, eight.bench.clock.nsecsElapsed());
        bool first = true;
        seams.batch = [&first](DialogBatchAdd& d) {
            if (first)
                EightActuators::tick_all(d);
            first = false;
            emit ui_of(d).buttonBox->accepted();
        };
        seams.chosen = work.dir.filePath(QStringLiteral("rows.csv"));
        ui_of(page).toolButton_batch_add->click(); // no turn of the event loop after it
        if (next == QLatin1String("record")) {
            // The recording starts once the rows are made, and the rows
            // stay as they are meanwhile, as they do while it records.
            ui_of(page).toolButton_save->click();
            QVERIFY(page.rows_to_make_left());
            QVERIFY(!ui_of(page).toolButton_add->isEnabled());
            QVERIFY(!ui_of(page).toolButton_delete->isEnabled());
            QVERIFY(!ui_of(page).toolButton_batch_add->isEnabled());
            QTRY_VERIFY(page.is_recording());
            QCOMPARE(table(page)->rowCount(), 33);
            ui_of(page).toolButton_save->click();
            QTRY_VERIFY(!page.is_recording());
            QTRY_VERIFY(ui_of(page).toolButton_add->isEnabled());
        } else if (next == QLatin1String("delete")) {
            table(page)->selectRow(0);
            page.delete_slot();
            QCOMPARE(table(page)->rowCount(), 32);
            QCOMPARE(cell(page, 0, page.name_column), QStringLiteral("1位置"));
        } else if (next == QLatin1String("add")) {
            ui_of(page).toolButton_add->click();
            QCOMPARE(table(page)->rowCount(), 34);
            QCOMPARE(cell(page, 33, page.name_column), QStringLiteral("1位置"));
        } else {
            ui_of(page).toolButton_batch_add->click();
            QCOMPARE(table(page)->rowCount(), 33);
        }
        check_aligned(page);
        QVERIFY(!page.rows_to_make_left());
    }
}

// A recording asked for while the batch add's rows are still being made
// holds the samples from the click on, however long the rows take: a busy
// machine made them for seconds, and those seconds were missing from the
// file. Judged against the samples fed here: one row per sample of the
// reference buffer stamped from the click to the stop.
void TestMonitorPage::recording_asked_during_batch_add_starts_at_the_click()
{
    Seams seams;
    WorkDir work;
    EightActuators eight;
    MonitorBench& bench = eight.bench;
    Monitor& page = *eight.page;
    std::vector<qint64> fed;
    auto feed = [&] {
        qint64 const t = bench.clock.nsecsElapsed();
        fed.push_back(t);
        eight.feed(float(fed.size()), t);
    };
    // Samples 2 ms apart, without a turn of the event loop between them.
    auto feed_for = [&](int ms) {
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < ms) {
            feed();
            QThread::msleep(2);
        }
    };
    feed_for(20);
    seams.batch = [](DialogBatchAdd& d) {
        EightActuators::tick_all(d);
        emit ui_of(d).buttonBox->accepted();
    };
    seams.chosen = work.dir.filePath(QStringLiteral("from_the_click.csv"));
    ui_of(page).toolButton_batch_add->click(); // no turn of the event loop after it
    QVERIFY(page.rows_to_make_left());
    qint64 const asked = bench.clock.nsecsElapsed();
    ui_of(page).toolButton_save->click();
    // The rows are made in later turns of the event loop, as late as a
    // busy machine makes them; the samples come meanwhile.
    feed_for(100);
    QVERIFY(!page.is_recording());
    QElapsedTimer running;
    running.start();
    while (!page.is_recording() || running.elapsed() < 300) {
        feed();
        QTest::qWait(2);
        QVERIFY2(running.elapsed() < 10000, "the recording did not start");
    }
    qint64 const stop = bench.clock.nsecsElapsed();
    ui_of(page).toolButton_save->click();
    feed(); // stamped after the stop: the recording's rows end before it
    QTRY_VERIFY_WITH_TIMEOUT(!page.is_recording(), 10000);

    qint64 const due = std::count_if(fed.begin(), fed.end(), [&](qint64 t) { return t >= asked && t <= stop; });
    QFile file(seams.chosen);
    QVERIFY(file.open(QIODevice::ReadOnly));
    qint64 rows = -1; // its head
    while (!file.readLine().isEmpty())
        ++rows;
    QVERIFY2(
        rows >= due && rows <= due + 1,
        qPrintable(QStringLiteral("%1 rows for the %2 samples fed from the click to the stop").arg(rows).arg(due)));
}

void TestMonitorPage::batch_cancel_clears_errors()
{
    Seams seams;
    MonitorBench bench;
    ActuatorThread* a = bench.add_device(QStringLiteral("127.0.21.10"));
    Monitor& page = bench.open();
    seams.batch = [](DialogBatchAdd& d) {
        emit ui_of(d).tableWidget->cellClicked(0, 10);
        emit ui_of(d).buttonBox->accepted();
    };
    page.batch_add();
    QCOMPARE(table(page)->rowCount(), 0);
    QCOMPARE(map_text(page), QStringLiteral("10=127.0.21.10:0000000001"));
    QVERIFY(a->control_data.error_code_flag.load());
    seams.batch = nullptr; // cancel
    page.batch_add();
    QCOMPARE(map_text(page), QString());
    QVERIFY(a->control_data.error_code_flag.load()); // the device keeps polling
}

void TestMonitorPage::batch_dialog_fits_the_screen_with_its_frame_data()
{
    QTest::addColumn<QSize>("desktop"); // empty: the test's own offscreen screen
    QTest::addColumn<bool>("english");
    for (bool english : {false, true}) {
        char const* language = english ? "english" : "chinese";
        QTest::addRow("offscreen %s", language) << QSize() << english;
        for (QSize size : {QSize(1366, 768), QSize(1920, 1080)})
            QTest::addRow("desktop %dx%d %s", size.width(), size.height(), language) << size << english;
    }
}

void TestMonitorPage::batch_dialog_fits_the_screen_with_its_frame()
{
    // With a robot's worth of actuators the table wants more height than the
    // screen has: the dialog, its window frame included, stays on the
    // screen's available area, OK and Cancel with it. A desktop is an X
    // server of that size with a window manager that frames the windows.
    QFETCH(QSize, desktop);
    QFETCH(bool, english);
    if (!desktop.isValid()) {
        qputenv("ORX_DESKTOP_ENGLISH", english ? "1" : "0");
        batch_dialog_on_a_desktop();
        return;
    }
    if (!framed_desktop::available())
        QSKIP("needs xvfb-run and openbox (scripts/common.sh installs them)");
    framed_desktop::outcome_t const outcome = framed_desktop::run(
        desktop, english, QStringLiteral("batch_dialog_on_a_desktop"), QStringLiteral("TestMonitorPage"));
    qDebug().noquote() << QString::fromLocal8Bit(outcome.output).trimmed();
    QVERIFY2(outcome.passed, outcome.failures().constData());
}

void TestMonitorPage::batch_dialog_on_a_desktop()
{
    // Run by itself on a desktop (above), or offscreen as a row of the test.
    bool const offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (!offscreen && !framed_desktop::in_child())
        QSKIP("run by batch_dialog_fits_the_screen_with_its_frame");
    if (!offscreen)
        QVERIFY(framed_desktop::wait_for_window_manager());
    Language const language(framed_desktop::english());
    QVERIFY(language.ok());
    Seams seams;
    MonitorBench bench;
    for (int i = 1; i <= 34; ++i)
        bench.add_device(QStringLiteral("127.0.21.%1").arg(i));
    Monitor& page = bench.open();
    page.redraw_ui_slots();
    page.batch_dialog->retranslateUi();
    QScreen* screen = page.screen();
    QRect const area = screen->availableGeometry();
    if (!offscreen) // framed by the window manager, as the dialog will be
        QTRY_VERIFY_WITH_TIMEOUT(page.frameGeometry() != page.geometry(), 10000);
    QRect frame, client;
    QSize planned;
    bool buttons_shown = false;
    seams.batch = [&](DialogBatchAdd& d) {
        planned = d.size(); // sized for the frame it will get before it shows
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        if (!offscreen)
            QTRY_VERIFY_WITH_TIMEOUT(d.frameGeometry() != d.geometry(), 10000);
        QTest::qWait(200); // where the window manager leaves it
        frame = d.frameGeometry();
        client = d.geometry();
        QDialogButtonBox* box = ui_of(d).buttonBox;
        QRect const buttons(box->mapTo(&d, QPoint(0, 0)), box->size());
        buttons_shown = d.rect().contains(buttons) && box->isVisible();
        d.reject();
    };
    ui_of(page).toolButton_batch_add->click();
    qDebug() << "screen" << screen->geometry() << "available" << area << "dialog" << client << "frame" << frame;
    QVERIFY(frame.isValid());
    QVERIFY2(
        area.contains(frame),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    QVERIFY(buttons_shown);
    QCOMPARE(client.size(), planned);

    // A dialog that opens without knowing its frame (not placed over a
    // window) moves back onto the screen once the frame is known: its
    // title bar and its buttons (sideways a border of a pixel or two may
    // stay over the edge of a dialog as wide as the screen).
    DialogBatchAdd lone;
    for (int i = 1; i <= 34; ++i)
        lone.add(QStringLiteral("127.0.21.%1").arg(i));
    lone.fit_to(area);
    lone.move(area.topLeft());
    lone.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lone));
    auto on_screen = [&] {
        QRect const f = lone.frameGeometry();
        return f.top() >= area.top() && f.bottom() <= area.bottom() && f.left() >= area.left();
    };
    QTRY_VERIFY_WITH_TIMEOUT(on_screen(), 10000);
    qDebug() << "alone" << lone.geometry() << "frame" << lone.frameGeometry();
}

void TestMonitorPage::screenshots()
{
    QByteArray const out_dir = qgetenv("ORX_SCREENSHOT_DIR");
    if (out_dir.isEmpty())
        QSKIP("ORX_SCREENSHOT_DIR not set (tests/screenshots.sh)");
    QDir().mkpath(QString::fromLocal8Bit(out_dir));
    QDir const out(QString::fromLocal8Bit(out_dir));

    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--count"), QStringLiteral("4"), QStringLiteral("--first-address"),
                       QStringLiteral("127.0.21.101"), QStringLiteral("--generations"), QStringLiteral("2,2,2,2"),
                       QStringLiteral("--discovery-address"), QStringLiteral("127.0.21.250"),
                       QStringLiteral("--http-port"), QStringLiteral("18080")}));
    QElapsedTimer clock;
    clock.start();
    SelectionRig rig(clock, QHostAddress(QStringLiteral("127.0.21.250")));
    wait_clock(clock, 1400);
    QVERIFY(rig.search());
    QCOMPARE(rig.registry.get_all_dev_ip().size(), 4);

    // Each actuator follows a sine of its own on the position set-point.
    int i = 0;
    for (auto const& entry : rig.registry.get_item_manager_vect()) {
        ActuatorThread* thread = entry->thread;
        QVERIFY(thread != nullptr);
        ActuatorProtocol::ActuatorTxData data;
        data.mode_of_operation = 1;
        emit entry->tx_data_signal(QStringLiteral("set_mode_of_operation"), data);
        data.control_word = 15;
        emit entry->tx_data_signal(QStringLiteral("set_control_word"), data);
        CD::set_data_t& slot = thread->control_data.position_set;
        {
            QWriteLocker locker(&slot.lock);
            double const hz = 0.5 + 0.25 * i;
            double const amp = 20.0 + 10.0 * i;
            qint64 const period = qint64(1e9 / hz);
            slot.samples.clear();
            for (qint64 t = 0; t < period; t += 1000000)
                slot.samples.append({t, float(amp * std::sin(2 * M_PI * hz * t / 1e9)), {}});
            slot.is_period = true;
            slot.period = period;
            slot.start_time = clock.nsecsElapsed();
        }
        thread->control_data.output_mode.store(1);
        ++i;
    }

    Monitor page(rig.registry, clock, nullptr);
    NotifyManager notify;
    page.notify_manager = &notify;
    page.clock_start_time = QDateTime::currentDateTime();
    page.resize(1400, 860);
    for (QString const& ip : rig.registry.get_all_dev_ip()) {
        page.add_(ip, 0);
        page.add_(ip, 1);
    }
    page.show();
    // Six seconds of curves on the charts, measured.
    ActuatorThread* const first = rig.registry.get_item_manager_vect().front()->thread;
    QVERIFY(position_after(first->control_data, clock, 6000).time >= 0);
    QVERIFY(page.grab().save(out.filePath(QStringLiteral("monitor_zh.png"))));
    ui_of(page).enable_freq_view->click();
    QVERIFY(refresh_spectra(page));
    page.freq_plot->rescaleAxes(); // what the plot's context menu does
    QVERIFY(page.grab().save(out.filePath(QStringLiteral("monitor_spectrum_zh.png"))));

    auto translator = english();
    QVERIFY(translator != nullptr);
    page.redraw_ui_slots();
    QTest::qWait(300); // the new texts laid out and replotted before the grab
    QVERIFY(page.grab().save(out.filePath(QStringLiteral("monitor_spectrum_en.png"))));
    ui_of(page).enable_freq_view->click();
    QTest::qWait(500); // the layout without the spectrum, replotted, before the grab
    QVERIFY(page.grab().save(out.filePath(QStringLiteral("monitor_en.png"))));

    // Laptop and desktop screens, in both languages.
    for (QSize const size : {QSize(1366, 768), QSize(1920, 1080)}) {
        QString const tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        page.resize(size);
        for (bool chinese : {true, false}) {
            if (chinese)
                qApp->removeTranslator(translator.get());
            else
                qApp->installTranslator(translator.get());
            page.redraw_ui_slots();
            QString const language = chinese ? QStringLiteral("zh") : QStringLiteral("en");
            QTest::qWait(1500); // the new size and texts laid out, and a refresh at the new width
            QVERIFY(page.grab().save(out.filePath(QStringLiteral("monitor_%1_%2.png").arg(tag, language))));
            ui_of(page).enable_freq_view->click();
            QVERIFY(refresh_spectra(page));
            page.freq_plot->rescaleAxes();
            QTest::qWait(300); // replotted on the new axes before the grab
            QVERIFY(page.grab().save(out.filePath(QStringLiteral("monitor_spectrum_%1_%2.png").arg(tag, language))));
            ui_of(page).enable_freq_view->click();
        }
    }
    page.resize(1400, 860);

    Seams seams;
    seams.batch = [&out](DialogBatchAdd& d) {
        emit ui_of(d).tableWidget->cellDoubleClicked(1, 0);
        emit ui_of(d).tableWidget->cellClicked(2, 10);
        d.show();
        QTest::qWait(200); // shown and laid out before the grab
        d.grab().save(out.filePath(QStringLiteral("batch_add_en.png")));
        d.reject();
    };
    page.batch_add();
    qApp->removeTranslator(translator.get());
    // In Chinese the tool also has Qt's own texts (the dialog's OK and
    // Cancel) in Chinese, as the settings window loads them.
    QTranslator qt_chinese;
    if (qt_chinese.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        qApp->installTranslator(&qt_chinese);
    page.redraw_ui_slots();
    seams.batch = [&out](DialogBatchAdd& d) {
        d.show();
        QTest::qWait(200); // shown and laid out before the grab
        d.grab().save(out.filePath(QStringLiteral("batch_add_zh.png")));
        d.reject();
    };
    page.batch_add();
    for (auto const& entry : rig.registry.get_item_manager_vect()) {
        entry->thread->control_data.output_mode.store(8);
        ActuatorProtocol::ActuatorTxData data;
        data.control_word = 6;
        emit entry->tx_data_signal(QStringLiteral("set_control_word"), data);
    }
    // Each actuator thread has had its turn after its disable word.
    for (auto const& entry : rig.registry.get_item_manager_vect())
        QVERIFY(position_after(entry->thread->control_data, clock, 0).time >= 0);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMonitorPage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monitor_page.moc"
