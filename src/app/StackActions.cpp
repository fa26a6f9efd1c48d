/*
 * Builds the actions for the stack, the undo history and presets, and hangs them on the preview
 * widget. The window does the work: the actions call it directly, or go through a file dialog to
 * open and save, which hand it the chosen path. Those two report back by return value and show the
 * window's text in a message box. Dialogs and boxes open without blocking, so control returns to
 * the event loop at once.
 */
#include "StackActions.h"

#include "Main.h"
#include "Stack.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

using namespace prismatica;

StackActions::StackActions(TfrmMain& window) : QObject(&window), window_(window) {
    QUndoStack& steps = window_.UndoSteps();
    addToStack_ = add(new QAction(QStringLiteral("Add to Stack"), this));
    addToStack_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    connect(addToStack_, &QAction::triggered, &window_, &TfrmMain::AddToStack);
    // The undo stack makes these two actions itself, and keeps their text and enabled state in
    // step with the history.
    undo_ = add(steps.createUndoAction(this));
    undo_->setShortcut(QKeySequence::Undo);
    redo_ = add(steps.createRedoAction(this));
    redo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    openPreset_ = add(new QAction(QStringLiteral("Open Preset\u2026"), this));
    connect(openPreset_, &QAction::triggered, this, [this] { chooseFile(false); });
    savePreset_ = add(new QAction(QStringLiteral("Save Preset\u2026"), this));
    savePreset_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(savePreset_, &QAction::triggered, this, [this] { chooseFile(true); });
    copyCommand_ = add(new QAction(QStringLiteral("Copy as Command"), this));
    copyCommand_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(copyCommand_, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(window_.CommandLine()); });
}

// Added to the preview, the actions join its context menu; their shortcuts work anywhere in the window.
QAction* StackActions::add(QAction* action) {
    window_.Dest->addAction(action);
    return action;
}

bool StackActions::open(const QString& path) {
    QString message;
    const bool opened = window_.OpenPreset(path, message);
    // A preset can open and still leave a message, which is then shown as information; a failure
    // is shown as a warning.
    if (!message.isEmpty())
        tell(message, !opened);
    return opened;
}

bool StackActions::save(const QString& path) {
    QString problem;
    if (!window_.SavePreset(path, problem)) {
        tell(problem, true);
        return false;
    }
    return true;
}

// Presets go to the presets folder unless the user chooses another, so that the window lists them.
void StackActions::chooseFile(bool saving) {
    // Made beforehand so that the dialog can start there; a folder that already exists is left
    // alone.
    QDir().mkpath(presetFolder());
    const QString filter = QStringLiteral("Prismatica presets (*.%1)").arg(presetSuffix);
    auto* dialog =
        new QFileDialog(&window_, saving ? QStringLiteral("Save Preset") : QStringLiteral("Open Preset"),
                        presetFolder(), filter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setDefaultSuffix(presetSuffix);
    // Emitted only when the user accepts a file, so cancelling changes nothing.
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, saving](const QString& path) { saving ? save(path) : open(path); });
    // Returns at once, which is why the dialog lives on the heap and deletes itself on closing.
    dialog->open();
}

void StackActions::tell(const QString& message, bool problem) {
    auto* box =
        new QMessageBox(problem ? QMessageBox::Warning : QMessageBox::Information,
                        QGuiApplication::applicationDisplayName(), message, QMessageBox::Ok, &window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
