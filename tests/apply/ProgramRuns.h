#pragma once
// Running the command-line programs as processes, and what the library renders to compare their files with.
#include "Catalogue.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

struct Outcome {
    int status = -1;
    QString out, err;
};

inline Outcome runProgram(const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

inline Outcome apply(const QStringList& arguments,
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    return runProgram(QStringLiteral(PRISMATICA_APPLY), arguments, environment);
}

// What differs from a run that ended with `status` and one line on stderr, "prismatica-apply: " and then text
// that `pattern` matches; empty when nothing does.
inline QString oneLineEndDiffers(const Outcome& outcome, int status, const QString& pattern) {
    const QString prefix = QStringLiteral("prismatica-apply: ");
    if (outcome.status != status)
        return QStringLiteral("status %1, not %2: %3").arg(outcome.status).arg(status).arg(outcome.err);
    if (!outcome.err.startsWith(prefix) || outcome.err.count(QLatin1Char('\n')) != 1)
        return QStringLiteral("not one line: ") + outcome.err;
    const QString line = outcome.err.trimmed().mid(prefix.size());
    return QRegularExpression(pattern).match(line).hasMatch() ? QString() : line;
}

using Chain = QList<QPair<QString, QVariantMap>>;

// What the library renders for a chain of filters with these values, for comparing with the files.
inline QImage renderChain(QImage picture, const Chain& chain, const QImage& target) {
    for (const auto& [name, values] : chain) {
        auto filter = prismatica::CreateFilter(name);
        if (!filter)
            return {};
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            filter->setValue(it.key(), it.value());
        filter->setInput(picture);
        filter->setTarget(target);
        picture = filter->render();
    }
    return picture;
}

// The largest difference of any channel, straight (not premultiplied) as the files hold them.
inline int maxChannelDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 256;
    const QImage pa = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage pb = b.convertToFormat(QImage::Format_RGBA8888);
    int worst = 0;
    for (int y = 0; y < pa.height(); ++y)
        for (int i = 0; i < pa.width() * 4; ++i)
            worst = std::max(worst, std::abs(int(pa.constScanLine(y)[i]) - int(pb.constScanLine(y)[i])));
    return worst;
}
