/*
 * Builds the whole widget tree of the self-check form in code and fills in its texts. setupUi
 * calls the local helpers page by page: make_page wraps a styled panel and an empty grid in a
 * stack page, and the other helpers supply headings, buttons and spacers for that grid. The order
 * of the make_page calls fixes the page indices, and the results are kept in the members of
 * Ui_RobotCheck. Texts come last, from retranslateUi, which needs every labelled widget to exist.
 * Qt's parent-child tree owns the widgets, so nothing is deleted here.
 */
#include "series/robot_check_form.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// One scheme for every panel; `button` is the button class it styles.
QString panel_sheet(QString const& name, char const* button, bool pressable, bool browser, bool edit)
{
    // The object name limits the panel colour to the panel itself; a bare QWidget selector would
    // also match the labels, browsers and buttons inside it. The transparent QLabel background
    // lets the panel show through, since the form's own sheet gives every widget an opaque one.
    QString s = QStringLiteral("QWidget#%1{background:rgba(255,255,255,0.08);border-radius:4px;}"
                               "QLabel{background:rgba(255,255,255,0);color:rgb(255,255,255);font-size:13px;"
                               "font-family:\"微软雅黑\";}")
                    .arg(name);
    // arg() binds to this literal alone, before the append, so the finished text in s is not
    // scanned for place markers again.
    s += QStringLiteral("%1{background-color:rgba(255,255,255,0.1);color:rgb(255,255,255);font-family:\"微软雅黑\";"
                        "border-radius:2px;font-size:13px;}")
             .arg(QLatin1String(button));
    // One arg() call replaces both %1 markers. The pressed rule must follow the hover rule: a
    // pressed button is normally hovered too, and of two equally specific rules the later one
    // wins.
    if (pressable)
        s += QStringLiteral("%1:hover{background-color:rgba(255,255,255,0.3);}"
                            "%1:pressed{background-color:rgba(255,255,255,0.05);}")
                 .arg(QLatin1String(button));
    if (browser)
        s += QStringLiteral("QTextBrowser{background-color:rgba(255,255,255,0.1);color:rgb(255,255,255);"
                            "font-family:\"微软雅黑\";font-size:12px;border-radius:5px;}");
    // No background is named here, so an edit keeps the dark one from the form's sheet and stands
    // out against the lighter panel.
    if (edit)
        s += QStringLiteral("QLineEdit{color:rgb(255,255,255);border-radius:1px;selection-background-color:darkgray;}");
    return s;
}

// Nests page, panel and grid, and hands the last two back through `panel` and `grid`, which are
// written unconditionally and must not be null. The caller then only has to fill the grid. The
// flags go straight to panel_sheet and should match the kinds of widget the page will hold.
QWidget* make_page(QStackedWidget* stack, char const* page_name, char const* panel_name, char const* grid_name,
                   QWidget** panel, QGridLayout** grid, char const* button, bool pressable, bool browser, bool edit)
{
    // Created without a parent; the stack takes ownership in addWidget below.
    auto* page = new QWidget();
    page->setObjectName(QString::fromLatin1(page_name));
    *panel = new QWidget(page);
    (*panel)->setObjectName(QString::fromLatin1(panel_name));
    // The panel fills its page, whatever the window leaves it: a panel of
    // a fixed height ran past the page and cut the buttons at its bottom.
    auto* fill = new QVBoxLayout(page);
    // A layout starts with margins from the style, which would leave a dark frame of the page
    // around the panel.
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(*panel);
    (*panel)->setAttribute(Qt::WA_StyledBackground, true);
    (*panel)->setStyleSheet(panel_sheet(QString::fromLatin1(panel_name), button, pressable, browser, edit));
    *grid = new QGridLayout(*panel);
    (*grid)->setObjectName(QString::fromLatin1(grid_name));
    // Appends the page, so its index is the number of pages added before it. Inserting a call
    // between two others shifts every later index, including the one setupUi selects at its end.
    stack->addWidget(page);
    return page;
}

// `preferred` caps the heading at the height its text needs, so spare height goes to other rows.
// Without it the label keeps the default policy and may grow with its row.
QLabel* heading(QWidget* parent, char const* name, int px, bool preferred)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    if (preferred)
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // A sheet set on the widget itself beats those of its ancestors, so this size replaces the 13
    // pixels that panel_sheet gives to labels. With px = 20 the text becomes "font-size: 20px;".
    l->setStyleSheet(QStringLiteral("\tfont-size: %1px;").arg(px));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Makes a button with its caption below the picture. `icon` is the room reserved for the picture,
// not a scaling order, and the caption itself comes from retranslateUi. `vertical` decides whether
// the button merely may grow in height or also asks for spare height.
QToolButton* tool_button(QWidget* parent, char const* name, QSizePolicy::Policy vertical, QSize icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setSizePolicy(QSizePolicy::Minimum, vertical);
    b->setIconSize(icon);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return b;
}

// Room for a model picture in its button on the first page, see setupUi.
constexpr int model_picture_px = 300;

// Fits the picture into a square of model_picture_px while keeping its proportions: 600 x 400
// becomes 300 x 200, and a smaller 150 x 100 is enlarged to the same size. A path that cannot be
// loaded yields an empty icon, not an error.
QIcon model_icon(QString const& path)
{
    return QIcon(
        QPixmap(path).scaled(model_picture_px, model_picture_px, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Takes up spare width and so pushes its neighbours aside. Each place needs a new item, because
// the layout that receives a spacer owns and deletes it.
QSpacerItem* hspace()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}
// The vertical counterpart of hspace, used above and below a group of rows to centre it.
QSpacerItem* vspace()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}
} // namespace

// Meant to run once per form: a second call would build another set of widgets and overwrite the
// members that point to the first. RobotCheck must not be null; it becomes the direct or indirect
// parent of everything created here.
void Ui_RobotCheck::setupUi(QWidget* RobotCheck)
{
    // A name the caller has already given is kept.
    if (RobotCheck->objectName().isEmpty())
        RobotCheck->setObjectName(QStringLiteral("RobotCheck"));
    RobotCheck->resize(800, 500);
    // Equal minimum and maximum sizes stop the user and the layouts from resizing the window.
    RobotCheck->setMinimumSize(800, 500);
    RobotCheck->setMaximumSize(800, 500);
    // The QWidget selector also matches subclasses, so this reaches every descendant. Panels and
    // buttons get their lighter look only because their own sheets, set further down the tree,
    // override it.
    RobotCheck->setStyleSheet(QStringLiteral("QWidget\n{\nbackground: #131E2A;\ncolor: rgb(255,255,255);\n}"));

    verticalLayout = new QVBoxLayout(RobotCheck);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    label = new QLabel(RobotCheck);
    label->setObjectName(QStringLiteral("label"));
    // Keeps the title from taking height that the pages need.
    label->setMaximumHeight(30);
    label->setStyleSheet(QStringLiteral("\tfont-size: 25px;"));
    label->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(label);
    stackedWidget = new QStackedWidget(RobotCheck);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    stackedWidget->setStyleSheet(QString());

    // Page 0: model choice.
    page_type_check = make_page(stackedWidget, "page_type_check", "gridWidget", "gridLayout", &gridWidget, &gridLayout,
                                "QToolButton", true, false, false);
    label_8 = heading(gridWidget, "label_8", 20, true);
    // Spans all three columns, so the heading is centred over the whole panel and not over one
    // button.
    gridLayout->addWidget(label_8, 0, 0, 1, 3);
    label_2 = new QLabel(gridWidget);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setMaximumHeight(20);
    // The English prompt is wider than the first two columns (column 0 is
    // empty), so it may run on over the empty cell of the third.
    gridLayout->addWidget(label_2, 1, 0, 1, 3);
    // The icon room of 340 pixels is larger than the 300 that model_icon delivers at most, so a
    // picture is centred with some space around it.
    toolButton_WQ1N2 = tool_button(gridWidget, "toolButton_WQ1N2", QSizePolicy::Minimum, QSize(340, 340));
    toolButton_WQ1N2->setIcon(model_icon(QStringLiteral(":/img/WQ1-N2.png")));
    gridLayout->addWidget(toolButton_WQ1N2, 2, 1);
    toolButton_WQ2N5 = tool_button(gridWidget, "toolButton_WQ2N5", QSizePolicy::Minimum, QSize(340, 340));
    toolButton_WQ2N5->setIcon(model_icon(QStringLiteral(":/img/WQ2-N5.png")));
    gridLayout->addWidget(toolButton_WQ2N5, 2, 2);
    // Rows 0 and 1 carry the stretch, but the heading's Maximum policy and the 20-pixel limit of
    // label_2 restrict how far those labels grow.
    gridLayout->setRowStretch(0, 1);
    gridLayout->setRowStretch(1, 5);
    // Equal stretch divides the width evenly between the two models. Column 0 has none and no
    // widget of its own, so it takes next to no room.
    gridLayout->setColumnStretch(1, 1);
    gridLayout->setColumnStretch(2, 1);
    // The 340-pixel pictures with their captions are taller than what the
    // 400-pixel panel leaves under the two headings: tight margins keep the
    // headings, and the icons carry the pictures scaled down to the room left
    // (an icon is never drawn larger than its pixmap) so that the model name
    // under each picture stays readable.
    gridLayout->setContentsMargins(6, 4, 6, 4);
    gridLayout->setVerticalSpacing(2);

    // Page 1: presence results.
    page_ip_results = make_page(stackedWidget, "page_ip_results", "gridWidget_1", "gridLayout_3", &gridWidget_1,
                                &gridLayout_3, "QPushButton", false, true, false);
    label_9 = heading(gridWidget_1, "label_9", 20, true);
    gridLayout_3->addWidget(label_9, 0, 0, 1, 2);
    label_4 = new QLabel(gridWidget_1);
    label_4->setObjectName(QStringLiteral("label_4"));
    // The browser beside it makes the row tall; top alignment keeps the caption level with the
    // first line of results.
    label_4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    gridLayout_3->addWidget(label_4, 1, 0);
    textBrowser_lack_ip = new QTextBrowser(gridWidget_1);
    textBrowser_lack_ip->setObjectName(QStringLiteral("textBrowser_lack_ip"));
    gridLayout_3->addWidget(textBrowser_lack_ip, 1, 1);
    // Of 770 spare pixels these factors would give 70 to the caption and 700 to the browser. The
    // caption is not wrapped, so its column still keeps at least the width of its text.
    gridLayout_3->setColumnStretch(0, 1);
    gridLayout_3->setColumnStretch(1, 10);

    // Page 2: version input.
    page_edition_check = make_page(stackedWidget, "page_edition_check", "gridWidget_2", "gridLayout_2", &gridWidget_2,
                                   &gridLayout_2, "QPushButton", true, false, true);
    label_3 = heading(gridWidget_2, "label_3", 20, true);
    // Replaces the centring set by heading(), so the text stays at the top if its cell is taller.
    label_3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    gridLayout_2->addWidget(label_3, 0, 0, 1, 5);
    // This spacer and the one in row 4 share the spare height, which holds the two input rows
    // together in the middle.
    gridLayout_2->addItem(vspace(), 1, 2);
    gridLayout_2->addItem(hspace(), 2, 0);
    label_5 = new QLabel(gridWidget_2);
    label_5->setObjectName(QStringLiteral("label_5"));
    label_5->setMinimumSize(100, 25);
    label_5->setAlignment(Qt::AlignCenter);
    gridLayout_2->addWidget(label_5, 2, 1);
    lineEdit_comm = new QLineEdit(gridWidget_2);
    lineEdit_comm->setObjectName(QStringLiteral("lineEdit_comm"));
    lineEdit_comm->setMinimumHeight(25);
    gridLayout_2->addWidget(lineEdit_comm, 2, 2);
    // Covers columns 3 and 4, because column 4 exists only for the button in row 5. Together with
    // the spacer in column 0 it centres the captions and edits.
    gridLayout_2->addItem(hspace(), 2, 3, 1, 2);
    label_6 = new QLabel(gridWidget_2);
    label_6->setObjectName(QStringLiteral("label_6"));
    label_6->setMinimumSize(100, 25);
    label_6->setAlignment(Qt::AlignCenter);
    gridLayout_2->addWidget(label_6, 3, 1);
    lineEdit_drv = new QLineEdit(gridWidget_2);
    lineEdit_drv->setObjectName(QStringLiteral("lineEdit_drv"));
    lineEdit_drv->setMinimumHeight(25);
    gridLayout_2->addWidget(lineEdit_drv, 3, 2);
    gridLayout_2->addItem(vspace(), 4, 2);
    // The two spacers of this row fill columns 0 to 3 and push the button into the bottom right
    // corner.
    gridLayout_2->addItem(hspace(), 5, 0, 1, 3);
    gridLayout_2->addItem(hspace(), 5, 3);
    pushButton_edition_check = new QPushButton(gridWidget_2);
    pushButton_edition_check->setObjectName(QStringLiteral("pushButton_edition_check"));
    pushButton_edition_check->setMinimumSize(100, 25);
    gridLayout_2->addWidget(pushButton_edition_check, 5, 4);

    // Page 3: version results.
    page_edition_results = make_page(stackedWidget, "page_edition_results", "gridWidget_3", "gridLayout_4",
                                     &gridWidget_3, &gridLayout_4, "QPushButton", true, true, false);
    gridLayout_4->setContentsMargins(10, 10, 10, 10);
    label_10 = heading(gridWidget_3, "label_10", 20, true);
    gridLayout_4->addWidget(label_10, 0, 0, 1, 3);
    label_7 = new QLabel(gridWidget_3);
    label_7->setObjectName(QStringLiteral("label_7"));
    label_7->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    gridLayout_4->addWidget(label_7, 1, 0);
    textBrowser_edition_results = new QTextBrowser(gridWidget_3);
    textBrowser_edition_results->setObjectName(QStringLiteral("textBrowser_edition_results"));
    // Spans columns 1 and 2, so the return button can have column 2 to itself in the row below
    // without narrowing the results.
    gridLayout_4->addWidget(textBrowser_edition_results, 1, 1, 1, 2);
    gridLayout_4->addItem(hspace(), 2, 0);
    gridLayout_4->addItem(hspace(), 2, 1);
    edition_check_return = new QPushButton(gridWidget_3);
    edition_check_return->setObjectName(QStringLiteral("edition_check_return"));
    edition_check_return->setMinimumSize(80, 25);
    gridLayout_4->addWidget(edition_check_return, 2, 2);
    // Column 2 gets no stretch, so the spare width goes to the first two columns and the button
    // stays narrow.
    gridLayout_4->setColumnStretch(0, 1);
    gridLayout_4->setColumnStretch(1, 10);

    // Page 4: configuration results.
    page_config_check = make_page(stackedWidget, "page_config_check", "gridWidget_4", "gridLayout_5", &gridWidget_4,
                                  &gridLayout_5, "QPushButton", true, true, false);
    label_11 = heading(gridWidget_4, "label_11", 25, false);
    gridLayout_5->addWidget(label_11, 0, 0, 1, 2);
    label_12 = new QLabel(gridWidget_4);
    label_12->setObjectName(QStringLiteral("label_12"));
    label_12->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Wrapped, so that the long English caption leaves the results the
    // width, as on the other result pages.
    label_12->setWordWrap(true);
    gridLayout_5->addWidget(label_12, 1, 0);
    textBrowser_config_results = new QTextBrowser(gridWidget_4);
    textBrowser_config_results->setObjectName(QStringLiteral("textBrowser_config_results"));
    gridLayout_5->addWidget(textBrowser_config_results, 1, 1);
    // The caption gets about a fifth of the width: of 750 pixels, 150 against 600 for the results.
    // It can be this narrow because its text wraps.
    gridLayout_5->setColumnStretch(0, 1);
    gridLayout_5->setColumnStretch(1, 4);

    // Page 5: region choice.
    page_assembly_check = make_page(stackedWidget, "page_assembly_check", "gridWidget_5", "gridLayout_6", &gridWidget_5,
                                    &gridLayout_6, "QToolButton", true, true, false);
    label_13 = heading(gridWidget_5, "label_13", 25, false);
    gridLayout_6->addWidget(label_13, 0, 0, 1, 3);
    // Addresses of the members, so that the loop can store into them. This table and region_names
    // run in parallel and must keep the same order, which also decides the cell of each button.
    QToolButton** const regions[6] = {&check_head,  &check_lefthand, &check_righthand,
                                      &check_waist, &check_leftleg,  &check_rightleg};
    char const* const region_names[6] = {"check_head",  "check_lefthand", "check_righthand",
                                         "check_waist", "check_leftleg",  "check_rightleg"};
    // Fills two rows of three below the heading. For i = 4, check_leftleg, the cell is row 1 + 4 /
    // 3 = 2 and column 4 % 3 = 1. Only the room for an icon is set here, not an icon.
    for (int i = 0; i < 6; ++i) {
        *regions[i] = tool_button(gridWidget_5, region_names[i], QSizePolicy::MinimumExpanding, QSize(250, 140));
        gridLayout_6->addWidget(*regions[i], 1 + i / 3, i % 3);
    }
    // The two button rows have equal stretch, so they share the height evenly and leave a small
    // part to the heading.
    gridLayout_6->setRowStretch(0, 1);
    gridLayout_6->setRowStretch(1, 10);
    gridLayout_6->setRowStretch(2, 10);

    // Page 6: assembly-check progress and prompts.
    page_assembly_results = make_page(stackedWidget, "page_assembly_results", "gridWidget_6", "gridLayout_7",
                                      &gridWidget_6, &gridLayout_7, "QPushButton", true, true, false);
    label_14 = heading(gridWidget_6, "label_14", 25, false);
    // The six columns are one spacer and the five buttons of the bottom row; the widgets above
    // span them all.
    gridLayout_7->addWidget(label_14, 0, 0, 1, 6);
    label_body = new QLabel(gridWidget_6);
    label_body->setObjectName(QStringLiteral("label_body"));
    gridLayout_7->addWidget(label_body, 1, 0, 1, 6);
    textBrowser_assembly_results = new QTextBrowser(gridWidget_6);
    textBrowser_assembly_results->setObjectName(QStringLiteral("textBrowser_assembly_results"));
    gridLayout_7->addWidget(textBrowser_assembly_results, 2, 0, 1, 6);
    gridLayout_7->addItem(hspace(), 3, 0);
    // As with the regions, the entries here and in button_names must correspond by index. Their
    // order is the order on screen, from left to right.
    QPushButton** const buttons[5] = {&pushButton_disable, &pushButton_return_check, &pushButton_skip,
                                      &pushButton_retry, &pushButton_continue};
    char const* const button_names[5] = {"pushButton_disable", "pushButton_return_check", "pushButton_skip",
                                         "pushButton_retry", "pushButton_continue"};
    // Column 0 holds the spacer that pushes the buttons to the right, hence the offset of one:
    // pushButton_retry, i = 3, lands in column 4.
    for (int i = 0; i < 5; ++i) {
        *buttons[i] = new QPushButton(gridWidget_6);
        (*buttons[i])->setObjectName(QString::fromLatin1(button_names[i]));
        (*buttons[i])->setMinimumWidth(80);
        gridLayout_7->addWidget(*buttons[i], 3, 1 + i);
    }

    // The vertical layout stacks its items in the order they are added: the title is item 0, the
    // pages item 1 and the navigation bar item 2.
    verticalLayout->addWidget(stackedWidget);

    // Sits beside the stack and not in a page, so it stays visible whichever page is current.
    pushbutton_widget = new QWidget(RobotCheck);
    pushbutton_widget->setObjectName(QStringLiteral("pushbutton_widget"));
    pushbutton_widget->setMinimumWidth(80);
    // The panel sheets reach only their own children, so the bar needs its own copy of the button
    // look. A change to the button colours in panel_sheet has to be repeated here.
    pushbutton_widget->setStyleSheet(QStringLiteral(
        "QPushButton{background-color:rgba(255,255,255,0.1);color:rgb(255,255,255);font-family:\"微软雅黑\";"
        "border-radius:2px;font-size:13px;}"
        "QPushButton:hover{background-color:rgba(255,255,255,0.3);}"
        "QPushButton:pressed{background-color:rgba(255,255,255,0.05);}"));
    horizontalLayout = new QHBoxLayout(pushbutton_widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(hspace());
    push_return = new QPushButton(pushbutton_widget);
    push_return->setObjectName(QStringLiteral("push_return"));
    push_return->setMinimumSize(120, 25);
    horizontalLayout->addWidget(push_return);
    push_next = new QPushButton(pushbutton_widget);
    push_next->setObjectName(QStringLiteral("push_next"));
    push_next->setMinimumSize(120, 25);
    horizontalLayout->addWidget(push_next);
    push_quit = new QPushButton(pushbutton_widget);
    push_quit->setObjectName(QStringLiteral("push_quit"));
    push_quit->setMinimumSize(80, 25);
    horizontalLayout->addWidget(push_quit);
    verticalLayout->addWidget(pushbutton_widget);
    // Item 0 is the title, which cannot grow past its 30-pixel maximum whatever its stretch; the
    // height left over goes to the items below it.
    verticalLayout->setStretch(0, 1);

    // Has to follow the creation of all widgets, because it uses the member pointers without
    // checking them.
    retranslateUi(RobotCheck);
    // Leaves the region choice showing. A caller that wants to begin with the model choice must
    // select index 0 after setupUi.
    stackedWidget->setCurrentIndex(5);
    // Connects slots of RobotCheck named on_<object name>_<signal> to the children with those
    // object names. It must come after all children are named and parented, and renaming an object
    // silently drops such a connection.
    QMetaObject::connectSlotsByName(RobotCheck);
}

// Can be called again after a change of language, as it only replaces texts. The Chinese source
// text, together with the context "RobotCheck", is the lookup key: editing a string here detaches
// it from its translation, and with no match the source text itself is shown.
void Ui_RobotCheck::retranslateUi(QWidget* RobotCheck)
{
    RobotCheck->setWindowTitle(QCoreApplication::translate("RobotCheck", "整机自检"));
    label->setText(QCoreApplication::translate("RobotCheck", "整机自检"));
    label_8->setText(QCoreApplication::translate("RobotCheck", "机型选择"));
    label_2->setText(QCoreApplication::translate("RobotCheck", "请选择需要进行整机自检的机型:"));
    toolButton_WQ1N2->setText(QCoreApplication::translate("RobotCheck", "WQ1-N2"));
    toolButton_WQ2N5->setText(QCoreApplication::translate("RobotCheck", "WQ2-N5"));
    label_9->setText(QCoreApplication::translate("RobotCheck", "ip检查"));
    label_4->setText(QCoreApplication::translate("RobotCheck", "ip检查结果为:"));
    label_3->setText(QCoreApplication::translate("RobotCheck", "版本检查"));
    label_5->setText(QCoreApplication::translate("RobotCheck", "通讯版本:"));
    label_6->setText(QCoreApplication::translate("RobotCheck", "驱动版本:"));
    pushButton_edition_check->setText(QCoreApplication::translate("RobotCheck", "开始版本自检"));
    // Same context and source text as label_3, so one translation serves both headings.
    label_10->setText(QCoreApplication::translate("RobotCheck", "版本检查"));
    label_7->setText(QCoreApplication::translate("RobotCheck", "版本检查结果为:"));
    edition_check_return->setText(QCoreApplication::translate("RobotCheck", "返回"));
    label_11->setText(QCoreApplication::translate("RobotCheck", "执行器配置检查"));
    label_12->setText(QCoreApplication::translate("RobotCheck", "执行器配置检查结果为:"));
    label_13->setText(QCoreApplication::translate("RobotCheck", "执行器装配准确性检查"));
    check_head->setText(QCoreApplication::translate("RobotCheck", "头"));
    check_lefthand->setText(QCoreApplication::translate("RobotCheck", "左臂"));
    check_righthand->setText(QCoreApplication::translate("RobotCheck", "右臂"));
    check_waist->setText(QCoreApplication::translate("RobotCheck", "腰"));
    check_leftleg->setText(QCoreApplication::translate("RobotCheck", "左腿"));
    check_rightleg->setText(QCoreApplication::translate("RobotCheck", "右腿"));
    label_14->setText(QCoreApplication::translate("RobotCheck", "执行器装配准确性检查"));
    // A repeated call puts this text back over whatever label_body has shown in the meantime. The
    // browsers and line edits are not touched, so their contents survive.
    label_body->setText(QCoreApplication::translate("RobotCheck", "TextLabel"));
    pushButton_disable->setText(QCoreApplication::translate("RobotCheck", "失能"));
    pushButton_return_check->setText(QCoreApplication::translate("RobotCheck", "返回"));
    pushButton_skip->setText(QCoreApplication::translate("RobotCheck", "跳过"));
    pushButton_retry->setText(QCoreApplication::translate("RobotCheck", "重试"));
    pushButton_continue->setText(QCoreApplication::translate("RobotCheck", "继续"));
    push_return->setText(QCoreApplication::translate("RobotCheck", "上一步"));
    push_next->setText(QCoreApplication::translate("RobotCheck", "下一步"));
    push_quit->setText(QCoreApplication::translate("RobotCheck", "退出"));
}
