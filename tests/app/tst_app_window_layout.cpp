// The main window's layout: docking and undocking through the navigation
// buttons, what the docked pages, their captions and boxes show at a
// laptop's and a desktop's size in Chinese and English, the secondary
// windows over the main window, and the window's own size and colours.
//
// Every window of this program searches on a discovery address nobody
// answers (127.0.8.251): no actuator is ever found.
#include "framed_desktop.h"
#include "framed_windows.h"
#include "main_window_fixture.h"


class TestAppWindowLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_shell_resources(); }
    void navigation_docks_and_undocks()
    {
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(silent_discovery));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* central = form(window).central_widget;
        QWidget* empty = form(window).empty_widget;
        PageWidget* info = window.info.get();
        PageWidget* run = window.run.get();
        PageWidget* monitor = window.monitor.get();
        PageWidget* series = window.series_page.get();
        const QString selected = info->selected_style + info->hover_style + info->pressed_style;
        const QString normal = info->normal_style + info->hover_style + info->pressed_style;
        QCOMPARE(form(window).info_btn->styleSheet(), selected);

        single_click(form(window).run_btn);
        QVERIFY(!run->isHidden());
        QCOMPARE(run->parentWidget(), central);
        QVERIFY(info->isHidden() && monitor->isHidden() && series->isHidden() && empty->isHidden());
        QCOMPARE(form(window).run_btn->styleSheet(), selected);
        QCOMPARE(form(window).info_btn->styleSheet(), normal);

        // Undocking a hidden page leaves the shown one in place.
        double_click(form(window).monitor_btn);
        QVERIFY(monitor->parentWidget() == nullptr);
        QVERIFY(monitor->isWindow() && monitor->isVisible());
        QVERIFY(!run->isHidden());
        QVERIFY(empty->isHidden());

        // Undocking the shown page leaves the placeholder.
        double_click(form(window).run_btn);
        QVERIFY(run->parentWidget() == nullptr);
        QVERIFY(run->isVisible());
        QVERIFY(!empty->isHidden());

        // A single click docks a page again and hides the placeholder;
        // undocked pages stay where they are.
        single_click(form(window).series_btn);
        QCOMPARE(series->parentWidget(), central);
        QVERIFY(!series->isHidden());
        QVERIFY(empty->isHidden());
        QVERIFY(run->isVisible() && run->parentWidget() == nullptr);
        single_click(form(window).run_btn);
        QCOMPARE(run->parentWidget(), central);
        QVERIFY(!run->isHidden());
        QVERIFY(series->isHidden());
        QVERIFY(monitor->parentWidget() == nullptr && monitor->isVisible());

        // Closing the main window ends the event loop although an undocked
        // page and the settings window are still open.
        single_click(form(window).settings_window_btn);
        QTRY_VERIFY(window.settings_window->isVisible());
        QTimer::singleShot(0, &window, [&window] { window.close(); });
        QTimer::singleShot(5000, &window, [] { QCoreApplication::exit(-1); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    void panel_captions_fit_their_buttons_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("setup_tip");
        QTest::addRow("chinese") << QByteArray() << QStringLiteral("广播设置");
        QTest::addRow("english") << QByteArray(R"({"translate": 1})") << QStringLiteral("Broadcast Setup");
    }

    void panel_captions_fit_their_buttons()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, setup_tip);
        DesktopRecorder desktop;
        WorkDir work(settings);
        MainWindow window(loopback_link(silent_discovery));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto fits = [](QToolButton* button) {
            const QFontMetrics metrics(button->font());
            for (QString const& line : button->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                if (metrics.horizontalAdvance(line) > button->width() - 6)
                    return false;
            }
            return true;
        };
        for (char const* name : {"dev_cfg_btn", "dev_clean_btn", "dev_find_btn", "dev_filter_btn"}) {
            auto* button = window.findChild<QToolButton*>(QLatin1String(name));
            QTRY_VERIFY2(fits(button), name);
            QVERIFY(button->font().pixelSize() >= 9);
        }
        QCOMPARE(window.findChild<QToolButton*>(QStringLiteral("dev_cfg_btn"))->toolTip(), setup_tip);
    }

    void run_page_fits_laptop_screens_data() { language_rows({QSize(1366, 728), QSize(1400, 780)}); }

    void run_page_fits_laptop_screens()
    {
        // Docked on a 1366 x 768 or 1400 x 800 screen the motion page gets
        // 710 to 760 pixels of height, less than its left column needs: the
        // column may scroll, but every set-point edit and set button keeps
        // the height it needs and can be brought into view, and no caption
        // of a button or check box is cut.
        QFETCH(QByteArray, settings);
        QFETCH(QSize, size);
        DesktopRecorder desktop;
        WorkDir work(settings);
        MainWindow window(loopback_link(silent_discovery));
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        single_click(form(window).run_btn);
        QWidget* page = window.run.get();
        Ui_Run& ui = *static_cast<Run*>(page)->ui;
        ui.checkBox_set_ff->setChecked(true); // the feed-forward edits too
        // Each look below waits for the layout to settle (a busy machine
        // delays it), and fails only when it never does.

        // The scroll area the column sits in, if any.
        QScrollArea* scroll = nullptr;
        for (QWidget* w = ui.widget->parentWidget(); w != page && w != nullptr; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(w))
                scroll = area;
        }
        // Whole within every widget between it and the page, but for the
        // part of a scrolled column outside the view: scrolled to, it shows.
        auto shown_whole = [&](QWidget* w) -> QString {
            if (w->height() < w->minimumSizeHint().height())
                return QStringLiteral("%1 is %2 high, needs %3")
                    .arg(w->objectName())
                    .arg(w->height())
                    .arg(w->minimumSizeHint().height());
            if (scroll != nullptr) {
                // The whole widget (ensureWidgetVisible would settle for an
                // edit's cursor).
                const QPoint centre = w->mapTo(scroll->widget(), w->rect().center());
                scroll->ensureVisible(centre.x(), centre.y(), w->width() / 2 + 1, w->height() / 2 + 1);
                QCoreApplication::processEvents(); // the look is retried until the layout settles
            }
            for (QWidget* a = w->parentWidget(); a != nullptr && a != page->parentWidget(); a = a->parentWidget()) {
                if (scroll != nullptr && a == scroll->widget())
                    continue; // the scrolled column: its viewport is the limit
                const QRect inside(w->mapTo(a, QPoint(0, 0)), w->size());
                if (!a->rect().contains(inside))
                    return QStringLiteral("%1 cut by %2").arg(w->objectName(), a->objectName());
            }
            return QString();
        };
        QList<QWidget*> const simple = {ui.set_position,        ui.set_pvelocity_ff,     ui.set_pcurrent_ff,
                                        ui.set_position_simple, ui.set_velocity,         ui.set_vcurrent_ff,
                                        ui.set_velocity_simple, ui.set_current,          ui.set_current_simple,
                                        ui.set_PD_position,     ui.lineEdit_PD_velocity, ui.lineEdit_PD_torque_ff,
                                        ui.set_PD_simple,       ui.set_stop_simple};
        QList<QWidget*> const advanced = {ui.set_PD_advanced,
                                          ui.set_position_advanced,
                                          ui.set_velocity_advanced,
                                          ui.set_current_advanced,
                                          ui.set_stop_advanced,
                                          ui.gen_wave,
                                          ui.start_time,
                                          ui.amplitude,
                                          ui.start_frequency,
                                          ui.phase,
                                          ui.end_frequency,
                                          ui.vertical,
                                          ui.change_frequency,
                                          ui.frequency,
                                          ui.change_time,
                                          ui.time_sum,
                                          ui.change_cycle};
        for (QWidget* w : simple) {
            QTRY_VERIFY2_WITH_TIMEOUT(w->isVisible(), qPrintable(w->objectName()), 5000);
            QString fault;
            QTRY_VERIFY2_WITH_TIMEOUT((fault = shown_whole(w)).isEmpty(), qPrintable(fault), 5000);
        }
        // Captions need their whole width, as their size hints say: the
        // buttons above the tabs, and the set buttons and check boxes of the
        // tab shown (the form gives the set buttons less).
        auto captions_whole = [&ui]() -> QString {
            QList<QAbstractButton*> buttons{ui.enable, ui.disable, ui.calibrate, ui.reset_chart, ui.export_pdf};
            if (ui.control_tab->currentIndex() == 0)
                buttons << ui.checkBox_set_ff << ui.checkBox_torque << ui.relative_position << ui.PD_relative_position
                        << ui.set_position_simple << ui.set_velocity_simple << ui.set_current_simple << ui.set_PD_simple
                        << ui.set_stop_simple;
            else
                buttons << ui.set_PD_advanced << ui.set_position_advanced << ui.set_velocity_advanced
                        << ui.set_current_advanced << ui.set_stop_advanced << ui.gen_wave;
            for (QAbstractButton* b : buttons) {
                if (!b->isVisible() || b->width() < b->sizeHint().width())
                    return QStringLiteral("%1 \"%2\": %3 < %4")
                        .arg(b->objectName(), b->text())
                        .arg(b->width())
                        .arg(b->sizeHint().width());
            }
            return QString();
        };
        QString fault;
        QTRY_VERIFY2_WITH_TIMEOUT((fault = captions_whole()).isEmpty(), qPrintable(fault), 5000);
        ui.control_tab->setCurrentIndex(1);
        for (QWidget* w : advanced) {
            QTRY_VERIFY2_WITH_TIMEOUT(w->isVisible(), qPrintable(w->objectName()), 5000);
            QTRY_VERIFY2_WITH_TIMEOUT((fault = shown_whole(w)).isEmpty(), qPrintable(fault), 5000);
        }
        QTRY_VERIFY2_WITH_TIMEOUT((fault = captions_whole()).isEmpty(), qPrintable(fault), 5000);

        // The other language's captions, too, on both tabs.
        ui.control_tab->setCurrentIndex(0);
        auto* language = window.settings_window->findChild<QComboBox*>(QStringLiteral("translate"));
        QVERIFY(language != nullptr);
        language->setCurrentIndex(1 - language->currentIndex());
        QTRY_VERIFY2_WITH_TIMEOUT((fault = captions_whole()).isEmpty(), qPrintable(fault), 5000);
        ui.control_tab->setCurrentIndex(1);
        QTRY_VERIFY2_WITH_TIMEOUT((fault = captions_whole()).isEmpty(), qPrintable(fault), 5000);
        ui.control_tab->setCurrentIndex(0);

        // On a large screen the column shows whole, without a scroll bar.
        window.resize(1920, 1080);
        QTRY_VERIFY_WITH_TIMEOUT(scroll == nullptr || !scroll->verticalScrollBar()->isVisible(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(ui.widget->height(),
                                  page->height() - page->layout()->contentsMargins().top()
                                      - page->layout()->contentsMargins().bottom(),
                                  5000);
    }

    void value_boxes_show_whole_values_data() { language_rows({QSize(1366, 728), QSize(1920, 1080)}); }

    void value_boxes_show_whole_values()
    {
        // A value read off the motion or the information page is read
        // whole: a winding at 105 degrees must not read "5.01". The widest
        // plausible values, in each box of both pages.
        QFETCH(QByteArray, settings);
        QFETCH(QSize, size);
        DesktopRecorder desktop;
        WorkDir work(settings);
        MainWindow window(loopback_link(silent_discovery));
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // What the first widget that cuts its text shows of it, or nothing.
        auto const first_cut = [](auto const& widgets) {
            for (auto* widget : widgets) {
                QString const cut = cut_from(widget);
                if (!cut.isEmpty())
                    return cut;
            }
            return QString();
        };
        QStringList widest = {QStringLiteral("-12345.67"), QStringLiteral("-1234.56"), QStringLiteral(" 1234.56"),
                              QStringLiteral(" 105.01"), QStringLiteral("-105.01")};

        single_click(form(window).run_btn);
        Ui_Run& ui = *static_cast<Run*>(window.run.get())->ui;
        QList<QLineEdit*> const boxes = ui.widget_2->findChildren<QLineEdit*>();
        QCOMPARE(boxes.size(), 25); // five charts' values and statistics
        for (QString const& text : widest) {
            for (QLineEdit* box : boxes)
                box->setText(text);
            QString fault;
            // Waits for the layout to settle; fails only when it never fits.
            QTRY_VERIFY2_WITH_TIMEOUT((fault = first_cut(boxes)).isEmpty(), qPrintable(fault), 3000);
        }

        // The information page's narrow column: four digits before the point.
        widest.removeFirst();
        single_click(form(window).info_btn);
        QList<QLabel*> labels;
        for (char const* name :
             {"get_position", "get_velocity", "get_current", "get_temp_mos", "get_temp_armature", "get_vbus"}) {
            auto* label = window.info->findChild<QLabel*>(QLatin1String(name));
            QVERIFY2(label != nullptr && label->isVisible(), name);
            labels << label;
        }
        for (QString const& text : widest) {
            for (QLabel* label : labels)
                label->setText(text);
            QString fault;
            QTRY_VERIFY2_WITH_TIMEOUT((fault = first_cut(labels)).isEmpty(), qPrintable(fault), 3000);
        }
    }

    void secondary_windows_open_over_the_main_window()
    {
        // The settings, the detailed configuration, the upgrade dialog and
        // the batch-add dialog open centred over the main window (as far as
        // the screen allows), not in the screen's corner.
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(silent_discovery));
        QRect const area = QGuiApplication::primaryScreen()->availableGeometry();
        window.resize(window.minimumSizeHint().boundedTo(area.size()));
        window.move(area.bottomRight() - QPoint(window.width(), window.height()) + QPoint(1, 1));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto centred = [&](QWidget* w) -> QString {
            QPoint const want = window.frameGeometry().center();
            // Within the screen: the window's own half keeps it from the edge.
            int const x = std::max(area.left() + w->width() / 2,
                                   std::min(want.x(), area.right() + 1 - (w->width() - w->width() / 2)));
            int const y = std::max(area.top() + w->height() / 2,
                                   std::min(want.y(), area.bottom() + 1 - (w->height() - w->height() / 2)));
            QPoint const centre = w->geometry().topLeft() + QPoint(w->width() / 2, w->height() / 2);
            if ((centre - QPoint(x, y)).manhattanLength() > 4)
                return QStringLiteral("%1 centred at %2,%3, the main window's centre %4,%5")
                    .arg(w->objectName())
                    .arg(centre.x())
                    .arg(centre.y())
                    .arg(x)
                    .arg(y);
            return QString();
        };
        QString fault;

        form(window).settings_window_btn->click();
        QVERIFY(window.settings_window->isVisible());
        QVERIFY2((fault = centred(window.settings_window.get())).isEmpty(), qPrintable(fault));
        window.settings_window->hide();

        single_click(form(window).info_btn);
        window.info->findChild<QPushButton*>(QStringLiteral("detailed_config_push"))->click();
        QVERIFY(window.info->detailed_config_window->isVisible());
        QVERIFY2((fault = centred(window.info->detailed_config_window.get())).isEmpty(), qPrintable(fault));
        window.info->detailed_config_window->hide();

        window.info->upgrade_dialog.show_content(UpgradeConfirmation::ContentConfirm, true, true);
        QVERIFY(window.info->upgrade_dialog.isVisible());
        QVERIFY2((fault = centred(&window.info->upgrade_dialog)).isEmpty(), qPrintable(fault));
        window.info->upgrade_dialog.hide();

        single_click(form(window).monitor_btn);
        QString batch_fault = QStringLiteral("not opened");
        Monitor::batch_dialog_seam = [&](DialogBatchAdd& dialog) {
            dialog.show();
            batch_fault = centred(&dialog);
            dialog.hide();
        };
        auto* monitor = static_cast<Monitor*>(window.monitor.get());
        monitor->batch_add();
        Monitor::batch_dialog_seam = [](DialogBatchAdd& dialog) { dialog.exec(); };
        QVERIFY2(batch_fault.isEmpty(), qPrintable(batch_fault));
    }

    void captions_fit_docked_pages_data() { language_rows({QSize(1366, 728), QSize(1920, 1080)}); }

    void captions_fit_docked_pages()
    {
        // Each caption or address shows whole, docked at the window's size:
        // as wide as its text needs and within every widget around it up to
        // the page (a scrolled column may hide it below, not beside).
        QFETCH(QByteArray, settings);
        QFETCH(QSize, size);
        DesktopRecorder desktop;
        WorkDir work(settings);
        MainWindow window(loopback_link(silent_discovery));
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto whole = [](QWidget* w, QWidget* page) -> QString {
            if (!w->isVisible())
                return w->objectName() + QStringLiteral(" hidden");
            int const needed = qobject_cast<QLabel*>(w) != nullptr ? w->minimumSizeHint().width()
                                                                   : w->sizeHint().width();
            if (w->width() < needed)
                return QStringLiteral("%1 \"%2\" is %3 wide, needs %4")
                    .arg(w->objectName(), w->property("text").toString())
                    .arg(w->width())
                    .arg(needed);
            for (QWidget* a = w->parentWidget(); a != nullptr && a != page->parentWidget(); a = a->parentWidget()) {
                const QRect inside(w->mapTo(a, QPoint(0, 0)), w->size());
                // In a scroll area a widget may lie below the view: scrolled to, it shows.
                bool scrolled = false;
                for (QWidget* up = w->parentWidget(); up != nullptr && !scrolled; up = up->parentWidget())
                    scrolled = qobject_cast<QScrollArea*>(up) != nullptr;
                if (inside.left() < 0 || inside.right() >= a->width()
                    || (!scrolled && (inside.top() < 0 || inside.bottom() >= a->height())))
                    return QStringLiteral("%1 \"%2\" cut by %3")
                        .arg(w->objectName(), w->property("text").toString(), a->objectName());
            }
            return QString();
        };
        auto all_whole = [&](QList<QWidget*> const& widgets, QWidget* page) {
            for (QWidget* w : widgets) {
                const QString fault = whole(w, page);
                if (!fault.isEmpty())
                    return fault;
            }
            return QString();
        };
        QString fault;

        // The series page: every address of both arms, in the layout shown.
        single_click(form(window).series_btn);
        QWidget* series = window.series_page.get();
        QList<QWidget*> addresses;
        for (QCheckBox* box : series->findChildren<QCheckBox*>()) {
            if (box->isVisible() && box->text().startsWith(QLatin1String("192.168.137.")))
                addresses << box;
        }
        QVERIFY(addresses.size() >= 16);
        QTRY_VERIFY2_WITH_TIMEOUT((fault = all_whole(addresses, series)).isEmpty(), qPrintable(fault), 5000);

        // The motion page's advanced captions.
        single_click(form(window).run_btn);
        Ui_Run& ui = *static_cast<Run*>(window.run.get())->ui;
        ui.control_tab->setCurrentIndex(1);
        QList<QWidget*> const captions = {ui.label_46, ui.label_45, ui.label_31, ui.label_40, ui.label_34, ui.label_41,
                                          ui.label_35, ui.label_42, ui.label_36, ui.label_43, ui.label_38, ui.label_44};
        QTRY_VERIFY2_WITH_TIMEOUT((fault = all_whole(captions, window.run.get())).isEmpty(), qPrintable(fault), 5000);

        // The information page's sub-version caption.
        single_click(form(window).info_btn);
        auto* sub_version = window.info->findChild<QLabel*>(QStringLiteral("label_20"));
        QVERIFY(sub_version != nullptr);
        QTRY_VERIFY2_WITH_TIMEOUT((fault = whole(sub_version, window.info.get())).isEmpty(), qPrintable(fault), 5000);
        // The live values' captions beside them.
        QList<QWidget*> live_captions;
        for (char const* name : {"label_77", "label_101", "label_98", "label_81", "label_100", "label_7", "label_97",
                                 "label_103", "label_99"}) {
            auto* caption = window.info->findChild<QLabel*>(QLatin1String(name));
            QVERIFY2(caption != nullptr, name);
            live_captions << caption;
        }
        QTRY_VERIFY2_WITH_TIMEOUT((fault = all_whole(live_captions, window.info.get())).isEmpty(), qPrintable(fault),
                                  5000);
    }

    // Texts that came out in the other language: each shows in the
    // interface's own, with no Chinese in the English interface and no
    // English word in the Chinese one (units such as "s" and "A" aside).
    void named_texts_follow_the_language_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("expected"); // place=text
        // clang-format off
        QTest::addRow("chinese") << QByteArray() << QStringList{
            "series velocity=速度(度/秒)",
            "position axis=位置波形图  时间 (s)", "position unit=度",
            "velocity axis=速度波形图  时间 (s)", "velocity unit=度/秒",
            "current axis=电流波形图  时间 (s)", "torque axis=力矩波形图  时间 (s)",
            "temperature axis=温度波形图  时间 (s)",
            "dhcp off=关闭", "dhcp on=开启",
            "unknown=未知", "no error=无错误"};
        QTest::addRow("english") << QByteArray(R"({"translate": 1})") << QStringList{
            "series velocity=Velocity (deg/s)",
            "position axis=Position  Time (s)", "position unit=degree",
            "velocity axis=Velocity  Time (s)", "velocity unit=degree/s",
            "current axis=Current  Time (s)", "torque axis=Torque  Time (s)",
            "temperature axis=Temperature  Time (s)",
            "dhcp off=Off", "dhcp on=On",
            "unknown=Unknown", "no error=No error"};
        // clang-format on
    }

    void named_texts_follow_the_language()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, expected);
        bool const english = !settings.isEmpty();
        DesktopRecorder desktop;
        WorkDir work(settings);
        MainWindow window(loopback_link(silent_discovery));
        auto plot = [&window](char const* name) { return window.run->findChild<QCustomPlot*>(QLatin1String(name)); };
        auto* dhcp = window.info->findChild<QComboBox*>(QStringLiteral("dhcp"));
        QVERIFY(dhcp != nullptr);
        // What the information page shows for a word without error bits,
        // the line of its number taken off.
        const QString no_error = Info::error_text({0}, {ActuatorProtocol::MotorErrorCode::no_error_text()})
                                     .section(QStringLiteral("\r\n"), 1)
                                     .trimmed();
        QMap<QString, QString> const shown{
            {"series velocity", window.series_page->ui->velocity_label->text()},
            {"position axis", plot("position_qcp")->xAxis->label()},
            {"position unit", plot("position_qcp")->yAxis->label()},
            {"velocity axis", plot("velocity_qcp")->xAxis->label()},
            {"velocity unit", plot("velocity_qcp")->yAxis->label()},
            {"current axis", plot("current_qcp")->xAxis->label()},
            {"torque axis", plot("torque_qcp")->xAxis->label()},
            {"temperature axis", plot("temp_qcp")->xAxis->label()},
            {"dhcp off", dhcp->itemText(1)},
            {"dhcp on", dhcp->itemText(2)},
            // An enumeration code no catalogue names, as the information
            // page shows it.
            {"unknown", ActuatorProtocol::MotorType::get_string(-424242)},
            {"no error", no_error},
        };
        const QRegularExpression chinese(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
        const QRegularExpression english_word(QStringLiteral("[A-Za-z]{2,}"));
        for (QString const& pair : expected) {
            const QString place = pair.section(QLatin1Char('='), 0, 0);
            const QString text = shown.value(place);
            QCOMPARE(text, pair.section(QLatin1Char('='), 1));
            if (english)
                QVERIFY2(!text.contains(chinese), qPrintable(place + QStringLiteral(": ") + text));
            else
                QVERIFY2(!text.contains(english_word), qPrintable(place + QStringLiteral(": ") + text));
        }
    }

    void window_never_opens_larger_than_the_screen()
    {
        // The offscreen screen is smaller than the form's 1400 x 780, as a
        // 1366 x 768 laptop is.
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen != nullptr);
        const QRect area = screen->availableGeometry();
        if (area.width() >= main_window_width && area.height() >= main_window_height)
            QSKIP("the screen holds the whole window");
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(silent_discovery));
        QCOMPARE(window.size(), QSize(main_window_width, main_window_height));
        fit_window_to_screen(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.isMaximized());
        QTRY_VERIFY(area.contains(window.frameGeometry()));
        // Restored, it still fits.
        window.showNormal();
        QTRY_VERIFY(!window.isMaximized());
        QVERIFY(window.width() <= area.width() && window.height() <= area.height());

        // A window that fits keeps its size and state.
        QWidget small;
        small.resize(area.size() / 2);
        fit_window_to_screen(small);
        QCOMPARE(small.size(), area.size() / 2);
        QVERIFY(!small.isMaximized());
    }

    void device_list_has_the_slim_dark_scroll_bar()
    {
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(silent_discovery));
        QListWidget* list = form(window).dev_list;
        QCOMPARE(list->verticalScrollBar()->styleSheet(), slim_scroll_bar_style());
        QCOMPARE(list->horizontalScrollBar()->styleSheet(), slim_scroll_bar_style());
    }

    void batch_dialog_buttons_follow_the_language()
    {
        // Qt's own buttons in the pages' dialogs read in the tool's language.
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(silent_discovery));
        auto* box = window.monitor->batch_dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(box != nullptr);
        QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        auto* language = window.settings_window->findChild<QComboBox*>(QStringLiteral("translate"));
        QVERIFY(language != nullptr);
        language->setCurrentIndex(1);
        QTRY_COMPARE(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
        language->setCurrentIndex(0);
        QTRY_COMPARE(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    }

    void undocked_pages_fit_a_framed_screen_data()
    {
        QTest::addColumn<QSize>("desktop");
        QTest::addColumn<bool>("english");
        for (bool english : {false, true}) {
            for (QSize size : {QSize(1366, 768), QSize(1920, 1080)})
                QTest::addRow("%dx%d %s", size.width(), size.height(), english ? "english" : "chinese")
                    << size << english;
        }
    }

    void undocked_pages_fit_a_framed_screen()
    {
        // The pages a double click undocks into windows of their own (the
        // monitor, the motion page, the information page) open with their
        // title bars and frames on the screen and no larger than it, and
        // their content fits the window (scrolling where it is taller), also
        // maximized. A desktop is an X server of that size with a window
        // manager that frames the windows.
        QFETCH(QSize, desktop);
        QFETCH(bool, english);
        if (!framed_desktop::available())
            QSKIP("needs xvfb-run and openbox (scripts/common.sh installs them)");
        framed_desktop::outcome_t const outcome = framed_desktop::run(
            desktop, english, QStringLiteral("undocked_pages_on_a_desktop"), QStringLiteral("TestAppWindowLayout"));
        qDebug().noquote() << QString::fromLocal8Bit(outcome.output).trimmed();
        QVERIFY2(outcome.passed, outcome.failures().constData());
    }

    void undocked_pages_on_a_desktop()
    {
        if (!framed_desktop::in_child())
            QSKIP("run by undocked_pages_fit_a_framed_screen");
        DesktopRecorder desktop;
        WorkDir work(framed_desktop::english() ? QByteArray(R"({"translate": 1})") : QByteArray());
        MainWindow window(loopback_link(silent_discovery));
        QVERIFY(show_framed(window));
        QRect const area = window.screen()->availableGeometry();
        auto const fault = [&area](QWidget* page) { return window_fault(*page, area); };
        QList<QPair<NavigationButton*, QWidget*>> const pages = {{form(window).monitor_btn, window.monitor.get()},
                                                                 {form(window).run_btn, window.run.get()},
                                                                 {form(window).info_btn, window.info.get()}};
        for (auto const& [button, page] : pages) {
            double_click(button);
            QVERIFY(page->isWindow());
            QVERIFY(QTest::qWaitForWindowExposed(page, 30000));
            QString why;
            QTRY_VERIFY2_WITH_TIMEOUT((why = fault(page)).isEmpty(),
                                      qPrintable(page->windowTitle() + QStringLiteral(": ") + why), 10000);
            qDebug() << page->windowTitle() << "window" << page->geometry() << "frame" << page->frameGeometry()
                     << "needs" << page->minimumSizeHint() << "in" << area;
            page->showMaximized();
            // Maximized by the window manager: the frame fills the screen's
            // available area.
            QTRY_VERIFY_WITH_TIMEOUT(page->isMaximized() && page->frameGeometry().height() >= area.height() - 2
                                         && page->frameGeometry().width() >= area.width() - 2,
                                     10000);
            QTRY_VERIFY2_WITH_TIMEOUT((why = fault(page)).isEmpty(),
                                      qPrintable(page->windowTitle() + QStringLiteral(" maximized: ") + why), 10000);
            page->close();
        }
    }

    // With ORX_SCREENSHOT_DIR set (tests/screenshots.sh): pictures of the
    // whole screen, window manager's frames included, with each undocked
    // page and with the messages of a robot's export, at a laptop's and a
    // desktop's size in both languages.
    void screenshots()
    {
        QByteArray const out = qgetenv("ORX_SCREENSHOT_DIR");
        if (out.isEmpty())
            QSKIP("ORX_SCREENSHOT_DIR not set (tests/screenshots.sh sets it under Xvfb)");
        if (!framed_desktop::available())
            QSKIP("needs xvfb-run and openbox (scripts/common.sh installs them)");
        for (QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            for (bool english : {false, true}) {
                framed_desktop::outcome_t const outcome = framed_desktop::run(
                    size, english, QStringLiteral("desktop_screenshots"), QStringLiteral("TestAppWindowLayout"));
                QVERIFY2(outcome.passed, outcome.failures().constData());
            }
        }
    }

    void desktop_screenshots()
    {
        QByteArray const out = qgetenv("ORX_SCREENSHOT_DIR");
        if (!framed_desktop::in_child() || out.isEmpty())
            QSKIP("run by screenshots");
        QDir().mkpath(QString::fromLocal8Bit(out));
        QRect const screen_area = QGuiApplication::primaryScreen()->geometry();
        QString const suffix = QStringLiteral("_%1x%2_%3")
                                   .arg(screen_area.width())
                                   .arg(screen_area.height())
                                   .arg(framed_desktop::english() ? QStringLiteral("en") : QStringLiteral("zh"));
        auto const shoot = [&](QString const& name) {
            QCoreApplication::processEvents();
            QPixmap const picture = QGuiApplication::primaryScreen()->grabWindow(0);
            return picture.save(QDir(QString::fromLocal8Bit(out)).filePath(name + suffix + QStringLiteral(".png")));
        };
        QStringList const ips{"127.0.8.171", "127.0.8.172", "127.0.8.173", "127.0.8.174", "127.0.8.175", "127.0.8.176"};
        QHostAddress const discovery(QStringLiteral("127.0.8.249"));
        // A mixed robot; the fifth joint (second generation) withholds its
        // identity.
        SimProcess sim;
        QVERIFY(sim.start({"--addresses", ips.join(QLatin1Char(',')), "--generations", "1,2,3", "--discovery-address",
                           discovery.toString(), "--http-port", "18080", "--withhold",
                           ips.at(4) + QStringLiteral(":get_comm_config")}));
        DesktopRecorder desktop;
        WorkDir work(framed_desktop::english() ? QByteArray(R"({"translate": 1})") : QByteArray());
        MainWindow window(loopback_link(discovery));
        QVERIFY(show_framed(window));
        wait_clock(window.clock, 1400);
        QVERIFY(search(window));
        QTRY_COMPARE_WITH_TIMEOUT(window.dev_list_manager.get_all_dev_ip().size(), ips.size(), 10000);

        QList<QPair<NavigationButton*, QWidget*>> const pages = {{form(window).monitor_btn, window.monitor.get()},
                                                                 {form(window).run_btn, window.run.get()},
                                                                 {form(window).info_btn, window.info.get()}};
        QStringList const names{"undocked_monitor", "undocked_motion", "undocked_information"};
        for (int i = 0; i < pages.size(); ++i) {
            QWidget* page = pages[i].second;
            double_click(pages[i].first);
            QVERIFY(QTest::qWaitForWindowExposed(page, 30000));
            QTRY_VERIFY_WITH_TIMEOUT(window_fault(*page, page->screen()->availableGeometry()).isEmpty(), 10000);
            QVERIFY(shoot(names[i]));
            page->showMaximized();
            QRect const area = page->screen()->availableGeometry();
            QTRY_VERIFY_WITH_TIMEOUT(page->isMaximized() && page->frameGeometry().height() >= area.height() - 2
                                         && page->frameGeometry().width() >= area.width() - 2
                                         && window_fault(*page, area).isEmpty(),
                                     10000);
            QVERIFY(shoot(names[i] + QStringLiteral("_maximized")));
            page->close();
        }

        // The export's messages: done, and the one joint that did not answer.
        single_click(form(window).series_btn);
        QTemporaryDir dir;
        QString const path = dir.filePath(QStringLiteral("robot.csv"));
        SeriesPage::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) { return path; };
        auto restore = qScopeGuard([] { SeriesPage::save_file_seam = nullptr; });
        window.series_page->ui->export_actuator_info->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(window.notify_manager.shownToasts().size() >= 2, 10000);
        QVERIFY(shoot(QStringLiteral("export_messages")));
    }

    void undocked_page_is_a_named_dark_window()
    {
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(silent_discovery));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QList<QPair<NavigationButton*, QWidget*>> const pages = {{form(window).info_btn, window.info.get()},
                                                                 {form(window).run_btn, window.run.get()},
                                                                 {form(window).monitor_btn, window.monitor.get()},
                                                                 {form(window).series_btn, window.series_page.get()}};
        const QStringList chinese = {"信息", "运动", "监控", "串联"};
        const QStringList english = {"Information", "Run", "Monitor", "Series"};
        const QSize central(form(window).central_widget->width() - form(window).left_widget->width(),
                            form(window).central_widget->height());
        for (int i = 0; i < pages.size(); ++i) {
            double_click(pages[i].first);
            QWidget* page = pages[i].second;
            QVERIFY(page->isWindow());
            QCOMPARE(page->windowTitle(), chinese[i]);
            QVERIFY(page->autoFillBackground());
            QCOMPARE(page->palette().color(QPalette::Window), QColor(0x13, 0x1E, 0x2A));
            // As large as the central area it left (never below 900 x 600),
            // and within the screen with the frame the main window has.
            QSize expected = central.expandedTo(QSize(900, 600));
            expected = expected.boundedTo(
                page->screen()->availableGeometry().size().shrunkBy(window.windowHandle()->frameMargins()));
            // A page's layout can ask for more than a small screen has.
            expected = expected.expandedTo(page->minimumSize());
            QCOMPARE(page->size(), expected);
        }
        // A page that already is a window keeps the size the user gave it.
        const QSize given = window.run->minimumSize().expandedTo(QSize(700, 500)) + QSize(13, 17);
        window.run->resize(given);
        double_click(form(window).run_btn);
        QCOMPARE(window.run->size(), given);

        // The titles follow the language, also after the pages re-translated
        // themselves.
        auto* language = window.settings_window->findChild<QComboBox*>(QStringLiteral("translate"));
        QVERIFY(language != nullptr);
        language->setCurrentIndex(1);
        for (int i = 0; i < pages.size(); ++i)
            QCOMPARE(pages[i].second->windowTitle(), english[i]);
        language->setCurrentIndex(0);
        QCOMPARE(window.series_page->windowTitle(), QStringLiteral("串联"));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestAppWindowLayout test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_window_layout.moc"
