// A thousand selections leave the window with what it had: filter objects, widgets, GL textures,
// framebuffers and programs, all counted through the library and Qt.
#include "WindowDriver.h"

#include "FloatAnimation.h"
#include "GpuContext.h"

#include <QApplication>
#include <QRandomGenerator>

using namespace prismatica;

using namespace WindowDriver;

namespace {

struct Resources {
    int filters = 0;
    int widgets = 0;
    int objects = 0; // QObjects below the window: widgets, animations, effects
    GpuObjectCounts gpu;

    bool operator==(const Resources&) const = default;
};

Resources Count(const TfrmMain& window) {
    // Rows, handles and finished animations go through deferred deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return {windowFilters(), int(QApplication::allWidgets().size()),
            int(window.findChildren<QObject*>().size()), GpuContext::liveObjects()};
}

QByteArray Describe(const Resources& r) {
    return QStringLiteral("%1 filters, %2 widgets, %3 objects, %4 textures, %5 framebuffers, %6 programs")
        .arg(r.filters)
        .arg(r.widgets)
        .arg(r.objects)
        .arg(r.gpu.textures)
        .arg(r.gpu.framebuffers)
        .arg(r.gpu.programs)
        .toUtf8();
}

// The strip's slide and the button's fade have ended; ended animations are counted as objects like any other.
bool Settled(const TfrmMain& window) {
    const auto animations = window.findChildren<FloatAnimation*>();
    return std::none_of(animations.cbegin(), animations.cend(),
                        [](const FloatAnimation* animation) { return animation->isRunning(); });
}

} // namespace

class ResourcesTest : public QObject {
    Q_OBJECT

private slots:
    void aThousandSelectionsLeaveNothingBehind();
};

void ResourcesTest::aThousandSelectionsLeaveNothingBehind() {
    TfrmMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // Every filter once, so that every program has been compiled before counting starts. Transitions are
    // left for last and chosen within their category, so the strip slides only once.
    QStringList categories;
    FillCategoryList(categories);
    categories.removeAll("Transition");
    categories.append("Transition");
    QList<QPair<QString, QString>> selections;
    for (const QString& category : categories) {
        QStringList filters;
        FillFilterList(category, filters);
        for (const QString& filter : filters)
            selections.append({category, filter});
    }
    for (const auto& [category, filter] : selections)
        QVERIFY(choose(w, category, filter));
    QTRY_VERIFY(!w.panelTransition->isHidden() && w.panelTransition->height() == 36);
    QVERIFY(choose(w, "Transition", "Fade"));
    QTRY_VERIFY(Settled(w));
    const Resources before = Count(w);
    QCOMPARE(before.filters, 0); // the window holds settings; filter objects are the renderer's
    QVERIFY(before.gpu.textures > 0 && before.gpu.framebuffers > 0 && before.gpu.programs > 0);

    // A transition now and then, so that the strip and the playback animation come and go too.
    QRandomGenerator random(12);
    const qsizetype firstTransition = selections.size() - [] {
        QStringList transitions;
        FillFilterList("Transition", transitions);
        return transitions.size();
    }();
    for (int i = 0; i < 1000; ++i) {
        const qsizetype pick = i % 50 == 49
                                   ? firstTransition + random.bounded(selections.size() - firstTransition)
                                   : random.bounded(firstTransition);
        QVERIFY(choose(w, selections[pick].first, selections[pick].second));
    }
    QVERIFY(choose(w, "Transition", "Blinds"));
    QVERIFY(choose(w, "Transition", "Fade"));
    QTRY_VERIFY(Settled(w));

    const Resources after = Count(w);
    QVERIFY2(after == before, Describe(before) + " before, " + Describe(after) + " after");
}

QTEST_MAIN(ResourcesTest)
#include "tst_resources.moc"
