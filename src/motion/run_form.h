/*
 * Puts the controls, input fields, plots and read-outs of the motion page behind one object, so
 * page code reaches a widget by member name, as the PDF export does with ui->widget_2. The members
 * carry no behaviour of their own; state such as a typed value or a ticked box lives in the
 * widgets. setupUi has to come before any use of the pointers, and retranslateUi after it. Several
 * input fields share their names with parameters of the wave generators, whose units and limits
 * are noted beside them.
 */
#pragma once

// The motion-control page's form, built by hand in the manner of a generated
// one: a plain holder of widget pointers owned by the page's widget tree.

#include "motion/control_column.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

// Copying an object of this class copies the pointers and not the widgets, and destroying one
// deletes no widget. A pointer must not be used after the widget tree that owns its target is
// gone.
class Ui_Run
{
public:
    QHBoxLayout* horizontalLayout_3;
    ControlColumn* control_scroll;
    QWidget* widget;
    QVBoxLayout* verticalLayout_2;
    QWidget* select_chart;
    QHBoxLayout* horizontalLayout;
    QCheckBox* position_show;
    QCheckBox* velocity_show;
    QCheckBox* current_show;
    QCheckBox* torque_show;
    QCheckBox* temp_show;
    QCheckBox* wave_pause;
    QWidget* servo_control;
    QHBoxLayout* horizontalLayout_2;
    QPushButton* enable;
    QPushButton* disable;
    QPushButton* calibrate;
    QPushButton* reset_chart;
    QPushButton* export_pdf;
    QWidget* pid_imm;
    QGridLayout* gridLayout_2;
    QLabel* label_29;
    QPushButton* get_pid_imm_btn;
    QPushButton* set_pid_imm_btn;
    QLabel* label_37;
    QLineEdit* p_kp_imm;
    QLabel* label_39;
    QLineEdit* v_kp_imm;
    QLabel* label_32;
    QLineEdit* v_ki_imm;
    QLabel* label_33;
    QLineEdit* pd_kp_imm;
    QLabel* label_30;
    QLineEdit* pd_kd_imm;
    QTabWidget* control_tab;
    QWidget* simple;
    QGridLayout* gridLayout_4;
    QWidget* gridWidget;
    QGridLayout* gridLayout_3;
    QLabel* label_position_mode;
    QLabel* label;
    QLabel* label_velocity_ff;
    QLabel* label_pcurrent_ff;
    QLineEdit* set_position;
    QLineEdit* set_pvelocity_ff;
    QLineEdit* set_pcurrent_ff;
    QPushButton* set_position_simple;
    QCheckBox* relative_position;
    QWidget* gridWidget_2;
    QGridLayout* gridLayout_5;
    QLabel* label_velocity_mode;
    QLabel* label_3;
    QLabel* label_vcurrent_ff;
    QLineEdit* set_velocity;
    QLineEdit* set_vcurrent_ff;
    QPushButton* set_velocity_simple;
    QWidget* gridWidget_3;
    QGridLayout* gridLayout_6;
    QLabel* label_current_torque_mode;
    QLabel* label_current;
    QLineEdit* set_current;
    QPushButton* set_current_simple;
    QWidget* gridWidget_pd;
    QGridLayout* gridLayout_7;
    QLabel* label_5;
    QLabel* label_6;
    QLabel* label_PD_velocity;
    QLabel* label_PD_torque_ff;
    QLineEdit* set_PD_position;
    QLineEdit* lineEdit_PD_velocity;
    QLineEdit* lineEdit_PD_torque_ff;
    QPushButton* set_PD_simple;
    QCheckBox* PD_relative_position;
    QPushButton* set_stop_simple;
    QCheckBox* checkBox_set_ff;
    QCheckBox* checkBox_torque;
    QWidget* advanced;
    QGridLayout* gridLayout;
    QHBoxLayout* horizontalLayout_4;
    QPushButton* set_PD_advanced;
    QPushButton* set_position_advanced;
    QPushButton* set_velocity_advanced;
    QPushButton* set_current_advanced;
    QPushButton* set_stop_advanced;
    QLabel* label_46;
    QComboBox* wave_type;
    QPushButton* gen_wave;
    QLabel* label_45;
    QLineEdit* start_time;
    QCheckBox* relative_time;
    QCheckBox* is_period;
    QLabel* label_31;
    QLineEdit* amplitude;
    QLabel* label_40;
    QLineEdit* start_frequency;
    QLabel* label_34;
    // The generators take a phase in radians, except sawtooth_generate, which counts it in
    // samples: 1.57 is a quarter period of a sine but under two samples of a ramp.
    QLineEdit* phase;
    QLabel* label_41;
    // The chirp adds only half of the even frequency step per sample, because multiplying the
    // growing frequency by the sample index doubles the sweep: from 10 to 20 its running value
    // ends at 15, yet the wave itself reaches 20.
    QLineEdit* end_frequency;
    QLabel* label_35;
    // The generators add the offset last, after any clipping, so amplitude 2 with offset 1 spans
    // -1 to 3.
    QLineEdit* vertical;
    QLabel* label_42;
    // Stepped sines add this after each segment and never pass the end frequency: 10 to 25 in
    // steps of 10 plays 10 and 20 only. A zero step, or one pointing away from the end, gives no
    // wave.
    QLineEdit* change_frequency;
    QLabel* label_36;
    QLineEdit* frequency;
    QLabel* label_43;
    // change_time_segment rounds this up to whole half periods: 0.6 s at 2 Hz becomes three of
    // 0.25 s, so 0.75 s.
    QLineEdit* change_time;
    QLabel* label_38;
    // At 10,000 samples per second, 600 s is the longest wave accepted; anything longer comes back
    // empty.
    QLineEdit* time_sum;
    QLabel* label_44;
    // A whole number of cycles, so segments shorten as frequency rises: 5 cycles last 0.5 s at 10
    // Hz and 0.25 s at 20 Hz.
    QLineEdit* change_cycle;
    QCheckBox* x_auto_rescale;
    QCustomPlot* gen_wave_qcp;
    // The PDF export grabs this whole panel and derives the page from its size: 1000 pixels at
    // ratio 1 give 84 mm. A widget moved out of it disappears from the export.
    QWidget* widget_2;
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontal_position;
    QWidget* formW_position;
    QFormLayout* formLayout_3;
    QLabel* label_position_new;
    QLineEdit* lineEdit_position_new;
    QLabel* label_position_target;
    QLineEdit* lineEdit_position_target;
    QLabel* label_position_average;
    QLineEdit* lineEdit_position_average;
    QLabel* label_position_max;
    QLineEdit* lineEdit_position_max;
    QLabel* label_position_min;
    QLineEdit* lineEdit_position_min;
    QCustomPlot* position_qcp;
    QHBoxLayout* horizontal_velocity;
    QWidget* formW_velocity;
    QFormLayout* formLayout_5;
    QLabel* label_velocity_new;
    QLineEdit* lineEdit_velocity_new;
    QLabel* label_velocity_target;
    QLineEdit* lineEdit_velocity_target;
    QLabel* label_velocity_average;
    QLineEdit* lineEdit_velocity_average;
    QLabel* label_velocity_max;
    QLineEdit* lineEdit_velocity_max;
    QLabel* label_velocity_min;
    QLineEdit* lineEdit_velocity_min;
    QCustomPlot* velocity_qcp;
    QHBoxLayout* horizontal_current;
    QWidget* formW_current;
    QFormLayout* formLayout_6;
    QLabel* label_19;
    QLineEdit* lineEdit_current_new;
    QLabel* label_20;
    QLineEdit* lineEdit_current_target;
    QLabel* label_21;
    QLineEdit* lineEdit_current_average;
    QLabel* label_22;
    QLineEdit* lineEdit_current_max;
    QLabel* label_23;
    QLineEdit* lineEdit_current_min;
    QCustomPlot* current_qcp;
    // Unlike position, velocity and current, this group has no target box, so code treating the
    // groups alike must allow for that.
    QHBoxLayout* horizontal_torque;
    QWidget* formW_torque;
    QFormLayout* formLayout_7;
    QLabel* label_24;
    QLineEdit* lineEdit_torque_new;
    QLabel* label_26;
    QLineEdit* lineEdit_torque_average;
    QLabel* label_27;
    QLineEdit* lineEdit_torque_max;
    QLabel* label_28;
    QLineEdit* lineEdit_torque_min;
    QCustomPlot* torque_qcp;
    QHBoxLayout* horizontal_temp;
    QWidget* formW_temp;
    QFormLayout* formLayout_8;
    QLabel* label_47;
    QLineEdit* lineEdit_mos_new;
    QLabel* label_48;
    QLineEdit* lineEdit_mos_max;
    QLabel* label_49;
    QLineEdit* lineEdit_mos_min;
    QLabel* label_50;
    QLineEdit* lineEdit_armature_new;
    QLabel* label_51;
    QLineEdit* lineEdit_armature_max;
    QLabel* label_4;
    QLineEdit* lineEdit_armature_min;
    QCustomPlot* temp_qcp;
    // Every box of the value column, the measured values and their statistics.
    QList<QLineEdit*> value_boxes;
    // The widest value a box must show whole: a multi-turn position.
    static constexpr char const* widest_value = "-12345.67";

    // The pointers have no initialisers, so none may be read before this has run.
    void setupUi(QWidget* Run);
    void retranslateUi(QWidget* Run);
};

namespace Ui {
// Adds nothing to its base; the namespace keeps the form apart from the page class, which is also
// called Run.
class Run : public Ui_Run
{
};
} // namespace Ui
