// The monitor's CSV recording: its start, stop, end and the copy under
// the chosen name.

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
    reference_bound = silence_bound_ns(reference, thread->protocol_version);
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

void Recorder::stop(QString const& chosen)
{
    if (!recording || stopping)
        return; // the last rows are on their way
    begin_stop(chosen);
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
        if (given_up || (reference_closed && pending_rows.isEmpty())) {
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
    slice_empties = QVector<bool>();
    row_text = QString();
    // Rows a failing disk never took are lost; a reference that sent
    // nothing up to the stop left a stretch without rows.
    abandon_rows();
    if (taken_any && stop_at - last_taken_time > reference_bound)
        note_rowless(last_taken_time, stop_at, false);
    while (!empty_cells.empty())
        report_empty_cells(empty_cells.begin()->first, empty_cells.begin()->second.to);
    tell_outcome(copy_to_choice());
    emit stopped();
}

Recorder::Copy Recorder::copy_to_choice()
{
    QString const chosen = stop_choice;
    if (chosen.isEmpty())
        return Copy::in_place; // closed before a name was chosen
    QFileInfo const chosen_info(chosen);
    QString const first_canonical = QFileInfo(files_.value(0)).canonicalFilePath();
    if (!first_canonical.isEmpty() && chosen_info.canonicalFilePath() == first_canonical)
        return Copy::in_place;
    QStringList sources;
    for (QString const& file : std::as_const(files_))
        sources << QFileInfo(file).canonicalFilePath();
    Copy result = Copy::copied;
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
        if (!ok)
            result = Copy::failed;
        emit told(name, ok ? tr("数据保存成功") : tr("保存失败"), ok);
    }
    return result;
}
