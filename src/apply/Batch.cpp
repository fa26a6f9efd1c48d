#include "Batch.h"

#include "ApplyChain.h"
#include "GpuContext.h"
#include "OutputFile.h"
#include "PictureFile.h"
#include "ProcessDeadline.h"
#include "Say.h"
#include "Stack.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <new>

#include <unistd.h>

namespace prismatica {

std::optional<BatchArguments> batchArguments(const QCommandLineParser& parser, const BatchOptions& options) {
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(options.manifest))
        return BatchArguments{{}, {}, positional, parser.value(options.manifest), {}};
    const auto pattern = std::find_if(positional.cbegin(), positional.cend(), isOutputPattern);
    if (pattern == positional.cend() && !parser.isSet(options.recursive))
        return std::nullopt;
    BatchArguments batch;
    if (pattern == positional.cend())
        batch.problem =
            QStringLiteral("a batch needs an output name with {name}, {stem}, {ext} or {dir} after "
                           "its inputs, e.g. 'out/{stem}.jpg'");
    else if (pattern == positional.cbegin())
        batch.problem = QStringLiteral("no input before the output name %1").arg(*pattern);
    else
        batch = {QStringList(positional.cbegin(), pattern),
                 *pattern,
                 QStringList(pattern + 1, positional.cend()),
                 {},
                 {}};
    return batch;
}

namespace {

QStringList pictureNameFilters() {
    QStringList filters;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        filters << QStringLiteral("*.") + QString::fromLatin1(format);
    return filters;
}

// The pictures in a folder (and in its folders when `recursive`), by their names in the folder.
QList<BatchInput> picturesIn(const QString& folder, bool recursive) {
    QList<BatchInput> found;
    const QDir given(folder);
    const QDir root(given.absolutePath());
    QDirIterator it(folder, pictureNameFilters(), QDir::Files,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QFileInfo file = it.nextFileInfo();
        const QString relativeFolder = root.relativeFilePath(file.absolutePath());
        found.append({given.filePath(root.relativeFilePath(file.absoluteFilePath())),
                      relativeFolder == QLatin1String(".") ? QString() : relativeFolder});
    }
    return found;
}

QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

BatchItems itemsFromInputs(const BatchArguments& arguments, bool recursive, const QList<Settings>& chain) {
    QList<BatchInput> inputs;
    for (const QString& path : arguments.inputs) {
        if (QFileInfo(path).isDir())
            inputs += picturesIn(path, recursive);
        else // a file that is missing or not a picture fails as an item, and the others still run
            inputs.append({path, {}});
    }
    std::sort(inputs.begin(), inputs.end(),
              [](const BatchInput& a, const BatchInput& b) { return a.path < b.path; });
    BatchItems batch;
    for (const BatchInput& input : std::as_const(inputs))
        batch.items.append({input.path, expandOutputPattern(arguments.pattern, input), chain});
    return batch;
}

namespace {

// The chain a manifest line gives, or why it cannot be read.
QString lineChain(const QJsonObject& line, OutOfRange outOfRange, QList<Settings>& chain) {
    const QStringList keys{"input", "output", "filters", "preset"};
    for (const QString& key : line.keys())
        if (!keys.contains(key))
            return QStringLiteral("unknown key \"%1\" (a line has %2)")
                .arg(key, keys.join(QStringLiteral(", ")));
    if (line.contains(QLatin1String("preset"))) {
        if (!line.value(QLatin1String("preset")).isString())
            return QStringLiteral("\"preset\" is not a file name");
        const ReadPreset read = readPreset(line.value(QLatin1String("preset")).toString());
        if (!read.ok())
            return read.message;
        for (const QString& note : read.notes)
            say(note);
        chain = renderedSettings(read.stack);
    }
    if (line.contains(QLatin1String("filters"))) {
        const QJsonValue filters = line.value(QLatin1String("filters"));
        if (!filters.isArray())
            return QStringLiteral("\"filters\" is not a list of filters");
        for (const QJsonValue& filter : filters.toArray()) {
            if (!filter.isString())
                return QStringLiteral("\"filters\" holds %1, not a filter")
                    .arg(QString::fromUtf8(QJsonDocument(QJsonArray{filter}).toJson(QJsonDocument::Compact)));
            const ParsedSettings parsed = parseSettings(filter.toString(), outOfRange);
            if (!parsed.ok())
                return parsed.message;
            for (const QString& note : parsed.notes)
                say(note);
            chain.append(parsed.settings);
        }
    }
    return {};
}

} // namespace

BatchItems itemsFromManifest(const QString& path, const QList<Settings>& chain, OutOfRange outOfRange,
                             bool hasTarget) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {
            {}, QStringLiteral("cannot read the manifest \"%1\": %2").arg(path, file.errorString()), true};
    BatchItems batch;
    int lineNumber = 0;
    const auto refuse = [&](const QString& problem) {
        return BatchItems{{}, QStringLiteral("%1:%2: %3").arg(path).arg(lineNumber).arg(problem), true};
    };
    while (!file.atEnd()) {
        const QByteArray text = file.readLine().trimmed();
        ++lineNumber;
        if (text.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(text, &error);
        if (!json.isObject())
            return refuse(error.error != QJsonParseError::NoError
                              ? QStringLiteral("not JSON: %1").arg(error.errorString())
                              : QStringLiteral("not a JSON object"));
        const QJsonObject line = json.object();
        const QString input = line.value(QLatin1String("input")).toString();
        const QString output = line.value(QLatin1String("output")).toString();
        if (input.isEmpty() || output.isEmpty())
            return refuse(QStringLiteral("\"input\" and \"output\" are file names, and both are needed"));
        QList<Settings> itemChain;
        if (const QString problem = lineChain(line, outOfRange, itemChain); !problem.isEmpty())
            return refuse(problem);
        if (!line.contains(QLatin1String("preset")) && !line.contains(QLatin1String("filters")))
            itemChain = chain;
        if (itemChain.isEmpty())
            return refuse(QStringLiteral("no filter to apply: give \"filters\" or \"preset\" on the line, or "
                                         "FILTERs on the command line"));
        for (const Settings& settings : std::as_const(itemChain))
            if (settings.filterClass().declaresTarget() && !hasTarget)
                return refuse(QStringLiteral("%1 blends into a second picture: give it with --target FILE")
                                  .arg(settings.filterClass().Name));
        batch.items.append({input, output, itemChain});
    }
    return batch;
}

QString clashingOutputs(const QList<BatchItem>& items) {
    QHash<QString, QString> inputs; // by absolute path
    for (const BatchItem& item : items)
        inputs.insert(absolute(item.input), item.input);
    QHash<QString, QString> writers; // the input that writes each output, by the output's absolute path
    for (const BatchItem& item : items) {
        const QString output = absolute(item.output);
        if (inputs.contains(output))
            return QStringLiteral("\"%1\" would be written over the input \"%2\"")
                .arg(item.output, inputs.value(output));
        if (writers.contains(output))
            return QStringLiteral("\"%1\" and \"%2\" would both be written to \"%3\"")
                .arg(writers.value(output), item.input, item.output);
        writers.insert(output, item.input);
    }
    return {};
}

QString unwritableOutputs(const QList<BatchItem>& items) {
    const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    QSet<QString> folders;
    for (const BatchItem& item : items) {
        const QFileInfo output(item.output);
        if (!formats.contains(output.suffix().toLower().toLatin1()))
            return QStringLiteral(
                       "cannot write \"%1\": unknown picture format \"%2\" (use png, jpg, bmp, ...)")
                .arg(item.output, output.suffix());
        folders.insert(output.absolutePath());
    }
    for (const QString& folder : std::as_const(folders)) {
        if (!QDir().mkpath(folder))
            return QStringLiteral("cannot make the output folder \"%1\"").arg(folder);
        if (access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
            return QStringLiteral("cannot write in the output folder \"%1\": %2")
                .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    }
    return {};
}

ParsedBatchSettings parseBatchSettings(const QCommandLineParser& parser, const BatchOptions& options,
                                       const QProcessEnvironment& environment) {
    ParsedBatchSettings parsed;
    BatchSettings& settings = parsed.settings;
    const auto positive = [&](const QCommandLineOption& option, int otherwise) {
        if (!parser.isSet(option))
            return otherwise;
        bool ok = false;
        const int number = parser.value(option).trimmed().toInt(&ok);
        if (!ok || number < 1)
            parsed.problem = QStringLiteral("--%1 takes a positive whole number, not \u201c%2\u201d")
                                 .arg(option.names().constFirst(), parser.value(option));
        return number;
    };
    settings.skipExisting = parser.isSet(options.skipExisting);
    settings.jobs = positive(options.jobs, std::max(1, QThread::idealThreadCount()));
    const int shardCount = positive(options.shardCount, 0);
    if (!parsed.problem.isEmpty())
        return parsed;
    if (parser.isSet(options.progress)) {
        if (parser.value(options.progress) != QLatin1String("json"))
            return {{},
                    QStringLiteral("--progress takes json, not \u201c%1\u201d")
                        .arg(parser.value(options.progress))};
        settings.jsonProgress = true;
    }
    if (parser.isSet(options.shard) && parser.isSet(options.shardCount))
        return {{}, QStringLiteral("give --shard INDEX/COUNT or --shard-count N, not both")};
    const ParsedShard shard = parser.isSet(options.shard) ? parseShard(parser.value(options.shard))
                                                          : shardFromEnvironment(environment, shardCount);
    if (!shard.shard)
        return {{}, shard.problem};
    settings.shard = *shard.shard;
    return parsed;
}

namespace {

enum class ItemStatus { Written, Skipped, Failed, Retriable, Interrupted };

constexpr std::array statusNames{"written", "skipped", "failed", "retriable", "interrupted"};

struct ItemResult {
    ItemStatus status;
    QString message; // a line for the user, for an item that failed
};

// What the user sees of a batch: a bar on stderr when it is a terminal, a JSON line per item on stdout
// when asked for, a line for each item that fails and a summary at the end.
// Its lines go to a copy of stderr made before the workers start: reading and writing a picture set stderr
// aside while they run, to take the image libraries' messages as reasons, and would take these too.
class Progress {
public:
    Progress(qsizetype total, bool json)
        : total_(total), json_(json), terminal_(fdopen(dup(STDERR_FILENO), "w")),
          bar_(terminal_ && isatty(fileno(terminal_)) == 1) {
        if (!terminal_)
            terminal_ = stderr;
        std::setvbuf(terminal_, nullptr, _IONBF, 0);
        clock_.start();
        draw();
    }
    ~Progress() {
        if (terminal_ != stderr)
            std::fclose(terminal_);
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void report(const BatchItem& item, const ItemResult& result, qint64 milliseconds) {
        ++counts_[std::size_t(result.status)];
        if (!result.message.isEmpty()) {
            clearBar();
            say(result.message, terminal_);
        }
        if (json_) {
            const QJsonObject line{{"input", item.input},
                                   {"output", item.output},
                                   {"status", statusNames[std::size_t(result.status)]},
                                   {"milliseconds", milliseconds},
                                   {"message", result.message}};
            std::fputs(QJsonDocument(line).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
            std::fflush(stdout);
        }
        draw();
    }

    qsizetype count(ItemStatus status) const { return counts_[std::size_t(status)]; }

    void summarize() {
        clearBar();
        qsizetype reported = 0;
        for (qsizetype count : counts_)
            reported += count;
        say(QStringLiteral("%1 of %2 written, %3 passed over as written before, %4 failed on their input, "
                           "%5 to retry, %6 not done; %7 s")
                .arg(count(ItemStatus::Written))
                .arg(total_)
                .arg(count(ItemStatus::Skipped))
                .arg(count(ItemStatus::Failed))
                .arg(count(ItemStatus::Retriable))
                .arg(total_ - reported + count(ItemStatus::Interrupted))
                .arg(double(clock_.elapsed()) / 1000, 0, 'f', 1),
            terminal_);
    }

private:
    void draw() const {
        if (!bar_)
            return;
        constexpr int width = 30;
        qsizetype done = 0;
        for (qsizetype count : counts_)
            done += count;
        const int filled = total_ ? int(done * width / total_) : width;
        std::fprintf(terminal_, "\r[%s%s] %lld/%lld", QByteArray(filled, '#').constData(),
                     QByteArray(width - filled, ' ').constData(), qlonglong(done), qlonglong(total_));
    }

    void clearBar() const {
        if (bar_)
            std::fputs("\r\033[K", terminal_);
    }

    qsizetype total_;
    bool json_;
    std::FILE* terminal_;
    bool bar_;
    std::array<qsizetype, statusNames.size()> counts_{};
    QElapsedTimer clock_;
};

struct Decoded {
    QImage picture;
    ItemResult failure{ItemStatus::Failed, {}};
    PhotoData photo;   // for the output to keep
    QStringList notes; // on what of it was left out, for the item's message
};

Decoded decode(const QString& path, std::optional<ChannelDepth> depth, QImage spare) {
    try {
        PictureFile read = ReadPictureFile(path, depth, std::move(spare));
        if (!read.ok())
            return {{},
                    {ItemStatus::Failed, QStringLiteral("cannot read \"%1\": %2").arg(path, read.reason)},
                    {},
                    {}};
        QStringList notes;
        for (const QString& note : std::as_const(read.notes))
            notes << QStringLiteral("\"%1\": %2").arg(path, note);
        return {std::move(read.picture), {}, std::move(read.photo), notes};
    } catch (const std::bad_alloc&) {
        return {{},
                {ItemStatus::Retriable, QStringLiteral("cannot read \"%1\": out of memory").arg(path)},
                {},
                {}};
    }
}

ItemResult writePicture(const QImage& picture, const QString& path, int quality,
                        const std::function<bool()>& cancelled, const PhotoData& photo, QStringList notes) {
    try {
        const PictureWrite written = WritePictureFile(
            picture, path, QFileInfo(path).suffix().toLower().toLatin1(), quality, cancelled, photo);
        if (written.cancelled)
            return {ItemStatus::Interrupted, {}};
        if (!written.ok())
            return {ItemStatus::Retriable,
                    QStringLiteral("cannot write \"%1\": %2").arg(path, written.reason)};
        for (const QString& note : written.notes)
            notes << QStringLiteral("\"%1\": %2").arg(path, note);
        return {ItemStatus::Written, notes.join(QStringLiteral("; "))};
    } catch (const std::bad_alloc&) {
        return {ItemStatus::Retriable, QStringLiteral("cannot write \"%1\": out of memory").arg(path)};
    }
}

// A written picture's memory, handed from the task that writes it to the one that reads the next picture
// into it, or back to the run. Moved out of the future, it is held by one picture alone.
struct Handover {
    std::promise<QImage> written;
    std::future<QImage> picture = written.get_future();
};

template <typename Result> struct Pending {
    const BatchItem* item;
    QFuture<Result> future;
    QElapsedTimer clock; // from when the item was taken up
};

struct PendingWrite : Pending<ItemResult> {
    std::shared_ptr<Handover> handover;
    bool handedOn = false; // to a read that follows it
};

// The run of a shard: pictures are read ahead and written behind on the worker threads while this thread
// renders. At most `jobs` pictures are in memory, the one rendering included, and never fewer than two: the
// last one is written while the next is rendered, and the one after is read into its memory once it is
// written. So memory stays flat over any number of items: a 24 MP picture takes 96 MB, and twice as much on
// the GPU. Pictures are read into memory that held one before: allocated and cleared once.
class BatchRun {
public:
    BatchRun(const QList<BatchItem>& items, const BatchSettings& settings, int timedOutStatus)
        : settings_(settings), timedOutStatus_(timedOutStatus) {
        for (const BatchItem& item : items)
            mine_.append(&item);
        workers_.setMaxThreadCount(settings.jobs);
    }

    BatchEnd run() {
        Progress progress(mine_.size(), settings_.jsonProgress);
        progress_ = &progress;
        readAhead();
        prepareForTheFirstPicture();
        while (!decodes_.empty() && !stopped_) {
            Pending<Decoded> next = std::move(decodes_.front());
            decodes_.pop_front();
            // Taken, not copied: the filter reads its result back into the picture's own buffer only when
            // nothing else holds it.
            Decoded decoded = next.future.takeResult();
            reportWrites(qsizetype(writes_.size())); // those finished, whose pictures the next reads take
            readAhead();
            if (cancelled()) {
                stopped_ = true;
                break;
            }
            if (decoded.picture.isNull()) {
                report(next, decoded.failure);
                continue;
            }
            QImage rendered = render(next, std::move(decoded.picture));
            if (!rendered.isNull())
                writeBehind(next, std::move(rendered), decoded);
        }
        reportWrites(0);
        for (Pending<Decoded>& unused : decodes_)
            unused.future.waitForFinished();
        progress.summarize();
        if (cancelled())
            return BatchEnd::Interrupted;
        if (progress.count(ItemStatus::Retriable) > 0)
            return BatchEnd::Retriable;
        if (progress.count(ItemStatus::Failed) > 0)
            return BatchEnd::SomeInputsFailed;
        return BatchEnd::AllWritten;
    }

private:
    bool cancelled() const { return settings_.cancelled && settings_.cancelled(); }

    void report(const Pending<Decoded>& pending, const ItemResult& result) {
        progress_->report(*pending.item, result, pending.clock.elapsed());
    }

    // Pictures in memory beside the one rendering: those read or being read, those being written (but one
    // that a read will take over), and the spare.
    qsizetype picturesHeld() const {
        qsizetype held = qsizetype(decodes_.size()) + !spare_.isNull();
        for (const PendingWrite& write : writes_)
            held += !write.handedOn;
        return held;
    }
    bool roomForAPicture() const { return picturesHeld() < std::max(1, settings_.jobs - 1); }

    PendingWrite* oldestWriteNotHandedOn() {
        const auto write =
            std::find_if(writes_.begin(), writes_.end(), [](const PendingWrite& w) { return !w.handedOn; });
        return write == writes_.end() ? nullptr : &*write;
    }

    // Starts reading the next pictures, passing over those written before when asked to. One is always read
    // ahead: into the spare, into new memory while there is room, or else into a picture being written once
    // it is.
    void readAhead() {
        while (next_ < mine_.size() && !cancelled() &&
               (decodes_.empty() || !spare_.isNull() || roomForAPicture())) {
            const BatchItem* item = mine_[next_++];
            QElapsedTimer clock;
            clock.start();
            if (settings_.skipExisting && QFileInfo::exists(item->output)) {
                progress_->report(*item, {ItemStatus::Skipped, {}}, clock.elapsed());
                continue;
            }
            // Without room, the pictures held are being written: the oldest of them is read into.
            std::shared_ptr<Handover> written;
            if (PendingWrite* write = oldestWriteNotHandedOn();
                spare_.isNull() && !roomForAPicture() && write) {
                write->handedOn = true;
                written = write->handover;
            }
            // The lambda moves the spare on, so that no copy of it stays behind to share it: a decoder writes
            // into a picture that it alone holds. The write it waits for was queued before it, and the pool
            // takes tasks in order, so that it runs (or ran) on another thread.
            decodes_.push_back(
                {item,
                 QtConcurrent::run(&workers_,
                                   [path = item->input, depth = settings_.depth,
                                    spare = std::exchange(spare_, QImage()), written]() mutable {
                                       if (written)
                                           spare = written->picture.get();
                                       return decode(path, depth, std::move(spare));
                                   }),
                 clock});
        }
    }

    // While the first picture is read, the GPU gets ready for its chain at the size its header gives, as for
    // a single picture; the pictures after it find the GPU ready when they are of that size.
    void prepareForTheFirstPicture() {
        if (decodes_.empty() || !GpuContext::instance())
            return;
        const BatchItem& first = *decodes_.front().item;
        chains_.prepare(first.chain, PictureFileSize(first.input),
                        settings_.depth.value_or(ChannelDepth::Eight));
    }

    // The item's result, or a null picture when it failed (and is reported) or the run stops.
    QImage render(const Pending<Decoded>& pending, QImage picture) {
        const BatchItem& item = *pending.item;
        GpuContext* gpu = GpuContext::instance();
        if (!gpu || !gpu->makeCurrent()) {
            stopped_ = true;
            report(pending, {ItemStatus::Retriable,
                             QStringLiteral("the GPU context is lost: \"%1\" and the items after it are not "
                                            "written")
                                 .arg(item.output)});
            return {};
        }
        // A shader that never ends cannot be stopped on the GPU: the process ends, and a rerun with
        // --skip-existing takes up where it stopped.
        const ProcessDeadline deadline(
            settings_.timeout, timedOutStatus_,
            QStringLiteral("prismatica-apply: stopped after %1 s on \"%2\": a filter may loop without end; "
                           "\"%3\" was not written")
                .arg(settings_.timeout)
                .arg(item.input, item.output)
                .toLocal8Bit(),
            removeUnfinishedOutputFiles);
        try {
            AppliedChain applied =
                chains_.apply(item.chain, std::move(picture), settings_.target, settings_.cancelled);
            if (applied.cancelled) {
                stopped_ = true;
                report(pending, {ItemStatus::Interrupted, {}});
            } else if (!applied.ok()) {
                report(pending, {ItemStatus::Failed,
                                 QStringLiteral("\"%1\": %2")
                                     .arg(item.input, settings_.filterFailure(applied.failedFilter,
                                                                              applied.failedInputSize))});
            }
            return std::move(applied.picture);
        } catch (const std::bad_alloc&) {
            report(pending, {ItemStatus::Retriable,
                             QStringLiteral("\"%1\": out of memory while filtering").arg(item.input)});
            return {};
        }
    }

    void writeBehind(Pending<Decoded>& rendered, QImage picture, const Decoded& read) {
        reportWrites(settings_.jobs - 1);
        const BatchItem* item = rendered.item;
        const PhotoData photo = settings_.stripMetadata ? read.photo.withoutMetadata() : read.photo;
        auto handover = std::make_shared<Handover>();
        writes_.push_back({{item,
                            QtConcurrent::run(&workers_,
                                              [picture = std::move(picture), path = item->output,
                                               quality = settings_.quality, cancelled = settings_.cancelled,
                                               photo, notes = read.notes, handover]() mutable {
                                                  ItemResult result = writePicture(picture, path, quality,
                                                                                   cancelled, photo, notes);
                                                  handover->written.set_value(std::move(picture));
                                                  return result;
                                              }),
                            rendered.clock},
                           handover});
        reportWrites(settings_.jobs);
    }

    // Reports the writes that are finished, and waits for the oldest until no more than `waiting` remain.
    void reportWrites(qsizetype waiting) {
        while (!writes_.empty() &&
               (qsizetype(writes_.size()) > waiting || writes_.front().future.isFinished())) {
            PendingWrite& write = writes_.front();
            progress_->report(*write.item, write.future.result(), write.clock.elapsed());
            if (!write.handedOn)
                spare_ = write.handover->picture.get();
            writes_.pop_front();
        }
    }

    const BatchSettings& settings_;
    const int timedOutStatus_;
    QList<const BatchItem*> mine_;
    qsizetype next_ = 0;
    bool stopped_ = false;
    Progress* progress_ = nullptr;
    // Declared before the queues: destroyed after them, it waits for the tasks that still run.
    QThreadPool workers_;
    std::deque<Pending<Decoded>> decodes_;
    std::deque<PendingWrite> writes_;
    QImage spare_; // the last picture written, for the next one read
    ChainRunner chains_;
};

} // namespace

BatchEnd runBatch(const QList<BatchItem>& items, const BatchSettings& settings, int timedOutStatus) {
    AllowPicturesThisMachineHolds(); // once, before the threads that read pictures start
    BatchRun run(items, settings, timedOutStatus);
    return run.run();
}

} // namespace prismatica
