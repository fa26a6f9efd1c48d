#pragma once

#include "Renderer.h"
#include "Stack.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

// What the window shows and edits, kept apart from how it is rendered: the Input and Target pictures, the
// stack of filters kept and the filter chosen on top of it, with their values, and the share of the full size
// the view shows the picture at. Edits ask for a preview; the renderer, away from the window's thread,
// renders the newest one at the view's size, and the session hands it over through previewReady. Saves,
// copies and benchmark runs render at full resolution.
class FilterSession : public QObject {
    Q_OBJECT

public:
    // The renderer is the session's; by default a render thread.
    explicit FilterSession(std::unique_ptr<Renderer> renderer = {}, QObject* parent = nullptr);
    ~FilterSession() override;

    // What renders the session's jobs.
    const Renderer& renderer() const { return *renderer_; }
    const QImage& input() const { return input_; }
    // The Input at 16 bits a channel, which full-size renders take in its place; null for a picture of 8.
    const QImage& deepInput() const { return deepInput_; }
    // The Input as full-size renders take it: the deep one when there is one.
    const QImage& fullInput() const { return deepInput_.isNull() ? input_ : deepInput_; }
    const QImage& target() const { return target_; }
    // A new Input places the settings' points on it (Settings::placeOn). Previews render the 8-bit picture;
    // `deep`, the same picture at 16 bits a channel when its file held more than 8, is what saves render.
    void setInput(const QImage& picture, const QImage& deep = {});
    void setTarget(const QImage& picture);
    // Previews come converted from the colour space of the Input's values to the screen's, tagged with the
    // screen's (RenderJob::pictureSpace); saves and copies keep the values.
    void setColourSpaces(const QColorSpace& picture, const QColorSpace& screen);
    // Whether previews come converted.
    bool convertsForScreen() const;

    // Everything the user edits, which undo and redo restore: the layers kept, the filter chosen on top of
    // them and which of the two the editors edit. Values are in pixels of the full-size Input.
    struct State {
        prismatica::Stack stack;
        std::optional<prismatica::Settings> chosen;
        int edited = -1; // a layer of the stack; -1 for the chosen filter

        // The settings the editors edit; null for none.
        const prismatica::Settings* editedSettings() const;
        // The filters a render runs, one on the result of the one before: the layers that render, then the
        // chosen filter.
        QList<prismatica::Settings> chain() const;
        // Keeps the chosen filter as the top layer, which the editors then edit; false with none chosen.
        bool addChosen();
        // Each false, with nothing changed, for a layer that is not there or a change that changes nothing.
        bool removeLayer(int layer);
        bool moveLayer(int from, int to);
        bool switchLayer(int layer, bool on);
        bool editLayer(int layer);

        bool operator==(const State&) const;
    };
    const State& state() const { return state_; }
    // Takes a state (its points placed on the Input, its settings of the catalogue's classes now); a preview
    // of it is for the caller to ask.
    void setState(State state);
    // Makes the settings of the named filter, wherever they are, settings of the catalogue's class of that
    // name now (its file was saved), keeping the values of the parameters it still has; the renderer makes
    // its filter objects anew. False, with nothing changed, when no settings are of that filter.
    bool renewClass(const QString& name);

    // The settings of the filter chosen on top of the stack; null before one is chosen.
    const prismatica::Settings* settings() const { return state_.chosen ? &*state_.chosen : nullptr; }
    // Whether there is a filter to render: a layer that renders, or a chosen filter.
    bool hasFilters() const { return !state_.chain().isEmpty(); }
    // The settings the editors edit: the chosen filter's, or a layer's.
    const prismatica::Settings* edited() const { return state_.editedSettings(); }
    // Drops the chosen filter and chooses the named one at its defaults, for the editors to edit; false (and
    // none chosen) when there is no such class or no GPU to render it.
    bool choose(const QString& name);
    // Writes a value of the edited settings (see Settings::set); UnknownName with none.
    prismatica::ValueWrite setValue(qsizetype index, const QVariant& value);
    // Drops the chosen filter; the layers stay.
    void release();

    // The view's pixels per Input pixel (its fitted scale times the device pixel ratio); previews render on
    // copies of the pictures shrunk by it. 1 (or more) renders them at full resolution.
    void setViewScale(double scale);
    double viewScale() const { return viewScale_; }
    // The part of the picture the view shows, in pixels of the Input (and of a result of another size, drawn
    // from the same corner); a preview renders that part alone, at the view's scale. An empty rectangle, or
    // one that holds the whole result, renders all of it.
    void setViewRegion(const QRect& region);
    const QRect& viewRegion() const { return viewRegion_; }
    // Asks for a preview of the current values (or of the bare Input when no filter is chosen); the newest
    // request wins over those not yet rendered.
    void requestPreview();
    // Whether a preview asked for has not arrived yet.
    bool previewPending() const { return previewAsked_ != previewShown_; }

    // Asks for the result of the stack and the chosen filter at full resolution; fullRendered answers with
    // the returned serial. 0, and no answer, when there is no filter to render.
    quint64 renderFull();
    // Asks for one timed run of the top filter on the full Input, the layers below it rendered first; timed
    // answers. 0 with no filter.
    quint64 timeRun();
    // Has the renderer run the named filter once on a small copy of the Input, so that its shaders are
    // compiled before it is chosen; previews go first.
    void warmUp(const QString& filterName);
    bool warmingUp() const { return warmUpsRunning_ > 0; }
    // Why the current filter's last preview failed, in one line for the user, when the renderer could tell
    // (it stopped a render that ran too long or crashed); empty once a preview succeeds or another filter is
    // chosen.
    const QString& renderProblem() const { return renderProblem_; }

signals:
    // The picture is the result at `scale` of the full size, or the part of it whose top-left stands at
    // `origin` (in pixels of the result at that scale).
    void previewReady(const QImage& picture, double scale, QPoint origin);
    // A preview could not be rendered: the last good one stays.
    void previewFailed();
    void fullRendered(quint64 serial, const QImage& picture, bool ok, const QString& problem);
    void timed(quint64 serial, double milliseconds, bool ok);
    // A preview is taking long enough to say so (or has ended).
    void busyChanged(bool busy);
    // The renderer gave up on a job of the named filter, whatever the job was (a warm-up too).
    void filterStopped(const QString& name);

private:
    RenderJob job(RenderJob::Kind kind);
    void placeOnInput();
    void renewAllClasses();
    void take(const RenderOutcome& outcome);

    std::unique_ptr<Renderer> renderer_;
    QImage input_;
    QImage deepInput_;
    QImage target_;
    QColorSpace pictureSpace_;
    QColorSpace screenSpace_;
    State state_;
    quint64 generation_ = 0;
    double viewScale_ = 1;
    QRect viewRegion_;
    quint64 nextSerial_ = 1;
    quint64 previewAsked_ = 0;
    quint64 previewShown_ = 0;
    int warmUpsRunning_ = 0;
    QTimer busyDelay_; // a preview longer than this says the window is busy
    bool busy_ = false;
    QString renderProblem_;
};
