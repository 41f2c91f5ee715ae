#include "series/series_connection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFile>
#include <QGridLayout>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>

#include "common/typed_number.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_generation.h"
#include "protocol/actuator_protocol.h"
#include "series/robot_check.h"
#include "settings/app_settings.h"
#include "widgets/file_dialog.h"
#include "widgets/notify_manager.h"
#include "series/series_layout.h"
#include "series/wrapping_row_layout.h"
#include "widgets/caption_elider.h"
#include "ui_series_connection.h"

namespace {
using namespace series_layout;

// The velocity box's text: 0 for an empty box or a text that is no number
// at all; a number only when a float holds it. A number too large to read
// at all (1e400) reads as infinite, not as no number, and is refused too.
bool stop_or_typed_float(QString const& text, double& out)
{
    bool number = false;
    double const value = text.toDouble(&number);
    if (!number && std::isfinite(value)) {
        out = 0.0;
        return true;
    }
    return typed_float(text, out);
}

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

QString catalogue_name(QJsonObject const& catalogue, int value)
{
    // Keys in ascending order: the first name whose number matches.
    for (auto it = catalogue.constBegin(); it != catalogue.constEnd(); ++it) {
        if (it.value().toDouble() == double(value))
            return it.key();
    }
    return QStringLiteral("Unknown");
}

QString number(float value)
{
    return QString::number(double(value), 'g', 6);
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

// Values are written as they are; only a text that would break the row (a
// comma, quote or line end in a serial number an actuator reported) is
// quoted, so that it cannot shift the columns of its line or start a new one.
QString csv_field(QString const& value)
{
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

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

SeriesConnection::SeriesConnection(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent)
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
    connect(ui->pushButton_robot_check, &QPushButton::clicked, this, [this] {
        robot_check_window->notify_manager = notify_manager;
        robot_check_window->show();
    });
    connect(ui->export_actuator_info, &QPushButton::clicked, this, [this] { export_request_slot(); });
    connect(&export_timer, &QTimer::timeout, this, [this] { export_write_slot(); });
    export_pacing.setSingleShot(true);
    export_pacing.setTimerType(Qt::PreciseTimer);
    connect(&export_pacing, &QTimer::timeout, this, [this] { export_next_request(); });
}

SeriesConnection::~SeriesConnection()
{
    delete ui;
}

// ---- layouts ----

void SeriesConnection::init_qcheckbox_vector()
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

void SeriesConnection::setCheckeds(QCheckBox* box, std::vector<QCheckBox*> boxes)
{
    if (box == nullptr)
        return;
    connect(box, &QCheckBox::clicked, this, [box, boxes] {
        const bool on = box->isChecked();
        for (QCheckBox* b : boxes)
            b->setChecked(on);
    });
}

void SeriesConnection::setCheckeds(QCheckBox* box, std::vector<std::vector<QCheckBox*>> groups)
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

void SeriesConnection::resizeEvent(QResizeEvent*)
{
    qDebug() << "series resizeEvent";
    qDebug() << size();
    resize_pages();
    // At the first show the tab pages take their size only after this
    // handler; follow once the layouts have settled.
    QTimer::singleShot(0, this, [this] { resize_pages(); });
}

void SeriesConnection::resize_pages()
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

void SeriesConnection::regrid_addresses()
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

QVector<QCheckBox*> SeriesConnection::all_address_boxes() const
{
    QVector<QCheckBox*> boxes;
    for (auto const& group : checkbox_groups)
        for (size_t i = 0; i + 1 < group.size(); ++i)
            boxes << group[i];
    return boxes;
}

QVector<QCheckBox*> SeriesConnection::ticked_boxes() const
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

void SeriesConnection::warn_missing(QString const& ip)
{
    if (notify_manager != nullptr)
        notify_manager->notify(tr("警告"), tr("IP%1不存在").arg(ip), {});
}

void SeriesConnection::targets(QString& comm, QString& drv) const
{
    if (ui->comm_combobox_choose->isChecked()) {
        comm = ui->comm_combobox_edit->currentText();
        drv = ui->drv_combobox_edit->currentText();
    } else {
        comm = ui->comm_custom_edit->text();
        drv = ui->drv_custom_edit->text();
    }
}

// ---- batch commands ----

void SeriesConnection::enable_slot(bool enable)
{
    for (QCheckBox* box : ticked_boxes()) {
        DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(box->text()));
        if (entry == nullptr)
            continue;
        // The owner ends any stream of the motion page with the word.
        if (enable)
            entry->motion.enable();
        else
            entry->motion.disable();
    }
}

void SeriesConnection::set_velocity_slot()
{
    // An empty box, or a text that is no number, sends 0: clearing the box
    // and pressing the button is how the joints are stopped. A number a
    // float cannot hold (infinite, NaN, beyond its range) would reach every
    // ticked actuator as infinity or NaN, and is refused.
    double velocity = 0.0;
    if (!stop_or_typed_float(ui->set_velocity_lineedit->text(), velocity)) {
        if (notify_manager != nullptr)
            notify_manager->notify(tr("警告"), tr("请输入有效的数字"), {});
        ui->set_velocity_lineedit->setFocus();
        return;
    }
    for (QCheckBox* box : ticked_boxes()) {
        DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(box->text()));
        if (entry == nullptr) {
            warn_missing(box->text());
            continue;
        }
        ActuatorProtocol::ActuatorTxData data;
        data.velocity = static_cast<float>(velocity);
        if (ActuatorGeneration::register_protocol(entry->protocol_version)) {
            data.rmaio_ctrl_mode = 2;
            entry->motion.set_point(QStringLiteral("rmaio_set_ctrl_mode"), data);
            entry->motion.set_point(QStringLiteral("rmaio_set_vffc"), data);
        } else {
            data.mode_of_operation = 3;
            entry->motion.set_point(QStringLiteral("set_mode_of_operation"), data);
            entry->motion.set_point(QStringLiteral("set_velocity_control"), data);
        }
    }
}

void SeriesConnection::verify_request_slot()
{
    // Only versions that come back after this request are judged: an
    // actuator that stopped answering still holds what it said earlier.
    for (auto const& c : verify_connections)
        disconnect(c);
    verify_connections.clear();
    verify_answers.clear();
    QSet<DevItemManager*> asked;
    for (QCheckBox* box : all_address_boxes()) {
        DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(box->text()));
        if (entry == nullptr || asked.contains(entry))
            continue;
        asked.insert(entry);
        if (entry->thread != nullptr)
            verify_connections << connect(entry->thread, &ActuatorThread::update_info_signal, this,
                                          [this](QString const& str, QString const&, QString const& ip) {
                                              if (str == QLatin1String("get_comm"))
                                                  verify_answers.insert(ip);
                                          });
        emit entry->tx_signal(QStringLiteral("get_comm"));
    }
    verify_timer.setInterval(1000);
    verify_timer.start();
}

void SeriesConnection::verify_evaluate_slot()
{
    QString comm, drv;
    targets(comm, drv);
    for (QCheckBox* box : all_address_boxes()) {
        DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(box->text()));
        if (entry == nullptr || entry->thread == nullptr || !verify_answers.contains(entry->ip_str)) {
            box->setStyleSheet(QStringLiteral("color:rgb(255,255,0)"));
            continue;
        }
        const QString have_drv = entry->thread->info_data.driver_version.get();
        const QString have_comm = entry->thread->info_data.firmware_version.get();
        bool const wrong = (!drv.isEmpty() && have_drv != drv) || (!comm.isEmpty() && have_comm != comm);
        box->setStyleSheet(wrong ? QStringLiteral("color:rgb(255,0,0)") : QStringLiteral("color:rgb(0,255,0)"));
    }
    verify_timer.stop();
    for (auto const& c : verify_connections)
        disconnect(c);
    verify_connections.clear();
}

// ---- version choice ----

void SeriesConnection::init_combobox_edit()
{
    ui->comm_combobox_edit->addItem(QString());
    ui->drv_combobox_edit->addItem(QString());
    for (QJsonValue const& v : AppSettings::orx_version_json) {
        const QJsonObject o = v.toObject();
        ui->comm_combobox_edit->addItem(o.value(QStringLiteral("comm_version")).toString());
        ui->drv_combobox_edit->addItem(o.value(QStringLiteral("drv_version")).toString());
    }
}

void SeriesConnection::choice_slot(bool checked)
{
    ui->comm_combobox_choose->setChecked(checked);
    ui->drv_combobox_choose->setChecked(checked);
    ui->comm_custom_edit->setVisible(!checked);
    ui->drv_custom_edit->setVisible(!checked);
    ui->comm_combobox_edit->setVisible(checked);
    ui->drv_combobox_edit->setVisible(checked);
}

// ---- firmware upgrade ----

void SeriesConnection::connect_tx_signal(QPushButton* button, QString& method)
{
    connect(button, &QPushButton::clicked, this, [this, &method] { upgrade_button_slot(method); });
}

void SeriesConnection::upgrade_button_slot(QString const& method)
{
    int kind = -1;
    QString custom_comm, custom_drv;
    if (method == QLatin1String("ota_custom") || method == QLatin1String("ota_driver_custom")) {
        kind = UpgradeConfirmation::OtaCustom;
        targets(custom_comm, custom_drv);
    } else if (method == QLatin1String("ota") || method == QLatin1String("ota_driver")) {
        kind = UpgradeConfirmation::OtaFactory;
    } else if (method == QLatin1String("ota_test") || method == QLatin1String("ota_driver_test")) {
        kind = UpgradeConfirmation::OtaTest;
    } else if (method == QLatin1String("ota_devel") || method == QLatin1String("ota_driver_devel")) {
        kind = UpgradeConfirmation::OtaDevel;
    } else if (method == QLatin1String("ota_cloud") || method == QLatin1String("ota_driver_cloud")) {
        kind = UpgradeConfirmation::OtaCloud;
    }
    // Firmware belongs to one generation. A custom third-generation version
    // is one image, upgraded as the information page does for such an
    // actuator (a single firmware); everything else is older-generation
    // firmware. Actuators of the other generation are left out.
    bool third = false;
    if (kind == UpgradeConfirmation::OtaCustom) {
        bool const driver_row = method == QLatin1String("ota_driver_custom");
        const QString row = driver_row ? custom_drv : custom_comm;
        const QString other = driver_row ? custom_comm : custom_drv;
        if (UpgradeConfirmation::third_generation_firmware(row)
            || UpgradeConfirmation::third_generation_firmware(other)) {
            third = true;
            kind = UpgradeConfirmation::OtaSingleCustom;
            const QString version = UpgradeConfirmation::third_generation_firmware(row) ? row : other;
            custom_comm = version;
            custom_drv = version;
        }
    }

    QVector<QCheckBox*> const boxes = ticked_boxes();
    for (QCheckBox* box : boxes) {
        if (DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(box->text())))
            emit entry->tx_signal(QStringLiteral("get_comm"));
    }
    // Lets the replies reach the actuator threads before the versions are read.
    QThread::msleep(100);
    QVector<QString> comm_versions, drv_versions;
    QStringList other_generation;
    upgrade_ips.clear();
    for (QCheckBox* box : boxes) {
        DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(box->text()));
        if (entry == nullptr) {
            warn_missing(box->text());
            continue;
        }
        if (entry->thread == nullptr)
            continue; // still being searched: no versions to check, so no upgrade
        if (kind >= 0 && ActuatorGeneration::register_protocol(entry->protocol_version) != third) {
            other_generation << box->text();
            continue;
        }
        comm_versions << entry->thread->info_data.firmware_version.get();
        drv_versions << entry->thread->info_data.driver_version.get();
        upgrade_ips << box->text();
    }
    if (kind < 0)
        return;
    if (upgrade_ips.isEmpty()) {
        // A window with no actuator behind it would upgrade nothing on its
        // confirmation, and say nothing: none opens, and the warning says
        // why.
        if (notify_manager == nullptr)
            return;
        if (other_generation.isEmpty())
            notify_manager->notify(tr("警告"), tr("没有可升级的执行器"), {});
        else
            notify_manager->notify(
                tr("警告"),
                tr("没有可升级的执行器，所勾选的均与固件代别不符：%1").arg(other_generation.join(QStringLiteral(", "))),
                {});
        return;
    }
    warn_other_generation(other_generation);
    if (!start_upgrade_seam)
        return;
    start_upgrade_seam(comm_versions, drv_versions, kind, custom_comm, custom_drv);
}

void SeriesConnection::comm_upgrade_slot(int ota_type, QString const& version)
{
    upgrade(false, ota_type, version);
}

void SeriesConnection::drv_upgrade_slot(int ota_type, QString const& version)
{
    upgrade(true, ota_type, version);
}

void SeriesConnection::warn_other_generation(QStringList const& ips)
{
    if (!ips.isEmpty() && notify_manager != nullptr)
        notify_manager->notify(tr("警告"),
                               tr("以下执行器与固件代别不符，未升级：%1").arg(ips.join(QStringLiteral(", "))), {});
}

void SeriesConnection::upgrade(bool driver, int ota_type, QString const& version)
{
    ActuatorProtocol::ActuatorTxData data;
    data.ota_version = version;
    QStringList other_generation;
    for (QString const& ip : upgrade_ips) {
        DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(ip));
        if (entry == nullptr) {
            warn_missing(ip);
            continue;
        }
        // The confirmed version decides, whatever the button offered.
        if (!UpgradeConfirmation::fits_actuator(entry->protocol_version, UpgradeConfirmation::OtaType(ota_type),
                                                version)) {
            other_generation << ip;
            continue;
        }
        entry->motion.disable();
        UpgradeConfirmation::ota_with_fast_port(entry->thread);
        QString const request = ActuatorGeneration::upgrade_request(entry->protocol_version, driver, ota_type);
        if (ActuatorGeneration::release_channel(ota_type))
            emit entry->tx_signal(request);
        else if (!request.isEmpty())
            emit entry->tx_data_signal(request, data);
    }
    warn_other_generation(other_generation);
}

// ---- device-data export ----

void SeriesConnection::export_request_slot()
{
    QDir().mkpath(QStringLiteral("devices_info"));
    const QString proposed = QStringLiteral("./devices_info/")
                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm"))
                             + QStringLiteral(".csv");
    const QString caption = tr("请输入保存文件名(csv)");
    const QString filter = QStringLiteral("csv(*.csv)");
    const QString name = save_file_seam ? save_file_seam(this, caption, proposed, filter)
                                        : ask_save_file_name(this, caption, proposed, filter);
    if (name.isEmpty())
        return;
    export_file_name = name;
    if (notify_manager != nullptr)
        notify_manager->notify(QString(), tr("开始导出"), {{QStringLiteral("icon"), QStringLiteral(":img/ok.svg")}});

    // A second export while one is still asking or waiting starts over, to
    // the new name: the actuators are asked again from the first, and the
    // file is written once, 4 s after the last request.
    export_timer.stop();
    export_pacing.stop();
    for (auto const& c : export_connections)
        disconnect(c);
    export_connections.clear();
    export_answers.clear();
    export_requests.clear();
    for (auto const& entry : dev_list_manager.get_item_manager_vect()) {
        export_answers.insert(entry->ip_str, 0);
        for (char const* name : {"get_comm_config", "get_flag_of_operation", "get_ctrl_config"})
            export_requests.push_back({entry.get(), QString::fromLatin1(name)});
    }
    export_next_request();
}

// The actuators are asked one request at a time, 50 ms apart, as they always
// were; the pause is a timer's, not a sleep of the GUI thread, so that the
// page (its disable and velocity buttons above all) keeps answering while a
// whole robot is asked.
void SeriesConnection::export_next_request()
{
    while (!export_requests.isEmpty()) {
        export_request_t const request = export_requests.takeFirst();
        DevItemManager* const entry = request.entry;
        if (entry == nullptr)
            continue; // the list was cleared meanwhile: nothing to ask, no pause
        // Only replies that come after these requests count as read: an
        // actuator that stays silent must not be exported with stale or
        // initial values.
        if (request.name == QLatin1String("get_comm_config") && entry->thread != nullptr) {
            export_connections << connect(entry->thread, &ActuatorThread::update_info_signal, this,
                                          [this](QString const& str, QString const&, QString const& ip) {
                                              int bit = 0;
                                              if (str == QLatin1String("get_comm_config"))
                                                  bit = 1;
                                              else if (str == QLatin1String("get_flag_of_operation"))
                                                  bit = 2;
                                              else if (str == QLatin1String("get_ctrl_config"))
                                                  bit = 4;
                                              if (bit != 0 && export_answers.contains(ip))
                                                  export_answers[ip] |= bit;
                                          });
        }
        emit entry->tx_signal(request.name);
        export_pacing.start(50);
        return;
    }
    export_timer.setInterval(4000);
    export_timer.start();
}

void SeriesConnection::export_write_slot()
{
    export_timer.stop();
    for (auto const& c : export_connections)
        disconnect(c);
    export_connections.clear();

    // The lines are made first and written as a whole: a file the user
    // chose to replace stays as it was unless every byte of the new one
    // reached the disk.
    QByteArray bytes;
    QTextStream out(&bytes, QIODevice::WriteOnly | QIODevice::Text);
    const QStringList header{tr("IP"),
                             tr("执行器SN"),
                             tr("减速机SN"),
                             tr("PCBA SN"),
                             tr("通讯版本"),
                             tr("驱动版本"),
                             tr("执行器配置"),
                             tr("执行器子版本"),
                             tr("执行器方向"),
                             tr("相序"),
                             tr("减速比"),
                             tr("电机型号"),
                             tr("驱动板型号"),
                             tr("通讯板型号"),
                             tr("电流限幅"),
                             tr("电机最大速度"),
                             tr("电机最大加速度"),
                             tr("配置参数(0:关闭，1开启）"),
                             tr("pid参数(0:关闭，1开启）"),
                             tr("双编功能(0:关闭，1开启）")};
    out << header.join(QLatin1Char(',')) << "\n";
    QStringList silent;
    for (auto const& entry : dev_list_manager.get_item_manager_vect()) {
        QVector<QString> row(20);
        row[0] = entry->ip_str;
        ActuatorThread* t = entry->thread;
        int const answered = export_answers.value(entry->ip_str, 0);
        if (t != nullptr) {
            auto& d = t->info_data;
            row[4] = d.firmware_version.get();
            row[5] = d.driver_version.get();
            if (answered & 1) {
                row[1] = d.sn.get();
                row[2] = d.gearbox_sn.get();
                row[3] = d.PCBA_sn.get();
            }
            if (answered & 4) {
                row[6] = d.actuator_type.get();
                row[7] = d.sub_version.get();
                row[8] = catalogue_name(ActuatorProtocol::actuator_direction_json, d.actuator_direction.get());
                row[9] = catalogue_name(ActuatorProtocol::motor_direction_json, d.motor_direction.get());
                row[10] = number(d.actuator_reduction_ratio.get());
                row[11] = catalogue_name(ActuatorProtocol::motor_type_json, d.motor_type.get());
                row[12] = catalogue_name(ActuatorProtocol::motor_hardware_type_json, d.motor_hardware_type.get());
                row[13] = catalogue_name(ActuatorProtocol::actuator_comm_hardware_type_json,
                                         d.actuator_comm_hardware_type.get());
                row[14] = number(d.motor_max_current.get());
                row[15] = number(d.motor_max_speed.get());
                row[16] = number(d.motor_max_acceleration.get());
            }
            if (answered & 2) {
                row[17] = QString::number(d.flag_do_use_store_motor_param.get());
                row[18] = QString::number(d.flag_do_use_store_pid_param.get());
                row[19] = QString::number(d.flag_actuator_double_encoder_enable.get());
            }
        } else {
            row[4] = entry->firmware_version;
            row[5] = entry->driver_version;
        }
        if (answered != 7)
            silent << entry->ip_str;
        for (QString& cell : row)
            cell = csv_field(cell);
        out << QStringList(row.toList()).join(QLatin1Char(',')) << "\n";
    }
    out.flush();
    if (!AppSettings::write_file(export_file_name, bytes)) {
        qDebug() << "export: cannot write" << export_file_name;
        if (notify_manager != nullptr)
            notify_manager->notify(tr("警告"), tr("导出失败"), {});
        return;
    }
    if (notify_manager != nullptr) {
        notify_manager->notify(QString(), tr("导出完成"), {{QStringLiteral("icon"), QStringLiteral(":img/ok.svg")}});
        if (!silent.isEmpty())
            notify_manager->notify(
                tr("警告"), tr("以下执行器未全部应答，其未读到的数据留空：%1").arg(silent.join(QStringLiteral(" "))),
                {});
    }
}

// ---- language ----

void SeriesConnection::redraw_ui_slots()
{
    ui->retranslateUi(this);
    // A language switch starts the velocity over at 0; the form sets that
    // untranslated text only when it is built.
    ui->set_velocity_lineedit->setText(QStringLiteral("0"));
    robot_check_window->retranslateUi();
    // The version labels show "xx.xx.xx.xx" again until the dialog is next filled.
    upgrade_dialog.retranslate(tr("串联"));
}
