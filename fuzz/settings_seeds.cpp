// Writes a seed for the filter settings target for every filter of the catalogue: the filter with each
// parameter at its default, as the programs print it, and an animation of its first number.
//   fuzz_settings_seeds FOLDER

#include "Catalogue.h"
#include "FilterSettings.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace prismatica;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    const QStringList names = allFilterNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const FilterClass& cls = *FindFilterClass(names[i]);
        QStringList settings, sweeps;
        for (const ParameterDeclaration& p : cls.Params) {
            if (p.ValueType != vtBitmap)
                settings << p.Name + QLatin1Char('=') +
                                formatSettingValue(p, placedDefault(p, DesignInputSize));
            if (p.ValueType == vtFloat || p.ValueType == vtInteger)
                sweeps << p.Name + QLatin1Char('=') + formatSettingValue(p, p.Min) + QLatin1Char(':') +
                              formatSettingValue(p, p.Max);
        }
        QFile seed(folder.filePath(QString::number(i)));
        if (!seed.open(QIODevice::WriteOnly))
            return 1;
        seed.write((cls.Name + QLatin1Char(':') + settings.join(QLatin1Char(',')) + QLatin1Char('\n') +
                    sweeps.value(0))
                       .toUtf8());
    }
    std::printf("%lld seeds in %s\n", qint64(names.size()), argv[1]);
    return 0;
}
