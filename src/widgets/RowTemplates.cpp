/*
 * Fills rows through builders kept by name, then finds their controls by walking child widgets and
 * carries parameter indices as a property on the editors.
 */
#include "RowTemplates.h"

#include <QLabel>

bool RowTemplateSet::apply(const QString& name, QWidget* row) const {
    const auto builder = builders_.constFind(name);
    if (builder == builders_.cend())
        return false;
    (*builder)(row);
    return true;
}

QWidget* FindBinding(const QWidget* row, const QString& name) {
    for (QObject* child : row->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        if (widget->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return widget;
        // A match nested in an earlier sibling wins over a later direct child.
        if (QWidget* found = FindBinding(widget, name))
            return found;
    }
    return nullptr;
}

int EditorTag(const QObject* editor) {
    bool ok = false;
    const int tag = editor->property("tag").toInt(&ok);
    // An unset property fails the conversion, which keeps index 0 distinct from no tag.
    return ok ? tag : -1;
}

void SetEditorTag(QObject* editor, int index) {
    editor->setProperty("tag", index);
}

void SetBindingText(const QWidget* row, const QString& name, const QString& text) {
    if (auto* label = FindBinding<QLabel>(row, name))
        label->setText(text);
}
