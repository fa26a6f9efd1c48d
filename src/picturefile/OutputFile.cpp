#include "OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary files of this process not yet put in place or removed. A deadline takes the lock for good
// before it removes them, so that nothing is renamed while it does or after.
std::mutex unfinishedLock;
std::set<QByteArray> unfinished;

const QLatin1String marker(".prismatica-");

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Where a write to `path` goes: symbolic links followed, even to a target that does not exist yet.
QString followLinks(const QString& path) {
    QFileInfo info(path);
    for (int hops = 0; info.isSymLink() && hops < 40; ++hops)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

// Temporary files beside `path` left by processes that are gone: killed before they could remove them.
void removeLeftovers(const QString& path) {
    static const QRegularExpression leftover(QStringLiteral(R"(\.prismatica-(\d+)-[A-Za-z0-9]{6}$)"));
    const QFileInfo info(path);
    QDir folder = info.dir();
    const QStringList names = folder.entryList({QStringLiteral("*") + marker + QStringLiteral("*")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = leftover.match(name);
        bool ok = false;
        const pid_t pid = match.hasMatch() ? pid_t(match.captured(1).toLongLong(&ok)) : 0;
        if (ok && pid > 0 && pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH)
            folder.remove(name);
    }
}

// `path` + marker + this process's id + six random characters: a name for a temporary file beside `path`.
QString temporaryName(const QString& path) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = path + marker + QString::number(getpid()) + QLatin1Char('-');
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name;
}

// Opens a new temporary file beside `path` with the permissions a new file gets; its descriptor, or -1 with
// errno set. Its name is among the unfinished ones before it exists (a deadline may come while it is
// opened, which may take long on a slow file system), and no longer there if it could not be opened.
int createTemporary(const QString& path, QString& created) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = temporaryName(path);
        const QByteArray name = QFile::encodeName(created);
        {
            const std::lock_guard guard(unfinishedLock);
            unfinished.insert(name);
        }
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        const int error = errno;
        {
            const std::lock_guard guard(unfinishedLock);
            unfinished.erase(name);
        }
        if (error != EEXIST) {
            errno = error;
            return -1;
        }
    }
    return -1;
}

// An older file set aside while a group of files is put in place, to go back if one of them cannot be.
struct SetAside {
    QByteArray path, kept;
    bool linked = false; // the older file is still in place too
};

// Keeps the older file at `path`, if any, under a temporary name: a second name for it where the file
// system has them, else moved aside. False with errno when it cannot be kept.
bool setAside(const QString& path, SetAside& aside) {
    aside.path = QFile::encodeName(path);
    struct stat older;
    if (lstat(aside.path.constData(), &older) != 0)
        return errno == ENOENT;
    if (S_ISDIR(older.st_mode)) // a folder is not replaced: the rename fails, and the rest go back
        return true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        aside.kept = QFile::encodeName(temporaryName(path));
        if (link(aside.path.constData(), aside.kept.constData()) == 0) {
            aside.linked = true;
            return true;
        }
        if (errno == EEXIST)
            continue;
        // File systems without hard links (FAT on a memory stick).
        if (access(aside.kept.constData(), F_OK) != 0 &&
            rename(aside.path.constData(), aside.kept.constData()) == 0)
            return true;
        break;
    }
    aside.kept.clear();
    return false;
}

void putBack(const SetAside& aside, bool replaced) {
    if (aside.kept.isEmpty()) {
        if (replaced)
            unlink(aside.path.constData());
    } else if (replaced || !aside.linked) {
        rename(aside.kept.constData(), aside.path.constData());
    } else {
        unlink(aside.kept.constData());
    }
}

} // namespace

OutputFile::OutputFile(const QString& path, std::function<bool()> cancelled)
    : path_(path), finalPath_(followLinks(path)), isCancelled_(std::move(cancelled)) {}

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::create() {
    if (QFileInfo(finalPath_).isDir())
        return fail(systemReason(EISDIR));
    removeLeftovers(finalPath_);
    struct stat older;
    const bool replaces = stat(QFile::encodeName(finalPath_).constData(), &older) == 0;
    fd_ = createTemporary(finalPath_, temporaryPath_);
    if (fd_ < 0) {
        const int error = errno;
        temporaryPath_.clear();
        return fail(systemReason(error));
    }
    if (replaces)
        fchmod(fd_, older.st_mode & 07777);
    return QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

qint64 OutputFile::size() const {
    struct stat status;
    return fd_ >= 0 && fstat(fd_, &status) == 0 ? qint64(status.st_size) : 0;
}

bool OutputFile::seek(qint64 position) {
    if (!QIODevice::seek(position))
        return false;
    if (lseek(fd_, off_t(position), SEEK_SET) < 0)
        return fail(systemReason(errno));
    return true;
}

qint64 OutputFile::readData(char* data, qint64 maxSize) {
    ssize_t got;
    do
        got = ::read(fd_, data, std::size_t(maxSize));
    while (got < 0 && errno == EINTR);
    return got;
}

qint64 OutputFile::writeData(const char* data, qint64 size) {
    if (checkCancelled())
        return -1;
    // After a failed write the rest is let go, unwritten: the encoder ends as usual (libpng, told of a failed
    // write, jumps out of Qt's writer past what it has to free), and finishWriting() says why.
    if (!reason_.isEmpty())
        return size;
    // A write that is cut short (the disk filled up) says why only when the rest is tried.
    for (qint64 done = 0; done < size;) {
        const ssize_t written = ::write(fd_, data + done, std::size_t(size - done));
        if (written < 0 && errno != EINTR) {
            fail(systemReason(errno));
            break;
        }
        done += std::max<ssize_t>(written, 0);
    }
    return size;
}

bool OutputFile::rewrite(QByteArrayView contents) {
    if (!seek(0))
        return false;
    write(contents.data(), contents.size()); // a failure is kept in reason_
    if (reason_.isEmpty() && ftruncate(fd_, off_t(contents.size())) != 0)
        fail(systemReason(errno));
    return reason_.isEmpty();
}

bool OutputFile::finishWriting() {
    if (!reason_.isEmpty())
        return false;
    if (fd_ < 0)
        return true;
    QIODevice::close();
    // A file system may find out only now that the disk is full.
    const bool written = fsync(fd_) == 0 && ::close(std::exchange(fd_, -1)) == 0;
    if (!written)
        fail(systemReason(errno));
    closeFile();
    return written;
}

bool OutputFile::commit() {
    return finishWriting() && commitAll({this});
}

bool OutputFile::commitAll(const std::vector<OutputFile*>& files) {
    for (OutputFile* file : files)
        if (!file->finishWriting() || file->checkCancelled())
            return false;
    const std::lock_guard guard(unfinishedLock);
    std::vector<SetAside> older(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!setAside(files[i]->finalPath_, older[i])) {
            const int error = errno;
            for (std::size_t j = 0; j < i; ++j)
                putBack(older[j], false);
            return files[i]->fail(systemReason(error));
        }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (rename(QFile::encodeName(files[i]->temporaryPath_).constData(),
                   QFile::encodeName(files[i]->finalPath_).constData()) != 0) {
            const int error = errno;
            for (std::size_t j = 0; j < files.size(); ++j)
                putBack(older[j], j < i);
            return files[i]->fail(systemReason(error));
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!older[i].kept.isEmpty())
            unlink(older[i].kept.constData());
        unfinished.erase(QFile::encodeName(files[i]->temporaryPath_));
        files[i]->temporaryPath_.clear();
    }
    return true;
}

void OutputFile::closeFile() {
    if (isOpen())
        QIODevice::close();
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

void OutputFile::discard() {
    closeFile();
    if (temporaryPath_.isEmpty())
        return;
    const std::lock_guard guard(unfinishedLock);
    QFile::remove(temporaryPath_);
    unfinished.erase(QFile::encodeName(temporaryPath_));
    temporaryPath_.clear();
}

bool OutputFile::fail(const QString& reason) {
    if (reason_.isEmpty())
        reason_ = reason;
    return false;
}

bool OutputFile::checkCancelled() {
    if (!cancelled_ && isCancelled_ && isCancelled_()) {
        cancelled_ = true;
        fail(QStringLiteral("it was cancelled"));
    }
    return cancelled_;
}

void removeUnfinishedOutputFiles() {
    unfinishedLock.lock(); // for good: the process ends
    for (const QByteArray& path : unfinished)
        unlink(path.constData());
    unfinished.clear();
}
