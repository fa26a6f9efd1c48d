// The window shows a tagged picture's values converted from its profile to the screen's colours (sRGB under
// Xvfb), while filters and saves keep working on the values themselves.

#include "WindowDriver.h"

#include "PreviewActions.h"

#include <QAction>
#include <QColorSpace>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

using namespace WindowDriver;

namespace {

// The most any channel of two colours differs by.
int difference(QColor a, QColor b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

QColor inverted(QColor colour) {
    return QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue());
}

} // namespace

class DisplayColoursTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void thePreviewShowsTheValuesInTheScreensColours_data();
    void thePreviewShowsTheValuesInTheScreensColours();
    void aQuickLookIsShownInTheScreensColoursToo();

private:
    QString file(const QString& name) const { return dir_->filePath(name); }
    QColor shownAt(QPoint spot) const {
        return window_->Dest->grab(QRect(spot, QSize(1, 1))).toImage().pixelColor(0, 0);
    }

    std::unique_ptr<TfrmMain> window_;
    std::unique_ptr<QTemporaryDir> dir_;
};

void DisplayColoursTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QApplication::setActiveWindow(window_.get()); // for the backslash that compares with the Input
}

void DisplayColoursTest::cleanup() {
    window_.reset();
    dir_.reset();
}

// The expected colours are the sRGB values of the pictures' colours, worked out from the profiles' published
// primaries and curves: they do not come from Qt's transforms.
void DisplayColoursTest::thePreviewShowsTheValuesInTheScreensColours_data() {
    QTest::addColumn<QColorSpace>("space"); // the picture file's profile; invalid: none
    QTest::addColumn<QColor>("value");
    QTest::addColumn<QColor>("shown");         // the value in sRGB
    QTest::addColumn<QColor>("invertedShown"); // its inverse in sRGB
    const QColor mutedRed(200, 60, 60), green(60, 160, 90);
    QTest::newRow("Display P3 red, beyond sRGB: clipped")
        << QColorSpace(QColorSpace::DisplayP3) << QColor(255, 0, 0) << QColor(255, 0, 0)
        << QColor(0, 255, 255);
    QTest::newRow("Display P3 muted red")
        << QColorSpace(QColorSpace::DisplayP3) << mutedRed << QColor(217, 42, 52) << QColor(0, 198, 197);
    QTest::newRow("Adobe RGB green") << QColorSpace(QColorSpace::AdobeRgb) << green << QColor(0, 161, 85)
                                     << QColor(222, 95, 169);
    QTest::newRow("untagged: unchanged") << QColorSpace() << mutedRed << mutedRed << inverted(mutedRed);
    QTest::newRow("sRGB: unchanged") << QColorSpace(QColorSpace::SRgb) << mutedRed << mutedRed
                                     << inverted(mutedRed);
}

// The bare picture, a filter's preview of it and the Input held up for comparison (backslash) are all shown
// converted, the first two by the renderer; the filter gets the picture's own values, and a save writes them
// with the picture's profile.
void DisplayColoursTest::thePreviewShowsTheValuesInTheScreensColours() {
    QFETCH(QColorSpace, space);
    QFETCH(QColor, value);
    QFETCH(QColor, shown);
    QFETCH(QColor, invertedShown);
    TfrmMain& w = *window_;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(value);
    picture.setColorSpace(space);
    QVERIFY(picture.save(file("photo.png")));
    w.Actions().openFiles({file("photo.png")});
    QTRY_COMPARE(w.Source->bitmap().size(), picture.size());
    const QPoint spot(32, 24); // the picture is shown at its size from the view's corner
    QTRY_VERIFY2(difference(shownAt(spot), shown) <= 2, qPrintable(shownAt(spot).name()));
    // The renderer converted it: the view only draws it.
    QVERIFY2(difference(w.Dest->bitmap().pixelColor(spot), shown) <= 2,
             qPrintable(w.Dest->bitmap().pixelColor(spot).name()));

    QVERIFY(choose(w, "Color", "Invert"));
    QVERIFY2(difference(shownAt(spot), invertedShown) <= 2, qPrintable(shownAt(spot).name()));
    QVERIFY2(difference(w.Dest->bitmap().pixelColor(spot), invertedShown) <= 2,
             qPrintable(w.Dest->bitmap().pixelColor(spot).name()));
    QTest::keyPress(w.listFX, Qt::Key_Backslash);
    QVERIFY2(difference(shownAt(spot), shown) <= 2, qPrintable(shownAt(spot).name()));
    QTest::keyRelease(w.listFX, Qt::Key_Backslash);

    actionNamed(w, QStringLiteral("Save Result\u2026"))->trigger();
    QVERIFY(acceptFileDialog(w, file("saved.png")));
    QTRY_VERIFY(QFile::exists(file("saved.png")));
    QVERIFY(visibleMessages(w).isEmpty());
    const QImage saved(file("saved.png"));
    QCOMPARE(saved.pixelColor(spot), inverted(value));
    QCOMPARE(saved.colorSpace(), picture.colorSpace());
}

// A photo large enough for a quick look while it is read (8 MP) shows in the screen's colours from the quick
// look on; when the read then fails, the picture that was open comes back in its own colours.
void DisplayColoursTest::aQuickLookIsShownInTheScreensColoursToo() {
    TfrmMain& w = *window_;
    QImage photo(4000, 2000, QImage::Format_RGB32);
    photo.fill(QColor(200, 60, 60));
    photo.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    QVERIFY(photo.save(file("photo.jpg"), "jpeg", 95));
    const QImage input = w.Source->bitmap();
    const QPoint spot(100, 100);
    QCOMPARE(shownAt(spot), input.pixelColor(spot)); // the built-in picture, at its size
    // The whole read is held at its end, on a thread of the pool that the quick look and the conversion use
    // too: the pool gets threads enough for them.
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(std::max(threads, 4));
    QSemaphore wholeRead;
    PreviewActions::backgroundReadEnding = [&](PreviewActions::BackgroundRead read) {
        if (read == PreviewActions::BackgroundRead::Whole)
            wholeRead.acquire();
    };
    const auto endRead = qScopeGuard([&] {
        wholeRead.release();
        pool.waitForDone();
        PreviewActions::backgroundReadEnding = nullptr;
        pool.setMaxThreadCount(threads);
    });

    w.Actions().openFiles({file("photo.jpg")});
    QTRY_VERIFY(w.Dest->bitmap().size() != input.size()); // the quick look
    QCOMPARE(w.Source->bitmap(), input);
    QVERIFY2(difference(shownAt(spot), QColor(217, 42, 52)) <= 3, qPrintable(shownAt(spot).name()));

    QFile::remove(file("photo.jpg"));
    w.Actions().openFiles({file("photo.jpg")}); // fails: the quick look goes
    QVERIFY(waitForPreview(w));
    QCOMPARE(shownAt(spot), input.pixelColor(spot));
}

QTEST_MAIN(DisplayColoursTest)
#include "tst_display_colours.moc"
