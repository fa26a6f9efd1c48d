// The sorted list box: name order, and change events only for real changes of the selected row.
#include "ListBox.h"

#include <QSignalSpy>
#include <QTest>

class ListBoxTest : public QObject {
    Q_OBJECT

private slots:
    void rowsAreInNameOrder_data();
    void rowsAreInNameOrder();
    void changedFiresOnlyForRealChanges();
    void assignAndClearAreSilent();
};

void ListBoxTest::rowsAreInNameOrder_data() {
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("case of A-Z ignored")
        << QStringList{"beta", "Alpha", "Gamma"} << QStringList{"Alpha", "beta", "Gamma"};
    QTest::newRow("prefix first") << QStringList{"Color Adjust", "Color", "Col"}
                                  << QStringList{"Col", "Color", "Color Adjust"};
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
    list.setItemIndex(1);
    list.setItemIndex(1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(list.selectedText(), QString("Three"));
    list.setItemIndex(-1);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(list.itemIndex(), -1);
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
    list.setItemIndex(2);
    list.clearRows();
    QCOMPARE(list.count(), 0);
    QCOMPARE(changed.count(), 1); // only the explicit selection
}

QTEST_MAIN(ListBoxTest)
#include "tst_listbox.moc"
