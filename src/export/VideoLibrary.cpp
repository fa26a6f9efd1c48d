/*
 * Loads the video module at most once per process and passes openVideo() on to it. The first call
 * that needs the module goes through loaded(), which finds the file, opens it and keeps the
 * outcome, success or failure, for later calls. After a failure openVideo() still returns a clip,
 * one that carries NoLibrary and the reason, so callers need no null test. The suffix checks at
 * the end work without the module.
 */
#include "VideoLibrary.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <atomic>

namespace {

// Where the module is: the file PRISMATICA_VIDEO_LIBRARY names (a test that runs without one); else beside
// the installed programs, in the library folder their own folder leads to; else where the build made it.
QString modulePath() {
    // A path chosen here is final: if it cannot be loaded, the other places are not tried.
    if (const QByteArray chosen = qgetenv("PRISMATICA_VIDEO_LIBRARY"); !chosen.isNull())
        return QFile::decodeName(chosen);
    // canonicalPath() resolves the link, so a program started through a symlink still looks beside
    // its real file.
    const QString programFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString installed = QDir::cleanPath(
        QStringLiteral("%1/%2").arg(programFolder, QStringLiteral(PRISMATICA_VIDEO_LIBRARY_FROM_PROGRAMS)));
    if (QFileInfo::exists(installed))
        return installed;
    return QStringLiteral(PRISMATICA_VIDEO_LIBRARY_BUILT);
}

struct Loaded {
    const VideoLibrary* library = nullptr;
    QString why;
};

Loaded loadModule() {
    const QString path = modulePath();
    // Never closed: the clips and encoders it makes may live until the process ends.
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    // dlsym() is skipped after a failed dlopen(), so dlerror() below still describes whichever
    // step failed.
    const auto entry = module ? reinterpret_cast<decltype(&prismaticaVideoLibrary)>(
                                    dlsym(module, PRISMATICA_VIDEO_LIBRARY_ENTRY))
                              : nullptr;
    if (!entry)
        return {nullptr, QStringLiteral("the video library \"%1\" cannot be loaded: %2")
                             .arg(path, QString::fromLocal8Bit(dlerror()))};
    return {entry(), {}};
}

// A clip that cannot be opened because no clip can be: it has no frames.
class ClipWithoutLibrary final : public VideoSource {
public:
    // The problem is set during construction, so ok() is false before the caller first sees the
    // clip.
    ClipWithoutLibrary(const QString& path, const QString& why) : VideoSource(path) {
        failed(NoLibrary, why);
    }

    QSize size() const override { return {}; }
    double fps() const override { return 0; }
    std::pair<int, int> timeBase() const override { return {1, 1}; }
    qint64 length() const override { return 0; }
    // VideoSource promises at least 1, even here.
    qint64 frameCount() const override { return 1; }
    int rotation() const override { return 0; }
    bool hasAudio() const override { return false; }
    bool next() override { return false; }
    bool seek(qint64) override { return false; }
    const QImage& picture() const override { return none_; }
    qint64 time() const override { return 0; }
    qint64 duration() const override { return 0; }
    qint64 startTime() const override { return 0; }

private:
    QImage none_;
};

// Kept apart from loaded() so that asking does not load the module: false until a load has been
// tried and failed.
std::atomic<bool> missing = false;

const Loaded& loaded() {
    // A static's initialiser runs once even when threads race to it; the others wait for its
    // result.
    static const Loaded once = [] {
        Loaded module = loadModule();
        missing = !module.library;
        return module;
    }();
    return once;
}

} // namespace

const VideoLibrary* VideoLibrary::load(QString& why) {
    why = loaded().why;
    return loaded().library;
}

bool videoLibraryMissing() {
    return missing;
}

std::unique_ptr<VideoSource> openVideo(const QString& path) {
    QString why;
    if (const VideoLibrary* library = VideoLibrary::load(why))
        return library->openVideo(path);
    return std::make_unique<ClipWithoutLibrary>(path, why);
}

const QStringList& VideoSource::clipSuffixes() {
    static const QStringList suffixes = {QStringLiteral("mp4"),  QStringLiteral("mov"),
                                         QStringLiteral("m4v"),  QStringLiteral("mkv"),
                                         QStringLiteral("webm"), QStringLiteral("avi")};
    return suffixes;
}

bool VideoSource::isClipName(const QString& path) {
    // Only the text after the last dot counts, in any case: "trip.final.MP4" gives "mp4".
    return clipSuffixes().contains(QFileInfo(path).suffix().toLower());
}
