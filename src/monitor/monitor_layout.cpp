// The monitor page's layout and language switch.

#include "monitor/monitor.h"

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
#include <QResizeEvent>
#include <QStyle>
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
#include "widgets/resizable_table.h"
#include "widgets/notify_manager.h"
#include "monitor/monitor_shared.h"
#include "ui_monitor.h"

namespace {

using namespace monitor_shared;

} // namespace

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
    QWidget* t = ui->time_custom_plot;
    QWidget* f = ui->frequency_custom_plot;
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
    ui->toolButton_save->setText(is_recording() ? tr("结束保存") : tr("开始保存"));
    // A stop waits for its last rows; the button has nothing to do meanwhile.
    ui->toolButton_save->setEnabled(!recorder_->is_stopping());
    ui->toolButton_cursor->setText(cursor_on ? tr("关闭游标") : tr("开启游标"));
    if (QTableWidgetItem* header = ui->tableWidget->horizontalHeaderItem(value_column))
        header->setText(cursor_on ? tr("value(游标)") : tr("value(实时)"));
}

void Monitor::fit_text_columns()
{
    QTableWidget* table = ui->tableWidget;
    table->ensurePolished();
    QHeaderView* header = table->horizontalHeader();
    // A cell widget leaves the grid line to the table.
    int const grid = table->showGrid() ? 1 : 0;
    QComboBox widest;
    widest.setStyleSheet(QLatin1String(combo_style));
    widest.setFont(table->font());
    QFontMetrics const metrics(table->font());
    int name_width = 0;
    for (quantity_t const& q : quantities) {
        widest.addItem(tr(q.text));
        // A row's name is its device's last octet and its quantity.
        name_width = std::max(name_width, metrics.horizontalAdvance(QStringLiteral("255") + tr(q.text)));
    }
    widest.ensurePolished();
    // The item's text margin on either side, as the table's delegate draws it.
    int const margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    header->setSectionResizeMode(name_column, QHeaderView::Fixed);
    header->resizeSection(name_column, std::max(header->sectionSizeHint(name_column), name_width + margin + grid));
    header->setSectionResizeMode(quantity_column, QHeaderView::Fixed);
    header->resizeSection(quantity_column,
                          std::max(header->sectionSizeHint(quantity_column), widest.sizeHint().width() + grid));
}

void Monitor::redraw_ui_slots()
{
    ui->retranslateUi(this);
    fit_text_columns();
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
