// The session between the window and its render thread: every preview asked for is answered, in order, with
// the newest values, however requests, selections, warm-ups, saves and benchmark runs interleave.
#include "Filter.h"
#include "FilterSession.h"
#include "GpuContext.h"
#include "RenderThread.h"
#include "ShrinkPicture.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace prismatica;

namespace {

QImage pebbles() {
    return QImage(QStringLiteral(":/pictures/pebbles.png"))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The preview a fresh filter object makes of the session's current state.
QImage expectedPreview(const FilterSession& session) {
    const QImage& full = session.input();
    const double scale = session.viewScale();
    const QImage input = scale < 1 ? PreviewPicture(full, scale) : full;
    if (!session.settings())
        return input;
    const QImage target = scale < 1 ? PreviewPicture(session.target(), scale) : session.target();
    Filter reference(*session.settings());
    reference.setPixelScale(shrinkScale(full.size(), input.size()), full.size());
    reference.setInput(input);
    reference.setTarget(target);
    reference.setOutputRegion(PreviewRegion(session.viewRegion(), scale));
    return reference.render();
}

} // namespace

class FilterSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyPreviewAskedForIsShown_data();
    void everyPreviewAskedForIsShown();
};

void FilterSessionTest::initTestCase() {
    QVERIFY2(GpuContext::instance(), "these tests need an OpenGL 3.3 context (run under xvfb-run)");
}

void FilterSessionTest::everyPreviewAskedForIsShown_data() {
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 6; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

// Random interleavings of what the window does, some right after another and some with the render thread
// given time to start on them. At the end the session must settle, showing the newest values, and every
// save and timed run must have been answered, in order.
void FilterSessionTest::everyPreviewAskedForIsShown() {
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    static const QStringList filters{"Invert", "Swirl", "Gaussian Blur", "Radial Blur", "Slide"};
    const QImage input = pebbles();
    FilterSession session;
    session.setInput(input);
    session.setTarget(input.mirrored());
    QSignalSpy shown(&session, &FilterSession::previewReady);
    QSignalSpy failed(&session, &FilterSession::previewFailed);
    QList<quint64> fullAsked, fullAnswered;
    connect(&session, &FilterSession::fullRendered, this,
            [&](quint64 serial, const QImage&, bool) { fullAnswered << serial; });
    connect(&session, &FilterSession::timed, this,
            [&](quint64 serial, double, bool) { fullAnswered << serial; });

    session.choose(filters[0]);
    for (int step = 0; step < 120; ++step) {
        switch (random.bounded(9)) {
        case 0:
            session.release();
            session.choose(filters[random.bounded(int(filters.size()))]);
            session.requestPreview();
            break;
        case 1:
            session.warmUp(filters[random.bounded(int(filters.size()))]);
            break;
        case 2:
            if (const quint64 serial = random.bounded(2) ? session.renderFull() : session.timeRun())
                fullAsked << serial;
            break;
        case 3:
            session.setViewScale(random.bounded(2) ? 1.0 : 0.2 + random.bounded(0.8));
            session.setViewRegion(QRect(random.bounded(300), random.bounded(200), 1 + random.bounded(400),
                                        1 + random.bounded(300)));
            session.requestPreview();
            break;
        case 4:
            QTest::qWait(random.bounded(30));
            break;
        default:
            if (const Settings* settings = session.settings(); settings && !settings->values().isEmpty()) {
                const FilterValueRec value = settings->record().Values.first();
                if (value.ValueType == vtFloat || value.ValueType == vtInteger)
                    session.setValue(0, value.Min.toDouble() +
                                            random.bounded(value.Max.toDouble() - value.Min.toDouble()));
            }
            session.requestPreview();
        }
        if (random.bounded(3) == 0)
            QCoreApplication::processEvents();
    }

    QVERIFY(QTest::qWaitFor([&] { return !session.previewPending(); }, 60000));
    QVERIFY(QTest::qWaitFor([&] { return fullAnswered.size() == fullAsked.size(); }, 60000));
    QCOMPARE(fullAnswered, fullAsked);
    QCOMPARE(failed.count(), 0);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last().at(0).value<QImage>(), expectedPreview(session));
}

QTEST_MAIN(FilterSessionTest)
#include "tst_filter_session.moc"
