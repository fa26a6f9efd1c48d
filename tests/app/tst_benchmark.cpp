// The Benchmark button: what it times, what it shows, and what the window can do while it runs.
#include "WindowDriver.h"

#include <QRegularExpression>
#include <QTimer>

using namespace prismatica;

using namespace WindowDriver;

namespace {

// Filters that count their runs: the pass's uniform hook runs once per Apply.
int probeRuns[2] = {0, 0};

// The hook captures which by value, so it goes on counting into the same slot after this call has
// returned. The argument is also the index into probeRuns, so only 0 and 1 are valid; they give
// the names Probe A and Probe B.
FilterClass probe(int which) {
    RenderPass pass = shaderPass("color/invert");
    pass.uniforms = [which](const ParamValues&, QSize, Uniforms&) { ++probeRuns[which]; };
    return {"Probe", QStringLiteral("Probe %1").arg(QChar('A' + which)), "Counts its runs", {}, {pass}};
}

} // namespace

class BenchmarkTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, and init and cleanup around each test function and each row
    // of its data.
    void initTestCase();
    void init();
    void cleanup();
    void withoutAFilterNothingRunsAndItSaysSo();
    void theMeanIsWrittenInTheLocale_data();
    void theMeanIsWrittenInTheLocale();
    void timesTwoHundredRunsAndKeepsThePreview();
    void theButtonIsDisabledWhileItRuns();
    void anotherFilterChosenMidwayIsTimedForTheRest();
    void closingDuringABenchmarkLetsItFinish();
    void theClockNeverGoesBackAndResolvesBelowAMillisecond();

private:
    std::unique_ptr<TfrmMain> window_;
};

// The filters are registered once for the whole run, before init makes the first window.
void BenchmarkTest::initTestCase() {
    registerFilter(probe(0));
    registerFilter(probe(1));
}

void BenchmarkTest::init() {
    probeRuns[0] = probeRuns[1] = 0;
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void BenchmarkTest::cleanup() {
    // The default locale is shared by the whole process. Left at German, it would put a comma in
    // the mean, and the later test that expects a point would fail.
    window_.reset();
    QLocale::setDefault(QLocale::c());
}

// Nothing was measured, and the label says so: a mean of 0 would report a run that never happened.
void BenchmarkTest::withoutAFilterNothingRunsAndItSaysSo() {
    QTest::mouseClick(window_->btnBench, Qt::LeftButton);
    QCOMPARE(window_->labelBench->text(), QString("No filter to time"));
    QVERIFY(window_->labelBench->isVisible());
    QVERIFY(window_->btnBench->isEnabled());
    QVERIFY(!window_->AniIndicator1->isVisible());
    QCOMPARE(probeRuns[0] + probeRuns[1], 0);
}

void BenchmarkTest::theMeanIsWrittenInTheLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("C") << "C"
                       << "^Average: \\d+\\.\\d{4}ms$";
    QTest::newRow("German") << "de_DE"
                            << "^Average: \\d+,\\d{4}ms$";
}

void BenchmarkTest::theMeanIsWrittenInTheLocale() {
    QFETCH(QString, locale);
    QFETCH(QString, pattern);
    // The window already exists by now, so this passes only if the mean is formatted with the
    // default locale in force when the label is written.
    QLocale::setDefault(QLocale(locale));
    QVERIFY(choose(*window_, "Probe", "Probe A"));
    QTest::mouseClick(window_->btnBench, Qt::LeftButton);
    QVERIFY2(QRegularExpression(pattern).match(window_->labelBench->text()).hasMatch(),
             qPrintable(window_->labelBench->text()));
}

void BenchmarkTest::timesTwoHundredRunsAndKeepsThePreview() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Probe", "Probe A"));
    const QImage shown = w.Dest->bitmap();
    // Choosing the filter may already have run the probe, so the benchmark is measured as a
    // difference.
    const int runsBefore = probeRuns[0];
    QTest::mouseClick(w.btnBench, Qt::LeftButton);
    QCOMPARE(probeRuns[0] - runsBefore, 200);
    QCOMPARE(w.Dest->bitmap(), shown);

    const QRegularExpression format("^Average: (\\d+\\.\\d{4})ms$");
    const QRegularExpressionMatch match = format.match(w.labelBench->text());
    QVERIFY2(match.hasMatch(), qPrintable(w.labelBench->text()));
    QVERIFY(match.captured(1).toDouble() > 0);

    // A second benchmark replaces the text and fades the label in again.
    QTRY_COMPARE(w.labelBench->opacity(), 1.0);
    QTest::mouseClick(w.btnBench, Qt::LeftButton);
    QVERIFY(format.match(w.labelBench->text()).hasMatch());
    // The wait for full opacity before the click matters: a value below 1 can then come only from
    // a new fade.
    QVERIFY(w.labelBench->opacity() < 1.0);
    QTRY_COMPARE(w.labelBench->opacity(), 1.0);
}

void BenchmarkTest::theButtonIsDisabledWhileItRuns() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Color", "Invert"));
    // Each flag starts at the opposite of what is expected, so the checks fail if the timer never
    // fires during the benchmark.
    bool buttonEnabled = true, indicatorShown = false, labelShown = true;
    // Queued before the click, this fires once the benchmark lets events through, while the click
    // is still being handled.
    QTimer::singleShot(0, &w, [&] {
        buttonEnabled = w.btnBench->isEnabled();
        indicatorShown = w.AniIndicator1->isVisible() && w.AniIndicator1->isEnabled();
        labelShown = w.labelBench->isVisible();
    });
    QTest::mouseClick(w.btnBench, Qt::LeftButton);
    QVERIFY(!buttonEnabled);
    QVERIFY(indicatorShown);
    QVERIFY(!labelShown);
    QVERIFY(w.btnBench->isEnabled());
    QVERIFY(!w.AniIndicator1->isVisible());
}

void BenchmarkTest::anotherFilterChosenMidwayIsTimedForTheRest() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Probe", "Probe A"));
    QVERIFY(waitForWarmUp(w));
    // Reset only after the warm-up, so that earlier runs of Probe A cannot push the total past
    // 201.
    probeRuns[0] = probeRuns[1] = 0;
    QTimer::singleShot(0, &w, [&] { QVERIFY(clickRow(w.listFX, "Probe B")); });
    QTest::mouseClick(w.btnBench, Qt::LeftButton);
    // Choosing Probe B asks for a preview, which runs it once more unless a timed run of it at the same size
    // ran before and the renderer kept its result; every other run belongs to the benchmark.
    QVERIFY(waitForPreview(w));
    QVERIFY(probeRuns[0] >= 1);
    // The preview accounts for at most one run of Probe B, so a second one must have been timed.
    // For example, 1 run of A and 199 of B make 200, or 201 with the preview's own.
    QVERIFY(probeRuns[1] >= 2);
    const int runs = probeRuns[0] + probeRuns[1];
    QVERIFY2(runs == 200 || runs == 201, qPrintable(QString::number(runs)));
    QCOMPARE(w.currentRec().Name, QString("Probe B"));
}

void BenchmarkTest::closingDuringABenchmarkLetsItFinish() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Probe", "Probe A"));
    probeRuns[0] = 0;
    // Closing does not destroy the window: window_ owns it until cleanup, so its label and button
    // can still be read below.
    QTimer::singleShot(0, &w, [&] { w.close(); });
    QTest::mouseClick(w.btnBench, Qt::LeftButton);
    QCOMPARE(probeRuns[0], 200);
    QVERIFY(w.labelBench->text().startsWith("Average: "));
    QVERIFY(w.btnBench->isEnabled());
}

void BenchmarkTest::theClockNeverGoesBackAndResolvesBelowAMillisecond() {
    double previous = GetTickCount();
    // Larger than any expected step; if the clock never moved, this value would remain and fail
    // the last check.
    double smallestStep = 1e9;
    for (int i = 0; i < 200000; ++i) {
        const double now = GetTickCount();
        QVERIFY(now >= previous);
        // Equal readings are allowed but not counted as steps, since a step of 0 would let a stuck
        // clock pass. Readings of 5.0, 5.0 and 5.25 give 0.25, while a clock of whole milliseconds
        // gives at least 1 and fails.
        if (now > previous)
            smallestStep = std::min(smallestStep, now - previous);
        previous = now;
    }
    QVERIFY(smallestStep < 1.0);
}

QTEST_MAIN(BenchmarkTest)
#include "tst_benchmark.moc"
