#pragma once

#include <cstdint>

#include "dos/text.h"

namespace rorodir {

// A number as the report prints it: a sign position (blank, or "-" below
// zero), the digits rounded to significantDigits, no zero before the point,
// no trailing zeros after it (nor the point when nothing is left), and one
// trailing blank. 12 -> " 12 ", 0.5 -> " .5 ", -2 -> "-2 ".
Text NumberText(double value, int significantDigits);

// freeBytes in decimal megabytes rounded to two decimals, an exact half to
// the even one.
double FreeMegabytes(int64_t freeBytes);

}  // namespace rorodir
