// The monitor's CSV recording: its rows, files and stop.

#include "monitor/recorder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSaveFile>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <optional>

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/sample_reader.h"
#include "protocol/actuator_generation.h"
#include "protocol/settings_flags.h"

namespace {

using CD = ActuatorThread::ActuatorControlData;

// Copies a recording to `destination` through a file beside it that takes
// the destination's place only once every byte is in it: a file the user
// had under that name is kept whole when the copy fails (a full disk, a
// read-only folder). A recording can hold a million rows, so it goes over
// in pieces, not read whole.
bool copy_whole(QString const& source, QString const& destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        qDebug() << "Recorder: cannot read" << source << in.errorString();
        return false;
    }
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly)) {
        qDebug() << "Recorder: cannot write" << destination << out.errorString();
        return false;
    }
    while (!in.atEnd()) {
        QByteArray const piece = in.read(1 << 20);
        // A short write is a failed one: a full disk takes what fits and
        // says nothing.
        if (piece.isEmpty() || out.write(piece) != piece.size() || !out.flush()) {
            qDebug() << "Recorder: copy to" << destination << "failed:" << out.errorString();
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

// The ten column groups of a recording entry, in file order.
struct record_column_t
{
    char const* header;
    CD::chart_data_t CD::*buffer;
    bool save_mark::*mark;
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

// Each buffer the recording takes from (per entry, its marked columns), with
// its entry's thread; `threads` lists the entries' threads in map order.
template <class Marks, class Visit>
void for_each_recorded_buffer(Marks const& marks, QVector<ActuatorThread*> const& threads, Visit visit)
{
    int e = 0;
    for (auto const& entry : marks) {
        ActuatorThread* thread = threads.at(e++);
        if (thread == nullptr)
            continue;
        for (record_column_t const& column : record_columns) {
            if (entry.second.*column.mark)
                visit(*thread, column.buffer);
        }
    }
}

// The sample of a cell: the one nearest to the row's time `t` (of two
// equally near, the later), given `after`, the first sample at or after `t`
// (the size when there is none), as long as it lies within `bound` of the
// row; -1 when the actuator sent nothing that near (it was silent there).
int cell_sample(SampleReader::Span samples, int after, qint64 t, qint64 bound)
{
    if (samples.empty())
        return -1;
    int nearest = after;
    if (after == samples.size() || (after > 0 && t - samples.at(after - 1).time < samples.at(after).time - t))
        nearest = after - 1;
    if (nearest < 0)
        return -1;
    qint64 const time = samples.at(nearest).time;
    qint64 const distance = time > t ? time - t : t - time;
    return distance <= bound ? nearest : -1;
}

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

} // namespace

namespace {

// A slice of the writer formats at least this many stamps and cells, then
// stops once it has taken `slice_budget_ns`: a backlog (after the disk was
// full, say) is written in pieces that the page's other work fits between,
// instead of holding the GUI thread for seconds.
constexpr int slice_min_items = 2048;
constexpr qint64 slice_budget_ns = 20000000;

QString continuation_path(QString const& first, int n)
{
    QFileInfo const info(first);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('(') + QString::number(n)
           + QLatin1String(").csv");
}

} // namespace

std::function<qint64(QFile&, QByteArray const&)> Recorder::write_seam = [](QFile& file, QByteArray const& bytes) {
    return file.write(bytes);
};

Recorder::Recorder(DevListManager& registry, QElapsedTimer& clock, QObject* parent)
    : QObject(parent)
    , registry(registry)
    , clock(clock)
{
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &Recorder::tick);
    // The program's end comes before its windows and the registry go: the
    // rows still due are written, and a stop's copies made, while the
    // actuators' buffers are there.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Recorder::close);
}

Recorder::~Recorder()
{
    close();
}

qint64 Recorder::silence_bound_ns(Buffer CD::*column, int protocol_version)
{
    // The nominal poll periods, as the actuator thread and the fast channel
    // poll: the measured values and the controller's targets every 15 ms,
    // every 2 ms with the fast channel; the error words every tenth 15 ms
    // poll; the temperatures every second where a request of their own
    // reads them, else with the measured values.
    qint64 const values = SettingsFlags::open_fast ? 2000000 : 15000000;
    qint64 period = values;
    if (column == &CD::error_code)
        period = 150000000;
    else if ((column == &CD::mos_temperature || column == &CD::armature_temperature)
             && ActuatorGeneration::temperatures_apart(protocol_version))
        period = 1000000000;
    return std::max(least_silence_bound_ns, silence_bound_polls * period);
}

ActuatorThread* Recorder::live_thread(QString const& device) const
{
    QHostAddress const address(device);
    if (address.isNull())
        return nullptr;
    DevItemManager* entry = registry.get_dev_manager(address);
    return entry != nullptr ? entry->thread : nullptr;
}

Recorder::Start Recorder::start(std::map<QString, save_mark> const& marks, QString const& device, Buffer CD::*reference,
                                qint64 from)
{
    qint64 const start_time = from >= 0 ? std::min(from, clock.nsecsElapsed()) : clock.nsecsElapsed();
    ActuatorThread* thread = live_thread(device);
    if (thread == nullptr || reference == nullptr)
        return Start::no_data;
    Buffer& buffer = thread->control_data.*reference;
    int index = -1;
    qint64 first_time = 0;
    int taken_before = 0;
    {
        SampleReader const reader(buffer, SampleReader::Wait::until_free);
        index = reader.index_by_time(start_time);
        if (index >= 0) {
            first_time = reader.level(0).at(index).time;
            // Samples of the same time before the first row are not rows.
            taken_before = index - reader.first_at_or_after(first_time);
        }
    }
    if (index < 0)
        return Start::no_data;

    QDir().mkpath(QStringLiteral("wave_data"));
    QString const path = unique_recording_base(QDateTime::currentDateTime()) + QLatin1String(".csv");
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Text | QIODevice::NewOnly)) {
        qDebug() << "Recorder: cannot create" << path << file.errorString();
        return Start::cannot_write;
    }
    entries = marks;
    header_text = build_header();
    QByteArray const header = (header_text + QLatin1Char('\n')).toUtf8();
    bool const written = file.write(header) == header.size() && file.flush();
    file.close();
    if (!written) {
        qDebug() << "Recorder: cannot write" << path << file.errorString();
        QFile::remove(path); // a file without its whole header is no recording
        return Start::cannot_write;
    }

    files_.clear();
    files_.append(path);
    reference_buffer = reference;
    reference_device = device;
    // The first row is the sample found above: everything before it counts as taken.
    resume_time = first_time;
    resume_taken = taken_before;
    pending_rows.clear();
    empty_cells.clear();
    empty_totals.clear();
    waiting_given_up = false;
    stopping = false;
    reference_closed = false;
    write_failing = false;
    gap_pending = false;
    lost_unreported_ns = 0;
    row_written = false;
    row_counter = 0;
    recording = true;
    timer_->start(1);
    return Start::started;
}

struct Recorder::buffer_view_t
{
    bool empty = true; // no sample yet
    qint64 bound = 0;  // the bound of silence of its actuator and quantity
    qint64 newest = 0;
    // Where the last row's first sample at or after it was: the rows of a
    // slice come in time order, a sample or so apart, and two searches
    // through 65,536 samples per cell made most of the writer's time.
    int hint = 0;
};


QString Recorder::build_header() const
{
    QString header = QStringLiteral("time stamp");
    for (auto const& entry : entries) {
        for (record_column_t const& column : record_columns)
            header += QLatin1Char(',')
                      + csv_cell(QStringLiteral("IP") + entry.first + QString::fromUtf8(column.header));
    }
    return header;
}

QString Recorder::unique_recording_base(QDateTime const& now) const
{
    // A recording never replaces or continues an earlier one: another
    // recording of the same minute gets a numbered name of its own.
    QString const stamp = now.toString(QStringLiteral("yyyy-MM-dd-hh-mm"));
    QDir const folder(QStringLiteral("wave_data"));
    for (int n = 1;; ++n) {
        QString const base = n == 1 ? stamp : stamp + QLatin1Char('_') + QString::number(n);
        QStringList const taken = folder.entryList({base + QLatin1String(".csv"), base + QLatin1String("(*).csv")},
                                                   QDir::Files);
        if (taken.isEmpty())
            return QStringLiteral("./wave_data/") + base;
    }
}

QString Recorder::stamp(qint64 time_ns) const
{
    // The milliseconds as their number, 0 to 999: Qt's "z" would drop
    // trailing zeros (660 ms as "66"), so the stamps would seem to run
    // backwards.
    QDateTime const at = clock_start_time.addMSecs(time_ns / 1000000);
    return at.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss:")) + QString::number(at.time().msec());
}

void Recorder::take_reference_rows()
{
    if (reference_closed)
        return;
    ActuatorThread* thread = live_thread(reference_device);
    CD::chart_data_t* buffer = thread != nullptr ? &(thread->control_data.*reference_buffer) : nullptr;
    if (buffer == nullptr) {
        // No actuator at the address: no rows for this time, nor any to come.
        reference_closed = stopping;
        return;
    }
    // A sample waiting beside the buffer for a reader to let go is a row too.
    thread->control_data.move_staged(*buffer);
    SampleReader reader(*buffer, SampleReader::Wait::until_free);
    SampleReader::Span const level0 = reader.level(0);
    int i = reader.first_at_or_after(resume_time);
    // A buffer that begins after the last row taken is not the one the
    // recording read so far (the device list was cleared and searched again):
    // the rows in between do not exist.
    bool const gap = i == 0 && !level0.empty() && level0.front().time > resume_time;
    for (int skipped = 0; skipped < resume_taken && i < level0.size() && level0.at(i).time == resume_time; ++skipped)
        ++i;
    int const taken = level0.size() - i;
    for (; i < level0.size(); ++i)
        pending_rows.append(level0.at(i).time);
    if (taken > 0) {
        resume_time = level0.back().time;
        resume_taken = level0.size() - reader.first_at_or_after(resume_time);
    }
    if (stopping) {
        // The rows end with the samples stamped before the stop: once one
        // stamped after it has come (samples come in time order), or they
        // have been waited for long enough.
        reference_closed = (!level0.empty() && level0.back().time >= stop_at)
                           || clock.nsecsElapsed() - stop_at > late_bound_ns || waiting_given_up;
    }
    reader.unlock();
    if (pending_rows.size() > max_pending_rows)
        drop_rows(pending_rows.size() - max_pending_rows);
    if (gap && taken > 0) {
        qDebug() << "Recorder: the recording's reference buffer restarted; rows resume at" << stamp(resume_time);
        emit warning(tr("参考设备的数据曾中断，这段时间在记录中没有行"));
    }
}

void Recorder::drop_rows(int count)
{
    if (count <= 0)
        return;
    if (!gap_pending) {
        gap_pending = true;
        gap_from = row_written ? last_row_time : pending_rows.constFirst();
        qDebug() << "Recorder: recording rows dropped from" << stamp(pending_rows.constFirst())
                 << "on; the file gets an empty line there";
    }
    pending_rows.remove(0, count);
}

void Recorder::drop_rows_without_samples(QVector<ActuatorThread*> const& threads)
{
    if (pending_rows.isEmpty())
        return;
    // A buffer that has let samples go finds a row's nearest sample only
    // from its oldest sample on: an earlier row would be written with that
    // sample's values. Rows are in time order, so those are the oldest ones.
    qint64 oldest = std::numeric_limits<qint64>::min();
    for_each_recorded_buffer(entries, threads, [&oldest](ActuatorThread& thread, CD::chart_data_t CD::*column) {
        SampleReader const reader(thread.control_data.*column, SampleReader::Wait::until_free);
        if (std::optional<qint64> const kept = reader.oldest_kept_time())
            oldest = std::max(oldest, *kept);
    });
    auto const kept = std::lower_bound(pending_rows.cbegin(), pending_rows.cend(), oldest);
    drop_rows(int(kept - pending_rows.cbegin()));
}

QVector<Recorder::buffer_view_t> Recorder::look_at_buffers(QVector<ActuatorThread*> const& threads)
{
    QVector<buffer_view_t> views;
    for_each_recorded_buffer(entries, threads, [&](ActuatorThread& thread, Buffer CD::*column) {
        CD::chart_data_t& buffer = thread.control_data.*column;
        // A sample that found a reader in the buffer waits beside it until
        // the next append, which a slow or stopped producer may not make.
        thread.control_data.move_staged(buffer);
        SampleReader const reader(buffer, SampleReader::Wait::until_free);
        buffer_view_t view;
        view.bound = silence_bound_ns(column, thread.protocol_version);
        if (std::optional<qint64> const newest = reader.newest_time()) {
            view.empty = false;
            view.newest = *newest;
        }
        views.append(view);
    });
    return views;
}

void Recorder::note_empty_cells(QString const& key, QString const& ip, qint64 t, bool empty)
{
    auto const at = empty_cells.find(key);
    if (empty) {
        if (at == empty_cells.end())
            empty_cells.emplace(key, empty_cells_t{ip, t, t});
        else
            at->second.to = t;
    } else if (at != empty_cells.end()) {
        report_empty_cells(key, t);
    }
}

// The key by value: a caller may pass the key of the very node erased here.
void Recorder::report_empty_cells(QString key, qint64 end)
{
    auto const at = empty_cells.find(key);
    if (at == empty_cells.end())
        return;
    empty_cells_t const stretch = at->second;
    empty_cells.erase(at);
    // The cells were empty from the stretch's first row until the next row
    // (at the end of the recording, its last row).
    qint64 const length = std::max<qint64>(end, stretch.to) - stretch.from;
    empty_total_t& total = empty_totals[key];
    total.ip = stretch.ip;
    total.ns += length;
    qDebug() << "Recorder: no samples of" << stretch.ip << "near the rows from" << stamp(stretch.from) << "to"
             << stamp(stretch.to) << "; their cells are empty";
    // A second or more has a toast of its own at once; every stretch is
    // counted in the stop's last toast.
    if (length >= 1000000000LL)
        emit warning(tr("%1 有 %2 秒没有数据，记录中这段时间它的单元格为空").arg(stretch.ip, seconds_text(length)));
}

QString Recorder::empty_cells_summary() const
{
    QStringList parts;
    for (auto const& entry : empty_totals)
        parts << tr("%1 共 %2 秒").arg(entry.second.ip, seconds_text(entry.second.ns));
    return tr("已保存，但以下执行器在记录中有空单元格：%1").arg(parts.join(tr("；")));
}

QString Recorder::seconds_text(qint64 ns)
{
    // Tenths of a second hide the short stretches a few lost samples make.
    double const seconds = double(ns) / 1e9;
    return QString::number(seconds, 'f', seconds < 1.0 ? 3 : 1);
}

void Recorder::report_write_failure(QString const& body)
{
    // One toast per failure, however many ticks it lasts.
    if (write_failing)
        return;
    write_failing = true;
    emit warning(body);
}

void Recorder::report_write_resumed()
{
    if (lost_unreported_ns > 0) {
        emit warning(tr("%1 秒的数据未能保存，文件中在该处留有一个空行")
                         .arg(QString::number(double(lost_unreported_ns) / 1e9, 'f', 1)));
    } else if (write_failing) {
        emit told(tr("数据保存"), tr("写入已恢复"), true);
    }
    write_failing = false;
    lost_unreported_ns = 0;
}

void Recorder::tick()
{
    if (stopping) {
        finish_stop();
        return;
    }
    // A backlog goes out a slice per tick, the next tick as soon as the
    // page's other events are handled; otherwise a tick a second.
    int const interval = write_rows() ? 0 : 1000;
    if (timer_->interval() != interval)
        timer_->setInterval(interval);
}

bool Recorder::write_rows()
{
    if (files_.isEmpty())
        return false;
    take_reference_rows();

    // The threads of the entries, looked up once per slice.
    QVector<ActuatorThread*> threads;
    for (auto const& entry : entries)
        threads.append(live_thread(entry.second.ip));
    drop_rows_without_samples(threads);

    // A row is judged once every buffer has a sample at or after the row's
    // time: samples come in time order, so no nearer one can follow. Until
    // then its actuator may be late (its thread behind, its samples on
    // their way) or silent, which no arrival tells apart: a row waits for
    // it, but no longer than late_bound_ns, and is then judged by what came.
    QVector<buffer_view_t> views = look_at_buffers(threads);
    qint64 ready_until = std::numeric_limits<qint64>::max();
    for (buffer_view_t const& view : views)
        ready_until = std::min(ready_until, view.empty ? std::numeric_limits<qint64>::min() : view.newest);
    qint64 const now = clock.nsecsElapsed();
    int ready = 0;
    while (
        ready < pending_rows.size()
        && (pending_rows.at(ready) <= ready_until || now - pending_rows.at(ready) > late_bound_ns || waiting_given_up))
        ++ready;

    if (ready == 0)
        return false; // nothing to write: no file is opened, no continuation begun
    bool const continuation = row_counter > rows_per_file;

    QFile file;
    if (continuation) {
        // A continuation file is always a new file: its number goes up past
        // any file that is already there.
        int n = files_.size();
        while (QFileInfo::exists(continuation_path(files_.constFirst(), n)))
            ++n;
        file.setFileName(continuation_path(files_.constFirst(), n));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            qDebug() << "Recorder: cannot create" << file.fileName() << file.errorString();
            report_write_failure(tr("打开失败"));
            return false;
        }
    } else {
        file.setFileName(files_.constLast());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered)) {
            qDebug() << "Recorder: cannot open" << file.fileName() << file.errorString();
            report_write_failure(tr("打开失败"));
            return false;
        }
    }

    // The bytes of the slice and where each whole row ends in them; the
    // header of a continuation file ends at the first boundary, and the
    // empty line of a gap belongs to the row after it.
    QByteArray bytes;
    QVector<int> ends;
    if (continuation)
        bytes = (header_text + QLatin1Char('\n')).toUtf8();
    int const header_end = bytes.size();
    bool const gap_line = gap_pending;

    // The rows of one second share their stamp but its milliseconds, made
    // once per second here: the wall-clock date and time took most of a
    // row's time. The same text as stamp().
    int const start_msec = clock_start_time.time().msec();
    qint64 stamp_second = std::numeric_limits<qint64>::min();
    QString stamp_head;
    auto stamp = [&](qint64 time_ns) {
        qint64 const ms = time_ns / 1000000;
        int const msec = int(((start_msec + ms) % 1000 + 1000) % 1000);
        if (ms - msec != stamp_second) {
            stamp_second = ms - msec;
            stamp_head = clock_start_time.addMSecs(stamp_second).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss:"));
        }
        return stamp_head + QString::number(msec);
    };

    QString const& no_error = ActuatorProtocol::MotorErrorCode::no_error_text();
    QString text;
    QElapsedTimer spent;
    spent.start();
    int items = 0;
    int formatted = 0;
    // Per row written, per entry: whether it had a cell without a sample.
    QVector<bool> empties;
    for (; formatted < ready; ++formatted) {
        if (items >= slice_min_items && spent.nsecsElapsed() > slice_budget_ns)
            break;
        qint64 const t = pending_rows.at(formatted);
        text = stamp(t);
        ++items;
        bool gone = false;
        int e = 0;
        int v = 0;
        for (auto const& entry : entries) {
            ActuatorThread* thread = threads.at(e++);
            bool empty = false;
            for (record_column_t const& column : record_columns) {
                text += QLatin1Char(',');
                if (thread == nullptr || !(entry.second.*column.mark))
                    continue;
                buffer_view_t& view = views[v++];
                if (gone)
                    continue;
                SampleReader const buffer(thread->control_data.*column.buffer, SampleReader::Wait::until_free);
                std::optional<qint64> const kept = buffer.oldest_kept_time();
                if (kept && *kept > t) {
                    gone = true; // let go since this slice began: the next one drops the row
                    continue;
                }
                ++items;
                SampleReader::Span const samples = buffer.level(0);
                if (samples.empty()) {
                    empty = true; // nothing of it yet
                    continue;
                }
                int after = buffer.first_index(0, t, &view.hint);
                if (samples.at(after).time < t)
                    after = samples.size();
                int const nearest = cell_sample(samples, after, t, view.bound);
                if (nearest < 0) {
                    empty = true; // the actuator was silent around the row
                    continue;
                }
                ActuatorThread::TimeData const& sample = samples.at(nearest);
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
            empties.append(empty);
        }
        if (gone)
            break;
        // An empty line, which CSV readers pass over, marks where rows are missing.
        if (formatted == 0 && gap_line)
            bytes += '\n';
        text += QLatin1Char('\n');
        bytes += text.toUtf8();
        ends.append(bytes.size());
    }
    if (formatted == 0) {
        file.close();
        if (continuation)
            QFile::remove(file.fileName());
        return true;
    }

    // The rows that reached the file leave the waiting list.
    auto landed = [&](int rows) {
        if (rows == 0)
            return;
        if (gap_line) {
            lost_unreported_ns += pending_rows.constFirst() - gap_from;
            gap_pending = false;
        }
        row_written = true;
        last_row_time = pending_rows.at(rows - 1);
        for (int r = 0; r < rows; ++r) {
            int e = 0;
            for (auto const& entry : entries) {
                note_empty_cells(entry.first, entry.second.ip, pending_rows.at(r),
                                 empties.at(r * int(entries.size()) + e));
                ++e;
            }
        }
        pending_rows.remove(0, rows);
        row_counter += rows;
    };

    // One write per slice: a process killed between slices leaves whole rows.
    qint64 const before = file.size();
    qint64 const result = write_seam(file, bytes);
    if (result == bytes.size()) {
        file.close();
        if (continuation) {
            files_.append(file.fileName());
            row_counter = 0;
        }
        landed(formatted);
        report_write_resumed();
        return formatted < ready;
    }

    // A failed or partial write: keep the whole rows that reached the file,
    // cut off the rest, and write the others again in a later tick.
    qint64 const landed_bytes = std::max<qint64>(
        0, std::min<qint64>(QFileInfo(file.fileName()).size() - before, bytes.size()));
    qDebug() << "Recorder: wrote" << landed_bytes << "of" << bytes.size() << "bytes to" << file.fileName()
             << file.errorString();
    int whole = 0;
    while (whole < ends.size() && ends.at(whole) <= landed_bytes)
        ++whole;
    bool const header_whole = header_end <= landed_bytes;
    qint64 const keep = !header_whole ? 0 : whole > 0 ? ends.at(whole - 1) : header_end;
    bool const cut = file.resize(before + keep);
    file.close();
    if (!cut)
        qDebug() << "Recorder: cannot cut the broken row off" << file.fileName() << file.errorString();
    if (continuation && !header_whole) {
        // Not even the header fits: the continuation is begun again later.
        QFile::remove(file.fileName());
    } else {
        if (continuation) {
            files_.append(file.fileName());
            row_counter = 0;
        }
        landed(whole);
    }
    report_write_failure(tr("保存失败"));
    return false;
}

void Recorder::stop(QString const& chosen)
{
    if (!recording || stopping)
        return; // the last rows are on their way
    begin_stop(chosen);
    QElapsedTimer waited;
    waited.start();
    while (!finish_stop()) {
        if (waited.elapsed() >= 50) {
            timer_->start(10);
            return;
        }
        QThread::msleep(1);
    }
}

void Recorder::begin_stop(QString const& chosen)
{
    // The rows up to this moment belong to the recording, with the samples
    // stamped before it: some are still on their way (a busy machine, an
    // actuator whose samples come late), so the stop completes once they
    // are in. Mostly that is at once or within moments.
    stopping = true;
    reference_closed = false;
    stop_at = clock.nsecsElapsed();
    stop_choice = chosen;
}

void Recorder::close()
{
    if (!recording)
        return;
    // The program or the page ends: the rows due so far go into the file,
    // and a stop that was waiting makes its copies. The samples on their
    // way are waited for a moment only; then the rows are judged by what
    // came.
    if (!stopping)
        begin_stop(QString());
    timer_->stop();
    QElapsedTimer waited;
    waited.start();
    while (!finish_stop()) {
        if (waited.nsecsElapsed() >= close_wait_ns)
            waiting_given_up = true;
        QThread::msleep(1);
    }
}

bool Recorder::finish_stop()
{
    while (write_rows()) {
    }
    // A disk that still fails the last rows once they have been waited for
    // does not hold the stop any longer: the failure has been told.
    bool const given_up = write_failing && (waiting_given_up || clock.nsecsElapsed() - stop_at > late_bound_ns);
    if (!given_up && !(reference_closed && pending_rows.isEmpty())) {
        if (timer_->isActive() && timer_->interval() != 10)
            timer_->setInterval(10);
        return false;
    }
    complete_stop();
    return true;
}

void Recorder::complete_stop()
{
    timer_->stop();
    stopping = false;
    recording = false;
    while (!empty_cells.empty())
        report_empty_cells(empty_cells.begin()->first, empty_cells.begin()->second.to);
    copy_to_choice();
    // The last toast tells of every empty cell, however short its stretch.
    if (!empty_totals.empty())
        emit told(tr("数据保存"), empty_cells_summary(), false);
    emit stopped();
}

void Recorder::copy_to_choice()
{
    QString const chosen = stop_choice;
    if (chosen.isEmpty()) {
        // Closed before a name was chosen: the recording is kept where it
        // was written.
        QString const where = QDir::toNativeSeparators(QFileInfo(files_.value(0)).absoluteFilePath());
        qDebug() << "Recorder: closed during a recording; it stays in" << where;
        emit warning(tr("记录未结束时已关闭，数据保存在 %1").arg(where));
        return;
    }
    QFileInfo const chosen_info(chosen);
    QString const first_canonical = QFileInfo(files_.value(0)).canonicalFilePath();
    if (!first_canonical.isEmpty() && chosen_info.canonicalFilePath() == first_canonical) {
        if (empty_totals.empty())
            emit told(tr("数据保存"), tr("成功"), true);
        return;
    }
    QStringList sources;
    for (QString const& file : std::as_const(files_))
        sources << QFileInfo(file).canonicalFilePath();
    for (int j = 0; j < files_.size(); ++j) {
        QString const name = chosen_info.completeBaseName()
                             + (j == 0 ? QString() : QLatin1Char('(') + QString::number(j) + QLatin1Char(')'))
                             + QLatin1String(".csv");
        QString const destination = chosen_info.absolutePath() + QLatin1Char('/') + name;
        bool ok = false;
        QFileInfo const existing(destination);
        if (existing.exists() && sources.contains(existing.canonicalFilePath())) {
            qDebug() << "Recorder: will not copy a recording onto its own file" << destination;
        } else if (existing.exists() && j > 0) {
            // The save dialog asked about the first name only; a file under
            // a continuation's name is someone's data.
            qDebug() << "Recorder: will not replace" << destination;
        } else {
            // The save dialog asked before the first name was taken, so an
            // earlier file of that name is replaced, once the copy is whole.
            ok = copy_whole(files_.at(j), destination);
        }
        emit told(name, ok ? tr("数据保存成功") : tr("保存失败"), ok);
    }
}
