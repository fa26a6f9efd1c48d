#pragma once

#include "Catalogue.h"
#include "RowTemplates.h"
#include "ui_main.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class PreviewActions;

// The main window: the category and filter lists, the preview and the parameter editors of the current
// filter. The controls of the window definition are its public fields.
class TfrmMain : public QWidget, public Ui::TfrmMain {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Handlers named in the window definition.
    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void listCat1Click(QObject* Sender);
    void listFX1Click(QObject* Sender);
    void btnBench1Click(QObject* Sender);

    const ::Filter* currentFilter() const { return Filter.get(); }
    const FilterRec& currentRec() const { return Rec; }

    // The user's own pictures in, the result out. A new Input or Target re-runs the current filter at once
    // with its settings kept; its points follow the Input's size.
    void OpenInput(const QImage& picture);
    void OpenTarget(const QImage& picture);
    // What the preview shows at full resolution, rendered first if an edit is still waiting.
    const QImage& Result();
    // Whether an edit waits for its redraw (edits are drawn once per turn of the event loop).
    bool PreviewPending() const { return PreviewTimer.isActive(); }
    void ResetParameter(int index);
    void ResetAll();
    PreviewActions& Actions() { return *PictureActions; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdatePreview();
    void BuildEditors();
    void AddFloatRow(int index);
    void AddColorRow(int index);
    void AddPointHandle(int index);
    FadeWidget* AddRow(const QString& templateName);
    void DoFloatTrackChange(QObject* Sender);
    void DoColorChanged(QObject* Sender);
    void DoPointChanged(QObject* Sender);
    void WriteParameter(int index, const QVariant& value);
    void UpdateTransitionStrip(const QString& category);
    void RequestPreview();
    template <class Editor> Editor* RowEditor(const QString& binding, int index) const;

    std::unique_ptr<::Filter> Filter; // the filter shown; empty until one is chosen
    FilterRec Rec;                    // its attribute record, which the editors' tags index
    RowTemplateSet Resources1;        // the parameter rows' templates
    QTimer PreviewTimer;              // runs UpdatePreview once for all the edits of one event-loop turn
    PreviewActions* PictureActions;   // the preview's context menu, shortcuts and drops
};

extern TfrmMain* frmMain;

// Milliseconds on a monotonic clock, with sub-millisecond resolution; only differences are meaningful.
double GetTickCount();
