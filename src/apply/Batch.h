#pragma once

#include "FilterSettings.h"
#include "OutputPattern.h"
#include "PictureDepth.h"
#include "Settings.h"
#include "Shard.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QImage>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace prismatica {

// The options of prismatica-apply that shape a batch.
struct BatchOptions {
    QCommandLineOption recursive{
        QStringLiteral("recursive"),
        QStringLiteral("Takes the pictures in the folders given and in their folders.")};
    QCommandLineOption manifest{
        QStringLiteral("manifest"),
        QStringLiteral(
            "Takes the items of FILE, one JSON object a line: {\"input\": IN, \"output\": OUT} with "
            "\"filters\": [FILTER, ...] or \"preset\": FILE of their own if they like."),
        QStringLiteral("FILE")};
    QCommandLineOption skipExisting{QStringLiteral("skip-existing"),
                                    QStringLiteral("Passes over items whose output exists (it is complete: "
                                                   "outputs appear only when written whole).")};
    QCommandLineOption progress{
        QStringLiteral("progress"),
        QStringLiteral("With json: one JSON line per item on stdout (input, output, status, milliseconds, "
                       "message). A terminal shows a bar on stderr anyway."),
        QStringLiteral("json")};
    QCommandLineOption shard{QStringLiteral("shard"),
                             QStringLiteral("Takes one slice of the batch, 0/4 to 3/4; by default "
                                            "SLURM_ARRAY_TASK_ID of SLURM_ARRAY_TASK_COUNT."),
                             QStringLiteral("INDEX/COUNT")};
    QCommandLineOption shardCount{QStringLiteral("shard-count"),
                                  QStringLiteral("The slices of a Kubernetes Indexed Job, whose index is "
                                                 "JOB_COMPLETION_INDEX."),
                                  QStringLiteral("N")};
    QCommandLineOption jobs{QStringLiteral("jobs"),
                            QStringLiteral("Threads that read and write pictures while the GPU renders "
                                           "(the processor's cores), and the pictures held in memory "
                                           "(at least 2)."),
                            QStringLiteral("N")};

    QList<QCommandLineOption> all() const {
        return {recursive, manifest, skipExisting, progress, shard, shardCount, jobs};
    }
};

// What --help says of batches.
inline constexpr const char* batchHelp = R"(
Batches: prismatica-apply [--recursive] IN... PATTERN [FILTER...] filters every IN (a file, or the
pictures in a folder; in its folders too with --recursive) into PATTERN, a name with {name} (the
input's file name), {stem} (that name without its extension), {ext} (the extension) or {dir} (the
input's folder below the folder given), e.g. 'out/{dir}/{stem}.jpg'. With --manifest FILE each line
is an item: {"input": "a.jpg", "output": "out/a.png", "filters": ["Swirl:Angle=90"]} (or "preset":
FILE; without either, the FILTERs and --preset given). The batch is refused before it starts when
two items would write one file or an output folder cannot be written. An item that fails says so
in a line, and the others go on; a summary line ends the run. Outputs appear only when complete:
after an interruption, run again with --skip-existing. --shard INDEX/COUNT takes every COUNT-th
item from the INDEX-th, in the order of the sorted inputs or the manifest's lines (by default from
SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT, or JOB_COMPLETION_INDEX with --shard-count N).
--timeout limits each item's filters.
)";

// A batch's command line: INPUT... PATTERN [FILTER...], or --manifest FILE [FILTER...].
struct BatchArguments {
    QStringList inputs;
    QString pattern;
    QStringList filters;
    QString manifest;
    QString problem; // why the command line makes no batch, when it does not
};

// The batch a command line asks for; nullopt when it names one input and one output, as before batches.
// A batch is asked for by --manifest, --recursive or an output pattern; the first argument that is a pattern
// ends the inputs.
std::optional<BatchArguments> batchArguments(const QCommandLineParser& parser, const BatchOptions& options);

// One picture to filter, and where its result goes.
struct BatchItem {
    QString input, output;
    QList<Settings> chain;
};

// The items of a batch, in the order they are sliced into shards and run, or why there are none.
struct BatchItems {
    QList<BatchItem> items;
    QString problem;
    bool badManifest = false;
};

// The files named (one that cannot be read fails as an item, and the others run), and the pictures in the
// folders named (in their folders too when `recursive`), sorted by path, each with its output name from the
// pattern.
BatchItems itemsFromInputs(const BatchArguments& arguments, bool recursive, const QList<Settings>& chain);

// The items of a manifest, in its order. A line's own filters (or preset) replace `chain`; a line without
// is given `chain`. A problem names the file and line. Filters that take a Target need `hasTarget`.
BatchItems itemsFromManifest(const QString& path, const QList<Settings>& chain, OutOfRange outOfRange,
                             bool hasTarget);

// Why these items cannot run, before any is: two of them write the same file, or one writes over an input.
// Empty when they can.
QString clashingOutputs(const QList<BatchItem>& items);
// Why the outputs cannot be written, before any is: a format that is not known, or a folder that cannot be
// made or written in (those that are missing are made). Empty when they can.
QString unwritableOutputs(const QList<BatchItem>& items);

struct BatchSettings {
    bool skipExisting = false;
    bool jsonProgress = false;
    int jobs = 1;
    Shard shard;
    double timeout = 0;         // for each item's render; none for 0
    int quality = -1;           // of lossy outputs; -1 for the format's default
    bool stripMetadata = false; // the outputs keep only the colour profile of what their inputs carry
    // The bits a channel items are filtered and written at; each input's own when not given.
    std::optional<ChannelDepth> depth;
    QImage target;
    std::function<bool()> cancelled;
    // Why a filter did not run on a picture of a size, in words for the user.
    std::function<QString(const QString& filter, QSize inputSize)> filterFailure;
};

// The settings of the batch's options, or why they are wrong.
struct ParsedBatchSettings {
    BatchSettings settings;
    QString problem;
};
ParsedBatchSettings parseBatchSettings(const QCommandLineParser& parser, const BatchOptions& options,
                                       const QProcessEnvironment& environment);

enum class BatchEnd {
    AllWritten,       // or passed over as written before
    SomeInputsFailed, // and the others written: running again would fail alike
    Retriable,        // the GPU was lost, an item timed out, memory or disk ran out: running again may work
    Interrupted,
};

// Runs the items (of the shard: `settings.shard` is not applied here), with one line per item that fails and
// a summary at the end. Reading and writing pictures runs on `settings.jobs` threads, while the calling
// thread renders on its GPU context. `timedOutStatus` is the exit status when an item's render outlasts the
// timeout.
BatchEnd runBatch(const QList<BatchItem>& items, const BatchSettings& settings, int timedOutStatus);

} // namespace prismatica
