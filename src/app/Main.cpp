#include "Main.h"

#include "Animations.h"
#include "ColorComboBox.h"
#include "FloatTrackBar.h"
#include "FormatFloat.h"
#include "PointHandle.h"
#include "PreviewActions.h"
#include "ui_coloritem.h"
#include "ui_trackitem.h"

#include <QCoreApplication>

#include <chrono>

namespace {

// The left column reaches one pixel past the window's left, top and bottom edges, so that its borders
// fall outside the window.
constexpr int columnWidth = 278;
constexpr int columnOverhang = 1;

constexpr int rowHeight = 64;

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

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    Resources1.addForm<Ui::trackitem>(QStringLiteral("trackitem"));
    Resources1.addForm<Ui::coloritem>(QStringLiteral("coloritem"));
    move(497, 171);
    Splitter1->setSizes({235, height() - 235});
    Splitter4->setSizes({100, columnWidth - 100});

    connect(listCat, &ListBox::changed, this, [this] { listCat1Click(listCat); });
    connect(listFX, &ListBox::changed, this, [this] { listFX1Click(listFX); });
    connect(btnBench, &QPushButton::clicked, this, [this] { btnBench1Click(btnBench); });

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
    Dest->setBitmap(Source->bitmap());
    QStringList categories;
    FillCategoryList(categories);
    listCat->assign(categories);
}

void TfrmMain::FormDestroy(QObject*) {
    Filter.reset();
}

void TfrmMain::listCat1Click(QObject*) {
    if (listCat->itemIndex() < 0)
        return;
    listFX->setItemIndex(-1);
    QStringList filters;
    FillFilterList(listCat->selectedText(), filters);
    listFX->assign(filters);
}

void TfrmMain::listFX1Click(QObject*) {
    if (listFX->itemIndex() < 0)
        return;
    const QObjectList handles = Dest->children();
    qDeleteAll(handles);
    panelSettings->clear();
    Filter.reset();

    const QString name = listFX->selectedText();
    Filter = CreateFilter(name);
    if (!Filter)
        return; // no GPU to render with: the selection ends with nothing made
    Rec = FindFilterClass(name)->Attributes(Source->bitmap().size());
    BuildEditors();
    UpdatePreview();
    UpdateTransitionStrip(listCat->selectedText());
}

void TfrmMain::UpdatePreview() {
    PreviewTimer.stop();
    if (!Filter)
        return;
    Filter->Bitmaps["Input"] = &Source->bitmap();
    Filter->Bitmaps["Target"] = &Target->bitmap();
    if (const QImage* output = Filter->Bitmaps["output"])
        Dest->setBitmap(*output);
}

void TfrmMain::BuildEditors() {
    for (int i = 0; i < Rec.Values.size(); ++i) {
        switch (Rec.Values[i].ValueType) {
        case vtFloat:
            AddFloatRow(i);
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

void TfrmMain::AddFloatRow(int index) {
    const FilterValueRec& P = Rec.Values[index];
    FadeWidget* row = AddRow(QStringLiteral("trackitem"));
    SetBindingText(row, QStringLiteral("text"),
                   QStringLiteral("%1 (%2-%3)")
                       .arg(P.Name, FormatFloatFixed(P.Min.toDouble(), 10, 2),
                            FormatFloatFixed(P.Max.toDouble(), 10, 2)));
    SetBindingText(row, QStringLiteral("desc"), P.Desc);
    if (auto* track = FindBinding<TrackBar>(row, QStringLiteral("track"))) {
        // Set up before the handler is attached, so that none of this is written back to the filter.
        track->setMin(float(P.Min.toDouble()));
        track->setMax(float(P.Max.toDouble()));
        track->setValue(float(P.Default.toDouble()));
        track->setTag(index);
        connect(track, &TrackBar::changed, this, [this, track] { DoFloatTrackChange(track); });
        // A "Progress" slider gets its playback animation with transition playback.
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

void TfrmMain::DoFloatTrackChange(QObject* Sender) {
    if (const auto* track = qobject_cast<TrackBar*>(Sender))
        WriteParameter(track->tag(), track->value());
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
    if (!Filter || index < 0 || index >= Rec.Values.size())
        return;
    Filter->Values[Rec.Values[index].Name] = value;
    RequestPreview();
}

// Showing and hiding the transition strip comes with transition playback.
void TfrmMain::UpdateTransitionStrip(const QString&) {}

// Times `Steps` runs of whatever filter is current at each pass (another may be chosen meanwhile, since
// events are processed between passes) and shows the mean over all passes. Only Apply is timed.
void TfrmMain::btnBench1Click(QObject*) {
    constexpr int Steps = 200;
    btnBench->setEnabled(false);
    labelBench->hide();
    AniIndicator1->show();
    AniIndicator1->setEnabled(true);

    double Time = 0;
    for (int pass = 0; pass < Steps; ++pass) {
        if (!Filter)
            continue;
        Filter->Bitmaps["input"] = &Source->bitmap();
        const double StartTime = GetTickCount();
        Filter->Apply();
        const double NewTime = GetTickCount();
        Time += NewTime - StartTime;
        QCoreApplication::processEvents();
    }

    AniIndicator1->setEnabled(false);
    AniIndicator1->hide();
    labelBench->show();
    labelBench->setOpacity(0);
    AnimateProperty(labelBench, "opacity", 1.0, 0.3);
    labelBench->setText(QStringLiteral("Average: ") + FormatFloatFixed(Time / Steps, 6, 4) +
                        QStringLiteral("ms"));
    btnBench->setEnabled(true);
}

// ---- Pictures in and out, coalesced redraws, resets ----

void TfrmMain::RequestPreview() {
    PreviewTimer.start();
}

void TfrmMain::OpenInput(const QImage& picture) {
    Source->setBitmap(picture);
    Dest->setPictureSize(Source->bitmap().size());
    if (!Filter) {
        Dest->setBitmap(Source->bitmap());
        return;
    }
    UpdatePreview(); // the filter moves its points onto the new picture
    for (FilterValueRec& P : Rec.Values)
        ResolvePointDefault(P, Source->bitmap().size());
    for (PointHandle* handle : Dest->findChildren<PointHandle*>(Qt::FindDirectChildrenOnly))
        handle->setPosition(QVariant(Filter->Values[Rec.Values[handle->tag()].Name]).toPointF());
}

void TfrmMain::OpenTarget(const QImage& picture) {
    Target->setBitmap(picture);
    UpdatePreview();
}

const QImage& TfrmMain::Result() {
    if (PreviewPending())
        UpdatePreview();
    return Dest->bitmap();
}

template <class Editor> Editor* TfrmMain::RowEditor(const QString& binding, int index) const {
    for (int i = 0; i < panelSettings->rowCount(); ++i)
        if (auto* editor = FindBinding<Editor>(panelSettings->row(i), binding);
            editor && editor->tag() == index)
            return editor;
    return nullptr;
}

// The editor shows the default and the filter gets it exactly (a slider holds only a single float).
void TfrmMain::ResetParameter(int index) {
    if (!Filter || index < 0 || index >= Rec.Values.size())
        return;
    const FilterValueRec& P = Rec.Values[index];
    switch (P.ValueType) {
    case vtFloat:
        if (auto* track = RowEditor<TrackBar>(QStringLiteral("track"), index))
            track->setValue(P.Default.toDouble());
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

void TfrmMain::ResetAll() {
    for (int i = 0; i < Rec.Values.size(); ++i)
        ResetParameter(i);
}
