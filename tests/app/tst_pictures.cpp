// The user's own pictures: opening them (command line, file dialog, drop, paste), bad input, fitting the
// preview, points that follow the picture, comparing, saving and copying the result. Every file is made by
// the test in a temporary folder.

// Mouse events go through the window as the windowing system delivers them, so that a pressed point handle
// keeps receiving the moves of its drag.
#define QTEST_QPA_MOUSE_HANDLING

#include "WindowDriver.h"

#include "FloatTrackBar.h"
#include "GpuContext.h"
#include "PhotoFixtures.h"
#include "PictureDepth.h"
#include "PictureFiles.h"
#include "PointHandle.h"
#include "PreviewActions.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QImageWriter>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <csignal>
#include <sys/resource.h>

using namespace prismatica;

using namespace WindowDriver;

namespace {

const QColor blue(20, 60, 230);
const QColor red(230, 40, 30);

// Blue on the left half, red on the right: a spot a quarter in from either side tells the halves apart, and
// the flat areas survive lossy formats.
QImage halves(QSize size, QImage::Format format = QImage::Format_ARGB32) {
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(red);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            picture.setPixelColor(x, y, blue);
    return picture.convertToFormat(format);
}

bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// An EXIF block whose only entry is the orientation, put right after the JPEG's start-of-image marker.
QByteArray withExifOrientation(const QByteArray& jpeg, quint16 orientation) {
    QByteArray exif("\xFF\xE1\x00\x22"
                    "Exif\x00\x00"
                    "MM\x00\x2A\x00\x00\x00\x08"
                    "\x00\x01"
                    "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x00\x00\x00"
                    "\x00\x00\x00\x00",
                    36);
    exif[28] = char(orientation >> 8);
    exif[29] = char(orientation & 0xFF);
    return jpeg.left(2) + exif + jpeg.mid(2);
}

QByteArray encoded(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(picture);
    return bytes;
}

// ImageMagick writes the formats that Qt cannot: GIF, animated GIF, Photoshop.
bool magick(const QStringList& arguments) {
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    return !convert.isEmpty() && QProcess::execute(convert, arguments) == 0;
}

int gpuSideLimit() {
    const GpuContext* gpu = GpuContext::instance();
    return gpu ? gpu->maxTextureSide() : 0;
}

PointHandle* OnlyHandle(const TfrmMain& w) {
    const auto handles = w.Dest->findChildren<PointHandle*>(Qt::FindDirectChildrenOnly);
    return handles.size() == 1 ? handles.first() : nullptr;
}

QPointF ValueIn(const TfrmMain& w, const QString& name) {
    return w.currentSettings()->value(name).value_or(QVariant()).toPointF();
}

// Sends a drag and its drop to the preview, as the windowing system delivers them.
bool DropOn(TfrmMain& w, QMimeData* data, Qt::KeyboardModifiers modifiers = {}) {
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(w.Dest, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(w.Dest, &drop);
    return drop.isAccepted();
}

QMimeData* FilesData(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// Opens the built-in picture enlarged three times, larger than the view, chooses the filter and turns "Shrink
// to Fit" off, so that the view shows the picture at actual size.
bool openEnlargedAtActualSize(TfrmMain& w, const QString& category, const QString& filter) {
    const QImage pebbles = QImage(QStringLiteral(":/pictures/pebbles.png"));
    w.OpenInput(pebbles.scaled(pebbles.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    if (!choose(w, category, filter))
        return false;
    actionNamed(w, "Shrink to Fit")->trigger();
    return true;
}

// Noise compresses badly: saved, it makes a file far larger than a small picture's.
QImage noise() {
    QImage picture(800, 600, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y,
                             qRgba((x * 7919 + y * 104729) % 251, (x * y) % 253, (x + y * 31) % 255, 255));
    return picture;
}

// A photo large enough to be read away from the window's thread, with a quick look first: 8 MP.
QByteArray largeJpeg() {
    QImage photo(4000, 2000, QImage::Format_RGB32);
    photo.fill(red);
    QPainter(&photo).fillRect(0, 0, 2000, 2000, blue);
    return encoded(photo, "jpeg");
}

// Holds the two reads of a large picture at their end until released, so that a test chooses which the
// window hears of first.
class HeldReads {
public:
    using Read = PreviewActions::BackgroundRead;

    HeldReads(bool holdWhole, bool holdQuickLook)
        : whole_(holdWhole ? 0 : free), quickLook_(holdQuickLook ? 0 : free),
          threads_(QThreadPool::globalInstance()->maxThreadCount()) {
        // Two held reads must not keep the window's other work off the pool.
        QThreadPool::globalInstance()->setMaxThreadCount(std::max(threads_, 4));
        PreviewActions::backgroundReadEnding = [this](Read read) { gate(read).acquire(); };
    }
    ~HeldReads() {
        release(Read::Whole);
        release(Read::QuickLook);
        QThreadPool::globalInstance()->waitForDone();
        PreviewActions::backgroundReadEnding = nullptr;
        QThreadPool::globalInstance()->setMaxThreadCount(threads_);
    }
    void release(Read read) { gate(read).release(free); }
    // Lets every released read end and the window hear of it.
    static void settle() {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
    }

private:
    static constexpr int free = 1000;
    QSemaphore& gate(Read read) { return read == Read::Whole ? whole_ : quickLook_; }

    QSemaphore whole_;
    QSemaphore quickLook_;
    const int threads_;
};

// Saves the result as a user does: Ctrl+S, the file's name in the dialog, and Save. Replacing a file is
// confirmed beforehand.
bool SaveFromTheWindow(TfrmMain& w, const QString& path) {
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    const bool shown = QTest::qWaitFor([&] {
        const auto dialogs = w.findChildren<QFileDialog*>();
        return std::any_of(dialogs.cbegin(), dialogs.cend(), [](QFileDialog* d) { return d->isVisible(); });
    });
    for (QFileDialog* dialog : w.findChildren<QFileDialog*>())
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return shown && acceptFileDialog(w, path);
}

} // namespace

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensEachKindOfPicture_data();
    void opensEachKindOfPicture();
    void aSaveIsWhatPrismaticaApplyMakes();
    void photosOverQtsDefaultLimitOpen_data();
    void photosOverQtsDefaultLimitOpen();
    void badFilesGiveOneMessageAndChangeNothing_data();
    void badFilesGiveOneMessageAndChangeNothing();
    void theCommandLineOpensBothPictures();
    void theTwoReadsOfALargePictureEndInEitherOrder_data();
    void theTwoReadsOfALargePictureEndInEitherOrder();
    void ctrlOOpensAFileDialog();
    void droppingOpensTheInputAndWithShiftTheSecondPicture();
    void dropsOfSeveralFilesOrRemoteOnesAreExplained_data();
    void dropsOfSeveralFilesOrRemoteOnesAreExplained();
    void pastingOpensThePictureOnTheClipboard();
    void theFilterReRunsOnANewPictureWithItsSettings();
    void pointsFollowTheNewPicture();
    void bigPicturesShrinkToFitAndHandlesMapThroughTheScale();
    void actualSizeRendersThePartInView();
    void scrolledPastASmallerOutputShowsItWhole();
    void aFittedResultLargerThanTheViewRendersThePartInView();
    void backslashComparesWithTheInput();
    void savedResultsRoundTrip_data();
    void savedResultsRoundTrip();
    void failedSavesKeepTheOldFile_data();
    void failedSavesKeepTheOldFile();
    void aFailedSaveInTheWindowSaysWhy_data();
    void aFailedSaveInTheWindowSaysWhy();
    void aSavedPhotoKeepsItsMetadataUnlessStripped_data();
    void aSavedPhotoKeepsItsMetadataUnlessStripped();
    void aDeepPictureSavesDeep_data();
    void aDeepPictureSavesDeep();
    void copyPutsTheResultOnTheClipboard();
    void theHintGoesOnceAPictureIsOpened();
    void aNewUsersFirstPhoto();

private:
    QString file(const QString& name) const { return dir_->filePath(name); }
    QString makeKind(const QString& kind);

    std::unique_ptr<TfrmMain> window_;
    std::unique_ptr<QTemporaryDir> dir_;
};

void PicturesTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Shortcuts work in the active window; without a window manager nothing else makes it active.
    QApplication::setActiveWindow(window_.get());
    QCOMPARE(QApplication::activeWindow(), window_.get());
}

void PicturesTest::cleanup() {
    window_.reset();
    dir_.reset();
}

// Writes a file of the given kind into the temporary folder and returns its path; empty if the tools to
// make it are missing.
QString PicturesTest::makeKind(const QString& kind) {
    const QImage picture = halves({64, 48});
    const QString png = file("picture.png");
    picture.save(png);
    if (kind == "png" || kind == "bmp" || kind == "webp" || kind == "tiff") {
        const QString path = file("picture." + kind);
        return picture.save(path, kind.toLatin1(), 100) ? path : QString();
    }
    if (kind == "jpeg")
        return writeFile(file("picture.jpg"), encoded(picture, "jpeg")) ? file("picture.jpg") : QString();
    if (kind == "exif-rotated jpeg")
        return writeFile(file("rotated.jpg"), withExifOrientation(encoded(picture, "jpeg"), 6))
                   ? file("rotated.jpg")
                   : QString();
    if (kind == "gif")
        return magick({png, file("picture.gif")}) ? file("picture.gif") : QString();
    if (kind == "animated gif") {
        QImage green(64, 48, QImage::Format_ARGB32);
        green.fill(Qt::green);
        green.save(file("second.png"));
        return magick({"-delay", "10", png, file("second.png"), file("animated.gif")}) ? file("animated.gif")
                                                                                       : QString();
    }
    if (kind == "grayscale") {
        const QString path = file("gray.png");
        return halves({64, 48}, QImage::Format_Grayscale8).save(path) ? path : QString();
    }
    if (kind == "16-bit") {
        const QString path = file("deep.png");
        return halves({64, 48}, QImage::Format_RGBA64).save(path) ? path : QString();
    }
    if (kind == "alpha") {
        QImage translucent = picture;
        for (int y = 0; y < 48; ++y)
            for (int x = 32; x < 64; ++x)
                translucent.setPixelColor(x, y, QColor(230, 40, 30, 100));
        const QString path = file("alpha.png");
        return translucent.save(path) ? path : QString();
    }
    if (kind == "misnamed") {
        const QString path = file("really-a-png.jpg");
        return picture.save(path, "png") ? path : QString();
    }
    return {};
}

void PicturesTest::opensEachKindOfPicture_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("spot");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("tolerance");
    const QPoint rightHalf(48, 24);
    QTest::newRow("PNG") << "png" << QSize(64, 48) << rightHalf << red << 0;
    QTest::newRow("JPEG") << "jpeg" << QSize(64, 48) << rightHalf << red << 12;
    QTest::newRow("BMP") << "bmp" << QSize(64, 48) << rightHalf << red << 0;
    QTest::newRow("GIF") << "gif" << QSize(64, 48) << rightHalf << red << 4;
    QTest::newRow("WebP") << "webp" << QSize(64, 48) << rightHalf << red << 12;
    QTest::newRow("TIFF") << "tiff" << QSize(64, 48) << rightHalf << red << 0;
    // Orientation 6: the stored picture is turned a quarter clockwise to be shown, so its left half (blue)
    // comes out on top.
    QTest::newRow("EXIF-rotated JPEG")
        << "exif-rotated jpeg" << QSize(48, 64) << QPoint(24, 10) << blue << 12;
    QTest::newRow("animated GIF: first frame") << "animated gif" << QSize(64, 48) << rightHalf << red << 4;
    QTest::newRow("grayscale") << "grayscale" << QSize(64, 48) << rightHalf
                               << halves({64, 48}, QImage::Format_Grayscale8).pixelColor(rightHalf) << 0;
    QTest::newRow("16-bit") << "16-bit" << QSize(64, 48) << rightHalf << red << 0;
    QTest::newRow("with alpha") << "alpha" << QSize(64, 48) << rightHalf << QColor(230, 40, 30, 100) << 2;
    QTest::newRow("PNG named .jpg") << "misnamed" << QSize(64, 48) << rightHalf << red << 0;
}

void PicturesTest::opensEachKindOfPicture() {
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    QFETCH(QPoint, spot);
    QFETCH(QColor, colour);
    QFETCH(int, tolerance);
    const QString path = makeKind(kind);
    if (path.isEmpty())
        QSKIP("ImageMagick's convert is needed to make this file");
    TfrmMain& w = *window_;

    w.Actions().openFiles({path});

    QVERIFY2(visibleMessages(w).isEmpty(),
             qPrintable(visibleMessages(w).value(0) ? visibleMessages(w)[0]->text() : QString()));
    QCOMPARE(w.Source->bitmap().size(), size);
    const QColor seen = w.Source->bitmap().pixelColor(spot);
    QVERIFY2(near(seen, colour, tolerance), qPrintable(seen.name(QColor::HexArgb)));
    QCOMPARE(w.Dest->bitmap(),
             w.Source->bitmap()); // no filter chosen: the preview shows the picture as it is
}

void PicturesTest::badFilesGiveOneMessageAndChangeNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "there is no such file";
    QTest::newRow("empty") << "empty"
                           << "the file is empty";
    QTest::newRow("truncated PNG") << "truncated png"
                                   << "it is truncated";
    QTest::newRow("truncated JPEG") << "truncated jpeg"
                                    << "it is truncated";
    QTest::newRow("not a picture") << "text"
                                   << "it is not a picture (it looks like a plain text document)";
    QTest::newRow("a directory") << "directory"
                                 << "it is a folder, not a picture";
    QTest::newRow("format without a plugin") << "psd"
                                             << "a format there is no reader for here";
    QTest::newRow("wider than the GPU renders") << "too wide"
                                                << "pixels a side the GPU can render";
}

// The preview of a large picture renders shrunk; a save renders the full picture, as the command line does.
void PicturesTest::aSaveIsWhatPrismaticaApplyMakes() {
    TfrmMain& w = *window_;
    const QString input = file("big.png");
    QVERIFY(halves({1500, 1000}).save(input));
    w.Actions().openFiles({input});
    QVERIFY(choose(w, "Distortion", "Swirl"));
    FindBinding<TrackBar>(w.panelSettings->row(1), "track")->setValue(90); // Angle
    QVERIFY(waitForPreview(w));
    QVERIFY(w.Dest->bitmap().width() < 1500);
    const QString saved = file("saved.png");
    QCOMPARE(SavePicture(fullResult(w), saved), QString());

    QProcess apply;
    const QString applied = file("applied.png");
    apply.start(PRISMATICA_APPLY, {input, applied, "Swirl:Angle=90"});
    QVERIFY(apply.waitForFinished(60000));
    QCOMPARE(apply.exitCode(), 0);
    QCOMPARE(QImage(saved).convertToFormat(QImage::Format_ARGB32),
             QImage(applied).convertToFormat(QImage::Format_ARGB32));
}

// Qt refuses a picture over 128 MB by default, less than a camera's photo needs; this one, 144 MB at 32 bits,
// opens, and is read away from the window's thread (a 16-bit one too, kept at 8 bits a channel).
void PicturesTest::photosOverQtsDefaultLimitOpen_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("36 MP, 8 bits") << QSize(6000, 6000) << QImage::Format_Grayscale8;
    QTest::newRow("9 MP, 16 bits a channel") << QSize(3000, 3000) << QImage::Format_RGBA64;
}

void PicturesTest::photosOverQtsDefaultLimitOpen() {
    QFETCH(QSize, size);
    QFETCH(QImage::Format, format);
    TfrmMain& w = *window_;
    QImage photo(size, format);
    photo.fill(QColor(90, 90, 90));
    const QString path = file("photo.png");
    QVERIFY(photo.save(path));
    QVERIFY(choose(w, "Color", "Invert"));

    w.Actions().openFiles({path});

    QVERIFY(QTest::qWaitFor([&] { return w.Source->bitmap().size() == size; }, 60000));
    QVERIFY(visibleMessages(w).isEmpty());
    QCOMPARE(w.Source->bitmap().format(), QImage::Format_ARGB32_Premultiplied);
    QVERIFY(near(w.Source->bitmap().pixelColor(10, 10), QColor(90, 90, 90), 1));
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap().size(), PreviewSize(size, w.session().viewScale()));
    QVERIFY(near(w.Dest->bitmap().pixelColor(10, 10), QColor(165, 165, 165), 1));
}

void PicturesTest::badFilesGiveOneMessageAndChangeNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TfrmMain& w = *window_;
    QString path = file("bad-" + QString(kind).replace(' ', '-'));
    const QByteArray png = encoded(halves({300, 200}), "png");
    const QByteArray jpeg = encoded(halves({300, 200}), "jpeg");
    if (kind == "empty")
        QVERIFY(writeFile(path, {}));
    else if (kind == "truncated png")
        QVERIFY(writeFile(path += ".png", png.left(png.size() / 2)));
    else if (kind == "truncated jpeg")
        QVERIFY(writeFile(path += ".jpg", jpeg.left(jpeg.size() / 2)));
    else if (kind == "text")
        QVERIFY(writeFile(path += ".png", "not a picture at all, just words\n"));
    else if (kind == "directory")
        QVERIFY(QDir().mkdir(path));
    else if (kind == "psd" && !magick({makeKind("png"), path += ".psd"}))
        QSKIP("ImageMagick's convert is needed to make this file");
    else if (kind == "too wide") {
        QImage wide(gpuSideLimit() + 1, 2, QImage::Format_ARGB32);
        wide.fill(Qt::white);
        QVERIFY(wide.save(path += ".png"));
    }

    QVERIFY(choose(w, "Distortion", "Swirl"));
    FindBinding<TrackBar>(w.panelSettings->row(1), "track")->setValue(90);
    QVERIFY(waitForPreview(w));
    const QImage input = w.Source->bitmap();
    const QImage shown = w.Dest->bitmap();
    const QVariant angle = *w.currentSettings()->value("Angle");

    w.Actions().openFiles({path});

    const QList<QMessageBox*> messages = visibleMessages(w);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0]->text().contains(QFileInfo(path).fileName()), qPrintable(messages[0]->text()));
    QVERIFY2(messages[0]->text().contains(reason), qPrintable(messages[0]->text()));
    QCOMPARE(w.Source->bitmap(), input);
    QCOMPARE(w.Dest->bitmap(), shown);
    QCOMPARE(*w.currentSettings()->value("Angle"), angle);
    QCOMPARE(w.Dest->hint(), QStringLiteral("Drop a picture here"));
}

void PicturesTest::theCommandLineOpensBothPictures() {
    TfrmMain& w = *window_;
    QVERIFY(halves({320, 240}).save(file("first.png")));
    QVERIFY(halves({100, 80}).save(file("second.png")));
    QVERIFY(choose(w, "Transition", "Fade"));

    w.Actions().openFiles({file("first.png"), file("second.png")});

    QVERIFY(visibleMessages(w).isEmpty());
    QCOMPARE(w.Source->bitmap().size(), QSize(320, 240));
    QCOMPARE(w.Target->bitmap().size(), QSize(100, 80));
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), defaultOutput(w, "Fade"));
}

void PicturesTest::theTwoReadsOfALargePictureEndInEitherOrder_data() {
    QTest::addColumn<QString>("order");
    QTest::newRow("quick look first") << "quick look first";
    QTest::newRow("whole read first: refused by its size") << "whole read first";
    QTest::newRow("a newer open in between") << "newer open";
    QTest::newRow("a newer open that fails, under the quick look") << "newer open fails";
    QTest::newRow("the second picture opened in between") << "second picture";
}

// A large picture is read whole and, at once, looked at reduced; the window hears of the two in either order,
// and an open that comes later wins over both.
void PicturesTest::theTwoReadsOfALargePictureEndInEitherOrder() {
    QFETCH(QString, order);
    using Read = PreviewActions::BackgroundRead;
    TfrmMain& w = *window_;
    const QString large = file("large.jpg"), refused = file("refused.jpg"), small = file("small.png");
    QVERIFY(writeFile(large, largeJpeg()));
    QVERIFY(writeFile(refused, jpegClaimingSide(60000)));
    QVERIFY(halves({300, 200}).save(small));
    const QImage input = w.Source->bitmap();
    const QImage shown = w.Dest->bitmap();
    const auto quickLookShows = [&] { return w.Source->bitmap() == input && w.Dest->bitmap() != shown; };

    if (order == "quick look first") {
        HeldReads held(true, false);
        w.Actions().openFiles({large});
        QTRY_VERIFY(quickLookShows());
        held.release(Read::Whole);
        QTRY_COMPARE(w.Source->bitmap().size(), QSize(4000, 2000));
        QVERIFY(visibleMessages(w).isEmpty());
    } else if (order == "whole read first") {
        HeldReads held(false, true);
        w.Actions().openFiles({refused});
        QTRY_COMPARE(visibleMessages(w).size(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // what the refusal let go
        held.release(Read::QuickLook);
        HeldReads::settle();
        const QString message = visibleMessages(w).value(0)->text();
        QVERIFY2(message.contains("refused.jpg") && message.contains("60000"), qPrintable(message));
        QCOMPARE(w.Source->bitmap(), input);
        QCOMPARE(w.Dest->bitmap(), shown);
    } else if (order == "newer open") {
        HeldReads held(true, true);
        w.Actions().openFiles({large});
        w.Actions().openFiles({small});
        QCOMPARE(w.Source->bitmap().size(), QSize(300, 200));
        const QImage newer = w.Dest->bitmap();
        held.release(Read::QuickLook);
        held.release(Read::Whole);
        HeldReads::settle();
        QCOMPARE(w.Source->bitmap().size(), QSize(300, 200));
        QCOMPARE(w.Dest->bitmap(), newer);
        QVERIFY(visibleMessages(w).isEmpty());
    } else if (order == "newer open fails") {
        HeldReads held(true, false);
        w.Actions().openFiles({large});
        QTRY_VERIFY(quickLookShows());
        w.Actions().openFiles({file("missing.png")});
        QVERIFY(waitForPreview(w));
        QCOMPARE(w.Dest->bitmap(), shown); // back to the picture that is open
        held.release(Read::Whole);
        HeldReads::settle();
        QVERIFY(waitForPreview(w));
        QCOMPARE(w.Source->bitmap(), input);
        QCOMPARE(w.Dest->bitmap(), shown);
        QCOMPARE(visibleMessages(w).size(), 1);
    } else {
        HeldReads held(true, false);
        w.Actions().openFiles({large, small});
        QCOMPARE(w.Target->bitmap().size(), QSize(300, 200));
        held.release(Read::Whole);
        QTRY_COMPARE(w.Source->bitmap().size(), QSize(4000, 2000));
        QCOMPARE(w.Target->bitmap().size(), QSize(300, 200));
        QVERIFY(visibleMessages(w).isEmpty());
    }
}

void PicturesTest::ctrlOOpensAFileDialog() {
    TfrmMain& w = *window_;
    QVERIFY(halves({320, 240}).save(file("chosen.png")));
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(acceptFileDialog(w, file("chosen.png")));
    QTRY_COMPARE(w.Source->bitmap().size(), QSize(320, 240));

    // The second picture comes from the context menu.
    QVERIFY(halves({90, 70}).save(file("second.png")));
    actionNamed(w, QString::fromUtf8("Open Second Picture\u2026"))->trigger();
    QVERIFY(acceptFileDialog(w, file("second.png")));
    QTRY_COMPARE(w.Target->bitmap().size(), QSize(90, 70));
    QCOMPARE(w.Source->bitmap().size(), QSize(320, 240));
}

void PicturesTest::droppingOpensTheInputAndWithShiftTheSecondPicture() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Transition", "Dissolve"));
    QVERIFY(halves({400, 300}).save(file("input.png")));
    QVERIFY(halves({120, 90}).save(file("target.png")));

    std::unique_ptr<QMimeData> input(FilesData({file("input.png")}));
    QVERIFY(DropOn(w, input.get()));
    QCOMPARE(w.Source->bitmap().size(), QSize(400, 300));
    std::unique_ptr<QMimeData> target(FilesData({file("target.png")}));
    QVERIFY(DropOn(w, target.get(), Qt::ShiftModifier));
    QCOMPARE(w.Target->bitmap().size(), QSize(120, 90));
    QCOMPARE(w.Source->bitmap().size(), QSize(400, 300));
    QVERIFY(visibleMessages(w).isEmpty());
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), defaultOutput(w, "Dissolve"));

    // Picture data, as a web browser drags it.
    auto data = std::make_unique<QMimeData>();
    data->setImageData(halves({50, 40}));
    data->setUrls({QUrl("https://example.org/picture.png")});
    QVERIFY(DropOn(w, data.get()));
    QCOMPARE(w.Source->bitmap().size(), QSize(50, 40));

    // Plain text is refused when the drag enters.
    auto text = std::make_unique<QMimeData>();
    text->setText("words");
    QVERIFY(!DropOn(w, text.get()));
    QCOMPARE(w.Source->bitmap().size(), QSize(50, 40));
}

void PicturesTest::dropsOfSeveralFilesOrRemoteOnesAreExplained_data() {
    QTest::addColumn<QStringList>("names"); // files in the folder, or URLs
    QTest::addColumn<QSize>("opened");      // empty: nothing opened
    QTest::addColumn<QString>("message");
    QTest::newRow("several pictures: the first") << QStringList{"a.png", "b.png"} << QSize(200, 100)
                                                 << "2 files were given; Prismatica opened the first "
                                                    "picture among them, \u201ca.png\u201d.";
    QTest::newRow("first is no picture: the next")
        << QStringList{"notes.txt", "b.png", "a.png"} << QSize(150, 120)
        << "3 files were given; Prismatica opened the first picture among them, \u201cb.png\u201d.";
    QTest::newRow("remote address") << QStringList{"https://example.org/a.png"} << QSize()
                                    << "it is not a file on this computer";
    QTest::newRow("nothing readable") << QStringList{"notes.txt", "missing.png"} << QSize()
                                      << "Cannot open \u201cnotes.txt\u201d: it is not a picture";
}

void PicturesTest::dropsOfSeveralFilesOrRemoteOnesAreExplained() {
    QFETCH(QStringList, names);
    QFETCH(QSize, opened);
    QFETCH(QString, message);
    TfrmMain& w = *window_;
    QVERIFY(halves({200, 100}).save(file("a.png")));
    QVERIFY(halves({150, 120}).save(file("b.png")));
    QVERIFY(writeFile(file("notes.txt"), "shopping list\n"));
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& name : names)
        urls << (name.startsWith("https:") ? QUrl(name) : QUrl::fromLocalFile(file(name)));
    data->setUrls(urls);
    const QImage before = w.Source->bitmap();

    QVERIFY(DropOn(w, data.get()));

    QCOMPARE(w.Source->bitmap().size(), opened.isValid() ? opened : before.size());
    if (!opened.isValid())
        QCOMPARE(w.Source->bitmap(), before);
    const QList<QMessageBox*> messages = visibleMessages(w);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0]->text().contains(message), qPrintable(messages[0]->text()));
}

void PicturesTest::pastingOpensThePictureOnTheClipboard() {
    TfrmMain& w = *window_;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QImage pasted = halves({210, 150});
    clipboard->setImage(pasted);
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.Source->bitmap().size(), QSize(210, 150));
    QCOMPARE(w.Source->bitmap().pixelColor(150, 70), red);

    // Files copied in a file manager.
    QVERIFY(halves({90, 60}).save(file("copied.png")));
    clipboard->setMimeData(FilesData({file("copied.png")}));
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.Source->bitmap().size(), QSize(90, 60));

    clipboard->setText("just words");
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.Source->bitmap().size(), QSize(90, 60));
    QCOMPARE(visibleMessages(w).size(), 1);
    QCOMPARE(visibleMessages(w)[0]->text(), QStringLiteral("There is no picture on the clipboard to paste."));
}

void PicturesTest::theFilterReRunsOnANewPictureWithItsSettings() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Blur", "Gaussian Blur"));
    FindBinding<TrackBar>(w.panelSettings->row(0), "track")->setValue(3);
    QVERIFY(waitForPreview(w));

    w.OpenInput(halves({320, 200}));
    QVERIFY(waitForPreview(w));

    QCOMPARE(w.Dest->bitmap().size(), QSize(320, 200));
    QCOMPARE(w.currentSettings()->value("Radius")->toDouble(), 3.0);
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "Gaussian Blur", {{"Radius", 3.0}}));
}

void PicturesTest::pointsFollowTheNewPicture() {
    TfrmMain& w = *window_;
    w.OpenInput(halves({1000, 800}));
    QVERIFY(choose(w, "Distortion", "Swirl"));
    PointHandle* centre = OnlyHandle(w);
    QVERIFY(centre);
    QCOMPARE(centre->position(), QPointF(500, 400));
    QCOMPARE(ValueIn(w, "Center"), QPointF(500, 400));
    QCOMPARE(w.currentRec().Values[0].Default.toPointF(), QPointF(500, 400));

    // A point still at its default goes to the middle of the next picture.
    w.OpenInput(halves({300, 100}));
    QCOMPARE(centre->position(), QPointF(150, 50));
    QCOMPARE(ValueIn(w, "Center"), QPointF(150, 50));

    // A moved point stays where it was put, clamped into a smaller picture.
    w.OpenInput(halves({1000, 800}));
    centre->setFocus();
    QTest::keyClick(centre, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(centre, Qt::Key_Down);
    QCOMPARE(ValueIn(w, "Center"), QPointF(510, 401));
    w.OpenInput(halves({400, 300}));
    QCOMPARE(ValueIn(w, "Center"), QPointF(400, 300));
    QCOMPARE(centre->position(), QPointF(400, 300));
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "Swirl", {{"Center", QPointF(400, 300)}}));
}

void PicturesTest::bigPicturesShrinkToFitAndHandlesMapThroughTheScale() {
    TfrmMain& w = *window_;
    QCOMPARE(w.Dest->scale(), 1.0); // the built-in picture stays 1:1
    QCOMPARE(w.Dest->size(), QSize(734, 718));
    w.OpenInput(halves({2400, 1800}));
    const double scale = 734.0 / 2400;
    QCOMPARE(w.Dest->scale(), scale);
    QCOMPARE(qRound(1000 / scale) / 1000.0, 3.27);
    QVERIFY(waitForPreview(w));

    // On screen: the whole width shows, the left half blue and the right half red.
    const QImage shown = w.Dest->grab().toImage();
    QVERIFY(near(shown.pixelColor(150, 300), blue, 2));
    QVERIFY(near(shown.pixelColor(600, 300), red, 2));
    QVERIFY(near(shown.pixelColor(733, 500), red, 2));

    QVERIFY(choose(w, "Distortion", "Swirl"));
    PointHandle* centre = OnlyHandle(w);
    QCOMPARE(centre->position(), QPointF(1200, 900));
    QCOMPARE(centre->geometry().center(), QPoint(367, 275));

    // A drag to a point of the preview lands on the picture pixel under it.
    QTest::mousePress(centre, Qt::LeftButton, {}, centre->mapFrom(w.Dest, QPoint(367, 275)));
    QTest::mouseMove(w.Dest, QPoint(367 + 100, 275 - 50));
    QTest::mouseRelease(w.Dest, Qt::LeftButton, {}, QPoint(467, 225));
    const QPointF expected = QPointF(1200, 900) + QPointF(100, -50) / scale;
    QCOMPARE(centre->position(), expected);
    QCOMPARE(ValueIn(w, "Center"), expected);
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "Swirl", {{"Center", expected}}));
    // The preview renders at the size it is shown, the picture's full size times the view's scale.
    QCOMPARE(w.Dest->bitmap().size(), PreviewSize(QSize(2400, 1800), scale));

    // Ctrl+0 toggles 1:1, where the handle sits on its pixel in widget coordinates.
    QTest::keyClick(&w, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(w.Dest->scale(), 1.0);
    QVERIFY((centre->geometry().center() - expected.toPoint()).manhattanLength() <= 2);
    actionNamed(w, "Shrink to Fit")->trigger();
    QCOMPARE(w.Dest->scale(), scale);
}

// At actual size a large picture is rendered only where it is in view, pixel for pixel that part of the
// whole result; scrolling (wheel, or a drag of the picture) renders the part that comes into view, and the
// handles move with the picture.
void PicturesTest::actualSizeRendersThePartInView() {
    TfrmMain& w = *window_;
    QVERIFY(openEnlargedAtActualSize(w, "Distortion", "Swirl"));
    QVERIFY(waitForPreview(w));
    const QImage whole = fullResult(w);
    const QSize inView = w.Dest->size();
    QCOMPARE(w.Dest->bitmap().size(), inView);
    QCOMPARE(w.Dest->bitmapOrigin(), QPoint(0, 0));
    QCOMPARE(w.Dest->bitmap(), whole.copy(QRect(QPoint(0, 0), inView)));

    PointHandle* centre = OnlyHandle(w);
    const QPointF centreAt = centre->geometry().center();
    const QPoint wheel(-2 * QWheelEvent::DefaultDeltasPerStep, -3 * QWheelEvent::DefaultDeltasPerStep);
    QWheelEvent turn(QPointF(100, 100), w.Dest->mapToGlobal(QPointF(100, 100)), QPoint(), wheel, Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.Dest, &turn);
    const QPoint scrolled = w.Dest->scrollPosition();
    QVERIFY(scrolled.x() > 0 && scrolled.y() > scrolled.x());
    QCOMPARE(QPointF(centre->geometry().center()), centreAt - QPointF(scrolled));
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmapOrigin(), scrolled);
    QCOMPARE(w.Dest->bitmap(), whole.copy(QRect(scrolled, inView)));

    // Dragged far past the bottom-right corner, the picture stops at it.
    QTest::mousePress(w.Dest, Qt::LeftButton, {}, QPoint(600, 600));
    QTest::mouseMove(w.Dest, QPoint(10, 10));
    QTest::mouseMove(w.Dest, QPoint(-5000, -5000));
    QTest::mouseRelease(w.Dest, Qt::LeftButton, {}, QPoint(-5000, -5000));
    const QPoint corner(whole.width() - inView.width(), whole.height() - inView.height());
    QCOMPARE(w.Dest->scrollPosition(), corner);
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), whole.copy(QRect(corner, inView)));

    // An edit renders the same part; fitted again, the whole picture renders shrunk.
    QTest::keyClick(centre, Qt::Key_Left);
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "Swirl", {{"Center", centre->position()}}));
    actionNamed(w, "Shrink to Fit")->trigger();
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->scrollPosition(), QPoint(0, 0));
    QCOMPARE(w.Dest->bitmapOrigin(), QPoint(0, 0));
    QCOMPARE(w.Dest->bitmap().size(), PreviewSize(whole.size(), w.Dest->scale()));
}

// At 1:1, scrolled past the edge of an output smaller than the Input, the view shows the whole output (and so
// nothing where it looks), not the last preview of a part that is no longer there.
void PicturesTest::scrolledPastASmallerOutputShowsItWhole() {
    TfrmMain& w = *window_;
    QVERIFY(openEnlargedAtActualSize(w, "Geometry", "Scale"));
    QTest::mousePress(w.Dest, Qt::LeftButton, {}, QPoint(600, 600));
    QTest::mouseMove(w.Dest, QPoint(10, 10));
    QTest::mouseRelease(w.Dest, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(waitForPreview(w));
    const QPoint scrolled = w.Dest->scrollPosition();
    QCOMPARE(w.Dest->bitmapOrigin(), scrolled);

    FindBinding<TrackBar>(w.panelSettings->row(0), "track")->setValue(0.2); // Scale: the output ends in view
    QVERIFY(waitForPreview(w));
    const QImage whole = fullResult(w);
    QVERIFY(whole.width() < scrolled.x() && whole.height() < scrolled.y());
    QCOMPARE(w.Dest->bitmapOrigin(), QPoint(0, 0));
    QCOMPARE(w.Dest->bitmap(), whole);
}

// Fitted to the Input, a result larger than it (Scale enlarging) reaches past the view, which shows its
// top-left part: the preview renders only that part, at the view's scale, pixel for pixel that part of the
// whole preview.
void PicturesTest::aFittedResultLargerThanTheViewRendersThePartInView() {
    TfrmMain& w = *window_;
    const QImage pebbles = QImage(QStringLiteral(":/pictures/pebbles.png"));
    w.OpenInput(pebbles.scaled(pebbles.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QVERIFY(choose(w, "Geometry", "Scale"));
    FindBinding<TrackBar>(w.panelSettings->row(0), "track")->setValue(4);
    QVERIFY(waitForPreview(w));
    const double scale = w.session().viewScale();
    QVERIFY(scale < 0.5);

    const QImage shrunk = PreviewPicture(w.Source->bitmap(), scale);
    auto reference = CreateFilter(QStringLiteral("Scale"));
    reference->setPixelScale(shrinkScale(w.Source->bitmap().size(), shrunk.size()),
                             w.Source->bitmap().size());
    reference->Bitmaps["Input"] = &shrunk;
    reference->Values["Scale"] = 4.0;
    const QImage* output = reference->Bitmaps["output"];
    QVERIFY(output);
    const QImage whole = output->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSize inView = w.Dest->size();
    QVERIFY(whole.width() > 3 * inView.width() && whole.height() > 3 * inView.height());

    const QImage& part = w.Dest->bitmap();
    QVERIFY(part.width() >= inView.width() && part.height() >= inView.height());
    QVERIFY(part.width() <= inView.width() + 2 && part.height() <= inView.height() + 2);
    QCOMPARE(w.Dest->bitmapOrigin(), QPoint(0, 0));
    QCOMPARE(part, whole.copy(QRect(QPoint(0, 0), part.size())));
    QCOMPARE(w.Dest->grab().toImage().pixelColor(700, 500), whole.pixelColor(700, 500));
}

void PicturesTest::backslashComparesWithTheInput() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Color", "Invert"));
    const QImage output = w.Dest->grab().toImage();
    const QPoint spot(100, 100);
    QCOMPARE(output.pixelColor(spot), w.Dest->bitmap().pixelColor(spot));

    QTest::keyPress(w.listFX, Qt::Key_Backslash); // wherever the focus is
    QCOMPARE(w.Dest->grab().toImage().pixelColor(spot), w.Source->bitmap().pixelColor(spot));
    QCOMPARE(w.Dest->bitmap(), defaultOutput(w, "Invert")); // the result itself is kept
    QTest::keyPress(w.listFX, Qt::Key_Backslash, {}, -1);   // held: repeats change nothing
    QCOMPARE(w.listFX->selectedText(), QStringLiteral("Invert"));
    QTest::keyRelease(w.listFX, Qt::Key_Backslash);
    QCOMPARE(w.Dest->grab().toImage().pixelColor(spot), output.pixelColor(spot));
}

void PicturesTest::savedResultsRoundTrip_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("tolerance");   // 0: exact, alpha included
    QTest::addColumn<bool>("compressed"); // the two flat halves take a small part of the raw pixels' bytes
    QTest::newRow("PNG") << "result.png" << 0 << true;
    QTest::newRow("JPEG") << "result.jpg" << 14 << true;
    QTest::newRow("JPEG, long extension") << "result.JPEG" << 14 << true;
    QTest::newRow("WebP") << "result.webp" << 14 << true;
    QTest::newRow("TIFF") << "result.tif" << 0 << false;
}

void PicturesTest::savedResultsRoundTrip() {
    QFETCH(QString, name);
    QFETCH(int, tolerance);
    QFETCH(bool, compressed);
    TfrmMain& w = *window_;
    QImage picture = halves({300, 200});
    const bool keepsAlpha = tolerance == 0;
    if (keepsAlpha)
        for (int x = 0; x < 300; ++x)
            picture.setPixelColor(x, 10, QColor(10, 200, 90, 128));
    w.OpenInput(picture);
    QVERIFY(choose(w, "Color", "Sepia"));
    const QImage full = fullResult(w);
    const QImage result = full.convertToFormat(QImage::Format_ARGB32);

    QCOMPARE(SavePicture(full, file(name)), QString());
    if (compressed)
        QVERIFY2(QFileInfo(file(name)).size() < full.sizeInBytes() / 4,
                 qPrintable(QString::number(QFileInfo(file(name)).size())));

    const QImage saved = QImage(file(name)).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(saved.size(), result.size());
    if (keepsAlpha) {
        QCOMPARE(saved, result);
        QCOMPARE(saved.pixelColor(5, 10).alpha(), 128);
        return;
    }
    for (const QPoint spot : {QPoint(75, 100), QPoint(225, 100), QPoint(20, 180)})
        QVERIFY2(near(saved.pixelColor(spot), result.pixelColor(spot), tolerance),
                 qPrintable(saved.pixelColor(spot).name() + " " + result.pixelColor(spot).name()));
}

void PicturesTest::failedSavesKeepTheOldFile_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown extension") << "extension"
                                       << "\u201c.xyz\u201d is none of them";
    QTest::newRow("folder is a file") << "not a folder"
                                      << "Cannot save \u201cold.png\u201d";
    QTest::newRow("read-only folder") << "read-only"
                                      << "Cannot save \u201cold.png\u201d";
    QTest::newRow("disk full part-way") << "full"
                                        << "Cannot save \u201cold.png\u201d";
}

void PicturesTest::failedSavesKeepTheOldFile() {
    QFETCH(QString, failure);
    QFETCH(QString, reason);
    const QString folder = file("out");
    QVERIFY(QDir().mkdir(folder));
    const QString old = folder + "/old.png";
    const QByteArray oldBytes = encoded(halves({20, 10}), "png");
    QVERIFY(writeFile(old, oldBytes));
    const QImage big = noise();

    QString problem;
    if (failure == "extension") {
        problem = SavePicture(big, folder + "/old.xyz");
        QVERIFY(!QFile::exists(folder + "/old.xyz"));
    } else if (failure == "not a folder") {
        problem = SavePicture(big, old + "/old.png");
    } else if (failure == "read-only") {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        if (QFileInfo(folder).isWritable() && ::geteuid() == 0) {
            // root writes anywhere; a folder that refuses even root is a mounted one, which a test cannot
            // make
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("running as root, which may write into read-only folders");
        }
        problem = SavePicture(big, old);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else {
#if defined(__SANITIZE_ADDRESS__)
        // Qt's PNG writer does not free its row buffer when libpng gives up part-way, which LeakSanitizer
        // would report against Qt; the release build runs this case.
        QSKIP("Qt's PNG writer leaks a row when a write fails part-way");
#endif
        // The file size limit makes the write fail part-way, as a full disk does.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 64 * 1024;
        std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        problem = SavePicture(big, old);
        setrlimit(RLIMIT_FSIZE, &saved);
    }

    QVERIFY2(problem.contains(reason), qPrintable(problem));
    QFile kept(old);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), oldBytes);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"old.png"}); // no temporary file left behind
}

void PicturesTest::aFailedSaveInTheWindowSaysWhy_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("name"); // of the file saved, in the folder "out"
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown extension") << "extension"
                                       << "old.bmp"
                                       << "\u201c.bmp\u201d is none of them";
    QTest::newRow("missing folder") << "missing folder"
                                    << "missing/new.png"
                                    << "";
    QTest::newRow("folder is a file") << "not a folder"
                                      << "old.png/new.png"
                                      << "";
    QTest::newRow("read-only folder") << "read-only"
                                      << "old.png"
                                      << "";
    QTest::newRow("disk full part-way") << "full"
                                        << "old.jpg"
                                        << "";
}

// Each save goes the window's way, Ctrl+S and the file dialog, and ends in one message naming the file and
// the reason; the older files stay as they were.
void PicturesTest::aFailedSaveInTheWindowSaysWhy() {
    QFETCH(QString, failure);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    TfrmMain& w = *window_;
    const QString folder = file("out");
    QVERIFY(QDir().mkdir(folder));
    const QByteArray oldBytes = encoded(halves({20, 10}), "png");
    for (const char* old : {"old.png", "old.bmp", "old.jpg"})
        QVERIFY(writeFile(folder + "/" + old, oldBytes));
    w.OpenInput(noise());
    QVERIFY(choose(w, "Color", "Invert"));

    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    if (failure == "read-only") {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        if (QFileInfo(folder).isWritable() && ::geteuid() == 0) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("running as root, which may write into read-only folders");
        }
    } else if (failure == "full") {
        // The result once in full, so that the render's shared memory has grown to it before the limit.
        QVERIFY(!fullResult(w).isNull());
        // The file size limit makes the write fail part-way, as a full disk does.
        rlimit small = unlimited;
        small.rlim_cur = 64 * 1024;
        std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
    }

    const bool saved = SaveFromTheWindow(w, folder + "/" + name);
    const bool told = QTest::qWaitFor([&] { return !visibleMessages(w).isEmpty(); }, 30000);
    setrlimit(RLIMIT_FSIZE, &unlimited);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(saved);
    QVERIFY(told);
    QCOMPARE(visibleMessages(w).size(), 1);
    const QString message = visibleMessages(w).first()->text();
    const QString named = QStringLiteral("Cannot save \u201c%1\u201d: ").arg(QFileInfo(name).fileName());
    QVERIFY2(message.startsWith(named) && message.size() > named.size() + 2 && message.contains(reason),
             qPrintable(message));
    for (const char* old : {"old.png", "old.bmp", "old.jpg"}) {
        QFile kept(folder + "/" + old);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), oldBytes);
    }
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"old.bmp", "old.jpg", "old.png"})); // no temporary file left behind
}

void PicturesTest::aSavedPhotoKeepsItsMetadataUnlessStripped_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("keeps");
    QTest::newRow("Save Result") << "Save Result\u2026" << true;
    QTest::newRow("Save Result Without Metadata") << "Save Result Without Metadata\u2026" << false;
}

// The camera's tags, GPS included, go with the photo unless the user leaves them out; the colour profile goes
// in either case, since the pixels need it.
void PicturesTest::aSavedPhotoKeepsItsMetadataUnlessStripped() {
    QFETCH(QString, action);
    QFETCH(bool, keeps);
    TfrmMain& w = *window_;
    QVERIFY(writeTaggedPhoto(file("camera.jpg"), "jpeg", adobeRgbProfile));
    std::unique_ptr<QMimeData> data(FilesData({file("camera.jpg")}));
    QVERIFY(DropOn(w, data.get()));
    QVERIFY(choose(w, "Color", "Invert"));
    actionNamed(w, action)->trigger();
    QVERIFY(acceptFileDialog(w, file("saved.jpg")));
    QTRY_VERIFY(QFile::exists(file("saved.jpg")));
    QVERIFY(visibleMessages(w).isEmpty());

    std::unique_ptr<Exiv2::Image> saved = openImage(file("saved.jpg"));
    for (const auto& [key, value] : cameraTags)
        QCOMPARE(tag(*saved, key), keeps ? QString::fromLatin1(value) : QString());
    QCOMPARE(tag(*saved, "Exif.Image.Orientation"), keeps ? QStringLiteral("1") : QString());
    QCOMPARE(profileOf(*saved), adobeRgbProfile);
}

void PicturesTest::aDeepPictureSavesDeep_data() {
    QTest::addColumn<QImage::Format>("opened");
    QTest::addColumn<QString>("filter"); // in Color; empty for none
    QTest::addColumn<QString>("saved");  // the file's name, whose extension chooses the format
    QTest::addColumn<bool>("deep");
    QTest::newRow("16 bits, Invert, PNG") << QImage::Format_RGBA64 << "Invert"
                                          << "saved.png" << true;
    QTest::newRow("16 bits, Invert, TIFF") << QImage::Format_RGBA64 << "Invert"
                                           << "saved.tif" << true;
    QTest::newRow("16 bits, no filter, PNG") << QImage::Format_RGBA64 << ""
                                             << "saved.png" << true;
    QTest::newRow("8 bits, Invert, PNG") << QImage::Format_ARGB32 << "Invert"
                                         << "saved.png" << false;
    QTest::newRow("8 bits, no filter, TIFF") << QImage::Format_ARGB32 << ""
                                             << "saved.tif" << false;
}

// The preview shows 8 bits a channel; a save writes what the opened file held, filtered or not.
void PicturesTest::aDeepPictureSavesDeep() {
    QFETCH(QImage::Format, opened);
    QFETCH(QString, filter);
    QFETCH(QString, saved);
    QFETCH(bool, deep);
    TfrmMain& w = *window_;
    QVERIFY(deepGradient(opened).save(file("gradient.png")));
    w.Actions().openFiles({file("gradient.png")});
    QCOMPARE(w.Source->bitmap().size(), QSize(4096, 2));
    if (!filter.isEmpty())
        QVERIFY(choose(w, "Color", filter));
    QCOMPARE(depthOf(w.Dest->bitmap()), ChannelDepth::Eight);

    QVERIFY(SaveFromTheWindow(w, file(saved)));
    QTRY_VERIFY(QFile::exists(file(saved)));
    QVERIFY(visibleMessages(w).isEmpty());

    const QImage written(file(saved));
    QCOMPARE(depthOf(written), deep ? ChannelDepth::Sixteen : ChannelDepth::Eight);
    if (deep)
        QVERIFY2(redLevels(written) > 4000, qPrintable(QString::number(redLevels(written))));
    else
        QCOMPARE(redLevels(written), 256);
    // The dark end stays dark, or turns light under Invert.
    const int darkEnd = written.pixelColor(0, 0).red();
    QCOMPARE(darkEnd, filter.isEmpty() ? 0 : 255);
}

void PicturesTest::copyPutsTheResultOnTheClipboard() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Color", "Invert"));
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32),
                 w.Dest->bitmap().convertToFormat(QImage::Format_ARGB32));
}

void PicturesTest::theHintGoesOnceAPictureIsOpened() {
    TfrmMain& w = *window_;
    QCOMPARE(w.Dest->hint(), QStringLiteral("Drop a picture here"));
    // Drawn in the free area below the built-in picture, in a grey between the text and the background.
    const QImage withHint = w.Dest->grab(QRect(0, 447, 734, 271)).toImage();
    const QColor background = w.Dest->palette().color(QPalette::Window);
    int inked = 0;
    for (int y = 0; y < withHint.height(); ++y)
        for (int x = 0; x < withHint.width(); ++x)
            inked += withHint.pixelColor(x, y) != background;
    QVERIFY(inked > 50);

    QVERIFY(halves({300, 200}).save(file("photo.png")));
    std::unique_ptr<QMimeData> data(FilesData({file("photo.png")}));
    QVERIFY(DropOn(w, data.get()));
    QCOMPARE(w.Dest->hint(), QString());
    const QImage without = w.Dest->grab(QRect(0, 447, 734, 271)).toImage();
    for (int y = 0; y < without.height(); ++y)
        for (int x = 0; x < without.width(); ++x)
            QCOMPARE(without.pixelColor(x, y), background);
}

// Drop a photo, pick Swirl, drag its centre, hold backslash to compare, save as PNG and read the file with
// another program.
void PicturesTest::aNewUsersFirstPhoto() {
    TfrmMain& w = *window_;
    QImage photo(2400, 1800, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 2400, y * 255 / 1800, 128 + (x / 100 + y / 100) % 2 * 100));
    QVERIFY(photo.save(file("photo.jpg")));
    std::unique_ptr<QMimeData> data(FilesData({file("photo.jpg")}));
    QVERIFY(DropOn(w, data.get()));
    QVERIFY(choose(w, "Distortion", "Swirl"));

    PointHandle* centre = OnlyHandle(w);
    const QPoint from = centre->geometry().center();
    QTest::mousePress(centre, Qt::LeftButton, {}, centre->mapFrom(w.Dest, from));
    QTest::mouseMove(w.Dest, from + QPoint(60, 40));
    QTest::mouseRelease(w.Dest, Qt::LeftButton, {}, from + QPoint(60, 40));
    QVERIFY(waitForPreview(w));
    const QImage swirled = w.Dest->grab().toImage();

    QTest::keyPress(&w, Qt::Key_Backslash);
    QVERIFY(w.Dest->grab().toImage() != swirled);
    QTest::keyRelease(&w, Qt::Key_Backslash);
    QCOMPARE(w.Dest->grab().toImage(), swirled);

    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(acceptFileDialog(w, file("swirled.png")));
    QTRY_VERIFY(QFile::exists(file("swirled.png")));
    QVERIFY(visibleMessages(w).isEmpty());

    const QString identify = QStandardPaths::findExecutable("identify");
    if (identify.isEmpty())
        QSKIP("ImageMagick's identify is needed to read the saved file");
    QProcess process;
    process.start(identify, {"-format", "%m %w %h", file("swirled.png")});
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.readAllStandardOutput().trimmed(), QByteArray("PNG 2400 1800"));
}

QTEST_MAIN(PicturesTest)
#include "tst_pictures.moc"
