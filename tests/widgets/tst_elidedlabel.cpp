/*
 * Gives a label a width and a height in whole lines, then checks whether its text is cut. A cut
 * text must end in an ellipsis, stay within the space and offer the full text as a tooltip, while
 * a text that fits must appear whole and have none. In both cases text() keeps returning what was
 * set.
 */
#include "ElidedLabel.h"

#include <QHelpEvent>
#include <QTest>

class TestElidedLabel : public QObject {
    Q_OBJECT
private slots:
    void textThatDoesNotFitEndsInAnEllipsisWithATooltip_data();
    void textThatDoesNotFitEndsInAnEllipsisWithATooltip();
};

void TestElidedLabel::textThatDoesNotFitEndsInAnEllipsisWithATooltip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lines"); // the height, in lines of the font
    QTest::addColumn<bool>("elided");

    const QString sentence =
        "How much the bars seem to run from the middle of the screen first, sticking to the "
        "sides: 0 is no drip, 1 a curved drip";
    QTest::newRow("one line that fits") << "Angle (0.00-360.00)" << false << 400 << 1 << false;
    QTest::newRow("one line too long") << "edge_brightness (0.00-20.00)" << false << 60 << 1 << true;
    QTest::newRow("wrapped into the lines there are") << sentence << true << 400 << 2 << false;
    QTest::newRow("wrapped into more lines than there are") << sentence << true << 150 << 2 << true;
    QTest::newRow("wrapped, a single word too long for a line")
        << "Supercalifragilistic" << true << 40 << 1 << true;
}

void TestElidedLabel::textThatDoesNotFitEndsInAnEllipsisWithATooltip() {
    QFETCH(QString, text);
    QFETCH(bool, wrap);
    QFETCH(int, width);
    QFETCH(int, lines);
    QFETCH(bool, elided);
    ElidedLabel label(text);
    label.setWordWrap(wrap);
    // The height is an exact multiple of the line spacing, so it holds just the number of lines
    // the row names.
    label.resize(width, lines * label.fontMetrics().lineSpacing());

    QCOMPARE(label.isElided(), elided);
    QCOMPARE(label.text(), text);
    const QString shown = label.shownText();
    if (elided) {
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(shown.count('\n') < lines);
        for (const QString& line : shown.split('\n'))
            QVERIFY2(label.fontMetrics().horizontalAdvance(line) <= width, qPrintable(line));
        // What shows is the start of the text, word for word.
        QString start = shown;
        // The ellipsis is a single character, U+2026. Without it, the rest must match the start of
        // the text; simplified() evens out line breaks that stand where the text has spaces.
        start.chop(1);
        QVERIFY2(text.simplified().startsWith(start.simplified()), qPrintable(shown));
    } else {
        QCOMPARE(QString(shown).replace('\n', ' ').simplified(), text.simplified());
        QVERIFY(shown.count('\n') < lines);
    }

    // Sends the tooltip request directly, so the test needs no real pointer and no hover delay.
    QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), label.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&label, &hover);
    QCOMPARE(label.toolTip(), elided ? text : QString());
}

QTEST_MAIN(TestElidedLabel)
#include "tst_elidedlabel.moc"
