// prismatica-apply and the settings syntax it shares with prismatica-bench, run as separate processes.
#include "ProgramRuns.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>

using namespace prismatica;

namespace {

// Computes the CRC-32 that PNG puts at the end of a chunk, one bit at a time with the reflected
// polynomial. The register starts as all ones and is inverted at the end, so empty input gives 0.
quint32 crc32(QByteArrayView bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise be
        // sign-extended and flip the upper 24 bits of the register too.
        crc ^= quint8(byte);
        // 0u - (crc & 1u) is all ones when the bit about to be shifted out is 1 and zero when it
        // is 0, so the polynomial is mixed in only for a 1 bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers with the most significant byte first, whatever the machine's own order: 4
// becomes 00 00 00 04.
QByteArray bigEndian(quint32 value) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The length counts the data alone, while the checksum covers the type and the data. An empty
// chunk such as IEND therefore has length 0 but still carries a checksum, that of its four type
// letters.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A complete PNG (every chunk whole, with its checksum) of an RGB picture of `width` x `height` pixels whose
// compressed data holds `rows`, each a filter type and its pixels: libpng finds the fault only as it decodes.
QByteArray pngHolding(quint32 width, quint32 height, const QByteArray& rows) {
    // After the two sizes come bit depth 8, colour type 2 (RGB), and zeros for compression, filter
    // method and interlacing. The explicit length 5 is needed because the literal holds zero
    // bytes, at the first of which QByteArray would otherwise stop.
    const QByteArray header = bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    const QByteArray zlibStream = qCompress(rows).mid(4); // without Qt's length in front
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlibStream) +
           pngChunk("IEND", {});
}

} // namespace

// Lets a Chain be stored in a QVariant, which is how addColumn and QFETCH carry it from a data
// function to its test. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Chain)

class ApplyTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the private slots through the meta-object. It calls this one first, and before
    // a test the slot of the same name with _data, then runs the test once for each row. Renaming
    // a test without its data function would part the two.
    void initTestCase();
    void writesWhatTheLibraryRenders_data();
    void writesWhatTheLibraryRenders();
    void badInputEndsWithOneLineAndItsOwnStatus_data();
    void badInputEndsWithOneLineAndItsOwnStatus();
    void aShaderThatDoesNotBuildIsExplained_data();
    void aShaderThatDoesNotBuildIsExplained();
    void aFailedRunLeavesAnExistingOutputAlone();
    void theFormatFollowsTheExtension();
    void listsEveryFilterAsTextAndJson();
    void helpDocumentsEveryExitStatus();
    void theBenchmarkRefusesBadSettingsAlike_data();
    void theBenchmarkRefusesBadSettingsAlike();
    void theBenchmarkSaysWhyAPictureIsRefused_data();
    void theBenchmarkSaysWhyAPictureIsRefused();

private:
    // Only builds the name inside the temporary folder; it neither creates the file nor checks
    // that it is there.
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Replaces {in}, {target}, {out}, {text}, {wide}, {half.png}, {half.jpg}, {folder} and {nowhere} with the
    // fixture's paths.
    QStringList expand(const QStringList& arguments) const;

    // Holds the fixtures and the outputs of every test, and is deleted with its contents when the
    // test object is destroyed. Since the tests share it, each removes or overwrites what an
    // earlier row may have left under the names it checks.
    QTemporaryDir dir_;
    // The pictures as in memory, from which the expected results are rendered; in.png and
    // target.png are the same pictures for the programs to read.
    QImage input_, target_;
};

// Writes the files that the placeholders of expand() and the {dir} presets name. If a check fails
// here, Qt Test runs none of the tests, so they can rely on the fixtures being present.
void ApplyTest::initTestCase() {
    QVERIFY(dir_.isValid());
    input_ = QImage(":/pictures/pebbles.png");
    target_ = QImage(":/pictures/petals.png");
    // PNG is lossless, so the program reads the same pixels that renderChain() is given in this
    // process.
    QVERIFY(input_.save(path("in.png")));
    QVERIFY(target_.save(path("target.png")));
    // The QFile objects here are not closed by hand: they flush and close when they go out of
    // scope. The files are whole once this function, or the pass of its loop, has ended, which is
    // before any program is started.
    QFile text(path("text.png"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture\n");
    // Wider than any GPU takes as a texture.
    QImage wide(40000, 1, QImage::Format_ARGB32);
    // A QImage made from a size has uninitialised pixels, so it is filled before it is saved.
    wide.fill(Qt::red);
    QVERIFY(wide.save(path("wide.png")));
    // The first half of a PNG and of a JPEG of the input; a folder where a picture is expected.
    for (const char* format : {"png", "jpg"}) {
        // The picture is encoded in memory first, because its encoded length must be known before
        // it can be cut in half.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && input_.save(&buffer, format));
        QFile half(path(QStringLiteral("half.%1").arg(format)));
        QVERIFY(half.open(QIODevice::WriteOnly));
        // The first half keeps the signature and the header, so the file is still recognised as
        // its format and the fault lies in the missing end.
        half.write(bytes.left(bytes.size() / 2));
    }
    QVERIFY(QDir(dir_.path()).mkdir("folder"));
    // Files that are not regular files: opening the pipe to read would wait for a writer for ever, and
    // /dev/zero never ends.
    QCOMPARE(mkfifo(QFile::encodeName(path("fifo.png")).constData(), 0600), 0);
    // The link has a picture's extension, so the program has to refuse it for the kind of file it
    // leads to, not for its name.
    QVERIFY(QFile::link("/dev/zero", path("zero.png")));
    // Damage only the decoders see: a row filter that does not exist, and fewer rows than the header says.
    const QByteArray row = '\x00' + QByteArray(12, '\x80');
    QFile badFilter(path("badfilter.png"));
    QVERIFY(badFilter.open(QIODevice::WriteOnly));
    // A row is 13 bytes: the filter type, then 4 pixels of 3 bytes. The copy gets filter type 7,
    // where PNG defines 0 to 4, and the row itself stays intact for the next file. Four rows match
    // the header, so the filter type is the only fault.
    badFilter.write(pngHolding(4, 4, QByteArray(row).replace(0, 1, "\x07").repeated(4)));
    QFile fewRows(path("fewrows.png"));
    QVERIFY(fewRows.open(QIODevice::WriteOnly));
    // The header promises 64 rows, 832 bytes once decompressed, but the data holds 4 rows, 52
    // bytes. Chunks and checksums are still right.
    fewRows.write(pngHolding(4, 64, row.repeated(4)));
    // A TIFF cut short: its directory, written after the pixels, is missing.
    QByteArray tiff;
    QBuffer tiffBuffer(&tiff);
    QVERIFY(tiffBuffer.open(QIODevice::WriteOnly) && input_.save(&tiffBuffer, "tiff"));
    QFile cutTiff(path("cut.tif"));
    QVERIFY(cutTiff.open(QIODevice::WriteOnly));
    // The 600 bytes keep the TIFF header, whose offset to the directory now points past the end of
    // the file.
    cutTiff.write(tiff.left(600));
    // Presets as the window saves them, and presets it would not save.
    const auto layers = [](const char* json) {
        // Wraps an array of layers in a valid preset, so that the presets made with it can differ
        // from a good one only in their layers. "version" and "json" are written out whole,
        // because there the wrapping itself is at fault.
        return R"({"format": "prismatica-preset", "version": 1, "layers": )" + QByteArray(json) + "}";
    };
    // Each name becomes a file name: "warm" is written as warm.prismatica, and a row asks for it
    // as {dir}/warm.prismatica. In "warm" the Vignette layer is off, so the chain expected from it
    // is Swirl, then Invert.
    const QList<QPair<QString, QByteArray>> presets{
        {"warm", layers(R"([{"filter": "Swirl", "values": {"Angle": 90}}, {"filter": "Vignette", "on": false},
                            {"filter": "Invert"}])")},
        {"clamped", layers(R"([{"filter": "Swirl", "values": {"Angle": 1000}}])")},
        {"gone",
         layers(R"([{"filter": "Vanished", "file": "/no/such/vanished.frag"}, {"filter": "Invert"}])")},
        {"off", layers(R"([{"filter": "Invert", "on": false}])")},
        {"unknown", layers(R"([{"filter": "Swril"}])")},
        {"parameter", layers(R"([{"filter": "Swirl", "values": {"Radus": 3}}])")},
        {"version", R"({"format": "prismatica-preset", "version": 9, "layers": []})"},
        {"json", "{\"format\": "}};
    for (const auto& [name, json] : presets) {
        QFile preset(path(name + ".prismatica"));
        QVERIFY(preset.open(QIODevice::WriteOnly));
        preset.write(json);
    }
}

QStringList ApplyTest::expand(const QStringList& arguments) const {
    QStringList expanded;
    // Taken by value because replace() changes the string in place. A placeholder may stand
    // anywhere in an argument: "{in}.gone" becomes the path of in.png with .gone behind it. An
    // argument without placeholders passes through unchanged.
    for (QString a : arguments)
        expanded << a.replace("{in}", path("in.png"))
                        .replace("{target}", path("target.png"))
                        .replace("{out}", path("out.png"))
                        .replace("{text}", path("text.png"))
                        .replace("{wide}", path("wide.png"))
                        .replace("{half.png}", path("half.png"))
                        .replace("{half.jpg}", path("half.jpg"))
                        .replace("{folder}", path("folder"))
                        .replace("{fifo}", path("fifo.png"))
                        .replace("{zero}", path("zero.png"))
                        .replace("{badfilter}", path("badfilter.png"))
                        .replace("{fewrows}", path("fewrows.png"))
                        .replace("{cut.tif}", path("cut.tif"))
                        .replace("{dir}", dir_.path())
                        .replace("{nowhere}", path("no/such/dir/out.png"));
    return expanded;
}

// Each row pairs command-line arguments with the chain they should mean. The note is the one line
// expected on standard error, without the program's name; an empty note means that nothing may be
// printed there.
void ApplyTest::writesWhatTheLibraryRenders_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Chain>("chain");
    QTest::addColumn<QString>("note");

    QTest::newRow("a chain, in order") << QStringList{"Swirl:Angle=90", "Vignette"}
                                       << Chain{{"Swirl", {{"Angle", 90.0}}}, {"Vignette", {}}} << "";
    QTest::newRow("names ignore case and spaces")
        << QStringList{" gaussian BLUR : radius = 12 "} << Chain{{"Gaussian Blur", {{"Radius", 12.0}}}} << "";
    // The comma inside the parentheses belongs to the point and does not end the setting, so this
    // is three settings, not four. The exponent form -3e2 is read as -300.
    QTest::newRow("points and several settings")
        << QStringList{"Swirl:Center=(120,80),Radius=150,Angle=-3e2"}
        << Chain{{"Swirl", {{"Center", QPointF(120, 80)}, {"Radius", 150.0}, {"Angle", -300.0}}}} << "";
    // Six digits get full alpha, so #3366aa becomes 0xFF3366AA; with eight digits the first two
    // are the alpha.
    QTest::newRow("colours, opaque and with alpha")
        << QStringList{"Monochrome:Color=#3366aa", "Color Overlay:Color=#80FF0000"}
        << Chain{{"Monochrome", {{"Color", 0xFF3366AAu}}}, {"Color Overlay", {{"Color", 0x80FF0000u}}}} << "";
    QTest::newRow("a size change feeds the next filter")
        << QStringList{"Scale:Scale=0.5", "Rotate 90"}
        << Chain{{"Scale", {{"Scale", 0.5}}}, {"Rotate 90", {}}} << "";
    QTest::newRow("a transition with --target") << QStringList{"--target", "{target}", "Fade:Progress=75"}
                                                << Chain{{"Fade", {{"Progress", 75.0}}}} << "";
    // A choice ends up as its index, counted from 0. "color dodge" is matched without regard to
    // case and has to arrive as 8, while a plain 6 is taken as the index itself.
    QTest::newRow("whole numbers, and choices by label or index")
        << QStringList{"--target", "{target}", "Posterize:Levels=3", "Blend:Mode=color dodge,Mix=1",
                       "Blend:Mode=6"}
        << Chain{{"Posterize", {{"Levels", 3}}},
                 {"Blend", {{"Mode", 8}, {"Mix", 1.0}}},
                 {"Blend", {{"Mode", 6}}}}
        << "";
    // Nothing between two commas, or after the colon, counts as no setting: "Vignette:" means the
    // same as "Vignette".
    QTest::newRow("empty settings are ignored")
        << QStringList{"Swirl:,Angle=90,,", "Vignette:"}
        << Chain{{"Swirl", {{"Angle", 90.0}}}, {"Vignette", {}}} << "";
    QTest::newRow("--clamp takes the nearer end of a whole number")
        << QStringList{"--clamp", "Posterize:Levels=-5"} << Chain{{"Posterize", {{"Levels", 2}}}}
        << "Posterize: Levels=-5 is out of range 2..32; clamped to 2";
    // The note quotes the value as it was typed, 1e30, and then the end of the range that was
    // used. Without --clamp the same setting ends the run with status 5.
    QTest::newRow("--clamp takes the nearer end and says so")
        << QStringList{"--clamp", "Swirl:Angle=1e30"} << Chain{{"Swirl", {{"Angle", 720.0}}}}
        << "Swirl: Angle=1e30 is out of range -720..720; clamped to 720";
    QTest::newRow("a preset's layers that are on, then the filters given")
        << QStringList{"--preset", "{dir}/warm.prismatica", "Posterize:Levels=3"}
        << Chain{{"Swirl", {{"Angle", 90.0}}}, {"Invert", {}}, {"Posterize", {{"Levels", 3}}}} << "";
    QTest::newRow("a preset alone") << QStringList{"--preset", "{dir}/warm.prismatica"}
                                    << Chain{{"Swirl", {{"Angle", 90.0}}}, {"Invert", {}}} << "";
    QTest::newRow("a preset's value out of range is taken at the nearer end")
        << QStringList{"--preset", "{dir}/clamped.prismatica"} << Chain{{"Swirl", {{"Angle", 720.0}}}}
        << "clamped.prismatica: Swirl: Angle=1000 is out of range -720..720; clamped to 720";
    // A missing filter file is not an error as long as another layer is left: the run succeeds
    // with the remaining layers and prints a note.
    QTest::newRow("a layer whose filter file is gone is skipped")
        << QStringList{"--preset", "{dir}/gone.prismatica"} << Chain{{"Invert", {}}}
        << "gone.prismatica: Vanished is missing: /no/such/vanished.frag is gone; its layer is kept, and "
           "skipped";
}

// Runs the program as a process of its own, then renders the expected chain here through the
// library and compares the two. Standard error is compared before the status, so a run that fails
// shows its own message in the test's report.
void ApplyTest::writesWhatTheLibraryRenders() {
    QFETCH(QStringList, arguments);
    QFETCH(Chain, chain);
    QFETCH(QString, note);

    // Without this, a picture left by an earlier row could pass for the output of a run that wrote
    // none.
    QFile::remove(path("out.png"));
    // The row's arguments follow IN and OUT, so options such as --target are also tried after the
    // positional arguments.
    const Outcome outcome = apply(expand(QStringList{"{in}", "{out}"} + arguments));
    QCOMPARE(outcome.err.trimmed(), note.isEmpty() ? QString() : "prismatica-apply: " + note);
    QCOMPARE(outcome.status, 0);
    const QImage written(path("out.png"));
    const QImage expected = renderChain(input_, chain, target_);
    QVERIFY(!expected.isNull());
    QCOMPARE(written.size(), expected.size());
    QVERIFY2(maxChannelDifference(written, expected) <= 1, "the file holds what the library renders");
    // A new row needs a chain that changes some channel of the picture by more than 16, or it
    // fails here even when the output is right.
    QVERIFY(maxChannelDifference(written, input_) > 16); // and that is not the input unchanged
}

// The statuses sort the faults: 2 for the command line as a whole, 3 for an unknown filter, 4 for
// an unknown parameter, 5 for a bad value, 6 for a picture that cannot be read, 7 for an output
// that cannot be written, 8 for no GPU context and 14 for a preset that cannot be read.
void ApplyTest::badInputEndsWithOneLineAndItsOwnStatus_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withGpu");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // a regular expression for the one line after the program's name

    // Fills in withGpu as true; the one row that needs false is added directly at the end. The
    // patterns are decoded as UTF-8 because some hold characters outside ASCII, such as the
    // ellipsis and curly quotes.
    const auto row = [](const char* name, QStringList arguments, int status, const char* message) {
        QTest::newRow(name) << arguments << true << status << QString::fromUtf8(message);
    };
    row("no arguments", {}, 2, R"(^expected IN OUT FILTER)");
    row("no filter", {"{in}", "{out}"}, 2, R"(^expected IN OUT FILTER)");
    row("unknown option", {"--frobnicate", "{in}", "{out}", "Invert"}, 2, R"(^Unknown option 'frobnicate')");
    row("transition without --target", {"{in}", "{out}", "Fade"}, 2, R"(^Fade blends into a second picture)");
    row("--target nobody takes", {"--target", "{target}", "{in}", "{out}", "Invert"}, 2,
        R"(^--target is given)");
    row("unknown filter, close names", {"{in}", "{out}", "Swril"}, 3,
        R"(^unknown filter "Swril"; did you mean Swirl\b)");
    row("unknown filter, names holding it", {"{in}", "{out}", "blur"}, 3,
        R"(^unknown filter "blur"; did you mean .*Box Blur)");
    // The $ right behind the quoted name makes sure that no suggestion follows when no filter is
    // close.
    row("unknown filter, nothing close", {"{in}", "{out}", "Qqqqqqqq"}, 3, R"(^unknown filter "Qqqqqqqq"$)");
    row("unknown parameter", {"{in}", "{out}", "Gaussian Blur:Radus=15"}, 4,
        R"(^Gaussian Blur: no parameter "Radus"; its parameters: Radius \(number 0\.\.50\)$)");
    row("unknown parameter, whole number", {"{in}", "{out}", "Posterize:Level=3"}, 4,
        R"(^Posterize: no parameter "Level"; its parameters: Levels \(whole number 2\.\.32\)$)");
    row("unknown parameter, choice", {"--target", "{target}", "{in}", "{out}", "Blend:Mod=1"}, 4,
        R"(its parameters: Mode \(one of Normal, Multiply, Screen, .*, Soft Light\), Mix \(number 0\.\.1\))");
    row("a fraction for a whole number", {"{in}", "{out}", "Posterize:Levels=2.5"}, 5,
        R"(^Posterize: Levels=2\.5 is not a whole number; the range is 2\.\.32$)");
    row("an unknown choice", {"--target", "{target}", "{in}", "{out}", "Blend:Mode=Burn"}, 5,
        R"(^Blend: Mode=Burn is not a choice; write Mode=label, one of Normal, Multiply, )");
    row("parameter of a filter without any", {"{in}", "{out}", "Invert:Amount=1"}, 4,
        R"(Invert has no parameters$)");
    row("not a number", {"{in}", "{out}", "Swirl:Angle=ninety"}, 5,
        R"(^Swirl: Angle=ninety is not a number$)");
    // "nan" is understood as a number but refused as not finite, so its message differs from that
    // for "ninety" and names the range.
    row("NaN", {"{in}", "{out}", "Swirl:Angle=nan"}, 5,
        R"(^Swirl: Angle=nan is not a finite number; the range is -720\.\.720$)");
    row("infinity", {"{in}", "{out}", "Swirl:Angle=-inf"}, 5, R"(Angle=-inf is not a finite number)");
    row("out of range", {"{in}", "{out}", "Swirl:Angle=1e30"}, 5,
        R"(^Swirl: Angle=1e30 is out of range -720\.\.720$)");
    row("a number for a point", {"{in}", "{out}", "Swirl:Center=12"}, 5,
        R"(Center=12 is not a point; write Center=\(x,y\))");
    row("an infinite point", {"{in}", "{out}", "Swirl:Center=(1,inf)"}, 5, R"(is not a point)");
    row("a bad colour", {"{in}", "{out}", "Monochrome:Color=red"}, 5,
        R"(Color=red is not a colour; write Color=#RRGGBB or #AARRGGBB)");
    row("a setting without a value", {"{in}", "{out}", "Swirl:Angle"}, 5, R"(^Swirl: Angle has no value)");
    row("the Target as a setting", {"--target", "{target}", "{in}", "{out}", "Fade:Target=x.png"}, 5,
        R"(Target is the second picture: give it with --target FILE)");
    // Parameter names are compared without regard to case, so "angle" repeats "Angle". The message
    // uses the filter's own spelling.
    row("a parameter given twice", {"{in}", "{out}", "Swirl:Angle=90,Radius=20,angle=10"}, 5,
        R"(^Swirl: Angle is given twice; give each parameter once$)");
    // Messages quote at most the first 40 characters of an overlong text, then an ellipsis and the
    // full length. The raw strings below use the delimiter x because a pattern may contain a
    // closing parenthesis followed by a quote, which would end a plain raw string.
    const QString longText(100000, 'Q');
    row("a long filter name is cut, with its length", {"{in}", "{out}", longText}, 3,
        R"x(^unknown filter "Q{40}… \(100000 characters\)"$)x");
    row("a long parameter name is cut", {"{in}", "{out}", "Swirl:" + longText + "=1"}, 4,
        R"x(^Swirl: no parameter "Q{40}… \(100000 characters\)"; its parameters: )x");
    row("a long value is cut", {"{in}", "{out}", "Swirl:Angle=" + longText}, 5,
        R"x(^Swirl: Angle=Q{40}… \(100000 characters\) is not a number$)x");
    row("a depth that is neither 8 nor 16", {"--depth", "12", "{in}", "{out}", "Invert"}, 2,
        R"(^--depth takes 8 or 16, not “12”$)");
    row("a bad filter after a good one", {"{in}", "{out}", "Invert", "Swirl:Angle=x"}, 5,
        R"(^Swirl: Angle=x)");
    row("a missing preset", {"{in}", "{out}", "--preset", "{dir}/none.prismatica"}, 14,
        R"(^none\.prismatica: No such file or directory$)");
    row("a preset that is not JSON", {"{in}", "{out}", "--preset", "{dir}/json.prismatica"}, 14,
        R"(^json\.prismatica: not JSON \(.* at byte \d+\)$)");
    row("a preset of another version", {"{in}", "{out}", "--preset", "{dir}/version.prismatica"}, 14,
        R"(^version\.prismatica: a preset of version 9, which this Prismatica does not read)");
    row("a picture as a preset", {"{in}", "{out}", "--preset", "{in}"}, 14, R"(^in\.png: not JSON)");
    // A preset that can be read but names something unknown gets the same status as on the command
    // line, 3 for a filter and 4 for a parameter, with the preset's file name put in front. Status
    // 14 is left to files that cannot be read as a preset.
    row("a preset naming an unknown filter", {"{in}", "{out}", "--preset", "{dir}/unknown.prismatica"}, 3,
        R"(^unknown\.prismatica: unknown filter "Swril"; did you mean Swirl\b)");
    row("a preset naming an unknown parameter", {"{in}", "{out}", "--preset", "{dir}/parameter.prismatica"},
        4, R"(^parameter\.prismatica: Swirl: no parameter "Radus"; its parameters: )");
    // The preset itself is valid, but nothing is left to apply, so this gets the status of a
    // command line without a filter.
    row("a preset with every layer off", {"{in}", "{out}", "--preset", "{dir}/off.prismatica"}, 2,
        R"(^no filter to apply: the preset's layers are all off or missing$)");
    row("missing input", {"{in}.gone", "{out}", "Invert"}, 6, R"(^cannot read IN ".*in\.png\.gone")");
    row("input that is no picture", {"{text}", "{out}", "Invert"}, 6, R"(^cannot read IN ".*text\.png")");
    row("a folder as input", {"{folder}", "{out}", "Invert"}, 6,
        R"(^cannot read IN ".*folder": it is a folder, not a picture$)");
    row("a truncated JPEG", {"{half.jpg}", "{out}", "Invert"}, 6,
        R"(^cannot read IN ".*half\.jpg": it is truncated)");
    row("a truncated PNG, without libpng's own line", {"{half.png}", "{out}", "Invert"}, 6,
        R"(^cannot read IN ".*half\.png": it is truncated)");
    row("a named pipe", {"{fifo}", "{out}", "Invert"}, 6,
        R"(^cannot read IN ".*fifo\.png": it is not a regular file$)");
    row("a link to /dev/zero", {"{zero}", "{out}", "Invert"}, 6,
        R"(^cannot read IN ".*zero\.png": it is not a regular file$)");
    row("a named pipe as --target", {"--target", "{fifo}", "{in}", "{out}", "Fade"}, 6,
        R"(^cannot read --target ".*fifo\.png": it is not a regular file$)");
    // The library's reason has to be inside the program's own line: the test accepts one line on
    // standard error, so a message printed by libpng itself would make the row fail.
    row("a damaged PNG, with libpng's reason in the line", {"{badfilter}", "{out}", "Invert"}, 6,
        R"(^cannot read IN ".*badfilter\.png": it could not be decoded; it may be damaged \(libpng error: bad adaptive filter value\)$)");
    row("a PNG with fewer rows than its header says", {"{fewrows}", "{out}", "Invert"}, 6,
        R"(^cannot read IN ".*fewrows\.png": it could not be decoded; it may be damaged \(libpng error: Not enough image data\)$)");
    row("a truncated TIFF, with libtiff's reason in the line", {"{cut.tif}", "{out}", "Invert"}, 6,
        R"(^cannot read IN ".*cut\.tif": it could not be decoded; it may be damaged \(TIFF\w+: .+\)$)");
    row("a truncated --target", {"--target", "{half.jpg}", "{in}", "{out}", "Fade"}, 6,
        R"(^cannot read --target ".*half\.jpg": it is truncated)");
    row("unreadable target", {"--target", "{text}", "{in}", "{out}", "Fade"}, 6, R"(^cannot read --target)");
    row("output in a missing directory", {"{in}", "{nowhere}", "Invert"}, 7,
        R"(^cannot write ".*no/such/dir/out\.png")");
    // This expands to out.png.xyz, so the format is looked up by what follows the last dot. The
    // name still begins with "out", which lets the test's search for leftovers find it.
    row("output of an unknown format", {"{in}", "{out}.xyz", "Invert"}, 7, R"(unknown picture format "xyz")");
    // \S stands for the multiplication sign between the sizes, and \d+ for the limit, which
    // depends on the GPU of the machine.
    row("a picture larger than the GPU allows", {"{wide}", "{out}", "Invert"}, 6,
        R"(^cannot read IN ".*wide\.png": at 40000 \S 1 pixels it is larger than the \d+ pixels a side the GPU)");
    QTest::newRow("no GPU context") << QStringList{"{in}", "{out}", "Invert"} << false << 8
                                    << QString(R"(^no GPU context: )");
}

void ApplyTest::badInputEndsWithOneLineAndItsOwnStatus() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, withGpu);
    QFETCH(int, status);
    QFETCH(QString, message);

    // A copy of this process's environment; the change for the row without a GPU reaches only the
    // program started with it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!withGpu)
        environment.insert("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent"); // EGL finds no driver
    QFile::remove(path("out.png"));
    const Outcome outcome = apply(expand(arguments), environment);
    QCOMPARE(outcome.status, status);
    // One newline in all, and that at the end, means exactly one line. Empty output fails too.
    QVERIFY2(outcome.err.endsWith('\n') && outcome.err.count('\n') == 1, qPrintable(outcome.err));
    QVERIFY2(outcome.err.startsWith("prismatica-apply: "), qPrintable(outcome.err));
    // Takes off the program's name and the final newline, so that ^ and $ in the patterns mean the
    // start and end of the message.
    const QString line = outcome.err.mid(QString("prismatica-apply: ").size()).chopped(1);
    QVERIFY2(QRegularExpression(message).match(line).hasMatch(), qPrintable(line));
    QVERIFY(outcome.out.isEmpty());
    QVERIFY(!QFile::exists(path("out.png")));
    // The pattern also catches temporary files named after the output. No fixture may have a name
    // beginning with "out", or this check would fail in every row.
    QVERIFY(QDir(dir_.path()).entryList({"out*"}, QDir::Files).isEmpty()); // nothing half-written beside it
}

void ApplyTest::aShaderThatDoesNotBuildIsExplained_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("lines"); // regular expressions for the lines after the first, in order
    QTest::newRow("a misspelt name: every line of the compiler, at the file's lines")
        << "vec4 effect(vec2 pixel) {\n    return inputPixel(pixel) * Amout;\n}\n"
        << QStringList{R"(^.*typo\.frag:9:\d+: error: .*Amout)", R"(^.*typo\.frag:9:\d+: error: )"};
    // Each macro holds the one before it twice, so M20 expands to 2^20 = 1048576 copies of Amount.
    // That passes the limit of 1000000 characters although the source itself stays short.
    QString doubling = "#define M0 Amount\n";
    for (int i = 1; i <= 20; ++i)
        doubling += QString("#define M%1 (M%2 + M%2)\n").arg(i).arg(i - 1);
    QTest::newRow("macros that double 20 times: refused before the driver sees them")
        << doubling + "vec4 effect(vec2 pixel) { return inputPixel(pixel) * M20; }\n"
        << QStringList{
               R"(^.*typo\.frag: its macros would make it longer than 1000000 characters; it was not compiled$)"};
}

// The first line says which filter did not run; the compiler's own lines follow, each naming the file's line.
void ApplyTest::aShaderThatDoesNotBuildIsExplained() {
    QFETCH(QString, body);
    QFETCH(QStringList, lines);
    const QString folder = path("mine");
    // mkpath() also succeeds when the folder exists, as it does from the second row on; the
    // Truncate below then replaces the shader of the row before.
    QVERIFY(QDir().mkpath(folder));
    QFile shader(folder + "/typo.frag");
    QVERIFY(shader.open(QIODevice::WriteOnly | QIODevice::Truncate));
    shader.write("//! name: Typo\n"
                 "//! category: Mine\n"
                 "//! description: Scales the colours.\n"
                 "//! param Amount: number 0..1 = 0.5\n"
                 "//!     How much\n"
                 "uniform float Amount;\n"
                 "float unused() { return Amount; }\n");
    shader.write(body.toUtf8());
    // Closing flushes the shader to disk, which has to happen before the program reads it.
    shader.close();

    const Outcome outcome = apply({"--filters", folder, path("in.png"), path("out.png"), "Typo"});
    QCOMPARE(outcome.status, 1);
    QStringList said = outcome.err.split('\n', Qt::SkipEmptyParts);
    // There must be one line more than there are patterns, the first being the summary. This also
    // keeps takeFirst() and said[i] below within the list.
    QVERIFY2(said.size() > lines.size(), qPrintable(outcome.err));
    // Taking the summary off lines up said[i] with lines[i]. Further compiler lines after those
    // are allowed, since their number depends on the driver.
    QCOMPARE(said.takeFirst(),
             "prismatica-apply: Typo did not run on a 600x447 picture: its shader does not build:");
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(QRegularExpression(lines[i]).match(said[i]).hasMatch(), qPrintable(outcome.err));
    QVERIFY(!QFile::exists(path("out.png")));
}

// The two runs fail at different points, the first on a setting and the second on the input
// picture. The existing file holds plain text rather than a picture, so a single changed byte
// would show.
void ApplyTest::aFailedRunLeavesAnExistingOutputAlone() {
    QFile existing(path("kept.png"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("earlier result");
    // Closed so that the text is on disk before the program runs; the same object is opened again
    // afterwards to read what is there.
    existing.close();
    QCOMPARE(apply({path("in.png"), path("kept.png"), "Swirl:Angle=1e30"}).status, 5);
    QCOMPARE(apply({path("wide.png"), path("kept.png"), "Invert"}).status, 6);
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("earlier result"));
}

void ApplyTest::theFormatFollowsTheExtension() {
    for (const QString& format : {QString("jpg"), QString("bmp")}) {
        const QString out = path("formatted." + format);
        QCOMPARE(apply({path("in.png"), out, "Invert"}).status, 0);
        QImageReader reader(out);
        // The reader reports the format as "jpeg" although the extension is jpg, hence the
        // mapping.
        QCOMPARE(reader.format(), format == "jpg" ? QByteArray("jpeg") : QByteArray("bmp"));
        QCOMPARE(reader.size(), input_.size());
        QFile::remove(out);
    }
}

void ApplyTest::listsEveryFilterAsTextAndJson() {
    const Outcome text = apply({"--list"});
    QCOMPARE(text.status, 0);
    QVERIFY(text.err.isEmpty());
    // The slash before the name and the colon after it pin down the whole name, so a filter is not
    // taken as listed just because its name ends a longer one.
    for (const QString& name : allFilterNames())
        QVERIFY2(text.out.contains("/ " + name + ": "), qPrintable(name));
    // The patterns allow any number of spaces between the columns, so the widths may change, but
    // the kind, range, default and unit must keep their order.
    QVERIFY(text.out.contains(QRegularExpression(R"(\n +Angle +number -720\.\.720 = 180 )")));
    QVERIFY(text.out.contains(QRegularExpression(R"(\n +Radius +number 0\.\.600 = 200 px )")));
    QVERIFY(text.out.contains(QRegularExpression(R"(\n +Center +point = \(300,223\) )")));
    QVERIFY(text.out.contains(QRegularExpression(R"(\n +Levels +integer 2\.\.32 = 6 )")));
    QVERIFY(text.out.contains(
        QRegularExpression(R"(\n +Mode +choice of Normal, Multiply, .*, Soft Light = Screen )")));

    const Outcome json = apply({"--list", "--json"});
    QCOMPARE(json.status, 0);
    QJsonParseError error;
    // array() gives an empty array if the text is not JSON or its top level is not an array, and
    // the comparison of sizes below then fails.
    const QJsonArray filters = QJsonDocument::fromJson(json.out.toUtf8(), &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(filters.size(), allFilterNames().size());
    // Filters are looked up by name, so their order in the list does not matter. Parameters are
    // looked up by position, so the order in which a filter gives them does: for Swirl that is
    // Center, Radius, Angle.
    QHash<QString, QJsonObject> byName;
    for (const QJsonValue& f : filters)
        byName.insert(f["name"].toString(), f.toObject());
    const QJsonArray swirl = byName["Swirl"]["parameters"].toArray();
    QCOMPARE(byName["Swirl"]["category"].toString(), QString("Distortion"));
    // Compares the whole object, so an unexpected key such as "min" on a point would fail. The
    // description is taken from the result itself, which leaves its wording free to change.
    QCOMPARE(swirl[0].toObject(), (QJsonObject{{"name", "Center"},
                                               {"kind", "point"},
                                               {"description", swirl[0]["description"]},
                                               {"default", QJsonArray{300, 223}},
                                               {"unit", "px"}}));
    QCOMPARE(swirl[1]["unit"].toString(), QString("px"));
    // A parameter without a unit has no "unit" key at all, rather than an empty one.
    QVERIFY(!swirl[2].toObject().contains("unit"));
    QCOMPARE(swirl[2]["min"].toDouble(), -720.0);
    QCOMPARE(swirl[2]["max"].toDouble(), 720.0);
    QCOMPARE(swirl[2]["default"].toDouble(), 180.0);
    QCOMPARE(byName["Monochrome"]["parameters"][0]["default"].toString(), QString("#FFB0906A"));
    const QJsonObject levels = byName["Posterize"]["parameters"][0].toObject();
    QCOMPARE(levels["kind"].toString(), QString("integer"));
    QCOMPARE(levels["min"], QJsonValue(2));
    QCOMPARE(levels["max"], QJsonValue(32));
    QCOMPARE(levels["default"], QJsonValue(6));
    const QJsonObject mode = byName["Blend"]["parameters"][0].toObject();
    QCOMPARE(mode["kind"].toString(), QString("choice"));
    QCOMPARE(mode["choices"].toArray().size(), 12);
    QCOMPARE(mode["choices"][11].toString(), QString("Soft Light"));
    // The default of a choice is given as its label, not as its index.
    QCOMPARE(mode["default"].toString(), QString("Screen"));
    QVERIFY(!mode.contains("min"));
    const QJsonArray fade = byName["Fade"]["parameters"].toArray();
    QCOMPARE(fade.last()["kind"].toString(), QString("picture"));
    QVERIFY(!fade.last().toObject().contains("default"));
}

// Looks for a line for each status from 0 to 8: two spaces, the number, two more spaces and a
// word.
void ApplyTest::helpDocumentsEveryExitStatus() {
    const Outcome help = apply({"--help"});
    QCOMPARE(help.status, 0);
    for (int status = 0; status <= 8; ++status)
        QVERIFY2(help.out.contains(QRegularExpression(QString(R"(\n  %1  \w)").arg(status))),
                 qPrintable(QString::number(status)));
    QVERIFY(help.out.contains("--target <FILE>"));
    QVERIFY(help.out.contains("(x,y)"));
}

// The messages are the beginnings of those prismatica-apply gives for the same settings, here as
// plain text rather than regular expressions.
void ApplyTest::theBenchmarkRefusesBadSettingsAlike_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown parameter") << "Gaussian Blur:Radus=15"
                                       << R"(Gaussian Blur: no parameter "Radus"; its parameters: Radius)";
    QTest::newRow("a number for a point") << "Swirl:Center=12"
                                          << "Swirl: Center=12 is not a point";
    QTest::newRow("NaN") << "Swirl:Angle=nan"
                         << "Swirl: Angle=nan is not a finite number";
    QTest::newRow("out of range") << "Swirl:Angle=1e30"
                                  << "Swirl: Angle=1e30 is out of range -720..720";
    QTest::newRow("unknown filter") << "Swril"
                                    << R"(unknown filter "Swril"; did you mean Swirl)";
    QTest::newRow("a parameter given twice") << "Swirl:Angle=90,Angle=10"
                                             << "Swirl: Angle is given twice";
}

// The benchmark ends with status 2 for all these faults, where prismatica-apply tells them apart
// as 3, 4 and 5. The message is escaped, so its dots and brackets are matched literally, and it
// must begin a line but need not be the whole of it.
void ApplyTest::theBenchmarkRefusesBadSettingsAlike() {
    QFETCH(QString, filter);
    QFETCH(QString, message);
    const Outcome outcome =
        runProgram(QStringLiteral(PRISMATICA_BENCH), {"--runs", "1", "--csv", path("bench.csv"), filter});
    QCOMPARE(outcome.status, 2);
    // Qt itself may have said something about the environment before.
    QVERIFY2(outcome.err.contains(
                 QRegularExpression("(^|\n)prismatica-bench: " + QRegularExpression::escape(message))),
             qPrintable(outcome.err));
    QVERIFY(!QFile::exists(path("bench.csv")));
}

// The messages hold placeholders as well, because the benchmark names the file by its full path;
// the test expands them in the same way as the arguments.
void ApplyTest::theBenchmarkSaysWhyAPictureIsRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("a named pipe") << QStringList{"--input", "{fifo}"} << "{fifo}: it is not a regular file";
    QTest::newRow("not a picture") << QStringList{"--target", "{text}"} << "{text}: it is not a picture";
    QTest::newRow("a damaged PNG")
        << QStringList{"--input", "{badfilter}"}
        << "{badfilter}: it could not be decoded; it may be damaged (libpng error: "
           "bad adaptive filter value)";
    QTest::newRow("--runs not a number")
        << QStringList{"--runs", "many"} << "--runs takes a positive whole number, not \"many\"";
}

// One line, the reason, and nothing vaguer after it.
void ApplyTest::theBenchmarkSaysWhyAPictureIsRefused() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Outcome outcome =
        runProgram(QStringLiteral(PRISMATICA_BENCH),
                   expand(QStringList{"--csv", path("bench.csv")} + arguments + QStringList{"Invert"}));
    QCOMPARE(outcome.status, 2);
    // Qt itself may have said something about the environment before.
    const QStringList said = outcome.err.split('\n').filter(QRegularExpression("^prismatica-bench: "));
    // Only lines that begin with the benchmark's name are counted, and there must be exactly one.
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().startsWith("prismatica-bench: " + expand({message}).first()),
             qPrintable(said.first()));
    QVERIFY(!QFile::exists(path("bench.csv")));
}

// Starts with a QCoreApplication, so the test itself needs no window system. The .moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(ApplyTest)
#include "tst_apply.moc"
