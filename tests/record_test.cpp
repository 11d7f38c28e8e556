// SPDX-License-Identifier: Apache-2.0
// A record as a whole: a fresh one is empty, and copy construction and
// assignment (self, chained, from a record without a client name) carry
// every field but the pending event arguments.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "appclient/qxappclient.h"
#include "test_support.h"

namespace {

using RecordTest = qxtest::EventTest;

// What a record is given: a named identity when names is set, a number
// string when number is set, and always the ids and the two string members.
struct Contents {
  char const* name;
  bool names;
  std::string scope, client;
  int appType;
  std::string instance, subclient, backupSet;
  bool number;
  std::string numberString;
  int clientId, instanceId, subclientId, backupSetId;
  std::string shortClient, appTypeName;
};

// clang-format off
Contents const kFull{"full", true, "scope", "client", -7, "instance", "subclient", "backupset",
                     true, "17:4711", -1, 2, INT_MIN, INT_MAX, "short name", "type name"};
Contents const kOld{"old", true, "old scope", "old client", 5, "old instance", "old subclient",
                    "old backupset", true, "99:99", 7, 7, 7, 7, "old short", "old type"};
// clang-format on

void store(QXApplication& record, Contents const& c) {
  // The number string first: init(char const*) empties the two string members.
  if (c.number) {
    ASSERT_EQ(record.init(c.numberString.c_str()), 1);
  }
  if (c.names) {
    ASSERT_EQ(record.init(c.scope.c_str(), c.client.c_str(), static_cast<QXAppType>(c.appType),
                          c.instance.c_str(), c.subclient.c_str(), c.backupSet.c_str()),
              1);
  }
  record.setNumerics(c.clientId, c.instanceId, c.subclientId, c.backupSetId);
  record.setShortClient(c.shortClient.c_str());
  record.setAppTypeName(c.appTypeName.c_str());
}

// Everything a caller can see of a record, the scope name and the two flags
// read from a session message included.
using qxtest::RecordView;
using qxtest::viewWithMessage;

// copy holds the same client name as source, in a buffer of its own.
void expectOwnClientName(QXApplication const& copy, QXApplication const& source) {
  if (source.getClient() == nullptr) {
    EXPECT_EQ(copy.getClient(), nullptr);
    return;
  }
  ASSERT_NE(copy.getClient(), nullptr);
  EXPECT_NE(copy.getClient(), source.getClient());
  EXPECT_STREQ(copy.getClient(), source.getClient());
}

TEST_F(RecordTest, FreshRecordIsEmpty) {
  QXApplication record;
  EXPECT_EQ(record.getClient(), nullptr);
  EXPECT_STREQ(record.getInstance(), "");
  EXPECT_STREQ(record.getSubclient(), "");
  EXPECT_STREQ(record.getBackupSet(), "");
  EXPECT_STREQ(record.getShortClient(), "");
  EXPECT_STREQ(record.getAppTypeName(), "");
  EXPECT_EQ(record.getAppNumberString(), nullptr);
  EXPECT_EQ(record.getAppType(), QXAppType{});
  EXPECT_EQ(record.getClientID(), 0);
  EXPECT_EQ(record.getInstanceID(), 0);
  EXPECT_EQ(record.getSubclientID(), 0);
  EXPECT_EQ(record.getBkpSetID(), 0);
  EXPECT_TRUE(events_.empty());
}

// Copy construction and assignment (onto a record holding other names, both
// identities and another client-name buffer, which assignment must release)
// carry every field unchanged and raise nothing.
TEST_F(RecordTest, CopyAndAssignmentCarryEveryField) {
  std::string const longest(QXApplication::kNameCapacity - 1, 'n');
  std::string const longText(5000, 't');
  std::vector<Contents> const rows{
      kFull,
      {"empty texts", true, "", "", 0, "", "", "", true, "", 0, 0, 0, 0, "", ""},
      {"negative", true, "s", "c", -1, "i", "sc", "b", true, "-1:-2", -1, -2, -3, -4, "sh", "t"},
      {"extremes", true, longest, longText, INT_MIN, longest, longest, longest, true,
       std::string(QXApplication::kNumberCapacity - 1, '9'), INT_MIN, INT_MAX, INT_MIN, INT_MAX,
       longText, longText},
      {"int max type", true, "s", "c", INT_MAX, "i", "sc", "b", false, "", 0, 0, 0, 0, "", ""},
      {"names only", true, "s", "c", 3, "i", "sc", "b", false, "", 1, 2, 3, 4, "sh", "t"},
      {"number only, no client name", false, "", "", 0, "", "", "", true, "1:2", 1, 2, 3, 4, "sh",
       "t"},
      {"empty record", false, "", "", 0, "", "", "", false, "", 0, 0, 0, 0, "", ""},
  };
  for (Contents const& row : rows) {
    SCOPED_TRACE(row.name);
    clearEvents();
    QXApplication source;
    store(source, row);
    RecordView const expected = viewWithMessage(source);

    QXApplication copy(source);
    expectOwnClientName(copy, source);
    EXPECT_EQ(viewWithMessage(copy), expected);

    QXApplication target;
    store(target, kOld);
    EXPECT_EQ(&(target = source), &target);
    expectOwnClientName(target, source);
    EXPECT_EQ(viewWithMessage(target), expected);
    EXPECT_TRUE(events_.empty());
  }
}

TEST_F(RecordTest, CopiesOutliveTheirSource) {
  auto source = std::make_unique<QXApplication>();
  store(*source, kFull);
  QXApplication copy(*source);
  QXApplication target;
  store(target, kOld);
  target = *source;
  RecordView const expected = viewWithMessage(*source);
  source.reset();
  for (QXApplication* record : {&copy, &target}) {
    ASSERT_NE(record->getClient(), nullptr);
    EXPECT_STREQ(record->getClient(), "client");
    EXPECT_EQ(viewWithMessage(*record), expected);
  }
}

TEST_F(RecordTest, SelfAssignmentChangesNothing) {
  QXApplication record;
  store(record, kFull);
  char const* const client = record.getClient();
  RecordView const before = viewWithMessage(record);
  QXApplication const& self = record;
  EXPECT_EQ(&(record = self), &record);
  EXPECT_EQ(record.getClient(), client);
  EXPECT_STREQ(record.getClient(), "client");
  EXPECT_EQ(viewWithMessage(record), before);
  EXPECT_TRUE(events_.empty());
}

TEST_F(RecordTest, ChainedAssignmentGivesEveryRecordTheLastSource) {
  QXApplication first;
  QXApplication second;
  QXApplication last;
  store(first, kOld);
  store(last, kFull);
  EXPECT_EQ(&(first = second = last), &first);
  RecordView const expected = viewWithMessage(last);
  for (QXApplication* record : {&first, &second}) {
    expectOwnClientName(*record, last);
    EXPECT_EQ(viewWithMessage(*record), expected);
  }
  EXPECT_NE(first.getClient(), second.getClient());
  EXPECT_TRUE(events_.empty());
}

// Arguments pending on a record's EvEvent part stay with that record: a copy
// starts with none, and assignment neither takes the source's nor drops the
// target's.
TEST_F(RecordTest, EventPartIsNeverCopied) {
  constexpr int kCode = 0x7e570001;
  QXApplication source;
  store(source, kFull);
  source << 1;
  QXApplication copy(source);
  QXApplication target;
  target << 2;
  target = source;

  struct Expectation {
    char const* name;
    QXApplication* record;
    std::vector<int> arguments;
  };
  for (Expectation const& e : {Expectation{"copy", &copy, {}}, Expectation{"target", &target, {2}},
                               Expectation{"source", &source, {1}}}) {
    SCOPED_TRACE(e.name);
    clearEvents();
    e.record->CriticalEvent(kCode, 0, 0);
    EXPECT_TRUE(qxtest::raisedExactly(events_, e.record, {{kCode, e.arguments}}));
  }
}

// A record that kept its names when a later named init did not obtain the
// client-name buffer copies like any other, without a client name and
// without an event.
TEST_F(RecordTest, SourceWithNamesButNoClientNameCopiesQuietly) {
  // Without a number string, so that compare goes by names.
  Contents namesOnly = kFull;
  namesOnly.number = false;
  QXApplication source;
  store(source, namesOnly);
  {
    qxtest::FailNothrowNew probe(1);
    ASSERT_EQ(source.init("scope", "client", QXAppType{}, "subclient", "backupset"), 0);
  }
  ASSERT_EQ(source.getClient(), nullptr);
  clearEvents();

  QXApplication copy(source);
  QXApplication target;
  store(target, kOld);
  target = source;
  EXPECT_TRUE(events_.empty());
  RecordView const expected = viewWithMessage(source);
  EXPECT_EQ(expected.hasNames, 1);
  for (QXApplication* record : {&copy, &target}) {
    EXPECT_EQ(record->getClient(), nullptr);
    EXPECT_EQ(viewWithMessage(*record), expected);
    EXPECT_EQ(record->compare(source), 1);
    EXPECT_EQ(source.compare(*record), 1);
  }
}

}  // namespace
