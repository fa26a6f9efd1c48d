// Catalogue lookups: categories, filter lists, classes and their attribute records.
#include "Catalogue.h"

#include <QTest>

using namespace prismatica;

// Checks how filters are registered, listed, looked up by name and described to callers, without
// rendering anything. The tests share one global registry of filter classes: some add probe
// filters to it, and cleanup takes them out again so that later tests see only the built-in set
// and whatever else was registered at start. Lookups go from category list to filter list to class
// to a FilterRec of attribute values. The data-driven tests then pin the default pixel of point
// parameters, first for the built-in picture's size and then for other input sizes.
class CatalogueTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void categoriesAreListedOnceIgnoringCase();
    void filterListsMatchTheCategoryExactly_data();
    void filterListsMatchTheCategoryExactly();
    void classesAreFoundIgnoringCase();
    void attributesAreFreshOnEveryCall();
    void everyFilterIsWellDeclared();
    void allFilterNamesFollowTheCategoryLists();
    void registeringAgainReplaces();
    void pointDefaultsOnTheBuiltInPicture_data();
    void pointDefaultsOnTheBuiltInPicture();
    void pointDefaultsFollowTheInputSize_data();
    void pointDefaultsFollowTheInputSize();
};

// Qt Test runs this after each test function and each data row, also when one fails. A test that
// registers a filter under a new name must add that name here: a leftover "Upper Probe", with its
// empty description, would be walked by everyFilterIsWellDeclared and fail there.
void CatalogueTest::cleanup() {
    unregisterFilter("Lowercase Probe");
    unregisterFilter("Upper Probe");
}

// The probe's category differs from "Blur" only in case, so it must not add an eleventh entry or
// change the spelling that is listed.
void CatalogueTest::categoriesAreListedOnceIgnoringCase() {
    registerFilter({"blur", "Lowercase Probe", "", {}, {shaderPass("color/invert")}});
    // The list starts with an entry of its own to prove that the fill replaces the content instead
    // of appending to it.
    QStringList categories{"left over"};
    FillCategoryList(categories);
    const QStringList expected{"Blur",      "Color",    "Color Adjust", "Composite", "Distortion",
                               "Generator", "Geometry", "Style",        "Tiles",     "Transition"};
    // Sorting a copy keeps the check independent of the order in which categories are listed; that
    // order matters only to allFilterNamesFollowTheCategoryLists. A stray "blur" or "left over"
    // would sort behind "Transition", as lower case follows upper case here.
    QStringList sorted = categories;
    sorted.sort();
    QCOMPARE(sorted, expected);
}

void CatalogueTest::filterListsMatchTheCategoryExactly_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("nonMember");
    QTest::newRow("built-in") << "Blur"
                              << "Gaussian Blur"
                              << "Lowercase Probe";
    // The category list folds case but the filter list does not: "blur" yields the probe alone and
    // none of the filters under "Blur".
    QTest::newRow("other case is another category") << "blur"
                                                    << "Lowercase Probe"
                                                    << "Gaussian Blur";
    QTest::newRow("transitions") << "Transition"
                                 << "Fade"
                                 << "Invert";
}

void CatalogueTest::filterListsMatchTheCategoryExactly() {
    QFETCH(QString, category);
    QFETCH(QString, member);
    QFETCH(QString, nonMember);
    // Registered again for each row, because cleanup removes the probe after each one.
    registerFilter({"blur", "Lowercase Probe", "", {}, {shaderPass("color/invert")}});
    QStringList filters{"left over"};
    FillFilterList(category, filters);
    QVERIFY(filters.contains(member));
    QVERIFY(!filters.contains(nonMember));
    QVERIFY(!filters.contains("left over"));

    // The list still holds the previous result, so an unknown category has to empty it, not leave
    // it alone.
    FillFilterList("No Such Category", filters);
    QVERIFY(filters.isEmpty());
}

// Case is the only thing a name lookup forgives. A trailing space or an empty name finds nothing,
// and creating a filter by an unknown name gives a null pointer, not a default filter.
void CatalogueTest::classesAreFoundIgnoringCase() {
    const FilterClass* blur = FindFilterClass("gaussian BLUR");
    QVERIFY(blur);
    QCOMPARE(blur->Name, QString("Gaussian Blur"));
    QCOMPARE(FindFilterClass("Gaussian Blur "), nullptr);
    QCOMPARE(FindFilterClass(""), nullptr);
    QCOMPARE(CreateFilter("No Such Filter").get(), nullptr);
}

// Guards the rule that a record belongs to its caller. The first record is damaged on purpose, and
// a second one from the same class must come back with all 4 values and Progress at 30.
void CatalogueTest::attributesAreFreshOnEveryCall() {
    const FilterClass* circle = FindFilterClass("Circle");
    QVERIFY(circle);
    FilterRec first = circle->Attributes();
    QCOMPARE(first.Name, QString("Circle"));
    QStringList names;
    for (const FilterValueRec& v : first.Values)
        names << v.Name;
    QCOMPARE(names, (QStringList{"Progress", "Center", "Softness", "Target"}));

    first.Values[0].Value = 99.0;
    first.Values.removeLast();
    const FilterRec second = circle->Attributes();
    QCOMPARE(second.Values.size(), 4);
    QCOMPARE(second.Values[0].Value, QVariant(30.0));
}

// Every registered filter declares values that the editors and the shaders can rely on.
void CatalogueTest::everyFilterIsWellDeclared() {
    for (const QString& name : allFilterNames()) {
        const FilterClass* cls = FindFilterClass(name);
        const FilterRec rec = cls->Attributes();
        QVERIFY2(!rec.Desc.isEmpty(), qPrintable(name));
        const bool transition = cls->Category == "Transition";
        bool hasTarget = false;
        for (qsizetype i = 0; i < rec.Values.size(); ++i) {
            const FilterValueRec& v = rec.Values[i];
            const QString where = name + ": " + v.Name;
            QVERIFY2(!v.Desc.isEmpty(), qPrintable(where));
            // A new record starts with the current value on the default.
            QCOMPARE(v.Value, v.Default);
            // Only these types have an ordered range. Reading the bounds as doubles lets whole
            // numbers and fractions share one check.
            if (v.ValueType == vtFloat || v.ValueType == vtInteger || v.ValueType == vtChoice) {
                QVERIFY2(v.Min.toDouble() <= v.Default.toDouble(), qPrintable(where));
                QVERIFY2(v.Default.toDouble() <= v.Max.toDouble(), qPrintable(where));
            }
            // A choice is stored as an index into Choices, so three choices need a Max of 2.
            // Values of other types must carry no choices at all.
            if (v.ValueType == vtChoice)
                QCOMPARE(v.Max.toInt(), v.Choices.size() - 1);
            else
                QVERIFY2(v.Choices.isEmpty(), qPrintable(where));
            hasTarget = hasTarget || (v.ValueType == vtBitmap && v.Name == "Target");
            // Progress is reserved for transitions and must be their first value, which the checks
            // after the loop rely on when they read first().
            if (v.Name == "Progress")
                QVERIFY2(transition && i == 0, qPrintable(where));
        }
        // Transitions share one Progress range, 0 to 100 with 30 as default, and need a bitmap
        // named Target to change into.
        if (transition) {
            QCOMPARE(rec.Values.first().Name, QString("Progress"));
            QCOMPARE(rec.Values.first().Min, QVariant(0.0));
            QCOMPARE(rec.Values.first().Max, QVariant(100.0));
            QCOMPARE(rec.Values.first().Default, QVariant(30.0));
            QVERIFY2(hasTarget, qPrintable(name));
        } else {
            // Blend is the one filter outside the transitions that may take a Target.
            QVERIFY2(!hasTarget || name == "Blend", qPrintable(name));
        }
    }
}

// What the two lists reach, and nothing else: each category's filters together, in the category list's
// order; a class filed under another spelling of a listed category stays out, as it does in the window.
void CatalogueTest::allFilterNamesFollowTheCategoryLists() {
    registerFilter({"Color", "Upper Probe", "", {}, {shaderPass("color/invert")}});
    registerFilter({"blur", "Lowercase Probe", "", {}, {shaderPass("color/invert")}});
    const QStringList names = allFilterNames();
    QVERIFY(names.contains("Upper Probe"));
    QVERIFY(!names.contains("Lowercase Probe"));

    QStringList categories;
    FillCategoryList(categories);
    // Marks where the next category's block starts in the flat list. With blocks of 3 and 2 names,
    // the comparisons are mid(0, 3) and mid(3, 2), and next ends at 5.
    qsizetype next = 0;
    for (const QString& category : categories) {
        QStringList filters;
        FillFilterList(category, filters);
        QVERIFY2(!filters.isEmpty(), qPrintable(category));
        QCOMPARE(names.mid(next, filters.size()), filters);
        next += filters.size();
    }
    // Catches names left behind the last category's block, which the comparisons in the loop would
    // not see.
    QCOMPARE(next, names.size());
}

// The second name differs only in case, so it must take the first one's place.
void CatalogueTest::registeringAgainReplaces() {
    registerFilter({"Color", "Upper Probe", "first", {}, {shaderPass("color/invert")}});
    registerFilter({"Color", "upper probe", "second", {}, {shaderPass("color/invert")}});
    QCOMPARE(FindFilterClass("Upper Probe")->Desc, QString("second"));
    QStringList filters;
    FillFilterList("Color", filters);
    // Counting is case-sensitive, so both spellings are added up: one entry must remain, whichever
    // spelling it has.
    QCOMPARE(filters.count("upper probe") + filters.count("Upper Probe"), 1);
}

// Every point parameter of the catalogue, with the pixel it stood on before defaults became relative.
void CatalogueTest::pointDefaultsOnTheBuiltInPicture_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QPointF>("pixel");
    QTest::newRow("Radial Blur Center") << "Radial Blur"
                                        << "Center" << QPointF(300, 223);
    QTest::newRow("Zoom Blur Center") << "Zoom Blur"
                                      << "Center" << QPointF(300, 223);
    QTest::newRow("Gradient Overlay Start") << "Gradient Overlay"
                                            << "Start" << QPointF(0, 0);
    QTest::newRow("Gradient Overlay End") << "Gradient Overlay"
                                          << "End" << QPointF(400, 400);
    QTest::newRow("Vignette Center") << "Vignette"
                                     << "Center" << QPointF(300, 223);
    QTest::newRow("Spot Light Center") << "Spot Light"
                                       << "Center" << QPointF(380, 160);
    QTest::newRow("Swirl Center") << "Swirl"
                                  << "Center" << QPointF(300, 223);
    QTest::newRow("Bulge Center") << "Bulge"
                                  << "Center" << QPointF(300, 223);
    QTest::newRow("Pinch Center") << "Pinch"
                                  << "Center" << QPointF(300, 223);
    QTest::newRow("Ripple Center") << "Ripple"
                                   << "Center" << QPointF(300, 223);
    QTest::newRow("Magnifier Center") << "Magnifier"
                                      << "Center" << QPointF(400, 400);
    QTest::newRow("Linear Gradient Start") << "Linear Gradient"
                                           << "Start" << QPointF(0, 0);
    QTest::newRow("Linear Gradient End") << "Linear Gradient"
                                         << "End" << QPointF(400, 400);
    QTest::newRow("Radial Gradient Center") << "Radial Gradient"
                                            << "Center" << QPointF(300, 223);
    QTest::newRow("Sunbeams Center") << "Sunbeams"
                                     << "Center" << QPointF(400, 120);
    QTest::newRow("Crop TopLeft") << "Crop"
                                  << "TopLeft" << QPointF(100, 80);
    QTest::newRow("Crop BottomRight") << "Crop"
                                      << "BottomRight" << QPointF(400, 400);
    QTest::newRow("Affine Transform Center") << "Affine Transform"
                                             << "Center" << QPointF(300, 223);
    QTest::newRow("Perspective Transform TopLeft") << "Perspective Transform"
                                                   << "TopLeft" << QPointF(60, 40);
    QTest::newRow("Perspective Transform TopRight") << "Perspective Transform"
                                                    << "TopRight" << QPointF(560, 20);
    QTest::newRow("Perspective Transform BottomRight") << "Perspective Transform"
                                                       << "BottomRight" << QPointF(540, 420);
    QTest::newRow("Perspective Transform BottomLeft") << "Perspective Transform"
                                                      << "BottomLeft" << QPointF(40, 400);
    QTest::newRow("Affine Tile Center") << "Affine Tile"
                                        << "Center" << QPointF(300, 223);
    QTest::newRow("Mirror Tile Center") << "Mirror Tile"
                                        << "Center" << QPointF(300, 223);
    QTest::newRow("Kaleidoscope Center") << "Kaleidoscope"
                                         << "Center" << QPointF(300, 223);
    QTest::newRow("Circle Center") << "Circle"
                                   << "Center" << QPointF(300, 223);
    QTest::newRow("Clock Wipe Center") << "Clock Wipe"
                                       << "Center" << QPointF(300, 223);
    QTest::newRow("Water Drop Center") << "Water Drop"
                                       << "Center" << QPointF(300, 223);
}

void CatalogueTest::pointDefaultsOnTheBuiltInPicture() {
    QFETCH(QString, filter);
    QFETCH(QString, parameter);
    QFETCH(QPointF, pixel);
    const FilterClass* cls = FindFilterClass(filter);
    QVERIFY(cls);
    // Asking without a size must give the same points as asking for 600 x 447.
    for (const FilterRec& rec : {cls->Attributes(), cls->Attributes(QSize(600, 447))}) {
        const auto declared = std::find_if(rec.Values.cbegin(), rec.Values.cend(),
                                           [&](const FilterValueRec& v) { return v.Name == parameter; });
        QVERIFY(declared != rec.Values.cend());
        QCOMPARE(declared->Default.toPointF(), pixel);
        QCOMPARE(declared->Value.toPointF(), pixel);
    }
    // Every point of the built-in filters is in this table; the collection's come from its files.
    int points = 0;
    for (const QString& name : allFilterNames())
        if (isBuiltinFilterName(name))
            for (const ParameterDeclaration& v : FindFilterClass(name)->Params)
                points += v.ValueType == vtPoint;
    QCOMPARE(points, 28);
}

void CatalogueTest::pointDefaultsFollowTheInputSize_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QSize>("input");
    QTest::addColumn<QPointF>("pixel");
    // Halves are cut down to whole pixels: 7 x 5 has its middle at 3.5 and 2.5, giving (3, 2), and
    // a single pixel gives (0, 0). The corner row doubles 600 x 447, so (540, 420) becomes (1080,
    // 840).
    QTest::newRow("middle of 1000 x 800") << "Swirl"
                                          << "Center" << QSize(1000, 800) << QPointF(500, 400);
    QTest::newRow("middle of an odd size") << "Swirl"
                                           << "Center" << QSize(7, 5) << QPointF(3, 2);
    QTest::newRow("middle of one pixel") << "Swirl"
                                         << "Center" << QSize(1, 1) << QPointF(0, 0);
    QTest::newRow("corner scales") << "Perspective Transform"
                                   << "BottomRight" << QSize(1200, 894) << QPointF(1080, 840);
    QTest::newRow("origin stays") << "Linear Gradient"
                                  << "Start" << QSize(4000, 3000) << QPointF(0, 0);
}

void CatalogueTest::pointDefaultsFollowTheInputSize() {
    QFETCH(QString, filter);
    QFETCH(QString, parameter);
    QFETCH(QSize, input);
    QFETCH(QPointF, pixel);
    const FilterRec rec = FindFilterClass(filter)->Attributes(input);
    for (const FilterValueRec& v : rec.Values)
        if (v.Name == parameter) {
            QCOMPARE(v.Default.toPointF(), pixel);
            QCOMPARE(v.Value, v.Default);
            // A point has no range of its own: Min and Max follow the scaled default too, and must
            // not stay at the pixel of another size.
            QCOMPARE(v.Min, v.Default);
            QCOMPARE(v.Max, v.Default);
            return;
        }
    // Reached only when no value has the row's name; without it a misspelled parameter would pass
    // unchecked.
    QFAIL("no such parameter");
}

QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
