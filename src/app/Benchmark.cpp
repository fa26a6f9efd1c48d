#include "Benchmark.h"

#include "FilterSession.h"

#include <QCoreApplication>

Benchmark::Figures Benchmark::run(int passes) {
    Figures figures;
    for (int pass = 0; pass < passes; ++pass) {
        if (!session_.hasFilters())
            continue;
        ++figures.runs;
        figures.totalMilliseconds += timeOneRun();
        QCoreApplication::processEvents();
    }
    return figures;
}

// Polls rather than running a nested event loop: quitting the application ends nested loops early, and a
// benchmark runs to its end even when the window is closed meanwhile.
double Benchmark::timeOneRun() {
    const quint64 serial = session_.timeRun();
    bool arrived = false;
    double time = 0;
    const QMetaObject::Connection connection =
        QObject::connect(&session_, &FilterSession::timed, [&](quint64 done, double milliseconds, bool ok) {
            if (done != serial)
                return;
            arrived = true;
            time = ok ? milliseconds : 0;
        });
    while (!arrived)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(connection);
    return time;
}
