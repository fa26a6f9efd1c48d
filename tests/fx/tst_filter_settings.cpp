// Settings written on a command line for the parameter kinds beyond plain numbers, points and colours:
// whole numbers, choices and on/off. (The programs' own tests cover the rest, through the programs.)
#include "Catalogue.h"
#include "Filter.h"
#include "FilterSettings.h"

#include <QTest>

using namespace prismatica;

namespace {

FilterClass kindsProbe() {
    return {"Test",
            "Kinds Probe",
            "A whole number, a choice and a flag",
            {integer("Levels", "", 2, 32, 6), choice("Mode", "", {"Normal", "Multiply", "Color Dodge"}, 1),
             toggle("Flag", "", false)},
            {shaderPass("color/invert")}};
}

} // namespace

class FilterSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { registerFilter(kindsProbe()); }
    void cleanupTestCase() { unregisterFilter("Kinds Probe"); }
    void settingsOfTheNewKinds_data();
    void settingsOfTheNewKinds();
    void outOfRangeWholeNumbersClampWhenAsked();
    void valuesAreFormattedAsTheyAreWritten();
};

void FilterSettingsTest::settingsOfTheNewKinds_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QVariant>("value");  // stored in the filter; invalid where the setting is refused
    QTest::addColumn<QString>("message"); // the refusal, after "Kinds Probe: "

    const QVariant refused;
    QTest::newRow("whole number") << "Levels=7" << QVariant(7) << "";
    QTest::newRow("whole number written with a point") << "Levels= 12.0 " << QVariant(12) << "";
    QTest::newRow("fraction") << "Levels=6.5" << refused
                              << "Levels=6.5 is not a whole number; the range is 2..32";
    QTest::newRow("whole number out of range") << "Levels=33" << refused << "Levels=33 is out of range 2..32";
    QTest::newRow("huge whole number") << "Levels=1e300" << refused << "Levels=1e300 is out of range 2..32";
    QTest::newRow("infinite whole number")
        << "Levels=inf" << refused << "Levels=inf is not a finite number; the range is 2..32";
    QTest::newRow("text for a whole number") << "Levels=many" << refused << "Levels=many is not a number";

    QTest::newRow("label") << "Mode=Color Dodge" << QVariant(2) << "";
    QTest::newRow("label ignoring case") << "mode=nOrMaL" << QVariant(0) << "";
    QTest::newRow("index") << "Mode=2" << QVariant(2) << "";
    QTest::newRow("index past the last") << "Mode=3" << refused << "Mode=3 is out of range 0..2";
    QTest::newRow("fractional index")
        << "Mode=0.5" << refused << "Mode=0.5 is not a whole number; the range is 0..2";
    QTest::newRow("unknown label")
        << "Mode=Dodge" << refused
        << "Mode=Dodge is not a choice; write Mode=label, one of Normal, Multiply, Color Dodge";

    QTest::newRow("on") << "Flag=on" << QVariant(true) << "";
    QTest::newRow("TRUE") << "Flag=TRUE" << QVariant(true) << "";
    QTest::newRow("1") << "Flag=1" << QVariant(true) << "";
    QTest::newRow("off") << "Flag=Off" << QVariant(false) << "";
    QTest::newRow("false") << "Flag=false" << QVariant(false) << "";
    QTest::newRow("0") << "Flag=0" << QVariant(false) << "";
    QTest::newRow("2") << "Flag=2" << refused << "Flag=2 is not on or off; write Flag=on or Flag=off";
    QTest::newRow("yes") << "Flag=yes" << refused << "Flag=yes is not on or off; write Flag=on or Flag=off";

    QTest::newRow("an unknown parameter lists the kinds")
        << "Level=3" << refused
        << "no parameter \"Level\"; its parameters: Levels (whole number 2..32), "
           "Mode (one of Normal, Multiply, Color Dodge), Flag (on or off)";
}

// A setting that parses reaches the filter as its parameter's kind, unchanged by the filter's own checks.
void FilterSettingsTest::settingsOfTheNewKinds() {
    QFETCH(QString, setting);
    QFETCH(QVariant, value);
    QFETCH(QString, message);

    const ParsedFilterChoice parsed = parseFilterChoice("Kinds Probe:" + setting);
    QCOMPARE(parsed.message, message.isEmpty() ? QString() : "Kinds Probe: " + message);
    QCOMPARE(parsed.ok(), value.isValid());
    QVERIFY(parsed.notes.isEmpty());
    if (!value.isValid())
        return;
    QCOMPARE(parsed.choice.values.size(), 1);
    Filter filter(*parsed.choice.filterClass);
    const QString name = parsed.choice.values[0].first;
    QCOMPARE(filter.setValue(name, parsed.choice.values[0].second), Filter::ValueWrite::Stored);
    QCOMPARE(filter.value(name)->typeId(), value.typeId());
    QCOMPARE(*filter.value(name), value);
}

void FilterSettingsTest::outOfRangeWholeNumbersClampWhenAsked() {
    const ParsedFilterChoice parsed = parseFilterChoice("Kinds Probe:Levels=-1e30,Mode=7", OutOfRange::Clamp);
    QVERIFY(parsed.ok());
    QCOMPARE(parsed.notes, (QStringList{"Kinds Probe: Levels=-1e30 is out of range 2..32; clamped to 2",
                                        "Kinds Probe: Mode=7 is out of range 0..2; clamped to 2"}));
    QCOMPARE(parsed.choice.values[0].second, QVariant(2));
    QCOMPARE(parsed.choice.values[1].second, QVariant(2));
}

// What a listing shows can be written back as a setting.
void FilterSettingsTest::valuesAreFormattedAsTheyAreWritten() {
    const FilterClass probe = kindsProbe();
    QCOMPARE(formatSettingValue(probe.Params[0], 17), QString("17"));
    QCOMPARE(formatSettingValue(probe.Params[1], 2), QString("Color Dodge"));
    QCOMPARE(formatSettingValue(probe.Params[1].ValueType, 2), QString("2"));
    QCOMPARE(formatSettingValue(probe.Params[2], true), QString("on"));
    QCOMPARE(formatSettingValue(probe.Params[2], false), QString("off"));
    for (const ParameterDeclaration& p : probe.Params) {
        const ParsedFilterChoice parsed = parseFilterChoice(
            QStringLiteral("Kinds Probe:%1=%2").arg(p.Name, formatSettingValue(p, p.Default)));
        QVERIFY2(parsed.ok(), qPrintable(parsed.message));
        QCOMPARE(parsed.choice.values[0].second, p.Default);
    }
}

QTEST_GUILESS_MAIN(FilterSettingsTest)
#include "tst_filter_settings.moc"
