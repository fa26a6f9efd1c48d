#pragma once

#include <QObject>

class QAction;
class TfrmMain;

// The window's actions for the stack, the history and presets: Add to Stack, Undo and Redo, Open Preset and
// Save Preset, and Copy as Command. They join the preview's context menu, and their shortcuts work anywhere
// in the window. Problems are told in one message each, naming the file, and change nothing.
class StackActions : public QObject {
    Q_OBJECT

public:
    explicit StackActions(TfrmMain& window);

    QAction* addToStack() const { return addToStack_; }
    QAction* undo() const { return undo_; }
    QAction* redo() const { return redo_; }
    QAction* openPreset() const { return openPreset_; }
    QAction* savePreset() const { return savePreset_; }
    QAction* copyCommand() const { return copyCommand_; }

    // Opens a preset from a file or the presets folder, telling a problem; false when it cannot be read.
    bool open(const QString& path);
    // Saves the stack as a preset, telling a problem; false when it cannot be written.
    bool save(const QString& path);

private:
    QAction* add(QAction* action);
    void chooseFile(bool saving);
    void tell(const QString& message, bool problem);

    TfrmMain& window_;
    QAction* addToStack_;
    QAction* undo_;
    QAction* redo_;
    QAction* openPreset_;
    QAction* savePreset_;
    QAction* copyCommand_;
};
