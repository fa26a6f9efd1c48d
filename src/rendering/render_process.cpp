// prismatica-render: the window's render process (RenderProcess starts it). It reads jobs from its standard
// input, renders each in its own OpenGL context and writes the outcome to its standard output; pictures come
// and go through three shared memory files whose descriptors it is handed: "PICTURES DEEP RESULT PARENT-PID"
// (the deep file holds the Input at 16 bits a channel).
#include "Catalogue.h"
#include "CatalogueFiles.h"
#include "GpuContext.h"
#include "JobRunner.h"
#include "RenderMessages.h"
#include "ShaderIncludes.h"
#include "SharedMemoryFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

using namespace prismatica;

namespace {

using namespace RenderMessages;

// The next whole message on the descriptor; none at its end or when what comes is no message of ours.
std::optional<QByteArray> nextMessage(int descriptor) {
    QByteArray bytes(headerSize, Qt::Uninitialized);
    if (!readFully(descriptor, bytes.data(), headerSize))
        return std::nullopt;
    const qsizetype length = messageLength(bytes);
    if (length < 0) {
        std::fprintf(stderr, "prismatica-render: %s\n", qPrintable(decode(bytes).problem));
        return std::nullopt;
    }
    bytes.resize(length);
    if (!readFully(descriptor, bytes.data() + headerSize, length - headerSize))
        return std::nullopt;
    return bytes;
}

// The filter classes of this process: the built-in ones from its catalogue, those of the user's files read
// from the files, again whenever a file's text, or that of a file it includes, has changed.
class Classes {
public:
    std::optional<FilterClass> find(const SettingsMessage& wanted) {
        if (wanted.shaders.isEmpty())
            return std::nullopt;
        const QString& shader = wanted.shaders.first();
        if (shader.startsWith(QLatin1String(":/"))) {
            const FilterClass* builtIn = FindFilterClass(wanted.filterName);
            return builtIn ? std::optional(*builtIn) : std::nullopt;
        }
        QFile file(shader);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray hash =
            QCryptographicHash::hash(expandIncludes(shader, QString::fromUtf8(file.readAll())).text.toUtf8(),
                                     QCryptographicHash::Sha1);
        FromFile& known = fromFiles_[shader];
        if (known.hash != hash) {
            known = {hash, readCatalogueFile(shader).filter};
            GpuContext::forgetPrograms(shader);
        }
        if (!known.cls || known.cls->Name.compare(wanted.filterName, Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return known.cls;
    }

private:
    struct FromFile {
        QByteArray hash;
        std::optional<FilterClass> cls;
    };
    QHash<QString, FromFile> fromFiles_;
};

// A picture of the jobs, copied out of the shared file once for each id.
class Picture {
public:
    const QImage& from(const SharedMemoryFile& file, const SharedPicture& where) {
        if (where.id != id_ || where.isNull() != picture_.isNull()) {
            picture_ = file.read(where);
            id_ = where.id;
        }
        return picture_;
    }

private:
    qint64 id_ = 0;
    QImage picture_;
};

// For the tests of the window, which need a render process that crashes: no shader crashes llvmpipe
// reliably.
void crashIfAsked(const QString& filterName) {
    static const QString crashOn = qEnvironmentVariable("PRISMATICA_RENDER_CRASH_ON");
    if (!crashOn.isEmpty() && filterName == crashOn) {
        std::signal(SIGSEGV, SIG_DFL); // as a fault in the driver would end it, sanitizer or not
        std::raise(SIGSEGV);
    }
}

class Server {
public:
    Server(int picturesDescriptor, int deepDescriptor, int resultDescriptor, int output)
        : pictures_(picturesDescriptor), deep_(deepDescriptor), results_(resultDescriptor), output_(output) {}

    int run() {
        // The window counts a job's time from this message on: starting up, which the context's making
        // dominates, is no part of any job.
        GpuContext::instance();
        if (!send(encode(ReadyMessage{})))
            return 2;
        while (const std::optional<QByteArray> bytes = nextMessage(STDIN_FILENO)) {
            Decoded decoded = decode(*bytes);
            auto* job = decoded.message ? std::get_if<JobMessage>(&*decoded.message) : nullptr;
            if (!job) {
                std::fprintf(
                    stderr, "prismatica-render: %s\n",
                    qPrintable(decoded.problem.isEmpty() ? QStringLiteral("not a job") : decoded.problem));
                return 2;
            }
            if (!send(encode(render(*job))))
                return 2;
        }
        runner_.releaseFilters();
        return 0;
    }

private:
    bool send(const QByteArray& message) { return writeFully(output_, message.constData(), message.size()); }

    OutcomeMessage render(JobMessage& message) {
        RenderJob& job = message.job;
        OutcomeMessage answer;
        for (const SettingsMessage& settings : message.chain) {
            for (const QString& shader : settings.shaders)
                answer.buildProblems.append({shader, {}});
            crashIfAsked(settings.filterName);
            const std::optional<FilterClass> cls = classes_.find(settings);
            if (!cls) {
                answer.outcome = FailedOutcome(
                    job, QStringLiteral("%1 is not known to the render process").arg(settings.filterName));
                answer.outcome.filterName = settings.filterName;
                return answer;
            }
            job.chain << settings.with(*cls);
        }
        job.input = input_.from(message.inputIsDeep ? deep_ : pictures_, message.input);
        job.target = target_.from(pictures_, message.target);
        if (job.input.isNull() != message.input.isNull() || job.target.isNull() != message.target.isNull()) {
            answer.outcome = FailedOutcome(
                job, QStringLiteral("%1 cannot run: the render process could not read the pictures")
                         .arg(job.filterName()));
            return answer;
        }
        answer.outcome = runner_.render(job);
        for (auto& [shader, problem] : answer.buildProblems)
            problem = GpuContext::buildProblem(shader);
        answer.picture = results_.write(answer.outcome.picture, 0, qint64(job.serial));
        answer.inScreenColours = answer.outcome.ok && ConvertsForScreen(job);
        if (answer.picture.isNull() && !answer.outcome.picture.isNull())
            answer.outcome.ok = false;
        answer.outcome.picture = {};
        return answer;
    }

    SharedMemoryFile pictures_;
    SharedMemoryFile deep_;
    SharedMemoryFile results_;
    int output_;
    Classes classes_;
    Picture input_;
    Picture target_;
    JobRunner runner_;
};

} // namespace

int main(int argc, char* argv[]) {
    // Ends with the window, even in the middle of a filter that never ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 5 || getppid() != std::atoi(argv[4])) {
        std::fprintf(stderr, "prismatica-render: to be started by the Prismatica window only\n");
        return 2;
    }
    // Rendering needs no window system, so the process starts without one, display or not.
    const QCoreApplication application(argc, argv);
    // The outcomes go to the standard output as it was; anything a library prints goes to the errors.
    const int output = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    Server server(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), output);
    const int status = server.run();
    close(output);
    return status;
}
