// Without an OpenGL context no filter object can be made; the window stays usable and unchanged.
#include "GpuContext.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QRegularExpression>

using namespace WindowDriver;

class WithoutGpuTest : public QObject {
    Q_OBJECT

private slots:
    void noFilterObjectAndOneExplanation();
    void choosingAFilterMakesNothing();
};

void WithoutGpuTest::noFilterObjectAndOneExplanation() {
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^prismatica: no GPU filters: "));
    QCOMPARE(CreateFilter("Invert").get(), nullptr);
    QTest::failOnWarning(QRegularExpression("no GPU filters"));
    QCOMPARE(CreateFilter("Gaussian Blur").get(), nullptr);
    QCOMPARE(GpuContext::instance(), nullptr);
    QVERIFY(FindFilterClass("Invert")); // the catalogue itself needs no GPU
}

void WithoutGpuTest::choosingAFilterMakesNothing() {
    TfrmMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(choose(w, "Transition", "Fade"));
    QCOMPARE(w.currentFilter(), nullptr);
    QCOMPARE(w.panelSettings->rowCount(), 0);
    QVERIFY(w.Dest->children().isEmpty());
    QCOMPARE(w.Dest->bitmap(), w.Source->bitmap());
    QVERIFY(w.panelTransition->isHidden());
}

int main(int argc, char* argv[]) {
    // The off-screen platform without GLX has no OpenGL at all.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    QApplication application(argc, argv);
    WithoutGpuTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_without_gpu.moc"
