// Renders every registered filter at its default values on the built-in pictures (Input = pebbles,
// Target = petals), writes one PNG per filter and a contact sheet of them all, and prints the mean time of
// one Apply per filter. The quickest way to see what a filter change did to every filter at once.
//
// Usage: prismatica-gallery [--runs N] <output-dir> [filter or category ...]
// Needs an OpenGL 3.3 context: run it on a desktop or under xvfb-run.

#include "Catalogue.h"
#include "GpuContext.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

using namespace prismatica;

namespace {

// One filter's row in the printed table and its cell on the contact sheet. A time below zero and a
// null image go together: both stay that way unless the filter rendered.
struct Entry {
    QString category;
    QString name;
    QImage output;
    double meanMs = -1; // below zero when the filter could not run
};

// Keeps the order of the registry. A wanted word may name a filter or a whole category, and an
// empty list means everything. A word that matches nothing is passed over here; the caller
// complains only if no entry at all is left.
QList<Entry> registeredFilters(const QStringList& wanted) {
    const auto isWanted = [&](const QString& category, const QString& name) {
        if (wanted.isEmpty())
            return true;
        for (const QString& w : wanted)
            if (sameName(w, category) || sameName(w, name))
                return true;
        return false;
    };
    QList<Entry> entries;
    for (const QString& name : allFilterNames()) {
        // Relies on every listed name having a registered class.
        const QString& category = FindFilterClass(name)->Category;
        if (isWanted(category, name))
            entries.append({category, name, {}, -1});
    }
    return entries;
}

// Renders once (which also compiles the shaders and allocates the textures), then times `runs` more.
void renderAndTime(Entry& entry, const QImage& input, const QImage& target, int runs) {
    auto filter = CreateFilter(entry.name);
    // Leaving early keeps the time at -1, which is how the caller recognises a failure.
    if (!filter)
        return;
    // The filter is handed addresses, so both pictures must outlive it; it is gone when this
    // function returns.
    filter->Bitmaps["Input"] = &input;
    filter->Bitmaps["Target"] = &target;
    if (!filter->Apply())
        return;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        filter->Apply();
    // Nanoseconds to milliseconds, then the mean: 50,000,000 ns over 20 runs is 2.5 ms. The
    // division needs at least one run, which main ensures.
    entry.meanMs = double(timer.nsecsElapsed()) / 1e6 / runs;
    entry.output = *static_cast<const QImage*>(filter->Bitmaps["output"]);
}

QString fileNameFor(const QString& filterName) {
    // "Color Key" becomes "color-key.png". Names that differ only in case, or in a blank against a
    // hyphen, would share one file.
    return filterName.toLower().replace(' ', '-') + QStringLiteral(".png");
}

// Thumbnails sit on a checkerboard so that transparent parts of an output show as such.
void drawCheckerboard(QPainter& painter, const QRect& area) {
    constexpr int square = 8;
    painter.save();
    // The squares at the right and bottom can reach past the area, and the clip cuts them off.
    painter.setClipRect(area);
    for (int y = area.top(); y < area.bottom(); y += square)
        for (int x = area.left(); x < area.right(); x += square) {
            // Counted from the area's own corner, so each thumbnail starts with a light square
            // wherever it sits on the sheet.
            const bool dark = ((x - area.left()) / square + (y - area.top()) / square) % 2;
            painter.fillRect(x, y, square, square, dark ? QColor(200, 200, 200) : QColor(240, 240, 240));
        }
    painter.restore();
}

QImage contactSheet(const QList<Entry>& entries) {
    constexpr int columns = 6;
    constexpr int thumbWidth = 200;
    constexpr int thumbHeight = 150;
    constexpr int labelHeight = 36;
    constexpr int gap = 8;
    // Rounds up so that a part-filled last row gets its space: 13 entries give 18 / 6 = 3 rows.
    const int rows = (int(entries.size()) + columns - 1) / columns;
    QImage sheet(gap + columns * (thumbWidth + gap), gap + rows * (thumbHeight + labelHeight + gap),
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(48, 48, 52));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont nameFont = painter.font();
    nameFont.setPixelSize(13);
    nameFont.setBold(true);
    QFont detailFont = nameFont;
    detailFont.setBold(false);
    detailFont.setPixelSize(11);

    for (int i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        // Fills the sheet row by row. Entry 7 is in column 1 of row 1, so its corner is at (216,
        // 202).
        const QPoint origin(gap + (i % columns) * (thumbWidth + gap),
                            gap + (i / columns) * (thumbHeight + labelHeight + gap));
        const QRect box(origin, QSize(thumbWidth, thumbHeight));
        // A failed filter keeps its cell and label but gets no picture, so the other entries stay
        // in their places.
        if (!entry.output.isNull()) {
            const QImage thumb =
                entry.output.scaled(box.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // Centred sideways but aligned to the top: a thumbnail 100 pixels wide is moved 50 to
            // the right.
            const QRect placed(box.topLeft() + QPoint((thumbWidth - thumb.width()) / 2, 0), thumb.size());
            drawCheckerboard(painter, placed);
            painter.drawImage(placed, thumb);
        }
        painter.setPen(Qt::white);
        painter.setFont(nameFont);
        painter.drawText(QRect(origin.x(), box.bottom() + 3, thumbWidth, 16), Qt::AlignLeft, entry.name);
        painter.setPen(QColor(180, 180, 190));
        painter.setFont(detailFont);
        const QString detail =
            entry.meanMs < 0 ? QStringLiteral("%1, FAILED").arg(entry.category)
                             : QStringLiteral("%1, %2 ms").arg(entry.category).arg(entry.meanMs, 0, 'f', 2);
        // Sits below the 16-pixel name line and ends 33 pixels under the picture, within the 36
        // set aside for labels. A taller font needs a larger label height as well.
        painter.drawText(QRect(origin.x(), box.bottom() + 19, thumbWidth, 14), Qt::AlignLeft, detail);
    }
    return sheet;
}

} // namespace

int main(int argc, char* argv[]) {
    // Must exist before the graphics context is made and before any text is drawn on the sheet.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Renders every filter at its defaults, writes a PNG each and a contact sheet, and times them.");
    parser.addHelpOption();
    parser.addOption({"runs", "Timed runs of each filter after one warm-up run (default 20).", "N", "20"});
    parser.addPositionalArgument("output-dir", "Where the PNGs and contact-sheet.png are written.");
    parser.addPositionalArgument("names", "Only these filters or categories (default: all).", "[names...]");
    parser.process(app);

    QStringList arguments = parser.positionalArguments();
    // Text that is not a number turns into 0, so the check below rejects it together with zero and
    // negative counts.
    const int runs = parser.value("runs").toInt();
    if (arguments.isEmpty() || runs < 1)
        parser.showHelp(1);
    // Taking the directory off the list leaves just the filter and category names for the
    // selection below.
    const QDir outputDir(arguments.takeFirst());
    if (!QDir().mkpath(outputDir.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outputDir.path()));
        return 1;
    }
    // Checked once before any filter is created, so a machine without a usable context stops here
    // and does not report each filter as failed.
    if (!GpuContext::instance())
        return 1;

    const QImage input(QStringLiteral(":/pictures/pebbles.png"));
    const QImage target(QStringLiteral(":/pictures/petals.png"));
    QList<Entry> entries = registeredFilters(arguments);
    if (entries.isEmpty()) {
        std::fprintf(stderr, "no registered filter matches\n");
        return 1;
    }

    std::printf("%-14s %-24s %10s\n", "category", "filter", "mean ms");
    int failures = 0;
    for (Entry& entry : entries) {
        renderAndTime(entry, input, target, runs);
        if (entry.meanMs < 0) {
            // A failure does not stop the run: the remaining filters are still rendered, and the
            // count turns the exit status into 1 at the end.
            ++failures;
            std::printf("%-14s %-24s %10s\n", qPrintable(entry.category), qPrintable(entry.name), "FAILED");
            // There is no image to save for this entry, though it still appears on the contact
            // sheet.
            continue;
        }
        std::printf("%-14s %-24s %10.2f\n", qPrintable(entry.category), qPrintable(entry.name), entry.meanMs);
        // Shows each result as it comes, even when the output goes to a pipe, where it would
        // otherwise be held back.
        std::fflush(stdout);
        entry.output.save(outputDir.filePath(fileNameFor(entry.name)));
    }
    contactSheet(entries).save(outputDir.filePath(QStringLiteral("contact-sheet.png")));
    std::printf("%d filters at %dx%d, %d runs each; written to %s\n", int(entries.size()), input.width(),
                input.height(), runs, qPrintable(outputDir.absolutePath()));
    return failures ? 1 : 0;
}
