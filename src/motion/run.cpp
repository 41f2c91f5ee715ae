#include "motion/run.h"

Run::Run(QWidget* parent)
    : MyWidget(parent)
{
}

Run::~Run() = default;

void Run::update_run_slot(QString const& str, QString const& state, QString const& ip_str)
{
    Q_UNUSED(str)
    Q_UNUSED(state)
    Q_UNUSED(ip_str)
}
