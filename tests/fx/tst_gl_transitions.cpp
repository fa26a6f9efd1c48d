// The gl-transitions collection in the catalogue: every transition compiles and renders through the glue,
// the ends of those that promise them are the Input and the Target, the dialect's files are read into
// parameters or refused with their lines, and the names stay unique.
#include "CatalogueFiles.h"
#include "FilterTestSupport.h"
#include "GpuContext.h"
#include "ParameterKind.h"
#include "TransitionFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace prismatica;

namespace {

// A class counts as part of the collection only if it has exactly one pass and that pass loads its
// shader from the collection's resource folder. The size is tested first, so first() is never
// called on an empty list.
bool fromTheCollection(const FilterClass& cls) {
    return cls.Passes.size() == 1 &&
           cls.Passes.first().shader.startsWith(QStringLiteral(":/gl-transitions/"));
}

// Keeps the order in which the catalogue lists its transitions, because
// namesAreUniqueAndCollisionsSuffixed compares the result with the sorted files entry by entry.
// Each name comes from the catalogue itself, so the lookup is dereferenced without a check.
QStringList collectionNames() {
    QStringList names;
    for (const QString& name : filtersOf(QStringLiteral("Transition")))
        if (fromTheCollection(*FindFilterClass(name)))
            names << name;
    return names;
}

// Transitions whose output at Progress 0 is not the Input, or at 100 not the Target, by their own design:
// a random threshold that some blocks meet at 0, a soft edge already under way, a page curl that starts
// curled, pictures still moving or blurred at the ends.
const QStringList endsNotPromised{"AdvancedMosaic", "BlockDissolve",     "InvertedPageCurl",
                                  "Radial",         "tangentMotionBlur", "undulatingBurnOut"};

// A parameter in one line: its name, kind, range and default (a point's where it lies on the picture).
QString describe(const ParameterDeclaration& v) {
    // The kind's flags decide which parts the line gets, so an expected string such as "amplitude
    // number 0..100 = 30" checks name, kind, range and default in one comparison.
    const ParameterKind& kind = kindOf(v.ValueType);
    QString line = v.Name + ' ' + kind.name;
    if (kind.ranged)
        line += ' ' + kind.format(v.Min, nullptr) + ".." + kind.format(v.Max, nullptr);
    if (kind.labelled)
        line += ' ' + v.Choices.join(" | ");
    // A placed kind returns early because its default is read from RelativeDefault, not from
    // Default as for the kinds below.
    if (kind.placed)
        return line + QString(" = %1, %2").arg(v.RelativeDefault.x).arg(v.RelativeDefault.y);
    // A kind that holds no value ends after its name, which is how the last parameter comes out as
    // just "Target picture".
    return kind.holdsValue ? line + " = " + kind.format(v.Default, &v.Choices) : line;
}

QStringList describe(const QList<ParameterDeclaration>& params) {
    QStringList lines;
    for (const ParameterDeclaration& v : params)
        lines << describe(v);
    return lines;
}

// The problems as "line: message" for comparison.
QStringList problemLines(const QList<FilterFileProblem>& problems) {
    // The file is left out here; badFilesAreRefusedWithTheirLines checks that field separately.
    QStringList lines;
    for (const FilterFileProblem& p : problems)
        lines << QString("%1: %2").arg(p.line).arg(p.message);
    return lines;
}

// Premultiplied RGBA bytes of a pixel as 0xRRGGBBAA.
quint32 rgbaAt(const QImage& picture, QPoint p) {
    // Assumes four bytes a pixel in the order R, G, B, A and a point inside the picture; neither
    // is checked.
    const uchar* px = picture.constScanLine(p.y()) + 4 * p.x();
    // The bytes are widened to quint32 before shifting, since a uchar would be promoted to a
    // signed int, which 0xFF << 24 does not fit.
    return quint32(px[0]) << 24 | quint32(px[1]) << 16 | quint32(px[2]) << 8 | px[3];
}

// Compares channel by channel, so a rounding step in one byte counts as 1 wherever it sits:
// 0x03FB00FF against 0x04FB00FF gives 1, though the numbers themselves differ by 0x01000000. The
// casts to int keep the subtraction from wrapping when b's byte is the larger.
int largestByteDifference(quint32 a, quint32 b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

} // namespace

// Most checks are data driven: a _data function fills a table and Qt Test runs the function of the
// same name once for each row. The rendering tests need the GPU context and the pictures that
// initTestCase prepares, while the reading tests mostly pass source text straight to the reader.
class GlTransitionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyTransitionRendersAndEndsAtThePictures();
    void theGlueGivesWhatTheDialectExpects_data();
    void theGlueGivesWhatTheDialectExpects();
    void theTargetIsReadAtTheSameRelativePosition();
    void filesAreReadIntoParameters_data();
    void filesAreReadIntoParameters();
    void descriptionsComeFromTheCommentsBesideTheUniforms_data();
    void descriptionsComeFromTheCommentsBesideTheUniforms();
    void collectionParametersAreDescribedByTheirFiles_data();
    void collectionParametersAreDescribedByTheirFiles();
    void badFilesAreRefusedWithTheirLines_data();
    void badFilesAreRefusedWithTheirLines();
    void namesAreUniqueAndCollisionsSuffixed();

private:
    // The file written into the temporary folder under a name of its own (compiled programs are kept by
    // path) and read.
    FilterFileRead readWritten(const QByteArray& source);

    // Holds the files that readWritten and the naming test write, and removes them with the test
    // object.
    QTemporaryDir folder_;
    // Set once in initTestCase and shared by the rendering tests. Its 48 x 32 size is built into
    // expected values further down, such as the uv of the corner pixels and a ratio of 1.5, so
    // changing it means working those out again.
    QImage input_;
    QImage target_;
};

// Qt Test runs this before the other slots, and a failure here stops them from running. That way a
// missing context or a complaint from the catalogue is reported once instead of by every rendering
// test.
void GlTransitionsTest::initTestCase() {
    QVERIFY2(GpuContext::instance(), "these tests need an OpenGL 3.3 context (Mesa's EGL)");
    QVERIFY2(catalogueNotice().isEmpty(), qPrintable(catalogueNotice()));
    QVERIFY(folder_.isValid());
    input_ = noisePicture({48, 32}, true, 5);
    target_ = noisePicture({48, 32}, true, 9);
}

// The counter is static, so it keeps rising over all rows and tests and no path is used twice; a
// repeated path could bring back the program compiled for an earlier row. If the file cannot be
// written the result is default constructed, which callers catch by testing its filter before
// using it.
FilterFileRead GlTransitionsTest::readWritten(const QByteArray& source) {
    static int written = 0;
    const QString path = folder_.filePath(QString("probe%1.glsl").arg(++written));
    QFile file(path);
    // A short write counts as a failure too, so a probe is never left half written on disk while
    // the test goes on with the full source.
    if (!file.open(QIODevice::WriteOnly) || file.write(source) != source.size())
        return {};
    // Closing flushes the buffered bytes, so the file on disk is complete before anything may open
    // it by its path.
    file.close();
    return readTransitionFile(path, source);
}

// Each at its defaults, at Progress 0, 50 and 100. The ends are compared pixel for pixel where the
// transition promises them; the others' differences are printed for the record.
void GlTransitionsTest::everyTransitionRendersAndEndsAtThePictures() {
    const QStringList names = collectionNames();
    // A floor on the count, because the loop below would pass without testing anything if the
    // collection were missing from the catalogue.
    QVERIFY(names.size() >= 120);
    QElapsedTimer clock;
    clock.start();
    QStringList unpromised;
    int promised = 0;
    for (const QString& name : names) {
        auto filter = CreateFilter(name);
        QVERIFY(filter);
        // The largest channel difference from the Input at Progress 0, then from the Target at
        // 100.
        int ends[2] = {};
        for (const double progress : {0.0, 50.0, 100.0}) {
            filter->Values["Progress"] = progress;
            const QImage out = render(*filter, input_, &target_);
            QVERIFY2(!out.isNull(), qPrintable(QString("%1 at %2").arg(name).arg(progress)));
            // The error is taken after each render, so one raised by this transition is reported
            // under its own name and not under that of a later one.
            QVERIFY2(!GpuContext::instance()->takeError(), qPrintable(name));
            // Comparing doubles exactly is fine here, as progress takes only the literal values of
            // the loop.
            if (progress == 0)
                ends[0] = maxChannelDifference(out, input_);
            if (progress == 100)
                ends[1] = maxChannelDifference(out, target_);
        }
        const QString ending =
            QString("%1 differs by %2 at 0 and %3 at 100").arg(name).arg(ends[0]).arg(ends[1]);
        // The exceptions are tested as well: a listed transition must miss at least one end by
        // more than 1, or the test fails and asks for its name to leave the list. The list
        // therefore cannot go on excusing a transition that has come to keep its ends.
        if (endsNotPromised.contains(name)) {
            unpromised << ending;
            QVERIFY2(ends[0] > 1 || ends[1] > 1, qPrintable(ending + ": it keeps its ends now"));
        } else {
            ++promised;
            QVERIFY2(ends[0] <= 1 && ends[1] <= 1, qPrintable(ending));
        }
    }
    // Finds names in the exception list that match nothing in the collection, for instance after a
    // file was renamed; the loop would never meet them and could not complain.
    QCOMPARE(unpromised.size(), endsNotPromised.size());
    qInfo("%d transitions rendered 3 times at 48 x 32 in %lld ms; %d end at the Input and the Target; %d do "
          "not:\n  %s",
          int(names.size()), clock.elapsed(), promised, int(unpromised.size()),
          qPrintable(unpromised.join("\n  ")));
}

// Each row is a tiny shader that writes what it sees as a colour, with the bytes expected at one
// pixel. A channel value v becomes round(v * 255), so 0.2 is 0x33, 0.4 is 0x66 and 0.6 is 0x99.
void GlTransitionsTest::theGlueGivesWhatTheDialectExpects_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<double>("progress");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<quint32>("expected"); // premultiplied RGBA bytes

    // Puts uv in red and green. At the top-left pixel 0.5 / 48 * 255 is 2.66, giving 0x03, and
    // 31.5 / 32 * 255 is 251.02, giving 0xFB; the high green at the top of the picture shows that
    // v grows upwards.
    const QByteArray uv = "vec4 transition(vec2 uv) { return vec4(uv, 0.0, 1.0); }";
    // The pictures are 48 x 32: the top-left pixel's centre is at uv (0.5 / 48, 31.5 / 32).
    QTest::newRow("uv starts at the bottom-left") << uv << 0.0 << QPoint(0, 0) << 0x03FB00FFu;
    // The opposite corner: 47.5 / 48 * 255 is 252.3, giving 0xFC, and 0.5 / 32 * 255 is 3.98,
    // giving 0x04.
    QTest::newRow("uv ends at the top-right") << uv << 0.0 << QPoint(47, 31) << 0xFC0400FFu;
    // Progress 60 reaches the shader as 0.6, which is 0x99. The ratio 48 / 32 = 1.5 is divided by
    // 6 to fit a colour channel, and 0.25 gives 0x40.
    QTest::newRow("progress is a fraction, ratio the Input's width / height")
        << QByteArray("vec4 transition(vec2 uv) { return vec4(progress, ratio / 6.0, 0.0, 1.0); }") << 60.0
        << QPoint(5, 5) << 0x994000FFu;
    // Both values must already be set when the file's globals are initialised. At Progress 40 part
    // is 0.4 / 2 = 0.2, which is 0x33, and the ratio gives 0x40 as in the row above.
    QTest::newRow("globals may start from progress and ratio")
        << QByteArray("float part = progress / 2.0; float r = ratio;\n"
                      "vec4 transition(vec2 uv) { return vec4(part, r / 6.0, 0.0, 1.0); }")
        << 40.0 << QPoint(5, 5) << 0x334000FFu;
    // With alpha 0.6 red becomes 1.0 * 0.6, or 0x99, and green 0.4 * 0.6 = 0.24, or 0x3D. Alpha
    // itself stays 0x99.
    QTest::newRow("a straight colour comes out premultiplied")
        << QByteArray("vec4 transition(vec2 uv) { return vec4(1.0, 0.4, 0.0, 0.6); }") << 0.0 << QPoint(1, 1)
        << 0x993D0099u;
    // Blue also pins the order: clamping alpha to 1 before premultiplying leaves 0.5, or 0x80,
    // whereas multiplying by the raw 1.5 would give 0.75, or 0xBF.
    QTest::newRow("a colour is clamped into 0..1")
        << QByteArray("vec4 transition(vec2 uv) { return vec4(2.0, -1.0, 0.5, 1.5); }") << 0.0 << QPoint(1, 1)
        << 0xFF0080FFu;
    // The two coordinates differ so that a flip would show: 0.25 gives 0x40 and 0.75 gives 0xBF,
    // while measuring y from the top would make both 0x40.
    QTest::newRow("a position is in uv, its default from the bottom-left")
        << QByteArray("uniform vec2 center; // = vec2(0.25, 0.75)\n"
                      "vec4 transition(vec2 uv) { return vec4(center, 0.0, 1.0); }")
        << 0.0 << QPoint(1, 1) << 0x40BF00FFu;
    // The shader maps -1..1 onto 0..1 so that a negative setting can be seen: -1.0 becomes 0x00
    // and 0.5 becomes 0.75, or 0xBF.
    QTest::newRow("a vec2 of two sliders")
        << QByteArray("uniform vec2 direction; // = vec2(-1.0, 0.5)\n"
                      "vec4 transition(vec2 uv) { return vec4(direction * 0.5 + 0.5, 0.0, 1.0); }")
        << 0.0 << QPoint(1, 1) << 0x00BF00FFu;
    // Cells of 3 and 6 divided by 15 are 0.2 and 0.4, hence 0x33 and 0x66. The unequal values
    // would show the two sliders being swapped.
    QTest::newRow("an ivec2 of two whole sliders")
        << QByteArray("uniform ivec2 cells; // = ivec2(3, 6)\n"
                      "vec4 transition(vec2 uv) { return vec4(vec2(cells) / 15.0, 0.0, 1.0); }")
        << 0.0 << QPoint(1, 1) << 0x336600FFu;
    QTest::newRow("an int and a bool")
        << QByteArray(
               "uniform int steps; // = 3\nuniform bool dark; // = true\n"
               "vec4 transition(vec2 uv) { return vec4(float(steps) / 15.0, dark ? 0.0 : 1.0, 0.0, 1.0); }")
        << 0.0 << QPoint(1, 1) << 0x330000FFu;
    QTest::newRow("a vec3 colour") << QByteArray("uniform vec3 tint; // = vec3(0.2, 0.4, 0.6)\n"
                                                 "vec4 transition(vec2 uv) { return vec4(tint, 1.0); }")
                                   << 0.0 << QPoint(1, 1) << 0x336699FFu;
    QTest::newRow("a vec4 colour") << QByteArray("uniform vec4 shade; // = vec4(0.2, 0.4, 0.6, 1.0)\n"
                                                 "vec4 transition(vec2 uv) { return shade; }")
                                   << 0.0 << QPoint(1, 1) << 0x336699FFu;
    // Returns white times the alpha at the middle of the Input, so the expected value relies on
    // input_ being opaque there.
    QTest::newRow("older GLSL's texture2D")
        << QByteArray("vec4 transition(vec2 uv) { return texture2D(Input, vec2(0.5)).a * vec4(1.0); }") << 0.0
        << QPoint(1, 1) << 0xFFFFFFFFu;
}

// What a transition sees, written out as a colour by a small transition file.
void GlTransitionsTest::theGlueGivesWhatTheDialectExpects() {
    QFETCH(QByteArray, source);
    QFETCH(double, progress);
    QFETCH(QPoint, pixel);
    QFETCH(quint32, expected);
    const FilterFileRead read = readWritten(source);
    // The reader's problems become the failure message, so a probe that is refused says why.
    QVERIFY2(read.filter, qPrintable(problemLines(read.problems).join("; ")));
    Filter filter(*read.filter);
    filter.Values["Progress"] = progress;
    const QImage out = render(filter, input_, &target_);
    // The size is checked before the pixel is read, because rgbaAt does not check its bounds.
    QCOMPARE(out.size(), input_.size());
    const quint32 actual = rgbaAt(out, pixel);
    // One step per byte is allowed for rounding in the shader and the framebuffer. Both numbers
    // are printed as eight hex digits with leading zeros, so they line up with the table.
    QVERIFY2(
        largestByteDifference(actual, expected) <= 1,
        qPrintable(
            QString("%1 instead of %2").arg(actual, 8, 16, QChar('0')).arg(expected, 8, 16, QChar('0'))));
}

// The two pictures through the glue, left half and right half: the Input as it is and a Target of another
// size stretched over it, both with their transparency.
void GlTransitionsTest::theTargetIsReadAtTheSameRelativePosition() {
    // The split falls between two columns: at a width of 48, column 23 has its centre at 23.5 / 48
    // = 0.490 and column 24 at 24.5 / 48 = 0.510. No pixel sits on the border, so each half can be
    // compared whole.
    const FilterFileRead read =
        readWritten("vec4 transition(vec2 uv) { return uv.x < 0.5 ? getFromColor(uv) : getToColor(uv); }");
    QVERIFY(read.filter);
    Filter filter(*read.filter);
    const QImage input = noisePicture({48, 32}, false, 3);
    // A size that differs in both directions and in proportion, so reading the Target by pixel
    // position instead of by uv would not match.
    const QImage target = noisePicture({20, 14}, false, 4);
    const QImage out = render(filter, input, &target);
    QCOMPARE(out.size(), input.size());
    const QImage expectedRight = stretched(target, input.size());
    // Straight colours of faint pixels carry less precision, which premultiplying again rounds away.
    QVERIFY(maxChannelDifference(out.copy(0, 0, 24, 32), input.copy(0, 0, 24, 32)) <= 1);
    // The right half is cut from the stretched Target at the same place, so a shift of the Target
    // would show as well as a wrong scale.
    QVERIFY(maxChannelDifference(out.copy(24, 0, 24, 32), expectedRight.copy(24, 0, 24, 32)) <= 1);
}

void GlTransitionsTest::filesAreReadIntoParameters_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("params"); // between Progress and Target
    QTest::addColumn<QStringList>("inDescription");

    const QByteArray entry = "\nvec4 transition(vec2 uv) { return getFromColor(uv); }\n";
    // The rule in numbers: 30 doubles to 60 and rounds up to 100, 0.8 to 1.6 and then 2, 0.004 to
    // 0.008 and then 0.01, while 5 doubles to exactly 10 and stays there. A negative default makes
    // the range run both ways, so -1 gives -2..2. The spellings "//=0.8", ".004" and "5." must be
    // read as well.
    QTest::newRow(
        "float ranges from twice the default, rounded up to 1, 2 or 5 times a power of ten; about 0 "
        "for 0 and what cannot be told from it")
        << "uniform float amplitude; // = 30\nuniform float speed; //=0.8\nuniform float tiny; // = .004\n"
           "uniform float direction; // = -1.0\nuniform float zero; // = 0\nuniform float round; // = 5."
           "\nuniform float subnormal; // = 4.9e-324" +
               entry
        << QStringList{"amplitude number 0..100 = 30",   "speed number 0..2 = 0.8",
                       "tiny number 0..0.01 = 0.004",    "direction number -2..2 = -1",
                       "zero number -1..1 = 0",          "round number 0..10 = 5",
                       "subnormal number -1..1 = 5e-324"}
        << QStringList{};
    // A whole number cannot use the float's -1..1 for a default of 0, so it gets 0..10. A bool
    // accepts 1 as well as true.
    QTest::newRow("int ranges by the same rule, from 0 to 10 for 0; bool is on/off")
        << "uniform int bars; // = 30\nuniform int endy; // = -1\nuniform int type; // = 0\n"
           "uniform bool fade; // = true\nuniform bool direction; // = 1\nuniform bool reverse; // = false" +
               entry
        << QStringList{"bars whole number 0..100 = 30", "endy whole number -2..2 = -1",
                       "type whole number 0..10 = 0",   "fade on or off = on",
                       "direction on or off = on",      "reverse on or off = off"}
        << QStringList{};
    // The default may stand before the semicolon in a block comment. Its bytes are 0.9 * 255 =
    // 229.5, or E6, then 66 and 33, behind an opaque FF. Text after a second semicolon must not
    // disturb the reading of 0.4.
    QTest::newRow("a default in a block comment, a description after it")
        << "uniform vec3 color /* = vec3(0.9, 0.4, 0.2) */;\n"
           "uniform float phase; // = 0.4 ; // how long the colour shows\n" +
               entry
        << QStringList{"color RGB colour = #FFE66633", "phase number 0..1 = 0.4"} << QStringList{};
    // Settings made from a vector carry a suffix in their name: x and y for a pair of sliders, RGB
    // for a vec3 colour. The two sliders share one range taken from the larger component, which is
    // why -0.5 gets -2..2 beside 1. A single value fills every component, so vec3(0.1) is 1A three
    // times.
    QTest::newRow("vectors: a position, two sliders, whole sliders, colours")
        << "uniform vec2 star_center; // = vec2(0.5)\nuniform vec2 direction; // = vec2(1.0, -0.5)\n"
           "uniform ivec2 size; // = ivec2(4)\nuniform vec4 bgcolor; // = vec4(0.0, 0.0, 0.0, 1.0)\n"
           "uniform vec3 backColor; // = vec3(0.1)\n" +
               entry
        << QStringList{"star_center point = 0.5, 0.5",    "direction x number -2..2 = 1",
                       "direction y number -2..2 = -0.5", "size x whole number 0..10 = 4",
                       "size y whole number 0..10 = 4",   "bgcolor colour = #FF000000",
                       "backColor RGB colour = #FF1A1A1A"}
        << QStringList{};
    // One coordinate outside 0..1 is enough to turn the whole position into sliders. For origin
    // the larger value, 1.25, doubles to 2.5 and rounds up to 5, and x takes the same 0..5.
    QTest::newRow("a position off the picture: two sliders, as no point editor can show it")
        << "uniform vec2 center; // = vec2(-.5)\nuniform vec2 origin; // = vec2(0.5, 1.25)\n" + entry
        << QStringList{"center x number -1..1 = -0.5", "center y number -1..1 = -0.5",
                       "origin x number 0..5 = 0.5", "origin y number 0..5 = 1.25"}
        << QStringList{};
    // Spaces around the key and the value are dropped, each entry ends with a full stop, and a
    // comment that is neither author nor licence does not hinder the reading.
    QTest::newRow("author and licence from the comments")
        << "// Author: Some One\n// based on earlier work\n//     License : BSD 2 Clause  \n" + entry
        << QStringList{} << QStringList{"Author: Some One.", "Licence: BSD 2 Clause."};
    // A missing default is not an error: the setting starts in the middle and the description says
    // so, as it does for a missing author.
    QTest::newRow("no default: a stated guess")
        << "// License: MIT\nuniform float k;\nuniform vec2 origin;\n" + entry
        << QStringList{"k number 0..1 = 0.5", "origin point = 0.5, 0.5"}
        << QStringList{"Author: not named.", "k has no default in the file and starts at 0.5.",
                       "origin has no default in the file and starts at 0.5, 0.5."};
}

void GlTransitionsTest::filesAreReadIntoParameters() {
    QFETCH(QByteArray, source);
    QFETCH(QStringList, params);
    QFETCH(QStringList, inDescription);
    // The source is handed over with the path, so the file need not exist; the path supplies the
    // class name, which may contain a space.
    const FilterFileRead read = readTransitionFile("/somewhere/Probe Wipe.glsl", source);
    QCOMPARE(problemLines(read.problems), QStringList{});
    QVERIFY(read.filter);
    const FilterClass& cls = *read.filter;
    QCOMPARE(cls.Category, QString("Transition"));
    QCOMPARE(cls.Name, QString("Probe Wipe"));
    // Progress comes first and the Target last around the file's own settings, and comparing the
    // whole list also catches extra or reordered parameters.
    QCOMPARE(describe(cls.Params),
             QStringList{describe(progress())} + params + QStringList{"Target picture"});
    // Only looks for the parts, so other text in the description and the order of the parts are
    // not checked.
    for (const QString& part : inDescription)
        QVERIFY2(cls.Desc.contains(part), qPrintable(cls.Desc));
}

// Collection files describe a uniform after its default on its own line, or on the comment line above it;
// the comments that open a file, and headings over several uniforms, describe none.
void GlTransitionsTest::descriptionsComeFromTheCommentsBesideTheUniforms_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("descriptions"); // between Progress and Target

    const QByteArray entry = "\nvec4 transition(vec2 uv) { return getFromColor(uv); }\n";
    // The text is taken without the comment signs and surrounding spaces, and its first letter is
    // made a capital, as in "Luminance threshold".
    QTest::newRow("after the default, and on the line above")
        << "// Author: Someone\n\nuniform float phase; // = 0.4 ; // if 0.0, there is no black phase\n"
           "// Number of total bars/columns\nuniform int bars; // = 30\n"
           "  //luminance threshold\nuniform float l_threshold; // = 0.8 \n" +
               entry
        << QStringList{"If 0.0, there is no black phase", "Number of total bars/columns",
                       "Luminance threshold"};
    QTest::newRow("the line after the default wins over the line above")
        << "\n// above\nuniform float k; // = 0.5; beside\n" + entry << QStringList{"Beside"};
    // A setting without a description falls back to a sentence with the uniform's name and GLSL
    // type. The headings stand directly above size and reversed, so being on the line above is not
    // enough to be taken as a description.
    QTest::newRow(
        "the file's opening comment, a heading, a blank line and another uniform between describe none")
        << "// Author: gre\n// License: MIT\nuniform float reflection; // = 0.4\n"
           "uniform float depth; // = 3.0\n\n// Custom parameters\nuniform float size; // = 0.2\n"
           "// Transition parameters --------\nuniform bool reversed; // = false\n"
           "// about nothing below\n\nuniform vec4 bgcolor; // = vec4(0.0)\n" +
               entry
        << QStringList{"The shader's setting reflection (float)", "The shader's setting depth (float)",
                       "The shader's setting size (float)", "The shader's setting reversed (bool)",
                       "The shader's setting bgcolor (vec4)"};
    // The function in front means the author and licence lines no longer open the file, so they
    // have to be rejected for what they say. The ordinary comment above the next uniform is still
    // used.
    QTest::newRow("an author or licence line just above is no description")
        << "void nothing() {}\n// Author: lql\n// License: MIT\nuniform int rectIn; // =1\n"
           "// center:0, left_top:1, left_bottom:2\nuniform int location; // =0\n" +
               entry
        << QStringList{"The shader's setting rectIn (int)", "Center:0, left_top:1, left_bottom:2"};
    // One uniform gives two parameters here, so the same text is expected twice. The default (1.0,
    // 0.0) is not outside 0..1, yet direction still becomes two sliders and not a point.
    QTest::newRow("a vector's sliders share their uniform's description")
        << "\n// Where the wind blows\nuniform vec2 direction; // = vec2(1.0, 0.0)\n" + entry
        << QStringList{"Where the wind blows", "Where the wind blows"};
}

void GlTransitionsTest::descriptionsComeFromTheCommentsBesideTheUniforms() {
    QFETCH(QByteArray, source);
    QFETCH(QStringList, descriptions);
    const FilterFileRead read = readTransitionFile("/somewhere/Probe Wipe.glsl", source);
    QCOMPARE(problemLines(read.problems), QStringList{});
    QVERIFY(read.filter);
    QStringList actual;
    // Skips Progress at the front and the Target at the back, leaving the parameters that come
    // from the file.
    for (const ParameterDeclaration& v : read.filter->Params.mid(1, read.filter->Params.size() - 2))
        actual << v.Desc;
    QCOMPARE(actual, descriptions);
}

void GlTransitionsTest::collectionParametersAreDescribedByTheirFiles_data() {
    QTest::addColumn<QString>("transition");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("description");
    QTest::newRow("the line above") << "DoomScreenTransition"
                                    << "bars"
                                    << "Number of total bars/columns";
    QTest::newRow("the line above, capitalised") << "luminance_melt"
                                                 << "l_threshold"
                                                 << "Luminance threshold";
    QTest::newRow("after the default")
        << "fadecolor"
        << "colorPhase"
        << "If 0.0, there is no black phase, if 0.9, the black phase is very important";
    QTest::newRow("a usage note apart from the uniform, nothing") << "colorphase"
                                                                  << "fromStep"
                                                                  << "The shader's setting fromStep (vec4)";
    // The parameter is looked up as "color RGB", the name a vec3 setting gets, while the fallback
    // text uses the uniform's own name, color.
    QTest::newRow("below the licence, nothing") << "burn"
                                                << "color RGB"
                                                << "The shader's setting color (vec3)";
}

// As the catalogue lists them, read from the collection's own files.
void GlTransitionsTest::collectionParametersAreDescribedByTheirFiles() {
    QFETCH(QString, transition);
    QFETCH(QString, parameter);
    const FilterClass* cls = FindFilterClass(transition);
    QVERIFY(cls);
    const auto param = std::find_if(cls->Params.cbegin(), cls->Params.cend(),
                                    [&](const ParameterDeclaration& v) { return v.Name == parameter; });
    // Must come before the next line, which dereferences the iterator; a misspelt parameter in the
    // table ends here.
    QVERIFY(param != cls->Params.cend());
    // QTEST compares with the current row's description column itself, so that column needs no
    // QFETCH.
    QTEST(param->Desc, "description");
}

void GlTransitionsTest::badFilesAreRefusedWithTheirLines_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("problems");

    const QByteArray entry = "vec4 transition(vec2 uv) { return getFromColor(uv); }\n";
    QTest::newRow("no entry point") << QByteArray("vec4 effect(vec2 uv) { return vec4(0.0); }\n")
                                    << QStringList{"0: has no entry point vec4 transition(vec2 uv)"};
    QTest::newRow("an empty file") << QByteArray()
                                   << QStringList{"0: has no entry point vec4 transition(vec2 uv)"};
    // The length is given because the literal contains zero bytes; without it the array would end
    // before the first of them and lose the last two bytes.
    QTest::newRow("a binary file") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)
                                   << QStringList{"0: is not a text file"};
    QTest::newRow("a picture uniform")
        << "// Author: x\nuniform sampler2D luma;\n" + entry
        << QStringList{
               "2: uniform luma is a sampler2D; transitions take float, int, bool, vec2, ivec2, vec3 and "
               "vec4 settings"};
    QTest::newRow("two uniforms on a line, unreadable or unreachable defaults")
        << "uniform float a, b; // = 1\nuniform float ok; // = 1\nuniform float c; // = one\n"
           "uniform vec2 d; // = vec3(1.0)\nuniform int e; // = 1.5\nuniform int f; // = 1e30\n"
           "uniform float g; // = -1e300\nuniform bool h; // = 2\n" +
               entry
        << QStringList{"1: cannot read this uniform declaration: uniform float a, b; // = 1",
                       "3: cannot read the default of float c: one",
                       "4: cannot read the default of vec2 d: vec3(1.0)",
                       "5: cannot read the default of int e: 1.5",
                       "6: cannot read the default of int f: 1e30",
                       "7: cannot read the default of float g: -1e300",
                       "8: cannot read the default of bool h: 2"};
    QTest::newRow("names the glue gives or the class has")
        << "uniform float progress;\nuniform float ratio; // = 1\nuniform float target; // = 1\n"
           "uniform float Amount; // = 1\nuniform float amount; // = 1\n" +
               entry
        << QStringList{"1: progress is given to every transition and cannot be a setting",
                       "2: ratio is given to every transition and cannot be a setting",
                       "3: setting target has the name of another, ignoring case",
                       "5: setting amount has the name of another, ignoring case"};
}

// A refused file gives no class, and every problem in it with its line (0 for the file as a whole).
void GlTransitionsTest::badFilesAreRefusedWithTheirLines() {
    QFETCH(QByteArray, source);
    QFETCH(QStringList, problems);
    const FilterFileRead read = readTransitionFile("/somewhere/broken.glsl", source);
    QVERIFY(!read.filter);
    // Compares the complete list in order, so a problem that is missing, repeated or added fails
    // as well.
    QCOMPARE(problemLines(read.problems), problems);
    for (const FilterFileProblem& problem : read.problems)
        QCOMPARE(problem.file, QString("/somewhere/broken.glsl"));
}

// The collection comes after the built-in transitions, named after its files; a file named like a built-in
// filter, ignoring case, is suffixed, and no two names of the catalogue are the same ignoring case.
void GlTransitionsTest::namesAreUniqueAndCollisionsSuffixed() {
    const QStringList all = allFilterNames();
    // Starting j after i compares each pair once and never a name with itself.
    for (qsizetype i = 0; i < all.size(); ++i)
        for (qsizetype j = i + 1; j < all.size(); ++j)
            QVERIFY2(!sameName(all[i], all[j]), qPrintable(all[i] + " and " + all[j]));

    const QStringList transitions = filtersOf("Transition");
    const QStringList collection = collectionNames();
    // The collection must be exactly the tail of the list, so a built-in transition placed among
    // its entries or after them fails here.
    QCOMPARE(transitions.mid(transitions.size() - collection.size()), collection);
    // Every file but the two that need a picture of their own, which are refused for it.
    QStringList expected, refused;
    const QDir folder(":/gl-transitions");
    // The files are sorted by name ignoring case, and the comparison below expects the catalogue
    // to list them in that same order.
    for (const QString& file : folder.entryList({"*.glsl"}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        QFile source(folder.filePath(file));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const FilterFileRead read = readTransitionFile(source.fileName(), source.readAll());
        // Drops the five characters of ".glsl".
        const QString base = file.chopped(5);
        // Works out the listed name separately from the catalogue: the suffix is added only when
        // the bare name is that of a built-in filter.
        if (read.filter)
            expected << (isBuiltinFilterName(base) ? base + " (gl-transitions)" : base);
        else
            refused << base + " " + problemLines(read.problems).join("; ");
    }
    QCOMPARE(collection, expected);
    QCOMPARE(refused,
             (QStringList{"displacement 7: uniform displacementMap is a sampler2D; transitions take float, "
                          "int, bool, vec2, ivec2, vec3 and vec4 settings",
                          "luma 4: uniform luma is a sampler2D; transitions take float, int, bool, vec2, "
                          "ivec2, vec3 and vec4 settings"}));
    // These names are spelt out because the expected list above leans on isBuiltinFilterName; if
    // that stopped recognising built-in names, both sides could lose the suffix together and still
    // agree.
    for (const char* suffixed :
         {"circle (gl-transitions)", "fade (gl-transitions)", "pixelize (gl-transitions)"})
        QVERIFY2(collection.contains(suffixed), suffixed);

    // The reader names a transition after its file; the catalogue lists a user's file under a built-in
    // filter's name as it lists the collection's.
    const QByteArray source = "vec4 transition(vec2 uv) { return getToColor(uv); }";
    // The first name differs from the built-in filter's in case alone and still gets the suffix.
    // The last contains a dot, so only the final extension may be cut off.
    const QList<QPair<QString, QString>> fileAndListed{{"GAUSSIAN BLUR", "GAUSSIAN BLUR (gl-transitions)"},
                                                       {"WaterDrop", "WaterDrop"},
                                                       {"directional-easing.v2", "directional-easing.v2"}};
    for (const auto& [name, listed] : fileAndListed) {
        const QString path = folder_.filePath(name + ".glsl");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(source) == source.size());
        file.close();
        // Reads the same file both ways: the plain reader is given the source, while the
        // catalogue's reader gets only the path and so needs the file written and closed
        // beforehand.
        const FilterFileRead read = readTransitionFile(path, source), listedRead = readCatalogueFile(path);
        QVERIFY(read.filter && listedRead.filter);
        QCOMPARE(read.filter->Name, name);
        QCOMPARE(listedRead.filter->Name, listed);
    }
}

// Runs with a QCoreApplication, so no window system is needed; the OpenGL context comes from
// GpuContext.
QTEST_GUILESS_MAIN(GlTransitionsTest)
#include "tst_gl_transitions.moc"
