/*
 * Builds a form of tabbed address check boxes and three rows of controls below them, taking its
 * boxes from a constant table of robot layouts. setupUi() walks that table, creates a scroll area
 * with grouped boxes per entry and stores the main widgets in the form's members. It then calls
 * retranslateUi(), which finds the boxes again by object name and gives them their captions and
 * addresses. Both methods derive those names from the same table fields, so the naming pattern has
 * to change in both. The order of the table's entries matters, because setupUi() and layout_of()
 * go by index.
 */
#include "series/connect_form.h"

#include "series/wrapping_row_layout.h"
#include "widgets/caption_elider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace series_layout {
namespace {
// Group captions, the same in every layout.
char const* const head = QT_TRANSLATE_NOOP("Connect", "头");
// QT_TRANSLATE_NOOP leaves the string as it is and marks it for the translation tools. The lookup
// happens in retranslateUi(), which must use the same context, "Connect", for the marked entries
// to be found.
char const* const lefthand = QT_TRANSLATE_NOOP("Connect", "左臂");
char const* const righthand = QT_TRANSLATE_NOOP("Connect", "右臂");
char const* const waist = QT_TRANSLATE_NOOP("Connect", "腰");
char const* const leftleg = QT_TRANSLATE_NOOP("Connect", "左腿");
char const* const rightleg = QT_TRANSLATE_NOOP("Connect", "右腿");
char const* const lf_leg = QT_TRANSLATE_NOOP("Connect", "左前腿");
char const* const rf_leg = QT_TRANSLATE_NOOP("Connect", "右前腿");
char const* const lh_leg = QT_TRANSLATE_NOOP("Connect", "左后腿");
char const* const rh_leg = QT_TRANSLATE_NOOP("Connect", "右后腿");
} // namespace

// Builds the table on the first call and returns the same object afterwards, so references into it
// stay valid. An entry's position is its layout index: setupUi() pairs entry i with the i-th page
// and the i-th member pointers, so reordering or inserting entries means changing those arrays and
// layout_of() too.
QVector<layout_t> const& layouts()
{
    // Octet lists shorter than eight are filled up with zeros, and zero means no box: {93, 94, 95}
    // gives boxes 1 to 3 and nothing for 4 to 8. A leading zero keeps the later number in its
    // place, so waist_p2 with {0, 0, 90} has the single box checkBox_waist_p2_3. The last list
    // maps eight fixed slots to positions in the group list; in the dog layout slots 0 to 3 are -1
    // and slot 4 is group 0, lf_leg. Octets may repeat, as 94 does in head_centaur, so a box is
    // identified by its name and not by its address.
    static QVector<layout_t> const all{
        {"p1",
         "checkBox_body_p1",
         "network_body_p1",
         "gridLayout",
         800,
         {{"head_p1", head, {93, 94, 95}, false},
          {"lefthand_p1", lefthand, {10, 11, 12, 13, 14, 15, 16, 17}, false},
          {"righthand_p1", righthand, {30, 31, 32, 33, 34, 35, 36, 37}, true},
          {"waist_p1", waist, {90, 91, 92}, true},
          {"leftleg_p1", leftleg, {70, 71, 72, 73, 74, 75}, true},
          {"rightleg_p1", rightleg, {50, 51, 52, 53, 54, 55}, true}},
         {0, 1, 2, 3, 4, 5, -1, -1}},
        {"p2",
         "checkBox_body_p2",
         "network_body_p2",
         "gridLayout_4",
         800,
         {{"head_p2", head, {93, 95}, false},
          {"lefthand_p2", lefthand, {10, 11, 12, 13, 14, 15, 16}, false},
          {"righthand_p2", righthand, {30, 31, 32, 33, 34, 35, 36}, true},
          {"waist_p2", waist, {0, 0, 90}, true},
          {"leftleg_p2", leftleg, {70, 71, 72, 73, 74, 75}, true},
          {"rightleg_p2", rightleg, {50, 51, 52, 53, 54, 55}, true}},
         {0, 1, 2, 3, 4, 5, -1, -1}},
        {"dog",
         "checkBox_dog",
         "network_dog",
         "gridLayout_2",
         700,
         {{"lf_leg", lf_leg, {51, 52, 53}, false},
          {"rf_leg", rf_leg, {71, 72, 73}, false},
          {"lh_leg", lh_leg, {61, 62, 63}, false},
          {"rh_leg", rh_leg, {81, 82, 83}, false}},
         {-1, -1, -1, -1, 0, 1, 2, 3}},
        {"centaur",
         "checkBox_centaur",
         "network_centaur",
         "gridLayout_5",
         1000,
         {{"head_centaur", head, {94, 94, 93}, false},
          {"lefthand_centaur", lefthand, {14, 13, 12, 11, 10, 16, 15, 17}, true},
          {"righthand_centaur", righthand, {35, 34, 33, 32, 31, 30, 36, 37}, true},
          {"waist_centaur", waist, {92, 91, 90}, true},
          {"lf_leg_centaur", lf_leg, {75, 74, 73, 72, 71, 70}, true},
          {"rf_leg_centaur", rf_leg, {54, 53, 52, 51, 101, 50}, true},
          {"lh_leg_centaur", lh_leg, {75, 74, 73, 72, 71, 70}, true},
          {"rh_leg_centaur", rh_leg, {75, 74, 73, 72, 71, 70}, true}},
         {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    return all;
}

// Translates the two tab indexes into a position in layouts(). The sub-tab counts for the humanoid
// page alone: (0, 1) gives 1, while (1, 0) and (1, 1) both give 2. The result has to be tested for
// -1 before it is used as an index.
int layout_of(int layout_index, int people_index)
{
    switch (layout_index) {
    case 0:
        return people_index == 0 ? 0 : people_index == 1 ? 1 : -1;
    case 1:
        return 2;
    case 2:
        return 3;
    default:
        return -1;
    }
}
} // namespace series_layout

namespace {
QString const check_box_sheet = QStringLiteral("QCheckBox{font-size:13px;background:transparent;}"
                                               "QCheckBox::indicator:checked{image:url(:/img/Select.png);}"
                                               "QCheckBox::indicator:unchecked{image:url(:/img/Unchecked.png);}");

// %1 takes the object name of the row widget. The id selector keeps the translucent background on
// the row itself; a plain QWidget selector would match its child widgets as well and lay the tint
// over them again.
QString const row_sheet = QStringLiteral(
    "QWidget#%1{background:rgba(255,255,255,0.08);border-radius:4px;}"
    "QPushButton{background-color:rgba(255,255,255,0.1);color:rgb(255,255,255);border-radius:2px;font-size:13px;}"
    "QPushButton:hover{background-color:rgba(255,255,255,0.3);}"
    "QPushButton:pressed{background-color:rgba(255,255,255,0.05);}"
    "QLineEdit,QComboBox{color:rgb(255,255,255);background-color:rgba(255,255,255,0.1);border-radius:1px;}"
    "QLabel{background:transparent;}");

// Makes a button without a caption, owned by its parent; retranslateUi() sets the text later. The
// name is copied into a QString, so a pointer that lives just for the duration of the call is
// enough.
QPushButton* row_button(QWidget* parent, char const* name, int min_w, bool arrow)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(min_w, 25);
    if (arrow)
        b->setIcon(QIcon(QStringLiteral(":/img/icon-arrow.png")));
    return b;
}

// Hands the widgets of one upgrade row back to setupUi(), which copies the pointers into the comm_
// or drv_ members. It owns nothing: the row widget belongs to the page, and the controls belong to
// the row widget.
struct upgrade_row_t
{
    QWidget* widget;
    QHBoxLayout* layout;
    QLabel* label;
    QPushButton *factory, *test, *devel, *cloud, *custom;
    QLineEdit* edit;
    QComboBox* combo;
    QCheckBox* choose;
};

// The prefix keeps the object names of the two rows apart: "comm" makes the first button
// comm_factory_btn, "drv" makes it drv_factory_btn. Controls appear in the order they are added,
// so moving a block here moves it on the screen. Placing the finished row in the page's grid is
// left to the caller.
upgrade_row_t upgrade_row(QWidget* page, QString const& prefix, char const* widget_name, char const* layout_name,
                          char const* label_name, int combo_height)
{
    upgrade_row_t r{};
    r.widget = new QWidget(page);
    r.widget->setObjectName(QString::fromLatin1(widget_name));
    r.widget->setMinimumHeight(50);
    r.widget->setStyleSheet(row_sheet.arg(QString::fromLatin1(widget_name)));
    r.widget->setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new WrappingRowLayout(r.widget);
    r.layout = layout;
    r.layout->setObjectName(QString::fromLatin1(layout_name));
    // The gaps give way before the captions do on a narrow page.
    auto spacer = [&] { r.layout->addItem(new QSpacerItem(10, 20, QSizePolicy::Preferred, QSizePolicy::Minimum)); };
    r.label = new QLabel(r.widget);
    r.label->setObjectName(QString::fromLatin1(label_name));
    r.label->setMaximumSize(50, 50);
    r.layout->addWidget(r.label);
    spacer();
    // Returns a QByteArray by value. Where constData() is passed on, the temporary array lives
    // until the end of the full statement, long enough for row_button() to copy the name; keeping
    // that pointer in a variable would leave it dangling.
    auto name = [&](char const* tail) { return (prefix + QLatin1String(tail)).toLatin1(); };
    r.factory = row_button(r.widget, name("_factory_btn").constData(), 60, true);
    r.layout->addWidget(r.factory);
    spacer();
    r.test = row_button(r.widget, name("_test_btn").constData(), 60, true);
    r.layout->addWidget(r.test);
    spacer();
    r.devel = row_button(r.widget, name("_devel_btn").constData(), 60, true);
    r.layout->addWidget(r.devel);
    spacer();
    r.cloud = row_button(r.widget, name("_cloud_btn").constData(), 60, true);
    r.layout->addWidget(r.cloud);
    spacer();
    r.edit = new QLineEdit(r.widget);
    r.edit->setObjectName(QString::fromLatin1(name("_custom_edit")));
    r.edit->setMinimumSize(100, 20);
    r.edit->setMaximumSize(200, 20);
    r.layout->addWidget(r.edit);
    spacer();
    r.combo = new QComboBox(r.widget);
    r.combo->setObjectName(QString::fromLatin1(name("_combobox_edit")));
    r.combo->setFixedSize(100, combo_height);
    r.layout->addWidget(r.combo);
    spacer();
    r.custom = row_button(r.widget, name("_custom_btn").constData(), 80, true);
    r.layout->addWidget(r.custom);
    spacer();
    r.choose = new QCheckBox(r.widget);
    r.choose->setObjectName(QString::fromLatin1(name("_combobox_choose")));
    r.choose->setChecked(true);
    r.choose->setStyleSheet(check_box_sheet);
    r.layout->addWidget(r.choose);
    // This last gap is the expanding one: it takes up spare width on the right and leaves the
    // controls gathered at the left.
    r.layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Too narrow for the whole row: the version edit, list, custom button and
    // list switch go to a second line under the version buttons.
    layout->wrap_before(r.edit, r.factory);
    return r;
}
} // namespace

// Creates the widgets, stores them in the members and leaves the form open on the second humanoid
// sub-tab. Call it once per object: a second call would build another set of widgets and overwrite
// the pointers to the first.
void Ui_Connect::setupUi(QWidget* Connect)
{
    using namespace series_layout;
    page = Connect;
    if (Connect->objectName().isEmpty())
        Connect->setObjectName(QStringLiteral("Connect"));
    Connect->resize(1200, 753);
    Connect->setStyleSheet(QStringLiteral("QWidget{background:#131E2A;color:rgb(255,255,255);}") + check_box_sheet);

    gridLayout_3 = new QGridLayout(Connect);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    // The page follows the window down to the two-column grid; the rows below
    // the tabs break into two lines, and elide what still does not fit,
    // rather than forcing the main window wider.
    gridLayout_3->setSizeConstraint(QLayout::SetNoConstraint);

    tabWidget = new QTabWidget(Connect);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setStyleSheet(QStringLiteral(
        "QTabBar{qproperty-drawBase:0;}"
        "QTabWidget::tab-bar{alignment:center;}"
        "QTabBar::tab{min-width:80px;padding:4px 10px;background:rgba(255,255,255,0.08);color:rgb(255,255,255);}"
        "QTabBar::tab:selected{background:#8333FE;color:rgb(255,255,255);}"
        "QScrollBar:vertical{width:8px;background:transparent;}"
        "QScrollBar::handle:vertical{background:rgb(69,178,255);border-radius:4px;}"));
    // The pages are made without a parent; addTab() further down gives them one. Until then
    // nothing owns them.
    tab = new QWidget();
    tab->setObjectName(QStringLiteral("tab"));
    tabWidget_people = new QTabWidget(tab);
    tabWidget_people->setObjectName(QStringLiteral("tabWidget_people"));
    // The page has no layout of its own, so this geometry, like that of the scroll areas below, is
    // set by hand and does not follow a resize by itself.
    tabWidget_people->setGeometry(0, 10, 1191, 571);
    tab_p1 = new QWidget();
    tab_p1->setObjectName(QStringLiteral("tab_p1"));
    tab_p2 = new QWidget();
    tab_p2->setObjectName(QStringLiteral("tab_p2"));
    tab_dog = new QWidget();
    tab_dog->setObjectName(QStringLiteral("tab_dog"));
    tab_centaur = new QWidget();
    tab_centaur->setObjectName(QStringLiteral("tab_centaur"));

    // These arrays run parallel to layouts(): index 0 is p1, 1 is p2, 2 is dog and 3 is centaur.
    // Holding the addresses of the members lets one loop fill differently named pointers:
    // *grids[1] sets gridLayout_4, the same name the p2 entry carries for its grid. An entry in
    // the wrong place would compile and store a page's widgets under another layout's members.
    QWidget* const pages[4] = {tab_p1, tab_p2, tab_dog, tab_centaur};
    QScrollArea** const areas[4] = {&scrollArea_p1, &scrollArea_p2, &scrollArea_dog, &scrollArea_centaur};
    QWidget** const contents[4] = {&scrollAreaWidgetContents_p1, &scrollAreaWidgetContents_p2,
                                   &scrollAreaWidgetContents_dog, &scrollAreaWidgetContents_centaur};
    QWidget** const widgets[4] = {&widget_p1, &widget_p2, &widget_dog, &widget_centaur};
    QGridLayout** const grids[4] = {&gridLayout, &gridLayout_4, &gridLayout_2, &gridLayout_5};
    QCheckBox** const all_boxes[4] = {&checkBox_body_p1, &checkBox_body_p2, &checkBox_dog, &checkBox_centaur};

    for (int li = 0; li < 4; ++li) {
        layout_t const& lay = layouts().at(li);
        const QString suffix = QString::fromLatin1(lay.suffix);
        bool const people = li < 2;
        auto* area = new QScrollArea(pages[li]);
        area->setObjectName(QStringLiteral("scrollArea_") + suffix);
        area->setGeometry(0, 0, 1181, people ? 551 : 524);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The content keeps its own size instead of being fitted to the viewport, so the vertical
        // bar appears when the content is taller than the area: here 1000 against 551 or 524.
        area->setWidgetResizable(false);
        auto* content = new QWidget();
        content->setObjectName(QStringLiteral("scrollAreaWidgetContents_") + suffix);
        content->setGeometry(0, 0, 1181, 1000);
        // No minimum width: a narrow page takes fewer address columns
        // rather than hiding some past its edge.
        content->setMinimumHeight(lay.min_height);
        auto* holder = new QWidget(content);
        holder->setObjectName(QStringLiteral("widget_") + suffix);
        holder->setGeometry(0, 0, 1171, 1000);
        holder->setMinimumHeight(lay.min_height);
        auto* grid = new QGridLayout(holder);
        grid->setObjectName(QString::fromLatin1(lay.grid));
        grid->setContentsMargins(0, 0, 0, 0);

        // Row 0: the all-box panel.
        auto* all_panel = new QWidget(holder);
        all_panel->setObjectName(QString::fromLatin1(lay.all_panel));
        all_panel->setMinimumHeight(30);
        all_panel->setMaximumHeight(30);
        auto* all_grid = new QGridLayout(all_panel);
        all_grid->setContentsMargins(4, 0, 0, 0);
        auto* all_box = new QCheckBox(all_panel);
        all_box->setObjectName(QString::fromLatin1(lay.all_box));
        all_grid->addWidget(all_box, 0, 0);
        all_grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
        grid->addWidget(all_panel, 0, 0);

        int row = 1;
        for (group_t const& g : lay.groups) {
            // Group names have to be unique across the whole table, as with lf_leg and
            // lf_leg_centaur, because retranslateUi() searches the entire page and findChild()
            // returns a single match.
            const QString gname = QString::fromLatin1(g.name);
            auto* panel = new QWidget(holder);
            panel->setObjectName(QStringLiteral("network_") + gname);
            panel->setAttribute(Qt::WA_StyledBackground, true);
            panel->setStyleSheet(
                QStringLiteral("QWidget#network_%1{background:rgba(255,255,255,0.08);border-radius:5px;}"
                               "QCheckBox{color:rgb(255,255,255);}"
                               "QCheckBox:hover{color:rgb(0,200,255);}")
                    .arg(gname));
            auto* v = new QVBoxLayout(panel);
            auto* group_box = new QCheckBox(panel);
            group_box->setObjectName(QStringLiteral("checkBox_") + gname);
            v->addWidget(group_box);
            auto* box_grid = new QGridLayout();
            box_grid->setObjectName(QStringLiteral("gridLayout_") + gname);
            v->addLayout(box_grid);
            // n counts from 1 because it becomes part of the object name, while octets counts from
            // 0. retranslateUi() repeats this loop with the same test for zero, so the two have to
            // change together.
            for (int n = 1; n <= 8; ++n) {
                if (g.octets[n - 1] == 0)
                    continue;
                auto* box = new QCheckBox(panel);
                box->setObjectName(QStringLiteral("checkBox_%1_%2").arg(gname).arg(n));
                if (g.sized)
                    box->setMinimumSize(130, 25);
                // Four boxes go to a line: n = 6 gives row 5 / 4 = 1 and column 5 % 4 = 1. The
                // group waist_p2 has box 3 alone, which this formula would put in column 2, so it
                // goes to the first cell instead.
                if (gname == QLatin1String("waist_p2"))
                    box_grid->addWidget(box, 0, 0);
                else
                    box_grid->addWidget(box, (n - 1) / 4, (n - 1) % 4);
            }
            grid->addWidget(panel, row++, 0);
        }
        if (people)
            grid->setRowStretch(0, 10);
        // setWidget() takes ownership of the content, which had no parent until now; the holder
        // and its boxes hang below it and follow.
        area->setWidget(content);
        *areas[li] = area;
        *contents[li] = content;
        *widgets[li] = holder;
        *grids[li] = grid;
        *all_boxes[li] = all_box;
    }
    // The two sub-tabs go into the nested tab widget, which already lies on tab, while dog and
    // centaur are added beside tab. The resulting indexes, 0 to 2 outside and 0 to 1 inside, are
    // the pair that layout_of() expects.
    tabWidget_people->addTab(tab_p1, QString());
    tabWidget_people->addTab(tab_p2, QString());
    tabWidget->addTab(tab, QString());
    tabWidget->addTab(tab_dog, QString());
    tabWidget->addTab(tab_centaur, QString());
    gridLayout_3->addWidget(tabWidget, 0, 0, 1, 2);

    upgrade_row_t comm = upgrade_row(Connect, QStringLiteral("comm"), "horizontalWidget", "horizontalLayout", "label",
                                     23);
    horizontalWidget = comm.widget;
    horizontalLayout = comm.layout;
    label = comm.label;
    comm_factory_btn = comm.factory;
    comm_test_btn = comm.test;
    comm_devel_btn = comm.devel;
    comm_cloud_btn = comm.cloud;
    comm_custom_edit = comm.edit;
    comm_combobox_edit = comm.combo;
    comm_custom_btn = comm.custom;
    comm_combobox_choose = comm.choose;
    gridLayout_3->addWidget(horizontalWidget, 1, 0);

    upgrade_row_t drv = upgrade_row(Connect, QStringLiteral("drv"), "horizontalWidget_2", "horizontalLayout_2",
                                    "label_2", 20);
    horizontalWidget_2 = drv.widget;
    horizontalLayout_2 = drv.layout;
    label_2 = drv.label;
    drv_factory_btn = drv.factory;
    drv_test_btn = drv.test;
    drv_devel_btn = drv.devel;
    drv_cloud_btn = drv.cloud;
    drv_custom_edit = drv.edit;
    drv_combobox_edit = drv.combo;
    drv_custom_btn = drv.custom;
    drv_combobox_choose = drv.choose;
    gridLayout_3->addWidget(horizontalWidget_2, 2, 0);

    horizontalWidget_3 = new QWidget(Connect);
    horizontalWidget_3->setObjectName(QStringLiteral("horizontalWidget_3"));
    horizontalWidget_3->setMinimumHeight(50);
    horizontalWidget_3->setAttribute(Qt::WA_StyledBackground, true);
    // arg() is applied to row_sheet before the extra rules are appended, so it deals with the
    // row's placeholder alone. The id selectors are more specific than the QPushButton rules in
    // row_sheet, which is why this one button keeps its purple when hovered or pressed.
    horizontalWidget_3->setStyleSheet(
        row_sheet.arg(QStringLiteral("horizontalWidget_3"))
        + QStringLiteral("QPushButton#pushButton_check_version{background-color:rgba(131,51,254,1);}"
                         "QPushButton#pushButton_check_version:hover{background-color:rgba(131,51,254,0.7);}"
                         "QPushButton#pushButton_check_version:pressed{background-color:rgba(131,51,254,0.4);}"));
    auto* velocity_layout = new WrappingRowLayout(horizontalWidget_3);
    horizontalLayout_3 = velocity_layout;
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    label_3 = new QLabel(horizontalWidget_3);
    label_3->setObjectName(QStringLiteral("label_3"));
    horizontalLayout_3->addWidget(label_3);
    set_velocity_lineedit = new QLineEdit(horizontalWidget_3);
    set_velocity_lineedit->setObjectName(QStringLiteral("set_velocity_lineedit"));
    set_velocity_lineedit->setMinimumSize(50, 20);
    horizontalLayout_3->addWidget(set_velocity_lineedit);
    pushButton_start = row_button(horizontalWidget_3, "pushButton_start", 70, false);
    horizontalLayout_3->addWidget(pushButton_start);
    pushButton_enable = row_button(horizontalWidget_3, "pushButton_enable", 70, false);
    horizontalLayout_3->addWidget(pushButton_enable);
    pushButton_disable = row_button(horizontalWidget_3, "pushButton_disable", 70, false);
    horizontalLayout_3->addWidget(pushButton_disable);
    pushButton_check_version = row_button(horizontalWidget_3, "pushButton_check_version", 100, false);
    horizontalLayout_3->addWidget(pushButton_check_version);
    pushButton_robot_check = row_button(horizontalWidget_3, "pushButton_robot_check", 100, false);
    horizontalLayout_3->addWidget(pushButton_robot_check);
    export_actuator_info = row_button(horizontalWidget_3, "export_actuator_info", 150, false);
    horizontalLayout_3->addWidget(export_actuator_info);
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // On a narrow page the line breaks here: caption, velocity edit and the start, enable and
    // disable buttons stay above, the check and export buttons move below.
    velocity_layout->wrap_before(pushButton_check_version);
    gridLayout_3->addWidget(horizontalWidget_3, 3, 0);

    // What a narrow line still cannot fit is elided, the whole caption
    // offered as tooltip.
    auto* elider = new CaptionElider(Connect);
    // The captions are still empty at this point; retranslateUi() sets them just below. A button
    // added to one of the rows has to be listed here too if its caption is to be elided.
    for (QPushButton* b :
         {comm_factory_btn, comm_test_btn, comm_devel_btn, comm_cloud_btn, comm_custom_btn, drv_factory_btn,
          drv_test_btn, drv_devel_btn, drv_cloud_btn, drv_custom_btn, pushButton_start, pushButton_enable,
          pushButton_disable, pushButton_check_version, pushButton_robot_check, export_actuator_info})
        elider->watch(b);

    // Needs the finished widget tree: the tabs have to be added for indexOf() to find them, and
    // the boxes have to be reachable from Connect for findChild().
    retranslateUi(Connect);
    tabWidget->setCurrentIndex(0);
    tabWidget_people->setCurrentIndex(1);
}

// Sets the visible texts from the members and the layout table without creating any widgets, so
// setupUi() has to run first. Where no translation is found, translate() returns the Chinese
// source text.
void Ui_Connect::retranslateUi(QWidget* Connect)
{
    using namespace series_layout;
    Connect->setWindowTitle(QCoreApplication::translate("Connect", "串联 Series"));
    label->setText(QCoreApplication::translate("Connect", "通讯"));
    label_2->setText(QCoreApplication::translate("Connect", "驱动"));
    for (QPushButton* b : {comm_factory_btn, drv_factory_btn})
        b->setText(QCoreApplication::translate("Connect", "生产版"));
    for (QPushButton* b : {comm_test_btn, drv_test_btn})
        b->setText(QCoreApplication::translate("Connect", "测试版"));
    for (QPushButton* b : {comm_devel_btn, drv_devel_btn})
        b->setText(QCoreApplication::translate("Connect", "开发版"));
    for (QPushButton* b : {comm_cloud_btn, drv_cloud_btn})
        b->setText(QCoreApplication::translate("Connect", "云端"));
    for (QLineEdit* e : {comm_custom_edit, drv_custom_edit})
        e->setPlaceholderText(QCoreApplication::translate("Connect", "自定义版本号"));
    for (QPushButton* b : {comm_custom_btn, drv_custom_btn})
        b->setText(QCoreApplication::translate("Connect", "自定义升级"));
    for (QCheckBox* c : {comm_combobox_choose, drv_combobox_choose})
        c->setText(QCoreApplication::translate("Connect", "下拉框选择"));
    label_3->setText(QCoreApplication::translate("Connect", "速度(度/秒)"));
    set_velocity_lineedit->setText(QStringLiteral("0"));
    pushButton_start->setText(QCoreApplication::translate("Connect", "设置速度"));
    pushButton_enable->setText(QCoreApplication::translate("Connect", "使能"));
    pushButton_disable->setText(QCoreApplication::translate("Connect", "失能"));
    pushButton_check_version->setText(QCoreApplication::translate("Connect", "校验版本"));
    pushButton_robot_check->setText(QCoreApplication::translate("Connect", "整机自检"));
    export_actuator_info->setText(QCoreApplication::translate("Connect", "导出执行器信息"));
    for (QCheckBox* all : {checkBox_body_p1, checkBox_body_p2, checkBox_dog, checkBox_centaur})
        all->setText(QCoreApplication::translate("Connect", "全部"));
    // Rebuilds the object names used in setupUi() from the table. The search is recursive and so
    // reaches through tab pages, scroll areas and panels; a box that is not found is passed over
    // silently.
    for (layout_t const& lay : layouts()) {
        for (group_t const& g : lay.groups) {
            const QString gname = QString::fromLatin1(g.name);
            if (auto* box = Connect->findChild<QCheckBox*>(QStringLiteral("checkBox_") + gname))
                box->setText(QCoreApplication::translate("Connect", g.caption));
            for (int n = 1; n <= 8; ++n) {
                if (g.octets[n - 1] == 0)
                    continue;
                if (auto* box = Connect->findChild<QCheckBox*>(QStringLiteral("checkBox_%1_%2").arg(gname).arg(n)))
                    box->setText(QStringLiteral("192.168.137.%1").arg(g.octets[n - 1]));
            }
        }
    }
    tabWidget->setTabText(tabWidget->indexOf(tab), QCoreApplication::translate("Connect", "人型机器人"));
    tabWidget->setTabText(tabWidget->indexOf(tab_dog), QCoreApplication::translate("Connect", "机械狗"));
    tabWidget->setTabText(tabWidget->indexOf(tab_centaur), QCoreApplication::translate("Connect", "半人马(ip未确定)"));
    tabWidget_people->setTabText(tabWidget_people->indexOf(tab_p1),
                                 QCoreApplication::translate("Connect", "WQ1N1/WQ1N2"));
    tabWidget_people->setTabText(tabWidget_people->indexOf(tab_p2),
                                 QCoreApplication::translate("Connect", "WQ1N4/WQ2N1"));
}
