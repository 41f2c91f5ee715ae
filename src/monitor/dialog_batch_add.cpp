/*
 * Lets the user choose, per actuator address, which quantities to record, and turns the check
 * boxes into a list of save_mark records. A caller empties the table with clear(), calls add()
 * once per address, runs the dialog and then reads get_mark(). Until acceptance the boxes are the
 * only state that clicks change; collect() reads them when the button box is accepted, so a
 * cancelled run adds no marks. Double clicks on an address or a caption set a whole row or column.
 * Sizing happens in fit_to(), and the position is checked once the window frame is known.
 */
#include "monitor/dialog_batch_add.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidgetItem>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "monitor/monitor_shared.h"
#include "ui_dialog_batch_add.h"
#include "widgets/window_placement.h"

DialogBatchAdd::DialogBatchAdd(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_DialogBatchAdd)
{
    ui->setupUi(this);
    // The boxes' look once on the table, not a style sheet of its own on
    // each of the ten boxes of every actuator: a robot's 340 of them took
    // most of the batch add's time before its dialog showed.
    ui->tableWidget->setStyleSheet(ui->tableWidget->styleSheet() + QLatin1String(monitor_shared::box_style));
    QTableWidget* table = ui->tableWidget;
    table->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: rgb(20, 20, 20); }"));

    struct caption_t
    {
        char const* text;
        int* column;
    };
    // The columns are found by caption, so tr() must give the same language setupUi() just wrote
    // into the headers. A caption that matches no header leaves its member at the default from the
    // class.
    caption_t const captions[] = {
        {QT_TR_NOOP("ip"), &ip_column},
        {QT_TR_NOOP("位置"), &position_column},
        {QT_TR_NOOP("速度"), &velocity_column},
        {QT_TR_NOOP("电流"), &current_column},
        {QT_TR_NOOP("力矩"), &torque_column},
        {QT_TR_NOOP("mos温度"), &mos_temperature_column},
        {QT_TR_NOOP("绕组温度"), &armature_temperature_column},
        {QT_TR_NOOP("执行位置"), &foc_target_position_column},
        {QT_TR_NOOP("执行速度"), &foc_target_velocity_column},
        {QT_TR_NOOP("执行电流"), &foc_target_current_column},
        {QT_TR_NOOP("错误码"), &error_code_column},
    };
    for (int c = 0; c < table->columnCount(); ++c) {
        QTableWidgetItem* header = table->horizontalHeaderItem(c);
        if (header == nullptr)
            continue;
        for (caption_t const& caption : captions) {
            if (header->text() == tr(caption.text))
                *caption.column = c;
        }
    }

    QHeaderView* header = table->horizontalHeader();
    // Fixed sections keep the widths fit_to() works out; the user cannot drag them.
    header->setSectionResizeMode(QHeaderView::Fixed);
    // The form placed the table and buttons for one size; a layout lets the
    // dialog follow its columns.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ui->verticalWidget);
    layout->addWidget(ui->buttonBox);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        fit_to(screen->availableGeometry());

    // A press beside the box's own indicator passes through to the table and arrives as a cell
    // click, so the whole cell acts as the box.
    connect(table, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == ip_column)
            return;
        if (QCheckBox* b = box(row, column))
            b->setChecked(!b->isChecked());
    });
    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column != ip_column)
            return;
        QCheckBox* first = box(row, position_column);
        // The position box decides for the whole row: with position clear and velocity checked,
        // the first double click checks all ten and the next clears them.
        bool const check = first == nullptr || !first->isChecked();
        for (int c = 1; c <= 10; ++c) {
            if (QCheckBox* b = box(row, c))
                b->setChecked(check);
        }
    });
    connect(
        header, &QHeaderView::sectionDoubleClicked, header,
        [this](int column) {
            QTableWidget* t = ui->tableWidget;
            if (column == ip_column || t->rowCount() == 0)
                return;
            QCheckBox* first = box(0, column);
            // Row 0 decides for the column, and a missing box there counts as unchecked.
            bool const check = first == nullptr || !first->isChecked();
            for (int r = 0; r < t->rowCount(); ++r) {
                if (QCheckBox* b = box(r, column))
                    b->setChecked(check);
            }
        },
        Qt::DirectConnection);
    // After the form's own connection, which closes the dialog as accepted.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, [this] { collect(); });
}

DialogBatchAdd::~DialogBatchAdd()
{
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

QCheckBox* DialogBatchAdd::box(int row, int column) const
{
    return qobject_cast<QCheckBox*>(ui->tableWidget->cellWidget(row, column));
}

void DialogBatchAdd::clear()
{
    // collect() appends, so marks left from an earlier run would be returned again with the next
    // ones.
    marks.clear();
    ui->tableWidget->clearContents();
    ui->tableWidget->setRowCount(0);
}

void DialogBatchAdd::add(QString ip)
{
    QTableWidget* table = ui->tableWidget;
    int const row = table->rowCount();
    table->insertRow(row);
    auto* item = new QTableWidgetItem(ip);
    // The item stays enabled, since the table reports no double click on a disabled one and the
    // row toggle depends on it.
    item->setFlags(item->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsSelectable));
    table->setItem(row, ip_column, item);
    for (int c = 1; c <= 10; ++c) {
        auto* b = new QCheckBox();
        b->setChecked(false);
        // The table takes ownership of the box; removing the row in clear() deletes it.
        table->setCellWidget(row, c, b);
    }
}

QVector<save_mark> DialogBatchAdd::get_mark()
{
    return marks;
}

void DialogBatchAdd::retranslateUi()
{
    // Only texts change here, so the column indices found in the constructor stay valid.
    ui->retranslateUi(this);
}

void DialogBatchAdd::fit_to(QRect const& available, QMargins const& window_frame)
{
    QTableWidget* table = ui->tableWidget;
    // Style sheets reach fonts and metrics on polishing; measuring before it could use the wrong
    // font.
    ensurePolished();
    table->ensurePolished();
    QHeaderView* header = table->horizontalHeader();
    QFontMetrics const metrics(table->font());
    int const margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    // A sample box with the table's box style gives the column width even while there are no rows.
    QCheckBox box;
    box.setStyleSheet(QLatin1String(monitor_shared::box_style));
    for (int c = 0; c < table->columnCount(); ++c) {
        int const content = c == ip_column ? metrics.horizontalAdvance(QStringLiteral("255.255.255.255")) + margin
                                           : box.sizeHint().width();
        header->resizeSection(c, std::max(content, header->sectionSizeHint(c)));
    }
    int const frame = 2 * table->frameWidth();
    QSize const whole(table->verticalHeader()->sizeHint().width() + header->length() + frame
                          + table->verticalScrollBar()->sizeHint().width(),
                      header->sizeHint().height() + table->verticalHeader()->length() + frame
                          + table->horizontalScrollBar()->sizeHint().height());
    // Room for a few rows even while there are none.
    QSize const wanted = whole.expandedTo(QSize(0, header->sizeHint().height() * 5));
    // What the dialog needs around the table: layout margins, spacing and buttons. A negative
    // difference is clamped to 0 below.
    QSize const around = layout()->sizeHint() - table->sizeHint();
    // Before its first show a window knows no frame of its own: the caller
    // says what the window system will add.
    QSize const room = available.size().shrunkBy(window_frame);
    // With 1920 x 1040 available and a frame of 1 left, right and below and 31 above, the room is
    // 1918 x 1008; a wish for 900 x 1500 becomes 900 x 1008.
    resize((wanted + QSize(std::max(0, around.width()), std::max(0, around.height()))).boundedTo(room));
}

void DialogBatchAdd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    frame_pending = true;
    // Tries at once in case the frame is already known; the null event tells moveEvent() to skip
    // the base class.
    moveEvent(nullptr);
}

void DialogBatchAdd::moveEvent(QMoveEvent* event)
{
    if (event != nullptr)
        QDialog::moveEvent(event);
    // The frame arrives with the window manager's first move of the
    // dialog; later moves are the user's.
    if (!frame_pending || windowHandle() == nullptr || windowHandle()->frameMargins().isNull())
        return;
    // Cleared first, so a move made while correcting the position does not start another
    // correction.
    frame_pending = false;
    keep_on_screen(*this);
}

void DialogBatchAdd::collect()
{
    QTableWidget* table = ui->tableWidget;
    for (int r = 0; r < table->rowCount(); ++r) {
        auto checked = [&](int c) {
            QCheckBox* b = box(r, c);
            return b != nullptr && b->isChecked();
        };
        save_mark mark;
        QTableWidgetItem* item = table->item(r, 0);
        mark.ip = item != nullptr ? item->text() : QString();
        // By position: the order of the form's columns is the record's order.
        mark.position = checked(1);
        mark.velocity = checked(2);
        mark.current = checked(3);
        mark.torque = checked(4);
        mark.mos_temperature = checked(5);
        mark.armature_temperature = checked(6);
        mark.foc_target_position = checked(7);
        mark.foc_target_velocity = checked(8);
        mark.foc_target_current = checked(9);
        mark.error_code = checked(10);
        // Rows without a check are left out: three actuators with only the second's velocity
        // checked give one mark.
        if (mark.position || mark.velocity || mark.current || mark.torque || mark.mos_temperature
            || mark.armature_temperature || mark.foc_target_position || mark.foc_target_velocity
            || mark.foc_target_current || mark.error_code)
            marks.append(mark);
    }
}
