// The contract between a filter's declaration and its shaders, checked on the first run of every filter
// object: the whole catalogue keeps it, and each kind of breach is named.
#include "Catalogue.h"
#include "FilterTestSupport.h"
#include "GpuContext.h"

#include <QColor>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace prismatica;

namespace {

// The caret ties the pattern to the start of a message. init() matches it as it stands, and
// aBreachIsNamedOnce() builds its expected messages on its pattern(), so a reworded prefix in the
// warnings has to be changed here as well.
const QRegularExpression breach("^prismatica: filter contract broken: ");

// The pass of a built-in filter file, with the uniforms its header declares for the shader.
RenderPass builtinPass(const QString& filter) {
    // The class is used without a null check and needs at least one pass, so the name has to be
    // one the catalogue knows. The pass is returned by value, leaving the catalogue's own class
    // untouched.
    return FindFilterClass(filter)->Passes.first();
}

// Swirl's shader reads the uniforms Center (vec2), Radius and Angle (float).
FilterClass swirlWith(QList<ParameterDeclaration> params) {
    // The shader side stays fixed as Swirl's own pass, so a row breaks the contract through the
    // parameters it hands in and nothing else.
    return {"Test",
            "Contract Probe",
            "A declaration to hold against a shader",
            std::move(params),
            {builtinPass("Swirl")}};
}

RenderPass invertWithHook(std::function<void(const ParamValues&, const PassInput&, Uniforms&)> hook) {
    RenderPass pass = shaderPass("color/invert");
    pass.uniforms = std::move(hook);
    return pass;
}

// Declared as the shader wants it, so that rows about Radius or Angle get no second breach from
// Center.
ParameterDeclaration swirlCenter() {
    return point("Center", "d", {30, 20});
}

} // namespace

// The FilterClass column goes through Qt's metatype system for addColumn() and QFETCH. The macro
// specialises a Qt template, so it must stand outside any namespace.
Q_DECLARE_METATYPE(prismatica::FilterClass)

class FilterContractTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void theWholeCatalogueKeepsIt();
    void aBreachIsNamedOnce_data();
    void aBreachIsNamedOnce();
    void wholeNumbersChoicesAndFlagsReachTheShaderAsIntsAndBools();

private:
    QImage input_ = noisePicture({64, 48}, false);
};

void FilterContractTest::initTestCase() {
    // A failure in initTestCase() makes QtTest skip the test functions, so a machine without
    // OpenGL gives this one message.
    QVERIFY2(GpuContext::instance(), "these tests need an OpenGL 3.3 context (Mesa's EGL)");
}

void FilterContractTest::init() {
    // QtTest drops this setting at the end of a test function, so it is renewed here before each
    // function and each data row. A warning that an ignoreMessage() has claimed does not count as
    // a failure.
    QTest::failOnWarning(breach);
}

void FilterContractTest::theWholeCatalogueKeepsIt() {
    // The sizes differ on purpose of the test data, 20 x 30 against the input's 64 x 48, so
    // filters with a target run on unequal pictures.
    const QImage target = noisePicture({20, 30}, true, 3);
    for (const QString& name : allFilterNames()) {
        auto filter = CreateFilter(name);
        QVERIFY(filter);
        filter->setInput(input_);
        filter->setTarget(target);
        // This catches a run without a picture. A breach that still renders is caught by the
        // failOnWarning() set in init().
        QVERIFY2(!filter->render().isNull(), qPrintable(name));
    }
}

void FilterContractTest::aBreachIsNamedOnce_data() {
    QTest::addColumn<FilterClass>("cls");
    QTest::addColumn<QStringList>("breaches");
    QTest::addColumn<bool>("runs"); // false where OpenGL itself refuses the upload

    const auto radius = number("Radius", "d", 0, 100, 40);
    const auto angle = number("Angle", "d", -720, 720, 90);
    // One misspelling breaks both sides: the shader's Radius has no source, and the declared Radus
    // has no destination. Hence two messages.
    QTest::newRow("a misspelled parameter")
        << swirlWith({swirlCenter(), number("Radus", "d", 0, 100, 40), angle})
        << QStringList{"swirl.frag reads uniform Radius, which nothing declares or sets",
                       "parameter Radus reaches no uniform and no hook"}
        << true;
    // OpenGL refuses a float upload to a vec2 uniform with an invalid-operation error, so this row
    // expects no picture.
    QTest::newRow("a parameter of the wrong kind")
        << swirlWith({number("Center", "d", 0, 1, 0), radius, angle})
        << QStringList{"swirl.frag reads Center as a vec2, but its declaration uploads a float"} << false;
    QTest::newRow("a whole number read as a float")
        << FilterClass{"Test",
                       "Contract Probe",
                       "d",
                       {number("Levels", "d", 2, 32, 6)},
                       {builtinPass("Posterize")}}
        << QStringList{"posterize.frag reads Levels as an int, but its declaration uploads a float"} << false;
    QTest::newRow("a choice read as a float")
        << swirlWith({swirlCenter(), radius, choice("Angle", "d", {"Left", "Right"}, 0)})
        << QStringList{"swirl.frag reads Angle as a float, but its declaration uploads an int"} << false;
    QTest::newRow("a hook setting a uniform the shader lacks")
        << FilterClass{"Test",
                       "Contract Probe",
                       "d",
                       {},
                       {invertWithHook(
                           [](const ParamValues&, const PassInput&, Uniforms& u) { u.set("Amount", 1.f); })}}
        << QStringList{"the hook of :/shaders/color/invert.frag sets Amount, which the shader does not read"}
        << true;
    QTest::newRow("a hook reading an undeclared parameter")
        << FilterClass{"Test",
                       "Contract Probe",
                       "d",
                       {},
                       {invertWithHook([](const ParamValues& values, const PassInput&, Uniforms&) {
                           // The value is thrown away; asking for an undeclared name is the whole
                           // breach.
                           values.number("Strength");
                       })}}
        << QStringList{"reads Strength, which the filter does not declare"} << true;
    // Progress is declared properly, which leaves the missing Target as the single breach.
    QTest::newRow("a Target sampled but not declared")
        << FilterClass{"Test",
                       "Contract Probe",
                       "d",
                       {number("Progress", "d", 0, 100, 30)},
                       {builtinPass("Fade")}}
        << QStringList{"fade.frag samples Target, but the filter declares no Target picture"} << true;
    QTest::newRow("a Target declared but not sampled")
        << FilterClass{"Test", "Contract Probe", "d", {target()}, {shaderPass("color/invert")}}
        << QStringList{"parameter Target reaches no uniform and no hook"} << true;
}

// A filter object says what breaks the contract on its first run, and runs all the same: what it shows is
// what its shaders make of it. Later runs say nothing more.
void FilterContractTest::aBreachIsNamedOnce() {
    QFETCH(FilterClass, cls);
    QFETCH(QStringList, breaches);
    QFETCH(bool, runs);

    // The check belongs to an object's first run, so each row needs a fresh Filter.
    Filter filter(cls);
    filter.setInput(input_);
    // Each ignoreMessage() takes one warning and fails the test if none comes. A missing breach
    // and a repeated one are therefore both noticed, the latter by init().
    for (const QString& expected : breaches)
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(breach.pattern() + ".*" + QRegularExpression::escape(expected)));
    QCOMPARE(!filter.render().isNull(), runs);
    // The second run has a changed value and a newly set input. No ignoreMessage() is left by now,
    // so a breach named again would fail the row.
    filter.setValue("Angle", 10.0);
    filter.setInput(input_);
    QCOMPARE(filter.Apply(), runs);
}

// A shader that shows its int and bool uniforms in the output's channels.
void FilterContractTest::wholeNumbersChoicesAndFlagsReachTheShaderAsIntsAndBools() {
    QTemporaryDir dir;
    QFile shader(dir.filePath("kinds.frag"));
    QVERIFY(shader.open(QIODevice::WriteOnly));
    // Dividing by 255 makes an 8-bit channel show the integer itself: a Count of 3 comes out as
    // red 3.
    shader.write("uniform int Count;\n"
                 "uniform int Pick;\n"
                 "uniform bool Flag;\n"
                 "vec4 effect(vec2 pixel) {\n"
                 "    return vec4(float(Count) / 255.0, float(Pick) / 255.0, Flag ? 1.0 : 0.0, 1.0);\n"
                 "}\n");
    // Closing flushes the buffered text, so the renderer finds the whole shader on disk.
    shader.close();
    Filter filter(FilterClass{"Test",
                              "Kinds Probe",
                              "d",
                              {integer("Count", "d", -10, 200, 3),
                               choice("Pick", "d", {"a", "b", "c", "d"}, 0), toggle("Flag", "d", false)},
                              {RenderPass{shader.fileName()}}});
    filter.setInput(input_);
    // The declared defaults arrive first: Count 3, Pick index 0 and Flag off.
    QCOMPARE(QColor(filter.render().pixel(5, 5)), QColor(3, 0, 0));

    // 99.6 is rounded to 100, not cut to 99. "C" finds the label "c" whatever its case and becomes
    // index 2, and 1 counts as true, giving blue 255.
    filter.setValue("Count", 99.6);
    filter.setValue("Pick", "C");
    filter.setValue("Flag", 1);
    QCOMPARE(QColor(filter.render().pixel(5, 5)), QColor(100, 2, 255));
    filter.setValue("Flag", false);
    // A choice can be set by index as well as by label. Count was not touched again and stays 100.
    filter.setValue("Pick", 3);
    QCOMPARE(QColor(filter.render().pixel(5, 5)), QColor(100, 3, 0));
}

// The guiless main creates a QCoreApplication, so the test needs no window system.
QTEST_GUILESS_MAIN(FilterContractTest)
#include "tst_filter_contract.moc"
