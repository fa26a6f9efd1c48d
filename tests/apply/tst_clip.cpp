// prismatica-apply with a clip as IN, run as a process: the clips are made with ffmpeg's test sources, and
// what the program writes is read back with ffprobe and ffmpeg against what the library renders for the same
// decoded frames.
#include "FfmpegReadBack.h"
#include "GpuContext.h"
#include "ProgramRuns.h"

#include <QTest>

using namespace prismatica;

class ClipTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void theOutputKeepsTheClipsStreams_data();
    void theOutputKeepsTheClipsStreams();
    void framesEqualTheStillFilterOnTheDecodedFrames_data();
    void framesEqualTheStillFilterOnTheDecodedFrames();
    void badClipsEndWithOneLineAndTheirOwnStatus_data();
    void badClipsEndWithOneLineAndTheirOwnStatus();
    void withoutTheVideoLibraryOnlyClipsAndVideosFail_data();
    void withoutTheVideoLibraryOnlyClipsAndVideosFail();
    void onlyClipsAndVideosLoadFfmpeg_data();
    void onlyClipsAndVideosLoadFfmpeg();

private:
    QString path(const QString& name) const { return folder_.path(name); }
    QStringList expand(const QStringList& arguments) const;
    QStringList leftBehind() const { return folder_.outputs(); }

    FixtureFolder folder_;
};

void ClipTest::initTestCase() {
    QVERIFY(folder_.isValid());
    // One second of a moving test picture with a tone, at 160x90 and 25 frames a second; the MP4's index
    // comes after the frames, as ffmpeg writes it by default.
    const QStringList picture{"-f", "lavfi", "-i", "testsrc2=s=160x90:r=25:d=1"};
    QVERIFY(
        makeClip(picture + QStringList{"-f", "lavfi", "-i", "sine=f=440:d=1", "-c:v", "libx264", "-pix_fmt",
                                       "yuv420p", "-c:a", "aac", "-shortest", path("clip.mp4")}));
    // The same with its index first, and turned a quarter by its display matrix, as a phone holds it.
    QVERIFY(
        makeClip({"-i", path("clip.mp4"), "-c", "copy", "-movflags", "+faststart", path("indexfirst.mp4")}));
    QVERIFY(
        makeClip({"-i", path("clip.mp4"), "-c", "copy", "-metadata:s:v", "rotate=90", path("turned.mov")}));
    // A variable rate: 25 frames a second for ten frames, then 12.5.
    QVERIFY(makeClip(picture + QStringList{"-vf", "setpts='if(lt(N,10),N,2*N-10)/25/TB'", "-fps_mode", "vfr",
                                           "-c:v", "libx264", "-pix_fmt", "yuv420p", path("variable.mkv")}));
    QVERIFY(makeClip({"-f", "lavfi", "-i", "sine=d=0.5", "-c:a", "aac", path("sound.mp4")}));
    QVERIFY(makeClip(picture + QStringList{"-frames:v", "3", "-c:v", "mjpeg", path("mjpeg.avi")}));
    // A still picture for a transition's target: a grey ramp from left to right.
    QImage ramp(160, 90, QImage::Format_RGB32);
    for (int x = 0; x < ramp.width(); ++x)
        for (int y = 0; y < ramp.height(); ++y)
            ramp.setPixel(x, y, qRgb(x * 255 / 159, x * 255 / 159, x * 255 / 159));
    QVERIFY(ramp.save(path("ramp.png")));
    QVERIFY(GpuContext::instance());
    const int tooWide = GpuContext::instance()->maxTextureSide() + 16;
    QVERIFY(makeClip({"-f", "lavfi", "-i", QString("color=s=%1x2:r=25:d=0.08").arg(tooWide), "-c:v", "png",
                      path("wide.mov")}));

    // Cut short: without its index (which comes last), and with the index but half of the frames' data.
    QFile whole(path("clip.mp4")), indexed(path("indexfirst.mp4"));
    QVERIFY(whole.open(QIODevice::ReadOnly) && indexed.open(QIODevice::ReadOnly));
    QFile cut(path("noindex.mp4")), half(path("halfdata.mp4"));
    QVERIFY(cut.open(QIODevice::WriteOnly) && half.open(QIODevice::WriteOnly));
    cut.write(whole.read(whole.size() / 2));
    half.write(indexed.read(indexed.size() / 2));
    // An AVI whose video says a codec that no decoder knows.
    QFile avi(path("mjpeg.avi"));
    QVERIFY(avi.open(QIODevice::ReadOnly));
    QByteArray bytes = avi.readAll();
    QVERIFY(bytes.contains("MJPG"));
    QFile unknown(path("unknown.avi"));
    QVERIFY(unknown.open(QIODevice::WriteOnly));
    unknown.write(bytes.replace("MJPG", "ZZZZ"));
}

void ClipTest::init() {
    folder_.removeOutputs();
}

QStringList ClipTest::expand(const QStringList& arguments) const {
    QStringList expanded;
    for (const QString& a : arguments)
        expanded << (a.contains('.') && !a.contains(':') && !a.contains('=') ? path(a) : a);
    return expanded;
}

void ClipTest::theOutputKeepsTheClipsStreams_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("rate");  // the average frame rate said, for a constant one
    QTest::addColumn<QString>("audio"); // the codec of the output's sound, or empty for none
    QTest::addColumn<double>("tick");   // how finely the output holds time
    QTest::addColumn<QString>("note");

    const QSize wide(160, 90);
    const QString rate = "25/1";
    QTest::newRow("mp4, its sound copied")
        << "clip.mp4" << QStringList{"out.mp4", "Sepia"} << wide << rate << "aac" << 1e-3 << "";
    QTest::newRow("--no-audio") << "clip.mp4" << QStringList{"out.mp4", "Sepia", "--no-audio"} << wide << rate
                                << "" << 1e-3 << "";
    QTest::newRow("a variable rate keeps each frame's time")
        << "variable.mkv" << QStringList{"out.mp4", "Invert"} << wide << ""
        << "" << 1e-3 << "";
    QTest::newRow("turned upright, without the tag")
        << "turned.mov" << QStringList{"out.mp4", "Sepia"} << QSize(90, 160) << rate << "aac" << 1e-3 << "";
    // WebM's times start after Opus's priming (6.5 ms), as in ffmpeg's own files.
    QTest::newRow("webm holds AAC re-encoded as Opus")
        << "clip.mp4" << QStringList{"out.webm", "Sepia"} << wide << rate << "opus" << 0.01 << "";
    QTest::newRow("gif, in hundredths, of a variable rate")
        << "variable.mkv" << QStringList{"out.gif", "Sepia"} << wide << ""
        << "" << 5e-3 << "";
    QTest::newRow("gif says the sound is left out")
        << "clip.mp4" << QStringList{"out.gif", "Sepia"} << wide << ""
        << "" << 5e-3 << "\"out.gif\" holds no sound: the clip's is left out";
}

void ClipTest::theOutputKeepsTheClipsStreams() {
    QFETCH(QString, input);
    QFETCH(QStringList, arguments);
    QFETCH(QSize, size);
    QFETCH(QString, rate);
    QFETCH(QString, audio);
    QFETCH(double, tick);
    QFETCH(QString, note);

    const Outcome outcome = apply(expand(QStringList{input} + arguments));
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.err.trimmed(),
             note.isEmpty() ? QString() : "prismatica-apply: " + note.replace("out.", path("out.")));

    const Streams in = probe(path(input)), out = probe(path(arguments.first()));
    QCOMPARE(out.size, size);
    QVERIFY(!out.rotationTag);
    if (!rate.isEmpty())
        QCOMPARE(out.frameRate, rate);
    QCOMPARE(out.frameStarts.size(), in.frameStarts.size());
    for (int i = 0; i < in.frameStarts.size(); ++i)
        QVERIFY2(std::abs(out.frameStarts[i] - in.frameStarts[i]) <= tick,
                 qPrintable(QStringLiteral("frame %1 at %2, not %3")
                                .arg(i)
                                .arg(out.frameStarts[i])
                                .arg(in.frameStarts[i])));
    QCOMPARE(out.audioCodec, audio);
    // Copied, the sound is as long as the clip's to the sample; re-encoded, within an encoder's frame.
    const double soundTick = audio == in.audioCodec ? 1e-3 : 0.025;
    if (!audio.isEmpty())
        QVERIFY2(std::abs(out.audioSeconds - in.audioSeconds) < soundTick,
                 qPrintable(QString::number(out.audioSeconds)));
}

void ClipTest::framesEqualTheStillFilterOnTheDecodedFrames_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<Chain>("first");
    QTest::addColumn<Chain>("last");
    QTest::addColumn<Chain>("unlike"); // what the first frame is far from, to show that the bound is tight
    QTest::addColumn<QString>("target");

    const Chain sepia{{"Sepia", {}}, {"Vignette", {{"Radius", 0.8}}}};
    QTest::newRow("a chain") << "clip.mp4" << QStringList{"Sepia", "Vignette:Radius=0.8"} << sepia << sepia
                             << Chain{} << "";
    QTest::newRow("turned upright") << "turned.mov" << QStringList{"Sepia", "Vignette:Radius=0.8"} << sepia
                                    << sepia << Chain{} << "";
    const Chain halfway{{"Fade", {{"Progress", 50}}}};
    QTest::newRow("a still target") << "clip.mp4" << QStringList{"Fade:Progress=50", "--target", "ramp.png"}
                                    << halfway << halfway << Chain{} << "ramp.png";
    const Chain coarsest{{"Pixelate", {{"Size", 20}}}};
    QTest::newRow("--animate over the clip's length")
        << "clip.mp4" << QStringList{"Pixelate", "--animate", "Size=2:20", "--easing", "ease-in"}
        << Chain{{"Pixelate", {{"Size", 2}}}} << coarsest << coarsest << "";
}

void ClipTest::framesEqualTheStillFilterOnTheDecodedFrames() {
    QFETCH(QString, input);
    QFETCH(QStringList, options);
    QFETCH(Chain, first);
    QFETCH(Chain, last);
    QFETCH(Chain, unlike);
    QFETCH(QString, target);

    const Outcome outcome = apply(expand(QStringList{input, "out.mp4"} + options));
    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    const Clip in = readWithFfmpeg(path(input)), out = readWithFfmpeg(path("out.mp4"));
    QVERIFY(!in.pictures.isEmpty());
    QCOMPARE(out.pictures.size(), in.pictures.size());
    const QImage still = target.isEmpty() ? QImage() : QImage(path(target));
    const QImage firstStill = renderChain(in.pictures.first(), first, still);
    const QImage lastStill = renderChain(in.pictures.last(), last, still);
    // H.264 at CRF 20 on these small, detailed frames: about 3 levels in 0..255 for 4:2:0 chroma, as much
    // again for the compression; a frame of another time or setting is tens of levels off.
    constexpr double bound = 6;
    const double firstOff = meanDifference(out.pictures.first(), firstStill, false);
    const double lastOff = meanDifference(out.pictures.last(), lastStill, false);
    QVERIFY2(firstOff <= bound && lastOff <= bound,
             qPrintable(QStringLiteral("%1 %2").arg(firstOff).arg(lastOff)));
    const double unlikeOff =
        meanDifference(out.pictures.first(), renderChain(in.pictures.first(), unlike, still), false);
    QVERIFY2(unlikeOff > 2 * bound, qPrintable(QString::number(unlikeOff)));
}

void ClipTest::badClipsEndWithOneLineAndTheirOwnStatus_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // a regular expression for the one line after the program's name

    const auto row = [](const char* name, const QString& input, QStringList more, int status,
                        const char* message) {
        QTest::newRow(name) << QStringList{input, "out.mp4", "Sepia"} + more << status
                            << QString::fromUtf8(message);
    };
    row("missing", "none.mp4", {}, 6, R"(^cannot read IN ".*none\.mp4": No such file or directory$)");
    row("cut short before its index", "noindex.mp4", {}, 18,
        R"(^cannot read IN ".*noindex\.mp4": libavformat does not read it as a clip: )");
    row("cut short in its frames", "halfdata.mp4", {}, 18,
        R"(^cannot read IN ".*halfdata\.mp4": it is cut short)");
    row("sound only", "sound.mp4", {}, 19, R"(^cannot read IN ".*sound\.mp4": it holds no video stream$)");
    row("an unknown codec", "unknown.avi", {}, 20,
        R"(^cannot read IN ".*unknown\.avi": no decoder here reads its video codec \(none, tag ZZZZ\)$)");
    row("larger than the GPU allows", "wide.mov", {}, 21,
        R"(^IN ".*wide\.mov" has frames of \d+x2: this GPU takes at most \d+ pixels a side$)");
    row("--duration is the clip's", "clip.mp4", {"--duration", "3"}, 2,
        R"(^--duration is the clip's own: IN ".*clip\.mp4" is a clip$)");
    row("--easing without --animate", "clip.mp4", {"--easing", "ease-in"}, 2,
        R"(^--easing shapes an animation: give --animate NAME=FROM:TO too$)");
    QTest::newRow("--no-audio for a picture")
        << QStringList{"still.png", "out.png", "Sepia", "--no-audio"} << 2
        << R"(^--no-audio leaves out a clip's sound, but IN is not a clip)";
    QTest::newRow("more frames than the name numbers")
        << QStringList{"clip.mp4", "out%01d.png", "Sepia"} << 11
        << R"(^IN ".*clip\.mp4" has about 25 frames; ".*out%01d\.png" holds at most 10$)";
}

void ClipTest::badClipsEndWithOneLineAndTheirOwnStatus() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);

    const QString differs = oneLineEndDiffers(apply(expand(arguments)), status, message);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    QVERIFY2(leftBehind().isEmpty(), qPrintable(leftBehind().join(' ')));
}

// Arguments that make an animation of two frames from the ramp into `output`.
static QStringList animation(const QString& output) {
    return {"ramp.png", output, "Posterize", "--animate", "Levels=2:5", "--fps", "2", "--duration", "1"};
}

void ClipTest::withoutTheVideoLibraryOnlyClipsAndVideosFail_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("written"); // the file written; or empty, for nothing
    QTest::addColumn<QString>("message"); // for a failure: the one line after the program's name

    QTest::newRow("a picture") << QStringList{"ramp.png", "out.png", "Invert"} << 0 << "out.png"
                               << "";
    QTest::newRow("PNG frames") << animation("out%04d.png") << 0 << "out0001.png"
                                << "";
    QTest::newRow("a clip in")
        << QStringList{"clip.mp4", "out.webp", "Invert"} << 23 << ""
        << R"(^cannot read IN ".*clip\.mp4": the video library ".*missing\.so" cannot )"
           R"(be loaded: .*No such file or directory$)";
    QTest::newRow("a GIF out")
        << animation("out.gif") << 23 << ""
        << R"(^cannot write ".*out\.gif": the video library ".*missing\.so" cannot be )"
           R"(loaded: .*No such file or directory$)";
}

// Pictures, WebP and PNG frames are Qt's and libwebp's; clips, MP4, WebM and GIF are FFmpeg's, in a library
// loaded when they are asked for.
void ClipTest::withoutTheVideoLibraryOnlyClipsAndVideosFail() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, written);
    QFETCH(QString, message);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PRISMATICA_VIDEO_LIBRARY", path("missing.so"));
    const Outcome outcome = apply(expand(arguments), environment);
    if (written.isEmpty()) {
        const QString differs = oneLineEndDiffers(outcome, status, message);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        QVERIFY2(leftBehind().isEmpty(), qPrintable(leftBehind().join(' ')));
    } else {
        QVERIFY2(outcome.status == status, qPrintable(outcome.err));
        QVERIFY(QFileInfo::exists(path(written)));
    }
}

void ClipTest::onlyClipsAndVideosLoadFfmpeg_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("loadsFfmpeg");

    QTest::newRow("a picture") << QStringList{"ramp.png", "out.png", "Invert"} << false;
    QTest::newRow("a GIF") << animation("out.gif") << true;
}

// The dynamic loader names every library it loads.
void ClipTest::onlyClipsAndVideosLoadFfmpeg() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, loadsFfmpeg);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_DEBUG", "files");
    const Outcome outcome = apply(expand(arguments), environment);
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.err.contains("file=libavcodec.so"), loadsFfmpeg);
}

QTEST_GUILESS_MAIN(ClipTest)
#include "tst_clip.moc"
