#pragma once
// Video files read back with FFmpeg's programs (ffprobe and ffmpeg, Debian's ffmpeg package), and pictures
// compared as the files hold them.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

// A clip as read back: when each frame starts, how long the whole lasts, and the pictures (straight RGBA).
struct Clip {
    QList<double> starts;
    double seconds = 0;
    QSize size;
    QList<QImage> pictures;
};

inline QByteArray runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// Video and GIF: timing from ffprobe, pictures decoded by ffmpeg (libvpx's decoder for VP9, which reads the
// alpha plane that FFmpeg's own decoder leaves out).
inline Clip readWithFfmpeg(const QString& path) {
    Clip clip;
    const QJsonObject probe =
        QJsonDocument::fromJson(
            runTool("ffprobe",
                    {"-v", "error", "-select_streams", "v:0", "-show_entries",
                     "stream=width,height:stream_side_data=rotation:frame=pts_time:format=duration", "-of",
                     "json", path}))
            .object();
    const QJsonObject stream = probe["streams"][0].toObject();
    clip.size = QSize(stream["width"].toInt(), stream["height"].toInt());
    // ffmpeg turns the frames upright as the display matrix says.
    if (std::abs(stream["side_data_list"][0]["rotation"].toInt()) == 90)
        clip.size.transpose();
    clip.seconds = probe["format"]["duration"].toString().toDouble();
    for (const QJsonValue& frame : probe["frames"].toArray())
        clip.starts << frame["pts_time"].toString().toDouble();

    QStringList decode{"-v", "error"};
    if (path.endsWith(".webm"))
        decode << "-c:v"
               << "libvpx-vp9";
    decode << "-i" << path << "-fps_mode"
           << "passthrough"
           << "-f"
           << "rawvideo"
           << "-pix_fmt"
           << "rgba"
           << "-";
    const QByteArray pixels = runTool("ffmpeg", decode);
    const qsizetype frameBytes = qsizetype(clip.size.width()) * clip.size.height() * 4;
    for (qsizetype at = 0; frameBytes > 0 && at + frameBytes <= pixels.size(); at += frameBytes)
        clip.pictures << QImage(reinterpret_cast<const uchar*>(pixels.constData() + at), clip.size.width(),
                                clip.size.height(), QImage::Format_RGBA8888)
                             .copy();
    return clip;
}

// The mean difference of the premultiplied channels (colour laid over black where `withAlpha` is off, as
// a format without alpha holds it), in levels of 0..255.
inline double meanDifference(const QImage& a, const QImage& b, bool withAlpha) {
    if (a.size() != b.size() || a.isNull())
        return 256;
    const QImage pa = a.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    double sum = 0;
    const int channels = withAlpha ? 4 : 3;
    for (int y = 0; y < pa.height(); ++y)
        for (int x = 0; x < pa.width(); ++x)
            for (int c = 0; c < channels; ++c)
                sum += std::abs(int(pa.constScanLine(y)[x * 4 + c]) - int(pb.constScanLine(y)[x * 4 + c]));
    return sum / (double(pa.width()) * pa.height() * channels);
}

// The streams of a file as ffprobe sees them.
struct Streams {
    QList<double> frameStarts; // of the video, in order
    QString videoCodec, frameRate;
    QSize size;
    bool rotationTag = false; // a display matrix on the video stream
    QString audioCodec;       // empty: no audio stream
    double audioSeconds = 0;
};

inline Streams probe(const QString& path) {
    Streams streams;
    const QJsonObject video =
        QJsonDocument::fromJson(
            runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                "stream=codec_name,width,height,avg_frame_rate:stream_side_"
                                "data:frame=pts_time",
                                "-of", "json", path}))
            .object();
    const QJsonObject stream = video["streams"][0].toObject();
    streams.videoCodec = stream["codec_name"].toString();
    streams.frameRate = stream["avg_frame_rate"].toString();
    streams.size = QSize(stream["width"].toInt(), stream["height"].toInt());
    streams.rotationTag = !stream["side_data_list"].toArray().isEmpty();
    for (const QJsonValue& frame : video["frames"].toArray())
        streams.frameStarts << frame["pts_time"].toString().toDouble();
    std::sort(streams.frameStarts.begin(), streams.frameStarts.end());
    // The sound's length from its packets: WebM says no duration for its streams.
    const QJsonObject audio =
        QJsonDocument::fromJson(runTool("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                                    "stream=codec_name:packet=pts_time,"
                                                    "duration_time",
                                                    "-of", "json", path}))
            .object();
    streams.audioCodec = audio["streams"][0]["codec_name"].toString();
    const QJsonArray packets = audio["packets"].toArray();
    if (!packets.isEmpty())
        streams.audioSeconds = packets.last()["pts_time"].toString().toDouble() +
                               packets.last()["duration_time"].toString().toDouble() -
                               packets.first()["pts_time"].toString().toDouble();
    return streams;
}

// Runs ffmpeg (quietly, overwriting) to make a fixture.
inline bool makeClip(const QStringList& arguments) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

// A test's folder of fixture clips, and of the outputs named "out..." that each test function writes and
// that a failing run must not leave behind.
class FixtureFolder {
public:
    bool isValid() const { return dir_.isValid(); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QStringList outputs() const { return QDir(dir_.path()).entryList({"out*"}, QDir::Files); }
    void removeOutputs() const {
        for (const QString& name : outputs())
            QFile::remove(path(name));
    }

private:
    QTemporaryDir dir_;
};
