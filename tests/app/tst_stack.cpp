// The stack of filters: the renderer keeps each layer's result and renders an edit from the layer edited up;
// the window adds, removes, reorders and switches layers, undoes and redoes every change, and writes and
// reads presets, which prismatica-apply renders as the window does.
#include "WindowDriver.h"

#include "FloatTrackBar.h"
#include "GpuContext.h"
#include "PreviewActions.h"
#include "Stack.h"
#include "StackActions.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>

using namespace prismatica;
using namespace WindowDriver;

namespace {

// Starts from the filter class as FindFilterClass returns it and overwrites just the values named.
// The result is dereferenced unchecked, so the name must be one that is found.
Settings settingsOf(const QString& name, const QVariantHash& values = {}) {
    Settings settings(*FindFilterClass(name));
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        settings.set(value.key(), value.value());
    return settings;
}

// The five layers the issue's targets name, each away from its defaults.
QList<Settings> fiveLayers() {
    // The order counts: the rows of anEditRendersAsTheWholeChainFromTheInput address these layers
    // by index, 0 to 4, swap 1 with 3 (Vignette and Swirl) and leave out 2 (Gaussian Blur).
    return {settingsOf("Brightness Contrast", {{"Brightness", 0.2}}),
            settingsOf("Vignette", {{"Radius", 200.0}}), settingsOf("Gaussian Blur", {{"Radius", 6.0}}),
            settingsOf("Swirl", {{"Angle", 120.0}}), settingsOf("Sepia", {{"Amount", 0.7}})};
}

// Halves the first number of the settings, as a slider moved would.
void editFirstNumber(Settings& settings) {
    const QList<ParameterDeclaration>& params = settings.filterClass().Params;
    // Parameters of other types are passed over, and the settings stay untouched if none is a
    // vtFloat. Halving turns 200 into 100 but leaves 0 at 0, so a layer edited this way needs a
    // first number other than zero for the edit to show.
    for (qsizetype i = 0; i < params.size(); ++i)
        if (params[i].ValueType == vtFloat) {
            settings.set(i, settings.values()[i].toDouble() / 2);
            return;
        }
}

RenderJob previewOf(const QList<Settings>& chain, const QImage& input, double scale, QRect region = {}) {
    static quint64 serial = 0;
    RenderJob job;
    // The counter is shared by all calls, so two jobs never carry the same serial, even when their
    // chains are equal.
    job.serial = ++serial;
    job.chain = chain;
    job.input = input;
    job.scale = scale;
    job.region = region;
    for (Settings& settings : job.chain)
        settings.placeOn(input.size());
    return job;
}

QImage pebbles() {
    return QImage(":/pictures/pebbles.png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The session's state as a preset holds it, for comparing states through their text.
QString describe(const FilterSession::State& state) {
    // Gives, for example, "off Brightness Contrast | chosen Swirl (editing -1)". A missing layer
    // is described by its name alone. With no layers and no filter chosen the text is " (editing
    // -1)", leading space included, which aPresetOpensAsItWasSaved relies on.
    QStringList layers;
    for (const Layer& layer : state.stack)
        layers << (layer.on ? "" : "off ") +
                      (layer.isMissing() ? layer.filterName() : settingsText(layer.settings));
    if (state.chosen)
        layers << "chosen " + settingsText(*state.chosen);
    return layers.join(" | ") + QStringLiteral(" (editing %1)").arg(state.edited);
}

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around each test and each row of its data,
// so no test sees the layers or undo steps of another. A slot ending in _data supplies the rows
// for the test of the same name.
class StackTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void anEditRendersAsTheWholeChainFromTheInput_data();
    void anEditRendersAsTheWholeChainFromTheInput();
    void undoAndRedoTakeEveryChangeOfTheStack();
    void oneDragOfASliderIsOneStep_data();
    void oneDragOfASliderIsOneStep();
    void theNextFilterGoesOnTopOfTheStack();
    void aPresetOpensAsItWasSaved();
    void theCopiedCommandRendersTheSave();
    void badPresetsChangeNothing_data();
    void badPresetsChangeNothing();
    void aLayerWhoseFilterIsGoneIsKeptAndSkipped();

private:
    // Valid only between init and cleanup. A reference taken from it dangles once cleanup has run,
    // even if init then makes another window.
    TfrmMain& window() { return *window_; }
    // Chooses the filters one after another, each added to the stack.
    bool stack(const QList<QPair<QString, QString>>& filters);

    // Lives as long as the test object, so presets saved in one window are still there for the
    // next; the folder is removed with it.
    QTemporaryDir data_;
    std::unique_ptr<TfrmMain> window_;
};

void StackTest::initTestCase() {
    // The presets folder, and the user's filter folder, in a folder of the test's own.
    QVERIFY(data_.isValid());
    // Set before init makes the first window, so that each window of the test sees this folder and
    // not the user's own.
    qputenv("XDG_DATA_HOME", data_.path().toLocal8Bit());
    // A failure here makes Qt Test skip the tests, instead of letting each one fail in its own
    // way.
    QVERIFY(GpuContext::instance());
}

void StackTest::init() {
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void StackTest::cleanup() {
    // Also called in the middle of aPresetOpensAsItWasSaved, which must call init again before it
    // uses window().
    window_.reset();
}

// Stops at the first filter that can't be chosen, leaving the layers added before it. On success
// nothing is left chosen on top, and the wait for the preview lets callers compare pictures
// straight away.
bool StackTest::stack(const QList<QPair<QString, QString>>& filters) {
    for (const auto& [category, filter] : filters) {
        if (!choose(window(), category, filter))
            return false;
        window().AddToStack();
    }
    return waitForPreview(window());
}

void StackTest::anEditRendersAsTheWholeChainFromTheInput_data() {
    QTest::addColumn<int>("layer"); // the layer edited; -1: the chain is reordered, -2: a layer is left out
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRect>("region");

    // Editing layer 0 changes the input of everything above it, while editing layer 4 leaves four
    // results below that still hold; the rows between cover each other starting point.
    for (int layer = 0; layer < 5; ++layer)
        QTest::addRow("an edit of layer %d", layer) << layer << 0.5 << QRect();
    // The rows with a region check that results kept for a part of the picture are reused
    // correctly for that same part.
    QTest::newRow("the top layer, at actual size, in part") << 4 << 1.0 << QRect(100, 80, 200, 150);
    QTest::newRow("the layer below the top, in part") << 3 << 1.0 << QRect(100, 80, 200, 150);
    QTest::newRow("two layers swapped") << -1 << 0.5 << QRect();
    QTest::newRow("a layer switched off") << -2 << 0.5 << QRect();
}

// The renderer keeps the result of each layer between previews; whatever changed, the preview is what a
// renderer that kept nothing makes of the whole chain.
void StackTest::anEditRendersAsTheWholeChainFromTheInput() {
    QFETCH(int, layer);
    QFETCH(double, scale);
    QFETCH(QRect, region);

    const QImage input = pebbles();
    // One runner renders both jobs, so the second can draw on what the first left behind. A new
    // runner for the second job would have nothing kept, and the comparison would prove nothing.
    JobRunner kept;
    QList<Settings> chain = fiveLayers();
    RenderJob first = previewOf(chain, input, scale, region);
    QVERIFY(kept.render(first).ok);
    // Gives Brightness Contrast, Swirl, Gaussian Blur, Vignette, Sepia: the settings are all the
    // same, only their places differ, so a kept result must not be matched by its settings alone.
    if (layer == -1)
        chain.swapItemsAt(1, 3);
    else if (layer == -2)
        chain.removeAt(2);
    else
        editFirstNumber(chain[layer]);
    RenderJob edited = previewOf(chain, input, scale, region);
    const RenderOutcome outcome = kept.render(edited);
    QVERIFY(outcome.ok);
    const QImage expected = renderedAfresh(edited);
    QVERIFY(!expected.isNull());
    QCOMPARE(outcome.picture, expected);
    // Without this check an edit with no visible effect would let a stale kept picture pass the
    // comparison above.
    QVERIFY(outcome.picture != renderedAfresh(first)); // and the edit shows
    kept.releaseFilters();
}

void StackTest::undoAndRedoTakeEveryChangeOfTheStack() {
    TfrmMain& w = window();
    QVERIFY(stack({{"Color Adjust", "Brightness Contrast"}, {"Composite", "Vignette"}}));
    QVERIFY(choose(w, "Distortion", "Swirl"));
    QCOMPARE(describe(w.session().state()),
             QString("Brightness Contrast | Vignette | chosen Swirl (editing -1)"));
    QCOMPARE(w.panelStack->list()->count(), 2);

    QList<FilterSession::State> states{w.session().state()};
    // Brightness Contrast moves above Vignette, so it is layer 1 when switched off below;
    // RemoveLayer(0) then takes Vignette away. Each index refers to the stack as the call before
    // left it.
    w.MoveLayer(0, 1);
    states << w.session().state();
    w.SwitchLayer(1, false);
    states << w.session().state();
    w.RemoveLayer(0);
    states << w.session().state();
    QCOMPARE(describe(states.last()), QString("off Brightness Contrast | chosen Swirl (editing -1)"));
    // Nothing to change is no step.
    w.MoveLayer(0, 5);
    // One layer is left, already off, so this changes nothing, and the moves and removals around
    // it name positions that don't exist.
    w.SwitchLayer(0, false);
    w.RemoveLayer(3);
    QCOMPARE(w.session().state(), states.last());

    QUndoStack& steps = w.UndoSteps();
    const int before = steps.index();
    // There are four states, so i runs 2, 1, 0. The first undo must reach states[2]; had one of
    // the calls without effect pushed a step, it would give states[3] again and fail here.
    for (int i = states.size() - 2; i >= 0; --i) {
        steps.undo();
        QCOMPARE(describe(w.session().state()), describe(states[i]));
    }
    QCOMPARE(w.panelStack->list()->item(0)->text(), QString("Brightness Contrast"));
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), chainOutput(w));
    for (int i = 1; i < states.size(); ++i) {
        steps.redo();
        QCOMPARE(describe(w.session().state()), describe(states[i]));
    }
    // Redoing the three changes ends at the index noted before the undos, so the undos and redos
    // added or dropped no step.
    QCOMPARE(steps.index(), before);
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), chainOutput(w));
    // Back over the three changes, the choice of Swirl and the adding of Vignette.
    steps.setIndex(before - 5);
    // Undoing the adding of a layer turns it back into the filter chosen, with the layers below it
    // kept.
    QCOMPARE(describe(w.session().state()), QString("Brightness Contrast | chosen Vignette (editing -1)"));
    QCOMPARE(w.listFX->itemIndex(), -1); // Vignette is not in the category shown, Distortion
}

void StackTest::oneDragOfASliderIsOneStep_data() {
    QTest::addColumn<bool>("aLayer");
    QTest::newRow("the filter chosen") << false;
    QTest::newRow("a layer below another filter") << true;
}

// The edits of one drag, however many, are one step; the next drag is another.
void StackTest::oneDragOfASliderIsOneStep() {
    QFETCH(bool, aLayer);
    TfrmMain& w = window();
    QVERIFY(choose(w, "Blur", "Gaussian Blur"));
    // Gaussian Blur becomes layer 0 with Sepia chosen above it. EditLayer(0) brings its editors
    // back, so the first row of the panel holds the Radius slider in both cases.
    if (aLayer) {
        w.AddToStack();
        QVERIFY(choose(w, "Color", "Sepia"));
        w.EditLayer(0);
    }
    auto* slider = FindBinding<TrackBar>(w.panelSettings->row(0), "track");
    QVERIFY(slider);
    // Copied as a value, since the drags change the settings behind the pointer.
    const QVariant start = *w.editedSettings()->value("Radius");
    QUndoStack& steps = w.UndoSteps();
    const int before = steps.count();
    const QPoint from = slider->rect().center();
    // The first drag goes 40 pixels to the right of the centre, the second 40 to the left, in five
    // moves each. If every move were a step, the count would grow by five or more per drag instead
    // of one.
    for (int drag = 0; drag < 2; ++drag) {
        QTest::mousePress(slider, Qt::LeftButton, {}, from);
        for (int x = 1; x <= 5; ++x)
            QTest::mouseMove(slider, from + QPoint((drag ? -8 : 8) * x, 0));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, from + QPoint((drag ? -8 : 8) * 5, 0));
        QCOMPARE(steps.count(), before + drag + 1);
    }
    const QVariant end = *w.editedSettings()->value("Radius");
    QVERIFY(end != start);
    steps.undo();
    // One undo takes back the second drag alone; the next must land exactly on the value before
    // the first.
    QVERIFY(*w.editedSettings()->value("Radius") != end);
    steps.undo();
    QCOMPARE(*w.editedSettings()->value("Radius"), start);
}

void StackTest::theNextFilterGoesOnTopOfTheStack() {
    TfrmMain& w = window();
    QVERIFY(choose(w, "Color", "Sepia"));
    const QImage sepia = w.Dest->bitmap();
    w.AddToStack();
    QCOMPARE(w.listFX->itemIndex(), -1);
    // Compares addresses, not values: the editors must work on the layer's own settings, or later
    // edits would miss the stack.
    QCOMPARE(w.editedSettings(), &w.session().state().stack[0].settings); // the layer's editors stay
    QVERIFY(waitForPreview(w));
    // Adding turns the chosen filter into a layer but leaves the chain at one Sepia, so the
    // picture must not change.
    QCOMPARE(w.Dest->bitmap(), sepia);
    QVERIFY(choose(w, "Color", "Sepia")); // the same filter again, on top of the first
    // The chain counts the layer and the filter chosen on top of it, 1 + 1.
    QCOMPARE(w.session().state().chain().size(), 2);
    QVERIFY(w.Dest->bitmap() != sepia);
    // With the lower Sepia off only the chosen one renders, which gives the picture of a single
    // Sepia again.
    w.SwitchLayer(0, false);
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), sepia);
}

void StackTest::aPresetOpensAsItWasSaved() {
    QVERIFY(stack({{"Color Adjust", "Brightness Contrast"}, {"Composite", "Vignette"}}));
    QVERIFY(choose(window(), "Distortion", "Swirl"));
    window().SwitchLayer(0, false);
    const FilterSession::State saved = window().session().state();
    QString problem;
    const QString path = presetFolder() + "/warm.prismatica";
    // The data folder is new and empty, so the presets folder may not exist yet.
    QVERIFY(QDir().mkpath(presetFolder()));
    QVERIFY2(window().SavePreset(path, problem), qPrintable(problem));
    QVERIFY(rows(window().listCat).contains("Presets"));

    // Another window, as after a restart; the preset is listed, and choosing it applies it.
    cleanup();
    init();
    // Taken only now, because the window used above was destroyed by cleanup.
    TfrmMain& w = window();
    QVERIFY(clickRow(w.listCat, "Presets"));
    QCOMPARE(rows(w.listFX), QStringList{"warm"});
    QVERIFY(clickRow(w.listFX, "warm"));
    QVERIFY(visibleMessages(w).isEmpty());
    FilterSession::State expected = saved;
    // A preset holds layers only, so the Swirl that was chosen when saving comes back as the top
    // layer.
    expected.addChosen();
    QCOMPARE(describe(w.session().state()), describe(expected));
    QVERIFY(waitForPreview(w));
    // Opening a preset is one step, however many layers it brings: a single undo returns to the
    // empty stack.
    w.UndoSteps().undo();
    QCOMPARE(describe(w.session().state()), QString(" (editing -1)"));
}

// What Copy as Command puts on the clipboard, run, writes what Save writes, pixel for pixel; so does
// prismatica-apply with the stack saved as a preset.
void StackTest::theCopiedCommandRendersTheSave() {
    QTemporaryDir dir;
    // The space in the name forces the copied command to quote both paths.
    const QString input = dir.filePath("in put.png");
    QVERIFY(QImage(":/pictures/petals.png").save(input));
    window().Actions().openFiles({input});
    // Waits for the picture to arrive before the stack is built on it.
    QTRY_COMPARE(window().Source->bitmap().size(), QSize(260, 193));
    QVERIFY(stack({{"Color Adjust", "Brightness Contrast"}, {"Composite", "Vignette"}}));
    QVERIFY(choose(window(), "Distortion", "Swirl"));
    const Settings& swirl = *window().editedSettings();
    // A fraction in the point and a number with no exact decimal form check that the command loses
    // no precision: 1.0 / 3 must be written with enough digits to read back as the same double.
    window().session().setValue(swirl.indexOf("Center"), QPointF(50.5, 60));
    window().session().setValue(swirl.indexOf("Angle"), 1.0 / 3);
    window().StackCommands().copyCommand()->trigger();
    const QString command = QGuiApplication::clipboard()->text();
    QCOMPARE(command,
             "prismatica-apply '" + input + "' '" + dir.filePath("in put-result.png") +
                 "' 'Brightness Contrast' Vignette 'Swirl:Center=(50.5,60),Angle=0.3333333333333333'");
    QProcess shell;
    // Cutting off the program's name leaves the space after it, so the path of the built program
    // can be put in front. Running through sh tests the quoting as a user's terminal would.
    shell.start("sh", {"-c", command.mid(QString("prismatica-apply").size()).prepend(PRISMATICA_APPLY)});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.exitCode(), 0);
    const QImage saved = fullResult(window());
    // QImage equality also compares formats, so the file read back is converted first.
    QCOMPARE(QImage(dir.filePath("in put-result.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied),
             saved);
    // And so does the stack saved as a preset.
    QString problem;
    QVERIFY2(window().SavePreset(dir.filePath("stack.prismatica"), problem), qPrintable(problem));
    QProcess apply;
    // Started without a shell, so the arguments arrive as listed and need no quoting.
    apply.start(PRISMATICA_APPLY,
                {input, dir.filePath("preset.png"), "--preset", dir.filePath("stack.prismatica")});
    QVERIFY(apply.waitForFinished(60000));
    QCOMPARE(apply.exitCode(), 0);
    QCOMPARE(QImage(dir.filePath("preset.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied), saved);
}

void StackTest::badPresetsChangeNothing_data() {
    QTest::addColumn<QByteArray>("json"); // none: no file
    QTest::addColumn<QString>("message");

    // Wraps the layers in a valid header, so that a row fails for its layers and nothing else.
    const auto preset = [](const char* layers) {
        return R"({"format": "prismatica-preset", "version": 1, "layers": )" + QByteArray(layers) + "}";
    };
    QTest::newRow("missing") << QByteArray() << "bad.prismatica: No such file or directory";
    QTest::newRow("not JSON") << QByteArray("{")
                              << "bad.prismatica: not JSON (unterminated object at byte 1)";
    QTest::newRow("an unknown version")
        << QByteArray(R"({"format": "prismatica-preset", "version": 7, "layers": []})")
        << "bad.prismatica: a preset of version 7, which this Prismatica does not read (it reads version 1)";
    QTest::newRow("an unknown filter")
        << preset(R"([{"filter": "Vignete"}])")
        << "bad.prismatica: unknown filter \"Vignete\"; did you mean Vignette?";
    QTest::newRow("an unknown parameter")
        << preset(R"([{"filter": "Invert", "values": {"Amount": 1}}])")
        << "bad.prismatica: Invert: no parameter \"Amount\"; Invert has no parameters";
}

// One message naming the file; the stack, the filter chosen, the preview and the steps stay as they were.
void StackTest::badPresetsChangeNothing() {
    QFETCH(QByteArray, json);
    QFETCH(QString, message);

    TfrmMain& w = window();
    QVERIFY(stack({{"Color", "Sepia"}}));
    QVERIFY(choose(w, "Distortion", "Swirl"));
    const FilterSession::State before = w.session().state();
    const QImage shown = w.Dest->bitmap();
    const int steps = w.UndoSteps().count();
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.prismatica");
    // A null array means that no file is written; an empty but non-null one would still create a
    // file.
    if (!json.isNull())
        QVERIFY(writeFile(path, json));
    QVERIFY(!w.StackCommands().open(path));
    QTRY_COMPARE(visibleMessages(w).size(), 1);
    QCOMPARE(visibleMessages(w).first()->text(), message);
    QCOMPARE(w.session().state(), before);
    QCOMPARE(w.UndoSteps().count(), steps);
    // Checked before the picture, since a pending preview could still replace what is shown after
    // the comparison.
    QVERIFY(!w.PreviewPending());
    QCOMPARE(w.Dest->bitmap(), shown);
}

void StackTest::aLayerWhoseFilterIsGoneIsKeptAndSkipped() {
    TfrmMain& w = window();
    QTemporaryDir dir;
    const QString path = dir.filePath("gone.prismatica");
    QVERIFY(writeFile(path, R"({"format": "prismatica-preset", "version": 1, "layers": [
        {"filter": "Sepia"}, {"filter": "Mine", "file": "/gone/mine.frag", "values": {"Level": 2}}]})"));
    // Opens successfully, unlike the unknown filter in badPresetsChangeNothing_data: this layer
    // names a file, so it can be kept as missing instead of failing the whole preset.
    QVERIFY(w.StackCommands().open(path));
    QTRY_COMPARE(visibleMessages(w).size(), 1);
    QCOMPARE(
        visibleMessages(w).first()->text(),
        QString("gone.prismatica: Mine is missing: /gone/mine.frag is gone; its layer is kept, and skipped"));
    QCOMPARE(w.panelStack->list()->item(1)->text(), QString("Mine (missing)"));
    QVERIFY(waitForPreview(w));
    // The stack has two layers but the chain leaves out the missing one, so only Sepia renders.
    QCOMPARE(w.session().state().chain().size(), 1);
    QCOMPARE(w.Dest->bitmap(), chainOutput(w));
    QVERIFY(w.Dest->bitmap() != w.Source->bitmap());
    // Saved again, the missing layer is written as it was read.
    QString problem;
    QVERIFY(w.SavePreset(dir.filePath("again.prismatica"), problem));
    QFile again(dir.filePath("again.prismatica"));
    QVERIFY(again.open(QIODevice::ReadOnly));
    // Searches the raw text, so it also depends on how the writer spaces a key and its value.
    QVERIFY(again.readAll().contains(R"("file": "/gone/mine.frag")"));
}

QTEST_MAIN(StackTest)
#include "tst_stack.moc"
