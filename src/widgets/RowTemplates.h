#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>

// A set of row templates found by name. Applying a template fills a row with a fresh copy of its controls;
// the controls that the code needs are then found by their binding name, which is their object name.
//
//   templates.addForm<Ui::trackitem>("trackitem");    // a Designer form
//   templates.apply("trackitem", row);
//   FindBinding<TrackBar>(row, "track")->setValue(3);
class RowTemplateSet {
public:
    using Builder = std::function<void(QWidget* row)>;

    void add(const QString& name, Builder build) { builders_.insert(name, std::move(build)); }
    template <class Form> void addForm(const QString& name) {
        add(name, [](QWidget* row) { Form().setupUi(row); });
    }

    // False, with the row left as it was, when the set has no template of that name.
    bool apply(const QString& name, QWidget* row) const;

private:
    QHash<QString, Builder> builders_;
};

// The first control inside `row`, searched depth-first, whose binding name equals `name` ignoring case;
// nullptr when there is none.
QWidget* FindBinding(const QWidget* row, const QString& name);

template <class Control> Control* FindBinding(const QWidget* row, const QString& name) {
    return qobject_cast<Control*>(FindBinding(row, name));
}

// A row's editor carries the index of its parameter as its "tag" property: a declared one on the controls of
// this library, a dynamic one on Qt's own (a QComboBox, a QCheckBox). -1 when it has none.
int EditorTag(const QObject* editor);
void SetEditorTag(QObject* editor, int index);

// Shows `text` in the label bound to `name`; does nothing when the row has no such label.
void SetBindingText(const QWidget* row, const QString& name, const QString& text);
