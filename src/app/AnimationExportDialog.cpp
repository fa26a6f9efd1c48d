/*
 * Lets the user set up an animation of one of a filter's ranged numbers and hands the answers over
 * as one settings value. The controls hold the only state of the form: settings() reads them
 * afresh on each call, problem() judges what it read, and showSummary() shows the verdict and
 * enables Export by it. The file name decides the format, and the format box and the name are kept
 * in step in both directions. The list of numbers must be filled before the form is built, and
 * settings() may be called only when that list is not empty.
 */
#include "AnimationExportDialog.h"

#include "AnimationWriter.h"
#include "ParameterKind.h"
#include "PngFramesWriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cmath>

using namespace prismatica;

namespace {

// An entry's place in the table below is the format's number everywhere here: the format box is
// filled in the same order, so its index is used directly as an index into the table.
struct ExportFormat {
    const char* label;
    const char* ending; // what a file name of the format ends with
};

// PNG frames last: a name that is none of the others falls to it only when it has a frame number.
const ExportFormat formats[] = {
    {"MP4 video (H.264)", ".mp4"},
    {"WebM video (VP9, keeps transparency)", ".webm"},
    {"Animated WebP (keeps transparency)", ".webp"},
    {"GIF", ".gif"},
    {"PNG frames, one file per frame", "-%04d.png"},
};
// Holds only while PNG frames are the last entry; the loop in formatOf also relies on it to leave
// that entry out.
constexpr int pngFrames = int(std::size(formats)) - 1;

// The format a file name asks for; -1 for none.
int formatOf(const QString& path) {
    // PNG names are told by their pattern, not by the table's ending, so a name with another count
    // of digits still counts as PNG frames.
    if (PngFramesWriter::isFramePattern(path))
        return pngFrames;
    for (int i = 0; i < pngFrames; ++i)
        if (path.endsWith(QLatin1String(formats[i].ending), Qt::CaseInsensitive))
            return i;
    // Also the answer for a name half typed, such as "clip.mp", which callers take as no choice
    // yet.
    return -1;
}

// The name with its format's ending (or plain extension) replaced by that of `format`.
QString withFormat(const QString& path, int format) {
    // Takes the separator along with the number, so that "swirl-%04d.png" turned into a GIF gives
    // "swirl.gif" and not "swirl-.gif".
    static const QRegularExpression frameNumber(QStringLiteral(R"([-_]?%0?\d?d\.png$)"),
                                                QRegularExpression::CaseInsensitiveOption);
    // Only the last suffix goes, with its dot: "take.2.mp4" as WebM gives "take.2.webm". A name
    // without a suffix just gains the ending.
    QString base = path;
    if (formatOf(path) == pngFrames)
        base.remove(frameNumber);
    else if (const QString suffix = QFileInfo(path).suffix(); !suffix.isEmpty())
        base.chop(suffix.size() + 1);
    return base + QLatin1String(formats[format].ending);
}

// A name for the file from the filter's: "Swirl Transition" gives "swirl-transition".
QString fileBase(const QString& filterName) {
    QString base = filterName.toLower();
    // A run of other characters becomes a single dash, slashes included, so a filter's name cannot
    // add a folder to the path. Without the Unicode option \w covers ASCII only, so accented
    // letters turn into dashes too.
    base.replace(QRegularExpression(QStringLiteral(R"([^\w]+)")), QStringLiteral("-"));
    return base.isEmpty() ? QStringLiteral("animation") : base;
}

QString exportFolder() {
    // The platform may name a movies folder that does not exist; the home folder then takes its
    // place.
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return QDir(movies).exists() ? movies : QDir::homePath();
}

QString sizeText(QSize size) {
    return QStringLiteral("%1 \u00d7 %2").arg(size.width()).arg(size.height());
}

// The picture's size and smaller ones of its shape, each side at least 16 pixels.
QList<QSize> frameSizes(QSize picture) {
    // The picture's own size comes first, which makes it the default choice, and it is kept even
    // when a side is under 16 pixels.
    QList<QSize> sizes{picture};
    for (const double share : {0.75, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25}) {
        // Rounded, not cut off, so that 1920 × 1080 at two thirds gives 1280 × 720 whatever the
        // floating-point error. A 40 × 40 picture offers 30, 27 and 20 as well; a third of it
        // would be 13, which is too small.
        const QSize size(int(std::lround(picture.width() * share)),
                         int(std::lround(picture.height() * share)));
        if (std::min(size.width(), size.height()) >= 16 && !sizes.contains(size))
            sizes << size;
    }
    return sizes;
}

// Shows its value without the zeros a whole number would end in: "30 fps", "29.97 fps", "2.5 s".
class PlainNumberBox : public QDoubleSpinBox {
public:
    QString textFromValue(double value) const override {
        QString text = locale().toString(value, 'f', decimals());
        // Zeros are dropped only after a decimal point, or "100" without decimals would become
        // "1". With three decimals "30.000" loses its zeros and then the point left at its end,
        // while "29.970" stops at "29.97". Digits and point are the locale's.
        if (decimals() > 0 && text.contains(locale().decimalPoint())) {
            while (text.endsWith(locale().zeroDigit()))
                text.chop(1);
            if (text.endsWith(locale().decimalPoint()))
                text.chop(locale().decimalPoint().size());
        }
        return text;
    }
};

QDoubleSpinBox* numberBox(double lowest, double highest, double value, int decimals, const QString& suffix) {
    // Range and decimals are set before the value, because the box clamps and rounds a value to
    // those in force when it is set. The box has no parent until a layout of the dialog takes it.
    auto* box = new PlainNumberBox;
    box->setRange(lowest, highest);
    box->setDecimals(decimals);
    box->setValue(value);
    box->setSuffix(suffix);
    box->setAccelerated(true);
    return box;
}

} // namespace

// The numbers are gathered before buildForm, which lists them. The parameter box chose its first
// entry before its signal was connected, so chooseParameter is called by hand. For a filter
// without numbers that call does nothing, and the summary then comes from setting the path, whose
// change signal leads to showSummary.
AnimationExportDialog::AnimationExportDialog(const FilterRec& rec, QSize pictureSize, const QString& easing,
                                             QWidget* parent)
    : QDialog(parent), pictureSize_(pictureSize) {
    setWindowTitle(QStringLiteral("Export Animation of %1").arg(rec.Name));
    for (const FilterValueRec& P : rec.Values)
        if (kindOf(P.ValueType).ranged)
            numbers_ << P;
    buildForm();
    easing_->setCurrentText(easing);
    path_->setText(QDir(exportFolder()).filePath(fileBase(rec.Name) + QLatin1String(formats[0].ending)));
    chooseParameter(0);
    parameter_->setFocus();
}

void AnimationExportDialog::buildForm() {
    parameter_ = new QComboBox;
    for (const FilterValueRec& P : numbers_)
        parameter_->addItem(P.Name);
    // An empty range for now: chooseParameter gives both ends the range, step and unit of the
    // number chosen.
    from_ = numberBox(0, 0, 0, 2, {});
    to_ = numberBox(0, 0, 0, 2, {});
    auto* range = new QHBoxLayout;
    range->addWidget(from_, 1);
    range->addWidget(new QLabel(QStringLiteral("to")));
    range->addWidget(to_, 1);

    easing_ = new QComboBox;
    easing_->setEditable(true); // for a cubic-bezier(x1,y1,x2,y2) of one's own
    // Names with a parenthesis take arguments, so they are left to be typed instead of listed.
    for (const QString& name : Easing::names())
        if (!name.contains(QLatin1Char('(')))
            easing_->addItem(name);
    easing_->setToolTip(QStringLiteral("Or type cubic-bezier(x1,y1,x2,y2) as CSS writes it"));
    pingPong_ = new QCheckBox(QStringLiteral("There and back within the duration, as a loop"));

    duration_ = numberBox(0.1, 3600, 2, 2, QStringLiteral(" s"));
    duration_->setSingleStep(0.5);
    fps_ = numberBox(1, 240, 30, 3, QStringLiteral(" fps"));
    size_ = new QComboBox;
    const QList<QSize> sizes = frameSizes(pictureSize_);
    // Each entry carries its QSize as data, which settings() reads back, so the text shown can be
    // worded freely.
    for (const QSize& size : sizes)
        size_->addItem(
            sizeText(size) + (size == pictureSize_ ? QStringLiteral(" (the picture's)") : QString()), size);

    format_ = new QComboBox;
    for (const ExportFormat& format : formats)
        format_->addItem(QString::fromLatin1(format.label));
    path_ = new QLineEdit;
    path_->setMinimumWidth(360);
    auto* browse = new QPushButton(QStringLiteral("Browse\u2026"));
    browse->setAutoDefault(false); // Enter exports wherever the focus is
    auto* file = new QHBoxLayout;
    file->addWidget(path_, 1);
    file->addWidget(browse);

    summary_ = new QLabel;
    summary_->setWordWrap(true);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Cancel);
    exportButton_ = buttons_->addButton(QStringLiteral("Export"), QDialogButtonBox::AcceptRole);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Animate:"), parameter_);
    form->addRow(QStringLiteral("From:"), range);
    form->addRow(QStringLiteral("Easing:"), easing_);
    form->addRow(QString(), pingPong_);
    form->addRow(QStringLiteral("Duration:"), duration_);
    form->addRow(QStringLiteral("Frame rate:"), fps_);
    form->addRow(QStringLiteral("Size:"), size_);
    form->addRow(QStringLiteral("Format:"), format_);
    form->addRow(QStringLiteral("File:"), file);
    // Being made with the dialog as parent, this layout hands the dialog ownership of the controls
    // in the layouts added to it.
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(summary_);
    column->addWidget(buttons_);
    exportButton_->setDefault(true); // once in the dialog, which keeps its default button

    // The controls carry names, so that tests and accessibility tools find them.
    const QList<QPair<QWidget*, const char*>> named{
        {parameter_, "parameter"}, {from_, "from"},         {to_, "to"},          {easing_, "easing"},
        {pingPong_, "pingPong"},   {duration_, "duration"}, {fps_, "fps"},        {size_, "size"},
        {format_, "format"},       {path_, "path"},         {summary_, "summary"}};
    for (const auto& [widget, name] : named)
        widget->setObjectName(QLatin1String(name));

    // Connected only once every control exists, since showSummary reads nearly all of them and
    // would meet null pointers during the building.
    connect(parameter_, &QComboBox::currentIndexChanged, this, &AnimationExportDialog::chooseParameter);
    // activated fires for the user's choice only. followPath also sets this box, and with
    // currentIndexChanged that would come back here and rewrite the name while it is being typed.
    connect(format_, &QComboBox::activated, this, &AnimationExportDialog::chooseFormat);
    connect(path_, &QLineEdit::textChanged, this, &AnimationExportDialog::followPath);
    connect(browse, &QPushButton::clicked, this, &AnimationExportDialog::browse);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QDoubleSpinBox* box : {from_, to_, duration_, fps_})
        connect(box, &QDoubleSpinBox::valueChanged, this, &AnimationExportDialog::showSummary);
    connect(easing_, &QComboBox::currentTextChanged, this, &AnimationExportDialog::showSummary);
    connect(pingPong_, &QCheckBox::toggled, this, &AnimationExportDialog::showSummary);
    connect(size_, &QComboBox::currentIndexChanged, this, &AnimationExportDialog::showSummary);
}

// Needs at least one number. The index is -1 when nothing is chosen, and the first number then
// stands in.
const FilterValueRec& AnimationExportDialog::parameter() const {
    return numbers_[std::max(0, parameter_->currentIndex())];
}

// A transition's Progress runs its whole range; any other parameter from where it stands to the end of its
// range farther away.
void AnimationExportDialog::chooseParameter(int index) {
    if (index < 0 || index >= numbers_.size())
        return;
    const FilterValueRec& P = numbers_[index];
    const double low = P.Min.toDouble(), high = P.Max.toDouble(), now = P.Value.toDouble();
    const bool progress = P.Name == QLatin1String("Progress");
    const bool whole = kindOf(P.ValueType).whole;
    for (QDoubleSpinBox* box : {from_, to_}) {
        // Decimals before range, as the box rounds its limits to the decimals it has: coming from
        // a whole number, a limit of 0.5 would otherwise be rounded to a whole one.
        box->setDecimals(whole ? 0 : 2);
        box->setRange(low, high);
        // A hundredth of the range, but not under 0.01, the least that two decimals can show: 0 to
        // 5 moves by 0.05.
        box->setSingleStep(whole ? 1 : std::max(0.01, (high - low) / 100));
        box->setSuffix(P.Unit == ValueUnit::Pixels ? QStringLiteral(" px") : QString());
    }
    from_->setValue(progress ? low : now);
    // In a range of 0 to 100, a value of 30 runs up to 100 and one of 80 runs down to 0. At
    // exactly 50 the two distances are equal and it runs down.
    to_->setValue(progress || now - low < high - now ? high : low);
    // The setters above may each have refreshed the summary with only one end changed; this call
    // covers the case where none of them changed a value.
    showSummary();
}

void AnimationExportDialog::chooseFormat(int index) {
    // Only the text is set here; its change signal brings followPath, which refreshes the summary.
    path_->setText(withFormat(path_->text(), index));
}

// A name typed with another format's ending chooses that format.
void AnimationExportDialog::followPath() {
    // While the name has no known ending the box keeps its last format, so it does not jump about
    // during typing.
    if (const int format = formatOf(path_->text()); format >= 0)
        format_->setCurrentIndex(format);
    showSummary();
}

void AnimationExportDialog::browse() {
    const int format = format_->currentIndex();
    const QString ending = QString::fromLatin1(formats[format].ending);
    // For PNG frames the dialog lists by plain ".png", since the files on disk have numbers where
    // the pattern has %04d.
    const QString chosen = QFileDialog::getSaveFileName(
        this, windowTitle(), path_->text(),
        QStringLiteral("%1 (*%2)")
            .arg(format_->currentText(), format == pngFrames ? QStringLiteral(".png") : ending));
    if (chosen.isEmpty())
        return;
    // A name without the chosen format's ending gets it: "clip" with WebM chosen becomes
    // "clip.webm".
    confirmedPath_ = formatOf(chosen) == format ? chosen : withFormat(chosen, format);
    path_->setText(confirmedPath_);
}

AnimationExportSettings AnimationExportDialog::settings() const {
    AnimationExportSettings wanted;
    wanted.path = path_->text().trimmed();
    AnimationRequest& animation = wanted.animation;
    animation.sweep = {parameter().Name, from_->value(), to_->value()};
    animation.fps = fps_->value();
    // The count is worked out from the duration and the rate here, so the request holds no
    // duration of its own.
    animation.frames = animationFrameCount(duration_->value(), animation.fps);
    QString unused;
    // An easing that cannot be read falls back to the default one here; problem() reports it, and
    // Export stays disabled meanwhile.
    animation.easing = Easing::parse(easing_->currentText(), unused).value_or(Easing());
    animation.pingPong = pingPong_->isChecked();
    animation.size = size_->currentData().toSize();
    return wanted;
}

// Gives the first thing that stands in the way, or an empty text when the export can start. The
// test for an empty list must stay first, because settings() reads the chosen number.
QString AnimationExportDialog::problem() const {
    if (numbers_.isEmpty())
        return QStringLiteral("This filter has no number parameter to animate.");
    const AnimationExportSettings settings = this->settings();
    const AnimationRequest& wanted = settings.animation;
    QString problem;
    if (!Easing::parse(easing_->currentText(), problem))
        return QStringLiteral("That easing will not do: %1.").arg(problem);
    if (wanted.sweep.from == wanted.sweep.to)
        return QStringLiteral("%1 would not move: choose another end.").arg(wanted.sweep.parameter);
    if (wanted.frames < 1)
        return QStringLiteral("That makes no frame: make it longer or raise the frame rate.");
    if (settings.path.isEmpty())
        return QStringLiteral("Choose a file to write.");
    if (formatOf(settings.path) < 0)
        return QStringLiteral("Name the file .mp4, .webm, .webp or .gif, or with %04d for PNG frames.");
    // This writer is made only to learn whether the path can be written and how many frames its
    // name can hold; it is dropped on return.
    const auto writer = createAnimationWriter(settings.path, problem);
    if (!writer)
        return problem; // e.g. the video library cannot be loaded
    if (wanted.frames > writer->maxFrames())
        return QStringLiteral("That makes %1 frames, but the name holds %2 at most: give it more digits.")
            .arg(wanted.frames)
            .arg(writer->maxFrames());
    return {};
}

void AnimationExportDialog::showSummary() {
    const QString problem = this->problem();
    exportButton_->setEnabled(problem.isEmpty());
    if (!problem.isEmpty()) {
        summary_->setText(problem);
        return;
    }
    const AnimationExportSettings settings = this->settings();
    const AnimationRequest& wanted = settings.animation;
    // The seconds are those of the whole frames to be written, which may differ a little from the
    // duration typed: 45 frames at 30 fps are told as 1.5 s.
    QString text = QStringLiteral("Writes %1 frames of %2 (%3 s)")
                       .arg(wanted.frames)
                       .arg(sizeText(wanted.size))
                       .arg(double(wanted.frames) / wanted.fps);
    if (wanted.size != pictureSize_)
        text += QStringLiteral(", each rendered at %1 and shrunk").arg(sizeText(pictureSize_));
    // Frames are numbered from 0, so 60 of them end with number 59.
    if (formatOf(settings.path) == pngFrames)
        text += QStringLiteral(": %1 to %2")
                    .arg(QFileInfo(PngFramesWriter::frameName(settings.path, 0)).fileName(),
                         QFileInfo(PngFramesWriter::frameName(settings.path, wanted.frames - 1)).fileName());
    summary_->setText(text + QLatin1Char('.'));
}

// A file that exists is replaced only when the user says so.
void AnimationExportDialog::accept() {
    // Asked again, as the summary's verdict dates from the last change in the form, and whether a
    // writer can be made may have changed since.
    if (!problem().isEmpty())
        return;
    const QString path = settings().path;
    // Any answer but Yes, closing the question included, goes back to the form with its entries
    // kept.
    if (path != confirmedPath_ && formatOf(path) != pngFrames && QFileInfo::exists(path) &&
        QMessageBox::question(
            this, windowTitle(),
            QStringLiteral("\u201c%1\u201d exists. Replace it?").arg(QFileInfo(path).fileName())) !=
            QMessageBox::Yes)
        return;
    QDialog::accept();
}
