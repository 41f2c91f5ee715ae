#include "info/info.h"

Info::Info(QWidget* parent)
    : MyWidget(parent)
{
}

Info::~Info() = default;

void Info::update_info_slot(QString const& str, QString const& state, QString const& ip_str)
{
    Q_UNUSED(str)
    Q_UNUSED(state)
    Q_UNUSED(ip_str)
}
