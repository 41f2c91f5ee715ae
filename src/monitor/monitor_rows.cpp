// The monitor page's rows: their cells, adding, relabelling, moving and
// deleting them, and their styles.

#include "monitor/monitor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QHostAddress>
#include <QListView>
#include <QMenu>
#include <QResizeEvent>
#include <QSignalBlocker>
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

// A combo of a row, whose popup is made only when it first opens. A plain
// combo makes its popup (a container, a list, its scroll bars: nine
// widgets) at its first style or font change, which every combo under a
// style sheet has at once; with 136 rows of four combos those popups were
// four in five of the page's widgets, and the undock repolishes every
// widget of the page. The changes the popup would have taken are given to
// the combo when it opens, as they would have been.
class RowCombo : public QComboBox
{
protected:
    // Until the popup exists, style and font changes skip QComboBox and go straight to QWidget,
    // because QComboBox's own handler would make the popup. The layout is still told to ask for
    // the size again. Once the popup is there, QComboBox takes its changes as usual.
    void changeEvent(QEvent* event) override
    {
        if (!popup_made() && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)) {
            QWidget::changeEvent(event);
            updateGeometry();
            return;
        }
        QComboBox::changeEvent(event);
    }

public:
    void showPopup() override
    {
        // This runs at the first opening: handing QComboBox the two held-back changes makes the
        // popup, so popup_made() is true from then on and later openings skip the step.
        if (!popup_made()) {
            for (QEvent::Type type : {QEvent::StyleChange, QEvent::FontChange}) {
                QEvent change(type);
                QComboBox::changeEvent(&change);
            }
        }
        // Its rows are of one height: the list need not lay them out one by
        // one.
        if (auto* list = qobject_cast<QListView*>(view()))
            list->setUniformItemSizes(true);
        QComboBox::showPopup();
    }

private:
    // QComboBox keeps its popup container as a QFrame directly under itself, so finding such a
    // child tells that the popup was made. The search stays at direct children so that frames
    // deeper down do not count.
    bool popup_made() const { return findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly) != nullptr; }
};

// The combo has no parent yet; the table becomes its owner when the caller passes it to
// setCellWidget.
QComboBox* row_combo()
{
    auto* combo = new RowCombo();
    combo->setStyleSheet(QLatin1String(combo_style));
    return combo;
}

} // namespace

// ---- rows ----

void Monitor::add_row_record(int row)
{
    // The check boxes are looked up in the table, so they must be set in the row before this is
    // called. The on/off state is read from them, which lets row_record rebuild its records
    // without losing what the user ticked.
    row_t record;
    record.time_box = time_box(row);
    record.freq_box = freq_box(row);
    record.time_on = record.time_box != nullptr && record.time_box->isChecked();
    record.freq_on = record.freq_box != nullptr && record.freq_box->isChecked();
    // A row past the end of the records is appended rather than inserted out of range: with 3
    // records, row 5 goes in at position 3.
    row_records.insert(row_records.begin() + std::min(size_t(row), row_records.size()), std::move(record));
}

Monitor::row_t& Monitor::row_record(int row)
{
    // Rows are added and deleted only where their records are; should the
    // table hold other rows all the same, the records start afresh rather
    // than describe the wrong rows.
    int const rows = ui->tableWidget->rowCount();
    if (row_records.size() != size_t(rows)) {
        qDebug() << "Monitor: row records made afresh for" << rows << "rows";
        row_records.clear();
        for (int r = 0; r < rows; ++r)
            add_row_record(r);
    }
    row_t& record = row_records[size_t(row)];
    static QString const no_device;
    QString const& device = row < row_devices.size() ? row_devices.at(row) : no_device;
    // The address and the key are worked out again when the row's device differs from the one last
    // read, so repeated calls for an unchanged row cost one string comparison.
    if (!record.device_read || record.device != device) {
        record.device_read = true;
        record.device = device;
        record.address = QHostAddress(device);
        record.key = device_key(device);
    }
    return record;
}

// Callers may pass currentIndex() unchecked: -1, for a combo without a choice, and quantities that
// have no mark are passed over.
void Monitor::set_quantity_mark(save_mark& mark, int q, bool on)
{
    if (q >= 0 && q < quantity_count && quantities[q].mark != nullptr)
        mark.*quantities[q].mark = on;
}

QComboBox* Monitor::new_device_combo(QVector<QString> const& addresses)
{
    auto* combo = row_combo();
    for (QString const& address : addresses)
        combo->addItem(address);
    // The rows' devices cannot change while a recording writes them.
    combo->setEnabled(!is_recording());
    return combo;
}

void Monitor::connect_device_combo(QComboBox* combo)
{
    // The row is looked up when the signal arrives, not captured here, because deleting a row
    // above moves this combo to another row number.
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, combo] {
        int const row = row_of(combo, device_column);
        if (row >= 0)
            set_name_slots(row);
    });
}

// Adds one row at the end of the table, with a graph in both plots. The plots, row_devices,
// row_quantities and row_records are all addressed by table row, so the parts added here must stay
// in step with what delete_slot takes away.
void Monitor::add_(QString ip_str, int ip_attribute)
{
    QTableWidget* table = ui->tableWidget;
    ++table_generation; // spectra under way were made for the old rows
    time_plot->add_graph();
    freq_plot->add_graph();
    int const row = table->rowCount();
    table->insertRow(row);

    // A colour that stands out on the dark page: varied and not dark.
    std::mt19937 generator(static_cast<std::uint32_t>(clock.nsecsElapsed()));
    // Gives a channel value from 0 to 255, equally likely. 256 * 16777215 is 4294967040, so a draw
    // at or above that would divide to 256 and is drawn again.
    auto draw = [&generator] {
        std::uint32_t v;
        do
            v = generator();
        while (v >= 4294967040u);
        return int(v / 16777215u);
    };
    // Also at a visible distance from the colours already shown: two curves
    // of nearly one colour cannot be told apart.
    QVector<QColor> shown;
    for (int r = 0; r < row; ++r) {
        if (QTableWidgetItem* item = table->item(r, colour_column))
            shown.append(item->background().color());
    }
    // Squared distance in RGB to the closest shown colour: (200, 100, 50) against (203, 104, 50)
    // gives 9 + 16 + 0 = 25, a distance of 5. With no colours shown it returns the largest int, so
    // the first fitting candidate is taken.
    auto nearest = [&shown](int red, int green, int blue) {
        int best = std::numeric_limits<int>::max();
        for (QColor const& c : shown) {
            int const dr = red - c.red(), dg = green - c.green(), db = blue - c.blue();
            best = std::min(best, dr * dr + dg * dg + db * db);
        }
        return best;
    };
    int red = 0, green = 0, blue = 0;
    int farthest = -1;
    // The count goes up for candidates that pass the tests below, not for those refused, so up to
    // 64 usable colours are compared. If none is far enough from the others, the farthest one
    // found is kept.
    for (int tries = 0; tries < 64;) {
        int const r = draw();
        int const g = draw();
        int const b = draw();
        int const mean = (r + g + b) / 3;
        // The spread is small for greys. (200, 200, 200) has spread 0 and is refused; (200, 200,
        // 60) has mean 153, spread 47 + 47 + 93 = 187 and sum 460, and passes.
        int const spread = std::abs(r - mean) + std::abs(g - mean) + std::abs(b - mean);
        if (spread <= 80 || r + g + b <= 452)
            continue;
        ++tries;
        int const distance = nearest(r, g, b);
        if (distance > farthest) {
            farthest = distance;
            red = r, green = g, blue = b;
        }
        if (distance >= colour_distance * colour_distance)
            break;
    }

    auto* name = new QTableWidgetItem(QString());
    auto* colour = new QTableWidgetItem();
    colour->setData(Qt::BackgroundRole, QBrush(QColor(red, green, blue)));
    auto* scale = new QTableWidgetItem(QStringLiteral("1"));
    // A mask that takes away editing and selecting and leaves the other flags. delete_slot works
    // from the selection, so these cells do not mark a row for deletion.
    Qt::ItemFlags const fixed = ~(Qt::ItemIsEditable | Qt::ItemIsSelectable);
    table->setItem(row, name_column, name);
    name->setFlags(name->flags() & fixed);
    table->setItem(row, colour_column, colour);
    colour->setFlags(colour->flags() & fixed);
    table->setItem(row, scale_column, scale);
    table->setItem(row, offset_column, new QTableWidgetItem(QStringLiteral("0")));

    QComboBox* device = new_device_combo(dev_list_manager.get_all_dev_ip());
    int const found = device->findText(ip_str, Qt::MatchExactly | Qt::MatchCaseSensitive);
    table->setCellWidget(row, device_column, device);
    if (found >= 0)
        device->setCurrentIndex(found);
    // Connected after the choice is made, so that filling the combo does not run set_name_slots on
    // a row that is still half built.
    connect_device_combo(device);

    // Filled in the order of the quantities table, so the combo's index is also the index into
    // that table; the rest of the page relies on this. An attribute out of range leaves the first
    // quantity chosen.
    auto* quantity = row_combo();
    for (quantity_t const& q : quantities)
        quantity->addItem(tr(q.text));
    if (ip_attribute >= 0 && ip_attribute < quantity_count)
        quantity->setCurrentIndex(ip_attribute);
    quantity->setEnabled(!is_recording());
    table->setCellWidget(row, quantity_column, quantity);
    connect(quantity, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, quantity] {
        int const r = row_of(quantity, quantity_column);
        if (r >= 0)
            set_name_slots(r);
    });

    // These two lists remember what the row last stood for. When a combo changes, set_name_slots
    // finds the old choice here, since the combo itself then shows the new one.
    row_devices.append(device->currentText());
    row_quantities.append(quantity->currentIndex());

    QString const key = device_key(device->currentText());
    name->setText(key + quantity->currentText());

    // Rows of one device share one entry, found by the device's key, with a mark for each quantity
    // they show. The entry is made by the first such row.
    auto entry = save_map.find(key);
    if (entry == save_map.end()) {
        save_mark mark;
        mark.ip = device->currentText();
        entry = save_map.emplace(key, mark).first;
    }
    set_quantity_mark(entry->second, quantity->currentIndex(), true);

    for (int c : {min_column, max_column, value_column}) {
        auto* item = new QTableWidgetItem();
        table->setItem(row, c, item);
        item->setFlags(item->flags() & fixed);
    }

    auto* point = row_combo();
    // The texts go in before the signal is connected: the first item added to an empty combo
    // becomes current and would otherwise run the slot.
    for (char const* text : point_texts)
        point->addItem(tr(text));
    table->setCellWidget(row, point_column, point);
    connect(point, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, point] {
        int const r = row_of(point, point_column);
        if (r >= 0)
            scatterstyle_onIndexChanged_slots(r);
    });
    auto* line = row_combo();
    for (char const* text : line_texts)
        line->addItem(tr(text));
    table->setCellWidget(row, line_column, line);
    connect(line, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, line] {
        int const r = row_of(line, line_column);
        if (r >= 0)
            linestyle_onIndexChanged_slots(r);
    });

    for (int c : {time_column, freq_column}) {
        auto* box = new QCheckBox();
        box->setStyleSheet(QLatin1String(box_style));
        box->setChecked(true);
        table->setCellWidget(row, c, box);
        // The record is found by the box's pointer rather than by a row number, which would be out
        // of date once a row above is deleted.
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) {
            for (row_t& record : row_records) {
                if (record.time_box == box)
                    record.time_on = on;
                else if (record.freq_box == box)
                    record.freq_on = on;
            }
        });
    }
    // Comes last because the record takes its pointers and states from the check boxes just put in
    // the row.
    add_row_record(row);
}

void Monitor::cellChanged_slot(int row, int column)
{
    // An edited cell makes the record's copy of it out of date, so the copy is marked unread or
    // not shown. The size test matters while add_ fills a new row: its cells are set before its
    // record exists.
    if (row >= 0 && size_t(row) < row_records.size()) {
        row_t& record = row_records[size_t(row)];
        if (column == scale_column || column == offset_column)
            record.scale_read = false;
        else if (column == min_column)
            record.cells[0].shown = shown_none;
        else if (column == max_column)
            record.cells[1].shown = shown_none;
        else if (column == value_column)
            record.cells[2].shown = shown_none;
    }
    QTableWidgetItem* item = ui->tableWidget->item(row, column);
    if (item == nullptr)
        return;
    // The cells are the source for the graphs' names and colours: code that renames or recolours a
    // row changes the cell, and the plots are given the result here.
    if (column == name_column) {
        time_plot->set_graph_name(row, item->text());
        freq_plot->set_graph_name(row, item->text());
    } else if (column == colour_column) {
        QColor const colour = item->background().color();
        time_plot->set_graph_color(row, colour);
        freq_plot->set_graph_color(row, colour);
    }
}

// Moves a row to the device and quantity its combos now show: the new choice is marked in save_map
// first, then the old one is released. A row still being built, not yet in row_devices, is left
// alone.
void Monitor::set_name_slots(int row)
{
    QComboBox* device = device_combo(row);
    QComboBox* quantity = quantity_combo(row);
    if (device == nullptr || quantity == nullptr || row >= row_devices.size())
        return;
    QString const d = device->currentText();
    QString const k = device_key(d);
    int const q_new = quantity->currentIndex();
    if (QTableWidgetItem* name = ui->tableWidget->item(row, name_column))
        name->setText(k + quantity->currentText());

    auto entry = save_map.find(k);
    if (entry == save_map.end()) {
        save_mark mark;
        mark.ip = d;
        entry = save_map.emplace(k, mark).first;
    }
    set_quantity_mark(entry->second, q_new, true);

    QString const old_device = row_devices.at(row);
    int const q_old = row_quantities.at(row);
    ActuatorThread* thread = live_thread(old_device);
    // The old values were read just above and are overwritten before the clean-up at the end. If a
    // row goes from device A to B, row_devices must already say B there, or the row itself would
    // count as still using A.
    row_quantities[row] = q_new;
    row_devices[row] = d;
    if (thread == nullptr)
        return; // an old device that is not live keeps its flags
    QString const old_key = device_key(old_device);
    save_mark& old_entry = save_map[old_key];
    if (q_old >= 0 && q_old < quantity_count && quantities[q_old].flag != nullptr) {
        (thread->control_data.*quantities[q_old].flag).store(false);
        old_entry.*quantities[q_old].mark = false;
    }
    // The old device's entry goes when it has no marks left and no row shows the device.
    if (!any_mark(old_entry) && !row_devices.contains(old_device))
        save_map.erase(old_key);
}

void Monitor::delete_slot()
{
    // Rows still waiting are made first, so the selection is read from a complete table and the
    // queue adds nothing later for the old layout.
    make_rows_now();
    QTableWidget* table = ui->tableWidget;
    QList<int> rows;
    for (QModelIndex const& index : table->selectionModel()->selectedIndexes()) {
        // A row with several selected cells appears several times in the selection but must be
        // removed once.
        if (!rows.contains(index.row()))
            rows.append(index.row());
    }
    // From the bottom up, so that a removal does not shift the rows still to go: with rows 2 and 5
    // chosen, removing 2 first would turn 5 into 4.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    if (!rows.isEmpty())
        ++table_generation; // spectra under way were made for the old rows
    for (int r : rows) {
        QComboBox* device = device_combo(r);
        QString const d = device != nullptr ? device->currentText() : QString();
        if (ActuatorThread* thread = live_thread(d)) {
            QString const k = device_key(d);
            save_mark& entry = save_map[k];
            int const q = row_quantities.value(r, -1);
            if (q >= 0 && q < quantity_count && quantities[q].flag != nullptr) {
                (thread->control_data.*quantities[q].flag).store(false);
                entry.*quantities[q].mark = false;
            }
            if (!any_mark(entry))
                save_map.erase(k);
        }
        row_devices.remove(r);
        row_quantities.remove(r);
        // The record goes before the table row does, so no record is left pointing to check boxes
        // that leave with the row.
        if (size_t(r) < row_records.size())
            row_records.erase(row_records.begin() + r);
        table->removeRow(r);
        time_plot->delete_graph(r);
        freq_plot->delete_graph(r);
    }
}

void Monitor::update_ip_slot()
{
    QVector<QString> const addresses = dev_list_manager.get_all_dev_ip();
    QTableWidget* table = ui->tableWidget;
    for (int r = 0; r < table->rowCount(); ++r) {
        QComboBox* combo = device_combo(r);
        if (combo == nullptr) {
            combo = new_device_combo(addresses);
            // Adding the addresses made the first one current. The choice is cleared before
            // connecting, so the row starts without a device and no slot runs.
            combo->setCurrentIndex(-1);
            table->setCellWidget(r, device_column, combo);
            connect_device_combo(combo);
            continue;
        }
        // The row's own combo takes the new list: a new combo for every
        // row, each polished after its style sheet with its popup list, held
        // the window a third of a second at the end of a search with 136
        // rows. A device still registered stays chosen without a word to
        // the row; one that went leaves the row without a device, as the
        // choice of none would.
        combo->setEnabled(!is_recording());
        // The order counts too: the same addresses in another order are a different list and
        // refill the combo.
        bool same = combo->count() == addresses.size();
        for (int i = 0; same && i < addresses.size(); ++i)
            same = combo->itemText(i) == addresses.at(i);
        if (same)
            continue;
        // This and the search below must come before clear(), which empties the combo's text and
        // index.
        bool const had_device = combo->currentIndex() >= 0;
        int const found = addresses.indexOf(combo->currentText());
        {
            // Without this, clearing and refilling would report passing choices, and
            // set_name_slots would move the row to the first address in the list on the way.
            QSignalBlocker const quiet(combo);
            combo->clear();
            for (QString const& address : addresses)
                combo->addItem(address);
            combo->setCurrentIndex(found);
        }
        // The blocked signal told nobody that the device went, so the slot is called by hand. With
        // B chosen and the list now A, C, found is -1 and the row is released from B; a row that
        // had no device needs nothing.
        if (found < 0 && had_device)
            set_name_slots(r);
    }
}

// Acts on the colour column alone. The dialog opens on the cell's present colour and its result is
// written back to the cell; handing it to the graphs is cellChanged_slot's work.
void Monitor::show_product_sets(int row, int column)
{
    if (column != colour_column)
        return;
    QTableWidgetItem* item = ui->tableWidget->item(row, column);
    if (item == nullptr)
        return;
    colour_dialog->setCurrentColor(item->background().color());
    colour_dialog_seam(*colour_dialog);
    item->setBackground(QBrush(colour_dialog->currentColor()));
}

void Monitor::scatterstyle_onIndexChanged_slots(int row)
{
    // The plots are given the text the combo shows, not its index, so changing the wording of the
    // choices also changes what they receive.
    if (QComboBox* combo = point_combo(row)) {
        time_plot->set_graph_scatterStyle(row, combo->currentText());
        freq_plot->set_graph_scatterStyle(row, combo->currentText());
    }
}

void Monitor::linestyle_onIndexChanged_slots(int row)
{
    if (QComboBox* combo = line_combo(row)) {
        time_plot->set_graph_lineStyle(row, combo->currentText());
        freq_plot->set_graph_lineStyle(row, combo->currentText());
    }
}

// Makes a part of the waiting rows and starts the timer again while some are left, so the window
// can answer between slices. A recording asked for meanwhile starts once the queue is empty.
void Monitor::make_rows_slice()
{
    make_rows(rows_to_make_slice_ns);
    if (!rows_to_make.empty())
        rows_to_make_timer->start();
    else
        start_waiting_recording();
}

void Monitor::make_rows_now()
{
    // The timer may not have been made yet. It is stopped because the queue is about to be emptied
    // in one go.
    if (rows_to_make_timer != nullptr)
        rows_to_make_timer->stop();
    // A negative budget means no time limit.
    make_rows(-1);
    start_waiting_recording();
}

void Monitor::make_rows(qint64 budget_ns)
{
    QElapsedTimer took;
    took.start();
    while (!rows_to_make.empty()) {
        row_to_make_t const row = rows_to_make.front();
        // The entry was copied and is off the queue before the row is made, so a device that is
        // gone is dropped rather than tried again.
        rows_to_make.pop_front();
        // A device cleared away meanwhile gets no row.
        if (live_thread(row.ip) != nullptr)
            add_(row.ip, row.quantity);
        // Tested after a row, so even a budget of 0 makes progress. If rows took 5 ms and the
        // budget were 8 ms, a slice would make two: 5 is below 8, 10 is not.
        if (budget_ns >= 0 && took.nsecsElapsed() >= budget_ns)
            break;
    }
}
