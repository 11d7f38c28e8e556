// SPDX-License-Identifier: Apache-2.0
// The two named init overloads: the order in which they refuse bad
// arguments, the length limits, what each form stores and leaves, and names
// that point into the record itself. A client-name buffer that is not
// obtained is allocation_test's.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "appclient/qxappclient.h"
#include "test_support.h"

namespace {

QXAppType appType(int value) { return static_cast<QXAppType>(value); }

// Everything a caller can observe of a record, the scope name and the two
// flags read from a session message included.
using qxtest::RecordView;
using qxtest::viewWithMessage;

// The arguments of either overload; six selects the six-argument form.
struct Args {
  bool six;
  char const* scope;
  char const* client;
  QXAppType type;
  char const* instance;  // six-argument form only
  char const* subclient;
  char const* backupSet;
};

std::ostream& operator<<(std::ostream& out, Args const& a) {
  auto show = [&out](char const* text) -> std::ostream& {
    if (text == nullptr) return out << "null";
    return out << std::strlen(text) << " chars";
  };
  out << (a.six ? "six(" : "five(");
  show(a.scope) << ", ";
  show(a.client) << ", " << static_cast<int>(a.type) << ", ";
  if (a.six) show(a.instance) << ", ";
  show(a.subclient) << ", ";
  return show(a.backupSet) << ")";
}

int runInit(QXApplication& record, Args const& a) {
  if (a.six) return record.init(a.scope, a.client, a.type, a.instance, a.subclient, a.backupSet);
  return record.init(a.scope, a.client, a.type, a.subclient, a.backupSet);
}

// What a successful named init makes of a record that was in state before.
RecordView afterInit(RecordView s, Args const& a) {
  s.scope = a.scope;
  s.client = a.client;
  s.appType = static_cast<int>(a.type);
  if (a.six) {
    s.instance = a.instance;
  } else {
    s.shortClient.clear();
    s.appTypeName.clear();
  }
  s.subclient = a.subclient;
  s.backupSet = a.backupSet;
  s.hasNames = 1;
  return s;
}

// A record holding every kind of field: names from a six-argument init, a
// number string, ids, a short client name and an application type name.
void fillHeld(QXApplication& record) {
  ASSERT_EQ(record.init("Held-Scope", "Client-name-long", appType(7), "I", "Subclient", "Bk"), 1);
  record.setNumberString("5:6");
  record.setNumerics(11, 12, 13, 14);
  record.setShortClient("Short");
  record.setAppTypeName("TypeName");
}

// An init whose names are taken from the record's own fields through the
// getters of a row, and the names it must store.
using Getter = char const* (QXApplication::*)() const;

struct OwnNames {
  char const* name;
  bool six;
  Getter scope, client, instance, subclient, backupSet;
  char const *wantScope, *wantClient, *wantInstance, *wantSubclient, *wantBackupSet;
};

class NamedInitTest : public qxtest::EventTest {
 protected:
  // Runs the init on a fresh record and on a held one; expects a refusal with
  // code (0: no event) that allocates nothing and changes nothing.
  void expectRefused(Args const& args, int code) {
    for (bool held : {false, true}) {
      SCOPED_TRACE(held ? "held record" : "fresh record");
      QXApplication record;
      if (held) fillHeld(record);
      RecordView const before = viewWithMessage(record);
      clearEvents();
      int result = -1;
      int allocations = -1;
      {
        qxtest::FailNothrowNew probe;
        result = runInit(record, args);
        allocations = probe.calls();
      }
      EXPECT_EQ(result, 0);
      EXPECT_EQ(allocations, 0);
      EXPECT_TRUE(qxtest::raisedExactly(events_, &record, qxtest::refusalEvents(code)));
      EXPECT_EQ(viewWithMessage(record), before);
      if (!held) {
        EXPECT_EQ(record.compare(record), 0);
      }
    }
  }

  // Expects a successful init that allocates exactly the new client-name
  // buffer and stores what afterInit describes.
  void expectStored(QXApplication& record, Args const& args) {
    RecordView const expected = afterInit(viewWithMessage(record), args);
    clearEvents();
    int result = -1;
    std::vector<std::size_t> sizes;
    {
      qxtest::FailNothrowNew probe;
      result = runInit(record, args);
      sizes = probe.sizes();
    }
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(events_.empty()) << ::testing::PrintToString(codes());
    EXPECT_EQ(sizes, std::vector<std::size_t>{std::strlen(args.client) + 1});
    EXPECT_EQ(viewWithMessage(record), expected);
  }

  // Runs the init of row with names read from record itself; expects one
  // client-name buffer and the names the row wants.
  void expectOwnNamesStored(QXApplication& record, OwnNames const& row) {
    RecordView expected = viewWithMessage(record);
    expected.scope = row.wantScope;
    expected.client = row.wantClient;
    expected.appType = 4;
    expected.instance = row.wantInstance;
    expected.subclient = row.wantSubclient;
    expected.backupSet = row.wantBackupSet;
    if (!row.six) expected.shortClient = expected.appTypeName = "";
    auto arg = [&record](Getter getter) { return getter ? (record.*getter)() : nullptr; };
    Args const args{row.six,           arg(row.scope),     arg(row.client),   appType(4),
                    arg(row.instance), arg(row.subclient), arg(row.backupSet)};
    clearEvents();
    int result = -1;
    {
      qxtest::FailNothrowNew probe;
      result = runInit(record, args);
      EXPECT_EQ(probe.calls(), 1);
    }
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(events_.empty()) << ::testing::PrintToString(codes());
    EXPECT_EQ(viewWithMessage(record), expected);
  }
};

std::string const k1023(1023, 'n');
std::string const k1024(1024, 'n');
std::string const k5000(5000, 'n');

struct Refusal {
  char const* name;
  Args args;
  int code;  // 0: refused without an event
};

// Several arguments are bad at once in most rows: the first failing test in
// the order scope, client, subclient, [instance,] backup set null, then
// subclient and backup set length, then scope and instance length, decides.
TEST_F(NamedInitTest, FirstFailingTestDecidesTheRefusal) {
  char const* const n = nullptr;
  char const* const l = k1024.c_str();
  QXAppType const t = appType(3);
  Refusal const rows[] = {
      {"five: null scope", {false, n, "c", t, n, "s", "b"}, kQXEventScopeNameNull},
      {"five: null scope, null client", {false, n, n, t, n, "s", "b"}, kQXEventScopeNameNull},
      {"five: all null", {false, n, n, t, n, n, n}, kQXEventScopeNameNull},
      {"five: null scope, long names", {false, n, "c", t, n, l, l}, kQXEventScopeNameNull},
      {"five: null client", {false, "s", n, t, n, "s", "b"}, kQXEventClientNameNull},
      {"five: null client, null subclient", {false, "s", n, t, n, n, "b"}, kQXEventClientNameNull},
      {"five: null client, null backup set", {false, "s", n, t, n, "s", n}, kQXEventClientNameNull},
      {"five: null client, long subclient", {false, "s", n, t, n, l, "b"}, kQXEventClientNameNull},
      {"five: null subclient", {false, "s", "c", t, n, n, "b"}, kQXEventSubclientNameNull},
      {"five: null subclient, null backup set",
       {false, "s", "c", t, n, n, n},
       kQXEventSubclientNameNull},
      {"five: null subclient, long backup set",
       {false, "s", "c", t, n, n, l},
       kQXEventSubclientNameNull},
      {"five: null backup set", {false, "s", "c", t, n, "s", n}, kQXEventBackupSetNameNull},
      {"five: null backup set, long subclient",
       {false, "s", "c", t, n, l, n},
       kQXEventBackupSetNameNull},
      {"five: null backup set, long scope",
       {false, l, "c", t, n, "s", n},
       kQXEventBackupSetNameNull},
      {"five: long subclient, long backup set",
       {false, "s", "c", t, n, l, l},
       kQXEventSubclientNameTooLong},
      {"five: long subclient, long scope",
       {false, l, "c", t, n, l, "b"},
       kQXEventSubclientNameTooLong},
      {"five: long backup set, long scope",
       {false, l, "c", t, n, "s", l},
       kQXEventBackupSetNameTooLong},
      {"six: null scope, null instance", {true, n, "c", t, n, "s", "b"}, kQXEventScopeNameNull},
      {"six: null client, null instance", {true, "s", n, t, n, "s", "b"}, kQXEventClientNameNull},
      {"six: null instance", {true, "s", "c", t, n, "s", "b"}, kQXEventInstanceNameNull},
      {"six: null instance, null subclient",
       {true, "s", "c", t, n, n, "b"},
       kQXEventSubclientNameNull},
      {"six: null instance, null backup set",
       {true, "s", "c", t, n, "s", n},
       kQXEventInstanceNameNull},
      {"six: null instance, long subclient",
       {true, "s", "c", t, n, l, "b"},
       kQXEventInstanceNameNull},
      {"six: null instance, long scope", {true, l, "c", t, n, "s", "b"}, kQXEventInstanceNameNull},
      {"six: null backup set, long instance",
       {true, "s", "c", t, l, "s", n},
       kQXEventBackupSetNameNull},
      {"six: long instance, long subclient",
       {true, "s", "c", t, l, l, "b"},
       kQXEventSubclientNameTooLong},
      {"six: long instance, long backup set",
       {true, "s", "c", t, l, "s", l},
       kQXEventBackupSetNameTooLong},
      {"six: long scope, long instance", {true, l, "c", t, l, "s", "b"}, 0},
  };
  for (Refusal const& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.name << ": " << row.args);
    expectRefused(row.args, row.code);
  }
}

struct Limit {
  char const* name;
  Args args;
  bool accepted;
  int code;  // the event of a refusal, 0 for none
};

// One name at or past its limit per row, on both sides of 1023/1024.
TEST_F(NamedInitTest, NameLengthLimits) {
  char const* const a = k1023.c_str();
  char const* const b = k1024.c_str();
  char const* const c = k5000.c_str();
  QXAppType const t = appType(9);
  Limit const rows[] = {
      {"five: scope 1023", {false, a, "c", t, nullptr, "s", "b"}, true, 0},
      {"five: scope 1024", {false, b, "c", t, nullptr, "s", "b"}, false, 0},
      {"five: scope 5000", {false, c, "c", t, nullptr, "s", "b"}, false, 0},
      {"six: scope 1023", {true, a, "c", t, "i", "s", "b"}, true, 0},
      {"six: scope 1024", {true, b, "c", t, "i", "s", "b"}, false, 0},
      {"six: instance 1023", {true, "s", "c", t, a, "s", "b"}, true, 0},
      {"six: instance 1024", {true, "s", "c", t, b, "s", "b"}, false, 0},
      {"six: instance 5000", {true, "s", "c", t, c, "s", "b"}, false, 0},
      {"five: subclient 1023", {false, "s", "c", t, nullptr, a, "b"}, true, 0},
      {"five: subclient 1024",
       {false, "s", "c", t, nullptr, b, "b"},
       false,
       kQXEventSubclientNameTooLong},
      {"six: subclient 1023", {true, "s", "c", t, "i", a, "b"}, true, 0},
      {"six: subclient 5000",
       {true, "s", "c", t, "i", c, "b"},
       false,
       kQXEventSubclientNameTooLong},
      {"five: backup set 1023", {false, "s", "c", t, nullptr, "s", a}, true, 0},
      {"five: backup set 1024",
       {false, "s", "c", t, nullptr, "s", b},
       false,
       kQXEventBackupSetNameTooLong},
      {"six: backup set 1023", {true, "s", "c", t, "i", "s", a}, true, 0},
      {"six: backup set 5000",
       {true, "s", "c", t, "i", "s", c},
       false,
       kQXEventBackupSetNameTooLong},
      {"five: all 1023", {false, a, a, t, nullptr, a, a}, true, 0},
      {"six: all 1023", {true, a, a, t, a, a, a}, true, 0},
      {"five: client 1024", {false, "s", b, t, nullptr, "s", "b"}, true, 0},
      {"six: client 5000", {true, "s", c, t, "i", "s", "b"}, true, 0},
      {"five: all empty", {false, "", "", t, nullptr, "", ""}, true, 0},
      {"six: all empty", {true, "", "", t, "", "", ""}, true, 0},
      {"six: appType INT_MIN", {true, "s", "c", appType(INT_MIN), "i", "s", "b"}, true, 0},
      {"five: appType -1", {false, "s", "c", appType(-1), nullptr, "s", "b"}, true, 0},
  };
  for (Limit const& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.accepted) {
      expectRefused(row.args, row.code);
      continue;
    }
    for (bool held : {false, true}) {
      SCOPED_TRACE(held ? "held record" : "fresh record");
      QXApplication record;
      if (held) fillHeld(record);
      expectStored(record, row.args);
    }
  }
}

// The five-argument form empties the short client and application type
// names and leaves the instance name; the six-argument form keeps the former
// and stores the latter. Neither touches the number string or the ids.
TEST_F(NamedInitTest, FormsDifferInInstanceAndShortNames) {
  QXApplication record;
  record.setShortClient("Short");
  record.setAppTypeName("TypeName");
  record.setNumberString("5:6");
  record.setNumerics(11, 12, 13, 14);

  ASSERT_EQ(record.init("scope", "client", appType(1), "First-Instance", "sub", "bkp"), 1);
  EXPECT_STREQ(record.getInstance(), "First-Instance");
  EXPECT_STREQ(record.getShortClient(), "Short");
  EXPECT_STREQ(record.getAppTypeName(), "TypeName");

  ASSERT_EQ(record.init("scope2", "client2", appType(2), "sub2", "bkp2"), 1);
  EXPECT_STREQ(record.getInstance(), "First-Instance");
  EXPECT_STREQ(record.getShortClient(), "");
  EXPECT_STREQ(record.getAppTypeName(), "");
  EXPECT_STREQ(record.getClient(), "client2");
  EXPECT_STREQ(record.getSubclient(), "sub2");
  EXPECT_STREQ(record.getBackupSet(), "bkp2");
  EXPECT_EQ(record.getAppType(), appType(2));

  EXPECT_STREQ(record.getAppNumberString(), "5:6");
  EXPECT_EQ(record.getClientID(), 11);
  EXPECT_EQ(record.getInstanceID(), 12);
  EXPECT_EQ(record.getSubclientID(), 13);
  EXPECT_EQ(record.getBkpSetID(), 14);
  EXPECT_TRUE(events_.empty());
}

// Names taken from the record itself. The client name is copied before the
// instance, subclient and backup set names are stored, in that order, and
// each of those reads its field as it stands when its turn comes; the old
// client-name buffer is read up to the end (run this under ASan or valgrind
// to see that nothing released is read).
TEST_F(NamedInitTest, NamesFromTheRecordItself) {
  Getter const c = &QXApplication::getClient;
  Getter const i = &QXApplication::getInstance;
  Getter const s = &QXApplication::getSubclient;
  Getter const b = &QXApplication::getBackupSet;
  Getter const sc = &QXApplication::getShortClient;
  Getter const tn = &QXApplication::getAppTypeName;
  OwnNames const rows[] = {
      {"six: each its own", true, tn, c, i, s, b, "TypeName", "Client-name-long", "I", "Subclient",
       "Bk"},
      {"five: each its own", false, sc, c, nullptr, s, b, "Short", "Client-name-long", "I",
       "Subclient", "Bk"},
      {"six: instance from client, subclient from instance", true, b, sc, c, i, s, "Bk", "Short",
       "Client-name-long", "Client-name-long", "Client-name-long"},
      {"six: rotated", true, c, i, s, b, c, "Client-name-long", "I", "Subclient", "Bk",
       "Client-name-long"},
      {"six: all from client", true, c, c, c, c, c, "Client-name-long", "Client-name-long",
       "Client-name-long", "Client-name-long", "Client-name-long"},
      {"five: subclient from client, backup set from subclient", false, i, s, nullptr, c, s, "I",
       "Subclient", "I", "Client-name-long", "Client-name-long"},
      {"five: backup set from instance", false, b, b, nullptr, b, i, "Bk", "Bk", "I", "Bk", "I"},
  };
  for (OwnNames const& row : rows) {
    SCOPED_TRACE(row.name);
    QXApplication record;
    fillHeld(record);
    expectOwnNamesStored(record, row);
  }
}

// Names at the full 1023 characters taken from the record itself are stored
// whole, also where a name is read from a field that an earlier store of the
// same call has just overwritten.
TEST_F(NamedInitTest, FullLengthNamesFromTheRecordItself) {
  std::string const client(1023, 'c');
  std::string const instance(1023, 'i');
  std::string const subclient(1023, 's');
  std::string const backupSet(1023, 'b');
  char const* const wc = client.c_str();
  char const* const wi = instance.c_str();
  char const* const ws = subclient.c_str();
  char const* const wb = backupSet.c_str();
  Getter const c = &QXApplication::getClient;
  Getter const i = &QXApplication::getInstance;
  Getter const s = &QXApplication::getSubclient;
  Getter const b = &QXApplication::getBackupSet;
  OwnNames const rows[] = {
      {"six: each its own", true, b, c, i, s, b, wb, wc, wi, ws, wb},
      {"six: each from the one stored before it", true, i, c, c, i, s, wi, wc, wc, wc, wc},
      {"six: rotated", true, s, i, s, b, i, ws, wi, ws, wb, ws},
      {"five: each its own", false, i, c, nullptr, s, b, wi, wc, wi, ws, wb},
      {"five: backup set from the subclient stored before it", false, s, b, nullptr, b, s, ws, wb,
       wi, wb, wb},
  };
  for (OwnNames const& row : rows) {
    SCOPED_TRACE(row.name);
    QXApplication record;
    ASSERT_EQ(record.init("scope", wc, appType(1), wi, ws, wb), 1);
    expectOwnNamesStored(record, row);
  }
}

// Repeated inits each allocate one client-name buffer and release the one
// before (a leak checker sees any buffer left behind); a pointer taken from
// a fixed field before an init shows the new name after it.
TEST_F(NamedInitTest, RepeatedInitsKeepOnlyTheNewClientBuffer) {
  QXApplication record;
  char const* const subclient = record.getSubclient();
  std::string const longClient(3000, 'x');
  Args const calls[] = {
      {true, "s1", "client-one", appType(1), "i1", "sub1", "b1"},
      {false, "s2", longClient.c_str(), appType(2), nullptr, "sub2", "b2"},
      {true, "s3", "", appType(3), "i3", "sub3", "b3"},
      {false, "s4", "client-four", appType(4), nullptr, "sub4", "b4"},
  };
  for (Args const& args : calls) {
    SCOPED_TRACE(::testing::Message() << args);
    expectStored(record, args);
    EXPECT_STREQ(subclient, args.subclient);
  }
}

}  // namespace
