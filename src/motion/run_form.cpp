/*
 * Builds the widget tree of a motor control page and fills in its translated captions. setupUi
 * runs once. It creates a scrolling column of controls on the left and rows of value boxes beside
 * charts on the right, storing each widget in a member so that other code can reach it. Helpers in
 * the anonymous namespace give widgets their object names and style sheets. The captions stay
 * empty until setupUi calls retranslateUi, which can run again after a language switch. Sizing of
 * the control column and the connection of slots by object name come last, because both need the
 * finished tree.
 */
#include "motion/run_form.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSpacerItem>
#include <QStyle>

namespace {

// Each numbered marker is replaced wherever it occurs, so one name and one colour serve the
// normal, hover and pressed rules; only the opacity differs, at 1, 0.7 and 0.4. For name enable
// and colour 0, 170, 0, the first rule becomes QPushButton#enable with rgba(0,170,0,1). The name
// is substituted first, so it must not contain a percent marker itself, or the later numbers would
// land in it.
QString button_style(QString const& name, int r, int g, int b)
{
    return QStringLiteral("QPushButton#%1{background-color:rgba(%2,%3,%4,1);border-radius:2px;color:white;}"
                          "QPushButton#%1:hover{background-color:rgba(%2,%3,%4,0.7);}"
                          "QPushButton#%1:pressed{background-color:rgba(%2,%3,%4,0.4);}")
        .arg(name)
        .arg(r)
        .arg(g)
        .arg(b);
}

// The selector matches by object name alone, so the translucent background applies to the panel
// and not to the labels and edits inside it. The caller must give the widget exactly this name.
// The returned rule is complete in itself, which lets callers append further rules for the panel's
// children.
QString panel_style(QString const& name)
{
    return QStringLiteral("#%1{background-color:rgba(255,255,255,0.08);border-radius:4px;}").arg(name);
}

// The colour goes to the underline only. For 0, 255, 255 the box gets white text over a cyan line.
// Disabling the box changes the text to grey and leaves the line in its colour, so the kind of
// value can still be recognised.
QString stats_edit_style(int r, int g, int b)
{
    // Greyed while the actuator's newest sample is old.
    return QStringLiteral("QLineEdit{background:transparent;color:white;font-size:13px;border:none;"
                          "border-bottom:1px solid rgb(%1,%2,%3);}"
                          "QLineEdit:disabled{color:rgb(120,120,120);}")
        .arg(r)
        .arg(g)
        .arg(b);
}

// Check boxes with the tool's indicator images; a disabled one in the
// control tabs draws nothing at all, so disabling a field hides it.
QString const check_style = QStringLiteral("QCheckBox{color:white;font-size:13px;}"
                                           "QCheckBox::indicator:checked{image:url(:/img/Select.png);}"
                                           "QCheckBox::indicator:unchecked{image:url(:/img/Unchecked.png);}");
// Append this after check_style, never before it. The indicator rules for checked and disabled are
// equally specific, so the later one wins, and in the other order a disabled box would still draw
// its image. The hidden box keeps its place in the layout, so its neighbours do not move.
QString const hidden_when_disabled = QStringLiteral("QCheckBox:disabled{color:rgba(0,0,0,0);}"
                                                    "QCheckBox::indicator:disabled{image:none;}");

// Hover and focus are equally specific, so their order decides: an edit that has the focus keeps
// the 2 pixel line while the mouse is over it. The rules name the class and no object, so a panel
// that carries this sheet styles all line edits below it.
QString const edit_style = QStringLiteral("QLineEdit{background:transparent;color:white;font-size:13px;border:none;"
                                          "border-bottom:1px solid rgba(255,255,255,0.4);}"
                                          "QLineEdit:hover{border-bottom:1px solid rgb(0,200,255);}"
                                          "QLineEdit:focus{border-bottom:2px solid rgb(0,200,255);}");

// Creates the label without text; retranslateUi supplies that. The default maximum, 16777215, is
// Qt's own limit for a widget's size and therefore means no restriction. The object is owned by
// parent, and the caller still has to place it in a layout.
QLabel* make_label(QWidget* parent, char const* name, int min_w = 0, int max_w = 16777215)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumSize(min_w, 20);
    l->setMaximumWidth(max_w);
    // Lets the user select and copy a caption with the mouse or keyboard, which a QLabel does not
    // allow by default.
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return l;
}

// Minimum and maximum height are both 20, so the height is fixed and only the width follows the
// layout. No style is set here: the edit takes its look from the sheet of the panel or tab page it
// is created in, so that ancestor must carry edit_style.
QLineEdit* make_edit(QWidget* parent, char const* name, int max_w = 16777215)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumHeight(20);
    e->setMaximumSize(max_w, 20);
    return e;
}

// The object name has to be set before the style sheet, because the sheet's selectors are built
// from it. With an empty name the rules would match nothing and the button would keep the
// inherited look. Renaming the button later would drop its colours for the same reason.
QPushButton* make_button(QWidget* parent, char const* name, int r, int g, int b)
{
    auto* p = new QPushButton(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setStyleSheet(button_style(p->objectName(), r, g, b));
    return p;
}

// The initial state is set while the form is still being built, before connectSlotsByName runs, so
// the toggled signal this may emit reaches no slot that is connected by name.
QCheckBox* make_check(QWidget* parent, char const* name, bool checked)
{
    auto* c = new QCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(checked);
    return c;
}

// The minimum size is the floor to which the layouts may squeeze the chart. It is kept small so
// that charts give way before the text beside them does. Axes and graphs are not set up here.
QCustomPlot* make_plot(QWidget* parent, char const* name, int min_w, int min_h)
{
    auto* p = new QCustomPlot(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setMinimumSize(min_w, min_h);
    return p;
}

// Puts a caption and its value box in one row of a form. Both pointers are passed by reference
// because they are members of Ui_Run that this call fills in. The row number is explicit, so each
// caller must number its rows from 0 without gaps: setupUi later walks all rows and expects a line
// edit in each. The style is set on each edit, not on the form, since rows in one form can have
// different accent colours.
void add_stats_row(QFormLayout* form, int row, QLabel*& label, char const* label_name, QLineEdit*& edit,
                   char const* edit_name, QWidget* parent, QString const& edit_css)
{
    label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(label_name));
    label->setStyleSheet(QStringLiteral("color:white;font-size:15px;"));
    form->setWidget(row, QFormLayout::LabelRole, label);
    edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(edit_name));
    edit->setStyleSheet(edit_css);
    form->setWidget(row, QFormLayout::FieldRole, edit);
}

// Passing w to the constructor installs the layout on it, so w must not have a layout yet. Widgets
// added to the form later become children of w.
QFormLayout* make_form(QWidget* w, char const* name)
{
    auto* f = new QFormLayout(w);
    f->setObjectName(QString::fromLatin1(name));
    f->setFormAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return f;
}

} // namespace

// Call this once on an empty widget, before anything uses the members. Widgets are created first,
// then captioned, then measured and finally connected; the later stages rely on the earlier ones.
// Everything hangs below Run through Qt's parent ownership, so destroying Run destroys it too and
// leaves the member pointers dangling.
void Ui_Run::setupUi(QWidget* Run)
{
    // A name given by the caller is kept. The page background below is selected by the name Run,
    // so it depends on this name, while the white text and the font apply under any name.
    if (Run->objectName().isEmpty())
        Run->setObjectName(QStringLiteral("Run"));
    Run->resize(1200, 908);
    // The background rule is limited to Run itself, but text colour and font are inherited by
    // everything below it. A widget that needs another text colour has to say so in its own sheet,
    // as the disabled value boxes do.
    Run->setStyleSheet(QStringLiteral("QWidget#Run{background-color:#131E2A;} QWidget{color:white;"
                                      "font-family:\"微软雅黑\";}"));
    horizontalLayout_3 = new QHBoxLayout(Run);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));

    // ---- left panel ----
    // It scrolls when a short screen cannot hold it, rather than squeezing
    // its rows below what their contents need.
    control_scroll = new ControlColumn(Run);
    control_scroll->setObjectName(QStringLiteral("control_scroll"));
    // The column's content is built as a plain child first and handed to the scroll area near the
    // end of setupUi. Its width may range from 280 to 600 pixels; the same 600 is the maximum
    // width of the panels stacked in it.
    widget = new QWidget(control_scroll);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMinimumWidth(280);
    widget->setMaximumWidth(600);
    verticalLayout_2 = new QVBoxLayout(widget);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));

    select_chart = new QWidget(widget);
    select_chart->setObjectName(QStringLiteral("select_chart"));
    select_chart->setMinimumSize(270, 30);
    select_chart->setMaximumSize(600, 60);
    // The sheet sits on the panel and reaches its check boxes from there. hidden_when_disabled is
    // left out, so a disabled box in this panel stays visible, unlike those in the tabs.
    select_chart->setStyleSheet(panel_style(QStringLiteral("select_chart")) + check_style);
    horizontalLayout = new QHBoxLayout(select_chart);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(10, 0, 10, 0);
    position_show = make_check(select_chart, "position_show", true);
    position_show->setTristate(false);
    velocity_show = make_check(select_chart, "velocity_show", true);
    current_show = make_check(select_chart, "current_show", true);
    torque_show = make_check(select_chart, "torque_show", true);
    temp_show = make_check(select_chart, "temp_show", true);
    wave_pause = make_check(select_chart, "wave_pause", false);
    // The order in this list is the order on screen from left to right. The equal stretch of 1
    // shares out the width evenly among the six boxes.
    for (QCheckBox* c : {position_show, velocity_show, current_show, torque_show, temp_show, wave_pause}) {
        c->setMinimumHeight(20);
        horizontalLayout->addWidget(c, 1);
    }

    servo_control = new QWidget(widget);
    servo_control->setObjectName(QStringLiteral("servo_control"));
    servo_control->setMinimumSize(270, 35);
    servo_control->setMaximumSize(600, 60);
    servo_control->setStyleSheet(panel_style(QStringLiteral("servo_control")));
    horizontalLayout_2 = new QHBoxLayout(servo_control);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(15);
    horizontalLayout_2->setContentsMargins(10, 0, 10, 0);
    enable = make_button(servo_control, "enable", 0, 170, 0);
    disable = make_button(servo_control, "disable", 191, 0, 0);
    calibrate = make_button(servo_control, "calibrate", 0, 85, 255);
    reset_chart = make_button(servo_control, "reset_chart", 170, 170, 0);
    export_pdf = make_button(servo_control, "export_pdf", 170, 170, 0);
    // Here too the list gives the screen order. Each button gets an equal share of the width
    // within the limits of 60 and 100 pixels, so on a wide panel the buttons stop growing at 100.
    for (QPushButton* b : {enable, disable, calibrate, reset_chart, export_pdf}) {
        b->setMinimumSize(60, 25);
        b->setMaximumWidth(100);
        horizontalLayout_2->addWidget(b, 1);
    }

    pid_imm = new QWidget(widget);
    pid_imm->setObjectName(QStringLiteral("pid_imm"));
    pid_imm->setMinimumSize(200, 140);
    pid_imm->setMaximumSize(600, 300);
    pid_imm->setStyleSheet(panel_style(QStringLiteral("pid_imm")) + edit_style);
    gridLayout_2 = new QGridLayout(pid_imm);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    label_29 = make_label(pid_imm, "label_29");
    // Built by hand because make_button would give it a solid colour. Its own sheet makes it
    // transparent with a thin outline, which sets it apart from the filled button that writes the
    // gains.
    get_pid_imm_btn = new QPushButton(pid_imm);
    get_pid_imm_btn->setObjectName(QStringLiteral("get_pid_imm_btn"));
    get_pid_imm_btn->setIcon(QIcon(QStringLiteral(":/img/icon-get.png")));
    get_pid_imm_btn->setStyleSheet(QStringLiteral(
        "QPushButton{background:transparent;color:white;border:1px solid rgba(255,255,255,0.4);border-radius:2px;}"
        "QPushButton:hover{background-color:rgba(255,255,255,0.2);}"));
    set_pid_imm_btn = make_button(pid_imm, "set_pid_imm_btn", 131, 51, 254);
    set_pid_imm_btn->setIcon(QIcon(QStringLiteral(":/img/icon-set.png")));
    gridLayout_2->addWidget(label_29, 0, 1);
    gridLayout_2->addWidget(get_pid_imm_btn, 0, 2);
    gridLayout_2->addWidget(set_pid_imm_btn, 0, 3);
    // One row of the gain table. The members hold addresses of the form's pointers, so the loop
    // below can create a widget and store it in the right member. The struct and the table live
    // only for this call.
    struct GainRow
    {
        QLabel** label;
        char const* label_name;
        QLineEdit** edit;
        char const* edit_name;
    };
    // The order of the entries is the order of the rows on screen. Each name string must equal the
    // member's name, because slots are matched by object name.
    GainRow const gains[] = {
        {&label_37, "label_37", &p_kp_imm, "p_kp_imm"},   {&label_39, "label_39", &v_kp_imm, "v_kp_imm"},
        {&label_32, "label_32", &v_ki_imm, "v_ki_imm"},   {&label_33, "label_33", &pd_kp_imm, "pd_kp_imm"},
        {&label_30, "label_30", &pd_kd_imm, "pd_kd_imm"},
    };
    // The bound must equal the number of entries in gains. Grid row 0 holds the heading and the
    // two buttons, hence i + 1: for i = 2, label_32 goes to row 3, column 1, and v_ki_imm to row
    // 3, columns 2 and 3, so that each edit is as wide as both buttons together.
    for (int i = 0; i < 5; ++i) {
        *gains[i].label = make_label(pid_imm, gains[i].label_name);
        *gains[i].edit = make_edit(pid_imm, gains[i].edit_name);
        gridLayout_2->addWidget(*gains[i].label, i + 1, 1);
        gridLayout_2->addWidget(*gains[i].edit, i + 1, 2, 1, 2);
    }
    // The spacers give the otherwise empty columns 0 and 4 some content, so that they act as side
    // margins around the gain table. They sit in row 2, but a column's width applies to all rows.
    gridLayout_2->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 0);
    gridLayout_2->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 4);
    // Six rows: the heading and five gains. Equal stretch keeps them evenly spaced as the panel
    // grows; a further gain needs this bound raised as well.
    for (int r = 0; r < 6; ++r)
        gridLayout_2->setRowStretch(r, 1);
    // The weights add up to 17. The three middle columns take 15 parts and each margin takes one,
    // as far as the minimum widths of the contents allow.
    int const gain_columns[] = {1, 5, 5, 5, 1};
    for (int c = 0; c < 5; ++c)
        gridLayout_2->setColumnStretch(c, gain_columns[c]);

    control_tab = new QTabWidget(widget);
    control_tab->setObjectName(QStringLiteral("control_tab"));
    control_tab->setMinimumHeight(300);
    control_tab->setMaximumSize(600, 600);
    control_tab->setStyleSheet(
        QStringLiteral("QTabWidget::tab-bar{alignment:center;} QTabWidget::pane{border:none;}"
                       "QTabBar::tab{min-width:80px;min-height:20px;background-color:rgba(255,255,255,0.25);"
                       "border:1px solid #C4C4C3;color:white;font-size:13px;padding:2px 8px;}"
                       "QTabBar::tab:selected{background-color:#8333FE;}"));

    // ---- simple tab ----
    simple = new QWidget();
    simple->setObjectName(QStringLiteral("simple"));
    // One sheet on the page serves everything inside: the check boxes, the edits and the four
    // group panels, whose rules are selected by name. The names here must match those passed to
    // group below, or a panel loses its background.
    simple->setStyleSheet(panel_style(QStringLiteral("simple")) + check_style + hidden_when_disabled + edit_style
                          + panel_style(QStringLiteral("gridWidget")) + panel_style(QStringLiteral("gridWidget_2"))
                          + panel_style(QStringLiteral("gridWidget_3")) + panel_style(QStringLiteral("gridWidget_pd")));
    gridLayout_4 = new QGridLayout(simple);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    gridLayout_4->setContentsMargins(9, 9, 9, 9);

    // Creates one group panel with its own grid and stores both in the members passed by
    // reference. It does not place the panel; that happens once all four groups exist. Names must
    // be unique within the form, since styles and slots depend on them.
    auto group = [&](QWidget*& w, char const* name, QGridLayout*& grid, char const* grid_name) {
        w = new QWidget(simple);
        w->setObjectName(QString::fromLatin1(name));
        grid = new QGridLayout(w);
        grid->setObjectName(QString::fromLatin1(grid_name));
    };
    group(gridWidget, "gridWidget", gridLayout_3, "gridLayout_3");
    // Only column 0 has a stretch factor here, so spare width goes first to the target position,
    // while the two feedforward columns stay near the size their contents ask for.
    gridLayout_3->setRowStretch(0, 1);
    gridLayout_3->setColumnStretch(0, 10);
    label_position_mode = make_label(gridWidget, "label_position_mode");
    label = make_label(gridWidget, "label", 110);
    label_velocity_ff = make_label(gridWidget, "label_velocity_ff");
    label_pcurrent_ff = make_label(gridWidget, "label_pcurrent_ff");
    set_position = make_edit(gridWidget, "set_position");
    set_pvelocity_ff = make_edit(gridWidget, "set_pvelocity_ff");
    set_pcurrent_ff = make_edit(gridWidget, "set_pcurrent_ff");
    set_position_simple = make_button(gridWidget, "set_position_simple", 0, 170, 0);
    relative_position = make_check(gridWidget, "relative_position", false);
    // The four groups share one pattern: the mode heading in row 0, captions in row 1, the
    // matching edits directly below them in row 2, and the send button in row 3. An input and its
    // caption must stay in the same column. In this group the relative check box sits beside the
    // button.
    gridLayout_3->addWidget(label_position_mode, 0, 0);
    gridLayout_3->addWidget(label, 1, 0);
    gridLayout_3->addWidget(label_velocity_ff, 1, 1);
    gridLayout_3->addWidget(label_pcurrent_ff, 1, 2);
    gridLayout_3->addWidget(set_position, 2, 0);
    gridLayout_3->addWidget(set_pvelocity_ff, 2, 1);
    gridLayout_3->addWidget(set_pcurrent_ff, 2, 2);
    gridLayout_3->addWidget(set_position_simple, 3, 0);
    gridLayout_3->addWidget(relative_position, 3, 1);

    // Same pattern as the position group with one feedforward column fewer: a velocity target and
    // a current feedforward. There is no relative option.
    group(gridWidget_2, "gridWidget_2", gridLayout_5, "gridLayout_5");
    label_velocity_mode = make_label(gridWidget_2, "label_velocity_mode");
    label_3 = make_label(gridWidget_2, "label_3", 100);
    label_vcurrent_ff = make_label(gridWidget_2, "label_vcurrent_ff");
    set_velocity = make_edit(gridWidget_2, "set_velocity");
    set_vcurrent_ff = make_edit(gridWidget_2, "set_vcurrent_ff");
    set_velocity_simple = make_button(gridWidget_2, "set_velocity_simple", 170, 85, 127);
    gridLayout_5->addWidget(label_velocity_mode, 0, 0);
    gridLayout_5->addWidget(label_3, 1, 0);
    gridLayout_5->addWidget(label_vcurrent_ff, 1, 1);
    gridLayout_5->addWidget(set_velocity, 2, 0);
    gridLayout_5->addWidget(set_vcurrent_ff, 2, 1);
    gridLayout_5->addWidget(set_velocity_simple, 3, 0);

    // The smallest group: a single target and its button, all in column 0.
    group(gridWidget_3, "gridWidget_3", gridLayout_6, "gridLayout_6");
    label_current_torque_mode = make_label(gridWidget_3, "label_current_torque_mode");
    label_current = make_label(gridWidget_3, "label_current", 100);
    set_current = make_edit(gridWidget_3, "set_current");
    set_current_simple = make_button(gridWidget_3, "set_current_simple", 0, 85, 127);
    gridLayout_6->addWidget(label_current_torque_mode, 0, 0);
    gridLayout_6->addWidget(label_current, 1, 0);
    gridLayout_6->addWidget(set_current, 2, 0);
    gridLayout_6->addWidget(set_current_simple, 3, 0);

    // Repeats the position group's arrangement, including the relative check box, but the third
    // input is a torque feedforward in Nm where the position group has a current in A.
    group(gridWidget_pd, "gridWidget_pd", gridLayout_7, "gridLayout_7");
    label_5 = make_label(gridWidget_pd, "label_5");
    label_6 = make_label(gridWidget_pd, "label_6", 110);
    label_PD_velocity = make_label(gridWidget_pd, "label_PD_velocity");
    label_PD_torque_ff = make_label(gridWidget_pd, "label_PD_torque_ff");
    set_PD_position = make_edit(gridWidget_pd, "set_PD_position");
    lineEdit_PD_velocity = make_edit(gridWidget_pd, "lineEdit_PD_velocity");
    lineEdit_PD_torque_ff = make_edit(gridWidget_pd, "lineEdit_PD_torque_ff");
    set_PD_simple = make_button(gridWidget_pd, "set_PD_simple", 30, 150, 150);
    PD_relative_position = make_check(gridWidget_pd, "PD_relative_position", false);
    gridLayout_7->addWidget(label_5, 0, 0);
    gridLayout_7->addWidget(label_6, 1, 0);
    gridLayout_7->addWidget(label_PD_velocity, 1, 1);
    gridLayout_7->addWidget(label_PD_torque_ff, 1, 2);
    gridLayout_7->addWidget(set_PD_position, 2, 0);
    gridLayout_7->addWidget(lineEdit_PD_velocity, 2, 1);
    gridLayout_7->addWidget(lineEdit_PD_torque_ff, 2, 2);
    gridLayout_7->addWidget(set_PD_simple, 3, 0);
    gridLayout_7->addWidget(PD_relative_position, 3, 1);

    // The fixed width lines up the send buttons of the four groups, whatever the length of their
    // captions. The stop button below gets the same size.
    for (QPushButton* b : {set_position_simple, set_velocity_simple, set_current_simple, set_PD_simple}) {
        b->setFixedWidth(80);
        b->setMinimumHeight(25);
    }

    set_stop_simple = make_button(simple, "set_stop_simple", 170, 170, 0);
    set_stop_simple->setFixedWidth(80);
    set_stop_simple->setMinimumHeight(25);
    checkBox_set_ff = make_check(simple, "checkBox_set_ff", true);
    checkBox_set_ff->setCheckable(true);
    checkBox_torque = make_check(simple, "checkBox_torque", false);
    // The groups span all three columns so that the bottom row can use one column each for the
    // stop button and the two option boxes. A fifth group would have to shift the spacer in row 4
    // and the controls in row 5.
    gridLayout_4->addWidget(gridWidget, 0, 0, 1, 3);
    gridLayout_4->addWidget(gridWidget_2, 1, 0, 1, 3);
    gridLayout_4->addWidget(gridWidget_3, 2, 0, 1, 3);
    gridLayout_4->addWidget(gridWidget_pd, 3, 0, 1, 3);
    gridLayout_4->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0);
    gridLayout_4->addWidget(set_stop_simple, 5, 0);
    gridLayout_4->addWidget(checkBox_set_ff, 5, 1);
    gridLayout_4->addWidget(checkBox_torque, 5, 2);
    gridLayout_4->setRowStretch(0, 1);
    // The title is empty for now; retranslateUi sets it and finds the tab through the page
    // pointer. The page has to be added before that call.
    control_tab->addTab(simple, QString());

    // ---- advanced tab ----
    advanced = new QWidget();
    advanced->setObjectName(QStringLiteral("advanced"));
    // The combo box's drop-down list is an item view of its own, so it needs its own rule for a
    // dark background behind the white text that it inherits.
    advanced->setStyleSheet(panel_style(QStringLiteral("advanced")) + check_style + hidden_when_disabled + edit_style
                            + QStringLiteral("QComboBox{background-color:rgba(255,255,255,0.15);color:white;"
                                             "border:1px solid rgba(255,255,255,0.4);border-radius:2px;"
                                             "padding:1px 6px;}"
                                             "QComboBox QAbstractItemView{background-color:#131E2A;color:white;"
                                             "selection-background-color:#8333FE;}"));
    gridLayout = new QGridLayout(advanced);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // This layout has no parent until addLayout places it in the grid below. A layout cannot own
    // widgets, so the buttons are created as children of the page.
    horizontalLayout_4 = new QHBoxLayout();
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    set_PD_advanced = make_button(advanced, "set_PD_advanced", 30, 150, 150);
    set_PD_advanced->setFixedWidth(80);
    set_position_advanced = make_button(advanced, "set_position_advanced", 0, 170, 0);
    set_velocity_advanced = make_button(advanced, "set_velocity_advanced", 170, 85, 127);
    set_current_advanced = make_button(advanced, "set_current_advanced", 0, 85, 127);
    set_stop_advanced = make_button(advanced, "set_stop_advanced", 170, 170, 0);
    // The order runs from left to right. The PD button was fixed at 80 pixels above; the others
    // have no fixed width and share what remains.
    for (QPushButton* b :
         {set_PD_advanced, set_position_advanced, set_velocity_advanced, set_current_advanced, set_stop_advanced}) {
        b->setMinimumHeight(25);
        horizontalLayout_4->addWidget(b);
    }
    gridLayout->addLayout(horizontalLayout_4, 0, 0, 1, 4);

    // No fixed minimum: a caption keeps the width its text needs in either
    // language, and the edits beside it give way.
    auto adv_label = [&](char const* name) { return make_label(advanced, name, 0, 200); };
    // Edits are capped at 200 pixels like the captions, but have no minimum width of their own, so
    // they shrink first when the page is narrow.
    auto adv_edit = [&](char const* name) { return make_edit(advanced, name, 200); };
    label_46 = adv_label("label_46");
    wave_type = new QComboBox(advanced);
    wave_type->setObjectName(QStringLiteral("wave_type"));
    // Adds eight empty entries, which retranslateUi names by index 0 to 7. The entries have to
    // exist before that, and the two places must agree on the number. Because a language switch
    // only renames them, the user's selection survives it.
    for (int i = 0; i < 8; ++i)
        wave_type->addItem(QString());
    gen_wave = make_button(advanced, "gen_wave", 85, 0, 0);
    gen_wave->setMaximumWidth(200);
    gen_wave->setMinimumHeight(25);
    gridLayout->addWidget(label_46, 1, 0);
    gridLayout->addWidget(wave_type, 1, 1, 1, 2);
    gridLayout->addWidget(gen_wave, 1, 3);

    label_45 = adv_label("label_45");
    start_time = adv_edit("start_time");
    relative_time = make_check(advanced, "relative_time", true);
    is_period = make_check(advanced, "is_period", true);
    gridLayout->addWidget(label_45, 3, 0);
    gridLayout->addWidget(start_time, 3, 1);
    gridLayout->addWidget(relative_time, 3, 2);
    gridLayout->addWidget(is_period, 3, 3);

    // One grid row of wave parameters: a left and a right pair of caption and edit. As in GainRow,
    // the members are addresses of the form's pointers, to be filled by the loop.
    struct AdvRow
    {
        QLabel** l0;
        char const* n0;
        QLineEdit** e0;
        char const* m0;
        QLabel** l1;
        char const* n1;
        QLineEdit** e1;
        char const* m1;
    };
    // The left pairs describe the basic wave, and the right pairs are the inputs for a changing
    // frequency. A pair's position in the table fixes its place on screen.
    AdvRow const rows[] = {
        {&label_31, "label_31", &amplitude, "amplitude", &label_40, "label_40", &start_frequency, "start_frequency"},
        {&label_34, "label_34", &phase, "phase", &label_41, "label_41", &end_frequency, "end_frequency"},
        {&label_35, "label_35", &vertical, "vertical", &label_42, "label_42", &change_frequency, "change_frequency"},
        {&label_36, "label_36", &frequency, "frequency", &label_43, "label_43", &change_time, "change_time"},
        {&label_38, "label_38", &time_sum, "time_sum", &label_44, "label_44", &change_cycle, "change_cycle"},
    };
    for (int i = 0; i < 5; ++i) {
        *rows[i].l0 = adv_label(rows[i].n0);
        *rows[i].e0 = adv_edit(rows[i].m0);
        *rows[i].l1 = adv_label(rows[i].n1);
        *rows[i].e1 = adv_edit(rows[i].m1);
        // Rows 0 to 3 are taken by the buttons, wave choice and start time, so the table starts at
        // row 4. Its last entry, i = 4, lands in row 8, with time_sum in column 1 and change_cycle
        // in column 3. The check box and the chart follow in rows 9 and 10; a sixth entry would
        // collide with row 9 unless both were moved down.
        gridLayout->addWidget(*rows[i].l0, 4 + i, 0);
        gridLayout->addWidget(*rows[i].e0, 4 + i, 1);
        gridLayout->addWidget(*rows[i].l1, 4 + i, 2);
        gridLayout->addWidget(*rows[i].e1, 4 + i, 3);
    }
    x_auto_rescale = make_check(advanced, "x_auto_rescale", true);
    gridLayout->addWidget(x_auto_rescale, 9, 0, 1, 2);
    gen_wave_qcp = make_plot(advanced, "gen_wave_qcp", 100, 50);
    gridLayout->addWidget(gen_wave_qcp, 10, 0, 1, 4);
    for (int c = 0; c < 4; ++c)
        gridLayout->setColumnStretch(c, 1);
    // Only the button row and the chart have stretch, 1 and 8. Of the spare height the chart gets
    // eight ninths, while the input rows keep their natural height.
    gridLayout->setRowStretch(0, 1);
    gridLayout->setRowStretch(10, 8);
    control_tab->addTab(advanced, QString());

    // The stretch values 5, 10, 30 and 110 share out the height, but the panels also have maximum
    // heights of 60, 60, 300 and 600. Once they reach these, the spacer takes the rest and keeps
    // the panels at the top of a tall window. The spacer is the fifth item, hence index 4 in
    // setStretch.
    verticalLayout_2->addWidget(select_chart, 5);
    verticalLayout_2->addWidget(servo_control, 10);
    verticalLayout_2->addWidget(pid_imm, 30);
    verticalLayout_2->addWidget(control_tab, 110);
    verticalLayout_2->addItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_2->setStretch(4, 1);

    // ---- right panel: statistics and data charts ----
    widget_2 = new QWidget(Run);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    // The panel carries the page colour itself, so that an export of the
    // panel alone keeps the dark background its white texts are made for.
    widget_2->setStyleSheet(QStringLiteral("QWidget#widget_2{background-color:#131E2A;}"));
    verticalLayout = new QVBoxLayout(widget_2);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(5);
    verticalLayout->setContentsMargins(5, 5, 5, 5);

    // One accent colour for each kind of value: cyan for measured, green for targets, and separate
    // colours for the two temperature sources. The strings are built once and shared by all rows
    // of their kind.
    QString const measured = stats_edit_style(0, 255, 255);
    QString const target = stats_edit_style(100, 255, 100);
    QString const mos = stats_edit_style(255, 200, 50);
    QString const coil = stats_edit_style(255, 50, 200);

    // Creates one band of the right panel: a form for the values on the left and its chart on the
    // right, with width shared 1 to 4. It must run before add_stats_row is called for that
    // quantity, because the form layout is created here. Bands are stacked in the order of the
    // calls: position, velocity, current, torque, temperature.
    auto row = [&](QHBoxLayout*& h, char const* h_name, QWidget*& form_w, char const* form_name, QFormLayout*& form,
                   char const* layout_name, QCustomPlot*& plot, char const* plot_name) {
        h = new QHBoxLayout();
        h->setObjectName(QString::fromLatin1(h_name));
        form_w = new QWidget(widget_2);
        form_w->setObjectName(QString::fromLatin1(form_name));
        form_w->setStyleSheet(panel_style(form_w->objectName()));
        form = make_form(form_w, layout_name);
        plot = make_plot(widget_2, plot_name, 20, 50);
        h->addWidget(form_w, 1);
        h->addWidget(plot, 4);
        verticalLayout->addLayout(h);
    };
    row(horizontal_position, "horizontal_position", formW_position, "formW_position", formLayout_3, "formLayout_3",
        position_qcp, "position_qcp");
    formLayout_3->setContentsMargins(9, 9, 9, 9);
    // Position, velocity and current use the same five rows: actual, target, average, maximum,
    // minimum. Only the target row has the green line; the others are measured or derived from
    // measurements.
    add_stats_row(formLayout_3, 0, label_position_new, "label_position_new", lineEdit_position_new,
                  "lineEdit_position_new", formW_position, measured);
    add_stats_row(formLayout_3, 1, label_position_target, "label_position_target", lineEdit_position_target,
                  "lineEdit_position_target", formW_position, target);
    add_stats_row(formLayout_3, 2, label_position_average, "label_position_average", lineEdit_position_average,
                  "lineEdit_position_average", formW_position, measured);
    add_stats_row(formLayout_3, 3, label_position_max, "label_position_max", lineEdit_position_max,
                  "lineEdit_position_max", formW_position, measured);
    add_stats_row(formLayout_3, 4, label_position_min, "label_position_min", lineEdit_position_min,
                  "lineEdit_position_min", formW_position, measured);

    row(horizontal_velocity, "horizontal_velocity", formW_velocity, "formW_velocity", formLayout_5, "formLayout_5",
        velocity_qcp, "velocity_qcp");
    add_stats_row(formLayout_5, 0, label_velocity_new, "label_velocity_new", lineEdit_velocity_new,
                  "lineEdit_velocity_new", formW_velocity, measured);
    add_stats_row(formLayout_5, 1, label_velocity_target, "label_velocity_target", lineEdit_velocity_target,
                  "lineEdit_velocity_target", formW_velocity, target);
    add_stats_row(formLayout_5, 2, label_velocity_average, "label_velocity_average", lineEdit_velocity_average,
                  "lineEdit_velocity_average", formW_velocity, measured);
    add_stats_row(formLayout_5, 3, label_velocity_max, "label_velocity_max", lineEdit_velocity_max,
                  "lineEdit_velocity_max", formW_velocity, measured);
    add_stats_row(formLayout_5, 4, label_velocity_min, "label_velocity_min", lineEdit_velocity_min,
                  "lineEdit_velocity_min", formW_velocity, measured);

    // The third row differs in meaning from its counterparts: retranslateUi captions label_21 as
    // an effective value, although the box beside it is named lineEdit_current_average. In the
    // other bands the average boxes are captioned as averages.
    row(horizontal_current, "horizontal_current", formW_current, "formW_current", formLayout_6, "formLayout_6",
        current_qcp, "current_qcp");
    add_stats_row(formLayout_6, 0, label_19, "label_19", lineEdit_current_new, "lineEdit_current_new", formW_current,
                  measured);
    add_stats_row(formLayout_6, 1, label_20, "label_20", lineEdit_current_target, "lineEdit_current_target",
                  formW_current, target);
    add_stats_row(formLayout_6, 2, label_21, "label_21", lineEdit_current_average, "lineEdit_current_average",
                  formW_current, measured);
    add_stats_row(formLayout_6, 3, label_22, "label_22", lineEdit_current_max, "lineEdit_current_max", formW_current,
                  measured);
    add_stats_row(formLayout_6, 4, label_23, "label_23", lineEdit_current_min, "lineEdit_current_min", formW_current,
                  measured);

    row(horizontal_torque, "horizontal_torque", formW_torque, "formW_torque", formLayout_7, "formLayout_7", torque_qcp,
        "torque_qcp");
    formW_torque->setMinimumSize(0, 0);
    // Torque has no target row, so the average moves up to row 1 and the form ends at row 3. Code
    // that walks the forms has to use rowCount and cannot assume five rows.
    add_stats_row(formLayout_7, 0, label_24, "label_24", lineEdit_torque_new, "lineEdit_torque_new", formW_torque,
                  measured);
    add_stats_row(formLayout_7, 1, label_26, "label_26", lineEdit_torque_average, "lineEdit_torque_average",
                  formW_torque, measured);
    add_stats_row(formLayout_7, 2, label_27, "label_27", lineEdit_torque_max, "lineEdit_torque_max", formW_torque,
                  measured);
    add_stats_row(formLayout_7, 3, label_28, "label_28", lineEdit_torque_min, "lineEdit_torque_min", formW_torque,
                  measured);

    row(horizontal_temp, "horizontal_temp", formW_temp, "formW_temp", formLayout_8, "formLayout_8", temp_qcp,
        "temp_qcp");
    // Two temperatures share this form and one chart: rows 0 to 2 for mos and rows 3 to 5 for the
    // winding, each with actual, maximum and minimum. The underline colour tells the two halves
    // apart.
    add_stats_row(formLayout_8, 0, label_47, "label_47", lineEdit_mos_new, "lineEdit_mos_new", formW_temp, mos);
    add_stats_row(formLayout_8, 1, label_48, "label_48", lineEdit_mos_max, "lineEdit_mos_max", formW_temp, mos);
    add_stats_row(formLayout_8, 2, label_49, "label_49", lineEdit_mos_min, "lineEdit_mos_min", formW_temp, mos);
    add_stats_row(formLayout_8, 3, label_50, "label_50", lineEdit_armature_new, "lineEdit_armature_new", formW_temp,
                  coil);
    add_stats_row(formLayout_8, 4, label_51, "label_51", lineEdit_armature_max, "lineEdit_armature_max", formW_temp,
                  coil);
    add_stats_row(formLayout_8, 5, label_4, "label_4", lineEdit_armature_min, "lineEdit_armature_min", formW_temp,
                  coil);

    // Each value box is as wide as the widest value it shows: a narrow
    // value column would otherwise scroll the text and drop its leading
    // digits (105.01 shown as "5.01"). The charts give up the width.
    for (QFormLayout* form : {formLayout_3, formLayout_5, formLayout_6, formLayout_7, formLayout_8}) {
        // The cast result is used without a check, so each row of these five forms must have a
        // line edit in its field position. A different kind of widget there would give a null
        // pointer.
        for (int i = 0; i < form->rowCount(); ++i) {
            auto* box = qobject_cast<QLineEdit*>(form->itemAt(i, QFormLayout::FieldRole)->widget());
            // Style sheets are normally applied when a widget is first shown. Without this call
            // the font metrics below could still describe the default font and give a wrong width.
            box->ensurePolished(); // the style sheet's font
            int const frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
            // The line edit's own margin of 2 pixels each side, and a little air.
            box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QLatin1String(widest_value)) + 2 * frame + 8);
            // Collects the boxes in form order, so that they can be handled as one group. This
            // pass adds 25 of them: five each for position, velocity and current, four for torque
            // and six for temperature.
            value_boxes.append(box);
        }
    }

    // The right panel gets twice the stretch of the control column, so extra window width goes
    // mostly to the charts.
    horizontalLayout_3->addWidget(control_scroll, 1);
    horizontalLayout_3->addWidget(widget_2, 2);

    // The wave's values are set once: a language switch re-translates the
    // captions and leaves what the user typed.
    start_time->setText(QStringLiteral("5"));
    // Phase and offset start at zero, which leaves the wave unshifted. The remaining parameter
    // edits, such as amplitude and frequency, start empty.
    phase->setText(QStringLiteral("0"));
    vertical->setText(QStringLiteral("0"));

    // All widgets, tabs and combo entries must exist by now, because the call uses them without
    // checking. It also has to precede the steps below, whose measurements depend on the caption
    // texts.
    retranslateUi(Run);
    // Only now that the captions are set: the scroll area asks the column
    // for its size hints, and a combo box keeps the first width it gives.
    control_scroll->set_column(widget);
    control_scroll->keep_captions(servo_control);
    // The braced list needs a single element type. control_tab is a QTabWidget pointer while the
    // others are QWidget pointers, so without the cast the loop would not compile. Inside the
    // loop, row hides the lambda of the same name.
    for (QWidget* row : {select_chart, servo_control, pid_imm, static_cast<QWidget*>(control_tab)})
        control_scroll->keep_whole(row);
    control_scroll->elide_captions();
    // Opens the form on the simple tab, which was added first. Doing this before the slots are
    // connected means that no slot connected by name sees it as a change of tab by the user.
    control_tab->setCurrentIndex(0);
    // Connects slots of Run named on_, object name, underscore, signal to the child with that
    // object name. It searches the children present at this moment, so it must come after the tab
    // pages have joined the tree. Renaming an object in this form without renaming its slot
    // silently breaks the connection, which Qt reports only as a run-time warning.
    QMetaObject::connectSlotsByName(Run);
}

// Sets texts only and leaves values, check states and selections alone, so it can be repeated at
// run time after a new translator is installed. It needs the widgets made by setupUi. The Chinese
// texts are the lookup keys in the context Run: with no matching translation the key itself is
// shown, and editing a key here detaches it from its existing translations. Equal keys share one
// translation, so the buttons for setting a position read the same in both tabs.
void Ui_Run::retranslateUi(QWidget* Run)
{
    Run->setWindowTitle(QCoreApplication::translate("Run", "运动 Run"));
    position_show->setText(QCoreApplication::translate("Run", "位置"));
    velocity_show->setText(QCoreApplication::translate("Run", "速度"));
    current_show->setText(QCoreApplication::translate("Run", "电流"));
    torque_show->setText(QCoreApplication::translate("Run", "力矩"));
    temp_show->setText(QCoreApplication::translate("Run", "温度"));
    wave_pause->setText(QCoreApplication::translate("Run", "波形暂停"));
    enable->setText(QCoreApplication::translate("Run", "使能电机"));
    disable->setText(QCoreApplication::translate("Run", "失能电机"));
    calibrate->setText(QCoreApplication::translate("Run", "校准电机"));
    reset_chart->setText(QCoreApplication::translate("Run", "重置图表"));
    export_pdf->setText(QCoreApplication::translate("Run", "导出pdf"));
    label_29->setText(QCoreApplication::translate("Run", "pid_imm:"));
    get_pid_imm_btn->setText(QCoreApplication::translate("Run", "获取"));
    set_pid_imm_btn->setText(QCoreApplication::translate("Run", "设置"));
    label_37->setText(QCoreApplication::translate("Run", "位置环kp:"));
    label_39->setText(QCoreApplication::translate("Run", "速度环kp:"));
    label_32->setText(QCoreApplication::translate("Run", "速度环ki:"));
    label_33->setText(QCoreApplication::translate("Run", "pd控制kp:"));
    label_30->setText(QCoreApplication::translate("Run", "pd控制kd:"));
    // The unit is part of the caption and differs between the modes: degrees and degrees per
    // second for motion, A for current and Nm for the PD torque. Change a unit here only together
    // with the code that reads the edit.
    label_position_mode->setText(QCoreApplication::translate("Run", "位置模式:"));
    label->setText(QCoreApplication::translate("Run", "目标位置(deg):"));
    label_velocity_ff->setText(QCoreApplication::translate("Run", "目标速度(deg/s):"));
    label_pcurrent_ff->setText(QCoreApplication::translate("Run", "电流前馈(A):"));
    set_position_simple->setText(QCoreApplication::translate("Run", "设置位置"));
    relative_position->setText(QCoreApplication::translate("Run", "相对位置"));
    label_velocity_mode->setText(QCoreApplication::translate("Run", "速度模式:"));
    label_3->setText(QCoreApplication::translate("Run", "目标速度(deg/s):"));
    label_vcurrent_ff->setText(QCoreApplication::translate("Run", "电流前馈(A):"));
    set_velocity_simple->setText(QCoreApplication::translate("Run", "设置速度"));
    label_current_torque_mode->setText(QCoreApplication::translate("Run", "电流模式:"));
    label_current->setText(QCoreApplication::translate("Run", "目标电流(A):"));
    set_current_simple->setText(QCoreApplication::translate("Run", "设置电流"));
    label_5->setText(QCoreApplication::translate("Run", "PD模式:"));
    label_6->setText(QCoreApplication::translate("Run", "目标位置(deg):"));
    label_PD_velocity->setText(QCoreApplication::translate("Run", "目标速度(deg/s):"));
    label_PD_torque_ff->setText(QCoreApplication::translate("Run", "力矩前馈(Nm):"));
    set_PD_simple->setText(QCoreApplication::translate("Run", "设置PD指令"));
    PD_relative_position->setText(QCoreApplication::translate("Run", "相对位置"));
    set_stop_simple->setText(QCoreApplication::translate("Run", "停止发送"));
    checkBox_set_ff->setText(QCoreApplication::translate("Run", "设置前馈参数"));
    checkBox_torque->setText(QCoreApplication::translate("Run", "力矩控制模式"));
    // The tab is looked up through its page instead of a fixed number, so the titles stay right if
    // the tabs are reordered.
    control_tab->setTabText(control_tab->indexOf(simple), QCoreApplication::translate("Run", "简易模式"));
    set_PD_advanced->setText(QCoreApplication::translate("Run", "设置PD指令"));
    set_position_advanced->setText(QCoreApplication::translate("Run", "设置位置"));
    set_velocity_advanced->setText(QCoreApplication::translate("Run", "设置速度"));
    set_current_advanced->setText(QCoreApplication::translate("Run", "设置电流"));
    set_stop_advanced->setText(QCoreApplication::translate("Run", "停止发送"));
    label_46->setText(QCoreApplication::translate("Run", "波形选择:"));
    // The index identifies the wave and the text is for display only, since it changes with the
    // language. The order is sine, square, triangle, sawtooth, trapezoid and then three sines of
    // changing frequency. Reordering these lines would show a different name for the same index.
    wave_type->setItemText(0, QCoreApplication::translate("Run", "正弦"));
    wave_type->setItemText(1, QCoreApplication::translate("Run", "方波"));
    wave_type->setItemText(2, QCoreApplication::translate("Run", "三角波"));
    wave_type->setItemText(3, QCoreApplication::translate("Run", "锯齿波"));
    wave_type->setItemText(4, QCoreApplication::translate("Run", "梯形波"));
    wave_type->setItemText(5, QCoreApplication::translate("Run", "线性变频正弦"));
    wave_type->setItemText(6, QCoreApplication::translate("Run", "时间变频正弦"));
    wave_type->setItemText(7, QCoreApplication::translate("Run", "周期变频正弦"));
    gen_wave->setText(QCoreApplication::translate("Run", "生成波形"));
    label_45->setText(QCoreApplication::translate("Run", "开始时间(s):"));
    // This is help for Qt's What's This mode and not a visible caption. It tells the user that a
    // leading plus sign makes the start time relative and that without it the time is absolute.
    // The tags are part of the lookup key, so translations must match them too.
    start_time->setWhatsThis(QCoreApplication::translate(
        "Run", "<html><head/><body><p>+号代表波形生成其实时间为相对时间</p><p>无+号代表绝对时间</p></body></html>"));
    relative_time->setText(QCoreApplication::translate("Run", "相对时间"));
    is_period->setText(QCoreApplication::translate("Run", "周期循环"));
    label_31->setText(QCoreApplication::translate("Run", "振幅:"));
    label_40->setText(QCoreApplication::translate("Run", "初始频率(Hz):"));
    // The phase is given in radians, although the position targets elsewhere in the form are in
    // degrees.
    label_34->setText(QCoreApplication::translate("Run", "相位(rad):"));
    label_41->setText(QCoreApplication::translate("Run", "结束频率(Hz):"));
    label_35->setText(QCoreApplication::translate("Run", "偏置:"));
    label_42->setText(QCoreApplication::translate("Run", "变频幅度(Hz):"));
    label_36->setText(QCoreApplication::translate("Run", "频率(Hz):"));
    label_43->setText(QCoreApplication::translate("Run", "变频时间(s):"));
    label_38->setText(QCoreApplication::translate("Run", "时长(s):"));
    label_44->setText(QCoreApplication::translate("Run", "变频周期数:"));
    x_auto_rescale->setText(QCoreApplication::translate("Run", "x轴自动缩放"));
    control_tab->setTabText(control_tab->indexOf(advanced), QCoreApplication::translate("Run", "高级模式"));
    // The colon belongs to each key. The caption for the actual value is one key used for
    // position, velocity, current and torque, so a single translation has to suit all four.
    label_position_new->setText(QCoreApplication::translate("Run", "实际值:"));
    label_position_target->setText(QCoreApplication::translate("Run", "目标值:"));
    label_position_average->setText(QCoreApplication::translate("Run", "平均值:"));
    label_position_max->setText(QCoreApplication::translate("Run", "最大值:"));
    label_position_min->setText(QCoreApplication::translate("Run", "最小值:"));
    label_velocity_new->setText(QCoreApplication::translate("Run", "实际值:"));
    label_velocity_target->setText(QCoreApplication::translate("Run", "目标值:"));
    label_velocity_average->setText(QCoreApplication::translate("Run", "平均值:"));
    label_velocity_max->setText(QCoreApplication::translate("Run", "最大值:"));
    label_velocity_min->setText(QCoreApplication::translate("Run", "最小值:"));
    label_19->setText(QCoreApplication::translate("Run", "实际值:"));
    label_20->setText(QCoreApplication::translate("Run", "目标值:"));
    // Effective value, where position, velocity and torque have an average. It is a separate key
    // and needs a translation of its own.
    label_21->setText(QCoreApplication::translate("Run", "有效值:"));
    label_22->setText(QCoreApplication::translate("Run", "最大值:"));
    label_23->setText(QCoreApplication::translate("Run", "最小值:"));
    label_24->setText(QCoreApplication::translate("Run", "实际值:"));
    label_26->setText(QCoreApplication::translate("Run", "平均值:"));
    label_27->setText(QCoreApplication::translate("Run", "最大值:"));
    label_28->setText(QCoreApplication::translate("Run", "最小值:"));
    // The temperature captions name their source, mos or winding, because both sets stand in the
    // same form.
    label_47->setText(QCoreApplication::translate("Run", "mos实际值:"));
    label_48->setText(QCoreApplication::translate("Run", "mos最大值:"));
    label_49->setText(QCoreApplication::translate("Run", "mos最小值:"));
    label_50->setText(QCoreApplication::translate("Run", "绕组实际值:"));
    label_51->setText(QCoreApplication::translate("Run", "绕组最大值:"));
    label_4->setText(QCoreApplication::translate("Run", "绕组最小值:"));
}
