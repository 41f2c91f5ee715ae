#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <map>

class DevItemManager;
class DevListManager;
class QListWidget;
class QListWidgetItem;
class QMessageBox;
class Ui_DevItem;

// The row widget of one device in the device list (form dev_item.ui).
class DevItem : public QWidget
{
    Q_OBJECT

public:
    explicit DevItem(QWidget* parent = nullptr);
    ~DevItem() override;

    Ui_DevItem* ui;
};

// The device list: one row per registry entry, made when a search ends, and
// the warning about two actuators on one address. The registry knows no
// widget: it announces what it learns, and this list shows it. The list's
// current row is the selected device; the registry answers
// get_selected_dev_manager from here and passes the list's clicks and
// selection changes on to the pages.
class DevList : public QObject
{
    Q_OBJECT

public:
    explicit DevList(DevListManager& registry);
    ~DevList() override;
    DevList(DevList const&) = delete;
    DevList& operator=(DevList const&) = delete;

    // The list whose current row is the selection.
    void init(QListWidget* list);
    // Rows for the entries that have none yet, below the rows already there.
    void show_dev_item(QListWidget& list);
    void retranslateUi();

    // The row of an entry; null while it has none.
    DevItem* dev_item(DevItemManager const* entry) const;
    QListWidgetItem* list_item(DevItemManager const* entry) const;

    // The process-wide warning about two actuators on one address; null
    // until the first conflict.
    static QMessageBox* duplicate_warning();

    // A row is greyed once its actuator has left a poll unanswered this
    // long; its tooltip then tells how long ago it last answered.
    static constexpr long long silent_after_ns = 2000000000LL;
    // How often the rows are looked at.
    static constexpr int silence_check_ms = 250;

    QListWidget* list = nullptr;

private:
    struct row_t
    {
        DevItem* widget = nullptr;
        QListWidgetItem* item = nullptr;
    };

    void show_rows(QListWidget& list, int limit);
    // Every row goes, as the registry lets go of its entries.
    void clear_rows();
    DevItemManager* current_entry() const;
    static void show_duplicate_warning(QString const& ip_text);
    static void fill_row(DevItemManager const& entry, row_t const& row);
    // Greys the rows of actuators that stopped answering, and ungreys them
    // when they answer again.
    void mark_silent_rows();

    DevListManager& registry;
    std::map<DevItemManager const*, row_t> rows;
    QTimer silence_timer;
};
