#include "app/dev_list.h"

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "ui_dev_item.h"

#include <QCoreApplication>
#include <QHash>
#include <QIcon>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace {

// Shared by every device list of the process and kept until exit, so
// repeated conflicts update one box instead of piling up windows.
QMessageBox* duplicate_box = nullptr;

// The picture of a row, read and scaled once per picture and size: decoding
// the PNG for every row cost most of a row's time when a search brought
// hundreds of them.
QPixmap row_picture(QString const& path, QSize const& size)
{
    static QHash<QString, QPixmap> made;
    const QString key = path + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x')
                        + QString::number(size.height());
    auto const found = made.constFind(key);
    if (found != made.constEnd())
        return *found;
    const QIcon icon(path);
    const QPixmap picture = icon.pixmap(icon.actualSize(size));
    made.insert(key, picture);
    return picture;
}

} // namespace

DevItem::DevItem(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_DevItem)
{
    ui->setupUi(this);
}

DevItem::~DevItem()
{
    delete ui;
}

DevList::DevList(DevListManager& registry)
    : QObject(nullptr)
    , registry(registry)
{
    // Both come in the GUI thread, right where the registry learns them.
    connect(&registry, &DevListManager::duplicate_address_signal, this, &DevList::show_duplicate_warning);
    connect(&registry, &DevListManager::clearing_signal, this, [this] { clear_rows(); });
}

DevList::~DevList()
{
    registry.set_selection_source({});
}

void DevList::init(QListWidget* list)
{
    this->list = list;
    registry.set_selection_source([this] { return current_entry(); });
    connect(list, &QListWidget::itemClicked, this, [this] { emit registry.device_clicked_signal(); });
    connect(list, &QListWidget::currentItemChanged, this, [this] { emit registry.current_device_changed_signal(); });
    silence_timer.setInterval(silence_check_ms);
    connect(&silence_timer, &QTimer::timeout, this, [this] { mark_silent_rows(); });
    silence_timer.start();
}

void DevList::mark_silent_rows()
{
    for (auto const& entry : registry.get_item_manager_vect()) {
        auto const found = rows.find(entry.get());
        ActuatorThread const* thread = entry->thread;
        if (found == rows.end() || thread == nullptr || thread->clock == nullptr)
            continue;
        long long const now = thread->clock->nsecsElapsed();
        bool const silent = thread->unanswered_for(now) >= silent_after_ns;
        QString tip;
        if (silent) {
            long long const last = thread->last_answer_time();
            tip = last == 0 ? QCoreApplication::translate("DevListManager", "执行器无应答")
                            : QCoreApplication::translate("DevListManager", "执行器%1秒无应答")
                                  .arg(double(now - last) / 1e9, 0, 'f', 1);
        }
        row_t const& row = found->second;
        // A disabled row greys its texts and its icon; it stays selectable.
        if (row.widget->isEnabled() == silent)
            row.widget->setEnabled(!silent);
        if (row.widget->toolTip() != tip) {
            row.widget->setToolTip(tip);
            row.item->setToolTip(tip);
        }
    }
}

QMessageBox* DevList::duplicate_warning()
{
    return duplicate_box;
}

void DevList::show_duplicate_warning(QString const& ip_text)
{
    if (duplicate_box == nullptr) {
        duplicate_box = new QMessageBox(QMessageBox::Warning, QCoreApplication::translate("DevListManager", "警告"),
                                        QString(), QMessageBox::NoButton, nullptr);
    }
    duplicate_box->setText(QCoreApplication::translate("DevListManager", "%1的执行器存在有重复ip,请检查").arg(ip_text));
    duplicate_box->setModal(false);
    duplicate_box->show();
}

void DevList::fill_row(DevItemManager const& entry, row_t const& row)
{
    Ui_DevItem& ui = *row.widget->ui;
    ui.ip_label->setText(QStringLiteral("IP:") + entry.ip_str);

    ui.type_label->setPixmap(row_picture(entry.type == QLatin1String("Actuator") ? QStringLiteral(":/img/motor_new.png")
                                                                                 : QStringLiteral(":/img/motor.png"),
                                         ui.type_label->size()));

    ui.comm_label->setText(QCoreApplication::translate("DevListManager", "通信固件:") + entry.firmware_version);
    ui.drv_label->setText(QCoreApplication::translate("DevListManager", "驱动固件:") + entry.driver_version);
    row.item->setSizeHint(QSize(row.widget->width(), row.widget->height() + 15));
}

void DevList::show_dev_item(QListWidget& list)
{
    show_rows(list, DevListManager::at_once);
}

void DevList::show_rows(QListWidget& list, int limit)
{
    std::vector<DevItemManager const*> batch;
    bool more = false;
    for (auto const& entry : registry.get_item_manager_vect()) {
        if (rows.count(entry.get()) != 0)
            continue;
        if (int(batch.size()) == limit) {
            more = true;
            break;
        }
        batch.push_back(entry.get());
    }
    if (!batch.empty()) {
        // One insertion for the whole batch: the view lays out every row
        // that has a widget at each insertion, so rows inserted one by one
        // cost more the longer the list grows.
        int const first = list.count();
        QStringList blanks;
        for (std::size_t i = 0; i < batch.size(); ++i)
            blanks << QString();
        list.insertItems(first, blanks);
        for (int i = 0; i < int(batch.size()); ++i) {
            row_t& row = rows[batch[std::size_t(i)]];
            row.widget = new DevItem();
            row.item = list.item(first + i);
            fill_row(*batch[std::size_t(i)], row);
            list.setItemWidget(row.item, row.widget);
        }
    }
    if (more) {
        // A row costs about a millisecond: a longer list is finished in
        // later turns of the event loop, which stays responsive meanwhile.
        QPointer<QListWidget> target(&list);
        QTimer::singleShot(0, this, [this, target] {
            if (target)
                show_rows(*target, DevListManager::per_turn);
        });
    }
}

void DevList::retranslateUi()
{
    for (auto const& entry : registry.get_item_manager_vect()) {
        auto const found = rows.find(entry.get());
        if (found == rows.end())
            continue;
        found->second.widget->ui->retranslateUi(found->second.widget);
        fill_row(*entry, found->second);
    }
}

void DevList::clear_rows()
{
    for (auto const& entry : registry.get_item_manager_vect()) {
        auto const found = rows.find(entry.get());
        if (found == rows.end())
            continue;
        // Forgotten first: deleting the current row makes another current,
        // and the selection must not find the row being deleted.
        row_t const row = found->second;
        rows.erase(found);
        // Taking the row out of the list makes the view schedule the row
        // widget for deletion; deleting it right away cancels that.
        delete row.item;
        delete row.widget;
    }
}

DevItemManager* DevList::current_entry() const
{
    if (list == nullptr)
        return nullptr;
    QListWidgetItem* current = list->currentItem();
    if (current == nullptr)
        return nullptr;
    for (auto const& entry : registry.get_item_manager_vect()) {
        auto const found = rows.find(entry.get());
        if (found != rows.end() && found->second.item == current)
            return entry.get();
    }
    return nullptr;
}

DevItem* DevList::dev_item(DevItemManager const* entry) const
{
    auto const found = rows.find(entry);
    return found != rows.end() ? found->second.widget : nullptr;
}

QListWidgetItem* DevList::list_item(DevItemManager const* entry) const
{
    auto const found = rows.find(entry);
    return found != rows.end() ? found->second.item : nullptr;
}
