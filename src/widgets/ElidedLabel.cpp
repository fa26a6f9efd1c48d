#include "ElidedLabel.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

QRect ElidedLabel::textRect() const {
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

// Wrapped, the lines are laid out here (not by the style, which would let a long word run past the edge) as
// far as the height holds them; the last one takes the rest of the text, shortened.
ElidedLabel::Fitted ElidedLabel::fitted() const {
    const QRect rect = textRect();
    const QFontMetrics metrics = fontMetrics();
    if (!wordWrap()) {
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, rect.width());
        return {shown, shown != text()};
    }
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    bool elided = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rect.width());
        if (!lines.isEmpty() && (lines.size() + 1) * metrics.lineSpacing() > rect.height()) {
            const int lastStart = layout.lineAt(int(lines.size()) - 1).textStart();
            lines.last() =
                metrics.elidedText(text().mid(lastStart).simplified(), Qt::ElideRight, rect.width());
            elided = true;
            break;
        }
        lines << text().mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return {lines.join(QLatin1Char('\n')), elided};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())),
                          palette(), isEnabled(), shownText(), foregroundRole());
}

// The tooltip is the whole text only while some of it is hidden.
bool ElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip)
        setToolTip(isElided() ? text() : QString());
    return FadeLabel::event(event);
}
