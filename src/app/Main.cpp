#include "Main.h"

#include "Animations.h"
#include "Benchmark.h"
#include "ColorComboBox.h"
#include "Easing.h"
#include "FilterFolders.h"
#include "FloatTrackBar.h"
#include "FormatFloat.h"
#include "GpuContext.h"
#include "PointHandle.h"
#include "PreviewActions.h"
#include "ShrinkPicture.h"
#include "ui_choiceitem.h"
#include "ui_coloritem.h"
#include "ui_toggleitem.h"
#include "ui_trackitem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSignalBlocker>

#include <chrono>
#include <cmath>

namespace {

// The left column reaches one pixel past the window's left, top and bottom edges, so that its borders
// fall outside the window.
constexpr int columnWidth = 278;
constexpr int columnOverhang = 1;

constexpr int rowHeight = 64;
// The bindings of the rows' editors; each carries its parameter's index as its tag.
const QStringList editorBindings{QStringLiteral("track"), QStringLiteral("color"), QStringLiteral("choice"),
                                 QStringLiteral("toggle")};
constexpr qreal transitionStripHeight = 36;
constexpr double stripSlideSeconds = 0.3;
const QString playCaption = QStringLiteral("Play");
const QString stopCaption = QStringLiteral("Stop");

// Rows fade in one after another, a tenth of a second apart by parameter position.
void FadeIn(FadeWidget* row, int index) {
    row->setOpacity(0);
    AnimatePropertyDelayed(row, "opacity", 1.0, 0.5, index / 10.0);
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
    setupUi(this);
    Resources1.addForm<Ui::trackitem>(QStringLiteral("trackitem"));
    Resources1.addForm<Ui::coloritem>(QStringLiteral("coloritem"));
    Resources1.addForm<Ui::choiceitem>(QStringLiteral("choiceitem"));
    Resources1.addForm<Ui::toggleitem>(QStringLiteral("toggleitem"));
    move(497, 171);
    Splitter1->setSizes({235, height() - 235});
    Splitter4->setSizes({100, columnWidth - 100});

    connect(listCat, &ListBox::changed, this, [this] { listCat1Click(listCat); });
    connect(listFX, &ListBox::changed, this, [this] { listFX1Click(listFX); });
    connect(btnBench, &QPushButton::clicked, this, [this] { btnBench1Click(btnBench); });
    connect(btnPlay, &QPushButton::clicked, this, [this] { btnPlay1Click(btnPlay); });
    connect(comboEasing, &QComboBox::currentIndexChanged, this, &TfrmMain::FollowPlaybackEasing);

    Session = new FilterSession(std::move(renderer), this);
    connect(Session, &FilterSession::previewReady, this, &TfrmMain::ShowPreview);
    connect(Session, &FilterSession::previewFailed, this, &TfrmMain::ShowFilterProblems);
    connect(Session, &FilterSession::busyChanged, this, &TfrmMain::ShowBusy);
    connect(Session, &FilterSession::filterStopped, this,
            [this](const QString& name) { StoppedRenders.remember(name); });
    connect(Dest, &ImageView::scaleChanged, this, &TfrmMain::FollowViewScale);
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
    panelSettings->setNotice(CatalogueNotice());
}

// The playback animation goes first and without writing a value, so that nothing renders while the window is
// taken down.
void TfrmMain::FormDestroy(QObject*) {
    WarmUp.stop();
    FreePlaybackAnimation();
    Session->release();
}

void TfrmMain::listCat1Click(QObject*) {
    StopPlayback();
    if (listCat->itemIndex() < 0)
        return;
    listFX->setItemIndex(-1);
    QStringList filters;
    FillFilterList(listCat->selectedText(), filters);
    listFX->assign(filters);
    WarmUp.warm(filters);
}

void TfrmMain::listFX1Click(QObject*) {
    StopPlayback();
    if (listFX->itemIndex() < 0)
        return;
    FreePlaybackAnimation(); // before the rows, its parent's parents, are cleared
    // Only the handles: the preview's context menu, which may be open while this runs, is a child of it too.
    qDeleteAll(Dest->findChildren<PointHandle*>(Qt::FindDirectChildrenOnly));
    panelSettings->clear();
    Session->release();

    const QString name = listFX->selectedText();
    if (!Session->choose(name)) { // no GPU to render with: the selection ends with nothing made, and says why
        panelSettings->setNotice(
            QStringLiteral("Filters cannot run here: %1.").arg(GpuContext::unavailableReason()));
        return;
    }
    WarmUp.markWarm(name);
    Rec = FindFilterClass(name)->Attributes(Source->bitmap().size());
    BuildEditors();
    UpdatePreview();
    UpdateTransitionStrip(listCat->selectedText());
}

// The session has the pictures; the preview comes back through ShowPreview once rendered.
void TfrmMain::UpdatePreview() {
    PreviewTimer.stop();
    if (!Session->filter())
        return;
    Session->requestPreview();
}

void TfrmMain::ShowPreview(const QImage& picture, double scale) {
    Dest->setBitmap(picture, scale);
    ShowFilterProblems();
}

// The preview renders at the size the view shows it, in device pixels.
void TfrmMain::FollowViewScale() {
    const double scale = Dest->scale() * Dest->devicePixelRatioF();
    if (scale == Session->viewScale())
        return;
    Session->setViewScale(scale);
    if (Session->filter())
        RequestPreview();
    else
        ShowInput();
}

// With no filter the view shows the Input itself, shrunk away from the window's thread when it is large.
void TfrmMain::ShowInput() {
    if (Session->viewScale() < 1)
        Session->requestPreview();
    else
        Dest->setBitmap(Source->bitmap());
}

// A preview that takes a while spins the indicator the benchmark uses, unless a benchmark already does.
void TfrmMain::ShowBusy(bool busy) {
    if (!btnBench->isEnabled())
        return;
    AniIndicator1->setVisible(busy);
    AniIndicator1->setEnabled(busy);
}

void TfrmMain::BuildEditors() {
    for (int i = 0; i < Rec.Values.size(); ++i) {
        switch (Rec.Values[i].ValueType) {
        case vtFloat:
        case vtInteger:
            AddTrackRow(i);
            break;
        case vtChoice:
            AddChoiceRow(i);
            break;
        case vtBool:
            AddToggleRow(i);
            break;
        case vtColor:
            AddColorRow(i);
            break;
        case vtPoint:
            AddPointHandle(i);
            break;
        case vtBitmap:
            break; // the second picture is fixed
        }
    }
}

FadeWidget* TfrmMain::AddRow(const QString& templateName) {
    auto* row = new FadeWidget;
    row->setFixedHeight(rowHeight);
    Resources1.apply(templateName, row);
    panelSettings->addRow(row);
    return row;
}

// A number or a whole number: a slider, which for a whole number stops on whole numbers only.
void TfrmMain::AddTrackRow(int index) {
    const FilterValueRec& P = Rec.Values[index];
    const bool whole = P.ValueType == vtInteger;
    const int decimals = whole ? 0 : 2;
    FadeWidget* row = AddRow(QStringLiteral("trackitem"));
    SetBindingText(row, QStringLiteral("text"),
                   QStringLiteral("%1 (%2-%3)")
                       .arg(P.Name, FormatFloatFixed(P.Min.toDouble(), 10, decimals),
                            FormatFloatFixed(P.Max.toDouble(), 10, decimals)));
    SetBindingText(row, QStringLiteral("desc"), P.Desc);
    if (auto* track = FindBinding<TrackBar>(row, QStringLiteral("track"))) {
        // Set up before the handler is attached, so that none of this is written back to the filter.
        track->setWholeNumbers(whole);
        track->setMin(float(P.Min.toDouble()));
        track->setMax(float(P.Max.toDouble()));
        track->setValue(float(P.Default.toDouble()));
        track->setTag(index);
        connect(track, &TrackBar::changed, this, [this, track] { DoTrackChange(track); });
        if (P.ValueType == vtFloat && P.Name == QLatin1String("Progress"))
            MakePlaybackAnimation(track);
    }
    FadeIn(row, index);
}

void TfrmMain::AddChoiceRow(int index) {
    const FilterValueRec& P = Rec.Values[index];
    FadeWidget* row = AddRow(QStringLiteral("choiceitem"));
    SetBindingText(row, QStringLiteral("text"), P.Name);
    SetBindingText(row, QStringLiteral("desc"), P.Desc);
    if (auto* box = FindBinding<QComboBox>(row, QStringLiteral("choice"))) {
        box->addItems(P.Choices);
        box->setCurrentIndex(P.Default.toInt()); // before the handler is attached: nothing is written back
        SetEditorTag(box, index);
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] { DoChoiceChanged(box); });
    }
    FadeIn(row, index);
}

void TfrmMain::AddToggleRow(int index) {
    const FilterValueRec& P = Rec.Values[index];
    FadeWidget* row = AddRow(QStringLiteral("toggleitem"));
    SetBindingText(row, QStringLiteral("text"), P.Name);
    SetBindingText(row, QStringLiteral("desc"), P.Desc);
    if (auto* check = FindBinding<QCheckBox>(row, QStringLiteral("toggle"))) {
        check->setChecked(P.Default.toBool()); // before the handler is attached: nothing is written back
        SetEditorTag(check, index);
        connect(check, &QCheckBox::toggled, this, [this, check] { DoToggleChanged(check); });
    }
    FadeIn(row, index);
}

void TfrmMain::AddColorRow(int index) {
    const FilterValueRec& P = Rec.Values[index];
    FadeWidget* row = AddRow(QStringLiteral("coloritem"));
    SetBindingText(row, QStringLiteral("text"), P.Name);
    SetBindingText(row, QStringLiteral("desc"), P.Desc);
    if (auto* box = FindBinding<ColorComboBox>(row, QStringLiteral("color"))) {
        box->setColor(P.Default.toUInt()); // before the handler is attached: nothing is written back
        connect(box, &ColorComboBox::changed, this, [this, box] { DoColorChanged(box); });
        box->setTag(index);
    }
    FadeIn(row, index);
}

void TfrmMain::AddPointHandle(int index) {
    auto* handle = new PointHandle(Dest);
    handle->setGripSize(7);
    handle->setPosition(Rec.Values[index].Default.toPointF());
    connect(handle, &PointHandle::tracked, this, [this, handle] { DoPointChanged(handle); });
    handle->setTag(index);
    handle->show();
}

void TfrmMain::DoTrackChange(QObject* Sender) {
    if (const auto* track = qobject_cast<TrackBar*>(Sender))
        WriteParameter(track->tag(), track->wholeNumbers() ? QVariant(int(std::lround(track->value())))
                                                           : QVariant(track->value()));
}

void TfrmMain::DoChoiceChanged(QObject* Sender) {
    if (const auto* box = qobject_cast<QComboBox*>(Sender); box && box->currentIndex() >= 0)
        WriteParameter(EditorTag(box), box->currentIndex());
}

void TfrmMain::DoToggleChanged(QObject* Sender) {
    if (const auto* check = qobject_cast<QCheckBox*>(Sender))
        WriteParameter(EditorTag(check), check->isChecked());
}

void TfrmMain::DoColorChanged(QObject* Sender) {
    if (const auto* box = qobject_cast<ColorComboBox*>(Sender))
        WriteParameter(box->tag(), QVariant::fromValue(box->color()));
}

void TfrmMain::DoPointChanged(QObject* Sender) {
    if (const auto* handle = qobject_cast<PointHandle*>(Sender))
        WriteParameter(handle->tag(), PointValue(handle->position().x(), handle->position().y()));
}

void TfrmMain::WriteParameter(int index, const QVariant& value) {
    if (!Session->filter() || index < 0 || index >= Rec.Values.size())
        return;
    Session->filter()->Values[Rec.Values[index].Name] = value;
    RequestPreview();
}

// Every frame writes the slider's value, which goes through its change event into the filter and the
// preview, as a drag does.
void TfrmMain::MakePlaybackAnimation(QObject* slider) {
    TransitionAni = new FloatAnimation(slider);
    TransitionAni->setStartValue(0);
    TransitionAni->setStopValue(100);
    TransitionAni->setPropertyName("value");
    TransitionAni->setDuration(1.0);
    TransitionAni->setLoop(true);
    TransitionAni->setAutoReverse(true);
    FollowPlaybackEasing();
}

// The easing beside Play maps the animation's time to Progress; linear leaves the animation as it is.
void TfrmMain::FollowPlaybackEasing() {
    QString unknown;
    const Easing easing = Easing::parse(comboEasing->currentText(), unknown).value_or(Easing());
    if (TransitionAni)
        TransitionAni->setEasing(easing.name() == QLatin1String("linear")
                                     ? FloatAnimation::EasingCurve()
                                     : [easing](double time) { return easing.at(time); });
}

// Ends the leg in progress at its end value, which the slider passes on to the filter and the preview.
void TfrmMain::StopPlayback() {
    if (TransitionAni && TransitionAni->isRunning()) {
        TransitionAni->stop();
        btnPlay->setText(playCaption);
    }
}

// Clears the field before deleting, so that nothing reaches the animation while it goes.
void TfrmMain::FreePlaybackAnimation() {
    FloatAnimation* animation = TransitionAni;
    TransitionAni = nullptr;
    delete animation;
}

void TfrmMain::btnPlay1Click(QObject*) {
    if (!TransitionAni)
        return;
    if (btnPlay->text() == playCaption) {
        TransitionAni->start();
        btnPlay->setText(stopCaption);
    } else {
        TransitionAni->stop();
        btnPlay->setText(playCaption);
    }
}

void TfrmMain::UpdateTransitionStrip(const QString& category) {
    TransitionStripWanted = category == QLatin1String("Transition");
    if (TransitionStripWanted == !panelTransition->isHidden())
        return;
    if (TransitionStripWanted)
        SlideTransitionStripIn();
    else
        SlideTransitionStripOut();
}

// The strip grows from nothing, pushing the parameter list down; the button fades in once it is open.
void TfrmMain::SlideTransitionStripIn() {
    panelTransition->show();
    panelTransition->setSlideHeight(0);
    AnimateProperty(panelTransition, "slideHeight", transitionStripHeight, stripSlideSeconds);
    // A delayed fade stays on the button when it has ended; the ones of earlier showings go now, so that
    // they do not pile up over a session.
    for (FloatAnimation* fade : btnPlay->findChildren<FloatAnimation*>(Qt::FindDirectChildrenOnly))
        if (!fade->isRunning())
            fade->deleteLater();
    btnPlay->setOpacity(0);
    AnimatePropertyDelayed(btnPlay, "opacity", 1.0, stripSlideSeconds, stripSlideSeconds);
}

// Waits for the button to fade out and the strip to close before hiding it. Another selection can run
// inside those waits; when the last one was a transition, the strip opens again instead of going.
void TfrmMain::SlideTransitionStripOut() {
    AnimatePropertyAndWait(btnPlay, "opacity", 0, stripSlideSeconds);
    AnimatePropertyAndWait(panelTransition, "slideHeight", 0, stripSlideSeconds);
    if (TransitionStripWanted)
        SlideTransitionStripIn();
    else
        panelTransition->hide();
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
    return !btnBench->isEnabled() || (TransitionAni && TransitionAni->isRunning()) ||
           Session->previewPending() || Session->warmingUp() ||
           QGuiApplication::mouseButtons() != Qt::NoButton;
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
    for (FilterValueRec& P : Rec.Values)
        ResolvePointDefault(P, Source->bitmap().size());
    for (PointHandle* handle : Dest->findChildren<PointHandle*>(Qt::FindDirectChildrenOnly))
        handle->setPosition(QVariant(Session->filter()->Values[Rec.Values[handle->tag()].Name]).toPointF());
}

void TfrmMain::ShowQuickLook(const QImage& look, QSize fullSize) {
    Dest->setPictureSize(fullSize);
    Dest->setBitmap(look, ShrinkScale(fullSize, look.size()));
}

void TfrmMain::OpenTarget(const QImage& picture) {
    Target->setBitmap(picture);
    Session->setTarget(Target->bitmap());
    UpdatePreview();
}

template <class Editor> Editor* TfrmMain::RowEditor(const QString& binding, int index) const {
    for (int i = 0; i < panelSettings->rowCount(); ++i)
        if (auto* editor = FindBinding<Editor>(panelSettings->row(i), binding);
            editor && EditorTag(editor) == index)
            return editor;
    return nullptr;
}

// The editor shows the default and the filter gets it exactly (a slider holds only a single float).
void TfrmMain::ResetParameter(int index) {
    if (!Session->filter() || index < 0 || index >= Rec.Values.size())
        return;
    const FilterValueRec& P = Rec.Values[index];
    switch (P.ValueType) {
    case vtFloat:
    case vtInteger:
        if (auto* track = RowEditor<TrackBar>(QStringLiteral("track"), index))
            track->setValue(P.Default.toDouble());
        break;
    case vtChoice:
        if (auto* box = RowEditor<QComboBox>(QStringLiteral("choice"), index))
            box->setCurrentIndex(P.Default.toInt());
        break;
    case vtBool:
        if (auto* check = RowEditor<QCheckBox>(QStringLiteral("toggle"), index))
            check->setChecked(P.Default.toBool());
        break;
    case vtColor:
        if (auto* box = RowEditor<ColorComboBox>(QStringLiteral("color"), index))
            box->setColor(P.Default.toUInt());
        break;
    case vtPoint:
        for (PointHandle* handle : Dest->findChildren<PointHandle*>(Qt::FindDirectChildrenOnly))
            if (handle->tag() == index)
                handle->setPosition(P.Default.toPointF());
        break;
    case vtBitmap:
        return;
    }
    WriteParameter(index, P.Default);
}

int TfrmMain::RowParameter(const QWidget* row) const {
    for (const QString& binding : editorBindings)
        if (const QWidget* editor = FindBinding(row, binding))
            return EditorTag(editor);
    return -1;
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
    if (!Session->filter() || !SameName(Session->filter()->filterClass().Name, name))
        return;
    const QList<FilterValueRec> before = Session->filter()->attributes().Values;
    listFX1Click(listFX);
    for (const FilterValueRec& old : before)
        for (int i = 0; i < Rec.Values.size(); ++i)
            if (Rec.Values[i].Name == old.Name && Rec.Values[i].ValueType == old.ValueType &&
                old.ValueType != vtBitmap)
                RestoreParameter(i, old.Value);
}

// Sets the editor and the filter to a value the way a reset sets them to the default.
void TfrmMain::RestoreParameter(int index, const QVariant& value) {
    const QVariant defaultValue = std::exchange(Rec.Values[index].Default, value);
    ResetParameter(index);
    Rec.Values[index].Default = defaultValue;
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
    if (!CatalogueNotice().isEmpty())
        problems.prepend(CatalogueNotice());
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
