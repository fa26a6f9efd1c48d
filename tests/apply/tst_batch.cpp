// prismatica-apply over many pictures: output names, shards, refusals before a batch starts, items that fail
// while the others are written, and a batch interrupted and taken up again.
#include "OutputPattern.h"
#include "ProgramRuns.h"
#include "Shard.h"

#include <QBuffer>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace prismatica;

namespace {

// A file that is missing or cannot be opened gives the same empty array as an empty one, so the
// tests check the exit status or the list of files before they compare contents.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the missing parent folders first, since QFile::open does not. QVERIFY returns from this
// helper only: when the open fails the test is marked failed, but its caller runs on.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every file below a folder, by its path in the folder, with its contents.
QMap<QString, QByteArray> filesIn(const QString& folder) {
    // A QMap keeps its keys sorted, so keys() can be compared with a literal list whatever order
    // the iterator finds the files in: "sub/deeper/two.png" comes before "sub/one.png". Hidden
    // files are listed too, so a temporary file left behind under a dot name shows up in the
    // comparison.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), contents(path));
    }
    return files;
}

// The items of --progress json, by input: status and message.
QMap<QString, QPair<QString, QString>> itemLines(const QString& out) {
    // The key is the file name without its folder, so the inputs of one run need different names
    // even when they lie in different folders; a second item of the same name would replace the
    // first. A line that is not a JSON object ends up under the empty name and so still counts in
    // size().
    QMap<QString, QPair<QString, QString>> items;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        const QJsonObject item = QJsonDocument::fromJson(line.toUtf8()).object();
        items.insert(QFileInfo(item.value("input").toString()).fileName(),
                     {item.value("status").toString(), item.value("message").toString()});
    }
    return items;
}

// Blank lines are dropped, so the size is the number of messages and constLast() is the last one
// said.
QStringList errorLines(const Outcome& outcome) {
    return outcome.err.split('\n', Qt::SkipEmptyParts);
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared; a
// slot with the suffix _data fills the table for the slot of the same name, which then runs once
// for each row. Output names, shard slices and the choice of a shard are tested by calling the
// functions directly, the rest by running the program and looking at its exit status, its two
// output streams and the files it leaves.
class BatchTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, and before each row of one that has a table,
    // so no row sees the files of another.
    void init();
    void outputNamesFollowThePattern_data();
    void outputNamesFollowThePattern();
    void foldersKeepTheirLayout();
    void shardsAreDisjointAndCoverEveryItem_data();
    void shardsAreDisjointAndCoverEveryItem();
    void shardsSliceTheSortedInputs();
    void shardsComeFromTheScheduler_data();
    void shardsComeFromTheScheduler();
    void aBadItemIsSaidAndTheOthersWritten_data();
    void aBadItemIsSaidAndTheOthersWritten();
    void refusedBeforeStarting_data();
    void refusedBeforeStarting();
    void aManifestGivesEachItemItsChain();
    void eachItemIsFilteredAsIfAlone_data();
    void eachItemIsFilteredAsIfAlone();
    void skipExistingPassesOverFinishedOutputs();
    void theQualityReachesTheEncoder();
    void anItemPastTheTimeoutIsWorthRetrying();
    void anInterruptedBatchIsTakenUpAgain_data();
    void anInterruptedBatchIsTakenUpAgain();
    void helpDocumentsTheBatchStatuses();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    // Small pictures, different from each other, at in/NAME.
    void makePictures(const QStringList& names);
    // The file a single-input run writes for `input` with these filters.
    QByteArray singleRun(const QString& input, const QString& output, const QStringList& filters);

    // Holds all the files of the current row. Replacing it in init() destroys the previous
    // QTemporaryDir, which removes its folder from the disk.
    std::unique_ptr<QTemporaryDir> dir_;
};

void BatchTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void BatchTest::makePictures(const QStringList& names) {
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Red and green follow the position, up to 31 * 8 = 248 and 23 * 10 = 230, so a flipped or
        // shifted result differs from the right one. Blue follows the index in the list: 0, 40, 80
        // and so on, wrapping at 256 (index 7 gives 280 % 256 = 24), so an output made from the
        // wrong picture has other bytes.
        QImage picture(32, 24, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 8, y * 10, int(i) * 40 % 256));
        QDir().mkpath(QFileInfo(path("in/" + names[i])).path());
        // QImage::save picks the format by the extension, so a name in .jpg gives a real JPEG.
        QVERIFY(picture.save(path("in/" + names[i])));
    }
}

// The reference the batch outputs are compared with, byte for byte. `filters` goes to the command
// line as it is, so it can carry options such as --quality too. `output` should lie outside the
// batch's output folder, or it would replace the file it is to be compared with. A failed run
// gives an empty array, which no written picture equals.
QByteArray BatchTest::singleRun(const QString& input, const QString& output, const QStringList& filters) {
    const Outcome outcome = apply(QStringList{input, output} + filters);
    return outcome.status == 0 ? contents(output) : QByteArray();
}

void BatchTest::outputNamesFollowThePattern_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("output");

    // Only the last extension is cut: a.b.png has the stem a.b, not a.
    QTest::newRow("stem, last extension only") << "out/{stem}.jpg"
                                               << "photos/a.b.png"
                                               << ""
                                               << "out/a.b.jpg";
    QTest::newRow("name") << "out/{name}"
                          << "photos/x.png"
                          << ""
                          << "out/x.png";
    QTest::newRow("ext keeps its case") << "out/{stem}-blur.{ext}"
                                        << "p/x.JPG"
                                        << ""
                                        << "out/x-blur.JPG";
    QTest::newRow("dir below the folder given") << "out/{dir}/{stem}.png"
                                                << "p/sub/deep/x.jpg"
                                                << "sub/deep"
                                                << "out/sub/deep/x.png";
    // The slash after {dir} has to go with it: the result is out/x.png and not out//x.png.
    QTest::newRow("an empty dir drops out") << "out/{dir}/{stem}.png"
                                            << "p/x.jpg"
                                            << ""
                                            << "out/x.png";
    // Putting in the empty text alone would give "/x.jpg.png", a path from the root of the file
    // system instead of the current folder. {name} keeps its own extension, hence the two in the
    // result.
    QTest::newRow("an empty dir at the start stays relative") << "{dir}/{name}.png"
                                                              << "x.jpg"
                                                              << ""
                                                              << "x.jpg.png";
    QTest::newRow("a placeholder twice") << "{stem}/{stem}.png"
                                         << "p/x.jpg"
                                         << ""
                                         << "x/x.png";
}

void BatchTest::outputNamesFollowThePattern() {
    QFETCH(QString, pattern);
    QFETCH(QString, input);
    QFETCH(QString, folder);
    QFETCH(QString, output);
    QVERIFY(isOutputPattern(pattern));
    QCOMPARE(expandOutputPattern(pattern, {input, folder}), output);
    // An expanded name has no placeholder left, so it must not be taken for a pattern again.
    QVERIFY(!isOutputPattern(output));
}

// A folder's pictures are found in its folders with --recursive, and only at its top without; what is not
// a picture by its name is left alone. Each output is what a single-input run writes.
void BatchTest::foldersKeepTheirLayout() {
    makePictures({"top.png", "sub/one.png", "sub/deeper/two.jpg"});
    // Were this file taken for an item, it would add a line to the errors and raise the total in
    // the summary above 3.
    write(path("in/sub/notes.txt"), "not a picture");
    const QStringList filters{"Swirl:Angle=90", "Invert"};

    const Outcome recursive =
        apply(QStringList{"--recursive", path("in"), path("out/{dir}/{stem}.png")} + filters);
    QVERIFY2(recursive.status == 0, qPrintable(recursive.err));
    // top.png lies directly in the folder given, so its {dir} is empty and it is written straight
    // into out. two.jpg becomes two.png, because the pattern uses the stem and gives its own
    // extension.
    QCOMPARE(filesIn(path("out")).keys(), (QStringList{"sub/deeper/two.png", "sub/one.png", "top.png"}));
    QCOMPARE(contents(path("out/sub/one.png")), singleRun(path("in/sub/one.png"), path("one.png"), filters));
    QCOMPARE(contents(path("out/sub/deeper/two.png")),
             singleRun(path("in/sub/deeper/two.jpg"), path("two.png"), filters));
    QCOMPARE(errorLines(recursive).size(), 1); // the summary
    QVERIFY2(errorLines(recursive).constLast().contains("3 of 3 written"), qPrintable(recursive.err));

    // Without --recursive the same folder yields top.png alone; the pictures in sub are neither
    // written nor counted as failures, since the status is 0.
    const Outcome top = apply(QStringList{path("in"), path("flat/{name}")} + filters);
    QVERIFY2(top.status == 0, qPrintable(top.err));
    QCOMPARE(filesIn(path("flat")).keys(), QStringList{"top.png"});
}

void BatchTest::shardsAreDisjointAndCoverEveryItem_data() {
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("count");
    QTest::newRow("40 in 4") << 40 << 4;
    // 10 / 4 is 2 in whole numbers, so each shard may hold 2 or 3 items.
    QTest::newRow("10 in 4, uneven") << 10 << 4;
    // 3 / 4 is 0, so a shard may hold no item or one, and at least one of the four is empty. An
    // empty shard is a valid result.
    QTest::newRow("fewer items than shards") << 3 << 4;
    QTest::newRow("one shard") << 7 << 1;
}

void BatchTest::shardsAreDisjointAndCoverEveryItem() {
    QFETCH(int, items);
    QFETCH(int, count);
    QList<int> all;
    for (int i = 0; i < items; ++i)
        all << i;
    QList<int> covered;
    for (int index = 0; index < count; ++index) {
        const QList<int> slice = Shard{index, count}.of(all);
        // Together with the check below this is exact when the count divides the items: 40 in 4
        // allows 10 or 11 for each shard, but the four must add up to 40, so each has 10.
        QVERIFY(slice.size() >= items / count && slice.size() <= items / count + 1); // balanced
        covered += slice;
    }
    // The slices are put together shard by shard, which need not be the order of the items, so
    // they are sorted before the comparison. A missing item would make the list shorter and one
    // taken twice would make it longer, so equality proves that the shards are disjoint and
    // complete.
    std::sort(covered.begin(), covered.end());
    QCOMPARE(covered, all); // each item once
}

// Shards slice the sorted inputs, whatever order the command line gives them in, so that every task of a
// job array takes its own items.
void BatchTest::shardsSliceTheSortedInputs() {
    const QStringList names{"a.png", "b.png", "c.png", "d.png", "e.png"};
    makePictures(names);
    QStringList inputs, reversed;
    for (const QString& name : names) {
        inputs << path("in/" + name);
        reversed.prepend(path("in/" + name));
    }
    QMap<QString, QByteArray> written;
    // Shard 0 gets the inputs in order and shard 1 gets them reversed, each with a folder of its
    // own, so that it can be seen which shard wrote what.
    for (int index = 0; index < 2; ++index) {
        const QString out = path(QStringLiteral("shard%1").arg(index));
        const Outcome outcome =
            apply((index ? reversed : inputs) +
                  QStringList{out + "/{stem}.png", "Invert", "--shard", QStringLiteral("%1/2").arg(index)});
        QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
        const QMap<QString, QByteArray> files = filesIn(out);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            // A name found in both folders would mean that two tasks did the same item.
            QVERIFY2(!written.contains(it.key()), qPrintable(it.key()));
            written.insert(it.key(), it.value());
        }
    }
    QVERIFY(apply(inputs + QStringList{path("whole/{stem}.png"), "Invert"}).status == 0);
    // The two shards together equal an unsharded run, in names and in bytes.
    QCOMPARE(written, filesIn(path("whole")));
    // Shards are taken in strides, not in blocks: shard 0 of 2 has the sorted positions 0, 2 and
    // 4, which are a, c and e, and shard 1 has b and d.
    QCOMPARE(filesIn(path("shard0")).keys(), (QStringList{"a.png", "c.png", "e.png"}));
}

void BatchTest::shardsComeFromTheScheduler_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QStringList>("environment");
    // The value of --shard-count; 0 stands for not given.
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("shard"); // INDEX/COUNT, or the start of the problem

    QTest::newRow("--shard") << "2/4" << QStringList{} << 0 << "2/4";
    QTest::newRow("--shard over Slurm's")
        << "1/2" << QStringList{"SLURM_ARRAY_TASK_ID=3", "SLURM_ARRAY_TASK_COUNT=4"} << 0 << "1/2";
    // With neither a flag nor a scheduler's variables the batch is one shard that holds
    // everything, so the callers need no special case for it.
    QTest::newRow("nothing: the whole batch") << "" << QStringList{} << 0 << "0/1";
    QTest::newRow("Slurm") << "" << QStringList{"SLURM_ARRAY_TASK_ID=3", "SLURM_ARRAY_TASK_COUNT=4"} << 0
                           << "3/4";
    // Slurm arrays may start at any number, so the lowest task id is subtracted: 4 - 1 = 3, the
    // last of 4 shards. Without SLURM_ARRAY_TASK_MIN, as in the row above, the id is taken as the
    // index.
    QTest::newRow("Slurm, an array from 1")
        << "" << QStringList{"SLURM_ARRAY_TASK_ID=4", "SLURM_ARRAY_TASK_MIN=1", "SLURM_ARRAY_TASK_COUNT=4"}
        << 0 << "3/4";
    // Kubernetes gives the index of the pod but not the number of completions, so the count has to
    // come from --shard-count.
    QTest::newRow("Kubernetes") << "" << QStringList{"JOB_COMPLETION_INDEX=2"} << 5 << "2/5";
    QTest::newRow("--shard 4/4") << "4/4" << QStringList{} << 0
                                 << "--shard 4/4: the shard's index is from 0 to 3";
    QTest::newRow("--shard 0/0") << "0/0" << QStringList{} << 0
                                 << "--shard 0/0: a batch is split into at least 1";
    QTest::newRow("--shard -1/4") << "-1/4" << QStringList{} << 0 << "--shard -1/4: the shard's index";
    QTest::newRow("--shard 2") << "2" << QStringList{} << 0 << "--shard 2 is not INDEX/COUNT";
    QTest::newRow("--shard a/b") << "a/b" << QStringList{} << 0 << "--shard a/b is not INDEX/COUNT";
    // No minimum is given, so 4 is taken as the index, and the indexes of 4 shards end at 3. The
    // message names the variables and not --shard, since that is where the user has to look.
    QTest::newRow("Slurm past its count")
        << "" << QStringList{"SLURM_ARRAY_TASK_ID=4", "SLURM_ARRAY_TASK_COUNT=4"} << 0
        << "SLURM_ARRAY_TASK_ID=4 of SLURM_ARRAY_TASK_COUNT=4: the shard's index is from 0 to 3";
    QTest::newRow("Slurm without a count") << "" << QStringList{"SLURM_ARRAY_TASK_ID=1"} << 0
                                           << "SLURM_ARRAY_TASK_ID=1 of SLURM_ARRAY_TASK_COUNT=: not";
    QTest::newRow("Kubernetes without a count") << "" << QStringList{"JOB_COMPLETION_INDEX=2"} << 0
                                                << "JOB_COMPLETION_INDEX=2 of --shard-count 0: give";
    // A count alone does not say which shard this is, so it is refused instead of falling back to
    // the whole batch, which would have every task do all the work.
    QTest::newRow("a count without Kubernetes")
        << "" << QStringList{} << 3 << "--shard-count takes its index";
}

void BatchTest::shardsComeFromTheScheduler() {
    QFETCH(QString, flag);
    QFETCH(QStringList, environment);
    QFETCH(int, count);
    QFETCH(QString, shard);
    // A default QProcessEnvironment is empty and takes nothing from the process, so the rows give
    // the same result when the tests themselves run in a Slurm or Kubernetes job.
    QProcessEnvironment variables;
    for (const QString& variable : environment)
        variables.insert(variable.section('=', 0, 0), variable.section('=', 1));
    // parseShard is handed only the flag; the variables are looked at when the flag is empty.
    const ParsedShard parsed = flag.isEmpty() ? shardFromEnvironment(variables, count) : parseShard(flag);
    // Either branch catches the opposite outcome: a shard where a problem was expected does not
    // equal the message, and a problem does not start with "2/4".
    if (parsed.shard)
        QCOMPARE(QStringLiteral("%1/%2").arg(parsed.shard->index).arg(parsed.shard->count), shard);
    else
        QVERIFY2(parsed.problem.startsWith(shard), qPrintable(parsed.problem));
}

void BatchTest::aBadItemIsSaidAndTheOthersWritten_data() {
    QTest::addColumn<QByteArray>("bytes"); // of in/b.png, between a.png and c.png; none: missing
    QTest::addColumn<QString>("message");

    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "png");
    // The first half still begins with the PNG signature, so the file is recognised as a picture
    // and fails only when its data run out. That is told apart from the next row, where the format
    // is not recognised at all.
    QTest::newRow("damaged: cut short") << png.left(png.size() / 2) << "it is truncated";
    QTest::newRow("not a picture") << QByteArray("plain text\n") << "it is not a picture";
    QTest::newRow("missing") << QByteArray() << "there is no such file";
    // A marker for the test below, which makes the picture itself, and not the contents of the
    // file.
    QTest::newRow("too wide for the GPU") << QByteArray("wide") << "pixels a side the GPU can render";
}

void BatchTest::aBadItemIsSaidAndTheOthersWritten() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    makePictures({"a.png", "c.png"});
    if (bytes == "wide") {
        // One pixel high, so that only the width is out of range and the picture stays small in
        // memory: 40000 pixels of 4 bytes, 160 kB.
        QImage wide(40000, 1, QImage::Format_RGB32);
        wide.fill(Qt::red);
        QVERIFY(wide.save(path("in/b.png")));
    } else if (!bytes.isEmpty()) {
        write(path("in/b.png"), bytes);
    }
    const Outcome outcome = apply({path("in/a.png"), path("in/b.png"), path("in/c.png"), path("out/{name}"),
                                   "Invert", "--progress", "json"});
    // Status 15 says that some items failed while the batch ran to its end. c.png comes after the
    // bad item, so finding it written shows that the run went on.
    QVERIFY2(outcome.status == 15, qPrintable(QStringLiteral("%1: %2").arg(outcome.status).arg(outcome.err)));
    QCOMPARE(filesIn(path("out")).keys(), (QStringList{"a.png", "c.png"}));
    const QStringList lines = errorLines(outcome);
    QVERIFY2(lines.size() == 2, qPrintable(outcome.err + outcome.out)); // the item, and the summary
    QVERIFY2(lines[0].contains(path("in/b.png")) && lines[0].contains(message), qPrintable(lines[0]));
    QVERIFY2(lines[1].contains("2 of 3 written") && lines[1].contains("1 failed"), qPrintable(lines[1]));
    const auto items = itemLines(outcome.out);
    QCOMPARE(items.value("a.png").first, "written");
    QCOMPARE(items.value("b.png").first, "failed");
    // The JSON item on standard output carries the same text as the line on standard error,
    // without the program's name in front, so a script need not read both.
    QCOMPARE("prismatica-apply: " + items.value("b.png").second, lines[0]);
    QCOMPARE(items.value("c.png").first, "written");
}

// {in} and {out} stand for folders not known until the row runs, and the test puts in their paths;
// {stem}, {ext} and {name} are left for the program. The message is a regular expression, matched
// after the program's name is cut off, so ^ is the start of the message itself.
void BatchTest::refusedBeforeStarting_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const QStringList two{"{in}/a.png", "{in}/b.png"};
    // Both inputs have the extension png, so {ext}.png expands to png.png twice and the second
    // picture would replace the first.
    QTest::newRow("two inputs to one output")
        << two + QStringList{"{out}/{ext}.png", "Invert"} << QByteArray() << 2
        << R"(^".*/a.png" and ".*/b.png" would both be written to ".*/out/png.png"$)";
    QTest::newRow("an output over an input")
        << two + QStringList{"{in}/{name}", "Invert"} << QByteArray() << 2
        << R"(^".*/in/a.png" would be written over the input ".*/in/a.png"$)";
    // a.png is a file, so no folder can be made at that path. This is found before the first item
    // is filtered.
    QTest::newRow("an output folder below a file")
        << two + QStringList{"{in}/a.png/{name}", "Invert"} << QByteArray() << 7
        << R"(^cannot make the output folder ".*/in/a.png"$)";
    QTest::newRow("an unknown format") << two + QStringList{"{out}/{stem}.xyz", "Invert"} << QByteArray() << 7
                                       << R"(^cannot write ".*/out/a.xyz": unknown picture format "xyz")";
    QTest::newRow("--shard 4/4") << two + QStringList{"{out}/{name}", "Invert", "--shard", "4/4"}
                                 << QByteArray() << 2 << "^--shard 4/4: the shard's index is from 0 to 3";
    QTest::newRow("--shard 0/0") << two + QStringList{"{out}/{name}", "Invert", "--shard", "0/0"}
                                 << QByteArray() << 2
                                 << "^--shard 0/0: a batch is split into at least 1 shard";
    // One input and a plain output name make a single run, where an option for batches has no
    // meaning; it is refused rather than ignored.
    QTest::newRow("a batch option for one picture")
        << QStringList{"{in}/a.png", "{out}/a.png", "Invert", "--skip-existing"} << QByteArray() << 2
        << "^--skip-existing shapes a batch";
    QTest::newRow("--recursive without an output pattern")
        << QStringList{"--recursive", "{in}", "{out}/x.png", "Invert"} << QByteArray() << 2
        << "^a batch needs an output name with";
    QTest::newRow("--progress of another kind")
        << two + QStringList{"{out}/{name}", "Invert", "--progress", "bar"} << QByteArray() << 2
        << "^--progress takes json";
    QTest::newRow("--quality 101") << two + QStringList{"{out}/{name}", "Invert", "--quality", "101"}
                                   << QByteArray() << 2 << "^--quality takes a whole number from 0 to 100";
    QTest::newRow("--jobs 0") << two + QStringList{"{out}/{name}", "Invert", "--jobs", "0"} << QByteArray()
                              << 2 << "^--jobs takes a positive whole number";

    // A line with nothing wrong in it. The manifests below begin with it, so an error on a later
    // line must be found before this item is written: the whole manifest is read before the batch
    // starts.
    const QByteArray good = R"({"input": "{in}/a.png", "output": "{out}/a.png", "filters": ["Invert"]})"
                            "\n";
    QTest::newRow("a manifest line that is not JSON")
        << QStringList{} << good + "\n" + R"({"input": "{in}/b.png", "output": )" << 17
        << R"(^.*/manifest.jsonl:3: not JSON: )";
    QTest::newRow("a manifest line without its output")
        << QStringList{} << good + R"({"input": "{in}/b.png"})" << 17
        << R"(^.*/manifest.jsonl:2: "input" and "output" are file names, and both are needed$)";
    QTest::newRow("a manifest line with an unknown filter")
        << QStringList{} << good + R"({"input": "{in}/b.png", "output": "{out}/b.png", "filters": ["Swril"]})"
        << 17 << R"(^.*/manifest.jsonl:2: unknown filter "Swril"; did you mean Swirl)";
    // An unknown key is an error, because ignoring the misspelt one would drop the filters the
    // user asked for.
    QTest::newRow("a manifest line with an unknown key")
        << QStringList{}
        << good + R"({"input": "{in}/b.png", "output": "{out}/b.png", "fitlers": ["Invert"]})" << 17
        << R"(^.*/manifest.jsonl:2: unknown key "fitlers")";
    // These arguments name no filter, so there is nothing for the line to fall back on.
    QTest::newRow("a manifest line without filters, and none given")
        << QStringList{} << good + R"({"input": "{in}/b.png", "output": "{out}/b.png"})" << 17
        << R"(^.*/manifest.jsonl:2: no filter to apply)";
    QTest::newRow("a manifest of two items to one output")
        << QStringList{}
        << good + R"({"input": "{in}/b.png", "output": "{out}/a.png", "filters": ["Invert"]})" << 2
        << R"(^".*/a.png" and ".*/b.png" would both be written to ".*/out/a.png"$)";
    // The manifest column is empty, so the test writes no file and the arguments name one that
    // does not exist.
    QTest::newRow("a missing manifest") << QStringList{"--manifest", "{in}/none.jsonl"} << QByteArray() << 17
                                        << R"(^cannot read the manifest ".*/none.jsonl": )";
}

// Nothing is written when the command line, the manifest or the outputs are wrong: one line says why.
void BatchTest::refusedBeforeStarting() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, manifest);
    QFETCH(int, status);
    QFETCH(QString, message);
    makePictures({"a.png", "b.png"});
    if (!manifest.isEmpty()) {
        // The folders have to be put into the manifest's text too, as the program takes its file
        // names as they stand.
        write(path("manifest.jsonl"),
              manifest.replace("{in}", path("in").toUtf8()).replace("{out}", path("out").toUtf8()));
        arguments << "--manifest" << path("manifest.jsonl");
    }
    for (QString& argument : arguments)
        argument.replace("{in}", path("in")).replace("{out}", path("out"));
    // Taken after the pictures and the manifest are written, so any difference later on is the
    // program's doing. The contents are compared too, which catches an input that was written
    // over.
    const QMap<QString, QByteArray> before = filesIn(dir_->path());

    const Outcome outcome = apply(arguments);
    QVERIFY2(outcome.status == status,
             qPrintable(QStringLiteral("%1: %2").arg(outcome.status).arg(outcome.err)));
    const QStringList lines = errorLines(outcome);
    // Exactly one line: a refused batch has no summary, as no item was started.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(QRegularExpression(message).match(lines[0].mid(QString("prismatica-apply: ").size())).hasMatch(),
             qPrintable(lines[0]));
    QCOMPARE(filesIn(dir_->path()), before);
    QVERIFY(outcome.out.isEmpty());
}

// A line's own filters or preset, else the command line's; each output as a single-input run writes it.
void BatchTest::aManifestGivesEachItemItsChain() {
    makePictures({"a.png", "b.png", "c.png"});
    write(
        path("swirl.prismatica"),
        R"({"format": "prismatica-preset", "version": 1, "layers": [{"filter": "Swirl", "values": {"Angle": 45}}]})");
    // The third place takes the rest of the object, with its leading comma, or nothing for an item
    // that has no chain of its own. The three texts are put in by a single arg() call, so a "%1"
    // inside a path would not be replaced in turn.
    const QString line = R"({"input": "%1", "output": "%2"%3})";
    const auto item = [&](const QString& name, const QString& chain) {
        return line.arg(path("in/" + name), path("out/" + name), chain).toUtf8() + "\n";
    };
    // The items are out of alphabetical order and have a blank line between them, which must not
    // count as an item: three are reported below.
    write(path("items.jsonl"),
          item("c.png", R"(, "filters": ["Gaussian Blur:Radius=3", "Invert"])") + "\n" + item("a.png", "") +
              item("b.png", QStringLiteral(R"(, "preset": "%1")").arg(path("swirl.prismatica"))));
    // Vignette is only for the line without a chain. a.png gets it, while c.png and b.png are
    // compared with runs that do not have it, so it is neither added to nor put in place of their
    // own.
    const Outcome outcome = apply({"--manifest", path("items.jsonl"), "Vignette", "--progress", "json"});
    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    QCOMPARE(itemLines(outcome.out).size(), 3);
    QCOMPARE(contents(path("out/c.png")),
             singleRun(path("in/c.png"), path("c.png"), {"Gaussian Blur:Radius=3", "Invert"}));
    QCOMPARE(contents(path("out/a.png")), singleRun(path("in/a.png"), path("a.png"), {"Vignette"}));
    QCOMPARE(contents(path("out/b.png")), singleRun(path("in/b.png"), path("b.png"), {"Swirl:Angle=45"}));
}

void BatchTest::eachItemIsFilteredAsIfAlone_data() {
    QTest::addColumn<QString>("jobs");
    QTest::newRow("one thread reads, writes, and reads into what it wrote") << "1";
    QTest::newRow("two threads") << "2";
    QTest::newRow("three threads, two pictures read ahead") << "3";
}

// A run keeps its filters, their textures and the pictures it wrote from one item to the next, and reads
// the next picture into the memory of the one written: each output is still its own picture's, as a
// single-input run writes it, when the size, the settings, the number of passes or the chain change between
// items.
void BatchTest::eachItemIsFilteredAsIfAlone() {
    QFETCH(QString, jobs);
    // The colours stay in range for both sizes used: red goes down to 200 - 31 * 6 = 14 and green
    // up to 29 * 8 = 232. Each picture has a shade of its own, so pixels left over from another
    // one change the output.
    const auto shot = [](QSize size, int shade) {
        QImage picture(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, qRgb(200 - x * 6, y * 8, shade));
        return picture;
    };
    // Qt's JPEG writer always gives a resolution; a unit of 0 in the JFIF header gives none.
    const auto saveWithoutResolution = [&](const QImage& picture, const QString& name) {
        QBuffer jpeg;
        QVERIFY(jpeg.open(QIODevice::WriteOnly) && picture.save(&jpeg, "JPEG"));
        QByteArray bytes = jpeg.data();
        // Makes sure of the layout before a byte is changed: two markers and a length take bytes 0
        // to 5, the identifier 6 to 10, the version 11 and 12, and the unit of the resolution is
        // byte 13. The length is given because the identifier ends in a zero byte, which would
        // otherwise be left out.
        QCOMPARE(bytes.mid(6, 5), QByteArray("JFIF\0", 5));
        bytes[13] = 0;
        write(path("in/" + name), bytes);
    };
    // QImage::save does not make folders, and the first picture is saved without the help of
    // write().
    QDir().mkpath(path("in"));
    QImage described = shot({32, 24}, 10);
    described.setText("Description", "the first photo");
    QVERIFY(described.save(path("in/a.jpg")));
    QImage fine = shot({32, 24}, 60);
    // 11811 dots per metre * 0.0254 metres per inch = 299.9994, which rounds to 300.
    fine.setDotsPerMeterX(11811); // 300 dpi
    fine.setDotsPerMeterY(11811);
    QVERIFY(fine.save(path("in/b.jpg")));
    saveWithoutResolution(shot({32, 24}, 110), "c.jpg");
    saveWithoutResolution(shot({32, 24}, 160), "d.jpg");
    QVERIFY(shot({20, 30}, 210).save(path("in/e.jpg")));
    // Each picture is read into the memory of the one two before it, with two threads or one.
    const QList<QPair<QString, QStringList>> items{
        {"a", {"Gaussian Blur:Radius=3"}},
        {"b", {"Gaussian Blur:Radius=20"}},          // blurred on a shrunk copy: two passes more
        {"c", {"Gaussian Blur:Radius=3"}},           // keeps no text of a's
        {"d", {"Gaussian Blur:Radius=3", "Invert"}}, // keeps no resolution of b's
        {"e", {"Gaussian Blur:Radius=3"}}};          // another size
    QByteArray manifest;
    // The compact form has no line breaks, which a manifest with one object to a line needs, and
    // QJsonDocument escapes the paths.
    for (const auto& [name, filters] : items)
        manifest += QJsonDocument(QJsonObject{{"input", path("in/" + name + ".jpg")},
                                              {"output", path("out/" + name + ".png")},
                                              {"filters", QJsonArray::fromStringList(filters)}})
                        .toJson(QJsonDocument::Compact) +
                    "\n";
    write(path("items.jsonl"), manifest);
    const Outcome outcome = apply({"--manifest", path("items.jsonl"), "--jobs", jobs});
    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    // Whole files are compared and not only pixels, so a text or a resolution carried over from an
    // earlier picture makes the check fail as well.
    for (const auto& [name, filters] : items)
        QVERIFY2(contents(path("out/" + name + ".png")) ==
                     singleRun(path("in/" + name + ".jpg"), path(name + ".png"), filters),
                 qPrintable(name));
}

void BatchTest::skipExistingPassesOverFinishedOutputs() {
    makePictures({"a.png", "b.png", "c.png"});
    // Not a picture on purpose: an output is passed over because it exists, without a look at what
    // is in it. The text also shows whether the file was touched.
    write(path("out/b.png"), "written before");
    const QStringList batch{path("in"), path("out/{name}"), "Invert", "--progress", "json"};

    const Outcome skipping = apply(batch + QStringList{"--skip-existing"});
    // A skipped item is not a failure, so the status stays 0.
    QVERIFY2(skipping.status == 0, qPrintable(skipping.err));
    QCOMPARE(contents(path("out/b.png")), QByteArray("written before"));
    const auto items = itemLines(skipping.out);
    QCOMPARE(items.value("a.png").first, "written");
    QCOMPARE(items.value("b.png").first, "skipped");
    QCOMPARE(items.value("c.png").first, "written");
    QVERIFY2(errorLines(skipping).constLast().contains("2 of 3 written, 1 passed over"),
             qPrintable(skipping.err));

    // Without --skip-existing the same batch writes over what is there, so b.png is now the
    // filtered picture.
    const Outcome again = apply(batch);
    QVERIFY2(again.status == 0, qPrintable(again.err));
    QCOMPARE(contents(path("out/b.png")), singleRun(path("in/b.png"), path("b.png"), {"Invert"}));
}

// --quality is the JPEG encoder's, for one picture and in a batch alike.
void BatchTest::theQualityReachesTheEncoder() {
    makePictures({"a.png"});
    QMap<QString, QByteArray> batches;
    for (const char* quality : {"20", "95"}) {
        const QString out = path(QStringLiteral("q%1/{stem}.jpg").arg(quality));
        // The {stem} in the output name makes this a batch, though it has one input; singleRun
        // gives a plain name and so covers the other case.
        const Outcome outcome = apply({path("in/a.png"), out, "Invert", "--quality", quality});
        QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
        batches.insert(quality, contents(path(QStringLiteral("q%1/a.jpg").arg(quality))));
    }
    QCOMPARE(batches.value("20"), singleRun(path("in/a.png"), path("a.jpg"), {"Invert", "--quality", "20"}));
    // Equality with the single run would hold even if both ignored the option. A larger file at 95
    // than at 20 shows that the number has an effect.
    QVERIFY(batches.value("95").size() > batches.value("20").size());
}

// A filter that takes minutes on the second item: the run stops with the status to retry, keeps what it
// wrote, leaves nothing partial and says which item it stopped on.
void BatchTest::anItemPastTheTimeoutIsWorthRetrying() {
    makePictures({"a.png", "c.png"});
    // The loop in the filter below runs for each pixel: 1024 * 1024 pixels * 40000 rounds is about
    // 42 thousand million sines, far more than fits in the 2 seconds allowed.
    QImage large(1024, 1024, QImage::Format_RGB32);
    large.fill(Qt::gray);
    QVERIFY(large.save(path("in/b.png")));
    // The sum goes into the colour, scaled down by 1e-9, because a shader compiler may drop a loop
    // whose result is not used.
    write(path("filters/slow.frag"), "//! name: Slow\n//! category: Faults\n//! description: Takes minutes.\n"
                                     "//! param Work: number 0..1 = 1\n"
                                     "uniform float Work;\n"
                                     "vec4 effect(vec2 pixel) {\n"
                                     "    float sum = 0.0;\n"
                                     "    for (int i = 0; i < int(Work * 40000.0); ++i)\n"
                                     "        sum += sin(float(i) * pixel.y);\n"
                                     "    return vec4(0.0, 0.0, 1.0, 1.0) + 1e-9 * sum;\n"
                                     "}\n");
    const QString line = R"({"input": "%1", "output": "%2", "filters": ["%3"]})";
    QByteArray manifest;
    // The slow item is in the middle: a.png is finished before it and must stay, c.png comes after
    // it and must not appear.
    for (const auto& [name, filter] : {std::pair{"a.png", "Invert"}, {"b.png", "Slow"}, {"c.png", "Invert"}})
        manifest += line.arg(path(QStringLiteral("in/") + name), path(QStringLiteral("out/") + name), filter)
                        .toUtf8() +
                    "\n";
    write(path("items.jsonl"), manifest);
    const Outcome outcome =
        apply({"--manifest", path("items.jsonl"), "--filters", path("filters"), "--timeout", "2"});
    // 16 is not the 15 of failed items, so a job script can tell a run worth repeating from one
    // with bad inputs.
    QVERIFY2(outcome.status == 16, qPrintable(QStringLiteral("%1: %2").arg(outcome.status).arg(outcome.err)));
    QVERIFY2(outcome.err.contains(QStringLiteral("stopped after 2 s on \"%1\"").arg(path("in/b.png"))),
             qPrintable(outcome.err));
    // Hidden files are listed as well, so this also rules out a partial b.png under a temporary
    // name.
    QCOMPARE(filesIn(path("out")).keys(), QStringList{"a.png"});
}

void BatchTest::anInterruptedBatchIsTakenUpAgain_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

// The batch stops while it writes into out/b, its second folder: the files of out/a stay, out/b holds
// nothing, and a rerun with --skip-existing writes out/b and leaves out/a alone.
void BatchTest::anInterruptedBatchIsTakenUpAgain() {
    QFETCH(int, signal);
    makePictures({"a/1.png", "a/2.png", "b/3.png", "b/4.png"});
    // canonicalFilePath() resolves symbolic links but gives an empty text for a path that does not
    // exist, so it is asked for the temporary folder and "/out", not made yet, is added after it.
    // The program and the fault settings below are then given the same spelling of the folder.
    const QString out = QFileInfo(dir_->path()).canonicalFilePath() + "/out";
    const QString stalled = path("stalled");
    const QStringList batch{"--recursive", path("in"),   out + "/{dir}/{stem}.png",
                            "Invert",      "--progress", "json"};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The dynamic linker loads this library into the program ahead of its others, so it can step
    // in when files are written. The settings are made for this one process, not for the test's
    // own environment, so the rerun below is free of them.
    environment.insert("LD_PRELOAD", FILE_FAULTS);
    environment.insert("PRISMATICA_FAULT_FOLDER", out + "/b");
    environment.insert("PRISMATICA_FAULT", "stall:" + stalled);
    // AddressSanitizer stops a program at its start when another library is loaded before its
    // runtime, as a preloaded one is; this turns that check off. The options already set are kept
    // in front of the colon.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");

    QProcess process;
    process.setProcessEnvironment(environment);
    // One worker: the pictures are written in order, so out/a is complete when out/b's first file stalls.
    process.start(PRISMATICA_APPLY, batch + QStringList{"--jobs", "1"});
    // The file `stalled` is the sign that the program has reached out/b, so the signal is sent at
    // a known point and not after a guessed delay. A program that ends early also ends the wait,
    // and the next check then shows its errors.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(stalled) || process.state() == QProcess::NotRunning, 120000);
    QVERIFY2(QFile::exists(stalled), process.readAllStandardError().constData());
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    // A signal that is not handled would give CrashExit. NormalExit with status 12 shows that the
    // program caught it, cleaned up and ended by itself.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 12, qPrintable(err));
    const QMap<QString, QByteArray> finished = filesIn(out);
    // No b/3.png, whole or partial: the file that was being written when the signal came is gone,
    // so --skip-existing cannot take it for finished.
    QCOMPARE(finished.keys(), (QStringList{"a/1.png", "a/2.png"}));
    // The item that stalled counts as not done, together with the one never started: 2 written and
    // 2 not done make the 4.
    QVERIFY2(err.contains("2 of 4 written") && err.contains("2 not done"), qPrintable(err));

    const Outcome rerun = apply(batch + QStringList{"--skip-existing"});
    QVERIFY2(rerun.status == 0, qPrintable(rerun.err));
    // itemLines goes by the name without the folder, which works here because the four pictures
    // have different numbers.
    const auto items = itemLines(rerun.out);
    QCOMPARE(items.value("1.png").first, "skipped");
    QCOMPARE(items.value("2.png").first, "skipped");
    QCOMPARE(items.value("3.png").first, "written");
    QCOMPARE(items.value("4.png").first, "written");
    const QMap<QString, QByteArray> all = filesIn(out);
    QCOMPARE(all.keys(), (QStringList{"a/1.png", "a/2.png", "b/3.png", "b/4.png"}));
    // The same bytes as before the rerun, so out/a was left as it was.
    QCOMPARE(all.value("a/1.png"), finished.value("a/1.png"));
    QCOMPARE(all.value("b/3.png"), singleRun(path("in/b/3.png"), path("3.png"), {"Invert"}));
}

void BatchTest::helpDocumentsTheBatchStatuses() {
    const Outcome help = apply({"--help"});
    QCOMPARE(help.status, 0);
    // The pattern wants the number at the start of a line, after two spaces, with two more and a
    // word behind it. A 15 that turns up elsewhere in the help does not count.
    for (int status : {15, 16, 17})
        QVERIFY2(help.out.contains(QRegularExpression(QString(R"(\n  %1  \w)").arg(status))),
                 qPrintable(QString::number(status)));
    // The options are looked for with their value names, so the help must also say what each one
    // takes.
    for (const char* option : {"--recursive", "--manifest <FILE>", "--skip-existing", "--progress <json>",
                               "--shard <INDEX/COUNT>", "--shard-count <N>", "--jobs <N>", "{stem}"})
        QVERIFY2(help.out.contains(option), option);
}

// A QCoreApplication is enough, as QImage and QProcess need no window system; the tests can run on
// a machine without a display.
QTEST_GUILESS_MAIN(BatchTest)
#include "tst_batch.moc"
