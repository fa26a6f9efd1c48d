// "Export Animation..." from the preview's context menu, driven through its dialog as a user drives it: the
// files it writes, read back with ffprobe (Debian's ffmpeg), and the ones it must not leave behind.
#include "WindowDriver.h"

#include "AnimationExport.h"
#include "AnimationExportDialog.h"
#include "FloatTrackBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

using namespace prismatica;

using namespace WindowDriver;

namespace {

// Ends in the single ellipsis character, not three dots. The lookups below compare the whole text,
// so a different spelling finds nothing.
const QString exportText = QString("Export Animation\u2026");

// Searches the actions attached to the preview itself, so the entry is found while the menu is
// closed and also while it is disabled. Null when there is none.
QAction* ExportAction(const TfrmMain& w) {
    for (QAction* action : w.Dest->actions())
        if (action->text() == exportText)
            return action;
    return nullptr;
}

// Null when the window has no such descendant. WaitForExportToEnd and the tests use the result
// unchecked.
AnimationExporter* Exporter(const TfrmMain& w) {
    return w.findChild<AnimationExporter*>();
}

// Whether the context menu, opened on the preview, offers the export.
bool MenuOffersExport(TfrmMain& w) {
    bool enabled = false;
    // Queued before the event is sent, because the answer is read as soon as sendEvent returns:
    // the check has to run inside the menu's own event loop, while sendEvent is still waiting.
    // Closing the popup ends that loop. If no menu opens, the answer stays false.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                if (action->text() == exportText)
                    enabled = action->isEnabled();
            menu->close();
        }
    });
    QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(50, 50), w.Dest->mapToGlobal(QPoint(50, 50)));
    QApplication::sendEvent(w.Dest, &open);
    return enabled;
}

// Looks for the dialog straight after the trigger, with no waiting, so it relies on the window
// opening it without blocking. Null means either that the action is missing or that it opened
// nothing.
AnimationExportDialog* OpenDialog(TfrmMain& w) {
    QAction* action = ExportAction(w);
    if (!action)
        return nullptr;
    action->trigger();
    return w.findChild<AnimationExportDialog*>();
}

// Finds a control by its object name and type. A renamed control, or one of another class, gives
// null, which the callers dereference without a check.
template <class Control> Control* Field(const AnimationExportDialog* dialog, const char* name) {
    return dialog->findChild<Control*>(name);
}

QPushButton* ExportButton(const AnimationExportDialog* dialog) {
    for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
        if (button->text() == "Export")
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

// The tests fill this by position, as in {"Angle", 0.5, 10, 0, false, path}, so the order of the
// fields matters to them. The ends of the sweep and the easing are not part of it and stay as the
// dialog set them.
struct ExportForm {
    QString parameter; // empty: as the dialog starts
    double duration = 2;
    double fps = 30;
    int sizeIndex = 0; // 0 is the picture's size
    bool pingPong = false;
    QString path;
};

// Fills the dialog in and presses Export; false when the dialog would not export.
bool ExportThrough(AnimationExportDialog* dialog, const ExportForm& form) {
    if (!form.parameter.isEmpty())
        Field<QComboBox>(dialog, "parameter")->setCurrentText(form.parameter);
    Field<QDoubleSpinBox>(dialog, "duration")->setValue(form.duration);
    Field<QDoubleSpinBox>(dialog, "fps")->setValue(form.fps);
    Field<QComboBox>(dialog, "size")->setCurrentIndex(form.sizeIndex);
    Field<QCheckBox>(dialog, "pingPong")->setChecked(form.pingPong);
    Field<QLineEdit>(dialog, "path")->setText(form.path);
    QPushButton* button = ExportButton(dialog);
    // A disabled button is how the dialog refuses a form. True therefore means only that Export
    // was pressed; whether an export began is for the caller to check through the exporter.
    if (!button || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Returns true at once when nothing is being exported, so it can also follow a click that was
// refused. A running export has three minutes to end before this gives up with false.
bool WaitForExportToEnd(const TfrmMain& w) {
    return QTest::qWaitFor([&] { return !Exporter(w)->exporting(); }, 180000);
}

// Counts only a dialog that is on screen: a hidden one that still exists is the same as none,
// which lets the tests check that progress has gone away.
QProgressDialog* Progress(const TfrmMain& w) {
    for (QProgressDialog* dialog : w.findChildren<QProgressDialog*>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

// What ffprobe finds in a video or GIF: its frames counted by decoding, its size and its frame rate.
struct Probed {
    // Stays -1 when ffprobe could not be run or failed, which no expected frame count equals.
    int frames = -1;
    QSize size;
    double fps = 0;
};

Probed Probe(const QString& path) {
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                              "stream=nb_read_frames,width,height,r_frame_rate", "-of", "json", path});
    // A program that cannot be started, one still running after a minute and one that exits with
    // an error all end here, with the default values.
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return {};
    const QJsonObject stream =
        QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object()["streams"][0].toObject();
    // The rate comes as a fraction in text: "25/1" splits into 25 and 1 and gives 25. A zero
    // denominator or a missing part gives 0 instead of a division. The frame count is text as
    // well, while the width and height are JSON numbers.
    const QStringList rate = stream["r_frame_rate"].toString().split('/');
    return {stream["nb_read_frames"].toString().toInt(),
            QSize(stream["width"].toInt(), stream["height"].toInt()),
            rate.size() == 2 && rate[1].toDouble() > 0 ? rate[0].toDouble() / rate[1].toDouble() : 0};
}

// Lists hidden and system entries too, so that a temporary file left under a dotted name is
// noticed. QDir sorts by name unless told otherwise, so the result can be compared with an ordered
// list.
QStringList Entries(const QTemporaryDir& folder) {
    return QDir(folder.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The filter rendered at full resolution on the window's pictures with one value changed, as a still.
QImage StillWith(TfrmMain& w, const QString& filter, const QString& name, double value) {
    auto still = CreateFilter(filter);
    // The window's settings go in first and the one changed value after them, so that the change
    // is what stands. The picture is converted at the end because the comparison needs both sides
    // in one format.
    still->setSettings(*w.session().settings());
    still->setValue(name, value);
    still->setInput(w.session().input());
    still->setTarget(w.session().target());
    return still->render().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// Each test runs between init() and cleanup(), with its own window and folder. A slot ending in
// _data supplies the rows for the slot of the same name, which runs once per row and fetches the
// columns by name; a column's type must match in both places.
class AnimationExportTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theMenuOffersItOnlyWithAFilter();
    void theDialogStartsFromTheFilterShown_data();
    void theDialogStartsFromTheFilterShown();
    void theFormSaysWhatStandsInTheWay_data();
    void theFormSaysWhatStandsInTheWay();
    void anExportWritesEveryFrame_data();
    void anExportWritesEveryFrame();
    void pngFramesEndAtTheStills();
    void cancelLeavesNoFile_data();
    void cancelLeavesNoFile();
    void aFailedExportSaysWhyAndLeavesNothing();
    void closingTheWindowDuringAnExportLeavesNoFile();

private:
    std::unique_ptr<TfrmMain> window_;
    std::unique_ptr<QTemporaryDir> folder_; // a fresh one for every test
};

void AnimationExportTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    // The tests click on list rows and buttons at their places on screen, so the window has to be
    // shown before they begin.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void AnimationExportTest::cleanup() {
    // The window goes before its folder, so that an export still running ends while the folder
    // exists. With the window gone no filter object may be left; a count above 0 means that
    // something still holds one.
    window_.reset();
    QCOMPARE(Filter::liveCount(), 0);
    folder_.reset();
}

void AnimationExportTest::theMenuOffersItOnlyWithAFilter() {
    TfrmMain& w = *window_;
    QVERIFY(ExportAction(w));
    QVERIFY(!MenuOffersExport(w));
    // This has to come before a filter is chosen, since it checks that the action does nothing
    // when triggered directly, without the menu.
    ExportAction(w)->trigger(); // as a shortcut would: nothing to export, no dialog
    QVERIFY(!w.findChild<AnimationExportDialog*>());
    QVERIFY(choose(w, "Distortion", "Swirl"));
    QVERIFY(MenuOffersExport(w));
}

void AnimationExportTest::theDialogStartsFromTheFilterShown_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("parameter"); // chosen in the dialog; empty: the one it starts with
    QTest::addColumn<double>("sliderAt");   // the parameter's slider before the dialog opens; -1: as it is
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");

    // The slider is put at 30 to show that it has no influence here: the sweep is still 0 to 100,
    // whereas the Gaussian Blur row below starts from its slider.
    QTest::newRow("a transition's Progress runs its whole range, wherever the slider stands")
        << "Transition"
        << "Fade"
        << "" << 30.0 << QStringList{"Progress"} << 0.0 << 100.0;
    QTest::newRow("a filter's first number, from its value to the farther end")
        << "Distortion"
        << "Swirl"
        << "" << -1.0 << QStringList{"Radius", "Angle"} << 200.0 << 600.0;
    // The sweep may run downwards. From 180 the end at -720 is 900 away, and the dialog prefers it
    // to the nearer limit on the other side.
    QTest::newRow("another number chosen, its farther end below")
        << "Distortion"
        << "Swirl"
        << "Angle" << -1.0 << QStringList{"Radius", "Angle"} << 180.0 << -720.0;
    // With the slider at 40 the sweep starts there and runs to 0, a distance of 40, because the
    // upper limit is no farther away.
    QTest::newRow("the value the slider was moved to") << "Blur"
                                                       << "Gaussian Blur"
                                                       << "" << 40.0 << QStringList{"Radius"} << 40.0 << 0.0;
}

void AnimationExportTest::theDialogStartsFromTheFilterShown() {
    QFETCH(QString, category);
    QFETCH(QString, filter);
    QFETCH(QString, parameter);
    QFETCH(double, sliderAt);
    QFETCH(QStringList, choices);
    TfrmMain& w = *window_;
    QVERIFY(choose(w, category, filter));
    // Row 0 holds the first parameter, so sliderAt applies to that one whatever the parameter
    // column says. The slider moves before the dialog opens, because the dialog is expected to
    // start from the value it finds then.
    if (sliderAt >= 0)
        FindBinding<TrackBar>(w.panelSettings->row(0), "track")->setValue(sliderAt);

    AnimationExportDialog* dialog = OpenDialog(w);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(ExportButton(dialog)->isDefault()); // Enter exports
    auto* parameters = Field<QComboBox>(dialog, "parameter");
    QStringList listed;
    for (int i = 0; i < parameters->count(); ++i)
        listed << parameters->itemText(i);
    // Compares the whole list in order, so an extra, missing or reordered parameter fails.
    QCOMPARE(listed, choices);
    if (!parameter.isEmpty())
        parameters->setCurrentText(parameter);
    QTEST(Field<QDoubleSpinBox>(dialog, "from")->value(), "from");
    QTEST(Field<QDoubleSpinBox>(dialog, "to")->value(), "to");
    QVERIFY(dialog->problem().isEmpty());
    // The fields show the sweep and settings() hands it on to the export; both are compared with
    // the same columns, so that the two cannot drift apart.
    QTEST(dialog->settings().animation.sweep.from, "from");
    QTEST(dialog->settings().animation.sweep.to, "to");
    QCOMPARE(dialog->settings().animation.frames, 60); // 2 s at 30 frames a second
    QCOMPARE(dialog->settings().animation.size, w.session().input().size());
    // Every smaller size keeps the picture's shape, to the rounding of a side.
    auto* sizes = Field<QComboBox>(dialog, "size");
    QVERIFY(sizes->count() > 2);
    // Starts at 1 because entry 0 is the picture's own size, which is not smaller than itself.
    for (int i = 1; i < sizes->count(); ++i) {
        const QSize size = sizes->itemData(i).toSize();
        const QSize picture = w.session().input().size();
        QVERIFY(size.width() < picture.width());
        // Allows one pixel for rounding: 600 x 447 at a width of 300 gives a height of 223.5, so
        // 223 and 224 both pass.
        QVERIFY(std::abs(size.height() - double(size.width()) * picture.height() / picture.width()) <= 1);
    }
    dialog->reject();
}

void AnimationExportTest::theFormSaysWhatStandsInTheWay_data() {
    QTest::addColumn<QString>("path"); // a file name in the test's folder
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("fps");
    QTest::addColumn<double>("to");
    QTest::addColumn<QString>("easing");
    QTest::addColumn<QString>("says"); // in the summary under the form
    QTest::addColumn<bool>("exports");
    QTest::addColumn<QString>("format"); // what the format list shows then

    // The text under "says" need only occur somewhere in the summary. Here 2 s at 30 frames a
    // second make the 60 frames.
    QTest::newRow("all well") << "fade.mp4" << 2.0 << 30.0 << 100.0 << "ease-in-out"
                              << "Writes 60 frames of 600 \u00d7 447 (2 s)" << true << "MP4 video (H.264)";
    QTest::newRow("the name's ending picks the format")
        << "fade.webm" << 1.0 << 25.0 << 100.0 << "linear"
        << "Writes 25 frames" << true << "WebM video (VP9, keeps transparency)";
    QTest::newRow("a cubic-bezier of one's own")
        << "fade.gif" << 1.0 << 10.0 << 100.0 << "cubic-bezier(0.1, 0.7, 1.0, 0.1)"
        << "Writes 10 frames" << true << "GIF";
    QTest::newRow("an easing that is none")
        << "fade.gif" << 1.0 << 10.0 << 100.0 << "bouncy"
        << "That easing will not do: unknown easing \"bouncy\"" << false << "GIF";
    QTest::newRow("a curve going back in time")
        << "fade.gif" << 1.0 << 10.0 << 100.0 << "cubic-bezier(1.5, 0, 1, 1)"
        << "x1" << false << "GIF";
    // A tenth of a second at 1 frame a second is a tenth of a frame, too little for even one.
    QTest::newRow("no frame") << "fade.mp4" << 0.1 << 1.0 << 100.0 << "linear"
                              << "no frame" << false << "MP4 video (H.264)";
    // Progress starts at 0, so an end of 0 leaves every frame the same.
    QTest::newRow("nothing moves") << "fade.mp4" << 2.0 << 30.0 << 0.0 << "linear"
                                   << "Progress would not move" << false << "MP4 video (H.264)";
    // An unknown ending picks no format, so the list still shows MP4 while the summary refuses the
    // name.
    QTest::newRow("a name of no format")
        << "fade.avi" << 2.0 << 30.0 << 100.0 << "linear"
        << "Name the file .mp4, .webm, .webp or .gif" << false << "MP4 video (H.264)";
    // Two digits number the files 00 to 99, which is 100 names; 4 s at 30 frames a second need
    // 120.
    QTest::newRow("more frames than the frame number holds")
        << "fade-%02d.png" << 4.0 << 30.0 << 100.0 << "linear"
        << "120 frames, but the name holds 100 at most" << false << "PNG frames, one file per frame";
    // Numbering starts at 0, so the last of 10 frames is 0009. The four digits come from %04d in
    // the name.
    QTest::newRow("PNG frames, named first to last")
        << "fade-%04d.png" << 1.0 << 10.0 << 100.0 << "linear"
        << "Writes 10 frames of 600 \u00d7 447 (1 s): fade-0000.png to fade-0009.png." << true
        << "PNG frames, one file per frame";
    QTest::newRow("no name") << "" << 2.0 << 30.0 << 100.0 << "linear"
                             << "Choose a file" << false << "MP4 video (H.264)";
}

void AnimationExportTest::theFormSaysWhatStandsInTheWay() {
    QFETCH(QString, path);
    QFETCH(double, duration);
    QFETCH(double, fps);
    QFETCH(double, to);
    QFETCH(QString, easing);
    QFETCH(bool, exports);
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Transition", "Fade"));
    AnimationExportDialog* dialog = OpenDialog(w);
    QVERIFY(dialog);
    // An empty name is passed on as it is: filePath() would turn it into the path of the folder,
    // and the form would no longer be without a name.
    Field<QLineEdit>(dialog, "path")->setText(path.isEmpty() ? path : folder_->filePath(path));
    Field<QDoubleSpinBox>(dialog, "duration")->setValue(duration);
    Field<QDoubleSpinBox>(dialog, "fps")->setValue(fps);
    Field<QDoubleSpinBox>(dialog, "to")->setValue(to);
    Field<QComboBox>(dialog, "easing")->setCurrentText(easing);

    QFETCH(QString, says);
    // Read without waiting, so the form must have brought its summary up to date by the time the
    // last field was set.
    const QString summary = Field<QLabel>(dialog, "summary")->text();
    QVERIFY2(summary.contains(says), qPrintable(summary));
    QCOMPARE(dialog->problem().isEmpty(), exports);
    QCOMPARE(ExportButton(dialog)->isEnabled(), exports);
    QTEST(Field<QComboBox>(dialog, "format")->currentText(), "format");
    // Clicked in the refused rows too, where the disabled button must start nothing. The accepted
    // rows really export, and are waited for so that the window is not closed in the middle.
    QTest::mouseClick(ExportButton(dialog), Qt::LeftButton);
    QCOMPARE(Exporter(w)->exporting(), exports);
    QVERIFY(WaitForExportToEnd(w));
}

void AnimationExportTest::anExportWritesEveryFrame_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("fps");
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<bool>("pingPong");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QSize>("size");

    // The built-in pictures are 600 x 447; H.264's 4:2:0 needs even sides, so its file loses a row. A GIF
    // times its frames in hundredths of a second, so its rate is one that divides 100.
    QTest::newRow("a transition as MP4") << "Transition"
                                         << "Fade"
                                         << ""
                                         << "fade.mp4" << 2.0 << 30.0 << 0 << false << 60 << QSize(600, 446);
    // Size entry 3 is the half size here: 600 becomes 300, and 447 becomes 223.5, rounded up to
    // 224. One second at 10 frames a second makes 10 frames.
    QTest::newRow("a filter's parameter as a GIF at half size")
        << "Distortion"
        << "Swirl"
        << "Angle"
        << "swirl.gif" << 1.0 << 10.0 << 3 << false << 10 << QSize(300, 224);
    // 0.8 s at 25 frames a second are 20 frames: the way there and back shares the duration
    // instead of doubling it. The odd height of 447 is kept, unlike in the MP4.
    QTest::newRow("ping-pong WebM at 25 frames a second")
        << "Transition"
        << "Fade"
        << ""
        << "fade.webm" << 0.8 << 25.0 << 0 << true << 20 << QSize(600, 447);
}

void AnimationExportTest::anExportWritesEveryFrame() {
    QFETCH(QString, category);
    QFETCH(QString, filter);
    QFETCH(QString, parameter);
    QFETCH(QString, name);
    QFETCH(double, duration);
    QFETCH(double, fps);
    QFETCH(int, sizeIndex);
    QFETCH(bool, pingPong);
    TfrmMain& w = *window_;
    QVERIFY(choose(w, category, filter));
    AnimationExportDialog* dialog = OpenDialog(w);
    QVERIFY(dialog);
    const QString path = folder_->filePath(name);
    QVERIFY(ExportThrough(dialog, {parameter, duration, fps, sizeIndex, pingPong, path}));
    // The export carries on after the click returns, so it must be seen running with its progress
    // on screen now, and with the progress gone once it ends.
    QVERIFY(Exporter(w)->exporting());
    QVERIFY(Progress(w));
    QVERIFY(WaitForExportToEnd(w));
    QVERIFY(!Progress(w));

    const Probed probed = Probe(path);
    QTEST(probed.frames, "frames");
    QTEST(probed.size, "size");
    QCOMPARE(probed.fps, fps);
    // A list of exactly one name also catches temporary files left next to the result.
    QCOMPARE(Entries(*folder_), QStringList{name}); // and nothing else beside it
}

// Frames are lossless, so the ends are exactly the stills at FROM and TO, with the filter's other values as
// the window has them.
void AnimationExportTest::pngFramesEndAtTheStills() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Distortion", "Swirl"));
    // Moved off its starting value so that the stills below show whether the export took over the
    // window's other settings, and not the filter's defaults.
    FindBinding<TrackBar>(w.panelSettings->row(0), "track")->setValue(120); // Radius, which stays
    QVERIFY(waitForPreview(w));
    AnimationExportDialog* dialog = OpenDialog(w);
    QVERIFY(dialog);
    // Half a second at 10 frames a second makes 5 frames, numbered 0 to 4. Both ends of the sweep
    // are among them: frame 0 stands at 180 and frame 4 at -720.
    QVERIFY(ExportThrough(dialog, {"Angle", 0.5, 10, 0, false, folder_->filePath("swirl-%04d.png")}));
    QVERIFY(WaitForExportToEnd(w));

    QStringList expected;
    // Pads the number with zeros to four places, as %04d does: 3 becomes swirl-0003.png.
    for (int i = 0; i < 5; ++i)
        expected << QString("swirl-%1.png").arg(i, 4, 10, QChar('0'));
    QCOMPARE(Entries(*folder_), expected);
    const QImage first(folder_->filePath(expected.first())), last(folder_->filePath(expected.last()));
    QCOMPARE(first.convertToFormat(QImage::Format_ARGB32_Premultiplied), StillWith(w, "Swirl", "Angle", 180));
    QCOMPARE(last.convertToFormat(QImage::Format_ARGB32_Premultiplied), StillWith(w, "Swirl", "Angle", -720));
}

void AnimationExportTest::cancelLeavesNoFile_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("MP4") << "fade.mp4";
    QTest::newRow("GIF") << "fade.gif";
    // Here finished frames may already lie in the folder as files of their own when the cancel
    // comes, and they have to go as well.
    QTest::newRow("PNG frames") << "fade-%04d.png";
}

// Cancel in the middle of the frames: the export stops and the folder is as it was.
void AnimationExportTest::cancelLeavesNoFile() {
    QFETCH(QString, name);
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Transition", "Fade"));
    // 20 s at 30 frames a second are 600 frames, enough for the cancel to arrive long before the
    // last one. The progress dialog counts in frames, hence its maximum below.
    QVERIFY(ExportThrough(OpenDialog(w), {"", 20, 30, 0, false, folder_->filePath(name)}));
    QProgressDialog* progress = Progress(w);
    QVERIFY(progress);
    QCOMPARE(progress->maximum(), 600);
    // Waits for some frames to be done, so that the cancel interrupts work under way and not an
    // export that has barely begun.
    QVERIFY(QTest::qWaitFor([&] { return progress->value() >= 3; }, 60000));
    auto* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The click only asks for the stop. The folder may be judged once the exporter reports that it
    // has ended.
    QVERIFY(WaitForExportToEnd(w));
    QCOMPARE(Entries(*folder_), QStringList{});
    QVERIFY(!Progress(w));
    QVERIFY(w.findChildren<QMessageBox*>().isEmpty()); // a cancel is no problem to report
}

// The file cannot be made (its folder is a file): one message says why, and nothing is left.
void AnimationExportTest::aFailedExportSaysWhyAndLeavesNothing() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Transition", "Fade"));
    // A path that leads through an ordinary file cannot be created whatever the user's
    // permissions, so the failure does not depend on who runs the test.
    QFile notAFolder(folder_->filePath("notes.txt"));
    QVERIFY(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    QVERIFY(ExportThrough(OpenDialog(w), {"", 1, 10, 0, false, folder_->filePath("notes.txt/fade.mp4")}));
    QVERIFY(WaitForExportToEnd(w));
    const QList<QMessageBox*> messages = w.findChildren<QMessageBox*>();
    QCOMPARE(messages.size(), 1);
    // Compared only up to the quoted path, which leaves open what the message says after it.
    QVERIFY2(messages[0]->text().startsWith("The animation was not written: cannot write \"" +
                                            folder_->filePath("notes.txt/fade.mp4") + "\""),
             qPrintable(messages[0]->text()));
    // The file made by the test itself must survive, with nothing added beside it.
    QCOMPARE(Entries(*folder_), QStringList{"notes.txt"});
    QVERIFY(!Progress(w));
}

// The window goes while its export writes frames: the export stops, its thread and context go, and nothing
// is left in the folder (the sanitizer build also finds no leak).
void AnimationExportTest::closingTheWindowDuringAnExportLeavesNoFile() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Transition", "Fade"));
    QVERIFY(ExportThrough(OpenDialog(w), {"", 20, 30, 0, false, folder_->filePath("fade.mp4")}));
    // The dialog is looked up again at each check and tested for null before its value is read.
    // Two frames done show that the export is in the middle of its work.
    QVERIFY(QTest::qWaitFor([&] { return Progress(w) && Progress(w)->value() >= 2; }, 60000));
    // Nothing waits after this line, so the window's destruction must itself have stopped the
    // export, freed the filters and removed the partial file by the time it returns.
    window_.reset();
    QCOMPARE(Filter::liveCount(), 0);
    QCOMPARE(Entries(*folder_), QStringList{});
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(AnimationExportTest)
#include "tst_animation_export.moc"
