/*
 * Builds the editors for a filter's parameters and turns a change in one of them into a signal
 * that carries the parameter's index and its new value. A static table, looked up by the kind of
 * editor a parameter's type calls for, says how that editor is made, shown a value and read.
 * Sliders, choices, toggles and colours become rows of the panel, while points become handles on
 * the picture. No list of editors is kept: an editor carries its parameter's index as a tag, and
 * later lookups search the panel and the picture for it. Building adds to what is there, so clear
 * comes before a rebuild.
 */
#include "ParameterEditors.h"

#include "Animations.h"
#include "ColorComboBox.h"
#include "FloatTrackBar.h"
#include "FormatFloat.h"
#include "Opacity.h"
#include "ParameterKind.h"
#include "ParameterList.h"
#include "PointHandle.h"
#include "RowTemplates.h"
#include "Settings.h"
#include "ui_choiceitem.h"
#include "ui_coloritem.h"
#include "ui_toggleitem.h"
#include "ui_trackitem.h"

#include <QCheckBox>
#include <QComboBox>

#include <cmath>

using namespace prismatica;

namespace {

constexpr int rowHeight = 64;
constexpr double handleGripSize = 7;

// Rows fade in one after another, a tenth of a second apart by parameter position.
void fadeIn(FadeWidget* row, int index) {
    // Hidden first, so that the row does not show during its delay. The parameter at index 3
    // starts to fade in after 0.3 seconds; parameters without a row still take up their tenth.
    row->setOpacity(0);
    AnimatePropertyDelayed(row, "opacity", 1.0, 0.5, index / 10.0);
}

// How each kind of editor shows a value and reads the one it shows; an invalid value when it shows none.
void showOnSlider(QObject* editor, const QVariant& value) {
    if (auto* track = qobject_cast<TrackBar*>(editor))
        track->setValue(value.toDouble());
}
QVariant readSlider(const QObject* editor) {
    const auto* track = qobject_cast<const TrackBar*>(editor);
    if (!track)
        return {};
    // A whole number is rounded, not cut off, and travels as an int: a slider at 2.6 reads as 3.
    return track->wholeNumbers() ? QVariant(int(std::lround(track->value()))) : QVariant(track->value());
}

void showChoice(QObject* editor, const QVariant& value) {
    if (auto* box = qobject_cast<QComboBox*>(editor))
        box->setCurrentIndex(value.toInt());
}
QVariant readChoice(const QObject* editor) {
    const auto* box = qobject_cast<const QComboBox*>(editor);
    // A combo box with nothing selected has index -1, which is reported as an invalid value and
    // not as a choice.
    return box && box->currentIndex() >= 0 ? QVariant(box->currentIndex()) : QVariant();
}

void showToggle(QObject* editor, const QVariant& value) {
    if (auto* check = qobject_cast<QCheckBox*>(editor))
        check->setChecked(value.toBool());
}
QVariant readToggle(const QObject* editor) {
    const auto* check = qobject_cast<const QCheckBox*>(editor);
    return check ? QVariant(check->isChecked()) : QVariant();
}

void showColor(QObject* editor, const QVariant& value) {
    if (auto* box = qobject_cast<ColorComboBox*>(editor))
        box->setColor(value.toUInt());
}
QVariant readColor(const QObject* editor) {
    const auto* box = qobject_cast<const ColorComboBox*>(editor);
    return box ? QVariant::fromValue(box->color()) : QVariant();
}

void showPoint(QObject* editor, const QVariant& value) {
    if (auto* handle = qobject_cast<PointHandle*>(editor))
        handle->setPosition(value.toPointF());
}
QVariant readPoint(const QObject* editor) {
    const auto* handle = qobject_cast<const PointHandle*>(editor);
    return handle ? PointValue(handle->position().x(), handle->position().y()) : QVariant();
}

// These fill the table for a kind without an editor, so that its function pointers can be called
// without a null test.
void showNothing(QObject*, const QVariant&) {}
QVariant readNothing(const QObject*) {
    return {};
}

// The rows' templates and the bindings of their editors.
const QString trackTemplate = QStringLiteral("trackitem"), trackBinding = QStringLiteral("track");
const QString choiceTemplate = QStringLiteral("choiceitem"), choiceBinding = QStringLiteral("choice");
const QString toggleTemplate = QStringLiteral("toggleitem"), toggleBinding = QStringLiteral("toggle");
const QString colorTemplate = QStringLiteral("coloritem"), colorBinding = QStringLiteral("color");

} // namespace

// What the window builds for each kind of editor (EditorKind), and how the editor shows and reads a value.
struct ParameterEditors::Row {
    QString binding; // of the editor in its row; empty for a handle, which is not in a row
    void (ParameterEditors::*build)(int index);
    void (*show)(QObject* editor, const QVariant& value);
    QVariant (*read)(const QObject* editor);
};

const ParameterEditors::Row& ParameterEditors::rowFor(const FilterValueRec& param) {
    // In the order of EditorKind.
    static const Row rows[] = {
        {trackBinding, &ParameterEditors::addTrackRow, showOnSlider, readSlider},
        {choiceBinding, &ParameterEditors::addChoiceRow, showChoice, readChoice},
        {toggleBinding, &ParameterEditors::addToggleRow, showToggle, readToggle},
        {colorBinding, &ParameterEditors::addColorRow, showColor, readColor},
        {{}, &ParameterEditors::addPointHandle, showPoint, readPoint},
        {{}, nullptr, showNothing, readNothing}, // the second picture is fixed
    };
    // Catches a kind added without its table row, provided that None stays the last one. It checks
    // the count but not the order, which must be kept by hand.
    static_assert(std::size(rows) == std::size_t(EditorKind::None) + 1);
    return rows[std::size_t(kindOf(param.ValueType).editor)];
}

ParameterEditors::ParameterEditors(const FilterRec& rec, RowTemplateSet& templates, ParameterList& panel,
                                   QWidget& picture)
    : rec_(rec), templates_(templates), panel_(panel), picture_(picture) {
    templates.addForm<Ui::trackitem>(trackTemplate);
    templates.addForm<Ui::coloritem>(colorTemplate);
    templates.addForm<Ui::choiceitem>(choiceTemplate);
    templates.addForm<Ui::toggleitem>(toggleTemplate);
}

// Rows appear in the order of the record's values. A kind whose table row has no build function is
// passed over.
void ParameterEditors::build() {
    for (int i = 0; i < rec_.Values.size(); ++i)
        if (const auto build = rowFor(rec_.Values[i]).build)
            (this->*build)(i);
}

// The handles are deleted at once, so pointers to them end here. They are gathered into a list of
// their own first, which the deletions do not disturb.
void ParameterEditors::clear() {
    // Only the handles: the preview's context menu, which may be open meanwhile, is a child of it too.
    qDeleteAll(handles());
    panel_.clear();
}

// A row from its template in the panel, showing `text` above the parameter's description.
FadeWidget* ParameterEditors::addRow(const QString& templateName, int index, const QString& text) {
    auto* row = new FadeWidget;
    row->setFixedHeight(rowHeight);
    // The template has to be applied before the texts are set here and before the caller looks for
    // its editor, since both find the template's parts by their binding.
    templates_.apply(templateName, row);
    panel_.addRow(row);
    SetBindingText(row, QStringLiteral("text"), text);
    SetBindingText(row, QStringLiteral("desc"), rec_.Values[index].Desc);
    return row;
}

// Each editor is set up before its handler is attached, so that none of it is written back to the filter.

// A number or a whole number: a slider, which for a whole number stops on whole numbers only.
void ParameterEditors::addTrackRow(int index) {
    const FilterValueRec& P = rec_.Values[index];
    const bool whole = kindOf(P.ValueType).whole;
    const int decimals = whole ? 0 : 2;
    // One call of arg puts in all three texts in a single pass, so a parameter name that itself
    // contains %2 is shown as it is.
    FadeWidget* row = addRow(trackTemplate, index,
                             QStringLiteral("%1 (%2-%3)")
                                 .arg(P.Name, FormatFloatFixed(P.Min.toDouble(), 10, decimals),
                                      FormatFloatFixed(P.Max.toDouble(), 10, decimals)));
    if (auto* track = FindBinding<TrackBar>(row, trackBinding)) {
        track->setWholeNumbers(whole);
        track->setMin(float(P.Min.toDouble()));
        track->setMax(float(P.Max.toDouble()));
        track->setValue(float(P.Value.toDouble()));
        SetEditorTag(track, index);
        // The slider is the connection's context, so the connection ends with it. The lambda also
        // holds this object, which must therefore still exist whenever an editor reports.
        QObject::connect(track, &TrackBar::changed, track,
                         [this, track] { report(&ParameterEditors::trackChanged, track); });
        // Sent once the slider has its range, value, tag and handler, so a listener that moves it
        // gets the changes reported like a user's. The name must match exactly, and a whole-number
        // parameter does not count.
        if (!whole && P.Name == QLatin1String("Progress"))
            emit progressSliderMade(track);
    }
    fadeIn(row, index);
}

void ParameterEditors::addChoiceRow(int index) {
    const FilterValueRec& P = rec_.Values[index];
    FadeWidget* row = addRow(choiceTemplate, index, P.Name);
    if (auto* box = FindBinding<QComboBox>(row, choiceBinding)) {
        // Adding items to an empty combo box selects the first one and signals that change; with
        // the handler attached already, choice 0 would be reported over the parameter's value.
        box->addItems(P.Choices);
        box->setCurrentIndex(P.Value.toInt());
        SetEditorTag(box, index);
        QObject::connect(box, &QComboBox::currentIndexChanged, box,
                         [this, box] { report(&ParameterEditors::choiceChanged, box); });
    }
    fadeIn(row, index);
}

void ParameterEditors::addToggleRow(int index) {
    const FilterValueRec& P = rec_.Values[index];
    FadeWidget* row = addRow(toggleTemplate, index, P.Name);
    if (auto* check = FindBinding<QCheckBox>(row, toggleBinding)) {
        check->setChecked(P.Value.toBool());
        SetEditorTag(check, index);
        // The signal also comes when code changes the state, so a later show with a different
        // value is reported too; setting the state it already has reports nothing.
        QObject::connect(check, &QCheckBox::toggled, check,
                         [this, check] { report(&ParameterEditors::toggleChanged, check); });
    }
    fadeIn(row, index);
}

void ParameterEditors::addColorRow(int index) {
    const FilterValueRec& P = rec_.Values[index];
    FadeWidget* row = addRow(colorTemplate, index, P.Name);
    if (auto* box = FindBinding<ColorComboBox>(row, colorBinding)) {
        box->setColor(P.Value.toUInt());
        SetEditorTag(box, index);
        QObject::connect(box, &ColorComboBox::changed, box,
                         [this, box] { report(&ParameterEditors::colorChanged, box); });
    }
    fadeIn(row, index);
}

// No row: a handle on the preview, at the pixel of the Input that the point stands for.
void ParameterEditors::addPointHandle(int index) {
    // The handle must be a direct child of the picture, because handles() looks no deeper. The
    // picture owns it until clear deletes it.
    auto* handle = new PointHandle(&picture_);
    handle->setGripSize(handleGripSize);
    handle->setPosition(rec_.Values[index].Value.toPointF());
    handle->setTag(index);
    QObject::connect(handle, &PointHandle::tracked, handle,
                     [this, handle] { report(&ParameterEditors::pointChanged, handle); });
    // A child made after its parent is already on screen stays hidden until it is shown.
    handle->show();
}

// Shared end of the editors' handlers: the tag gives the parameter, its kind gives the read
// function, and the signal passed in is emitted with both. A tag outside the record is dropped,
// such as 4 when there are three values.
void ParameterEditors::report(Changed changed, const QObject* editor) {
    const int index = EditorTag(editor);
    if (index >= 0 && index < rec_.Values.size())
        emit(this->*changed)(index, rowFor(rec_.Values[index]).read(editor));
}

// False means that this kind of parameter has no editor. True does not promise that one was found:
// if none is there, nothing is shown. The index must be within the record.
bool ParameterEditors::show(int index, const QVariant& value) {
    const Row& row = rowFor(rec_.Values[index]);
    if (!row.build)
        return false;
    if (QObject* shown = editor(index))
        row.show(shown, value);
    return true;
}

// Moves the handles to the points in the given settings, not to those in the record. A tag with no
// value there puts its handle at (0, 0).
void ParameterEditors::followPoints(const Settings& settings) {
    for (PointHandle* handle : handles())
        handle->setPosition(settings.values().value(handle->tag()).toPointF());
}

// A row does not say which kind it is, so the bindings are tried in turn until one is found in it.
int ParameterEditors::rowParameter(const QWidget* row) const {
    for (const QString& binding : {trackBinding, colorBinding, choiceBinding, toggleBinding})
        if (const QWidget* editor = FindBinding(row, binding))
            return EditorTag(editor);
    return -1;
}

// Row numbers are not parameter indices: with a slider, a point and a toggle, the toggle is
// parameter 2 but sits in row 1. Rows are therefore matched by binding and tag. An empty binding
// skips the panel and leaves the handles to search; null when neither has the editor.
QObject* ParameterEditors::editor(int index) const {
    const QString& binding = rowFor(rec_.Values[index]).binding;
    for (int i = 0; !binding.isEmpty() && i < panel_.rowCount(); ++i)
        if (QWidget* found = FindBinding(panel_.row(i), binding); found && EditorTag(found) == index)
            return found;
    for (PointHandle* handle : handles())
        if (handle->tag() == index)
            return handle;
    return nullptr;
}

QList<PointHandle*> ParameterEditors::handles() const {
    return picture_.findChildren<PointHandle*>(Qt::FindDirectChildrenOnly);
}
