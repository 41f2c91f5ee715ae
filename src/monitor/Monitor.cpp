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


// The first level-0 sample at or after `time` (the size when none is).
int first_at_or_after(QVector<ActuatorThread::TimeData> const& level0, qint64 time)
{
    auto const it = std::lower_bound(level0.cbegin(), level0.cend(), time,
                                     [](ActuatorThread::TimeData const& s, qint64 t) { return s.time < t; });
    return int(it - level0.cbegin());
}

// Appends the points of samples [begin, end) that draw the same pixels as all
// of them: per pixel column the first, the lowest, the highest and the last,
// in their order. `column_of(p)` is a point's pixel column, ascending with
// the key. A window of an hour holds millions of samples, a plot a few
// thousand columns.
template <class Get, class Column>
void reduce_per_column(int begin, int end, Get&& get, Column&& column_of, QVector<QCPGraphData>& out)
{
    int i = begin;
    while (i < end) {
        QCPGraphData const first = get(i);
        long long const column = column_of(first.key);
        int low = i;
        int high = i;
        int last = i;
        double low_value = first.value;
        double high_value = first.value;
        int j = i + 1;
        for (; j < end; ++j) {
            QCPGraphData const p = get(j);
            if (column_of(p.key) != column)
                break;
            if (p.value < low_value)
                low_value = p.value, low = j;
            if (p.value > high_value)
                high_value = p.value, high = j;
            last = j;
        }
        int picks[4] = {i, std::min(low, high), std::max(low, high), last};
        int previous = -1;
        for (int k : picks) {
            if (k != previous)
                out.append(get(k));
            previous = k;
        }
        i = j;
    }
}

} // namespace

// One row's spectrum in the making: the refresh copies its samples out of
// the buffer (a share per refresh), the worker transforms them.
struct Monitor::spectrum_job_t
{
    quint64 generation = 0; // the table's row layout it belongs to
    int row = 0;
    QString device;
    int quantity = 0;
    float scale = 1.0f;
    int n = 0;
    double duration = 0.0;
    qint64 next_time = 0; // time of the next sample to copy
    std::vector<float> values;
    // The frequency plot's visible keys and width when the job was made:
    // the result is reduced to its pixel columns there, and coarser beside.
    double x_lower = 0.0;
    double x_upper = 1.0;
    int columns = 1;
    QVector<QCPGraphData> points;
};

// A thread of its own for the transforms: a spectrum of a wide window can
// take longer than many refreshes. Jobs come in and go out through queues.
struct Monitor::spectrum_worker_t
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::unique_ptr<spectrum_job_t>> queued;
    std::deque<std::unique_ptr<spectrum_job_t>> done;
    int working = 0;
    bool stop = false;
    kiss_fft_cpx* in = nullptr;  // the page's spectrum blocks, used only here
    kiss_fft_cpx* out = nullptr;
    std::thread thread;

    spectrum_worker_t(kiss_fft_cpx* in, kiss_fft_cpx* out)
        : in(in)
        , out(out)
        , thread([this] { run(); })
    {
    }
    ~spectrum_worker_t()
    {
        {
            std::lock_guard<std::mutex> locker(mutex);
            stop = true;
        }
        wake.notify_all();
        thread.join();
    }
    int in_flight()
    {
        std::lock_guard<std::mutex> locker(mutex);
        return int(queued.size() + done.size()) + working;
    }
    int waiting()
    {
        std::lock_guard<std::mutex> locker(mutex);
        return int(queued.size()) + working;
    }
    void put(std::unique_ptr<spectrum_job_t> job)
    {
        {
            std::lock_guard<std::mutex> locker(mutex);
            queued.push_back(std::move(job));
        }
        wake.notify_one();
    }
    std::deque<std::unique_ptr<spectrum_job_t>> take_done()
    {
        std::lock_guard<std::mutex> locker(mutex);
        std::deque<std::unique_ptr<spectrum_job_t>> out_jobs;
        out_jobs.swap(done);
        return out_jobs;
    }
    void run()
    {
        for (;;) {
            std::unique_ptr<spectrum_job_t> job;
            {
                std::unique_lock<std::mutex> locker(mutex);
                wake.wait(locker, [this] { return stop || !queued.empty(); });
                if (stop)
                    return;
                job = std::move(queued.front());
                queued.pop_front();
                ++working;
            }
            compute(*job);
            {
                std::lock_guard<std::mutex> locker(mutex);
                --working;
                done.push_back(std::move(job));
            }
        }
    }
    void compute(spectrum_job_t& job)
    {
        int const n = job.n;
        double mean = 0.0;
        for (int k = 0; k < n; ++k)
            mean += double(job.values[size_t(k)]) / double(n);
        for (int k = 0; k < n; ++k) {
            in[k].r = float(double(job.values[size_t(k)]) - mean);
            in[k].i = 0.0f;
        }
        job.values = std::vector<float>(); // the input is done with
        if (!fft::forward(in, out, n))
            return;
        int const bins = n / 2;
        if (bins <= 4 * job.columns) {
            job.points.reserve(bins);
            fft::amplitudes(out, n, job.duration, job.scale,
                            [&job](double x, double a) { job.points.append(QCPGraphData(x, a)); });
            return;
        }
        std::vector<QCPGraphData> all;
        all.reserve(size_t(bins));
        fft::amplitudes(out, n, job.duration, job.scale, [&all](double x, double a) { all.emplace_back(x, a); });
        // Pixel columns over the visible keys; beside them, as many columns
        // again over the whole spectrum, so that a rescale finds every peak.
        double const lower = job.x_lower;
        double const width = std::max(job.x_upper - job.x_lower, 1e-12);
        double const top = all.back().key;
        double const coarse = std::max(top, 1e-12) / job.columns;
        auto column_of = [&](double x) -> long long {
            if (x < lower)
                return -1 - (long long)(std::floor((lower - x) / coarse));
            if (x > lower + width)
                return (long long)(job.columns) + 1 + (long long)(std::floor((x - lower - width) / coarse));
            return (long long)(std::floor((x - lower) / width * job.columns));
        };
        job.points.reserve(8 * job.columns + 16);
        reduce_per_column(0, bins, [&all](int i) { return all[size_t(i)]; }, column_of, job.points);
    }
};

std::function<void(QColorDialog&)> Monitor::colour_dialog_seam = [](QColorDialog& dialog) { dialog.exec(); };
std::function<void(DialogBatchAdd&)> Monitor::batch_dialog_seam = [](DialogBatchAdd& dialog) { dialog.exec(); };
std::function<QString(QWidget*, QString const&, QString const&, QString const&)> Monitor::save_file_seam =
    [](QWidget* parent, QString const& caption, QString const& proposed, QString const& filter) {
        return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
    };
std::function<qint64(QFile&, QByteArray const&)> Monitor::record_write_seam = [](QFile& file, QByteArray const& bytes) {
    return file.write(bytes);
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
    // The device column holds a whole address, the widest one included: it
    // is the one thing that tells the actuators apart. The stretching
    // columns give way first.
    {
        QComboBox widest;
        widest.setStyleSheet(QLatin1String(combo_style));
        widest.setFont(table->font());
        widest.addItem(QStringLiteral("255.255.255.255"));
        widest.ensurePolished();
        header->setSectionResizeMode(device_column, QHeaderView::Fixed);
        // A cell widget leaves the grid line to the table.
        const int grid = table->showGrid() ? 1 : 0;
        header->resizeSection(device_column, std::max(130, widest.sizeHint().width() + grid));
    }
    for (int c : {value_column, max_column, min_column})
        header->setSectionResizeMode(c, QHeaderView::Fixed), header->resizeSection(c, 100);
    for (int c : {time_column, freq_column})
        header->setSectionResizeMode(c, QHeaderView::Fixed), header->resizeSection(c, 50);

    ui->custompolt_time->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignLeft | Qt::AlignTop);
    ui->custompolt_frequency->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignRight | Qt::AlignTop);

    time_plot = new CurvePlot(ui->custompolt_time, tr("时域图"));
    freq_plot = new CurvePlot(ui->custompolt_frequency, tr("频域图"));
    // A spectrum per row, all new at once: stroking each with smoothed edges
    // took the frequency plot longer than a refresh.
    freq_plot->set_columns_always(true);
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
    spectrum_worker.reset(); // before the blocks it uses go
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
    ++table_generation; // spectra under way were made for the old rows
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
    if (!rows.isEmpty())
        ++table_generation; // spectra under way were made for the old rows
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

QString Monitor::cut_to_hundredths(float value)
{
    // Cut from the binary value, a stored 36.6 (36.59999847...) would show
    // as 36.59; its shortest decimal form is the number the actuator sent.
    if (!std::isfinite(value))
        return QString::number(double(value), 'g', 6);
    char digits[64];
    auto const result = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString::number(double(value), 'g', 6);
    QByteArray text(digits, int(result.ptr - digits));
    int const point = text.indexOf('.');
    if (point >= 0 && text.size() > point + 3)
        text.truncate(point + 3);
    double const cut = text.toDouble();
    return QString::number(cut == 0.0 ? 0.0 : cut, 'g', 6);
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
    // The pixel columns the curves are drawn into; the window is where it
    // will be once this refresh has scrolled it.
    int const columns = std::max(1, time_widget->xAxis->axisRect()->width());
    double const view_width = std::max(upper - lower, 1e-12);
    bool const new_round = freq_view && !spectrum_busy()
                           && (!spectrum_started || now - spectrum_round_start >= spectrum_interval_ns);
    if (new_round) {
        spectrum_started = true;
        spectrum_round_start = now;
    }
    bool freq_changed = false;
    bool axes_follow = false; // a row got its buffer: the axes follow this refresh

    for (int r = 0; r < table->rowCount(); ++r) {
        QCheckBox* tb = time_box(r);
        QCheckBox* fb = freq_box(r);
        bool const show_time = tb != nullptr && tb->isChecked();
        bool const show_freq = fb != nullptr && fb->isChecked();
        if (!show_time && !show_freq) {
            forget_columns(r);
            time_plot->empty_graph(r);
            if (freq_plot->widget()->graph(r)->dataCount() > 0)
                freq_plot->empty_graph(r), freq_changed = true;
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
        // A dense curve's points are brought up to date by its column cache
        // rather than written afresh; any other refresh of the row writes
        // them itself, or empties them.
        bool drawn = false;
        // A spectrum stays until the next one is done; it goes when it is
        // no longer asked for.
        if (!(show_freq && freq_view) && freq_plot->widget()->graph(r)->dataCount() > 0)
            freq_plot->empty_graph(r), freq_changed = true;

        set_text(table->item(r, min_column),
                 buffer.min != ControlData::min_sentinel ? cell_text(r, 0, buffer.min) : QString());
        set_text(table->item(r, max_column),
                 buffer.max != ControlData::max_sentinel ? cell_text(r, 1, buffer.max) : QString());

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
        if (show_freq && freq_view && new_round && !level0.isEmpty()) {
            int start = 0, end = 0;
            window(0, start, end);
            start_spectrum(r, device->currentText(), q, scale, level0, start, end);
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
                    bool const reduce = end - start > 2 * columns;
                    bool const dense = (reduce ? 2 * columns : end - start) >= ColumnGraph::min_points_per_column * columns;
                    if (dense) {
                        // A dense line: its columns are kept between refreshes
                        // and only the samples new since the last are read.
                        if (column_caches.size() < size_t(table->rowCount()))
                            column_caches.resize(size_t(table->rowCount()));
                        ColumnCache& cache = column_caches[size_t(r)];
                        ColumnCache::source_t const source{&buffer, k, buffer.clear_count, scale, offset,
                                                           table_generation};
                        int const size = buffer.levels[k].size();
                        // A coarser level still changes its newest pair.
                        int const settled = k == 0 ? size : size - 2;
                        qint64 const from_ns = realtime ? now - qint64(width_ns) : qint64(lower * 1e9);
                        cache.update(source, view_width * 1e9 / columns, s, size, end, settled, from_ns);
                        qint64 const to_ns = realtime ? now : qint64(upper * 1e9);
                        long long const first = cache.column_of(from_ns);
                        long long const last = cache.column_of(to_ns);
                        cache.write(first, last, *time_widget->graph(r)->data(), y_min, y_max);
                        time_plot->set_columns(r, double(first) * cache.step() / 1e9, cache.step() / 1e9,
                                               cache.low(), cache.high(), cache.columns_written());
                    } else {
                        // A fresh vector each time: the graph keeps it without a copy.
                        QVector<QCPGraphData> points;
                        // QCPGraphData is a primitive type to QVector: the resize
                        // only clears the block, and the points are written in place.
                        points.resize(std::max(0, end - start));
                        QCPGraphData* out = points.data();
                        for (int i = start; i < end; ++i, ++out) {
                            out->key = double(s[i].time) / 1e9;
                            out->value = double(s[i].value / scale + offset);
                            y_min = std::min(y_min, out->value);
                            y_max = std::max(y_max, out->value);
                        }
                        forget_columns(r);
                        time_plot->empty_graph(r);
                        time_plot->set_sorted_data(r, points);
                    }
                    drawn = true;
                    break;
                }
            }
        }
        if (!drawn) {
            forget_columns(r);
            time_plot->empty_graph(r);
        }

        if (QTableWidgetItem* cell = table->item(r, value_column)) {
            if (level0.isEmpty()) {
                set_text(cell, QStringLiteral("0"));
            } else if (!cursor) {
                set_text(cell, cell_text(r, 2, level0.constLast().value));
            }
        }
        buffer.lock.unlock();
        axes_follow = true;
    }
    // The axes follow what the rows plotted, once every row is done: the same
    // ranges as setting them after each row, without a hundred range changes
    // (and the signals each one sends) per refresh.
    if (axes_follow && realtime)
        time_plot->setXRange(double(now - qint64(width_ns)) / 1e9, double(now) / 1e9);
    if (axes_follow && auto_y && y_min <= y_max) {
        double const range = y_max - y_min;
        time_plot->setYRange(y_min - 0.1 * range - 0.00001, y_max + 0.05 * range + 0.00001);
    }
    advance_spectra(freq_changed);
    time_plot->update();
}

void Monitor::forget_columns(int row)
{
    if (size_t(row) < column_caches.size())
        column_caches[size_t(row)].forget();
}

QString const& Monitor::cell_text(int row, int cell, float value)
{
    if (cell_memos.size() <= size_t(row))
        cell_memos.resize(size_t(row) + 1);
    cell_memo_t& memo = cell_memos[size_t(row)][size_t(cell)];
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    if (memo.set && memo.bits == bits)
        return memo.text;
    QString const v = cut_to_hundredths(value);
    // The value cell keeps a space where a minus sign would be, so that the
    // digits stay in place when the sign changes.
    memo.text = cell == 2 && !v.startsWith(QLatin1Char('-')) ? QLatin1Char(' ') + v : v;
    memo.bits = bits;
    memo.set = true;
    return memo.text;
}

bool Monitor::spectrum_busy() const
{
    return !spectrum_jobs.empty() || (spectrum_worker != nullptr && spectrum_worker->in_flight() > 0);
}

void Monitor::start_spectrum(int row, QString const& device, int q, float scale,
                             QVector<ActuatorThread::TimeData> const& level0, int start, int end)
{
    unsigned int n = fft::get_power_of_two(unsigned(std::max(0, end - start)));
    if (n > unsigned(spectrum_capacity))
        n = unsigned(spectrum_capacity);
    int const first = end - int(n);
    if (first < 0 || n < 16) {
        // Too few samples: no spectrum for this row now.
        if (freq_plot->widget()->graph(row)->dataCount() > 0) {
            freq_plot->empty_graph(row);
            freq_plot->update();
        }
        return;
    }
    auto job = std::make_unique<spectrum_job_t>();
    job->generation = table_generation;
    job->row = row;
    job->device = device;
    job->quantity = q;
    job->scale = scale;
    job->n = int(n);
    job->duration = double(level0.at(end).time - level0.at(first).time) / 1e9;
    job->next_time = level0.at(first).time;
    QCPRange const range = freq_plot->widget()->xAxis->range();
    job->x_lower = range.lower;
    job->x_upper = range.upper;
    // A hidden frequency plot has no width of its own yet; it will be about
    // as wide as the time plot.
    job->columns = std::max({1, freq_plot->widget()->xAxis->axisRect()->width(),
                             time_plot->widget()->xAxis->axisRect()->width()});
    spectrum_jobs.push_back(std::move(job));
}

void Monitor::advance_spectra(bool changed)
{
    // Finished spectra first: each replaces its row's previous one.
    if (spectrum_worker != nullptr) {
        for (std::unique_ptr<spectrum_job_t>& job : spectrum_worker->take_done()) {
            if (job->generation != table_generation || job->row >= ui->tableWidget->rowCount())
                continue;
            QCheckBox* fb = freq_box(job->row);
            if (fb == nullptr || !fb->isChecked() || !ui->enable_freq_view->isChecked())
                continue;
            freq_plot->empty_graph(job->row);
            if (job->duration > 0.0)
                freq_plot->add_sorted_data(job->row, job->points);
            spectra_to_show = true;
        }
    }

    // Then copy samples for the jobs still collecting, within the budget, and
    // with at most two jobs' samples waiting for the worker at a time.
    int budget = spectrum_copy_budget;
    while (!spectrum_jobs.empty() && budget > 0) {
        spectrum_job_t& job = *spectrum_jobs.front();
        if (spectrum_worker != nullptr && spectrum_worker->waiting() >= 2)
            break;
        ActuatorThread* thread = job.generation == table_generation ? live_thread(job.device) : nullptr;
        ControlData::chart_data_t* buffer = thread != nullptr ? buffer_of(thread->control_data, job.quantity) : nullptr;
        if (buffer == nullptr) {
            spectrum_jobs.pop_front(); // the row or its device is gone
            continue;
        }
        if (!buffer->lock.tryLockForRead())
            break; // the next refresh goes on
        QVector<ActuatorThread::TimeData> const& level0 = buffer->levels[0];
        int i = first_at_or_after(level0, job.next_time);
        int const wanted = std::min(job.n - int(job.values.size()), budget);
        int const count = std::min(wanted, level0.size() - i);
        if (job.values.empty())
            job.values.reserve(size_t(job.n));
        for (int k = 0; k < count; ++k, ++i)
            job.values.push_back(level0.at(i).value);
        if (count > 0)
            job.next_time = level0.at(i - 1).time + 1;
        buffer->lock.unlock();
        budget -= count;
        if (count < wanted) {
            // The buffer no longer holds the window (a new buffer for the address).
            spectrum_jobs.pop_front();
            continue;
        }
        if (int(job.values.size()) < job.n)
            break;
        if (spectrum_worker == nullptr)
            spectrum_worker = std::make_unique<spectrum_worker_t>(spectrum_in, spectrum_out);
        spectrum_worker->put(std::move(spectrum_jobs.front()));
        spectrum_jobs.pop_front();
    }
    // The frequency plot is drawn again when a graph was emptied, and once a
    // whole round of spectra is in, not for each of them.
    if (spectra_to_show && !spectrum_busy()) {
        spectra_to_show = false;
        changed = true;
    }
    if (changed)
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
    int index = -1;
    qint64 first_time = 0;
    int taken_before = 0;
    {
        QReadLocker locker(&buffer->lock);
        index = thread->control_data.get_index_by_time(start_time, *buffer, 0);
        if (index >= 0) {
            QVector<ActuatorThread::TimeData> const& level0 = buffer->levels[0];
            first_time = level0.at(index).time;
            // Samples of the same time before the first row are not rows.
            taken_before = index - first_at_or_after(level0, first_time);
        }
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
    bool const written = file.write(header) == header.size() && file.flush();
    file.close();
    if (!written) {
        qDebug() << "Monitor: cannot write" << path << file.errorString();
        QFile::remove(path); // a file without its whole header is no recording
        warn(tr("保存失败"));
        return;
    }

    record_files.clear();
    record_files.append(path);
    reference_quantity = q;
    reference_device = device;
    // The first row is the sample found above: everything before it counts as taken.
    resume_time = first_time;
    resume_taken = taken_before;
    pending_rows.clear();
    row_counter = 0;
    recording = true;
    record_timer->start(1);
    apply_captions();
    set_row_widgets_enabled(false);
}

QString Monitor::record_stamp(qint64 time_ns) const
{
    // The milliseconds as their number, 0 to 999: Qt's "z" would drop
    // trailing zeros (660 ms as "66"), so the stamps would seem to run
    // backwards.
    QDateTime const at = clock_start_time.addMSecs(time_ns / 1000000);
    return at.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss:")) + QString::number(at.time().msec());
}

void Monitor::take_reference_rows(bool wait)
{
    ActuatorThread* thread = live_thread(reference_device);
    if (thread == nullptr)
        return; // no actuator at the address: no rows for this time
    CD::chart_data_t* buffer = reference_buffer(thread->control_data, reference_quantity);
    if (buffer == nullptr)
        return;
    if (wait)
        buffer->lock.lockForRead();
    else if (!buffer->lock.tryLockForRead())
        return; // the next tick catches up
    QVector<ActuatorThread::TimeData> const& level0 = buffer->levels[0];
    int i = first_at_or_after(level0, resume_time);
    // A buffer that begins after the last row taken is not the one the
    // recording read so far (the device list was cleared and searched again):
    // the rows in between do not exist.
    bool const gap = i == 0 && !level0.isEmpty() && level0.constFirst().time > resume_time;
    for (int skipped = 0; skipped < resume_taken && i < level0.size() && level0.at(i).time == resume_time; ++skipped)
        ++i;
    int const taken = level0.size() - i;
    for (; i < level0.size(); ++i)
        pending_rows.append(level0.at(i).time);
    if (taken > 0) {
        resume_time = level0.constLast().time;
        resume_taken = level0.size() - first_at_or_after(level0, resume_time);
    }
    buffer->lock.unlock();
    if (gap && taken > 0) {
        qDebug() << "Monitor: the recording's reference buffer restarted; rows resume at" << record_stamp(resume_time);
        warn(tr("参考设备的数据曾中断，这段时间在记录中没有行"));
    }
}

void Monitor::record_tick()
{
    if (record_timer->interval() != 1000)
        record_timer->setInterval(1000);
    write_rows(false);
}

void Monitor::write_rows(bool final)
{
    if (record_files.isEmpty())
        return;
    take_reference_rows(final);

    // The threads of the entries, looked up once per tick.
    QVector<ActuatorThread*> threads;
    for (auto const& entry : record_marks)
        threads.append(live_thread(entry.second.ip));

    // A cell's nearest sample is judged only once a sample at or after the
    // row's time has arrived for it, or the quantity has been silent for
    // over a second; the recording's end judges what is there.
    qint64 ready_until = std::numeric_limits<qint64>::max();
    if (!final) {
        qint64 const now = clock.nsecsElapsed();
        int e = 0;
        for (auto const& entry : record_marks) {
            ActuatorThread* thread = threads.at(e++);
            if (thread == nullptr)
                continue;
            for (record_column_t const& column : record_columns) {
                if (!(entry.second.*column.mark))
                    continue;
                CD::chart_data_t& buffer = thread->control_data.*column.buffer;
                QReadLocker locker(&buffer.lock);
                if (buffer.levels[0].isEmpty())
                    continue;
                qint64 const newest = buffer.levels[0].constLast().time;
                if (now - newest > 1000000000LL)
                    continue;
                ready_until = std::min(ready_until, newest);
            }
        }
    }
    int ready = 0;
    while (ready < pending_rows.size() && pending_rows.at(ready) <= ready_until)
        ++ready;

    if (ready == 0)
        return; // nothing to write: no file is opened, no continuation begun
    bool const continuation = row_counter > rows_per_file;

    QFile file;
    if (continuation) {
        // A continuation file is always a new file: its number goes up past
        // any file that is already there.
        int n = record_files.size();
        while (QFileInfo::exists(continuation_path(record_files.constFirst(), n)))
            ++n;
        file.setFileName(continuation_path(record_files.constFirst(), n));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            qDebug() << "Monitor: cannot create" << file.fileName() << file.errorString();
            warn(tr("打开失败"));
            return;
        }
    } else {
        file.setFileName(record_files.constLast());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered)) {
            qDebug() << "Monitor: cannot open" << file.fileName() << file.errorString();
            warn(tr("打开失败"));
            return;
        }
    }

    // The bytes of the tick and where each whole row ends in them; the
    // header of a continuation file ends at the first boundary.
    QByteArray bytes;
    QVector<int> ends;
    if (continuation)
        bytes = (record_header + QLatin1Char('\n')).toUtf8();
    int const header_end = bytes.size();

    QString const no_error = QStringLiteral("无错误 NoError\r\n");
    QString text;
    for (int r = 0; r < ready; ++r) {
        qint64 const t = pending_rows.at(r);
        text = record_stamp(t);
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
        bytes += text.toUtf8();
        ends.append(bytes.size());
    }

    // One write per tick: a process killed between ticks leaves whole rows.
    qint64 const before = file.size();
    qint64 const result = record_write_seam(file, bytes);
    if (result == bytes.size()) {
        file.close();
        if (continuation) {
            record_files.append(file.fileName());
            row_counter = 0;
        }
        pending_rows.remove(0, ready);
        row_counter += ready;
        return;
    }

    // A failed or partial write: keep the whole rows that reached the file,
    // cut off the rest, and write the others again in a later tick.
    qint64 const landed = std::max<qint64>(0, std::min<qint64>(QFileInfo(file.fileName()).size() - before, bytes.size()));
    qDebug() << "Monitor: wrote" << landed << "of" << bytes.size() << "bytes to" << file.fileName() << file.errorString();
    int whole = 0;
    while (whole < ends.size() && ends.at(whole) <= landed)
        ++whole;
    bool const header_whole = header_end <= landed;
    qint64 const keep = !header_whole ? 0 : whole > 0 ? ends.at(whole - 1) : header_end;
    bool const cut = file.resize(before + keep);
    file.close();
    if (!cut)
        qDebug() << "Monitor: cannot cut the broken row off" << file.fileName() << file.errorString();
    if (continuation && !header_whole) {
        // Not even the header fits: the continuation is begun again later.
        QFile::remove(file.fileName());
    } else {
        if (continuation) {
            record_files.append(file.fileName());
            row_counter = 0;
        }
        pending_rows.remove(0, whole);
        row_counter += whole;
    }
    warn(tr("保存失败"));
}

void Monitor::record_stop()
{
    QString const chosen = save_file_seam(this, tr("请输入保存文件名(csv)"), record_files.value(0),
                                          QStringLiteral("(*.csv)"));
    if (chosen.isEmpty()) {
        warn(tr("继续保存"));
        return;
    }
    // The rows up to this moment belong to the recording: the last write
    // waits for the reference buffer and judges every row it has.
    record_timer->stop();
    write_rows(true);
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
        } else if (existing.exists() && j > 0) {
            // The save dialog asked about the first name only; a file under
            // a continuation's name is someone's data.
            qDebug() << "Monitor: will not replace" << destination;
        } else {
            // The save dialog asked before the first name was taken, so an
            // earlier file of that name is replaced.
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
