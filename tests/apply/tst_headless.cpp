// prismatica-apply and prismatica-bench started without a display, as on a server, render what they render
// with one. The runs with a display use the one this test is given; the others have DISPLAY and
// WAYLAND_DISPLAY removed.
#include "ProgramRuns.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QProcessEnvironment withoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

// The filter and output size columns of prismatica-bench's CSV, one line a filter: its timings differ from
// run to run. The filter comes first, quoted, and may hold commas; the columns after it are numbers.
QStringList benchmarkedOutputs(const QString& csvPath) {
    QFile csv(csvPath);
    if (!csv.open(QIODevice::ReadOnly))
        return {};
    QStringList outputs;
    while (!csv.atEnd()) {
        const QString line = QString::fromUtf8(csv.readLine()).trimmed();
        const qsizetype nameEnd = line.lastIndexOf(QStringLiteral("\","));
        const QStringList numbers = line.mid(nameEnd + 2).split(QLatin1Char(','));
        if (nameEnd > 0 && numbers.size() >= 9)
            outputs << QStringList{line.left(nameEnd + 1), numbers[7], numbers[8]}.join(QLatin1Char(' '));
    }
    return outputs;
}

} // namespace

class HeadlessTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void applyWritesTheSamePixels_data();
    void applyWritesTheSamePixels();
    void theBenchmarkRunsAlike();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

void HeadlessTest::initTestCase() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        QSKIP("there is no display to compare with: run under xvfb-run or on a desktop");
    QVERIFY(dir_.isValid());
    QVERIFY(QImage(":/pictures/pebbles.png").save(path("in.png")));
    QVERIFY(QImage(":/pictures/petals.png").save(path("target.png")));
}

void HeadlessTest::applyWritesTheSamePixels_data() {
    QTest::addColumn<QStringList>("filters");
    QTest::newRow("one pass") << QStringList{"Invert"};
    QTest::newRow("several passes") << QStringList{"Gaussian Blur:Radius=6"};
    QTest::newRow("a chain, resampling") << QStringList{"Swirl:Angle=90", "Vignette"};
    QTest::newRow("a transition to a second picture")
        << QStringList{"--target", "{target}", "Fade:Progress=40"};
}

void HeadlessTest::applyWritesTheSamePixels() {
    QFETCH(QStringList, filters);
    filters.replaceInStrings("{target}", path("target.png"));
    const QString withDisplay = path("with-display.png"), headless = path("headless.png");
    const Outcome shown = apply(QStringList{path("in.png"), withDisplay} + filters);
    QVERIFY2(shown.status == 0, qPrintable(shown.err));
    const Outcome unshown = apply(QStringList{path("in.png"), headless} + filters, withoutDisplay());
    QVERIFY2(unshown.status == 0, qPrintable(unshown.err));
    QVERIFY2(unshown.err.isEmpty(), qPrintable(unshown.err));

    const QImage expected(withDisplay), written(headless);
    QVERIFY(!expected.isNull());
    QCOMPARE(written.size(), expected.size());
    QCOMPARE(maxChannelDifference(written, expected), 0);
}

// Its first line names the renderer, which must be the one a display gives; each filter runs and gives an
// output of the same size.
void HeadlessTest::theBenchmarkRunsAlike() {
    const QStringList arguments{"--runs", "1", "Invert", "Gaussian Blur:Radius=6"};
    const Outcome shown = runProgram(QStringLiteral(PRISMATICA_BENCH),
                                     QStringList{"--csv", path("with-display.csv")} + arguments);
    QVERIFY2(shown.status == 0, qPrintable(shown.err));
    const Outcome unshown =
        runProgram(QStringLiteral(PRISMATICA_BENCH), QStringList{"--csv", path("headless.csv")} + arguments,
                   withoutDisplay());
    QVERIFY2(unshown.status == 0, qPrintable(unshown.err));

    const QString heading = shown.out.section(QLatin1Char(';'), 0, 0);
    QVERIFY2(heading.startsWith("Prismatica benchmark: "), qPrintable(shown.out));
    QCOMPARE(unshown.out.section(QLatin1Char(';'), 0, 0), heading);
    const QStringList outputs = benchmarkedOutputs(path("with-display.csv"));
    QCOMPARE(outputs.size(), 4); // the pipeline floor twice and the two filters
    QCOMPARE(benchmarkedOutputs(path("headless.csv")), outputs);
}

QTEST_GUILESS_MAIN(HeadlessTest)
#include "tst_headless.moc"
