/*
 * Turns a stack of layers into command-line text, settings to render or a JSON preset, and turns a
 * preset back into a stack. On the way out, presetJson writes each layer through layerJson, and
 * writePreset puts the bytes on disk. On the way in, readPreset loads the bytes and presetFromJson
 * checks the header, then hands each layer to readLayer. A layer whose filter file did not load
 * travels as its raw JSON in both directions, so a read followed by a write keeps it.
 */
#include "Stack.h"

#include "Catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace prismatica {

namespace {

// The writer and the reader share these keys, so changing one makes presets already saved
// unreadable. filterKey is only read here: it has to match what settingsJson writes.
const QString formatKey = QStringLiteral("format"), formatName = QStringLiteral("prismatica-preset");
const QString versionKey = QStringLiteral("version"), layersKey = QStringLiteral("layers");
const QString filterKey = QStringLiteral("filter"), onKey = QStringLiteral("on"),
              fileKey = QStringLiteral("file");

// The file a filter was read from; empty for a built-in filter, whose shaders are resources.
QString userFile(const FilterClass& cls) {
    // Only the first pass is looked at. A class without passes counts as built in.
    if (cls.Passes.isEmpty() || cls.Passes.first().shader.startsWith(QLatin1String(":/")))
        return {};
    return cls.Passes.first().shader;
}

QJsonObject layerJson(const Layer& layer) {
    if (layer.isMissing()) {
        QJsonObject kept = layer.missing;
        // The kept JSON may hold an old "on"; the layer may have been switched since, so its
        // present state replaces it. As for other layers, no key means on.
        kept.remove(onKey);
        if (!layer.on)
            kept.insert(onKey, false);
        return kept;
    }
    QJsonObject json = settingsJson(layer.settings);
    if (!layer.on)
        json.insert(onKey, false);
    // readLayer needs this path to tell a layer whose filter file is gone from one with a plain
    // unknown name.
    if (const QString file = userFile(layer.settings.filterClass()); !file.isEmpty())
        json.insert(fileKey, file);
    return json;
}

ReadPreset unreadable(const QString& path, const QString& why) {
    ReadPreset read;
    read.unreadable = true;
    read.message = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), why);
    return read;
}

// A layer of the preset into `read`; false, with the error filled in, when it cannot be.
bool readLayer(const QJsonValue& value, const QString& fileName, ReadPreset& read) {
    const auto named = [&](const QString& line) { return fileName + QStringLiteral(": ") + line; };
    const QJsonObject json = value.toObject();
    Layer layer;
    // A layer without "on", or with one that is not a boolean, is on.
    layer.on = json.value(onKey).toBool(true);
    const ParsedSettings parsed = settingsFromJson(json, OutOfRange::Clamp);
    const QString file = json.value(fileKey).toString();
    // An unknown filter is kept only when the layer names a file. The settings stay empty, which
    // is what isMissing() tests. Without a file, the same error falls through and fails the whole
    // preset.
    if (parsed.error == SettingsError::UnknownFilter && json.value(filterKey).isString() && !file.isEmpty()) {
        layer.missing = json;
        read.notes << named(QStringLiteral("%1 is missing: %2; its layer is kept, and skipped")
                                .arg(json.value(filterKey).toString(),
                                     QFileInfo::exists(file) ? QStringLiteral("%1 did not load").arg(file)
                                                             : QStringLiteral("%1 is gone").arg(file)));
        read.stack.append(layer);
        return true;
    }
    if (!parsed.ok()) {
        read.error = parsed.error;
        read.message = named(parsed.message);
        return false;
    }
    for (const QString& note : parsed.notes)
        read.notes << named(note);
    layer.settings = parsed.settings;
    read.stack.append(layer);
    return true;
}

} // namespace

QString Layer::filterName() const {
    return isMissing() ? missing.value(filterKey).toString() : settings.filterClass().Name;
}

// Goes through renderedSettings, so the text skips the same layers as the rendering.
QStringList stackText(const Stack& stack) {
    QStringList chain;
    for (const Settings& settings : renderedSettings(stack))
        chain << settingsText(settings);
    return chain;
}

QList<Settings> renderedSettings(const Stack& stack) {
    QList<Settings> rendered;
    for (const Layer& layer : stack)
        if (layer.renders())
            rendered << layer.settings;
    return rendered;
}

QByteArray presetJson(const Stack& stack) {
    QJsonArray layers;
    for (const Layer& layer : stack)
        layers.append(layerJson(layer));
    // QJsonObject sorts its keys, so "layers" comes before "version" in the file; reading goes by
    // key and does not depend on the order.
    return QJsonDocument(
               QJsonObject{{formatKey, formatName}, {versionKey, presetVersion}, {layersKey, layers}})
        .toJson(QJsonDocument::Indented);
}

ReadPreset readPreset(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(path, file.errorString());
    // A preset is a few lines; a file far larger than any is not read into memory.
    constexpr qint64 largestPreset = 16 << 20;
    // The limit is 16 << 20 = 16777216 bytes; a file of exactly that size is still read.
    if (file.size() > largestPreset)
        return unreadable(path, QStringLiteral("%1 bytes is too large for a preset").arg(file.size()));
    return presetFromJson(file.readAll(), path);
}

ReadPreset presetFromJson(const QByteArray& json, const QString& path) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return unreadable(
            path, QStringLiteral("not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset));
    // JSON whose top level is not an object gives an empty object here, which the format check
    // then refuses.
    const QJsonObject preset = document.object();
    if (preset.value(formatKey).toString() != formatName || !preset.value(layersKey).isArray())
        return unreadable(path, QStringLiteral("not a Prismatica preset"));
    // Compared as JSON values, so a missing version or the string "1" is refused too.
    if (preset.value(versionKey) != QJsonValue(presetVersion))
        return unreadable(path,
                          QStringLiteral("a preset of version %1, which this Prismatica does not read (it "
                                         "reads version %2)")
                              .arg(preset.value(versionKey).toVariant().toString())
                              .arg(presetVersion));
    ReadPreset read;
    const QString fileName = QFileInfo(path).fileName();
    // The first layer that fails ends the reading: the layers and notes gathered so far are
    // dropped, and only the error and its message are returned.
    for (const QJsonValue& layer : preset.value(layersKey).toArray())
        if (!readLayer(layer, fileName, read))
            return {{}, read.error, false, read.message, {}};
    return read;
}

QString presetFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/prismatica/presets");
}

QStringList presetNames() {
    // QDir takes an empty path as the working directory, whose presets would be listed instead.
    if (presetFolder().isEmpty())
        return {};
    QStringList names;
    // Only the last suffix is cut: "soft.glow.prismatica" is listed as "soft.glow".
    for (const QFileInfo& file :
         QDir(presetFolder())
             .entryInfoList({QStringLiteral("*.") + presetSuffix}, QDir::Files | QDir::Readable, QDir::Name))
        names << file.completeBaseName();
    return names;
}

bool writePreset(const Stack& stack, const QString& path, QString& problem) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that replaces the target at commit(). If a step fails,
    // the later ones are not tried and the target keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(presetJson(stack)) < 0 || !file.commit()) {
        problem = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), file.errorString());
        return false;
    }
    return true;
}

} // namespace prismatica
