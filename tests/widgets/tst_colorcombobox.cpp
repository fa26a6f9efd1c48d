/*
 * Checks that a colour box keeps its ARGB value, its shown text and its change signal in step,
 * whether the colour is set in code, picked with the keyboard or chosen in the dialog behind the
 * last entry. Colours without a name borrow one extra entry, so several tests compare both text
 * and entry count.
 */
#include "ColorComboBox.h"

#include <QColorDialog>
#include <QSignalSpy>
#include <QTest>

class TestColorComboBox : public QObject {
    Q_OBJECT
private slots:
    void startsWhite();
    void settingColourSignalsOnlyChanges_data();
    void settingColourSignalsOnlyChanges();
    void colourWithoutNameGetsOneExtraEntry();
    void choosingAnEntryChangesColour();
    void customEntryOpensDialog_data();
    void customEntryOpensDialog();
};

void TestColorComboBox::startsWhite() {
    ColorComboBox box;
    QCOMPARE(box.color(), 0xFFFFFFFFu);
    QCOMPARE(box.currentText(), QStringLiteral("white"));
}

void TestColorComboBox::settingColourSignalsOnlyChanges_data() {
    QTest::addColumn<quint32>("argb");
    QTest::addColumn<int>("signals");
    QTest::addColumn<QString>("text");

    QTest::newRow("named") << 0xFFFF0000u << 1 << "red";
    // A new box is already white, so setting white must not signal.
    QTest::newRow("unchanged") << 0xFFFFFFFFu << 0 << "white";
    QTest::newRow("transparent") << 0x00000000u << 1 << "transparent";
    QTest::newRow("translucent without name") << 0x80123456u << 1 << "#80123456";
}

void TestColorComboBox::settingColourSignalsOnlyChanges() {
    QFETCH(quint32, argb);
    ColorComboBox box;
    QSignalSpy changed(&box, &ColorComboBox::changed);

    box.setProperty("color", QVariant::fromValue(argb));

    QCOMPARE(box.color(), argb);
    QTEST(int(changed.count()), "signals");
    QTEST(box.currentText(), "text");
}

void TestColorComboBox::colourWithoutNameGetsOneExtraEntry() {
    ColorComboBox box;
    const int named = box.count();
    box.setColor(0xFF010203);
    box.setColor(0xFF040506);
    // The second unnamed colour takes over the first one's entry instead of adding another.
    QCOMPARE(box.count(), named + 1);
    QCOMPARE(box.currentText(), QStringLiteral("#040506"));
    box.setColor(0x80040506);
    QCOMPARE(box.currentText(), QStringLiteral("#80040506"));
    QCOMPARE(box.count(), named + 1);
    // Going back to a named colour removes the extra entry, so the count returns to its starting
    // value.
    box.setColor(0xFF0000FF);
    QCOMPARE(box.count(), named);
    QCOMPARE(box.currentText(), QStringLiteral("blue"));
}

void TestColorComboBox::choosingAnEntryChangesColour() {
    ColorComboBox box;
    box.setColor(0xFF000000);
    QSignalSpy changed(&box, &ColorComboBox::changed);

    QTest::keyClick(&box, Qt::Key_Down);

    QCOMPARE(changed.count(), 1);
    QVERIFY(box.currentText() != QStringLiteral("black"));
    // An entry's text must itself parse as the colour it stands for.
    QCOMPARE(box.color(), QColor(box.currentText()).rgba());
}

void TestColorComboBox::customEntryOpensDialog_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

void TestColorComboBox::customEntryOpensDialog() {
    QFETCH(bool, accept);
    ColorComboBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy changed(&box, &ColorComboBox::changed);

    // End selects the last entry, which opens the dialog without blocking, so the test can go on
    // to find it among the box's children.
    QTest::keyClick(&box, Qt::Key_End);

    auto* dialog = box.findChild<QColorDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->testOption(QColorDialog::ShowAlphaChannel));
    QCOMPARE(box.currentText(), QStringLiteral("white")); // the entry is an action, not a colour
    QCOMPARE(changed.count(), 0);

    // Alpha comes first in the packed value: 40, 10, 20, 30 are 28, 0A, 14, 1E in hexadecimal,
    // giving 0x280A141E. If the dialog is cancelled, this choice must leave no trace.
    dialog->setCurrentColor(QColor(10, 20, 30, 40));
    if (accept)
        dialog->accept();
    else
        dialog->reject();

    QCOMPARE(changed.count(), accept ? 1 : 0);
    QCOMPARE(box.color(), accept ? 0x280A141Eu : 0xFFFFFFFFu);
    QCOMPARE(box.currentText(), accept ? QStringLiteral("#280A141E") : QStringLiteral("white"));
}

QTEST_MAIN(TestColorComboBox)
#include "tst_colorcombobox.moc"
