#include "info/info.h"

#include <algorithm>

#include "info/detailed_config.h"
#include "info/log_view.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_generation.h"
#include "ui_info.h"

namespace {

// Step counters of the two timers, shared by every page object.
int poll_cnt = 0;
int fetch_cnt = 0;

} // namespace

void Info::poll_step()
{
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    if (entry == nullptr)
        return;
    if (entry->thread != nullptr)
        mark_stale_values(*entry);
    if (poll_cnt == 1)
        emit entry->tx_signal(QStringLiteral("get_comm"));
    else if (ui->udp_log_flg->isChecked())
        emit entry->tx_signal(QStringLiteral("udp_log"));
    poll_cnt = (poll_cnt + 1) % 3;
}

void Info::mark_stale_values(DevItemManager& entry)
{
    // The measured values come with every poll; a temperature may come once
    // a second only and so tells less about whether the actuator answers.
    auto& control = entry.thread->control_data;
    long long measured_at = 0;
    for (auto* chart : {&control.position, &control.velocity, &control.current}) {
        bool ok = false;
        ActuatorThread::TimeData const sample = control.get_timedata_back_try(*chart, ok);
        if (ok)
            measured_at = std::max(measured_at, sample.time);
    }
    if (measured_at == 0)
        return; // nothing measured yet, or a writer holds every buffer right now
    bool const live = clock.nsecsElapsed() - measured_at <= stale_after_ns;
    for (QLabel* label : live_labels()) {
        if (label->isEnabled() != live)
            label->setEnabled(live);
    }
}

void Info::fetch_step()
{
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    if (entry == nullptr)
        return;
    // The selection moved (arrow keys) while the sequence ran for another
    // actuator: the steps already taken were that one's, so this one's
    // sequence starts from its first step.
    if (entry->ip_str != fetch_ip) {
        fetch_ip = entry->ip_str;
        fetch_cnt = 0;
    }
    switch (fetch_cnt) {
    case 0:
        if (ActuatorGeneration::has_operation_flags(entry->protocol_version))
            ask(*entry, QStringLiteral("get_flag_of_operation"));
        break;
    case 1:
        if (ActuatorGeneration::has_stored_gains(entry->protocol_version))
            ask(*entry, QStringLiteral("get_pid_param"));
        break;
    case 2:
        ask(*entry, QStringLiteral("get_comm_config"));
        break;
    default:
        emit ui->get_cfg_btn->clicked(false);
        fetch_timer.stop();
        break;
    }
    fetch_cnt = (fetch_cnt + 1) % 4;
}

DevItemManager* Info::show_selected_device()
{
    clear_info();
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    // The detailed window must never hold one actuator's image while
    // another is selected: its "set" would write that image's values here.
    detailed_config_window->follow_selection(entry != nullptr ? entry->ip_str : QString());
    if (entry == nullptr)
        return nullptr;
    ctrl_config_read.remove(entry->ip_str);
    if (entry->thread != nullptr)
        show_log_history(*entry->thread);
    // Discovery told the generation, so its panels need no reply to wait for.
    config_show(entry->protocol_version);
    return entry;
}

void Info::show_log_history(ActuatorThread& thread)
{
    log_view->show_history(thread.info_data.log_history());
}

void Info::current_device_changed()
{
    // The registry empties the list under its write lock, and deleting rows
    // moves the current one while entries are half destroyed: leave the page
    // alone until the list is stable again, then show what is current then
    // (nothing, after the devices were cleared).
    if (!dev_list_manager.try_read([this] { show_selected_device(); }))
        QMetaObject::invokeMethod(
            this, [this] { current_device_changed(); }, Qt::QueuedConnection);
}

void Info::device_selected()
{
    DevItemManager* entry = show_selected_device();
    if (entry == nullptr)
        return;
    // A sequence serves one actuator: clicking another one starts its own
    // from the first step, or its flags and gains would never be read.
    if (entry->ip_str != fetch_ip) {
        fetch_ip = entry->ip_str;
        fetch_cnt = 0;
    }
    fetch_timer.start();
    for (auto const& other : dev_list_manager.get_item_manager_vect()) {
        if (other->thread == nullptr)
            continue;
        other->thread->control_data.info_selected_flag.store(other->ip_str == entry->ip_str);
    }
}
