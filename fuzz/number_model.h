// SPDX-License-Identifier: Apache-2.0
// A plain model of how a stored number string is read, written from the
// format's rules and independent of the library's code: the vorlen id is the
// first token (leading colons skipped, up to the next colon), the application
// number is everything after the colon that ends it; each is converted as
// atoi converts, saturated to the int range.
#ifndef QX_FUZZ_NUMBER_MODEL_H_
#define QX_FUZZ_NUMBER_MODEL_H_

#include <climits>
#include <cstddef>
#include <optional>
#include <string>

namespace qxmodel {

inline bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// White space, an optional sign, then the digits up to the first non-digit.
// The digits are taken as a text first: more than ten significant digits lie
// outside the int range whatever they are.
inline int convert(std::string const& text) {
  std::size_t at = 0;
  while (at < text.size() && isSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  std::string digits;
  for (; at < text.size() && isDigit(text[at]); ++at) {
    if (digits.empty() && text[at] == '0') continue;  // leading zeros add nothing
    digits += text[at];
  }
  if (digits.size() > 10) return negative ? INT_MIN : INT_MAX;
  long long value = digits.empty() ? 0 : std::stoll(digits);
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// The first token and where the text after it starts; nullopt when the text
// holds nothing but colons.
struct FirstToken {
  std::string token;
  std::size_t end;  // index of the colon that ends it, or the text's size
};

inline std::optional<FirstToken> firstToken(std::string const& text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == ':') ++start;
  if (start == text.size()) return std::nullopt;
  std::size_t end = text.find(':', start);
  if (end == std::string::npos) end = text.size();
  return FirstToken{text.substr(start, end - start), end};
}

inline int vorlenID(std::string const& text) {
  std::optional<FirstToken> first = firstToken(text);
  return first ? convert(first->token) : 0;
}

inline int appNumber(std::string const& text) {
  std::optional<FirstToken> first = firstToken(text);
  if (!first || first->end + 1 >= text.size()) return 0;  // no colon, or nothing after it
  return convert(text.substr(first->end + 1));
}

}  // namespace qxmodel

#endif  // QX_FUZZ_NUMBER_MODEL_H_
