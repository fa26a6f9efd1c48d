// A clip opened in the window as a picture is: its frames as the Input, picked with the frame slider, and
// "Export Clip..." writing every frame through the filters shown, with the clip's sound, read back with
// ffprobe and ffmpeg (Debian's ffmpeg).
#include "WindowDriver.h"

#include "AnimationExport.h"
#include "ClipFrames.h"
#include "PreviewActions.h"
#include "VideoSource.h"
#include "apply/FfmpegReadBack.h"

#include <QLabel>
#include <QMimeData>
#include <QProgressDialog>
#include <QSlider>
#include <QUrl>

using namespace WindowDriver;

namespace {

constexpr int clipFrames = 50; // two seconds at 25 frames a second

// Frame `k` of the clip as VideoSource decodes it reading from the start.
QImage DecodedFrame(const QString& path, int k) {
    const std::unique_ptr<VideoSource> clip = openVideo(path);
    for (int i = 0; i <= k; ++i)
        if (!clip->next())
            return {};
    return clip->picture().copy(); // the clip's pixels go with it
}

AnimationExporter* Exporter(const TfrmMain& w) {
    return w.findChild<AnimationExporter*>();
}

bool WaitForExportToEnd(const TfrmMain& w) {
    return QTest::qWaitFor([&] { return !Exporter(w)->exporting(); }, 120000);
}

AnimationExportJob* Job(const TfrmMain& w) {
    return w.findChild<AnimationExportJob*>();
}

// The result of the window's chain on `input`, as a renderer that keeps nothing makes it at full size.
QImage ChainOn(TfrmMain& w, const QImage& input) {
    RenderJob job;
    job.kind = RenderJob::Kind::Full;
    job.chain = w.session().state().chain();
    job.input = input;
    job.target = w.session().target();
    return renderedAfresh(job);
}

} // namespace

class ClipWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void aClipOpensAsItsFirstFrame_data();
    void aClipOpensAsItsFirstFrame();
    void theSliderShowsTheFrameItPicks();
    void exportWritesEveryFrameFilteredWithTheSound_data();
    void exportWritesEveryFrameFilteredWithTheSound();
    void cancelledOrFailedExportsLeaveNothing_data();
    void cancelledOrFailedExportsLeaveNothing();
    void aClipThatCannotBeReadKeepsThePicture_data();
    void aClipThatCannotBeReadKeepsThePicture();

private:
    QString path(const QString& name) const { return folder_.path(name); }
    void openClip(TfrmMain& w);

    FixtureFolder folder_;
    std::unique_ptr<TfrmMain> window_;
};

void ClipWindowTest::initTestCase() {
    QVERIFY(folder_.isValid());
    // A moving test picture with a tone, with a key frame every 8 frames, so that a seek starts from one
    // that is not the first.
    QVERIFY(makeClip({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=25:d=2", "-f", "lavfi", "-i",
                      "sine=f=440:d=2", "-c:v", "libx264", "-g", "8", "-pix_fmt", "yuv420p", "-c:a", "aac",
                      "-shortest", path("clip.mp4")}));
    QVERIFY(
        makeClip({"-i", path("clip.mp4"), "-c", "copy", "-movflags", "+faststart", path("indexfirst.mp4")}));
    // Cut off after its first few kilobytes, index and all.
    QFile whole(path("clip.mp4"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QVERIFY(writeFile(path("truncated.mp4"), whole.read(4000)));
    QVERIFY(makeClip({"-f", "lavfi", "-i", "sine=d=0.5", "-c:a", "aac", path("sound.mp4")}));
    QVERIFY(writeFile(path("text.mkv"), "not a clip at all\n"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(200, 30, 90));
    QVERIFY(picture.save(path("picture.png")));
}

void ClipWindowTest::init() {
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void ClipWindowTest::cleanup() {
    window_.reset();
    folder_.removeOutputs();
}

void ClipWindowTest::openClip(TfrmMain& w) {
    w.Actions().openFiles({path("clip.mp4")});
    QVERIFY(w.Clip().isOpen());
    QVERIFY(waitForPreview(w));
}

void ClipWindowTest::aClipOpensAsItsFirstFrame_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("open dialog") << "dialog";
    QTest::newRow("dropped") << "drop";
    QTest::newRow("command line") << "arguments";
}

// The picture layout comes back with the next picture opened.
void ClipWindowTest::aClipOpensAsItsFirstFrame() {
    QFETCH(QString, how);
    TfrmMain& w = *window_;
    QVERIFY(!w.panelClip->isVisible());
    const QString clip = path("clip.mp4");
    if (how == "dialog") {
        actionNamed(w, "Open Picture\u2026")->trigger();
        QFileDialog* dialog = w.findChild<QFileDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->nameFilters().join(' ').contains("*.mp4"));
        QVERIFY(dialog->nameFilters().join(' ').contains("*.webm"));
        QVERIFY(acceptFileDialog(w, clip));
    } else if (how == "drop") {
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(clip)});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(w.Dest, &enter);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(w.Dest, &drop);
    } else {
        w.Actions().openFiles({clip});
    }
    QTRY_VERIFY(w.Clip().isOpen());
    QCOMPARE(w.session().input(), DecodedFrame(clip, 0));
    QCOMPARE(w.InputFileName(), clip);
    QVERIFY(w.panelClip->isVisible());
    QCOMPARE(w.Clip().slider().maximum(), clipFrames - 1);
    QVERIFY(visibleMessages(w).isEmpty());

    w.Actions().openFiles({path("picture.png")});
    QVERIFY(!w.Clip().isOpen());
    QVERIFY(!w.panelClip->isVisible());
    QCOMPARE(w.session().input().size(), QSize(64, 48));
}

// Forward past key frames, back to one before them, to the last and the first; then a drag of many steps
// ends on the frame it stops at. Each frame is the Input, and the filters show it.
void ClipWindowTest::theSliderShowsTheFrameItPicks() {
    TfrmMain& w = *window_;
    openClip(w);
    QVERIFY(choose(w, "Color", "Sepia"));
    QSlider& slider = w.Clip().slider();
    const auto label = w.panelClip->findChild<QLabel*>("clipTime");
    for (const int k : {30, 3, clipFrames - 1, 0}) {
        slider.setValue(k);
        QTRY_COMPARE(w.Clip().shownFrame(), k);
        QTRY_COMPARE(w.session().input(), DecodedFrame(path("clip.mp4"), k));
        QVERIFY(label->text().startsWith(
            QString("0:%1.%2").arg(k / 25, 2, 10, QChar('0')).arg(k % 25 * 4, 2, 10, QChar('0'))));
        QVERIFY(waitForPreview(w));
        QCOMPARE(fullResult(w), ChainOn(w, DecodedFrame(path("clip.mp4"), k)));
    }
    for (int k = 1; k <= 40; ++k)
        slider.setValue(k);
    QTRY_COMPARE(w.Clip().shownFrame(), 40);
    QTRY_COMPARE(w.session().input(), DecodedFrame(path("clip.mp4"), 40));
    QVERIFY(visibleMessages(w).isEmpty());
}

void ClipWindowTest::exportWritesEveryFrameFilteredWithTheSound_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("audioCodec");
    QTest::newRow("MP4, sound copied") << "out.mp4"
                                       << "h264"
                                       << "aac";
    QTest::newRow("WebM, sound made Opus") << "out.webm"
                                           << "vp9"
                                           << "opus";
}

// Through the save dialog of "Export Clip...", from a frame other than the first: the whole clip is written.
void ClipWindowTest::exportWritesEveryFrameFilteredWithTheSound() {
    QFETCH(QString, name);
    QFETCH(QString, videoCodec);
    QFETCH(QString, audioCodec);
    TfrmMain& w = *window_;
    QAction* exportClip = actionNamed(w, "Export Clip\u2026");
    QVERIFY(exportClip);
    QVERIFY(!exportClip->isEnabled());
    openClip(w);
    QVERIFY(choose(w, "Color", "Sepia"));
    QVERIFY(exportClip->isEnabled());
    QCOMPARE(w.CommandLine(),
             QString("prismatica-apply %1 %2 Sepia").arg(path("clip.mp4"), path("clip-result.mp4")));
    w.Clip().slider().setValue(20);
    QTRY_COMPARE(w.Clip().shownFrame(), 20);
    exportClip->trigger();
    QVERIFY(acceptFileDialog(w, path(name)));
    QVERIFY(Exporter(w)->exporting());
    QVERIFY(WaitForExportToEnd(w));
    QVERIFY(visibleMessages(w).isEmpty());

    const Streams streams = probe(path(name));
    QCOMPARE(streams.videoCodec, videoCodec);
    QCOMPARE(streams.size, QSize(160, 90));
    QCOMPARE(streams.frameStarts.size(), clipFrames);
    // WebM's muxer moves every stream later by the Opus encoder's delay.
    QCOMPARE(streams.frameStarts.last() - streams.frameStarts.first(), (clipFrames - 1) / 25.0);
    QCOMPARE(streams.audioCodec, audioCodec);
    QVERIFY2(std::abs(streams.audioSeconds - 2) < 0.1, qPrintable(QString::number(streams.audioSeconds)));
    // The first and last frames are the filter's on the clip's, within what the codec loses.
    const Clip written = readWithFfmpeg(path(name));
    QCOMPARE(written.pictures.size(), clipFrames);
    for (const int k : {0, clipFrames - 1}) {
        const QImage filtered = ChainOn(w, DecodedFrame(path("clip.mp4"), k));
        const double difference = meanDifference(written.pictures[k], filtered, false);
        QVERIFY2(difference < 4, qPrintable(QString("frame %1 is %2 off").arg(k).arg(difference)));
        QVERIFY(meanDifference(written.pictures[k], DecodedFrame(path("clip.mp4"), k), false) > 10);
    }
}

void ClipWindowTest::cancelledOrFailedExportsLeaveNothing_data() {
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("message");
    QTest::newRow("cancelled") << true << "";
    QTest::newRow("clip cut short since it was opened")
        << false << "The clip was not written: \u201cchanging.mp4\u201d could not be read: it is cut short";
}

void ClipWindowTest::cancelledOrFailedExportsLeaveNothing() {
    QFETCH(bool, cancel);
    QFETCH(QString, message);
    TfrmMain& w = *window_;
    // With its index first, a clip cut short still gives the frames before the cut.
    const QString clip = path("changing.mp4");
    QFile::remove(clip);
    QVERIFY(QFile::copy(path("indexfirst.mp4"), clip));
    w.Actions().openFiles({clip});
    QVERIFY(w.Clip().isOpen());
    QVERIFY(choose(w, "Color", "Sepia"));
    if (!cancel) {
        QFile file(clip);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() * 6 / 10));
    }
    Exporter(w)->startClip(path("out.mp4"));
    QVERIFY(Job(w));
    qint64 done = 0;
    connect(Job(w), &AnimationExportJob::progressed, [&](qint64 frames) {
        done = frames;
        if (frames == 5 && cancel)
            QTest::mouseClick(w.findChild<QProgressDialog*>()->findChild<QPushButton*>(), Qt::LeftButton);
    });
    QVERIFY(WaitForExportToEnd(w));
    QVERIFY2(done >= 5 && done < clipFrames, qPrintable(QString::number(done)));
    QCOMPARE(folder_.outputs(), QStringList());
    const QList<QMessageBox*> shown = visibleMessages(w);
    QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QVERIFY2(shown.first()->text().startsWith(message), qPrintable(shown.first()->text()));
}

void ClipWindowTest::aClipThatCannotBeReadKeepsThePicture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("clipBefore"); // a clip is open before, and stays
    QTest::addColumn<QString>("reason");
    QTest::newRow("truncated") << "truncated.mp4" << false << "";
    QTest::newRow("no video") << "sound.mp4" << true << "no video stream";
    QTest::newRow("not a clip") << "text.mkv" << false << "";
}

void ClipWindowTest::aClipThatCannotBeReadKeepsThePicture() {
    QFETCH(QString, name);
    QFETCH(bool, clipBefore);
    QFETCH(QString, reason);
    TfrmMain& w = *window_;
    if (clipBefore) {
        openClip(w);
        w.Clip().slider().setValue(12);
        QTRY_COMPARE(w.Clip().shownFrame(), 12);
    }
    const QImage before = w.session().input();
    w.Actions().openFiles({path(name)});
    const QList<QMessageBox*> shown = visibleMessages(w);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first()->text().startsWith(QString("Cannot open \u201c%1\u201d: ").arg(name)),
             qPrintable(shown.first()->text()));
    QVERIFY(shown.first()->text().contains(reason));
    QCOMPARE(w.session().input(), before);
    QCOMPARE(w.Clip().isOpen(), clipBefore);
    QCOMPARE(w.panelClip->isVisible(), clipBefore);
    if (clipBefore)
        QCOMPARE(w.InputFileName(), path("clip.mp4"));
}

QTEST_MAIN(ClipWindowTest)
#include "tst_clip_window.moc"
