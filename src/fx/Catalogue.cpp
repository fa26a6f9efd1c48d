#include "Catalogue.h"

#include "Filter.h"
#include "GpuContext.h"
#include "TransitionFile.h"
#include "categories/Categories.h"

#include <QDir>
#include <QFile>

#include <deque>

namespace {

QList<FilterClass> builtinFilters() {
    QList<FilterClass> builtins;
    for (const auto& category :
         {blurFilters, colorFilters, colorAdjustFilters, compositeFilters, distortionFilters,
          generatorFilters, geometryFilters, styleFilters, tilesFilters, transitionFilters})
        builtins += category();
    return builtins;
}

// The build embeds the gl-transitions collection here when scripts/setup has fetched it.
const QString collectionFolder = QStringLiteral(":/gl-transitions");

QString& notice() {
    static QString text;
    return text;
}

// The collection's transitions in the order of their names. A file refused is left out quietly: the
// collection is pinned, so its refusals are known (the tests hold them), and saying them at every start of
// every program would be noise.
QList<FilterClass> collectionTransitions() {
    const QDir folder(collectionFolder);
    const QStringList files =
        folder.entryList({QStringLiteral("*.glsl")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (files.isEmpty()) {
        notice() = QStringLiteral("The gl-transitions collection is not installed: run scripts/setup and "
                                  "build again to add its transitions.");
        qWarning("prismatica: %s", qPrintable(notice()));
        return {};
    }
    QList<FilterClass> transitions;
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        const QByteArray source = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        FilterFileRead read = readTransitionFile(file.fileName(), source);
        if (read.filter)
            transitions.append(std::move(*read.filter));
    }
    return transitions;
}

// A deque keeps the addresses of registered classes stable while more are added.
std::deque<FilterClass>& registeredClasses() {
    static std::deque<FilterClass> classes = [] {
        std::deque<FilterClass> all;
        for (QList<FilterClass> source : {builtinFilters(), collectionTransitions()})
            for (FilterClass& cls : source)
                all.push_back(std::move(cls));
        return all;
    }();
    return classes;
}

} // namespace

bool IsBuiltinFilterName(const QString& name) {
    static const QStringList names = [] {
        QStringList builtins;
        for (const FilterClass& cls : builtinFilters())
            builtins << cls.Name;
        return builtins;
    }();
    return std::any_of(names.cbegin(), names.cend(),
                       [&](const QString& known) { return SameName(known, name); });
}

QString CatalogueNotice() {
    registeredClasses();
    return notice();
}

void RegisterFilter(FilterClass cls) {
    auto& classes = registeredClasses();
    for (FilterClass& existing : classes)
        if (SameName(existing.Name, cls.Name)) {
            existing = std::move(cls);
            return;
        }
    classes.push_back(std::move(cls));
}

void UnregisterFilter(const QString& name) {
    auto& classes = registeredClasses();
    std::erase_if(classes, [&](const FilterClass& c) { return SameName(c.Name, name); });
}

void FillCategoryList(QStringList& list) {
    list.clear();
    for (const FilterClass& cls : registeredClasses()) {
        const bool known = std::any_of(list.cbegin(), list.cend(), [&](const QString& category) {
            return SameName(category, cls.Category);
        });
        if (!known)
            list.append(cls.Category);
    }
}

void FillFilterList(const QString& category, QStringList& list) {
    list.clear();
    for (const FilterClass& cls : registeredClasses())
        if (cls.Category == category)
            list.append(cls.Name);
}

QStringList AllFilterNames() {
    QStringList names, categories, filters;
    FillCategoryList(categories);
    for (const QString& category : categories) {
        FillFilterList(category, filters);
        names += filters;
    }
    return names;
}

const FilterClass* FindFilterClass(const QString& name) {
    for (const FilterClass& cls : registeredClasses())
        if (SameName(cls.Name, name))
            return &cls;
    return nullptr;
}

std::unique_ptr<Filter> CreateFilter(const QString& name) {
    const FilterClass* cls = FindFilterClass(name);
    if (!cls || !GpuContext::instance())
        return nullptr;
    return std::make_unique<Filter>(*cls);
}

bool WarmUpFilter(const QString& name, const QImage& picture) {
    const std::unique_ptr<Filter> filter = CreateFilter(name);
    if (!filter)
        return false;
    filter->Bitmaps["Input"] = &picture;
    filter->Bitmaps["Target"] = &picture;
    return filter->Apply();
}

bool WarmUpCategory(const QString& category, const QImage& picture) {
    QStringList names;
    FillFilterList(category, names);
    bool allRan = !names.isEmpty();
    for (const QString& name : names)
        allRan = WarmUpFilter(name, picture) && allRan;
    return allRan;
}
