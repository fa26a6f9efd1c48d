#include "Catalogue.h"

#include "CatalogueFiles.h"
#include "Filter.h"
#include "FilterFileReader.h"
#include "GpuContext.h"
#include "categories/Categories.h"

#include <QDir>

#include <deque>

namespace prismatica {

namespace {

struct Category {
    QString name;
    QList<FilterClass> classes;
    int listedFirst = 0; // how many classes at the front of the list asked to be listed first
};

// The built-in categories in the order they are listed, with the filters declared in C++.
QList<Category> builtInCategories() {
    return {{QStringLiteral("Blur"), blurFilters()},
            {QStringLiteral("Color"), {}},
            {QStringLiteral("Color Adjust"), colorAdjustFilters()},
            {QStringLiteral("Composite"), {}},
            {QStringLiteral("Distortion"), {}},
            {QStringLiteral("Generator"), {}},
            {QStringLiteral("Geometry"), geometryFilters()},
            {QStringLiteral("Style"), styleFilters()},
            {QStringLiteral("Tiles"), {}},
            {QStringLiteral("Transition"), {}}};
}

// Puts a filter file's class where the file asks to be listed; false while the filter it follows is not
// listed yet.
bool place(QList<Category>& categories, FilterFileRead& read) {
    auto category = std::find_if(categories.begin(), categories.end(),
                                 [&](const Category& c) { return c.name == read.filter->Category; });
    if (category == categories.end())
        category = categories.insert(categories.end(), {read.filter->Category, {}});
    QList<FilterClass>& classes = category->classes;
    if (read.listedFirst) {
        classes.insert(category->listedFirst++, std::move(*read.filter));
        return true;
    }
    if (read.listedAfter.isEmpty()) {
        classes.append(std::move(*read.filter));
        return true;
    }
    const auto after = std::find_if(classes.cbegin(), classes.cend(),
                                    [&](const FilterClass& c) { return sameName(c.Name, read.listedAfter); });
    if (after == classes.cend())
        return false;
    classes.insert(after - classes.cbegin() + 1, std::move(*read.filter));
    return true;
}

// The classes declared in C++ and those of the built-in filter files, category by category. A built-in file
// that cannot be read is a fault of the build, said on the warning channel.
QList<FilterClass> readBuiltinFilters() {
    QList<Category> categories = builtInCategories();
    QList<FilterFileRead> pending;
    for (FilterFileRead& read : readBuiltInFilterFiles()) {
        for (const FilterFileProblem& problem : read.problems)
            qWarning("prismatica: built-in filter file: %s", qPrintable(problem.text()));
        if (read.filter)
            pending.append(std::move(read));
    }
    // Firsts in file order, then each file after the one it follows, until no more can be placed.
    for (bool placedAny = true; placedAny && !pending.isEmpty();) {
        placedAny = false;
        for (auto it = pending.begin(); it != pending.end();)
            if (place(categories, *it)) {
                it = pending.erase(it);
                placedAny = true;
            } else
                ++it;
    }
    for (const FilterFileRead& read : pending)
        qWarning("prismatica: built-in filter \"%s\" follows \"%s\", which is not in its category",
                 qPrintable(read.filter->Name), qPrintable(read.listedAfter));
    QList<FilterClass> classes;
    for (const Category& category : categories)
        classes += category.classes;
    return classes;
}

const QList<FilterClass>& builtinFilters() {
    static const QList<FilterClass> classes = readBuiltinFilters();
    return classes;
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
        FilterFileRead read = readCatalogueFile(folder.filePath(name));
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

bool isBuiltinFilterName(const QString& name) {
    static const QStringList names = [] {
        QStringList builtins;
        for (const FilterClass& cls : builtinFilters())
            builtins << cls.Name;
        return builtins;
    }();
    return std::any_of(names.cbegin(), names.cend(),
                       [&](const QString& known) { return sameName(known, name); });
}

QString transitionListName(const QString& name) {
    return isBuiltinFilterName(name) ? name + QStringLiteral(" (gl-transitions)") : name;
}

FilterFileRead readCatalogueFile(const QString& path) {
    FilterFileRead read = readFilterFile(path);
    if (read.filter && read.dialect == FilterDialect::GlTransitions)
        read.filter->Name = transitionListName(read.filter->Name);
    return read;
}

QString catalogueNotice() {
    registeredClasses();
    return notice();
}

void registerFilter(FilterClass cls) {
    auto& classes = registeredClasses();
    for (FilterClass& existing : classes)
        if (sameName(existing.Name, cls.Name)) {
            existing = std::move(cls);
            return;
        }
    classes.push_back(std::move(cls));
}

void unregisterFilter(const QString& name) {
    auto& classes = registeredClasses();
    std::erase_if(classes, [&](const FilterClass& c) { return sameName(c.Name, name); });
}

void FillCategoryList(QStringList& list) {
    list.clear();
    for (const FilterClass& cls : registeredClasses()) {
        const bool known = std::any_of(list.cbegin(), list.cend(), [&](const QString& category) {
            return sameName(category, cls.Category);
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

QStringList allFilterNames() {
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
        if (sameName(cls.Name, name))
            return &cls;
    return nullptr;
}

std::unique_ptr<Filter> CreateFilter(const QString& name) {
    const FilterClass* cls = FindFilterClass(name);
    if (!cls || !GpuContext::instance())
        return nullptr;
    return std::make_unique<Filter>(*cls);
}

bool warmUpFilter(const QString& name, const QImage& picture) {
    const std::unique_ptr<Filter> filter = CreateFilter(name);
    if (!filter)
        return false;
    filter->Bitmaps["Input"] = &picture;
    filter->Bitmaps["Target"] = &picture;
    return filter->Apply();
}

bool warmUpCategory(const QString& category, const QImage& picture) {
    QStringList names;
    FillFilterList(category, names);
    bool allRan = !names.isEmpty();
    for (const QString& name : names)
        allRan = warmUpFilter(name, picture) && allRan;
    return allRan;
}

} // namespace prismatica
