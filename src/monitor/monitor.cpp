// The monitor page: its seams, its table of quantities, and building and
// tearing down the page.

#include "monitor/monitor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QHostAddress>
#include <QMessageBox>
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
#include "widgets/file_dialog.h"
#include "widgets/resizable_table.h"
#include "widgets/notify_manager.h"
#include "monitor/monitor_shared.h"
#include "monitor/monitor_spectrum.h"
#include "ui_monitor.h"

namespace {

using CD = ActuatorThread::ActuatorControlData;

// Marks whichever of the drag and box zoom buttons is active; the other gets an empty sheet and
// falls back to its inherited look.
char const* const highlighted = "background: rgb(0,0,0);";

using namespace monitor_shared;

} // namespace

// These static functions hold how the page's dialogs are run. The defaults block in exec() until
// the dialog closes; a replacement can set the dialog's state and return instead. Being static, a
// replacement applies to every Monitor at once.
std::function<void(QColorDialog&)> Monitor::colour_dialog_seam = [](QColorDialog& dialog) { dialog.exec(); };
std::function<void(DialogBatchAdd&)> Monitor::batch_dialog_seam = [](DialogBatchAdd& dialog) { dialog.exec(); };
std::function<void(QMessageBox&)> Monitor::question_seam = [](QMessageBox& box) { box.exec(); };
std::function<QString(QWidget*, QString const&, QString const&, QString const&)> Monitor::save_file_seam =
    [](QWidget* parent, QString const& caption, QString const& proposed, QString const& filter) {
        return ask_save_file_name(parent, caption, proposed, filter);
    };

// Each entry names either a buffer or a set member, never both and never neither: buffer_of()
// takes the set member whenever the buffer is null, so an entry without both would apply a null
// member pointer. The set quantities carry no flag and no save_mark field. Captions are only
// marked for translation here and need tr() where they are shown. The position in the table is the
// index q, so reordering changes what an index means.
Monitor::quantity_t const Monitor::quantities[quantity_count] = {
    {QT_TR_NOOP("位置"), &CD::position, nullptr, &CD::position_flag, &save_mark::position},
    {QT_TR_NOOP("速度"), &CD::velocity, nullptr, &CD::velocity_flag, &save_mark::velocity},
    {QT_TR_NOOP("电流"), &CD::current, nullptr, &CD::current_flag, &save_mark::current},
    {QT_TR_NOOP("力矩"), &CD::torque, nullptr, &CD::torque_flag, &save_mark::torque},
    {QT_TR_NOOP("mos温度"), &CD::mos_temperature, nullptr, &CD::mos_temperature_flag, &save_mark::mos_temperature},
    {QT_TR_NOOP("绕组温度"), &CD::armature_temperature, nullptr, &CD::armature_temperature_flag,
     &save_mark::armature_temperature},
    {QT_TR_NOOP("设置位置"), nullptr, &CD::position_set, nullptr, nullptr},
    {QT_TR_NOOP("设置速度"), nullptr, &CD::velocity_set, nullptr, nullptr},
    {QT_TR_NOOP("设置电流"), nullptr, &CD::current_set, nullptr, nullptr},
    {QT_TR_NOOP("设置力矩"), nullptr, &CD::torque_set, nullptr, nullptr},
    {QT_TR_NOOP("设置PD位置"), nullptr, &CD::pd_set, nullptr, nullptr},
    {QT_TR_NOOP("执行位置"), &CD::foc_target_position, nullptr, &CD::foc_target_position_flag,
     &save_mark::foc_target_position},
    {QT_TR_NOOP("执行速度"), &CD::foc_target_velocity, nullptr, &CD::foc_target_velocity_flag,
     &save_mark::foc_target_velocity},
    {QT_TR_NOOP("执行电流"), &CD::foc_target_current, nullptr, &CD::foc_target_current_flag,
     &save_mark::foc_target_current},
};

// Returns a pointer into `data`, valid only as long as `data` is. Index 1 gives the velocity
// buffer, index 7 the chart inside velocity_set, and an index outside the table, such as the -1 of
// a combo box without a selection, gives null.
Monitor::ControlData::chart_data_t* Monitor::buffer_of(ControlData& data, int q)
{
    if (q < 0 || q >= quantity_count)
        return nullptr;
    quantity_t const& quantity = quantities[q];
    if (quantity.buffer != nullptr)
        return &(data.*quantity.buffer);
    return &((data.*quantity.set).chart);
}

QString Monitor::device_key(QString const& device)
{
    // Keeps what follows the last dot, so an address ending in .23 gives "23". Without a dot
    // lastIndexOf() returns -1 and the whole text is kept. Addresses that differ only before the
    // last dot share a key.
    return device.mid(device.lastIndexOf(QLatin1Char('.')) + 1);
}

bool Monitor::any_mark(save_mark const& m)
{
    // error_code counts too, although the quantity table has no entry for it: a mark with nothing
    // else set is still a mark.
    return m.position || m.velocity || m.current || m.torque || m.mos_temperature || m.armature_temperature
           || m.foc_target_position || m.foc_target_velocity || m.foc_target_current || m.error_code;
}

Monitor::Monitor(DevListManager& manager, QElapsedTimer& clock, QWidget* parent)
    : PageWidget(parent)
    , ui(new Ui_Monitor)
    , dev_list_manager(manager)
    , clock(clock)
{
    // Created without a parent, like the two dialogs below, so the destructor deletes them by
    // hand. The recorder is a child of the page and is deleted by QObject after the destructor's
    // body.
    refresh_timer = new QTimer();
    recorder_ = new Recorder(manager, clock, this);
    colour_dialog = new QColorDialog();
    batch_dialog = new DialogBatchAdd(nullptr);
    ui->setupUi(this);

    // An undocked page is a window of its own; closing it must not end the tool.
    setAttribute(Qt::WA_QuitOnClose, false);

    // One input and one output block of spectrum_capacity points, allocated once for the page's
    // lifetime. They come from malloc and must be released with free.
    spectrum_in = static_cast<kiss_fft_cpx*>(std::malloc(sizeof(kiss_fft_cpx) * spectrum_capacity));
    spectrum_out = static_cast<kiss_fft_cpx*>(std::malloc(sizeof(kiss_fft_cpx) * spectrum_capacity));

    QTableWidget* table = ui->tableWidget;
    struct caption_t
    {
        char const* text;
        int* column;
    };
    // Maps captions to column members, so the code below does not depend on the form's column
    // order. It has to run before the first use of a column member, and in the language setupUi()
    // filled the headers with.
    caption_t const captions[] = {
        {QT_TR_NOOP("时域"), &time_column},         {QT_TR_NOOP("频域"), &freq_column},
        {QT_TR_NOOP("名字"), &name_column},         {QT_TR_NOOP("设备"), &device_column},
        {QT_TR_NOOP("设备属性"), &quantity_column}, {QT_TR_NOOP("颜色"), &colour_column},
        {QT_TR_NOOP("点类型"), &point_column},      {QT_TR_NOOP("线条类型"), &line_column},
        {QT_TR_NOOP("缩小比例"), &scale_column},    {QT_TR_NOOP("竖直偏置"), &offset_column},
        {QT_TR_NOOP("value(实时)"), &value_column}, {QT_TR_NOOP("最大值"), &max_column},
        {QT_TR_NOOP("最小值"), &min_column},
    };
    for (int c = 0; c < table->columnCount(); ++c) {
        QTableWidgetItem* header = table->horizontalHeaderItem(c);
        if (header == nullptr)
            continue;
        for (caption_t const& caption : captions) {
            if (header->text() == tr(caption.text))
                *caption.column = c;
        }
    }

    QHeaderView* header = table->horizontalHeader();
    // Sets every section, so it must come before the calls that fix single columns; placed after
    // them it would make those stretch again.
    header->setSectionResizeMode(QHeaderView::Stretch);
    // The device column holds a whole address, the widest one included: it
    // is the one thing that tells the actuators apart. The stretching
    // columns give way first.
    {
        // A combo box that is never shown, given the cells' style and font and polished so that
        // its size hint matches a real cell's.
        QComboBox widest;
        widest.setStyleSheet(QLatin1String(combo_style));
        widest.setFont(table->font());
        widest.addItem(QStringLiteral("255.255.255.255"));
        widest.ensurePolished();
        header->setSectionResizeMode(device_column, QHeaderView::Fixed);
        // A cell widget leaves the grid line to the table.
        int const grid = table->showGrid() ? 1 : 0;
        // At least 130 pixels: a hint of 110 plus the grid line still gives 130, a hint of 141
        // gives 142.
        header->resizeSection(device_column, std::max(130, widest.sizeHint().width() + grid));
    }
    fit_text_columns();
    for (int c : {value_column, max_column, min_column})
        header->setSectionResizeMode(c, QHeaderView::Fixed), header->resizeSection(c, 100);
    for (int c : {time_column, freq_column})
        header->setSectionResizeMode(c, QHeaderView::Fixed), header->resizeSection(c, 50);

    // Inset 0 is the legend QCustomPlot creates by default: top left in the time plot, top right
    // in the frequency plot.
    ui->time_custom_plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignLeft | Qt::AlignTop);
    ui->frequency_custom_plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignRight | Qt::AlignTop);

    time_plot = new CurvePlot(ui->time_custom_plot, tr("时域图"));
    freq_plot = new CurvePlot(ui->frequency_custom_plot, tr("频域图"));
    // A spectrum per row, all new at once: stroking each with smoothed edges
    // took the frequency plot longer than a refresh.
    freq_plot->set_columns_always(true);
    ui->frequency_custom_plot->hide();

    // Both plots switch together, so the highlighted button describes the mode of either one.
    connect(ui->toolButton_drag, &QToolButton::clicked, this, [this] {
        time_plot->set_drag_or_enlarge(true);
        freq_plot->set_drag_or_enlarge(true);
        ui->toolButton_drag->setStyleSheet(QLatin1String(highlighted));
        ui->toolButton_box_enlarge->setStyleSheet(QString());
    });
    connect(ui->toolButton_box_enlarge, &QToolButton::clicked, this, [this] {
        time_plot->set_drag_or_enlarge(false);
        freq_plot->set_drag_or_enlarge(false);
        ui->toolButton_box_enlarge->setStyleSheet(QLatin1String(highlighted));
        ui->toolButton_drag->setStyleSheet(QString());
    });
    connect(ui->time_custom_plot, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { contextMenuRequestForce(pos); });
    connect(ui->frequency_custom_plot, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        // Remembered for the menu: which plot asked.
        menu_for_frequency = true;
        contextMenuRequestForce(pos);
        // The flag holds only while the call runs. Code that runs after it returns reads false,
        // the same as for the time plot.
        menu_for_frequency = false;
    });
    connect(ui->toolButton_add, &QToolButton::clicked, this, [this] {
        make_rows_now();
        add_(QString(), 0);
    });
    connect(ui->toolButton_cursor, &QToolButton::clicked, this, [this] { toggle_cursor(); });
    time_plot->on_act_tracerToggled(false);
    freq_plot->on_act_tracerToggled(false);
    // clicked comes from the user's action and not from setChecked(), so code that checks the box
    // itself must also show or hide the plot.
    connect(ui->enable_freq_view, &QCheckBox::clicked, this,
            [this](bool checked) { ui->frequency_custom_plot->setVisible(checked); });
    connect(table, &QTableWidget::cellChanged, this, &Monitor::cellChanged_slot);
    connect(table, &QTableWidget::cellClicked, this, &Monitor::show_product_sets);
    connect(time_plot, &CurvePlot::cursor_moved, this, &Monitor::show_cursor_values);
    connect(ui->toolButton_delete, &QToolButton::clicked, this, &Monitor::delete_slot);
    refresh_timer->setInterval(15);
    connect(refresh_timer, &QTimer::timeout, this, &Monitor::refresh);
    // A round of spectra is drawn in an event of its own, half a refresh
    // after the refresh that completed it: a hundred spectra drawn on top of
    // a refresh's curves took the GUI thread longer than a frame may take.
    spectrum_show_timer = new QTimer(this);
    spectrum_show_timer->setSingleShot(true);
    // Integer division: half of 15 ms gives 7 ms. The timer is single-shot, so each round has to
    // start it again.
    spectrum_show_timer->setInterval(refresh_timer->interval() / 2);
    connect(spectrum_show_timer, &QTimer::timeout, this, [this] { freq_plot->update(); });
    // No tick arrives before control returns to the event loop, so refresh() cannot run on a
    // half-built page.
    refresh_timer->start();
    ui->x_realtime->setChecked(true);
    ui->y_auto_scale->setChecked(true);
    connect(ui->tableWidget, &ResizableTable::sizeChange, this, [this] { relayout(); });
    connect(ui->toolButton_save, &QToolButton::clicked, this, [this] {
        // Only a start is handed to record_after_rows() while rows are still to be made; a running
        // recording can be stopped at any time.
        if (!is_recording() && rows_to_make_left()) {
            record_after_rows();
            return;
        }
        if (is_recording())
            record_stop();
        else
            record_start();
    });
    connect_recorder();
    connect(ui->toolButton_batch_add, &QToolButton::clicked, this, [this] { batch_add(); });
    // Makes the whole cell act as its check box. show_product_sets() is connected to the same
    // signal earlier and therefore runs first on each click.
    connect(table, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column != time_column && column != freq_column)
            return;
        if (QCheckBox* box = column == time_column ? time_box(row) : freq_box(row))
            box->setChecked(!box->isChecked());
    });
    connect(
        header, &QHeaderView::sectionDoubleClicked, header,
        [this](int column) {
            if (column != time_column && column != freq_column)
                return;
            QTableWidget* t = ui->tableWidget;
            if (t->rowCount() == 0)
                return;
            auto box_at = [&](int row) { return column == time_column ? time_box(row) : freq_box(row); };
            QCheckBox* first = box_at(0);
            // Row 0 decides for all: with the first row checked and the others clear, the first
            // double click clears every row and the next checks every row.
            bool const check = first == nullptr || !first->isChecked();
            for (int r = 0; r < t->rowCount(); ++r) {
                if (QCheckBox* box = box_at(r))
                    box->setChecked(check);
            }
        },
        Qt::DirectConnection);
}

Monitor::~Monitor()
{
    // A recording still running writes its due rows and copies; what it
    // says then goes to the debug output only, since the toasts' manager
    // may be gone before the page.
    recorder_->disconnect(this);
    // Closed while the rest of the page still exists; the object itself lives on until the page's
    // children are deleted.
    recorder_->close();
    refresh_timer->stop();
    spectrum_show_timer->stop();
    spectrum_worker.reset(); // before the blocks it uses go
    // Frees only the struct of pointers. The form's widgets are children of the page and outlive
    // this body, so the plot widgets still exist when the CurvePlot objects driving them are
    // deleted below.
    delete ui;
    delete batch_dialog;
    delete colour_dialog;
    delete time_plot;
    delete freq_plot;
    delete refresh_timer;
    std::free(spectrum_in);
    std::free(spectrum_out);
}

// ---- the table's cells, by row ----

QComboBox* Monitor::device_combo(int row) const
{
    // cellWidget() gives null for a row out of range or a cell without a widget, and qobject_cast
    // gives null for another kind of widget. The accessors below work the same way, so callers
    // test the result.
    return qobject_cast<QComboBox*>(ui->tableWidget->cellWidget(row, device_column));
}

QComboBox* Monitor::quantity_combo(int row) const
{
    return qobject_cast<QComboBox*>(ui->tableWidget->cellWidget(row, quantity_column));
}

QComboBox* Monitor::point_combo(int row) const
{
    return qobject_cast<QComboBox*>(ui->tableWidget->cellWidget(row, point_column));
}

QComboBox* Monitor::line_combo(int row) const
{
    return qobject_cast<QComboBox*>(ui->tableWidget->cellWidget(row, line_column));
}

QCheckBox* Monitor::time_box(int row) const
{
    // The check box must be the cell widget itself; inside a container widget the cast would give
    // null.
    return qobject_cast<QCheckBox*>(ui->tableWidget->cellWidget(row, time_column));
}

QCheckBox* Monitor::freq_box(int row) const
{
    return qobject_cast<QCheckBox*>(ui->tableWidget->cellWidget(row, freq_column));
}

// Searches from the top, because a widget's row number changes when rows above it are removed;
// looking it up at each use stays right where a stored number would not. Returns -1 when the
// widget is not in that column.
int Monitor::row_of(QWidget* cell, int column) const
{
    for (int r = 0; r < ui->tableWidget->rowCount(); ++r) {
        if (ui->tableWidget->cellWidget(r, column) == cell)
            return r;
    }
    return -1;
}

ActuatorThread* Monitor::live_thread(QString const& device) const
{
    // Text that is not an address becomes a null QHostAddress, which the overload below answers
    // with null.
    return live_thread(QHostAddress(device));
}

// Null has three causes here: a null address, no entry for it in the device list, or an entry
// whose thread pointer is null. Callers cannot tell them apart and have to test before use.
ActuatorThread* Monitor::live_thread(QHostAddress const& address) const
{
    if (address.isNull())
        return nullptr;
    DevItemManager* entry = dev_list_manager.get_dev_manager(address);
    return entry != nullptr ? entry->thread : nullptr;
}
