#include "ColorComboBox.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace {
constexpr QSize kSwatchSize(22, 14);
// Marks the entry that shows a colour without a name.
constexpr int kCustomColorRole = Qt::UserRole + 1;

QIcon Swatch(quint32 argb) {
    QPixmap pixmap(kSwatchSize);
    QPainter painter(&pixmap);
    // A checkerboard behind the colour makes its transparency visible.
    const int cell = kSwatchSize.height() / 2;
    for (int y = 0; y < kSwatchSize.height(); y += cell)
        for (int x = 0; x < kSwatchSize.width(); x += cell)
            painter.fillRect(x, y, cell, cell, ((x + y) / cell) % 2 ? Qt::lightGray : Qt::white);
    painter.fillRect(pixmap.rect(), QColor::fromRgba(argb));
    painter.setPen(Qt::darkGray);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

QString HexArgb(quint32 argb) {
    // Opaque colours leave out the alpha digits, so that the name fits the narrow box.
    const QColor color = QColor::fromRgba(argb);
    return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper();
}
} // namespace

ColorComboBox::ColorComboBox(QWidget* parent) : QComboBox(parent) {
    setIconSize(kSwatchSize);
    setMaxVisibleItems(16);
    addNamedColors();
    connect(this, &QComboBox::currentIndexChanged, this, &ColorComboBox::itemChosen);
    showColor(color_);
}

void ColorComboBox::addNamedColors() {
    const QStringList names = QColor::colorNames();
    for (const QString& name : names) {
        const quint32 argb = QColor(name).rgba();
        addItem(Swatch(argb), name, QVariant::fromValue(argb));
    }
    addItem(tr("Custom..."));
}

QSize ColorComboBox::sizeHint() const {
    int widestDigit = 0;
    for (const QChar digit : QStringLiteral("0123456789ABCDEF"))
        widestDigit = std::max(widestDigit, fontMetrics().horizontalAdvance(digit));
    const int codeWidth = fontMetrics().horizontalAdvance(QLatin1Char('#')) + 8 * widestDigit;
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The icon and the text, with the gap QComboBox leaves between them.
    const QSize contents(iconSize().width() + 4 + codeWidth, QComboBox::sizeHint().height());
    return {style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this).width(),
            contents.height()};
}

void ColorComboBox::setColor(quint32 argb) {
    if (argb == color_)
        return;
    color_ = argb;
    showColor(argb);
    emit changed();
}

void ColorComboBox::itemChosen(int index) {
    if (showing_ || index < 0)
        return;
    if (index == dialogEntryIndex()) {
        showColor(color_); // the entry is an action, not a colour: keep showing the current one
        openColorDialog();
        return;
    }
    setColor(itemData(index).value<quint32>());
}

void ColorComboBox::openColorDialog() {
    auto* dialog = new QColorDialog(QColor::fromRgba(color_), this);
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::colorSelected, this,
            [this](const QColor& color) { setColor(color.rgba()); });
    dialog->open();
}

int ColorComboBox::customColorIndex() const {
    const int last = dialogEntryIndex() - 1;
    return last >= 0 && itemData(last, kCustomColorRole).toBool() ? last : -1;
}

void ColorComboBox::showColor(quint32 argb) {
    showing_ = true;
    // Named colours come first, so a match on the custom entry means the colour has no name.
    int index = findData(QVariant::fromValue(argb));
    if (index >= 0 && index != customColorIndex()) {
        if (customColorIndex() >= 0)
            removeItem(customColorIndex());
    } else {
        index = customColorIndex();
        if (index < 0) {
            index = dialogEntryIndex();
            insertItem(index, QString());
            setItemData(index, true, kCustomColorRole);
        }
        setItemIcon(index, Swatch(argb));
        setItemText(index, HexArgb(argb));
        setItemData(index, QVariant::fromValue(argb));
    }
    setCurrentIndex(index);
    showing_ = false;
}
