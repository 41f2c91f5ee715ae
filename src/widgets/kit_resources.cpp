/*
 * Works from global functions because Q_INIT_RESOURCE cannot be used inside a namespace.
 */
#include "widgets/kit_resources.h"

#include <QtGlobal>

void init_shell_resources()
{
    Q_INIT_RESOURCE(res);
}

void init_translation_resources()
{
    Q_INIT_RESOURCE(orx_translations);
}
