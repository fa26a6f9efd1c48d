// The window program started with a picture and closed as a user closes it: it ends with status 0 and, in the
// sanitizer build, with no leak report (the GL driver stays loaded until LeakSanitizer has looked, so that
// what it keeps for the life of the process is not taken for a leak of an unknown module).
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A reply of xcb, freed with free() as xcb asks.
template <class Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The windows shown below the root whose title holds `title`. (Qt gives its hidden windows, such as the one
// behind an off-screen GL surface, the application's name too.)
QList<xcb_window_t> windowsTitled(xcb_connection_t* connection, xcb_window_t root, const QByteArray& title) {
    QList<xcb_window_t> found;
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    if (!tree)
        return found;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const XcbReply<xcb_get_property_reply_t> name(
            xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 1024),
                nullptr),
            &std::free);
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]),
                                            nullptr),
            &std::free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        if (name && QByteArray(static_cast<const char*>(xcb_get_property_value(name.get())),
                               xcb_get_property_value_length(name.get()))
                        .contains(title))
            found << children[i];
    }
    return found;
}

// What a window manager sends when the window's close button is pressed.
void requestClose(xcb_connection_t* connection, xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atomNamed(connection, "WM_PROTOCOLS");
    event.data.data32[0] = atomNamed(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

} // namespace

class WindowProgramTest : public QObject {
    Q_OBJECT

private slots:
    void closingTheWindowEndsTheProgramCleanly();
};

void WindowProgramTest::closingTheWindowEndsTheProgramCleanly() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    const auto disconnect = qScopeGuard([connection] { xcb_disconnect(connection); });
    QVERIFY(!xcb_connection_has_error(connection));
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;

    // Opening a picture measures it against the GPU's limits: the GL driver is loaded.
    QTemporaryDir dir;
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(dir.filePath("picture.png")));
    QProcess program;
    program.start(QStringLiteral(PRISMATICA_WINDOW), {dir.filePath("picture.png")});
    QVERIFY(program.waitForStarted());
    QList<xcb_window_t> windows;
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !(windows = windowsTitled(connection, root, QByteArrayLiteral("Prismatica"))).isEmpty();
        },
        120000));

    for (const xcb_window_t window : windows)
        requestClose(connection, window);
    const bool ended = program.waitForFinished(120000);
    if (!ended)
        program.kill();
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(ended, qPrintable(said));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, qPrintable(said));
    QVERIFY2(!said.contains("LeakSanitizer"), qPrintable(said));
}

QTEST_GUILESS_MAIN(WindowProgramTest)
#include "tst_window_program.moc"
