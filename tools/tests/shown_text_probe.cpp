// SPDX-License-Identifier: Apache-2.0
// shown_text_probe LOCALE < TEXTS: for each text of standard input, each
// ended by a NUL, one line on standard output: its quoted form, a tab, and
// its JSON members, as a reader whose character set is LOCALE's sees them.
// What shown_text_unicode_test.py holds to Unicode's own classification.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/shown_text.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    (void)std::fputs("usage: shown_text_probe LOCALE < TEXTS\n", stderr);
    return 2;
  }
  qxapp::Charset const charset(argv[1]);
  std::string const input{std::istreambuf_iterator<char>(std::cin),
                          std::istreambuf_iterator<char>()};
  std::string output;
  for (std::size_t start = 0; start < input.size();) {
    std::size_t const end = input.find('\0', start);
    if (end == std::string::npos) {
      (void)std::fputs("shown_text_probe: the last text has no NUL\n", stderr);
      return 2;
    }
    char const* const text = input.c_str() + start;
    output += qxapp::quoted(text, charset) + '\t' + qxapp::jsonText(text, charset) + '\n';
    start = end + 1;
  }
  return std::fwrite(output.data(), 1, output.size(), stdout) == output.size() &&
                 std::fflush(stdout) == 0
             ? 0
             : 1;
}
