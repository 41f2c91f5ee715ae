// The main window as a whole: its form and pages, the channel threads it
// starts, the search through the device panel against the actuator
// simulator, docking through the navigation buttons, Ctrl+R and shutdown.
//
// Addresses of this program: 127.0.8.x (simulated actuators .101-.104 with
// their discovery address .250, a discovery address nobody answers .251,
// the screenshot actuators .111-.116 with discovery .252, one for a long
// generation at shutdown .121, one turned by a velocity in force .151).
//
// Run by CTest it also runs itself inside the namespace test bed
// (tests/netns_testbed.sh) for one search with the product's own addresses.
// With ORX_SCREENSHOT_DIR set (tests/screenshots.sh, under Xvfb) the
// function "screenshots" saves pictures of the window there.
#include "link_rig.h"
#include "main_window_fixture.h"

class TestAppMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_shell_resources(); }
    void form_and_pages()
    {
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(silent_discovery));

        QCOMPARE(window.windowTitle(), QStringLiteral("ORX Assistant V0.0.1.24"));
        QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(window.size(), QSize(1400, 780));
        QCOMPARE(window.minimumSize(), QSize(400, 300));
        QVERIFY(window.testAttribute(Qt::WA_QuitOnClose));
        for (char const* name : {"menubar", "central_widget", "left_widget", "label_2", "nav_widget", "dev_widget",
                                 "dev_label", "dev_filter_edit", "dev_btn_widget2", "dev_btn_widget3", "dev_list",
                                 "widget", "help_btn", "settings_window_btn", "empty_widget"})
            QVERIFY2(window.findChild<QWidget*>(QLatin1String(name)) != nullptr, name);
        for (char const* name : {"central_layout", "left_layout", "verticalLayout", "dev_layout", "dev_btn_layout2",
                                 "dev_btn_layout3", "horizontalLayout"})
            QVERIFY2(window.findChild<QLayout*>(QLatin1String(name)) != nullptr, name);

        QList<QPair<QString, QString>> const nav = {
            {"info_btn", " 信  息"}, {"run_btn", " 运  动"}, {"monitor_btn", " 监  控"}, {"series_btn", " 串  联"}};
        for (auto const& [name, caption] : nav) {
            auto* button = window.findChild<NavigationButton*>(name);
            QVERIFY2(button != nullptr, qPrintable(name));
            QCOMPARE(button->text(), caption);
            QCOMPARE(button->size(), QSize(200, 40));
        }
        QList<QPair<QString, QString>> const panel = {{"dev_cfg_btn", "广播设置"},
                                                      {"dev_clean_btn", "清除"},
                                                      {"dev_find_btn", "搜索"},
                                                      {"dev_filter_btn", "筛选"}};
        for (auto const& [name, caption] : panel) {
            auto* button = window.findChild<QToolButton*>(name);
            QVERIFY2(button != nullptr, qPrintable(name));
            QCOMPARE(button->text(), caption);
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        }
        QCOMPARE(form(window).dev_label->text(), QStringLiteral("设备列表："));
        QCOMPARE(form(window).help_btn->text(), QStringLiteral("帮助"));
        QCOMPARE(form(window).settings_window_btn->text(), QStringLiteral("更多(more)"));
        QCOMPARE(form(window).label_2->text(), QString());

        // The information page is shown at start, the other three wait
        // docked and hidden after it in the central layout.
        QLayout* central = form(window).central_layout;
        QCOMPARE(central->count(), 6);
        QCOMPARE(central->itemAt(0)->widget(), form(window).left_widget);
        QCOMPARE(central->itemAt(1)->widget(), form(window).empty_widget);
        QCOMPARE(central->itemAt(2)->widget(), static_cast<QWidget*>(window.info.get()));
        QCOMPARE(central->itemAt(3)->widget(), static_cast<QWidget*>(window.run.get()));
        QCOMPARE(central->itemAt(4)->widget(), static_cast<QWidget*>(window.series_page.get()));
        QCOMPARE(central->itemAt(5)->widget(), static_cast<QWidget*>(window.monitor.get()));
        QVERIFY(!window.info->isHidden());
        QVERIFY(window.run->isHidden());
        QVERIFY(window.series_page->isHidden());
        QVERIFY(window.monitor->isHidden());
        QVERIFY(form(window).empty_widget->isHidden());
        for (QWidget* page :
             {static_cast<QWidget*>(window.info.get()), static_cast<QWidget*>(window.run.get()),
              static_cast<QWidget*>(window.series_page.get()), static_cast<QWidget*>(window.monitor.get()),
              static_cast<QWidget*>(window.settings_window.get())})
            QVERIFY(!page->testAttribute(Qt::WA_QuitOnClose));
        QVERIFY(window.settings_window->parent() == nullptr);

        // Every page got the shared services.
        QCOMPARE(window.info->notify_manager, &window.notify_manager);
        QCOMPARE(window.info->notify_data, &window.notify_data);
        QCOMPARE(window.series_page->notify_manager, &window.notify_manager);
        QCOMPARE(window.run->notify_manager, &window.notify_manager);
        QCOMPARE(window.run->notify_data, &window.notify_data);
        QCOMPARE(window.monitor->notify_manager, &window.notify_manager);
        QCOMPARE(window.monitor->notify_data, &window.notify_data);
        QVERIFY(window.run->clock_start_time.isValid());
        QCOMPARE(window.monitor->clock_start_time, window.run->clock_start_time);
        QCOMPARE(window.device_list.list, form(window).dev_list);
        QCOMPARE(window.dev_list_manager.clock, &window.clock);

        // The toast service's settings and the success-toast options.
        QCOMPARE(window.notify_manager.displayTime(), 3000);
        QCOMPARE(window.notify_manager.notifyWndSize(), QSize(200, 70));
        QCOMPARE(window.notify_manager.spacing(), 0);
        QCOMPARE(window.notify_manager.defaultIcon(), QStringLiteral(":img/warning.svg"));
        QCOMPARE(window.notify_manager.maxCount(), 10);
        QCOMPARE(window.notify_data.keys(), QStringList{QStringLiteral("icon")});
        QCOMPARE(window.notify_data.value(QStringLiteral("icon")).toString(), QStringLiteral(":img/ok.svg"));

        // The resources the form names exist.
        for (char const* image : {":/img/vm_logo_write.png", ":/img/icon-information.png", ":/img/icon-motion.png",
                                  ":/img/icon-monitor.png", ":/img/icon-series connection.png",
                                  ":/img/icon-Broadcast settings.png", ":/img/icon-reset.png", ":/img/icon-search.png",
                                  ":/img/icon-sift.png", ":/img/motor.png", ":/img/motor_new.png"})
            QVERIFY2(!QImage(QLatin1String(image)).isNull(), image);
    }

    void language_follows_the_settings_window()
    {
        SimProcess sim;
        QVERIFY(sim.start(simulator_arguments(QStringLiteral("127.0.8.108"), QStringLiteral("3"), sim_discovery)));
        DesktopRecorder desktop;
        WorkDir work(R"({"translate": 1})");
        MainWindow window(loopback_link(sim_discovery));

        // A stored English choice is in place before the form's texts are set.
        QCOMPARE(form(window).info_btn->text(), QStringLiteral("Information"));
        QCOMPARE(form(window).run_btn->text(), QStringLiteral("Run"));
        QCOMPARE(form(window).dev_label->text(), QStringLiteral("Device List:"));
        QCOMPARE(form(window).dev_find_btn->text(), QStringLiteral("Search\n"));
        QCOMPARE(window.windowTitle(), QStringLiteral("ORX Assistant V0.0.1.24"));
        QVERIFY(search(window));
        QCOMPARE(form(window).dev_list->count(), 1);
        QLabel* comm = form(window)
                           .dev_list->itemWidget(form(window).dev_list->item(0))
                           ->findChild<QLabel*>(QStringLiteral("comm_label"));
        QVERIFY(comm != nullptr);
        const QString english_comm = comm->text();

        // Back to Chinese: captions and device entries change, the title not.
        auto* language = window.settings_window->findChild<QComboBox*>(QStringLiteral("translate"));
        QVERIFY(language != nullptr);
        language->setCurrentIndex(0);
        QCOMPARE(form(window).info_btn->text(), QStringLiteral(" 信  息"));
        QCOMPARE(form(window).dev_find_btn->text(), QStringLiteral("搜索"));
        QVERIFY(comm->text() != english_comm);
        QVERIFY(comm->text().startsWith(QStringLiteral("通信固件:")));
        QCOMPARE(window.windowTitle(), QStringLiteral("ORX Assistant V0.0.1.24"));
    }

    void cached_robot_types_reach_the_self_check()
    {
        DesktopRecorder desktop;
        WorkDir work;
        QVERIFY(WorkDir::write(QStringLiteral("temp/robot_type_config.json"),
                               R"({"robot_type": {"WQ1-N2": {"192.168.137.12": {"name": "Waist_1"}}}})"));
        RobotCheck::robot_type_ip.clear();
        MainWindow window(loopback_link(silent_discovery));
        QCOMPARE(RobotCheck::robot_type_ip.value("WQ1-N2").value("Waist"), QVector<QString>{"192.168.137.12"});
        RobotCheck::robot_type_ip.clear();
        RobotCheck::robot_type_config_json = QJsonObject();
    }

    void channel_threads_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("fast_running");
        QTest::addRow("no settings file") << QByteArray() << false;
        QTest::addRow("open_fast off") << QByteArray(R"({"open_fast": false})") << false;
        QTest::addRow("open_fast on") << QByteArray(R"({"open_fast": true})") << true;
    }

    void channel_threads()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, fast_running);
        DesktopRecorder desktop;
        WorkDir work(settings);
        auto window = std::make_unique<MainWindow>(loopback_link(silent_discovery));

        QTRY_VERIFY(window->udp_comm_thread->isRunning());
        QTRY_VERIFY(window->udp_ctrl_thread->isRunning());
        QTRY_VERIFY(window->udp_log_thread->isRunning());
        QTRY_VERIFY(window->http_thread->isRunning());
        QTRY_VERIFY(window->wave_thread->isRunning());
        QCOMPARE(SettingsFlags::open_fast, fast_running);
        QCOMPARE(window->udp_fast_thread->isRunning(), fast_running);
        QVERIFY(wait_past(50));
        QCOMPARE(window->udp_fast_thread->isRunning(), fast_running);

        // Each thread object lives in its own thread, so the form's and the
        // pages' signals reach it queued.
        QCOMPARE(window->udp_comm_thread->thread(), static_cast<QThread*>(window->udp_comm_thread.get()));
        QCOMPARE(window->udp_fast_thread->thread(), static_cast<QThread*>(window->udp_fast_thread.get()));
        QCOMPARE(window->wave_thread->thread(), static_cast<QThread*>(window->wave_thread.get()));
        QCOMPARE(window->udp_comm_thread->priority(), QThread::NormalPriority);
        QCOMPARE(window->udp_ctrl_thread->priority(), QThread::HighPriority);
        QCOMPARE(window->http_thread->priority(), QThread::HighPriority);
        QCOMPARE(window->udp_log_thread->priority(), QThread::NormalPriority);
        if (fast_running)
            QCOMPARE(window->udp_fast_thread->priority(), QThread::HighestPriority);

        QElapsedTimer shutdown;
        shutdown.start();
        window.reset();
        QVERIFY2(shutdown.elapsed() < 3000, qPrintable(QString::number(shutdown.elapsed())));
        SettingsFlags::open_fast = false;
    }

    void search_lists_devices_and_shutdown_is_bounded()
    {
        SimProcess sim;
        QVERIFY(
            sim.start(simulator_arguments(QStringLiteral("127.0.8.101"), QStringLiteral("2,3,2,3"), sim_discovery)));
        DesktopRecorder desktop;
        WorkDir work;
        auto window = std::make_unique<MainWindow>(loopback_link(sim_discovery));
        window->show();
        QSignalSpy monitor_refresh(window->udp_comm_thread.get(), &UdpCommThread::dev_find_ok_slot);

        QVERIFY(search(*window));
        const QStringList expected = {"IP:127.0.8.101", "IP:127.0.8.102", "IP:127.0.8.103", "IP:127.0.8.104"};
        QCOMPARE(listed_addresses(form(*window).dev_list), expected);
        QList<int> versions;
        for (auto const& entry : window->dev_list_manager.get_item_manager_vect())
            versions << entry->protocol_version;
        QCOMPARE(versions, (QList<int>{2, 3, 2, 3}));
        QList<ActuatorThread*> const threads = actuator_threads(*window);
        for (ActuatorThread* thread : threads) {
            QVERIFY(thread != nullptr);
            QTRY_VERIFY(thread->isRunning());
            QCOMPARE(thread->priority(), QThread::HighPriority);
        }

        // A second search finds nobody new: no entry and no thread is added
        // and the listed ones keep theirs.
        QVERIFY(search(*window));
        QCOMPARE(listed_addresses(form(*window).dev_list), expected);
        QCOMPARE(actuator_threads(*window), threads);

        // Shutdown with four actuator threads and every channel running.
        QElapsedTimer shutdown;
        shutdown.start();
        window.reset();
        QVERIFY2(shutdown.elapsed() < 5000, qPrintable(QString::number(shutdown.elapsed())));
    }

    // Quitting ends a generation under way instead of waiting for it: a
    // shutdown during the largest generation takes as long as one without,
    // give or take far less than the generation would have taken (all three
    // measured in this run).
    void quitting_never_waits_for_a_generation()
    {
        SimProcess sim;
        QVERIFY(sim.start(simulator_arguments(QStringLiteral("127.0.8.121"), QStringLiteral("2"), sim_discovery)));
        DesktopRecorder desktop;
        WorkDir work;
        // Nearly six million samples of stepped sine: the largest kind of wave.
        auto request = [](MainWindow& window) {
            emit window.run->wave_generate_signal(QStringLiteral("127.0.8.121"), QStringLiteral("时间变频正弦"), false,
                                                  0, 1, 0, 0, 0, 0, 5000, 5005.9, 1e-6, 1e-9, 0, 0, 0);
        };
        auto preview_size = [](MainWindow& window) {
            ActuatorThread::ActuatorControlData& cd = actuator_threads(window).value(0)->control_data;
            QReadLocker lock(&cd.gen_wave_set.chart.lock);
            return cd.gen_wave_set.chart.levels[0].size();
        };

        // The generation itself, until the waveform thread is free again;
        // then a shutdown with nothing under way.
        qint64 generation_ms = 0;
        qint64 idle_ms = 0;
        {
            auto window = std::make_unique<MainWindow>(loopback_link(sim_discovery));
            QVERIFY(search(*window));
            QVERIFY(actuator_threads(*window).value(0) != nullptr);
            QElapsedTimer t;
            t.start();
            request(*window);
            QMetaObject::invokeMethod(
                window->wave_thread.get(), [] {}, Qt::BlockingQueuedConnection);
            generation_ms = t.elapsed();
            QTRY_COMPARE_WITH_TIMEOUT(preview_size(*window), 5900000, 60000);
            t.restart();
            window.reset();
            idle_ms = t.elapsed();
        }
        // A shutdown while the same request is under way.
        auto window = std::make_unique<MainWindow>(loopback_link(sim_discovery));
        QVERIFY(search(*window));
        QVERIFY(actuator_threads(*window).value(0) != nullptr);
        clockid_t const generator = thread_cpu_clock(window->wave_thread.get());
        qint64 const idle_cpu = cpu_ns(generator);
        request(*window);
        // The waveform thread is at work on it: it has spent processor time
        // since the request, and the wave is not out yet. Polled closely, so
        // the generation is still under way when the shutdown begins.
        QElapsedTimer waited;
        waited.start();
        while (cpu_ns(generator) - idle_cpu < 20000000 && waited.elapsed() < 60000)
            QThread::usleep(200);
        auto published = [](MainWindow& window) {
            ActuatorThread::ActuatorControlData& cd = actuator_threads(window).value(0)->control_data;
            QReadLocker lock(&cd.gen_wave_set.lock);
            return !cd.gen_wave_set.samples.isEmpty();
        };
        if (published(*window))
            QSKIP("the generation was over before the shutdown began; nothing to judge");
        QElapsedTimer shutdown;
        shutdown.start();
        window.reset();
        qint64 const busy_ms = shutdown.elapsed();
        qInfo() << "generation" << generation_ms << "ms; shutdown idle" << idle_ms << "ms, during a generation"
                << busy_ms << "ms";
        QVERIFY2(busy_ms - idle_ms < generation_ms / 2,
                 qPrintable(QString("%1 ms against %2 ms idle").arg(busy_ms).arg(idle_ms)));
    }

    void search_without_answer_and_clear()
    {
        SimProcess sim;
        QVERIFY(sim.start(simulator_arguments(QStringLiteral("127.0.8.105"), QStringLiteral("2"), sim_discovery)));
        DesktopRecorder desktop;
        WorkDir work;
        {
            // Nobody answers: the search still ends, nothing is listed.
            MainWindow window(loopback_link(silent_discovery));
            QVERIFY(search(window));
            QCOMPARE(form(window).dev_list->count(), 0);
            QVERIFY(window.dev_list_manager.get_item_manager_vect().empty());
            form(window).dev_clean_btn->click(); // with nothing listed: nothing happens
            QCOMPARE(form(window).dev_list->count(), 0);
        }
        MainWindow window(loopback_link(sim_discovery));
        QVERIFY(search(window));
        QCOMPARE(listed_addresses(form(window).dev_list), QStringList{"IP:127.0.8.105"});
        QPointer<ActuatorThread> thread = actuator_threads(window).value(0);
        QVERIFY(thread != nullptr);

        // "清除" stops and removes every actuator; a new search finds it again.
        form(window).dev_clean_btn->click();
        QCOMPARE(form(window).dev_list->count(), 0);
        QVERIFY(window.dev_list_manager.get_item_manager_vect().empty());
        QVERIFY(search(window));
        QCOMPARE(listed_addresses(form(window).dev_list), QStringList{"IP:127.0.8.105"});
        QTRY_VERIFY(actuator_threads(window).value(0)->isRunning());
    }

    void monitor_choices_follow_the_search()
    {
        SimProcess sim;
        QVERIFY(sim.start(simulator_arguments(QStringLiteral("127.0.8.106"), QStringLiteral("2,3"), sim_discovery)));
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(sim_discovery));
        // A row added before any search has no device to watch yet.
        window.monitor->add_();
        QCOMPARE(window.monitor->device_combo(0)->count(), 0);

        QVERIFY(search(window));
        QComboBox* choice = window.monitor->device_combo(0);
        QCOMPARE(choice->count(), 2);
        QCOMPARE(choice->itemText(0), QStringLiteral("127.0.8.106"));
        QCOMPARE(choice->itemText(1), QStringLiteral("127.0.8.107"));
        QCOMPARE(choice->currentIndex(), -1);
        choice->setCurrentIndex(1);
        window.monitor->update_ip_slot();
        QCOMPARE(window.monitor->device_combo(0)->currentText(), QStringLiteral("127.0.8.107"));
    }

    void ctrl_r_restarts_through_the_seam()
    {
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(silent_discovery));
        window.show();

        // Other combinations leave the event loop running; it ends with the
        // guard's code.
        QTimer::singleShot(0, &window, [&window] {
            QTest::keyClick(&window, Qt::Key_R);
            QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
            QTest::keyClick(&window, Qt::Key_R, Qt::AltModifier);
            QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
        });
        QTimer::singleShot(300, &window, [] { QCoreApplication::exit(5); });
        QCOMPARE(QCoreApplication::exec(), 5);

        QTimer::singleShot(0, &window, [&window] { QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier); });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
        guard.start(5000);
        int const code = QCoreApplication::exec();
        QCOMPARE(code, restart_exit_code);

        QStringList started;
        QStringList arguments = {QStringLiteral("unset")};
        int const result = finish_event_loop(
            code, [&](QString const& program, QStringList const& args, QProcessEnvironment const&) {
                started << program;
                arguments = args;
            });
        QCOMPARE(result, 0);
        QCOMPARE(started, QStringList{QCoreApplication::applicationFilePath()});
        QVERIFY(arguments.isEmpty());
    }

    void a_silent_actuator_shows_as_stale_data()
    {
        QTest::addColumn<QString>("generation");
        QTest::addRow("second generation") << QStringLiteral("2");
        QTest::addRow("third generation") << QStringLiteral("3");
    }

    void a_silent_actuator_shows_as_stale()
    {
        // An actuator that stops answering while the motion page charts it
        // (its simulator held by SIGSTOP): the pages' value boxes grey out
        // once the newest sample is a second old, its row in the device
        // list once it has not answered for two seconds, with the time since
        // its last answer as tooltip; all live again when it answers.
        QFETCH(QString, generation);
        SimProcess sim;
        QVERIFY(sim.start(simulator_arguments(QStringLiteral("127.0.8.131"), generation, sim_discovery)));
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(sim_discovery));
        window.resize(1366, 728);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(search(window));
        QCOMPARE(form(window).dev_list->count(), 1);
        form(window).dev_list->setCurrentRow(0);
        single_click(form(window).run_btn);
        Ui_Run& ui = *static_cast<Run*>(window.run.get())->ui;
        QListWidgetItem* item = form(window).dev_list->item(0);
        QWidget* row = form(window).dev_list->itemWidget(item);
        QList<QLabel*> live_labels;
        for (char const* name :
             {"get_position", "get_velocity", "get_current", "get_temp_mos", "get_temp_armature", "get_vbus"})
            live_labels << window.info->findChild<QLabel*>(QLatin1String(name));
        auto boxes_live = [&](bool live) {
            for (QLineEdit* box : ui.widget_2->findChildren<QLineEdit*>()) {
                if (box->isEnabled() != live)
                    return false;
            }
            return true;
        };
        auto labels_live = [&](bool live) {
            for (QLabel* label : live_labels) {
                if (label->isEnabled() != live)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!ui.lineEdit_position_new->text().isEmpty(), 5000);

        // Answering, nothing is marked, for longer than either limit.
        QElapsedTimer answering;
        answering.start();
        while (answering.elapsed() < 2500) {
            QTest::qWait(50);
            QVERIFY(boxes_live(true));
            QVERIFY(labels_live(true));
            QVERIFY(row->isEnabled());
            QVERIFY(row->toolTip().isEmpty());
        }

        Frozen frozen(sim);
        QElapsedTimer silent;
        silent.start();
        QTRY_VERIFY_WITH_TIMEOUT(boxes_live(false), 5000);
        qint64 const boxes_after = silent.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(labels_live(false), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!row->isEnabled(), 10000);
        qint64 const row_after = silent.elapsed();
        // Marked for what it is: values a second old, a row silent two.
        QVERIFY2(boxes_after >= 900, qPrintable(QString::number(boxes_after)));
        QVERIFY2(row_after >= 1900, qPrintable(QString::number(row_after)));
        QRegularExpressionMatch const seconds =
            QRegularExpression(QStringLiteral("(\\d+\\.\\d)")).match(row->toolTip());
        QVERIFY2(seconds.hasMatch(), qPrintable(row->toolTip()));
        QVERIFY2(seconds.captured(1).toDouble() >= 2.0, qPrintable(row->toolTip()));
        QCOMPARE(item->toolTip(), row->toolTip());
        // The motion page's values stay as they were, only greyed.
        QVERIFY(!ui.lineEdit_position_new->text().isEmpty());

        frozen.thaw();
        QTRY_VERIFY_WITH_TIMEOUT(boxes_live(true), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(labels_live(true), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(row->isEnabled(), 5000);
        QVERIFY(row->toolTip().isEmpty());
    }

    void language_switches_leave_samples_flowing()
    {
        // The pages rebuild their texts on a language switch, in the GUI
        // thread; the actuator threads and the channels go on meanwhile: the
        // samples of an actuator the monitor charts keep coming as often
        // while the language switches back and forth as while nothing
        // happens (the longest gap between two samples, compared).
        SimProcess sim;
        QVERIFY(sim.start(simulator_arguments(QStringLiteral("127.0.8.141"), QStringLiteral("2,3"), sim_discovery)));
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(sim_discovery));
        window.resize(1366, 728);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(search(window));
        QCOMPARE(form(window).dev_list->count(), 2);
        ActuatorThread* charted = actuator_threads(window).value(0);
        QVERIFY(charted != nullptr);
        single_click(form(window).monitor_btn);
        window.monitor->add_(QStringLiteral("127.0.8.141"), 0);
        // The other actuator selected, its pages shown in turn.
        form(window).dev_list->setCurrentRow(1);
        auto longest_gap = [&](qint64 from, qint64 to) {
            ActuatorThread::ActuatorControlData::chart_data_t& chart = charted->control_data.position;
            QReadLocker locker(&chart.lock);
            QVector<ActuatorThread::TimeData> const& level0 = chart.levels[0];
            qint64 longest = 0;
            qint64 previous = from;
            for (ActuatorThread::TimeData const& d : level0) {
                if (d.time < from || d.time > to)
                    continue;
                longest = std::max(longest, qint64(d.time) - previous);
                previous = d.time;
            }
            return std::max(longest, to - previous);
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            longest_gap(window.clock.nsecsElapsed() - 500000000LL, window.clock.nsecsElapsed()) < 200000000LL, 5000);
        auto* language = window.settings_window->findChild<QComboBox*>(QStringLiteral("translate"));
        QVERIFY(language != nullptr);
        QList<NavigationButton*> const pages = {form(window).info_btn, form(window).run_btn, form(window).monitor_btn,
                                                form(window).series_btn};

        // The control: the same time with the pages shown in turn only. A
        // busy machine can hold a thread up for a longer gap now and then,
        // in either window; a switch that stops the samples does so every
        // time. So more rounds are taken, but only while the bound is missed.
        qint64 quiet = 0;
        qint64 switching = 0;
        auto const within = [&] { return switching <= std::max<qint64>(2 * quiet, 100000000LL); };
        for (int round = 0; round < 3 && (round == 0 || !within()); ++round) {
            qint64 const quiet_from = window.clock.nsecsElapsed();
            for (int i = 0; i < 6; ++i) {
                single_click(pages.at(i % pages.size()));
                QTest::qWait(100);
            }
            qint64 const quiet_to = window.clock.nsecsElapsed();
            qint64 const switching_from = quiet_to;
            for (int i = 0; i < 6; ++i) {
                single_click(pages.at(i % pages.size()));
                language->setCurrentIndex(1 - language->currentIndex());
                QTest::qWait(100);
            }
            qint64 const switching_to = window.clock.nsecsElapsed();
            quiet = longest_gap(quiet_from, quiet_to);
            switching = longest_gap(switching_from, switching_to);
            qDebug() << "longest gap between samples: quiet" << quiet / 1000000 << "ms, switching languages"
                     << switching / 1000000 << "ms";
        }
        QVERIFY2(within(),
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(switching / 1000000).arg(quiet / 1000000)));
    }

    // A language switch changes captions, never what the user typed: every
    // field of the four pages and their windows that takes typing keeps its
    // text through a switch to English and back. The control: the captions
    // do change.
    void language_switch_keeps_what_was_typed()
    {
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(sim_discovery));
        QList<QWidget*> const roots{window.info.get(),
                                    window.run.get(),
                                    window.monitor.get(),
                                    window.series_page.get(),
                                    window.info->detailed_config_window.get(),
                                    window.series_page->robot_check_window,
                                    window.monitor->batch_dialog};
        struct typed_t
        {
            QPointer<QLineEdit> edit;
            QString name;
            QString text;
        };
        QVector<typed_t> typed;
        for (QWidget* root : roots) {
            QVERIFY(root != nullptr);
            for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
                // A spin box's or combo box's own editor is typed through
                // its owner, whose value is what counts.
                if (edit->isReadOnly() || !edit->isEnabled() || qobject_cast<QAbstractSpinBox*>(edit->parent())
                    || qobject_cast<QComboBox*>(edit->parent()))
                    continue;
                edit->clear();
                QTest::keyClicks(edit, QStringLiteral("3%1").arg(typed.size()));
                QVERIFY2(!edit->text().isEmpty(), qPrintable(edit->objectName()));
                typed.append({edit, QStringLiteral("%1/%2").arg(root->objectName(), edit->objectName()), edit->text()});
            }
        }
        QVERIFY(typed.size() > 10);
        QString const caption = window.run->ui->enable->text();
        auto* language = window.settings_window->findChild<QComboBox*>(QStringLiteral("translate"));
        QVERIFY(language != nullptr);
        language->setCurrentIndex(1);
        QVERIFY(window.run->ui->enable->text() != caption);
        language->setCurrentIndex(0);
        QCOMPARE(window.run->ui->enable->text(), caption);
        QStringList lost;
        for (typed_t const& field : typed) {
            if (field.edit.isNull())
                lost << field.name + QStringLiteral(" (gone)");
            else if (field.edit->text() != field.text)
                lost << QStringLiteral("%1: \"%2\" became \"%3\"").arg(field.name, field.text, field.edit->text());
        }
        qDebug() << typed.size() << "typed fields," << lost.size() << "changed by the switch";
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1Char('\n'))));
    }

    void updater_restart_waits_for_upgrade_and_motion()
    {
        SimProcess sim;
        QVERIFY(sim.start(simulator_arguments(QStringLiteral("127.0.8.109"), QStringLiteral("3"), sim_discovery)));
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow::LinkSetup_t link = loopback_link(sim_discovery);
        link.ota_port = 18291;
        MainWindow window(link);
        QVERIFY(window.data_file_updater->restart_hold);
        QVERIFY(window.data_file_updater->restart_hold().isEmpty());

        // An actuator streams its output mode: modes 1 to 7 hold the restart.
        QVERIFY(search(window));
        QList<ActuatorThread*> const threads = actuator_threads(window);
        QCOMPARE(threads.size(), 1);
        std::atomic<int>& mode = threads.front()->control_data.output_mode;
        for (int value : {1, 3, 7}) {
            mode = value;
            QVERIFY2(!window.data_file_updater->restart_hold().isEmpty(), qPrintable(QString::number(value)));
        }
        for (int value : {0, 8, -1}) {
            mode = value;
            QVERIFY2(window.data_file_updater->restart_hold().isEmpty(), qPrintable(QString::number(value)));
        }

        // A firmware image waits to be fetched by an actuator (one that never
        // comes): the restart is held until the upgrade is no longer pending.
        httplib::Server files;
        // One request per connection: stopping the server then waits for no
        // idle connection to time out.
        files.set_keep_alive_max_count(1);
        const std::string firmware(5000, 'f');
        files.Get("/fw.bin", [&firmware](httplib::Request const&, httplib::Response& res) {
            res.set_content(firmware, "application/octet-stream");
        });
        int const port = files.bind_to_any_port("127.0.0.1");
        QVERIFY(port > 0);
        std::thread serving([&files] { files.listen_after_bind(); });
        HttpThread* http = window.http_thread.get();
        http->set_address_finder([](QHostAddress const&) { return QStringLiteral("127.0.0.1"); });
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/fw.bin").arg(port));
        QMetaObject::invokeMethod(
            http, [http, url] { http->http_ota_slot(url, QHostAddress(QStringLiteral("127.0.8.199")), 0); },
            Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(http->pending_count(), 1, 10000);
        QVERIFY(!window.data_file_updater->restart_hold().isEmpty());
        files.stop();
        serving.join();
    }

    // A recording on the monitor page holds the restart after new data as
    // motion does, from its start until its stop has written the file; the
    // control: before the recording and after it, nothing holds it.
    void updater_restart_waits_for_a_recording()
    {
        QString const ip = QStringLiteral("127.0.8.113");
        SimProcess sim;
        QVERIFY(sim.start(simulator_arguments(ip, QStringLiteral("2"), sim_discovery)));
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(sim_discovery));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(search(window));
        single_click(form(window).monitor_btn);
        window.monitor->add_(ip, 0);
        ActuatorThread* thread = actuator_threads(window).value(0);
        QVERIFY(thread != nullptr);
        QVERIFY(position_after(thread->control_data, window.clock, 0).time >= 0);
        QCOMPARE(window.data_file_updater->restart_hold(), QString());

        QToolButton* save = window.monitor->findChild<QToolButton*>(QStringLiteral("toolButton_save"));
        QVERIFY(save != nullptr);
        save->click();
        QVERIFY(window.monitor->is_recording());
        QCOMPARE(window.data_file_updater->restart_hold(), MainWindow::tr("数据记录进行中"));
        QVERIFY(window.data_file_updater->restart_hold() != MainWindow::tr("升级或运动进行中"));

        QString const chosen = QDir::current().absoluteFilePath(QStringLiteral("held.csv"));
        auto const restore = qScopeGuard([previous = Monitor::save_file_seam] { Monitor::save_file_seam = previous; });
        Monitor::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) { return chosen; };
        save->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.monitor->is_recording(), 10000);
        QVERIFY(QFileInfo::exists(chosen));
        QCOMPARE(window.data_file_updater->restart_hold(), QString());
    }

    // A velocity given once on the series page (no stream) keeps the joint
    // turning as a stream does: the restart after new data waits for it,
    // and goes ahead once Stop has brought the joint to rest.
    void updater_restart_waits_for_a_velocity_in_force()
    {
        SimProcess sim;
        QVERIFY(sim.start(simulator_arguments(QStringLiteral("127.0.8.151"), QStringLiteral("2"), sim_discovery)));
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(sim_discovery));
        QVERIFY(search(window));
        QListWidget* const list = form(window).dev_list;
        list->setCurrentRow(0);
        emit list->itemClicked(list->item(0));
        ActuatorThread::ActuatorControlData& cd = actuator_threads(window).value(0)->control_data;
        // Where the joint stands, measured `ms` from now.
        auto position_in = [&](int ms) { return double(position_after(cd, window.clock, ms).value); };
        QVERIFY(position_after(cd, window.clock, 0).time >= 0);
        window.run->ui->enable->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.run->enable_timer.isActive(), 5000);
        QVERIFY(window.data_file_updater->restart_hold().isEmpty());

        SeriesPage& series = *window.series_page;
        auto* box = series.findChild<QCheckBox*>(QStringLiteral("checkBox_lefthand_p1_1"));
        QVERIFY(box != nullptr);
        box->setText(QStringLiteral("127.0.8.151"));
        box->setChecked(true);
        series.ui->set_velocity_lineedit->setText(QStringLiteral("60"));
        series.ui->pushButton_start->click();
        // The control: turning, and no stream runs.
        double const from = position_in(300);
        double const to = position_in(800);
        QVERIFY2(std::fabs(to - from) > 15.0, qPrintable(QStringLiteral("%1 to %2").arg(from).arg(to)));
        QCOMPARE(cd.output_mode.load() >= 1 && cd.output_mode.load() <= 7, false);
        QVERIFY(!window.data_file_updater->restart_hold().isEmpty());

        window.run->ui->set_stop_simple->click();
        double const rest_from = position_in(300);
        double const rest_to = position_in(800);
        QVERIFY2(std::fabs(rest_to - rest_from) < 3.0,
                 qPrintable(QStringLiteral("%1 to %2").arg(rest_from).arg(rest_to)));
        QVERIFY(window.data_file_updater->restart_hold().isEmpty());
        window.run->ui->disable->click();
    }

    // A Stop or a Disable that never lands (the link to the actuator stays
    // down): until the toast, the joint counts as told to move and the
    // restart after new data waits. One toast names the actuator, in words
    // that fit the command (a Disable is not asked for again); from then on,
    // while it does not answer, it no longer counts as told to move, so the
    // restart does not wait on it for ever. Its words go on: once the link
    // is back, the joint comes to rest.
    void updater_restart_waits_for_a_stop_not_confirmed_data()
    {
        QTest::addColumn<bool>("disable");
        QTest::addRow("Stop") << false;
        QTest::addRow("Disable") << true;
    }
    void updater_restart_waits_for_a_stop_not_confirmed()
    {
        QFETCH(bool, disable);
        QString const ip = QStringLiteral("127.0.8.153");
        SimProcess sim;
        QVERIFY(sim.start(simulator_arguments(ip, QStringLiteral("3"), sim_discovery)));
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(sim_discovery));
        window.notify_manager.setMaxCount(100);
        window.notify_manager.setDisplayTime(600000);
        QVERIFY(search(window));
        QListWidget* const list = form(window).dev_list;
        list->setCurrentRow(0);
        emit list->itemClicked(list->item(0));
        DevItemManager* const entry = window.dev_list_manager.get_dev_manager(QHostAddress(ip));
        QVERIFY(entry != nullptr && entry->thread != nullptr);
        ActuatorThread::ActuatorControlData& cd = entry->thread->control_data;
        QVERIFY(position_after(cd, window.clock, 0).time >= 0);
        window.run->ui->enable->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.run->enable_timer.isActive(), 5000);
        window.run->ui->set_velocity->setText(QStringLiteral("60"));
        window.run->ui->set_velocity_simple->click();
        double const from = position_after(cd, window.clock, 300).value;
        double const to = position_after(cd, window.clock, 800).value;
        QVERIFY2(std::fabs(to - from) > 15.0, qPrintable(QStringLiteral("%1 to %2").arg(from).arg(to)));

        QString const stop_text = QCoreApplication::translate("MainWindow", "执行器%1未确认停止，请检查连接或失能");
        QString const disable_text = QCoreApplication::translate("MainWindow", "执行器%1失能后未确认静止，请检查连接");
        QString const said = (disable ? disable_text : stop_text).arg(ip);
        QString const not_said = (disable ? stop_text : disable_text).arg(ip);
        auto const toasts_of = [&](QString const& text) {
            int count = 0;
            for (NotifyWindow* toast : window.notify_manager.shownToasts())
                count += toast->findChild<QLabel*>(QStringLiteral("notify-body"))->text() == text ? 1 : 0;
            return count;
        };
        auto const toasts_said = [&] { return toasts_of(said); };
        pid_t const pid = pid_t(sim.process.processId());
        QCOMPARE(::kill(pid, SIGUSR1), 0);
        if (disable)
            window.run->ui->disable->click();
        else
            window.run->ui->set_stop_simple->click();
        QVERIFY(entry->motion.told_to_move());
        QVERIFY(!window.data_file_updater->restart_hold().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(toasts_said(), 1, 15000);
        QCOMPARE(toasts_of(not_said), 0);
        QVERIFY(!entry->motion.told_to_move());
        QVERIFY(window.data_file_updater->restart_hold().isEmpty());
        QVERIFY(entry->motion.watching_rest());
        // One toast, however long the joint stays unconfirmed.
        QTest::qWait(1500);
        QCOMPARE(toasts_said(), 1);

        QCOMPARE(::kill(pid, SIGUSR2), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!entry->motion.watching_rest(), 5000);
        QVERIFY(window.data_file_updater->restart_hold().isEmpty());
        double const rest_from = position_after(cd, window.clock, 0).value;
        double const rest_to = position_after(cd, window.clock, 500).value;
        QVERIFY2(std::fabs(rest_to - rest_from) < 3.0,
                 qPrintable(QStringLiteral("%1 to %2").arg(rest_from).arg(rest_to)));
        window.run->ui->disable->click();
    }

    void help_and_toasts()
    {
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(silent_discovery));
        const QString saved = AppSettings::help_url;
        AppSettings::help_url = QStringLiteral("https://help.example/orx");
        int const before = desktop.opened.size();
        form(window).help_btn->click();
        QCOMPARE(desktop.opened.mid(before), QList<QUrl>{QUrl(QStringLiteral("https://help.example/orx"))});
        AppSettings::help_url = saved;

        // The HTTP thread's outcomes, emitted in its own thread, become
        // toasts in the GUI thread, in their order.
        HttpThread* http = window.http_thread.get();
        QMetaObject::invokeMethod(http, [http] {
            const QVariantMap ok{{QStringLiteral("icon"), QStringLiteral(":img/ok.svg")}};
            emit http->get_state_signal(QStringLiteral("127.0.8.1"), QStringLiteral("first"), ok);
            emit http->get_state_signal(QStringLiteral("127.0.8.1"), QStringLiteral("second"), {});
        });
        QTRY_COMPARE(window.notify_manager.shownToasts().size(), 2);
        QStringList bodies;
        for (NotifyWindow* toast : window.notify_manager.shownToasts())
            bodies << toast->findChild<QLabel*>(QStringLiteral("notify-body"))->text();
        QCOMPARE(bodies, (QStringList{"first", "second"}));
    }

    void screenshots_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addRow("zh") << QByteArray();
        QTest::addRow("en") << QByteArray(R"({"translate": 1})");
    }

    void screenshots()
    {
        QFETCH(QByteArray, settings);
        const QString out = qEnvironmentVariable("ORX_SCREENSHOT_DIR");
        if (out.isEmpty())
            QSKIP("ORX_SCREENSHOT_DIR not set (tests/screenshots.sh sets it under Xvfb)");
        QVERIFY(QDir().mkpath(out));
        const QString language = QString::fromLatin1(QTest::currentDataTag());
        auto save = [&](QPixmap const& picture, QString const& name) {
            return picture.save(QDir(out).filePath(name + QLatin1Char('_') + language + QStringLiteral(".png")));
        };
        SimProcess sim;
        QVERIFY(sim.start(
            simulator_arguments(QStringLiteral("127.0.8.111"), QStringLiteral("2,3,1,3,2,3"), shot_discovery)));
        DesktopRecorder desktop;
        WorkDir work(settings);
        MainWindow window(loopback_link(shot_discovery));
        // As the tool opens it: its form size, within the screen.
        fit_window_to_screen(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(search(window));
        QCOMPARE(form(window).dev_list->count(), 6);
        form(window).dev_list->setCurrentRow(1);
        QTest::qWait(300); // the information page fills in from the actuator's replies before the grab
        QVERIFY(save(window.grab(), QStringLiteral("main_window")));

        // Every page docked in the main window: the window's dark scheme is
        // scoped to its central widget, so a page must bring its own.
        QList<QPair<NavigationButton*, QString>> const docked = {
            {form(window).run_btn, QStringLiteral("docked_run")},
            {form(window).monitor_btn, QStringLiteral("docked_monitor")},
            {form(window).series_btn, QStringLiteral("docked_series")},
            {form(window).info_btn, QStringLiteral("docked_info")}};
        for (QString const& ip : window.dev_list_manager.get_all_dev_ip().mid(0, 2))
            window.monitor->add_(ip, 0);
        for (auto const& page : docked) {
            single_click(page.first);
            QTest::qWait(700); // the page laid out, with a refresh of its charts, before the grab
            QVERIFY(save(window.grab(), page.second));
        }
        // The same on a 1366 x 768 laptop screen.
        window.resize(1366, 728);
        for (auto const& page : docked) {
            single_click(page.first);
            QTest::qWait(500); // the page laid out, with a refresh of its charts, before the grab
            QVERIFY(save(window.grab(), page.second + QStringLiteral("_small")));
        }
        // The motion page's column scrolled to its end there, on each tab.
        {
            single_click(form(window).run_btn);
            Ui_Run& ui = *static_cast<Run*>(window.run.get())->ui;
            auto* scroll = qobject_cast<QScrollArea*>(ui.widget->parentWidget()->parentWidget());
            QVERIFY(scroll != nullptr);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QTest::qWait(200); // scrolled and drawn before the grab
            QVERIFY(save(window.grab(), QStringLiteral("docked_run_small_end")));
            ui.control_tab->setCurrentIndex(1);
            QTest::qWait(200); // the tab laid out before the grab
            QVERIFY(save(window.grab(), QStringLiteral("docked_run_small_advanced")));
            ui.control_tab->setCurrentIndex(0);
            scroll->verticalScrollBar()->setValue(0);
        }
        // Every page on a 1920 x 1080 screen (the motion page's look the
        // laptop sizes must not change).
        window.resize(1920, 1080);
        for (auto const& page : docked) {
            single_click(page.first);
            QTest::qWait(500); // the page laid out, with a refresh of its charts, before the grab
            QVERIFY(save(window.grab(), page.second + QStringLiteral("_large")));
        }
        single_click(form(window).run_btn);

        // Toasts stand in the screen's corner; drawn in the window's, as on a
        // screen the window fills.
        auto with_toasts = [&window] {
            QPixmap picture = window.grab();
            QPainter painter(&picture);
            QRect const screen = QGuiApplication::primaryScreen()->availableGeometry();
            for (NotifyWindow* toast : window.notify_manager.shownToasts()) {
                if (!toast->isVisible())
                    continue;
                QPoint const from_corner = toast->frameGeometry().topLeft() - screen.bottomRight();
                painter.drawPixmap(QPoint(window.width() - 1, window.height() - 1) + from_corner, toast->grab());
            }
            return picture;
        };
        auto last_toast_faded_in = [&window] {
            return !window.notify_manager.shownToasts().isEmpty()
                   && window.notify_manager.shownToasts().last()->isVisible()
                   && window.notify_manager.shownToasts().last()->windowOpacity() >= 1.0;
        };
        // A torque set-point refused while the fast channel is on, with its
        // toast drawn where it shows on the screen, large and on a laptop.
        {
            Ui_Run& ui = *static_cast<Run*>(window.run.get())->ui;
            SettingsFlags::open_fast = true;
            ui.checkBox_torque->setChecked(true);
            ui.set_current->setText(QStringLiteral("0.2"));
            for (QSize const size : {QSize(1920, 1080), QSize(1366, 728)}) {
                window.resize(size);
                QTest::qWait(300); // laid out at the new size before the grab
                ui.set_current_simple->click();
                // The refusal's toast has faded in.
                QTRY_VERIFY_WITH_TIMEOUT(!window.notify_manager.shownToasts().isEmpty()
                                             && window.notify_manager.shownToasts().last()->isVisible()
                                             && window.notify_manager.shownToasts().last()->windowOpacity() >= 1.0,
                                         10000);
                QVERIFY(save(with_toasts(), QStringLiteral("torque_fast_refused_%1").arg(size.width())));
                for (NotifyWindow* toast : window.notify_manager.shownToasts())
                    toast->hide();
            }
            SettingsFlags::open_fast = false;
            ui.checkBox_torque->setChecked(false);
        }
        // The motion owner's warnings: joints let go of at a clearing with
        // their end not confirmed, and an upgrade whose Disable did not land.
        for (QSize const size : {QSize(1920, 1080), QSize(1366, 728)}) {
            window.resize(size);
            QTest::qWait(300); // laid out at the new size before the grab
            emit window.dev_list_manager.ends_unconfirmed_signal(
                {QStringLiteral("192.168.137.10"), QStringLiteral("192.168.137.11")});
            emit window.dev_list_manager.upgrade_refused_signal(QStringLiteral("192.168.137.12"));
            QTRY_VERIFY_WITH_TIMEOUT(window.notify_manager.shownToasts().size() >= 2 && last_toast_faded_in(), 10000);
            QVERIFY(save(with_toasts(), QStringLiteral("motion_warnings_%1").arg(size.width())));
            for (NotifyWindow* toast : window.notify_manager.shownToasts())
                toast->hide();
        }
        // The series page's refusals: a velocity that is no number, an
        // upgrade with nothing ticked, and one whose ticked actuators are
        // all of the third generation, for release-channel firmware.
        {
            single_click(form(window).series_btn);
            SeriesPage& series = *window.series_page;
            // Nothing opens, so nothing is asked; were it asked, loopback.
            series.upgrade_dialog.cloud_server_seam = [] { return QStringLiteral("http://127.0.0.1:9"); };
            QCheckBox* const boxes[] = {series.findChild<QCheckBox*>(QStringLiteral("checkBox_lefthand_p1_1")),
                                        series.findChild<QCheckBox*>(QStringLiteral("checkBox_lefthand_p1_2"))};
            QString const texts[] = {boxes[0]->text(), boxes[1]->text()};
            for (QSize const size : {QSize(1920, 1080), QSize(1366, 728)}) {
                window.resize(size);
                QTest::qWait(300); // laid out at the new size before the grab
                series.ui->set_velocity_lineedit->setText(QStringLiteral("1e39"));
                series.ui->pushButton_start->click();
                series.ui->comm_factory_btn->click();
                boxes[0]->setText(QStringLiteral("127.0.8.112"));
                boxes[1]->setText(QStringLiteral("127.0.8.114"));
                for (QCheckBox* box : boxes)
                    box->setChecked(true);
                series.ui->comm_factory_btn->click();
                QVERIFY(!series.upgrade_dialog.isVisible());
                QTRY_VERIFY_WITH_TIMEOUT(last_toast_faded_in(), 10000);
                QVERIFY(save(with_toasts(), QStringLiteral("series_refusals_%1").arg(size.width())));
                // Gone, not hidden: a hidden toast still holds its place.
                for (NotifyWindow* toast : window.notify_manager.shownToasts())
                    delete toast;
                for (int i = 0; i < 2; ++i) {
                    boxes[i]->setChecked(false);
                    boxes[i]->setText(texts[i]);
                }
            }
            series.ui->set_velocity_lineedit->setText(QStringLiteral("0"));
        }
        // The motion page after an arrow key moved the selection: the gains
        // shown were the previous actuator's and are gone, so "set" has
        // nothing to write.
        {
            single_click(form(window).run_btn);
            Ui_Run& ui = *static_cast<Run*>(window.run.get())->ui;
            form(window).dev_list->setCurrentRow(1);
            emit form(window).dev_list->itemClicked(form(window).dev_list->item(1));
            QTRY_VERIFY_WITH_TIMEOUT(!ui.p_kp_imm->text().isEmpty(), 5000);
            for (QSize const size : {QSize(1920, 1080), QSize(1366, 728)}) {
                window.resize(size);
                QTest::qWait(300); // laid out at the new size before the grab
                QTest::keyClick(form(window).dev_list, Qt::Key_Down);
                ui.set_pid_imm_btn->click();
                QTRY_VERIFY_WITH_TIMEOUT(last_toast_faded_in(), 10000);
                QVERIFY(save(with_toasts(), QStringLiteral("run_arrow_key_%1").arg(size.width())));
                for (NotifyWindow* toast : window.notify_manager.shownToasts())
                    delete toast;
            }
        }
        // The motion page with the torque box ticked, then the language
        // switched away and back in the settings window: the rows still
        // name the torque modes, at both sizes.
        {
            single_click(form(window).run_btn);
            Ui_Run& ui = *static_cast<Run*>(window.run.get())->ui;
            form(window).dev_list->setCurrentRow(1); // a third-generation actuator
            emit form(window).dev_list->itemClicked(form(window).dev_list->item(1));
            ui.checkBox_torque->setChecked(true);
            auto* languages = window.settings_window->findChild<QComboBox*>(QStringLiteral("translate"));
            QVERIFY(languages != nullptr);
            int const shown = languages->currentIndex();
            languages->setCurrentIndex(1 - shown);
            languages->setCurrentIndex(shown);
            for (QSize const size : {QSize(1920, 1080), QSize(1366, 728)}) {
                window.resize(size);
                QTest::qWait(300); // laid out at the new size before the grab
                QVERIFY(save(window.grab(), QStringLiteral("run_torque_after_switch_%1").arg(size.width())));
            }
            ui.checkBox_torque->setChecked(false);
        }
        // The monitor's spectrum with its axis fitted and the cursor on,
        // and the pages while the actuators do not answer (the simulator
        // held), at both sizes.
        for (QSize const size : {QSize(1920, 1080), QSize(1366, 728)}) {
            window.resize(size);
            single_click(form(window).monitor_btn);
            auto* freq_view = window.monitor->findChild<QCheckBox*>(QStringLiteral("enable_freq_view"));
            QVERIFY(freq_view != nullptr);
            if (!freq_view->isChecked())
                freq_view->click();
            QTest::qWait(1500); // a few spectra
            window.monitor->freq_plot->on_act_tracerToggled(true);
            QTest::qWait(300);
            QVERIFY(save(window.grab(), QStringLiteral("docked_monitor_spectrum_%1").arg(size.width())));
            window.monitor->freq_plot->on_act_tracerToggled(false);
            freq_view->click();
        }
        {
            Frozen frozen(sim);
            QTest::qWait(2600); // past both marks
            for (QSize const size : {QSize(1920, 1080), QSize(1366, 728)}) {
                window.resize(size);
                for (auto const& page : {docked.at(0), docked.at(3)}) {
                    single_click(page.first);
                    QTest::qWait(400); // laid out and drawn before the grab
                    QVERIFY(save(window.grab(), page.second + QStringLiteral("_silent_%1").arg(size.width())));
                }
            }
        }
        window.resize(1400, 780);
        fit_window_to_screen(window);

        // The settings window opened over the main window, on the screen.
        window.move(QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(150, 100));
        window.resize(1200, 760);
        QTest::qWait(200);
        form(window).settings_window_btn->click();
        QVERIFY(QTest::qWaitForWindowExposed(window.settings_window.get()));
        QTest::qWait(300); // laid out and drawn before the grab
        QVERIFY(save(QGuiApplication::primaryScreen()->grabWindow(0), QStringLiteral("settings_over_main_window")));
        window.settings_window->hide();
        window.resize(1400, 780);
        fit_window_to_screen(window);

        // The settings window on its own.
        window.settings_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.settings_window.get()));
        QTest::qWait(200); // laid out and drawn before the grab
        QVERIFY(save(window.settings_window->grab(), QStringLiteral("settings")));
        window.settings_window->hide();

        // The question the settings window asks after saving.
        QMessageBox box;
        box.setText(QCoreApplication::translate("SettingsWindow", "保存配置需要重启后才能够生效，是否需要重启"));
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::qWait(200); // laid out and drawn before the grab
        QVERIFY(save(box.grab(), QStringLiteral("question")));
        box.hide();

        // A page as a window of its own.
        double_click(form(window).series_btn);
        QVERIFY(window.series_page->isWindow());
        QVERIFY(QTest::qWaitForWindowExposed(window.series_page.get()));
        QTest::qWait(300); // laid out and drawn before the grab
        QVERIFY(save(window.series_page->grab(), QStringLiteral("undocked_series")));
        window.series_page->close();

        // Thirteen toasts: ten on screen, three waiting behind the counter.
        QList<QPair<char const*, char const*>> const texts = {{"警告,请重启", "数据文件有更新"},
                                                              {"等待重启", "升级或运动进行中"}};
        for (int i = 1; i <= 13; ++i) {
            QVariantMap data;
            QString title = QStringLiteral("127.0.8.%1").arg(110 + i);
            QString body = QCoreApplication::translate("HttpThread", "开始下载固件");
            if (i % 3 == 0) {
                data.insert(QStringLiteral("icon"), QStringLiteral(":img/ok.svg"));
                body = QCoreApplication::translate("HttpThread", "获取固件成功");
            } else if (i <= 2) {
                title = QCoreApplication::translate("DataFileUpdater", texts[i - 1].first);
                body = QCoreApplication::translate("DataFileUpdater", texts[i - 1].second);
            }
            window.notify_manager.notify(title, body, data);
        }
        // Every toast on screen has faded in.
        auto faded_in = [&window] {
            int shown = 0;
            for (NotifyWindow* toast : window.notify_manager.shownToasts()) {
                if (!toast->isVisible())
                    continue;
                if (toast->windowOpacity() < 1.0)
                    return false;
                ++shown;
            }
            return shown > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(faded_in(), 10000);
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen != nullptr);
        QVERIFY(save(screen->grabWindow(0), QStringLiteral("toasts")));
    }
};

// Inside the namespace test bed: the product's own addresses.
class TestAppMainWindowTestbed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Only broadcast where the bed's marker, its namespace and its
        // address all say this is the bed.
        QString why;
        QVERIFY2(inside_testbed(why), qPrintable(why));
        init_shell_resources();
    }

    void search_button_lists_the_actuators()
    {
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window; // the product's defaults
        window.show();
        QVERIFY(search(window));
        QCOMPARE(listed_addresses(form(window).dev_list),
                 (QStringList{"IP:192.168.137.101", "IP:192.168.137.102", "IP:192.168.137.103"}));
        QList<int> versions;
        for (auto const& entry : window.dev_list_manager.get_item_manager_vect()) {
            versions << entry->protocol_version;
            QVERIFY(entry->thread != nullptr);
            QTRY_VERIFY(entry->thread->isRunning());
        }
        QCOMPARE(versions, (QList<int>{2, 3, 2}));
    }
};

// Outside the bed: run this program once more inside it.
class TestAppMainWindowOutside : public QObject
{
    Q_OBJECT

private slots:
    void search_inside_testbed()
    {
        ORX_RERUN_IN_TESTBED((QStringList{QStringLiteral("--count"), QStringLiteral("3"),
                                          QStringLiteral("--generations"), QStringLiteral("2,3,2")}),
                             240000);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("ORX_TESTBED")) {
        TestAppMainWindowTestbed inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestAppMainWindow main_window;
    int status = QTest::qExec(&main_window, argc, argv);
    // A run of chosen functions (e.g. the screenshot script) stays with them.
    if (argc <= 1 && !qEnvironmentVariableIsSet("ORX_SCREENSHOT_DIR")) {
        TestAppMainWindowOutside outside;
        status |= QTest::qExec(&outside, argc, argv);
    }
    return status;
}

#include "tst_app_main_window.moc"
