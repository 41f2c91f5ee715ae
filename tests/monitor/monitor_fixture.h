// What every test of the monitor page stands on: a registry whose entries
// have actuator threads that never run (the test is the only producer of
// their samples), the page over it with its toasts, the forms' widgets by
// name, the page's seams (save dialog, colour dialog, batch dialog), the
// English translation for a test's scope, and a few readings of the table.
#pragma once

#include "settings/app_settings.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "selection_rig.h"
#include "test_helpers.h"
#include "monitor/monitor.h"
#include "monitor/column_graph.h"
#include "monitor/curve_plot.h"
#include "monitor/dialog_batch_add.h"
#include "monitor/fft.h"
#include "widgets/file_dialog.h"
#include "widgets/kit_resources.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QMouseEvent>
#include <QProcess>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtTest>

#include <atomic>
#include <ctime>
#include <cfloat>
#include <cmath>
#include <memory>
#include <thread>

using CD = ActuatorThread::ActuatorControlData;


// The forms' widgets, found by their object names.
struct MonitorView
{
    // Each pointer is borrowed from the page and is valid only while the page lives. A name that
    // isn't found, or a widget of another class, leaves its pointer null instead of failing here.
    explicit MonitorView(QWidget& page)
    {
        auto get = [&page](char const* name) { return page.findChild<QWidget*>(QLatin1String(name)); };
        toolButton_add = qobject_cast<QToolButton*>(get("toolButton_add"));
        toolButton_delete = qobject_cast<QToolButton*>(get("toolButton_delete"));
        toolButton_save = qobject_cast<QToolButton*>(get("toolButton_save"));
        toolButton_cursor = qobject_cast<QToolButton*>(get("toolButton_cursor"));
        toolButton_batch_add = qobject_cast<QToolButton*>(get("toolButton_batch_add"));
        toolButton_drag = qobject_cast<QToolButton*>(get("toolButton_drag"));
        toolButton_box_enlarge = qobject_cast<QToolButton*>(get("toolButton_box_enlarge"));
        time_custom_plot = qobject_cast<QCustomPlot*>(get("time_custom_plot"));
        frequency_custom_plot = qobject_cast<QCustomPlot*>(get("frequency_custom_plot"));
        tableWidget = qobject_cast<QTableWidget*>(get("tableWidget"));
        x_realtime = qobject_cast<QCheckBox*>(get("x_realtime"));
        y_auto_scale = qobject_cast<QCheckBox*>(get("y_auto_scale"));
        enable_freq_view = qobject_cast<QCheckBox*>(get("enable_freq_view"));
        buttonBox = page.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    }
    // Lets a view returned by value be used with `->` as well as with a dot, as if it were a
    // pointer to the form.
    MonitorView* operator->() { return this; }
    QToolButton* toolButton_add;
    QToolButton* toolButton_delete;
    QToolButton* toolButton_save;
    QToolButton* toolButton_cursor;
    QToolButton* toolButton_batch_add;
    QToolButton* toolButton_drag;
    QToolButton* toolButton_box_enlarge;
    QCustomPlot* time_custom_plot;
    QCustomPlot* frequency_custom_plot;
    QTableWidget* tableWidget;
    QCheckBox* x_realtime;
    QCheckBox* y_auto_scale;
    QCheckBox* enable_freq_view;
    QDialogButtonBox* buttonBox;
};

// Searches the page anew on each call, so keep the result where a loop needs it often.
inline MonitorView ui_of(QWidget& w)
{
    return MonitorView(w);
}

// Fixed, so that what the page derives from its `clock_start_time` doesn't depend on when the test
// runs.
inline const QDateTime record_epoch(QDate(2026, 1, 2), QTime(3, 4, 5, 0));

// A registry whose entries have actuator threads that never run: the test
// is the only producer of their samples.
struct MonitorBench
{
    // The registry, the actuator threads and the page are all handed this one clock, so sample
    // times can be compared between devices.
    QElapsedTimer clock;
    QListWidget list;
    DevListManager registry;
    SelectionRows rows{registry};
    NotifyManager notify;
    QMap<QString, QVariant> ok_data{{QStringLiteral("icon"), QStringLiteral(":img/ok.svg")}};
    std::unique_ptr<Monitor> page;

    // Makes no page: devices are added first where a test needs them, then `open()` is called. The
    // clock is started before anything can read it, since an unstarted QElapsedTimer gives no
    // meaningful time.
    MonitorBench()
    {
        clock.start();
        rows.init(&list);
        registry.clock = &clock;
        // A high count, a long display time and no animation, so that `toasts()` can still find
        // earlier messages when a test compares them at its end.
        notify.setMaxCount(1000);
        notify.setDisplayTime(600000);
        notify.setAnimateTime(0);
    }
    ~MonitorBench()
    {
        // The page goes first, because it was given raw pointers to `notify` and `ok_data` and
        // references to the registry and the clock.
        page.reset();
        for (NotifyWindow* w : notify.shownToasts())
            w->hide();
    }

    // With `live` false no thread is made, and the result is null unless the entry already has
    // one. Adding the same address again keeps an existing thread, so pointers and samples a test
    // already holds stay in use.
    ActuatorThread* add_device(QString const& ip, bool live = true)
    {
        registry.add_dev_item(QHostAddress(ip), QStringLiteral("t"), QStringLiteral("1.0"), QStringLiteral("0.3.0.6"),
                              QStringLiteral("mac-") + ip, 2);
        DevItemManager* entry = registry.get_dev_manager(QHostAddress(ip));
        // Constructed but not started: its `control_data` buffers are what the tests fill and the
        // page reads.
        if (live && entry->thread == nullptr)
            entry->thread = new ActuatorThread(entry->address, ip, QStringLiteral("0.3.0.6"), QStringLiteral("1.0"),
                                               clock, 2);
        return entry->thread;
    }
    // Null both for an unknown address and for a device added without a thread.
    ActuatorThread* thread(QString const& ip) const
    {
        DevItemManager* entry = registry.get_dev_manager(QHostAddress(ip));
        return entry != nullptr ? entry->thread : nullptr;
    }

    // May be called again: the new page is built while the old one still exists, then replaces it,
    // which invalidates earlier references. The notifier and its data are set before the page is
    // shown.
    Monitor& open()
    {
        page = std::make_unique<Monitor>(registry, clock, nullptr);
        page->notify_manager = &notify;
        page->notify_data = &ok_data;
        page->clock_start_time = record_epoch;
        page->resize(1200, 753);
        page->show();
        page->refresh_timer->stop(); // the tests refresh by hand
        return *page;
    }

    QStringList toasts() const { return toast_texts(notify); }
};

// Times are in nanoseconds on the bench's clock, and `values` must be at least as long as `times`.
// `buffer` is meant to be one of `data`'s own, such as `data.position`.
inline void feed(CD& data, CD::chart_data_t& buffer, QVector<qint64> const& times, QVector<float> const& values)
{
    for (int i = 0; i < times.size(); ++i)
        data.add_timedata_rt(values.at(i), times.at(i), buffer);
}

inline QTableWidget* table(Monitor& page)
{
    return ui_of(page).tableWidget;
}

inline QString cell(Monitor& page, int row, int column)
{
    QTableWidgetItem* item = table(page)->item(row, column);
    return item != nullptr ? item->text() : QStringLiteral("<none>");
}

// Every row, its graphs in both plots and its list entries still belong to
// one curve: same name, same colour.
inline void check_aligned(Monitor& page)
{
    QTableWidget* t = table(page);
    QCustomPlot* time = ui_of(page).time_custom_plot;
    QCustomPlot* freq = ui_of(page).frequency_custom_plot;
    // The counts are compared first, so that the loop's row indexes are valid in both plots and
    // both lists. A failed QCOMPARE returns from this helper only: the test is marked failed, but
    // its caller runs on.
    QCOMPARE(time->graphCount(), t->rowCount());
    QCOMPARE(freq->graphCount(), t->rowCount());
    QCOMPARE(page.device_list().size(), t->rowCount());
    QCOMPARE(page.quantity_list().size(), t->rowCount());
    for (int r = 0; r < t->rowCount(); ++r) {
        QCOMPARE(time->graph(r)->name(), cell(page, r, page.name_column));
        QCOMPARE(freq->graph(r)->name(), cell(page, r, page.name_column));
        QColor const colour = t->item(r, page.colour_column)->background().color();
        QCOMPARE(time->graph(r)->pen().color(), colour);
        QCOMPARE(freq->graph(r)->pen().color(), colour);
        QCOMPARE(page.device_list().at(r), page.device_combo(r)->currentText());
        QCOMPARE(page.quantity_list().at(r), page.quantity_combo(r)->currentIndex());
    }
}

inline QString map_text(Monitor& page)
{
    QStringList parts;
    for (auto const& e : page.save_map) {
        save_mark const& m = e.second;
        QString flags;
        for (bool b : {m.position, m.velocity, m.current, m.torque, m.mos_temperature, m.armature_temperature,
                       m.foc_target_position, m.foc_target_velocity, m.foc_target_current, m.error_code})
            flags += b ? QLatin1Char('1') : QLatin1Char('0');
        parts << e.first + QLatin1Char('=') + m.ip + QLatin1Char(':') + flags;
    }
    return parts.join(QLatin1Char(' '));
}

inline void select_rows(Monitor& page, QList<int> const& rows)
{
    QTableWidget* t = table(page);
    // The selections below add to one another, so the old one must be cleared first; an empty
    // `rows` leaves nothing selected.
    t->clearSelection();
    for (int r : rows) {
        // Pick a cell with an item: name cells are not selectable, scales are.
        t->selectionModel()->select(t->model()->index(r, page.scale_column), QItemSelectionModel::Select);
    }
}

inline QStringList read_lines(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A final newline leaves an empty last piece: "a\nb\n" splits into "a", "b" and "", and only
    // that last one is dropped. Empty lines inside the file stay, which lets a caller see gap
    // lines. An empty file and one that can't be opened both give an empty list.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

using WorkDir = ScopedWorkDir;

// Answers the page's dialogs without showing them. The hooks are static and capture this object,
// so it must outlive any dialog the page opens; they read the fields when called, so a test can
// change an answer between two actions.
struct Seams
{
    QString chosen;
    QColor pick;
    bool colour_accept = false;
    std::function<void(DialogBatchAdd&)> batch;
    // The questions the page asked (their texts and default buttons) and
    // the answer it gets: replace, or not.
    QStringList questions;
    // Parallel to `questions`: a box without a default button adds an empty string, so the indexes
    // still match.
    QStringList question_defaults;
    bool replace = false;
    Seams()
    {
        Monitor::question_seam = [this](QMessageBox& box) {
            questions << box.text();
            question_defaults << (box.defaultButton() != nullptr ? box.defaultButton()->text() : QString());
            // Clicking the button records the answer as a user's click would, without entering
            // `exec()`. The box must have both a Yes and a No button, as `button()` returns null
            // for one it lacks.
            box.button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        };
        Monitor::save_file_seam = [this](QWidget*, QString const&, QString const&, QString const&) { return chosen; };
        Monitor::colour_dialog_seam = [this](QColorDialog& d) {
            // Set before the dialog is accepted, because accepting takes the current colour as the
            // selected one. On a reject it is set too, so a test can see that a cancelled pick is
            // not applied.
            d.setCurrentColor(pick);
            if (colour_accept)
                d.accept();
            else
                d.reject();
        };
        Monitor::batch_dialog_seam = [this](DialogBatchAdd& d) {
            if (batch)
                batch(d);
            else
                d.reject();
        };
    }
    ~Seams()
    {
        // Puts back the real dialogs, not whatever hooks were set before, so two of these objects
        // must not overlap in one test.
        Monitor::save_file_seam = ask_save_file_name;
        Monitor::colour_dialog_seam = [](QColorDialog& d) { d.exec(); };
        Monitor::batch_dialog_seam = [](DialogBatchAdd& d) { d.exec(); };
        Monitor::question_seam = [](QMessageBox& box) { box.exec(); };
    }
};

// Null when the translation can't be loaded. The application keeps only a pointer to the
// translator, so the caller must hold the result for as long as the English texts are wanted.
inline std::unique_ptr<QTranslator> english()
{
    init_translation_resources();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("://Language/linguist_en.qm")))
        return nullptr;
    qApp->installTranslator(translator.get());
    return translator;
}

// The English translation installed for a test's scope, when asked for.
struct Language
{
    explicit Language(bool in_english)
        : wanted(in_english)
    {
        if (in_english)
            translator = english();
    }
    ~Language()
    {
        if (translator)
            qApp->removeTranslator(translator.get());
    }
    // False only when English was asked for and failed to load; check it before comparing texts.
    bool ok() const { return !wanted || translator != nullptr; }

    bool wanted;
    std::unique_ptr<QTranslator> translator;
};

// The spectra are made beside the GUI thread and shown by a later refresh:
// refreshes until the round that the first one began is shown.
inline bool refresh_spectra(Monitor& page)
{
    page.refresh();
    QElapsedTimer waited;
    waited.start();
    // `open()` stops the page's timer, so the loop must call `refresh()` itself for a finished
    // round to be shown. False means the page was still busy after 60 seconds.
    while (page.spectrum_busy() && waited.elapsed() < 60000) {
        QTest::qWait(2);
        page.refresh();
    }
    return !page.spectrum_busy();
}

// Samples 1 ms apart from 1 s on the clock.
inline qint64 t_ms(int k)
{
    // In nanoseconds, as `add_timedata_rt` takes them: `t_ms(250)` is 1250000000, that is 1.25 s.
    return 1000000000LL + qint64(k) * 1000000LL;
}
