#pragma once

#include "FilterClass.h"

#include <QImage>

#include <memory>

class FilterRenderer;

// A filter object: one instance of a filter class with its own parameter values, its input pictures
// (held by reference, never freed) and its output picture (owned, overwritten by every run).
//
//   filter->Values["Radius"] = 12.0;          // clamped into the declared range
//   filter->Bitmaps["Input"] = &picture;      // marks the filter modified
//   const QImage* out = filter->Bitmaps["output"];  // runs the filter first if anything changed
class Filter {
public:
    explicit Filter(FilterClass cls);
    ~Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    class ValueRef {
    public:
        operator QVariant() const;
        ValueRef& operator=(const QVariant& value);

    private:
        friend class Filter;
        ValueRef(Filter& filter, QString name) : filter_(filter), name_(std::move(name)) {}
        Filter& filter_;
        QString name_;
    };

    class BitmapRef {
    public:
        operator const QImage*() const;
        BitmapRef& operator=(const QImage* bitmap);

    private:
        friend class Filter;
        BitmapRef(Filter& filter, QString name) : filter_(filter), name_(std::move(name)) {}
        Filter& filter_;
        QString name_;
    };

    class ValueAccess {
    public:
        ValueRef operator[](const QString& name) { return ValueRef(filter_, name); }

    private:
        friend class Filter;
        explicit ValueAccess(Filter& filter) : filter_(filter) {}
        Filter& filter_;
    };

    class BitmapAccess {
    public:
        BitmapRef operator[](const QString& name) { return BitmapRef(filter_, name); }

    private:
        friend class Filter;
        explicit BitmapAccess(Filter& filter) : filter_(filter) {}
        Filter& filter_;
    };

    ValueAccess Values{*this};
    BitmapAccess Bitmaps{*this};

    // Runs the filter on its Input now. Returns when the result is in the output picture; false (and the
    // previous output kept) when it cannot run: no Input, a size of 0, no GPU or a broken shader.
    bool Apply();

    const FilterClass& filterClass() const { return class_; }
    // Filter objects alive now, for finding leaks and double frees.
    static int liveCount() { return liveCount_; }
    bool isModified() const { return modified_; }

private:
    QVariant value(const QString& name) const;
    void setValue(const QString& name, const QVariant& value);
    const QImage* bitmap(const QString& name);
    void setBitmap(const QString& name, const QImage* bitmap);

    FilterClass class_;
    QList<FilterValueRec> values_;
    const QImage* input_ = nullptr;
    const QImage* target_ = nullptr;
    QImage output_;
    QImage spare_; // the output before last, written by the next run
    bool modified_ = true;
    std::unique_ptr<FilterRenderer> renderer_;
    static inline int liveCount_ = 0;
};
