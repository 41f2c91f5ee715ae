// The selection the pages follow, without the program's device list: a
// plain list with one text row per registry entry, whose current row is the
// selected device. It tells the registry the selection and passes a click
// and a change of the current row on, as the program's list does, so a test
// of a page selects with `list.setCurrentRow`, a click or a key, and links
// no library above the pages. The rows carry no widget, picture or silence
// marking: those are the program's and tested there (tests/app).
#pragma once

#include "link/dev_item.h"
#include "link/dev_manager.h"

#include <QListWidget>
#include <QListWidgetItem>
#include <QObject>

#include <map>

class SelectionRows : public QObject
{
public:
    explicit SelectionRows(DevListManager& registry)
        : registry(registry)
    {
        // Comes while the registry lets go of its entries: their rows go
        // with them.
        connect(&registry, &DevListManager::clearing_signal, this, [this] { clear_rows(); });
    }
    ~SelectionRows() override { registry.set_selection_source({}); }
    SelectionRows(SelectionRows const&) = delete;
    SelectionRows& operator=(SelectionRows const&) = delete;

    // The list whose current row is the selection.
    void init(QListWidget* list)
    {
        this->list = list;
        registry.set_selection_source([this] { return current_entry(); });
        connect(list, &QListWidget::itemClicked, this, [this] { emit this->registry.device_clicked_signal(); });
        connect(list, &QListWidget::currentItemChanged, this,
                [this] { emit this->registry.current_device_changed_signal(); });
    }

    // Rows for the entries that have none yet, below the rows already there.
    void show_dev_item(QListWidget& list)
    {
        for (auto const& entry : registry.get_item_manager_vect()) {
            if (rows.count(entry.get()) != 0)
                continue;
            auto* item = new QListWidgetItem(entry->ip_str);
            rows[entry.get()] = item;
            list.addItem(item);
        }
    }

    QListWidgetItem* list_item(DevItemManager const* entry) const
    {
        auto const found = rows.find(entry);
        return found != rows.end() ? found->second : nullptr;
    }

    QListWidget* list = nullptr;

private:
    void clear_rows()
    {
        for (auto found = rows.begin(); found != rows.end();) {
            // Forgotten first: deleting the current row makes another
            // current, and the selection must not find the row going.
            QListWidgetItem* const item = found->second;
            found = rows.erase(found);
            delete item;
        }
    }

    DevItemManager* current_entry() const
    {
        QListWidgetItem* const current = list != nullptr ? list->currentItem() : nullptr;
        if (current == nullptr)
            return nullptr;
        for (auto const& entry : registry.get_item_manager_vect()) {
            auto const found = rows.find(entry.get());
            if (found != rows.end() && found->second == current)
                return entry.get();
        }
        return nullptr;
    }

    DevListManager& registry;
    std::map<DevItemManager const*, QListWidgetItem*> rows;
};
