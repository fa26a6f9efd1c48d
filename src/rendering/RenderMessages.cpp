/*
 * Turns the messages between window and render process into bytes and back. One set of field
 * templates serves both directions: given a Writer they append each field to a byte array, given a
 * Reader they fill the same fields in the same order, checking each as it comes. framed() puts the
 * header before a body; messageLength() reads that header to find a message's end in a stream;
 * decode() wants exactly one whole message. A Reader's failure is sticky, so the field templates
 * run to their end without testing for errors, and decode() looks once, afterwards, and discards
 * what was half filled.
 */
#include "RenderMessages.h"

#include <QColorSpace>
#include <QPointF>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace RenderMessages {
namespace {

constexpr char magic[4] = {'P', 'R', 'S', 'M'};
// The numbers travel in the header. messageLength() accepts the range from Job to Ready, so a type
// added outside it is refused until that check is widened.
enum class Type : quint16 { Job = 1, Outcome = 2, Ready = 3 };

// Bounds far beyond real jobs, which keep a decoder from making large lists out of a few bytes.
constexpr quint32 mostListItems = 4096;
// At 8 bytes a pixel a line this wide takes 8 MiB, so width times pixel size in pictureFields()
// stays within an int.
constexpr int mostPictureSide = 1 << 20;
// A profile of primaries and curves takes a few kilobytes; one that also carries large tables is not sent
// (its pictures are shown unconverted), so that a message stays far within its bound.
constexpr qsizetype mostProfileBytes = 1 << 20;

// The tag's number precedes each value, from None = 0 up to Point = 5. Putting a new kind between
// the others would renumber those after it and so change the format.
enum class ValueTag : quint8 { None, Bool, Int, UInt, Double, Point };

// Appends fields to a byte array it does not own, which must outlive it. Its methods mirror the
// Reader's by name and parameters, so that one template can call either; limits passed to it go
// unused, since checking is done on reading.
class Writer {
public:
    explicit Writer(QByteArray& out) : out_(out) {}

    template <class Enum> void choice(const Enum& value, Enum) { whole(quint8(value)); }
    void flag(const bool& value) { whole(quint8(value)); }
    // Every number goes through here: its width on the wire is that of the argument's type, which
    // is why callers cast to a fixed-size type first.
    template <class Whole> void whole(const Whole& value) {
        char bytes[sizeof(Whole)];
        qToLittleEndian(value, bytes);
        out_.append(bytes, sizeof bytes);
    }
    // The double's bits are sent as a 64-bit integer, so the value arrives exactly as it was.
    void real(const double& value, double, double) { whole(std::bit_cast<quint64>(value)); }
    void point(const QPoint& value) {
        whole(qint32(value.x()));
        whole(qint32(value.y()));
    }
    void rect(const QRect& value) {
        point(value.topLeft());
        size(value.size());
    }
    void size(const QSize& value) {
        whole(qint32(value.width()));
        whole(qint32(value.height()));
    }
    void text(const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        whole(quint32(utf8.size()));
        out_.append(utf8);
    }
    // A length of 0 stands for an invalid space as well as for a profile over the bound; the
    // Reader leaves its space as it was for either.
    void profile(const QColorSpace& space) {
        const QByteArray icc = space.isValid() ? space.iccProfile() : QByteArray();
        const QByteArray sent = icc.size() <= mostProfileBytes ? icc : QByteArray();
        whole(quint32(sent.size()));
        out_.append(sent);
    }
    template <class List, class Item> void list(const List& items, Item&& item) {
        whole(quint32(items.size()));
        for (const auto& each : items)
            item(each);
    }
    void value(const QVariant& value) {
        switch (value.typeId()) {
        case QMetaType::Bool:
            return tagged(ValueTag::Bool, quint8(value.toBool()));
        case QMetaType::Int:
            return tagged(ValueTag::Int, qint32(value.toInt()));
        case QMetaType::UInt:
            return tagged(ValueTag::UInt, quint32(value.toUInt()));
        // A float is widened and comes back as a double: there is no tag of its own for it.
        case QMetaType::Double:
        case QMetaType::Float:
            return tagged(ValueTag::Double, std::bit_cast<quint64>(value.toDouble()));
        case QMetaType::QPointF: {
            const QPointF point = value.toPointF();
            whole(quint8(ValueTag::Point));
            real(point.x(), 0, 0);
            real(point.y(), 0, 0);
            return;
        }
        default: // no kind a filter holds: the filter drops it as it would drop any value of the wrong kind
            whole(quint8(ValueTag::None));
        }
    }
    bool ok() const { return true; }

private:
    template <class Whole> void tagged(ValueTag tag, Whole payload) {
        whole(quint8(tag));
        whole(payload);
    }
    QByteArray& out_;
};

// Reads what a Writer wrote. Once anything is wrong every later read does nothing, and ok() says so.
class Reader {
public:
    explicit Reader(QByteArrayView in) : in_(in) {}

    // Any byte above `last` fails the message, so a new enumerator with a higher value also needs
    // a new `last` where the field is listed.
    template <class Enum> void choice(Enum& value, Enum last) {
        quint8 raw = 0;
        whole(raw);
        check(raw <= quint8(last));
        if (ok_) // an enum holds none of the values past its last
            value = Enum(raw);
    }
    void flag(bool& value) {
        quint8 raw = 0;
        whole(raw);
        check(raw <= 1);
        value = raw == 1;
    }
    // On failure the value keeps what it held, which is why callers set theirs to zero first.
    // take() has already moved past the bytes, so they lie just before at_.
    template <class Whole> void whole(Whole& value) {
        if (!take(sizeof(Whole)))
            return;
        value = qFromLittleEndian<Whole>(in_.data() + at_ - sizeof(Whole));
    }
    // The finite test also turns away NaN and the infinities, whatever the bounds.
    void real(double& value, double lowest, double highest) {
        quint64 raw = 0;
        whole(raw);
        value = std::bit_cast<double>(raw);
        check(std::isfinite(value) && value >= lowest && value <= highest);
    }
    void point(QPoint& value) {
        qint32 x = 0, y = 0;
        whole(x);
        whole(y);
        value = QPoint(x, y);
    }
    void rect(QRect& value) {
        QPoint corner;
        qint32 width = 0, height = 0;
        point(corner);
        whole(width);
        whole(height);
        // QRect keeps its far edge in an int, computed as corner + size, then - 1: a rectangle for which an
        // int holds neither is no region of a picture.
        const auto edgeFits = [](int from, qint32 size) {
            // Reckoned in 64 bits, as the sum itself may overflow an int: a corner at 2147483647
            // passes with width 0 and is refused with width 1, while one at -2147483648 is refused
            // with width 0, its far edge being one less.
            const qint64 past = qint64(from) + size;
            return past <= std::numeric_limits<int>::max() && past - 1 >= std::numeric_limits<int>::min();
        };
        check(width >= 0 && height >= 0 && edgeFits(corner.x(), width) && edgeFits(corner.y(), height));
        if (ok_)
            value = QRect(corner, QSize(width, height));
    }
    // A picture's size, or an invalid one (QSize()).
    void size(QSize& value) {
        qint32 width = 0, height = 0;
        whole(width);
        whole(height);
        // -1 is let through because QSize() is -1 by -1, which is how a missing size is sent.
        check(width >= -1 && width <= mostPictureSide && height >= -1 && height <= mostPictureSide);
        if (ok_)
            value = QSize(width, height);
    }
    void text(QString& value) {
        quint32 bytes = 0;
        whole(bytes);
        if (!take(bytes))
            return;
        value = QString::fromUtf8(in_.data() + at_ - bytes, qsizetype(bytes));
    }
    // A profile that does not describe a colour space is refused; none (no bytes) is an invalid space.
    void profile(QColorSpace& space) {
        quint32 bytes = 0;
        whole(bytes);
        check(bytes <= mostProfileBytes);
        // If the length itself could not be read, `bytes` is still 0, and take(0) returns false
        // because an earlier failure stands.
        if (!take(bytes) || bytes == 0)
            return;
        space = QColorSpace::fromIccProfile(QByteArray(in_.data() + at_ - bytes, qsizetype(bytes)));
        check(space.isValid());
    }
    template <class List, class Item> void list(List& items, Item&& item) {
        quint32 count = 0;
        whole(count);
        // Every item takes at least a byte, so a count beyond the bytes left is a lie.
        check(count <= mostListItems && count <= quint32(in_.size() - at_));
        if (!ok_)
            return;
        // The items are made before they are read, so the checks on the count have to come first.
        // After a failure the remaining ones stay as they were made.
        items.resize(qsizetype(count));
        for (auto& each : items)
            if (ok_)
                item(each);
    }
    void value(QVariant& value) {
        quint8 tag = 0;
        whole(tag);
        // Each known tag returns from its case, so only an unknown one gets past the switch, to
        // the check that fails the message.
        switch (ValueTag(tag)) {
        case ValueTag::None:
            value = QVariant();
            return;
        case ValueTag::Bool: {
            bool flagValue = false;
            flag(flagValue);
            value = flagValue;
            return;
        }
        case ValueTag::Int:
            value = read<qint32>();
            return;
        case ValueTag::UInt:
            value = read<quint32>();
            return;
        case ValueTag::Double: {
            double number = 0;
            real(number, -infinity, infinity);
            value = number;
            return;
        }
        case ValueTag::Point: {
            double x = 0, y = 0;
            real(x, -infinity, infinity);
            real(y, -infinity, infinity);
            value = QPointF(x, y);
            return;
        }
        }
        check(false);
    }
    // Once false, ok_ stays false: a later check that holds cannot mend an earlier failure.
    void check(bool condition) { ok_ = ok_ && condition; }
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == in_.size(); }

    static constexpr double infinity = std::numeric_limits<double>::max();

private:
    template <class Whole> Whole read() {
        Whole value{};
        whole(value);
        return value;
    }
    bool take(qsizetype bytes) {
        // Compared with the bytes left, not as at_ + bytes, so that a huge length cannot overflow
        // the sum. With 10 bytes left, a request for 12 fails and leaves at_ where it was.
        check(bytes <= in_.size() - at_);
        if (ok_)
            at_ += bytes;
        return ok_;
    }
    QByteArrayView in_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

// A picture's fields, then (when reading) whether they make a picture: all zero, or a picture of 4 or 8
// bytes a pixel (8 or 16 bits a channel) whose lines hold its width and which lies in the first terabyte of
// its file.
template <class Io, class Picture> void pictureFields(Io& io, Picture& picture) {
    io.whole(picture.id);
    io.whole(picture.offset);
    io.whole(picture.width);
    io.whole(picture.height);
    io.whole(picture.bytesPerLine);
    io.choice(picture.format, QImage::Format(QImage::NImageFormats - 1));
    // A Writer is given const messages, so this part is compiled for reading only; Writer has no
    // check() to call.
    if constexpr (!std::is_const_v<Picture>) {
        if (picture.width == 0 || picture.height == 0) {
            // Only the id may differ from a default picture: a width of 0 with a height of 5 is
            // refused.
            io.check(picture == SharedPicture{picture.id});
            return;
        }
        io.check(picture.width > 0 && picture.width <= mostPictureSide && picture.height > 0 &&
                 picture.height <= mostPictureSide && picture.offset >= 0 &&
                 picture.offset <= (qint64(1) << 40));
        // The format is looked up only if all before it held, since a failed read may leave it
        // unset. With 0 bits the next check fails too, which changes nothing by then.
        const int pixelBits = io.ok() ? int(QImage::toPixelFormat(picture.format).bitsPerPixel()) : 0;
        const int pixelBytes = pixelBits / 8;
        // Up to 64 bytes of padding a line are allowed: 100 pixels of 4 bytes may take from 400 to
        // 464 bytes.
        io.check((pixelBits == 32 || pixelBits == 64) && picture.bytesPerLine >= picture.width * pixelBytes &&
                 picture.bytesPerLine <= picture.width * pixelBytes + 64);
    }
}

// The fields of each message, in order, for writing and reading alike: a new field is one line here.
template <class Io, class Job> void fields(Io& io, Job& message) {
    // Nothing in the body names its fields, so their order and widths are the format. A change
    // here calls for a new `version`; otherwise builds that differ would take each other's bytes
    // for the wrong fields.
    auto& job = message.job;
    io.choice(job.kind, RenderJob::Kind::WarmUp);
    io.whole(job.serial);
    io.list(message.chain, [&](auto& settings) {
        io.text(settings.filterName);
        io.list(settings.shaders, [&](auto& shader) { io.text(shader); });
        io.size(settings.placedOn);
        io.list(settings.values, [&](auto& value) {
            io.text(value.first);
            io.value(value.second);
        });
    });
    io.whole(job.generation);
    // A scale outside 0 to 1 fails the whole message; it is not clamped.
    io.real(job.scale, 0, 1);
    io.rect(job.region);
    io.profile(job.pictureSpace);
    io.profile(job.screenSpace);
    pictureFields(io, message.input);
    pictureFields(io, message.target);
    io.flag(message.inputIsDeep);
}

template <class Io, class Outcome> void outcomeFields(Io& io, Outcome& message) {
    auto& outcome = message.outcome;
    io.choice(outcome.kind, RenderJob::Kind::WarmUp);
    io.whole(outcome.serial);
    io.flag(outcome.ok);
    io.real(outcome.scale, 0, 1);
    io.point(outcome.origin);
    io.real(outcome.milliseconds, 0, Reader::infinity);
    io.text(outcome.filterName);
    io.text(outcome.problem);
    pictureFields(io, message.picture);
    io.flag(message.inScreenColours);
    io.list(message.buildProblems, [&](auto& problem) {
        io.text(problem.first);
        io.text(problem.second);
    });
}

// A little-endian field of a header that has arrived whole.
template <class Whole> Whole headerField(const QByteArray& bytes, int at) {
    // Starts from the highest byte, the last one: for a quint16 stored as 2, 1 the value goes from
    // 1 to 1 * 256 + 2 = 258. The caller makes sure that the bytes are there.
    Whole value = 0;
    for (int i = int(sizeof(Whole)) - 1; i >= 0; --i)
        value = Whole(value << 8 | quint8(bytes.at(at + i)));
    return value;
}

// The header's room is taken first and filled last, because the body's length is known only once
// it is written. A ReadyMessage matches neither branch and so leaves the length at 0.
template <class Message> QByteArray framed(Type type, const Message& message) {
    QByteArray bytes(headerSize, Qt::Uninitialized);
    Writer writer(bytes);
    if constexpr (std::is_same_v<Message, JobMessage>)
        fields(writer, message);
    else if constexpr (std::is_same_v<Message, OutcomeMessage>)
        outcomeFields(writer, message);
    // The data pointer is fetched only now: appending the body may have moved the array's storage.
    // The header holds the magic at 0, the version at 4, the type at 6 and the body's length at 8.
    std::memcpy(bytes.data(), magic, sizeof magic);
    qToLittleEndian(version, bytes.data() + 4);
    qToLittleEndian(quint16(type), bytes.data() + 6);
    qToLittleEndian(quint32(bytes.size() - headerSize), bytes.data() + 8);
    return bytes;
}

} // namespace

SettingsMessage SettingsMessage::of(const prismatica::Settings& settings) {
    SettingsMessage message{
        settings.filterClass().Name, {}, settings.placedOn().value_or(QSize()), settings.namedValues()};
    for (const prismatica::RenderPass& pass : settings.filterClass().Passes)
        message.shaders << pass.shader;
    return message;
}

QList<SettingsMessage> SettingsMessage::of(const QList<prismatica::Settings>& chain) {
    QList<SettingsMessage> messages;
    for (const prismatica::Settings& settings : chain)
        messages << of(settings);
    return messages;
}

// Starts from fresh settings of `cls` and applies what was sent. placeOn() is called even for
// settings that were not placed, with the QSize() that of() put in.
prismatica::Settings SettingsMessage::with(const prismatica::FilterClass& cls) const {
    prismatica::Settings settings(cls);
    settings.placeOn(placedOn);
    for (const auto& [name, value] : values)
        settings.set(name, value);
    return settings;
}

QByteArray encode(const JobMessage& message) {
    return framed(Type::Job, message);
}

QByteArray encode(const OutcomeMessage& message) {
    return framed(Type::Outcome, message);
}

QByteArray encode(const ReadyMessage& message) {
    return framed(Type::Ready, message);
}

qsizetype messageLength(const QByteArray& bytes) {
    // Compares as many bytes as have come, up to four, so a foreign stream is refused at its first
    // wrong byte: "PR" goes on to give 0, "PX" gives -1, and no bytes at all give 0.
    if (std::memcmp(bytes.constData(), magic, std::min(sizeof magic, size_t(bytes.size()))) != 0)
        return -1;
    if (bytes.size() < headerSize)
        return 0;
    const auto type = headerField<quint16>(bytes, 6);
    const auto bodySize = headerField<quint32>(bytes, 8);
    // The length is bounded here, before the caller waits for a body: a header announcing 100
    // bytes gives 112, one announcing more than mostBodyBytes gives -1.
    if (headerField<quint16>(bytes, 4) != version || type < quint16(Type::Job) ||
        type > quint16(Type::Ready) || bodySize > mostBodyBytes)
        return -1;
    return headerSize + qsizetype(bodySize);
}

Decoded decode(const QByteArray& bytes) {
    const qsizetype length = messageLength(bytes);
    if (length < 0) {
        // Six bytes are enough to hold the version, so a message of another build can be named as
        // such. One of this version with a bad type or length gets the general wording.
        const bool ours = bytes.size() >= 6 && std::memcmp(bytes.constData(), magic, sizeof magic) == 0;
        const quint16 itsVersion = ours ? headerField<quint16>(bytes, 4) : 0;
        return {{},
                ours && itsVersion != version
                    ? QStringLiteral("a message of version %1, not %2").arg(itsVersion).arg(version)
                    : QStringLiteral("not a message of the render process")};
    }
    // Unlike a stream's reader, which waits for more, decode() takes an unfinished message as an
    // error.
    if (length == 0 || length > bytes.size())
        return {{}, QStringLiteral("a message cut short")};
    if (length != bytes.size())
        return {{}, QStringLiteral("bytes after the message")};
    Reader reader(QByteArrayView(bytes).sliced(headerSize));
    Decoded decoded;
    // messageLength() has already limited the type to these three, so the switch needs no default.
    switch (Type(headerField<quint16>(bytes, 6))) {
    case Type::Job: {
        JobMessage job;
        fields(reader, job);
        decoded.message = std::move(job);
        break;
    }
    case Type::Outcome: {
        OutcomeMessage outcome;
        outcomeFields(reader, outcome);
        decoded.message = std::move(outcome);
        break;
    }
    case Type::Ready:
        decoded.message = ReadyMessage{};
        break;
    }
    // Bytes left over are refused as well, which also catches a ReadyMessage that comes with a
    // body.
    if (!reader.ok() || !reader.atEnd()) {
        decoded.message.reset();
        decoded.problem = reader.ok() ? QStringLiteral("bytes left over in the message")
                                      : QStringLiteral("a message with a field cut short or out of range");
    }
    return decoded;
}

} // namespace RenderMessages
