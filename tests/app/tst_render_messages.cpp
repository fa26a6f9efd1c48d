// The messages between the window and its render process: what is encoded decodes to the same job and
// outcome, and whatever else arrives (cut short, another version, values out of range) is refused with a
// reason, never read past its end.
#include "RenderMessages.h"

#include <QColorSpace>

#include <QPointF>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <limits>

using namespace prismatica;

using namespace RenderMessages;

namespace {

// Gives each field a value of its own, so that a field dropped, swapped with its neighbour or read
// at the wrong width shows up in the comparison. Several tests below also damage the encoded form
// of this job, at offsets that follow from its first fields.
JobMessage sampleJob() {
    JobMessage message;
    message.job.kind = RenderJob::Kind::Full;
    // Eight different bytes: a serial cut to 32 bits or read in the wrong byte order cannot come
    // out equal.
    message.job.serial = 0x0102030405060708;
    message.job.generation = 42;
    SettingsMessage settings;
    // The last letter takes two bytes in UTF-8, so this name has 7 characters but 8 bytes. A
    // length counted in characters would put every later field out of place.
    settings.filterName = QStringLiteral("Swirl \u00e9");
    settings.shaders = {QStringLiteral(":/shaders/a.frag"), QStringLiteral("/home/u/b.frag")};
    settings.placedOn = QSize(600, 447);
    // One value of each type a setting can hold here, and one QVariant that holds nothing, which
    // must also come back as nothing.
    settings.values = {{QStringLiteral("Radius"), 12.5},
                       {QStringLiteral("Taps"), 7},
                       {QStringLiteral("Tint"), QVariant(0x80FF0000u)},
                       {QStringLiteral("Mirror"), true},
                       {QStringLiteral("Center"), QPointF(300.25, -4)},
                       {QStringLiteral("Nothing"), QVariant()}};
    // The second layer leaves its last two fields empty, so the empty case is encoded behind a
    // full layer.
    message.chain = {settings, {QStringLiteral("Invert"), {QStringLiteral(":/shaders/c.frag")}, {}, {}}};
    message.job.scale = 0.375;
    // The fields after the first are offset, width, height, bytes a line and format: 600 pixels of
    // 4 bytes make lines of 2400. The target below starts at 1077248, past the 447 * 2400 =
    // 1072800 bytes of this picture.
    message.input = {77, 0, 600, 447, 2400, QImage::Format_ARGB32_Premultiplied};
    message.target = {78, 1077248, 260, 193, 1040, QImage::Format_ARGB32_Premultiplied};
    message.job.pictureSpace = QColorSpace(QColorSpace::AdobeRgb);
    message.job.screenSpace = QColorSpace(QColorSpace::SRgb);
    message.inputIsDeep = true;
    return message;
}

// The counterpart of sampleJob. The problem text is filled in although the outcome is ok, so that
// a decoder which reads it only for failures is caught.
OutcomeMessage sampleOutcome() {
    OutcomeMessage message;
    message.outcome.kind = RenderJob::Kind::Preview;
    message.outcome.serial = 9;
    message.outcome.ok = true;
    message.outcome.scale = 0.5;
    message.outcome.milliseconds = 3.25;
    message.outcome.filterName = QStringLiteral("Blur");
    message.outcome.problem = QStringLiteral("none");
    // At 8 bytes a pixel, 300 pixels fill the 2400 bytes of a line exactly.
    message.picture = {9, 0, 300, 224, 2400, QImage::Format_RGBA64_Premultiplied}; // a result at 16 bits
    message.inScreenColours = true;
    // The first entry has an empty text, which has to keep its place in the list beside the entry
    // with an error.
    message.buildProblems = {{QStringLiteral(":/shaders/a.frag"), QString()},
                             {QStringLiteral("/b.frag"), QStringLiteral("/b.frag:3:1: error: x")}};
    return message;
}

// The body's bytes after the header, for tests that change one field.
constexpr int bodyStart = headerSize;

// Works on a copy, so one encoded message serves many rows. The field is two bytes, low byte
// first: the version is at 4 and the type at 6. The body's length, at 8, is four bytes and is
// written directly where a test changes it.
QByteArray withHeaderField(QByteArray bytes, int at, quint16 value) {
    qToLittleEndian(value, bytes.data() + at);
    return bytes;
}

// A filter with a parameter of every kind, and a second picture.
FilterClass everyKind() {
    // The names and ranges here are what the rows of settingsArriveAsTheyWereSent_data refer to.
    // The point's default is a share of the picture, not a pixel, so its value depends on the size
    // the settings are placed on.
    return {"Test",
            "Every Kind",
            "",
            {number("Radius", "", 0, 50, 5), point("Center", "", {0.5, 0.5}), color("Tint", "", 0xFF3366AA),
             integer("Levels", "", 2, 32, 6), choice("Blend", "", {"Normal", "Screen"}, 0),
             toggle("Flag", "", true), target()},
            {shaderPass("color/invert"), shaderPass("/home/u/b")}};
}

// The settings a job carries after the trip to the render process, which looks their class up.
Settings afterTheTrip(const Settings& sent) {
    // Only the chain is filled in; the rest of the job stays at its defaults, which the decoder
    // has to accept as well.
    const Decoded decoded = decode(encode(JobMessage{{}, SettingsMessage::of(QList{sent}), {}, {}}));
    const auto* got = decoded.message ? std::get_if<JobMessage>(&*decoded.message) : nullptr;
    // A failed trip gives back empty settings instead of ending the test here, and the caller's
    // comparison reports it.
    if (!got || got->chain.size() != 1 || got->chain[0].filterName != sent.filterClass().Name)
        return {};
    // The message carries names and values but no class, so the settings are rebuilt on the class
    // the sender used.
    return got->chain[0].with(sent.filterClass());
}

} // namespace

// Qt Test runs each private slot as a test; one ending in _data supplies the rows for the slot of
// the same name without that ending.
class RenderMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void aJobDecodesAsItWasEncoded();
    void settingsArriveAsTheyWereSent_data();
    void settingsArriveAsTheyWereSent();
    void anOutcomeDecodesAsItWasEncoded();
    void readyIsAHeaderAlone();
    void theLengthIsKnownOnceTheHeaderHasArrived();
    void everyCutShortMessageIsRefused();
    void badMessagesAreRefusedWithAReason_data();
    void badMessagesAreRefusedWithAReason();
};

void RenderMessagesTest::aJobDecodesAsItWasEncoded() {
    const JobMessage sent = sampleJob();
    const Decoded decoded = decode(encode(sent));
    // Leaves the test with the decoder's reason if there is no message, since the next line
    // dereferences the optional.
    QVERIFY2(decoded.message, qPrintable(decoded.problem));
    const auto* got = std::get_if<JobMessage>(&*decoded.message);
    QVERIFY(got);
    QCOMPARE(got->job.kind, sent.job.kind);
    QCOMPARE(got->job.serial, sent.job.serial);
    QCOMPARE(got->job.generation, sent.job.generation);
    // The sizes are compared first because the loop indexes the decoded chain by the count of the
    // sent one.
    QCOMPARE(got->chain.size(), sent.chain.size());
    for (qsizetype layer = 0; layer < sent.chain.size(); ++layer) {
        const SettingsMessage &gotSettings = got->chain[layer], &sentSettings = sent.chain[layer];
        QCOMPARE(gotSettings.filterName, sentSettings.filterName);
        QCOMPARE(gotSettings.shaders, sentSettings.shaders);
        QCOMPARE(gotSettings.placedOn, sentSettings.placedOn);
        // This also proves the two lists equally long before the loop below indexes them. It does
        // not settle the types: QVariant compares numbers across types, so a 7 and a 7.0 are
        // equal.
        QCOMPARE(gotSettings.values, sentSettings.values);
        // Kinds matter to the filter: a colour stays unsigned, a whole number stays whole.
        for (qsizetype i = 0; i < sentSettings.values.size(); ++i)
            QCOMPARE(gotSettings.values[i].second.typeId(), sentSettings.values[i].second.typeId());
    }
    QCOMPARE(got->job.scale, sent.job.scale);
    QCOMPARE(got->input, sent.input);
    QCOMPARE(got->target, sent.target);
    QCOMPARE(got->inputIsDeep, sent.inputIsDeep);
    QCOMPARE(got->job.pictureSpace, sent.job.pictureSpace);
    QCOMPARE(got->job.screenSpace, sent.job.screenSpace);
}

void RenderMessagesTest::settingsArriveAsTheyWereSent_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QSize>("placedOn");

    QTest::newRow("defaults") << "Radius" << QVariant(5.0) << QSize();
    // A third has no exact binary form, so a trip through float or a short decimal text would
    // change it.
    QTest::newRow("number") << "Radius" << QVariant(1.0 / 3) << QSize();
    QTest::newRow("whole number") << "Levels" << QVariant(31) << QSize();
    QTest::newRow("choice") << "Blend" << QVariant(1) << QSize();
    QTest::newRow("on/off") << "Flag" << QVariant(false) << QSize();
    // With an alpha of 0 the top byte is empty, and the u suffix keeps the value unsigned, as the
    // type check at the end of the test demands.
    QTest::newRow("colour") << "Tint" << QVariant(0x00ABCDEFu) << QSize();
    // The point lies outside any likely picture on both axes: the trip must not clamp it.
    QTest::newRow("point") << "Center" << QVariant(QPointF(-0.25, 1e6)) << QSize();
    // The default of 0.5, 0.5 on 6000 x 4000 pixels is 3000, 2000, so this sets the point to where
    // it already stands.
    QTest::newRow("point at its default on a photo")
        << "Center" << QVariant(QPointF(3000, 2000)) << QSize(6000, 4000);
    QTest::newRow("point moved on a photo") << "Center" << QVariant(QPointF(7, 3999)) << QSize(6000, 4000);
}

// Every kind of value reaches the render process as the window holds it, its points placed where they were.
void RenderMessagesTest::settingsArriveAsTheyWereSent() {
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(QSize, placedOn);

    Settings sent(everyKind());
    // The size is set before the value because the photo rows give their points in pixels of that
    // size.
    sent.placeOn(placedOn);
    // Without this check a refused value would leave the defaults on both sides, and the
    // comparison would pass without testing the row.
    QVERIFY(sent.set(name, value) == ValueWrite::Stored);
    const Settings got = afterTheTrip(sent);
    QVERIFY(got == sent);
    QCOMPARE(got.value(name)->typeId(), value.typeId());
}

void RenderMessagesTest::anOutcomeDecodesAsItWasEncoded() {
    const OutcomeMessage sent = sampleOutcome();
    const Decoded decoded = decode(encode(sent));
    QVERIFY2(decoded.message, qPrintable(decoded.problem));
    const auto* got = std::get_if<OutcomeMessage>(&*decoded.message);
    QVERIFY(got);
    QCOMPARE(got->outcome.kind, sent.outcome.kind);
    QCOMPARE(got->outcome.serial, sent.outcome.serial);
    QCOMPARE(got->outcome.ok, true);
    QCOMPARE(got->outcome.scale, sent.outcome.scale);
    QCOMPARE(got->outcome.milliseconds, sent.outcome.milliseconds);
    QCOMPARE(got->outcome.filterName, sent.outcome.filterName);
    QCOMPARE(got->outcome.problem, sent.outcome.problem);
    QCOMPARE(got->picture, sent.picture);
    QCOMPARE(got->inScreenColours, sent.inScreenColours);
    QCOMPARE(got->buildProblems, sent.buildProblems);
}

void RenderMessagesTest::readyIsAHeaderAlone() {
    const QByteArray ready = encode(ReadyMessage{});
    // With no fields to carry, the body's length is zero and the header is the whole message.
    QCOMPARE(ready.size(), headerSize);
    const Decoded decoded = decode(ready);
    QVERIFY2(decoded.message, qPrintable(decoded.problem));
    QVERIFY(std::holds_alternative<ReadyMessage>(*decoded.message));
    // The bytes of a following message do not count towards the length of the first.
    QCOMPARE(messageLength(ready + encode(sampleOutcome())), headerSize);
}

// Messages arrive through a pipe in pieces, and several may arrive at once.
void RenderMessagesTest::theLengthIsKnownOnceTheHeaderHasArrived() {
    const QByteArray one = encode(sampleJob()), two = encode(sampleOutcome());
    // Zero means that the length is not known yet, so a reader has to wait for more bytes.
    for (qsizetype size = 0; size < headerSize; ++size)
        QCOMPARE(messageLength(one.left(size)), 0);
    // The full length is given from the header alone, before any of the body has come, and stays
    // the same as the rest arrives.
    for (qsizetype size = headerSize; size <= one.size(); ++size)
        QCOMPARE(messageLength(one.left(size)), one.size());
    // Only the first message is measured; a reader cuts off that many bytes and asks again for the
    // rest.
    QCOMPARE(messageLength(one + two), one.size());
    QCOMPARE(messageLength(two + one.left(3)), two.size());
}

void RenderMessagesTest::everyCutShortMessageIsRefused() {
    for (const QByteArray& whole : {encode(sampleJob()), encode(sampleOutcome())}) {
        // Cuts at each byte, from nothing at all through the header to one byte short of the end.
        // The size is printed on failure to tell which cut was accepted.
        for (qsizetype size = 0; size < whole.size(); ++size) {
            const Decoded decoded = decode(whole.left(size));
            QVERIFY2(!decoded.message, qPrintable(QString::number(size)));
            QCOMPARE(decoded.problem, QStringLiteral("a message cut short"));
        }
        // A body that says it is shorter than it is leaves its last field cut short.
        QByteArray shortened = whole.left(whole.size() - 1);
        // The length in the header is made to agree with the bytes present. Otherwise the decoder
        // would stop at the length check above and never reach the field that runs out.
        qToLittleEndian(quint32(shortened.size() - headerSize), shortened.data() + 8);
        QVERIFY(!decode(shortened).message);
    }
}

void RenderMessagesTest::badMessagesAreRefusedWithAReason_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    const QByteArray job = encode(sampleJob());
    const QString fieldProblem = QStringLiteral("a message with a field cut short or out of range");

    QTest::newRow("nothing") << QByteArray() << "a message cut short";
    // These bytes are refused for what they are, not for being too few, which tells a program that
    // prints to the pipe from a message still under way.
    QTest::newRow("another program's output")
        << QByteArray("hello, world\n") << "not a message of the render process";
    QTest::newRow("a newer version")
        << withHeaderField(job, 4, version + 1)
        << QStringLiteral("a message of version %1, not %2").arg(version + 1).arg(version);
    QTest::newRow("version 0") << withHeaderField(job, 4, 0)
                               << QStringLiteral("a message of version 0, not %1").arg(version);
    // Types 4 and 0 lie on either side of the numbers in use, so both ends of the range are tried.
    QTest::newRow("an unknown type") << withHeaderField(job, 6, 4) << "not a message of the render process";
    QTest::newRow("type 0") << withHeaderField(job, 6, 0) << "not a message of the render process";
    QByteArray huge = job;
    // Only the stated length changes; no such body follows. The expected reason is not "cut
    // short", so the limit has to be checked before the length is compared with the bytes at hand.
    qToLittleEndian(quint32(mostBodyBytes + 1), huge.data() + 8);
    QTest::newRow("a body too long to take") << huge << "not a message of the render process";
    // The decoder takes exactly one message. Where several have arrived together, the caller must
    // first cut one off by messageLength.
    QTest::newRow("bytes after the message") << job + QByteArray("x") << "bytes after the message";

    // Overwrites as many bytes as it is given, so the message keeps its size and the length in its
    // header stays true: only the changed field can be the cause of the refusal.
    const auto patched = [&](int at, QByteArray bytes) {
        QByteArray changed = job;
        changed.replace(bodyStart + at, bytes.size(), bytes);
        return changed;
    };
    QTest::newRow("a kind beyond the last") << patched(0, QByteArray(1, '\x07')) << fieldProblem;
    // The count of filters, after kind (1) and serial (8), and the first one's name's length after it: more
    // than the message holds.
    QTest::newRow("more filters than bytes") << patched(9, QByteArray("\x00\x10\x00\x00", 4)) << fieldProblem;
    // This is 2147483647, the largest signed 32-bit number: a bounds check that added it to a
    // position in 32 bits would overflow. It sits at 13, after the four bytes of the count at 9.
    QTest::newRow("a name longer than the message")
        << patched(13, QByteArray("\xff\xff\xff\x7f", 4)) << fieldProblem;
    // The count of passes, after the name (4 + its UTF-8 bytes).
    const int passesAt = 13 + 4 + int(sampleJob().chain[0].filterName.toUtf8().size());
    // For the sample's name of 8 bytes the count is at 13 + 4 + 8 = 25.
    QTest::newRow("more passes than bytes")
        << patched(passesAt, QByteArray("\x00\x10\x00\x00", 4)) << fieldProblem;

    // A scale that is not a number, or no share of the size.
    for (const auto& [name, scale] :
         {std::pair{"a scale that is not a number", std::nan("")}, std::pair{"a scale above 1", 2.0},
          std::pair{"a negative scale", -0.5}}) {
        // The scale is set before encoding, which writes it as it is: it is the decoder that
        // checks ranges.
        JobMessage message = sampleJob();
        message.job.scale = scale;
        QTest::newRow(name) << encode(message) << fieldProblem;
    }
    // A profile whose signature ("acsp", 36 bytes in) is damaged describes no colour space.
    QByteArray damagedProfile = job;
    // The search relies on the profile's bytes standing unchanged in the message. This is the
    // profile of the job's pictureSpace.
    damagedProfile[job.indexOf(QColorSpace(QColorSpace::AdobeRgb).iccProfile()) + 36] = 'x';
    QTest::newRow("a profile that describes no colour space") << damagedProfile << fieldProblem;
    JobMessage infiniteValue = sampleJob();
    // The first value is Radius, a double, so its type is still a valid one and only the number is
    // at fault.
    infiniteValue.chain[0].values[0].second = std::numeric_limits<double>::infinity();
    QTest::newRow("a value that is not finite") << encode(infiniteValue) << fieldProblem;

    // Pictures must be of 32 or 64 bits a pixel, with lines that hold their width.
    const auto withInput = [](SharedPicture input) {
        JobMessage message = sampleJob();
        message.input = input;
        return encode(message);
    };
    // Lines of 600 bytes do hold 600 pixels of one byte, which leaves the format as the only
    // fault.
    QTest::newRow("an 8-bit picture")
        << withInput({1, 0, 600, 447, 600, QImage::Format_Grayscale8}) << fieldProblem;
    // The lines would need 600 * 4 = 2400 bytes.
    QTest::newRow("lines shorter than the width")
        << withInput({1, 0, 600, 447, 2000, QImage::Format_ARGB32_Premultiplied}) << fieldProblem;
    // The same 2400 bytes suffice at 4 bytes a pixel, but 8 bytes a pixel need 4800, so the check
    // has to take the format into account.
    QTest::newRow("lines shorter than a 16-bit picture's width")
        << withInput({1, 0, 600, 447, 2400, QImage::Format_RGBA64_Premultiplied}) << fieldProblem;
    QTest::newRow("a negative offset")
        << withInput({1, -4, 600, 447, 2400, QImage::Format_ARGB32_Premultiplied}) << fieldProblem;
    QTest::newRow("a picture of no width with a shape")
        << withInput({1, 0, 0, 447, 2400, QImage::Format_ARGB32_Premultiplied}) << fieldProblem;
    QTest::newRow("a side too long") << withInput(
                                            {1, 0, 1 << 21, 1, 4 << 21, QImage::Format_ARGB32_Premultiplied})
                                     << fieldProblem;

    // A whole message with a byte more inside its body than its fields take.
    QByteArray padded = job + QByteArray(1, '\0');
    // The length grows with the body, so the extra byte counts as part of the message. It is found
    // only once all the fields are read, unlike the byte after the message above.
    qToLittleEndian(quint32(padded.size() - headerSize), padded.data() + 8);
    QTest::newRow("a byte left over in the body") << padded << "bytes left over in the message";
    QByteArray readyWithBody = encode(ReadyMessage{}) + QByteArray(1, '\0');
    // A message without fields gets the same check: a stated body of one byte is refused, not
    // skipped.
    qToLittleEndian(quint32(1), readyWithBody.data() + 8);
    QTest::newRow("ready with a body") << readyWithBody << "bytes left over in the message";
}

void RenderMessagesTest::badMessagesAreRefusedWithAReason() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    const Decoded decoded = decode(bytes);
    QVERIFY(!decoded.message);
    // The text is compared exactly, so a row also fails when its message is refused by a different
    // check than the one it is meant for.
    QCOMPARE(decoded.problem, problem);
}

// Runs without a GUI application, and so without a display: the tests open no window and use only
// image formats, colour spaces and byte arrays.
QTEST_GUILESS_MAIN(RenderMessagesTest)
#include "tst_render_messages.moc"
