#include "Base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<uint8_t, 256> MakeValues()
{
    std::array<uint8_t, 256> values{};
    for (auto& value : values)
        value = kNotInAlphabet;
    for (uint8_t i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = i;
    return values;
}

constexpr std::array<uint8_t, 256> kValues = MakeValues();

} // namespace

std::string Base64Encode(std::string_view bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        const uint32_t group = static_cast<uint8_t>(bytes[at]) << 16 | static_cast<uint8_t>(bytes[at + 1]) << 8 |
                               static_cast<uint8_t>(bytes[at + 2]);
        text += kAlphabet[group >> 18];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += kAlphabet[group & 63];
    }
    const size_t left = bytes.size() - at;
    if (left > 0) {
        uint32_t group = static_cast<uint8_t>(bytes[at]) << 16;
        if (left == 2) group |= static_cast<uint8_t>(bytes[at + 1]) << 8;
        text += kAlphabet[group >> 18];
        text += kAlphabet[(group >> 12) & 63];
        text += left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::optional<std::string> Base64Decode(std::string_view text)
{
    std::string bytes;
    bytes.reserve(Base64DecodedSizeLimit(text.size()));
    uint32_t group = 0;
    size_t inGroup = 0; // characters of the current group seen, padding included
    size_t padding = 0;
    for (const char c : text) {
        if (c == '\r' || c == '\n') continue;
        if (padding > 0 && c != '=') return std::nullopt; // nothing follows the padding
        if (c == '=') {
            // Padding stands only for the third and fourth characters of the last group.
            if (inGroup < 2) return std::nullopt;
            ++padding;
            ++inGroup;
        } else {
            const uint8_t value = kValues[static_cast<unsigned char>(c)];
            if (value == kNotInAlphabet) return std::nullopt;
            group = group << 6 | value;
            ++inGroup;
        }
        if (inGroup == 4) {
            if (padding == 0) {
                bytes += static_cast<char>(group >> 16);
                bytes += static_cast<char>(group >> 8);
                bytes += static_cast<char>(group);
            } else if (padding == 1) {
                // Three characters carry 18 bits for two bytes: the last two must be clear.
                if (group & 0x3) return std::nullopt;
                bytes += static_cast<char>(group >> 10);
                bytes += static_cast<char>(group >> 2);
            } else {
                // Two characters carry 12 bits for one byte: the last four must be clear.
                if (group & 0xF) return std::nullopt;
                bytes += static_cast<char>(group >> 4);
            }
            group = 0;
            inGroup = 0;
            if (padding > 0) padding = 3; // the text must end here: any later character is refused
        }
    }
    if (inGroup != 0) return std::nullopt;
    return bytes;
}
