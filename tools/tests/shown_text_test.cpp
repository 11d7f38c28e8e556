// SPDX-License-Identifier: Apache-2.0
// How qxapp shows texts, without a process: each row is one text in one
// character set, with its quoted form and its JSON members.
#include "tools/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qxapp::Charset;

char const kCLocale[] = "C";
char const kUtf8Locale[] = "C.UTF-8";

struct Row {
  char const* text;
  char const* locale;
  char const* quoted;  // null for a null text, which only JSON shows
  char const* json;
};

// Printable UTF-8 as it is only to a UTF-8 reader; control bytes, bytes
// outside UTF-8 and what moves or recolours the terminal always escaped.
constexpr Row kRows[] = {
    // A backslash and a quote go behind a backslash; a tab and the other
    // control bytes beside the printable ASCII range (space to ~) are escaped.
    {"a\\b\t\x01\x1f ~\x7f", kCLocale, R"("a\\b\x09\x01\x1f ~\x7f")",
     R"("text":"a\\b\u0009\u0001\u001f ~\u007f")"},
    {"a\\b\t\x01\x1f ~\x7f", kUtf8Locale, R"("a\\b\x09\x01\x1f ~\x7f")",
     R"("text":"a\\b\u0009\u0001\u001f ~\u007f")"},
    {"Client \"01\"", kCLocale, R"("Client \"01\"")", R"("text":"Client \"01\"")"},
    {"", kCLocale, R"("")", R"("text":"")"},
    {nullptr, kCLocale, nullptr, R"("text":null)"},
    // U+00E9 and U+4E2D, printable (the second wide): as they are in UTF-8.
    {"\xc3\xa9\xe4\xb8\xad", kUtf8Locale, "\"\xc3\xa9\xe4\xb8\xad\"",
     "\"text\":\"\xc3\xa9\xe4\xb8\xad\""},
    {"\xc3\xa9\xe4\xb8\xad", kCLocale, R"("\xc3\xa9\xe4\xb8\xad")", R"("text":"\u00e9\u4e2d")"},
    // Above U+FFFF: four bytes, a surrogate pair in JSON.
    {"\xf0\x9f\x98\x80", kUtf8Locale, "\"\xf0\x9f\x98\x80\"", "\"text\":\"\xf0\x9f\x98\x80\""},
    {"\xf0\x9f\x98\x80", kCLocale, R"("\xf0\x9f\x98\x80")", R"("text":"\ud83d\ude00")"},
    // Either side of the first printable code point past the C1 controls and
    // the no-break space; then private use.
    {"\xc2\xa0\xc2\xa1\xee\x80\x80", kUtf8Locale, "\"\\xc2\\xa0\xc2\xa1\\xee\\x80\\x80\"",
     "\"text\":\"\\u00a0\xc2\xa1\\ue000\""},
    // Escape and CSI (which recolour), right-to-left override, line
    // separator, then what is not UTF-8: a stray byte, an encoded surrogate,
    // an overlong "/", and a sequence the end of the text cuts short. Each
    // byte outside a valid sequence is one U+FFFD, and "hex" keeps them all.
    {"\x1b[1m\xc2\x9b\xe2\x80\xae\xe2\x80\xa8\xff\xed\xa0\x80\xc0\xaf\n\xe4\xb8", kUtf8Locale,
     R"("\x1b[1m\xc2\x9b\xe2\x80\xae\xe2\x80\xa8\xff\xed\xa0\x80\xc0\xaf\x0a\xe4\xb8")",
     R"("text":"\u001b[1m\u009b\u202e\u2028\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd\u000a\ufffd\ufffd",)"
     R"("hex":"1b5b316dc29be280aee280a8ffeda080c0af0ae4b8")"},
    // A sequence cut short by an ASCII byte: its bytes escaped, the ASCII one kept.
    {"\xe4\xb8x", kUtf8Locale, R"("\xe4\xb8x")", R"("text":"\ufffd\ufffdx","hex":"e4b878")"},
    {"a\xff\xc3\xa9", kUtf8Locale, "\"a\\xff\xc3\xa9\"",
     "\"text\":\"a\\ufffd\xc3\xa9\",\"hex\":\"61ffc3a9\""},
    {"a\xff\xc3\xa9", kCLocale, R"("a\xff\xc3\xa9")", R"("text":"a\ufffd\u00e9","hex":"61ffc3a9")"},
};

TEST(ShownText, QuotedAndJson) {
  for (Row const& row : kRows) {
    Charset const charset(row.locale);
    std::string const text = row.text == nullptr ? "(null)" : row.text;
    SCOPED_TRACE("text " + qxapp::quoted(text.c_str(), Charset(kCLocale)) + " in " + row.locale);
    if (row.quoted != nullptr) {
      EXPECT_EQ(qxapp::quoted(row.text, charset), row.quoted);
    }
    EXPECT_EQ(qxapp::jsonText(row.text, charset), row.json);
  }
}

// The bounds of UTF-8: each range of lead bytes at its ends, the least value
// of each length (one less is an overlong form), the surrogates, U+10FFFF,
// and sequences cut short. What every code point shows as is held to Unicode
// by shown_text_unicode_test.py; these rows name the edges.
TEST(ShownText, DecodeUtf8AtItsBounds) {
  struct Decoded {
    char const* text;
    char32_t value;
    std::size_t length;  // 0: no valid sequence starts there
  };
  constexpr Decoded kDecoded[] = {
      {"\x7f", 0x7f, 1},
      {"\x80\x80", 0, 0},
      {"\xc1\xbf", 0, 0},
      {"\xc2\x80\x80", 0x80, 2},
      {"\xdf\xbf", 0x7ff, 2},
      {"\xe0\x9f\xbf", 0, 0},
      {"\xe0\xa0\x80", 0x800, 3},
      {"\xed\x9f\xbf", 0xd7ff, 3},
      {"\xed\xa0\x80", 0, 0},
      {"\xed\xbf\xbf", 0, 0},
      {"\xee\x80\x80", 0xe000, 3},
      {"\xef\xbf\xbf", 0xffff, 3},
      {"\xf0\x8f\xbf\xbf", 0, 0},
      {"\xf0\x90\x80\x80", 0x10000, 4},
      {"\xf4\x8f\xbf\xbf", 0x10ffff, 4},
      {"\xf4\x90\x80\x80", 0, 0},
      {"\xf5\x80\x80\x80", 0, 0},
      {"\xf0\x90\x80", 0, 0},
      {"\xe0\xa0\x7f", 0, 0},
  };
  for (Decoded const& row : kDecoded) {
    SCOPED_TRACE(qxapp::quoted(row.text, Charset(kCLocale)));
    qxapp::CodePoint const point = qxapp::decodeUtf8(row.text);
    EXPECT_EQ(point.value, row.value);
    EXPECT_EQ(point.length, row.length);
  }
}

// A locale that is not installed, or whose character set is not UTF-8,
// counts as C: nothing over 127 shows as it is.
TEST(ShownText, OnlyAUtf8CharsetShowsMoreThanAscii) {
  for (char const* locale : {"C", "POSIX", "xx_XX.UTF-8", kUtf8Locale}) {
    SCOPED_TRACE(locale);
    bool const utf8 = std::string(locale) == kUtf8Locale;
    EXPECT_EQ(Charset(locale).showsAsIs(0xe9), utf8);
    EXPECT_TRUE(Charset(locale).showsAsIs('~'));
    EXPECT_FALSE(Charset(locale).showsAsIs(0x7f));
  }
}

}  // namespace
