#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

// EXIF, XMP and IPTC as read from a photo's file; shared, never changed once read.
struct PhotoMetadata;

// What a photo's file carries beside its pixels, for a result written from them to keep: its metadata and the
// ICC profile that says what its pixel values mean. Cheap to copy; empty for a picture read from no file.
struct PhotoData {
    std::shared_ptr<const PhotoMetadata> metadata; // null when there is none
    QByteArray iccProfile; // as embedded in the file, byte for byte; empty for sRGB and untagged pictures

    // The profile alone: what a result saved without metadata keeps, since its pixels mean the same.
    PhotoData withoutMetadata() const { return {nullptr, iccProfile}; }
    PhotoData withoutProfile() const { return {metadata, {}}; }
};

// Reads what the picture file at `path` carries. What is damaged, or what the RGB results cannot carry, is
// left out and a note says so ("its colour profile is damaged, so it is taken as sRGB ...").
PhotoData ReadPhotoData(const QString& path, QStringList& notes);

// The picture file `encoded`, just encoded at `size` pixels with the orientation already applied, with
// `photo` written into it: Orientation becomes 1, the recorded pixel dimensions `size`, and the embedded
// thumbnail goes. What cannot be written is left out and `notes` say so; at worst `encoded` comes back as it
// was.
QByteArray WithPhotoData(const QByteArray& encoded, const PhotoData& photo, QSize size, QStringList& notes);

// Why a JPEG file cannot be used, from its frame header, as a clause; empty when it can. A CMYK JPEG's
// colours need its profile to become RGB, which the decoder does not apply.
QString JpegColourProblem(QByteArrayView contents);
