// SPDX-License-Identifier: Apache-2.0
// The documents against the code they describe, so that the two cannot
// drift apart: the table of event codes of docs/events.md against enum
// QXEventCode and QXApplication::eventMeaning, its table of refusals without
// an event against enum QXRefusalReason and QXApplication::refusalText, and
// the README's usage example against examples/usage.cpp, which CTest builds
// and runs. CTest names the source folder in QX_SOURCE_DIR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "appclient/qxappclient.h"

namespace {

using Lines = std::vector<std::string>;

// A file of the source tree, whole; empty (and a failure) when unreadable.
std::string sourceFile(std::string const& path) {
  char const* const root = std::getenv("QX_SOURCE_DIR");
  if (root == nullptr) {
    ADD_FAILURE() << "QX_SOURCE_DIR is not set: run this test through ctest";
    return "";
  }
  std::ifstream in(std::string(root) + "/" + path);
  if (!in) ADD_FAILURE() << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Lines linesOf(std::string const& text) {
  std::istringstream in(text);
  Lines lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines after the first line that is `first`, up to the next line that
// starts with `stop`.
Lines between(Lines const& lines, std::string const& first, std::string const& stop) {
  auto begin = std::find(lines.begin(), lines.end(), first);
  EXPECT_NE(begin, lines.end()) << "no line \"" << first << "\"";
  if (begin == lines.end()) return {};
  auto const end = std::find_if(++begin, lines.end(),
                                [&](std::string const& line) { return line.rfind(stop, 0) == 0; });
  return Lines(begin, end);
}

// The section of a document under heading, up to the next "## " heading.
Lines section(std::string const& document, std::string const& heading) {
  return between(linesOf(sourceFile(document)), heading, "## ");
}

// A code as the header or a document writes it: hexadecimal or decimal.
int codeOf(std::string const& text) { return static_cast<int>(std::stoul(text, nullptr, 0)); }

// The constants whose names start with prefix in the header's enum name, as
// it declares them.
std::map<std::string, int> declaredConstants(std::string const& name, std::string const& prefix) {
  std::string const header = sourceFile("appclient/qxappclient.h");
  std::size_t const begin = header.find("enum " + name);
  EXPECT_NE(begin, std::string::npos) << "no enum " << name << " in the header";
  if (begin == std::string::npos) return {};
  std::string const body = header.substr(begin, header.find("};", begin) - begin);
  std::map<std::string, int> declared;
  std::regex const constant("(" + prefix + R"(\w+)\s*=\s*(0x[0-9a-fA-F]+|[0-9]+))");
  for (std::sregex_iterator it(body.begin(), body.end(), constant), end; it != end; ++it) {
    declared[(*it)[1]] = codeOf((*it)[2]);
  }
  return declared;
}

// The rows of the event-code section of docs/events.md whose constant
// starts with prefix (code, constant, who, meaning), each meaning held to
// text(code).
std::map<std::string, int> listedRows(std::string const& prefix, char const* (*text)(int),
                                      std::string const& unknown) {
  std::map<std::string, int> listed;
  std::regex const row(R"(^\| (0x[0-9a-f]{8}|[0-9]+) \| `()" + prefix +
                       R"(\w+)` \| [^|]+ \| ([^|]+) \|$)");
  for (std::string const& line : section("docs/events.md", "## Event codes")) {
    if (line.find("| `" + prefix) == std::string::npos) continue;
    std::smatch match;
    if (!std::regex_match(line, match, row)) {
      ADD_FAILURE() << "a row not of the form | code | `" << prefix
                    << "...` | ... | ... |: " << line;
      continue;
    }
    std::string const name = match[2];
    int const code = codeOf(match[1]);
    listed[name] = code;
    SCOPED_TRACE(name);
    EXPECT_EQ(text(code), match.str(3));
    EXPECT_NE(match.str(3), unknown);
  }
  return listed;
}

TEST(Readme, EventCodesTableIsTheEnumAndEventMeaning) {
  std::map<std::string, int> const declared = declaredConstants("QXEventCode", "kQXEvent");
  ASSERT_FALSE(declared.empty());
  EXPECT_EQ(listedRows("kQXEvent", QXApplication::eventMeaning, "unknown event code"), declared)
      << "the table of docs/events.md and enum QXEventCode differ";
}

// Every reason but kQXRefusalNone, which is no refusal.
TEST(Readme, RefusalsWithoutAnEventTableIsTheEnumAndRefusalText) {
  std::map<std::string, int> declared = declaredConstants("QXRefusalReason", "kQXRefusal");
  ASSERT_EQ(declared.erase("kQXRefusalNone"), 1U);
  ASSERT_FALSE(declared.empty());
  EXPECT_EQ(listedRows("kQXRefusal", QXApplication::refusalText, "unknown refusal reason"),
            declared)
      << "the table of docs/events.md and enum QXRefusalReason differ";
}

// The README's usage block is, line for line, the marked part of
// examples/usage.cpp.
TEST(Readme, UsageIsExamplesUsageCpp) {
  Lines const shown = between(section("README.md", "## Usage"), "```cpp", "```");
  Lines const built = between(linesOf(sourceFile("examples/usage.cpp")), "// README usage: begin",
                              "// README usage: end");
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(shown, built);
}

}  // namespace
