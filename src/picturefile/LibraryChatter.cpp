/*
 * Diverts the process's standard error into an in-memory file, whose text can then be searched for
 * an error. The first object swaps the descriptor and the last one swaps it back; those between
 * only change the count. Each remembers the offset where its own part begins, and the mutex guards
 * the count and descriptors they share.
 */
#include "LibraryChatter.h"

#include <QStringList>

#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::mutex chatterLock;
int listeners = 0;
int keptText = -1;      // an anonymous file that stands in for the standard error stream
int standardError = -1; // the stream itself, while it is set aside

bool isWarning(const QString& line) {
    return line.contains(QLatin1String("warning"), Qt::CaseInsensitive);
}

} // namespace

LibraryChatter::LibraryChatter() {
    const std::lock_guard guard(chatterLock);
    if (listeners == 0) {
        std::fflush(stderr);
        keptText = memfd_create("library-chatter", MFD_CLOEXEC);
        standardError = keptText >= 0 ? dup(STDERR_FILENO) : -1;
        if (standardError < 0 || dup2(keptText, STDERR_FILENO) < 0) {
            if (keptText >= 0)
                close(keptText);
            if (standardError >= 0)
                close(standardError);
            keptText = standardError = -1;
            // Not counted: start_ stays -1, so the destructor leaves the count alone and the next
            // object tries again.
            return; // the libraries speak on the terminal, as they would anyway
        }
    }
    ++listeners;
    start_ = lseek(keptText, 0, SEEK_END);
}

LibraryChatter::~LibraryChatter() {
    if (start_ < 0)
        return;
    const std::lock_guard guard(chatterLock);
    if (--listeners > 0)
        return;
    // Text still buffered must reach the kept file before the descriptor points back at the real
    // stream.
    std::fflush(stderr);
    dup2(standardError, STDERR_FILENO);
    close(standardError);
    close(keptText);
    keptText = standardError = -1;
}

QString LibraryChatter::lastError() const {
    if (start_ < 0)
        return {};
    const std::lock_guard guard(chatterLock);
    std::fflush(stderr);
    const off_t end = lseek(keptText, 0, SEEK_END);
    QByteArray text(qsizetype(end - start_), Qt::Uninitialized);
    // pread leaves the file offset alone, which the redirected stream shares and writes at; with
    // start_ 100 and end 160 it reads 60 bytes.
    if (text.isEmpty() || pread(keptText, text.data(), std::size_t(text.size()), start_) != text.size())
        return {};
    const QStringList lines = QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (!isWarning(*line))
            return line->trimmed();
    return {};
}
