#include "link/actuator_info_data.h"

void ActuatorInfoData::add_log_line(QString const& text)
{
    log.update([&text](log_t& l) {
        QString& history = l.history;
        history += text;
        history += QLatin1Char('\n');
        if (history.size() > log_history_limit) {
            // Drop the oldest lines down to three quarters of the limit, so
            // the copy is paid once per quarter of it, not per datagram.
            int const keep = log_history_limit / 4 * 3;
            int from = history.size() - keep;
            int const line_start = history.indexOf(QLatin1Char('\n'), from - 1);
            if (line_start >= 0 && line_start + 1 < history.size())
                from = line_start + 1;
            history.remove(0, from);
        }
        l.text = text;
    });
}
