/*
 * Writes a number as fixed-point text by rounding twice: first to the significant digits, through
 * scientific text, then to the decimals in the default locale.
 */
#include "FormatFloat.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {
bool IsSignedZero(const QString& text, const QLocale& locale) {
    return text.startsWith(locale.negativeSign()) &&
           std::all_of(text.begin() + locale.negativeSign().size(), text.end(), [&](QChar c) {
               return c == locale.zeroDigit().front() || c == locale.decimalPoint().front();
           });
}
} // namespace

QString FormatFloatFixed(double value, int precision, int digits) {
    precision = std::clamp(precision, 1, 17);
    digits = std::clamp(digits, 0, 18);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (!std::isfinite(value))
        return locale.toString(value);

    // Decimal rounding through the scientific text avoids the binary error of scaling by powers of ten.
    const QString scientific = QString::number(value, 'e', precision - 1);
    const double rounded = scientific.toDouble();
    const int exponent = scientific.mid(scientific.indexOf(u'e') + 1).toInt();
    // The integer part has exponent + 1 digits: 12345 at precision 3 becomes 1.23e+04, and 5 > 3
    // selects general notation.
    if (exponent + 1 > precision)
        return locale.toString(rounded, 'g', precision);

    QString text = locale.toString(rounded, 'f', digits);
    // A small negative value can round to zeros alone: -0.001 with two decimals gives "-0.00",
    // shown as "0.00".
    if (IsSignedZero(text, locale))
        text.remove(0, locale.negativeSign().size());
    return text;
}
