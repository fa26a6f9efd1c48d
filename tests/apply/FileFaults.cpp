// Makes the files of one folder behave as on a faulty medium, for the tests of output faults: loaded into a
// program with LD_PRELOAD, it needs no privileges and fails at the same byte on every run.
//   PRISMATICA_FAULT_FOLDER  the folder, as an absolute path without symbolic links
//   PRISMATICA_FAULT         what is wrong with it:
//     full:N    the disk has N bytes free: a write past them is cut short, and the next fails with ENOSPC
//     readonly  a read-only file system: creating, renaming, linking or removing there fails with EROFS
//     stall:F   the first file created there is created, then the program waits until a handler it set
//               with sigaction has run (or for ever); F is created when the wait begins
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

template <typename Function> Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool faultIs(const char* kind) {
    return std::strncmp(setting("PRISMATICA_FAULT"), kind, std::strlen(kind)) == 0;
}

bool inFolder(const std::string& path) {
    const std::string folder = setting("PRISMATICA_FAULT_FOLDER");
    // The folder itself too: a file made with O_TMPFILE is opened as its folder.
    return !folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

// The tests give the programs absolute paths.
bool pathInFolder(const char* path) {
    return path && path[0] == '/' && inFolder(path);
}

bool fileInFolder(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    return length > 0 && inFolder(std::string(target, std::size_t(length)));
}

// full:N: how many of `wanted` bytes fit; -1 with ENOSPC when none do.
ssize_t room(int fd, std::size_t wanted) {
    if (!faultIs("full:") || !fileInFolder(fd))
        return ssize_t(wanted);
    static long long left = std::atoll(setting("PRISMATICA_FAULT") + 5);
    if (left <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const long long granted = std::min<long long>(left, (long long)wanted);
    left -= granted;
    return ssize_t(granted);
}

bool refusedAsReadOnly(const char* path) {
    if (!faultIs("readonly") || !pathInFolder(path))
        return false;
    errno = EROFS;
    return true;
}

volatile std::sig_atomic_t handled = 0;
void (*handlers[NSIG])(int) = {};

void noteHandled(int signal) {
    handlers[signal](signal);
    handled = 1;
}

void stallOnce(const char* path, int flags) {
    static bool stalled = false;
    if (stalled || !(flags & O_CREAT) || !faultIs("stall:") || !pathInFolder(path))
        return;
    stalled = true;
    if (FILE* flag = std::fopen(setting("PRISMATICA_FAULT") + 6, "w"))
        std::fclose(flag);
    while (!handled)
        usleep(1000);
}

int openAt(const char* name, int directory, const char* path, int flags, mode_t mode) {
    const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0;
    if (writes && refusedAsReadOnly(path))
        return -1;
    using Open = int (*)(int, const char*, int, ...);
    const int fd = real<Open>(name)(directory, path, flags, mode);
    if (fd >= 0)
        stallOnce(path, flags);
    return fd;
}

mode_t modeOf(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt("openat", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt("openat64", AT_FDCWD, path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt("openat", directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt("openat64", directory, path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
    const ssize_t allowed = room(fd, size);
    return allowed < 0 ? -1 : real<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size_t(allowed));
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    const ssize_t allowed = room(fd, size);
    return allowed < 0 ? -1
                       : real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64")(
                             fd, data, size_t(allowed), offset);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    return pwrite64(fd, data, size, offset);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    ssize_t written = 0;
    for (int i = 0; i < count; ++i) {
        const ssize_t n = write(fd, parts[i].iov_base, parts[i].iov_len);
        if (n < 0)
            return written > 0 ? written : -1;
        written += n;
        if (std::size_t(n) < parts[i].iov_len)
            break;
    }
    return written;
}

int rename(const char* from, const char* to) {
    if (refusedAsReadOnly(from) || refusedAsReadOnly(to))
        return -1;
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int link(const char* from, const char* to) {
    if (refusedAsReadOnly(to))
        return -1;
    return real<int (*)(const char*, const char*)>("link")(from, to);
}

int unlink(const char* path) {
    if (refusedAsReadOnly(path))
        return -1;
    return real<int (*)(const char*)>("unlink")(path);
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* old) {
    using SigAction = int (*)(int, const struct sigaction*, struct sigaction*);
    if (!action || (action->sa_flags & SA_SIGINFO) || action->sa_handler == SIG_DFL ||
        action->sa_handler == SIG_IGN || signal <= 0 || signal >= NSIG)
        return real<SigAction>("sigaction")(signal, action, old);
    struct sigaction noting = *action;
    handlers[signal] = action->sa_handler;
    noting.sa_handler = noteHandled;
    return real<SigAction>("sigaction")(signal, &noting, old);
}

} // extern "C"
