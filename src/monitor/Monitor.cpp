#include "monitor/Monitor.h"

#include <QComboBox>
#include <QVBoxLayout>

#include "link/dev_manager.h"
#include "shell/mytablewidget.h"

Monitor::Monitor(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent)
    : MyWidget(parent)
    , dev_list_manager(dev_list_manager)
    , clock(clock)
{
    // An undocked page is a window of its own; closing it must not end the tool.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table = new MyTableWidget(this);
    table->setObjectName(QStringLiteral("monitor_table"));
    layout->addWidget(table);
}

Monitor::~Monitor() = default;

void Monitor::updataip_slot()
{
    const QVector<QString> addresses = dev_list_manager.get_all_dev_ip();
    for (int row = 0; row < table->rowCount(); ++row) {
        auto* choice = qobject_cast<QComboBox*>(table->cellWidget(row, device_column));
        if (choice == nullptr)
            continue;
        // A row keeps watching its device for as long as that device is known.
        const QString kept = choice->currentText();
        const QSignalBlocker quiet(choice);
        choice->clear();
        for (QString const& address : addresses)
            choice->addItem(address);
        const int index = choice->findText(kept);
        choice->setCurrentIndex(index >= 0 ? index : (addresses.isEmpty() ? -1 : 0));
    }
}

void Monitor::redraw_ui_slots()
{
}
