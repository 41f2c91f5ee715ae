// The monitor's CSV recording: what it tells the user of the rows and cells
// a recording lacks, as it goes and in its last toast.

#include "monitor/recorder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

void Recorder::note_empty_cells(QString const& key, QString const& ip, qint64 t, quint16 columns)
{
    auto at = empty_cells.find(key);
    if (at == empty_cells.end()) {
        if (columns == 0)
            return;
        at = empty_cells.emplace(key, empty_cells_t{}).first;
        at->second.ip = ip;
    }
    empty_cells_t& cells = at->second;
    end_empty_cells(key, cells.active & ~columns, t);
    for (int c = 0; c < 16; ++c) {
        quint16 const bit = quint16(1u << c);
        if (!(columns & bit))
            continue;
        if (!(cells.active & bit))
            cells.from[c] = t;
        cells.to[c] = t;
        cells.active |= bit;
    }
}

QString Recorder::empty_cells_label(QString const& key, QString const& ip, quint16 columns) const
{
    auto const entry = entries.find(key);
    if (entry == entries.end() || (marked_columns(entry->second) & ~columns) == 0)
        return ip; // every cell of the actuator: the actuator sent nothing
    // Some quantities of an actuator that sent others: named, not the
    // actuator.
    return tr("%1 的 %2").arg(ip, column_names(columns));
}

void Recorder::end_empty_cells(QString const& key, quint16 columns, qint64 end)
{
    auto const at = empty_cells.find(key);
    if (at == empty_cells.end())
        return;
    empty_cells_t& cells = at->second;
    columns &= cells.active;
    while (columns != 0) {
        // The columns whose stretch began and ends with this one's.
        int first = 0;
        while (!(columns & (1u << first)))
            ++first;
        qint64 const from = cells.from[first];
        qint64 const last = cells.to[first];
        quint16 together = 0;
        for (int c = first; c < 16; ++c) {
            if ((columns & (1u << c)) && cells.from[c] == from && cells.to[c] == last)
                together |= quint16(1u << c);
        }
        columns &= quint16(~together);
        cells.active &= quint16(~together);
        cells.counted |= together;
        // The cells were empty from the stretch's first row until the next
        // row (at the end of the recording, its last row).
        qint64 const length = std::max<qint64>(end, last) - from;
        for (int c = first; c < 16; ++c) {
            if (together & (1u << c))
                cells.total[c] += length;
        }
        QString const label = empty_cells_label(key, cells.ip, together);
        qDebug() << "Recorder: no samples of" << label << "near the rows from" << stamp(from) << "to" << stamp(last)
                 << "; their cells are empty";
        // A second or more has a toast of its own at once; every stretch is
        // counted in the stop's last toast.
        if (length >= 1000000000LL)
            emit warning(tr("%1 有 %2 秒没有数据，记录中这段时间它的单元格为空").arg(label, seconds_text(length)));
    }
}

void Recorder::note_rowless(qint64 from, qint64 to, bool to_is_row)
{
    rowless_t stretch;
    stretch.from = from;
    stretch.to = to;
    stretch.cleared = cleared_since_taken;
    stretch.others = others_sent_between(from, to, to_is_row);
    qDebug() << "Recorder: no reference samples from" << stamp(from) << "to" << stamp(to)
             << (stretch.cleared ? "(the device list was cleared)" : "") << "; no rows there, though" << stretch.others
             << "sent";
    rowless.append(stretch);
}

QString Recorder::lacking_summary() const
{
    QStringList parts;
    if (lost_total_ns > 0)
        parts << tr("%1 秒的行因写入失败未能保存").arg(seconds_text(lost_total_ns));

    // The reference's silences: the longest few named by the row before
    // each (its stamp in the file) and their lengths, the rest counted.
    QVector<rowless_t> silent;
    qint64 cleared_ns = 0;
    QStringList others;
    for (rowless_t const& stretch : rowless) {
        if (stretch.cleared)
            cleared_ns += stretch.to - stretch.from;
        else
            silent.append(stretch);
        for (QString const& ip : stretch.others) {
            if (!others.contains(ip))
                others << ip;
        }
    }
    if (!silent.isEmpty()) {
        constexpr int named_at_most = 3;
        QVector<rowless_t> named = silent;
        std::stable_sort(named.begin(), named.end(),
                         [](rowless_t const& a, rowless_t const& b) { return a.to - a.from > b.to - b.from; });
        named.resize(std::min(int(named.size()), named_at_most));
        std::sort(named.begin(), named.end(), [](rowless_t const& a, rowless_t const& b) { return a.from < b.from; });
        QStringList listed;
        for (rowless_t const& stretch : std::as_const(named))
            listed << tr("%1 之后 %2 秒").arg(stamp(stretch.from), seconds_text(stretch.to - stretch.from));
        QString text = listed.join(tr("、"));
        if (silent.size() > named.size()) {
            qint64 all_ns = 0;
            for (rowless_t const& stretch : std::as_const(silent))
                all_ns += stretch.to - stretch.from;
            text += tr("，共 %1 段 %2 秒").arg(silent.size()).arg(seconds_text(all_ns));
        }
        parts << tr("参考执行器 %1 没有发送数据，这些时段在记录中没有行：%2").arg(reference_device, text);
    }
    if (cleared_ns > 0)
        parts << tr("设备列表清空后 %1 秒在记录中没有行").arg(seconds_text(cleared_ns));
    if (!others.isEmpty())
        parts << tr("其间 %1 发送的数据没有记入").arg(others.join(tr("、")));

    QStringList cells;
    for (auto const& entry : empty_cells) {
        // Per entry, the columns with equal totals together: the actuator
        // when that is every column it records.
        empty_cells_t const& counted = entry.second;
        quint16 left = counted.counted;
        while (left != 0) {
            int first = 0;
            while (!(left & (1u << first)))
                ++first;
            quint16 together = 0;
            for (int c = first; c < 16; ++c) {
                if ((left & (1u << c)) && counted.total[c] == counted.total[first])
                    together |= quint16(1u << c);
            }
            left &= quint16(~together);
            cells << tr("%1 共 %2 秒")
                         .arg(empty_cells_label(entry.first, counted.ip, together), seconds_text(counted.total[first]));
        }
    }
    if (!cells.isEmpty())
        parts << tr("以下执行器在记录中有空单元格：%1").arg(cells.join(tr("、")));
    return parts.join(tr("；"));
}

void Recorder::tell_outcome(Copy copy)
{
    QString const lacking = lacking_summary();
    QString const where = QDir::toNativeSeparators(QFileInfo(files_.value(0)).absoluteFilePath());
    auto const with_lacking = [&](QString const& head) { return lacking.isEmpty() ? head : head + tr("；") + lacking; };
    // Without a copy under the chosen name, the recording stays in its own
    // files: any deleted meanwhile are written again from what it holds;
    // where that fails, nothing of it is left, and that is what is said.
    qint64 const length = row_written ? last_row_time - first_row_time : 0;
    QString body;
    if (stop_choice.isEmpty()) {
        // Closed before a name was chosen: the recording is kept where it
        // was written.
        if (restore_removed())
            body = with_lacking(tr("记录未结束时已关闭，数据保存在 %1").arg(where));
        else
            body = tr("记录未结束时已关闭；记录文件已被删除，%1 秒的数据没有保存").arg(seconds_text(length));
        emit warning(body);
    } else if (copy == Copy::failed) {
        if (restore_removed())
            body = with_lacking(tr("未能复制到所选位置，记录保存在 %1").arg(where));
        else
            body = tr("未能复制到所选位置，记录文件也已被删除：%1 秒的数据没有保存").arg(seconds_text(length));
        emit told(tr("数据保存"), body, false);
    } else if (!lacking.isEmpty()) {
        body = tr("已保存，但%1").arg(lacking);
        emit told(tr("数据保存"), body, false);
    } else if (copy == Copy::in_place) {
        body = tr("成功");
        emit told(tr("数据保存"), body, true);
    }
    // The page may be gone (the program ends): the debug output keeps it.
    if (!body.isEmpty())
        qDebug() << "Recorder: the recording ended:" << body;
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
