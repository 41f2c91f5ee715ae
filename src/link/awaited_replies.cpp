#include "link/awaited_replies.h"

namespace {

QString key(QString const& ip, QString const& reply)
{
    return ip + QLatin1Char(' ') + reply;
}

} // namespace

QString AwaitedReplies::reply_to(QString const& request)
{
    // Both writes of "/config" are acknowledged alike; the register
    // protocol's immediate gains answer as the JSON ones do; every firmware
    // request, of either generation, is answered as "ota".
    if (request == QLatin1String("set_comm_config") || request == QLatin1String("set_ctrl_config"))
        return QStringLiteral("set_config");
    if (request == QLatin1String("rmaio_get_pidPD_imm"))
        return QStringLiteral("get_pid_param_imm");
    if (request == QLatin1String("rmaio_set_pidPD_imm"))
        return QStringLiteral("set_pid_param_imm");
    if (request.startsWith(QLatin1String("ota")) || request.startsWith(QLatin1String("rmaio_ota")))
        return QStringLiteral("ota");
    return request;
}

void AwaitedReplies::asked(QString const& ip, QString const& request)
{
    ++waiting[key(ip, reply_to(request))];
}

bool AwaitedReplies::take(QString const& ip, QString const& reply)
{
    auto const it = waiting.find(key(ip, reply));
    if (it == waiting.end())
        return false;
    if (--it.value() <= 0)
        waiting.erase(it);
    return true;
}
