#pragma once

#include "FilterTypes.h"

#include <QList>
#include <QObject>
#include <QVariant>

namespace prismatica {
class Settings;
}
class FadeWidget;
class ParameterList;
class PointHandle;
class QWidget;
class RowTemplateSet;

// The editors of the current filter's parameters: a row in the settings panel for every number, whole
// number, choice, on/off and colour, fading in a tenth of a second apart by parameter position, and a handle
// on the preview for every point. Each editor carries the index of its parameter in the window's record as
// its tag. Which editor a parameter gets is its kind's (ParameterKind::editor).
class ParameterEditors : public QObject {
    Q_OBJECT

public:
    // `rec` is the window's record, which the tags index; the rows' templates are added to `templates`;
    // `picture` is the view the handles are placed on.
    ParameterEditors(const prismatica::FilterRec& rec, RowTemplateSet& templates, ParameterList& panel,
                     QWidget& picture);

    // Makes an editor for every parameter of the record, each showing its value. No handler runs.
    void build();
    // Deletes the handles, then the rows with everything in them.
    void clear();

    // Makes the parameter's editor show the value, which runs its change handler when it changes. False
    // for a parameter that has no editor of any kind (the second picture).
    bool show(int index, const QVariant& value);
    // Moves the handles to the points the settings now hold (handles moved in code run no handler).
    void followPoints(const prismatica::Settings& settings);
    // The index of the parameter that a row of the settings panel edits; -1 for none.
    int rowParameter(const QWidget* row) const;

signals:
    // An edit by the user, one signal for each kind of editor: the index of the parameter and the value its
    // editor now shows.
    void trackChanged(int index, const QVariant& value);
    void choiceChanged(int index, const QVariant& value);
    void toggleChanged(int index, const QVariant& value);
    void colorChanged(int index, const QVariant& value);
    void pointChanged(int index, const QVariant& value);
    // The slider of a "Progress" was made, as build() makes it: the window plays a transition with it.
    void progressSliderMade(QObject* slider);

private:
    struct Row;
    static const Row& rowFor(const prismatica::FilterValueRec& param);

    FadeWidget* addRow(const QString& templateName, int index, const QString& text);
    void addTrackRow(int index);
    void addChoiceRow(int index);
    void addToggleRow(int index);
    void addColorRow(int index);
    void addPointHandle(int index);
    QObject* editor(int index) const;
    using Changed = void (ParameterEditors::*)(int index, const QVariant& value);
    // Emits the signal with the parameter the editor edits and the value it now shows.
    void report(Changed changed, const QObject* editor);
    QList<PointHandle*> handles() const;

    const prismatica::FilterRec& rec_;
    const RowTemplateSet& templates_;
    ParameterList& panel_;
    QWidget& picture_;
};
