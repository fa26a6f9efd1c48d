#include "Main.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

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
    TfrmMain window;
    frmMain = &window;
    window.show();
    const int result = application.exec();
    frmMain = nullptr;
    return result;
}
