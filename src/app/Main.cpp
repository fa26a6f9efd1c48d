#include "Main.h"

#include "Animations.h"
#include "Benchmark.h"
#include "FilterFolders.h"
#include "FormatFloat.h"
#include "GpuContext.h"
#include "PreviewActions.h"
#include "ShrinkPicture.h"
#include "ui_main.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSignalBlocker>

#include <chrono>

using namespace prismatica;

namespace {

// The left column reaches one pixel past the window's left, top and bottom edges, so that its borders
// fall outside the window.
constexpr int columnWidth = 278;
constexpr int columnOverhang = 1;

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
    Editors = std::make_unique<ParameterEditors>(
        Rec, Resources1, *panelSettings, *Dest,
        ParameterEditors::Handlers{[this](QObject* Sender) { DoTrackChange(Sender); },
                                   [this](QObject* Sender) { DoChoiceChanged(Sender); },
                                   [this](QObject* Sender) { DoToggleChanged(Sender); },
                                   [this](QObject* Sender) { DoColorChanged(Sender); },
                                   [this](QObject* Sender) { DoPointChanged(Sender); },
                                   [this](QObject* slider) { MakePlaybackAnimation(slider); }});
    move(497, 171);
    Splitter1->setSizes({235, height() - 235});
    Splitter4->setSizes({100, columnWidth - 100});

    connect(listCat, &ListBox::changed, this, [this] { listCat1Click(listCat); });
    connect(listFX, &ListBox::changed, this, [this] { listFX1Click(listFX); });
    connect(btnBench, &QPushButton::clicked, this, [this] { btnBench1Click(btnBench); });
    connect(btnPlay, &QPushButton::clicked, this, [this] { btnPlay1Click(btnPlay); });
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

    FormCreate(this);
}

TfrmMain::~TfrmMain() {
    FormDestroy(this);
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout1->setGeometry(-columnOverhang, -columnOverhang, columnWidth, height() + 2 * columnOverhang);
    const int previewLeft = columnWidth - columnOverhang;
    Dest->setGeometry(previewLeft, 0, width() - previewLeft, height());
}

void TfrmMain::FormCreate(QObject*) {
    Session->setInput(Source->bitmap());
    Session->setTarget(Target->bitmap());
    Dest->setBitmap(Source->bitmap());
    QStringList categories;
    FillCategoryList(categories);
    listCat->assign(categories);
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
    QStringList filters;
    FillFilterList(listCat->selectedText(), filters);
    listFX->assign(filters);
    WarmUp.warm(filters);
}

void TfrmMain::listFX1Click(QObject*) {
    TransitionPlayback->stop();
    if (listFX->itemIndex() < 0)
        return;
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
    Rec = FindFilterClass(name)->Attributes(Source->bitmap().size());
    Editors->build();
    UpdatePreview();
    TransitionPlayback->updateStrip(listCat->selectedText());
}

// The session has the pictures; the preview comes back through ShowPreview once rendered.
void TfrmMain::UpdatePreview() {
    PreviewTimer.stop();
    if (!Session->filter())
        return;
    Session->requestPreview();
}

void TfrmMain::ShowPreview(const QImage& picture, double scale, QPoint origin) {
    Dest->setBitmap(picture, scale, origin);
    ShowFilterProblems();
}

// The preview renders at the size the view shows it, in device pixels; at actual size, only the part in view.
void TfrmMain::FollowView() {
    const double scale = Dest->scale() * Dest->devicePixelRatioF();
    const QRect visible = Dest->visibleRect();
    if (scale == Session->viewScale() && visible == Session->viewRegion())
        return;
    Session->setViewScale(scale);
    Session->setViewRegion(visible);
    if (Session->filter())
        RequestPreview();
    else
        ShowInput();
}

// With no filter the view shows the Input itself, shrunk away from the window's thread when it is large.
void TfrmMain::ShowInput() {
    if (Session->viewScale() < 1) {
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

// The change handlers of the editors; each writes the value its editor shows into the filter.
void TfrmMain::DoTrackChange(QObject* Sender) {
    WriteParameter(Editors->edited(Sender));
}

void TfrmMain::DoChoiceChanged(QObject* Sender) {
    WriteParameter(Editors->edited(Sender));
}

void TfrmMain::DoToggleChanged(QObject* Sender) {
    WriteParameter(Editors->edited(Sender));
}

void TfrmMain::DoColorChanged(QObject* Sender) {
    WriteParameter(Editors->edited(Sender));
}

void TfrmMain::DoPointChanged(QObject* Sender) {
    WriteParameter(Editors->edited(Sender));
}

void TfrmMain::WriteParameter(const ParameterEditors::Edit& edit) {
    if (!Session->filter() || edit.index < 0 || edit.index >= Rec.Values.size() || !edit.value.isValid())
        return;
    Session->filter()->Values[Rec.Values[edit.index].Name] = edit.value;
    RequestPreview();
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

// The view shows the new picture once the renderer has made its preview: with the filter, or bare.
void TfrmMain::OpenInput(const QImage& picture) {
    Source->setBitmap(picture);
    Session->setInput(Source->bitmap()); // the filter moves its points onto the new picture
    Dest->setPictureSize(
        Source->bitmap().size()); // a new view scale goes to the session through scaleChanged
    if (!Session->filter()) {
        ShowInput();
        return;
    }
    UpdatePreview();
    Rec = Session->filter()->filterClass().Attributes(Source->bitmap().size());
    Editors->followPoints(*Session->filter());
}

void TfrmMain::ShowQuickLook(const QImage& look, QSize fullSize) {
    Dest->setPictureSize(fullSize);
    Dest->setBitmap(look, shrinkScale(fullSize, look.size()));
}

void TfrmMain::OpenTarget(const QImage& picture) {
    Target->setBitmap(picture);
    Session->setTarget(Target->bitmap());
    UpdatePreview();
}

void TfrmMain::ResetParameter(int index) {
    if (!Session->filter() || index < 0 || index >= Rec.Values.size())
        return;
    SetParameter(index, Rec.Values[index].Default);
}

// The editor shows the value and the filter gets it exactly (a slider holds only a single float).
void TfrmMain::SetParameter(int index, const QVariant& value) {
    if (Editors->show(index, value))
        WriteParameter({index, value});
}

int TfrmMain::RowParameter(const QWidget* row) const {
    return Editors->rowParameter(row);
}

void TfrmMain::ResetAll() {
    for (int i = 0; i < Rec.Values.size(); ++i)
        ResetParameter(i);
}

void TfrmMain::WatchFilterFolders(FilterFolders& folders) {
    UserFilters = &folders;
    connect(&folders, &FilterFolders::filterChanged, this, &TfrmMain::ReloadFilter);
    connect(&folders, &FilterFolders::catalogueChanged, this, &TfrmMain::RefreshLists);
    connect(&folders, &FilterFolders::problemsChanged, this, &TfrmMain::ShowFilterProblems);
    RefreshLists();
    ShowFilterProblems();
}

// The filter shown is made anew from its file's new class; the parameters that still exist keep their values.
// When the new shader does not build, the preview keeps the last good picture and the notice says why.
void TfrmMain::ReloadFilter(const QString& name) {
    if (!Session->filter() || !sameName(Session->filter()->filterClass().Name, name))
        return;
    const QList<FilterValueRec> before = Session->filter()->attributes().Values;
    listFX1Click(listFX);
    if (!Session->filter())
        return;
    for (const FilterValueRec& old : before)
        for (int i = 0; i < Rec.Values.size(); ++i)
            if (Rec.Values[i].Name == old.Name && Rec.Values[i].ValueType == old.ValueType)
                SetParameter(i, old.Value);
}

// The lists follow filters that came or went; the selections stay, and nothing is re-run.
void TfrmMain::RefreshLists() {
    const auto selectQuietly = [](ListBox* list, const QString& text) {
        const QSignalBlocker blocker(list);
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        list->setItemIndex(found.isEmpty() ? -1 : list->row(found.first()));
    };
    const QString category = listCat->selectedText(), filter = listFX->selectedText();
    QStringList names;
    FillCategoryList(names);
    listCat->assign(names);
    selectQuietly(listCat, category);
    if (listCat->itemIndex() < 0)
        return;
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
    if (Session->filter())
        for (const QString& compileProblem : Session->filter()->filterClass().buildProblems())
            if (!problems.contains(compileProblem))
                problems.append(compileProblem);
    if (!Session->renderProblem().isEmpty())
        problems.append(Session->renderProblem());
    const QString notice = problems.join(QLatin1Char('\n'));
    if (panelSettings->notice() != notice)
        panelSettings->setNotice(notice);
}
