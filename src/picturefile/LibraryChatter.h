#pragma once

#include <QString>

// While one is alive, what is printed on the standard error stream is kept aside instead: libpng and libtiff
// print their errors and warnings there themselves, past Qt, where a program's one line of outcome should
// stand alone. The reader and writer of picture files tell their reason from it. Several may be alive at
// once, on any threads; each sees what was printed from its start (including by other threads meanwhile).
class LibraryChatter {
public:
    LibraryChatter();
    ~LibraryChatter();
    LibraryChatter(const LibraryChatter&) = delete;
    LibraryChatter& operator=(const LibraryChatter&) = delete;

    // The last error said so far, without warnings ("libpng error: bad adaptive filter value"), or empty.
    QString lastError() const;

private:
    long long start_ = -1; // where this one's part of the kept text begins; -1 when nothing is kept
};
