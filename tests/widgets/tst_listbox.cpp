// The sorted list box: name order, and change events only for real changes of the selected row.
#include "ListBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// Each test builds its own list box, so no selection or row carries over from one test to the
// next. A spy is attached only after the setup whose signals are not under test, so its count
// starts at zero.
class ListBoxTest : public QObject {
    Q_OBJECT

private slots:
    void rowsAreInNameOrder_data();
    void rowsAreInNameOrder();
    void changedFiresOnlyForRealChanges();
    void assignAndClearAreSilent();
    void gainingTheFocusSelectsNothing_data();
    void gainingTheFocusSelectsNothing();
};

void ListBoxTest::rowsAreInNameOrder_data() {
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("shown");
    // Ordering by plain character code would give Alpha, Gamma, beta, because capitals come before
    // small letters there.
    QTest::newRow("case of A-Z ignored")
        << QStringList{"beta", "Alpha", "Gamma"} << QStringList{"Alpha", "beta", "Gamma"};
    QTest::newRow("prefix first") << QStringList{"Color Adjust", "Color", "Col"}
                                  << QStringList{"Col", "Color", "Color Adjust"};
    // An order that skipped blanks would compare K with f and put Colorful first; here the blank
    // counts and sorts below any letter.
    QTest::newRow("blank before letters")
        << QStringList{"Colorful", "Color Key"} << QStringList{"Color Key", "Colorful"};
    QTest::newRow("digits before letters") << QStringList{"b", "2", "A"} << QStringList{"2", "A", "b"};
    QTest::newRow("empty") << QStringList{} << QStringList{};
}

void ListBoxTest::rowsAreInNameOrder() {
    QFETCH(QStringList, given);
    QFETCH(QStringList, shown);
    ListBox list;
    list.assign(given);
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        rows << list.item(i)->text();
    QCOMPARE(rows, shown);
}

void ListBoxTest::changedFiresOnlyForRealChanges() {
    ListBox list;
    list.assign({"One", "Two", "Three"});
    QSignalSpy changed(&list, &ListBox::changed);
    // Row numbers refer to the sorted order One, Three, Two, so row 1 is "Three". The second call
    // picks the row already selected and must add no signal.
    list.setItemIndex(1);
    list.setItemIndex(1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(list.selectedText(), QString("Three"));
    list.setItemIndex(-1);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(list.itemIndex(), -1);
    // Qt's item views keep the current row and the selection apart, so both are checked: resetting
    // one could leave the other behind.
    QVERIFY(list.selectedItems().isEmpty());
    list.setItemIndex(-1);
    list.setItemIndex(7); // past the end selects nothing, and nothing was selected
    QCOMPARE(changed.count(), 2);
}

void ListBoxTest::assignAndClearAreSilent() {
    ListBox list;
    list.assign({"One", "Two"});
    list.setItemIndex(0);
    QSignalSpy changed(&list, &ListBox::changed);
    list.assign({"Three", "Four", "Five"});
    QCOMPARE(list.itemIndex(), -1);
    // A real selection between two silent calls: it brings the count to 1, and clearing the rows,
    // although it drops that selection, must leave it there.
    list.setItemIndex(2);
    list.clearRows();
    QCOMPARE(list.count(), 0);
    QCOMPARE(changed.count(), 1); // only the explicit selection
}

void ListBoxTest::gainingTheFocusSelectsNothing_data() {
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<int>("selected");
    QTest::newRow("a menu closes") << Qt::PopupFocusReason << -1;
    QTest::newRow("the window is activated") << Qt::ActiveWindowFocusReason << -1;
    QTest::newRow("Tab") << Qt::TabFocusReason << -1;
    QTest::newRow("Shift+Tab") << Qt::BacktabFocusReason << -1;
    QTest::newRow("a click") << Qt::MouseFocusReason << -1;
    QTest::newRow("a menu closes, a row chosen before") << Qt::PopupFocusReason << 1;
}

// Qt's item views make the first row current when they gain the focus without one; a list box must not, or
// a menu closing over the window would choose a filter.
void ListBoxTest::gainingTheFocusSelectsNothing() {
    QFETCH(Qt::FocusReason, reason);
    QFETCH(int, selected);
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* list = new ListBox(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(other);
    layout->addWidget(list);
    list->assign({"One", "Two", "Three"});
    // Selected before the spy exists, so the starting row of the last data row is not counted as a
    // change.
    list->setItemIndex(selected);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    // The line edit takes the focus first, so that the later call really moves it to the list. If
    // the list already had it, no focus event with the given reason would arrive.
    other->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return other->hasFocus(); }));
    QSignalSpy changed(list, &ListBox::changed);

    list->setFocus(reason);

    // Without this check the test would also pass when the focus never reached the list.
    QVERIFY(list->hasFocus());
    QCOMPARE(list->itemIndex(), selected);
    QCOMPARE(changed.count(), 0);
}

QTEST_MAIN(ListBoxTest)
#include "tst_listbox.moc"
