// The README against the code it describes: its table of event codes against
// enum QXEventCode and QXApplication::eventMeaning, so that the three cannot
// drift apart. CTest names the source folder in QX_SOURCE_DIR.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "appclient/qxappclient.h"

namespace {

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

// The lines after the line `heading` up to the next line starting with "## ".
std::vector<std::string> section(std::string const& text, std::string const& heading) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (inside && line.rfind("## ", 0) == 0) break;
    if (inside) lines.push_back(line);
    if (line == heading) inside = true;
  }
  EXPECT_TRUE(inside) << "no line \"" << heading << "\"";
  return lines;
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
  for (std::string const& line : section(sourceFile("README.md"), "## Event codes")) {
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

}  // namespace
