/*
 * Checks that the indicator starts and stops by itself as it, or the window holding it, is shown,
 * hidden, enabled or disabled.
 */
#include <QTest>

#include "BusyIndicator.h"

class TestBusyIndicator : public QObject {
    Q_OBJECT
private slots:
    void spinsOnlyWhileVisibleAndEnabled();
};

void TestBusyIndicator::spinsOnlyWhileVisibleAndEnabled() {
    QWidget window;
    auto* indicator = new BusyIndicator(&window);
    QVERIFY(!indicator->isSpinning());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(indicator->isSpinning());
    const int frame = indicator->frame();
    // Waits for the frame to change, since the spinning flag alone would not prove movement.
    QTRY_VERIFY(indicator->frame() != frame);

    // Disabling the window disables its children, so the indicator must react without being
    // addressed itself.
    window.setEnabled(false);
    QVERIFY(!indicator->isSpinning());
    window.setEnabled(true);
    QVERIFY(indicator->isSpinning());

    indicator->hide();
    QVERIFY(!indicator->isSpinning());
    indicator->show();
    QVERIFY(indicator->isSpinning());
    window.hide();
    QVERIFY(!indicator->isSpinning());
}

QTEST_MAIN(TestBusyIndicator)
#include "tst_busyindicator.moc"
