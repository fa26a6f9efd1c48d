// prismatica-apply: applies a chain of filters to a picture file and writes the result.
//
//   prismatica-apply photo.jpg out.png "Swirl:Angle=90" Vignette
//   prismatica-apply photo.jpg out.png --preset warm.prismatica [FILTER...]
//   prismatica-apply --recursive photos/ 'out/{dir}/{stem}.jpg' --preset warm.prismatica
//   prismatica-apply --manifest items.jsonl [FILTER...]
//   prismatica-apply --list [--json]
//   prismatica-apply clip.mp4 out.mp4 Sepia "Vignette:Radius=0.8"
#include "AnimationRender.h"
#include "ApplyChain.h"
#include "Batch.h"
#include "Catalogue.h"
#include "ClipRender.h"
#include "FilterFolders.h"
#include "FilterSettings.h"
#include "GpuContext.h"
#include "OutputFile.h"
#include "ParameterKind.h"
#include "PictureFile.h"
#include "ProcessDeadline.h"
#include "Say.h"
#include "Stack.h"
#include "VideoSource.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <future>
#include <memory>

using namespace prismatica;

namespace {

// Every way the program can end, with the status it ends with; --help lists them from here.
enum Exit {
    // main() returns these numbers as the process's exit status, so renumbering one changes what
    // calling scripts see. Success has to stay 0, as shells and job schedulers take that for
    // success. A new status also needs a row in exitMeanings, or --help will not list it.
    Success = 0,
    FilterFailed = 1,
    Usage = 2,
    UnknownFilter = 3,
    UnknownParameter = 4,
    BadValue = 5,
    UnreadableInput = 6,
    UnwritableOutput = 7,
    NoGpu = 8,
    NotANumber = 9,
    BadTiming = 10,
    TooManyFrames = 11,
    Interrupted = 12,
    TimedOut = 13,
    BadPreset = 14,
    SomeInputsFailed = 15,
    Retriable = 16,
    BadManifest = 17,
    BrokenClip = 18,
    NoVideoStream = 19,
    UnknownCodec = 20,
    ClipTooLarge = 21,
    OverlapTooLong = 22,
    NoVideoLibrary = 23,
};

struct ExitMeaning {
    Exit status;
    const char* meaning;
};

// helpText() prints these rows in this order. Nothing checks the table against the enum, so the
// two are kept in step by hand.
constexpr ExitMeaning exitMeanings[] = {
    {Success, "the output was written (a batch: every item was written, or passed over as written before)"},
    {FilterFailed, "a filter could not run (e.g. its result is larger than the GPU allows)"},
    {Usage, "wrong arguments, or a Target picture missing or not used"},
    {UnknownFilter, "unknown filter (the closest names are suggested)"},
    {UnknownParameter, "unknown parameter (the filter's parameters are listed)"},
    {BadValue, "a value not of its parameter's kind, not finite, or out of range"},
    {UnreadableInput, "IN or the --target file is missing or cannot be read as a picture"},
    {UnwritableOutput, "OUT cannot be written (nothing is left behind)"},
    {NoGpu, "no GPU context: EGL offers no OpenGL 3.3 (no driver, or too old a one)"},
    {NotANumber, "the parameter that --animate names is not a number"},
    {BadTiming, "the --duration or --fps is not a positive number, or they make no frame"},
    {TooManyFrames, "more frames than OUT's format holds (e.g. 10000 for a name with %04d)"},
    {Interrupted, "interrupted (Ctrl+C or SIGTERM): OUT is not written, and nothing is left behind"},
    {TimedOut, "still running after --timeout SECONDS (a shader that may never end); OUT is not written"},
    {BadPreset,
     "the --preset file is missing, not JSON, not a preset or of a version this program does not read"},
    {SomeInputsFailed,
     "a batch: some items failed on their input, each said in a line; the others were written"},
    {Retriable,
     "a batch: worth retrying with --skip-existing (GPU lost, past --timeout, out of memory or disk)"},
    {BadManifest, "the --manifest file cannot be read, or one of its lines (its number is said)"},
    {BrokenClip, "IN (or the --target clip) is a clip that libavformat cannot read, or that is cut short or "
                 "damaged part-way"},
    {NoVideoStream, "IN (or the --target clip) is a clip with no video stream (e.g. sound only)"},
    {UnknownCodec, "IN (or the --target clip) is a clip whose video codec no decoder here reads"},
    {ClipTooLarge, "IN (or the --target clip) is a clip whose frames are larger than the GPU allows"},
    {OverlapTooLong, "the --overlap is longer than IN's clip or the --target one"},
    {NoVideoLibrary,
     "IN is a clip or OUT an .mp4, .webm or .gif, and FFmpeg's video library cannot be loaded"},
};

// Printed as it stands, between the parser's own list of options and the help on batches. The
// ranges, extensions and formulas quoted here are typed out and not taken from the code, so a
// change in what the options accept has to be made here too.
const char* const syntaxHelp = R"(
FILTER is "Name" or "Name:Param=value,...", applied in the order given, each to the result of
the one before. With --preset FILE, the preset's layers that are on come first (a value out of
range is taken at the nearer end, with a note; a layer whose filter file is gone is skipped, with
a note), then the FILTERs given. Numbers: 12.5 or -3e2, finite and inside the parameter's range; whole numbers
likewise, with no fraction. Choices: a label (Mode=Screen) or its index. On/off: on, off, true,
false, 1 or 0. Points: (x,y) in pixels of the picture the filter receives. Colours: #RRGGBB or
#AARRGGBB. Names and labels ignore case.
The output's format follows OUT's extension (png, jpg, bmp, ...).

With --animate NAME=FROM:TO the last filter's number parameter NAME moves from FROM to TO (both
inside its range) and OUT is an animation of round(SECONDS x N) frames at N a second, the first at
FROM and the last at TO (with --ping-pong: to TO and back, a loop whose middle frame is at TO).
--easing takes linear, ease-in, ease-out, ease-in-out, smoothstep or cubic-bezier(x1,y1,x2,y2) as
CSS defines them. OUT's extension picks the format: .mp4 (H.264; an odd side loses its last row or
column), .webm (VP9, keeps transparency), .webp (animated, keeps transparency), .gif (one palette
made from the frames), or a name with %04d (or %d) for PNG frames numbered from 0.

IN may be a clip (.mp4, .mov, .m4v, .mkv, .webm, .avi): every frame goes through the chain, upright
as its rotation metadata says, and OUT (a format above) keeps the frames' times and the clip's sound
(copied as it is, or re-encoded where OUT cannot hold it; --no-audio leaves it out; GIF, WebP
and PNG frames hold none). --animate then moves the parameter over the clip's length, which
--duration and --fps do not take.
With a clip as --target too, the two are joined: all of IN, its last --overlap seconds blended
into the target's first ones by the chain's transition as its Progress goes from 0 to 100 (with
--easing), then the rest of the target, fitted to IN's size (--fit) and taken at IN's frame rate;
the sounds crossfade over the overlap (re-encoded: AAC in .mp4, Opus in .webm).

Examples:
  prismatica-apply photo.jpg out.png "Swirl:Angle=90" Vignette
  prismatica-apply photo.jpg out.png --preset warm.prismatica Sepia
  prismatica-apply a.png b.png "Fade:Progress=50" --target other.png
  prismatica-apply a.png fade.mp4 Fade --target b.png --animate Progress=0:100 --easing ease-in-out
  prismatica-apply a.png frames/swirl%04d.png "Swirl:Angle=0" --animate Angle=0:360 --fps 25
  prismatica-apply clip.mp4 out.mp4 Sepia "Vignette:Radius=0.8"
  prismatica-apply a.mp4 out.mp4 "Swirl Transition" --target b.mp4 --overlap 1.5
)";

// Says the one line of a failure and hands back its status, so that callers can write `return
// fail(...)`. The functions above the failing one pass the status on without another message;
// calling fail() again on the way up would print two lines for one outcome.
Exit fail(Exit status, const QString& message) {
    say(message);
    return status;
}

// Messages of the library and of Qt are kept rather than printed, so that every outcome is one line; the
// last one explains a filter that did not run.
// Each thread keeps its own: pictures are read and written on worker threads in a batch.
thread_local QString lastLibraryMessage;

void keepMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Qt aborts the program once the handler returns from a fatal message, so nobody would be left
    // to read a kept one: it is printed at once.
    if (type == QtFatalMsg) {
        say(message);
        return;
    }
    // Keeps the first line alone, and replaces the message kept before it on this thread.
    lastLibraryMessage = message.section(QLatin1Char('\n'), 0, 0);
}

QString helpText(const QCommandLineParser& parser) {
    QString text = parser.helpText() + QString::fromUtf8(syntaxHelp) + QString::fromUtf8(batchHelp) +
                   QStringLiteral("\nExit status:\n");
    // The meaning is put in last because one of them holds "%04d", which a further arg() could
    // take for a place marker of its own.
    for (const ExitMeaning& e : exitMeanings)
        text += QStringLiteral("  %1  %2\n").arg(int(e.status)).arg(QString::fromUtf8(e.meaning));
    return text;
}

// Prints one JSON array with an object per filter. A key that does not apply to a parameter is
// left out rather than written as null: "unit" appears for pixels only, "min" and "max" for ranged
// kinds, "choices" for labelled ones and "default" for kinds that hold a value, so readers have to
// test for a key before using it.
void listJson() {
    QJsonArray filters;
    for (const QString& name : allFilterNames()) {
        // The pointer is used unchecked, here and in listText(): both rely on FindFilterClass()
        // knowing each name that allFilterNames() gives.
        const FilterClass* cls = FindFilterClass(name);
        QJsonArray params;
        for (const ParameterDeclaration& p : cls->Params) {
            const ParameterKind& kind = kindOf(p.ValueType);
            QJsonObject param{{"name", p.Name}, {"kind", QString(kind.listName)}, {"description", p.Desc}};
            if (p.Unit == ValueUnit::Pixels)
                param.insert("unit", "px");
            // No picture is read for a listing, so a default that depends on the picture's size is
            // asked for at DesignInputSize. listText() uses the same size, which keeps the two
            // listings in agreement.
            if (kind.holdsValue)
                param.insert("default", kind.json(p, placedDefault(p, DesignInputSize)));
            if (kind.ranged) {
                param.insert("min", kind.json(p, p.Min));
                param.insert("max", kind.json(p, p.Max));
            }
            if (kind.labelled)
                param.insert("choices", QJsonArray::fromStringList(p.Choices));
            params.append(param);
        }
        filters.append(QJsonObject{{"category", cls->Category},
                                   {"name", cls->Name},
                                   {"description", cls->Desc},
                                   {"parameters", params}});
    }
    // The byte array is a temporary that lives to the end of this statement, long enough for
    // fputs() to read its data.
    std::fputs(QJsonDocument(filters).toJson(QJsonDocument::Indented).constData(), stdout);
}

void listText() {
    for (const QString& name : allFilterNames()) {
        const FilterClass* cls = FindFilterClass(name);
        std::printf("%s / %s: %s\n", qPrintable(cls->Category), qPrintable(cls->Name), qPrintable(cls->Desc));
        for (const ParameterDeclaration& p : cls->Params) {
            const ParameterKind& kind = kindOf(p.ValueType);
            QString described = kind.listName;
            if (kind.ranged)
                described +=
                    QStringLiteral(" %1..%2").arg(formatSettingValue(p, p.Min), formatSettingValue(p, p.Max));
            if (kind.labelled)
                described += QStringLiteral(" of %1").arg(p.Choices.join(QStringLiteral(", ")));
            // A kind that holds no value is the second picture, which comes from --target and so
            // has no default to show.
            if (kind.holdsValue)
                described +=
                    QStringLiteral(" = %1").arg(formatSettingValue(p, placedDefault(p, DesignInputSize)));
            else
                described += QStringLiteral(" (--target FILE)");
            // Points are always in pixels; only the numbers that measure pixels say so.
            if (p.Unit == ValueUnit::Pixels && !kind.placed)
                described += QStringLiteral(" px");
            // The widths are minimums: a name longer than 12 bytes or a description longer than 24
            // is printed whole and pushes the rest of its line to the right.
            std::printf("    %-12s %-24s %s\n", qPrintable(p.Name), qPrintable(described),
                        qPrintable(p.Desc));
        }
    }
}

// The outcome of reading a picture, said as the program says it.
Exit takePicture(PictureFile read, const QString& path, const char* role, QImage& picture,
                 PhotoData* photo = nullptr) {
    // On failure `picture` and `photo` are left as they were. `read` is taken by value so that its
    // pixels and metadata can be moved out below instead of copied.
    if (!read.ok())
        return fail(UnreadableInput,
                    QStringLiteral("cannot read %1 \"%2\": %3").arg(role, path, read.reason));
    picture = std::move(read.picture);
    // Without `photo` the reader's notes are dropped too. The reads of a --target pass none, so
    // notes are said for IN alone.
    if (photo) {
        for (const QString& note : std::as_const(read.notes))
            say(QStringLiteral("%1 \"%2\": %3").arg(role, path, note));
        *photo = std::move(read.photo);
    }
    return Success;
}

// Reads on the calling thread. With no `depth` the picture keeps the bits a channel it has in its
// file.
Exit readPicture(const QString& path, const char* role, std::optional<ChannelDepth> depth, QImage& picture,
                 PhotoData* photo = nullptr) {
    return takePicture(ReadPictureFile(path, depth), path, role, picture, photo);
}

// Written by the signal handler and read through wasInterrupted(). This type is what the language
// lets a handler write while other code runs. Nothing sets it back to 0, so once a signal has come
// every later check sees it.
volatile std::sig_atomic_t interrupted = 0;

bool wasInterrupted() {
    return interrupted != 0;
}

// Ctrl+C or SIGTERM stops the run at its next step (between filters, frames or writes), so that its files can
// be removed; a second one ends the program at once, as a shader that never ends cannot be stopped otherwise.
void stopOnSignals() {
    struct sigaction action = {};
    // The handler does nothing but set the flag: printing, allocating or removing files is not
    // allowed in a signal handler, so that work is left to the code that polls wasInterrupted().
    action.sa_handler = [](int) { interrupted = 1; };
    // Puts the signal's default action back as the handler is entered. This is what lets the same
    // signal end the process when it comes again.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The common end of an interrupted single run, whether it was stopped in the chain, in the write
// or in an animation. A batch does not come here, as some of its items may already be written; it
// returns the Interrupted status itself.
Exit interruptedRun() {
    return fail(Interrupted, QStringLiteral("interrupted: nothing written"));
}

Exit writePicture(const QImage& picture, const QString& path, int quality, const PhotoData& photo) {
    // Lower-cased to match Qt's list of formats, so "photo.JPG" is written as "jpg". A name
    // without an extension gives an empty format, which is not in the list and is refused here
    // too.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(format))
        return fail(
            UnwritableOutput,
            QStringLiteral("cannot write \"%1\": unknown picture format \"%2\" (use png, jpg, bmp, ...)")
                .arg(path, QString::fromLatin1(format)));
    // wasInterrupted goes along so that a signal can still stop the run during the write. The
    // cancelled case is tested before ok(), as the user's own stop must not be reported as an
    // output that cannot be written.
    const PictureWrite written = WritePictureFile(picture, path, format, quality, wasInterrupted, photo);
    if (written.cancelled)
        return interruptedRun();
    if (!written.ok())
        return fail(UnwritableOutput, QStringLiteral("cannot write \"%1\": %2").arg(path, written.reason));
    for (const QString& note : written.notes)
        say(QStringLiteral("OUT \"%1\": %2").arg(path, note));
    return Success;
}

// What is known about a filter that did not run: the compiler's messages for its shaders, each line as the
// window shows it, or else the library's last message.
QString whyNotRun(const FilterClass& filterClass) {
    // The problems are asked for once and kept in the condition's own variable. They come first
    // because they name the cause, while the kept message is merely the latest one.
    if (const QStringList problems = filterClass.buildProblems(); !problems.isEmpty())
        return QStringLiteral(": its shader does not build:\n") + problems.join(QLatin1Char('\n'));
    // lastLibraryMessage belongs to the calling thread, so this has to run on the thread that
    // rendered. With nothing kept, the text is empty and filterFailure() ends its sentence after
    // the size.
    return lastLibraryMessage.isEmpty() ? QString() : QStringLiteral(": ") + lastLibraryMessage;
}

// Returns the sentence instead of printing it, because a batch is given this function as a
// callback and says the line itself.
QString filterFailure(const QString& filter, QSize inputSize) {
    const FilterClass* filterClass = FindFilterClass(filter);
    // The strings go into a single arg() call, which fills the markers in one pass: a percent sign
    // in a shader's messages is then not taken for a marker. The filter is looked up by name and
    // may be unknown, in which case no reason is added.
    return QStringLiteral("%1 did not run on a %2x%3 picture%4")
        .arg(filter, QString::number(inputSize.width()), QString::number(inputSize.height()),
             filterClass ? whyNotRun(*filterClass) : QString());
}

Exit filterFailed(const QString& filter, QSize inputSize) {
    return fail(FilterFailed, filterFailure(filter, inputSize));
}

Exit settingsError(SettingsError error, const QString& message) {
    // There is no default case, so that a compiler can point out an error kind added later.
    // BadValue leaves the switch for the status below, and None shares it although callers come
    // here with a failed result.
    switch (error) {
    case SettingsError::UnknownFilter:
        return fail(UnknownFilter, message);
    case SettingsError::UnknownParameter:
        return fail(UnknownParameter, message);
    case SettingsError::NotANumber:
        return fail(NotANumber, message);
    case SettingsError::BadValue:
    case SettingsError::None:
        break;
    }
    return fail(BadValue, message);
}

// What the command line asks for, apart from the animation and the batch. main() fills the first
// four members by position, so a new member belongs after `chain`. An empty `target` means that
// none was given; in a batch `input` and `output` are empty, as each item has its own.
struct Request {
    QString input, output, target;
    QList<Settings> chain;
    int quality = -1;           // the format's own default
    bool stripMetadata = false; // OUT keeps only the colour profile of what IN carries
    bool withoutSound = false;  // a clip's sound is left out
    // The bits a channel IN is filtered and OUT written at; IN's own when not given.
    std::optional<ChannelDepth> depth = std::nullopt;
};

Exit parseDepth(const QString& bits, Request& request) {
    // Compared as text and not as a number, so "16" and " 16 " are taken while "016" and "16.0"
    // are refused.
    if (bits.trimmed() == QLatin1String("8"))
        request.depth = ChannelDepth::Eight;
    else if (bits.trimmed() == QLatin1String("16"))
        request.depth = ChannelDepth::Sixteen;
    else
        return fail(Usage, QStringLiteral("--depth takes 8 or 16, not \u201c%1\u201d").arg(bits));
    return Success;
}

// The layers of the preset that render, before the filters given after it.
Exit readPresetChain(const QString& path, Request& request) {
    const ReadPreset read = readPreset(path);
    // Tested before ok() because a file that is no usable preset has a status of its own, while a
    // wrong filter or value inside a preset gets the same status as one typed on the command line.
    if (read.unreadable)
        return fail(BadPreset, read.message);
    if (!read.ok())
        return settingsError(read.error, read.message);
    for (const QString& note : read.notes)
        say(note);
    // Replaces the chain instead of adding to it. The preset therefore has to be read before
    // parseChain(), which appends the filters typed after it.
    request.chain = renderedSettings(read.stack);
    return Success;
}

// Checks the whole command line before any picture is read or any GPU work starts.
Exit parseChain(const QStringList& choices, OutOfRange outOfRange, Request& request) {
    // Stops at the first text that is wrong. Notes, such as a number moved into its range under
    // --clamp, are said as they come, so they may precede a failure of a later filter.
    for (const QString& text : choices) {
        const ParsedSettings parsed = parseSettings(text, outOfRange);
        if (!parsed.ok())
            return settingsError(parsed.error, parsed.message);
        for (const QString& note : parsed.notes)
            say(note);
        request.chain.append(parsed.settings);
    }
    // Reached when no filter was given here and the preset left nothing to render. Later code
    // counts on a chain that is not empty: parseSweep() takes its last filter without looking.
    if (request.chain.isEmpty())
        return fail(Usage, QStringLiteral("no filter to apply: the preset's layers are all off or missing"));
    // The second picture is checked both ways: a filter that needs one and has none is refused,
    // and so is a --target that no filter would use. parseJoining() depends on the second check to
    // find its transition.
    bool takesTarget = false;
    for (const Settings& settings : std::as_const(request.chain)) {
        if (settings.filterClass().declaresTarget()) {
            if (request.target.isEmpty())
                return fail(Usage,
                            QStringLiteral("%1 blends into a second picture: give it with --target FILE")
                                .arg(settings.filterClass().Name));
            takesTarget = true;
        }
    }
    if (!request.target.isEmpty() && !takesTarget)
        return fail(Usage,
                    QStringLiteral("--target is given, but no filter of the chain takes a second picture"));
    return Success;
}

// --animate and the options that shape the animation.
struct AnimationOptions {
    QCommandLineOption animate{
        QStringLiteral("animate"),
        QStringLiteral("Writes an animation in which the last filter's number parameter "
                       "NAME moves from FROM to TO; see below."),
        QStringLiteral("NAME=FROM:TO")};
    // value() gives these defaults when an option is absent, while isSet() still tells that it was
    // not typed. Both are used: parseAnimation() reads the values, and the checks that refuse an
    // option out of place ask isSet().
    QCommandLineOption duration{QStringLiteral("duration"), QStringLiteral("The animation's length (2)."),
                                QStringLiteral("SECONDS"), QStringLiteral("2")};
    QCommandLineOption fps{QStringLiteral("fps"), QStringLiteral("The animation's frames a second (30)."),
                           QStringLiteral("N"), QStringLiteral("30")};
    QCommandLineOption easing{QStringLiteral("easing"), QStringLiteral("How the parameter moves (linear)."),
                              QStringLiteral("NAME"), QStringLiteral("linear")};
    QCommandLineOption pingPong{QStringLiteral("ping-pong"),
                                QStringLiteral("Moves to TO and back within the duration, as a loop.")};
    QCommandLineOption width{QStringLiteral("width"),
                             QStringLiteral("The frames' width, at most IN's; the height keeps IN's shape "
                                            "(IN's size)."),
                             QStringLiteral("PIXELS")};

    // main() registers the options from this list and also refuses them from it when there is no
    // --animate. An option declared above but missing here would be unknown to the parser.
    QList<QCommandLineOption> all() const { return {animate, duration, fps, easing, pingPong, width}; }
};

// The options that join two clips.
struct JoinOptions {
    QCommandLineOption overlap{QStringLiteral("overlap"),
                               QStringLiteral("With clips as IN and --target: how long the transition "
                                              "between them lasts (1)."),
                               QStringLiteral("SECONDS"), QStringLiteral("1")};
    QCommandLineOption fit{QStringLiteral("fit"),
                           QStringLiteral("How a --target clip of another shape takes IN's size: letterbox "
                                          "(the default) or crop."),
                           QStringLiteral("HOW"), QStringLiteral("letterbox")};

    // Used to register the options, and by firstSet() to refuse them when IN and --target are not
    // both clips.
    QList<QCommandLineOption> all() const { return {overlap, fit}; }
};

// What is to be rendered when OUT has frames. run() reads the kind of work from it: `clip` sends
// it to filterClip(), a `writer` without `clip` animates a still picture, and neither means one
// picture in and one out. `request` is filled in steps by the parse functions, and its frame size
// is set by sizeFrames() once IN's size is known.
struct Animation {
    AnimationRequest request;
    std::unique_ptr<AnimationWriter> writer;
    int width = 0;                  // of the frames, when smaller than the picture's
    bool clip = false;              // IN is a clip, which gives the frames and their times
    std::optional<Joining> joining; // and --target another, joined to it
};

// Goes by the order of the list, not of the command line: with both --fit and --overlap typed, the
// message names --overlap. The option is returned as a copy, whose name the caller puts in its
// message.
std::optional<QCommandLineOption> firstSet(const QCommandLineParser& parser,
                                           const QList<QCommandLineOption>& options) {
    for (const QCommandLineOption& option : options)
        if (parser.isSet(option))
            return option;
    return std::nullopt;
}

Exit parseTiming(const QString& option, const QString& text, double& value) {
    bool ok = false;
    // Read in the C locale, so that 12.5 has a point whatever the user's language is.
    value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return fail(BadTiming, QStringLiteral("--%1 %2 is not a positive number").arg(option, text));
    return Success;
}

Exit parseEasing(const QCommandLineParser& parser, const AnimationOptions& options,
                 AnimationRequest& wanted) {
    QString problem;
    // Without --easing this parses the option's default, "linear", so `wanted` always leaves a
    // successful call with an easing set here.
    const std::optional<Easing> easing = Easing::parse(parser.value(options.easing), problem);
    if (!easing)
        return fail(Usage, problem);
    wanted.easing = *easing;
    return Success;
}

// --animate, --easing and --ping-pong.
Exit parseSweep(const QCommandLineParser& parser, const AnimationOptions& options, OutOfRange outOfRange,
                const Request& request, AnimationRequest& wanted) {
    // The parameter is looked up in the last filter of the chain, which needs the chain to be
    // filled and checked by parseChain() first. The index of the swept filter is not set here;
    // parseJoining() is the one that sets it.
    const ParsedParameterSweep sweep =
        parseParameterSweep(request.chain.last().filterClass(), parser.value(options.animate), outOfRange);
    if (!sweep.ok())
        return settingsError(sweep.error, sweep.message);
    for (const QString& note : sweep.notes)
        say(note);
    wanted.sweep = sweep.sweep;
    wanted.pingPong = parser.isSet(options.pingPong);
    return parseEasing(parser, options, wanted);
}

Exit parseWidth(const QCommandLineParser& parser, const AnimationOptions& options, Animation& animation) {
    if (parser.isSet(options.width)) {
        bool ok = false;
        animation.width = parser.value(options.width).trimmed().toInt(&ok);
        // 0 has to be refused because sizeFrames() takes a width of 0 as the option not being
        // given. The upper limit is checked there as well, once IN's size is known.
        if (!ok || animation.width < 1)
            return fail(Usage, QStringLiteral("--width %1 is not a positive whole number of pixels")
                                   .arg(parser.value(options.width)));
    }
    return Success;
}

// Two clips joined: the chain's transition, its Progress moving over the overlap, and how they fit.
Exit parseJoining(const QCommandLineParser& parser, const AnimationOptions& options, const JoinOptions& join,
                  Animation& animation) {
    AnimationRequest& wanted = animation.request;
    // Both would shape a movement that is fixed for a join, so they are refused rather than
    // ignored. --easing is still taken, and read further down.
    for (const QCommandLineOption& option : {options.animate, options.pingPong})
        if (parser.isSet(option))
            return fail(Usage,
                        QStringLiteral("--%1: joining two clips moves the transition's Progress from 0 "
                                       "to 100 over the --overlap")
                            .arg(option.names().constFirst()));
    // Walks back from the end and stops at the last filter that takes a second picture. For Sepia,
    // Swirl Transition, Vignette it tries 2, then 1, sets 1, and the loop's condition ends it. It
    // needs sweptFilter to be negative at the start.
    for (qsizetype i = wanted.chain.size() - 1; i >= 0 && wanted.sweptFilter < 0; --i)
        if (wanted.chain[i].filterClass().declaresTarget())
            wanted.sweptFilter = i;
    // The index is valid because parseClip() comes here only with a --target, and parseChain() has
    // refused a target that no filter takes.
    const FilterClass& transition = wanted.chain[wanted.sweptFilter].filterClass();
    const auto& params = transition.Params;
    if (std::none_of(params.cbegin(), params.cend(),
                     [](const ParameterDeclaration& p) { return p.Name == QLatin1String("Progress"); }))
        return fail(Usage, QStringLiteral("%1 has no Progress to move: joining two clips takes a transition")
                               .arg(transition.Name));
    // Written straight into the request, without the parsing and range check that a typed
    // --animate goes through.
    wanted.sweep = {QStringLiteral("Progress"), 0, 100};
    if (Exit e = parseEasing(parser, options, wanted); e != Success)
        return e;
    Joining joining;
    if (Exit e = parseTiming(QStringLiteral("overlap"), parser.value(join.overlap), joining.overlap);
        e != Success)
        return e;
    // Compared trimmed and in lower case, so "Crop" is taken; the message quotes the text as it
    // was typed.
    const QString fit = parser.value(join.fit).trimmed().toLower();
    if (fit != QLatin1String("letterbox") && fit != QLatin1String("crop"))
        return fail(
            Usage,
            QStringLiteral("--fit takes letterbox or crop, not \u201c%1\u201d").arg(parser.value(join.fit)));
    joining.crop = fit == QLatin1String("crop");
    // Set last, when the other checks have passed. Its presence is what makes filterClip() open
    // --target as a clip and call joinClips() instead of renderClip().
    animation.joining = joining;
    return Success;
}

// OUT refused by createAnimationWriter().
Exit writerRefused(const QString& problem) {
    // Both cases come with a message from createAnimationWriter(). The status alone tells a
    // missing video library, which an installation can mend, from an output name or place that
    // does not work.
    return fail(videoLibraryMissing() ? NoVideoLibrary : UnwritableOutput, problem);
}

// A clip as IN: its frames through the chain, with --animate optional and the clip's own length and rate;
// or joined to a clip given as --target.
Exit parseClip(const QCommandLineParser& parser, const AnimationOptions& options, const JoinOptions& join,
               OutOfRange outOfRange, const Request& request, Animation& animation) {
    AnimationRequest& wanted = animation.request;
    // Copied before the branches below, as parseJoining() looks for the transition in this copy.
    wanted.chain = request.chain;
    animation.clip = true;
    for (const QCommandLineOption& option : {options.duration, options.fps})
        if (parser.isSet(option))
            return fail(Usage, QStringLiteral("--%1 is the clip's own: IN \"%2\" is a clip")
                                   .arg(option.names().constFirst(), request.input));
    // The order of the branches matters. A clip as target is handled first, because a join has its
    // own rules for --animate. After it, a join option can only be out of place, and then
    // --animate decides whether there is a sweep or the options that shape one are refused.
    if (VideoSource::isClipName(request.target)) {
        if (Exit e = parseJoining(parser, options, join, animation); e != Success)
            return e;
    } else if (const std::optional<QCommandLineOption> joinOption = firstSet(parser, join.all())) {
        return fail(Usage, QStringLiteral("--%1 joins two clips: give a clip as --target")
                               .arg(joinOption->names().constFirst()));
    } else if (parser.isSet(options.animate)) {
        if (Exit e = parseSweep(parser, options, outOfRange, request, wanted); e != Success)
            return e;
    } else {
        // --width is not refused with these two, as it also applies to a clip that is filtered
        // without a sweep. --duration and --fps were refused above.
        for (const QCommandLineOption& option : {options.easing, options.pingPong})
            if (parser.isSet(option))
                return fail(Usage, QStringLiteral("--%1 shapes an animation: give --animate NAME=FROM:TO too")
                                       .arg(option.names().constFirst()));
    }
    if (Exit e = parseWidth(parser, options, animation); e != Success)
        return e;
    QString problem;
    // Made before the clip is opened, so that an output name no writer takes is refused without
    // any decoding. The number of frames cannot be compared with the writer's limit yet;
    // filterClip() does it when it knows the clip's length.
    animation.writer = createAnimationWriter(request.output, problem);
    return animation.writer ? Success : writerRefused(problem);
}

// Checks the animation's options before any picture is read or any GPU work starts.
Exit parseAnimation(const QCommandLineParser& parser, const AnimationOptions& options, OutOfRange outOfRange,
                    const Request& request, Animation& animation) {
    AnimationRequest& wanted = animation.request;
    wanted.chain = request.chain;
    if (Exit e = parseSweep(parser, options, outOfRange, request, wanted); e != Success)
        return e;
    double seconds = 0;
    if (Exit e = parseTiming(QStringLiteral("duration"), parser.value(options.duration), seconds);
        e != Success)
        return e;
    if (Exit e = parseTiming(QStringLiteral("fps"), parser.value(options.fps), wanted.fps); e != Success)
        return e;
    if (Exit e = parseWidth(parser, options, animation); e != Success)
        return e;
    // With the defaults, 2 s at 30 a second, this makes 60 frames. A length of 0.01 s at 30 comes
    // to 0.3, which rounds to no frame and is refused below, though both numbers are positive by
    // themselves.
    wanted.frames = animationFrameCount(seconds, wanted.fps);
    if (wanted.frames < 1)
        return fail(BadTiming, QStringLiteral("%1 s at %2 frames a second makes no frame")
                                   .arg(parser.value(options.duration), parser.value(options.fps)));
    QString problem;
    animation.writer = createAnimationWriter(request.output, problem);
    if (!animation.writer)
        return writerRefused(problem);
    // The limit depends on OUT's format, so the writer has to exist before the count can be
    // judged.
    if (wanted.frames > animation.writer->maxFrames())
        return fail(TooManyFrames,
                    QStringLiteral("%1 s at %2 frames a second makes %3 frames; \"%4\" holds at most %5")
                        .arg(parser.value(options.duration), parser.value(options.fps),
                             QString::number(wanted.frames), request.output,
                             QString::number(animation.writer->maxFrames())));
    return Success;
}

// The frames' size for --width: that many pixels wide, the height in the picture's proportion.
Exit sizeFrames(Animation& animation, QSize picture) {
    // Leaves request.size alone when --width was not given.
    if (!animation.width)
        return Success;
    if (animation.width > picture.width())
        return fail(Usage, QStringLiteral("--width %1 is wider than IN (%2x%3): frames are at most its size")
                               .arg(animation.width)
                               .arg(picture.width())
                               .arg(picture.height()));
    // Width 640 for a picture of 1920x1080 gives 640 x 1080 / 1920 = 360. The conversion to double
    // comes first, so the product cannot overflow an int and the division keeps its fraction. A
    // very flat picture, 4000x100 at width 10, comes to 0.25 and rounds to 0, which the next line
    // raises to 1. The width is at least 1 here, so the division is never by zero.
    const int height = int(std::lround(double(animation.width) * picture.height() / picture.width()));
    animation.request.size = QSize(animation.width, std::max(1, height));
    return Success;
}

// A clip that cannot be read (further), with the status of what is wrong with it.
Exit clipUnreadable(const VideoSource& clip, const char* role) {
    const QString line = QStringLiteral("cannot read %1 \"%2\": %3")
                             .arg(QString::fromLatin1(role), clip.path(), clip.reason());
    // The problems with a status of their own return from here. The general one leaves the switch,
    // and the file itself then decides.
    switch (clip.problem()) {
    case VideoSource::NoVideo:
        return fail(NoVideoStream, line);
    case VideoSource::UnknownCodec:
        return fail(UnknownCodec, line);
    case VideoSource::NoLibrary:
        return fail(NoVideoLibrary, line);
    case VideoSource::Unreadable:
    case VideoSource::None:
        break;
    }
    // A file that exists but cannot be read counts as a broken clip; a missing path, or a folder,
    // gets the status that a missing picture has.
    return fail(QFileInfo(clip.path()).isFile() ? BrokenClip : UnreadableInput, line);
}

Exit animationEnd(const AnimationOutcome& outcome, const AnimationWriter& writer) {
    // Written is the one status that leaves the switch without returning, so the writer's note is
    // said for a finished output and not after a failure.
    switch (outcome.status) {
    case AnimationOutcome::Written:
        break;
    case AnimationOutcome::FilterFailed:
        return filterFailed(outcome.failedFilter, outcome.failedInputSize);
    case AnimationOutcome::WriteFailed:
        return fail(UnwritableOutput, outcome.message);
    case AnimationOutcome::Cancelled:
        return interruptedRun();
    }
    if (!writer.note().isEmpty())
        say(writer.note());
    return Success;
}

Exit animate(Animation& animation, const QImage& input, const QImage& target) {
    // The callback answers whether to go on, hence the negation. The writer is passed twice: first
    // to take the frames, then for the note that animationEnd() reads once rendering is over.
    return animationEnd(renderAnimation(animation.request, input, target, *animation.writer,
                                        [](qint64) { return !wasInterrupted(); }),
                        *animation.writer);
}

// A clip that the GPU can take, with one line and its status otherwise.
Exit readableClip(const VideoSource& clip, const char* role) {
    if (!clip.ok())
        return clipUnreadable(clip, role);
    const QSize size = clip.size();
    // Uses the GPU context without a check, so filterClip() has to make sure that there is one
    // before calling this.
    const int longest = GpuContext::instance()->maxTextureSide();
    // The longer side decides, so an upright clip is judged by its height. A side exactly at the
    // limit is accepted.
    if (std::max(size.width(), size.height()) <= longest)
        return Success;
    return fail(ClipTooLarge,
                QStringLiteral("%1 \"%2\" has frames of %3x%4: this GPU takes at most %5 pixels a side")
                    .arg(QString::fromLatin1(role), clip.path(), QString::number(size.width()),
                         QString::number(size.height()), QString::number(longest)));
}

double seconds(const VideoSource& clip) {
    // The length counts ticks of num/den seconds: 90000 ticks of 1/30000 are 3 s. Converting to
    // double first avoids a whole-number division, which would drop the fraction.
    const auto [num, den] = clip.timeBase();
    return double(clip.length()) * num / den;
}

// Every frame of the clip IN through the chain, into OUT; or IN and the --target clip joined.
Exit filterClip(const Request& request, Animation& animation) {
    QImage target;
    // A still --target is read as a picture, at the 8 bits that animation frames have. When
    // joining, the target is a clip and is opened further down instead.
    if (!request.target.isEmpty() && !animation.joining)
        if (Exit e = readPicture(request.target, "--target", ChannelDepth::Eight, target); e != Success)
            return e;
    if (!GpuContext::instance())
        return fail(NoGpu, QStringLiteral("no GPU context: %1").arg(GpuContext::unavailableReason()));
    // The pointer is used without a test: a clip that did not open is reported through its ok(),
    // which readableClip() looks at next.
    const std::unique_ptr<VideoSource> opened = openVideo(request.input);
    VideoSource& clip = *opened;
    if (Exit e = readableClip(clip, "IN"); e != Success)
        return e;
    if (Exit e = sizeFrames(animation, clip.size()); e != Success)
        return e;
    // Declared outside the branch because joinClips() reads from it later, and the outcome may
    // point to it when it cannot be read.
    std::unique_ptr<VideoSource> second;
    double frameSeconds = seconds(clip);
    if (animation.joining) {
        second = openVideo(request.target);
        if (Exit e = readableClip(*second, "--target"); e != Success)
            return e;
        const double overlap = animation.joining->overlap;
        // An overlap as long as the shorter clip is still accepted; a longer one would need frames
        // that one of the clips does not have.
        if (overlap > seconds(clip) || overlap > seconds(*second))
            return fail(OverlapTooLong,
                        QStringLiteral("--overlap %1 s is longer than IN (%2 s) or --target (%3 s)")
                            .arg(QString::number(overlap), QString::number(seconds(clip)),
                                 QString::number(seconds(*second))));
        // The overlap is shared by both clips and so is counted once: 10 s and 8 s with an overlap
        // of 1.5 s last 16.5 s, which at 24 frames a second is 396 frames.
        frameSeconds += seconds(*second) - overlap;
    }
    // Worked out from length and rate before anything is decoded, which is why the message says
    // "about". It turns down a clip that is too long for OUT's format before rendering starts.
    const qint64 frames = animationFrameCount(frameSeconds, clip.fps());
    if (frames > animation.writer->maxFrames())
        return fail(TooManyFrames, QStringLiteral("IN \"%1\" has about %2 frames; \"%3\" holds at most %4")
                                       .arg(request.input, QString::number(frames), request.output,
                                            QString::number(animation.writer->maxFrames())));
    const auto keepGoing = [](qint64) { return !wasInterrupted(); };
    const ClipOutcome outcome = animation.joining
                                    ? joinClips(animation.request, clip, *second, *animation.joining,
                                                *animation.writer, !request.withoutSound, keepGoing)
                                    : renderClip(animation.request, clip, target, *animation.writer,
                                                 !request.withoutSound, keepGoing);
    // Looked at before the outcome of the writing, so that a clip that breaks off part-way ends
    // with the status of its own problem. The pointer is compared with IN's address to name the
    // right one of the two clips.
    if (outcome.unreadable)
        return clipUnreadable(*outcome.unreadable, outcome.unreadable == &clip ? "IN" : "--target");
    return animationEnd(outcome.written, *animation.writer);
}

// Reads IN on another thread while this one makes the GPU context and, given a `runner`, readies it for the
// request's chain at the size IN's header gives, so that the decode and the GPU's start overlap. The reader
// goes by the GPU's texture limit only once the context is made, which may be after it looked at the header:
// a picture larger than the GPU renders is refused here, once read.
Exit readInputWhilePreparing(const Request& request, std::optional<ChannelDepth> depth, ChainRunner* runner,
                             QImage& picture, PhotoData& photo) {
    AllowPicturesThisMachineHolds(); // Qt's limit is set before two threads read it
    // The lambda refers to `request` and `depth` in this call, which is sound because get() waits
    // for the thread below. If something throws before that, the destructor of a future from
    // std::async waits too.
    std::future<PictureFile> reading =
        std::async(std::launch::async, [&] { return ReadPictureFile(request.input, depth); });
    // Without a runner the test stops before instance(), so the context is made later by run().
    // Without a GPU the step is skipped and run() reports it after the reading. IN's own depth is
    // not known until it is decoded, so with no --depth the chain is readied for 8 bits.
    if (runner && GpuContext::instance())
        runner->prepare(request.chain, PictureFileSize(request.input), depth.value_or(ChannelDepth::Eight));
    PictureFile read = reading.get();
    // Gives a picture that was read well a reason to be refused if it is too large, so that
    // takePicture() says it like any other failure to read. A read that already failed keeps its
    // first reason.
    if (read.ok())
        read.reason = PictureSizeProblem(read.picture.size(), depthOf(read.picture));
    return takePicture(std::move(read), request.input, "IN", picture, &photo);
}

Exit run(const Request& request, Animation& animation) {
    // Installed after the command line has been checked, and before the first file is read. Until
    // then Ctrl+C simply ends the program.
    stopOnSignals();
    // Clips leave here, as they are read frame by frame and not as one picture.
    if (animation.clip)
        return filterClip(request, animation);
    QImage picture, target;
    PhotoData photo;
    // Animations are made of 8-bit frames.
    const std::optional<ChannelDepth> depth = animation.writer ? ChannelDepth::Eight : request.depth;
    // The runner that is readied during the read has to be the one that applies the chain below,
    // or the preparation would be wasted. Animations render without it, so none is passed for
    // them.
    ChainRunner runner;
    if (Exit e =
            readInputWhilePreparing(request, depth, animation.writer ? nullptr : &runner, picture, photo);
        e != Success)
        return e;
    // Done before anything is rendered, on the metadata alone; the pixels are not touched.
    if (request.stripMetadata)
        photo = photo.withoutMetadata();
    if (!request.target.isEmpty())
        if (Exit e = readPicture(request.target, "--target", depth, target); e != Success)
            return e;
    if (!GpuContext::instance())
        return fail(NoGpu, QStringLiteral("no GPU context: %1").arg(GpuContext::unavailableReason()));
    if (animation.writer) {
        if (Exit e = sizeFrames(animation, picture.size()); e != Success)
            return e;
        return animate(animation, picture, target);
    }

    // The picture is moved into the runner and must not be used after this line. The cancelled
    // case is tested before ok(), so that a stopped chain is not reported as a filter that failed.
    const AppliedChain applied = runner.apply(request.chain, std::move(picture), target, wasInterrupted);
    if (applied.cancelled)
        return interruptedRun();
    if (!applied.ok())
        return filterFailed(applied.failedFilter, applied.failedInputSize);
    return writePicture(applied.picture, request.output, request.quality, photo);
}

Exit batchItems(const QCommandLineParser& parser, const BatchOptions& options,
                const BatchArguments& arguments, const Request& request, OutOfRange outOfRange,
                QList<BatchItem>& items) {
    // Whether --manifest was given decides which reader is used. The manifest's lines may bring
    // filters that parseChain() never saw, so its reader is told whether there is a second picture
    // and can make that check itself.
    const BatchItems batch =
        arguments.manifest.isEmpty()
            ? itemsFromInputs(arguments, parser.isSet(options.recursive), request.chain)
            : itemsFromManifest(arguments.manifest, request.chain, outOfRange, !request.target.isEmpty());
    if (batch.badManifest)
        return fail(BadManifest, batch.problem);
    // Every shard refuses alike, so that a job array fails as a whole and not in part.
    if (const QString problem = clashingOutputs(batch.items); !problem.isEmpty())
        return fail(Usage, problem);
    // Handed over once the checks have passed; on a failure the caller's list stays empty.
    items = batch.items;
    return Success;
}

// Many pictures, each through its chain, with one GPU context: refused as a whole before any is read when
// the command line, the manifest or the outputs are wrong, and item by item after that.
Exit runBatchCommand(const QCommandLineParser& parser, const BatchOptions& options,
                     const BatchArguments& arguments, const Request& request, OutOfRange outOfRange,
                     double timeout) {
    ParsedBatchSettings parsed =
        parseBatchSettings(parser, options, QProcessEnvironment::systemEnvironment());
    if (!parsed.problem.isEmpty())
        return fail(Usage, parsed.problem);
    BatchSettings& settings = parsed.settings;
    QList<BatchItem> items;
    // Works on the whole batch, before it is sliced, so that two items that would write one file
    // are found even when they fall into different shards.
    if (Exit e = batchItems(parser, options, arguments, request, outOfRange, items); e != Success)
        return e;
    // Of ten items, shard 1/4 takes positions 1, 5 and 9. The output folders are then checked, and
    // made if missing, for this slice alone.
    const QList<BatchItem> shard = settings.shard.of(items);
    if (const QString problem = unwritableOutputs(shard); !problem.isEmpty())
        return fail(UnwritableOutput, problem);
    stopOnSignals();
    // Read once and shared by the items. This waits until the batch has been accepted, since it is
    // the first picture to be decoded.
    if (!request.target.isEmpty())
        if (Exit e = readPicture(request.target, "--target", request.depth, settings.target); e != Success)
            return e;
    // Made on this thread because runBatch() renders on the thread that calls it. Failing here
    // gives one line instead of one for each item.
    if (!GpuContext::instance())
        return fail(NoGpu, QStringLiteral("no GPU context: %1").arg(GpuContext::unavailableReason()));
    // The options that a single run shares with a batch are copied in here; parseBatchSettings()
    // has set those that belong to batches alone. The timeout limits each item's render and not
    // the whole run.
    settings.timeout = timeout;
    settings.quality = request.quality;
    settings.stripMetadata = request.stripMetadata;
    settings.depth = request.depth;
    settings.cancelled = wasInterrupted;
    settings.filterFailure = filterFailure;
    // Retriable here is the exit status, passed on for an item that outlasts the timeout. The
    // process then ends with the same number as a batch that returns BatchEnd::Retriable, and a
    // job scheduler needs one rule for both.
    switch (runBatch(shard, settings, Retriable)) {
    case BatchEnd::AllWritten:
        return Success;
    case BatchEnd::SomeInputsFailed:
        return SomeInputsFailed;
    case BatchEnd::Retriable:
        return Retriable;
    case BatchEnd::Interrupted:
        return Interrupted;
    }
    return Retriable;
}

} // namespace

int main(int argc, char* argv[]) {
    // Collected by hand because no QCoreApplication exists yet to supply them. The program's name
    // stays in front, as the parser expects it there and skips it.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Applies a chain of Prismatica filters to a picture file and writes the result."));
    parser.addPositionalArgument(QStringLiteral("IN"), QStringLiteral("The picture to filter."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("Where to write the result."));
    parser.addPositionalArgument(QStringLiteral("FILTER"), QStringLiteral("One or more filters, see below."),
                                 QStringLiteral("FILTER [FILTER...]"));
    // Declared like any other option because parse(), unlike process(), neither shows the help nor
    // exits by itself: main() decides when to print it.
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Shows this help."));
    const QCommandLineOption targetOption(QStringLiteral("target"),
                                          QStringLiteral("The second picture, for transitions and Blend."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption clampOption(
        QStringLiteral("clamp"),
        QStringLiteral("Takes numbers outside a parameter's range at the nearer end, "
                       "as the window's sliders do, and says so, instead of refusing them."));
    const QCommandLineOption listOption(
        QStringLiteral("list"), QStringLiteral("Lists every filter with its parameters, kinds, ranges "
                                               "and defaults."));
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("With --list: as JSON."));
    const QCommandLineOption filtersOption(
        QStringLiteral("filters"),
        QStringLiteral("Also loads the filter files (.frag, .glsl) of DIR, as the user's filter folder is; "
                       "may be repeated."),
        QStringLiteral("DIR"));
    const QCommandLineOption presetOption(
        QStringLiteral("preset"),
        QStringLiteral("Applies the layers of a preset saved by the window (.prismatica) first."),
        QStringLiteral("FILE"));
    const QCommandLineOption timeoutOption(
        QStringLiteral("timeout"),
        QStringLiteral("Gives up after SECONDS, with one line and its own exit status: a shader that never "
                       "ends cannot be interrupted otherwise. No limit by default."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption qualityOption(
        QStringLiteral("quality"),
        QStringLiteral(
            "The quality of a lossy output (JPEG, WebP), 0 to 100; the format's default otherwise."),
        QStringLiteral("N"));
    const QCommandLineOption stripMetadataOption(
        QStringLiteral("strip-metadata"),
        QStringLiteral("Writes OUT without IN's EXIF, XMP and IPTC metadata (camera, date, GPS, ...); its "
                       "colour profile is kept, as the pixels need it."));
    const QCommandLineOption noAudioOption(
        QStringLiteral("no-audio"), QStringLiteral("Leaves the sound of a clip given as IN out of OUT."));
    const QCommandLineOption depthOption(
        QStringLiteral("depth"),
        QStringLiteral(
            "Filters at 8 or 16 bits a channel, and writes OUT so where its format holds them (PNG "
            "and TIFF hold 16; JPEG and WebP 8). IN's own depth by default; animations are 8-bit."),
        QStringLiteral("BITS"));
    parser.addOptions({helpOption, targetOption, clampOption, listOption, jsonOption, filtersOption,
                       presetOption, timeoutOption, qualityOption, stripMetadataOption, noAudioOption,
                       depthOption});
    const AnimationOptions animationOptions;
    parser.addOptions(animationOptions.all());
    const JoinOptions joinOptions;
    parser.addOptions(joinOptions.all());
    const BatchOptions batchOptions;
    parser.addOptions(batchOptions.all());

    if (!parser.parse(arguments))
        return fail(Usage, parser.errorText() + QStringLiteral("; --help explains"));
    // A filter file with problems is left out, and each problem said once; the rest of the chain still runs.
    FilterFolders userFilters(userFilterFolders(parser.values(filtersOption)));
    // Has to come before anything that looks filters up by name: the listings, the preset and the
    // chain can then use the user's filters. The object stays in scope to the end of main().
    userFilters.load();
    for (const QString& problem : userFilters.problemLines())
        say(problem);
    if (parser.isSet(helpOption) || parser.isSet(listOption)) {
        // Lives in this block alone. The run below makes its own, and the return keeps the two
        // from existing in one process. When --help and --list are both given, --help wins.
        const QCoreApplication application(argc, argv); // gives the help its program name; no GPU needed
        if (parser.isSet(helpOption))
            std::fputs(qPrintable(helpText(parser)), stdout);
        else
            parser.isSet(jsonOption) ? listJson() : listText();
        return Success;
    }
    const QStringList positional = parser.positionalArguments();
    const std::optional<BatchArguments> batch = batchArguments(parser, batchOptions);
    // IN and OUT are enough with a preset; without one, at least one filter has to follow. A batch
    // is counted differently, so its own parser judges its arguments.
    if (!batch && positional.size() < (parser.isSet(presetOption) ? 2 : 3))
        return fail(Usage,
                    QStringLiteral("expected IN OUT FILTER [FILTER...] or IN OUT --preset FILE [FILTER...]; "
                                   "--help explains"));
    if (batch && !batch->problem.isEmpty())
        return fail(Usage, batch->problem);
    // Without this check an option such as --skip-existing would be silently ignored for a single
    // picture.
    if (!batch)
        for (const QCommandLineOption& option : batchOptions.all())
            if (parser.isSet(option))
                return fail(Usage, QStringLiteral("--%1 shapes a batch: give an output name with {stem} (or "
                                                  "{name}, {ext}, {dir}), or --manifest FILE")
                                       .arg(option.names().constFirst()));

    // A batch may have no positional arguments at all, as with --manifest alone, so they are
    // indexed only when there is no batch. The count checked above covers both.
    Request request{
        batch ? QString() : positional[0], batch ? QString() : positional[1], parser.value(targetOption), {}};
    request.stripMetadata = parser.isSet(stripMetadataOption);
    if (parser.isSet(depthOption))
        if (Exit e = parseDepth(parser.value(depthOption), request); e != Success)
            return e;
    // Comes before parseChain() because it sets the chain that the typed filters are added to.
    if (parser.isSet(presetOption))
        if (Exit e = readPresetChain(parser.value(presetOption), request); e != Success)
            return e;
    const OutOfRange outOfRange = parser.isSet(clampOption) ? OutOfRange::Clamp : OutOfRange::Refuse;
    const QStringList filters = batch ? batch->filters : positional.mid(2);
    // A manifest's lines may each give their own filters instead.
    const bool chainOnEachLine = batch && !batch->manifest.isEmpty() && !parser.isSet(presetOption);
    // An empty chain is allowed in one case: a manifest with neither filters nor a preset on the
    // command line. Filters that are typed next to a manifest are still checked here, before any
    // of its lines is read.
    if (!(chainOnEachLine && filters.isEmpty()))
        if (Exit e = parseChain(filters, outOfRange, request); e != Success)
            return e;
    Animation animation;
    // Goes by the name of IN, and a batch is never treated as a clip. --no-audio and the branches
    // below depend on it.
    const bool clipIn = !batch && VideoSource::isClipName(request.input);
    request.withoutSound = parser.isSet(noAudioOption);
    if (request.withoutSound && !clipIn)
        return fail(Usage, QStringLiteral("--no-audio leaves out a clip's sound, but IN is not a clip (.mp4, "
                                          ".mov, .m4v, .mkv, .webm, .avi)"));
    // One branch runs, and the order decides which message a wrong mix of options gets. The last
    // one serves single pictures and batches alike and refuses the options of an animation that
    // was not asked for, --width among them.
    if (batch && parser.isSet(animationOptions.animate)) {
        return fail(Usage, QStringLiteral("--animate makes one animation of one picture, not a batch"));
    } else if (clipIn) {
        if (Exit e = parseClip(parser, animationOptions, joinOptions, outOfRange, request, animation);
            e != Success)
            return e;
    } else if (const std::optional<QCommandLineOption> joinOption = firstSet(parser, joinOptions.all())) {
        return fail(Usage, QStringLiteral("--%1 joins two clips: IN and --target must be clips")
                               .arg(joinOption->names().constFirst()));
    } else if (parser.isSet(animationOptions.animate)) {
        if (Exit e = parseAnimation(parser, animationOptions, outOfRange, request, animation); e != Success)
            return e;
    } else {
        for (const QCommandLineOption& option : animationOptions.all())
            if (parser.isSet(option))
                return fail(Usage, QStringLiteral("--%1 shapes an animation: give --animate NAME=FROM:TO too")
                                       .arg(option.names().constFirst()));
    }

    double timeout = 0;
    if (parser.isSet(timeoutOption)) {
        bool ok = false;
        timeout = parser.value(timeoutOption).toDouble(&ok);
        // "inf" is read as a number, so it is refused by name of being infinite; leaving the
        // option out is the way to have no limit. 0 is refused as well, as it stands for no limit
        // further on.
        if (!ok || !std::isfinite(timeout) || timeout <= 0)
            return fail(Usage,
                        QStringLiteral("--timeout takes a positive number of seconds, not \u201c%1\u201d")
                            .arg(parser.value(timeoutOption)));
    }
    if (parser.isSet(qualityOption)) {
        bool ok = false;
        request.quality = parser.value(qualityOption).trimmed().toInt(&ok);
        // Keeps -1 from being typed, as request.quality uses it for the format's own default.
        if (!ok || request.quality < 0 || request.quality > 100)
            return fail(Usage,
                        QStringLiteral("--quality takes a whole number from 0 to 100, not \u201c%1\u201d")
                            .arg(parser.value(qualityOption)));
    }
    // A batch gives each item's render the time, and ends with the status to retry when one runs over.
    std::optional<ProcessDeadline> deadline;
    // Kept in main()'s scope, so it covers the start of the application, the reading and the
    // writing. The message is turned into bytes now, and nothing has to be formatted when the time
    // runs out. OUT is put in last: a name such as "swirl%04d.png" holds what a later arg() could
    // take for a marker.
    if (!batch)
        deadline.emplace(
            timeout, TimedOut,
            QStringLiteral(
                "prismatica-apply: stopped after %1 s: a filter may loop without end; %2 was not written")
                .arg(timeout)
                .arg(request.output)
                .toLocal8Bit(),
            removeUnfinishedOutputFiles);

    // From here on Qt's messages are kept for filterFailure() to quote. It is installed after the
    // options and the user's filter files have been dealt with, so messages from those steps still
    // go through Qt's own handler.
    qInstallMessageHandler(keepMessage);
    // Pictures, filters and animations need no window system: the program runs where there is no display.
    const QCoreApplication application(argc, argv);
    // `timeout` goes to the batch alone, since a single run is already covered by the deadline
    // above. The status returned becomes the exit status of the process.
    return batch ? runBatchCommand(parser, batchOptions, *batch, request, outOfRange, timeout)
                 : run(request, animation);
}
