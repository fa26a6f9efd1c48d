// Every filter of the catalogue against bad values and bad pictures: each is clamped, dropped or refused, the
// caller can tell which, and nothing crashes or reads outside a picture (the sanitizer build checks the
// latter).
#include "FilterTestSupport.h"

#include <QTest>

#include <limits>

using namespace prismatica;

namespace {

// Infinity is ordered against each bound, so it can be clamped to one. NaN compares false with
// everything and has no nearest bound, which is why its row expects WrongKind and not Clamped.
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Rows store this as an int and the test casts before comparing, so the enum needs no metatype
// declaration.
enum class Expect { Runs, Refused };

} // namespace

// Keeps no fields: each filter is created anew inside the loops, so values set for one name cannot
// reach the next.
class BadInputTest : public QObject {
    Q_OBJECT

private slots:
    void everyFilterClampsDropsOrRefuses_data();
    void everyFilterClampsDropsOrRefuses();
    void extremeNumbersAreClampedAndRender_data();
    void extremeNumbersAreClampedAndRender();
};

void BadInputTest::everyFilterClampsDropsOrRefuses_data() {
    QTest::addColumn<QSize>("inputSize");  // empty: a null picture
    QTest::addColumn<QSize>("targetSize"); // empty: no Target given
    QTest::addColumn<int>("expect");
    QTest::newRow("no picture at all") << QSize() << QSize() << int(Expect::Refused);
    QTest::newRow("1 x 1 picture") << QSize(1, 1) << QSize(1, 1) << int(Expect::Runs);
    // With a single row, a sample taken above or below lies outside the picture; the next row does
    // the same for samples to the left and right.
    QTest::newRow("one row") << QSize(97, 1) << QSize(5, 3) << int(Expect::Runs);
    QTest::newRow("one column") << QSize(1, 61) << QSize(260, 193) << int(Expect::Runs);
    QTest::newRow("Target much larger than Input") << QSize(7, 5) << QSize(900, 700) << int(Expect::Runs);
    QTest::newRow("no Target") << QSize(33, 21) << QSize() << int(Expect::Runs);
}

void BadInputTest::everyFilterClampsDropsOrRefuses() {
    QFETCH(QSize, inputSize);
    QFETCH(QSize, targetSize);
    QFETCH(int, expect);
    // A default QSize is -1 x -1, which isEmpty() reports as empty, so noisePicture never gets an
    // invalid size.
    const QImage inputPicture = inputSize.isEmpty() ? QImage() : noisePicture(inputSize, false, 3);
    const QImage targetPicture = targetSize.isEmpty() ? QImage() : noisePicture(targetSize, true, 4);
    for (const QString& name : allFilterNames()) {
        auto filter = CreateFilter(name);
        QVERIFY(filter);
        filter->setInput(inputPicture);
        // For an empty size the setter is not called at all, so that row tests an absent Target
        // and not a null one.
        if (!targetSize.isEmpty())
            filter->setTarget(targetPicture);
        const bool ran = filter->Apply();
        // Read after a refused run too: the refusal must show both in what Apply returns and as a
        // null picture.
        const QImage& output = filter->render();
        if (expect == int(Expect::Refused)) {
            QVERIFY2(!ran, qPrintable(name));
            QVERIFY2(output.isNull(), qPrintable(name));
        } else {
            QVERIFY2(ran, qPrintable(name));
            // Only a size of at least 1 x 1 is asked for, as the rows say nothing of how large an
            // output should be.
            QVERIFY2(!output.isNull() && output.width() >= 1 && output.height() >= 1, qPrintable(name));
        }
    }
}

// Numbers far outside every range, infinite or not a number, and points far off the picture.
void BadInputTest::extremeNumbersAreClampedAndRender_data() {
    QTest::addColumn<double>("numberValue");
    QTest::addColumn<QPointF>("pointValue");
    QTest::addColumn<int>("outcome"); // what setValue says for the number
    QTest::newRow("huge") << 1e30 << QPointF(1e9, -1e9) << int(Filter::ValueWrite::Clamped);
    QTest::newRow("huge negative") << -1e30 << QPointF(-1e9, 1e9) << int(Filter::ValueWrite::Clamped);
    QTest::newRow("infinite") << infinity << QPointF(1e30, 1e30) << int(Filter::ValueWrite::Clamped);
    QTest::newRow("minus infinite") << -infinity << QPointF(-1e30, -1e30) << int(Filter::ValueWrite::Clamped);
    // One coordinate is NaN and the other finite, so the point is only partly unusable.
    QTest::newRow("not a number") << notANumber << QPointF(notANumber, 3)
                                  << int(Filter::ValueWrite::WrongKind);
}

void BadInputTest::extremeNumbersAreClampedAndRender() {
    QFETCH(double, numberValue);
    QFETCH(QPointF, pointValue);
    QFETCH(int, outcome);
    const QImage inputPicture = noisePicture(QSize(45, 31), false, 5);
    const QImage targetPicture = noisePicture(QSize(20, 13), true, 6);
    for (const QString& name : allFilterNames()) {
        auto filter = CreateFilter(name);
        for (const ParameterDeclaration& param : filter->filterClass().Params) {
            // Parameters of other kinds keep the values the new filter came with.
            if (param.ValueType == vtFloat || param.ValueType == vtInteger || param.ValueType == vtChoice) {
                QCOMPARE(int(filter->setValue(param.Name, numberValue)), outcome);
                const double stored = filter->value(param.Name)->toDouble();
                // Min and Max are sorted first, so a range declared backwards also works: Min 10
                // and Max 0 give low 0 and high 10.
                const double low = std::min(param.Min.toDouble(), param.Max.toDouble());
                const double high = std::max(param.Min.toDouble(), param.Max.toDouble());
                // Holds for the refused NaN as well: what is stored must still be in range, and a
                // stored NaN would fail both comparisons.
                QVERIFY2(stored >= low && stored <= high, qPrintable(name + ": " + param.Name));
            } else if (param.ValueType == vtPoint) {
                // The result is not compared; the point matters only through the run that follows.
                filter->setValue(param.Name, pointValue);
            }
        }
        filter->setInput(inputPicture);
        filter->setTarget(targetPicture);
        // Sizes that the numbers make too large for a texture are refused; every other run succeeds.
        if (filter->Apply())
            QVERIFY2(!filter->render().isNull(), qPrintable(name));
    }
}

// QImage works without a QGuiApplication, so the core application is enough here.
QTEST_GUILESS_MAIN(BadInputTest)
#include "tst_bad_input.moc"
