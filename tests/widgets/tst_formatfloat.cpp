/*
 * Formats numbers with a limit on significant digits and a fixed count of decimals, under several
 * default locales, and compares the exact text. The rows cover padding, both rounding steps,
 * signs, the switch to exponent form and the locale's decimal separator.
 */
#include "FormatFloat.h"

#include <QLocale>
#include <QTest>

class TestFormatFloat : public QObject {
    Q_OBJECT
private slots:
    // Runs after every row, even a failed one, so a row's locale does not leak into the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void formats_data();
    void formats();
};

void TestFormatFloat::formats_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("expected");

    QTest::newRow("pads with zeros") << "C" << 123.45678 << 6 << 4 << "123.4570";
    QTest::newRow("zero") << "C" << 0.0 << 6 << 4 << "0.0000";
    QTest::newRow("no decimals") << "C" << 7.5 << 10 << 0 << "8";
    QTest::newRow("negative") << "C" << -2.5 << 10 << 2 << "-2.50";
    QTest::newRow("negative range end") << "C" << -100.0 << 10 << 2 << "-100.00";
    // Rounding to 2 significant digits comes first and gives 1.4, then padded to 1.40. Rounding
    // straight to two decimals would give 1.45.
    QTest::newRow("significant digits round first") << "C" << 1.449 << 2 << 2 << "1.40";
    QTest::newRow("rounds up into a new digit") << "C" << 9.96 << 2 << 2 << "10.00";
    QTest::newRow("rounds to zero without a sign") << "C" << -0.001 << 10 << 2 << "0.00";
    QTest::newRow("integer part fills the precision") << "C" << 1234567890.0 << 10 << 2 << "1234567890.00";
    QTest::newRow("integer part too long") << "C" << 12345678901.0 << 10 << 2 << "1.23456789e+10";
    // The integer part has 10 digits and would fit, but rounding to 10 significant digits makes it
    // 10000000000, which has 11, so the exponent form is used.
    QTest::newRow("rounding lengthens the integer part") << "C" << 9999999999.6 << 10 << 2 << "1e+10";
    QTest::newRow("large negative") << "C" << -98765432109.0 << 10 << 2 << "-9.876543211e+10";
    QTest::newRow("precision below one acts as one") << "C" << 4.0 << 0 << 1 << "4.0";
    QTest::newRow("negative digits act as none") << "C" << 4.25 << 10 << -3 << "4";
    QTest::newRow("comma locale") << "de_DE" << 1234.5 << 10 << 2 << "1234,50";
    QTest::newRow("comma locale negative") << "de_DE" << -0.25 << 10 << 2 << "-0,25";
    QTest::newRow("comma locale general") << "de_DE" << 12345678901.0 << 10 << 2 << "1,23456789E+10";
    QTest::newRow("grouping locale writes no groups") << "en_US" << 1234567.0 << 10 << 2 << "1234567.00";
}

void TestFormatFloat::formats() {
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(int, precision);
    QFETCH(int, digits);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(FormatFloatFixed(value, precision, digits), expected);
}

QTEST_GUILESS_MAIN(TestFormatFloat)
#include "tst_formatfloat.moc"
