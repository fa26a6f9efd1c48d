// The estimate of a shader's size once its macros are expanded, which keeps sources whose macros multiply
// away from the driver: it is never below what the preprocessor makes, and it passes the limit for sources
// that grow exponentially however their macros are written.
#include "Catalogue.h"
#include "ShaderSize.h"

#include <QFile>
#include <QTest>

using namespace prismatica;

namespace {

constexpr double limit = 1e6;

// A macro that doubles its predecessor, `steps` times, and one use of the last.
QString doubling(int steps, const QString& step) {
    QString source = QStringLiteral("#define M0 x\n");
    for (int i = 1; i <= steps; ++i)
        source += step.arg(i).arg(i - 1);
    return source + QStringLiteral("float f() { return M%1; }\n").arg(steps);
}

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class ShaderSizeTest : public QObject {
    Q_OBJECT

private slots:
    void sourcesThatMultiplyPassTheLimit_data();
    void sourcesThatMultiplyPassTheLimit();
    void anEstimateIsNeverBelowTheExpansion_data();
    void anEstimateIsNeverBelowTheExpansion();
    void everyShaderOfTheCatalogueStaysFarBelow();
};

void ShaderSizeTest::sourcesThatMultiplyPassTheLimit_data() {
    QTest::addColumn<QString>("source");
    QTest::newRow("an object-like macro doubled 20 times") << doubling(20, "#define M%1 M%2 + M%2\n");
    QTest::newRow("the same behind #if 0")
        << "#if 0\n" + doubling(20, "#define M%1 M%2 + M%2\n") + "#endif\n";
    QTest::newRow("continued lines and comments") << doubling(20, "#define M%1 /* twice */ M%2 + \\\n M%2\n");
    QString nested = QStringLiteral("#define D(x) (x + x)\nfloat f() { return ");
    for (int i = 0; i < 20; ++i)
        nested += QStringLiteral("D(");
    QTest::newRow("a function-like macro nested 20 deep") << nested + "1.0" + QString(20, ')') + "; }\n";
    QTest::newRow("a function-like macro whose body nests another")
        << "#define D(x) x + x\n#define Q(x) D(D(x))\n#define R(x) Q(Q(x))\n#define S(x) R(R(x))\n"
           "#define T(x) S(S(x))\n#define U(x) T(T(x))\nfloat f() { return U(1.0); }\n";
    QTest::newRow("object-like macros through a function-like one")
        << doubling(20, "#define M%1 PAIR(M%2)\n").prepend("#define PAIR(x) x, x\n");
}

void ShaderSizeTest::sourcesThatMultiplyPassTheLimit() {
    QFETCH(QString, source);
    QVERIFY(expandedSizeEstimate(source, limit) > limit);
}

void ShaderSizeTest::anEstimateIsNeverBelowTheExpansion_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expanded");
    QTest::newRow("no macros") << "float f() { return 1.0; }"
                               << "float f() { return 1.0; }";
    QTest::newRow("object-like") << "#define TWO 2.0 * 1.0\nfloat f() { return TWO + TWO; }"
                                 << "float f() { return 2.0 * 1.0 + 2.0 * 1.0; }";
    QTest::newRow("function-like") << "#define SQ(x) ((x) * (x))\nfloat f(float a) { return SQ(a + 1.0); }"
                                   << "float f(float a) { return ((a + 1.0) * (a + 1.0)); }";
    QTest::newRow("defined after a use in another macro") << "#define A B B\n#define B 123456789\nint i = A;"
                                                          << "int i = 123456789 123456789;";
    QTest::newRow("the larger of two definitions, whichever #if keeps")
        << "#ifdef BIG\n#define N 1 + 2 + 3 + 4\n#else\n#define N 1\n#endif\nint i = N;"
        << "int i = 1 + 2 + 3 + 4;";
    QTest::newRow("a macro naming itself is not expanded again") << "#define x (x + 1)\nint i = x;"
                                                                 << "int i = (x + 1);";
    QTest::newRow("macros naming each other") << "#define A (B + B)\n#define B (A * A)\nint i = A; int j = B;"
                                              << "int i = ((A * A) + (A * A)); int j = ((B + B) * (B + B));";
}

// Counted in tokens with a space after each, the estimate can only be longer than the expanded text; the
// directive lines it counts besides keep it within a small factor of it.
void ShaderSizeTest::anEstimateIsNeverBelowTheExpansion() {
    QFETCH(QString, source);
    QFETCH(QString, expanded);
    const double estimate = expandedSizeEstimate(source, limit);
    QVERIFY2(estimate >= expanded.size(), qPrintable(QString::number(estimate)));
    QVERIFY2(estimate <= 3.0 * expanded.size(), qPrintable(QString::number(estimate)));
}

// The limit leaves room: the largest shader of the catalogue, with the preamble every shader gets, is far
// below it.
void ShaderSizeTest::everyShaderOfTheCatalogueStaysFarBelow() {
    const QString common = readAll(QStringLiteral(":/shaders/common.glsl"));
    QVERIFY(!common.isEmpty());
    double largest = 0;
    QString largestName;
    for (const QString& name : allFilterNames())
        for (const RenderPass& pass : FindFilterClass(name)->Passes) {
            const QString effect = readAll(pass.shader);
            QVERIFY2(!effect.isEmpty(), qPrintable(pass.shader));
            const double estimate = expandedSizeEstimate(common + effect, limit);
            if (estimate > largest) {
                largest = estimate;
                largestName = pass.shader;
            }
        }
    qInfo("the largest estimate: %.0f characters, %s", largest, qPrintable(largestName));
    QVERIFY(largest < limit / 20);
}

QTEST_GUILESS_MAIN(ShaderSizeTest)
#include "tst_shader_size.moc"
