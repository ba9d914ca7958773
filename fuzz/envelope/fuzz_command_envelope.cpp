// Fuzzes suite command envelopes, which any local process can drop into the commands folder:
// decoding never fails loudly, and a decoded envelope encodes to text that decodes to itself.
#include "fuzz/FuzzSupport.h"
#include "kit/bus/VornSuiteCommandEnvelope.h"

#include <cstdint>
#include <string>

using vornkit::VornSuiteCommandEnvelope;
using vornterm::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto envelope = VornSuiteCommandEnvelope::fromJSON(text);
    if (!envelope) {
        return 0;
    }
    const std::string encoded = envelope->toJSON();
    const auto again = VornSuiteCommandEnvelope::fromJSON(encoded);
    require(again.has_value(), "an encoded envelope does not decode: " + encoded);
    require(*again == *envelope, "encoding then decoding changed the envelope: " + encoded);
    require(again->toJSON() == encoded, "encoding is not stable");
    return 0;
}
