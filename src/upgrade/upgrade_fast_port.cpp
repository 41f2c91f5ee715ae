#include "upgrade/upgrade_confirmation.h"

#include <QMessageBox>

#include "link/actuator_thread.h"
#include "protocol/settings_flags.h"

namespace {

QMessageBox*& fast_port_box()
{
    // One box for the whole process, created on first use and never freed:
    // the information and series pages show the same window.
    static QMessageBox* box = nullptr;
    return box;
}

} // namespace

void UpgradeConfirmation::ota_with_fast_port(ActuatorThread* thread)
{
    if (!SettingsFlags::open_fast || thread == nullptr)
        return;
    thread->hold_back_polls(ActuatorThread::HoldBack::upgrade);
    QMessageBox*& box = fast_port_box();
    if (box == nullptr) {
        box = new QMessageBox();
        box->setIcon(QMessageBox::Warning);
        box->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        box->setWindowTitle(tr("警告"));
        box->setText(tr(
            "当前控制接口为fast接口，OTA升级已开始，为防止干扰OTA，当前fast接口将不会再对此执行器发送指令。清除设备并重新搜索后fast接口才会恢复并开始向此执行器发送指令"));
    }
    box->setModal(false);
    box->show();
}

QMessageBox* UpgradeConfirmation::fast_port_warning()
{
    return fast_port_box();
}
