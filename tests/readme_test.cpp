// SPDX-License-Identifier: Apache-2.0
// The README against the code it describes, so that the two cannot drift
// apart: its table of event codes against enum QXEventCode and
// QXApplication::eventMeaning, and its usage example against
// examples/usage.cpp, which CTest builds and runs. CTest names the source
// folder in QX_SOURCE_DIR.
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

Lines readmeSection(std::string const& heading) {
  return between(linesOf(sourceFile("README.md")), heading, "## ");
}

int hexCode(std::string const& text) { return static_cast<int>(std::stoul(text, nullptr, 16)); }

TEST(Readme, EventCodesTableIsTheEnumAndEventMeaning) {
  // The constants of enum QXEventCode as the header declares them.
  std::string const header = sourceFile("appclient/qxappclient.h");
  std::size_t const begin = header.find("enum QXEventCode");
  ASSERT_NE(begin, std::string::npos) << "no enum QXEventCode in the header";
  std::string const body = header.substr(begin, header.find("};", begin) - begin);
  std::map<std::string, int> declared;
  std::regex const constant(R"((kQXEvent\w+)\s*=\s*(0x[0-9a-fA-F]+))");
  for (std::sregex_iterator it(body.begin(), body.end(), constant), end; it != end; ++it) {
    declared[(*it)[1]] = hexCode((*it)[2]);
  }
  ASSERT_FALSE(declared.empty());

  // The rows of the README's table: code, constant, who raises it, meaning.
  std::map<std::string, int> listed;
  std::regex const row(R"(^\| (0x[0-9a-f]{8}) \| `(kQXEvent\w+)` \| [^|]+ \| ([^|]+) \|$)");
  for (std::string const& line : readmeSection("## Event codes")) {
    if (line.rfind("| 0x", 0) != 0) continue;
    std::smatch match;
    if (!std::regex_match(line, match, row)) {
      ADD_FAILURE() << "a row not of the form | 0x... | `kQXEvent...` | ... | ... |: " << line;
      continue;
    }
    std::string const name = match[2];
    int const code = hexCode(match[1]);
    listed[name] = code;
    SCOPED_TRACE(name);
    EXPECT_EQ(QXApplication::eventMeaning(code), match.str(3));
    EXPECT_NE(match.str(3), "unknown event code");
  }
  EXPECT_EQ(listed, declared) << "the README's table and enum QXEventCode differ";
}

// The README's usage block is, line for line, the marked part of
// examples/usage.cpp.
TEST(Readme, UsageIsExamplesUsageCpp) {
  Lines const shown = between(readmeSection("## Usage"), "```cpp", "```");
  Lines const built = between(linesOf(sourceFile("examples/usage.cpp")), "// README usage: begin",
                              "// README usage: end");
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(shown, built);
}

}  // namespace
