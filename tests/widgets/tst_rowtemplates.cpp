/*
 * Checks how named templates fill row widgets, how the widgets inside a row are found again by
 * name, and how editors carry a parameter number. Most tests share one small builder whose two
 * labels have names that differ only in case, one nested and one beside the box, so that search
 * order and case handling both show. Each test makes its own rows on the stack, and these own what
 * the builder puts into them.
 */
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include "FloatTrackBar.h"
#include "RowTemplates.h"

class TestRowTemplates : public QObject {
    Q_OBJECT
private slots:
    void applyBuildsAFreshCopyPerRow();
    void unknownTemplateLeavesRowAlone();
    void bindingsAreFoundDepthFirstIgnoringCase();
    void textGoesOnlyToALabel();
    void editorsCarryTheirParameterAsTag();
};

namespace {
// A label "Caption" in a box "Box" followed by a second label named "caption" beside the box.
void BuildCaptioned(QWidget* row) {
    // The box is created before the outer label, so a depth-first search enters it first and meets
    // the inner label. Swapping the two would change what the search tests find.
    auto* box = new QWidget(row);
    box->setObjectName("Box");
    auto* inner = new QLabel("inner", box);
    inner->setObjectName("Caption");
    auto* outer = new QLabel("outer", row);
    outer->setObjectName("caption");
}
} // namespace

void TestRowTemplates::applyBuildsAFreshCopyPerRow() {
    RowTemplateSet set;
    set.add("captioned", BuildCaptioned);
    QWidget first, second;
    QVERIFY(set.apply("captioned", &first));
    QVERIFY(set.apply("captioned", &second));
    QVERIFY(FindBinding(&first, "box"));
    // Checking the parents shows that the second call built new widgets and did not move the first
    // row's.
    QCOMPARE(FindBinding(&first, "box")->parent(), &first);
    QCOMPARE(FindBinding(&second, "box")->parent(), &second);
}

void TestRowTemplates::unknownTemplateLeavesRowAlone() {
    RowTemplateSet set;
    set.add("captioned", BuildCaptioned);
    QWidget row;
    QVERIFY(!set.apply("Captioned", &row)); // template names are exact
    QVERIFY(row.children().isEmpty());
}

void TestRowTemplates::bindingsAreFoundDepthFirstIgnoringCase() {
    QWidget row;
    BuildCaptioned(&row);
    auto* found = FindBinding<QLabel>(&row, "CAPTION");
    QVERIFY(found);
    QCOMPARE(found->text(), QStringLiteral("inner"));
    QCOMPARE(FindBinding(&row, "missing"), nullptr);
    QCOMPARE(FindBinding<QLabel>(&row, "box"), nullptr); // bound, but not a label
}

void TestRowTemplates::textGoesOnlyToALabel() {
    QWidget row;
    BuildCaptioned(&row);
    SetBindingText(&row, "caption", "new");
    SetBindingText(&row, "box", "ignored");
    SetBindingText(&row, "missing", "ignored");
    QCOMPARE(FindBinding<QLabel>(&row, "caption")->text(), QStringLiteral("new"));
}

// Through the declared property of the library's controls and a dynamic one on Qt's own.
void TestRowTemplates::editorsCarryTheirParameterAsTag() {
    TrackBar track;
    QCheckBox check;
    QLabel label;
    // An editor without a tag reports -1, which leaves 0 free as a real parameter number; the
    // check box below is given exactly that.
    QCOMPARE(EditorTag(&check), -1);
    QCOMPARE(EditorTag(&label), -1);
    SetEditorTag(&track, 4);
    SetEditorTag(&check, 0);
    QCOMPARE(track.tag(), 4);
    QCOMPARE(EditorTag(&track), 4);
    QCOMPARE(EditorTag(&check), 0);
}

QTEST_MAIN(TestRowTemplates)
#include "tst_rowtemplates.moc"
