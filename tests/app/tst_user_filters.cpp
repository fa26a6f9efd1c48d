// The window with a folder of the user's own filter files: they are listed, their problems shown, and a saved
// file re-runs at once.
#include "FilterFolders.h"
#include "FloatTrackBar.h"
#include "WindowDriver.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace prismatica;

using namespace WindowDriver;

namespace {

// A filter that paints the whole picture with Level in the channels `colour` names.
QByteArray levelFilter(const QString& colour) {
    return QStringLiteral("//! name: Live Level\n"
                          "//! category: Mine\n"
                          "//! description: Paints the level.\n"
                          "//! param Level: number 0..1 = 0.5\n"
                          "//!     How bright\n"
                          "uniform float Level;\n"
                          "vec4 effect(vec2 pixel) { return vec4(%1, 1.0); }\n")
        .arg(colour)
        .toUtf8();
}

} // namespace

class UserFiltersTest : public QObject {
    Q_OBJECT

private slots:
    void aSavedFileReRunsAndItsErrorsShow();
};

void UserFiltersTest::aSavedFileReRunsAndItsErrorsShow() {
    QTemporaryDir dir;
    const QString path = dir.filePath("level.frag"), broken = dir.filePath("broken.frag");
    QVERIFY(writeFile(path, levelFilter("Level, 0.0, 0.0")));
    QVERIFY(writeFile(
        broken, "//! name: Broken\n//! category: Mine\n//! param A: number 0..1 = 3\nuniform float A;\n"));
    FilterFolders folders({dir.path()});
    folders.load();
    folders.watchChanges();
    TfrmMain window;
    window.WatchFilterFolders(folders);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.panelSettings->notice().contains(broken + ":3: the default 3 is outside the range"));

    QVERIFY(choose(window, "Mine", "Live Level"));
    auto* track = window.panelSettings->findChild<TrackBar*>();
    QVERIFY(track);
    track->setValue(1.0);
    QVERIFY(waitForPreview(window));
    QCOMPARE(shownColour(window), qRgb(255, 0, 0));

    // A saved edit re-runs at once, with the value set before.
    QSignalSpy changed(&folders, &FilterFolders::filterChanged);
    QVERIFY(writeFile(path, levelFilter("0.0, Level, 0.0")));
    QVERIFY(changed.wait());
    QVERIFY(waitForPreview(window));
    QCOMPARE(shownColour(window), qRgb(0, 255, 0));
    QCOMPARE(window.currentSettings()->value("Level"), QVariant(1.0));

    // A compile error keeps the last good picture and shows the compiler's message on the file's line.
    QVERIFY(writeFile(path, levelFilter("0.0, Level, oops")));
    QVERIFY(changed.wait());
    QVERIFY(waitForPreview(window));
    QCOMPARE(shownColour(window), qRgb(0, 255, 0));
    QVERIFY2(window.panelSettings->notice().contains(path + ":7:"),
             qPrintable(window.panelSettings->notice()));
    QVERIFY(window.panelSettings->notice().contains("oops"));

    // Fixing the file clears the message; the other file's problem stays.
    QVERIFY(writeFile(path, levelFilter("0.0, 0.0, Level")));
    QVERIFY(changed.wait());
    QVERIFY(waitForPreview(window));
    QCOMPARE(shownColour(window), qRgb(0, 0, 255));
    QVERIFY(!window.panelSettings->notice().contains(path));
    QVERIFY(window.panelSettings->notice().contains(broken));

    // A new file in the folder joins the list; the filter shown stays as it is.
    QSignalSpy catalogueChanged(&folders, &FilterFolders::catalogueChanged);
    QVERIFY(writeFile(dir.filePath("another.frag"),
                      levelFilter("Level, Level, 0.0").replace("Live Level", "Another")));
    QVERIFY(catalogueChanged.wait());
    QCOMPARE(rows(window.listFX), (QStringList{"Another", "Live Level"}));
    QCOMPARE(window.listFX->selectedText(), QString("Live Level"));
    QCOMPARE(window.currentSettings()->value("Level"), QVariant(1.0));

    // Undo after a file changed its parameters brings back the values of before in the filter as it is now:
    // the renamed parameter at its default, none of the old one's.
    QVERIFY(
        writeFile(path, levelFilter("0.0, 0.0, Strength")
                            .replace("param Level: number 0..1 = 0.5", "param Strength: number 0..1 = 0.25")
                            .replace("uniform float Level", "uniform float Strength")));
    QVERIFY(changed.wait());
    QVERIFY(waitForPreview(window));
    window.UndoSteps().undo();
    QVERIFY(waitForPreview(window));
    QCOMPARE(window.currentSettings()->value("Strength"), QVariant(0.25));
    QVERIFY(!window.currentSettings()->value("Level"));
    QVERIFY(qAbs(qBlue(shownColour(window)) - 64) <= 1); // 0.25 of 255, however the GPU rounds it
}

QTEST_MAIN(UserFiltersTest)
#include "tst_user_filters.moc"
