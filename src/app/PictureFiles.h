#pragma once

#include "PhotoData.h"

#include <QImage>
#include <QString>

#include <functional>

class QMimeData;

// A picture read for use as a filter's Input or Target, or the message that says why there is none.
struct LoadedPicture {
    QImage picture;  // at 8 bits a channel, which previews show
    QImage deep;     // the same at 16 bits a channel when the file holds more than 8; null otherwise
    QString problem; // names the file and the reason; empty when the picture was read
    QString note;    // something the user should know although the picture was read
    PhotoData photo; // what the picture's file carries beside the pixels

    bool ok() const { return problem.isEmpty(); }
};

// Reads a picture file as ReadPictureFile does, at 8 bits and, for a file of more, at 16 as well; a refusal
// is a message naming the file and the reason.
LoadedPicture ReadPicture(const QString& path);
// The message for a file that cannot be opened, the reason given as a clause.
QString CannotOpen(const QString& path, const QString& reason);

// The picture that dropped or pasted data carries: image data, or the first local file that reads as a
// picture (with a note when there were several files). Non-local URLs are refused with a message.
LoadedPicture PictureFromMimeData(const QMimeData& data);
// Whether the data can be a picture at all, to accept or refuse a drag early.
bool MayHoldPicture(const QMimeData& data);

// Writes the picture in the format its extension names (PNG keeps alpha), with the metadata and colour
// profile of `photo`. A failed save, or one that `cancelled` calls off once the picture is encoded, leaves an
// existing file untouched and no other behind. Returns an empty string on success, otherwise a message naming
// the file and the reason; `note`, if given, says what of `photo` a written file was saved without. Safe to
// call on any thread.
QString SavePicture(const QImage& picture, const QString& path, const std::function<bool()>& cancelled = {},
                    const PhotoData& photo = {}, QString* note = nullptr);

// Filters for the file dialogs: every picture format and clip that can be read, and the formats a result is
// saved in.
QString OpenDialogFilter();
QStringList SaveDialogFilters();
