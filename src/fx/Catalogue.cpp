#include "Catalogue.h"

#include "Filter.h"
#include "GpuContext.h"
#include "categories/Categories.h"

#include <deque>

namespace {

// A deque keeps the addresses of registered classes stable while more are added.
std::deque<FilterClass>& registeredClasses() {
    static std::deque<FilterClass> classes = [] {
        std::deque<FilterClass> builtins;
        for (const auto& category :
             {blurFilters, colorFilters, colorAdjustFilters, compositeFilters, distortionFilters,
              generatorFilters, geometryFilters, styleFilters, tilesFilters, transitionFilters})
            for (FilterClass& cls : category())
                builtins.push_back(std::move(cls));
        return builtins;
    }();
    return classes;
}

} // namespace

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
