#include "Main.h"

#include "Animations.h"
#include "Benchmark.h"
#include "ClipFrames.h"
#include "FilterFolders.h"
#include "FormatFloat.h"
#include "GpuContext.h"
#include "PreviewActions.h"
#include "ShrinkPicture.h"
#include "Stack.h"
#include "StackActions.h"
#include "VideoSource.h"
#include "ui_main.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

using namespace prismatica;

namespace {

// The left column reaches one pixel past the window's left, top and bottom edges, so that its borders
// fall outside the window.
constexpr int columnWidth = 278;
constexpr int columnOverhang = 1;

// The category that lists the user's presets, after the filters' categories, while there are any.
const QString presetsCategory = QStringLiteral("Presets");

QStringList categoryNames() {
    QStringList names;
    FillCategoryList(names);
    if (!presetNames().isEmpty())
        names << presetsCategory;
    return names;
}

// A word of a command line as a POSIX shell reads it: quoted unless it is made of characters no shell
// treats specially.
QString shellWord(const QString& word) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./=:,+%@-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

TfrmMain* frmMain = nullptr;

double GetTickCount() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

TfrmMain::TfrmMain(QWidget* parent, std::unique_ptr<Renderer> renderer)
    : QWidget(parent), WarmUp(
                           [this](const QString& name) {
                               if (!StoppedRenders.remembers(name))
                                   Session->warmUp(name);
                           },
                           [this] { return MachineBusy(); }) {
    Ui::TfrmMain form;
    form.setupUi(this);
    // The window definition's client area goes below the menu bar (see MakeMenuBar).
    MenuBar = new QMenuBar(this);
    MenuBar->setNativeMenuBar(false);
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->lower();
    form.Layout1->setParent(ClientArea);
    form.Dest->setParent(ClientArea);
    Dest = form.Dest;
    Layout1 = form.Layout1;
    Splitter1 = form.Splitter1;
    Splitter4 = form.Splitter4;
    listCat = form.listCat;
    listFX = form.listFX;
    Panel4 = form.Panel4;
    btnBench = form.btnBench;
    labelBench = form.labelBench;
    AniIndicator1 = form.AniIndicator1;
    panelTransition = form.panelTransition;
    btnPlay = form.btnPlay;
    comboEasing = form.comboEasing;
    panelSettings = form.panelSettings;
    Source = form.Source;
    Target = form.Target;
    panelStack = new StackPanel(form.LayoutBelowLists);
    form.LayoutBelowListsStack->insertWidget(form.LayoutBelowListsStack->indexOf(panelSettings), panelStack);
    panelClip = new QFrame(form.LayoutBelowLists);
    panelClip->setObjectName(QStringLiteral("panelClip"));
    panelClip->setFrameShape(QFrame::StyledPanel);
    form.LayoutBelowListsStack->insertWidget(form.LayoutBelowListsStack->indexOf(Panel4) + 1, panelClip);
    ClipInput = new ClipFrames(
        *panelClip, [this](const QImage& frame) { SetInput(frame, ClipInput->path(), {}, {}); }, this);
    Editors = std::make_unique<ParameterEditors>(Rec, Resources1, *panelSettings, *Dest);
    connect(Editors.get(), &ParameterEditors::trackChanged, this, &TfrmMain::DoTrackChange);
    connect(Editors.get(), &ParameterEditors::choiceChanged, this, &TfrmMain::DoChoiceChanged);
    connect(Editors.get(), &ParameterEditors::toggleChanged, this, &TfrmMain::DoToggleChanged);
    connect(Editors.get(), &ParameterEditors::colorChanged, this, &TfrmMain::DoColorChanged);
    connect(Editors.get(), &ParameterEditors::pointChanged, this, &TfrmMain::DoPointChanged);
    connect(Editors.get(), &ParameterEditors::progressSliderMade, this, &TfrmMain::MakePlaybackAnimation);
    History = new EditHistory([this](const FilterSession::State& state) { RestoreState(state); }, this);
    move(497, 171);
    Splitter1->setSizes({235, height() - 235});
    Splitter4->setSizes({100, columnWidth - 100});

    connect(listCat, &ListBox::changed, this, [this] { listCat1Click(listCat); });
    connect(listFX, &ListBox::changed, this, [this] { listFX1Click(listFX); });
    connect(btnBench, &QPushButton::clicked, this, [this] { btnBench1Click(btnBench); });
    connect(btnPlay, &QPushButton::clicked, this, [this] { btnPlay1Click(btnPlay); });
    connect(panelStack, &StackPanel::selected, this, &TfrmMain::EditLayer);
    connect(panelStack, &StackPanel::switched, this, &TfrmMain::SwitchLayer);
    connect(panelStack, &StackPanel::moved, this, &TfrmMain::MoveLayer);
    connect(panelStack, &StackPanel::removed, this, &TfrmMain::RemoveLayer);
    qApp->installEventFilter(this); // counts the presses of the mouse, which end drags
    TransitionPlayback = new Playback(*panelTransition, *btnPlay, *comboEasing, this);

    Session = new FilterSession(std::move(renderer), this);
    connect(Session, &FilterSession::previewReady, this, &TfrmMain::ShowPreview);
    connect(Session, &FilterSession::previewFailed, this, &TfrmMain::ShowFilterProblems);
    connect(Session, &FilterSession::busyChanged, this, &TfrmMain::ShowBusy);
    connect(Session, &FilterSession::filterStopped, this,
            [this](const QString& name) { StoppedRenders.remember(name); });
    connect(Dest, &ImageView::scaleChanged, this, &TfrmMain::FollowView);
    connect(Dest, &ImageView::visibleRectChanged, this, &TfrmMain::FollowView);
    PreviewTimer.setSingleShot(true);
    PreviewTimer.setInterval(0);
    connect(&PreviewTimer, &QTimer::timeout, this, &TfrmMain::UpdatePreview);
    PictureActions = new PreviewActions(*this);
    StackingActions = new StackActions(*this);
    MakeMenuBar();

    FormCreate(this);
}

TfrmMain::~TfrmMain() {
    FormDestroy(this);
}

bool TfrmMain::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress)
        ++Presses;
    return false;
}

// The menu bar runs along the top; the client area below it is laid out as the window definition lays out
// the whole window.
void TfrmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int menuHeight = MenuBar->sizeHint().height();
    MenuBar->setGeometry(0, 0, width(), menuHeight);
    ClientArea->setGeometry(0, menuHeight, width(), height() - menuHeight);
    const int clientHeight = ClientArea->height();
    Layout1->setGeometry(-columnOverhang, -columnOverhang, columnWidth, clientHeight + 2 * columnOverhang);
    const int previewLeft = columnWidth - columnOverhang;
    Dest->setGeometry(previewLeft, 0, width() - previewLeft, clientHeight);
}

// File, Edit and View hold what the preview's context menu holds, and Undo, Redo, the stack and presets.
void TfrmMain::MakeMenuBar() {
    const auto named = [this](const QString& text) {
        for (QAction* action : Dest->actions())
            if (action->text() == text)
                return action;
        return static_cast<QAction*>(nullptr);
    };
    const auto fill = [&](const QString& title, const QStringList& texts) {
        QMenu* menu = MenuBar->addMenu(title);
        for (const QString& text : texts)
            if (text.isEmpty())
                menu->addSeparator();
            else if (QAction* action = named(text))
                menu->addAction(action);
    };
    const QString ellipsis = QStringLiteral("\u2026");
    fill(QStringLiteral("&File"), {"Open Picture" + ellipsis,
                                   "Open Second Picture" + ellipsis,
                                   "Paste Picture",
                                   {},
                                   "Save Result" + ellipsis,
                                   "Save Result Without Metadata" + ellipsis,
                                   "Copy Result",
                                   "Export Animation" + ellipsis,
                                   "Export Clip" + ellipsis,
                                   {},
                                   "Open Preset" + ellipsis,
                                   "Save Preset" + ellipsis,
                                   "Copy as Command"});
    QMenu* edit = MenuBar->addMenu(QStringLiteral("&Edit"));
    edit->addAction(StackingActions->undo());
    edit->addAction(StackingActions->redo());
    edit->addSeparator();
    edit->addAction(StackingActions->addToStack());
    if (QAction* reset = named(QStringLiteral("Reset All")))
        edit->addAction(reset);
    fill(QStringLiteral("&View"), {QStringLiteral("Shrink to Fit"), QStringLiteral("Stop a Filter After")});
    // The window grows by the bar's height, which its menus give it.
    resize(width(), height() + MenuBar->sizeHint().height());
}

void TfrmMain::FormCreate(QObject*) {
    Session->setInput(Source->bitmap());
    Session->setTarget(Target->bitmap());
    Dest->setBitmap(Source->bitmap());
    listCat->assign(categoryNames());
    // What the catalogue lacks (the gl-transitions collection, when the build had none) stays said above
    // the settings.
    panelSettings->setNotice(catalogueNotice());
}

// The playback animation goes first and without writing a value, so that nothing renders while the window is
// taken down.
void TfrmMain::FormDestroy(QObject*) {
    WarmUp.stop();
    TransitionPlayback->free();
    Session->release();
}

void TfrmMain::listCat1Click(QObject*) {
    TransitionPlayback->stop();
    if (listCat->itemIndex() < 0)
        return;
    listFX->setItemIndex(-1);
    if (listCat->selectedText() == presetsCategory) {
        listFX->assign(presetNames());
        return;
    }
    QStringList filters;
    FillFilterList(listCat->selectedText(), filters);
    listFX->assign(filters);
    WarmUp.warm(filters);
}

void TfrmMain::listFX1Click(QObject*) {
    TransitionPlayback->stop();
    if (listFX->itemIndex() < 0)
        return;
    if (listCat->selectedText() == presetsCategory) {
        StackingActions->open(
            QDir(presetFolder()).filePath(listFX->selectedText() + QLatin1Char('.') + presetSuffix));
        return;
    }
    const FilterSession::State before = Session->state();
    TransitionPlayback->free(); // before the rows, its parent's parents, are cleared
    Editors->clear();
    Session->release();

    const QString name = listFX->selectedText();
    if (!Session->choose(name)) { // no GPU to render with: the selection ends with nothing made, and says why
        panelSettings->setNotice(
            QStringLiteral("Filters cannot run here: %1.").arg(GpuContext::unavailableReason()));
        return;
    }
    WarmUp.markWarm(name);
    ShowEditors();
    ShowStack();
    UpdatePreview();
    TransitionPlayback->updateStrip(listCat->selectedText());
    History->record(QStringLiteral("Choose %1").arg(name), before, Session->state());
}

// The session has the pictures; the preview comes back through ShowPreview once rendered.
void TfrmMain::UpdatePreview() {
    PreviewTimer.stop();
    if (!Session->hasFilters())
        return;
    Session->requestPreview();
}

void TfrmMain::ShowPreview(const QImage& picture, double scale, QPoint origin) {
    Dest->setBitmap(picture, scale, origin);
    ShowFilterProblems();
}

// The preview renders at the size the view shows it, in device pixels; at actual size, only the part in view.
void TfrmMain::FollowView() {
    if (!TakeViewSize())
        return;
    if (Session->hasFilters())
        RequestPreview();
    else
        ShowInput();
}

// Tells the session the view's scale and the part in view; false when neither changed.
bool TfrmMain::TakeViewSize() {
    const double scale = Dest->scale() * Dest->devicePixelRatioF();
    const QRect visible = Dest->visibleRect();
    if (scale == Session->viewScale() && visible == Session->viewRegion())
        return false;
    Session->setViewScale(scale);
    Session->setViewRegion(visible);
    return true;
}

// With no filter the view shows the Input itself, shrunk or converted to the screen's colours away from the
// window's thread when it needs either.
void TfrmMain::ShowInput() {
    if (Session->viewScale() < 1 || Session->convertsForScreen()) {
        Session->requestPreview();
        return;
    }
    Dest->setBitmap(Source->bitmap());
    // A shrunk Input asked for at an earlier scale (a quick look's) would be shown over it when it arrives;
    // a newer request wins over it.
    if (Session->previewPending())
        Session->requestPreview();
}

// A preview that takes a while spins the indicator the benchmark uses, unless a benchmark already does.
void TfrmMain::ShowBusy(bool busy) {
    if (!btnBench->isEnabled())
        return;
    AniIndicator1->setVisible(busy);
    AniIndicator1->setEnabled(busy);
}

// The change handlers of the editors, each handed the value its editor now shows.
void TfrmMain::DoTrackChange(int Row, const QVariant& Value) {
    WriteParameter(Row, Value);
}

void TfrmMain::DoChoiceChanged(int Row, const QVariant& Value) {
    WriteParameter(Row, Value);
}

void TfrmMain::DoToggleChanged(int Row, const QVariant& Value) {
    WriteParameter(Row, Value);
}

void TfrmMain::DoColorChanged(int Row, const QVariant& Value) {
    WriteParameter(Row, Value);
}

void TfrmMain::DoPointChanged(int Row, const QVariant& Value) {
    WriteParameter(Row, Value);
}

// Writes a value into the settings edited, as a step of its own, or of the drag it is part of. Playback's
// frames are no steps.
void TfrmMain::WriteParameter(int index, const QVariant& value) {
    if (!Session->edited() || index < 0 || index >= Rec.Values.size() || !value.isValid())
        return;
    const FilterSession::State before = Session->state();
    Session->setValue(index, value);
    if (RecordingEdits && !History->restoring() && !TransitionPlayback->isRunning())
        History->record(QStringLiteral("Change %1").arg(Rec.Values[index].Name), before, Session->state(),
                        QGuiApplication::mouseButtons() != Qt::NoButton ? Presses : 0);
    RequestPreview();
}

// ---- The stack ----

void TfrmMain::AddToStack() {
    FilterSession::State after = Session->state();
    if (!after.addChosen())
        return;
    TransitionPlayback->stop();
    ChangeState(QStringLiteral("Add %1 to the Stack").arg(after.stack.last().filterName()), after);
}

void TfrmMain::RemoveLayer(int layer) {
    FilterSession::State after = Session->state();
    const QString name =
        layer >= 0 && layer < after.stack.size() ? after.stack[layer].filterName() : QString();
    if (after.removeLayer(layer))
        ChangeState(QStringLiteral("Remove %1").arg(name), after);
}

void TfrmMain::MoveLayer(int from, int to) {
    FilterSession::State after = Session->state();
    if (after.moveLayer(from, to))
        ChangeState(QStringLiteral("Move %1").arg(after.stack[to].filterName()), after);
}

void TfrmMain::SwitchLayer(int layer, bool on) {
    FilterSession::State after = Session->state();
    if (after.switchLayer(layer, on))
        ChangeState(QStringLiteral("Switch %1 %2").arg(after.stack[layer].filterName(), on ? "On" : "Off"),
                    after);
}

void TfrmMain::EditLayer(int layer) {
    FilterSession::State after = Session->state();
    if (!after.editLayer(layer))
        return;
    TransitionPlayback->stop();
    Session->setState(after);
    ShowEditors();
    ShowStack();
}

// A change of the stack, as one step; the chosen filter, now a layer or gone, is no longer selected.
void TfrmMain::ChangeState(const QString& text, FilterSession::State after) {
    const FilterSession::State before = Session->state();
    const bool sameEditors = after.editedSettings() && before.editedSettings() &&
                             after.edited == before.edited &&
                             after.chosen.has_value() == before.chosen.has_value();
    Session->setState(std::move(after));
    History->record(text, before, Session->state());
    SelectChosenFilter();
    if (!sameEditors)
        ShowEditors();
    ShowStack();
    UpdatePreview();
    if (!Session->hasFilters())
        ShowInput();
}

bool TfrmMain::OpenPreset(const QString& path, QString& message) {
    const ReadPreset read = readPreset(path);
    if (!read.ok()) {
        message = read.message;
        return false;
    }
    FilterSession::State after;
    after.stack = read.stack;
    after.edited = int(after.stack.size()) - 1;
    TransitionPlayback->stop();
    ChangeState(QStringLiteral("Open Preset %1").arg(QFileInfo(path).completeBaseName()), after);
    message = read.notes.join(QLatin1Char('\n'));
    return true;
}

// The chosen filter is kept as the top layer, as Add to Stack would keep it.
bool TfrmMain::SavePreset(const QString& path, QString& problem) {
    FilterSession::State kept = Session->state();
    kept.addChosen();
    if (!writePreset(kept.stack, path, problem))
        return false;
    RefreshLists(); // a new preset in the presets folder is listed
    return true;
}

QString TfrmMain::CommandLine() const {
    const QString input = InputFile.isEmpty() ? QStringLiteral("PICTURE.png") : InputFile;
    const QFileInfo file(input);
    const QList<Settings> chain = Session->state().chain();
    // A clip gives a clip, every frame filtered, as Export Clip writes it.
    const QString result =
        ClipInput->isOpen() ? QStringLiteral("-result.mp4") : QStringLiteral("-result.png");
    QStringList words{QStringLiteral("prismatica-apply"), input,
                      file.dir().filePath(file.completeBaseName() + result)};
    if (std::any_of(chain.cbegin(), chain.cend(),
                    [](const Settings& s) { return s.filterClass().declaresTarget(); }))
        words << QStringLiteral("--target")
              << (TargetFile.isEmpty() ? QStringLiteral("SECOND-PICTURE.png") : TargetFile);
    // Filters of the user's files are read from their folders, which the program reads unless they are
    // folders given to the window only.
    const QStringList ownFolders = userFilterFolders({});
    QStringList folders;
    for (const Settings& settings : chain) {
        const QString& shader = settings.filterClass().Passes.first().shader;
        const QString folder = QFileInfo(shader).absolutePath();
        if (!shader.startsWith(QLatin1String(":/")) && !ownFolders.contains(folder) &&
            !folders.contains(folder))
            folders << folder;
    }
    for (const QString& folder : folders)
        words << QStringLiteral("--filters") << folder;
    for (const Settings& settings : chain)
        words << settingsText(settings);
    QStringList quoted;
    for (const QString& word : words)
        quoted << shellWord(word);
    return quoted.join(QLatin1Char(' '));
}

// Undo and redo: the window shows the state as it was.
void TfrmMain::RestoreState(const FilterSession::State& state) {
    TransitionPlayback->stop();
    Session->setState(state);
    SelectChosenFilter();
    ShowEditors();
    ShowStack();
    UpdatePreview();
    if (!Session->hasFilters())
        ShowInput();
}

// The editors of the settings edited, showing their values; none when nothing is edited.
void TfrmMain::ShowEditors() {
    TransitionPlayback->free(); // before the rows, its parent's parents, are cleared
    Editors->clear();
    const Settings* edited = Session->edited();
    Rec = edited ? edited->record() : FilterRec();
    Editors->build();
}

void TfrmMain::ShowStack() {
    panelStack->showStack(Session->state().stack, Session->state().edited);
}

// The filter list selects the chosen filter, or nothing, without choosing again.
void TfrmMain::SelectChosenFilter() {
    const QSignalBlocker blocker(listFX);
    const Settings* chosen = Session->settings();
    const QList<QListWidgetItem*> found =
        chosen ? listFX->findItems(chosen->filterClass().Name, Qt::MatchExactly) : QList<QListWidgetItem*>();
    listFX->setItemIndex(found.isEmpty() ? -1 : listFX->row(found.first()));
}

void TfrmMain::MakePlaybackAnimation(QObject* slider) {
    TransitionPlayback->make(slider);
}

void TfrmMain::btnPlay1Click(QObject*) {
    TransitionPlayback->toggle();
}

// Times `Steps` runs of whatever filter is current at each pass (another may be chosen meanwhile, since
// events are processed between passes) and shows the mean over all passes. Only Apply is timed. With no
// filter at any pass nothing was measured, and the label says so rather than showing a mean of 0.
void TfrmMain::btnBench1Click(QObject*) {
    constexpr int Steps = 200;
    btnBench->setEnabled(false);
    labelBench->hide();
    AniIndicator1->show();
    AniIndicator1->setEnabled(true);

    const Benchmark::Figures figures = Benchmark(*Session).run(Steps);

    AniIndicator1->setEnabled(false);
    AniIndicator1->hide();
    labelBench->show();
    labelBench->setOpacity(0);
    AnimateProperty(labelBench, "opacity", 1.0, 0.3);
    labelBench->setText(figures.runs == 0 ? QStringLiteral("No filter to time")
                                          : QStringLiteral("Average: ") +
                                                FormatFloatFixed(figures.totalMilliseconds / Steps, 6, 4) +
                                                QStringLiteral("ms"));
    btnBench->setEnabled(true);
}

// ---- Pictures in and out, coalesced redraws, resets ----

void TfrmMain::RequestPreview() {
    PreviewTimer.start();
}

// A benchmark, a playback, a drag or a render in progress: the background warm-up would take time from them.
bool TfrmMain::MachineBusy() const {
    return !btnBench->isEnabled() || TransitionPlayback->isRunning() || Session->previewPending() ||
           Session->warmingUp() || QGuiApplication::mouseButtons() != Qt::NoButton;
}

void TfrmMain::OpenInput(const QImage& picture, const QString& file, const QColorSpace& space,
                         const QImage& deep) {
    if (file.isEmpty() || file != ClipInput->path())
        ClipInput->close();
    SetInput(picture, file, space, deep);
}

void TfrmMain::OpenClip(std::unique_ptr<VideoSource> clip) {
    const QString path = clip->path();
    ClipInput->close();
    SetInput(clip->picture().copy(), path, {}, {});
    ClipInput->open(std::move(clip));
}

// The view shows the new picture once the renderer has made its preview: with the filter, or bare.
void TfrmMain::SetInput(const QImage& picture, const QString& file, const QColorSpace& space,
                        const QImage& deep) {
    InputFile = file;
    InputSpace = space.isValid() ? space : picture.colorSpace();
    Dest->setColorSpace(InputSpace);
    Session->setColourSpaces(InputSpace, Dest->screenColorSpace());
    Source->setBitmap(picture);
    Session->setInput(Source->bitmap(), deep); // the filter moves its points onto the new picture
    Dest->setPictureSize(
        Source->bitmap().size()); // a new view scale goes to the session through scaleChanged
    if (!Session->hasFilters()) {
        ShowInput();
        return;
    }
    UpdatePreview();
    if (const Settings* edited = Session->edited()) {
        Rec = edited->record();
        Editors->followPoints(*edited);
    }
}

// The session takes the view's scale for the new picture at once, so that its first preview renders at that
// scale; the Input still open is not rendered again at it, which would be shown over the quick look.
void TfrmMain::ShowQuickLook(const QImage& look, QSize fullSize) {
    {
        const QSignalBlocker untilRead(Dest);
        Dest->setPictureSize(fullSize);
    }
    TakeViewSize();
    Dest->setColorSpace(look.colorSpace());
    Dest->setBitmap(look, shrinkScale(fullSize, look.size()));
}

void TfrmMain::OpenTarget(const QImage& picture, const QString& file) {
    TargetFile = file;
    Target->setBitmap(picture);
    Session->setTarget(Target->bitmap());
    UpdatePreview();
}

void TfrmMain::ResetParameter(int index) {
    if (!Session->edited() || index < 0 || index >= Rec.Values.size())
        return;
    SetParameter(index, Rec.Values[index].Default);
}

// The editor shows the value and the filter gets it exactly (a slider holds only a single float).
void TfrmMain::SetParameter(int index, const QVariant& value) {
    if (Editors->show(index, value))
        WriteParameter(index, value);
}

int TfrmMain::RowParameter(const QWidget* row) const {
    return Editors->rowParameter(row);
}

// One step for all the parameters.
void TfrmMain::ResetAll() {
    const FilterSession::State before = Session->state();
    {
        const QScopedValueRollback oneStep(RecordingEdits, false);
        for (int i = 0; i < Rec.Values.size(); ++i)
            ResetParameter(i);
    }
    History->record(QStringLiteral("Reset All"), before, Session->state());
}

void TfrmMain::WatchFilterFolders(FilterFolders& folders) {
    UserFilters = &folders;
    connect(&folders, &FilterFolders::filterChanged, this, &TfrmMain::ReloadFilter);
    connect(&folders, &FilterFolders::catalogueChanged, this, &TfrmMain::RefreshLists);
    connect(&folders, &FilterFolders::problemsChanged, this, &TfrmMain::ShowFilterProblems);
    RefreshLists();
    ShowFilterProblems();
}

// The filter's settings, wherever they are, take its file's new class; the parameters that still exist keep
// their values. When the new shader does not build, the preview keeps the last good picture and the notice
// says why.
void TfrmMain::ReloadFilter(const QString& name) {
    if (!Session->renewClass(name))
        return;
    if (Session->edited() && sameName(Session->edited()->filterClass().Name, name))
        ShowEditors();
    UpdatePreview();
}

// The lists follow filters that came or went; the selections stay, and nothing is re-run.
void TfrmMain::RefreshLists() {
    const auto selectQuietly = [](ListBox* list, const QString& text) {
        const QSignalBlocker blocker(list);
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        list->setItemIndex(found.isEmpty() ? -1 : list->row(found.first()));
    };
    const QString category = listCat->selectedText(), filter = listFX->selectedText();
    listCat->assign(categoryNames());
    selectQuietly(listCat, category);
    if (listCat->itemIndex() < 0)
        return;
    QStringList names;
    if (category == presetsCategory)
        names = presetNames();
    else
        FillFilterList(category, names);
    listFX->assign(names);
    selectQuietly(listFX, filter);
}

void TfrmMain::ShowFilterProblems() {
    if (!UserFilters || !GpuContext::unavailableReason().isEmpty()) // that reason is the notice then
        return;
    QStringList problems = UserFilters->problemLines();
    if (!catalogueNotice().isEmpty())
        problems.prepend(catalogueNotice());
    for (const Settings& settings : Session->state().chain())
        for (const QString& compileProblem : settings.filterClass().buildProblems())
            if (!problems.contains(compileProblem))
                problems.append(compileProblem);
    if (!Session->renderProblem().isEmpty())
        problems.append(Session->renderProblem());
    const QString notice = problems.join(QLatin1Char('\n'));
    if (panelSettings->notice() != notice)
        panelSettings->setNotice(notice);
}
