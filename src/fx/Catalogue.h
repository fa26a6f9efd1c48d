#pragma once

#include "Filter.h"

#include <QStringList>

#include <memory>

namespace prismatica {

// The catalogue of filter classes, keyed by display name (compared ignoring the case of A to Z). The
// built-in categories register themselves on first use; tests may add classes of their own.
void registerFilter(FilterClass cls); // replaces a class of the same name
void unregisterFilter(const QString& name);

// Whether a filter compiled into the library has this name, ignoring case.
bool isBuiltinFilterName(const QString& name);

// Why the catalogue lacks something a user may expect, in one line for the window and the terminal
// (e.g. the gl-transitions collection, when the build did not find it); empty when nothing is missing.
QString catalogueNotice();

// Clears the list, then adds every category once (categories equal ignoring case count as one).
void FillCategoryList(QStringList& list);
// Clears the list, then adds the display name of every filter of exactly this category.
void FillFilterList(const QString& category, QStringList& list);
// Every filter the category lists reach, category by category in their order: what a user can pick. A class
// whose category differs from an earlier one only in case is not reached.
QStringList allFilterNames();

const FilterClass* FindFilterClass(const QString& name);

// A new filter object with default values; none when the name is unknown or no GPU context can be made.
std::unique_ptr<Filter> CreateFilter(const QString& name);

// Runs the filter once at its defaults on `picture` (as Input and Target), so that its programs are compiled
// and the GL driver has built its draws: its first real run then costs about what later runs do. Pass the
// picture the filter will see, or one of its size: drivers may build other draws for other kinds of size, and
// some filters' defaults need a picture of some size. False when the name is unknown or the filter cannot
// run.
bool warmUpFilter(const QString& name, const QImage& picture);
// The same for every filter of the category: for the window to call when a category is chosen. Each filter
// not yet warm takes tens of milliseconds, so a window may rather spread warmUpFilter calls over its event
// loop.
bool warmUpCategory(const QString& category, const QImage& picture);

} // namespace prismatica
