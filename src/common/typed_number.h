#pragma once

#include <QString>

// Numbers the user types into a field whose value goes to an actuator. An
// empty or mistyped text must never go out as 0, nor "nan", "inf" or a
// number beyond a float's range as NaN or infinity: the pages read such
// fields through these two.

// The text as a finite number (C-locale syntax, white space around it
// ignored); false, and `out` untouched, for anything else.
bool typed_number(QString const& text, double& out);

// As typed_number, and also false beyond the range of a float, for a value
// that goes out as one (it would arrive infinite).
bool typed_float(QString const& text, double& out);
