// Random user actions at machine speed, with real events and real timers: selections, clicks on the empty
// part of the lists, slider and handle drags, colour picks, choices, check boxes, Play/Stop and its easing,
// the preview's context menu (an entry picked, or Escape), animation exports (started, cancelled, or running
// on while everything else goes on), benchmarks with actions arriving between their passes, selections during
// the transition strip's fades, resizes, refused and damaged pictures opened, saves that fail, the stack
// (filters added, layers selected, switched, moved and removed), undo and redo, presets saved and opened, and
// closing the window at any point. After every action the window's invariants are checked.
//
// A failure names the seed and the step. Environment:
//   PRISMATICA_RANDOM_SEED=n     replays seed n alone
//   PRISMATICA_RANDOM_SOAK=n     runs n further seeds of twice the length (a longer soak, on request)
//   PRISMATICA_RANDOM_TRACE=1    prints every action
#define QTEST_QPA_MOUSE_HANDLING

#include "WindowDriver.h"

#include "AnimationExport.h"
#include "AnimationExportDialog.h"
#include "ColorComboBox.h"
#include "FloatAnimation.h"
#include "FloatTrackBar.h"
#include "PointHandle.h"
#include "PreviewActions.h"
#include "StackActions.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

using namespace prismatica;

using namespace WindowDriver;

namespace {

constexpr int ciSeeds = 24;
constexpr int actionsPerSeed = 150;
const QByteArray takenBytes("an older file that a failed save leaves as it was");

// Every area of the picture the preview has shown, in picture pixels, where a drag may have left a handle:
// a handle is kept on the preview while it is dragged, and nested resizes and scale changes between two
// checks change that area.
class PreviewAreas : public QObject {
public:
    QRectF areas;

    void watch(ImageView* view) {
        view->installEventFilter(this);
        connect(view, &ImageView::scaleChanged, this, [this, view] { add(view); });
        add(view);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            add(static_cast<ImageView*>(watched));
        return false;
    }

private:
    void add(const ImageView* view) {
        areas = areas.united(
            QRectF(view->mapToPicture({0, 0}), view->mapToPicture(QPointF(view->width(), view->height()))));
    }
};

// One seeded run of random actions on a fresh window.
class Session {
public:
    explicit Session(quint32 seed) : seed_(seed), random_(seed) {}

    // The first broken invariant, with the seed and the step; empty when all held.
    QString run(int actions);

private:
    using Action = void (Session::*)();
    struct Choice {
        const char* name;
        Action action;
        int weight;
    };
    static const QList<Choice>& choices();

    void act(bool nested);
    void check(const char* action);
    QString brokenInvariant();
    QString editorOffItsValue(const QWidget* row);
    bool windowOpen() const { return window_ && window_->isVisible(); }
    int below(int bound) { return bound > 0 ? int(random_.bounded(bound)) : 0; }
    // Runs a random nested action after `delayMs`, inside whatever the window is waiting in by then.
    void actLater(int delayMs);

    void chooseCategory();
    void chooseFilter();
    void clickBelowTheRows();
    void useThePreviewsMenu();
    void closeTheMenu(bool pick, int tries);
    void dragSlider();
    void pressSliderKey();
    void dragHandle();
    void pickListColour();
    void pickChoice();
    void clickCheckBox();
    void openColourDialog();
    void answerColourDialog();
    void pressPlay();
    void pickEasing();
    void exportAnimation();
    void answerExportDialog(AnimationExportDialog& dialog);
    QString exportLeftovers();
    void cancelALongExport();
    void benchmark();
    void chooseDuringStripFade();
    void resizeWindow();
    void openARefusedPicture();
    void saveWhereItFails();
    void answerTheMessageAbout(const QString& name);
    void addToTheStack();
    void useTheStackPanel();
    void undoOrRedo();
    void saveOrOpenAPreset();
    void wait();
    void closeWindow();
    void fail(const QString& what);

    quint32 seed_;
    QRandomGenerator random_;
    std::unique_ptr<TfrmMain> window_;
    PreviewAreas reachable_;
    QObject timers_; // context of pending nested actions: they go with the session
    QTemporaryDir exports_;
    QTemporaryDir pictures_; // pictures the window refuses, and a file a failed save must leave alone
    QTemporaryDir presets_;
    int step_ = 0;
    QString failure_;
    bool trace_ = qEnvironmentVariableIsSet("PRISMATICA_RANDOM_TRACE");
};

const QList<Session::Choice>& Session::choices() {
    static const QList<Choice> all{
        {"choose a category", &Session::chooseCategory, 10},
        {"choose a filter", &Session::chooseFilter, 22},
        {"click below the rows of a list", &Session::clickBelowTheRows, 5},
        {"use the preview's menu", &Session::useThePreviewsMenu, 5},
        {"drag a slider", &Session::dragSlider, 16},
        {"press a key on a slider", &Session::pressSliderKey, 6},
        {"drag a point handle", &Session::dragHandle, 10},
        {"pick a colour from the list", &Session::pickListColour, 5},
        {"pick a choice", &Session::pickChoice, 4},
        {"click a check box", &Session::clickCheckBox, 4},
        {"open the colour dialog", &Session::openColourDialog, 2},
        {"answer the colour dialog", &Session::answerColourDialog, 4},
        {"press Play or Stop", &Session::pressPlay, 10},
        {"pick an easing beside Play", &Session::pickEasing, 3},
        {"export an animation, or cancel one", &Session::exportAnimation, 4},
        {"cancel a long export", &Session::cancelALongExport, 2},
        {"run the benchmark", &Session::benchmark, 1},
        {"choose while the strip fades", &Session::chooseDuringStripFade, 4},
        {"resize the window", &Session::resizeWindow, 3},
        {"open a refused or damaged picture", &Session::openARefusedPicture, 2},
        {"save the result where it fails", &Session::saveWhereItFails, 2},
        {"add the filter to the stack", &Session::addToTheStack, 5},
        {"select, switch, move or remove a layer", &Session::useTheStackPanel, 8},
        {"undo or redo", &Session::undoOrRedo, 8},
        {"save or open a preset", &Session::saveOrOpenAPreset, 2},
        {"wait", &Session::wait, 6},
    };
    return all;
}

QString Session::run(int actions) {
    const QDir pictures(pictures_.path());
    QImage gray(64, 48, QImage::Format_RGB32);
    gray.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    gray.save(&buffer, "jpeg");
    if (!writeFile(pictures.filePath("truncated.jpg"), jpeg.left(jpeg.size() / 2)) ||
        !writeFile(pictures.filePath("huge.jpg"), jpegClaimingSide(60000)) || !pictures.mkdir("folder.png") ||
        !writeFile(pictures.filePath("taken.png"), takenBytes))
        return QStringLiteral("seed %1: the test's pictures could not be made").arg(seed_);
    window_ = std::make_unique<TfrmMain>();
    reachable_.watch(window_->Dest);
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get()))
        return QStringLiteral("seed %1: the window was never shown").arg(seed_);
    // Without a window manager nothing else makes it active, and the lists would never have the focus.
    QApplication::setActiveWindow(window_.get());
    const int closeAt = random_.bounded(3) == 0 ? below(actions) : -1;
    for (step_ = 0; step_ < actions && failure_.isEmpty() && windowOpen(); ++step_) {
        if (step_ == closeAt) {
            closeWindow();
            break;
        }
        act(false);
    }
    if (trace_)
        qInfo("seed %u ends after %d steps, the window %s", seed_, step_, windowOpen() ? "open" : "closed");
    // A close requested inside a wait takes effect once the handler has returned, as in the application.
    window_.reset();
    if (const QString left = exportLeftovers(); failure_.isEmpty() && !left.isEmpty())
        failure_ = QStringLiteral("seed %1: after the window went, %2").arg(seed_).arg(left);
    if (failure_.isEmpty() && Filter::liveCount() != 0)
        failure_ = QStringLiteral("seed %1: %2 filter objects alive after the window went")
                       .arg(seed_)
                       .arg(Filter::liveCount());
    return failure_;
}

void Session::act(bool nested) {
    int total = 0;
    for (const Choice& choice : choices())
        total += choice.weight;
    int pick = below(total);
    for (const Choice& choice : choices()) {
        if ((pick -= choice.weight) >= 0)
            continue;
        if (trace_)
            qInfo("seed %u step %d%s: %s", seed_, step_, nested ? " (nested)" : "", choice.name);
        (this->*choice.action)();
        check(choice.name);
        return;
    }
}

void Session::actLater(int delayMs) {
    QTimer::singleShot(delayMs, &timers_, [this] {
        if (windowOpen() && failure_.isEmpty())
            act(true);
    });
}

void Session::check(const char* action) {
    if (!failure_.isEmpty() || !window_)
        return;
    const QString broken = brokenInvariant();
    if (!broken.isEmpty())
        failure_ = QStringLiteral("seed %1, step %2 (%3): %4").arg(seed_).arg(step_).arg(action, broken);
}

QString Session::brokenInvariant() {
    const TfrmMain& w = *window_;
    // Edits are rendered away from the window's thread, the newest first. A playback asks for a frame every
    // tick, faster than a slow transition renders, so then it is enough that frames keep arriving.
    const bool playing = w.playback() && w.playback()->isRunning();
    if (playing) {
        QSignalSpy frames(&const_cast<TfrmMain&>(w).session(), &FilterSession::previewReady);
        if (!frames.wait(30000))
            return QStringLiteral("playback of %1 shows no frames").arg(w.currentRec().Name);
    } else if (!waitForPreview(w)) {
        return QStringLiteral("an edit of %1 was never drawn").arg(w.currentRec().Name);
    }
    const Settings* settings = w.editedSettings();
    const FilterRec& rec = w.currentRec();

    // An export runs a filter object of its own, on its own thread; the window renders none of its own.
    const bool exporting = w.findChild<AnimationExporter*>()->exporting();
    if (!exporting && !windowHoldsFilters(0))
        return QStringLiteral("%1 filter objects of the window alive").arg(windowFilters());
    int rows = 0, handles = 0;
    if (settings) {
        if (settings->filterClass().Name != rec.Name)
            return QStringLiteral("the record is %1's, the settings %2's")
                .arg(rec.Name, settings->filterClass().Name);
        for (const FilterValueRec& value : rec.Values) {
            rows += value.ValueType != vtPoint && value.ValueType != vtBitmap;
            handles += value.ValueType == vtPoint;
        }
    }
    if (w.panelSettings->rowCount() != rows)
        return QStringLiteral("%1 rows for %2 parameters with rows")
            .arg(w.panelSettings->rowCount())
            .arg(rows);
    for (int i = 0; i < w.panelSettings->rowCount(); ++i)
        if (const QString wrong = editorOffItsValue(w.panelSettings->row(i)); !wrong.isEmpty())
            return wrong;
    const auto shownHandles = w.Dest->findChildren<PointHandle*>(Qt::FindDirectChildrenOnly);
    if (shownHandles.size() != handles)
        return QStringLiteral("%1 handles for %2 point parameters").arg(shownHandles.size()).arg(handles);
    // A drag keeps a handle on the preview. A smaller window afterwards may leave it off the preview's
    // present area, as it leaves part of the picture, but never beyond any area the preview had.
    for (const PointHandle* handle : shownHandles)
        if (!reachable_.areas.contains(handle->position()))
            return QStringLiteral("a handle at (%1, %2) lies off the preview")
                .arg(handle->position().x())
                .arg(handle->position().y());

    int playbacks = 0;
    for (const FloatAnimation* animation : w.findChildren<FloatAnimation*>())
        playbacks += animation->propertyName() == "value";
    if (playbacks > 1 || (playbacks == 1) != (w.playback() != nullptr))
        return QStringLiteral("%1 playback animations, field %2")
            .arg(playbacks)
            .arg(w.playback() ? "set" : "empty");
    // Read again: the waits above handle events, which may have stopped or started the playback since.
    const bool runs = w.playback() && w.playback()->isRunning();
    if (w.btnPlay->text() != QLatin1String(runs ? "Stop" : "Play"))
        return QStringLiteral("the button reads %1 while playback %2")
            .arg(w.btnPlay->text(), runs ? "runs" : "stands");

    if (!exporting)
        if (const QString left = exportLeftovers(); !left.isEmpty())
            return left;

    if (playing || runs)
        return {}; // the frame shown is an earlier one than the values now
    if (const_cast<TfrmMain&>(w).session().hasFilters()) {
        if (w.Dest->bitmap() != chainOutput(const_cast<TfrmMain&>(w)))
            return QStringLiteral(
                       "the preview is not the output of %1 layers and %2 for their current values")
                .arg(w.panelStack->list()->count())
                .arg(w.currentSettings() ? w.currentSettings()->filterClass().Name
                                         : QStringLiteral("no filter"));
    } else if (const double scale = const_cast<TfrmMain&>(w).session().viewScale();
               w.Dest->bitmap() !=
               (scale < 1 ? PreviewPicture(w.Source->bitmap(), scale) : w.Source->bitmap())) {
        return QStringLiteral("the preview changed with no filter chosen");
    }
    return {};
}

// A row's editor shows what the filter holds: a slider the value in single precision, a list its colour or
// its choice, a check box its flag.
QString Session::editorOffItsValue(const QWidget* row) {
    const TfrmMain& w = *window_;
    const int index = w.RowParameter(row);
    if (index < 0 || index >= w.currentRec().Values.size())
        return QStringLiteral("a row edits parameter %1 of %2").arg(index).arg(w.currentRec().Values.size());
    const FilterValueRec& declared = w.currentRec().Values[index];
    const QVariant value = w.editedSettings()->value(declared.Name).value_or(QVariant());
    QVariant shown;
    bool same = false;
    if (const auto* track = FindBinding<TrackBar>(row, "track")) {
        shown = track->value();
        same = float(value.toDouble()) == float(track->value());
    } else if (const auto* colour = FindBinding<ColorComboBox>(row, "color")) {
        shown = colour->color();
        same = value.toUInt() == colour->color();
    } else if (const auto* box = FindBinding<QComboBox>(row, "choice")) {
        shown = box->currentIndex();
        same = value.toInt() == box->currentIndex();
    } else if (const auto* check = FindBinding<QCheckBox>(row, "toggle")) {
        shown = check->isChecked();
        same = value.toBool() == check->isChecked();
    }
    if (same)
        return {};
    return QStringLiteral("the editor of %1 shows %2, the filter holds %3")
        .arg(declared.Name, shown.toString(), value.toString());
}

void Session::chooseCategory() {
    ListBox* list = window_->listCat;
    if (list->count() > 0)
        clickRow(list, list->item(below(list->count()))->text());
}

void Session::chooseFilter() {
    ListBox* list = window_->listFX;
    if (list->count() > 0)
        clickRow(list, list->item(below(list->count()))->text());
}

// Gives the list the focus without choosing a row.
void Session::clickBelowTheRows() {
    ListBox* list = below(2) ? window_->listCat : window_->listFX;
    const QPoint empty(1 + below(list->viewport()->width() - 2), list->viewport()->height() - 1 - below(8));
    if (!list->indexAt(empty).isValid())
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
}

// The menu runs its own event loop; a timer picks one of its entries that open no dialog, or presses Escape.
void Session::useThePreviewsMenu() {
    const bool pick = below(2);
    QTimer::singleShot(below(300), &timers_, [this, pick] { closeTheMenu(pick, 50); });
    const QPoint at(below(window_->Dest->width()), below(window_->Dest->height()));
    QContextMenuEvent open(QContextMenuEvent::Mouse, at, window_->Dest->mapToGlobal(at));
    QCoreApplication::sendEvent(window_->Dest, &open);
}

void Session::closeTheMenu(bool pick, int tries) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
        if (tries > 0)
            QTimer::singleShot(10, &timers_, [this, pick, tries] { closeTheMenu(pick, tries - 1); });
        return;
    }
    static const QStringList harmless{QStringLiteral("Copy Result"), QStringLiteral("Shrink to Fit"),
                                      QStringLiteral("Reset All")};
    const QString wanted = harmless[below(harmless.size())];
    const QList<QAction*> actions = menu->actions();
    const auto entry = std::find_if(actions.cbegin(), actions.cend(),
                                    [&](const QAction* action) { return action->text() == wanted; });
    if (pick && entry != actions.cend())
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(*entry).center());
    if (QApplication::activePopupWidget() == menu) // not picked, or the click missed
        QTest::keyClick(menu, Qt::Key_Escape);
}

void Session::dragSlider() {
    const auto sliders = window_->panelSettings->findChildren<TrackBar*>();
    if (sliders.isEmpty())
        return;
    TrackBar* slider = sliders[below(sliders.size())];
    window_->panelSettings->ensureWidgetVisible(slider);
    const QPointer<TrackBar> alive(slider);
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(below(slider->width()), y));
    for (int move = below(6); move > 0 && alive; --move)
        QTest::mouseMove(slider, QPoint(below(slider->width() + 40) - 20, y));
    if (alive)
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(below(slider->width()), y));
}

void Session::pressSliderKey() {
    const auto sliders = window_->panelSettings->findChildren<TrackBar*>();
    if (sliders.isEmpty())
        return;
    static const Qt::Key keys[] = {Qt::Key_Left,     Qt::Key_Right, Qt::Key_PageUp,
                                   Qt::Key_PageDown, Qt::Key_Home,  Qt::Key_End};
    QTest::keyClick(sliders[below(sliders.size())], keys[below(std::size(keys))]);
}

void Session::dragHandle() {
    const auto handles = window_->Dest->findChildren<PointHandle*>(Qt::FindDirectChildrenOnly);
    if (handles.isEmpty())
        return;
    PointHandle* handle = handles[below(handles.size())];
    ImageView* dest = window_->Dest;
    const QPointer<PointHandle> alive(handle);
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->mapFromParent(handle->position().toPoint()));
    QPoint to;
    for (int move = 1 + below(5); move > 0 && alive; --move) {
        // Now and then over the column left of the preview, where the handle must not follow.
        to = QPoint(below(dest->width() + dest->x()) - dest->x(), below(dest->height()));
        QTest::mouseMove(dest, to);
    }
    if (alive)
        QTest::mouseRelease(dest, Qt::LeftButton, {}, to);
}

void Session::pickListColour() {
    const auto boxes = window_->panelSettings->findChildren<ColorComboBox*>();
    if (!boxes.isEmpty())
        QTest::keyClick(boxes[below(boxes.size())], below(2) ? Qt::Key_Down : Qt::Key_Up);
}

void Session::pickChoice() {
    QList<QComboBox*> boxes;
    for (QComboBox* box : window_->panelSettings->findChildren<QComboBox*>())
        if (box->objectName() == QLatin1String("choice"))
            boxes << box;
    if (boxes.isEmpty())
        return;
    static const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End};
    QTest::keyClick(boxes[below(boxes.size())], keys[below(std::size(keys))]);
}

void Session::clickCheckBox() {
    const auto checks = window_->panelSettings->findChildren<QCheckBox*>();
    if (checks.isEmpty())
        return;
    QCheckBox* check = checks[below(checks.size())];
    window_->panelSettings->ensureWidgetVisible(check);
    QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
}

void Session::openColourDialog() {
    const auto boxes = window_->panelSettings->findChildren<ColorComboBox*>();
    if (!boxes.isEmpty()) {
        ColorComboBox* box = boxes[below(boxes.size())];
        box->setCurrentIndex(box->count() - 1); // the "Custom..." entry, as chosen from the drop-down
    }
}

void Session::answerColourDialog() {
    const auto dialogs = window_->findChildren<QColorDialog*>();
    if (dialogs.isEmpty())
        return;
    QColorDialog* dialog = dialogs.first();
    if (below(3) == 0) {
        dialog->reject();
        return;
    }
    dialog->setCurrentColor(QColor::fromRgba(random_.generate()));
    dialog->accept();
}

void Session::pressPlay() {
    if (!window_->panelTransition->isHidden())
        QTest::mouseClick(window_->btnPlay, Qt::LeftButton);
}

void Session::pickEasing() {
    if (!window_->comboEasing->isVisible())
        return;
    QTest::keyClick(window_->comboEasing, below(2) ? Qt::Key_Down : Qt::Key_Up);
}

// Opens the export dialog from the preview's menu, answers an open one, or cancels a running export; an
// export left running goes on under the actions that follow, and may meet the window's close.
void Session::exportAnimation() {
    if (auto* dialog = window_->findChild<AnimationExportDialog*>(); dialog && dialog->isVisible()) {
        answerExportDialog(*dialog);
        return;
    }
    for (QProgressDialog* progress : window_->findChildren<QProgressDialog*>())
        if (progress->isVisible()) {
            if (below(2))
                QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
            return;
        }
    for (QAction* action : window_->findChildren<QAction*>())
        if (action->text() == QStringLiteral("Export Animation\u2026") && action->isEnabled()) {
            action->trigger();
            // Answered soon, most often, or left open under the next actions.
            if (below(3))
                QTimer::singleShot(below(200), &timers_, [this] {
                    if (!windowOpen())
                        return;
                    if (auto* dialog = window_->findChild<AnimationExportDialog*>();
                        dialog && dialog->isVisible())
                        answerExportDialog(*dialog);
                });
        }
}

// A short clip of a random format and size into the session's folder, or Cancel.
void Session::answerExportDialog(AnimationExportDialog& dialog) {
    if (below(4) == 0) {
        dialog.reject();
        return;
    }
    static const char* const endings[] = {".mp4", ".webm", ".webp", ".gif", "_%04d.png"};
    const QString name = QStringLiteral("clip%1").arg(step_) + endings[below(std::size(endings))];
    dialog.findChild<QLineEdit*>("path")->setText(QDir(exports_.path()).filePath(name));
    dialog.findChild<QDoubleSpinBox*>("duration")->setValue(0.1 + 0.1 * below(3));
    auto* sizes = dialog.findChild<QComboBox*>("size");
    sizes->setCurrentIndex(below(sizes->count()));
    // Export closes the dialog, which goes with its buttons.
    const QList<QAbstractButton*> buttons = dialog.findChild<QDialogButtonBox*>()->buttons();
    const auto exportButton =
        std::find_if(buttons.cbegin(), buttons.cend(),
                     [](const QAbstractButton* button) { return button->text() == QLatin1String("Export"); });
    if (exportButton != buttons.cend() && (*exportButton)->isEnabled())
        QTest::mouseClick(*exportButton, Qt::LeftButton);
}

// An export of a minute's frames, cancelled soon after it starts (or before, while its renderer starts): it
// ends, whatever its frame was doing, before anything else happens.
void Session::cancelALongExport() {
    const QPointer<AnimationExporter> exporter = window_->findChild<AnimationExporter*>();
    if (!window_->editedSettings() || exporter->exporting())
        return;
    AnimationExportSettings settings;
    settings.path = QDir(exports_.path()).filePath(QStringLiteral("clip%1.gif").arg(step_));
    settings.animation.frames = 1800; // every frame alike: no parameter moves
    settings.animation.fps = 30;
    exporter->start(settings);
    if (!exporter->exporting())
        return;
    QTimer::singleShot(below(500), &timers_, [this] {
        if (!windowOpen())
            return;
        for (QProgressDialog* progress : window_->findChildren<QProgressDialog*>())
            if (progress->isVisible())
                QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    });
    if (!QTest::qWaitFor([&] { return !windowOpen() || !exporter || !exporter->exporting(); }, 60000))
        failure_ = QStringLiteral("seed %1, step %2: a cancelled export went on").arg(seed_).arg(step_);
}

// Anything in the export folder but finished clips and frames (no export running): what a cancelled,
// failed or interrupted export left behind.
QString Session::exportLeftovers() {
    static const QRegularExpression finished(
        QStringLiteral(R"(^clip\d+(\.(mp4|webm|webp|gif)|_\d{4}\.png)$)"));
    for (const QString& entry :
         QDir(exports_.path())
             .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!finished.match(entry).hasMatch())
            return QStringLiteral("the export folder holds %1").arg(entry);
    return {};
}

void Session::benchmark() {
    for (int arriving = below(4); arriving > 0; --arriving)
        actLater(below(1500));
    if (below(8) == 0)
        QTimer::singleShot(below(1000), &timers_, [this] { closeWindow(); });
    QTest::mouseClick(window_->btnBench, Qt::LeftButton); // returns when all passes have run
}

void Session::chooseDuringStripFade() {
    if (window_->panelTransition->isHidden())
        return;
    for (int arriving = 1 + below(2); arriving > 0; --arriving)
        actLater(below(700));
    // A filter of another category hides the strip, waiting for its fades.
    const QString category = below(2) ? QStringLiteral("Color") : QStringLiteral("Style");
    QStringList filters;
    FillFilterList(category, filters);
    choose(*window_, category, filters[below(filters.size())]);
}

void Session::resizeWindow() {
    window_->resize(500 + below(900), 300 + below(600));
}

// The window's own way of opening a picture, as from the command line: each gives one message naming the
// file and leaves the picture that is open.
void Session::openARefusedPicture() {
    static const char* const names[] = {"truncated.jpg", "huge.jpg", "folder.png", "missing.png"};
    const QString name = names[below(std::size(names))];
    const QImage input = window_->Source->bitmap();
    window_->Actions().openFiles({QDir(pictures_.path()).filePath(name)});
    answerTheMessageAbout(name);
    if (windowOpen() && window_->Source->bitmap() != input)
        fail(QStringLiteral("opening %1 changed the picture").arg(name));
}

// "Save Result\u2026" and the file dialog, to a format there is no writer for, into a folder that is missing,
// or under a file taken for a folder. Each gives one message naming the file, and writes nothing.
void Session::saveWhereItFails() {
    if (QApplication::activeModalWidget())
        return; // the window takes no clicks while a dialog of its own is open
    static const char* const paths[] = {"result.bmp", "missing/result.png", "taken.png/result.png"};
    const QString path = QDir(pictures_.path()).filePath(paths[below(std::size(paths))]);
    actionNamed(*window_, QStringLiteral("Save Result\u2026"))->trigger();
    if (!acceptFileDialog(*window_, path)) {
        if (windowOpen())
            fail(QStringLiteral("Save Result showed no file dialog"));
        return;
    }
    answerTheMessageAbout(QFileInfo(path).fileName());
    QFile taken(QDir(pictures_.path()).filePath("taken.png"));
    if (QFile::exists(path) || !taken.open(QIODevice::ReadOnly) || taken.readAll() != takenBytes)
        fail(QStringLiteral("a failed save to %1 wrote a file").arg(path));
}

// Waits for the message naming the file and presses its OK, as the window takes no clicks while it shows.
void Session::answerTheMessageAbout(const QString& name) {
    QMessageBox* message = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            if (!windowOpen())
                return true;
            for (QMessageBox* box : visibleMessages(*window_))
                if (box->text().contains(QStringLiteral("\u201c%1\u201d").arg(name)))
                    message = box;
            return message != nullptr;
        },
        30000);
    if (!windowOpen())
        return;
    if (shown)
        message->button(QMessageBox::Ok)->click();
    else
        fail(QStringLiteral("no message about %1").arg(name));
}

void Session::fail(const QString& what) {
    if (failure_.isEmpty())
        failure_ = QStringLiteral("seed %1, step %2: %3").arg(seed_).arg(step_).arg(what);
}

// With its shortcut, as a user keeps the filter shown; nothing without one chosen.
void Session::addToTheStack() {
    QTest::keyClick(window_.get(), Qt::Key_Return, Qt::ControlModifier);
}

void Session::useTheStackPanel() {
    QListWidget* list = window_->panelStack->list();
    if (list->count() == 0)
        return;
    const int row = below(list->count());
    QListWidgetItem* item = list->item(row);
    switch (below(4)) {
    case 0:
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        break;
    case 1:
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        break;
    case 2:
        list->setCurrentRow(row);
        if (auto* remove = window_->panelStack->findChild<QToolButton*>())
            QTest::mouseClick(remove, Qt::LeftButton);
        break;
    default: // as a drop in the list reports a move
        window_->MoveLayer(row, below(list->count()));
    }
}

void Session::undoOrRedo() {
    switch (below(3)) {
    case 0:
        QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
        break;
    case 1:
        QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        break;
    default:
        QTest::keyClick(window_.get(), Qt::Key_Y, Qt::ControlModifier);
    }
}

// A preset the window saved opens without a message; one that was never saved is not opened.
void Session::saveOrOpenAPreset() {
    const QString path = presets_.filePath(QStringLiteral("random.prismatica"));
    QString problem;
    if (below(2) == 0 || !QFile::exists(path)) {
        if (!window_->SavePreset(path, problem))
            fail(problem);
    } else if (!window_->StackCommands().open(path)) {
        fail(QStringLiteral("the preset saved did not open"));
    }
}

void Session::wait() {
    QTest::qWait(below(400));
}

void Session::closeWindow() {
    if (trace_)
        qInfo("seed %u step %d: close the window", seed_, step_);
    if (window_)
        window_->close();
}

QList<quint32> SeedsToRun(int& actions) {
    actions = actionsPerSeed;
    if (const QByteArray seed = qgetenv("PRISMATICA_RANDOM_SEED"); !seed.isEmpty())
        return {seed.toUInt()};
    QList<quint32> seeds;
    for (quint32 seed = 1; seed <= ciSeeds; ++seed)
        seeds << seed;
    if (const int soak = qEnvironmentVariableIntValue("PRISMATICA_RANDOM_SOAK"); soak > 0) {
        actions *= 2;
        for (quint32 seed = 1000; seed < 1000 + quint32(soak); ++seed)
            seeds << seed;
    }
    return seeds;
}

} // namespace

class RandomActionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { registerFilter(kindsFilter()); }
    void invariantsHoldUnderRandomActions_data();
    void invariantsHoldUnderRandomActions();
};

void RandomActionsTest::invariantsHoldUnderRandomActions_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("actions");
    int actions = 0;
    for (quint32 seed : SeedsToRun(actions))
        QTest::addRow("seed %u", seed) << seed << actions;
}

void RandomActionsTest::invariantsHoldUnderRandomActions() {
    QFETCH(quint32, seed);
    QFETCH(int, actions);
    const QString failure = Session(seed).run(actions);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_MAIN(RandomActionsTest)
#include "tst_random_actions.moc"
