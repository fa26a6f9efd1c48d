#pragma once

#include "Filter.h"

#include <QStringList>

#include <memory>

// The catalogue of filter classes, keyed by display name (compared ignoring the case of A to Z). The
// built-in categories register themselves on first use; tests may add classes of their own.
void RegisterFilter(FilterClass cls); // replaces a class of the same name
void UnregisterFilter(const QString& name);

// Clears the list, then adds every category once (categories equal ignoring case count as one).
void FillCategoryList(QStringList& list);
// Clears the list, then adds the display name of every filter of exactly this category.
void FillFilterList(const QString& category, QStringList& list);

const FilterClass* FindFilterClass(const QString& name);

// A new filter object with default values; none when the name is unknown or no GPU context can be made.
std::unique_ptr<Filter> CreateFilter(const QString& name);
