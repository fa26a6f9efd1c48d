// Filters declared by files: the header parser, the catalogue built from the built-in files, and folders of
// user filters with their problems and reloads.
#include "Catalogue.h"
#include "FilterTestSupport.h"
#include "GpuContext.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

QString kindName(FilterValueType type) {
    static const QStringList names{"number", "point", "colour", "target", "whole", "choice", "on/off"};
    return int(type) < names.size() ? names[int(type)] : QStringLiteral("kind %1").arg(int(type));
}

QString valueText(const QVariant& value, FilterValueType type) {
    if (type == vtColor)
        return QStringLiteral("#%1").arg(value.toUInt(), 8, 16, QLatin1Char('0'));
    if (type == vtPoint)
        return QStringLiteral("%1,%2").arg(value.toPointF().x()).arg(value.toPointF().y());
    return value.toString();
}

// The catalogue as a user sees it: filters in list order with their categories, descriptions and every
// parameter's kind, range, default and description; points with their relative defaults.
QStringList catalogueListing() {
    QStringList lines;
    for (const QString& name : AllFilterNames()) {
        const FilterClass* cls = FindFilterClass(name);
        lines << QStringLiteral("%1 | %2 | %3").arg(cls->Category, cls->Name, cls->Desc);
        for (const FilterValueRec& v : cls->Attributes().Values) {
            QString line = QStringLiteral("    %1 | %2").arg(v.Name, kindName(v.ValueType));
            if (v.ValueType == vtPoint)
                line += QStringLiteral(" | at %1,%2").arg(v.RelativeDefault.x).arg(v.RelativeDefault.y);
            else if (v.ValueType != vtBitmap)
                line += QStringLiteral(" | %1..%2 = %3")
                            .arg(valueText(v.Min, v.ValueType), valueText(v.Max, v.ValueType),
                                 valueText(v.Default, v.ValueType));
            lines << line + QStringLiteral(" | ") + v.Desc;
        }
    }
    return lines;
}

QStringList fixtureLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class FilterFilesTest : public QObject {
    Q_OBJECT

private slots:
    void catalogueIsUnchangedByTheMoveToFiles();
};

// The listing was written from the catalogue as it was declared in C++, before its single-pass filters moved
// into their shader files.
void FilterFilesTest::catalogueIsUnchangedByTheMoveToFiles() {
    const QStringList expected =
        fixtureLines(QStringLiteral(PRISMATICA_TEST_SOURCE_DIR "/catalogue_before.txt"));
    const QStringList actual = catalogueListing();
    if (actual != expected) {
        QFile written(QStringLiteral("catalogue_now.txt"));
        if (written.open(QIODevice::WriteOnly | QIODevice::Text))
            written.write(actual.join(QLatin1Char('\n')).toUtf8() + '\n');
        for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i)
            QCOMPARE(actual.value(i), expected.value(i));
    }
}

QTEST_MAIN(FilterFilesTest)
#include "tst_filter_files.moc"
