#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <kissfft/kiss_fft.h>

#include "link/actuator_thread.h"
#include "link/sample_reader.h"
#include "monitor/dialog_batch_add.h"
#include "monitor/recorder.h"
#include "widgets/page_widget.h"

class ActuatorThread;
class ColumnCache;
class CurvePlot;
class DevListManager;
class NotifyManager;
class QColorDialog;
class QMessageBox;
class QComboBox;
class QCheckBox;
class QTimer;
class Ui_Monitor;

// The multi-device monitor page: one table row per curve (one quantity of one
// actuator), a time plot and a frequency plot with one graph per row, a 15 ms
// refresh from the actuator threads' sample buffers, an amplitude spectrum,
// and CSV recording of the quantities in the recording map.
class Monitor : public PageWidget
{
    Q_OBJECT

public:
    using ControlData = ActuatorThread::ActuatorControlData;

    // Quantity index of a row: its position in the quantity combo.
    static constexpr int quantity_count = 14;
    // Room of each spectrum block, in complex values.
    static constexpr int spectrum_capacity = 1048576;

    Monitor(DevListManager& manager, QElapsedTimer& clock, QWidget* parent);
    ~Monitor() override;

    NotifyManager* notify_manager = nullptr;        // not owned
    QMap<QString, QVariant>* notify_data = nullptr; // not owned
    QDateTime clock_start_time;                     // wall-clock time of the shared clock's start

    // Recording entries by device key (the last octet of the address).
    std::map<QString, save_mark> save_map;

    // Seams for the modal windows; the defaults are the real calls.
    static std::function<void(QColorDialog&)> colour_dialog_seam;
    // A new row's random colour keeps at least this distance (in RGB, each
    // channel 0-255) from the colours of the rows already shown, while the
    // colours left allow it; past that, the farthest of many draws.
    static constexpr int colour_distance = 70;
    static std::function<void(DialogBatchAdd&)> batch_dialog_seam;
    static std::function<QString(QWidget*, QString const&, QString const&, QString const&)> save_file_seam;
    // The stop's question before a copy replaces files the save dialog did
    // not ask about.
    static std::function<void(QMessageBox&)> question_seam;

    // Table of quantities: its text (context Monitor), the buffer it is drawn
    // from, and for the polled ones the poll request flag and recording mark.
    struct quantity_t
    {
        char const* text;
        ControlData::chart_data_t ControlData::*buffer; // null for the set-values
        ControlData::set_data_t ControlData::*set;      // the play slot of a set-value
        std::atomic<bool> ControlData::*flag;           // null when not polled
        bool save_mark::*mark;                          // null when not recorded
    };
    static quantity_t const quantities[quantity_count];
    // The buffer a row of quantity q draws from; null for no quantity.
    static ControlData::chart_data_t* buffer_of(ControlData& data, int q);
    // The text after the last "." of a device text.
    static QString device_key(QString const& device);
    static bool any_mark(save_mark const& mark);

    // Column numbers, found by header text.
    int time_column = 0;
    int freq_column = 1;
    int name_column = 2;
    int device_column = 3;
    int quantity_column = 4;
    int colour_column = 5;
    int point_column = 6;
    int line_column = 7;
    int scale_column = 8;
    int offset_column = 9;
    int value_column = 10;
    int max_column = 11;
    int min_column = 12;

    Ui_Monitor* ui = nullptr;
    CurvePlot* time_plot = nullptr;
    CurvePlot* freq_plot = nullptr;
    QTimer* refresh_timer = nullptr;
    DialogBatchAdd* batch_dialog = nullptr;

    // The spectra are computed beside the GUI thread, a round of all rows at
    // a time; true from a round's start until the refresh has shown all of it.
    bool spectrum_busy() const;
    // Shortest time between the starts of two rounds of spectra.
    static constexpr qint64 spectrum_interval_ns = 100000000;
    // Samples one refresh copies out of the buffers for the spectra at most.
    static constexpr int spectrum_copy_budget = 65536;

    // The recording: the save button starts and stops it; it writes the
    // rows and files and reports what happened, which the page shows.
    Recorder& recorder() const { return *recorder_; }
    // True from the start until the stop has written the last rows.
    bool is_recording() const { return recorder_->is_recording(); }
    bool is_cursor_on() const { return cursor_on; }

    // Cells of a row, for the page's handlers and its tests.
    QComboBox* device_combo(int row) const;
    QComboBox* quantity_combo(int row) const;
    QComboBox* point_combo(int row) const;
    QComboBox* line_combo(int row) const;
    QCheckBox* time_box(int row) const;
    QCheckBox* freq_box(int row) const;
    QVector<int> const& quantity_list() const { return row_quantities; }
    QVector<QString> const& device_list() const { return row_devices; }

    // Recording: what the save button does. The rows begin at `asked_at`
    // (the clock's time the user asked for them), or now.
    void record_start(qint64 asked_at = -1);
    void record_stop();
    // A value, maximum or minimum cell's number: the float's shortest decimal
    // form cut (not rounded) to two decimals, then six significant digits.
    static QString cut_to_hundredths(float value);
    // The batch-add button.
    void batch_add();
    // Makes at once the rows a batch add has still to make (see
    // rows_to_make): whatever reads or changes the rows afterwards finds
    // them all, as it would have right after the dialog.
    void make_rows_now();
    bool rows_to_make_left() const { return !rows_to_make.empty(); }

public slots:
    void contextMenuRequestForce(QPoint pos);
    void cellChanged_slot(int row, int column);
    void up_value_data_slots(int num, double value);
    // The value cells while the cursor is on: each row's sample at or before
    // the cursor's time (in seconds on the time axis), as its curve draws
    // it, when it lies within its quantity's bound of silence; otherwise
    // the cell is empty, since nothing was received for that time.
    void show_cursor_values(double key);
    void delete_slot();
    void scatterstyle_onIndexChanged_slots(int row);
    void linestyle_onIndexChanged_slots(int row);
    void show_product_sets(int row, int column);
    void refresh();
    void update_ip_slot();
    void set_name_slots(int row);
    void add_(QString ip_str = "", int ip_attribute = 0);
    void redraw_ui_slots();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The actuator thread of a row's device text, null when it is no live device.
    ActuatorThread* live_thread(QString const& device) const;
    ActuatorThread* live_thread(QHostAddress const& address) const;
    int row_of(QWidget* cell, int column) const;
    QComboBox* new_device_combo(QVector<QString> const& addresses);
    void connect_device_combo(QComboBox* combo);
    void set_quantity_mark(save_mark& mark, int q, bool on);
    void relayout();
    void toggle_cursor();
    void apply_captions();
    // The name and quantity columns as wide as their widest text in the
    // current language; the other stretching columns share the rest.
    void fit_text_columns();
    void set_row_widgets_enabled(bool enabled);
    // Shows what the recorder reports.
    void connect_recorder();
    void warn(QString const& body);

    struct spectrum_job_t;
    struct spectrum_worker_t;
    void start_spectrum(int row, QString const& device, int q, float scale, SampleReader::Span level0, int start,
                        int end);
    void advance_spectra(bool changed);

    DevListManager& dev_list_manager;
    QElapsedTimer& clock;
    QVector<int> row_quantities;
    QVector<QString> row_devices;
    // Per row, what the refresh reads of it besides the two lists above:
    // finding a row's cell widgets through the table and reading a combo's
    // text took a third of the refresh of a hundred rows. Kept beside the
    // lists where rows are added and deleted; what follows a cell's text is
    // worked out again when the table says the cell changed.
    struct row_t
    {
        QCheckBox* time_box = nullptr;
        QCheckBox* freq_box = nullptr;
        // Whether they are checked, as their toggles said.
        bool time_on = false;
        bool freq_on = false;
        // The device text the address and key were made from.
        bool device_read = false;
        QString device;
        QHostAddress address;
        QString key;
        // The scale and offset as read from their cells; stale once a cell changed.
        bool scale_read = false;
        float scale = 1.0f;
        float offset = 0.0f;
        // Per resolution level, where the window's start and end were found last.
        SampleReader::hints_t hints;
        // What the minimum, maximum and value cells show, as the refresh
        // wrote it: a number's bits or one of the codes below, and its text;
        // none once anything else wrote the cell. A cell's text is a
        // function of its number alone: formatting a hundred rows' three
        // numbers every 15 ms, or reading the cells' texts back to compare,
        // took a good part of the refresh while most had not changed.
        struct cell_t
        {
            qint64 shown = shown_none;
            QString text;
        };
        std::array<cell_t, 3> cells;
    };
    static constexpr qint64 shown_none = -1;
    static constexpr qint64 shown_empty = -2;
    static constexpr qint64 shown_zero = -3;
    std::vector<row_t> row_records;
    // The record of row `row`, brought up to date with the row's device.
    row_t& row_record(int row);
    void add_row_record(int row);
    kiss_fft_cpx* spectrum_in = nullptr;
    kiss_fft_cpx* spectrum_out = nullptr;
    QColorDialog* colour_dialog = nullptr;
    // Points per pixel of the time plot's width that the chosen resolution
    // level must exceed. Two suffice: every level above the first keeps the
    // lowest and the highest sample of what it sums up, so one pair per pixel
    // column still shows each column's extremes; more would only make the
    // refresh read more samples for the same picture.
    float points_per_pixel = 2.0f;
    bool menu_for_frequency = false; // the context menu was asked for by the frequency plot
    // Spectra: the jobs whose samples the refresh is still copying (oldest
    // first), the worker that transforms them, when the last round began,
    // and the table's row layout they were made for.
    std::deque<std::unique_ptr<spectrum_job_t>> spectrum_jobs;
    std::unique_ptr<spectrum_worker_t> spectrum_worker;
    qint64 spectrum_round_start = 0;
    bool spectrum_started = false;
    bool spectra_to_show = false; // spectra of this round are in the graphs, not yet drawn
    // Draws a finished round of spectra between two refreshes (single shot).
    QTimer* spectrum_show_timer = nullptr;
    quint64 table_generation = 0;
    // Per row, its dense curve's columns kept between refreshes.
    std::vector<ColumnCache> column_caches;
    // The row's points are about to be written other than by its cache.
    void forget_columns(int row);
    // The text of a minimum (0), maximum (1) or value (2) cell's number.
    static QString cell_text(int cell, float value);
    // Shows what the refresh found for a row's minimum, maximum or value cell.
    void show_cell(int row, row_t& record, int cell, qint64 code, float value);

    // The rows a batch add has still to make, a few per turn of the event
    // loop: a row is a dozen widgets with style sheets of their own, and
    // forty at once held the window for most of a second.
    struct row_to_make_t
    {
        QString ip;
        int quantity;
    };
    std::deque<row_to_make_t> rows_to_make;
    QTimer* rows_to_make_timer = nullptr;
    // The longest a turn goes on making rows (at least one is made).
    static constexpr qint64 rows_to_make_slice_ns = 20000000;
    void make_rows_slice();
    // Makes rows until `budget_ns` has passed (at least one), or all of
    // them (a budget below 0).
    void make_rows(qint64 budget_ns);
    // A recording asked for while rows are still to be made starts once
    // they are (it takes the rows there are when it starts), its rows from
    // the moment it was asked for; meanwhile the rows stay as they are, as
    // during a recording.
    bool record_when_rows_made = false;
    qint64 record_asked_at = -1;
    void record_after_rows();
    void start_waiting_recording();

    // The captions are drawn from it, so a language switch cannot lose it.
    bool cursor_on = false;
    Recorder* recorder_ = nullptr;
};
