// prismatica-apply writing on a faulty medium or stopped part-way, for every format it writes: each run ends
// with its own status and one line, leaves an older file of the name as it was, and leaves nothing else. The
// faults come from a library preloaded into the program (FileFaults.cpp), which needs no privileges and fails
// at the same byte every time.
#include "PhotoFixtures.h"
#include "ProgramRuns.h"

#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

enum class Fault { FullDisk, ReadOnlyFolder, NameTakenByFolder, Signal, Timeout };

// The files under a folder with their contents; folders as their paths with no contents.
QMap<QString, QByteArray> contentsOf(const QString& folder) {
    QMap<QString, QByteArray> contents;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        QFile file(path);
        const QString name = QDir(folder).relativeFilePath(path);
        contents.insert(name, entries.fileInfo().isDir() || !file.open(QIODevice::ReadOnly) ? QByteArray()
                                                                                            : file.readAll());
    }
    return contents;
}

QString frameName(const QString& pattern, int frame) {
    return QString(pattern).replace("%04d", QStringLiteral("%1").arg(frame, 4, 10, QLatin1Char('0')));
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class OutputFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aFaultLeavesOlderFilesAndNothingElse_data();
    void aFaultLeavesOlderFilesAndNothingElse();
    void aKilledRunsLeftoversGoWithTheNextRun();
    void aPhotoWhoseMetadataDoesNotFitLeavesTheOlderFile_data();
    void aPhotoWhoseMetadataDoesNotFitLeavesTheOlderFile();

private:
    QTemporaryDir pictures_;
};

void OutputFaultsTest::initTestCase() {
    QVERIFY(pictures_.isValid());
    // Noise: no format makes it small, so a full disk of a few kilobytes stops every one of them.
    QImage noise(160, 120, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xFF000000u);
    QVERIFY(noise.save(pictures_.filePath("a.png")));
    QVERIFY(noise.mirrored(true, false).save(pictures_.filePath("b.png")));
}

void OutputFaultsTest::aFaultLeavesOlderFilesAndNothingElse_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // a regular expression for the one line after the program's name

    const QStringList outputs{"out.png",  "out.jpg",   "out.webp",  "out.tif",  "out.bmp",
                              "clip.mp4", "clip.webm", "clip.webp", "clip.gif", "frame%04d.png"};
    struct FaultRow {
        const char* name;
        Fault fault;
        int status;
        const char* reason;
    };
    const FaultRow faults[] = {
        {"full disk", Fault::FullDisk, 7, R"(^cannot write ".*": (.*: )?No space left on device$)"},
        {"read-only folder", Fault::ReadOnlyFolder, 7,
         R"(^cannot write ".*": (.*: )?Read-only file system$)"},
        {"name taken by a folder", Fault::NameTakenByFolder, 7,
         R"(^cannot write ".*": (.*: )?Is a directory$)"},
        {"SIGTERM", Fault::Signal, 12, R"(^interrupted: nothing written$)"},
        {"--timeout", Fault::Timeout, 13,
         R"(^stopped after \d+ s: a filter may loop without end; .* was not written$)"},
    };
    for (const FaultRow& fault : faults)
        for (const QString& output : outputs)
            QTest::addRow("%s, %s", fault.name, qPrintable(output))
                << output << fault.fault << fault.status << QString::fromUtf8(fault.reason);
}

void OutputFaultsTest::aFaultLeavesOlderFilesAndNothingElse() {
    QFETCH(QString, output);
    QFETCH(Fault, fault);
    QFETCH(int, status);
    QFETCH(QString, message);

    QTemporaryDir medium, elsewhere;
    QVERIFY(medium.isValid() && elsewhere.isValid());
    const QString folder = QFileInfo(medium.path()).canonicalFilePath();
    const QString out = folder + '/' + output;
    const bool frames = output.contains('%');
    // The older files the run must leave alone: the output's own name, or the first three frames'.
    const QStringList older =
        frames ? QStringList{frameName(out, 0), frameName(out, 1), frameName(out, 2)} : QStringList{out};
    for (const QString& name : older)
        if (fault != Fault::NameTakenByFolder || frames) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("an older file: " + name.toUtf8());
        }
    if (fault == Fault::NameTakenByFolder) {
        const QString taken = frames ? frameName(out, 3) : out;
        QVERIFY(QDir().mkpath(taken));
        QFile inside(taken + "/inside.txt");
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.write("kept");
    }
    const QMap<QString, QByteArray> before = contentsOf(folder);

    QStringList arguments{pictures_.filePath("a.png"), out, "Fade", "--target", pictures_.filePath("b.png")};
    if (output.startsWith("clip") || frames)
        arguments << "--animate"
                  << "Progress=0:100"
                  << "--duration"
                  << "0.2"
                  << "--fps"
                  << "20";
    else
        arguments << "Fade:Progress=40";
    const QString stalled = elsewhere.filePath("stalled");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", FILE_FAULTS);
    environment.insert("PRISMATICA_FAULT_FOLDER", folder);
    // The preloaded library comes before the sanitizers' run-time, which the sanitizer build then accepts.
    environment.insert("ASAN_OPTIONS",
                       environment.value("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
    switch (fault) {
    case Fault::FullDisk:
        environment.insert("PRISMATICA_FAULT", "full:3000");
        break;
    case Fault::ReadOnlyFolder:
        environment.insert("PRISMATICA_FAULT", "readonly");
        break;
    case Fault::NameTakenByFolder:
        break;
    case Fault::Signal:
    case Fault::Timeout:
        // The run waits once its first file is created, until the test's signal or the deadline.
        environment.insert("PRISMATICA_FAULT", "stall:" + stalled);
        break;
    }
    if (fault == Fault::Timeout)
        arguments << "--timeout"
                  << "5";

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(PRISMATICA_APPLY, arguments);
    if (fault == Fault::Signal) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(stalled) || process.state() == QProcess::NotRunning, 120000);
        QVERIFY2(QFile::exists(stalled), process.readAllStandardError().constData());
        process.terminate();
    }
    QVERIFY(process.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == status,
             qPrintable(QString("status %1: %2").arg(process.exitCode()).arg(err)));
    QVERIFY2(err.startsWith("prismatica-apply: ") && err.endsWith('\n') && err.count('\n') == 1,
             qPrintable(err));
    const QString line = err.mid(QString("prismatica-apply: ").size()).chopped(1);
    QVERIFY2(QRegularExpression(message).match(line).hasMatch(), qPrintable(line));
    if (fault == Fault::Timeout) // the deadline came while the output was being written
        QVERIFY2(QFile::exists(stalled), "the deadline came before any file was created: raise --timeout");
    QCOMPARE(contentsOf(folder), before);
}

// A run killed outright leaves its temporary files; they carry its process's number, and the next run
// beside them removes those whose process is gone, and no others.
void OutputFaultsTest::aKilledRunsLeftoversGoWithTheNextRun() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess ended;
    ended.start("sleep", {"0.1"});
    QVERIFY(ended.waitForStarted());
    const qint64 gone = ended.processId();
    QVERIFY(ended.waitForFinished());
    const auto leftover = [&](const char* name, qint64 process, const char* suffix) {
        const QString leftName = QStringLiteral("%1.prismatica-%2-%3").arg(name).arg(process).arg(suffix);
        QFile file(folder.filePath(leftName));
        if (file.open(QIODevice::WriteOnly))
            file.write("part of a picture");
        return leftName;
    };
    leftover("out.png", gone, "Ab12Cd");
    leftover("frame0007.png", gone, "Ij56Kl");
    const QString running = leftover("out.png", QCoreApplication::applicationPid(), "Ef34Gh");
    QFile notOurs(folder.filePath("out.png.prismatica-notes"));
    QVERIFY(notOurs.open(QIODevice::WriteOnly));
    notOurs.close();

    const Outcome outcome = apply({pictures_.filePath("a.png"), folder.filePath("out.png"), "Invert"});
    QCOMPARE(outcome.err, QString());
    QCOMPARE(outcome.status, 0);
    QStringList kept{"out.png", "out.png.prismatica-notes", running};
    kept.sort();
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name), kept);
}

void OutputFaultsTest::aPhotoWhoseMetadataDoesNotFitLeavesTheOlderFile_data() {
    QTest::addColumn<QString>("output");
    for (const char* output : {"out.jpg", "out.png", "out.webp", "out.tif"})
        QTest::newRow(output) << output;
}

// The photo's pixels fit on the disk, and its metadata and profile, written into the file after them, do not:
// the run fails as on any full disk, and the older file stays.
void OutputFaultsTest::aPhotoWhoseMetadataDoesNotFitLeavesTheOlderFile() {
    QFETCH(QString, output);
    QTemporaryDir medium;
    QVERIFY(medium.isValid());
    const QString folder = QFileInfo(medium.path()).canonicalFilePath();
    const QString plain = folder + "/plain.jpg", photo = folder + "/photo.jpg";
    QVERIFY(QImageWriter(plain, "jpeg").write(sidewaysHalves()));
    QVERIFY(writeTaggedPhoto(photo, "jpeg", adobeRgbProfile));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", FILE_FAULTS);
    environment.insert("PRISMATICA_FAULT_FOLDER", folder);
    environment.insert("PRISMATICA_FAULT", "full:1500");
    environment.insert("ASAN_OPTIONS",
                       environment.value("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
    const QString out = folder + '/' + output;
    QCOMPARE(apply({plain, out, "Invert"}, environment).status, 0); // the pixels alone fit

    QFile older(out);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("an older file");
    older.close();
    const QMap<QString, QByteArray> before = contentsOf(folder);
    const Outcome run = apply({photo, out, "Invert"}, environment);
    QCOMPARE(run.status, 7);
    QVERIFY2(QRegularExpression(R"(^prismatica-apply: cannot write ".*": No space left on device\n$)")
                 .match(run.err)
                 .hasMatch(),
             qPrintable(run.err));
    QCOMPARE(contentsOf(folder), before);
}

QTEST_GUILESS_MAIN(OutputFaultsTest)
#include "tst_output_faults.moc"
