// The monitor's CSV recording: the rows and how they reach the file, from
// the reference buffer's samples through the cells to the budgeted writes.

#include "monitor/recorder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "link/actuator_thread.h"
#include "link/sample_reader.h"

namespace {

using CD = ActuatorThread::ActuatorControlData;

// The ten column groups of a recording entry, in file order.
struct record_column_t
{
    char const* header;
    CD::chart_data_t CD::*buffer;
    bool save_mark::*mark;
    char const* name; // in a toast
};
// Units are those of the sample buffers: the tool keeps angles in degrees
// and torques in newton-metres.
record_column_t const record_columns[] = {
    {" Position(deg)", &CD::position, &save_mark::position, QT_TRANSLATE_NOOP("Recorder", "位置")},
    {" Velocity(deg/s)", &CD::velocity, &save_mark::velocity, QT_TRANSLATE_NOOP("Recorder", "速度")},
    {" Current(A)", &CD::current, &save_mark::current, QT_TRANSLATE_NOOP("Recorder", "电流")},
    {" torque(N·m)", &CD::torque, &save_mark::torque, QT_TRANSLATE_NOOP("Recorder", "力矩")},
    {" MOS temperature(℃)", &CD::mos_temperature, &save_mark::mos_temperature,
     QT_TRANSLATE_NOOP("Recorder", "mos温度")},
    {" Armature Temperature(℃)", &CD::armature_temperature, &save_mark::armature_temperature,
     QT_TRANSLATE_NOOP("Recorder", "绕组温度")},
    {" FOC Target Position(deg)", &CD::foc_target_position, &save_mark::foc_target_position,
     QT_TRANSLATE_NOOP("Recorder", "执行位置")},
    {" FOC Target Velocity(deg/s)", &CD::foc_target_velocity, &save_mark::foc_target_velocity,
     QT_TRANSLATE_NOOP("Recorder", "执行速度")},
    {" FOC Target Current(A)", &CD::foc_target_current, &save_mark::foc_target_current,
     QT_TRANSLATE_NOOP("Recorder", "执行电流")},
    {" error code", &CD::error_code, &save_mark::error_code, QT_TRANSLATE_NOOP("Recorder", "错误码")},
};
constexpr int record_column_count = int(sizeof(record_columns) / sizeof(record_columns[0]));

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
// A slice of the writer formats at least this many stamps and cells, then
// stops once it has taken Recorder::slice_budget_ns: a backlog (after the
// disk was full, say, or at a stop) is written in pieces that the page's
// other work fits between, instead of holding the GUI thread for seconds.
constexpr int slice_min_items = 2048;

QString continuation_path(QString const& first, int n)
{
    QFileInfo const info(first);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('(') + QString::number(n)
           + QLatin1String(").csv");
}

} // namespace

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

// The rows of one second share their stamp but its milliseconds, made once
// per second: the wall-clock date and time took most of a row's time. The
// same text as stamp().
struct Recorder::stamp_cache_t
{
    QDateTime start;
    int start_msec = 0;
    qint64 second = std::numeric_limits<qint64>::min();
    QString head;

    explicit stamp_cache_t(QDateTime const& clock_start)
        : start(clock_start)
        , start_msec(clock_start.time().msec())
    {
    }
    QString operator()(qint64 time_ns)
    {
        qint64 const ms = time_ns / 1000000;
        int const msec = int(((start_msec + ms) % 1000 + 1000) % 1000);
        if (ms - msec != second) {
            second = ms - msec;
            head = start.addMSecs(second).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss:"));
        }
        return head + QString::number(msec);
    }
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

quint16 Recorder::marked_columns(save_mark const& mark)
{
    quint16 columns = 0;
    for (int c = 0; c < record_column_count; ++c) {
        if (mark.*record_columns[c].mark)
            columns |= quint16(1u << c);
    }
    return columns;
}

QString Recorder::column_names(quint16 columns)
{
    QStringList names;
    for (int c = 0; c < record_column_count; ++c) {
        if (columns & (1u << c))
            names << tr(record_columns[c].name);
    }
    return names.join(tr("、"));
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
    // Where the reference sent nothing for longer than its bound of silence
    // (or was gone with a clear) there are no rows, and the others' values
    // of that time are in none: told once the recording ends.
    QVector<QPair<qint64, qint64>> silences;
    for (; i < level0.size(); ++i) {
        qint64 const t = level0.at(i).time;
        if (taken_any && t - last_taken_time > reference_bound)
            silences.append({last_taken_time, t});
        taken_any = true;
        last_taken_time = t;
        pending_rows.append(t);
    }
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
    for (auto const& silence : std::as_const(silences))
        note_rowless(silence.first, silence.second);
    if (taken > 0)
        cleared_since_taken = false;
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
    // One gap at a time, in file order: rows held at a clear come before
    // any waiting row, so a gap among these takes them too.
    drop_held(held_rows.size());
    if (!gap_pending) {
        gap_pending = true;
        gap_from = row_written ? last_row_time : pending_rows.constFirst();
        qDebug() << "Recorder: recording rows dropped from" << stamp(pending_rows.constFirst())
                 << "on; the file gets an empty line there";
    }
    gap_to = pending_rows.at(count - 1);
    pending_rows.remove(0, count);
}

void Recorder::drop_held(int count)
{
    if (count <= 0)
        return;
    if (!gap_pending) {
        gap_pending = true;
        gap_from = row_written ? last_row_time : held_rows.constFirst().time;
        qDebug() << "Recorder: rows made at the clear dropped from" << stamp(held_rows.constFirst().time)
                 << "on; the file gets an empty line there";
    }
    gap_to = held_rows.at(count - 1).time;
    for (int r = 0; r < count; ++r)
        held_bytes -= held_rows.at(r).text.size();
    held_rows.remove(0, count);
}

void Recorder::abandon_rows()
{
    drop_held(held_rows.size());
    drop_rows(pending_rows.size());
    if (!gap_pending)
        return;
    // No row follows the gap: it runs from the last row written to the
    // last one lost.
    qint64 const lost = std::max<qint64>(0, gap_to - gap_from);
    qDebug() << "Recorder: the rows from" << stamp(gap_from) << "to" << stamp(gap_to) << "were not written";
    lost_unreported_ns += lost;
    lost_total_ns += lost;
    gap_pending = false;
}

void Recorder::hold_due_rows()
{
    if (pending_rows.isEmpty())
        return;
    // The disk did not take the rows due (a full disk): their cells are
    // made now, while the actuators' samples are there, and wait for the
    // disk as they are.
    QVector<ActuatorThread*> threads;
    for (auto const& entry : entries)
        threads.append(live_thread(entry.second.ip));
    drop_rows_without_samples(threads);
    QVector<buffer_view_t> views = look_at_buffers(threads);
    stamp_cache_t stamps(clock_start_time);
    QString text;
    int items = 0;
    int made = 0;
    for (; made < pending_rows.size(); ++made) {
        held_row_t row;
        row.time = pending_rows.at(made);
        if (!format_row(row.time, threads, views, stamps, text, row.empties, items))
            break;
        row.text = text.toUtf8();
        held_bytes += row.text.size();
        held_rows.append(std::move(row));
    }
    if (made < pending_rows.size()) {
        // A buffer let their samples go (none should: every actuator has
        // stopped): they cannot be made, and are lost.
        qint64 const lost = pending_rows.constLast() - pending_rows.at(made);
        qDebug() << "Recorder: the rows from" << stamp(pending_rows.at(made)) << "on lost their samples at the clear";
        lost_unreported_ns += lost;
        lost_total_ns += lost;
    }
    pending_rows.clear();
    int over = 0;
    for (qint64 bytes = held_bytes; over < held_rows.size() && bytes > held_bytes_bound; ++over)
        bytes -= held_rows.at(over).text.size();
    drop_held(over);
    if (!held_rows.isEmpty())
        qDebug() << "Recorder:" << held_rows.size() << "rows due at the clear wait for the disk";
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

QStringList Recorder::others_sent_between(qint64 from, qint64 to, bool to_is_row) const
{
    QStringList sent;
    for (auto const& entry : entries) {
        if (entry.second.ip == reference_device)
            continue;
        ActuatorThread* thread = live_thread(entry.second.ip);
        if (thread == nullptr)
            continue;
        for (record_column_t const& column : record_columns) {
            if (!(entry.second.*column.mark))
                continue;
            SampleReader const reader(thread->control_data.*column.buffer, SampleReader::Wait::until_free);
            SampleReader::Span const samples = reader.level(0);
            int const first = reader.first_at_or_after(from + 1);
            int const end = reader.first_at_or_after(to);
            // The samples inside the stretch but those the rows at its ends
            // hold (each row the nearest within the bound of silence).
            int outside_rows = end - first;
            qint64 const bound = silence_bound_ns(column.buffer, thread->protocol_version);
            int held = -1;
            for (qint64 row : {from, to}) {
                if (row == to && !to_is_row)
                    continue;
                int const nearest = SampleReader::nearest_index(samples, row);
                if (nearest >= first && nearest < end && nearest != held
                    && std::llabs(samples.at(nearest).time - row) <= bound) {
                    --outside_rows;
                    held = nearest;
                }
            }
            if (outside_rows > 0) {
                sent << entry.second.ip;
                break;
            }
        }
    }
    return sent;
}

int Recorder::ready_rows(QVector<buffer_view_t> const& views, bool judge_all) const
{
    // A row is judged once every buffer has a sample at or after the row's
    // time: samples come in time order, so no nearer one can follow. Until
    // then its actuator may be late (its thread behind, its samples on
    // their way) or silent, which no arrival tells apart: a row waits for
    // it, but no longer than late_bound_ns, and is then judged by what came.
    // A quantity without any sample is not late: nothing of it is on its
    // way. It holds a row only as long as a sample of it could still come
    // within its bound of silence of the row, which would be the cell's.
    qint64 const now = clock.nsecsElapsed();
    qint64 ready_until = std::numeric_limits<qint64>::max();
    for (buffer_view_t const& view : views)
        ready_until = std::min(ready_until, view.empty ? now - std::min(view.bound, late_bound_ns) : view.newest);
    int ready = 0;
    while (ready < pending_rows.size()
           && (judge_all || pending_rows.at(ready) <= ready_until || now - pending_rows.at(ready) > late_bound_ns))
        ++ready;
    return ready;
}

bool Recorder::format_row(qint64 t, QVector<ActuatorThread*> const& threads, QVector<buffer_view_t>& views,
                          stamp_cache_t& stamps, QString& text, QVector<quint16>& empties, int& items) const
{
    QString const& no_error = ActuatorProtocol::MotorErrorCode::no_error_text();
    text.resize(0); // keeps its reserved block
    text += stamps(t);
    ++items;
    int const empties_before = empties.size();
    int e = 0;
    int v = 0;
    for (auto const& entry : entries) {
        ActuatorThread* thread = threads.at(e++);
        // An entry of a row without a device names none.
        bool const named = !entry.second.ip.isEmpty();
        quint16 empty = 0;
        for (int c = 0; c < record_column_count; ++c) {
            record_column_t const& column = record_columns[c];
            quint16 const bit = named ? quint16(1u << c) : 0;
            text += QLatin1Char(',');
            if (!(entry.second.*column.mark))
                continue;
            if (thread == nullptr) {
                // Its actuator is gone (the device list was cleared) or was
                // never found: an empty cell like a silent one.
                empty |= bit;
                continue;
            }
            buffer_view_t& view = views[v++];
            SampleReader const buffer(thread->control_data.*column.buffer, SampleReader::Wait::until_free);
            std::optional<qint64> const kept = buffer.oldest_kept_time();
            if (kept && *kept > t) {
                // Let go since this slice began: the next one drops the row.
                empties.resize(empties_before);
                return false;
            }
            ++items;
            SampleReader::Span const samples = buffer.level(0);
            if (samples.empty()) {
                empty |= bit; // nothing of it yet
                continue;
            }
            int after = buffer.first_index(0, t, &view.hint);
            if (samples.at(after).time < t)
                after = samples.size();
            int const nearest = cell_sample(samples, after, t, view.bound);
            if (nearest < 0) {
                empty |= bit; // the actuator was silent around the row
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
    text += QLatin1Char('\n');
    return true;
}

bool Recorder::write_slice(bool judge_all)
{
    if (files_.isEmpty() || handles.empty())
        return false;
    take_reference_rows();

    // Rows made at a clear go first: every other row is later.
    bool const from_held = !held_rows.isEmpty();
    QVector<ActuatorThread*> threads;
    QVector<buffer_view_t> views;
    int ready = 0;
    if (from_held) {
        ready = held_rows.size();
    } else {
        // The threads of the entries, looked up once per slice.
        for (auto const& entry : entries)
            threads.append(live_thread(entry.second.ip));
        drop_rows_without_samples(threads);
        views = look_at_buffers(threads);
        ready = ready_rows(views, judge_all);
        if (ready > 0 && live_thread(reference_device) == nullptr) {
            // A row whose reference sample is gone cannot be written as it
            // was, and is never written as silence: it is lost.
            drop_rows(ready);
            return false;
        }
    }
    if (ready == 0)
        return false; // nothing to write: no continuation begun
    bool const continuation = row_counter > rows_per_file;

    // A continuation file is begun by the slice whose rows go into it, and
    // joins the recording once they land.
    std::unique_ptr<QFile> begun;
    QFile* file = nullptr;
    if (continuation) {
        // Always a new file: its number goes up past any file that is
        // already there.
        QString const first = files_.constFirst();
        QDir().mkpath(QFileInfo(first).absolutePath());
        int n = files_.size();
        while (QFileInfo::exists(continuation_path(first, n)))
            ++n;
        begun = std::make_unique<QFile>(continuation_path(first, n));
        if (!begun->open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Text | QIODevice::NewOnly
                         | QIODevice::Unbuffered)) {
            qDebug() << "Recorder: cannot create" << begun->fileName() << begun->errorString();
            report_write_failure(tr("打开失败"));
            return false;
        }
        file = begun.get();
    } else {
        file = handles.back().get();
        // Rows go on into the file held open, wherever its name went; a
        // name that no longer leads to it is told once.
        still_in_place(files_.size() - 1);
    }
    auto const drop_begun = [&] {
        if (!begun)
            return;
        begun->close();
        QFile::remove(begun->fileName());
        begun.reset();
    };
    auto const keep_begun = [&] {
        if (!begun)
            return;
        files_.append(begun->fileName());
        handles.push_back(std::move(begun));
        removed.append(false);
        row_counter = 0;
    };

    // The bytes of the slice and where each whole row ends in them; the
    // header of a continuation file ends at the first boundary, and the
    // empty line of a gap belongs to the row after it.
    // The buffers keep their blocks (reserved: an emptied array keeps it).
    QByteArray& bytes = slice_bytes;
    QVector<int>& ends = slice_ends;
    bytes.reserve(std::max(bytes.capacity(), 1 << 16));
    bytes.resize(0);
    ends.clear();
    if (continuation)
        bytes += (header_text + QLatin1Char('\n')).toUtf8();
    int const header_end = bytes.size();
    bool const gap_line = gap_pending;

    stamp_cache_t stamps(clock_start_time);
    QString& text = row_text;
    text.reserve(std::max(text.capacity(), 256));
    QElapsedTimer spent;
    spent.start();
    int items = 0;
    int formatted = 0;
    // Per row written, per entry: the columns whose cells had no sample.
    QVector<quint16>& empties = slice_empties;
    empties.clear();
    for (; formatted < ready; ++formatted) {
        if (items >= slice_min_items && spent.nsecsElapsed() > slice_budget_ns)
            break;
        // An empty line, which CSV readers pass over, marks where rows are missing.
        if (from_held) {
            held_row_t const& row = held_rows.at(formatted);
            if (formatted == 0 && gap_line)
                bytes += '\n';
            bytes += row.text;
            empties += row.empties;
            items += 1 + 10 * int(entries.size());
        } else {
            if (!format_row(pending_rows.at(formatted), threads, views, stamps, text, empties, items))
                break;
            if (formatted == 0 && gap_line)
                bytes += '\n';
            bytes += text.toUtf8();
        }
        ends.append(bytes.size());
    }
    if (formatted == 0) {
        drop_begun();
        return true;
    }

    // The rows that reached the file leave the waiting list.
    auto landed = [&](int rows) {
        if (rows == 0)
            return;
        auto const time_of = [&](int r) { return from_held ? held_rows.at(r).time : pending_rows.at(r); };
        if (gap_line) {
            qint64 const lost = time_of(0) - gap_from;
            lost_unreported_ns += lost;
            lost_total_ns += lost;
            gap_pending = false;
        }
        if (!row_written)
            first_row_time = time_of(0);
        row_written = true;
        last_row_time = time_of(rows - 1);
        int const per_row = int(entries.size());
        for (int r = 0; r < rows; ++r) {
            int e = 0;
            for (auto const& entry : entries) {
                note_empty_cells(entry.first, entry.second.ip, time_of(r), empties.at(r * per_row + e));
                ++e;
            }
        }
        if (from_held) {
            for (int r = 0; r < rows; ++r)
                held_bytes -= held_rows.at(r).text.size();
            held_rows.remove(0, rows);
        } else {
            pending_rows.remove(0, rows);
        }
        row_counter += rows;
    };

    // One write per slice: a process killed between slices leaves whole rows.
    qint64 const before = file->size();
    qint64 const result = write_seam(*file, bytes);
    if (result == bytes.size()) {
        keep_begun();
        landed(formatted);
        report_write_resumed();
        return formatted < ready;
    }

    // A failed or partial write: keep the whole rows that reached the file,
    // cut off the rest, and write the others again in a later tick.
    qint64 const landed_bytes = std::max<qint64>(0, std::min<qint64>(file->size() - before, bytes.size()));
    qDebug() << "Recorder: wrote" << landed_bytes << "of" << bytes.size() << "bytes to" << file->fileName()
             << file->errorString();
    int whole = 0;
    while (whole < ends.size() && ends.at(whole) <= landed_bytes)
        ++whole;
    bool const header_whole = header_end <= landed_bytes;
    qint64 const keep = !header_whole ? 0 : whole > 0 ? ends.at(whole - 1) : header_end;
    if (!file->resize(before + keep))
        qDebug() << "Recorder: cannot cut the broken row off" << file->fileName() << file->errorString();
    if (continuation && !header_whole) {
        // Not even the header fits: the continuation is begun again later.
        drop_begun();
    } else {
        keep_begun();
        landed(whole);
    }
    report_write_failure(tr("保存失败"));
    return false;
}
