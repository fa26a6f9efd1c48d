#pragma once

#include "PhotoData.h"

#include <QKeySequence>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QKeyEvent;
class QProgressDialog;
class TfrmMain;
class VideoSource;
struct LoadedPicture;

// What the user can do with the main window's preview beyond the editors: its context menu and keyboard
// shortcuts, dropping and pasting pictures, saving and copying the result, comparing with the Input while
// backslash is held, and resetting parameters (double-click on a row, "Reset all"). Problems are told in one
// message each and leave the pictures, the settings and the preview as they were.
class PreviewActions : public QObject {
    Q_OBJECT

public:
    explicit PreviewActions(TfrmMain& window);

    // Opens the pictures of the command line: the Input, then the second picture.
    void openFiles(const QStringList& paths);

    // The two reads of a large picture, which run at the same time away from the window's thread.
    enum class BackgroundRead { Whole, QuickLook };
    // Called on the reading thread as a read of a large picture ends, before the window hears of it; a test
    // holds one read back here to choose which of the two ends first. Empty in the application.
    static inline std::function<void(BackgroundRead)> backgroundReadEnding;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Role { Input, Target };
    enum class Metadata { Keep, Strip };

    QAction* addAction(const QString& text, const QKeySequence& shortcut = {});
    void addSeparator();
    void addTimeLimitMenu();
    void chooseFile(Role role);
    void pasteFromClipboard();
    void chooseSaveFile(Metadata metadata);
    void save(const QString& path, const PhotoData& photo);
    void copyResult();
    void withResult(const QString& doing, const std::function<void(const QImage&, QProgressDialog*)>& use);
    int startOpening(Role role);
    bool stillWanted(Role role, int opening) const;
    void open(const QString& path, Role role);
    void openClip(const QString& path, Role role);
    void readInBackground(const QString& path, QSize size, Role role, int opening);
    // The file read, if any, goes with the picture to the window; an Input that is a clip comes as `clip`,
    // its first frame decoded, in place of the picture.
    void use(const LoadedPicture& loaded, Role role, const QString& path = {},
             std::unique_ptr<VideoSource> clip = {});
    void tell(const QString& message, bool problem);
    bool handleDrop(QEvent* event);
    bool inWindow(QObject* object) const;
    bool handleCompareKey(QObject* watched, QKeyEvent* key);
    void endComparing();
    bool handleRowDoubleClick(QObject* watched);

    TfrmMain& window_;
    bool comparing_ = false;      // backslash is held: the preview shows the Input
    bool quickLookShown_ = false; // the preview shows a reduced look at an Input still being read
    // Counts the pictures opened in each role; a slow read that a later one of its role overtook is dropped.
    int opening_[2] = {};
    PhotoData inputPhoto_; // what the Input's file carries, for the saved result to keep
};
