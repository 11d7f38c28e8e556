// SPDX-License-Identifier: Apache-2.0
// The application number string: storing it with init(char const*) and
// setNumberString, returning it, and reading the vorlen id and the
// application number out of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <string>

#include "appclient/qxappclient.h"
#include "appclient/qxsessionmsg.h"
#include "test_support.h"

namespace {

class NumberStringTest : public qxtest::EventTest {
 protected:
  // A record with names, ids, short names and an earlier number string.
  void SetUp() override {
    qxtest::EventTest::SetUp();
    ASSERT_EQ(
        held_.init("Scope", "C-name", static_cast<QXAppType>(7), "I-name", "S-name", "B-name"), 1);
    held_.setNumerics(11, 12, 13, 14);
    reset();
  }

  // Back to the earlier number string "7:8" and the short names.
  void reset() {
    ASSERT_EQ(held_.init("7:8"), 1);
    held_.setShortClient("Short");
    held_.setAppTypeName("TypeName");
    clearEvents();
  }

  // The storing operations leave names, hasNames and ids alone.
  void expectNamesAndIdsKept() {
    EXPECT_STREQ(held_.getClient(), "C-name");
    EXPECT_STREQ(held_.getInstance(), "I-name");
    EXPECT_STREQ(held_.getSubclient(), "S-name");
    EXPECT_STREQ(held_.getBackupSet(), "B-name");
    EXPECT_EQ(held_.getAppType(), static_cast<QXAppType>(7));
    EXPECT_EQ(held_.getClientID(), 11);
    EXPECT_EQ(held_.getInstanceID(), 12);
    EXPECT_EQ(held_.getSubclientID(), 13);
    EXPECT_EQ(held_.getBkpSetID(), 14);
    QXSessionMsg message;
    EXPECT_EQ(message.fill(held_), 1);
    EXPECT_EQ(message.message().hasNames, 1);
    EXPECT_EQ(message.message().hasNumber, 1);
    EXPECT_STREQ(message.message().scopeName, "Scope");
  }

  void expectShortNames(char const* shortClient, char const* appTypeName) {
    EXPECT_STREQ(held_.getShortClient(), shortClient);
    EXPECT_STREQ(held_.getAppTypeName(), appTypeName);
  }

  QXApplication held_;
};

TEST_F(NumberStringTest, NullIsRefusedWithoutAnEvent) {
  QXApplication fresh;
  EXPECT_EQ(fresh.init(nullptr), 0);
  fresh.setNumberString(nullptr);
  EXPECT_EQ(fresh.getAppNumberString(), nullptr);

  clearEvents();
  EXPECT_EQ(held_.init(nullptr), 0);
  held_.setNumberString(nullptr);
  EXPECT_STREQ(held_.getAppNumberString(), "7:8");
  expectShortNames("Short", "TypeName");
  expectNamesAndIdsKept();
  EXPECT_TRUE(events_.empty()) << ::testing::PrintToString(codes());
}

// Texts of up to 24 characters are stored as they are, whatever their form;
// init refuses longer ones with an event, setNumberString ignores them. Both
// keep names and ids; only init empties the short names.
TEST_F(NumberStringTest, StoringOnBothSidesOfTheLimit) {
  std::string const rows[] = {
      "",
      "1",
      ":",
      "abc",
      " 12: 345",
      "12:34:56",
      "12345678901:234567890123",   // 24
      "12345678901:2345678901234",  // 25
      std::string(26, '9'),
      std::string(4000, '1'),
  };
  for (std::string const& text : rows) {
    SCOPED_TRACE(::testing::Message()
                 << '"' << text.substr(0, 30) << "\" (" << text.size() << " chars)");
    bool const fits = text.size() <= 24;
    char const* const before = held_.getAppNumberString();
    std::string const stored = fits ? text : "7:8";

    reset();
    held_.setNumberString(text.c_str());
    EXPECT_TRUE(events_.empty()) << ::testing::PrintToString(codes());
    ASSERT_NE(held_.getAppNumberString(), nullptr);
    EXPECT_EQ(held_.getAppNumberString(), before);
    EXPECT_EQ(std::string(held_.getAppNumberString()), stored);
    expectShortNames("Short", "TypeName");
    expectNamesAndIdsKept();

    reset();
    EXPECT_EQ(held_.init(text.c_str()), fits ? 1 : 0);
    if (fits) {
      EXPECT_TRUE(events_.empty()) << ::testing::PrintToString(codes());
      expectShortNames("", "");
    } else {
      EXPECT_TRUE(qxtest::raisedExactly(events_, &held_, {kQXEventNumberStringTooLong}));
      expectShortNames("Short", "TypeName");
    }
    ASSERT_NE(held_.getAppNumberString(), nullptr);
    EXPECT_EQ(held_.getAppNumberString(), before);
    EXPECT_EQ(std::string(held_.getAppNumberString()), stored);
    expectNamesAndIdsKept();

    // A record that never held a number string keeps none after a refusal.
    QXApplication fresh;
    fresh.setNumberString(text.c_str());
    QXApplication freshInit;
    EXPECT_EQ(freshInit.init(text.c_str()), fits ? 1 : 0);
    for (QXApplication const* record : {&fresh, &freshInit}) {
      if (fits) {
        ASSERT_NE(record->getAppNumberString(), nullptr);
        EXPECT_EQ(std::string(record->getAppNumberString()), text);
      } else {
        EXPECT_EQ(record->getAppNumberString(), nullptr);
      }
    }
  }
}

// A text with no NUL within its 25 chars is too long; finding that out
// reads none of the bytes behind them (ASan reports it if it does).
TEST_F(NumberStringTest, LengthIsMeasuredNoFurtherThanThe25thChar) {
  std::array<char, 25> onStack;
  onStack.fill('1');
  std::unique_ptr<char[]> const onHeap(new char[25]);
  std::fill(onHeap.get(), onHeap.get() + 25, '2');
  for (char const* text :
       {static_cast<char const*>(onStack.data()), static_cast<char const*>(onHeap.get())}) {
    clearEvents();
    EXPECT_EQ(held_.init(text), 0);
    EXPECT_TRUE(qxtest::raisedExactly(events_, &held_, {kQXEventNumberStringTooLong}));
    held_.setNumberString(text);
    EXPECT_STREQ(held_.getAppNumberString(), "7:8");
    QXApplication fresh;
    fresh.setNumberString(text);
    EXPECT_EQ(fresh.getAppNumberString(), nullptr);
  }
}

TEST_F(NumberStringTest, ReturnedPointerIsTheRecordsOwn) {
  QXApplication record;
  EXPECT_EQ(record.getAppNumberString(), nullptr);
  EXPECT_EQ(record.getVorlenID(), 0);
  EXPECT_EQ(record.getAppNumber(), 0);
  // Names alone give no number string.
  ASSERT_EQ(record.init("s", "c", static_cast<QXAppType>(1), "sub", "bkp"), 1);
  EXPECT_EQ(record.getAppNumberString(), nullptr);
  EXPECT_EQ(record.getVorlenID(), 0);

  ASSERT_EQ(record.init("1:2"), 1);
  char const* const text = record.getAppNumberString();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(record.getAppNumberString(), text);
  record.setNumberString("3:4");
  EXPECT_EQ(record.getAppNumberString(), text);
  EXPECT_STREQ(text, "3:4");
  EXPECT_EQ(record.getVorlenID(), 3);
  EXPECT_EQ(record.getAppNumber(), 4);
  EXPECT_TRUE(events_.empty());
}

// The record's own text, or a part of it, given back to a storing operation.
TEST_F(NumberStringTest, OwnTextPassedBack) {
  QXApplication record;
  ASSERT_EQ(record.init("12:345"), 1);
  EXPECT_EQ(record.init(record.getAppNumberString()), 1);
  EXPECT_STREQ(record.getAppNumberString(), "12:345");
  record.setNumberString(record.getAppNumberString());
  EXPECT_STREQ(record.getAppNumberString(), "12:345");
  record.setNumberString(record.getAppNumberString() + 1);
  EXPECT_STREQ(record.getAppNumberString(), "2:345");
  EXPECT_EQ(record.init(record.getAppNumberString() + 2), 1);
  EXPECT_STREQ(record.getAppNumberString(), "345");
  EXPECT_TRUE(events_.empty());
}

struct Reading {
  char const* text;
  int vorlenId;
  int appNumber;
};

// Stores the text of row and reads both numbers out of it; reading them
// leaves the text as it was.
void expectReads(Reading const& row) {
  SCOPED_TRACE(::testing::PrintToString(std::string(row.text)));
  QXApplication record;
  ASSERT_EQ(record.init(row.text), 1);
  EXPECT_EQ(record.getVorlenID(), row.vorlenId);
  EXPECT_EQ(record.getAppNumber(), row.appNumber);
  EXPECT_EQ(record.getVorlenID(), row.vorlenId);
  EXPECT_STREQ(record.getAppNumberString(), row.text);
}

// The numbers read out of a stored text, atoi-like, saturated outside the
// int range. Reading leaves the text as it was.
TEST_F(NumberStringTest, ReadingTheTwoNumbers) {
  Reading const rows[] = {
      {"12:345", 12, 345},
      {"12", 12, 0},
      {"12:", 12, 0},
      {":7", 7, 0},
      {":12:34", 12, 34},
      {"::12:34", 12, 34},
      {"12:34:56", 12, 34},
      {"12::5", 12, 0},  // the rest is ":5"
      {"", 0, 0},
      {":", 0, 0},
      {" 12: 345", 12, 345},
      {"-3:+4", -3, 4},
      {" -3:4", -3, 4},
      {"1: -4", 1, -4},
      {"- 3:+ 4", 0, 0},  // a sign must be right before the digits
      {"1/2:3/4", 1, 3},  // '/' comes just before '0', as ':' just after '9'
      {"/1:/2", 0, 0},
      {"12x:3y", 12, 3},
      {"abc:def", 0, 0},
      {"0:0", 0, 0},
      {"2147483647:-2147483648", INT_MAX, INT_MIN},
      {"2147483648:-2147483649", INT_MAX, INT_MIN},
      {"-2147483649:2147483648", INT_MIN, INT_MAX},
      {"99999999999999999999:1", INT_MAX, 1},
      {"1:-99999999999999999999", 1, INT_MIN},
  };
  for (Reading const& row : rows) expectReads(row);
  EXPECT_TRUE(events_.empty());
}

// The readers skip the six white-space characters of the C locale before a
// number, and nothing else: the control characters below the tab are text.
TEST_F(NumberStringTest, OnlyWhiteSpaceIsSkipped) {
  Reading const rows[] = {
      {"\t12:\n34", 12, 34},
      {"\v\f\r7: 8", 7, 8},
      {"\x08"
       "5:6",
       0, 6},
      {"\x0e"
       "5:1",
       0, 1},
  };
  for (Reading const& row : rows) expectReads(row);
  EXPECT_TRUE(events_.empty());
}

}  // namespace
