#include "series/series_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSpacerItem>
#include <QTabWidget>

#include <algorithm>

#include "series/robot_check.h"
#include "series/series_layout.h"
#include "series/wrapping_row_layout.h"
#include "widgets/caption_elider.h"
#include "widgets/notify_manager.h"
#include "ui_series_page.h"

namespace {
using namespace series_layout;

// The slot vectors of one layout: slot k holds group k's address boxes in
// increasing n, then its group box; empty when the slot has no group.
std::array<std::vector<QCheckBox*>, 8> slots_of(QWidget* page, int layout)
{
    std::array<std::vector<QCheckBox*>, 8> group_slots;
    if (layout < 0)
        return group_slots;
    layout_t const& lay = layouts().at(layout);
    for (int n = 1; n <= 8; ++n) {
        for (int k = 0; k < 8; ++k) {
            if (lay.group_slots[k] < 0)
                continue;
            const QString name =
                QStringLiteral("checkBox_%1_%2").arg(QString::fromLatin1(lay.groups[lay.group_slots[k]].name)).arg(n);
            if (auto* box = page->findChild<QCheckBox*>(name))
                group_slots[size_t(k)].push_back(box);
        }
    }
    for (int k = 0; k < 8; ++k) {
        if (lay.group_slots[k] < 0 || group_slots[size_t(k)].empty())
            continue;
        group_slots[size_t(k)].push_back(page->findChild<QCheckBox*>(
            QStringLiteral("checkBox_") + QString::fromLatin1(lay.groups[lay.group_slots[k]].name)));
    }
    return group_slots;
}

// The button rows below the tabs take a second line when the page is narrow,
// and a language switch or a shown version edit can change that without the
// page changing size; the tab pages then change height alone, and the scroll
// areas, which follow them only through the page's re-grid, must follow.
class TabsFollower : public QObject
{
public:
    TabsFollower(QWidget* page, std::function<void()> regrid)
        : QObject(page)
        , page(page)
        , regrid(std::move(regrid))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            // A resize of the page itself re-grids through the page's own handler.
            if (page->size() == page_size)
                regrid();
            page_size = page->size();
        }
        return false;
    }

private:
    QWidget* page;
    std::function<void()> regrid;
    QSize page_size;
};

// The rows below the tabs keep one line while the page has room and break
// into two on a narrow page (see WrappingRowLayout); the form holds their
// controls, this lays them out, in the form's order.
WrappingRowLayout* lay_out_row(QWidget* row, char const* name, std::initializer_list<QWidget*> controls, bool gaps)
{
    auto* layout = new WrappingRowLayout(row);
    layout->setObjectName(QString::fromLatin1(name));
    for (QWidget* control : controls) {
        // The gaps give way before the captions do on a narrow page.
        if (gaps && layout->count() > 0)
            layout->addItem(new QSpacerItem(10, 20, QSizePolicy::Preferred, QSizePolicy::Minimum));
        layout->addWidget(control);
    }
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return layout;
}

} // namespace

SeriesPage::SeriesPage(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent)
    : PageWidget(parent)
    , upgrade_dialog(tr("串联"), nullptr)
    , ui(new Ui_Connect)
    , dev_list_manager(dev_list_manager)
    , clock(clock)
{
    robot_check_window = new RobotCheck(dev_list_manager, clock, nullptr);
    upgrade_dialog.opener = this;
    ui->setupUi(this);
    // The page follows the window down to the two-column grid (the form's
    // page layout sets no size constraint): the rows below the tabs break
    // into two lines, and elide what still does not fit, rather than forcing
    // the main window wider. An upgrade row too narrow for one line puts the
    // version edit, list, custom button and list switch on a second line
    // under the version buttons.
    lay_out_row(ui->comm_row, "comm_row_layout",
                {ui->comm_row_label, ui->comm_factory_btn, ui->comm_test_btn, ui->comm_devel_btn, ui->comm_cloud_btn,
                 ui->comm_custom_edit, ui->comm_combobox_edit, ui->comm_custom_btn, ui->comm_combobox_choose},
                true)
        ->wrap_before(ui->comm_custom_edit, ui->comm_factory_btn);
    lay_out_row(ui->drv_row, "drv_row_layout",
                {ui->drv_row_label, ui->drv_factory_btn, ui->drv_test_btn, ui->drv_devel_btn, ui->drv_cloud_btn,
                 ui->drv_custom_edit, ui->drv_combobox_edit, ui->drv_custom_btn, ui->drv_combobox_choose},
                true)
        ->wrap_before(ui->drv_custom_edit, ui->drv_factory_btn);
    lay_out_row(ui->velocity_row, "velocity_row_layout",
                {ui->velocity_label, ui->set_velocity_lineedit, ui->pushButton_start, ui->pushButton_enable,
                 ui->pushButton_disable, ui->pushButton_check_version, ui->pushButton_robot_check,
                 ui->export_actuator_info},
                false)
        ->wrap_before(ui->pushButton_check_version);
    // What a narrow line still cannot fit is elided, the whole caption
    // offered as tooltip.
    auto* elider = new CaptionElider(this);
    for (QPushButton* b :
         {ui->comm_factory_btn, ui->comm_test_btn, ui->comm_devel_btn, ui->comm_cloud_btn, ui->comm_custom_btn,
          ui->drv_factory_btn, ui->drv_test_btn, ui->drv_devel_btn, ui->drv_cloud_btn, ui->drv_custom_btn,
          ui->pushButton_start, ui->pushButton_enable, ui->pushButton_disable, ui->pushButton_check_version,
          ui->pushButton_robot_check, ui->export_actuator_info})
        elider->watch(b);
    auto* follower = new TabsFollower(this, [this] { resizeEvent(nullptr); });
    for (QWidget* tab : {ui->tab_humanoid, ui->tab_dog, ui->tab_centaur})
        tab->installEventFilter(follower);
    // An undocked page is a window of its own; closing it must not end the tool.
    setAttribute(Qt::WA_QuitOnClose, false);
    init_combobox_edit();

    upgrade_request_names = {QStringLiteral("ota"),
                             QStringLiteral("ota_test"),
                             QStringLiteral("ota_devel"),
                             QStringLiteral("ota_cloud"),
                             QStringLiteral("ota_custom"),
                             QStringLiteral("ota_driver"),
                             QStringLiteral("ota_driver_test"),
                             QStringLiteral("ota_driver_devel"),
                             QStringLiteral("ota_driver_cloud"),
                             QStringLiteral("ota_driver_custom")};
    QPushButton* const upgrade_buttons[10] = {
        ui->comm_factory_btn, ui->comm_test_btn, ui->comm_devel_btn, ui->comm_cloud_btn, ui->comm_custom_btn,
        ui->drv_factory_btn,  ui->drv_test_btn,  ui->drv_devel_btn,  ui->drv_cloud_btn,  ui->drv_custom_btn};
    for (int i = 0; i < 10; ++i)
        connect_tx_signal(upgrade_buttons[i], upgrade_request_names[i]);

    ui->robot_tabs->setCurrentIndex(0);
    ui->tabWidget_people->setCurrentIndex(0);
    // The group and all-box handlers of every layout are connected here,
    // once: rebuilding the groups at a tab change must not stack them.
    for (int layout = 0; layout < int(layouts().size()); ++layout) {
        std::vector<std::vector<QCheckBox*>> groups;
        for (auto const& slot : slots_of(this, layout)) {
            if (slot.empty())
                continue;
            groups.push_back(slot);
            setCheckeds(slot.back(), slot);
        }
        setCheckeds(findChild<QCheckBox*>(QString::fromLatin1(layouts().at(layout).all_box)), groups);
    }
    init_qcheckbox_vector();

    connect(ui->robot_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0) {
            layout_index = 0;
            ui->scrollArea_p1->verticalScrollBar()->setValue(0);
            ui->scrollArea_p2->verticalScrollBar()->setValue(0);
        } else if (index == 1) {
            layout_index = 1;
            ui->scrollArea_dog->verticalScrollBar()->setValue(0);
        } else if (index == 2) {
            layout_index = 2;
            ui->scrollArea_centaur->verticalScrollBar()->setValue(0);
        }
        init_qcheckbox_vector();
        resizeEvent(nullptr);
    });
    connect(ui->tabWidget_people, &QTabWidget::currentChanged, this, [this](int) {
        ui->scrollArea_p1->verticalScrollBar()->setValue(0);
        ui->scrollArea_p2->verticalScrollBar()->setValue(0);
        init_qcheckbox_vector();
        resizeEvent(nullptr);
    });
    connect(ui->pushButton_start, &QPushButton::clicked, this, [this] { set_velocity_slot(); });
    connect(ui->pushButton_enable, &QPushButton::clicked, this, [this] { enable_slot(true); });
    connect(ui->pushButton_disable, &QPushButton::clicked, this, [this] { enable_slot(false); });
    connect(ui->pushButton_check_version, &QPushButton::clicked, this, [this] { verify_request_slot(); });
    connect(&verify_timer, &QTimer::timeout, this, [this] { verify_evaluate_slot(); });
    connect(
        &upgrade_dialog, &UpgradeConfirmation::comm_upgrade, this,
        [this](UpgradeConfirmation::OtaType type, QString const& version) { comm_upgrade_slot(int(type), version); });
    connect(
        &upgrade_dialog, &UpgradeConfirmation::drv_upgrade, this,
        [this](UpgradeConfirmation::OtaType type, QString const& version) { drv_upgrade_slot(int(type), version); });
    start_upgrade_seam = [this](QVector<QString> const& comm, QVector<QString> const& drv, int kind,
                                QString const& custom_comm, QString const& custom_drv) {
        upgrade_dialog.start(comm, drv, UpgradeConfirmation::OtaType(kind), custom_comm, custom_drv);
    };

    ui->comm_custom_edit->hide();
    ui->drv_custom_edit->hide();
    ui->comm_combobox_edit->show();
    ui->drv_combobox_edit->show();

    connect(ui->comm_combobox_choose, &QCheckBox::clicked, this, [this](bool on) { choice_slot(on); });
    connect(ui->drv_combobox_choose, &QCheckBox::clicked, this, [this](bool on) { choice_slot(on); });
    connect(
        ui->comm_combobox_edit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int index) { ui->drv_combobox_edit->setCurrentIndex(index); }, Qt::DirectConnection);
    connect(
        ui->drv_combobox_edit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int index) { ui->comm_combobox_edit->setCurrentIndex(index); }, Qt::DirectConnection);
    connect(ui->pushButton_robot_check, &QPushButton::clicked, this, [this] { open_robot_check(); });
    connect(ui->export_actuator_info, &QPushButton::clicked, this, [this] { export_request_slot(); });
    connect(&export_timer, &QTimer::timeout, this, [this] { export_write_slot(); });
    export_pacing.setSingleShot(true);
    export_pacing.setTimerType(Qt::PreciseTimer);
    connect(&export_pacing, &QTimer::timeout, this, [this] { export_next_request(); });
}

SeriesPage::~SeriesPage()
{
    delete ui;
}

// ---- layouts ----

void SeriesPage::init_qcheckbox_vector()
{
    int const layout = layout_of(layout_index, ui->tabWidget_people->currentIndex());
    slot_checkboxes = slots_of(this, layout);
    checkbox_groups.clear();
    for (auto& slot : slot_checkboxes) {
        if (slot.empty())
            continue;
        // Clears the colours an earlier verification gave the address boxes.
        for (size_t i = 0; i + 1 < slot.size(); ++i)
            slot[i]->setStyleSheet(QStringLiteral("color:rgb(255,255,255)"));
        checkbox_groups.push_back(slot);
    }
}

void SeriesPage::setCheckeds(QCheckBox* box, std::vector<QCheckBox*> boxes)
{
    if (box == nullptr)
        return;
    connect(box, &QCheckBox::clicked, this, [box, boxes] {
        const bool on = box->isChecked();
        for (QCheckBox* b : boxes)
            b->setChecked(on);
    });
}

void SeriesPage::setCheckeds(QCheckBox* box, std::vector<std::vector<QCheckBox*>> groups)
{
    if (box == nullptr)
        return;
    connect(box, &QCheckBox::clicked, this, [box, groups] {
        const bool on = box->isChecked();
        for (auto const& group : groups)
            for (QCheckBox* b : group)
                b->setChecked(on);
    });
}

void SeriesPage::resizeEvent(QResizeEvent*)
{
    qDebug() << "series resizeEvent";
    qDebug() << size();
    resize_pages();
    // At the first show the tab pages take their size only after this
    // handler; follow once the layouts have settled.
    QTimer::singleShot(0, this, [this] { resize_pages(); });
}

void SeriesPage::resize_pages()
{
    const QSize p = ui->tab_humanoid->size();
    const QSize dog = ui->tab_dog->size();
    const QSize centaur = ui->tab_centaur->size();
    qDebug() << "width_p:" << p.width() << "height_p:" << p.height();
    qDebug() << "width_dog:" << dog.width() << "height_dog:" << dog.height();
    qDebug() << "width_centaur:" << centaur.width() << "height_centaur:" << centaur.height();
    const QSize less(20, 20);
    // Each holder as large as the contents it sits in: a larger one ran
    // past them and cut its groups' right ends.
    ui->widget_centaur->resize(centaur - less);
    ui->widget_dog->resize(dog - less);
    ui->widget_p1->resize(p - less);
    ui->widget_p2->resize(p - less);
    ui->scrollAreaWidgetContents_p1->resize(p - less);
    ui->scrollAreaWidgetContents_p2->resize(p - less);
    ui->scrollAreaWidgetContents_dog->resize(dog - less);
    ui->scrollAreaWidgetContents_centaur->resize(centaur - less);
    ui->scrollArea_p1->resize(p);
    ui->scrollArea_p2->resize(p);
    ui->tabWidget_people->resize(p);
    ui->scrollArea_dog->resize(dog);
    ui->scrollArea_centaur->resize(centaur);
    regrid_addresses();
}

void SeriesPage::regrid_addresses()
{
    int const layout = layout_of(layout_index, ui->tabWidget_people->currentIndex());
    if (layout < 0)
        return;
    layout_t const& lay = layouts().at(layout);
    auto* area = findChild<QScrollArea*>(QStringLiteral("scrollArea_") + QString::fromLatin1(lay.suffix));
    if (area == nullptr || area->widget() == nullptr)
        return;
    // What shows of a group's row: the scrolled contents, within the view.
    int visible = area->widget()->width();
    if (area->isVisible())
        visible = std::min(visible, area->viewport()->width());
    // A box is as wide as its address needs, which depends on the font: a
    // fixed page width for eight columns cut the last address on a laptop.
    int box_width = 0;
    int spacing = 0;
    int margins = 0;
    for (int k = 0; k < 8; ++k) {
        if (lay.group_slots[k] < 0)
            continue;
        const QString group = QString::fromLatin1(lay.groups[lay.group_slots[k]].name);
        auto* grid = findChild<QGridLayout*>(QStringLiteral("gridLayout_") + group);
        if (grid == nullptr)
            continue;
        spacing = std::max(spacing, grid->horizontalSpacing());
        for (int n = 1; n <= 8; ++n) {
            auto* box = findChild<QCheckBox*>(QStringLiteral("checkBox_%1_%2").arg(group).arg(n));
            if (box == nullptr)
                continue;
            box_width = std::max({box_width, box->minimumWidth(), box->sizeHint().width()});
            if (QLayout* panel = box->parentWidget()->layout())
                margins = std::max(margins, panel->contentsMargins().left() + panel->contentsMargins().right());
        }
    }
    int columns = 2;
    for (int candidate : {8, 4}) {
        if (candidate * box_width + (candidate - 1) * spacing + margins <= visible) {
            columns = candidate;
            break;
        }
    }
    for (int n = 1; n <= 8; ++n) {
        for (int k = 0; k < 8; ++k) {
            if (lay.group_slots[k] < 0)
                continue;
            const QString group = QString::fromLatin1(lay.groups[lay.group_slots[k]].name);
            auto* box = findChild<QCheckBox*>(QStringLiteral("checkBox_%1_%2").arg(group).arg(n));
            auto* grid = findChild<QGridLayout*>(QStringLiteral("gridLayout_") + group);
            if (box == nullptr || grid == nullptr)
                continue;
            int row = -1, column = -1, rows = 0, spanned = 0;
            int const index = grid->indexOf(box);
            if (index >= 0)
                grid->getItemPosition(index, &row, &column, &rows, &spanned);
            // Moving a box re-lays its group out: only when its cell changes.
            if (row != (n - 1) / columns || column != (n - 1) % columns)
                grid->addWidget(box, (n - 1) / columns, (n - 1) % columns);
        }
    }
}

// ---- walking the ticked boxes ----

QVector<QCheckBox*> SeriesPage::all_address_boxes() const
{
    QVector<QCheckBox*> boxes;
    for (auto const& group : checkbox_groups)
        for (size_t i = 0; i + 1 < group.size(); ++i)
            boxes << group[i];
    return boxes;
}

QVector<QCheckBox*> SeriesPage::ticked_boxes() const
{
    QVector<QCheckBox*> boxes;
    QSet<quint32> seen;
    for (QCheckBox* box : all_address_boxes()) {
        if (!box->isChecked())
            continue;
        const QHostAddress address(box->text());
        const quint32 key = address.toIPv4Address();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        boxes << box;
    }
    return boxes;
}

void SeriesPage::warn_missing(QString const& ip)
{
    if (notify_manager != nullptr)
        notify_manager->notify(tr("警告"), tr("IP%1不存在").arg(ip), {});
}

// ---- language ----

void SeriesPage::redraw_ui_slots()
{
    // The velocity the user typed is no caption (the form's text is not
    // translated): it stays, so that the next click sends what it shows.
    ui->retranslateUi(this);
    robot_check_window->retranslateUi();
    // The version labels show "xx.xx.xx.xx" again until the dialog is next filled.
    upgrade_dialog.retranslate(tr("串联"));
}
