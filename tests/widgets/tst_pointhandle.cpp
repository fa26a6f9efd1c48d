// Mouse events go through the window as the windowing system delivers them, so a press grabs the widget
// under the pointer and later moves reach it wherever the pointer goes.
#define QTEST_QPA_MOUSE_HANDLING

#include <QSignalSpy>
#include <QTest>

#include "ImageView.h"
#include "PointHandle.h"

// The handle under test sits in a parent that is itself offset inside a larger window. Drag
// targets are given in the parent's coordinates, while the events travel through the window to
// whichever widget holds the mouse grab.
class TestPointHandle : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void codeMovesAreSilentAndUnclamped();
    void gripSizeIsTheRadius();
    void dragTracksEveryMove();
    void dragStaysInsideParent_data();
    void dragStaysInsideParent();
    void onlyLeftButtonOnTheCircleGrabs_data();
    void onlyLeftButtonOnTheCircleGrabs();
    void arrowKeysNudgeByPicturePixels_data();
    void arrowKeysNudgeByPicturePixels();
    void onAFittedViewPositionsArePicturePixels();

private:
    void press(QPointF centreOffset, Qt::MouseButton button = Qt::LeftButton);
    QWidget* window = nullptr;
    QWidget* parent = nullptr; // inside the window, so that drags can leave it without leaving the window
    PointHandle* handle = nullptr;
};

void TestPointHandle::init() {
    window = new QWidget;
    // Large enough for each drag target to stay inside the window: (30, 900) in the parent is
    // (130, 1000) here, and (500, 80) is (600, 180).
    window->resize(800, 1100);
    parent = new QWidget(window);
    parent->setGeometry(100, 100, 200, 150);
    handle = new PointHandle(parent);
    handle->setGripSize(7);
    handle->setPosition({50, 50});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestPointHandle::cleanup() {
    // The parent, the handle and any view a test added are children of the window and go with it.
    delete window;
}

// The offset is measured from the marked point, not from the widget's corner, so callers need not
// know how large the handle makes itself.
void TestPointHandle::press(QPointF centreOffset, Qt::MouseButton button) {
    const QPointF local = handle->mapFromParent(handle->position()) + centreOffset;
    QTest::mousePress(handle, button, {}, local.toPoint());
}

void TestPointHandle::codeMovesAreSilentAndUnclamped() {
    QSignalSpy tracked(handle, &PointHandle::tracked);
    // Both coordinates lie outside the 200 x 150 parent, and the half pixel must survive although
    // a widget can only sit on whole pixels.
    handle->setPosition({400.5, -20});
    QCOMPARE(handle->position(), QPointF(400.5, -20));
    QCOMPARE(tracked.count(), 0);
    QVERIFY(handle->geometry().contains(QPoint(400, -20)));
}

void TestPointHandle::gripSizeIsTheRadius() {
    handle->setGripSize(12);
    QVERIFY(handle->width() >= 24 && handle->height() >= 24);
    // The handle has to grow evenly around its point; resizing from the top left corner would
    // shift the centre.
    QCOMPARE(handle->geometry().center(), QPoint(50, 50));
    QCOMPARE(handle->position(), QPointF(50, 50));
}

void TestPointHandle::dragTracksEveryMove() {
    QSignalSpy tracked(handle, &PointHandle::tracked);
    QList<QPointF> seen;
    // Reads the position inside the signal, which proves that it is already updated when listeners
    // run. A count alone would not show that.
    connect(handle, &PointHandle::tracked, this, [&] { seen << handle->position(); });

    press({});
    const QList<QPoint> path{{55, 52}, {70, 60}, {90, 75}, {120, 100}};
    for (const QPoint& p : path)
        QTest::mouseMove(parent, p);
    QTest::mouseRelease(parent, Qt::LeftButton, {}, path.last());

    QCOMPARE(tracked.count(), path.size());
    for (int i = 0; i < path.size(); ++i)
        QCOMPARE(seen[i], QPointF(path[i]));
    QVERIFY(!handle->isDragged());

    // With the button up the grab is over, so a further move must neither drag nor signal.
    QTest::mouseMove(parent, {10, 10});
    QCOMPARE(tracked.count(), path.size());
}

void TestPointHandle::dragStaysInsideParent_data() {
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QPointF>("position");
    QTest::newRow("left and above") << QPoint(-60, -30) << QPointF(0, 0);
    // The limit is the last pixel, not the size: 199 for a width of 200, and 149 for a height of
    // 150 in the next row. The other coordinate still follows the pointer.
    QTest::newRow("right") << QPoint(500, 80) << QPointF(199, 80);
    QTest::newRow("below") << QPoint(30, 900) << QPointF(30, 149);
}

void TestPointHandle::dragStaysInsideParent() {
    QFETCH(QPoint, to);
    QSignalSpy tracked(handle, &PointHandle::tracked);
    press({});
    QTest::mouseMove(parent, to);
    QTEST(handle->position(), "position");
    QCOMPARE(tracked.count(), 1);
    QTest::mouseRelease(parent, Qt::LeftButton, {}, to);
}

void TestPointHandle::onlyLeftButtonOnTheCircleGrabs_data() {
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("grabs");
    // The offset is 5 pixels from the centre, inside the radius of 7. With the pointer then at
    // (100, 100), the position becomes (96, 103).
    QTest::newRow("left off centre") << QPointF(4, -3) << int(Qt::LeftButton) << true;
    // About 12 pixels from the centre, so outside the circle even where the widget's rectangle
    // reaches that far.
    QTest::newRow("left on the corner") << QPointF(8.5, 8.5) << int(Qt::LeftButton) << false;
    QTest::newRow("right on centre") << QPointF() << int(Qt::RightButton) << false;
}

void TestPointHandle::onlyLeftButtonOnTheCircleGrabs() {
    QFETCH(QPointF, offset);
    QFETCH(int, button);
    QFETCH(bool, grabs);
    QSignalSpy tracked(handle, &PointHandle::tracked);

    press(offset, Qt::MouseButton(button));
    QTest::mouseMove(parent, QPoint(100, 100));

    // Checked before the release, which would end the drag and hide the difference between the
    // rows.
    QCOMPARE(handle->isDragged(), grabs);
    QCOMPARE(tracked.count(), grabs ? 1 : 0);
    // The grip keeps the point where it was grabbed under the pointer.
    QCOMPARE(handle->position(), grabs ? QPointF(100, 100) - offset : QPointF(50, 50));
    QTest::mouseRelease(parent, Qt::MouseButton(button), {}, QPoint(100, 100));
}

void TestPointHandle::arrowKeysNudgeByPicturePixels_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPointF>("position");
    QTest::newRow("right") << int(Qt::Key_Right) << int(Qt::NoModifier) << QPointF(51, 50);
    QTest::newRow("up, long") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << QPointF(50, 40);
    // Steps of ten from 50 reach 0 on the fifth press, and the sixth is held there by the parent's
    // edge.
    QTest::newRow("left, long, twice, kept in the parent")
        << int(Qt::Key_Left) << int(Qt::ShiftModifier) << QPointF(0, 50);
    QTest::newRow("another key moves nothing") << int(Qt::Key_A) << int(Qt::NoModifier) << QPointF(50, 50);
}

void TestPointHandle::arrowKeysNudgeByPicturePixels() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QSignalSpy tracked(handle, &PointHandle::tracked);
    // The word "twice" in a row's name selects six presses, so the name is part of the test:
    // without that word the row would press once and end at 40.
    const int presses = QString(QTest::currentDataTag()).contains("twice") ? 6 : 1;
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(handle, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTEST(handle->position(), "position");
    // Arrow presses are counted even when the edge stops the movement, so the row with six presses
    // expects six signals although the last one changes nothing.
    QCOMPARE(tracked.count(), key == Qt::Key_A ? 0 : presses);
}

// On an ImageView that shrinks an 800 x 600 picture to 200 x 150, the handle marks picture pixels.
void TestPointHandle::onAFittedViewPositionsArePicturePixels() {
    auto* view = new ImageView(window);
    view->setGeometry(400, 100, 200, 150);
    view->setBitmap(QImage(800, 600, QImage::Format_ARGB32));
    view->setFitting(true);
    view->show();
    QCOMPARE(view->scale(), 0.25);
    auto* mark = new PointHandle(view);
    mark->setGripSize(7);
    mark->setPosition({400, 300});
    mark->show();
    // (400, 300) at a scale of 0.25 is (100, 75) in the view.
    QCOMPARE(mark->geometry().center(), QPoint(100, 75));

    // One picture pixel is only a quarter of a view pixel here, so the position must be kept finer
    // than the widget can show it.
    QTest::keyClick(mark, Qt::Key_Right);
    QCOMPARE(mark->position(), QPointF(401, 300));

    // The point is now at 100.25 in the view and the press lands on 100. That quarter pixel stays
    // as the grab offset and equals one picture pixel, which is why the move to 150 gives 601 and
    // not 600.
    QTest::mousePress(mark, Qt::LeftButton, {}, mark->mapFrom(view, QPoint(100, 75)));
    QTest::mouseMove(view, QPoint(150, 100));
    QCOMPARE(mark->position(), QPointF(601, 400));
    QTest::mouseMove(view, QPoint(380, 100)); // beyond the view: kept on its last column
    // The last column of the view is 199, which is picture pixel 796 at this scale.
    QCOMPARE(mark->position(), QPointF(199 / 0.25, 400));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(380, 100));

    // At 1:1 the same picture pixel is that pixel of the view.
    view->setFitting(false);
    // Nothing is called on the handle itself: it has to follow the view's change of scale, even to
    // a place outside the 200 x 150 view.
    QCOMPARE(mark->geometry().center(), QPoint(796, 400));
}

QTEST_MAIN(TestPointHandle)
#include "tst_pointhandle.moc"
