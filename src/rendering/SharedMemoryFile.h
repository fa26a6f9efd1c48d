#pragma once

#include "RenderMessages.h"

#include <QImage>

// Reads, or writes, all `size` bytes through a pipe or file, going on after calls that move fewer or that a
// signal interrupts; false at the end of the input or on an error.
bool readFully(int descriptor, char* bytes, qint64 size);
bool writeFully(int descriptor, const char* bytes, qint64 size);

// A file in memory (Linux memfd) that the window and its render process share: one writes pictures into
// it, the other copies them out. It has no name in any file system and goes with its last descriptor, so
// nothing is left behind however either process ends.
class SharedMemoryFile {
public:
    // Makes a new file, closed on exec: a child process that is to use it must be handed the descriptor.
    explicit SharedMemoryFile(const char* name);
    // Takes a descriptor handed down by the process that made the file.
    explicit SharedMemoryFile(int descriptor);
    ~SharedMemoryFile();
    SharedMemoryFile(const SharedMemoryFile&) = delete;
    SharedMemoryFile& operator=(const SharedMemoryFile&) = delete;

    int descriptor() const { return descriptor_; }
    bool isValid() const { return descriptor_ >= 0; }

    // Writes a picture at `offset`, growing the file as needed; where it lies, or a null place when it cannot
    // be written. A 32-bit picture goes as it is; others in the format filters work on at their depth
    // (8 bytes a pixel at 16 bits a channel). A null picture takes no room.
    RenderMessages::SharedPicture write(const QImage& picture, qint64 offset, qint64 id);
    // Gives the file's memory back: it holds nothing after this.
    void empty();
    // A copy of the picture that lies at `where`; null when the file does not hold all of it.
    QImage read(const RenderMessages::SharedPicture& where) const;

private:
    int descriptor_ = -1;
};
