// The monitor page's side of the CSV recording: what the save button starts
// and stops, and the toasts of what the recorder reports.

#include "monitor/monitor.h"

#include <QComboBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QTableWidget>

#include "widgets/notify_manager.h"
#include "widgets/window_placement.h"
#include "ui_monitor.h"

void Monitor::warn(QString const& body)
{
    if (notify_manager != nullptr)
        notify_manager->notify(tr("警告"), body, QVariantMap());
}

void Monitor::connect_recorder()
{
    connect(recorder_, &Recorder::warning, this, [this](QString const& body) { warn(body); });
    connect(recorder_, &Recorder::told, this, [this](QString const& title, QString const& body, bool done) {
        if (notify_manager == nullptr)
            return;
        notify_manager->notify(title, body, done && notify_data != nullptr ? *notify_data : QVariantMap());
    });
    connect(recorder_, &Recorder::stopped, this, [this] {
        apply_captions();
        set_row_widgets_enabled(true);
    });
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

void Monitor::record_start(qint64 asked_at)
{
    QTableWidget* table = ui->tableWidget;
    if (table->rowCount() == 0) {
        warn(tr("数量为空"));
        return;
    }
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
    // A recording is timed by a polled quantity's buffer.
    int const q = quantity_combo(reference_row)->currentIndex();
    bool const polled = q >= 0 && q < quantity_count && quantities[q].flag != nullptr;
    recorder_->clock_start_time = clock_start_time;
    switch (recorder_->start(save_map, device_combo(reference_row)->currentText(),
                             polled ? quantities[q].buffer : nullptr, asked_at)) {
    case Recorder::Start::no_data:
        warn(tr("波形数据不存在"));
        return;
    case Recorder::Start::cannot_write:
        warn(tr("保存失败"));
        return;
    case Recorder::Start::started:
        break;
    }
    apply_captions();
    set_row_widgets_enabled(false);
}

void Monitor::record_stop()
{
    if (recorder_->is_stopping())
        return; // the last rows are on their way
    QString const chosen = save_file_seam(this, tr("请输入保存文件名(csv)"), recorder_->files().value(0),
                                          QStringLiteral("(*.csv)"));
    if (chosen.isEmpty()) {
        warn(tr("继续保存"));
        return;
    }
    // The copy's names that are taken, but the chosen file the save dialog
    // asked about (a name without ".csv" gets it: the copy is named for it),
    // and files that would read as its continuations: the whole set is
    // replaced after one question, or the recording goes on.
    QStringList const taken = recorder_->copy_would_replace(chosen);
    if (!taken.isEmpty()) {
        QStringList names;
        for (QString const& path : taken)
            names << QFileInfo(path).fileName();
        QMessageBox box(QMessageBox::Question, tr("数据保存"),
                        tr("%1 已存在。替换将删除这些文件，再写入本次记录。是否替换？").arg(names.join(tr("、"))),
                        QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        place_over(box, this);
        question_seam(box);
        if (box.clickedButton() != box.button(QMessageBox::Yes)) {
            warn(tr("继续保存"));
            return;
        }
    }
    recorder_->stop(chosen, taken);
    // Disabled until the last rows are in, unless they are in already.
    if (recorder_->is_stopping())
        apply_captions();
}

void Monitor::record_after_rows()
{
    // The rows may take seconds on a busy machine: the samples of those
    // seconds belong to the recording the user asked for.
    if (!record_when_rows_made)
        record_asked_at = clock.nsecsElapsed();
    record_when_rows_made = true;
    set_row_widgets_enabled(false);
}

void Monitor::start_waiting_recording()
{
    if (!record_when_rows_made)
        return;
    record_when_rows_made = false;
    record_start(record_asked_at);
    if (!is_recording())
        set_row_widgets_enabled(true); // it could not start, and said why
}
