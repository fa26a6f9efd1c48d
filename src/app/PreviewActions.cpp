#include "PreviewActions.h"

#include "AnimationExport.h"
#include "ClipFrames.h"
#include "Main.h"
#include "PictureFile.h"
#include "PictureFiles.h"
#include "RenderProcess.h"
#include "VideoSource.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QColorSpace>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>

using namespace prismatica;

namespace {

const QString dropHint = QStringLiteral("Drop a picture here");

// Pictures this large (a phone's or a camera's photos) are read away from the window's thread, which stays
// responsive meanwhile; a JPEG shows a quick reduced decode first.
constexpr qint64 readInBackgroundFrom = 8'000'000; // pixels

// A file name for the result: the filter's name, or "picture" when there is no filter.
QString suggestedName(const QString& filterName) {
    QString base = filterName.isEmpty() ? QStringLiteral("picture") : filterName.toLower();
    base.replace(QLatin1Char(' '), QLatin1Char('-'));
    return base + QStringLiteral(".png");
}

// On a reading thread, as a read of a large picture ends.
void readEnds(PreviewActions::BackgroundRead read) {
    if (PreviewActions::backgroundReadEnding)
        PreviewActions::backgroundReadEnding(read);
}

} // namespace

PreviewActions::PreviewActions(TfrmMain& window) : QObject(&window), window_(window) {
    ImageView* preview = window_.Dest;
    preview->setFitting(true);
    preview->setPictureSize(window_.Source->bitmap().size());
    preview->setHint(dropHint);
    preview->setAcceptDrops(true);
    preview->setContextMenuPolicy(Qt::ActionsContextMenu);
    preview->installEventFilter(this);
    qApp->installEventFilter(this); // backslash and double-clicks, wherever the focus is in the window

    connect(addAction(QStringLiteral("Open Picture\u2026"), QKeySequence::Open), &QAction::triggered, this,
            [this] { chooseFile(Role::Input); });
    connect(addAction(QStringLiteral("Open Second Picture\u2026")), &QAction::triggered, this,
            [this] { chooseFile(Role::Target); });
    connect(addAction(QStringLiteral("Paste Picture"), QKeySequence::Paste), &QAction::triggered, this,
            &PreviewActions::pasteFromClipboard);
    addSeparator();
    connect(addAction(QStringLiteral("Save Result\u2026"), QKeySequence::Save), &QAction::triggered, this,
            [this] { chooseSaveFile(Metadata::Keep); });
    connect(addAction(QStringLiteral("Save Result Without Metadata\u2026")), &QAction::triggered, this,
            [this] { chooseSaveFile(Metadata::Strip); });
    connect(addAction(QStringLiteral("Copy Result"), QKeySequence::Copy), &QAction::triggered, this,
            &PreviewActions::copyResult);
    auto* exporter = new AnimationExporter(window_, *addAction(QStringLiteral("Export Animation\u2026")),
                                           *addAction(QStringLiteral("Export Clip\u2026")), this);
    connect(exporter, &AnimationExporter::told, this, &PreviewActions::tell);
    connect(&window_.Clip(), &ClipFrames::problem, this,
            [this](const QString& message) { tell(message, true); });
    addSeparator();
    QAction* fit = addAction(QStringLiteral("Shrink to Fit"), QKeySequence(Qt::CTRL | Qt::Key_0));
    fit->setCheckable(true);
    fit->setChecked(true);
    connect(fit, &QAction::toggled, preview, &ImageView::setFitting);
    connect(addAction(QStringLiteral("Reset All")), &QAction::triggered, &window_, &TfrmMain::ResetAll);
    addTimeLimitMenu();
}

// How long a filter may render at preview size before it is stopped; the user's choice is kept.
void PreviewActions::addTimeLimitMenu() {
    auto* menu = new QMenu(&window_);
    auto* choices = new QActionGroup(menu);
    QList<double> limits{1, 2, 5, 10, 30};
    if (!limits.contains(RenderProcess::timeLimit()))
        limits.append(RenderProcess::timeLimit());
    std::sort(limits.begin(), limits.end());
    for (const double seconds : limits) {
        QAction* choice = menu->addAction(QStringLiteral("%1 s").arg(seconds));
        choice->setCheckable(true);
        choice->setChecked(seconds == RenderProcess::timeLimit());
        choices->addAction(choice);
        connect(choice, &QAction::triggered, this, [seconds] { RenderProcess::setTimeLimit(seconds); });
    }
    addAction(QStringLiteral("Stop a Filter After"))->setMenu(menu);
}

QAction* PreviewActions::addAction(const QString& text, const QKeySequence& shortcut) {
    // Added to the preview, the actions make its context menu; their shortcuts work anywhere in the window.
    auto* action = new QAction(text, this);
    action->setShortcut(shortcut);
    window_.Dest->addAction(action);
    return action;
}

void PreviewActions::addSeparator() {
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    window_.Dest->addAction(separator);
}

void PreviewActions::openFiles(const QStringList& paths) {
    if (paths.size() > 0)
        open(paths[0], Role::Input);
    if (paths.size() > 1)
        open(paths[1], Role::Target);
    if (paths.size() > 2)
        tell(QStringLiteral("Only two pictures are used; \u201c%1\u201d and what follows it were left out.")
                 .arg(paths[2]),
             false);
}

void PreviewActions::chooseFile(Role role) {
    const QString title =
        role == Role::Input ? QStringLiteral("Open Picture") : QStringLiteral("Open Second Picture");
    auto* dialog = new QFileDialog(&window_, title, QString(), OpenDialogFilter());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, role](const QString& path) { open(path, role); });
    dialog->open();
}

void PreviewActions::pasteFromClipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !MayHoldPicture(*data)) {
        tell(QStringLiteral("There is no picture on the clipboard to paste."), true);
        return;
    }
    startOpening(Role::Input);
    use(PictureFromMimeData(*data), Role::Input);
}

void PreviewActions::chooseSaveFile(Metadata metadata) {
    auto* dialog = new QFileDialog(&window_, metadata == Metadata::Keep
                                                 ? QStringLiteral("Save Result")
                                                 : QStringLiteral("Save Result Without Metadata"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(SaveDialogFilters());
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->selectFile(suggestedName(window_.currentRec().Name));
    // The Input's data as it is now: a picture opened while the dialog is up does not lend its own.
    const PhotoData photo = metadata == Metadata::Keep ? inputPhoto_ : inputPhoto_.withoutMetadata();
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, photo](const QString& path) { save(path, photo); });
    dialog->open();
}

// Rendering and encoding both run away from the window's thread; Cancel at either stage leaves no file.
void PreviewActions::save(const QString& path, const PhotoData& photo) {
    withResult(QStringLiteral("Saving %1\u2026").arg(QFileInfo(path).fileName()),
               [this, path, photo](const QImage& picture, QProgressDialog* progress) {
                   auto cancelled = std::make_shared<std::atomic<bool>>(false);
                   connect(progress, &QProgressDialog::canceled, this, [cancelled] { *cancelled = true; });
                   // The problem that kept the file from being written, or the note on what it was written
                   // without.
                   using Outcome = std::pair<QString, QString>;
                   auto* encoding = new QFutureWatcher<Outcome>(this);
                   connect(encoding, &QFutureWatcher<Outcome>::finished, this,
                           [this, encoding, cancelled, progress = QPointer(progress)] {
                               // Read before closing the dialog: closing it emits canceled() as well.
                               const bool cancelledByUser = *cancelled;
                               if (progress)
                                   progress->close();
                               const auto [problem, note] = encoding->result();
                               if (!problem.isEmpty() && !cancelledByUser)
                                   tell(problem, true);
                               else if (!note.isEmpty())
                                   tell(note, false);
                               encoding->deleteLater();
                           });
                   encoding->setFuture(QtConcurrent::run([picture, path, cancelled, photo] {
                       QString note;
                       QString problem = SavePicture(
                           picture, path, [cancelled] { return cancelled->load(); }, photo, &note);
                       return Outcome(problem, note);
                   }));
               });
}

void PreviewActions::copyResult() {
    withResult(QStringLiteral("Copying the result\u2026"),
               [](const QImage& picture, QProgressDialog* progress) {
                   QGuiApplication::clipboard()->setImage(picture);
                   progress->close();
               });
}

// The result at full resolution, rendered away from the window's thread; without a filter it is the Input (at
// 16 bits a channel when its file held more than 8, as a rendered result then is). A progress dialog shows
// when it takes a moment, and its Cancel drops the result: `use` then never runs.
void PreviewActions::withResult(const QString& doing,
                                const std::function<void(const QImage&, QProgressDialog*)>& use) {
    auto* progress = new QProgressDialog(doing, QStringLiteral("Cancel"), 0, 0, &window_);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(150);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    connect(progress, &QProgressDialog::canceled, progress, &QWidget::close);
    FilterSession& session = window_.session();
    if (!session.hasFilters()) {
        use(session.fullInput(), progress);
        return;
    }
    const quint64 serial = session.renderFull();
    // The dialog is the connection's context: once it is closed, a result that arrives later goes nowhere.
    connect(
        &session, &FilterSession::fullRendered, progress,
        [this, serial, use, progress](quint64 done, const QImage& picture, bool ok, const QString& problem) {
            if (done != serial)
                return;
            if (ok) {
                use(picture, progress);
                return;
            }
            progress->close();
            tell(problem.isEmpty() ? QStringLiteral("The result could not be rendered.")
                                   : QStringLiteral("The result could not be rendered: %1.").arg(problem),
                 true);
        });
}

int PreviewActions::startOpening(Role role) {
    return ++opening_[int(role)];
}

bool PreviewActions::stillWanted(Role role, int opening) const {
    return opening_[int(role)] == opening;
}

void PreviewActions::open(const QString& path, Role role) {
    const int opening = startOpening(role);
    if (VideoSource::isClipName(path)) {
        openClip(path, role);
        return;
    }
    const QSize size = PictureFileSize(path);
    if (size.isValid() && qint64(size.width()) * size.height() >= readInBackgroundFrom)
        readInBackground(path, size, role, opening);
    else
        use(ReadPicture(path), role, path);
}

// A clip's first frame, read at once: opening a clip reads its header and one frame. As the second picture a
// clip gives that frame alone.
void PreviewActions::openClip(const QString& path, Role role) {
    std::unique_ptr<VideoSource> clip = openVideo(path);
    QString problem;
    if (!clip->next())
        problem = clip->reason();
    else
        problem = PictureSizeProblem(clip->picture().size());
    if (!problem.isEmpty()) {
        use({{}, {}, CannotOpen(path, problem), {}, {}}, role, path);
        return;
    }
    if (role == Role::Target) {
        use({clip->picture().copy(), {}, {}, {}, {}}, role, path);
        return;
    }
    use({{}, {}, {}, {}, {}}, role, path, std::move(clip));
}

// The quick look shows until the whole picture has been read; an open that comes later wins over both. The
// two reads end in either order: a picture refused by its header is read to its end before its quick look.
void PreviewActions::readInBackground(const QString& path, QSize size, Role role, int opening) {
    const auto wholeReadEnded = std::make_shared<bool>(false);
    auto* reading = new QFutureWatcher<LoadedPicture>(this);
    connect(reading, &QFutureWatcher<LoadedPicture>::finished, this,
            [this, reading, wholeReadEnded, role, opening, path] {
                *wholeReadEnded = true;
                reading->deleteLater();
                if (!stillWanted(role, opening))
                    return;
                LoadedPicture loaded = reading->result();
                // The GPU's limit is known on this thread only.
                if (const QString problem =
                        loaded.ok() ? PictureSizeProblem(loaded.picture.size()) : QString();
                    !problem.isEmpty())
                    loaded = {{}, {}, CannotOpen(path, problem), {}, {}};
                use(loaded, role, path);
            });
    reading->setFuture(QtConcurrent::run([path] {
        LoadedPicture loaded = ReadPicture(path);
        readEnds(BackgroundRead::Whole);
        return loaded;
    }));
    if (role != Role::Input)
        return;
    auto* looking = new QFutureWatcher<QImage>(this);
    connect(looking, &QFutureWatcher<QImage>::finished, this, [this, looking, wholeReadEnded, size, opening] {
        looking->deleteLater();
        if (*wholeReadEnded || !stillWanted(Role::Input, opening) || looking->result().isNull())
            return;
        window_.ShowQuickLook(looking->result(), size);
        quickLookShown_ = true;
    });
    const QSize view = window_.Dest->size() * window_.Dest->devicePixelRatioF();
    looking->setFuture(QtConcurrent::run([path, view] {
        QImage look = QuickLook(path, view);
        readEnds(BackgroundRead::QuickLook);
        return look;
    }));
}

void PreviewActions::use(const LoadedPicture& loaded, Role role, const QString& path,
                         std::unique_ptr<VideoSource> clip) {
    // Whatever this open brings, a quick look at an earlier one goes: the new picture replaces it, or the
    // picture that was open comes back.
    const bool quickLookShown = role == Role::Input && std::exchange(quickLookShown_, false);
    if (!loaded.ok()) {
        if (quickLookShown)
            window_.OpenInput(window_.Source->bitmap(), window_.InputFileName(), window_.InputColorSpace(),
                              window_.session().deepInput());
        tell(loaded.problem, true);
        return;
    }
    if (role == Role::Input) {
        // A profile made of tables, which Qt does not read, leaves the preview unconverted.
        const QByteArray& profile = loaded.photo.iccProfile;
        if (clip)
            window_.OpenClip(std::move(clip));
        else
            window_.OpenInput(loaded.picture, path,
                              profile.isEmpty() ? QColorSpace() : QColorSpace::fromIccProfile(profile),
                              loaded.deep);
        inputPhoto_ = loaded.photo;
        window_.Dest->setHint({});
        if (comparing_)
            window_.Dest->showInstead(window_.Source->bitmap());
    } else {
        window_.OpenTarget(loaded.picture, path);
    }
    if (!loaded.note.isEmpty())
        tell(loaded.note, false);
}

void PreviewActions::tell(const QString& message, bool problem) {
    auto* box =
        new QMessageBox(problem ? QMessageBox::Warning : QMessageBox::Information,
                        QGuiApplication::applicationDisplayName(), message, QMessageBox::Ok, &window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool PreviewActions::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return watched == window_.Dest && handleDrop(event);
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return handleCompareKey(watched, static_cast<QKeyEvent*>(event));
    case QEvent::WindowDeactivate:
        if (watched == &window_)
            endComparing();
        return false;
    case QEvent::MouseButtonDblClick:
        return handleRowDoubleClick(watched);
    default:
        return false;
    }
}

// A drop with Shift held opens the second picture.
bool PreviewActions::handleDrop(QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData() || !MayHoldPicture(*drop->mimeData()))
        return false;
    drop->acceptProposedAction();
    if (event->type() != QEvent::Drop)
        return true;
    const Role role = drop->modifiers() & Qt::ShiftModifier ? Role::Target : Role::Input;
    const QMimeData& data = *drop->mimeData();
    if (!data.hasImage() && data.urls().size() == 1 && data.urls().first().isLocalFile()) {
        open(data.urls().first().toLocalFile(), role);
        return true;
    }
    startOpening(role);
    use(PictureFromMimeData(data), role);
    return true;
}

bool PreviewActions::inWindow(QObject* object) const {
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && widget->window() == &window_;
}

// While backslash is held the preview shows the Input.
bool PreviewActions::handleCompareKey(QObject* watched, QKeyEvent* key) {
    if (key->key() != Qt::Key_Backslash || !inWindow(watched))
        return false;
    if (key->isAutoRepeat())
        return true;
    if (key->type() == QEvent::KeyPress) {
        comparing_ = true;
        window_.Dest->showInstead(window_.Source->bitmap());
    } else {
        endComparing();
    }
    return true;
}

void PreviewActions::endComparing() {
    if (!comparing_)
        return;
    comparing_ = false;
    window_.Dest->showInstead({});
}

// A double-click anywhere on a parameter's row resets the parameter.
bool PreviewActions::handleRowDoubleClick(QObject* watched) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !inWindow(widget))
        return false;
    const ParameterList* rows = window_.panelSettings;
    for (int i = 0; i < rows->rowCount(); ++i) {
        const QWidget* row = rows->row(i);
        if (row != widget && !row->isAncestorOf(widget))
            continue;
        window_.ResetParameter(window_.RowParameter(row));
        return true;
    }
    return false;
}
