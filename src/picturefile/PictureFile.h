#pragma once

#include "PhotoData.h"
#include "PictureDepth.h"

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A picture file read for use as a filter's Input or Target, or why there is none.
struct PictureFile {
    QImage picture;
    QString
        reason; // why the file cannot be used, as a clause ("it is a folder, not a picture"); empty if read
    PhotoData photo;   // what the file carries beside the pixels, for results to keep
    QStringList notes; // what of it was left out and why, as clauses; the picture is read all the same

    bool ok() const { return reason.isEmpty(); }
};

// Reads a picture file with the orientation its EXIF data gives, and its metadata and colour profile. Refuses
// what cannot be read, what is not a regular file (a named pipe or a device, without opening it), what is
// truncated, and what would be too large to allocate or to render on the GPU, and a CMYK JPEG. A truncated
// PNG or JPEG is refused before it is decoded, so that the decoders say nothing of it on the terminal.
// The picture is in the format filters work on at `depth` (PictureDepth.h); without one, at the depth the
// file holds: 16 bits a channel for a 16-bit or floating-point PNG or TIFF, else 8.
// `spare`, a picture no longer needed (in a batch, the one written last), lends its memory to the picture
// read when their sizes match, which saves allocating and clearing it; otherwise it is let go.
PictureFile ReadPictureFile(const QString& path,
                            std::optional<prismatica::ChannelDepth> depth = prismatica::ChannelDepth::Eight,
                            QImage spare = {});

// Why a picture of this size cannot be used (as a clause), or an empty string. Filters work on 32-bit pixels,
// or 64-bit ones at 16 bits a channel.
QString PictureSizeProblem(QSize size, prismatica::ChannelDepth depth = prismatica::ChannelDepth::Eight);

// Raises Qt's limit on the memory one decoded picture may take (128 MB by default, less than a 60 MP photo
// needs) to what this machine can hold: an eighth of its memory, at most 2 GB. Pictures are still refused
// beyond the GPU's texture limit. Called by the reader; idempotent.
void AllowPicturesThisMachineHolds();

// Whether the contents of a PNG or JPEG file ("png", "jpeg": the formats as QImageReader names them) end
// before its picture does; false for other formats, whose decoders say so themselves.
bool PictureCutShort(QByteArrayView contents, QByteArrayView format);

// The size a picture file says it has, without decoding it; invalid when it cannot tell or it is not a
// regular file.
QSize PictureFileSize(const QString& path);
// A quick look at a JPEG: decoded at a reduced size no smaller than `atLeast` (libjpeg scales while it
// decodes, so this takes a fraction of a full decode); null for other formats or when it fails.
QImage QuickLook(const QString& path, QSize atLeast);

class OutputFile;
class QImageWriter;

// Encodes `picture` with `writer`, whose format and settings the caller chose, into `file` (created already)
// and finishes writing it; why it could not, as a clause, or an empty string. What the image libraries print
// themselves goes into the reason instead of onto the terminal.
// With `photo`, what the picture's file carried is written into the encoded file before it is finished: what
// cannot be is left out, and `notes` say so.
QString EncodePicture(const QImage& picture, QImageWriter& writer, OutputFile& file,
                      const PhotoData& photo = {}, QStringList* notes = nullptr);

// What came of writing a picture file: why it was not written, as a clause, or nothing.
struct PictureWrite {
    QString reason; // the system's own when it has one ("No space left on device"); empty when written
    bool cancelled = false;
    QStringList notes; // what of the photo's data was left out of a written file, and why, as clauses

    bool ok() const { return reason.isEmpty(); }
};

// Writes a picture file in `format` as QImageWriter names it ("png", "jpeg", ...), at `quality` as
// QImageWriter::setQuality takes it (-1: the format's default), with the metadata and colour profile of
// `photo`. A picture of 16 bits a channel is written so in a PNG or TIFF file (a PNG at zlib's fastest
// level, unless a quality is given), and at 8 bits in the other formats, which hold no more. The file appears
// under its name only once complete: a failed write, or one that `cancelled` calls off on the way, leaves an
// older file of that name as it was and nothing else behind. Safe to call on any thread.
PictureWrite WritePictureFile(const QImage& picture, const QString& path, const QByteArray& format,
                              int quality = -1, const std::function<bool()>& cancelled = {},
                              const PhotoData& photo = {});
