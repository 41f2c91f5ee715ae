#include "monitor/Monitor.h"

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
#include <QReadLocker>
#include <QResizeEvent>
#include <QTableWidgetItem>
#include <QTimer>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>

#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "monitor/curve_plot.h"
#include "monitor/fft.h"
#include "shell/mytablewidget.h"
#include "shell/notifymanager.h"
#include "ui_Monitor.h"

namespace {

using CD = ActuatorThread::ActuatorControlData;

const char* const combo_style = "QWidget{background:  #131E2A;;color:#FFFFFF;}";
const char* const box_style =
    "QCheckBox::indicator:checked {image: url(:/img/Select.png);}"
    "QCheckBox::indicator{image: url(:/img/Unchecked.png);}"
    "QCheckBox::indicator:enabled:unchecked:hover {image: url(:/img/Unchecked.png);}";
const char* const highlighted = "background: rgb(0,0,0);";

char const* const point_texts[] = {
    QT_TRANSLATE_NOOP("Monitor", "无"),     QT_TRANSLATE_NOOP("Monitor", "单点"),
    QT_TRANSLATE_NOOP("Monitor", "十字"),   QT_TRANSLATE_NOOP("Monitor", "圆形"),
    QT_TRANSLATE_NOOP("Monitor", "星形"),   QT_TRANSLATE_NOOP("Monitor", "三角形"),
    QT_TRANSLATE_NOOP("Monitor", "正方形"), QT_TRANSLATE_NOOP("Monitor", "菱形"),
    QT_TRANSLATE_NOOP("Monitor", "倒三角形"),
};
char const* const line_texts[] = {
    QT_TRANSLATE_NOOP("Monitor", "直线"),     QT_TRANSLATE_NOOP("Monitor", "左侧步长"),
    QT_TRANSLATE_NOOP("Monitor", "右侧步长"), QT_TRANSLATE_NOOP("Monitor", "中间步长"),
    QT_TRANSLATE_NOOP("Monitor", "脉冲"),
};

// The ten column groups of a recording entry, in file order.
struct record_column_t
{
    char const* header;
    CD::chart_data_t CD::* buffer;
    bool save_mark::* mark;
};
// Units are those of the sample buffers: the tool keeps angles in degrees
// and torques in newton-metres.
record_column_t const record_columns[] = {
    {" Position(deg)", &CD::position, &save_mark::position},
    {" Velocity(deg/s)", &CD::velocity, &save_mark::velocity},
    {" Current(A)", &CD::current, &save_mark::current},
    {" torque(N·m)", &CD::torque, &save_mark::torque},
    {" MOS temperature(℃)", &CD::mos_temperature, &save_mark::mos_temperature},
    {" Armature Temperature(℃)", &CD::armature_temperature, &save_mark::armature_temperature},
    {" FOC Target Position(deg)", &CD::foc_target_position, &save_mark::foc_target_position},
    {" FOC Target Velocity(deg/s)", &CD::foc_target_velocity, &save_mark::foc_target_velocity},
    {" FOC Target Current(A)", &CD::foc_target_current, &save_mark::foc_target_current},
    {" error code", &CD::error_code, &save_mark::error_code},
};

// A CSV cell: quoted when it holds a separator, a quote or a line break.
QString csv_cell(QString const& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A scale of 0, or one that is not a finite number, draws the values as
// they are rather than as infinities.
float read_scale(QTableWidgetItem const* item)
{
    bool ok = false;
    float const scale = item != nullptr ? item->text().toFloat(&ok) : 1.0f;
    if (!ok || scale == 0.0f || !std::isfinite(scale))
        return 1.0f;
    return scale;
}

float read_offset(QTableWidgetItem const* item)
{
    bool ok = false;
    float const offset = item != nullptr ? item->text().toFloat(&ok) : 0.0f;
    return ok && std::isfinite(offset) ? offset : 0.0f;
}

// The refresh rewrites its cells every 15 ms; an unchanged text is left
// alone so that the table repaints only what moved.
void set_text(QTableWidgetItem* item, QString const& text)
{
    if (item != nullptr && item->text() != text)
        item->setText(text);
}

float trunc2(float v)
{
    return float(std::trunc(v * 100.0f) / 100.0f);
}

} // namespace

std::function<void(QColorDialog&)> Monitor::colour_dialog_seam = [](QColorDialog& dialog) { dialog.exec(); };
std::function<void(DialogBatchAdd&)> Monitor::batch_dialog_seam = [](DialogBatchAdd& dialog) { dialog.exec(); };
std::function<QString(QWidget*, QString const&, QString const&, QString const&)> Monitor::save_file_seam =
    [](QWidget* parent, QString const& caption, QString const& proposed, QString const& filter) {
        return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
    };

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
    return device.mid(device.lastIndexOf(QLatin1Char('.')) + 1);
}

bool Monitor::any_mark(save_mark const& m)
{
    return m.position || m.velocity || m.current || m.torque || m.mos_temperature || m.armature_temperature
           || m.foc_target_position || m.foc_target_velocity || m.foc_target_current || m.error_code;
}

Monitor::Monitor(DevListManager& manager, QElapsedTimer& clock, QWidget* parent)
    : MyWidget(parent)
    , ui(new Ui_Monitor)
    , dev_list_manager(manager)
    , clock(clock)
{
    refresh_timer = new QTimer();
    record_timer = new QTimer();
    colour_dialog = new QColorDialog();
    batch_dialog = new DialogBatchAdd(nullptr);
    ui->setupUi(this);

    // An undocked page is a window of its own; closing it must not end the tool.
    setAttribute(Qt::WA_QuitOnClose, false);

    spectrum_in = static_cast<kiss_fft_cpx*>(std::malloc(sizeof(kiss_fft_cpx) * spectrum_capacity));
    spectrum_out = static_cast<kiss_fft_cpx*>(std::malloc(sizeof(kiss_fft_cpx) * spectrum_capacity));

    QTableWidget* table = ui->tableWidget;
    struct caption_t
    {
        char const* text;
        int* column;
    };
    caption_t const captions[] = {
        {QT_TR_NOOP("时域"), &time_column},          {QT_TR_NOOP("频域"), &freq_column},
        {QT_TR_NOOP("名字"), &name_column},          {QT_TR_NOOP("设备"), &device_column},
        {QT_TR_NOOP("设备属性"), &quantity_column},  {QT_TR_NOOP("颜色"), &colour_column},
        {QT_TR_NOOP("点类型"), &point_column},       {QT_TR_NOOP("线条类型"), &line_column},
        {QT_TR_NOOP("缩小比例"), &scale_column},     {QT_TR_NOOP("竖直偏置"), &offset_column},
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
    header->setSectionResizeMode(QHeaderView::Stretch);
    for (int c : {device_column})
        header->setSectionResizeMode(c, QHeaderView::Fixed), header->resizeSection(c, 130);
    for (int c : {value_column, max_column, min_column})
        header->setSectionResizeMode(c, QHeaderView::Fixed), header->resizeSection(c, 100);
    for (int c : {time_column, freq_column})
        header->setSectionResizeMode(c, QHeaderView::Fixed), header->resizeSection(c, 50);

    ui->custompolt_time->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignLeft | Qt::AlignTop);
    ui->custompolt_frequency->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignRight | Qt::AlignTop);

    time_plot = new CurvePlot(ui->custompolt_time, tr("时域图"));
    freq_plot = new CurvePlot(ui->custompolt_frequency, tr("频域图"));
    ui->custompolt_frequency->hide();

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
    connect(ui->custompolt_time, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { contextMenuRequestForce(pos); });
    connect(ui->custompolt_frequency, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        // Remembered for the menu: which plot asked.
        menu_for_frequency = true;
        contextMenuRequestForce(pos);
        menu_for_frequency = false;
    });
    connect(ui->toolButton_add, &QToolButton::clicked, this, [this] { add_(QString(), 0); });
    connect(ui->toolButton_cursor, &QToolButton::clicked, this, [this] { toggle_cursor(); });
    time_plot->on_act_tracerToggled(false);
    freq_plot->on_act_tracerToggled(false);
    connect(ui->enable_freq_view, &QCheckBox::clicked, this,
            [this](bool checked) { ui->custompolt_frequency->setVisible(checked); });
    connect(table, &QTableWidget::cellChanged, this, &Monitor::cellChanged_slot);
    connect(table, &QTableWidget::cellClicked, this, &Monitor::show_prodcut_sets);
    connect(time_plot, &CurvePlot::value_signals, this, &Monitor::up_value_data_slots);
    connect(ui->toolButton_delete, &QToolButton::clicked, this, &Monitor::delete_slot);
    refresh_timer->setInterval(15);
    connect(refresh_timer, &QTimer::timeout, this, &Monitor::updata);
    refresh_timer->start();
    ui->x_realtime->setChecked(true);
    ui->y_auto_scale->setChecked(true);
    connect(ui->tableWidget, &MyTableWidget::sizeChange, this, [this] { relayout(); });
    connect(ui->toolButton_save, &QToolButton::clicked, this, [this] {
        if (recording)
            record_stop();
        else
            record_start();
    });
    record_timer->setInterval(1000);
    connect(record_timer, &QTimer::timeout, this, &Monitor::record_tick);
    connect(ui->toolButton_batch_add, &QToolButton::clicked, this, [this] { batch_add(); });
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
    refresh_timer->stop();
    record_timer->stop();
    delete ui;
    delete batch_dialog;
    delete colour_dialog;
    delete time_plot;
    delete freq_plot;
    delete refresh_timer;
    delete record_timer;
    std::free(spectrum_in);
    std::free(spectrum_out);
}

// ---- rows ----

QComboBox* Monitor::device_combo(int row) const
{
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
    return qobject_cast<QCheckBox*>(ui->tableWidget->cellWidget(row, time_column));
}

QCheckBox* Monitor::freq_box(int row) const
{
    return qobject_cast<QCheckBox*>(ui->tableWidget->cellWidget(row, freq_column));
}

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
    QHostAddress const address(device);
    if (address.isNull())
        return nullptr;
    DevItemManager* entry = dev_list_manager.get_dev_manager(address);
    return entry != nullptr ? entry->thread : nullptr;
}

void Monitor::set_quantity_mark(save_mark& mark, int q, bool on)
{
    if (q >= 0 && q < quantity_count && quantities[q].mark != nullptr)
        mark.*quantities[q].mark = on;
}

QComboBox* Monitor::new_device_combo(QVector<QString> const& addresses)
{
    auto* combo = new QComboBox();
    combo->setStyleSheet(QLatin1String(combo_style));
    for (QString const& address : addresses)
        combo->addItem(address);
    // The rows' devices cannot change while a recording writes them.
    combo->setEnabled(!recording);
    return combo;
}

void Monitor::connect_device_combo(QComboBox* combo)
{
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, combo] {
        int const row = row_of(combo, device_column);
        if (row >= 0)
            set_name_slots(row);
    });
}

void Monitor::add_(QString ip_str, int ip_attribute)
{
    QTableWidget* table = ui->tableWidget;
    time_plot->add_graph();
    freq_plot->add_graph();
    int const row = table->rowCount();
    table->insertRow(row);

    // A colour that stands out on the dark page: varied and not dark.
    std::mt19937 generator(static_cast<std::uint32_t>(clock.nsecsElapsed()));
    auto draw = [&generator] {
        std::uint32_t v;
        do
            v = generator();
        while (v >= 4294967040u);
        return int(v / 16777215u);
    };
    int red, green, blue;
    for (;;) {
        red = draw();
        green = draw();
        blue = draw();
        int const mean = (red + green + blue) / 3;
        int const spread = std::abs(red - mean) + std::abs(green - mean) + std::abs(blue - mean);
        if (spread > 80 && red + green + blue > 452)
            break;
    }

    auto* name = new QTableWidgetItem(QString());
    auto* colour = new QTableWidgetItem();
    colour->setData(Qt::BackgroundRole, QBrush(QColor(red, green, blue)));
    auto* scale = new QTableWidgetItem(QStringLiteral("1"));
    Qt::ItemFlags const fixed = ~(Qt::ItemIsEditable | Qt::ItemIsSelectable);
    table->setItem(row, name_column, name);
    name->setFlags(name->flags() & fixed);
    table->setItem(row, colour_column, colour);
    colour->setFlags(colour->flags() & fixed);
    table->setItem(row, scale_column, scale);
    table->setItem(row, offset_column, new QTableWidgetItem(QStringLiteral("0")));

    QComboBox* device = new_device_combo(dev_list_manager.get_all_dev_ip());
    int const found = device->findText(ip_str, Qt::MatchExactly | Qt::MatchCaseSensitive);
    table->setCellWidget(row, device_column, device);
    if (found >= 0)
        device->setCurrentIndex(found);
    connect_device_combo(device);

    auto* quantity = new QComboBox();
    quantity->setStyleSheet(QLatin1String(combo_style));
    for (quantity_t const& q : quantities)
        quantity->addItem(tr(q.text));
    if (ip_attribute >= 0 && ip_attribute < quantity_count)
        quantity->setCurrentIndex(ip_attribute);
    quantity->setEnabled(!recording);
    table->setCellWidget(row, quantity_column, quantity);
    connect(quantity, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, quantity] {
        int const r = row_of(quantity, quantity_column);
        if (r >= 0)
            set_name_slots(r);
    });

    row_devices.append(device->currentText());
    row_quantities.append(quantity->currentIndex());

    QString const key = device_key(device->currentText());
    name->setText(key + quantity->currentText());

    auto entry = save_map.find(key);
    if (entry == save_map.end()) {
        save_mark mark;
        mark.ip = device->currentText();
        entry = save_map.emplace(key, mark).first;
    }
    set_quantity_mark(entry->second, quantity->currentIndex(), true);

    for (int c : {min_column, max_column, value_column}) {
        auto* item = new QTableWidgetItem();
        table->setItem(row, c, item);
        item->setFlags(item->flags() & fixed);
    }

    auto* point = new QComboBox();
    point->setStyleSheet(QLatin1String(combo_style));
    for (char const* text : point_texts)
        point->addItem(tr(text));
    table->setCellWidget(row, point_column, point);
    connect(point, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, point] {
        int const r = row_of(point, point_column);
        if (r >= 0)
            scatterstyle_onIndexChanged_slots(r);
    });
    auto* line = new QComboBox();
    line->setStyleSheet(QLatin1String(combo_style));
    for (char const* text : line_texts)
        line->addItem(tr(text));
    table->setCellWidget(row, line_column, line);
    connect(line, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, line] {
        int const r = row_of(line, line_column);
        if (r >= 0)
            linestyle_onIndexChanged_slots(r);
    });

    for (int c : {time_column, freq_column}) {
        auto* box = new QCheckBox();
        box->setStyleSheet(QLatin1String(box_style));
        box->setChecked(true);
        table->setCellWidget(row, c, box);
    }
}

void Monitor::cellChanged_slot(int row, int column)
{
    QTableWidgetItem* item = ui->tableWidget->item(row, column);
    if (item == nullptr)
        return;
    if (column == name_column) {
        time_plot->set_graph_name(row, item->text());
        freq_plot->set_graph_name(row, item->text());
    } else if (column == colour_column) {
        QColor const colour = item->background().color();
        time_plot->set_graph_color(row, colour);
        freq_plot->set_graph_color(row, colour);
    }
}

void Monitor::set_name_slots(int row)
{
    QComboBox* device = device_combo(row);
    QComboBox* quantity = quantity_combo(row);
    if (device == nullptr || quantity == nullptr || row >= row_devices.size())
        return;
    QString const d = device->currentText();
    QString const k = device_key(d);
    int const q_new = quantity->currentIndex();
    if (QTableWidgetItem* name = ui->tableWidget->item(row, name_column))
        name->setText(k + quantity->currentText());

    auto entry = save_map.find(k);
    if (entry == save_map.end()) {
        save_mark mark;
        mark.ip = d;
        entry = save_map.emplace(k, mark).first;
    }
    set_quantity_mark(entry->second, q_new, true);

    QString const old_device = row_devices.at(row);
    int const q_old = row_quantities.at(row);
    ActuatorThread* thread = live_thread(old_device);
    row_quantities[row] = q_new;
    row_devices[row] = d;
    if (thread == nullptr)
        return; // an old device that is not live keeps its flags
    QString const old_key = device_key(old_device);
    save_mark& old_entry = save_map[old_key];
    if (q_old >= 0 && q_old < quantity_count && quantities[q_old].flag != nullptr) {
        (thread->control_data.*quantities[q_old].flag).store(false);
        old_entry.*quantities[q_old].mark = false;
    }
    if (!any_mark(old_entry) && !row_devices.contains(old_device))
        save_map.erase(old_key);
}

void Monitor::delete_slot()
{
    QTableWidget* table = ui->tableWidget;
    QList<int> rows;
    for (QModelIndex const& index : table->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int r : rows) {
        QComboBox* device = device_combo(r);
        QString const d = device != nullptr ? device->currentText() : QString();
        if (ActuatorThread* thread = live_thread(d)) {
            QString const k = device_key(d);
            save_mark& entry = save_map[k];
            int const q = row_quantities.value(r, -1);
            if (q >= 0 && q < quantity_count && quantities[q].flag != nullptr) {
                (thread->control_data.*quantities[q].flag).store(false);
                entry.*quantities[q].mark = false;
            }
            if (!any_mark(entry))
                save_map.erase(k);
        }
        row_devices.remove(r);
        row_quantities.remove(r);
        table->removeRow(r);
        time_plot->delete_graph(r);
        freq_plot->delete_graph(r);
    }
}

void Monitor::updataip_slot()
{
    QVector<QString> const addresses = dev_list_manager.get_all_dev_ip();
    QTableWidget* table = ui->tableWidget;
    for (int r = 0; r < table->rowCount(); ++r) {
        QComboBox* present = device_combo(r);
        QComboBox* combo = new_device_combo(addresses);
        QString const kept = present != nullptr ? present->currentText() : QString();
        int const found = combo->findText(kept, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0) {
            combo->setCurrentIndex(found);
        } else {
            combo->setCurrentIndex(-1);
            if (present != nullptr)
                present->setCurrentIndex(-1); // the row now has no device
        }
        table->setCellWidget(r, device_column, combo);
        connect_device_combo(combo);
    }
}

void Monitor::show_prodcut_sets(int row, int column)
{
    if (column != colour_column)
        return;
    QTableWidgetItem* item = ui->tableWidget->item(row, column);
    if (item == nullptr)
        return;
    colour_dialog->setCurrentColor(item->background().color());
    colour_dialog_seam(*colour_dialog);
    item->setBackground(QBrush(colour_dialog->currentColor()));
}

void Monitor::scatterstyle_onIndexChanged_slots(int row)
{
    if (QComboBox* combo = point_combo(row)) {
        time_plot->set_grap_scatterStyle(row, combo->currentText());
        freq_plot->set_grap_scatterStyle(row, combo->currentText());
    }
}

void Monitor::linestyle_onIndexChanged_slots(int row)
{
    if (QComboBox* combo = line_combo(row)) {
        time_plot->set_grap_lineStyle(row, combo->currentText());
        freq_plot->set_grap_lineStyle(row, combo->currentText());
    }
}

// ---- layout and language ----

void Monitor::resizeEvent(QResizeEvent* event)
{
    ui->verticalWidget->setGeometry(0, 0, width(), height());
    QWidget::resizeEvent(event);
}

void Monitor::relayout()
{
    qDebug() << "Monitor: page height" << ui->verticalWidget->height();
    int const free = ui->verticalWidget->height() - ui->widget_1->height() - ui->tableWidget->height();
    QWidget* t = ui->custompolt_time;
    QWidget* f = ui->custompolt_frequency;
    if (ui->enable_freq_view->isChecked()) {
        int const half = free / 2;
        time_plot->setgeometry(t->x(), t->y(), t->width(), half - 5);
        freq_plot->setgeometry(f->x(), t->y() + half, f->width(), half - 30);
    } else {
        time_plot->setgeometry(t->x(), t->y(), t->width(), free - 30);
    }
}

void Monitor::apply_captions()
{
    ui->toolButton_save->setText(recording ? tr("结束保存") : tr("开始保存"));
    ui->toolButton_cursor->setText(cursor_on ? tr("关闭游标") : tr("开启游标"));
    if (QTableWidgetItem* header = ui->tableWidget->horizontalHeaderItem(value_column))
        header->setText(cursor_on ? tr("value(游标)") : tr("value(实时)"));
}

void Monitor::redraw_ui_slots()
{
    ui->retranslateUi(this);
    batch_dialog->retranslateUi();
    time_plot->set_plot_name(tr("时域图"));
    freq_plot->set_plot_name(tr("频域图"));
    // The form's captions came back as at start; the state they show lives
    // in the page.
    apply_captions();
    QTableWidget* table = ui->tableWidget;
    for (int r = 0; r < table->rowCount(); ++r) {
        // New texts for the same items: no selection changes, so no flag
        // moves and the styles stay; only the row's name follows.
        if (QComboBox* quantity = quantity_combo(r)) {
            for (int i = 0; i < quantity_count && i < quantity->count(); ++i)
                quantity->setItemText(i, tr(quantities[i].text));
            if (QTableWidgetItem* name = table->item(r, name_column)) {
                QComboBox* device = device_combo(r);
                name->setText(device_key(device != nullptr ? device->currentText() : QString())
                              + quantity->currentText());
            }
        }
        if (QComboBox* point = point_combo(r)) {
            for (int i = 0; i < point->count() && i < int(std::size(point_texts)); ++i)
                point->setItemText(i, tr(point_texts[i]));
        }
        if (QComboBox* line = line_combo(r)) {
            for (int i = 0; i < line->count() && i < int(std::size(line_texts)); ++i)
                line->setItemText(i, tr(line_texts[i]));
        }
    }
}

// ---- live view ----

void Monitor::toggle_cursor()
{
    cursor_on = !cursor_on;
    time_plot->on_act_tracerToggled(cursor_on);
    freq_plot->on_act_tracerToggled(cursor_on);
    apply_captions();
}

void Monitor::up_value_data_slots(int num, double value)
{
    QTableWidgetItem* item = ui->tableWidget->item(num, value_column);
    if (item != nullptr)
        item->setText(QString::number(std::trunc(value * 100.0) / 100.0, 'g', 6));
}

void Monitor::contextMenuRequestForce(QPoint pos)
{
    CurvePlot* plot = menu_for_frequency ? freq_plot : time_plot;
    auto* menu = new QMenu(this);
    menu->setStyleSheet(QStringLiteral("font:11pt;font-family:Microsoft YaHei"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* action = menu->addAction(tr("调整范围"));
    action->setShortcut(QKeySequence());
    connect(action, &QAction::triggered, plot, &CurvePlot::rescaleAxes);
    menu->popup(plot->widget()->mapToGlobal(pos));
}

void Monitor::updata()
{
    if (!isVisible())
        return;
    QTableWidget* table = ui->tableWidget;
    QCustomPlot* time_widget = ui->custompolt_time;
    double const lower = time_widget->xAxis->range().lower;
    double const upper = time_widget->xAxis->range().upper;
    double const width_ns = (upper - lower) * 1e9;
    double y_min = DBL_MAX;
    double y_max = -DBL_MAX;
    qint64 const now = clock.nsecsElapsed();
    bool const realtime = ui->x_realtime->isChecked();
    bool const auto_y = ui->y_auto_scale->isChecked();
    bool const freq_view = ui->enable_freq_view->isChecked();
    bool const cursor = time_plot->get_tracer_state();
    double const wanted = double(time_widget->width()) * double(points_per_pixel);
    QVector<QCPGraphData> points;

    for (int r = 0; r < table->rowCount(); ++r) {
        QCheckBox* tb = time_box(r);
        QCheckBox* fb = freq_box(r);
        bool const show_time = tb != nullptr && tb->isChecked();
        bool const show_freq = fb != nullptr && fb->isChecked();
        if (!show_time && !show_freq) {
            time_plot->empty_graph(r);
            freq_plot->empty_graph(r);
            continue;
        }
        QComboBox* device = device_combo(r);
        QComboBox* quantity = quantity_combo(r);
        if (device == nullptr || quantity == nullptr)
            continue;
        ActuatorThread* thread = live_thread(device->currentText());
        if (thread == nullptr)
            continue;
        QString const key = device_key(device->currentText());
        int const q = quantity->currentIndex();
        if (q < 0 || q >= quantity_count)
            continue;
        ControlData& data = thread->control_data;
        if (quantities[q].flag != nullptr) {
            (data.*quantities[q].flag).store(true);
            save_map[key].*quantities[q].mark = true;
        }
        ControlData::chart_data_t& buffer = *buffer_of(data, q);
        float const scale = read_scale(table->item(r, scale_column));
        float const offset = read_offset(table->item(r, offset_column));

        if (!buffer.lock.tryLockForRead())
            continue;
        time_plot->empty_graph(r);
        freq_plot->empty_graph(r);

        set_text(table->item(r, min_column),
                 buffer.min != ControlData::min_sentinel ? QString::number(trunc2(buffer.min), 'g', 6) : QString());
        set_text(table->item(r, max_column),
                 buffer.max != ControlData::max_sentinel ? QString::number(trunc2(buffer.max), 'g', 6) : QString());

        auto window = [&](int level, int& start, int& end) {
            if (realtime) {
                start = data.get_index_by_time(now - qint64(width_ns), buffer, level);
                end = buffer.levels[level].size() - 1;
            } else {
                start = data.get_index_by_time(qint64(lower * 1e9), buffer, level);
                end = data.get_index_by_time(qint64(upper * 1e9), buffer, level);
            }
        };

        QVector<ActuatorThread::TimeData> const& level0 = buffer.levels[0];
        int spectrum_n = 0;
        double duration = 0.0;
        if (show_freq && freq_view && !level0.isEmpty()) {
            int start = 0, end = 0;
            window(0, start, end);
            unsigned int n = fft::get_power_of_two(unsigned(std::max(0, end - start)));
            if (n > unsigned(spectrum_capacity))
                n = unsigned(spectrum_capacity);
            int const first = end - int(n);
            if (first >= 0 && n >= 16) {
                ActuatorThread::TimeData const* s = level0.constData();
                double mean = 0.0;
                for (int k = 0; k < int(n); ++k)
                    mean += double(s[first + k].value) / double(n);
                for (int k = 0; k < int(n); ++k) {
                    spectrum_in[k].r = float(double(s[first + k].value) - mean);
                    spectrum_in[k].i = 0.0f;
                }
                spectrum_n = int(n);
                duration = double(s[end].time - s[first].time) / 1e9;
            }
        }

        // A finer level keeps a shorter history: it is used only when it
        // still holds everything it received, or reaches back to the
        // window's start.
        qint64 const window_start = realtime ? now - qint64(width_ns) : qint64(lower * 1e9);
        auto const reaches_back = [&](int level) {
            QVector<ActuatorThread::TimeData> const& entries = buffer.levels[level];
            return !entries.isEmpty() && (buffer.trimmed[level] == 0 || entries.constFirst().time <= window_start);
        };

        if (show_time) {
            for (int k = ControlData::level_count - 1; k >= 0; --k) {
                if (buffer.levels[k].isEmpty())
                    continue;
                int start = 0, end = 0;
                window(k, start, end);
                if (float(end - start) > wanted || k == 0 || !reaches_back(k - 1)) {
                    ActuatorThread::TimeData const* s = buffer.levels[k].constData();
                    points.resize(0);
                    points.reserve(std::max(0, end - start));
                    for (int i = start; i < end; ++i) {
                        double const y = double(s[i].value / scale + offset);
                        points.append(QCPGraphData(double(s[i].time) / 1e9, y));
                        y_min = std::min(y_min, y);
                        y_max = std::max(y_max, y);
                    }
                    time_plot->add_sorted_data(r, points);
                    break;
                }
            }
        }

        if (QTableWidgetItem* cell = table->item(r, value_column)) {
            if (level0.isEmpty()) {
                set_text(cell, QStringLiteral("0"));
            } else if (!cursor) {
                float const v = trunc2(level0.constLast().value);
                set_text(cell, v >= 0 ? QLatin1Char(' ') + QString::number(v, 'g', 6) : QString::number(v, 'g', 6));
            }
        }
        buffer.lock.unlock();

        if (spectrum_n > 0 && duration > 0.0 && fft::forward(spectrum_in, spectrum_out, spectrum_n)) {
            points.resize(0);
            points.reserve(spectrum_n / 2);
            fft::amplitudes(spectrum_out, spectrum_n, duration, scale,
                            [&points](double x, double a) { points.append(QCPGraphData(x, a)); });
            freq_plot->add_sorted_data(r, points);
        }

        if (realtime)
            time_plot->setXRange(double(now - qint64(width_ns)) / 1e9, double(now) / 1e9);
        if (auto_y && y_min <= y_max) {
            double const range = y_max - y_min;
            time_plot->setYRange(y_min - 0.1 * range - 0.00001, y_max + 0.05 * range + 0.00001);
        }
    }
    time_plot->update();
    freq_plot->update();
}

// ---- batch add ----

void Monitor::batch_add()
{
    batch_dialog->clear();
    for (auto const& entry : dev_list_manager.get_item_manager_vect())
        batch_dialog->add(entry->ip_str);
    batch_dialog_seam(*batch_dialog);

    for (auto& entry : save_map)
        entry.second.error_code = false;

    // Quantity index of each batch-add column after the error codes' own.
    struct pick_t
    {
        bool save_mark::* mark;
        int quantity;
    };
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
        if (thread == nullptr) {
            if (notify_manager != nullptr)
                notify_manager->notify(mark.ip, tr("不存在"), QVariantMap());
            continue;
        }
        thread->control_data.error_code_flag.store(mark.error_code);
        save_mark& entry = save_map[device_key(mark.ip)];
        entry.error_code = mark.error_code;
        entry.ip = mark.ip;
        for (pick_t const& pick : picks) {
            if (mark.*pick.mark)
                add_(mark.ip, pick.quantity);
        }
    }

    QVector<QString> flagless;
    for (auto const& entry : save_map) {
        if (!any_mark(entry.second))
            flagless.append(entry.first);
    }
    for (QString const& key : flagless)
        save_map.erase(key);
}

// ---- recording ----

namespace {

// The buffer a recording can be timed by: a polled quantity's.
CD::chart_data_t* reference_buffer(CD& data, int q)
{
    if (q < 0 || q >= Monitor::quantity_count || Monitor::quantities[q].flag == nullptr)
        return nullptr;
    return &(data.*Monitor::quantities[q].buffer);
}

QString continuation_path(QString const& first, int n)
{
    QFileInfo const info(first);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('(')
           + QString::number(n) + QLatin1String(").csv");
}

} // namespace

void Monitor::warn(QString const& body)
{
    if (notify_manager != nullptr)
        notify_manager->notify(tr("警告"), body, QVariantMap());
}

QString Monitor::build_header() const
{
    QString header = QStringLiteral("time stamp");
    for (auto const& entry : record_marks) {
        for (record_column_t const& column : record_columns)
            header += QLatin1Char(',') + csv_cell(QStringLiteral("IP") + entry.first + QString::fromUtf8(column.header));
    }
    return header;
}

QString Monitor::unique_recording_base(QDateTime const& now) const
{
    // A recording never replaces or continues an earlier one: another
    // recording of the same minute gets a numbered name of its own.
    QString const stamp = now.toString(QStringLiteral("yyyy-MM-dd-hh-mm"));
    QDir const folder(QStringLiteral("wave_data"));
    for (int n = 1;; ++n) {
        QString const base = n == 1 ? stamp : stamp + QLatin1Char('_') + QString::number(n);
        QStringList const taken =
            folder.entryList({base + QLatin1String(".csv"), base + QLatin1String("(*).csv")}, QDir::Files);
        if (taken.isEmpty())
            return QStringLiteral("./wave_data/") + base;
    }
}

void Monitor::set_row_widgets_enabled(bool enabled)
{
    ui->toolButton_add->setEnabled(enabled);
    ui->toolButton_delete->setEnabled(enabled);
    ui->toolButton_batch_add->setEnabled(enabled);
    for (int r = 0; r < ui->tableWidget->rowCount(); ++r) {
        if (QComboBox* device = device_combo(r))
            device->setEnabled(enabled);
        if (QComboBox* quantity = quantity_combo(r))
            quantity->setEnabled(enabled);
    }
}

void Monitor::record_start()
{
    QTableWidget* table = ui->tableWidget;
    if (table->rowCount() == 0) {
        warn(tr("数量为空"));
        return;
    }
    qint64 const start_time = clock.nsecsElapsed();

    int reference_row = -1;
    for (int r = 0; r < table->rowCount(); ++r) {
        QComboBox* device = device_combo(r);
        QComboBox* quantity = quantity_combo(r);
        if (device == nullptr || quantity == nullptr || live_thread(device->currentText()) == nullptr)
            continue;
        int const q = quantity->currentIndex();
        if (q >= 6 && q <= 10)
            continue;
        reference_row = r;
        break;
    }
    if (reference_row < 0) {
        warn(tr("波形不支持保存"));
        return;
    }
    QString const device = device_combo(reference_row)->currentText();
    int const q = quantity_combo(reference_row)->currentIndex();
    ActuatorThread* thread = live_thread(device);
    CD::chart_data_t* buffer = reference_buffer(thread->control_data, q);
    if (buffer == nullptr) {
        warn(tr("波形数据不存在"));
        return;
    }
    long long index = -1;
    {
        QReadLocker locker(&buffer->lock);
        index = thread->control_data.get_index_by_time(start_time, *buffer, 0);
        if (index >= 0)
            index += buffer->trimmed[0];
    }
    if (index < 0) {
        warn(tr("波形数据不存在"));
        return;
    }

    QDir().mkpath(QStringLiteral("wave_data"));
    QString const path = unique_recording_base(QDateTime::currentDateTime()) + QLatin1String(".csv");
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Text | QIODevice::NewOnly)) {
        qDebug() << "Monitor: cannot create" << path << file.errorString();
        warn(tr("保存失败"));
        return;
    }
    record_marks = save_map;
    record_header = build_header();
    QByteArray const header = (record_header + QLatin1Char('\n')).toUtf8();
    bool const written = file.write(header) == header.size();
    file.close();
    if (!written) {
        qDebug() << "Monitor: cannot write" << path << file.errorString();
        warn(tr("保存失败"));
        return;
    }

    record_files.clear();
    record_files.append(path);
    reference_quantity = q;
    reference_device = device;
    // Counted from the buffer's first sample ever: the buffer drops its
    // oldest samples as it goes (see trimmed).
    start_index = index;
    row_counter = 0;
    recording = true;
    record_timer->start(1);
    apply_captions();
    set_row_widgets_enabled(false);
}

void Monitor::record_tick()
{
    if (record_timer->interval() != 1000)
        record_timer->setInterval(1000);
    if (record_files.isEmpty())
        return;

    QFile file;
    bool const continuation = row_counter > rows_per_file;
    if (continuation) {
        // A continuation file is always a new file: its number goes up past
        // any file that is already there.
        int n = record_files.size();
        while (QFileInfo::exists(continuation_path(record_files.constFirst(), n)))
            ++n;
        file.setFileName(continuation_path(record_files.constFirst(), n));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::NewOnly)) {
            qDebug() << "Monitor: cannot create" << file.fileName() << file.errorString();
            warn(tr("打开失败"));
            return;
        }
    } else {
        file.setFileName(record_files.constLast());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            qDebug() << "Monitor: cannot open" << file.fileName() << file.errorString();
            warn(tr("打开失败"));
            return;
        }
    }

    QString text;
    if (continuation) {
        record_files.append(file.fileName());
        row_counter = 0;
        text = record_header + QLatin1Char('\n');
    }

    // The rows are timed by the reference row's device: the start index
    // belongs to its buffer.
    QVector<qint64> times;
    qint64 const index_before = start_index;
    if (ActuatorThread* thread = live_thread(reference_device)) {
        CD::chart_data_t* buffer = reference_buffer(thread->control_data, reference_quantity);
        if (buffer != nullptr && buffer->lock.tryLockForRead()) {
            QVector<ActuatorThread::TimeData> const& level0 = buffer->levels[0];
            qint64 const trimmed = buffer->trimmed[0];
            qint64 first = start_index - trimmed;
            if (first < 0) {
                // Fell behind by more than the buffer keeps.
                qDebug() << "Monitor: recording lost" << -first << "rows the buffer no longer holds";
                first = 0;
            }
            for (qint64 i = first; i < level0.size(); ++i)
                times.append(level0.at(int(i)).time);
            if (level0.size() > first)
                start_index = trimmed + level0.size();
            buffer->lock.unlock();
        }
    }

    // The threads of the entries, looked up once per tick.
    QVector<ActuatorThread*> threads;
    for (auto const& entry : record_marks)
        threads.append(live_thread(entry.second.ip));

    QString const no_error = QStringLiteral("无错误 NoError\r\n");
    for (qint64 t : times) {
        text += clock_start_time.addMSecs(t / 1000000).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss:z"));
        int e = 0;
        for (auto const& entry : record_marks) {
            ActuatorThread* thread = threads.at(e++);
            for (record_column_t const& column : record_columns) {
                text += QLatin1Char(',');
                if (thread == nullptr || !(entry.second.*column.mark))
                    continue;
                CD& data = thread->control_data;
                CD::chart_data_t& buffer = data.*column.buffer;
                QReadLocker locker(&buffer.lock);
                int const i = data.get_index_by_time_lately(t, buffer.levels[0]);
                if (i < 0)
                    continue;
                ActuatorThread::TimeData const& sample = buffer.levels[0].at(i);
                if (column.buffer == &CD::error_code) {
                    QString joined;
                    for (QString const& error : sample.texts) {
                        if (error.isEmpty() || error == no_error)
                            continue;
                        joined += error.simplified();
                    }
                    text += csv_cell(joined);
                } else {
                    text += QString::number(sample.value, 'g', 6);
                }
            }
        }
        text += QLatin1Char('\n');
        ++row_counter;
    }

    // One write per tick: a process killed between ticks leaves whole rows.
    QByteArray const bytes = text.toUtf8();
    if (!bytes.isEmpty() && file.write(bytes) != bytes.size()) {
        qDebug() << "Monitor: cannot write" << file.fileName() << file.errorString();
        start_index = index_before; // the next tick writes these rows again
        row_counter -= times.size();
        warn(tr("保存失败"));
    }
    file.close();
}

void Monitor::record_stop()
{
    QString const chosen = save_file_seam(this, tr("请输入保存文件名(csv)"), record_files.value(0),
                                          QStringLiteral("(*.csv)"));
    if (chosen.isEmpty()) {
        warn(tr("继续保存"));
        return;
    }
    // The rows up to this moment belong to the recording.
    record_tick();
    record_timer->stop();
    recording = false;
    apply_captions();
    set_row_widgets_enabled(true);

    QFileInfo const chosen_info(chosen);
    QString const first_canonical = QFileInfo(record_files.value(0)).canonicalFilePath();
    if (!first_canonical.isEmpty() && chosen_info.canonicalFilePath() == first_canonical) {
        if (notify_manager != nullptr)
            notify_manager->notify(tr("数据保存"), tr("成功"), notify_data != nullptr ? *notify_data : QVariantMap());
        return;
    }
    QStringList sources;
    for (QString const& file : std::as_const(record_files))
        sources << QFileInfo(file).canonicalFilePath();
    for (int j = 0; j < record_files.size(); ++j) {
        QString const name = chosen_info.completeBaseName()
                             + (j == 0 ? QString() : QLatin1Char('(') + QString::number(j) + QLatin1Char(')'))
                             + QLatin1String(".csv");
        QString const destination = chosen_info.absolutePath() + QLatin1Char('/') + name;
        bool ok = false;
        QFileInfo const existing(destination);
        if (existing.exists() && sources.contains(existing.canonicalFilePath())) {
            qDebug() << "Monitor: will not copy a recording onto its own file" << destination;
        } else {
            // The save dialog asked before the name was taken, so an earlier
            // file of that name is replaced.
            if (existing.exists())
                QFile::remove(destination);
            ok = QFile::copy(record_files.at(j), destination);
        }
        if (notify_manager == nullptr)
            continue;
        if (ok)
            notify_manager->notify(name, tr("数据保存成功"), notify_data != nullptr ? *notify_data : QVariantMap());
        else
            notify_manager->notify(name, tr("保存失败"), QVariantMap());
    }
}
