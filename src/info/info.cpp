#include "info/info.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "link/actuator_thread.h"

#include "shell/main_startup.h"

Info::Info(QWidget* parent)
    : MyWidget(parent)
{
}

Info::Info(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent)
    : MyWidget(parent)
{
    Q_UNUSED(dev_list_manager)
    Q_UNUSED(clock)
    // An undocked page is a window of its own; closing it must not end the tool.
    setAttribute(Qt::WA_QuitOnClose, false);
}

Info::~Info() = default;

void Info::restart()
{
    QCoreApplication::exit(restart_exit_code);
}

void Info::update_info_slot(QString const& str, QString const& state, QString const& ip_str)
{
    Q_UNUSED(str)
    Q_UNUSED(state)
    Q_UNUSED(ip_str)
}

void Info::redraw_ui_slots()
{
}

namespace {
QMessageBox*& fast_port_box()
{
    // One box for the whole process, created on first use and never freed:
    // the series page and this page show the same window.
    static QMessageBox* box = nullptr;
    return box;
}
} // namespace

void Info::ota_with_fast_port(ActuatorThread* thread)
{
    if (thread == nullptr)
        return;
    thread->set_wait_mtime(ota_hold_back_ms);
    QMessageBox*& box = fast_port_box();
    if (box == nullptr) {
        box = new QMessageBox();
        box->setIcon(QMessageBox::Warning);
        box->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        box->setWindowTitle(tr("警告"));
        box->setText(tr("当前控制接口为fast接口，OTA升级已开始，为防止干扰OTA，当前fast接口将不会再对此执行器发送指令。清除设备并重新搜索后fast接口才会恢复并开始向此执行器发送指令"));
    }
    box->setModal(false);
    box->show();
}

QMessageBox* Info::fast_port_warning()
{
    return fast_port_box();
}
