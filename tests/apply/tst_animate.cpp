// prismatica-apply --animate, run as a process: the files it writes read back with FFmpeg's programs and
// libwebp, frame by frame, against what the library renders at the same settings.
#include "Easing.h"
#include "FfmpegReadBack.h"
#include "ProgramRuns.h"
#include "ShrinkPicture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <webp/demux.h>

using namespace prismatica;

namespace {

Clip readWebp(const QString& path) {
    Clip clip;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return clip;
    const QByteArray bytes = file.readAll();
    const WebPData data{reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder, &info)) {
        WebPAnimDecoderDelete(decoder);
        return clip;
    }
    clip.size = QSize(int(info.canvas_width), int(info.canvas_height));
    int start = 0;
    uint8_t* pixels = nullptr;
    int end = 0;
    while (WebPAnimDecoderGetNext(decoder, &pixels, &end)) {
        clip.starts << start / 1000.0;
        clip.pictures
            << QImage(pixels, clip.size.width(), clip.size.height(), QImage::Format_RGBA8888).copy();
        start = end;
    }
    clip.seconds = end / 1000.0;
    WebPAnimDecoderDelete(decoder);
    return clip;
}

QString framePath(const QString& pattern, int frame) {
    return QString(pattern).replace("%04d", QStringLiteral("%1").arg(frame, 4, 10, QLatin1Char('0')));
}

Clip readPngFrames(const QString& pattern) {
    Clip clip;
    for (int frame = 0; QFile::exists(framePath(pattern, frame)); ++frame)
        clip.pictures << QImage(framePath(pattern, frame));
    if (!clip.pictures.isEmpty())
        clip.size = clip.pictures.first().size();
    return clip;
}

Clip readClip(const QString& path) {
    if (path.contains("%04d"))
        return readPngFrames(path);
    return path.endsWith(".webp") ? readWebp(path) : readWithFfmpeg(path);
}

QImage fadeAt(const QImage& input, const QImage& target, double progress) {
    return renderChain(input, {{"Fade", {{"Progress", progress}}}}, target);
}

} // namespace

class AnimateTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void eachFormatHoldsTheClip_data();
    void eachFormatHoldsTheClip();
    void framesFollowTheSweep_data();
    void framesFollowTheSweep();
    void slowChangesKeepTheirTiming_data();
    void slowChangesKeepTheirTiming();
    void flatColoursComeBackAsTheyWentIn_data();
    void flatColoursComeBackAsTheyWentIn();
    void badInputEndsWithOneLineAndItsOwnStatus_data();
    void badInputEndsWithOneLineAndItsOwnStatus();
    void helpDocumentsTheAnimationStatuses();
    void anInterruptedExportLeavesNothing();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QStringList expand(const QStringList& arguments) const;
    bool nothingLeft() const { return QDir(dir_.path()).entryList({"out*"}, QDir::Files).isEmpty(); }

    QTemporaryDir dir_;
    QImage input_, target_, odd_;
};

void AnimateTest::initTestCase() {
    QVERIFY(dir_.isValid());
    // Small pictures keep the clips quick to write and read; the input's left quarter is transparent, to see
    // whether a format keeps alpha.
    input_ = QImage(":/pictures/pebbles.png")
                 .scaled(96, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < input_.height(); ++y)
        for (int x = 0; x < input_.width() / 4; ++x)
            input_.setPixel(x, y, 0);
    target_ = QImage(":/pictures/petals.png").scaled(96, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    odd_ = QImage(":/pictures/pebbles.png").scaled(97, 65, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY(input_.save(path("a.png")));
    QVERIFY(target_.save(path("b.png")));
    QVERIFY(odd_.save(path("odd.png")));
    // A filter of the user's whose shader does not build: it fails at the first frame.
    QVERIFY(QDir(dir_.path()).mkpath("filters"));
    QFile broken(path("filters/broken.frag"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("//! name: Broken\n//! category: Test\n//! param Amount: number 0..1 = 0.5\n"
                 "uniform float Amount;\nvec4 effect(vec2 pixel) { return inputPixel(pixel) * Amout; }\n");
}

void AnimateTest::init() {
    for (const QString& name : QDir(dir_.path()).entryList({"out*"}, QDir::Files))
        QFile::remove(path(name));
}

QStringList AnimateTest::expand(const QStringList& arguments) const {
    QStringList expanded;
    for (QString a : arguments)
        expanded << (a.startsWith("out") || a.endsWith(".png") || a == "filters" ? path(a) : a);
    return expanded;
}

void AnimateTest::eachFormatHoldsTheClip_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("timing");
    QTest::addColumn<int>("frames");
    QTest::addColumn<double>("fps");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("keepsAlpha");
    // The mean difference from the stills allowed, in levels of 0..255; 0 for exact. On these small, detailed
    // pictures H.264's 4:2:0 chroma alone costs about 3 levels (measured at crf 0).
    QTest::addColumn<double>("bound");
    QTest::addColumn<double>("tick"); // how finely the format holds time
    QTest::addColumn<QString>("note");

    const QSize size(96, 64);
    QTest::newRow("mp4, 2 s at 30 a second by default")
        << "a.png"
        << "out.mp4" << QStringList{} << 60 << 30.0 << size << false << 7.0 << 1e-4 << "";
    QTest::newRow("mp4 of an odd size loses the last column and row")
        << "odd.png"
        << "out.mp4" << QStringList{"--duration", "0.2"} << 6 << 30.0 << size << false << 7.0 << 1e-4
        << "97x65 has an odd side, which H.264 in 4:2:0 cannot hold: the video is 96x64, without the last "
           "column or row";
    QTest::newRow("webm keeps alpha") << "a.png"
                                      << "out.webm" << QStringList{"--duration", "0.4", "--fps", "25"} << 10
                                      << 25.0 << size << true << 4.0 << 1e-3 << "";
    QTest::newRow("webp keeps alpha, in whole milliseconds")
        << "a.png"
        << "out.webp" << QStringList{"--duration", "0.5"} << 15 << 30.0 << size << true << 4.0 << 5e-4 << "";
    QTest::newRow("gif keeps alpha") << "a.png"
                                     << "out.gif" << QStringList{"--duration", "0.5", "--fps", "20"} << 10
                                     << 20.0 << size << true << 6.0 << 1e-4 << "";
    QTest::newRow("gif at 30 a second starts each frame at its time in hundredths")
        << "a.png"
        << "out.gif" << QStringList{"--duration", "0.5"} << 15 << 30.0 << size << true << 6.0 << 5e-3 << "";
    QTest::newRow("png frames, exactly") << "a.png"
                                         << "out%04d.png" << QStringList{"--duration", "0.25", "--fps", "20"}
                                         << 5 << 20.0 << size << true << 0.0 << 0.0 << "";
    QTest::newRow("gif --width 48 shrinks the frames to the picture's shape")
        << "a.png"
        << "out.gif" << QStringList{"--duration", "0.2", "--width", "48"} << 6 << 30.0 << QSize(48, 32)
        << true << 6.0 << 5e-3 << "";
    QTest::newRow("frame count rounds halves up: 0.35 s at 10 a second is 4")
        << "a.png"
        << "out%04d.png" << QStringList{"--duration", "0.35", "--fps", "10"} << 4 << 10.0 << size << true
        << 0.0 << 0.0 << "";
}

void AnimateTest::eachFormatHoldsTheClip() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QStringList, timing);
    QFETCH(int, frames);
    QFETCH(double, fps);
    QFETCH(QSize, size);
    QFETCH(bool, keepsAlpha);
    QFETCH(double, bound);
    QFETCH(double, tick);
    QFETCH(QString, note);

    const Outcome outcome = apply(expand(
        QStringList{input, output, "Fade", "--target", "b.png", "--animate", "Progress=0:100"} + timing));
    QCOMPARE(outcome.err.trimmed(), note.isEmpty() ? QString() : "prismatica-apply: " + note);
    QCOMPARE(outcome.status, 0);
    QCOMPARE(QDir(dir_.path()).entryList({"out*"}, QDir::Files).size(), output.contains('%') ? frames : 1);

    const Clip clip = readClip(path(output));
    QCOMPARE(clip.size, size);
    QCOMPARE(clip.pictures.size(), frames);
    if (!output.contains('%')) {
        QCOMPARE(clip.starts.size(), frames);
        for (int i = 0; i < frames; ++i)
            QVERIFY2(std::abs(clip.starts[i] - i / fps) <= tick,
                     qPrintable(QStringLiteral("frame %1 starts at %2").arg(i).arg(clip.starts[i])));
        QVERIFY2(std::abs(clip.seconds - frames / fps) <= tick, qPrintable(QString::number(clip.seconds)));
    }

    // The picture the file's frames show: an odd one loses its last column and row; --width shrinks it.
    const QImage original(path(input));
    const bool shrunk = size.width() < original.width() - 1;
    const QImage picture = shrunk ? original : original.copy(QRect(QPoint(), size));
    const auto still = [&](double progress) {
        const QImage full = fadeAt(picture, target_, progress);
        return shrunk ? shrinkPicture(full, size) : full;
    };
    const QImage first = still(0), last = still(100);
    const double firstOff = meanDifference(clip.pictures.first(), first, keepsAlpha);
    const double lastOff = meanDifference(clip.pictures.last(), last, keepsAlpha);
    QVERIFY2(firstOff <= bound && lastOff <= bound,
             qPrintable(QStringLiteral("%1 %2").arg(firstOff).arg(lastOff)));
    // The bound tells the two ends apart by far.
    QVERIFY2(meanDifference(first, last, keepsAlpha) > 4 * std::max(bound, 1.0),
             qPrintable(QString::number(meanDifference(first, last, keepsAlpha))));
    if (keepsAlpha) {
        QCOMPARE(clip.pictures.first().pixelColor(2, 2).alpha(), 0);
        QCOMPARE(clip.pictures.first().pixelColor(90, 60).alpha(), 255);
    }
}

void AnimateTest::framesFollowTheSweep_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Chain>("chain"); // the last filter's parameter is the one that moves
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QList<double>>("values"); // at each frame

    const auto fade = [](double progress) { return Chain{{"Fade", {{"Progress", progress}}}}; };
    QString problem;
    const Easing easeIn = *Easing::parse("ease-in", problem);
    // Arguments written as on a command line, split at spaces.
    const auto words = [](const char* line) { return QString(line).split(' '); };
    QTest::newRow("one way, linear")
        << words("--target b.png Fade --animate Progress=20:80 --duration 0.2 --fps 20") << fade(0)
        << "Progress" << QList<double>{20, 40, 60, 80};
    QTest::newRow("eased")
        << words("--target b.png Fade --animate Progress=0:100 --duration 0.25 --fps 20 --easing ease-in")
        << fade(0) << "Progress"
        << QList<double>{0, 100 * easeIn.at(0.25), 100 * easeIn.at(0.5), 100 * easeIn.at(0.75), 100};
    QTest::newRow("ping-pong mirrors, reaching TO half way")
        << words("--target b.png Fade --animate Progress=0:90 --duration 0.3 --fps 20 --ping-pong") << fade(0)
        << "Progress" << QList<double>{0, 30, 60, 90, 60, 30};
    QTest::newRow("downwards, after another filter that stays")
        << words("--target b.png Invert Fade:Progress=5 --animate Progress=100:0 --fps 10 --duration 0.3")
        << Chain{{"Invert", {}}, {"Fade", {}}} << "Progress" << QList<double>{100, 50, 0};
    QTest::newRow("whole numbers round")
        << words("Posterize --animate Levels=2:5 --fps 5 --duration 1") << Chain{{"Posterize", {}}}
        << "Levels" << QList<double>{2, 2.75, 3.5, 4.25, 5};
}

void AnimateTest::framesFollowTheSweep() {
    QFETCH(QStringList, arguments);
    QFETCH(Chain, chain);
    QFETCH(QString, parameter);
    QFETCH(QList<double>, values);

    const Outcome outcome = apply(expand(QStringList{"a.png", "out%04d.png"} + arguments));
    QCOMPARE(outcome.err, QString());
    QCOMPARE(outcome.status, 0);
    const Clip clip = readPngFrames(path("out%04d.png"));
    QCOMPARE(clip.pictures.size(), values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        chain.last().second[parameter] = values[i];
        const QImage still = renderChain(input_, chain, target_);
        QVERIFY2(meanDifference(clip.pictures[i], still, true) == 0, qPrintable(QString::number(i)));
    }
    QVERIFY(meanDifference(clip.pictures.first(), clip.pictures[1], true) > 0); // the frames do move
}

void AnimateTest::slowChangesKeepTheirTiming_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<double>("tick"); // how finely the format holds time
    QTest::addColumn<bool>("mergesAlike");
    QTest::newRow("mp4") << "out.mp4" << 1e-4 << false;
    QTest::newRow("webm") << "out.webm" << 1e-3 << false;
    QTest::newRow("gif") << "out.gif" << 5e-3 << false;
    // libwebp's lossy animation encoder merges a frame it cannot tell from the one before into that one,
    // which then lasts longer: the clip shows the same at every moment.
    QTest::newRow("webp") << "out.webp" << 5e-4 << true;
}

// A slow fade moves each pixel by a level or less from one frame to the next. Every frame the file holds
// starts at a frame's time, and the clip lasts as long as asked.
void AnimateTest::slowChangesKeepTheirTiming() {
    QFETCH(QString, output);
    QFETCH(double, tick);
    QFETCH(bool, mergesAlike);
    const Outcome outcome = apply(expand({"a.png", output, "Fade", "--target", "b.png", "--animate",
                                          "Progress=0:3", "--duration", "1", "--fps", "30"}));
    QCOMPARE(outcome.err, QString());
    QCOMPARE(outcome.status, 0);
    const Clip clip = readClip(path(output));
    QCOMPARE(clip.starts.size(), clip.pictures.size());
    if (!mergesAlike)
        QCOMPARE(clip.pictures.size(), 30);
    QVERIFY(clip.pictures.size() > 1);
    for (const double start : clip.starts)
        QVERIFY2(std::abs(start * 30 - std::round(start * 30)) <= tick * 30,
                 qPrintable(QString::number(start)));
    QVERIFY2(std::abs(clip.seconds - 1) <= tick, qPrintable(QString::number(clip.seconds)));
}

void AnimateTest::flatColoursComeBackAsTheyWentIn_data() {
    QTest::addColumn<QString>("output");
    QTest::newRow("mp4") << "out.mp4";
    QTest::newRow("webm") << "out.webm";
}

// The writer's RGB to YUV conversion and what the file says of it (BT.601, limited range, as the README
// promises) agree: a player (ffmpeg here) shows each flat colour as it went in. A matrix, a range or chroma
// planes that differ from the file's word are tens of levels off on the pure colours; flat blocks of 16
// pixels cost H.264 and VP9 almost nothing.
void AnimateTest::flatColoursComeBackAsTheyWentIn() {
    QFETCH(QString, output);
    const QList<QRgb> colours{qRgb(255, 0, 0), qRgb(0, 255, 0),    qRgb(0, 0, 255),  qRgb(255, 255, 255),
                              qRgb(0, 0, 0),   qRgb(230, 140, 30), qRgb(20, 90, 100)};
    const int side = 16;
    QImage patches(side * int(colours.size()), 2 * side, QImage::Format_RGB32);
    for (int x = 0; x < patches.width(); ++x)
        for (int y = 0; y < patches.height(); ++y)
            patches.setPixel(x, y, colours[x / side]);
    QVERIFY(patches.save(path("patches.png")));
    const Outcome outcome = apply(expand({"patches.png", output, "Fade", "--target", "patches.png",
                                          "--animate", "Progress=0:0", "--duration", "0.1"}));
    QCOMPARE(outcome.err, QString());
    QCOMPARE(outcome.status, 0);

    const QStringList probe =
        QString("-v error -select_streams v:0 -show_entries stream=color_space,color_range -of csv=p=0")
            .split(' ')
        << path(output);
    QCOMPARE(QString::fromLatin1(runTool("ffprobe", probe)).simplified(), QString("tv,smpte170m"));
    const Clip clip = readClip(path(output));
    QVERIFY(!clip.pictures.isEmpty());
    const QImage shown = clip.pictures.first().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), patches.size());
    constexpr int bound = 4; // levels, in each channel
    for (qsizetype i = 0; i < colours.size(); ++i) {
        const QRgb in = colours[i], out = shown.pixel(int(i) * side + side / 2, side);
        QVERIFY2(std::abs(qRed(out) - qRed(in)) <= bound && std::abs(qGreen(out) - qGreen(in)) <= bound &&
                     std::abs(qBlue(out) - qBlue(in)) <= bound,
                 qPrintable(QStringLiteral("%1 came back as %2").arg(QColor(in).name(), QColor(out).name())));
    }
}

void AnimateTest::badInputEndsWithOneLineAndItsOwnStatus_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // a regular expression for the one line after the program's name

    const auto row = [](const char* name, QStringList arguments, int status, const char* message) {
        QTest::newRow(name) << arguments << status << QString::fromUtf8(message);
    };
    const QStringList fade{"a.png", "out.mp4", "Fade", "--target", "b.png"};
    row("unknown parameter", fade + QStringList{"--animate", "Progres=0:100"}, 4,
        R"(^Fade: no parameter "Progres" to animate; its parameters: Progress \(number 0\.\.100\))");
    row("a parameter that is not a number", {"a.png", "out.mp4", "Swirl", "--animate", "Center=0:10"}, 9,
        R"(^Swirl: Center is not a number \(point\): only numbers animate$)");
    row("FROM not a number", fade + QStringList{"--animate", "Progress=half:100"}, 5,
        R"(^Fade: Progress=half is not a number$)");
    row("FROM out of range", fade + QStringList{"--animate", "Progress=-5:100"}, 5,
        R"(^Fade: Progress=-5 is out of range 0\.\.100$)");
    row("TO out of range", fade + QStringList{"--animate", "Progress=0:101"}, 5,
        R"(^Fade: Progress=101 is out of range 0\.\.100$)");
    row("a fraction for a whole number", {"a.png", "out.mp4", "Posterize", "--animate", "Levels=2:4.5"}, 5,
        R"(^Posterize: Levels=4\.5 is not a whole number)");
    row("no TO", fade + QStringList{"--animate", "Progress=50"}, 5,
        R"(^Fade: write the animation as Progress=FROM:TO$)");
    row("zero duration", fade + QStringList{"--animate", "Progress=0:100", "--duration", "0"}, 10,
        R"(^--duration 0 is not a positive number$)");
    row("negative fps", fade + QStringList{"--animate", "Progress=0:100", "--fps", "-30"}, 10,
        R"(^--fps -30 is not a positive number$)");
    row("fps not finite", fade + QStringList{"--animate", "Progress=0:100", "--fps", "inf"}, 10,
        R"(^--fps inf is not a positive number$)");
    row("too short for one frame", fade + QStringList{"--animate", "Progress=0:100", "--duration", "0.01"},
        10, R"(^0\.01 s at 30 frames a second makes no frame$)");
    row("unknown easing", fade + QStringList{"--animate", "Progress=0:100", "--easing", "bounce"}, 2,
        R"(^unknown easing "bounce"; use linear, ease-in, ease-out, ease-in-out, smoothstep, cubic-bezier)");
    row("unknown extension", {"a.png", "out.avi", "Fade", "--target", "b.png", "--animate", "Progress=0:100"},
        7,
        R"(^cannot write ".*out\.avi": unknown animation format "avi" \(use \.mp4, \.webm, \.webp, \.gif, or a name with %04d for PNG frames\)$)");
    row("a picture name without a frame number",
        {"a.png", "out.png", "Fade", "--target", "b.png", "--animate", "Progress=0:100"}, 7,
        R"(^cannot write ".*out\.png": unknown animation format "png")");
    row("unwritable output",
        {"a.png", "out/no/such/dir/clip.mp4", "Fade", "--target", "b.png", "--animate", "Progress=0:100"}, 7,
        R"(^cannot write ".*clip\.mp4": )");
    row("unwritable frames",
        {"a.png", "out/no/such/dir/f%04d.png", "Fade", "--target", "b.png", "--animate", "Progress=0:100"}, 7,
        R"(^cannot write ".*f%04d\.png": its folder is missing or not writable$)");
    row("more frames than the name's digits number",
        {"a.png", "out%02d.png", "Fade", "--target", "b.png", "--animate", "Progress=0:100", "--fps", "60"},
        11, R"(^2 s at 60 frames a second makes 120 frames; ".*out%02d\.png" holds at most 100$)");
    row("a duration past any format",
        {"a.png", "out.mp4", "Fade", "--target", "b.png", "--animate", "Progress=0:100", "--duration",
         "1e300"},
        11, R"(^1e300 s at 30 frames a second makes \d+ frames; ".*out\.mp4" holds at most 2147483647$)");
    row("--width not a number", fade + QStringList{"--animate", "Progress=0:100", "--width", "wide"}, 2,
        R"(^--width wide is not a positive whole number of pixels$)");
    row("--width wider than the picture", fade + QStringList{"--animate", "Progress=0:100", "--width", "97"},
        2, R"(^--width 97 is wider than IN \(96x64\): frames are at most its size$)");
    row("--duration without --animate", {"a.png", "out.png", "Invert", "--duration", "3"}, 2,
        R"(^--duration shapes an animation: give --animate NAME=FROM:TO too$)");
    row("a filter that cannot run",
        {"--filters", "filters", "a.png", "out.mp4", "Broken", "--animate", "Amount=0:1"}, 1,
        R"(^Broken did not run on a 96x64 picture: its shader does not build:$)");
    row("a frame size that changes",
        {"a.png", "out.gif", "Scale", "--animate", "Scale=0.5:1", "--duration", "0.2"}, 7,
        R"(^cannot write ".*out\.gif": a frame of \d+x\d+ after frames of 48x32$)");
}

void AnimateTest::badInputEndsWithOneLineAndItsOwnStatus() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);

    const Outcome outcome = apply(expand(arguments));
    QVERIFY2(outcome.status == status,
             qPrintable(QString("status %1: %2").arg(outcome.status).arg(outcome.err)));
    // One line, which only a compiler's messages follow, each naming the file it is about.
    QVERIFY2(outcome.err.endsWith('\n') && outcome.err.startsWith("prismatica-apply: "),
             qPrintable(outcome.err));
    const QStringList lines = outcome.err.chopped(1).split('\n');
    for (const QString& compilerLine : lines.mid(1))
        QVERIFY2(compilerLine.contains(".frag:"), qPrintable(outcome.err));
    const QString line = lines.first().mid(QString("prismatica-apply: ").size());
    QVERIFY2(QRegularExpression(message).match(line).hasMatch(), qPrintable(line));
    QVERIFY(nothingLeft());
}

void AnimateTest::helpDocumentsTheAnimationStatuses() {
    const Outcome help = apply({"--help"});
    QCOMPARE(help.status, 0);
    for (int status = 9; status <= 12; ++status)
        QVERIFY2(help.out.contains(QRegularExpression(QString(R"(\n  %1  \w)").arg(status))),
                 qPrintable(QString::number(status)));
    for (const char* option :
         {"--animate <NAME=FROM:TO>", "--duration <SECONDS>", "--fps <N>", "--easing <NAME>", "--ping-pong"})
        QVERIFY2(help.out.contains(option), option);
}

void AnimateTest::anInterruptedExportLeavesNothing() {
    // PNG frames, whose temporary files show that frames are being written (a single file is written unnamed
    // until it is complete, so there is nothing to see).
    QProcess process;
    process.start(PRISMATICA_APPLY, expand({"a.png", "out%04d.png", "Fade", "--target", "b.png", "--animate",
                                            "Progress=0:100", "--duration", "300"}));
    for (int wait = 0; wait < 1200 && nothingLeft(); ++wait)
        QTest::qWait(50);
    QVERIFY2(!nothingLeft(), process.readAllStandardError().constData());
    process.terminate();
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 12);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()),
             QString("prismatica-apply: interrupted: nothing written\n"));
    QVERIFY(nothingLeft());
}

QTEST_GUILESS_MAIN(AnimateTest)
#include "tst_animate.moc"
