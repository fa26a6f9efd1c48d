// The main window driven by real events: start-up, browsing the catalogue and choosing filters.
#include "WindowDriver.h"

#include <QSignalSpy>

using namespace WindowDriver;

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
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

private:
    std::unique_ptr<TfrmMain> window_;
};

void MainWindowTest::init() {
    QCOMPARE(Filter::liveCount(), 0);
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void MainWindowTest::cleanup() {
    window_.reset();
}

void MainWindowTest::startsWithTheInputPictureAndTheCategories() {
    TfrmMain& w = *window_;
    QCOMPARE(w.windowTitle(), QString("Prismatica"));
    QCOMPARE(w.size(), QSize(1011, 718));
    QCOMPARE(w.Source->bitmap().size(), QSize(600, 447));
    QCOMPARE(w.Target->bitmap().size(), QSize(260, 193));
    QCOMPARE(w.Dest->bitmap(), w.Source->bitmap());
    QVERIFY(!w.Source->isVisible() && !w.Target->isVisible());

    QCOMPARE(rows(w.listCat), (QStringList{"Blur", "Color", "Color Adjust", "Composite", "Distortion",
                                           "Generator", "Geometry", "Style", "Tiles", "Transition"}));
    QCOMPARE(w.listCat->itemIndex(), -1);
    QCOMPARE(w.listFX->count(), 0);
    QCOMPARE(w.panelSettings->rowCount(), 0);
    QVERIFY(w.panelTransition->isHidden());
    QVERIFY(!w.labelBench->isVisible() && !w.AniIndicator1->isVisible());
    QCOMPARE(w.currentFilter(), nullptr);

    // The column of controls and the preview share the width without a gap.
    QCOMPARE(w.Layout1->geometry(), QRect(-1, -1, 278, 720));
    QCOMPARE(w.Dest->geometry(), QRect(277, 0, 734, 718));
    QCOMPARE(w.Panel4->mapTo(w.Layout1, QPoint(0, 0)), QPoint(0, 240));
}

void MainWindowTest::choosingACategoryListsItsFiltersAlphabetically() {
    TfrmMain& w = *window_;
    QVERIFY(clickRow(w.listCat, "Geometry"));
    QCOMPARE(w.listCat->selectedText(), QString("Geometry"));
    QStringList expected;
    FillFilterList("Geometry", expected);
    std::sort(expected.begin(), expected.end(), ListBox::nameLess);
    QCOMPARE(rows(w.listFX), expected);
    QCOMPARE(w.listFX->itemIndex(), -1);
    QCOMPARE(w.Dest->bitmap(), w.Source->bitmap()); // nothing chosen yet
}

void MainWindowTest::clickingTheSelectedCategoryAgainChangesNothing() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Color", "Invert"));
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
    QVERIFY(w.currentFilter());
    QCOMPARE(w.currentRec().Name, filter);
    QCOMPARE(w.Dest->bitmap().size(), size);
    QCOMPARE(w.Dest->bitmap(), defaultOutput(w, filter));
    QVERIFY(w.Dest->bitmap() != w.Source->bitmap());

    // What the screen shows is the output, drawn unscaled from the preview's top-left corner.
    const QImage shown = w.Dest->grab().toImage();
    QCOMPARE(shown.pixelColor(5, 7), w.Dest->bitmap().pixelColor(5, 7));
    QCOMPARE(shown.pixelColor(size.width() - 1, 100), w.Dest->bitmap().pixelColor(size.width() - 1, 100));
}

void MainWindowTest::choosingAFilterAgainMakesAFreshObject() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Transition", "Circle"));
    // An edit, as an editor would make it.
    const_cast<::Filter*>(w.currentFilter())->Values["Progress"] = 80.0;
    QVERIFY(clickRow(w.listFX, "Fade"));
    QVERIFY(clickRow(w.listFX, "Circle"));
    QVERIFY(windowHoldsFilters(1));
    for (const FilterValueRec& v : w.currentRec().Values)
        QCOMPARE(QVariant(const_cast<::Filter*>(w.currentFilter())->Values[v.Name]), v.Default);
    QCOMPARE(w.Dest->bitmap(), defaultOutput(w, "Circle"));
}

void MainWindowTest::choosingAnotherCategoryKeepsTheCurrentFilter() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Distortion", "Swirl"));
    const ::Filter* swirl = w.currentFilter();
    const QImage shown = w.Dest->bitmap();
    QSignalSpy filterChanges(w.listFX, &ListBox::changed);

    QVERIFY(clickRow(w.listCat, "Blur"));
    QCOMPARE(filterChanges.count(), 1); // the cleared selection
    QCOMPARE(w.listFX->itemIndex(), -1);
    QCOMPARE(w.currentFilter(), swirl);
    QCOMPARE(w.currentRec().Name, QString("Swirl"));
    QCOMPARE(w.Dest->bitmap(), shown);
    QVERIFY(windowHoldsFilters(1));
}

void MainWindowTest::closingFreesTheFilterOnce() {
    QVERIFY(choose(*window_, "Tiles", "Kaleidoscope"));
    QVERIFY(windowHoldsFilters(1));
    window_->close();
    window_.reset();
    QCOMPARE(Filter::liveCount(), 0);

    // With nothing ever chosen there is nothing to free.
    TfrmMain untouched;
    untouched.show();
    untouched.close();
    QCOMPARE(Filter::liveCount(), 0);
}

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
