/*
 * Declares the form as a plain holder of public pointers, through which the code that runs the
 * wizard reaches each widget directly. setupUi fills the pointers, and retranslateUi can then be
 * repeated whenever the texts must change. The class has no destructor of its own: the widgets
 * belong to the window passed to setupUi, and the pointers dangle once that window is destroyed.
 */
#pragma once

// Forward declarations suffice for pointers; code that calls into a widget must include its Qt
// header itself.
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The self-check wizard's form: a fixed 800 x 500 window with a title, seven
// stacked pages and a navigation bar. Written in code like the series form.
class Ui_RobotCheck
{
public:
    // Must run before any member is used, since all of them start out null.
    void setupUi(QWidget* RobotCheck);
    // Expects the same window that was given to setupUi, as it also sets the window title.
    void retranslateUi(QWidget* RobotCheck);

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QStackedWidget* stackedWidget = nullptr;

    QWidget* page_type_check = nullptr;
    // The styled panel inside the page; the page's widgets are children of this panel, not of the
    // page.
    QWidget* gridWidget = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label_8 = nullptr;
    QLabel* label_2 = nullptr;
    QToolButton* toolButton_WQ1N2 = nullptr;
    QToolButton* toolButton_WQ2N5 = nullptr;

    QWidget* page_ip_results = nullptr;
    QWidget* gridWidget_1 = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QLabel* label_9 = nullptr;
    QLabel* label_4 = nullptr;
    QTextBrowser* textBrowser_lack_ip = nullptr;

    QWidget* page_edition_check = nullptr;
    QWidget* gridWidget_2 = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* label_5 = nullptr;
    QLineEdit* lineEdit_comm = nullptr;
    QLabel* label_6 = nullptr;
    QLineEdit* lineEdit_drv = nullptr;
    QPushButton* pushButton_edition_check = nullptr;

    QWidget* page_edition_results = nullptr;
    QWidget* gridWidget_3 = nullptr;
    QGridLayout* gridLayout_4 = nullptr;
    QLabel* label_10 = nullptr;
    QLabel* label_7 = nullptr;
    QTextBrowser* textBrowser_edition_results = nullptr;
    QPushButton* edition_check_return = nullptr;

    QWidget* page_config_check = nullptr;
    QWidget* gridWidget_4 = nullptr;
    QGridLayout* gridLayout_5 = nullptr;
    QLabel* label_11 = nullptr;
    QLabel* label_12 = nullptr;
    QTextBrowser* textBrowser_config_results = nullptr;

    QWidget* page_assembly_check = nullptr;
    QWidget* gridWidget_5 = nullptr;
    QGridLayout* gridLayout_6 = nullptr;
    QLabel* label_13 = nullptr;
    // setupUi assigns these six through a table of their addresses, so a new region needs an entry
    // there too.
    QToolButton* check_head = nullptr;
    QToolButton* check_lefthand = nullptr;
    QToolButton* check_righthand = nullptr;
    QToolButton* check_waist = nullptr;
    QToolButton* check_leftleg = nullptr;
    QToolButton* check_rightleg = nullptr;

    QWidget* page_assembly_results = nullptr;
    QWidget* gridWidget_6 = nullptr;
    QGridLayout* gridLayout_7 = nullptr;
    QLabel* label_14 = nullptr;
    QLabel* label_body = nullptr;
    QTextBrowser* textBrowser_assembly_results = nullptr;
    QPushButton* pushButton_disable = nullptr;
    QPushButton* pushButton_return_check = nullptr;
    QPushButton* pushButton_skip = nullptr;
    QPushButton* pushButton_retry = nullptr;
    QPushButton* pushButton_continue = nullptr;

    // Shared by all pages, because it lies outside stackedWidget.
    QWidget* pushbutton_widget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* push_return = nullptr;
    QPushButton* push_next = nullptr;
    QPushButton* push_quit = nullptr;
};
