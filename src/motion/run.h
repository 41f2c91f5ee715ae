#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVector>

#include <qcustomplot.h>

#include <atomic>
#include <cfloat>
#include <functional>
#include <memory>
#include <thread>

#include "link/actuator_thread.h"
#include "link/awaited_replies.h"
#include "widgets/page_widget.h"

class DevItemManager;
class DevListManager;
class NotifyManager;
class QLineEdit;
class Ui_Run;

// The motion-control page: drives the one actuator selected in the device
// list (enable, disable, calibration, modes, set-points and waveforms,
// immediate gains) and charts what it measures and what it is sent.
class Run : public PageWidget
{
    Q_OBJECT

public:
    // Statistics of one graph as drawn.
    struct point_stats_t
    {
        double current = 0.0;
        double target = 0.0;
        double min = DBL_MAX;
        double max = -DBL_MAX;
        double average = 0.0;
    };

    // A page with a registry and clock of its own (tests and partial set-ups).
    explicit Run(QWidget* parent = nullptr);
    Run(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent);
    ~Run() override;

    Ui_Run* ui = nullptr;
    NotifyManager* notify_manager = nullptr;        // not owned
    QMap<QString, QVariant>* notify_data = nullptr; // not owned
    QDateTime clock_start_time;                     // wall-clock time of the shared clock's start

    // Seams for the modal parts; the defaults ask the user.
    std::function<QMessageBox::StandardButton()> ask_calibration;
    std::function<QString(QWidget*)> ask_pdf_file_name;
    // Whether a file under the name the export writes, other than the name
    // chosen, may be replaced.
    std::function<bool(QWidget*, QString const&)> ask_replace_file;

    // Chart helpers (public for the tests).
    point_stats_t draw_qcp_point(QCustomPlot* plot, int g, ActuatorThread::ActuatorControlData::chart_data_t& chart,
                                 bool whole);
    void fit_y_axis(QCustomPlot* plot);
    static void update_point_stats(point_stats_t stats, QLineEdit* current, QLineEdit* target, QLineEdit* average,
                                   QLineEdit* max, QLineEdit* min);
    void unified_xRange(QCustomPlot* p1, QCustomPlot* p2, QCustomPlot* p3, QCustomPlot* p4, QCustomPlot* p5);
    // "1小时2分钟3秒456毫秒" for a time on the shared clock (ns).
    static QString relative_time_text(qint64 ns);
    // The file name the export writes for a name the user typed.
    static QString pdf_file_name(QString const& chosen);
    // Page size of the export for a panel of that many logical pixels.
    static QSizeF pdf_page_size_mm(QSize const& logical, qreal ratio);
    // One refresh of the charts (the chart timer's handler).
    void refresh_charts();
    // The value boxes grey out while the newest measured sample is older
    // than this: the actuator stopped answering, the values are its last.
    static constexpr long long stale_after_ns = 1000000000LL;
    // Writes the chart panel as a one-page PDF; false when the file was not
    // written whole, a file of that name then kept as it was.
    bool export_pdf_to(QString const& file_name);
    // A one-page PDF of a picture of the panel (`logical`: the panel's size;
    // `ratio`: the screen's pixels per logical pixel), made without a widget,
    // on any thread; empty when it could not be made.
    static QByteArray pdf_of(QImage const& picture, QSize const& logical, qreal ratio);
    // The export button's PDF is made and written beside the GUI thread;
    // true until it is written (or has failed and said so).
    bool pdf_export_running() const { return pdf_thread.joinable() && !pdf_done; }

    qint64 chart_start_time = 0;

signals:
    void wave_generate_signal(QString dev_ip_str, QString wave_type, bool is_period, double start_time,
                              double amplitude, double phase, double vertical, double frequency, double time_sum,
                              double start_frequency, double end_frequency, double change_frequency, double change_time,
                              double change_cycle, double torque_ff, double velocity_ff);
    void wave_copy_signal(QString dev_ip_str, QString type, double torque_ff, double velocity_ff);
    // Copy, then switch the output mode, both in the waveform thread.
    // `ticket` orders the play against later requests (WaveThread::take_ticket).
    void wave_play_signal(QString dev_ip_str, QString type, double torque_ff, double velocity_ff, int output_mode,
                          qint64 ticket);

public slots:
    void update_run_slot(QString const& str, QString const& state, QString const& ip_str);
    void redraw_ui_slots();
    void contextMenuRequestForce(QPoint pos);
    void rescaleAxes();

private:
    void setup();
    void init_qcp(QCustomPlot* plot, QCPItemTracer*& tracer, QCPItemText*& text);
    void mouse_read_out(QCustomPlot* plot, QMouseEvent* event);
    void retranslate_axes();

    DevItemManager* selected_or_warn();
    void warn(QString const& body);
    bool read_number(QLineEdit* edit, double& out);
    // A number that goes out as a float: also refused beyond float range.
    bool read_float(QLineEdit* edit, double& out);

    // Clears the gains shown and fits the torque box to the selected
    // actuator's generation; the selected entry, if any.
    DevItemManager* show_current_device();
    // A click on a row: that actuator's gains are asked for.
    void on_device_selected();
    // The current row moved (a mouse press, an arrow key): nothing shown of
    // the previous actuator stays.
    void current_device_changed();
    void enable_step();
    void calibrate_step();
    void cancel_enable(DevItemManager* target, QString const& why);
    void generate_wave();
    void play_advanced(QString const& type, int output_mode);
    void play_simple(int button);
    void stop_sending();
    void fields_by_wave_type(QString const& text);
    void torque_captions(int state);
    // The rows' captions for the torque modes or the plain ones, in the
    // language now, and the PD row hidden with the torque modes.
    void show_torque_captions(bool torque);
    void feed_forward_fields(int state);
    void export_pdf();
    // The picture of the panel the export writes, grabbed on the GUI thread.
    QImage panel_picture(qreal* ratio) const;
    // The export under way beside the GUI thread (one at a time): it makes
    // the PDF and writes the file, then tells the page whether it did.
    std::thread pdf_thread;
    std::atomic<bool> pdf_done{false};
    void pdf_written(QString const& file_name, bool written);

    // Reads the gains in force, or writes `data`'s, noting that the answer
    // is awaited: only an answer to it is reported.
    void ask_gains(DevItemManager& entry, ActuatorProtocol::ActuatorTxData const* data = nullptr);

    std::unique_ptr<DevListManager> own_registry;
    QElapsedTimer own_clock;
    // The gains requests of this page still waiting for their answers.
    AwaitedReplies awaited;
    // Every box of the value column, the measured values and their statistics.
    QList<QLineEdit*> value_boxes;
    // The rows' captions the torque box last set: -1 none yet (the form's
    // own), 0 the plain modes', 1 the torque modes'.
    int torque_captions_shown = -1;

public:
    DevListManager& registry;
    QElapsedTimer& clock;
    QVector<QCPRange> graph_y_ranges;
    // What each graph was last filled from. A paused chart shows the same
    // samples frame after frame; they are not copied again.
    struct drawn_range_t
    {
        void const* chart = nullptr;
        unsigned long long clear_count = 0;
        int level = -1;
        int first = 0;
        int last = 0;
        qint64 first_time = 0;
        qint64 last_time = 0;
        point_stats_t stats;
        QCPRange y;
    };
    QHash<QCPGraph const*, drawn_range_t> drawn_ranges;
    QTimer calibrate_timer;
    qint64 calibrate_start_time = 0;
    QTimer enable_timer;
    QVector<QCPItemTracer*> chart_tracers;
    QVector<QCPItemText*> chart_texts;
    QVector<QCPRange> last_x_ranges;
    bool last_pause_state = false;
    QTimer* chart_timer = nullptr;

    // The enable and calibration sequences act on the actuator that was
    // selected when they were started, and on no other.
    int enable_count = 0;
    QString enable_ip;
    QString calibrate_ip;
    bool calibrate_sent = false;
    bool calibration_word_sent = false; // in this sequence
    // What the joint's owner had been told when each sequence last acted.
    quint64 enable_commands = 0;
    quint64 calibrate_commands = 0;
};
