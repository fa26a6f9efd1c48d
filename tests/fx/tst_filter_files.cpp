// Filters declared by files: the header parser, the catalogue built from the built-in files, and folders of
// user filters with their problems and reloads.
#include "Catalogue.h"
#include "FilterFileReader.h"
#include "FilterFolders.h"
#include "FilterHeader.h"
#include "FilterTestSupport.h"
#include "GpuContext.h"
#include "HeaderExpression.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace prismatica;

namespace {

// The names are found by the enumerator's number, so their order must follow FilterValueType. A
// kind added past the end prints as its number, such as "kind 7", and shows up in the listing
// instead of reading outside the list.
QString kindName(FilterValueType type) {
    static const QStringList names{"number", "point", "colour", "target", "whole", "choice", "on/off"};
    return int(type) < names.size() ? names[int(type)] : QStringLiteral("kind %1").arg(int(type));
}

QString valueText(const QVariant& value, FilterValueType type) {
    // Eight hexadecimal digits padded with zeros keep the alpha visible even when it is small:
    // 0x00FF00FF prints as "#00ff00ff".
    if (type == vtColor)
        return QStringLiteral("#%1").arg(value.toUInt(), 8, 16, QLatin1Char('0'));
    // A point prints as "x,y", for instance "30,20".
    if (type == vtPoint)
        return QStringLiteral("%1,%2").arg(value.toPointF().x()).arg(value.toPointF().y());
    return value.toString();
}

// The built-in catalogue as a user sees it (the gl-transitions collection left out): filters in list order
// with their categories, descriptions and every parameter's kind, range, default and description; points with
// their relative defaults; numbers in pixels with "px" after their default.
QStringList catalogueListing() {
    QStringList lines;
    // The order of allFilterNames() is part of what the fixture fixes, so moving a filter in the
    // list changes the listing too.
    for (const QString& name : allFilterNames()) {
        if (!isBuiltinFilterName(name))
            continue;
        const FilterClass* cls = FindFilterClass(name);
        // The separators and the four-space indent below are the fixture's format; changing them
        // means rewriting builtin_catalogue.txt. Passing the three strings to one arg() call
        // substitutes them together, so a "%1" inside a description stays as it is.
        lines << QStringLiteral("%1 | %2 | %3").arg(cls->Category, cls->Name, cls->Desc);
        for (const ParameterDeclaration& v : cls->Params) {
            QString line = QStringLiteral("    %1 | %2").arg(v.Name, kindName(v.ValueType));
            // A point shows its relative default and no range. A target picture falls through both
            // branches and shows neither range nor default.
            if (v.ValueType == vtPoint)
                line += QStringLiteral(" | at %1,%2").arg(v.RelativeDefault.x).arg(v.RelativeDefault.y);
            else if (v.ValueType != vtBitmap)
                line += QStringLiteral(" | %1..%2 = %3")
                            .arg(valueText(v.Min, v.ValueType), valueText(v.Max, v.ValueType),
                                 valueText(v.Default, v.ValueType)) +
                        (v.Unit == ValueUnit::Pixels ? QStringLiteral(" px") : QString());
            lines << line + QStringLiteral(" | ") + v.Desc;
        }
    }
    return lines;
}

QStringList fixtureLines(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty list, so a missing fixture fails the comparison at its
    // first line.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Skipping empty parts drops the empty string after the final newline, which the listing does
    // not have.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A user filter that paints one colour parameter over the whole picture.
QByteArray paintFilter(const QString& name, const QString& colour = QStringLiteral("#FF00FF00")) {
    return QStringLiteral("//! name: %1\n"
                          "//! category: Mine\n"
                          "//! description: Paints one colour.\n"
                          "//! param Paint: colour = %2\n"
                          "//!     The colour\n"
                          "uniform vec4 Paint;\n"
                          "vec4 effect(vec2 pixel) { return premultiply(Paint); }\n")
        .arg(name, colour)
        .toUtf8();
}

// The file is closed when the function returns, so the text is on disk before the caller loads or
// waits for a reload. A QVERIFY that fails here leaves this helper only; the calling test is
// marked as failed but runs on.
void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The colour of the middle pixel of what a new filter object of the class renders on a small picture.
QRgb paintedColour(const QString& name) {
    const QImage input = noisePicture({8, 8}, true);
    const QImage output = renderWith(name, {}, input);
    // A render without a picture gives 0, the same value as a fully transparent pixel. Tests of
    // broken shaders compare with 0 for that reason.
    return output.isNull() ? 0 : output.pixel(4, 4);
}

} // namespace

// The tests share no members, but they do share the catalogue that FindFilterClass() reads. Each
// FilterFolders is local to its test, and its filters leave the catalogue when it is destroyed.
class FilterFilesTest : public QObject {
    Q_OBJECT

private slots:
    void catalogueListingIsUnchanged();
    void aGoodHeaderDeclaresEverything();
    void badFilesGiveOneProblemOnTheirLine_data();
    void badFilesGiveOneProblemOnTheirLine();
    void expressionsComputeWhatTheySay_data();
    void expressionsComputeWhatTheySay();
    void theReadmesTwoPassFileRendersItsPasses();
    void passesReadThePicturesTheyName();
    void includedBodiesAreSharedAndTheirErrorsNamed();
    void headersSavedByOtherEditorsAreFound_data();
    void headersSavedByOtherEditorsAreFound();
    void foldersLoadGoodFilesAndListTheRest();
    void specialFilesAreRefusedUnopened_data();
    void specialFilesAreRefusedUnopened();
    void savingAFileReloadsItAndCompileErrorsNameTheirLines();
    void savingAnIncludedFileReloadsTheFilesThatIncludeIt();
};

// The built-in catalogue as its users know it: every filter's name, category, description and parameters,
// wherever it is declared.
void FilterFilesTest::catalogueListingIsUnchanged() {
    const QStringList expected =
        fixtureLines(QStringLiteral(PRISMATICA_TEST_SOURCE_DIR "/builtin_catalogue.txt"));
    const QStringList actual = catalogueListing();
    if (actual != expected) {
        // The current listing is saved before the comparison below, because QCOMPARE returns at
        // the first difference. The file lands in the working directory, ready to be held against
        // the fixture.
        QFile written(QStringLiteral("catalogue_now.txt"));
        if (written.open(QIODevice::WriteOnly | QIODevice::Text))
            written.write(actual.join(QLatin1Char('\n')).toUtf8() + '\n');
        // Comparing line by line makes the failure show the first line that differs. value(i)
        // gives an empty string past the end, so a list that is merely longer is reported at its
        // first extra line.
        for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i)
            QCOMPARE(actual.value(i), expected.value(i));
    }
}

void FilterFilesTest::aGoodHeaderDeclaresEverything() {
    // The text gathers the freedoms of the format: a blank line before the header, both spellings
    // of colour, a choice list broken after a bar, two uniforms in one declaration and two spaces
    // after "uniform". The uniform in the block comment has no parameter and must not be asked for
    // one.
    const QByteArray source =
        "\n"
        "//! name: Everything\n"
        "//! category: Tests\n"
        "//! listed: after Other\n"
        "//! description: Declares a parameter of each kind.\n"
        "//!   Indented lines continue the description.\n"
        "//! param Amount: number -1.5..2 = 0.25\n"
        "//!     How much\n"
        "//! param Center: point = 0.25, 1\n"
        "//! param Tint: colour = #80102030\n"
        "//!     A tint\n"
        "//! param Solid: color = #102030\n"
        "//! param Target: target\n"
        "//! param Count: whole -3..12 = 4 px\n"
        "//! param Mode: choice Plain | Two Words |\n"
        "//!     Last = Two Words\n"
        "//!     Labels may go on over lines that end in a bar\n"
        "//! param Flip: on/off = on\n"
        "uniform float Amount; // a comment\n"
        "uniform vec2 Center;\n"
        "uniform vec4 Tint, Solid;\n"
        "uniform int Count;\n"
        "uniform  int Mode;\n"
        "uniform bool Flip;\n"
        "/* uniform float NotReally; */\n"
        "vec4 effect(vec2 pixel) { return Tint * Amount + Solid + sampleTarget(Center); }\n";
    // The source is passed as bytes and includes nothing, so the path needs no file behind it. It
    // comes back as the shader of the pass below.
    const FilterFileRead read = readFilterHeader("/some/everything.frag", source);
    // value(0) gives a default-made problem for an empty list, where first() would need an entry.
    QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.value(0).text()));
    QVERIFY(read.filter);
    const FilterClass& cls = *read.filter;
    QCOMPARE(cls.Name, QString("Everything"));
    QCOMPARE(cls.Category, QString("Tests"));
    // The continuation line loses its indent and is joined with a single space.
    QCOMPARE(cls.Desc,
             QString("Declares a parameter of each kind. Indented lines continue the description."));
    QCOMPARE(read.listedAfter, QString("Other"));
    QVERIFY(!read.listedFirst);
    // Without "pass" lines the file itself is the one pass, entered at effect().
    QCOMPARE(cls.Passes.size(), 1);
    QCOMPARE(cls.Passes[0].shader, QString("/some/everything.frag"));
    QCOMPARE(cls.Params.size(), 8);
    const ParameterDeclaration& amount = cls.Params[0];
    QCOMPARE(amount.ValueType, vtFloat);
    QCOMPARE(amount.Min, QVariant(-1.5));
    QCOMPARE(amount.Max, QVariant(2.0));
    QCOMPARE(amount.Default, QVariant(0.25));
    QCOMPARE(amount.Desc, QString("How much"));
    QCOMPARE(amount.Unit, ValueUnit::Plain);
    QCOMPARE(cls.Params[1].ValueType, vtPoint);
    // Point defaults are fractions of the picture, so 0.25 is a quarter of its width and 1 its far
    // edge. The edge is still allowed; the bad-file rows refuse 1.5.
    QCOMPARE(cls.Params[1].RelativeDefault.x, 0.25);
    QCOMPARE(cls.Params[1].RelativeDefault.y, 1.0);
    // A point counts as pixels without a "px" in its line, unlike Count further down, which has to
    // write it.
    QCOMPARE(cls.Params[1].Unit, ValueUnit::Pixels);
    // Eight digits are read as AARRGGBB, here with alpha 0x80. The six digits of Solid get the
    // opaque alpha 0xFF.
    QCOMPARE(cls.Params[2].Default, QVariant(0x80102030u));
    QCOMPARE(cls.Params[3].Default, QVariant(0xFF102030u));
    QCOMPARE(cls.Params[4].ValueType, vtBitmap);
    QVERIFY(cls.declaresTarget());
    // The header gives Target no description, so the reader has to supply one.
    QVERIFY(!cls.Params[4].Desc.isEmpty());
    QCOMPARE(cls.Params[5].ValueType, vtInteger);
    QCOMPARE(cls.Params[5].Min, QVariant(-3));
    QCOMPARE(cls.Params[5].Default, QVariant(4));
    QCOMPARE(cls.Params[5].Unit, ValueUnit::Pixels);
    const ParameterDeclaration& mode = cls.Params[6];
    QCOMPARE(mode.ValueType, vtChoice);
    // The first line ends in a bar, so the indented line after it still belongs to the labels. The
    // next indented line comes after the default and is the description.
    QCOMPARE(mode.Choices, (QStringList{"Plain", "Two Words", "Last"}));
    // The default is kept as an index into Choices: "Two Words" is the second label, so 1.
    QCOMPARE(mode.Default, QVariant(1));
    QCOMPARE(mode.Desc, QString("Labels may go on over lines that end in a bar"));
    QCOMPARE(cls.Params[7].ValueType, vtBool);
    QCOMPARE(cls.Params[7].Default, QVariant(true));
}

void FilterFilesTest::badFilesGiveOneProblemOnTheirLine_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");
    const QByteArray head = "//! name: Bad\n//! category: Tests\n";
    const QByteArray effect = "vec4 effect(vec2 pixel) { return vec4(0.0); }\n";
    QTest::newRow("empty file") << QByteArray("\n  \n") << 0 << "empty";
    // The length is given because the text holds a zero byte, at which a constructor without it
    // would stop: 12 characters of header line and 4 raw bytes. 0xFF cannot occur in UTF-8.
    QTest::newRow("binary file") << QByteArray("//! name: X\n\x00\x01\xff\xfe", 16) << 0 << "not UTF-8";
    QTest::newRow("malformed line") << head + "//! nonsense here\n" + effect << 3 << "expected";
    QTest::newRow("unknown key") << head + "//! colour: red\n" + effect << 3 << "unknown header key";
    // A repeated key is reported at the second line, and the message points back to the first.
    QTest::newRow("key twice") << head + "//! name: Again\n" + effect << 3 << "given twice (first on line 1)";
    QTest::newRow("no name") << QByteArray("//! category: Tests\n") + effect << 1 << "names no name";
    QTest::newRow("indented line under nothing")
        << "//!     floating text\n" + head + effect << 1 << "continues nothing";
    QTest::newRow("unknown kind") << head + "//! param A: slider 0..1 = 0\nuniform float A;\n" + effect << 3
                                  << "unknown kind \"slider\"";
    QTest::newRow("default above range")
        << head + "//! param A: number 0..1 = 2\nuniform float A;\n" + effect << 3 << "outside the range";
    // A range needs a minimum below its maximum; 1..1 already counts as empty.
    QTest::newRow("empty range") << head + "//! param A: number 1..1 = 1\nuniform float A;\n" + effect << 3
                                 << "is empty";
    QTest::newRow("pixels on a colour")
        << head + "//! param A: colour = #102030 px\nuniform vec4 A;\n" + effect << 3 << "not \"#102030 px\"";
    // The message spells out the order to write, using the range of the line at fault.
    QTest::newRow("pixels before the default")
        << head + "//! param A: number 0..9 px = 1\nuniform float A;\n" + effect << 3
        << "\"px\" goes after the default: \"number 0..9 = VALUE px\"";
    QTest::newRow("number without range")
        << head + "//! param A: number = 1\nuniform float A;\n" + effect << 3 << "range";
    QTest::newRow("no default") << head + "//! param A: number 0..1\nuniform float A;\n" + effect << 3
                                << "no default";
    QTest::newRow("not a number") << head + "//! param A: number 0..one = 0\nuniform float A;\n" + effect << 3
                                  << "not a number";
    QTest::newRow("whole number with a fraction")
        << head + "//! param N: whole 0..10 = 2.5\nuniform int N;\n" + effect << 3 << "whole numbers";
    QTest::newRow("choice default not a label")
        << head + "//! param M: choice A | B = C\nuniform int M;\n" + effect << 3 << "not one of the labels";
    QTest::newRow("choice of one") << head + "//! param M: choice A = A\nuniform int M;\n" + effect << 3
                                   << "two or more different labels";
    QTest::newRow("on/off default") << head + "//! param F: on/off = yes\nuniform bool F;\n" + effect << 3
                                    << "\"on\" or \"off\"";
    QTest::newRow("point off the picture")
        << head + "//! param P: point = 0.5, 1.5\nuniform vec2 P;\n" + effect << 3 << "outside the picture";
    QTest::newRow("bad colour") << head + "//! param C: colour = red\nuniform vec4 C;\n" + effect << 3
                                << "#AARRGGBB";
    QTest::newRow("target by another name")
        << head + "//! param Second: target\n" + effect << 3 << "always called Target";
    QTest::newRow("renderer's uniform")
        << head + "//! param InputSize: number 0..1 = 0\n" + effect << 3 << "set by the renderer";
    // The name runs up to the colon, so the space makes it "Two Words", which GLSL cannot take as
    // an identifier.
    QTest::newRow("name not an identifier")
        << head + "//! param Two Words: number 0..1 = 0\n" + effect << 3 << "GLSL identifier";
    // Parameter names are compared without regard to case, so "amount" repeats "Amount" although
    // GLSL would tell the two apart.
    QTest::newRow("duplicate parameter") << head +
                                                "//! param Amount: number 0..1 = 0\n"
                                                "//! param amount: number 0..1 = 0\nuniform float Amount;\n" +
                                                effect
                                         << 4 << "declared twice (first on line 3)";
    // Thousands of parameters, each reaching its uniform, and one declared again near the end.
    QByteArray params, uniforms;
    for (int i = 0; i < 3000; ++i) {
        params += QByteArray("//! param P") + QByteArray::number(i) + ": number 0..1 = 0\n";
        uniforms += QByteArray("uniform float P") + QByteArray::number(i) + ";\n";
    }
    QTest::newRow("duplicate among thousands of parameters")
        << head + params + "//! param p1234: whole 0..1 = 0\n" + uniforms + effect << 3003
        << "parameter \"p1234\" is declared twice (first on line 1237)";
    // The entry point has to match as a whole name; "effects" merely begins like it.
    QTest::newRow("no entry point") << head + "vec4 effects(vec2 pixel) { return vec4(0.0); }\n"
                                    << 0 << "entry point";
    QTest::newRow("entry point only in a comment")
        << head + "// vec4 effect(vec2 pixel) { }\nvec4 main2() { return vec4(0.0); }\n"
        << 0 << "entry point";
    QTest::newRow("undeclared uniform")
        << head + "\nuniform float Hidden;\n" + effect << 4 << "\"Hidden\" is not declared";
    QTest::newRow("uniform of another type")
        << head + "//! param A: number 0..1 = 0\nuniform vec2 A;\n" + effect << 4 << "is a vec2";
    QTest::newRow("parameter reaching no uniform")
        << head + "//! param A: number 0..1 = 0\n" + effect << 3 << "reaches no uniform";
    QTest::newRow("header line after the code") << head + effect + "//! param A: number 0..1 = 0\n"
                                                << 4 << "after the code";
    const QByteArray size = head + "//! param Size: number 1..10 = 2\n";
    QTest::newRow("size with an unknown name")
        << size + "//! size: in.w / Radius, in.h\n" + effect << 4 << "unknown name \"Radius\"";
    QTest::newRow("size with an unknown function")
        << size + "//! size: exp(Size), in.h\n" + effect << 4 << "unknown function \"exp\"";
    QTest::newRow("size of one side") << size + "//! size: in.w / Size\n" + effect << 4
                                      << "expected 2 expressions separated by commas, found 1";
    QTest::newRow("size with three sides")
        << size + "//! size: in.w, in.h, 3\n" + effect << 4 << "expected 2 expressions, found more";
    // An expression list has to end with the line. What is left over is quoted in the message and
    // not ignored.
    QTest::newRow("size with a statement after it")
        << size + "//! size: in.w, in.h; system(1)\n" + effect << 4 << "unexpected \"; system(1)\"";
    QTest::newRow("unbalanced parenthesis")
        << size + "//! size: (in.w, in.h\n" + effect << 4 << "expected \")\", found \", in.h\"";
    QTest::newRow("function given too few arguments")
        << size + "//! size: clamp(in.w, 1), in.h\n" + effect << 4 << "clamp() takes 3 arguments, not 2";
    // 500 open parentheses have to run into the parser's nesting limit and come out as an ordinary
    // problem on the line.
    QTest::newRow("nesting without end")
        << size + "//! size: " + QByteArray(500, '(') + "1" + QByteArray(500, ')') + ", 1\n" + effect << 4
        << "nests deeper than";
    // The size line decides what the output's size is, so out.w cannot have a value yet.
    QTest::newRow("the output's size in its own line")
        << size + "//! size: out.w, out.h\n" + effect << 4 << "unknown name \"out.w\"";
    // Expressions compute with numbers, so a colour parameter is not among the names they may use.
    QTest::newRow("a colour in an expression")
        << head + "//! param C: colour = #102030\n//! define D: C * 2\nuniform vec4 C;\n" + effect << 4
        << "unknown name \"C\"";
    QTest::newRow("a parameter used before it is declared")
        << head + "//! define D: Size\n//! param Size: number 1..10 = 2\n" + effect << 3
        << "unknown name \"Size\"";
    QTest::newRow("define not an identifier")
        << size + "//! define 2X: Size\n" + effect << 4 << "with NAME a GLSL identifier";
    // "size" clashes with "Size" here too, since case does not tell a define from a parameter.
    QTest::newRow("define named like a parameter")
        << size + "//! define size: 2\n" + effect << 4 << "has the name of a parameter";
    QTest::newRow("computed uniform declared as an int")
        << size + "//! uniform Twice: 2 * Size\nuniform int Twice;\n" + effect << 5
        << "is a int, but its computed value is uploaded as a float";
    QTest::newRow("pass setting unknown")
        << size + "//! pass first\n//!     colour: red\n" + "vec4 first(vec2 p) { return vec4(Size); }\n"
        << 5 << "a pass takes the settings size, format, reads, reach and define";
    QTest::newRow("pass reach using the output's size")
        << size + "//! pass first\n//!     reach: out.w\n" + "vec4 first(vec2 p) { return vec4(Size); }\n"
        << 5 << "reach \"out.w\": unknown name \"out.w\"";
    QTest::newRow("pass format unknown")
        << size + "//! pass first\n//!     format: 12-bit\n" + "vec4 first(vec2 p) { return vec4(Size); }\n"
        << 5 << "8-bit, 16-bit or float";
    // A pass may read only passes declared before it, so the order of declaration can serve as the
    // order of running.
    QTest::newRow("pass reading a later pass")
        << size + "//! pass first\n//!     reads: second\n//! pass second\n" +
               "vec4 first(vec2 p) { return vec4(Size); }\nvec4 second(vec2 p) { return vec4(0.0); }\n"
        << 5 << "passes declared before it, not \"second\"";
    QTest::newRow("pass declared twice")
        << size + "//! pass first\n//! pass first\nvec4 first(vec2 p) { return vec4(Size); }\n"
        << 5 << "declared twice (first on line 4)";
    // GLSL keeps main for the shader's own entry point, so no pass can take that name.
    QTest::newRow("pass named main") << size + "//! pass main\nvec4 main(vec2 p) { return vec4(Size); }\n"
                                     << 4 << "other than main";
    // effect() is changed to use Size, which leaves the missing function first() as the only
    // fault.
    QTest::newRow("pass without its function")
        << size + "//! pass first\n" + QByteArray(effect).replace("vec4(0.0)", "vec4(Size)") << 4
        << "defines no function \"vec4 first(vec2 pixel)\"";
    QTest::newRow("include of a file that is not there")
        << size + "#include \"nowhere.inc\"\n" + effect << 4 << "cannot include \"nowhere.inc\"";
    // An include has to be a plain file name, so a path that climbs out of the folder is refused
    // for its form.
    QTest::newRow("include out of the folder")
        << size + "#include \"../secret.inc\"\n" + effect << 4 << "is not a file name";
}

// Each fault is one message naming the file and its line, and no filter comes of the file.
void FilterFilesTest::badFilesGiveOneProblemOnTheirLine() {
    QFETCH(QByteArray, source);
    QFETCH(int, line);
    QFETCH(QString, message);
    const FilterFileRead read = readFilterHeader("bad.frag", source);
    // A problem and a filter exclude each other in these rows: a file with a fault yields no
    // class, not one with the faulty part left out.
    QVERIFY(!read.filter);
    QCOMPARE(read.problems.size(), 1);
    const FilterFileProblem& problem = read.problems.first();
    QCOMPARE(problem.file, QString("bad.frag"));
    QCOMPARE(problem.line, line);
    QVERIFY2(problem.message.contains(message), qPrintable(problem.message));
}

void FilterFilesTest::expressionsComputeWhatTheySay_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    // Products and quotients come first: 1 + 6 - 0.5 = 6.5.
    QTest::newRow("precedence") << "1 + 2 * 3 - 4 / 8" << 6.5;
    // The minus applies to the whole parenthesis: 3 / -2 + 1 = -0.5.
    QTest::newRow("signs and parentheses") << "-(2 - 5) / -2 + +1" << -0.5;
    QTest::newRow("names") << "in.w / Size + Center.y" << 600.0 / 8 + 3;
    QTest::newRow("exponent") << "1.5e2 + .5" << 150.5;
    QTest::newRow("min and max of several") << "min(4, 2, 3) + max(1, 7, 5)" << 9.0;
    QTest::newRow("clamp") << "clamp(12, 0, in.h) + clamp(-3, 0, 1)" << 12.0;
    // 3 + (-3) * 10 = -27. Rounding halves to the even neighbour would give 2 - 20 = -18, so the
    // row tells the two rules apart.
    QTest::newRow("rounding halves away from zero") << "round(2.5) + round(-2.5) * 10" << -27.0;
    // floor(-1.5) goes down to -2, not towards zero, and ceil(1.2) is 2: -2 + 20 = 18.
    QTest::newRow("floor and ceil") << "floor(-1.5) + ceil(1.2) * 10" << 18.0;
    QTest::newRow("powers and roots") << "pow(2, 10) + sqrt(16) + abs(-1)" << 1029.0;
    QTest::newRow("trigonometry in radians") << "cos(radians(180)) + sin(0)" << -1.0;
    // Division by zero is no error: it follows floating-point arithmetic and gives infinity.
    QTest::newRow("division by zero") << "1 / 0" << qInf();
}

// An expression computes with the values its names stand for.
void FilterFilesTest::expressionsComputeWhatTheySay() {
    QFETCH(QString, text);
    QFETCH(double, value);
    // The keys double as the names the parser may accept. An unknown name is refused while
    // parsing, so the lookup during evaluation does not fall back to QHash's default of 0.
    const QHash<QString, double> values{{"in.w", 600}, {"in.h", 400}, {"Size", 8}, {"Center.y", 3}};
    QString error;
    // The 1 is the number of expressions wanted, so the list on success has the single entry read
    // below. A size line wants two.
    const auto parsed = HeaderExpression::parseList(text, 1, values.keys(), error);
    QVERIFY2(parsed, qPrintable(error));
    QCOMPARE(parsed->front().evaluate([&](const QString& name) { return values.value(name); }), value);
}

// The README's example of a two-pass filter, read from the README itself: the first pass averages cells of
// the picture into a picture of its own size, the second shows each pixel its cell's average mixed with the
// picture.
void FilterFilesTest::theReadmesTwoPassFileRendersItsPasses() {
    QFile readme(QStringLiteral(PRISMATICA_TEST_SOURCE_DIR "/../../README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QByteArray text = readme.readAll();
    // The example runs from its name line to the fence that closes the code block, so the name has
    // to be the first line of the example in the README.
    const qsizetype start = text.indexOf("//! name: Soft Mosaic");
    QVERIFY(start >= 0);
    const QByteArray source = text.mid(start, text.indexOf("```", start) - start);
    QTemporaryDir dir;
    writeFile(dir.filePath("mosaic.frag"), source);
    FilterFolders folders({dir.path()});
    folders.load();
    QVERIFY2(folders.problems().isEmpty(), qPrintable(folders.problemLines().join('\n')));
    QCOMPARE(FindFilterClass("Soft Mosaic")->Passes.size(), 2);

    const QImage input = noisePicture({30, 21}, true);
    constexpr int cell = 4;
    // With Mix at 1.0 the second pass shows the cell averages alone, which is what the loops below
    // compute.
    const QImage output = renderWith("Soft Mosaic", {{"Cell", cell}, {"Mix", 1.0}}, input);
    QCOMPARE(output.size(), input.size());
    int worst = 0;
    for (int y = 0; y < input.height(); ++y)
        for (int x = 0; x < input.width(); ++x) {
            // Integer division finds the cell's corner: x = 29 gives 29 / 4 * 4 = 28. Neither 30
            // nor 21 is a multiple of 4, so cells at the right and bottom edges are cut by the
            // intersection; the corner cell keeps 2 x 1 pixels.
            const QRect block = QRect(x / cell * cell, y / cell * cell, cell, cell).intersected(input.rect());
            int sum[3] = {};
            // QRect's bottom() and right() are the last row and column inside it, hence the <= in
            // both loops.
            for (int v = block.top(); v <= block.bottom(); ++v)
                for (int u = block.left(); u <= block.right(); ++u) {
                    const QRgb p = input.pixel(u, v);
                    sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p);
                }
            const QRgb got = output.pixel(x, y);
            // The count comes from the cut block, so an edge cell is averaged over the pixels it
            // really has.
            const int n = block.width() * block.height();
            worst = std::max({worst, std::abs(qRed(got) - sum[0] / n), std::abs(qGreen(got) - sum[1] / n),
                              std::abs(qBlue(got) - sum[2] / n)});
        }
    // A difference of 1 is allowed because the integer division here cuts off the fraction: a sum
    // of 7 over 2 pixels gives 3, where rounding gives 4.
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
}

// A pass reads the previous pass's picture unless it names others: here the last reads a 1 x 1 picture of the
// first pass and the filter's Input, and the second pass (which paints everything black) is read by nothing.
void FilterFilesTest::passesReadThePicturesTheyName() {
    // "reads: spot, input" sets the order of Inputs: index 0 is the 1 x 1 spot and index 1 the
    // filter's input. The last pass paints magenta if InputSize is not 1 x 1, and the black pass
    // would show up if the default of reading the previous pass were used instead.
    const QByteArray source = "//! name: Reader\n//! category: Mine\n"
                              "//! param Paint: colour = #FF0000FF\n"
                              "//! pass spot\n//!     size: 1, 1\n//!     format: 16-bit\n"
                              "//! pass black\n"
                              "//! pass both\n//!     reads: spot, input\n"
                              "vec4 spot(vec2 pixel) { return premultiply(Paint); }\n"
                              "vec4 black(vec2 pixel) { return vec4(0.0, 0.0, 0.0, 1.0); }\n"
                              "vec4 both(vec2 pixel) {\n"
                              "    if (InputSize != vec2(1.0)) return vec4(1.0, 0.0, 1.0, 1.0);\n"
                              "    return pixel.x < 4.0 ? texelFetch(Inputs[0], ivec2(0), 0)\n"
                              "                         : texelFetch(Inputs[1], ivec2(pixel), 0);\n"
                              "}\n";
    QTemporaryDir dir;
    writeFile(dir.filePath("reader.frag"), source);
    FilterFolders folders({dir.path()});
    folders.load();
    QVERIFY2(folders.problems().isEmpty(), qPrintable(folders.problemLines().join('\n')));
    // The picture is 8 pixels wide, so the shader's border at x = 4 leaves both halves with pixels
    // to check.
    const QImage input = noisePicture({8, 2}, true);
    const QImage output = renderWith("Reader", {}, input);
    // Column 1 comes from the spot, which holds the blue of Paint's default. Column 6 comes
    // unchanged from the input.
    QCOMPARE(output.pixel(1, 1), qRgb(0, 0, 255));
    QCOMPARE(output.pixel(6, 1), input.pixel(6, 1));
}

// Two files share a body that differs in a define; a compiler error in the body names the body's file and
// line.
void FilterFilesTest::includedBodiesAreSharedAndTheirErrorsNamed() {
    QTemporaryDir dir;
    const QByteArray head = "//! category: Mine\n//! param Paint: colour = #FF00FF00\n";
    writeFile(dir.filePath("body.inc"),
              "// Paints, or not.\nvec4 effect(vec2 pixel) { return premultiply(Paint) "
              "* float(PAINTS); }\n");
    writeFile(dir.filePath("a.frag"),
              "//! name: Painting\n" + head + "//! define PAINTS: 1\n#include \"body.inc\"\n");
    writeFile(dir.filePath("b.frag"),
              "//! name: Not Painting\n" + head + "//! define PAINTS: 0\n#include \"body.inc\"\n");
    FilterFolders folders({dir.path()});
    folders.load();
    QVERIFY2(folders.problems().isEmpty(), qPrintable(folders.problemLines().join('\n')));
    QCOMPARE(paintedColour("Painting"), qRgb(0, 255, 0));
    // Multiplying by a PAINTS of 0 clears the alpha as well, so the pixel is 0 and not opaque
    // black.
    QCOMPARE(paintedColour("Not Painting"), 0u);

    writeFile(dir.filePath("body.inc"),
              "// Broken.\nvec4 effect(vec2 pixel) { return premultiply(Paint) * oops; }\n");
    writeFile(dir.filePath("c.frag"),
              "//! name: Broken Painting\n" + head + "//! define PAINTS: 1\n#include \"body.inc\"\n");
    // A second load() on the same object picks up the new c.frag along with the rewritten body.
    folders.load();
    QCOMPARE(paintedColour("Broken Painting"), 0u);
    // The problem is kept under the filter file, c.frag, while its text points to the line of
    // body.inc where the fault is.
    const QString problem = GpuContext::buildProblem(dir.filePath("c.frag"));
    QVERIFY2(problem.contains(dir.filePath("body.inc") + ":2:"), qPrintable(problem));
}

void FilterFilesTest::headersSavedByOtherEditorsAreFound_data() {
    QTest::addColumn<QByteArray>("before"); // what comes before the header

    // These three bytes are U+FEFF in UTF-8, which some editors put at the start of a file.
    QTest::newRow("a UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF");
    // C2 A0 is the no-break space U+00A0 in UTF-8. It looks blank but is not ASCII white space, so
    // a check for spaces and tabs alone would stop here.
    QTest::newRow("a line of no-break spaces") << QByteArray("\xC2\xA0\xC2\xA0\n");
    QTest::newRow("blank lines with tabs and a carriage return") << QByteArray("\n\t \n\r\n");
}

// A file is read as a filter header when the header reader would read its first lines as one.
void FilterFilesTest::headersSavedByOtherEditorsAreFound() {
    QFETCH(QByteArray, before);
    QTemporaryDir dir;
    const QString path = dir.filePath("probe.frag");
    writeFile(path, before + paintFilter("Probe Paint"));
    // Goes through readFilterFile() because the test is about recognising the header in a file;
    // readFilterHeader() is already told that it has one.
    const FilterFileRead read = readFilterFile(path);
    QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.value(0).text()));
    QVERIFY(read.filter);
    QCOMPARE(read.filter->Name, QString("Probe Paint"));
}

void FilterFilesTest::foldersLoadGoodFilesAndListTheRest() {
    QTemporaryDir dir;
    // The letters in front fix the order in which the files are taken: a_good claims its name
    // before c_twin, and the problems come in the order b, c, d.
    const QString good = dir.filePath("a_good.frag"), bad = dir.filePath("b_bad.glsl"),
                  twin = dir.filePath("c_twin.frag"), clash = dir.filePath("d_clash.frag");
    writeFile(good, paintFilter("Green Paint"));
    writeFile(bad, "//! name: Broken\n//! category: Mine\n//! param A: dial = 1\nvec4 effect(vec2 p) { "
                   "return vec4(1.0); }\n");
    // The name differs from the first file's only in case, which is enough to clash. Its red
    // default would show below if this file had won.
    writeFile(twin, paintFilter("green paint", "#FFFF0000"));
    writeFile(clash, paintFilter("Invert"));
    // There is no "//!" header here. The file defines transition() instead of effect(), which
    // marks the gl-transitions dialect.
    const QByteArray mix = "// Author: Test\n// License: MIT\nuniform float strength; // = 0.5\n"
                           "vec4 transition(vec2 uv) {\n"
                           "  return mix(getFromColor(uv), getToColor(uv), progress * strength);\n}\n";
    writeFile(dir.filePath("e_mix.glsl"), mix);
    // A built-in filter's name, and the entry point spaced as some of the collection's files space it.
    writeFile(dir.filePath("emboss.glsl"), QByteArray(mix).replace("transition(", "transition ("));

    // A file with another extension is passed over without a problem, so the count of three below
    // does not include it.
    writeFile(dir.filePath("notes.txt"), "not a filter");
    {
        // The block ends the object's life before the last check of the test. The second folder
        // does not exist, and that adds no problem either.
        FilterFolders folders({dir.path(), dir.filePath("missing")});
        folders.load();
        QCOMPARE(paintedColour("Green Paint"), qRgb(0, 255, 0));
        QStringList mine;
        FillFilterList("Mine", mine);
        // The refused twin and the clashing Invert also name the category Mine, so this list shows
        // that neither got in.
        QCOMPARE(mine, QStringList{"Green Paint"});
        QCOMPARE(FindFilterClass("Invert")->Category, QString("Color")); // the built-in stays

        const QStringList problems = folders.problemLines();
        QCOMPARE(problems.size(), 3);
        QVERIFY2(problems[0].startsWith(bad + ":3: unknown kind"), qPrintable(problems[0]));
        // A clash of names concerns the whole file, so no line number follows its path. The
        // message also names the file that holds the name already; for a built-in filter that is
        // its resource path.
        QVERIFY2(problems[1].startsWith(twin + ": ") && problems[1].contains(good), qPrintable(problems[1]));
        QVERIFY2(problems[2].startsWith(clash + ": ") && problems[2].contains(":/shaders/color/invert.frag"),
                 qPrintable(problems[2]));
        // The lookup by name ignores case, like the check for clashes.
        QCOMPARE(folders.fileOf("GREEN PAINT"), good);
        // The file has no name line, so the filter is called after its file without the extension.
        const FilterClass* transition = FindFilterClass("e_mix"); // the gl-transitions dialect
        QVERIFY(transition);
        QCOMPARE(transition->Category, QString("Transition"));
        // A gl-transitions file named like an existing filter is kept under a longer name, whereas
        // a file with a header, such as d_clash, is refused. The author of a header can choose
        // another name in it.
        const FilterClass* renamed = FindFilterClass("emboss (gl-transitions)");
        QVERIFY(renamed);
        QCOMPARE(renamed->Category, QString("Transition"));
        QCOMPARE(FindFilterClass("Emboss")->Category, QString("Style"));
    }
    QCOMPARE(FindFilterClass("Green Paint"), nullptr); // the folders' filters leave with them
}

void FilterFilesTest::specialFilesAreRefusedUnopened_data() {
    QTest::addColumn<QString>("kind");  // fifo, zero (a link to /dev/zero) or folder
    QTest::addColumn<bool>("included"); // the special file is what a filter file includes, or the filter file
    QTest::addColumn<QString>("message");
    QTest::newRow("a named pipe as the filter file")
        << "fifo" << false << "special.frag: cannot be read: it is not a regular file";
    QTest::newRow("a link to /dev/zero as the filter file")
        << "zero" << false << "special.frag: cannot be read: it is not a regular file";
    QTest::newRow("an include of a named pipe")
        << "fifo" << true << "uses.frag:7: cannot include \"special.frag\": it is not a regular file";
    QTest::newRow("an include of a link to /dev/zero")
        << "zero" << true << "uses.frag:7: cannot include \"special.frag\": it is not a regular file";
    QTest::newRow("an include of a folder")
        << "folder" << true << "uses.frag:7: cannot include \"special.frag\": it is a folder";
}

// Opening a named pipe to read waits for a writer, and /dev/zero never ends: such files are refused before
// they are opened, with one problem naming them.
void FilterFilesTest::specialFilesAreRefusedUnopened() {
    QFETCH(QString, kind);
    QFETCH(bool, included);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString special = dir.filePath("special.frag");
    if (kind == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(special).constData(), 0600), 0);
    else if (kind == "zero")
        QVERIFY(QFile::link("/dev/zero", special));
    else
        QVERIFY(QDir().mkpath(special));
    // Either the special file is read directly, or an ordinary filter file is read that includes
    // it.
    const QString filter = included ? dir.filePath("uses.frag") : special;
    if (included)
        writeFile(filter, paintFilter("Uses").replace("uniform vec4 Paint;\n",
                                                      "uniform vec4 Paint;\n#include \"special.frag\"\n"));

    // The read runs on its own thread, so one that blocks on the pipe cannot hang the test itself.
    // The path is captured by value for that thread.
    std::future<FilterFileRead> read =
        std::async(std::launch::async, [filter] { return readFilterFile(filter); });
    // A reader left waiting on the pipe is let go (it reads the end of the file) before the test ends.
    const auto letGo = qScopeGuard([&] {
        // The guard is declared after the future and so runs before it is destroyed; a future from
        // std::async waits for its thread in its destructor and would wait without end for a
        // blocked reader. O_NONBLOCK matters in the usual case: with no reader on the pipe, the
        // open fails at once instead of waiting for one.
        if (const int fd = ::open(QFile::encodeName(special).constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
            ::close(fd);
    });
    // wait_for(0) only looks whether the result is there, and the macro repeats the look for up to
    // ten seconds. If time runs out it returns, and the guard above releases the reader.
    QTRY_VERIFY_WITH_TIMEOUT(read.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 10000);
    const FilterFileRead result = read.get();
    QVERIFY(!result.filter);
    QCOMPARE(result.problems.size(), 1);
    // The whole text has to match. The message starts with a file name, so filePath() turns it
    // into the full path that the problem reports.
    QCOMPARE(result.problems.first().text(), dir.filePath(message));
}

// The watcher re-reads a saved file at once; the new shader runs, not the cached program of the old one. A
// compile error names the file's own lines; fixing the file clears it. New files in the folder are loaded.
void FilterFilesTest::savingAFileReloadsItAndCompileErrorsNameTheirLines() {
    QTemporaryDir dir;
    const QString path = dir.filePath("paint.frag");
    writeFile(path, paintFilter("Live Paint"));
    FilterFolders folders({dir.path()});
    folders.load();
    // Watching starts after the first load, so the signals below come from the saves and not from
    // that load.
    folders.watchChanges();
    QCOMPARE(paintedColour("Live Paint"), qRgb(0, 255, 0));

    // The spy has to be connected before the file is written, or it could miss the signal.
    QSignalSpy changed(&folders, &FilterFolders::filterChanged);
    // The expression yields blue from the green default: Paint.bgra is (0, 1, 0, 1), the product
    // keeps only its alpha, and the sum adds blue for (0, 0, 1, 1). The name and the parameter
    // stay the same, so only a shader built anew can change the colour.
    writeFile(path, paintFilter("Live Paint")
                        .replace("premultiply(Paint)",
                                 "Paint.bgra * vec4(1.0, 0.0, 0.0, 1.0) + vec4(0.0, 0.0, 1.0, 0.0)"));
    // wait() runs the event loop, which the file watcher needs to deliver its notice.
    QVERIFY(changed.wait());
    QCOMPARE(changed.last().first().toString(), QString("Live Paint"));
    QCOMPARE(paintedColour("Live Paint"), qRgb(0, 0, 255));

    // "oops" is declared nowhere. The header is still good, so the fault appears only when the
    // shader is compiled.
    writeFile(path, paintFilter("Live Paint").replace("premultiply(Paint)", "Paint + oops"));
    QVERIFY(changed.wait());
    QCOMPARE(paintedColour("Live Paint"), 0u);
    const QString compileError = GpuContext::buildProblem(path);
    QVERIFY2(compileError.contains(path + ":7:"), qPrintable(compileError));
    QVERIFY2(compileError.contains("oops"), qPrintable(compileError));

    writeFile(path, paintFilter("Live Paint", "#FFFF0000"));
    QVERIFY(changed.wait());
    QCOMPARE(paintedColour("Live Paint"), qRgb(255, 0, 0));
    // A successful build removes the problem kept under this path.
    QVERIFY(GpuContext::buildProblem(path).isEmpty());

    // A header error keeps the last good class and lists the problem until the file is fixed.
    writeFile(path, paintFilter("Live Paint").replace("colour =", "hue ="));
    // The signal comes for a header that cannot be read too, so a listener learns of the new
    // problem although the class stays the same.
    QVERIFY(changed.wait());
    QCOMPARE(folders.problemsOf("Live Paint").size(), 1);
    QCOMPARE(folders.problemsOf("Live Paint").first().line, 4);
    QCOMPARE(paintedColour("Live Paint"), qRgb(255, 0, 0));

    // A filter that joins the list is announced by catalogueChanged, while filterChanged above
    // told of one already in it.
    QSignalSpy catalogueChanged(&folders, &FilterFolders::catalogueChanged);
    writeFile(dir.filePath("new.frag"), paintFilter("Newcomer"));
    QVERIFY(catalogueChanged.wait());
    QCOMPARE(paintedColour("Newcomer"), qRgb(0, 255, 0));
}

// Saving a file that filter files include reloads those files and no others, whether the editor writes the
// file in place or renames a new one over it (which leaves a watch on the old file behind). A file whose
// include is missing loads once the included file appears.
void FilterFilesTest::savingAnIncludedFileReloadsTheFilesThatIncludeIt() {
    QTemporaryDir dir;
    const QByteArray head = "//! category: Mine\n//! param Paint: colour = #FF00FF00\n";
    // The argument is the swizzle applied to the green Paint, so a test changes the painted colour
    // by rewriting only the shared body.
    const auto body = [](const char* paint) {
        return "vec4 effect(vec2 pixel) { return premultiply(" + QByteArray(paint) + "); }\n";
    };
    const QString shared = dir.filePath("body.inc");
    writeFile(shared, body("Paint"));
    writeFile(dir.filePath("a.frag"), "//! name: Shared A\n" + head + "#include \"body.inc\"\n");
    writeFile(dir.filePath("b.frag"), "//! name: Shared B\n" + head + "#include \"body.inc\"\n");
    writeFile(dir.filePath("c.frag"), "//! name: Late\n" + head + "#include \"late.inc\"\n");
    writeFile(dir.filePath("d.frag"), paintFilter("Apart"));
    FilterFolders folders({dir.path()});
    folders.load();
    folders.watchChanges();
    QCOMPARE(paintedColour("Shared A"), qRgb(0, 255, 0));
    QCOMPARE(FindFilterClass("Late"), nullptr);
    const QString missing = folders.problemLines().value(0);
    QVERIFY2(missing.startsWith(dir.filePath("c.frag:4: cannot include \"late.inc\"")), qPrintable(missing));

    QSignalSpy changed(&folders, &FilterFolders::filterChanged);
    // The spy is not cleared, so this returns the names of all filters reloaded since it was made,
    // sorted to give a fixed order for comparison.
    const auto reloaded = [&] {
        QStringList names;
        for (const QList<QVariant>& signal : changed)
            names << signal.first().toString();
        names.removeDuplicates(); // a save can be noticed more than once
        names.sort();
        return names;
    };
    // Paint is (0, 1, 0, 1), so .brga takes blue 0, red 0 and green 1 as the new channels: blue.
    writeFile(shared, body("Paint.brga")); // green turns blue
    // The exact list matters: Apart includes nothing from here, and Late still waits for another
    // file.
    QTRY_COMPARE(reloaded(), (QStringList{"Shared A", "Shared B"}));
    QTRY_COMPARE(paintedColour("Shared A"), qRgb(0, 0, 255));
    QTRY_COMPARE(paintedColour("Shared B"), qRgb(0, 0, 255));

    const QString saved = dir.filePath("body.inc.new");
    // With .gbra the green 1 becomes the red channel, so this colour differs from both earlier
    // ones.
    writeFile(saved, body("Paint.gbra")); // green turns red
    // std::rename() replaces the target on POSIX systems, as editors do when saving;
    // QFile::rename() refuses when the target exists.
    QCOMPARE(std::rename(QFile::encodeName(saved).constData(), QFile::encodeName(shared).constData()), 0);
    QTRY_COMPARE(paintedColour("Shared A"), qRgb(255, 0, 0));
    // This write goes into the file that took the old one's place, so it is noticed only if the
    // watch has moved on to it.
    writeFile(shared, body("Paint")); // the new file is watched in turn
    QTRY_COMPARE(paintedColour("Shared B"), qRgb(0, 255, 0));

    // late.inc did not exist when watching began, so its appearance has to lead back to c.frag,
    // which failed for want of it.
    writeFile(dir.filePath("late.inc"), body("Paint"));
    QTRY_VERIFY(FindFilterClass("Late"));
    QCOMPARE(paintedColour("Late"), qRgb(0, 255, 0));
    // The problem listed for c.frag at the start has to go once the file loads.
    QVERIFY2(folders.problems().isEmpty(), qPrintable(folders.problemLines().join('\n')));
    // The names gathered since the spy was made cover all the saves above, so Apart was reloaded
    // by none of them.
    QVERIFY(!reloaded().contains("Apart"));
}

QTEST_GUILESS_MAIN(FilterFilesTest)
#include "tst_filter_files.moc"
