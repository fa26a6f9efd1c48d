#pragma once

#include <QByteArray>
#include <QString>

// The filters whose render was given up (it ran too long or brought the renderer down), kept in the user's
// settings so that nothing runs them again unasked, in this run or the next, until their shader files
// change. Choosing such a filter still runs it.
class StoppedFilters {
public:
    void remember(const QString& filterName);
    // Whether the filter was stopped and its files are as they were then; one whose files changed is
    // forgotten.
    bool remembers(const QString& filterName);

private:
    // A digest of the filter's shader files, what "its files are as they were" compares; empty for a
    // filter the catalogue does not know.
    static QByteArray fingerprint(const QString& filterName);
};
