#pragma once

#include "BusyIndicator.h"
#include "Catalogue.h"
#include "CategoryWarmUp.h"
#include "EditHistory.h"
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
#include "StackPanel.h"
#include "StoppedFilters.h"

#include <QColorSpace>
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
class ClipFrames;
class PreviewActions;
class QMenuBar;
class StackActions;
class VideoSource;

// The main window: the category and filter lists, the preview and the parameter editors of the current
// filter, and the stack of filters kept below it. The controls of the window definition are its public
// fields.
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
    StackPanel* panelStack; // the layers kept, above the settings; hidden while there are none
    QFrame* panelClip;      // the frame slider of a clip opened as the Input, below the benchmark's row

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

    // The settings of the filter chosen on top of the stack; null before one is chosen.
    const prismatica::Settings* currentSettings() const { return Session->settings(); }
    // The settings the editors edit: the chosen filter's or a layer's.
    const prismatica::Settings* editedSettings() const { return Session->edited(); }
    FilterSession& session() { return *Session; }
    const prismatica::FilterRec& currentRec() const { return Rec; }
    const FloatAnimation* playback() const { return TransitionPlayback->animation(); }

    // The user's own pictures in, the result out. A new Input or Target re-runs the current filter at once
    // with its settings kept; its points follow the Input's size. The file read, if any, is what Copy as
    // Command names.
    // The Input's values are in `space` (its file's profile), or in the picture's own colour space when none
    // is given. Filters run on the values as they are; the preview shows them, and any result made with them
    // (a transition to the second picture too, which a save writes with the Input's profile), converted from
    // that space to the screen's.
    // `deep` is the picture at 16 bits a channel when its file held more than 8: what a save renders.
    // The Input's file is a clip's while the clip stays open: a picture of another file closes it.
    void OpenInput(const QImage& picture, const QString& file = {}, const QColorSpace& space = {},
                   const QImage& deep = {});
    // A clip as the Input, its first frame decoded: the filters show the frame that the clip's slider picks.
    void OpenClip(std::unique_ptr<VideoSource> clip);
    ClipFrames& Clip() { return *ClipInput; }
    void OpenTarget(const QImage& picture, const QString& file = {});
    const QString& InputFileName() const { return InputFile; }
    const QColorSpace& InputColorSpace() const { return InputSpace; }
    // Shows a reduced decode of a picture of the given full size while the picture itself is read, in the
    // decode's colour space.
    void ShowQuickLook(const QImage& look, QSize fullSize);
    // Whether an edit waits for its redraw: edits are gathered once per turn of the event loop, then rendered
    // away from the window's thread.
    bool PreviewPending() const { return PreviewTimer.isActive() || Session->previewPending(); }
    // Whether filters of the chosen category still wait to be run once in the background.
    bool WarmUpPending() const { return WarmUp.pending() || Session->warmingUp(); }
    void ResetParameter(int index);
    void ResetAll();

    // The stack. Each change is a step that Undo takes back; none changes anything when there is nothing to
    // change (no filter chosen, a layer that is not there).
    // Keeps the chosen filter with its values as the top layer; the next filter chosen goes on top of it.
    void AddToStack();
    void RemoveLayer(int layer);
    void MoveLayer(int from, int to);
    void SwitchLayer(int layer, bool on);
    // Shows the editors of a layer (-1: of the chosen filter); not a step.
    void EditLayer(int layer);
    QUndoStack& UndoSteps() { return History->steps(); }
    // Replaces the stack and the chosen filter with a preset's layers, as one step; false, with the reason in
    // `message` (naming the file) and nothing changed, when the preset cannot be read. When it opens,
    // `message` holds its notes, if any (values clamped, filters missing).
    bool OpenPreset(const QString& path, QString& message);
    // Writes the stack, with the chosen filter as its top layer, as a preset.
    bool SavePreset(const QString& path, QString& problem);
    // The prismatica-apply command that renders what the window shows from the Input's file (PICTURE.png when
    // it was not read from one) into a PNG beside it, named after it: photo.jpg into photo-result.png; a clip
    // open into an MP4 of the whole clip: clip.mov into clip-result.mp4.
    QString CommandLine() const;
    // The index of the parameter that a row of the settings panel edits; -1 for none.
    int RowParameter(const QWidget* row) const;
    PreviewActions& Actions() { return *PictureActions; }
    StackActions& StackCommands() { return *StackingActions; }
    // Keeps the lists, the current filter and the settings panel's notice in step with the user's filter
    // folders: a saved filter file re-runs at once with its settings kept, and the problems of the files
    // (and the compiler's messages for the filter shown) stand above its settings.
    void WatchFilterFolders(prismatica::FilterFolders& folders);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdatePreview();
    void ShowPreview(const QImage& picture, double scale, QPoint origin);
    void FollowView();
    bool TakeViewSize();
    void ShowInput();
    void SetInput(const QImage& picture, const QString& file, const QColorSpace& space, const QImage& deep);
    void ShowBusy(bool busy);
    void DoTrackChange(int Row, const QVariant& Value);
    void DoChoiceChanged(int Row, const QVariant& Value);
    void DoToggleChanged(int Row, const QVariant& Value);
    void DoColorChanged(int Row, const QVariant& Value);
    void DoPointChanged(int Row, const QVariant& Value);
    void WriteParameter(int index, const QVariant& value);
    void ShowEditors();
    void ShowStack();
    void ChangeState(const QString& text, FilterSession::State after);
    void RestoreState(const FilterSession::State& state);
    void SelectChosenFilter();
    void MakeMenuBar();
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
    Playback* TransitionPlayback;   // the transition strip and the animation of its "Progress" slider
    QTimer PreviewTimer;            // runs UpdatePreview once for all the edits of one event-loop turn
    PreviewActions* PictureActions; // the preview's context menu, shortcuts and drops
    CategoryWarmUp WarmUp;          // compiles the chosen category's filters before they are chosen
    StoppedFilters StoppedRenders;  // filters the renderer gave up on: never warmed up again
    prismatica::FilterFolders* UserFilters = nullptr;
    QString InputFile, TargetFile; // the pictures' files; empty for the built-in pictures or pasted ones
    QColorSpace InputSpace;        // what the Input's values mean; invalid for untagged, taken as sRGB
    StackActions* StackingActions; // Add to Stack, Undo, Redo, presets, Copy as Command
    ClipFrames* ClipInput;         // the clip whose frame is the Input, if one is
    QMenuBar* MenuBar;
    QWidget* ClientArea;        // below the menu bar: the lists' column and the preview
    EditHistory* History;       // the steps Undo and Redo take
    bool RecordingEdits = true; // false while several edits make one step (Reset All)
    quint64 Presses = 0;        // mouse presses in the application: the edits of one press are one drag
};

extern TfrmMain* frmMain;

// Milliseconds on a monotonic clock, with sub-millisecond resolution; only differences are meaningful.
double GetTickCount();
