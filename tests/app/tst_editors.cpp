// The parameter editors of the main window: rows, colour boxes and point handles, driven by real events.

// Mouse events go through the window as the windowing system delivers them, so that a pressed point handle
// keeps receiving the moves of its drag.
#define QTEST_QPA_MOUSE_HANDLING

#include "WindowDriver.h"

#include "ColorComboBox.h"
#include "ElidedLabel.h"
#include "FloatAnimation.h"
#include "FloatTrackBar.h"
#include "PointHandle.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>

using namespace prismatica;

using namespace WindowDriver;

namespace {

// Runs of the "Counted" and of the "Kinds" test filters, each its own: choosing one warms the other up.
int renders = 0;
int kindsRenders = 0;

// Called once from initTestCase, before init makes the first window. Except for "Range", which its
// own test registers, the filters of the "Test" category come from here. Their parameters are
// chosen so that a mistake shows: a point between two numbers, a default that single precision
// cannot hold, texts too long for a row.
void RegisterTestFilters() {
    registerFilter(FilterClass{"Test",
                               "Mixed",
                               "A number, a point and a number",
                               {number("A", "The first", 0, 10, 5), point("B", "The point", {0.167, 0.18}),
                                number("C", "The third", -5, 5, 0)},
                               {shaderPass("color/invert")}});
    // N1 to N8 take the parameter positions 0 to 7. Fade delays go by position, so the last row is
    // due to start at 0.7 seconds.
    QList<ParameterDeclaration> eight;
    for (int i = 1; i <= 8; ++i)
        eight << number(QStringLiteral("N%1").arg(i), QStringLiteral("Number %1").arg(i), 0, 1, 0.5);
    registerFilter(FilterClass{"Test", "Eight", "Eight numbers", eight, {shaderPass("color/invert")}});

    // The pass's uniforms callback serves as a run counter: it sets nothing and only adds one to
    // the global each time it is called. Tests zero the counter before choosing the filter and
    // then compare absolute counts.
    RenderPass counted = shaderPass("color/invert");
    counted.uniforms = [](const ParamValues&, QSize, Uniforms&) { ++renders; };
    // The defaults expose an editor that writes back while it is being set up. 0.1 would come back
    // from a single-precision slider as about 0.1000000015, and a colour box that reported its
    // first entry would replace 0xFF102030.
    registerFilter(FilterClass{"Test",
                               "Counted",
                               "Counts its runs",
                               {number("Fraction", "Not exact in single precision", 0, 1, 0.1),
                                color("Tint", "Not the colour box's first colour", 0xFF102030),
                                point("Spot", "A point", {0.084, 0.135})},
                               {counted}});

    const QString longDesc =
        "How much the bars seem to run from the middle of the screen first, sticking to the "
        "sides: 0 is no drip at all and 1 a curved drip, with everything between in steps";
    // "Angle" is the counterexample whose name and description both fit; the other names are too
    // long for their rows. The colour parameter also serves the test of the colour box's width.
    registerFilter(FilterClass{"Test",
                               "Long Texts",
                               "Names and descriptions longer than their rows",
                               {number("edge_brightness_of_the_glow", longDesc, 0, 20, 8),
                                number("Angle", "Short", 0, 1, 0.5),
                                color("shadow_colour_behind_the_page", "Its colour", 0x80B0906A),
                                toggle("ReverseTheRotationOfTheImageThatLeaves", longDesc, false),
                                choice("direction_of_the_movement", "Up or down", {"Up", "Down"}, 0)},
                               {shaderPass("color/invert")}});

    // Takes the shared declaration of "Kinds" and swaps only the first pass's uniforms callback
    // for a counter. The parameters stay as kindsFilter() declares them, so the tests can call it
    // again to learn the expected texts, choices and defaults.
    FilterClass kinds = kindsFilter();
    kinds.Passes[0].uniforms = [](const ParamValues&, QSize, Uniforms&) { ++kindsRenders; };
    registerFilter(kinds);
}

// Rows in panel order. A point parameter has a handle instead of a row, so a place in this list is
// not always a parameter index: "Mixed" gives rows 0 and 1 for parameters 0 and 2. The pointers
// are good only until another filter is chosen, which destroys the rows.
QList<QWidget*> Rows(const TfrmMain& w) {
    QList<QWidget*> rows;
    for (int i = 0; i < w.panelSettings->rowCount(); ++i)
        rows << w.panelSettings->row(i);
    return rows;
}

// The label's full text, even where the row shows it shortened; what is really drawn comes from
// ElidedLabel::shownText(). The row must have a "text" label, as the result is used unchecked.
QString RowText(const QWidget* row) {
    return FindBinding<QLabel>(row, "text")->text();
}

// Matches either the bare name, as colour, choice and on/off rows show it, or the name followed by
// " (" and a range. The opening bracket keeps one name from matching a longer one that starts with
// it. Gives null if no row fits.
QWidget* RowOf(const TfrmMain& w, const QString& parameter) {
    for (QWidget* row : Rows(w))
        if (RowText(row) == parameter || RowText(row).startsWith(parameter + " ("))
            return row;
    return nullptr;
}

// Handles are direct children of the preview, so their positions are in its coordinates. Callers
// use value(0), which gives null instead of asserting when the filter has no point.
QList<PointHandle*> Handles(const TfrmMain& w) {
    return w.Dest->findChildren<PointHandle*>(Qt::FindDirectChildrenOnly);
}

// Gives null unless the row has exactly one fade, so a check for non-null also catches a second
// animation left on the same row.
FloatAnimation* FadeOf(const QWidget* row) {
    const auto fades = row->findChildren<FloatAnimation*>(Qt::FindDirectChildrenOnly);
    return fades.size() == 1 ? fades.first() : nullptr;
}

// Reads the value the filter holds, not what the editor shows; comparing the two is how the tests
// see whether an edit was passed on. A filter must be chosen first. An unknown name gives an
// invalid QVariant.
QVariant ValueIn(const TfrmMain& w, const QString& name) {
    return w.currentSettings()->value(name).value_or(QVariant());
}

} // namespace

// Qt Test runs init before and cleanup after each test function, and again for each row of its
// _data function. A test therefore starts with a new window, no edits and no focus left from the
// one before; only the registered filters and the two run counters outlive it.
class EditorsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterTestFilters(); }
    void init();
    void cleanup();
    void rowTextShowsTheRange_data();
    void rowTextShowsTheRange();
    void rowsFadeInByParameterPosition();
    void eightNumbersFadeInOverSevenTenths();
    void editsAreWrittenAtOnceAndRedrawnInTheNextTurn();
    void draggingAHandleRedrawsOnEveryMove();
    void choosingAnotherFilterDestroysTheEditors();
    void settingUpTheEditorsWritesNothingBack();
    void editsOfOneTurnAreDrawnOnceWithTheLatestValue();
    void doubleClickingARowResetsItsParameter();
    void resetAllRestoresEveryDefault();
    void arrowKeysNudgeTheFocusedHandle_data();
    void arrowKeysNudgeTheFocusedHandle();
    void wholeNumbersChoicesAndFlagsHaveRowsOfTheirOwn_data();
    void wholeNumbersChoicesAndFlagsHaveRowsOfTheirOwn();
    void wholeNumberRowsShowNoDecimals();
    void resetAllRestoresWholeNumbersChoicesAndFlags();
    void rowTextsThatDoNotFitEndInAnEllipsisWithATooltip_data();
    void rowTextsThatDoNotFitEndInAnEllipsisWithATooltip();
    void theColourRowShowsTheWholeCode();

private:
    // Held by the fixture and not by the tests, because a failed check returns from the test
    // function at once; cleanup still destroys the window then.
    std::unique_ptr<TfrmMain> window_;
};

// Waiting until the window is exposed matters because mouse events are sent through it as the
// windowing system would, and need a window that is really shown.
void EditorsTest::init() {
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// Runs after a failed test too. The default locale belongs to the whole process, so without
// putting it back the German row would turn the "0.00-10.00" expected by later tests into
// "0,00-10,00".
void EditorsTest::cleanup() {
    window_.reset();
    QLocale::setDefault(QLocale::c());
}

void EditorsTest::rowTextShowsTheRange_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("text");
    // Limits are rounded to two decimals, so 2.999 reads 3.00. A very large limit turns to an
    // exponent with nine significant digits: 123456789012 becomes 1.23456789e+11.
    QTest::newRow("fractions") << "C" << 0.25 << 2.999 << "Value (0.25-3.00)";
    QTest::newRow("negative minimum") << "C" << -100.0 << 100.0 << "Value (-100.00-100.00)";
    QTest::newRow("large values") << "C" << 0.0 << 123456789012.0 << "Value (0.00-1.23456789e+11)";
    QTest::newRow("comma locale") << "de_DE" << -1.5 << 2.25 << "Value (-1,50-2,25)";
}

void EditorsTest::rowTextShowsTheRange() {
    QFETCH(QString, locale);
    QFETCH(double, min);
    QFETCH(double, max);
    // The locale has to be set before the filter is chosen, since the row's text is made when its
    // editors are set up.
    QLocale::setDefault(QLocale(locale));
    registerFilter(FilterClass{
        "Test", "Range", "One number", {number("Value", "", min, max, min)}, {shaderPass("color/invert")}});

    QVERIFY(choose(*window_, "Test", "Range"));

    QCOMPARE(window_->panelSettings->rowCount(), 1);
    QTEST(RowText(window_->panelSettings->row(0)), "text");
    auto* track = FindBinding<TrackBar>(window_->panelSettings->row(0), "track");
    // The slider keeps its limits in single precision, so the expected value takes the same round
    // trip. 2.999 comes back slightly off, by more than the tolerance QCOMPARE allows doubles;
    // 0.25 comes back exactly.
    QCOMPARE(track->min(), double(float(min)));
    QCOMPARE(track->max(), double(float(max)));
}

void EditorsTest::rowsFadeInByParameterPosition() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Test", "Mixed"));

    // Three parameters give two rows, because the point B is edited by a handle on the preview.
    const QList<QWidget*> rows = Rows(w);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(RowText(rows[0]), QStringLiteral("A (0.00-10.00)"));
    QCOMPARE(RowText(rows[1]), QStringLiteral("C (-5.00-5.00)"));
    QCOMPARE(FindBinding<QLabel>(rows[1], "desc")->text(), QStringLiteral("The third"));
    // The tag is the parameter's index and not the row's: the second row carries 2. An edit made
    // by row number would land on the point instead of on C.
    QCOMPARE(FindBinding<TrackBar>(rows[0], "track")->tag(), 0);
    QCOMPARE(FindBinding<TrackBar>(rows[1], "track")->tag(), 2);
    QCOMPARE(FindBinding<TrackBar>(rows[1], "track")->value(), 0.0);
    for (QWidget* row : rows) {
        QCOMPARE(row->height(), 64);
        // Transparent when made; a slow run may already have taken the first animation step.
        QVERIFY(row->property("opacity").toDouble() < 0.5);
        QVERIFY(FadeOf(row));
        QCOMPARE(FadeOf(row)->stopValue(), 1.0);
        QCOMPARE(FadeOf(row)->duration(), 0.5);
    }
    QCOMPARE(FadeOf(rows[0])->delay(), 0.0);
    QCOMPARE(FadeOf(rows[1])->delay(), 0.2); // the point before it leaves a gap

    const QList<PointHandle*> handles = Handles(w);
    QCOMPARE(handles.size(), 1);
    // The point is declared as fractions of the picture and placed in preview pixels: (0.167,
    // 0.18) becomes (100, 80).
    QCOMPARE(handles[0]->position(), QPointF(100, 80));
    QCOMPARE(handles[0]->gripSize(), 7.0);
    QCOMPARE(handles[0]->tag(), 1);
    QVERIFY(handles[0]->isVisible());

    // QTRY_COMPARE runs the event loop while it polls, which lets the animations advance. The
    // later row needs 0.2 seconds of delay and 0.5 of fade.
    for (QWidget* row : rows)
        QTRY_COMPARE(row->property("opacity").toDouble(), 1.0);
}

void EditorsTest::eightNumbersFadeInOverSevenTenths() {
    QVERIFY(choose(*window_, "Test", "Eight"));
    const QList<QWidget*> rows = Rows(*window_);
    QCOMPARE(rows.size(), 8);
    // The delay is a tenth of a second per position, from 0 for N1 to 0.7 for N8. With a fade of
    // half a second the last row is opaque after about 1.2 seconds.
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(RowText(rows[i]), QStringLiteral("N%1 (0.00-1.00)").arg(i + 1));
        QCOMPARE(FadeOf(rows[i])->delay(), i / 10.0);
    }
    QCOMPARE(FadeOf(rows.last())->delay(), 0.7);
    QTRY_COMPARE(rows.last()->property("opacity").toDouble(), 1.0);
}

void EditorsTest::editsAreWrittenAtOnceAndRedrawnInTheNextTurn() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Composite", "Vignette"));
    QCOMPARE(Rows(w).size(), 3);

    auto* radius = FindBinding<TrackBar>(RowOf(w, "Radius"), "track");
    // A copy of the picture before the edit. The value must change inside setValue itself, while
    // the picture must still equal this copy until waitForPreview lets the redraw happen.
    const QImage before = w.Dest->bitmap();
    radius->setValue(150);
    QCOMPARE(ValueIn(w, "Radius").toDouble(), 150.0);
    QCOMPARE(w.Dest->bitmap(), before);
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "Vignette", {{"Radius", 150.0}}));

    QWidget* colorRow = RowOf(w, "Color");
    QVERIFY(FindBinding<QLabel>(colorRow, "text")->font().bold());
    auto* color = FindBinding<ColorComboBox>(colorRow, "color");
    QCOMPARE(color->color(), 0xFF000000u);
    // The colour is the parameter at index 3 though the panel has only three rows: the point
    // "Center" takes an index but no row.
    QCOMPARE(color->tag(), 3);
    QTest::keyClick(color, Qt::Key_Down); // the user picks the next colour of the list
    QVERIFY(color->color() != 0xFF000000u);
    QCOMPARE(ValueIn(w, "Color").toUInt(), color->color());
    QVERIFY(waitForPreview(w));
    // The radius edit is still in force, so the expected picture needs both values; with the
    // colour alone it would show the default radius.
    const QVariantHash edits{{"Radius", 150.0}, {"Color", color->color()}};
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "Vignette", edits));
}

void EditorsTest::draggingAHandleRedrawsOnEveryMove() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Composite", "Vignette"));
    PointHandle* center = Handles(w).value(0);
    QVERIFY(center);
    QCOMPARE(center->position(), QPointF(300, 223));

    // The handle's position is in the preview's coordinates but mousePress wants the handle's own,
    // hence the mapping. Pressing exactly on the point leaves no offset between the mouse and the
    // position during the drag.
    QTest::mousePress(center, Qt::LeftButton, {}, center->mapFromParent(QPoint(300, 223)));
    QImage before = w.Dest->bitmap();
    // The moves are sent to the preview, yet the pressed handle must follow them, as it holds the
    // mouse until the release. Waiting after each move keeps the moves from being merged into one
    // redraw, and comparing with the previous picture shows that each one drew something new.
    for (const QPoint& to : {QPoint(310, 230), QPoint(340, 250), QPoint(200, 120)}) {
        QTest::mouseMove(w.Dest, to);
        QCOMPARE(center->position(), QPointF(to));
        QVERIFY(waitForPreview(w));
        QVERIFY(w.Dest->bitmap() != before);
        QCOMPARE(w.Dest->bitmap(), outputWith(w, "Vignette", {{"Center", QPointF(to)}}));
        before = w.Dest->bitmap();
    }
    QTest::mouseMove(w.Dest, QPoint(-150, 40)); // over the column left of the preview
    // The position is held inside the preview one axis at a time: x goes from -150 to 0 while y
    // follows the mouse to 40.
    QCOMPARE(center->position(), QPointF(0, 40));
    QVERIFY(w.Dest->rect().contains(center->position().toPoint()));
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "Vignette", {{"Center", QPointF(0, 40)}}));
    QTest::mouseRelease(w.Dest, Qt::LeftButton, {}, QPoint(-150, 40));

    // A move after the release is no drag.
    const QImage released = w.Dest->bitmap();
    QTest::mouseMove(w.Dest, QPoint(400, 300));
    QCOMPARE(center->position(), QPointF(0, 40));
    // Waiting gives a redraw that should not have been asked for the time to appear, so that the
    // comparison below could catch it.
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), released);
}

void EditorsTest::choosingAnotherFilterDestroysTheEditors() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Composite", "Vignette"));
    // A QPointer turns null when its object is destroyed, which lets the test ask about widgets
    // that no longer exist.
    QList<QPointer<QWidget>> editors;
    for (QWidget* row : Rows(w))
        editors << row << FindBinding(row, "track") << FindBinding(row, "color");
    for (PointHandle* handle : Handles(w))
        editors << handle;
    // FindBinding gives null for an editor a row does not have. Those entries must go before the
    // choice, or they would pass the later null checks without proving anything.
    editors.removeAll(nullptr);
    // Three rows, two sliders, one colour box and one handle: seven objects to watch.
    QCOMPARE(editors.size(), 3 + 2 + 1 + 1);

    QVERIFY(clickRow(w.listFX, "Spot Light"));

    for (const QPointer<QWidget>& editor : editors)
        QVERIFY(editor.isNull());
    QCOMPARE(Rows(w).size(), 3);
    QCOMPARE(Handles(w).size(), 1);
    QCOMPARE(Handles(w)[0]->position(), QPointF(380, 160));
}

void EditorsTest::settingUpTheEditorsWritesNothingBack() {
    TfrmMain& w = *window_;
    renders = 0;
    QVERIFY(choose(w, "Test", "Counted"));

    QCOMPARE(renders, 1); // the preview of the choice itself, and no write from an editor
    QCOMPARE(ValueIn(w, "Fraction").toDouble(), 0.1); // not the slider's single-precision copy
    QCOMPARE(FindBinding<ColorComboBox>(RowOf(w, "Tint"), "color")->color(), 0xFF102030u);

    // Each edit is waited for before the next is made, so the count rises by one each time, from 1
    // to 2 to 3. Edits made without waiting would share a redraw.
    FindBinding<TrackBar>(RowOf(w, "Fraction"), "track")->setValue(0.5);
    QVERIFY(waitForPreview(w));
    QCOMPARE(renders, 2);
    FindBinding<ColorComboBox>(RowOf(w, "Tint"), "color")->setColor(0xFF405060);
    QVERIFY(waitForPreview(w));
    QCOMPARE(renders, 3);
    QCOMPARE(ValueIn(w, "Tint").toUInt(), 0xFF405060u);
}

// Key repeats that arrive faster than the filter renders are drawn once, with the latest value, instead of
// queueing a redraw each.
void EditorsTest::editsOfOneTurnAreDrawnOnceWithTheLatestValue() {
    TfrmMain& w = *window_;
    renders = 0;
    QVERIFY(choose(w, "Test", "Counted"));
    auto* track = FindBinding<TrackBar>(RowOf(w, "Fraction"), "track");
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(track, Qt::Key_Right);
    // The filter takes over the slider's value exactly, single-precision rounding included. Only
    // the comparison with 0.3 needs a tolerance: 0.1 plus twenty times 0.01.
    QCOMPARE(ValueIn(w, "Fraction").toDouble(), track->value());
    QVERIFY(qAbs(track->value() - 0.3) < 1e-6); // twenty steps of a hundredth of the range
    // Still only the run of the choice itself, because the loop of key presses never waited for a
    // preview. One wait then brings a single run for all twenty.
    QCOMPARE(renders, 1);
    QVERIFY(waitForPreview(w));
    QCOMPARE(renders, 2);
}

void EditorsTest::doubleClickingARowResetsItsParameter() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Composite", "Vignette"));
    auto* radius = FindBinding<TrackBar>(RowOf(w, "Radius"), "track");
    auto* color = FindBinding<ColorComboBox>(RowOf(w, "Color"), "color");
    // Read before any edit, so the test does not depend on what the declared default is. The check
    // after PageUp makes sure there is something to reset.
    const double defaultRadius = radius->value();
    QTest::keyClick(radius, Qt::Key_PageUp);
    QTest::keyClick(color, Qt::Key_Down);
    QVERIFY(waitForPreview(w));
    QVERIFY(radius->value() != defaultRadius);

    // The double-click lands on a label inside the row, not on the row itself, and must still
    // reset it. The description is used here and the name further down, so both labels are
    // covered.
    QTest::mouseDClick(FindBinding<QLabel>(RowOf(w, "Radius"), "desc"), Qt::LeftButton);
    QCOMPARE(radius->value(), defaultRadius);
    QCOMPARE(ValueIn(w, "Radius").toDouble(), defaultRadius);
    QVERIFY(color->color() != 0xFF000000u); // only the row clicked
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "Vignette", {{"Color", color->color()}}));

    QTest::mouseDClick(FindBinding<QLabel>(RowOf(w, "Color"), "text"), Qt::LeftButton);
    QCOMPARE(color->color(), 0xFF000000u);
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), defaultOutput(w, "Vignette"));
}

void EditorsTest::resetAllRestoresEveryDefault() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Composite", "Vignette"));
    auto* radius = FindBinding<TrackBar>(RowOf(w, "Radius"), "track");
    QTest::keyClick(radius, Qt::Key_End);
    QTest::keyClick(FindBinding<ColorComboBox>(RowOf(w, "Color"), "color"), Qt::Key_Down);
    PointHandle* centre = Handles(w).value(0);
    // Three kinds of editor are changed before the reset: a slider, a colour box and a point
    // handle. The handle moves ten pixels to the left.
    centre->setFocus();
    QTest::keyClick(centre, Qt::Key_Left, Qt::ShiftModifier);
    QVERIFY(waitForPreview(w));
    QVERIFY(w.Dest->bitmap() != defaultOutput(w, "Vignette"));

    // actions() returns a new list on each call, so it is kept in a variable: both iterators must
    // belong to the same list and stay valid until the action is triggered.
    const QList<QAction*> actions = w.Dest->actions();
    const auto resetAll = std::find_if(actions.cbegin(), actions.cend(),
                                       [](const QAction* a) { return a->text() == "Reset All"; });
    QVERIFY(resetAll != actions.cend());
    (*resetAll)->trigger();

    // The handle and the values must be back as soon as the action returns, before any redraw; the
    // picture follows only after the wait.
    QCOMPARE(centre->position(), QPointF(300, 223));
    for (const FilterValueRec& v : w.currentRec().Values)
        QCOMPARE(ValueIn(w, v.Name), v.Default);
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), defaultOutput(w, "Vignette"));
}

void EditorsTest::arrowKeysNudgeTheFocusedHandle_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QPointF>("to");
    // Starting from the default (300, 223), a key moves the handle by one pixel and with Shift by
    // ten: long down gives 223 + 10 = 233.
    QTest::newRow("right") << int(Qt::Key_Right) << false << QPointF(301, 223);
    QTest::newRow("left") << int(Qt::Key_Left) << false << QPointF(299, 223);
    QTest::newRow("up") << int(Qt::Key_Up) << false << QPointF(300, 222);
    QTest::newRow("down, long") << int(Qt::Key_Down) << true << QPointF(300, 233);
    QTest::newRow("left, long") << int(Qt::Key_Left) << true << QPointF(290, 223);
}

void EditorsTest::arrowKeysNudgeTheFocusedHandle() {
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(QPointF, to);
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Composite", "Vignette"));
    QApplication::setActiveWindow(&w); // focus exists only in the active window
    PointHandle* centre = Handles(w).value(0);
    // The click must give focus without moving the handle, since the expected positions are
    // counted from the default.
    QTest::mouseClick(centre, Qt::LeftButton, {}, centre->rect().center()); // the click gives it the focus
    QVERIFY(centre->hasFocus());

    QTest::keyClick(centre, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);

    QCOMPARE(centre->position(), to);
    QCOMPARE(ValueIn(w, "Center").toPointF(), to);
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "Vignette", {{"Center", to}}));
}

namespace {

// What a row's editor shows, as the filter holds it.
QVariant Shown(const QWidget* editor) {
    // Each kind answers in its own type: a slider with a double, a check box with a bool, a list
    // with its index as an int. Any other widget gives an invalid value.
    if (const auto* track = qobject_cast<const TrackBar*>(editor))
        return track->value();
    if (const auto* check = qobject_cast<const QCheckBox*>(editor))
        return check->isChecked();
    if (const auto* box = qobject_cast<const QComboBox*>(editor))
        return box->currentIndex();
    return {};
}

// What the user does to change an editor of each kind: a key on a slider or a list, a click on a check box.
void Edit(QWidget* editor) {
    // These are real input events and not setter calls, so the path from the widget's own event
    // handling to the filter is tested as well. Key_Right raises a slider by a step and Key_Down
    // picks the next entry of a list.
    if (qobject_cast<QCheckBox*>(editor))
        QTest::mouseClick(editor, Qt::LeftButton, {}, editor->rect().center());
    else
        QTest::keyClick(editor, qobject_cast<QComboBox*>(editor) ? Qt::Key_Down : Qt::Key_Right);
}

} // namespace

void EditorsTest::wholeNumbersChoicesAndFlagsHaveRowsOfTheirOwn_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("binding");
    QTest::addColumn<QVariant>("shown");   // by the editor at the default
    QTest::addColumn<QVariant>("written"); // into the filter by one edit
    // The slider shows a double, 6.0, while the filter has to receive an int, 7. One edit takes
    // the count from 6 to 7, the choice from entry 1 to 2 and the flag from off to on.
    QTest::newRow("whole number") << 0 << "Count (2-32)"
                                  << "track" << QVariant(6.0) << QVariant(7);
    QTest::newRow("choice") << 1 << "Pick"
                            << "choice" << QVariant(1) << QVariant(2);
    QTest::newRow("on/off") << 2 << "Flag"
                            << "toggle" << QVariant(false) << QVariant(true);
}

// Each kind has its row: its text and description, its editor at the default with the parameter's index
// as its tag, the common height and fade-in. Setting it up writes nothing; an edit writes the parameter's
// kind at once and redraws once; a double-click resets it.
void EditorsTest::wholeNumbersChoicesAndFlagsHaveRowsOfTheirOwn() {
    QFETCH(int, index);
    QFETCH(QString, binding);
    QFETCH(QVariant, shown);
    QFETCH(QVariant, written);
    TfrmMain& w = *window_;
    QApplication::setActiveWindow(&w);
    kindsRenders = 0;
    QVERIFY(choose(w, "Test", "Kinds"));
    QCOMPARE(kindsRenders, 1);
    QCOMPARE(Rows(w).size(), 3);
    const ParameterDeclaration declared = kindsFilter().Params[index];

    // "Kinds" has three parameters and three rows, so here the parameter's index is also the
    // row's.
    QWidget* row = Rows(w)[index];
    QTEST(RowText(row), "text");
    QCOMPARE(FindBinding<QLabel>(row, "desc")->text(), declared.Desc);
    QCOMPARE(row->height(), 64);
    QVERIFY(row->property("opacity").toDouble() < 0.5);
    QCOMPARE(FadeOf(row)->delay(), index / 10.0);
    QCOMPARE(FadeOf(row)->duration(), 0.5);
    QWidget* editor = FindBinding(row, binding);
    QVERIFY(editor);
    QCOMPARE(EditorTag(editor), index);
    QCOMPARE(Shown(editor), shown);
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        QStringList labels;
        for (int i = 0; i < box->count(); ++i)
            labels << box->itemText(i);
        QCOMPARE(labels, declared.Choices);
    }
    QCOMPARE(ValueIn(w, declared.Name), declared.Default);
    // A render count of 1 cannot show a redraw that is still waiting; this makes sure that setting
    // up the editors has not asked for one either.
    QVERIFY(!w.PreviewPending());

    const QImage before = w.Dest->bitmap();
    Edit(editor);
    QCOMPARE(ValueIn(w, declared.Name), written);
    // QVariant compares numbers of different types by value, so 7.0 would pass as equal to 7
    // above. The type is therefore checked on its own.
    QCOMPARE(ValueIn(w, declared.Name).typeId(), written.typeId());
    // Compared as integers because the slider shows 7.0 where the filter holds 7.
    QCOMPARE(Shown(editor).toInt(), written.toInt());
    QVERIFY(waitForPreview(w));
    // Counted before outputWith is called, so that a render made for the expected picture cannot
    // be mixed into the count.
    QCOMPARE(kindsRenders, 2);
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "Kinds", {{declared.Name, written}}));
    QVERIFY(w.Dest->bitmap() != before);

    QTest::mouseDClick(FindBinding<QLabel>(row, "desc"), Qt::LeftButton);
    QCOMPARE(Shown(editor), shown);
    QCOMPARE(ValueIn(w, declared.Name), declared.Default);
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), before);
}

// The slider of a whole number stops on whole numbers, and its range is written without decimals.
void EditorsTest::wholeNumberRowsShowNoDecimals() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Color", "Posterize"));
    QWidget* row = RowOf(w, "Levels");
    QVERIFY(row);
    QCOMPARE(RowText(row), QString("Levels (2-32)"));
    auto* track = FindBinding<TrackBar>(row, "track");
    QVERIFY(track->wholeNumbers());
    QCOMPARE(track->value(), 6.0);
    // Two fifths along a range of 2 to 32 is about 14 in proportion. The test does not rely on the
    // exact place and asks only for a whole number above the default of 6, so the check cannot
    // pass on an unchanged slider.
    QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(track->width() * 2 / 5, track->height() / 2));
    QCOMPARE(track->value(), std::round(track->value()));
    QVERIFY(track->value() > 6);
    // The filter must hold an int, though the slider reports its position as a double.
    QCOMPARE(ValueIn(w, "Levels"), QVariant(int(track->value())));
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "Posterize", {{"Levels", int(track->value())}}));

    // The category comes first, because "Blend" belongs to another one than "Posterize".
    QVERIFY(clickRow(w.listCat, "Composite"));
    QVERIFY(clickRow(w.listFX, "Blend"));
    auto* mode = FindBinding<QComboBox>(RowOf(w, "Mode"), "choice");
    QVERIFY(mode);
    QCOMPARE(mode->count(), 12);
    QCOMPARE(mode->currentText(), QString("Screen"));
}

void EditorsTest::resetAllRestoresWholeNumbersChoicesAndFlags() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Test", "Kinds"));
    QList<QWidget*> editors;
    // Each row has just one of the three editors, and FindBinding gives null for the other two.
    // With the nulls removed, the list holds one editor per row, in row order.
    for (QWidget* row : Rows(w))
        editors << FindBinding(row, "track") << FindBinding(row, "choice") << FindBinding(row, "toggle");
    editors.removeAll(nullptr);
    QCOMPARE(editors.size(), 3);
    for (QWidget* editor : editors)
        Edit(editor);
    QVERIFY(waitForPreview(w));
    QVERIFY(w.Dest->bitmap() != defaultOutput(w, "Kinds"));

    w.ResetAll();

    // Without a point among the parameters, the editors line up with the declared values, so one
    // index serves both. toInt() brings the three kinds together: 6.0 becomes 6 and false becomes
    // 0.
    for (int i = 0; i < editors.size(); ++i) {
        const FilterValueRec& declared = w.currentRec().Values[i];
        QCOMPARE(ValueIn(w, declared.Name), declared.Default);
        QCOMPARE(Shown(editors[i]).toInt(), declared.Default.toInt());
    }
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), defaultOutput(w, "Kinds"));
}

void EditorsTest::rowTextsThatDoNotFitEndInAnEllipsisWithATooltip_data() {
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("binding");
    QTest::addColumn<bool>("elided");
    // Both ways of not fitting are covered, a name too wide and a description with too many lines,
    // and each kind of row has a long name. The two "Angle" rows make sure that a text which fits
    // is left alone.
    QTest::newRow("a long name and its range") << "edge_brightness_of_the_glow"
                                               << "text" << true;
    QTest::newRow("a description of more lines than the row holds") << "edge_brightness_of_the_glow"
                                                                    << "desc" << true;
    QTest::newRow("a short name") << "Angle"
                                  << "text" << false;
    QTest::newRow("a short description") << "Angle"
                                         << "desc" << false;
    QTest::newRow("a colour's long name") << "shadow_colour_behind_the_page"
                                          << "text" << true;
    QTest::newRow("an on/off's long name") << "ReverseTheRotationOfTheImageThatLeaves"
                                           << "text" << true;
    QTest::newRow("an on/off's long description") << "ReverseTheRotationOfTheImageThatLeaves"
                                                  << "desc" << true;
    QTest::newRow("a choice's long name") << "direction_of_the_movement"
                                          << "text" << true;
}

void EditorsTest::rowTextsThatDoNotFitEndInAnEllipsisWithATooltip() {
    QFETCH(QString, parameter);
    QFETCH(QString, binding);
    QFETCH(bool, elided);
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Test", "Long Texts"));
    QWidget* row = RowOf(w, parameter);
    QVERIFY(row);
    auto* label = FindBinding<ElidedLabel>(row, binding);
    QVERIFY(label);
    QCOMPARE(label->isElided(), elided);
    const QString shown = label->shownText();
    // The ellipsis has to agree with isElided() both ways: present when the text was cut and
    // absent when it was not.
    QCOMPARE(shown.endsWith(QChar(0x2026)), elided);
    // shownText() holds the lines as laid out, separated by line breaks. Each is measured by
    // itself, so a wrapped description that is too wide on any line fails and the message names
    // that line.
    for (const QString& line : shown.split('\n'))
        QVERIFY2(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width(),
                 qPrintable(line));
    // The tooltip is asked for directly instead of waiting for the mouse to rest. sendEvent
    // returns only after the label has handled the event, so the event can live on the stack and
    // the tooltip can be read right away.
    QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(label, &hover);
    // A tooltip is wanted only where text is missing from the row; it then holds the whole text,
    // not the shortened one.
    QCOMPARE(label->toolTip(), elided ? label->text() : QString());
}

// The colour box of a row is as wide as a colour code without a name needs, swatch and all.
void EditorsTest::theColourRowShowsTheWholeCode() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Test", "Long Texts"));
    auto* box = FindBinding<ColorComboBox>(RowOf(w, "shadow_colour_behind_the_page"), "color");
    QVERIFY(box);
    // Two translucent colours and an opaque one. The code's width depends on its characters, so it
    // is measured anew for each.
    for (const quint32 argb : {0x80B0906Au, 0xDDDDDDDDu, 0xFF0D0D0Du}) {
        box->setColor(argb);
        // What the box's own style option holds for the part that places the text.
        QStyleOptionComboBox option;
        // initFrom fills in only what is common to all widgets, such as the rectangle, font and
        // state. The fields of a combo box are set by hand because QComboBox's own function for it
        // is protected.
        option.initFrom(box);
        option.editable = box->isEditable();
        option.frame = box->hasFrame();
        option.iconSize = box->iconSize();
        option.currentText = box->currentText();
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        // Swatch, six pixels and the text in the box's own font must fit into the edit field,
        // which is what the style leaves after the frame and the arrow.
        const int needed =
            box->iconSize().width() + 4 + 2 + box->fontMetrics().horizontalAdvance(box->currentText());
        QVERIFY2(field.width() >= needed,
                 qPrintable(QString("%1: %2 < %3").arg(box->currentText()).arg(field.width()).arg(needed)));
    }
}

// Supplies main() with the application object and runs the private slots. As the Q_OBJECT class is
// defined in this source file, its moc output has to be included here, after the class.
QTEST_MAIN(EditorsTest)
#include "tst_editors.moc"
