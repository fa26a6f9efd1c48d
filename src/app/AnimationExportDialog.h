#pragma once

#include "AnimationRender.h"
#include "FilterTypes.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What "Export Animation..." writes: the filter shown, with one number parameter moving.
struct AnimationExportSettings {
    QString path;               // its extension, or a %04d-style number for PNG frames, picks the format
    AnimationRequest animation; // all but its chain, which is the filter shown with its values
};

// Asks how to export an animation of the filter shown: which number parameter moves, from where to where
// (a transition's Progress from 0 to 100; another parameter from its current value), the easing, ping-pong,
// duration, frame rate, size (the picture's or a smaller one of its shape), format and file. The summary
// under the form says what will be written, or what stands in the way, and Export waits until nothing does.
class AnimationExportDialog : public QDialog {
    Q_OBJECT

public:
    // `rec` holds the filter's current values; `easing` is the one to start with (Play's).
    AnimationExportDialog(const prismatica::FilterRec& rec, QSize pictureSize, const QString& easing,
                          QWidget* parent);

    // What the form says now; meaningful when problem() is empty.
    AnimationExportSettings settings() const;
    // Why the form cannot be exported as it stands, in one sentence; empty when it can.
    QString problem() const;

    void accept() override;

private:
    void buildForm();
    void chooseParameter(int index);
    void chooseFormat(int index);
    void followPath();
    void browse();
    void showSummary();
    const prismatica::FilterValueRec& parameter() const;

    QList<prismatica::FilterValueRec> numbers_; // the parameters that can move
    QSize pictureSize_;
    QString confirmedPath_; // a file the save dialog already asked about replacing

    QComboBox* parameter_;
    QDoubleSpinBox* from_;
    QDoubleSpinBox* to_;
    QComboBox* easing_;
    QCheckBox* pingPong_;
    QDoubleSpinBox* duration_;
    QDoubleSpinBox* fps_;
    QComboBox* size_;
    QComboBox* format_;
    QLineEdit* path_;
    QLabel* summary_;
    QDialogButtonBox* buttons_;
    QPushButton* exportButton_;
};
