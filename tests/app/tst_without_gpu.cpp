// Without a usable OpenGL context no filter object can be made; the window stays usable, says why once, and
// measures nothing. Runs twice: with no OpenGL at all, and (PRISMATICA_TEST_OLD_OPENGL set) with Mesa made to
// offer only OpenGL 3.0.
#include "GpuContext.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QRegularExpression>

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
