#pragma once

#include "FilterSession.h"

#include <QUndoStack>

#include <functional>

// Undo and redo of what the user edits: values, the stack (add, remove, reorder, switch), the chosen filter
// and presets opened. Each step holds the session's state before and after it, and undoing or redoing hands
// one of them to `restore`. Pictures opened are not steps.
class EditHistory : public QObject {
    Q_OBJECT

public:
    using State = FilterSession::State;

    EditHistory(std::function<void(const State&)> restore, QObject* parent = nullptr);

    QUndoStack& steps() { return steps_; }

    // Records a step the window has made already. Edits of one value that share a `drag` (a number other than
    // 0: the edits of one press of the mouse) become one step, as QUndoStack merges commands.
    void record(const QString& text, const State& before, const State& after, quint64 drag = 0);
    // Whether a step is being undone or redone: the window's edits meanwhile are not steps of their own.
    bool restoring() const { return restoring_; }

private:
    class Step;

    QUndoStack steps_;
    std::function<void(const State&)> restore_;
    bool restoring_ = false;
};
