#pragma once

#include "JobRunner.h"
#include "Main.h"
#include "RenderThread.h"
#include "ShrinkPicture.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QImageWriter>
#include <QMessageBox>
#include <QSet>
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

inline bool waitForPreview(const TfrmMain& window);

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A complete small JPEG whose header claims `side` x `side` pixels, so that it is refused by its size only
// once it is read.
inline QByteArray jpegClaimingSide(int side) {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(picture);
    const qsizetype frame = jpeg.indexOf("\xFF\xC0"); // baseline frame: length, precision, height, width
    for (const qsizetype at : {frame + 5, frame + 7}) {
        jpeg[at] = char(side >> 8);
        jpeg[at + 1] = char(side & 0xFF);
    }
    return jpeg;
}

// The colour in the middle of the preview.
inline QRgb shownColour(const TfrmMain& window) {
    const QImage& shown = window.Dest->bitmap();
    return shown.pixel(shown.width() / 2, shown.height() / 2);
}

inline QList<QMessageBox*> visibleMessages(const TfrmMain& window) {
    QList<QMessageBox*> shown;
    for (QMessageBox* box : window.findChildren<QMessageBox*>())
        if (box->isVisible())
            shown << box;
    return shown;
}

// The preview's context menu entry with this text.
inline QAction* actionNamed(const TfrmMain& window, const QString& text) {
    for (QAction* action : window.Dest->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Accepts the file dialog the window has open with the given file.
inline bool acceptFileDialog(TfrmMain& window, const QString& path) {
    QFileDialog* dialog = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        for (QFileDialog* open : window.findChildren<QFileDialog*>())
            if (open->isVisible())
                dialog = open;
        return dialog != nullptr;
    });
    if (!shown)
        return false;
    dialog->selectFile(path);
    return QMetaObject::invokeMethod(dialog, "accept"); // as the dialog's Open or Save button does
}

// Chooses a filter and waits for its first preview, which renders away from the window's thread.
inline bool choose(TfrmMain& window, const QString& category, const QString& filter) {
    return clickRow(window.listCat, category) && clickRow(window.listFX, filter) && waitForPreview(window);
}

// Choosing a category runs its filters once in the background; a test that counts runs lets that finish
// first, so that the runs it counts are its own.
inline bool waitForWarmUp(const TfrmMain& window) {
    return QTest::qWaitFor([&] { return !window.WarmUpPending(); }, 30000);
}

// Edits are gathered once per turn of the event loop and rendered away from the window's thread; this waits
// until the preview shows the last of them.
inline bool waitForPreview(const TfrmMain& window) {
    return QTest::qWaitFor([&] { return !window.PreviewPending(); }, 30000);
}

// The window's result at full resolution, as a save or a copy gets it; null if it could not be rendered.
inline QImage fullResult(TfrmMain& window) {
    const quint64 serial = window.session().renderFull();
    if (serial == 0)
        return window.session().fullInput();
    QImage result;
    bool arrived = false;
    const QMetaObject::Connection connection = QObject::connect(
        &window.session(), &FilterSession::fullRendered, [&](quint64 done, const QImage& picture, bool) {
            arrived = arrived || done == serial;
            if (done == serial)
                result = picture;
        });
    const bool inTime = QTest::qWaitFor([&] { return arrived; }, 30000);
    QObject::disconnect(connection);
    return inTime ? result : QImage();
}

// Filter objects of the window's own: those alive less those its render thread holds. Made filters are
// counted as held before they exist and freed ones until they are gone, so this can only be low for a moment.
inline int windowFilters() {
    return prismatica::Filter::liveCount() - JobRunner::filtersHeld();
}

// Whether the window holds exactly `expected` filter objects, allowing the render thread a moment.
inline bool windowHoldsFilters(int expected) {
    return windowFilters() == expected ||
           (windowFilters() < expected && QTest::qWaitFor([&] { return windowFilters() == expected; }, 1000));
}

inline QStringList rows(const ListBox* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// The output of a fresh filter object on the window's pictures, with the given values and the others at
// their defaults, rendered as the preview renders it: at the view's scale, and only the part in view.
inline QImage outputWith(TfrmMain& window, const QString& filter, const QVariantHash& values) {
    auto reference = prismatica::CreateFilter(filter);
    const double scale = window.session().viewScale();
    const QImage input = scale < 1 ? PreviewPicture(window.Source->bitmap(), scale) : window.Source->bitmap();
    const QImage& target = window.Target->bitmap();
    const QImage shrunkTarget =
        scale < 1 && target.width() > input.width() ? PreviewPicture(target, scale) : target;
    reference->setPixelScale(prismatica::shrinkScale(window.Source->bitmap().size(), input.size()),
                             window.Source->bitmap().size());
    reference->Bitmaps["Input"] = &input;
    reference->Bitmaps["Target"] = &shrunkTarget;
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        reference->Values[value.key()] = value.value();
    reference->setOutputRegion(PreviewRegion(window.Dest->visibleRect(), scale));
    const QImage* output = reference->Bitmaps["output"];
    return output ? output->convertToFormat(QImage::Format_ARGB32_Premultiplied) : QImage();
}

inline QImage defaultOutput(TfrmMain& window, const QString& filter) {
    return outputWith(window, filter, {});
}

// What a renderer that keeps nothing makes of the job: every filter of its chain from the Input up.
inline QImage renderedAfresh(RenderJob job) {
    JobRunner fresh;
    const RenderOutcome outcome = fresh.render(job);
    fresh.releaseFilters();
    return outcome.ok ? outcome.picture : QImage();
}

// The preview of the window's stack and chosen filter as a renderer that keeps nothing makes it: every
// filter from the Input up, at the view's scale, only the part in view.
inline QImage chainOutput(TfrmMain& window) {
    RenderJob job;
    job.chain = window.session().state().chain();
    job.input = window.Source->bitmap();
    job.target = window.Target->bitmap();
    job.scale = window.session().viewScale();
    job.region = window.Dest->visibleRect();
    return renderedAfresh(job);
}

// A filter "Kinds" of the category "Test" with a whole number, a choice and an on/off parameter, which its
// shader shows as the output's red, green and blue, so that every edit changes the picture.
inline prismatica::FilterClass kindsFilter() {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kinds.frag"));
    if (QFile shader(path); !shader.exists() && shader.open(QIODevice::WriteOnly))
        shader.write("uniform int Count;\n"
                     "uniform int Pick;\n"
                     "uniform bool Flag;\n"
                     "vec4 effect(vec2 pixel) {\n"
                     "    return vec4(float(Count) / 32.0, float(Pick) / 2.0, Flag ? 1.0 : 0.0, 1.0);\n"
                     "}\n");
    return prismatica::FilterClass{"Test",
                                   "Kinds",
                                   "A whole number, a choice and a flag",
                                   {prismatica::integer("Count", "How many", 2, 32, 6),
                                    prismatica::choice("Pick", "Which one", {"Red", "Green", "Blue"}, 1),
                                    prismatica::toggle("Flag", "Whether", false)},
                                   {prismatica::RenderPass{path}}};
}

// A grey gradient of 4,096 levels across, 16 apart at 16 bits a channel; at 8 bits it is 256.
inline QImage deepGradient(QImage::Format format) {
    QImage gradient(4096, 2, QImage::Format_RGBA64);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x) {
            const auto level = quint16(x * 16);
            reinterpret_cast<QRgba64*>(gradient.scanLine(y))[x] = qRgba64(level, level, level, 0xffff);
        }
    return gradient.convertToFormat(format);
}

// The distinct levels of the red channel of a picture's first line, read at 16 bits.
inline qsizetype redLevels(const QImage& picture) {
    const QImage deep = picture.convertToFormat(QImage::Format_RGBA64);
    QSet<quint16> levels;
    for (int x = 0; x < deep.width(); ++x)
        levels.insert(reinterpret_cast<const QRgba64*>(deep.constScanLine(0))[x].red());
    return levels.size();
}

} // namespace WindowDriver
