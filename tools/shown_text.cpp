// SPDX-License-Identifier: Apache-2.0
// What a reader sees of a text as it is, and how the rest is escaped: one
// decision (appendShown) for the quoted form and for JSON alike.
#include "tools/shown_text.h"

#include <langinfo.h>
#include <wctype.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace qxapp {

Charset::Charset(char const* locale) {
  locale_t const named = newlocale(LC_CTYPE_MASK, locale, nullptr);
  if (named == nullptr) return;  // a locale that is not installed: C
  if (std::strcmp(nl_langinfo_l(CODESET, named), "UTF-8") == 0) {
    utf8_ = named;
  } else {
    freelocale(named);
  }
}

Charset::~Charset() {
  if (utf8_ != nullptr) freelocale(utf8_);
}

namespace {

// Code points that the C library counts as printable but that are never shown
// as they are: they move or reorder what the terminal shows, or look like a
// space or like nothing, so that two names that differ would look alike.
struct Range {
  char32_t first;
  char32_t last;
};
constexpr Range kHidden[] = {
    {0x0080, 0x00a0},     // C1 controls (CSI among them), no-break space
    {0x00ad, 0x00ad},     // soft hyphen
    {0x034f, 0x034f},     // combining grapheme joiner
    {0x061c, 0x061c},     // Arabic letter mark, a direction mark
    {0x115f, 0x1160},     // Hangul fillers
    {0x1680, 0x1680},     // Ogham space mark
    {0x17b4, 0x17b5},     // Khmer inherent vowels, which are not drawn
    {0x180b, 0x180f},     // Mongolian variation selectors and vowel separator
    {0x2000, 0x200f},     // spaces of other widths, zero-width characters, direction marks
    {0x2028, 0x202f},     // line and paragraph separators, direction embeddings and overrides
    {0x205f, 0x206f},     // medium space, invisible operators, direction isolates
    {0x3000, 0x3000},     // ideographic space
    {0x3164, 0x3164},     // Hangul filler
    {0xe000, 0xf8ff},     // private use
    {0xfe00, 0xfe0f},     // variation selectors
    {0xfeff, 0xfeff},     // zero-width no-break space
    {0xffa0, 0xffa0},     // halfwidth Hangul filler
    {0xfff0, 0xfffb},     // interlinear annotation and other specials
    {0x1bca0, 0x1bca3},   // shorthand format controls
    {0x1d173, 0x1d17a},   // musical formatting
    {0xe0000, 0xe0fff},   // tags, variation selectors supplement
    {0xf0000, 0x10ffff},  // private use planes
};

}  // namespace

bool Charset::showsAsIs(char32_t point) const {
  if (point < 0x80) return point >= 0x20 && point != 0x7f;
  if (utf8_ == nullptr) return false;
  auto const holds = [point](Range const& range) {
    return point >= range.first && point <= range.last;
  };
  if (std::any_of(std::begin(kHidden), std::end(kHidden), holds)) return false;
  return iswprint_l(static_cast<wint_t>(point), utf8_) != 0;
}

CodePoint decodeUtf8(char const* text) {
  auto const lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  CodePoint point{0, 0};
  char32_t least = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    point = {lead & 0x1fU, 2};
    least = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    point = {lead & 0x0fU, 3};
    least = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    point = {lead & 0x07U, 4};
    least = 0x10000;
  } else {
    return {0, 0};
  }
  for (std::size_t i = 1; i < point.length; ++i) {
    auto const next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0U) != 0x80) return {0, 0};  // the NUL ends it here, too
    point.value = (point.value << 6U) | (next & 0x3fU);
  }
  bool const surrogate = point.value >= 0xd800 && point.value <= 0xdfff;
  if (point.value < least || point.value > 0x10ffff || surrogate) return {0, 0};
  return point;
}

namespace {

// Appends a text to out, one code point or stray byte at a time: printable
// ones as they are, '"' and '\\' behind a backslash, and every other one
// through escape(bytes, length, point), where point.length is 0 for a byte
// outside any valid UTF-8 sequence. The one place that decides what a reader
// sees as it is, for the text form and for JSON alike.
template <typename Escape>
void appendShown(std::string& out, char const* text, Charset const& charset, Escape escape) {
  for (char const* cursor = text; *cursor != '\0';) {
    CodePoint const point = decodeUtf8(cursor);
    std::size_t const length = point.length == 0 ? 1 : point.length;
    if (point.value == '"' || point.value == '\\') {
      out += '\\';
      out += *cursor;
    } else if (point.length != 0 && charset.showsAsIs(point.value)) {
      out.append(cursor, length);
    } else {
      escape(cursor, length, point);
    }
    cursor += length;
  }
}

}  // namespace

void appendFormatted(std::string& out, char const* format, unsigned value) {
  char text[16];
  (void)std::snprintf(text, sizeof text, format, value);
  out += text;
}

std::string quoted(char const* text, Charset const& charset) {
  std::string shown = "\"";
  appendShown(shown, text, charset, [&shown](char const* bytes, std::size_t length, CodePoint) {
    for (std::size_t i = 0; i < length; ++i) {
      appendFormatted(shown, "\\x%02x", static_cast<unsigned char>(bytes[i]));
    }
  });
  return shown + "\"";
}

std::string jsonText(char const* text, Charset const& charset) {
  if (text == nullptr) return "\"text\":null";
  std::string json = "\"text\":\"";
  bool stray = false;
  appendShown(json, text, charset, [&json, &stray](char const*, std::size_t, CodePoint point) {
    if (point.length == 0) {
      json += "\\ufffd";
      stray = true;
    } else if (point.value > 0xffff) {  // a surrogate pair
      appendFormatted(json, "\\u%04x", 0xd800 + ((point.value - 0x10000) >> 10U));
      appendFormatted(json, "\\u%04x", 0xdc00 + (point.value & 0x3ffU));
    } else {
      appendFormatted(json, "\\u%04x", point.value);
    }
  });
  json += '"';
  if (!stray) return json;
  json += ",\"hex\":\"";
  for (char const* cursor = text; *cursor != '\0'; ++cursor) {
    appendFormatted(json, "%02x", static_cast<unsigned char>(*cursor));
  }
  return json + "\"";
}

}  // namespace qxapp
