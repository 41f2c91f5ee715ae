#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "link/actuator_control_data.h"
#include "monitor/save_mark.h"

class ActuatorThread;
class DevListManager;
class QLockFile;
class QTimer;

// The monitor's CSV recording, apart from the page's widgets: it takes the
// recording entries (the columns) and the reference buffer whose samples are
// the rows, and writes the rows and the files: each row once every cell can
// be judged (alignment, waiting for late samples, the gaps where an actuator
// was silent), a full disk, continuation files, the stop and the copy under
// the chosen name. What happens on the way is reported through its signals;
// the page only starts and stops it and shows what it reports.
//
// It lives in the thread that starts it (the GUI thread) and writes in
// slices between that thread's other work, a slice a tick of its own timer,
// the stop's last rows too. Its last word on a recording accounts for every
// reference sample: rows a failing disk never took, stretches where the
// reference sent nothing (no rows), time without the reference after the
// device list was cleared, empty cells, and where the recording stays when
// its copy failed.
//
// A recording belongs to the copy of the tool that makes it: its name is
// locked for it (another copy, or the start-up clear of wave_data/, leaves
// its files alone), and its files stay open until it ends, so that rows
// removed from under it (a file or the folder deleted) are still there for
// the copy under the chosen name.
//
// Its definitions, by concern: recorder.cpp the start, stop, close and
// copy; recorder_rows.cpp the rows and their writing; recorder_telling.cpp
// what it tells.
class Recorder : public QObject
{
    Q_OBJECT

public:
    using CD = ActuatorControlData;
    using Buffer = CD::chart_data_t;

    Recorder(DevListManager& registry, QElapsedTimer& clock, QObject* parent = nullptr);
    ~Recorder() override;

    // Wall-clock time of the shared clock's start: the base of the stamps.
    QDateTime clock_start_time;

    // Rows per recording file before a continuation file begins; a test
    // lowers it rather than write a million rows.
    static inline int rows_per_file = 999999;
    // How the writer hands a slice's bytes to its file (unbuffered); the
    // default is QFile::write. Returns what QIODevice::write returns.
    static std::function<qint64(QFile&, QByteArray const&)> write_seam;

    // A row waits this long at most for an actuator whose samples come
    // late (or not at all); then its cells are judged by what came.
    static constexpr qint64 late_bound_ns = 5000000000LL;

    // The bound of silence: a cell holds its actuator's sample nearest to
    // the row when that sample lies within this much of the row, and is
    // empty only where the actuator sent nothing that near. Ten of the
    // quantity's nominal poll periods, at least 150 ms: a few lost replies,
    // a burst read at once or a thread descheduled on a busy machine stay
    // well inside it, a dropped link does not. The fast channel polls every
    // 2 ms, but an actuator that has not answered for 100 ms only every
    // 100 ms until it does: a moment's stall on a busy machine leaves a gap
    // of a little over 100 ms in the samples of an actuator that goes on
    // sending, which 150 ms either side still spans.
    static qint64 silence_bound_ns(Buffer CD::*column, int protocol_version);

    enum class Start { started, no_data, cannot_write };
    // Starts a recording of `entries` (by device key, in key order), one row
    // per sample of `reference`'s buffer of the actuator at
    // `reference_device` from `from` on (the clock's time; below 0: now).
    Start start(std::map<QString, save_mark> const& entries, QString const& reference_device, Buffer CD::*reference,
                qint64 from = -1);
    // The rows end at this moment; once the last of them are in, the files
    // are copied under `chosen` and `stopped` is emitted. The copy replaces
    // the chosen file itself (the save dialog asked) and the files of
    // `replace` (the page asked); files of `replace` that the copy does not
    // write are removed, so that no earlier recording's continuation files
    // stay beside it. It writes the whole set or nothing.
    void stop(QString const& chosen, QStringList const& replace = {});
    // The names the files of the recording get when copied under `chosen`:
    // its base name, then "(1)", "(2)" and so on, with ".csv".
    QStringList copy_names(QString const& chosen) const;
    // The files a copy under `chosen` would replace or leave beside it as if
    // they were its own, other than `chosen` itself and the recording's own
    // files: those under the copy's names, and continuation files of the
    // chosen base name beyond them.
    QStringList copy_would_replace(QString const& chosen) const;
    // Whether `path` in a recordings folder is a file of a recording that a
    // running copy of the tool (this one or another) makes: its name is
    // locked. Such files are left alone by the start-up clear.
    static bool is_held(QString const& path);
    // The timer's work: a slice of rows, or the stop's next look.
    void tick();
    // Ends the recording at once, as the program or its page ends: writes
    // the rows due, waiting for samples on their way at most
    // `close_wait_ns`, and copies the files under the name a waiting stop
    // was given (without one, says where the recording stays). Called by
    // itself when the application is about to quit.
    void close();
    static constexpr qint64 close_wait_ns = 1000000000LL;
    // A slice of rows takes about this much of the GUI thread (past its
    // first few rows), whether the tick or the stop writes it.
    static constexpr qint64 slice_budget_ns = 20000000;

    // True from the start until the stop has written the last rows.
    bool is_recording() const { return recording; }
    // True from a stop until its last rows are in.
    bool is_stopping() const { return stopping; }
    // Rows taken from the reference buffer and not yet in the file.
    int pending_row_count() const { return pending_rows.size() + held_rows.size(); }
    // The recording's files in the order they were begun; kept after a
    // stop until the next start.
    QVector<QString>& files() { return files_; }
    QVector<QString> const& files() const { return files_; }
    QTimer* timer() const { return timer_; }
    // A time on the shared clock as a recording's time stamp.
    QString stamp(qint64 time_ns) const;

signals:
    // A warning for the user (a toast titled "警告").
    void warning(QString const& body);
    // News of the saving: `done` when it says the data is safe.
    void told(QString const& title, QString const& body, bool done);
    // The stop is complete: the last rows are in and the copies made.
    void stopped();

private:
    ActuatorThread* live_thread(QString const& device) const;
    QString build_header() const;
    // A free name for a new recording, locked for this copy; empty when
    // none can be locked (the folder cannot be written).
    QString unique_recording_base(QDateTime const& now);
    void take_reference_rows();
    // What the writer knows of one recorded buffer in a slice.
    struct buffer_view_t;
    // The stamp's date and time, made once per second of rows.
    struct stamp_cache_t;
    // Moves in the samples waiting beside each recorded buffer and notes
    // which buffers still take samples; per buffer in the cells' order.
    QVector<buffer_view_t> look_at_buffers(QVector<ActuatorThread*> const& threads);
    // How many of the oldest waiting rows can be judged now: with
    // `judge_all`, every one (nothing more is coming or waited for).
    int ready_rows(QVector<buffer_view_t> const& views, bool judge_all) const;
    // Appends row `t` to `text` (its stamp, then every entry's cells) and,
    // per entry, the columns whose cells had no sample to `empties`; false
    // when a buffer let the row's samples go meanwhile.
    bool format_row(qint64 t, QVector<ActuatorThread*> const& threads, QVector<buffer_view_t>& views,
                    stamp_cache_t& stamps, QString& text, QVector<quint16>& empties, int& items) const;
    // Writes a slice of the rows that can be judged, as much as the slice's
    // time allows: the one writer of the tick, the stop, the close and the
    // clear. True when more rows are ready, so the next slice should come at
    // once.
    bool write_slice(bool judge_all);
    // Writes every row due at once, slice after slice: the samples are
    // about to go (the program ends, the device list is cleared).
    void write_all_due();
    // The device list is about to be cleared: the rows due are written
    // while their actuators' samples are still there, and those a failing
    // disk does not take are made now and held until it does.
    void before_clearing();
    void hold_due_rows();
    // A stop waits for the samples stamped before it: the last rows are
    // written a slice at a time as they become ready, then the stop
    // completes.
    enum class Stopping { done, more_ready, waiting };
    Stopping finish_stop();
    void begin_stop(QString const& chosen);
    void complete_stop();
    // Copies the files under the name the stop was given, and tells how
    // each copy went.
    enum class Copy { in_place, copied, failed };
    Copy copy_to_choice();
    // Whether file `j`'s path still names the file the recording writes;
    // the first time it does not, the user is told.
    bool still_in_place(int j);
    // Files whose path no longer names them are written there again from
    // what the recording holds (the recording ends without a copy that
    // holds them); false when one cannot be.
    bool restore_removed();
    // The cells of an entry's `columns` (a bit per column) were empty in row
    // `t`; the others were not.
    void note_empty_cells(QString const& key, QString const& ip, qint64 t, quint16 columns);
    // The stretches of those columns end at `end` (the next row's time),
    // or, with `end` below 0, each at its own last row; each is counted and
    // told, the columns that began and ended together in one toast.
    void end_empty_cells(QString const& key, quint16 columns, qint64 end);
    // The reference actuator sent nothing from the row at `from` to `to`
    // (the next row, or the end of the recording when `to_is_row` is
    // false), or it was gone with a clear: no rows there.
    void note_rowless(qint64 from, qint64 to, bool to_is_row = true);
    // The devices of the recording, other than the reference, that sent
    // values in that stretch which neither row at its ends holds.
    QStringList others_sent_between(qint64 from, qint64 to, bool to_is_row) const;
    // What the recording lacks, for the last toast: rows lost to failed
    // writes, stretches without rows, empty cells; empty when nothing.
    QString lacking_summary() const;
    // The last toast of a recording: whether it was saved and where it is,
    // and what it lacks.
    void tell_outcome(Copy copy);
    static QString seconds_text(qint64 ns);
    // An entry's actuator, or the named quantities of it when not all its
    // recorded ones: what a toast about its empty cells names.
    QString empty_cells_label(QString const& key, QString const& ip, quint16 columns) const;
    // The quantities of `columns`, by their names.
    static QString column_names(quint16 columns);
    // The columns an entry records.
    static quint16 marked_columns(save_mark const& mark);
    // Drops the `count` oldest waiting rows; the file gets a gap there. The
    // rows held at a clear, older than any of them, go into the same gap.
    void drop_rows(int count);
    // Drops the `count` oldest rows held at a clear; the file gets a gap.
    void drop_held(int count);
    // Drops the waiting rows that a buffer no longer has the samples of.
    void drop_rows_without_samples(QVector<ActuatorThread*> const& threads);
    // The waiting rows that can never be written (the stop gave up on a
    // failing disk) count as lost.
    void abandon_rows();
    void report_write_failure(QString const& body);
    void report_write_resumed();

    DevListManager& registry;
    QElapsedTimer& clock;
    QTimer* timer_ = nullptr;
    QVector<QString> files_;
    // The files, open from their start to the recording's end: rows written
    // to a file that was deleted meanwhile are still in it, for the copy.
    // Per file, whether its path was seen not to name it any more.
    std::vector<std::unique_ptr<QFile>> handles;
    QVector<bool> removed;
    // The recording's name, locked for this copy of the tool while it runs.
    std::unique_ptr<QLockFile> name_lock;
    // The first row written: the recording's length is from there to the
    // last.
    qint64 first_row_time = 0;
    // Rows due when the device list was cleared that the disk did not take
    // then: made while their samples were there, written before any later
    // row. Bounded; beyond the bound the oldest are lost (and told).
    struct held_row_t
    {
        qint64 time = 0;
        QByteArray text;
        QVector<quint16> empties;
    };
    QVector<held_row_t> held_rows;
    qint64 held_bytes = 0;
    static constexpr qint64 held_bytes_bound = qint64(64) << 20;
    // The files the stop's copy may replace besides the chosen one.
    QStringList stop_replace;

    bool recording = false;
    // Where the next rows start in the reference buffer: after the samples
    // up to `resume_time`, of which `resume_taken` (those at exactly that
    // time) are already taken. A time rather than an index, so that a new
    // buffer for the same address (a clear and search) resumes at its own
    // first sample.
    qint64 resume_time = 0;
    int resume_taken = 0;
    // Row times taken from the reference buffer but not yet in the file: a
    // row waits until each of its cells can be judged, or for a write that
    // failed; at most as many as level 0 of a buffer keeps samples, since
    // older rows could no longer be judged anyway.
    QVector<qint64> pending_rows;
    static constexpr int max_pending_rows = CD::level0_keep;
    // A failed write or open was reported; the next write that lands ends
    // the failure and says so.
    bool write_failing = false;
    // Rows were dropped since the last row that reached the file: the next
    // row written is preceded by an empty line. `gap_from` is the time the
    // gap begins at (the last row written, else the first row dropped).
    bool gap_pending = false;
    qint64 gap_from = 0;
    // The last row dropped in the gap.
    qint64 gap_to = 0;
    // Time without rows in the file that no toast has told of yet, and in
    // all (lost to failed writes).
    qint64 lost_unreported_ns = 0;
    qint64 lost_total_ns = 0;
    bool row_written = false;
    qint64 last_row_time = 0;
    Buffer CD::*reference_buffer = nullptr;
    QString reference_device;
    // The reference's bound of silence: samples farther apart leave a
    // stretch without rows.
    qint64 reference_bound = 0;
    // Per entry and column, the stretch of rows whose cells had no sample
    // (columns of `active` are in one), and how long its cells were empty
    // in all, stretches ended (columns of `counted` had one).
    struct empty_cells_t
    {
        QString ip;
        quint16 active = 0;
        quint16 counted = 0;
        qint64 from[16] = {};
        qint64 to[16] = {};
        qint64 total[16] = {};
    };
    std::map<QString, empty_cells_t> empty_cells;
    // The reference's last sample taken as a row: a longer silence than its
    // bound before the next one is a stretch without rows. `cleared` when
    // the device list was cleared since.
    bool taken_any = false;
    qint64 last_taken_time = 0;
    bool cleared_since_taken = false;
    struct rowless_t
    {
        qint64 from = 0;
        qint64 to = 0;
        bool cleared = false;
        QStringList others; // devices whose values no row holds
    };
    QVector<rowless_t> rowless;
    // The stop was asked for at `stop_at` on the shared clock; the rows end
    // once the reference buffer has all its samples up to then
    // (`reference_closed`), and the files go to `stop_choice`.
    bool stopping = false;
    bool reference_closed = false;
    // Closing: the rows are no longer waited for.
    bool waiting_given_up = false;
    qint64 stop_at = 0;
    QString stop_choice;
    int row_counter = 0;
    QString header_text;
    // The entries as they were when the recording started: the file's
    // columns cannot change while it is being written.
    std::map<QString, save_mark> entries;
    // The writer's bytes of a slice, where each row ends in them, which
    // entries had empty cells, and the text of a row: kept from slice to
    // slice for the recording. Grown afresh in every slice, the bytes went
    // past the allocator's threshold for blocks of their own (a new mapping
    // each slice, returned later in a batch), and a row's text was grown
    // again and again; under the address sanitizer one handler now and then
    // paid for the batch, two to five times an ordinary slice.
    QByteArray slice_bytes;
    QVector<int> slice_ends;
    QVector<quint16> slice_empties;
    QString row_text;
};
