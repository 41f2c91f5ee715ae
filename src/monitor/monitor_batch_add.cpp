// The monitor page's batch add.

#include "monitor/monitor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QHostAddress>
#include <QMenu>
#include <QResizeEvent>
#include <QTableWidgetItem>
#include <QTimer>

#include <algorithm>
#include <cfloat>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <charconv>
#include <limits>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <random>

#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "monitor/column_cache.h"
#include "monitor/column_graph.h"
#include "monitor/curve_plot.h"
#include "monitor/fft.h"
#include "widgets/window_placement.h"
#include "widgets/resizable_table.h"
#include "widgets/notify_manager.h"
#include "monitor/monitor_shared.h"
#include "ui_monitor.h"

#include <QGuiApplication>
#include <QScreen>

// ---- batch add ----

void Monitor::batch_add()
{
    // Rows left over from an earlier batch are made before the dialog opens, so the queue filled
    // below starts without them.
    make_rows_now();
    batch_dialog->clear();
    for (auto const& entry : dev_list_manager.get_item_manager_vect())
        batch_dialog->add(entry->ip_str);
    QScreen* screen = this->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr)
        batch_dialog->fit_to(screen->availableGeometry(), expected_frame(*batch_dialog, this));
    place_over(*batch_dialog, this);
    // The marks are read only after this call returns, so the device list has to be filled in
    // before it.
    batch_dialog_seam(*batch_dialog);

    // Error codes start from off in each entry; the loop below sets them again from the dialog's
    // marks.
    for (auto& entry : save_map)
        entry.second.error_code = false;

    // Quantity index of each batch-add column after the error codes' own.
    struct pick_t
    {
        bool save_mark::*mark;
        int quantity;
    };
    // Quantities 6 to 10 have no pick here. A mark with position and foc_target_current set queues
    // two rows, with quantities 0 and 13.
    pick_t const picks[] = {
        {&save_mark::position, 0},
        {&save_mark::velocity, 1},
        {&save_mark::current, 2},
        {&save_mark::torque, 3},
        {&save_mark::mos_temperature, 4},
        {&save_mark::armature_temperature, 5},
        {&save_mark::foc_target_position, 11},
        {&save_mark::foc_target_velocity, 12},
        {&save_mark::foc_target_current, 13},
    };
    for (save_mark const& mark : batch_dialog->get_mark()) {
        ActuatorThread* thread = live_thread(mark.ip);
        // A device can be gone by the time the dialog closes; it is reported and skipped, and the
        // other marks still go through.
        if (thread == nullptr) {
            if (notify_manager != nullptr)
                notify_manager->notify(mark.ip, tr("不存在"), QVariantMap());
            continue;
        }
        thread->control_data.error_code_flag.store(mark.error_code);
        // Creates the entry if the device has none yet; one that ends up without a mark is erased
        // at the end.
        save_mark& entry = save_map[device_key(mark.ip)];
        entry.error_code = mark.error_code;
        entry.ip = mark.ip;
        for (pick_t const& pick : picks) {
            // Queued device by device, so that one device's rows follow each other, which lets the
            // refresh look its thread up once for them.
            if (mark.*pick.mark)
                rows_to_make.push_back({mark.ip, pick.quantity});
        }
    }
    if (!rows_to_make.empty()) {
        if (rows_to_make_timer == nullptr) {
            rows_to_make_timer = new QTimer(this);
            rows_to_make_timer->setSingleShot(true);
            // With a zero interval the first slice runs from the event loop, after this function
            // has returned.
            rows_to_make_timer->setInterval(0);
            connect(rows_to_make_timer, &QTimer::timeout, this, &Monitor::make_rows_slice);
        }
        rows_to_make_timer->start();
    }

    // Keys are collected first, because erasing inside the range loop would invalidate the
    // iterator it stands on. The refresh creates an entry again when it marks a polled quantity of
    // a shown row.
    QVector<QString> flagless;
    for (auto const& entry : save_map) {
        if (!any_mark(entry.second))
            flagless.append(entry.first);
    }
    for (QString const& key : flagless)
        save_map.erase(key);
}
