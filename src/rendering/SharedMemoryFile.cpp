#include "SharedMemoryFile.h"

#include "PictureDepth.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using namespace prismatica;

namespace {

// read, write, pread and pwrite may move fewer bytes than asked, or be interrupted by a signal; these go on
// until all have moved. `at` is the offset for the positional calls, which the others ignore.
template <class Move, class Bytes>
bool moveAll(Move move, int descriptor, Bytes* bytes, qint64 size, qint64 at) {
    while (size > 0) {
        const ssize_t moved = move(descriptor, bytes, size_t(size), off_t(at));
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            return false;
        bytes += moved;
        size -= moved;
        at += moved;
    }
    return true;
}

} // namespace

bool readFully(int descriptor, char* bytes, qint64 size) {
    return moveAll([](int from, char* to, size_t count, off_t) { return read(from, to, count); }, descriptor,
                   bytes, size, 0);
}

bool writeFully(int descriptor, const char* bytes, qint64 size) {
    return moveAll([](int to, const char* from, size_t count, off_t) { return write(to, from, count); },
                   descriptor, bytes, size, 0);
}

SharedMemoryFile::SharedMemoryFile(const char* name) : descriptor_(memfd_create(name, MFD_CLOEXEC)) {}

SharedMemoryFile::SharedMemoryFile(int descriptor) : descriptor_(descriptor) {}

SharedMemoryFile::~SharedMemoryFile() {
    if (descriptor_ >= 0)
        close(descriptor_);
}

RenderMessages::SharedPicture SharedMemoryFile::write(const QImage& picture, qint64 offset, qint64 id) {
    if (picture.isNull())
        return {id};
    const QImage pixels = picture.depth() == 32 ? picture : atDepth(picture, depthOf(picture));
    const RenderMessages::SharedPicture where{
        id, offset, pixels.width(), pixels.height(), int(pixels.bytesPerLine()), pixels.format()};
    struct stat file {};
    if (fstat(descriptor_, &file) != 0 ||
        (file.st_size < offset + where.bytes() && ftruncate(descriptor_, offset + where.bytes()) != 0) ||
        !moveAll(pwrite, descriptor_, pixels.constBits(), where.bytes(), offset))
        return {};
    return where;
}

void SharedMemoryFile::empty() {
    // Should it fail, the memory stays taken until the file is written over or closed: nothing is lost.
    [[maybe_unused]] const int failed = ftruncate(descriptor_, 0);
}

QImage SharedMemoryFile::read(const RenderMessages::SharedPicture& where) const {
    if (where.isNull())
        return {};
    struct stat file {};
    if (fstat(descriptor_, &file) != 0 || file.st_size < where.offset + where.bytes())
        return {};
    QImage picture(where.width, where.height, where.format);
    if (picture.isNull() || picture.bytesPerLine() != where.bytesPerLine ||
        !moveAll(pread, descriptor_, picture.bits(), where.bytes(), where.offset))
        return {};
    return picture;
}
