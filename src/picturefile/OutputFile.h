#pragma once

#include <QIODevice>
#include <QString>

#include <functional>
#include <vector>

// A file written under a temporary name beside its own, and put under its name only once it is complete,
// as QSaveFile does (symbolic links are followed, and the permissions of an older file are kept), and also:
// - the first failure's reason stays: a full disk says "No space left on device" even when the encoder goes
//   on seeking and writing after it;
// - `cancelled` is asked before each write and before the file is put in place, which then fails;
// - the temporary name, "NAME.prismatica-PID-XXXXXX", says which process wrote it: creating one removes such
//   files beside it whose process is gone (a SIGKILL cannot be caught), and removeUnfinishedOutputFiles()
//   removes this process's own.
// Writes are unbuffered: a failure is known at the write that causes it; the writes after it are let go, and
// finishWriting() fails with its reason.
class OutputFile final : public QIODevice {
public:
    explicit OutputFile(const QString& path, std::function<bool()> cancelled = {});
    ~OutputFile() override; // discards what was not put in place
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file; false with reason() when it cannot (a missing folder, a read-only one, a
    // name taken by a folder).
    bool create();
    // Writes what is left to disk and closes the file, for commit() or commitAll().
    bool finishWriting();
    // finishWriting(), then puts the file in place of any older one.
    bool commit();
    // Puts every file, each finished writing, under its name, all or none: when one cannot be, the older
    // files of every name stay as they were. False with the reason in the first file that failed.
    static bool commitAll(const std::vector<OutputFile*>& files);
    // Replaces what was written so far with `contents`, for a library that edits an encoded file in memory;
    // false with reason() when it cannot.
    bool rewrite(QByteArrayView contents);
    // Removes the temporary file.
    void discard();

    // Why the first step that failed did, as the system says it ("No space left on device"), or
    // "it was cancelled"; empty while nothing has failed.
    QString reason() const { return reason_; }
    bool wasCancelled() const { return cancelled_; }
    QString path() const { return path_; }

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 position) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool fail(const QString& reason);
    bool checkCancelled();
    void closeFile();

    QString path_;      // as given
    QString finalPath_; // where the file goes: `path_` with symbolic links followed
    QString temporaryPath_;
    std::function<bool()> isCancelled_;
    int fd_ = -1;
    QString reason_;
    bool cancelled_ = false;
};

// Removes the temporary files of this process's output files, and keeps any from being put in place from
// then on: for a process about to end from another thread (a deadline), which cannot wait for its writers.
void removeUnfinishedOutputFiles();
