// prismatica-apply joining two clips (a clip as IN and as --target), run as a process: a red clip and a blue
// one of another size, rate and sound, so that the transition's progress shows in each frame's colour, and
// the crossfade in the sound read back.
#include "Easing.h"
#include "FfmpegReadBack.h"
#include "ProgramRuns.h"

#include <QTest>

#include <cmath>

using namespace prismatica;

namespace {

// The mean colour of the 8x8 pixels at `at`.
QColor colourAt(const QImage& picture, QPoint at) {
    int r = 0, g = 0, b = 0;
    for (int y = at.y() - 4; y < at.y() + 4; ++y)
        for (int x = at.x() - 4; x < at.x() + 4; ++x) {
            const QColor c = picture.pixelColor(x, y);
            r += c.red(), g += c.green(), b += c.blue();
        }
    return QColor(r / 64, g / 64, b / 64);
}

int colourDistance(const QColor& a, const QColor& b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The sound decoded to one channel of 16-bit samples at `rate`.
QList<int> soundSamples(const QString& path, int rate) {
    const QByteArray bytes = runTool("ffmpeg", {"-v", "error", "-i", path, "-vn", "-ac", "1", "-ar",
                                                QString::number(rate), "-f", "s16le", "-"});
    QList<int> samples;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        samples << int(qint16(quint16(quint8(bytes[i])) | quint16(quint8(bytes[i + 1])) << 8));
    return samples;
}

} // namespace

class JoinTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void theOverlapFollowsTheEasedProgress_data();
    void theOverlapFollowsTheEasedProgress();
    void badJoinsEndWithOneLineAndTheirOwnStatus_data();
    void badJoinsEndWithOneLineAndTheirOwnStatus();

private:
    QString path(const QString& name) const { return folder_.path(name); }
    QStringList expand(const QStringList& arguments) const;
    QStringList leftBehind() const { return folder_.outputs(); }

    FixtureFolder folder_;
};

void JoinTest::initTestCase() {
    QVERIFY(folder_.isValid());
    // Two seconds each: red at 160x90, 25 a second, a 440 Hz tone at 44.1 kHz; blue, square, at 30 a second,
    // a 660 Hz tone at 48 kHz; and one second of blue without sound.
    QVERIFY(makeClip({"-f", "lavfi", "-i", "color=c=red:s=160x90:r=25:d=2", "-f", "lavfi", "-i",
                      "sine=f=440:d=2:sample_rate=44100", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a",
                      "aac", "-shortest", path("red.mp4")}));
    QVERIFY(makeClip({"-f", "lavfi", "-i", "color=c=blue:s=120x120:r=30:d=2", "-f", "lavfi", "-i",
                      "sine=f=660:d=2:sample_rate=48000", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a",
                      "aac", "-shortest", path("blue.mp4")}));
    QVERIFY(makeClip({"-f", "lavfi", "-i", "color=c=blue:s=120x120:r=30:d=1", "-c:v", "libx264", "-pix_fmt",
                      "yuv420p", path("short.mp4")}));
}

void JoinTest::init() {
    folder_.removeOutputs();
}

QStringList JoinTest::expand(const QStringList& arguments) const {
    QStringList expanded;
    for (const QString& a : arguments)
        expanded << (a.endsWith(".mp4") || a.endsWith(".webm") || a.endsWith(".png") ? path(a) : a);
    return expanded;
}

void JoinTest::theOverlapFollowsTheEasedProgress_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("easing");
    QTest::addColumn<QString>("fit");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<QColor>("edge"); // at the left edge, after the overlap: the second clip's fitting

    QTest::newRow("mp4, linear, letterboxed") << "out.mp4"
                                              << "linear"
                                              << "letterbox"
                                              << "aac" << QColor(Qt::black);
    QTest::newRow("mp4, ease-in, cropped") << "out.mp4"
                                           << "ease-in"
                                           << "crop"
                                           << "aac" << QColor(Qt::blue);
    QTest::newRow("webm, ease-in-out") << "out.webm"
                                       << "ease-in-out"
                                       << "letterbox"
                                       << "opus" << QColor(Qt::black);
}

void JoinTest::theOverlapFollowsTheEasedProgress() {
    QFETCH(QString, output);
    QFETCH(QString, easing);
    QFETCH(QString, fit);
    QFETCH(QString, audio);
    QFETCH(QColor, edge);

    const Outcome outcome = apply(expand({"red.mp4", output, "Fade", "--target", "blue.mp4", "--overlap", "1",
                                          "--easing", easing, "--fit", fit}));
    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    QCOMPARE(outcome.err, QString());

    // 2 s + 2 s - 1 s, at the first clip's rate and size.
    const Streams streams = probe(path(output));
    QCOMPARE(streams.size, QSize(160, 90));
    QCOMPARE(streams.frameStarts.size(), 75);
    // WebM's times start after Opus's priming (6.5 ms), as in ffmpeg's own files.
    QVERIFY2(streams.frameStarts.first() < 0.01, qPrintable(QString::number(streams.frameStarts.first())));
    for (int k = 0; k < 75; ++k)
        QVERIFY2(std::abs(streams.frameStarts[k] - streams.frameStarts.first() - k / 25.0) < 1e-3,
                 qPrintable(QString::number(k)));
    QCOMPARE(streams.audioCodec, audio);
    QVERIFY2(std::abs(streams.audioSeconds - 3) < 0.03, qPrintable(QString::number(streams.audioSeconds)));

    // Frame k of the overlap (from 1 s) is Fade at the eased k / 25, between the clips' own colours.
    const Clip joined = readWithFfmpeg(path(output));
    const Clip red = readWithFfmpeg(path("red.mp4")), blue = readWithFfmpeg(path("blue.mp4"));
    QCOMPARE(joined.pictures.size(), 75);
    const QPoint centre(80, 45);
    QImage from(8, 8, QImage::Format_RGB32), to(8, 8, QImage::Format_RGB32);
    from.fill(colourAt(red.pictures.first(), centre));
    to.fill(colourAt(blue.pictures.first(), QPoint(60, 60)));
    QString problem;
    const std::optional<Easing> eased = Easing::parse(easing, problem);
    QVERIFY(eased);
    // H.264 and VP9 keep a flat colour within a few levels; the steps between frames are about 10.
    constexpr int bound = 6;
    for (int k = 0; k < 25; ++k) {
        const double progress = 100 * eased->at(k / 25.0);
        const QColor expected = renderChain(from, {{"Fade", {{"Progress", progress}}}}, to).pixelColor(4, 4);
        const QColor shown = colourAt(joined.pictures[25 + k], centre);
        QVERIFY2(colourDistance(shown, expected) <= bound,
                 qPrintable(QStringLiteral("frame %1: %2, not %3 (Progress %4)")
                                .arg(25 + k)
                                .arg(shown.name(), expected.name())
                                .arg(progress)));
    }
    QVERIFY(colourDistance(colourAt(joined.pictures.first(), centre), from.pixelColor(0, 0)) <= bound);
    QVERIFY(colourDistance(colourAt(joined.pictures.last(), centre), to.pixelColor(0, 0)) <= bound);
    QVERIFY(colourDistance(colourAt(joined.pictures.last(), QPoint(4, 45)), edge) <= 3 * bound);

    // The sound crosses over without a gap (every 10 ms holds a tone) or a click (no jump between
    // neighbouring samples beyond what the tones' own slopes make: 2 pi 660 Hz x 4096 / 44100 is 385).
    const QList<int> samples = soundSamples(path(output), 44100);
    QVERIFY2(samples.size() > 44100 * 29 / 10, qPrintable(QString::number(samples.size())));
    const qsizetype window = 441;
    for (qsizetype start = window; start + 2 * window < samples.size(); start += window) {
        double power = 0;
        for (qsizetype i = start; i < start + window; ++i)
            power += double(samples[i]) * samples[i];
        QVERIFY2(std::sqrt(power / window) > 1000,
                 qPrintable(QStringLiteral("quiet at %1 s").arg(start / 44100.0)));
    }
    int jump = 0;
    for (qsizetype i = window; i + window < samples.size(); ++i)
        jump = std::max(jump, std::abs(samples[i] - samples[i - 1]));
    QVERIFY2(jump < 600, qPrintable(QString::number(jump)));
}

void JoinTest::badJoinsEndWithOneLineAndTheirOwnStatus_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // a regular expression for the one line after the program's name

    const QStringList join{"red.mp4", "out.mp4", "Fade", "--target"};
    QTest::newRow("longer than both")
        << join + QStringList{"blue.mp4", "--overlap", "2.5"} << 22
        << R"(^--overlap 2\.5 s is longer than IN \(2 s\) or --target \(2 s\)$)";
    QTest::newRow("longer than the second")
        << join + QStringList{"short.mp4", "--overlap", "1.5"} << 22
        << R"(^--overlap 1\.5 s is longer than IN \(2 s\) or --target \(1 s\)$)";
    QTest::newRow("not a number") << join + QStringList{"blue.mp4", "--overlap", "long"} << 10
                                  << R"(^--overlap long is not a positive number$)";
    QTest::newRow("an unknown fit") << join + QStringList{"blue.mp4", "--fit", "stretch"} << 2
                                    << "^--fit takes letterbox or crop, not \u201cstretch\u201d$";
    QTest::newRow("--animate") << join + QStringList{"blue.mp4", "--animate", "Progress=0:50"} << 2
                               << R"(^--animate: joining two clips moves the transition's Progress)";
    QTest::newRow("a filter without Progress")
        << QStringList{"red.mp4", "out.mp4", "Blend", "--target", "blue.mp4"} << 2
        << R"(^Blend has no Progress to move: joining two clips takes a transition$)";
    QTest::newRow("--overlap without a second clip")
        << QStringList{"red.mp4", "out.mp4", "Sepia", "--overlap", "1"} << 2
        << R"(^--overlap joins two clips: give a clip as --target$)";
    QTest::newRow("a missing second clip")
        << join + QStringList{"none.mp4"} << 6
        << R"(^cannot read --target ".*none\.mp4": No such file or directory$)";
}

void JoinTest::badJoinsEndWithOneLineAndTheirOwnStatus() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);

    const QString differs = oneLineEndDiffers(apply(expand(arguments)), status, message);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    QVERIFY2(leftBehind().isEmpty(), qPrintable(leftBehind().join(' ')));
}

QTEST_GUILESS_MAIN(JoinTest)
#include "tst_join.moc"
