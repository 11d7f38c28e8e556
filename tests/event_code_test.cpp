// SPDX-License-Identifier: Apache-2.0
// eventMeaning for values that are no event code. The codes themselves are
// held against the table of docs/events.md in readme_test.cpp.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "appclient/qxappclient.h"

namespace {

// Every value that is not a code of enum QXEventCode gets the one text that
// says so: the neighbours of each code and of the run 0x1300008d..93, other
// prefixes and the ends of the int range. The known codes are checked
// against the table of docs/events.md in readme_test.cpp.
TEST(EventMeaning, AnyOtherValueIsAnUnknownCode) {
  struct Row {
    char const* name;
    int code;
  };
  Row const rows[] = {
      {"zero", 0},
      {"no-memory code without its prefix", 0x00000001},
      {"below no memory", 0x13000000},
      {"above no memory", 0x13000002},
      {"below client name null", 0x1300001c},
      {"above client name null", 0x1300001e},
      {"below the run", 0x1300008c},
      {"above the run", 0x13000094},
      {"another prefix", 0x23000001},
      {"the first reason of a refusal without an event", kQXRefusalScopeNameTooLong},
      {"the last reason of a refusal without an event", kQXRefusalAppTypeNameNull},
      {"-1", -1},
      {"INT_MIN", INT_MIN},
      {"INT_MAX", INT_MAX},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(QXApplication::eventMeaning(row.code), nullptr);
    EXPECT_EQ(std::string(QXApplication::eventMeaning(row.code)), "unknown event code");
  }
  EXPECT_STRNE(QXApplication::eventMeaning(kQXEventNoMemory), "unknown event code");
}

}  // namespace
