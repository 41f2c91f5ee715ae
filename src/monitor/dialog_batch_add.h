#pragma once

#include <QDialog>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QVector>

#include "monitor/save_mark.h"

class QCheckBox;
class Ui_DialogBatchAdd;

// Lists every registered actuator with one check box per quantity the
// monitor can record; OK collects the rows that have a box checked.
class DialogBatchAdd : public QDialog
{
    Q_OBJECT

public:
    explicit DialogBatchAdd(QWidget* parent = nullptr);
    ~DialogBatchAdd() override;

    void clear();
    void add(QString ip);
    QVector<save_mark> get_mark();
    void retranslateUi();

    // Each column as wide as its caption and the dialog as large as its
    // table, within `available` (the screen's area for windows) less the
    // window frame it will get: beyond it the table scrolls.
    void fit_to(QRect const& available, QMargins const& window_frame = QMargins());

    // Check box of a table cell (columns 1 to 10), null elsewhere.
    QCheckBox* box(int row, int column) const;

    Ui_DialogBatchAdd* ui;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void collect();

    // Shown, and the window system has not yet told its frame: once it
    // has, the dialog makes sure the frame is on the screen too.
    bool frame_pending = false;

    int ip_column = 0;
    int position_column = 1;
    int velocity_column = 2;
    int current_column = 3;
    int torque_column = 4;
    int mos_temperature_column = 5;
    int armature_temperature_column = 6;
    int foc_target_position_column = 7;
    int foc_target_velocity_column = 8;
    int foc_target_current_column = 9;
    int error_code_column = 10;
    QVector<save_mark> marks;
};
