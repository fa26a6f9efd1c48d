#pragma once

#include "Main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Drives the main window with real mouse events.
namespace WindowDriver {

// Clicks the row with the given text; false when the list has no such row.
inline bool clickRow(ListBox* list, const QString& text) {
    const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
    if (items.size() != 1)
        return false;
    list->scrollToItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    return true;
}

inline bool choose(TfrmMain& window, const QString& category, const QString& filter) {
    return clickRow(window.listCat, category) && clickRow(window.listFX, filter);
}

// Edits are drawn once per turn of the event loop; this waits for that redraw.
inline bool waitForPreview(const TfrmMain& window) {
    return QTest::qWaitFor([&] { return !window.PreviewPending(); });
}

inline QStringList rows(const ListBox* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// The output of a fresh filter object on the window's pictures, with the given values and the others at
// their defaults.
inline QImage outputWith(TfrmMain& window, const QString& filter, const QVariantHash& values) {
    auto reference = CreateFilter(filter);
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        reference->Values[value.key()] = value.value();
    reference->Bitmaps["Input"] = &window.Source->bitmap();
    reference->Bitmaps["Target"] = &window.Target->bitmap();
    const QImage* output = reference->Bitmaps["output"];
    return output ? output->convertToFormat(QImage::Format_ARGB32_Premultiplied) : QImage();
}

inline QImage defaultOutput(TfrmMain& window, const QString& filter) {
    return outputWith(window, filter, {});
}

// A filter "Kinds" of the category "Test" with a whole number, a choice and an on/off parameter, which its
// shader shows as the output's red, green and blue, so that every edit changes the picture.
inline FilterClass kindsFilter() {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kinds.frag"));
    if (QFile shader(path); !shader.exists() && shader.open(QIODevice::WriteOnly))
        shader.write("uniform int Count;\n"
                     "uniform int Pick;\n"
                     "uniform bool Flag;\n"
                     "vec4 effect(vec2 pixel) {\n"
                     "    return vec4(float(Count) / 32.0, float(Pick) / 2.0, Flag ? 1.0 : 0.0, 1.0);\n"
                     "}\n");
    return FilterClass{"Test",
                       "Kinds",
                       "A whole number, a choice and a flag",
                       {integer("Count", "How many", 2, 32, 6),
                        choice("Pick", "Which one", {"Red", "Green", "Blue"}, 1),
                        toggle("Flag", "Whether", false)},
                       {RenderPass{path}}};
}

} // namespace WindowDriver
