/*
 * Parses text through a local value, so refused text leaves the caller's variable alone;
 * typed_float adds a magnitude check on top of typed_number.
 */
#include "common/typed_number.h"

#include <cfloat>
#include <cmath>

bool typed_number(QString const& text, double& out)
{
    bool ok = false;
    double const value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool typed_float(QString const& text, double& out)
{
    double value = 0.0;
    if (!typed_number(text, value) || std::fabs(value) > static_cast<double>(FLT_MAX))
        return false;
    out = value;
    return true;
}
