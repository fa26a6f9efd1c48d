// The filter object's value and picture semantics; none of this needs a GPU.
#include "Catalogue.h"
#include "Filter.h"

#include <QColor>
#include <QTest>

#include <limits>

using namespace prismatica;

// The data tables use these two types as columns, and QTest::addColumn and QFETCH find a column's
// type through Qt's meta-type system. The macro must stand at global scope, so the names are
// qualified and the lines come before the anonymous namespace.
Q_DECLARE_METATYPE(prismatica::Filter::ValueWrite)
Q_DECLARE_METATYPE(prismatica::ParameterDeclaration)

namespace {

// Returns a fresh description by value, so a test may change its copy. The order of the parameters
// matters: tests read Radius, Center and Mode as entries 0, 1 and 5 of a record, and one test
// drops the Target with removeLast(), so target() has to stay last.
FilterClass probeClass() {
    return {"Probe",
            "Probe",
            "Every kind of parameter",
            {number("Radius", "", 0, 50, 5), point("Center", "", {0.5, 0.5}), color("Tint", "", 0xFF3366AA),
             number("Inverted", "", 5, 1, 3), integer("Levels", "", 2, 32, 6),
             choice("Mode", "", {"Normal", "Multiply", "Color Dodge"}, 1), toggle("Flag", "", true),
             choice("Empty", "", {}, 0), target()},
            {shaderPass("color/invert")}};
}

// A filter that has just run (or tried to) is no longer modified.
void settle(Filter& filter) {
    // The result of the run is not looked at; what counts is that the modified flag is down, so
    // that a later isModified() can only come from the write under test. A failing QVERIFY
    // normally returns from this helper alone: the failure is recorded, but the calling test goes
    // on.
    filter.Apply();
    QVERIFY(!filter.isModified());
}

} // namespace

// Qt Test runs each private slot as a test and takes a slot whose name ends in _data as the table
// for the slot of the same name. The class has no fields: tests build the filters they need
// themselves, so they can run alone or in any order.
class FilterValuesTest : public QObject {
    Q_OBJECT

private slots:
    void writesFollowTheParameterKind_data();
    void writesFollowTheParameterKind();
    void unknownNamesChangeNothing();
    void readsIgnoreTheCaseOfAsciiLettersOnly();
    void picturesAreHeldByReference();
    void targetIsIgnoredWhereNotDeclared();
    void attributesHoldTheCurrentValues();
    void attributesPlacePointDefaultsOnTheInput();
    void pointsFollowTheInput_data();
    void pointsFollowTheInput();
    void pointsWrittenBeforeTheFirstInputAreKept();
    void scaledValuesShrinkLengthsAndPointsOnly_data();
    void scaledValuesShrinkLengthsAndPointsOnly();
    void aPreviewKeepsValuesInUnitsOfTheFullPicture_data();
    void aPreviewKeepsValuesInUnitsOfTheFullPicture();
    void pixelScaleRefusesWhatCannotBeAScale_data();
    void pixelScaleRefusesWhatCannotBeAScale();
};

// A row writes one value to one parameter of the probe class. The column "stored" is what a read
// must give afterwards, so for a dropped write it is the declared default, such as 5 for Radius or
// index 1 for Mode. Written values of dropped rows must therefore differ from the default, or the
// row would prove nothing.
void FilterValuesTest::writesFollowTheParameterKind_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<Filter::ValueWrite>("outcome");

    using W = Filter::ValueWrite;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("number in range") << "Radius" << QVariant(12.5) << QVariant(12.5) << W::Stored;
    QTest::newRow("number below min") << "Radius" << QVariant(-3.0) << QVariant(0.0) << W::Clamped;
    QTest::newRow("number above max") << "Radius" << QVariant(51.0) << QVariant(50.0) << W::Clamped;
    QTest::newRow("range ends are inside") << "Radius" << QVariant(50.0) << QVariant(50.0) << W::Stored;
    // An infinity still has a place in the order of numbers, so it lands on the nearer end of the
    // range. NaN has none, which is why the row for it further down expects the write to be
    // dropped instead.
    QTest::newRow("infinity clamps") << "Radius" << QVariant(inf) << QVariant(50.0) << W::Clamped;
    QTest::newRow("integer becomes double") << "Radius" << QVariant(7) << QVariant(7.0) << W::Stored;
    QTest::newRow("name case ignored") << "rADIUS" << QVariant(9.0) << QVariant(9.0) << W::Stored;
    // Inverted declares min 5 and max 1. Writing 3 is first raised to 5 and then lowered to 1.
    // Applied the other way round, the two limits would give 5, so the row pins their order.
    QTest::newRow("min then max when min > max")
        << "Inverted" << QVariant(3.0) << QVariant(1.0) << W::Clamped;
    QTest::newRow("NaN dropped") << "Radius" << QVariant(nan) << QVariant(5.0) << W::WrongKind;
    QTest::newRow("text dropped") << "Radius" << QVariant("12") << QVariant(5.0) << W::WrongKind;
    QTest::newRow("point dropped for number")
        << "Radius" << PointValue(1, 2) << QVariant(5.0) << W::WrongKind;
    // Points have no range of their own at the moment of writing, so coordinates far outside any
    // picture are kept as given and count as Stored.
    QTest::newRow("point stored unclamped")
        << "Center" << PointValue(-5000, 1e6) << PointValue(-5000, 1e6) << W::Stored;
    QTest::newRow("integer point") << "Center" << QVariant(QPoint(4, 5)) << PointValue(4, 5) << W::Stored;
    // With no Input set, Center sits at its declared place {0.5, 0.5} on DesignInputSize, which
    // reads as (300, 223). The dropped writes have to leave it there.
    QTest::newRow("number dropped for point")
        << "Center" << QVariant(3.0) << PointValue(300, 223) << W::WrongKind;
    QTest::newRow("NaN point dropped")
        << "Center" << PointValue(nan, 1) << PointValue(300, 223) << W::WrongKind;
    QTest::newRow("colour unchanged")
        << "Tint" << QVariant(0x80FF0000u) << QVariant(0x80FF0000u) << W::Stored;
    QTest::newRow("transparent colour") << "Tint" << QVariant(0u) << QVariant(0u) << W::Stored;
    // QColor takes red, green, blue, alpha, whereas the stored number has alpha in its highest
    // byte: (1, 2, 3, 4) becomes 0x04010203.
    QTest::newRow("QColor as ARGB") << "Tint" << QVariant(QColor(1, 2, 3, 4)) << QVariant(0x04010203u)
                                    << W::Stored;
    QTest::newRow("text dropped for colour")
        << "Tint" << QVariant("red") << QVariant(0xFF3366AAu) << W::WrongKind;
    QTest::newRow("value dropped for picture") << "Target" << QVariant(1.0) << QVariant() << W::WrongKind;

    QTest::newRow("whole number") << "Levels" << QVariant(7) << QVariant(7) << W::Stored;
    QTest::newRow("fraction rounds down") << "Levels" << QVariant(6.4) << QVariant(6) << W::Stored;
    QTest::newRow("half rounds up") << "Levels" << QVariant(6.5) << QVariant(7) << W::Stored;
    // Rounding comes before the range check. 32.4 becomes 32 and 1.5 becomes 2, both inside 2 to
    // 32, so they count as Stored; 1.4 becomes 1, which is below the minimum, so it counts as
    // Clamped.
    QTest::newRow("rounds into the range") << "Levels" << QVariant(32.4) << QVariant(32) << W::Stored;
    QTest::newRow("rounds onto the minimum") << "Levels" << QVariant(1.5) << QVariant(2) << W::Stored;
    QTest::newRow("whole number below min") << "Levels" << QVariant(1.4) << QVariant(2) << W::Clamped;
    QTest::newRow("whole number above max") << "Levels" << QVariant(40u) << QVariant(32) << W::Clamped;
    // 1e300 does not fit an int, and converting such a double is undefined in C++. The limit has
    // to be applied while the value is still a double for this row to give 32.
    QTest::newRow("huge whole number") << "Levels" << QVariant(1e300) << QVariant(32) << W::Clamped;
    QTest::newRow("infinity clamps a whole number")
        << "Levels" << QVariant(-inf) << QVariant(2) << W::Clamped;
    QTest::newRow("NaN dropped for whole number") << "Levels" << QVariant(nan) << QVariant(6) << W::WrongKind;
    QTest::newRow("text dropped for whole number")
        << "Levels" << QVariant("7") << QVariant(6) << W::WrongKind;
    QTest::newRow("bool dropped for whole number")
        << "Levels" << QVariant(true) << QVariant(6) << W::WrongKind;

    // A choice is stored as the index of its label. Mode has three labels, so its range is 0 to 2,
    // and its default of 1 differs from both ends.
    QTest::newRow("choice index") << "Mode" << QVariant(2) << QVariant(2) << W::Stored;
    QTest::newRow("choice index rounded") << "Mode" << QVariant(0.4) << QVariant(0) << W::Stored;
    QTest::newRow("choice index above the last") << "Mode" << QVariant(3) << QVariant(2) << W::Clamped;
    QTest::newRow("choice index below the first") << "Mode" << QVariant(-1.0) << QVariant(0) << W::Clamped;
    QTest::newRow("choice label") << "Mode" << QVariant("Color Dodge") << QVariant(2) << W::Stored;
    QTest::newRow("choice label case ignored") << "Mode" << QVariant("nORMAL") << QVariant(0) << W::Stored;
    // "Dodge" is a part of the label "Color Dodge". The row makes sure that a label has to match
    // as a whole, apart from the case of its letters.
    QTest::newRow("unknown label dropped") << "Mode" << QVariant("Dodge") << QVariant(1) << W::WrongKind;
    QTest::newRow("empty label dropped") << "Mode" << QVariant("") << QVariant(1) << W::WrongKind;
    QTest::newRow("NaN dropped for choice") << "Mode" << QVariant(nan) << QVariant(1) << W::WrongKind;
    QTest::newRow("point dropped for choice") << "Mode" << PointValue(1, 1) << QVariant(1) << W::WrongKind;
    // With no labels there is no valid index, not even 0, so the write is refused rather than
    // clamped. The read still gives the declared default of 0.
    QTest::newRow("a choice without labels takes nothing")
        << "Empty" << QVariant(0) << QVariant(0) << W::WrongKind;

    QTest::newRow("off") << "Flag" << QVariant(false) << QVariant(false) << W::Stored;
    QTest::newRow("0 is off") << "Flag" << QVariant(0) << QVariant(false) << W::Stored;
    QTest::newRow("0.0 is off") << "Flag" << QVariant(0.0) << QVariant(false) << W::Stored;
    QTest::newRow("1 is on") << "Flag" << QVariant(1u) << QVariant(true) << W::Stored;
    // For an on/off value, numbers other than 0 and 1 are refused instead of counting as "not
    // zero". Flag defaults to true, so the dropped rows read true and the rows that switch it off
    // show a real change.
    QTest::newRow("2 dropped for on/off") << "Flag" << QVariant(2) << QVariant(true) << W::WrongKind;
    QTest::newRow("0.5 dropped for on/off") << "Flag" << QVariant(0.5) << QVariant(true) << W::WrongKind;
    QTest::newRow("NaN dropped for on/off") << "Flag" << QVariant(nan) << QVariant(true) << W::WrongKind;
    QTest::newRow("text dropped for on/off") << "Flag" << QVariant("off") << QVariant(true) << W::WrongKind;
}

// setValue says what it did, and stores the value as its parameter's kind holds it; the settings a filter
// renders do the same on their own, and the window's indexer through setValue.
void FilterValuesTest::writesFollowTheParameterKind() {
    QFETCH(QString, name);
    QFETCH(QVariant, written);
    QFETCH(QVariant, stored);
    QFETCH(Filter::ValueWrite, outcome);

    Filter filter(probeClass());
    settle(filter);
    QCOMPARE(filter.setValue(name, written), outcome);
    QVERIFY2(filter.isModified(), "every write to a declared name marks the filter modified");
    QCOMPARE(filter.value(name), std::optional(stored));
    // QVariant compares numbers by value across types, so an int 7 equals a double 7.0 and the
    // comparison above would miss a wrong kind. Hence the separate check of the type.
    QCOMPARE(filter.value(name)->typeId(), stored.typeId()); // an int stays an int, a bool a bool

    // The indexer takes an assignment and has no way to report an outcome, so this part can only
    // check the modified flag and what is read back. It needs its own settled filter, because the
    // first one is already modified.
    Filter indexed(probeClass());
    settle(indexed);
    indexed.Values[name] = written;
    QVERIFY(indexed.isModified());
    const QVariant actual = indexed.Values[name];
    QCOMPARE(actual, stored);

    Settings settings(probeClass());
    QCOMPARE(settings.set(name, written), outcome);
    QCOMPARE(settings.value(name), std::optional(stored));
    QCOMPARE(settings.value(name)->typeId(), stored.typeId());
    // The same write goes in a second time, now by index. It must report the same outcome although
    // the value is already stored, so the outcome depends on what is written and not on whether
    // anything changed.
    QCOMPARE(settings.set(settings.indexOf(name), written), outcome);
}

void FilterValuesTest::unknownNamesChangeNothing() {
    Filter filter(probeClass());
    settle(filter);
    // Both ways of writing an unknown name leave the filter unmodified: setValue says UnknownName,
    // the indexer stays silent. Reading differs as well: value() gives an empty optional, the
    // indexer an invalid QVariant. A declared picture has an optional that holds an invalid
    // QVariant, so the two cases can be told apart.
    QCOMPARE(filter.setValue("Radiuss", 10.0), Filter::ValueWrite::UnknownName);
    filter.Values["Radiuss"] = 10.0;
    QVERIFY(!filter.isModified());
    QVERIFY(!filter.value("Radiuss").has_value());
    QVERIFY(!QVariant(filter.Values["Radiuss"]).isValid());
    QVERIFY(filter.value("Target").has_value()); // declared, though a picture has no value
    // Checks that the misspelt write has not landed on a neighbour. The loop binds directly to the
    // Params member of the temporary, which keeps the whole temporary alive until the loop ends; a
    // function call in between could break that.
    for (const ParameterDeclaration& declared : probeClass().Params)
        QCOMPARE(QVariant(filter.Values[declared.Name]), placedDefault(declared, DesignInputSize));
}

void FilterValuesTest::readsIgnoreTheCaseOfAsciiLettersOnly() {
    Filter filter(probeClass());
    QCOMPARE(QVariant(filter.Values["center"]), PointValue(300, 223));
    QCOMPARE(QVariant(filter.Values["CENTER"]), PointValue(300, 223));
    // Only A to Z fold: a dotted capital I is another letter.
    QVERIFY(!QVariant(filter.Values[QString::fromUtf8("Radİus")]).isValid());
}

void FilterValuesTest::picturesAreHeldByReference() {
    Filter filter(probeClass());
    QImage input(4, 4, QImage::Format_ARGB32);
    QImage second(2, 2, QImage::Format_ARGB32);
    settle(filter);
    filter.Bitmaps["INPUT"] = &input;
    QVERIFY(filter.isModified());
    filter.Bitmaps["target"] = &second;
    // The addresses are compared, not the pixels, so a copy of the picture would fail here. It
    // also means that the caller owns the picture and has to keep it alive while the filter uses
    // it. The pixels are left unfilled because nothing reads them.
    QCOMPARE(static_cast<const QImage*>(filter.Bitmaps["Input"]), &input);
    QCOMPARE(static_cast<const QImage*>(filter.Bitmaps["Target"]), &second);
}

void FilterValuesTest::targetIsIgnoredWhereNotDeclared() {
    FilterClass plain = probeClass();
    plain.Params.removeLast();
    Filter filter(plain);
    QImage second(2, 2, QImage::Format_ARGB32);
    settle(filter);
    filter.Bitmaps["Target"] = &second;
    // The indexer ignores the picture without a word, while setTarget returns false. After both,
    // the flag must still be down and the slot must read as null.
    QVERIFY(!filter.setTarget(second));
    QVERIFY(!filter.isModified());
    QCOMPARE(static_cast<const QImage*>(filter.Bitmaps["Target"]), nullptr);

    Filter blending(probeClass());
    settle(blending);
    QVERIFY(blending.setTarget(second));
    QVERIFY(blending.isModified());
    QCOMPARE(static_cast<const QImage*>(blending.Bitmaps["Target"]), &second);
}

void FilterValuesTest::attributesHoldTheCurrentValues() {
    Filter filter(probeClass());
    filter.setValue("radius", 60.0);
    const FilterRec rec = filter.attributes();
    QCOMPARE(rec.Name, QString("Probe"));
    // The record has one entry for each declared parameter, the Target included, in the order of
    // declaration. That is what allows the fixed indexes used here.
    QCOMPARE(rec.Values.size(), probeClass().Params.size());
    QCOMPARE(rec.Values[0].Value, QVariant(50.0));
    QCOMPARE(rec.Values[0].Default, QVariant(5.0));
    QCOMPARE(rec.Values[1].Value, PointValue(300, 223));
}

// The record's point fields follow the Input the filter holds, whether the point is at its default or moved.
void FilterValuesTest::attributesPlacePointDefaultsOnTheInput() {
    Filter filter(probeClass());
    QImage picture(100, 60, QImage::Format_ARGB32);
    filter.setInput(picture);
    FilterRec rec = filter.attributes();
    // A point has no range, so its Min and Max carry the same place as its Default: {0.5, 0.5} of
    // 100 x 60 is (50, 30). Once the point is moved, only Value changes.
    for (const QVariant& field :
         {rec.Values[1].Value, rec.Values[1].Min, rec.Values[1].Max, rec.Values[1].Default})
        QCOMPARE(field, PointValue(50, 30));

    filter.setValue("Center", PointValue(10, 20));
    rec = filter.attributes();
    QCOMPARE(rec.Values[1].Value, PointValue(10, 20));
    QCOMPARE(rec.Values[1].Default, PointValue(50, 30));
    QCOMPARE(rec.Values[1].Max, PointValue(50, 30));
    QCOMPARE(rec.Values[0].Min, QVariant(0.0)); // a number keeps its declared range
    QCOMPARE(rec.Values[0].Max, QVariant(50.0));
    QVERIFY(!rec.Values.last().Value.isValid()); // the Target carries no value
    QCOMPARE(rec.Values[5].Choices, (QStringList{"Normal", "Multiply", "Color Dodge"}));
}

// A point at its default moves with the picture; a moved one stays, clamped into a smaller picture.
void FilterValuesTest::pointsFollowTheInput_data() {
    QTest::addColumn<QVariant>("moved"); // written before the new Input; invalid: left at the default
    QTest::addColumn<QSize>("input");
    QTest::addColumn<QPointF>("center");
    QTest::newRow("default on a larger picture") << QVariant() << QSize(1000, 800) << QPointF(500, 400);
    QTest::newRow("default on a smaller picture") << QVariant() << QSize(100, 60) << QPointF(50, 30);
    QTest::newRow("moved point inside stays") << PointValue(40, 20) << QSize(100, 60) << QPointF(40, 20);
    // The limits are the picture's width and height themselves, not the last pixel: (550, 400)
    // becomes (200, 100), not (199, 99).
    QTest::newRow("moved point outside is clamped")
        << PointValue(550, 400) << QSize(200, 100) << QPointF(200, 100);
    QTest::newRow("moved point off the top left is clamped")
        << PointValue(-30, 50) << QSize(200, 100) << QPointF(0, 50);
    QTest::newRow("moved point on a larger picture stays")
        << PointValue(550, 400) << QSize(2000, 1000) << QPointF(550, 400);
}

void FilterValuesTest::pointsFollowTheInput() {
    QFETCH(QVariant, moved);
    QFETCH(QSize, input);
    QFETCH(QPointF, center);
    Filter filter(probeClass());
    QImage builtIn(600, 447, QImage::Format_ARGB32);
    // This first picture is needed before the point is written, because only an Input that
    // replaces another one pulls moved points into its bounds. It has the size for which the
    // default reads (300, 223).
    filter.Bitmaps["Input"] = &builtIn;
    QCOMPARE(QVariant(filter.Values["Center"]), PointValue(300, 223));
    if (moved.isValid())
        filter.Values["Center"] = moved;

    QImage picture(input, QImage::Format_ARGB32);
    filter.Bitmaps["Input"] = &picture;
    QCOMPARE(QVariant(filter.Values["Center"]).toPointF(), center);
    QCOMPARE(QVariant(filter.Values["Radius"]), QVariant(5.0)); // other values are not touched

    // Back on the first picture a default returns to its old place; a moved point stays where it is.
    filter.Bitmaps["Input"] = &builtIn;
    // A clamped point does not remember where it was. (550, 400) became (200, 100) on the small
    // picture and is still (200, 100) after the return to the large one.
    const QPointF expected = moved.isValid() ? center : QPointF(300, 223);
    QCOMPARE(QVariant(filter.Values["Center"]).toPointF(), expected);
}

// Only a picture that replaces another pulls moved points into its bounds: the first Input places defaults
// and leaves what was written before it alone (a perspective corner may lie outside the picture).
void FilterValuesTest::pointsWrittenBeforeTheFirstInputAreKept() {
    Filter filter(probeClass());
    filter.Values["Center"] = PointValue(-20, 900);
    QImage picture(100, 60, QImage::Format_ARGB32);
    filter.Bitmaps["Input"] = &picture;
    QCOMPARE(QVariant(filter.Values["Center"]), PointValue(-20, 900));

    Filter fresh(probeClass());
    fresh.Bitmaps["Input"] = &picture;
    QCOMPARE(QVariant(fresh.Values["Center"]), PointValue(50, 30));
}

void FilterValuesTest::scaledValuesShrinkLengthsAndPointsOnly_data() {
    QTest::addColumn<ParameterDeclaration>("param");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("scaled"); // at a pixel scale of 0.4
    QTest::newRow("number in pixels") << pixels(number("R", "", 0, 50, 5)) << QVariant(12.5) << QVariant(5.0);
    QTest::newRow("plain number") << number("A", "", -90, 90, 0) << QVariant(30.0) << QVariant(30.0);
    QTest::newRow("whole number in pixels rounds")
        << pixels(integer("N", "", 0, 50, 5)) << QVariant(7) << QVariant(3); // 2.8
    QTest::newRow("whole number in pixels stays whole")
        << pixels(integer("N", "", 0, 50, 5)) << QVariant(5) << QVariant(2);
    QTest::newRow("plain whole number") << integer("N", "", 0, 50, 5) << QVariant(7) << QVariant(7);
    QTest::newRow("point") << point("P", "", {0.5, 0.5}) << PointValue(100, -50) << PointValue(40, -20);
    QTest::newRow("colour") << color("C", "", 0xFF102030) << QVariant(0xFF102030u) << QVariant(0xFF102030u);
    QTest::newRow("choice") << choice("M", "", {"a", "b"}, 1) << QVariant(1) << QVariant(1);
}

void FilterValuesTest::scaledValuesShrinkLengthsAndPointsOnly() {
    QFETCH(ParameterDeclaration, param);
    QFETCH(QVariant, value);
    QFETCH(QVariant, scaled);
    QCOMPARE(scaledValue(param, value, 0.4), scaled);
    // A scale of 1 must hand back each value as it was, whatever its kind.
    QCOMPARE(scaledValue(param, value, 1), value);
}

// A preview filter reads and clamps its values, and places its points, for the full picture its Input is a
// shrunk copy of.
void FilterValuesTest::aPreviewKeepsValuesInUnitsOfTheFullPicture_data() {
    QTest::addColumn<QSize>("fullSize"); // given to setPixelScale; invalid: not given
    QTest::addColumn<QPointF>("center");
    QTest::newRow("full size given") << QSize(600, 447) << QPointF(300, 223);
    // 179 / 0.4 is 447.5, which rounds to 448.
    QTest::newRow("full size derived from the scale") << QSize() << QPointF(300, 224);
}

void FilterValuesTest::aPreviewKeepsValuesInUnitsOfTheFullPicture() {
    QFETCH(QSize, fullSize);
    QFETCH(QPointF, center);
    Filter filter({"Probe",
                   "Probe",
                   "",
                   {pixels(number("Radius", "", 0, 50, 5)), point("Center", "", {0.5, 0.5}),
                    point("Corner", "", {0.1, 0.1})},
                   {shaderPass("color/invert")}});
    QImage full(600, 447, QImage::Format_ARGB32);
    filter.setInput(full);
    filter.setValue("Corner", PointValue(590, 440));
    // The scale has to be set before the preview becomes the Input. Otherwise the new picture
    // would count as 240 x 179, and Corner at (590, 440) would be pulled into it.
    QVERIFY(filter.setPixelScale(0.4, fullSize));
    QVERIFY(filter.isModified());
    QImage preview(240, 179, QImage::Format_ARGB32);
    filter.setInput(preview);
    QCOMPARE(filter.pixelScale(), 0.4);
    QCOMPARE(filter.value("Center")->toPointF(), center);
    QCOMPARE(filter.value("Corner")->toPointF(), QPointF(590, 440)); // not pulled into 240 x 179
    // The limit is the declared 50, not 50 * 0.4 = 20, since values are kept in units of the full
    // picture.
    QCOMPARE(filter.setValue("Radius", 60.0), Filter::ValueWrite::Clamped);
    QCOMPARE(filter.value("Radius"), QVariant(50.0));
    QCOMPARE(filter.attributes().Values[0].Value, QVariant(50.0));
}

void FilterValuesTest::pixelScaleRefusesWhatCannotBeAScale_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("fullSize");
    QTest::newRow("zero") << 0.0 << QSize();
    QTest::newRow("negative") << -0.5 << QSize();
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QSize();
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QSize();
    // The scale of 0.5 is fine here; the size is the fault. QSize() is invalid and means "not
    // given", while QSize(0, 100) is a given size without any pixels.
    QTest::newRow("empty full size") << 0.5 << QSize(0, 100);
}

void FilterValuesTest::pixelScaleRefusesWhatCannotBeAScale() {
    QFETCH(double, scale);
    QFETCH(QSize, fullSize);
    Filter filter(probeClass());
    QImage picture(100, 60, QImage::Format_ARGB32);
    filter.setInput(picture);
    settle(filter);
    // A refused call must leave no trace: the scale stays 1, the flag stays down, and Center stays
    // where the 100 x 60 picture placed it.
    QVERIFY(!filter.setPixelScale(scale, fullSize));
    QCOMPARE(filter.pixelScale(), 1.0);
    QVERIFY(!filter.isModified());
    QCOMPARE(filter.value("Center")->toPointF(), QPointF(50, 30));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(FilterValuesTest)
#include "tst_filter_values.moc"
