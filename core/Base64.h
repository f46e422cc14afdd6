#pragma once
// Base64 (RFC 4648, the standard alphabet with '=' padding), the form in which pictures cross the
// page boundary: every value there is text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The padded text of the bytes.
std::string Base64Encode(std::string_view bytes);

// The bytes of a padded text; nothing when it is not one. Line breaks (CR, LF), which MIME and PEM
// writers put in, are skipped; any other character outside the alphabet, a length that is not a
// multiple of four, padding anywhere but at the end, or bits set below the last character's share
// are refused, so that each byte string has one text.
std::optional<std::string> Base64Decode(std::string_view text);

// How many bytes a text of `length` characters can decode to at most, for checking a cap before
// decoding.
constexpr size_t Base64DecodedSizeLimit(size_t length)
{
    return length / 4 * 3 + 3;
}
