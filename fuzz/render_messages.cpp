// The decoder of the messages between the window and its render process, given any bytes: it decodes one
// whole message or says why not, and a message it decodes encodes to bytes that decode to the same again.

#include "FuzzChecks.h"
#include "RenderMessages.h"

namespace {

QByteArray encoded(const RenderMessages::Message& message) {
    return std::visit([](const auto& each) { return RenderMessages::encode(each); }, message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const RenderMessages::Decoded decoded = RenderMessages::decode(bytes);
    require(decoded.message.has_value() != !decoded.problem.isEmpty(), "a message, or why there is none");
    if (!decoded.message)
        return 0;
    const QByteArray again = encoded(*decoded.message);
    require(RenderMessages::messageLength(again) == again.size(), "an encoded message says its length");
    const RenderMessages::Decoded redecoded = RenderMessages::decode(again);
    require(redecoded.message.has_value(), "an encoded message decodes");
    require(encoded(*redecoded.message) == again, "decoding and encoding again changes nothing");
    return 0;
}
