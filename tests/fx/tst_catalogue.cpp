// Catalogue lookups: categories, filter lists, classes and their attribute records.
#include "Catalogue.h"

#include <QTest>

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
};

void CatalogueTest::cleanup() {
    UnregisterFilter("Lowercase Probe");
    UnregisterFilter("Upper Probe");
}

void CatalogueTest::categoriesAreListedOnceIgnoringCase() {
    RegisterFilter({"blur", "Lowercase Probe", "", {}, {shaderPass("color/invert")}});
    QStringList categories{"left over"};
    FillCategoryList(categories);
    const QStringList expected{"Blur",      "Color",    "Color Adjust", "Composite", "Distortion",
                               "Generator", "Geometry", "Style",        "Tiles",     "Transition"};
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
    RegisterFilter({"blur", "Lowercase Probe", "", {}, {shaderPass("color/invert")}});
    QStringList filters{"left over"};
    FillFilterList(category, filters);
    QVERIFY(filters.contains(member));
    QVERIFY(!filters.contains(nonMember));
    QVERIFY(!filters.contains("left over"));

    FillFilterList("No Such Category", filters);
    QVERIFY(filters.isEmpty());
}

void CatalogueTest::classesAreFoundIgnoringCase() {
    const FilterClass* blur = FindFilterClass("gaussian BLUR");
    QVERIFY(blur);
    QCOMPARE(blur->Name, QString("Gaussian Blur"));
    QCOMPARE(FindFilterClass("Gaussian Blur "), nullptr);
    QCOMPARE(FindFilterClass(""), nullptr);
    QCOMPARE(CreateFilter("No Such Filter").get(), nullptr);
}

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
    for (const QString& name : AllFilterNames()) {
        const FilterClass* cls = FindFilterClass(name);
        const FilterRec rec = cls->Attributes();
        QVERIFY2(!rec.Desc.isEmpty(), qPrintable(name));
        const bool transition = cls->Category == "Transition";
        bool hasTarget = false;
        for (qsizetype i = 0; i < rec.Values.size(); ++i) {
            const FilterValueRec& v = rec.Values[i];
            const QString where = name + ": " + v.Name;
            QVERIFY2(!v.Desc.isEmpty(), qPrintable(where));
            QCOMPARE(v.Value, v.Default);
            if (v.ValueType == vtFloat) {
                QVERIFY2(v.Min.toDouble() <= v.Default.toDouble(), qPrintable(where));
                QVERIFY2(v.Default.toDouble() <= v.Max.toDouble(), qPrintable(where));
            }
            hasTarget = hasTarget || (v.ValueType == vtBitmap && v.Name == "Target");
            if (v.Name == "Progress")
                QVERIFY2(transition && i == 0, qPrintable(where));
        }
        if (transition) {
            QCOMPARE(rec.Values.first().Name, QString("Progress"));
            QCOMPARE(rec.Values.first().Min, QVariant(0.0));
            QCOMPARE(rec.Values.first().Max, QVariant(100.0));
            QCOMPARE(rec.Values.first().Default, QVariant(30.0));
            QVERIFY2(hasTarget, qPrintable(name));
        } else {
            QVERIFY2(!hasTarget || name == "Blend", qPrintable(name));
        }
    }
}

// What the two lists reach, and nothing else: each category's filters together, in the category list's
// order; a class filed under another spelling of a listed category stays out, as it does in the window.
void CatalogueTest::allFilterNamesFollowTheCategoryLists() {
    RegisterFilter({"Color", "Upper Probe", "", {}, {shaderPass("color/invert")}});
    RegisterFilter({"blur", "Lowercase Probe", "", {}, {shaderPass("color/invert")}});
    const QStringList names = AllFilterNames();
    QVERIFY(names.contains("Upper Probe"));
    QVERIFY(!names.contains("Lowercase Probe"));

    QStringList categories;
    FillCategoryList(categories);
    qsizetype next = 0;
    for (const QString& category : categories) {
        QStringList filters;
        FillFilterList(category, filters);
        QVERIFY2(!filters.isEmpty(), qPrintable(category));
        QCOMPARE(names.mid(next, filters.size()), filters);
        next += filters.size();
    }
    QCOMPARE(next, names.size());
}

void CatalogueTest::registeringAgainReplaces() {
    RegisterFilter({"Color", "Upper Probe", "first", {}, {shaderPass("color/invert")}});
    RegisterFilter({"Color", "upper probe", "second", {}, {shaderPass("color/invert")}});
    QCOMPARE(FindFilterClass("Upper Probe")->Desc, QString("second"));
    QStringList filters;
    FillFilterList("Color", filters);
    QCOMPARE(filters.count("upper probe") + filters.count("Upper Probe"), 1);
}

QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
