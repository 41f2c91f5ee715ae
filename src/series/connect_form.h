#pragma once

#include <QString>
#include <QVector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QWidget;

// The robot layouts of the series page: which body-region groups sit in
// which of the eight group slots, and the last octet of every address box.
namespace series_layout {
struct group_t
{
    char const* name;    // "head_p1": boxes checkBox_<name>_<n>, panel network_<name>
    char const* caption; // untranslated group caption (context "Connect")
    int octets[8];       // n = 1..8; 0 means the form has no box with that n
    bool sized;          // address boxes at least 130 x 25
};

struct layout_t
{
    char const* suffix;      // "p1": scrollArea_p1, widget_p1, network_body_p1 ...
    char const* all_box;     // checkBox_body_p1
    char const* all_panel;   // network_body_p1
    char const* grid;        // the layout widget's grid
    int min_height;          // minimum height of the layout widget
    QVector<group_t> groups; // in row order
    int group_slots[8];      // group index (into groups) of slot k, -1 for none
};

// 0 humanoid p1, 1 humanoid p2, 2 dog, 3 centaur.
QVector<layout_t> const& layouts();
// The layout index of the page (0 humanoid, 1 dog, 2 centaur) plus the
// humanoid sub-tab give one of the four above, or -1.
int layout_of(int layout_index, int people_index);
} // namespace series_layout

// The series page's form, built in code from the layout tables: several
// hundred check boxes are clearer as data than as a hand-kept form.
class Ui_Connect
{
public:
    void setupUi(QWidget* Connect);
    void retranslateUi(QWidget* Connect);

    QGridLayout* gridLayout_3 = nullptr;
    QTabWidget* tabWidget = nullptr;
    QWidget* tab = nullptr;
    QTabWidget* tabWidget_people = nullptr;
    QWidget* tab_p1 = nullptr;
    QWidget* tab_p2 = nullptr;
    QWidget* tab_dog = nullptr;
    QWidget* tab_centaur = nullptr;
    QScrollArea* scrollArea_p1 = nullptr;
    QScrollArea* scrollArea_p2 = nullptr;
    QScrollArea* scrollArea_dog = nullptr;
    QScrollArea* scrollArea_centaur = nullptr;
    QWidget* scrollAreaWidgetContents_p1 = nullptr;
    QWidget* scrollAreaWidgetContents_p2 = nullptr;
    QWidget* scrollAreaWidgetContents_dog = nullptr;
    QWidget* scrollAreaWidgetContents_centaur = nullptr;
    QWidget* widget_p1 = nullptr;
    QWidget* widget_p2 = nullptr;
    QWidget* widget_dog = nullptr;
    QWidget* widget_centaur = nullptr;
    QGridLayout* gridLayout = nullptr;
    QGridLayout* gridLayout_4 = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QGridLayout* gridLayout_5 = nullptr;
    QCheckBox* checkBox_body_p1 = nullptr;
    QCheckBox* checkBox_body_p2 = nullptr;
    QCheckBox* checkBox_dog = nullptr;
    QCheckBox* checkBox_centaur = nullptr;

    QWidget* horizontalWidget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* label = nullptr;
    QPushButton* comm_factory_btn = nullptr;
    QPushButton* comm_test_btn = nullptr;
    QPushButton* comm_devel_btn = nullptr;
    QPushButton* comm_cloud_btn = nullptr;
    QLineEdit* comm_custom_edit = nullptr;
    QComboBox* comm_combobox_edit = nullptr;
    QPushButton* comm_custom_btn = nullptr;
    QCheckBox* comm_combobox_choose = nullptr;

    QWidget* horizontalWidget_2 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* label_2 = nullptr;
    QPushButton* drv_factory_btn = nullptr;
    QPushButton* drv_test_btn = nullptr;
    QPushButton* drv_devel_btn = nullptr;
    QPushButton* drv_cloud_btn = nullptr;
    QLineEdit* drv_custom_edit = nullptr;
    QComboBox* drv_combobox_edit = nullptr;
    QPushButton* drv_custom_btn = nullptr;
    QCheckBox* drv_combobox_choose = nullptr;

    QWidget* horizontalWidget_3 = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QLabel* label_3 = nullptr;
    QLineEdit* set_velocity_lineedit = nullptr;
    QPushButton* pushButton_start = nullptr;
    QPushButton* pushButton_enable = nullptr;
    QPushButton* pushButton_disable = nullptr;
    QPushButton* pushButton_check_version = nullptr;
    QPushButton* pushButton_robot_check = nullptr;
    QPushButton* export_actuator_info = nullptr;

private:
    QWidget* page = nullptr;
};
