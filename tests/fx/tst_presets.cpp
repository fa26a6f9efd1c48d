// Stacks of filters as presets: written as a file and read back as the same stack, and every preset that
// cannot be read refused with one message naming the file, with nothing half read.
#include "Catalogue.h"
#include "Stack.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace prismatica;

namespace {

// A stack of built-in filters, one switched off, and a filter read from a file that is gone.
Stack sampleStack() {
    Stack stack;
    Settings swirl(*FindFilterClass("Swirl"));
    swirl.set("Angle", 1.0 / 3);
    swirl.set("Center", QPointF(10, 20));
    stack.append({swirl, true, {}});
    stack.append({Settings(*FindFilterClass("Vignette")), false, {}});
    Layer gone;
    gone.missing = {
        {"filter", "Vanished"}, {"file", "/no/such/vanished.frag"}, {"values", QJsonObject{{"Level", 3}}}};
    stack.append(gone);
    Settings posterize(*FindFilterClass("Posterize"));
    posterize.set("Levels", 3);
    stack.append({posterize, true, {}});
    return stack;
}

bool sameStacks(const Stack& a, const Stack& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a[i].settings == b[i].settings) || a[i].on != b[i].on || a[i].missing != b[i].missing)
            return false;
    return true;
}

QByteArray preset(const QByteArray& layers) {
    return R"({"format": "prismatica-preset", "version": 1, "layers": )" + layers + "}";
}

} // namespace

class PresetsTest : public QObject {
    Q_OBJECT

private slots:
    void aSavedStackReadsBackTheSame();
    void theTextIsTheChainThatRenders();
    void badPresetsAreRefusedNamingTheFile_data();
    void badPresetsAreRefusedNamingTheFile();
    void aPresetThatCannotBeWrittenLeavesNothing();

private:
    QTemporaryDir dir_;
};

// Missing layers included: what a preset said of a filter that is gone is written again as it was.
void PresetsTest::aSavedStackReadsBackTheSame() {
    const QString path = dir_.filePath("sample.prismatica");
    QString problem;
    QVERIFY2(writePreset(sampleStack(), path, problem), qPrintable(problem));
    const ReadPreset read = readPreset(path);
    QVERIFY2(read.ok(), qPrintable(read.message));
    QCOMPARE(
        read.notes,
        QStringList{"sample.prismatica: Vanished is missing: /no/such/vanished.frag is gone; its layer is "
                    "kept, and skipped"});
    QVERIFY(sameStacks(read.stack, sampleStack()));
    QCOMPARE(read.stack[2].filterName(), QString("Vanished"));
    QVERIFY(!read.stack[2].renders());
    QCOMPARE(presetJson(read.stack), presetJson(sampleStack()));
}

void PresetsTest::theTextIsTheChainThatRenders() {
    QCOMPARE(stackText(sampleStack()),
             (QStringList{"Swirl:Center=(10,20),Angle=0.3333333333333333", "Posterize:Levels=3"}));
    QCOMPARE(renderedSettings(sampleStack()).size(), 2);
}

void PresetsTest::badPresetsAreRefusedNamingTheFile_data() {
    QTest::addColumn<QByteArray>("json"); // the file's bytes; none for no file
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<int>("error"); // a SettingsError
    QTest::addColumn<QString>("message");

    const int none = int(SettingsError::None);
    QTest::newRow("missing") << QByteArray() << true << none << "bad.prismatica: No such file or directory";
    QTest::newRow("not JSON") << QByteArray("{\"layers\": [") << true << none
                              << "bad.prismatica: not JSON (unterminated array at byte 12)";
    QTest::newRow("JSON of another kind")
        << QByteArray("[1, 2]") << true << none << "bad.prismatica: not a Prismatica preset";
    QTest::newRow("an unknown version")
        << QByteArray(R"({"format": "prismatica-preset", "version": 2, "layers": []})") << true << none
        << "bad.prismatica: a preset of version 2, which this Prismatica does not read (it reads version 1)";
    QTest::newRow("no version")
        << QByteArray(R"({"format": "prismatica-preset", "layers": []})") << true << none
        << "bad.prismatica: a preset of version , which this Prismatica does not read (it reads version 1)";
    QTest::newRow("an unknown filter, with the closest names")
        << preset(R"([{"filter": "Invert"}, {"filter": "Swril"}])") << false
        << int(SettingsError::UnknownFilter)
        << "bad.prismatica: unknown filter \"Swril\"; did you mean Swirl?";
    QTest::newRow("an unknown filter of a file that is gone is kept")
        << preset(R"([{"filter": "Swril", "file": "/gone.frag"}])") << false << none << "";
    QTest::newRow("an unknown parameter")
        << preset(R"([{"filter": "Posterize", "values": {"Level": 3}}])") << false
        << int(SettingsError::UnknownParameter)
        << "bad.prismatica: Posterize: no parameter \"Level\"; its parameters: Levels (whole number 2..32)";
    QTest::newRow("a value of another kind")
        << preset(R"([{"filter": "Posterize", "values": {"Levels": "many"}}])") << false
        << int(SettingsError::BadValue) << "bad.prismatica: Posterize: Levels=many is not a number";
    QTest::newRow("a layer that is no object")
        << preset(R"([3])") << false << int(SettingsError::UnknownFilter)
        << "bad.prismatica: a layer without a \"filter\" name";
}

// One message naming the file, and nothing of the stack kept.
void PresetsTest::badPresetsAreRefusedNamingTheFile() {
    QFETCH(QByteArray, json);
    QFETCH(bool, unreadable);
    QFETCH(int, error);
    QFETCH(QString, message);

    const QString path = dir_.filePath("bad.prismatica");
    QFile::remove(path);
    if (!json.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    const ReadPreset read = readPreset(path);
    QCOMPARE(read.unreadable, unreadable);
    QCOMPARE(int(read.error), error);
    QCOMPARE(read.message, message);
    QCOMPARE(read.ok(), message.isEmpty());
    if (!read.ok())
        QVERIFY(read.stack.isEmpty() && read.notes.isEmpty());
}

// A folder in the preset's place cannot be replaced by it, nor can a file in a folder that does not exist be
// made: either way nothing is left beside it (the file is written aside, then renamed).
void PresetsTest::aPresetThatCannotBeWrittenLeavesNothing() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("taken.prismatica"));
    QString problem;
    QVERIFY(!writePreset(sampleStack(), dir.filePath("taken.prismatica"), problem));
    QVERIFY2(problem.startsWith("taken.prismatica: "), qPrintable(problem));
    QVERIFY(!writePreset(sampleStack(), dir.filePath("no/such/folder/a.prismatica"), problem));
    QVERIFY2(problem.startsWith("a.prismatica: "), qPrintable(problem));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"taken.prismatica"});
}

QTEST_GUILESS_MAIN(PresetsTest)
#include "tst_presets.moc"
