// The picture text's codec: any bytes encode to a text that decodes to them again, and any text
// that decodes encodes back to itself once its line breaks are taken out (one text per byte string).
#include "FuzzCheck.h"

#include "core/Base64.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string text = Base64Encode(input);
    FUZZ_CHECK(text.size() == (size + 2) / 3 * 4);
    FUZZ_CHECK(Base64Decode(text) == input);

    if (const std::optional<std::string> bytes = Base64Decode(input)) {
        FUZZ_CHECK(bytes->size() <= Base64DecodedSizeLimit(size));
        std::string plain;
        for (const char c : input) {
            if (c != '\r' && c != '\n') plain += c;
        }
        FUZZ_CHECK(Base64Encode(*bytes) == plain);
    }
    return 0;
}
