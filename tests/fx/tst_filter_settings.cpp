// Settings written on a command line for the parameter kinds beyond plain numbers, points and colours:
// whole numbers, choices and on/off (the programs' own tests cover the rest, through the programs); and the
// text and JSON forms of settings of every kind, which read back as the same settings.
#include "Catalogue.h"
#include "Filter.h"
#include "FilterSettings.h"

#include <QJsonDocument>
#include <QTest>

using namespace prismatica;

namespace {

// The rows below depend on these numbers and on the order of the labels: Levels runs from 2 to 32,
// and Mode has the indices 0 to 2 and starts at 1, Multiply.
FilterClass kindsProbe() {
    return {"Test",
            "Kinds Probe",
            "A whole number, a choice and a flag",
            {integer("Levels", "", 2, 32, 6), choice("Mode", "", {"Normal", "Multiply", "Color Dodge"}, 1),
             toggle("Flag", "", false)},
            {shaderPass("color/invert")}};
}

// One parameter of every kind that holds a value, and a second picture.
FilterClass everyKind() {
    // Two entries are chosen for their edge cases. Center's default is a fraction of the picture,
    // so in pixels it depends on the picture's size, and the label "Soft, Light" contains the
    // comma that separates settings on a command line.
    return {"Test",
            "Every Kind",
            "One parameter of each kind",
            {pixels(number("Radius", "", 0, 50, 5)), point("Center", "", {0.5, 0.5}),
             color("Tint", "", 0xFF3366AA), integer("Levels", "", 2, 32, 6),
             choice("Blend", "", {"Normal", "Soft, Light", "Screen"}, 0), toggle("Flag", "", true), target()},
            {shaderPass("color/invert")}};
}

// The settings of Every Kind with one value written, placed on a picture of `placedOn` (none when empty).
Settings everyKindWith(const QString& name, const QVariant& value, QSize placedOn) {
    Settings settings(everyKind());
    settings.placeOn(placedOn);
    settings.set(name, value);
    return settings;
}

} // namespace

// Checks the way from text or JSON to typed settings and back, without rendering anything. The two
// probe classes are registered first, because the parsers find a filter by its name, and are
// removed after the last test. Some rows give a setting with either its stored value or its
// refusal, others give a value with the text it must turn into, and the JSON rows give a whole
// layer with its error, message and notes.
class FilterSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        registerFilter(kindsProbe());
        registerFilter(everyKind());
    }
    void cleanupTestCase() {
        unregisterFilter("Kinds Probe");
        unregisterFilter("Every Kind");
    }
    void settingsOfTheNewKinds_data();
    void settingsOfTheNewKinds();
    void outOfRangeWholeNumbersClampWhenAsked();
    void valuesAreFormattedAsTheyAreWritten();
    void settingsReadBackAsWritten_data();
    void settingsReadBackAsWritten();
    void aPresetLayerIsCheckedAsACommandLineIs_data();
    void aPresetLayerIsCheckedAsACommandLineIs();
};

void FilterSettingsTest::settingsOfTheNewKinds_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QVariant>("value");  // stored in the filter; invalid where the setting is refused
    QTest::addColumn<QString>("message"); // the refusal, after "Kinds Probe: "

    // A default-constructed QVariant is invalid, and the test takes that as the sign that the
    // setting must be refused.
    const QVariant refused;
    QTest::newRow("whole number") << "Levels=7" << QVariant(7) << "";
    // The spaces around the number are dropped, and 12.0 passes because it has no fractional part,
    // unlike 6.5 below.
    QTest::newRow("whole number written with a point") << "Levels= 12.0 " << QVariant(12) << "";
    QTest::newRow("fraction") << "Levels=6.5" << refused
                              << "Levels=6.5 is not a whole number; the range is 2..32";
    QTest::newRow("whole number out of range") << "Levels=33" << refused << "Levels=33 is out of range 2..32";
    // 1e300 fits a double but no int, so the range has to be judged before the number is narrowed.
    // The message quotes the text as it was typed.
    QTest::newRow("huge whole number") << "Levels=1e300" << refused << "Levels=1e300 is out of range 2..32";
    QTest::newRow("infinite whole number")
        << "Levels=inf" << refused << "Levels=inf is not a finite number; the range is 2..32";
    QTest::newRow("text for a whole number") << "Levels=many" << refused << "Levels=many is not a number";

    // A choice is stored as the index of its label: Color Dodge is the third, so 2.
    QTest::newRow("label") << "Mode=Color Dodge" << QVariant(2) << "";
    QTest::newRow("label ignoring case") << "mode=nOrMaL" << QVariant(0) << "";
    QTest::newRow("index") << "Mode=2" << QVariant(2) << "";
    QTest::newRow("index past the last") << "Mode=3" << refused << "Mode=3 is out of range 0..2";
    QTest::newRow("fractional index")
        << "Mode=0.5" << refused << "Mode=0.5 is not a whole number; the range is 0..2";
    // Part of a label is not enough, even where it could mean just one of them.
    QTest::newRow("unknown label")
        << "Mode=Dodge" << refused
        << "Mode=Dodge is not a choice; write Mode=label, one of Normal, Multiply, Color Dodge";

    // On/off takes on, off, true, false, 1 and 0 in any case. Other words and numbers are refused
    // and not read as true.
    QTest::newRow("on") << "Flag=on" << QVariant(true) << "";
    QTest::newRow("TRUE") << "Flag=TRUE" << QVariant(true) << "";
    QTest::newRow("1") << "Flag=1" << QVariant(true) << "";
    QTest::newRow("off") << "Flag=Off" << QVariant(false) << "";
    QTest::newRow("false") << "Flag=false" << QVariant(false) << "";
    QTest::newRow("0") << "Flag=0" << QVariant(false) << "";
    QTest::newRow("2") << "Flag=2" << refused << "Flag=2 is not on or off; write Flag=on or Flag=off";
    QTest::newRow("yes") << "Flag=yes" << refused << "Flag=yes is not on or off; write Flag=on or Flag=off";

    // "Level" is not completed to "Levels"; the message lists what can be written for each
    // parameter instead.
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

    const ParsedSettings parsed = parseSettings("Kinds Probe:" + setting);
    QCOMPARE(parsed.message, message.isEmpty() ? QString() : "Kinds Probe: " + message);
    QCOMPARE(parsed.ok(), value.isValid());
    QVERIFY(parsed.notes.isEmpty());
    // A refused setting leaves no settings behind, not even the filter with its defaults.
    if (!value.isValid()) {
        QVERIFY(parsed.settings.isEmpty());
        return;
    }
    // The name is cut from the text as typed, so the row "mode=nOrMaL" also checks that looking up
    // a value ignores case.
    const QString name = setting.section('=', 0, 0).trimmed();
    // QVariant can find values of different numeric types equal, so the type is compared first: a
    // whole number must be stored as an int and not as a double.
    QCOMPARE(parsed.settings.value(name)->typeId(), value.typeId());
    QCOMPARE(*parsed.settings.value(name), value);
    Filter filter(parsed.settings);
    QCOMPARE(*filter.value(name), value);
}

void FilterSettingsTest::outOfRangeWholeNumbersClampWhenAsked() {
    // Both values end at 2 for different reasons: it is the lowest Levels, and it is the index of
    // the last Mode. Parsing still succeeds, and each clamped value leaves a note.
    const ParsedSettings parsed = parseSettings("Kinds Probe:Levels=-1e30,Mode=7", OutOfRange::Clamp);
    QVERIFY(parsed.ok());
    QCOMPARE(parsed.notes, (QStringList{"Kinds Probe: Levels=-1e30 is out of range 2..32; clamped to 2",
                                        "Kinds Probe: Mode=7 is out of range 0..2; clamped to 2"}));
    QCOMPARE(parsed.settings.values()[0], QVariant(2));
    QCOMPARE(parsed.settings.values()[1], QVariant(2));
}

// What a listing shows can be written back as a setting.
void FilterSettingsTest::valuesAreFormattedAsTheyAreWritten() {
    const FilterClass probe = kindsProbe();
    QCOMPARE(formatSettingValue(probe.Params[0], 17), QString("17"));
    QCOMPARE(formatSettingValue(probe.Params[1], 2), QString("Color Dodge"));
    // Given just the kind and not the declaration, the function has no labels to choose from and
    // writes the index.
    QCOMPARE(formatSettingValue(probe.Params[1].ValueType, 2), QString("2"));
    QCOMPARE(formatSettingValue(probe.Params[2], true), QString("on"));
    QCOMPARE(formatSettingValue(probe.Params[2], false), QString("off"));
    // Each default goes through text and back: Levels=6, Mode=Multiply and Flag=off.
    for (const ParameterDeclaration& p : probe.Params) {
        const ParsedSettings parsed =
            parseSettings(QStringLiteral("Kinds Probe:%1=%2").arg(p.Name, formatSettingValue(p, p.Default)));
        QVERIFY2(parsed.ok(), qPrintable(parsed.message));
        QCOMPARE(*parsed.settings.value(p.Name), p.Default);
    }
}

void FilterSettingsTest::settingsReadBackAsWritten_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QSize>("placedOn");
    QTest::addColumn<QString>("text"); // the text form; JSON is checked by reading it back

    // A default-constructed QSize is empty, which stands for settings not placed on a picture.
    const QSize none, photo(6000, 4000);
    // Writing 5, Radius's own default, counts as no change, so the text is the bare filter name
    // without a colon.
    QTest::newRow("all defaults") << "Radius" << QVariant(5.0) << none << "Every Kind";
    QTest::newRow("number") << "Radius" << QVariant(12.5) << none << "Every Kind:Radius=12.5";
    // A double is written with as many digits as it takes to read back the same double. The next
    // row holds the float 0.1 widened to a double, which is not the double 0.1, so shortening it
    // to 0.1 would change the setting.
    QTest::newRow("number with every digit")
        << "Radius" << QVariant(1.0 / 3) << none << "Every Kind:Radius=0.3333333333333333";
    QTest::newRow("number a slider holds")
        << "Radius" << QVariant(double(0.1f)) << none << "Every Kind:Radius=0.10000000149011612";
    QTest::newRow("whole number") << "Levels" << QVariant(17) << none << "Every Kind:Levels=17";
    QTest::newRow("choice by label") << "Blend" << QVariant(2) << none << "Every Kind:Blend=Screen";
    // Written as a label, the value would be split at its comma, so the index takes its place.
    QTest::newRow("choice whose label holds a comma")
        << "Blend" << QVariant(1) << none << "Every Kind:Blend=1";
    QTest::newRow("on/off") << "Flag" << QVariant(false) << none << "Every Kind:Flag=off";
    // The alpha comes first, as in #AARRGGBB: 80 is the alpha and FF the red.
    QTest::newRow("colour") << "Tint" << QVariant(0x80FF0000u) << none << "Every Kind:Tint=#80FF0000";
    QTest::newRow("point") << "Center" << QVariant(QPointF(10.5, -2)) << none
                           << "Every Kind:Center=(10.5,-2)";
    // Half of 6000 x 4000 is (3000, 2000), so the point equals its default on this picture and is
    // left out of the text.
    QTest::newRow("point at its default on a photo")
        << "Center" << QVariant(QPointF(3000, 2000)) << photo << "Every Kind";
    QTest::newRow("point moved on a photo")
        << "Center" << QVariant(QPointF(5999, 1)) << photo << "Every Kind:Center=(5999,1)";
}

// The text form is the command line's; both forms hold the values that differ from their defaults, and read
// back, once placed on the same picture, as the same settings.
void FilterSettingsTest::settingsReadBackAsWritten() {
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(QSize, placedOn);
    QFETCH(QString, text);

    const Settings written = everyKindWith(name, value, placedOn);
    QCOMPARE(*written.value(name), value);
    QCOMPARE(settingsText(written), text);
    // The loop variable is a copy because placing the settings changes them.
    for (ParsedSettings read : {parseSettings(text), settingsFromJson(settingsJson(written))}) {
        QVERIFY2(read.ok(), qPrintable(read.message));
        QVERIFY(read.notes.isEmpty());
        // Neither form records the picture's size. A point left out as a default gets its pixels
        // here, and a written one such as (5999,1) must stay where it is.
        read.settings.placeOn(placedOn);
        QVERIFY2(read.settings == written, qPrintable(settingsText(read.settings)));
    }
    // A JSON file holds numbers as text: they read back from it as they were written.
    const QJsonObject json = QJsonDocument::fromJson(QJsonDocument(settingsJson(written)).toJson()).object();
    QVERIFY(json == settingsJson(written));
}

void FilterSettingsTest::aPresetLayerIsCheckedAsACommandLineIs_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("error"); // a SettingsError
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("notes");

    const int none = int(SettingsError::None);
    // Names and labels are matched without regard to case here too. The comma in "soft, light"
    // does no harm, since JSON separates the values itself, and a point is an array of two
    // numbers.
    QTest::newRow("values") << QByteArray(R"({"filter": "every kind", "values": {"levels": 3, "Flag": false,
                                          "Blend": "soft, light", "Center": [1, 2], "Tint": "#FF000000"}})")
                            << none << "" << QStringList();
    QTest::newRow("no values") << QByteArray(R"({"filter": "Every Kind"})") << none << "" << QStringList();
    QTest::newRow("out of range, at the nearer end")
        << QByteArray(R"({"filter": "Every Kind", "values": {"Radius": 80}})") << none << ""
        << QStringList{"Every Kind: Radius=80 is out of range 0..50; clamped to 50"};
    // A missing name is reported under the same error as an unknown one; the message tells them
    // apart.
    QTest::newRow("no filter named") << QByteArray(R"({"values": {}})") << int(SettingsError::UnknownFilter)
                                     << "a layer without a \"filter\" name" << QStringList();
    QTest::newRow("unknown filter, with the closest names")
        << QByteArray(R"({"filter": "Every Kindd"})") << int(SettingsError::UnknownFilter)
        << "unknown filter \"Every Kindd\"; did you mean Every Kind?" << QStringList();
    // Parameters are listed in the order of their declaration, including Target, which takes a
    // picture and not a value.
    QTest::newRow("unknown parameter")
        << QByteArray(R"({"filter": "Every Kind", "values": {"Radiu": 3}})")
        << int(SettingsError::UnknownParameter)
        << "Every Kind: no parameter \"Radiu\"; its parameters: Radius (number 0..50), Center (point), "
           "Tint (colour), Levels (whole number 2..32), Blend (one of Normal, Soft, Light, Screen), "
           "Flag (on or off), Target (picture)"
        << QStringList();
    // An array of one number makes no point, so the message shows "(no value)" in place of what
    // was read.
    QTest::newRow("a value of another kind")
        << QByteArray(R"({"filter": "Every Kind", "values": {"Center": [1]}})")
        << int(SettingsError::BadValue)
        << "Every Kind: Center=(no value) is not a point; write Center=(x,y) in pixels" << QStringList();
    QTest::newRow("values that are no object")
        << QByteArray(R"({"filter": "Every Kind", "values": [1]})") << int(SettingsError::BadValue)
        << "Every Kind: its \"values\" are no object" << QStringList();
}

// A preset's layer takes what a command line takes, and says what a command line says; a value out of range
// is clamped with a note, as prismatica-apply --clamp does.
void FilterSettingsTest::aPresetLayerIsCheckedAsACommandLineIs() {
    QFETCH(QByteArray, json);
    QFETCH(int, error);
    QFETCH(QString, message);
    QFETCH(QStringList, notes);

    const ParsedSettings read = settingsFromJson(QJsonDocument::fromJson(json).object(), OutOfRange::Clamp);
    // The error is compared as an int because the data column holds it as one.
    QCOMPARE(int(read.error), error);
    QCOMPARE(read.message, message);
    QCOMPARE(read.notes, notes);
    // Empty means that there is no filter, not that nothing was changed: the row without values
    // succeeds, and its settings are not empty. A layer with an error yields nothing that could be
    // applied in part.
    QCOMPARE(read.settings.isEmpty(), !read.ok());
}

QTEST_GUILESS_MAIN(FilterSettingsTest)
#include "tst_filter_settings.moc"
