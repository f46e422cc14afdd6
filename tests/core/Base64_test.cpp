#include "core/Base64.h"

#include <gtest/gtest.h>

#include <string>

TEST(Base64, EncodesAndDecodesTheStandardTestVectors)
{
    // RFC 4648, section 10, and bytes from every part of the alphabet.
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0", 1), "AA=="},
        {std::string("\0\0\0", 3), "AAAA"},
        {"\xFB\xFF\xBF", "+/+/"},
        {"\x89PNG\r\n\x1a\n", "iVBORw0KGgo="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.bytes), c.text);
        EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, RoundTripsEveryByteValueAtEveryLength)
{
    std::string bytes;
    for (int i = 0; i < 256 * 3 + 2; ++i) {
        const std::string text = Base64Encode(bytes);
        EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
        EXPECT_LE(bytes.size(), Base64DecodedSizeLimit(text.size()));
        ASSERT_EQ(Base64Decode(text), bytes) << "length " << bytes.size();
        bytes += static_cast<char>(i * 7);
    }
}

TEST(Base64, SkipsTheLineBreaksOfMimeWriters)
{
    EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy\n"), "foobar");
    EXPECT_EQ(Base64Decode("Zm\n9vYg=\r\n=\n"), "foob");
}

TEST(Base64, RefusesTextThatIsNotExactlyOneEncoding)
{
    const char* const cases[] = {
        "Zm9",       // a group cut short
        "Zg",        // padding left out
        "Zg=",       // half the padding
        "Z===",      // padding for more than two characters
        "====",      // nothing but padding
        "Zg==Zg==",  // something after the padding
        "Zg==\n=",   // more padding after the end
        "Zm=v",      // padding inside a group
        "Zh==",      // bits below the last character's share
        "Zm9=",      // the same for two bytes
        "Zm9v YmFy", // a space
        "Zm9v\tYmFy",
        "Zm9v-_", // the URL alphabet
        "Zm9v\xC3\xA9",
        "Zm9\0", // a NUL
    };
    for (const char* text : cases)
        EXPECT_EQ(Base64Decode(text), std::nullopt) << text;
    EXPECT_EQ(Base64Decode(std::string("Zm9\0", 4)), std::nullopt);
}
