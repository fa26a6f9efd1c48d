#pragma once

#include "BusyIndicator.h"
#include "Catalogue.h"
#include "CategoryWarmUp.h"
#include "FilterSession.h"
#include "FloatAnimation.h"
#include "ImageView.h"
#include "ListBox.h"
#include "Opacity.h"
#include "ParameterEditors.h"
#include "ParameterList.h"
#include "Playback.h"
#include "RowTemplates.h"
#include "SlidingPanel.h"
#include "StoppedFilters.h"

#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace prismatica {
class FilterFolders;
}
class PreviewActions;

// The main window: the category and filter lists, the preview and the parameter editors of the current
// filter. The controls of the window definition are its public fields.
class TfrmMain : public QWidget {
    Q_OBJECT

public:
    // The controls of the window definition (main.ui) that the code reaches, made by the constructor.
    ImageView* Dest;
    QWidget* Layout1; // the lists' column, laid over the preview
    QSplitter* Splitter1;
    QSplitter* Splitter4;
    ListBox* listCat;
    ListBox* listFX;
    QFrame* Panel4; // the benchmark button's row
    QPushButton* btnBench;
    FadeLabel* labelBench;
    BusyIndicator* AniIndicator1;
    SlidingPanel* panelTransition;
    FadeButton* btnPlay;
    QComboBox* comboEasing;
    ParameterList* panelSettings;
    ImageView* Source;
    ImageView* Target;

    // Renders with `renderer`; by default on a thread of this process.
    explicit TfrmMain(QWidget* parent = nullptr, std::unique_ptr<Renderer> renderer = {});
    ~TfrmMain() override;

    // Handlers named in the window definition.
    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void listCat1Click(QObject* Sender);
    void listFX1Click(QObject* Sender);
    void btnBench1Click(QObject* Sender);
    void btnPlay1Click(QObject* Sender);

    const prismatica::Filter* currentFilter() const { return Session->filter(); }
    FilterSession& session() { return *Session; }
    const prismatica::FilterRec& currentRec() const { return Rec; }
    const FloatAnimation* playback() const { return TransitionPlayback->animation(); }

    // The user's own pictures in, the result out. A new Input or Target re-runs the current filter at once
    // with its settings kept; its points follow the Input's size.
    void OpenInput(const QImage& picture);
    void OpenTarget(const QImage& picture);
    // Shows a reduced decode of a picture of the given full size while the picture itself is read.
    void ShowQuickLook(const QImage& look, QSize fullSize);
    // Whether an edit waits for its redraw: edits are gathered once per turn of the event loop, then rendered
    // away from the window's thread.
    bool PreviewPending() const { return PreviewTimer.isActive() || Session->previewPending(); }
    // Whether filters of the chosen category still wait to be run once in the background.
    bool WarmUpPending() const { return WarmUp.pending() || Session->warmingUp(); }
    void ResetParameter(int index);
    void ResetAll();
    // The index of the parameter that a row of the settings panel edits; -1 for none.
    int RowParameter(const QWidget* row) const;
    PreviewActions& Actions() { return *PictureActions; }
    // Keeps the lists, the current filter and the settings panel's notice in step with the user's filter
    // folders: a saved filter file re-runs at once with its settings kept, and the problems of the files
    // (and the compiler's messages for the filter shown) stand above its settings.
    void WatchFilterFolders(prismatica::FilterFolders& folders);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdatePreview();
    void ShowPreview(const QImage& picture, double scale, QPoint origin);
    void FollowView();
    void ShowInput();
    void ShowBusy(bool busy);
    void DoTrackChange(QObject* Sender);
    void DoChoiceChanged(QObject* Sender);
    void DoToggleChanged(QObject* Sender);
    void DoColorChanged(QObject* Sender);
    void DoPointChanged(QObject* Sender);
    void WriteParameter(const ParameterEditors::Edit& edit);
    void SetParameter(int index, const QVariant& value);
    void MakePlaybackAnimation(QObject* slider);
    void RequestPreview();
    bool MachineBusy() const;
    void ReloadFilter(const QString& name);
    void RefreshLists();
    void ShowFilterProblems();

    FilterSession* Session;    // the pictures, the filter shown (none until one is chosen), the renderer
    prismatica::FilterRec Rec; // its attribute record, which the editors' tags index
    RowTemplateSet Resources1; // the parameter rows' templates
    std::unique_ptr<ParameterEditors> Editors; // the rows and handles that edit Rec's parameters
    Playback* TransitionPlayback; // the transition strip and the animation of its "Progress" slider
    QTimer PreviewTimer;            // runs UpdatePreview once for all the edits of one event-loop turn
    PreviewActions* PictureActions; // the preview's context menu, shortcuts and drops
    CategoryWarmUp WarmUp;          // compiles the chosen category's filters before they are chosen
    StoppedFilters StoppedRenders;  // filters the renderer gave up on: never warmed up again
    prismatica::FilterFolders* UserFilters = nullptr;
};

extern TfrmMain* frmMain;

// Milliseconds on a monotonic clock, with sub-millisecond resolution; only differences are meaningful.
double GetTickCount();
