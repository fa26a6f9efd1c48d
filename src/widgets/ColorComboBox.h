#pragma once

#include <QComboBox>

// A drop-down of the named colours with swatches, plus a "Custom..." entry that opens a colour dialog (with
// alpha). Its data is the current colour as a 32-bit ARGB number; changed() is emitted whenever that colour
// changes, whether the user picked it or the code set it. A colour without a name is shown as an extra
// entry with its hexadecimal ARGB code.
class ColorComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(quint32 color READ color WRITE setColor NOTIFY changed USER true)
    Q_PROPERTY(int tag READ tag WRITE setTag)
public:
    explicit ColorComboBox(QWidget* parent = nullptr);

    quint32 color() const { return color_; }
    void setColor(quint32 argb);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // Wide enough for the swatch and any colour's #AARRGGBB code, not for the longest colour name (whose
    // end a narrower box elides).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void changed();

private:
    void addNamedColors();
    void itemChosen(int index);
    void openColorDialog();
    void showColor(quint32 argb);
    int customColorIndex() const;
    int dialogEntryIndex() const { return count() - 1; }

    quint32 color_ = 0xFFFFFFFF;
    int tag_ = 0;
    bool showing_ = false; // the selection is being changed to show the colour, not by a choice
};
