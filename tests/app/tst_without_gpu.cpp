// Without a usable OpenGL context no filter object can be made; the window stays usable, says why once, and
// measures nothing. Runs twice: with no OpenGL at all, and (PRISMATICA_TEST_OLD_OPENGL set) with Mesa made to
// offer only OpenGL 3.0.
#include "GpuContext.h"
#include "PreviewActions.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QColorSpace>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace prismatica;

using namespace WindowDriver;

namespace {
bool oldOpenGL() {
    return qEnvironmentVariableIsSet("PRISMATICA_TEST_OLD_OPENGL");
}

QString expectedReason() {
    return oldOpenGL() ? QStringLiteral("this machine offers OpenGL 3.0, and the filters need OpenGL 3.3")
                       : QStringLiteral("no OpenGL is available on this machine");
}
} // namespace

class WithoutGpuTest : public QObject {
    Q_OBJECT

private slots:
    void noFilterObjectAndOneExplanation();
    void choosingAFilterMakesNothingAndSaysWhy();
    void aTaggedPictureIsShownInTheScreensColours();
};

void WithoutGpuTest::noFilterObjectAndOneExplanation() {
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^prismatica: no GPU filters: "));
    QCOMPARE(CreateFilter("Invert").get(), nullptr);
    QTest::failOnWarning(QRegularExpression("no GPU filters"));
    QCOMPARE(CreateFilter("Gaussian Blur").get(), nullptr);
    QCOMPARE(GpuContext::instance(), nullptr);
    QCOMPARE(GpuContext::unavailableReason(), expectedReason());
    QVERIFY(FindFilterClass("Invert")); // the catalogue itself needs no GPU
}

void WithoutGpuTest::choosingAFilterMakesNothingAndSaysWhy() {
    TfrmMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.panelSettings->notice().isEmpty());
    QVERIFY(choose(w, "Transition", "Fade"));
    QCOMPARE(w.currentSettings(), nullptr);
    QCOMPARE(w.panelSettings->rowCount(), 0);
    QVERIFY(w.Dest->children().isEmpty());
    QCOMPARE(w.Dest->bitmap(), w.Source->bitmap());
    QVERIFY(w.panelTransition->isHidden());
    const QString notice = QStringLiteral("Filters cannot run here: %1.").arg(expectedReason());
    QCOMPARE(w.panelSettings->notice(), notice);

    // The lists still browse, and the notice stays one notice.
    QVERIFY(choose(w, "Blur", "Box Blur"));
    QCOMPARE(w.listFX->selectedText(), QString("Box Blur"));
    QCOMPARE(w.panelSettings->notice(), notice);
    QCOMPARE(w.panelSettings->findChildren<QLabel*>().size(), 1);

    QTest::mouseClick(w.btnBench, Qt::LeftButton);
    QCOMPARE(w.labelBench->text(), QString("No filter to time"));
}

// Converting the bare picture to the screen's colours needs no GPU: the renderer does it all the same. The
// sRGB colour of Display P3's (200, 60, 60) was worked out by hand.
void WithoutGpuTest::aTaggedPictureIsShownInTheScreensColours() {
    TfrmMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTemporaryDir folder;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 60, 60));
    picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    QVERIFY(picture.save(folder.filePath("photo.png")));
    w.Actions().openFiles({folder.filePath("photo.png")});
    QTRY_COMPARE(w.Dest->bitmap().size(), picture.size());
    const QColor shown = w.Dest->bitmap().pixelColor(32, 24);
    QVERIFY2(std::abs(shown.red() - 217) <= 2 && std::abs(shown.green() - 42) <= 2 &&
                 std::abs(shown.blue() - 52) <= 2,
             qPrintable(shown.name()));
}

int main(int argc, char* argv[]) {
    if (oldOpenGL()) {
        qputenv("MESA_GL_VERSION_OVERRIDE", "3.0");
    } else {
        // EGL finds no driver, and the off-screen platform without GLX has no OpenGL either.
        qputenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    }
    QApplication application(argc, argv);
    WithoutGpuTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_without_gpu.moc"
