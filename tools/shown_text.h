// SPDX-License-Identifier: Apache-2.0
// How qxapp shows a text it did not write itself (a name, a number string, a
// refused option) on a terminal or in JSON: a reader sees every byte, and
// nothing in the text can move, reorder or recolour what the terminal shows.
// A Charset is made once and only read after; the functions keep no state.
#ifndef QX_TOOLS_SHOWN_TEXT_H_
#define QX_TOOLS_SHOWN_TEXT_H_

#include <locale.h>

#include <cstddef>
#include <string>

namespace qxapp {

// The character set of the reader, which decides what may be written as it is.
class Charset {
 public:
  // The LC_CTYPE of the locale named, as newlocale takes the name: "" is the
  // one that the environment names (LC_ALL, LC_CTYPE, LANG). A locale that is
  // not installed counts as C. The process locale is neither read nor set.
  explicit Charset(char const* locale);
  ~Charset();
  Charset(Charset const&) = delete;  // it owns its locale object
  Charset& operator=(Charset const&) = delete;

  // Whether a code point may be written as it is: printable ASCII always, any
  // other printable one only when the character set is UTF-8, and never one
  // that moves, reorders or hides text, or looks like a space or like nothing.
  bool showsAsIs(char32_t point) const;

 private:
  locale_t utf8_ = nullptr;  // the locale's LC_CTYPE when its character set is UTF-8
};

// The valid UTF-8 sequence that starts at text: its value and its length in
// bytes, 1 to 4. Length 0 (value 0) when none starts there: a byte that cannot
// lead, a sequence cut short (by the NUL too), an overlong form, a surrogate,
// a value over U+10FFFF. Reads at most up to the first NUL.
struct CodePoint {
  char32_t value;
  std::size_t length;
};
CodePoint decodeUtf8(char const* text);

// A text in quotes on one line: '"' and '\\' behind a backslash, what shows as
// it is unchanged, and every other byte as \xHH.
std::string quoted(char const* text, Charset const& charset);

// A text as JSON members: "text", a string (null for a null text) in which a
// code point not shown as it is becomes a \u escape (a surrogate pair above
// U+FFFF) and a byte outside any valid UTF-8 sequence U+FFFD; and, only when
// there was such a byte, "hex" with all the text's bytes in lower-case hex.
std::string jsonText(char const* text, Charset const& charset);

// Appends one unsigned value in the printf format given (at most 15 characters).
void appendFormatted(std::string& out, char const* format, unsigned value);

}  // namespace qxapp

#endif  // QX_TOOLS_SHOWN_TEXT_H_
