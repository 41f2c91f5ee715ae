// The monitor's CSV recording: its start, stop, end and the copy under
// the chosen name.

#include "monitor/recorder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLockFile>
#include <QRegularExpression>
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

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

using CD = ActuatorThread::ActuatorControlData;

// Writes the whole of `source`, from its first byte, into `out`: a file
// beside the destination that takes the destination's place only when it is
// committed, so a file the user had under that name is kept whole when the
// copy fails (a full disk, a read-only folder). A recording can hold a
// million rows, so it goes over in pieces, not read whole.
bool copy_into(QFile& source, QSaveFile& out)
{
    if (!out.open(QIODevice::WriteOnly)) {
        qDebug() << "Recorder: cannot write" << out.fileName() << out.errorString();
        return false;
    }
    // The bytes as they are in the file, line ends and all.
    bool const text = source.isTextModeEnabled();
    source.setTextModeEnabled(false);
    bool ok = source.seek(0);
    while (ok && !source.atEnd()) {
        QByteArray const piece = source.read(1 << 20);
        // A short write is a failed one: a full disk takes what fits and
        // says nothing.
        ok = !piece.isEmpty() && out.write(piece) == piece.size() && out.flush();
    }
    source.setTextModeEnabled(text);
    if (!ok) {
        qDebug() << "Recorder: copy of" << source.fileName() << "to" << out.fileName() << "failed:" << out.errorString()
                 << source.errorString();
        out.cancelWriting();
    }
    return ok;
}

// The name a recording's files share: "<base>.csv", "<base>(n).csv" and the
// lock "<base>.lock"; empty for any other file.
QString recording_base(QString const& file_name)
{
    if (file_name.endsWith(QLatin1String(".lock")))
        return file_name.chopped(5);
    if (!file_name.endsWith(QLatin1String(".csv")))
        return QString();
    QString const base = file_name.chopped(4);
    static QRegularExpression const continuation(QStringLiteral("^(.+)\\(\\d+\\)$"));
    QRegularExpressionMatch const m = continuation.match(base);
    return m.hasMatch() ? m.captured(1) : base;
}

QString lock_path(QString const& folder, QString const& base)
{
    return folder + QLatin1Char('/') + base + QLatin1String(".lock");
}

// Whether `path` names the very file `file` has open (not another one put
// in its place, nor nothing at all).
bool names_open_file(QString const& path, QFile const& file)
{
#ifdef Q_OS_UNIX
    struct stat open_file = {};
    struct stat at_path = {};
    if (file.handle() < 0 || ::fstat(file.handle(), &open_file) != 0
        || ::stat(QFile::encodeName(path).constData(), &at_path) != 0)
        return false;
    return open_file.st_dev == at_path.st_dev && open_file.st_ino == at_path.st_ino;
#else
    // Elsewhere a file held open cannot be deleted; one that is gone or has
    // another size is not the one held.
    QFileInfo const info(path);
    return info.exists() && info.size() == file.size();
#endif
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
    // The clear takes the actuators' buffers with their entries.
    connect(&registry, &DevListManager::clearing_signal, this, &Recorder::before_clearing, Qt::DirectConnection);
}

Recorder::~Recorder()
{
    close();
}

qint64 Recorder::silence_bound_ns(Buffer CD::*column, int protocol_version)
{
    return ActuatorThread::silence_bound_ns(column, protocol_version);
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
    QString const base = unique_recording_base(QDateTime::currentDateTime());
    if (base.isEmpty())
        return Start::cannot_write;
    QString const path = base + QLatin1String(".csv");
    auto file = std::make_unique<QFile>(path);
    // Open for the whole recording; appended to, and read back for the copy.
    if (!file->open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Text | QIODevice::NewOnly
                    | QIODevice::Unbuffered)) {
        qDebug() << "Recorder: cannot create" << path << file->errorString();
        name_lock.reset();
        return Start::cannot_write;
    }
    entries = marks;
    header_text = build_header();
    QByteArray const header = (header_text + QLatin1Char('\n')).toUtf8();
    if (file->write(header) != header.size()) {
        qDebug() << "Recorder: cannot write" << path << file->errorString();
        file->close();
        QFile::remove(path); // a file without its whole header is no recording
        name_lock.reset();
        return Start::cannot_write;
    }

    files_.clear();
    files_.append(path);
    handles.clear();
    handles.push_back(std::move(file));
    removed = {false};
    held_rows.clear();
    held_bytes = 0;
    first_row_time = 0;
    stop_replace.clear();
    reference_buffer = reference;
    reference_device = device;
    reference_bound = silence_bound_ns(reference, thread->protocol_version);
    // The first row is the sample found above: everything before it counts as taken.
    resume_time = first_time;
    resume_taken = taken_before;
    pending_rows.clear();
    empty_cells.clear();
    waiting_given_up = false;
    stopping = false;
    reference_closed = false;
    write_failing = false;
    gap_pending = false;
    lost_unreported_ns = 0;
    lost_total_ns = 0;
    taken_any = false;
    cleared_since_taken = false;
    rowless.clear();
    row_written = false;
    row_counter = 0;
    recording = true;
    timer_->start(1);
    return Start::started;
}

QString Recorder::unique_recording_base(QDateTime const& now)
{
    // A recording never replaces or continues an earlier one, nor takes the
    // name of one that another copy of the tool makes (its file may have
    // been deleted meanwhile, its name is still locked): another recording
    // of the same minute gets a numbered name of its own.
    QString const stamp = now.toString(QStringLiteral("yyyy-MM-dd-hh-mm"));
    QString const folder_path = QStringLiteral("./wave_data");
    QDir const folder(folder_path);
    for (int n = 1; n < 100000; ++n) {
        QString const base = n == 1 ? stamp : stamp + QLatin1Char('_') + QString::number(n);
        auto lock = std::make_unique<QLockFile>(lock_path(folder_path, base));
        // Held as long as the copy that holds it runs, however long that is.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) {
            if (lock->error() == QLockFile::LockFailedError)
                continue; // another copy records under this name
            qDebug() << "Recorder: cannot lock a recording's name in" << folder.absolutePath();
            return QString();
        }
        QStringList const taken = folder.entryList({base + QLatin1String(".csv"), base + QLatin1String("(*).csv")},
                                                   QDir::Files | QDir::System | QDir::Hidden);
        if (!taken.isEmpty())
            continue; // an earlier recording's; the lock goes with `lock`
        name_lock = std::move(lock);
        return folder_path + QLatin1Char('/') + base;
    }
    return QString();
}

bool Recorder::is_held(QString const& path)
{
    QFileInfo const info(path);
    QString const base = recording_base(info.fileName());
    if (base.isEmpty())
        return false;
    QLockFile lock(lock_path(info.absolutePath(), base));
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        lock.unlock(); // nobody's: a lock left by a copy that ended goes with it
        return false;
    }
    return lock.error() == QLockFile::LockFailedError;
}

void Recorder::tick()
{
    if (stopping) {
        finish_stop();
        return;
    }
    // A backlog goes out a slice per tick, the next tick as soon as the
    // page's other events are handled; otherwise a tick a second.
    int const interval = write_slice(false) ? 0 : 1000;
    if (timer_->interval() != interval)
        timer_->setInterval(interval);
}

void Recorder::stop(QString const& chosen, QStringList const& replace)
{
    if (!recording || stopping)
        return; // the last rows are on their way
    begin_stop(chosen);
    stop_replace = replace;
    // Mostly the last rows are in at once or within moments; this handler
    // waits for them no longer than a slice takes, and a backlog goes out a
    // slice per tick like any other.
    QElapsedTimer spent;
    spent.start();
    for (;;) {
        Stopping const state = finish_stop();
        if (state == Stopping::done)
            return;
        if (state == Stopping::more_ready || spent.nsecsElapsed() >= slice_budget_ns) {
            timer_->start(state == Stopping::more_ready ? 0 : 10);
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
    // are in.
    stopping = true;
    reference_closed = false;
    stop_at = clock.nsecsElapsed();
    stop_choice = chosen;
    stop_replace.clear();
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
    for (;;) {
        Stopping const state = finish_stop();
        if (state == Stopping::done)
            return;
        if (waited.nsecsElapsed() >= close_wait_ns)
            waiting_given_up = true;
        if (state == Stopping::waiting)
            QThread::msleep(1);
    }
}

void Recorder::write_all_due()
{
    while (write_slice(true)) {
    }
}

void Recorder::before_clearing()
{
    if (!recording)
        return;
    // Every actuator has stopped, so no sample is on its way: the rows due
    // are judged by what came, before the buffers go with the entries.
    write_all_due();
    hold_due_rows();
    cleared_since_taken = true;
}

Recorder::Stopping Recorder::finish_stop()
{
    Stopping state = Stopping::waiting;
    if (write_slice(waiting_given_up)) {
        state = Stopping::more_ready;
    } else {
        // A disk that still fails the last rows once they have been waited
        // for does not hold the stop any longer: what they lack is told.
        bool const given_up = write_failing && (waiting_given_up || clock.nsecsElapsed() - stop_at > late_bound_ns);
        if (given_up || (reference_closed && pending_rows.isEmpty() && held_rows.isEmpty())) {
            complete_stop();
            return Stopping::done;
        }
    }
    int const interval = state == Stopping::more_ready ? 0 : 10;
    if (timer_->isActive() && timer_->interval() != interval)
        timer_->setInterval(interval);
    return state;
}

void Recorder::complete_stop()
{
    timer_->stop();
    stopping = false;
    recording = false;
    // The writer's buffers go with the recording.
    slice_bytes = QByteArray();
    slice_ends = QVector<int>();
    slice_empties = QVector<quint16>();
    row_text = QString();
    // Rows a failing disk never took are lost; a reference that sent
    // nothing up to the stop left a stretch without rows.
    abandon_rows();
    if (taken_any && stop_at - last_taken_time > reference_bound)
        note_rowless(last_taken_time, stop_at, false);
    for (auto const& entry : std::as_const(empty_cells))
        end_empty_cells(entry.first, entry.second.active, -1);
    for (int j = 0; j < files_.size(); ++j)
        still_in_place(j);
    tell_outcome(copy_to_choice());
    // The files are whole and closed before the name is free again.
    handles.clear();
    name_lock.reset();
    emit stopped();
}

QStringList Recorder::copy_names(QString const& chosen) const
{
    QFileInfo const info(chosen);
    QStringList names;
    for (int j = 0; j < std::max(1, int(files_.size())); ++j)
        names << info.absolutePath() + QLatin1Char('/') + info.completeBaseName()
                     + (j == 0 ? QString() : QLatin1Char('(') + QString::number(j) + QLatin1Char(')'))
                     + QLatin1String(".csv");
    return names;
}

QStringList Recorder::copy_would_replace(QString const& chosen) const
{
    QStringList const names = copy_names(chosen);
    QFileInfo const info(chosen);
    QString const base = info.completeBaseName();
    // The chosen base's continuation files, any number: beside the copy
    // they would read as its own.
    QStringList found = names;
    QRegularExpression const continuation(QStringLiteral("^%1\\(\\d+\\)\\.csv$").arg(QRegularExpression::escape(base)));
    QDir const folder(info.absolutePath());
    for (QString const& name : folder.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name)) {
        QString const path = folder.absoluteFilePath(name);
        if (continuation.match(name).hasMatch() && !found.contains(path))
            found << path;
    }
    QStringList out;
    QString const chosen_path = info.absoluteFilePath();
    for (QString const& path : std::as_const(found)) {
        if (path == chosen_path || !QFileInfo::exists(path))
            continue; // the save dialog asked about the chosen file itself
        bool own = false;
        for (auto const& handle : handles)
            own = own || (handle && handle->isOpen() && names_open_file(path, *handle));
        if (!own)
            out << path;
    }
    return out;
}

bool Recorder::still_in_place(int j)
{
    if (j >= int(handles.size()) || j >= removed.size() || !handles[size_t(j)] || !handles[size_t(j)]->isOpen())
        return QFileInfo::exists(files_.value(j));
    if (removed.at(j))
        return false;
    if (names_open_file(files_.at(j), *handles[size_t(j)]))
        return true;
    // Deleted, its folder deleted, or another file in its place: the rows
    // are still in the file the recording holds open, and go on into it.
    removed[j] = true;
    qDebug() << "Recorder:" << files_.at(j) << "no longer names the recording's file";
    emit warning(tr("%1 在记录中被删除，记录照常进行，结束保存时全部数据写入所选文件")
                     .arg(QDir::toNativeSeparators(QFileInfo(files_.at(j)).absoluteFilePath())));
    return false;
}

bool Recorder::restore_removed()
{
    bool all = true;
    for (int j = 0; j < files_.size(); ++j) {
        if (still_in_place(j))
            continue;
        QFile* source = j < int(handles.size()) ? handles[size_t(j)].get() : nullptr;
        QString const path = files_.at(j);
        // Written again where it was, unless something else took the name.
        bool ok = false;
        if (source != nullptr && source->isOpen() && !QFileInfo::exists(path)
            && QDir().mkpath(QFileInfo(path).absolutePath())) {
            QSaveFile out(path);
            ok = copy_into(*source, out) && out.commit();
        }
        if (ok) {
            removed[j] = false;
            qDebug() << "Recorder: wrote" << path << "again from the recording";
        }
        all = all && ok;
    }
    return all;
}

Recorder::Copy Recorder::copy_to_choice()
{
    QString const chosen = stop_choice;
    if (chosen.isEmpty())
        return Copy::in_place; // closed before a name was chosen
    QStringList const names = copy_names(chosen);
    QString const chosen_path = QFileInfo(chosen).absoluteFilePath();
    // Per file: already there (the destination is the recording's own file),
    // or to be written from the file the recording holds.
    enum class Part { there, write, refused };
    QVector<Part> parts;
    for (int j = 0; j < files_.size(); ++j) {
        QString const destination = names.at(j);
        QFile* source = j < int(handles.size()) ? handles[size_t(j)].get() : nullptr;
        bool const own_open = source != nullptr && source->isOpen();
        if (own_open ? names_open_file(destination, *source)
                     : QFileInfo(destination).canonicalFilePath() == QFileInfo(files_.at(j)).canonicalFilePath()
                           && QFileInfo::exists(destination)) {
            parts << Part::there;
            continue;
        }
        Part part = Part::write;
        if (QFileInfo::exists(destination)) {
            bool own = false;
            for (auto const& handle : handles)
                own = own || (handle && handle->isOpen() && names_open_file(destination, *handle));
            if (own) {
                qDebug() << "Recorder: will not copy a recording onto its own file" << destination;
                part = Part::refused;
            } else if (destination != chosen_path && !stop_replace.contains(destination)) {
                // Nobody was asked about it: someone's data.
                qDebug() << "Recorder: will not replace" << destination;
                part = Part::refused;
            }
        }
        parts << part;
    }
    if (!parts.contains(Part::write) && !parts.contains(Part::refused))
        return Copy::in_place;

    // The whole set or nothing: every part is written beside its place
    // first, and only when all are whole do they take their places.
    std::vector<std::unique_ptr<QSaveFile>> outs(size_t(files_.size()));
    bool whole = !parts.contains(Part::refused);
    for (int j = 0; whole && j < files_.size(); ++j) {
        if (parts.at(j) != Part::write)
            continue;
        QFile* source = j < int(handles.size()) ? handles[size_t(j)].get() : nullptr;
        QFile by_path(files_.at(j));
        if (source == nullptr || !source->isOpen()) {
            source = &by_path;
            if (!by_path.open(QIODevice::ReadOnly)) {
                whole = false;
                break;
            }
        }
        outs[size_t(j)] = std::make_unique<QSaveFile>(names.at(j));
        whole = copy_into(*source, *outs[size_t(j)]);
    }
    QVector<bool> committed(files_.size(), false);
    for (int j = 0; whole && j < files_.size(); ++j) {
        if (outs[size_t(j)] && !(committed[j] = outs[size_t(j)]->commit())) {
            qDebug() << "Recorder: cannot put" << names.at(j) << "in place";
            whole = false;
        }
    }
    if (!whole) {
        for (auto& out : outs) {
            if (out && out->isOpen())
                out->cancelWriting();
        }
    } else {
        // The earlier set's other files the page asked about go: no file
        // beside the copy reads as its continuation but its own.
        for (QString const& other : std::as_const(stop_replace)) {
            if (!names.mid(0, files_.size()).contains(other) && QFileInfo::exists(other)) {
                if (QFile::remove(other))
                    qDebug() << "Recorder: removed" << other << "of the set the copy replaced";
                else
                    qDebug() << "Recorder: cannot remove" << other;
            }
        }
    }
    for (int j = 0; j < files_.size(); ++j) {
        bool const ok = whole || committed.at(j);
        QString const name = QFileInfo(names.at(j)).fileName();
        emit told(name, ok ? tr("数据保存成功") : tr("保存失败"), ok);
    }
    return whole ? Copy::copied : Copy::failed;
}
