#include "ListBox.h"

#include <QFocusEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace {

char16_t foldAsciiCase(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') ? char16_t(u + (u'a' - u'A')) : u;
}

} // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::currentRowChanged, this, [this] { emit changed(); });
}

bool ListBox::nameLess(const QString& a, const QString& b) {
    return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                                        [](QChar x, QChar y) { return foldAsciiCase(x) < foldAsciiCase(y); });
}

void ListBox::assign(const QStringList& rows) {
    QStringList sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), nameLess);
    const QSignalBlocker blocker(this);
    clear();
    for (const QString& text : sorted) {
        auto* item = new QListWidgetItem(text, this);
        item->setSizeHint(QSize(0, itemHeight_));
    }
}

void ListBox::clearRows() {
    const QSignalBlocker blocker(this);
    clear();
}

void ListBox::setItemIndex(int index) {
    if (index < 0)
        clearSelection();
    setCurrentRow(index < count() ? index : -1);
}

// Qt's item views make the first row current when they gain the focus with no current row, unless a click
// gave it; here that would choose a filter, for instance when a menu closes over the window. The view is
// told that a click gave the focus, which changes nothing else it does on focus.
void ListBox::focusInEvent(QFocusEvent* event) {
    QFocusEvent asIfClicked(event->type(), Qt::MouseFocusReason);
    QListWidget::focusInEvent(&asIfClicked);
}

QString ListBox::selectedText() const {
    const QListWidgetItem* item = currentItem();
    return item ? item->text() : QString();
}

void ListBox::setItemHeight(int height) {
    itemHeight_ = height;
    for (int i = 0; i < count(); ++i)
        item(i)->setSizeHint(QSize(0, height));
}
