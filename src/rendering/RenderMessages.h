#pragma once

#include "Renderer.h"

#include <QByteArray>
#include <QImage>

#include <variant>

// The messages between the window and its render process. Each is a header (the magic "PRSM", the format's
// version, the message's type and the length of what follows, 12 bytes in all) and a body. Pictures do not
// travel in messages: a message says where in shared memory a picture lies (SharedPicture).
//
// The decoder takes bytes from another process, which may have died half way or be of another build: it
// refuses anything cut short, too long, of another version or with values out of range, and never reads
// outside what it was given.
namespace RenderMessages {

inline constexpr quint16 version = 4;
inline constexpr int headerSize = 12;
// Far beyond any message: a body longer than this is refused before it is read.
inline constexpr quint32 mostBodyBytes = 4u << 20;

// Where a picture lies in a shared memory file: its shape, and the offset of its first byte. The id changes
// whenever its pixels do, so that a reader copies each picture once.
struct SharedPicture {
    qint64 id = 0;
    qint64 offset = 0;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    QImage::Format format = QImage::Format_Invalid;

    bool isNull() const { return width == 0 || height == 0; }
    qint64 bytes() const { return qint64(bytesPerLine) * height; }
    bool operator==(const SharedPicture&) const = default;
};

// A filter's settings as they travel: the class as its name and its passes' shader paths, which the render
// process looks up in its own catalogue or reads from the filter's file, and the values by name.
struct SettingsMessage {
    QString filterName;
    QStringList shaders;
    QSize placedOn; // empty when the settings are not placed on a picture
    QList<QPair<QString, QVariant>> values;

    static SettingsMessage of(const prismatica::Settings& settings);
    static QList<SettingsMessage> of(const QList<prismatica::Settings>& chain);
    // The settings of `cls`, the class looked up, with these values: the same settings when it is the class
    // they were sent with. Values of parameters it does not declare are dropped.
    prismatica::Settings with(const prismatica::FilterClass& cls) const;
};

// A job for the render process: its chain travels as `chain` (the job's own is not sent, and is empty in a
// decoded message); its pictures are null. The Input lies in the deep Input's file when it has 16 bits a
// channel, else with the Target in the pictures' file.
struct JobMessage {
    RenderJob job;
    QList<SettingsMessage> chain;
    SharedPicture input;
    SharedPicture target;
    bool inputIsDeep = false;
};

// What the render process did with a job. The result picture lies in the result's shared memory file.
struct OutcomeMessage {
    RenderOutcome outcome;
    SharedPicture picture;
    // The picture is a preview converted to the job's screen colour space (RenderJob::screenSpace).
    bool inScreenColours = false;
    // Why each shader of the job's filter failed to build, by shader path: empty where it built.
    QList<QPair<QString, QString>> buildProblems;
};

// The render process can render: it has made its OpenGL context. Sent once, before any outcome; its body is
// empty.
struct ReadyMessage {};

using Message = std::variant<JobMessage, OutcomeMessage, ReadyMessage>;

QByteArray encode(const JobMessage& message);
QByteArray encode(const OutcomeMessage& message);
QByteArray encode(const ReadyMessage& message);

// How many bytes the message at the start of `bytes` takes, header and body, once its header has arrived;
// 0 before that, -1 when the start is no message of this version (the stream cannot be trusted after that).
qsizetype messageLength(const QByteArray& bytes);

// Exactly one whole message, or why it is refused.
struct Decoded {
    std::optional<Message> message;
    QString problem;
};
Decoded decode(const QByteArray& bytes);

} // namespace RenderMessages
