#pragma once

#include "FilterFileProblem.h"

#include <QFileSystemWatcher>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <memory>

namespace prismatica {

// The folders user filters are loaded from: the user's data folder ($XDG_DATA_HOME/prismatica/filters,
// ~/.local/share/prismatica/filters by default), then the given ones.
QStringList userFilterFolders(const QStringList& extraFolders = {});

// The `.frag` and `.glsl` files of folders, registered into the catalogue while this object lives. A file
// that claims a name already taken is skipped, and so is a file with problems; its problems stay listed until
// the file is fixed. Once watching, it keeps the catalogue in step with the files: saving a loaded file
// re-reads it, saving a file that loaded files include re-reads them, and files appearing in a folder are
// loaded.
class FilterFolders : public QObject {
    Q_OBJECT

public:
    explicit FilterFolders(QStringList folders, QObject* parent = nullptr);
    ~FilterFolders() override;

    // Reads every file of the folders (missing folders are passed over) and registers their filters.
    void load();
    // Watches the folders and the files read (QFileSystemWatcher: needs an event loop to report).
    void watchChanges();

    // The problems of every file, file by file in the order read.
    QList<FilterFileProblem> problems() const;
    // The problems as lines of text ("file:line: message").
    QStringList problemLines() const;
    // The problems of the file that declared the filter of this name; empty when it has none.
    QList<FilterFileProblem> problemsOf(const QString& filterName) const;
    // The file a loaded filter comes from; empty for filters not loaded from the folders.
    QString fileOf(const QString& filterName) const;

    const QStringList& folders() const { return folders_; }

signals:
    // A loaded file was saved and its filter re-registered: a filter object made before is stale. Also sent
    // when a saved file has a problem (see problemsOf), while the last good class stays registered.
    void filterChanged(const QString& name);
    // Filters were added to the catalogue or left it.
    void catalogueChanged();
    void problemsChanged();

private:
    void readFile(const QString& path);
    void fileChanged(const QString& path);
    void reread(const QString& path);
    void folderChanged(const QString& folder);
    void watch(const QString& path);
    // The file that registered the name, or a built-in's description of itself, or empty when it is free.
    QString claimant(const QString& name, const QString& except) const;

    QStringList folders_;
    std::unique_ptr<QFileSystemWatcher> watcher_;      // none until watching
    QMap<QString, QString> nameOfFile_;                // path -> name of the filter the file registered
    QMap<QString, QList<FilterFileProblem>> problems_; // path -> its problems
    QMap<QString, QStringList> includes_;              // path -> the files it includes
    QStringList order_;                                // paths in the order first read
};

} // namespace prismatica
