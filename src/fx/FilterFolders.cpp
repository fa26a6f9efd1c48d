#include "FilterFolders.h"

#include "Catalogue.h"
#include "CatalogueFiles.h"
#include "GpuContext.h"
#include "ShaderIncludes.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace prismatica {

namespace {

const QStringList filterFilePatterns{QStringLiteral("*.frag"), QStringLiteral("*.glsl")};

QStringList filterFilesIn(const QString& folder) {
    QStringList paths;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(filterFilePatterns, QDir::Files | QDir::Readable, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

} // namespace

QStringList userFilterFolders(const QStringList& extraFolders) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QStringList folders;
    if (!data.isEmpty())
        folders.append(data + QStringLiteral("/prismatica/filters"));
    return folders + extraFolders;
}

FilterFolders::FilterFolders(QStringList folders, QObject* parent)
    : QObject(parent), folders_(std::move(folders)) {}

FilterFolders::~FilterFolders() {
    for (const QString& name : nameOfFile_)
        unregisterFilter(name);
}

void FilterFolders::watchChanges() {
    if (watcher_)
        return;
    watcher_ = std::make_unique<QFileSystemWatcher>();
    connect(watcher_.get(), &QFileSystemWatcher::fileChanged, this, &FilterFolders::fileChanged);
    connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this, &FilterFolders::folderChanged);
    for (const QString& folder : folders_)
        if (QFileInfo(folder).isDir())
            watcher_->addPath(folder);
    for (const QString& path : order_)
        watch(path);
    for (const QStringList& included : includes_)
        for (const QString& path : included)
            watch(path);
}

void FilterFolders::load() {
    for (const QString& folder : folders_) {
        if (!QFileInfo(folder).isDir())
            continue;
        for (const QString& path : filterFilesIn(folder))
            if (!order_.contains(path))
                readFile(path);
    }
    emit catalogueChanged();
    emit problemsChanged();
}

// Watched afresh: an editor that saves by renaming a new file over the old leaves a watch on nothing. An
// included file that is missing is watched once the folder's change notice finds it.
void FilterFolders::watch(const QString& path) {
    if (!watcher_ || !QFileInfo::exists(path))
        return;
    watcher_->removePath(path);
    watcher_->addPath(path);
}

QString FilterFolders::claimant(const QString& name, const QString& except) const {
    for (auto it = nameOfFile_.cbegin(); it != nameOfFile_.cend(); ++it)
        if (it.key() != except && sameName(it.value(), name))
            return it.key();
    const FilterClass* existing = FindFilterClass(name);
    if (!existing || sameName(nameOfFile_.value(except), existing->Name))
        return {};
    const QString shader = existing->Passes.isEmpty() ? QString() : existing->Passes.first().shader;
    return existing->Passes.size() == 1 && shader.startsWith(QLatin1String(":/"))
               ? shader
               : QStringLiteral("the built-in filter \"%1\"").arg(existing->Name);
}

// Reads (or re-reads) one file and registers its filter; a file with problems keeps the last good class of
// its name registered, so that what uses it goes on working until the file is fixed.
void FilterFolders::readFile(const QString& path) {
    if (!order_.contains(path))
        order_.append(path);
    watch(path);
    includes_.insert(path, includedFiles(path));
    for (const QString& included : includes_.value(path))
        watch(included);
    FilterFileRead read = readCatalogueFile(path);
    const QString before = nameOfFile_.value(path);
    if (read.filter) {
        const QString name = read.filter->Name;
        const QString other = claimant(name, path);
        if (!other.isEmpty())
            read.problems.append({path, 0,
                                  QStringLiteral("declares \"%1\", which %2 already declares; this file is "
                                                 "skipped")
                                      .arg(name, other)});
        else {
            if (!before.isEmpty() && !sameName(before, name)) {
                unregisterFilter(before);
                nameOfFile_.remove(path);
            }
            GpuContext::forgetPrograms(path);
            registerFilter(std::move(*read.filter));
            nameOfFile_.insert(path, name);
        }
    }
    problems_.insert(path, read.problems);
}

// A file loaded as a filter, or included by one, or both.
void FilterFolders::fileChanged(const QString& path) {
    if (order_.contains(path))
        reread(path);
    const QStringList reading = order_; // rereading may drop a file from order_
    for (const QString& including : reading)
        if (including != path && includes_.value(including).contains(path))
            reread(including);
}

void FilterFolders::reread(const QString& path) {
    const QString before = nameOfFile_.value(path);
    if (!QFileInfo::exists(path)) {
        // Removed, or replaced by an editor that writes a new file and renames it over the old: the folder's
        // change notice reads it again if it comes back.
        if (!before.isEmpty())
            unregisterFilter(before);
        nameOfFile_.remove(path);
        problems_.remove(path);
        includes_.remove(path);
        order_.removeAll(path);
        emit catalogueChanged();
        emit problemsChanged();
        return;
    }
    readFile(path);
    const QString after = nameOfFile_.value(path);
    if (before != after)
        emit catalogueChanged();
    emit problemsChanged();
    if (!after.isEmpty())
        emit filterChanged(after);
}

void FilterFolders::folderChanged(const QString& folder) {
    bool added = false;
    for (const QString& path : filterFilesIn(folder))
        if (!order_.contains(path)) {
            readFile(path);
            added = true;
        } else if (!watcher_->files().contains(path))
            fileChanged(path); // replaced by rename: the watch on the old file is gone
    QSet<QString> included;
    for (const QStringList& paths : std::as_const(includes_))
        included.unite(QSet<QString>(paths.cbegin(), paths.cend()));
    for (const QString& path : included)
        if (!watcher_->files().contains(path) && QFileInfo::exists(path))
            fileChanged(path); // replaced by rename, or there at last
    if (added) {
        emit catalogueChanged();
        emit problemsChanged();
    }
}

QList<FilterFileProblem> FilterFolders::problems() const {
    QList<FilterFileProblem> all;
    for (const QString& path : order_)
        all += problems_.value(path);
    return all;
}

QStringList FilterFolders::problemLines() const {
    QStringList lines;
    for (const FilterFileProblem& p : problems())
        lines.append(p.text());
    return lines;
}

QList<FilterFileProblem> FilterFolders::problemsOf(const QString& filterName) const {
    return problems_.value(fileOf(filterName));
}

QString FilterFolders::fileOf(const QString& filterName) const {
    for (auto it = nameOfFile_.cbegin(); it != nameOfFile_.cend(); ++it)
        if (sameName(it.value(), filterName))
            return it.key();
    return {};
}

} // namespace prismatica
