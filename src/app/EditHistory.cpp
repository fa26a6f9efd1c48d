#include "EditHistory.h"

#include <utility>

// One step: restores `before` when undone and `after` when redone, except when first pushed, since the
// window has made it already.
class EditHistory::Step : public QUndoCommand {
public:
    Step(EditHistory& history, const QString& text, State before, State after, quint64 drag)
        : QUndoCommand(text), history_(history), before_(std::move(before)), after_(std::move(after)),
          drag_(drag) {}

    void undo() override { restore(before_); }
    void redo() override {
        if (!std::exchange(pushed_, true))
            return;
        restore(after_);
    }
    // Every step of a drag has the same id; only the steps of one drag merge (see mergeWith).
    int id() const override { return drag_ ? 1 : -1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const Step*>(other);
        if (next->drag_ != drag_ || next->before_.edited != after_.edited)
            return false;
        after_ = next->after_;
        setObsolete(after_ == before_); // dragged back where it started: no step at all
        return true;
    }

private:
    void restore(const State& state) {
        const bool wasRestoring = std::exchange(history_.restoring_, true);
        history_.restore_(state);
        history_.restoring_ = wasRestoring;
    }

    EditHistory& history_;
    State before_;
    State after_;
    quint64 drag_;
    bool pushed_ = false;
};

EditHistory::EditHistory(std::function<void(const State&)> restore, QObject* parent)
    : QObject(parent), restore_(std::move(restore)) {}

void EditHistory::record(const QString& text, const State& before, const State& after, quint64 drag) {
    if (before == after)
        return;
    steps_.push(new Step(*this, text, before, after, drag));
}
