#include "FilterFolders.h"
#include "GpuContext.h"
#include "Main.h"
#include "PreviewActions.h"
#include "RenderProcess.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include <cstdio>
#include <exception>

using namespace prismatica;

namespace {

// Shows an exception that escapes an event handler in a message box, and lets the message loop go on.
class Application : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            QMessageBox::critical(activeWindow(), applicationDisplayName(), QString::fromUtf8(error.what()));
        }
        return false;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    Application application(argc, argv);
    application.setApplicationDisplayName(QStringLiteral("Prismatica"));
    // Where the settings are kept: ~/.config/Prismatica/prismatica.conf.
    application.setOrganizationName(QStringLiteral("Prismatica"));
    application.setApplicationName(QStringLiteral("prismatica"));

    QCommandLineParser arguments;
    arguments.setApplicationDescription(QStringLiteral("Tries GPU image filters on a picture."));
    arguments.addHelpOption();
    arguments.addPositionalArgument(QStringLiteral("picture"), QStringLiteral("The picture to filter"),
                                    QStringLiteral("[PICTURE]"));
    arguments.addPositionalArgument(QStringLiteral("second-picture"),
                                    QStringLiteral("The second picture, for transitions and Blend"),
                                    QStringLiteral("[SECOND-PICTURE]"));
    const QCommandLineOption filtersOption(
        QStringLiteral("filters"),
        QStringLiteral(
            "Also loads the filter files (.frag, .glsl) of DIR, and reloads them when saved; may be "
            "repeated."),
        QStringLiteral("DIR"));
    arguments.addOption(filtersOption);
    arguments.process(application);

    // Loaded before the window lists the catalogue; problems go to stderr once and stay in the window.
    FilterFolders userFilters(userFilterFolders(arguments.values(filtersOption)));
    userFilters.load();
    for (const QString& problem : userFilters.problemLines())
        std::fprintf(stderr, "prismatica: %s\n", qPrintable(problem));
    userFilters.watchChanges();

    // The window asks its own context only what the GPU allows (a picture's largest side, whether filters can
    // run at all). Made now, before the window shows, its start-up cannot hold up the first picture opened.
    GpuContext::instance();

    // Filters render in a process of their own: one that never ends or crashes costs a restart of that
    // process, not the window.
    TfrmMain window(nullptr, std::make_unique<RenderProcess>());
    window.WatchFilterFolders(userFilters);
    frmMain = &window;
    window.show();
    window.Actions().openFiles(arguments.positionalArguments());
    const int result = application.exec();
    frmMain = nullptr;
    return result;
}
