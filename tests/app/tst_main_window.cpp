// The main window driven by real events: start-up, browsing the catalogue and choosing filters.
#include "WindowDriver.h"

#include "PointHandle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

using namespace prismatica;

using namespace WindowDriver;

namespace {

// Filters of the category "Probe" that note every Input they run on, and when.
struct ProbeRun {
    QSize input;
    // Milliseconds on probeClock, the clock the typing test also reads for its keys, so the two
    // times can be compared.
    qint64 at;
};
// Grows for as long as the process runs, since neither init() nor cleanup() touches it. A test
// that counts runs clears it first.
QList<ProbeRun> probeRuns;
// Started once in initTestCase() and not restarted between tests.
QElapsedTimer probeClock;

// Builds a filter around the stock invert pass and swaps its outputSize callback for one that logs
// the call. Asking the pass for its size is thus what counts as a run. The callback returns the
// input's size, so the output is as large as the input.
FilterClass probe(const QString& name) {
    RenderPass pass = shaderPass("color/invert");
    pass.outputSize = [](const ParamValues&, const PassInput& input) {
        probeRuns.append({input.size, probeClock.elapsed()});
        return input.size;
    };
    return {"Probe", name, "Notes its runs", {}, {pass}};
}

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one, or
// each data row where a function has a matching _data slot.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsWithTheInputPictureAndTheCategories();
    void choosingACategoryListsItsFiltersAlphabetically();
    void clickingTheSelectedCategoryAgainChangesNothing();
    void choosingAFilterShowsItsOutput_data();
    void choosingAFilterShowsItsOutput();
    void choosingAFilterAgainMakesAFreshObject();
    void choosingAnotherCategoryKeepsTheCurrentFilter();
    void closingFreesTheFilterOnce();
    void choosingAFilterReplacesOnlyThePointHandles();
    void closingThePreviewsMenuOverAnEmptyFilterListChoosesNothing();
    void theWarmUpRunsOnASmallCopyOfTheInput_data();
    void theWarmUpRunsOnASmallCopyOfTheInput();
    void theWarmUpWaitsWhileTheUserTypes();

private:
    // Made anew by init(). The warm-up tests replace it, because their probes must be registered
    // before the window is built.
    std::unique_ptr<TfrmMain> window_;
};

void MainWindowTest::initTestCase() {
    probeClock.start();
}

void MainWindowTest::init() {
    // A filter object left alive by the test before shows up here, at the start of the next one,
    // after cleanup() has destroyed that test's window.
    QCOMPARE(Filter::liveCount(), 0);
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void MainWindowTest::cleanup() {
    // Runs after a failed test too, so the window does not outlive the test that used it.
    window_.reset();
}

void MainWindowTest::startsWithTheInputPictureAndTheCategories() {
    TfrmMain& w = *window_;
    QCOMPARE(w.windowTitle(), QString("Prismatica"));
    // The client area keeps the window definition's size below the menu bar, which holds File, Edit and View.
    const auto* menuBar = w.findChild<QMenuBar*>();
    QVERIFY(menuBar);
    QCOMPARE(w.size(), QSize(1011, 718 + menuBar->height()));
    QCOMPARE(w.Dest->parentWidget()->geometry(), QRect(0, menuBar->height(), 1011, 718));
    QStringList menus;
    for (const QAction* menu : menuBar->actions())
        menus << menu->text();
    QCOMPARE(menus, (QStringList{"&File", "&Edit", "&View"}));
    QCOMPARE(w.Source->bitmap().size(), QSize(600, 447));
    QCOMPARE(w.Target->bitmap().size(), QSize(260, 193));
    QCOMPARE(w.Dest->bitmap(), w.Source->bitmap());
    // Both pictures are loaded although their widgets stay hidden: they hold the inputs, and Dest
    // is what the user sees.
    QVERIFY(!w.Source->isVisible() && !w.Target->isVisible());

    QCOMPARE(rows(w.listCat), (QStringList{"Blur", "Color", "Color Adjust", "Composite", "Distortion",
                                           "Generator", "Geometry", "Style", "Tiles", "Transition"}));
    QCOMPARE(w.listCat->itemIndex(), -1);
    QCOMPARE(w.listFX->count(), 0);
    QCOMPARE(w.panelSettings->rowCount(), 0);
    QVERIFY(w.panelTransition->isHidden());
    QVERIFY(!w.labelBench->isVisible() && !w.AniIndicator1->isVisible());
    QCOMPARE(w.currentSettings(), nullptr);

    // The column of controls and the preview share the width without a gap.
    QCOMPARE(w.Layout1->geometry(), QRect(-1, -1, 278, 720));
    // The column starts at x = -1 and is 278 wide, so it ends where the preview starts, at 277;
    // 277 + 734 gives the full width of 1011.
    QCOMPARE(w.Dest->geometry(), QRect(277, 0, 734, 718));
    QCOMPARE(w.Panel4->mapTo(w.Layout1, QPoint(0, 0)), QPoint(0, 240));
}

void MainWindowTest::choosingACategoryListsItsFiltersAlphabetically() {
    TfrmMain& w = *window_;
    QVERIFY(clickRow(w.listCat, "Geometry"));
    QCOMPARE(w.listCat->selectedText(), QString("Geometry"));
    QStringList expected;
    FillFilterList("Geometry", expected);
    // Sorted with the list box's own comparison, so that the expected order follows the same rule
    // for upper and lower case as the list.
    std::sort(expected.begin(), expected.end(), ListBox::nameLess);
    QCOMPARE(rows(w.listFX), expected);
    QCOMPARE(w.listFX->itemIndex(), -1);
    QCOMPARE(w.Dest->bitmap(), w.Source->bitmap()); // nothing chosen yet
}

void MainWindowTest::clickingTheSelectedCategoryAgainChangesNothing() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Color", "Invert"));
    // The spies are made after choose(), whose own clicks would otherwise be counted.
    QSignalSpy categoryChanges(w.listCat, &ListBox::changed);
    QSignalSpy filterChanges(w.listFX, &ListBox::changed);
    QVERIFY(clickRow(w.listCat, "Color"));
    QCOMPARE(categoryChanges.count(), 0);
    QCOMPARE(filterChanges.count(), 0);
    QCOMPARE(w.listFX->selectedText(), QString("Invert"));
}

void MainWindowTest::choosingAFilterShowsItsOutput_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QSize>("size");
    QTest::newRow("no parameters") << "Color"
                                   << "Invert" << QSize(600, 447);
    QTest::newRow("two passes") << "Blur"
                                << "Gaussian Blur" << QSize(600, 447);
    QTest::newRow("transition with Target") << "Transition"
                                            << "Fade" << QSize(600, 447);
    QTest::newRow("another size") << "Geometry"
                                  << "Rotate 90" << QSize(447, 600);
}

void MainWindowTest::choosingAFilterShowsItsOutput() {
    QFETCH(QString, category);
    QFETCH(QString, filter);
    QFETCH(QSize, size);
    TfrmMain& w = *window_;
    QVERIFY(choose(w, category, filter));
    QVERIFY(w.currentSettings());
    QCOMPARE(w.currentRec().Name, filter);
    QCOMPARE(w.Dest->bitmap().size(), size);
    QCOMPARE(w.Dest->bitmap(), defaultOutput(w, filter));
    // Without this, a filter that did nothing would pass if the reference output were also just
    // the input.
    QVERIFY(w.Dest->bitmap() != w.Source->bitmap());

    // What the screen shows is the output, drawn unscaled from the preview's top-left corner.
    const QImage shown = w.Dest->grab().toImage();
    QCOMPARE(shown.pixelColor(5, 7), w.Dest->bitmap().pixelColor(5, 7));
    // The last column of the output: x = 599 for the 600 wide results and x = 446 for the rotated
    // one. A scaled or shifted drawing would show another pixel there.
    QCOMPARE(shown.pixelColor(size.width() - 1, 100), w.Dest->bitmap().pixelColor(size.width() - 1, 100));
}

void MainWindowTest::choosingAFilterAgainMakesAFreshObject() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Transition", "Circle"));
    // An edit, as an editor would make it.
    w.session().setValue(w.currentSettings()->indexOf("Progress"), 80.0);
    // The detour through Fade is needed because clicking the row that is already selected reports
    // no change, and so would not choose Circle again.
    QVERIFY(clickRow(w.listFX, "Fade"));
    QVERIFY(clickRow(w.listFX, "Circle"));
    QVERIFY(windowHoldsFilters(0));
    // Progress was set to 80 above, so a reused object or kept settings would fail here.
    for (const FilterValueRec& v : w.currentRec().Values)
        QCOMPARE(*w.currentSettings()->value(v.Name), v.Default);
    QCOMPARE(w.Dest->bitmap(), defaultOutput(w, "Circle"));
}

void MainWindowTest::choosingAnotherCategoryKeepsTheCurrentFilter() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Distortion", "Swirl"));
    // A copy, not a reference, so that the later comparison does not compare the settings with
    // themselves.
    const Settings swirl = *w.currentSettings();
    const QImage shown = w.Dest->bitmap();
    QSignalSpy filterChanges(w.listFX, &ListBox::changed);

    QVERIFY(clickRow(w.listCat, "Blur"));
    QCOMPARE(filterChanges.count(), 1); // the cleared selection
    QCOMPARE(w.listFX->itemIndex(), -1);
    QVERIFY(*w.currentSettings() == swirl);
    QCOMPARE(w.currentRec().Name, QString("Swirl"));
    QCOMPARE(w.Dest->bitmap(), shown);
    QVERIFY(windowHoldsFilters(0));
}

void MainWindowTest::closingFreesTheFilterOnce() {
    QVERIFY(choose(*window_, "Tiles", "Kaleidoscope"));
    QVERIFY(windowHoldsFilters(0));
    window_->close();
    // Closing and destroying are separate steps, and the filter must be gone after both without
    // being freed twice. The pointer is null from here on, so cleanup() has nothing left to do.
    window_.reset();
    QCOMPARE(Filter::liveCount(), 0);

    // With nothing ever chosen there is nothing to free.
    TfrmMain untouched;
    untouched.show();
    untouched.close();
    QCOMPARE(Filter::liveCount(), 0);
}

// The preview holds more than the handles: its context menu, made on the stack, is its child while it is
// open.
void MainWindowTest::choosingAFilterReplacesOnlyThePointHandles() {
    TfrmMain& w = *window_;
    // Stands in for an open context menu. The QPointer turns null if choosing a filter deletes the
    // menu along with the handles.
    const QPointer<QMenu> menu = new QMenu(w.Dest);
    QVERIFY(choose(w, "Distortion", "Swirl"));
    const QPointer<PointHandle> swirlsHandle = w.Dest->findChild<PointHandle*>();
    QVERIFY(swirlsHandle);
    QVERIFY(clickRow(w.listFX, "Bulge"));
    QVERIFY(menu);
    // Swirl's handle must already be deleted when the click returns, not merely hidden or waiting
    // for deletion.
    QVERIFY(!swirlsHandle);
    QCOMPARE(w.Dest->findChildren<PointHandle*>(Qt::FindDirectChildrenOnly).size(), 1);
    delete menu;
}

// The sequence that once freed the open menu under Qt's feet: the filter list has the focus and no current
// row, the preview's menu opens and is closed with Escape, and the focus goes back to the list.
void MainWindowTest::closingThePreviewsMenuOverAnEmptyFilterListChoosesNothing() {
    TfrmMain& w = *window_;
    QApplication::setActiveWindow(&w);
    QVERIFY(clickRow(w.listCat, "Blur"));
    // Three pixels above the bottom of the list, below its last row; the next check fails if the
    // rows ever reach that far.
    const QPoint empty(10, w.listFX->viewport()->height() - 3);
    QVERIFY(!w.listFX->indexAt(empty).isValid());
    QTest::mouseClick(w.listFX->viewport(), Qt::LeftButton, {}, empty);
    QVERIFY(w.listFX->hasFocus());
    QSignalSpy filterChanges(w.listFX, &ListBox::changed);

    QObject* menuParent = nullptr;
    // Set up before the menu opens, because sendEvent() below blocks until the menu closes. The
    // timer fires inside the menu's own event loop and closes it from there. If no popup is found,
    // menuParent stays null and the comparison below fails.
    QTimer::singleShot(50, &w, [&] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            menuParent = menu->parent();
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    });
    const QPoint at(100, 100);
    QContextMenuEvent open(QContextMenuEvent::Mouse, at, w.Dest->mapToGlobal(at));
    QCoreApplication::sendEvent(w.Dest, &open); // returns when the menu has closed

    QCOMPARE(menuParent, w.Dest);
    QVERIFY(QTest::qWaitFor([&] { return w.listFX->hasFocus(); }));
    QCOMPARE(filterChanges.count(), 0);
    QCOMPARE(w.listFX->itemIndex(), -1);
    QCOMPARE(w.currentSettings(), nullptr);
}

void MainWindowTest::theWarmUpRunsOnASmallCopyOfTheInput_data() {
    QTest::addColumn<QSize>("input");
    QTest::addColumn<QSize>("warmedOn");
    // The longer side comes down to 640 and the other keeps the proportion: 640 / 4000 = 0.16, and
    // 3000 * 0.16 = 480.
    QTest::newRow("a photo: shrunk") << QSize(4000, 3000) << QSize(640, 480);
    QTest::newRow("a tall photo: shrunk") << QSize(1000, 4000) << QSize(160, 640);
    // Its longer side, 600, is already under 640, and the picture is not enlarged.
    QTest::newRow("a small picture: as it is") << QSize(600, 447) << QSize(600, 447);
}

// Compiling the programs is what the warm-up is for: a large photo would hold the window for seconds a
// filter.
void MainWindowTest::theWarmUpRunsOnASmallCopyOfTheInput() {
    QFETCH(QSize, input);
    QFETCH(QSize, warmedOn);
    registerFilter(probe("Probe A"));
    registerFilter(probe("Probe B"));
    // A failed check returns from the test early, and the guard still unregisters the probes. Left
    // registered, they would add a "Probe" category to the windows of later tests.
    const auto unregister = qScopeGuard([] {
        unregisterFilter("Probe A");
        unregisterFilter("Probe B");
    });
    window_ = std::make_unique<TfrmMain>(); // lists the probes' category
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QImage photo(input, QImage::Format_ARGB32_Premultiplied);
    photo.fill(Qt::darkGreen);
    window_->OpenInput(photo);
    // Forgets runs from earlier tests and from opening the photo, so that the count below covers
    // what follows the click.
    probeRuns.clear();

    QVERIFY(clickRow(window_->listCat, "Probe"));
    QVERIFY(waitForWarmUp(*window_));

    // One run for each of the two probes.
    QCOMPARE(probeRuns.size(), 2);
    for (const ProbeRun& run : probeRuns)
        QCOMPARE(run.input, warmedOn);
}

// Keys arrive every few milliseconds for a while after the category is chosen: the warm-up starts only once
// they have stopped.
void MainWindowTest::theWarmUpWaitsWhileTheUserTypes() {
    registerFilter(probe("Probe A"));
    registerFilter(probe("Probe B"));
    const auto unregister = qScopeGuard([] {
        unregisterFilter("Probe A");
        unregisterFilter("Probe B");
    });
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    probeRuns.clear();
    qint64 lastKey = 0;
    // 40 keys at 15 ms apart keep the typing going for about 600 ms.
    int keysLeft = 40;
    QTimer typing;
    typing.setInterval(15);
    // The lambda holds references to local variables; typing is declared after them and so is
    // destroyed, and disconnected, before they are.
    connect(&typing, &QTimer::timeout, this, [&] {
        QTest::keyClick(window_->listCat, Qt::Key_Control); // changes nothing in the list
        lastKey = probeClock.elapsed();
        if (--keysLeft == 0)
            typing.stop();
    });

    QVERIFY(clickRow(window_->listCat, "Probe"));
    // Started after the click, so the keys fall into the time when the warm-up is already due.
    // They are sent while waitForWarmUp() lets events through.
    typing.start();
    QVERIFY(waitForWarmUp(*window_));

    // If the warm-up had ended before the typing did, lastKey would not be the time of the final
    // key.
    QCOMPARE(keysLeft, 0);
    QCOMPARE(probeRuns.size(), 2);
    for (const ProbeRun& run : probeRuns)
        QVERIFY2(
            run.at > lastKey,
            qPrintable(
                QStringLiteral("a warm-up step at %1 ms, the last key at %2 ms").arg(run.at).arg(lastKey)));
}

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
