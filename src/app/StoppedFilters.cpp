/*
 * Stores a digest for each stopped filter in the settings under a key made from its name, and
 * compares it with a fresh digest when asked.
 */
#include "StoppedFilters.h"

#include "Catalogue.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSettings>
#include <QUrl>

using namespace prismatica;

namespace {

const QString group = QStringLiteral("stoppedFilters");

// Names may hold the characters QSettings reads as key separators.
QString keyOf(const QString& filterName) {
    // Lower case makes the lookup ignore case; "Blur/Soft" becomes "blur%2Fsoft", one key and not
    // a nested group.
    return group + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(filterName.toLower()));
}

} // namespace

QByteArray StoppedFilters::fingerprint(const QString& filterName) {
    const FilterClass* cls = FindFilterClass(filterName);
    if (!cls)
        return {};
    QCryptographicHash digest(QCryptographicHash::Sha1);
    for (const RenderPass& pass : cls->Passes) {
        // The path counts as well as the content, so a file that cannot be opened still adds to
        // the digest.
        digest.addData(pass.shader.toUtf8());
        QFile file(pass.shader);
        if (file.open(QIODevice::ReadOnly))
            digest.addData(&file);
    }
    return digest.result().toHex();
}

void StoppedFilters::remember(const QString& filterName) {
    if (const QByteArray stamp = fingerprint(filterName); !stamp.isEmpty())
        QSettings().setValue(keyOf(filterName), stamp);
}

bool StoppedFilters::remembers(const QString& filterName) {
    QSettings settings;
    const QString key = keyOf(filterName);
    if (!settings.contains(key))
        return false;
    if (settings.value(key).toByteArray() == fingerprint(filterName))
        return true;
    settings.remove(key);
    return false;
}
