#pragma once

#include <QString>

// Rounds `value` to `precision` significant digits (1 to 17), then writes it in fixed-point notation with
// exactly `digits` decimals (0 to 18) and the default locale's decimal separator, without group separators.
// A value with more integer digits than `precision` is written in general notation instead.
//
//   FormatFloatFixed(123.45678, 6, 4) == "123.4570"      FormatFloatFixed(-2.5, 10, 2) == "-2.50"
QString FormatFloatFixed(double value, int precision, int digits);
