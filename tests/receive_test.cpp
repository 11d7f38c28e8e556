// SPDX-License-Identifier: Apache-2.0
// initFromSessionMsg: a record from a received session message, taken as
// untrusted input. Hostile messages are refused by their first failing test
// and change nothing; a message sent by one record and received by another
// names the same application; a record reused for every message answers
// as a fresh one; texts that point into the receiving record itself; and
// texts are read no further than their tests need, shown against a guard
// page. A buffer not obtained is in allocation_test.cpp.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "appclient/qxappclient.h"
#include "appclient/qxappindex.h"
#include "appclient/qxsessionmsg.h"
#include "netmsg/nwapplication.h"
#include "test_support.h"

namespace {

using qxtest::RecordView;
using qxtest::viewWithMessage;

// A received message as a test writes it: texts that the operation only
// reads, the flags and the type. message() makes the NWApplication.
struct Received {
  int hasNames;
  int hasNumber;
  char const* scope;
  char const* client;
  int appType;
  char const* instance;
  char const* subclient;
  char const* backupSet;
  char const* number;

  NWApplication message() const {
    // The operation takes msg by const reference and never writes a text.
    auto text = [](char const* t) { return const_cast<char*>(t); };
    NWApplication msg{};
    msg.scopeName = text(scope);
    msg.clientName = text(client);
    msg.appType = appType;
    msg.subclientName = text(subclient);
    msg.instanceName = text(instance);
    msg.backupSetName = text(backupSet);
    msg.numberString = text(number);
    msg.hasNames = hasNames;
    msg.hasNumber = hasNumber;
    return msg;
  }
};

std::ostream& operator<<(std::ostream& out, Received const& r) {
  auto show = [&out](char const* text) -> std::ostream& {
    if (text == nullptr) return out << "null";
    return out << std::strlen(text) << " chars";
  };
  out << "flags " << r.hasNames << "," << r.hasNumber << " (";
  show(r.scope) << ", ";
  show(r.client) << ", " << r.appType << ", ";
  show(r.instance) << ", ";
  show(r.subclient) << ", ";
  show(r.backupSet) << "; number ";
  return show(r.number) << ")";
}

// A record holding every kind of field: names from a six-argument init, a
// number string, ids, a short client name and an application type name.
constexpr char kHeldScope[] = "Held-Scope";
constexpr char kHeldNumber[] = "5:6";

void fillHeld(QXApplication& record) {
  ASSERT_EQ(record.init(kHeldScope, "Held-client", QXAppType{7}, "Held-instance", "Held-sub",
                        "Held-backup"),
            1);
  record.setNumberString(kHeldNumber);
  record.setNumerics(11, 12, 13, 14);
  record.setShortClient("Short");
  record.setAppTypeName("TypeName");
}

// The scope name has no getter and the number string none while hasNumber
// is clear, but compare reads both fields of the other record whatever its
// flags: a probe that holds the text tells whether record holds it.
bool holdsScope(QXApplication const& record, char const* scope) {
  if (record.getClient() == nullptr) return false;
  QXApplication probe;
  EXPECT_EQ(probe.init(scope, record.getClient(), record.getAppType(), record.getInstance(),
                       record.getSubclient(), record.getBackupSet()),
            1);
  return probe.compare(record) == 1;
}

bool holdsNumber(QXApplication const& record, char const* number) {
  QXApplication probe;
  probe.setNumberString(number);
  return probe.compare(record) == 1;
}

// What a successful receive makes of a record that showed before: the
// message's names (the client name in place, the short client name
// emptied) when hasNames is 1, else names as in a new record; its number
// string when hasNumber is 1; and both flags as the message has them.
RecordView afterReceive(RecordView s, Received const& r) {
  bool const names = r.hasNames == 1;
  s.client = names ? std::optional<std::string>(r.client) : std::nullopt;
  s.appType = names ? r.appType : 0;
  s.instance = names ? r.instance : "";
  s.subclient = names ? r.subclient : "";
  s.backupSet = names ? r.backupSet : "";
  if (names) s.shortClient.clear();
  if (r.hasNumber == 1) {
    QXApplication reading;
    reading.setNumberString(r.number);
    s.numberString = r.number;
    s.vorlenId = reading.getVorlenID();
    s.appNumber = reading.getAppNumber();
  } else {
    s.numberString.reset();
    s.vorlenId = s.appNumber = 0;
  }
  s.scope.reset();
  if (r.hasNames == 1) s.scope = r.scope;
  s.hasNames = r.hasNames;
  s.hasNumber = r.hasNumber;
  return s;
}

// The texts of a message field by field, null apart from empty, with the
// type and the flags.
struct MessageView {
  std::vector<std::optional<std::string>> texts;
  int appType, hasNames, hasNumber;
  bool operator==(MessageView const& o) const {
    return texts == o.texts && appType == o.appType && hasNames == o.hasNames &&
           hasNumber == o.hasNumber;
  }
};

std::ostream& operator<<(std::ostream& out, MessageView const& m) {
  for (auto const& text : m.texts) out << (text ? '"' + *text + '"' : std::string("null")) << ' ';
  return out << m.appType << ' ' << m.hasNames << ' ' << m.hasNumber;
}

MessageView viewOfMessage(NWApplication const& msg) {
  MessageView view{{}, msg.appType, msg.hasNames, msg.hasNumber};
  for (char const* text : {msg.scopeName, msg.clientName, msg.subclientName, msg.instanceName,
                           msg.backupSetName, msg.numberString}) {
    view.texts.push_back(text == nullptr ? std::nullopt : std::optional<std::string>(text));
  }
  return view;
}

class ReceiveTest : public qxtest::EventTest {
 protected:
  // Receives r into record, expecting a refusal with code (0: no event)
  // that takes no buffer and leaves every field as it was.
  void expectRefused(QXApplication& record, Received const& r, int code) {
    RecordView const before = viewWithMessage(record);
    bool const heldScope = holdsScope(record, kHeldScope);
    bool const heldNumber = holdsNumber(record, kHeldNumber);
    clearEvents();
    NWApplication const msg = r.message();
    int result = -1;
    {
      qxtest::FailNothrowNew probe;
      result = record.initFromSessionMsg(msg);
      EXPECT_EQ(probe.calls(), 0);
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(qxtest::raisedExactly(events_, &record, qxtest::refusalEvents(code)));
    EXPECT_EQ(viewWithMessage(record), before);
    EXPECT_EQ(holdsScope(record, kHeldScope), heldScope);
    EXPECT_EQ(holdsNumber(record, kHeldNumber), heldNumber);
  }

  // Receives r into record, expecting it stored as afterReceive says, with
  // one client-name buffer when it carries names and none without.
  void expectStored(QXApplication& record, Received const& r) {
    RecordView const expected = afterReceive(viewWithMessage(record), r);
    clearEvents();
    NWApplication const msg = r.message();
    int result = -1;
    std::vector<std::size_t> sizes;
    {
      qxtest::FailNothrowNew probe;
      result = record.initFromSessionMsg(msg);
      sizes = probe.sizes();
    }
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(events_.empty()) << ::testing::PrintToString(codes());
    std::vector<std::size_t> const buffers =
        r.hasNames == 1 ? std::vector<std::size_t>{std::strlen(r.client) + 1}
                        : std::vector<std::size_t>{};
    EXPECT_EQ(sizes, buffers);
    EXPECT_EQ(viewWithMessage(record), expected);
    // The part the message leaves out is emptied, the fields no getter
    // shows under a clear flag included.
    if (r.hasNames == 0) {
      EXPECT_FALSE(holdsScope(record, kHeldScope));
    }
    if (r.hasNumber == 0) {
      EXPECT_FALSE(holdsNumber(record, kHeldNumber));
    }
  }
};

std::string const k1023(1023, 'n');
std::string const k1024(1024, 'n');
std::string const k5000(5000, 'n');
constexpr char k24[] = "123456789012:45678901234";
constexpr char k25[] = "123456789012:456789012345";

struct Refusal {
  char const* name;
  Received r;
  int code;  // 0: refused without an event
};

// Several parts are bad at once in many rows: the flags are tested first,
// then the names as the six-argument init tests them, then the number
// string; the first failing test decides, and nothing is stored.
TEST_F(ReceiveTest, FirstFailingTestDecidesTheRefusal) {
  char const* const n = nullptr;
  char const* const l = k1024.c_str();
  char const* const x = k5000.c_str();
  Refusal const rows[] = {
      // The flags.
      {"flags 0,0", {0, 0, "s", "c", 3, "i", "u", "b", "1:2"}, 0},
      {"flags 0,0, every text null", {0, 0, n, n, 3, n, n, n, n}, 0},
      {"flags 2,0", {2, 0, "s", "c", 3, "i", "u", "b", "1:2"}, 0},
      {"flags 0,2", {0, 2, "s", "c", 3, "i", "u", "b", "1:2"}, 0},
      {"flags 2,1", {2, 1, "s", "c", 3, "i", "u", "b", "1:2"}, 0},
      {"flags 1,2", {1, 2, "s", "c", 3, "i", "u", "b", "1:2"}, 0},
      {"flags -1,1", {-1, 1, "s", "c", 3, "i", "u", "b", "1:2"}, 0},
      {"flags 1,-1", {1, -1, "s", "c", 3, "i", "u", "b", "1:2"}, 0},
      {"flags INT_MIN,0", {INT_MIN, 0, "s", "c", 3, "i", "u", "b", "1:2"}, 0},
      {"flags 1,INT_MAX", {1, INT_MAX, "s", "c", 3, "i", "u", "b", "1:2"}, 0},
      {"flags 2,2", {2, 2, "s", "c", 3, "i", "u", "b", "1:2"}, 0},
      {"flags 2,1, null scope", {2, 1, n, "c", 3, "i", "u", "b", "1:2"}, 0},
      {"flags 1,2, long number", {1, 2, "s", "c", 3, "i", "u", "b", k25}, 0},
      // Null names, in the six-argument init's order.
      {"null scope", {1, 0, n, "c", 3, "i", "u", "b", n}, kQXEventScopeNameNull},
      {"null scope, null client", {1, 0, n, n, 3, "i", "u", "b", n}, kQXEventScopeNameNull},
      {"every text null", {1, 1, n, n, 3, n, n, n, n}, kQXEventScopeNameNull},
      {"null client", {1, 0, "s", n, 3, "i", "u", "b", n}, kQXEventClientNameNull},
      {"null client, null subclient", {1, 0, "s", n, 3, "i", n, "b", n}, kQXEventClientNameNull},
      {"null subclient", {1, 0, "s", "c", 3, "i", n, "b", n}, kQXEventSubclientNameNull},
      {"null instance, null subclient",
       {1, 0, "s", "c", 3, n, n, "b", n},
       kQXEventSubclientNameNull},
      {"null instance", {1, 0, "s", "c", 3, n, "u", "b", n}, kQXEventInstanceNameNull},
      {"null instance, null backup set",
       {1, 0, "s", "c", 3, n, "u", n, n},
       kQXEventInstanceNameNull},
      {"null backup set", {1, 0, "s", "c", 3, "i", "u", n, n}, kQXEventBackupSetNameNull},
      {"null backup set, long subclient",
       {1, 0, "s", "c", 3, "i", l, n, n},
       kQXEventBackupSetNameNull},
      // Over-long names: the two with events, then the two without.
      {"long subclient", {1, 0, "s", "c", 3, "i", l, "b", n}, kQXEventSubclientNameTooLong},
      {"long subclient, long backup set",
       {1, 0, "s", "c", 3, "i", x, l, n},
       kQXEventSubclientNameTooLong},
      {"long backup set", {1, 0, "s", "c", 3, "i", "u", x, n}, kQXEventBackupSetNameTooLong},
      {"long backup set, long scope",
       {1, 0, l, "c", 3, l, "u", l, n},
       kQXEventBackupSetNameTooLong},
      {"long scope", {1, 0, l, "c", 3, "i", "u", "b", n}, 0},
      {"long instance", {1, 0, "s", "c", 3, x, "u", "b", n}, 0},
      // The number string.
      {"null number", {0, 1, "s", "c", 3, "i", "u", "b", n}, 0},
      {"number of 25", {0, 1, "s", "c", 3, "i", "u", "b", k25}, kQXEventNumberStringTooLong},
      {"number of 5000", {0, 1, n, n, 3, n, n, n, x}, kQXEventNumberStringTooLong},
      // Good names, a bad number: the names are not stored either.
      {"names, null number", {1, 1, "s", "c", 3, "i", "u", "b", n}, 0},
      {"names, number of 25", {1, 1, "s", "c", 3, "i", "u", "b", k25}, kQXEventNumberStringTooLong},
      // Both parts bad: the names decide.
      {"null scope, number of 25", {1, 1, n, "c", 3, "i", "u", "b", k25}, kQXEventScopeNameNull},
      {"null client, null number", {1, 1, "s", n, 3, "i", "u", "b", n}, kQXEventClientNameNull},
      {"long subclient, null number",
       {1, 1, "s", "c", 3, "i", l, "b", n},
       kQXEventSubclientNameTooLong},
      {"long backup set, number of 25",
       {1, 1, "s", "c", 3, "i", "u", l, k25},
       kQXEventBackupSetNameTooLong},
      {"long instance, number of 25", {1, 1, "s", "c", 3, l, "u", "b", k25}, 0},
  };
  for (Refusal const& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.name << ": " << row.r);
    for (bool held : {false, true}) {
      SCOPED_TRACE(held ? "held record" : "fresh record");
      QXApplication record;
      if (held) fillHeld(record);
      expectRefused(record, row.r, row.code);
    }
  }
}

struct Stored {
  char const* name;
  Received r;
};

// What is stored, part by part, with each limit from the accepted side; a
// part the message leaves out is not read (null is fine there) and is
// emptied as in a new record. The ids and the application type name
// stay; the short client name goes with the names only.
TEST_F(ReceiveTest, RecordNamesTheApplicationAsTheMessageDoes) {
  char const* const n = nullptr;
  char const* const a = k1023.c_str();
  char const* const x = k5000.c_str();
  Stored const rows[] = {
      {"names", {1, 0, "New-scope", "New-client", 22, "New-i", "New-u", "New-b", n}},
      {"names, a number not read", {1, 0, "s", "c", 22, "i", "u", "b", k25}},
      {"number", {0, 1, n, n, 0, n, n, n, "12:345"}},
      {"number, names not read", {0, 1, "s", n, 9, n, k1024.c_str(), "b", "12:345"}},
      {"both", {1, 1, "New-scope", "New-client", 22, "New-i", "New-u", "New-b", "7:x"}},
      {"names at 1023, client of 5000", {1, 0, a, x, -1, a, a, a, n}},
      {"empty names, empty number", {1, 1, "", "", 0, "", "", "", ""}},
      {"number of 24", {0, 1, n, n, 0, n, n, n, k24}},
      {"type INT_MIN, number of 24", {1, 1, "s", "c", INT_MIN, "i", "u", "b", k24}},
  };
  for (Stored const& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.name << ": " << row.r);
    for (bool held : {false, true}) {
      SCOPED_TRACE(held ? "held record" : "fresh record");
      QXApplication record;
      if (held) fillHeld(record);
      expectStored(record, row.r);
      if (row.r.hasNames == 1) {
        EXPECT_TRUE(holdsScope(record, row.r.scope));
      }
      EXPECT_STREQ(record.getAppTypeName(), held ? "TypeName" : "");
      EXPECT_EQ(record.getBkpSetID(), held ? 14 : 0);
    }
  }
}

// The records a message is sent from: every kind of identity and of field,
// each filled by the operations a sender calls.
struct Sender {
  char const* name;
  void (*make)(QXApplication&);
};

Sender const kSenders[] = {
    {"six-argument names",
     [](QXApplication& r) {
       EXPECT_EQ(r.init("Scope", "Client", QXAppType{5}, "Inst", "Sub", "Bkp"), 1);
     }},
    {"five-argument names, ids, a type name",
     [](QXApplication& r) {
       EXPECT_EQ(r.init("Scope", "Client", QXAppType{-5}, "Sub", "Bkp"), 1);
       r.setNumerics(1, 2, 3, 4);
       r.setAppTypeName("Type-name");
     }},
    {"a number string", [](QXApplication& r) { EXPECT_EQ(r.init("12:345"), 1); }},
    {"an empty number string", [](QXApplication& r) { EXPECT_EQ(r.init(""), 1); }},
    {"both identities",
     [](QXApplication& r) {
       EXPECT_EQ(r.init("Scope", "Client", QXAppType{INT_MAX}, "Inst", "Sub", "Bkp"), 1);
       EXPECT_EQ(r.init("1:2"), 1);
     }},
    {"names at 1023 and a client of 5000",
     [](QXApplication& r) {
       EXPECT_EQ(r.init(k1023.c_str(), k5000.c_str(), QXAppType{1}, k1023.c_str(), k1023.c_str(),
                        k1023.c_str()),
                 1);
       r.setNumberString(k24);
     }},
    {"empty names",
     [](QXApplication& r) { EXPECT_EQ(r.init("", "", QXAppType{0}, "", "", ""), 1); }},
    {"a short client name",
     [](QXApplication& r) {
       EXPECT_EQ(r.init("Scope", "Client", QXAppType{5}, "Inst", "Sub", "Bkp"), 1);
       r.setShortClient("Short-client");
     }},
    {"a short client name, no names",
     [](QXApplication& r) {
       EXPECT_EQ(r.init("3:4"), 1);
       r.setShortClient("Short-client");
     }},
};

// A message filled from a record r and received by a record d makes d name
// what r names, both ways round, and d sends the same message again. A
// short client name travels as the client name.
TEST_F(ReceiveTest, RoundTripNamesTheSameApplication) {
  for (Sender const& sender : kSenders) {
    for (bool held : {false, true}) {
      SCOPED_TRACE(::testing::Message()
                   << sender.name << ", " << (held ? "held receiver" : "fresh receiver"));
      QXApplication r;
      sender.make(r);
      QXSessionMsg m;
      ASSERT_EQ(m.fill(r), 1);
      QXApplication d;
      if (held) fillHeld(d);
      clearEvents();
      ASSERT_EQ(d.initFromSessionMsg(m.message()), 1);
      EXPECT_TRUE(events_.empty());
      char const* const shortClient = r.getShortClient();
      if (m.message().hasNames == 1 && shortClient[0] != '\0') {
        EXPECT_STREQ(d.getClient(), shortClient);
        EXPECT_STREQ(d.getShortClient(), "");
      } else {
        EXPECT_EQ(d.compare(r), 1);
        EXPECT_EQ(r.compare(d), 1);
      }
      QXSessionMsg again;
      ASSERT_EQ(again.fill(d), 1);
      EXPECT_EQ(viewOfMessage(again.message()), viewOfMessage(m.message()));
    }
  }
  // A record with neither identity sends flags 0,0, which are refused.
  QXApplication empty;
  QXSessionMsg m;
  ASSERT_EQ(m.fill(empty), 1);
  QXApplication d;
  fillHeld(d);
  RecordView const before = viewWithMessage(d);
  EXPECT_EQ(d.initFromSessionMsg(m.message()), 0);
  EXPECT_EQ(viewWithMessage(d), before);
}

// Texts that point into the receiving record, and what each store reads:
// the client name is copied before anything is stored; the scope,
// instance, subclient and backup set names are stored in that order, each
// read as it stands when its turn comes; the number string is the text
// that was tested, even where a name stored before it overwrote its field.
// The old client-name buffer is released last (ASan and valgrind see a read
// of released memory).
TEST_F(ReceiveTest, TextsFromTheRecordItself) {
  std::string const longInstance(1023, 'I');
  char const* const li = longInstance.c_str();
  struct Want {
    char const *scope, *client, *instance, *subclient, *backupSet, *number;
  };
  struct Row {
    char const* name;
    std::function<Received(QXApplication const&)> message;
    Want want;
  };
  Row const rows[] = {
      {"each its own",
       [](QXApplication const& d) {
         return Received{1,
                         1,
                         d.getAppTypeName(),
                         d.getClient(),
                         8,
                         d.getInstance(),
                         d.getSubclient(),
                         d.getBackupSet(),
                         d.getAppNumberString()};
       },
       {"TypeName", "Held-client", "1:2", "Held-sub", "Held-backup", "5:6"}},
      {"number from the instance, which gets 1023 chars",
       [li](QXApplication const& d) {
         return Received{1, 1, "s", "c", 8, li, "u", "b", d.getInstance()};
       },
       {"s", "c", li, "u", "b", "1:2"}},
      {"number from the old client buffer",
       [](QXApplication const& d) {
         return Received{1, 1, "s", "New-client", 8, "i", "u", "b", d.getClient()};
       },
       {"s", "New-client", "i", "u", "b", "Held-client"}},
      {"number from the short client name, which is emptied",
       [](QXApplication const& d) {
         return Received{1, 1, "s", "c", 8, "i", "u", "b", d.getShortClient()};
       },
       {"s", "c", "i", "u", "b", "Short"}},
      {"scope from the number string, stored before it",
       [](QXApplication const& d) {
         return Received{1, 1, d.getAppNumberString(), "c", 8, "i", "u", "b", "9:9"};
       },
       {"5:6", "c", "i", "u", "b", "9:9"}},
      {"client from the subclient, copied before the new subclient",
       [](QXApplication const& d) {
         return Received{1, 1, "s", d.getSubclient(), 8, "i", "New-sub", "b", "9:9"};
       },
       {"s", "Held-sub", "i", "New-sub", "b", "9:9"}},
      {"instance and backup set from the old client buffer",
       [](QXApplication const& d) {
         return Received{1, 1, "s", "New-client", 8, d.getClient(), "u", d.getClient(), "9:9"};
       },
       {"s", "New-client", "Held-client", "u", "Held-client", "9:9"}},
      {"subclient from the instance, stored before it",
       [li](QXApplication const& d) {
         return Received{1, 1, "s", "c", 8, li, d.getInstance(), "b", "9:9"};
       },
       {"s", "c", li, li, "b", "9:9"}},
      {"scope from the instance, stored before the new instance",
       [](QXApplication const& d) {
         return Received{1, 1, d.getInstance(), "c", 8, "New-instance", "u", "b", "9:9"};
       },
       {"1:2", "c", "New-instance", "u", "b", "9:9"}},
      {"instance from the short client name, stored before it is emptied",
       [](QXApplication const& d) {
         return Received{1, 1, "s", "c", 8, d.getShortClient(), "u", "b", "9:9"};
       },
       {"s", "c", "Short", "u", "b", "9:9"}},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    QXApplication record;
    ASSERT_EQ(
        record.init(kHeldScope, "Held-client", QXAppType{7}, "1:2", "Held-sub", "Held-backup"), 1);
    record.setNumberString(kHeldNumber);
    record.setShortClient("Short");
    record.setAppTypeName("TypeName");
    Received const r = row.message(record);
    clearEvents();
    ASSERT_EQ(record.initFromSessionMsg(r.message()), 1);
    EXPECT_TRUE(events_.empty());
    EXPECT_TRUE(holdsScope(record, row.want.scope));
    EXPECT_STREQ(record.getClient(), row.want.client);
    EXPECT_EQ(record.getAppType(), QXAppType{8});
    EXPECT_STREQ(record.getInstance(), row.want.instance);
    EXPECT_STREQ(record.getSubclient(), row.want.subclient);
    EXPECT_STREQ(record.getBackupSet(), row.want.backupSet);
    EXPECT_STREQ(record.getAppNumberString(), row.want.number);
    EXPECT_STREQ(record.getShortClient(), "");
    EXPECT_STREQ(record.getAppTypeName(), "TypeName");
  }
}

// Two pages, the second unreadable: a text placed to end at the boundary has
// no NUL within reach, and a read one byte past it faults (and ASan or
// valgrind report it).
class GuardedPage {
 public:
  GuardedPage() : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void* const base =
        mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(base, MAP_FAILED);
    base_ = static_cast<char*>(base);
    EXPECT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
  }
  ~GuardedPage() { munmap(base_, 2 * page_); }
  GuardedPage(GuardedPage const&) = delete;
  GuardedPage& operator=(GuardedPage const&) = delete;

  // length chars right before the guard, with no NUL.
  char const* unterminated(std::size_t length) { return fill(length, length); }
  // length chars and their NUL right before the guard.
  char const* terminated(std::size_t length) {
    char* const text = fill(length, length + 1);
    text[length] = '\0';
    return text;
  }
  // The guard itself: not one char of it can be read.
  char const* unreadable() const { return base_ + page_; }

 private:
  char* fill(std::size_t length, std::size_t room) {
    char* const text = base_ + page_ - room;
    std::memset(text, '7', length);
    return text;
  }

  std::size_t page_;
  char* base_ = nullptr;
};

// Texts read no further than their tests need: a fixed name no further than
// 1024 chars, the number string than 25, and nothing of a part the flags
// leave out or of a text behind the first failing test. The client name,
// which has no limit, is read to its NUL and is left out here.
TEST_F(ReceiveTest, TextsAreReadNoFurtherThanTheTestsNeed) {
  GuardedPage page;
  char const* const g = page.unreadable();
  char const* const n = nullptr;
  struct Row {
    char const* name;
    std::function<Received()> message;
    bool stored;
    int code;  // of a refusal; 0: none
  };
  Row const rows[] = {
      {"subclient of 1024, no NUL",
       [&] { return Received{1, 0, "s", "c", 1, "i", page.unterminated(1024), "b", n}; }, false,
       kQXEventSubclientNameTooLong},
      {"backup set of 1024, no NUL",
       [&] { return Received{1, 0, "s", "c", 1, "i", "u", page.unterminated(1024), n}; }, false,
       kQXEventBackupSetNameTooLong},
      {"scope of 1024, no NUL",
       [&] { return Received{1, 0, page.unterminated(1024), "c", 1, "i", "u", "b", n}; }, false, 0},
      {"instance of 1024, no NUL",
       [&] { return Received{1, 0, "s", "c", 1, page.unterminated(1024), "u", "b", n}; }, false, 0},
      {"number of 25, no NUL",
       [&] { return Received{0, 1, n, n, 0, n, n, n, page.unterminated(25)}; }, false,
       kQXEventNumberStringTooLong},
      {"names, then a number of 25, no NUL",
       [&] { return Received{1, 1, "s", "c", 1, "i", "u", "b", page.unterminated(25)}; }, false,
       kQXEventNumberStringTooLong},
      {"subclient of 1023 at the guard",
       [&] { return Received{1, 0, "s", "c", 1, "i", page.terminated(1023), "b", n}; }, true, 0},
      {"number of 24 at the guard",
       [&] { return Received{0, 1, n, n, 0, n, n, n, page.terminated(24)}; }, true, 0},
      {"bad flags, every text unreadable", [&] { return Received{2, 1, g, g, 1, g, g, g, g}; },
       false, 0},
      {"names left out, unreadable", [&] { return Received{0, 1, g, g, 1, g, g, g, "1:2"}; }, true,
       0},
      {"number left out, unreadable", [&] { return Received{1, 0, "s", "c", 1, "i", "u", "b", g}; },
       true, 0},
      {"long subclient before an unreadable number",
       [&] { return Received{1, 1, "s", "c", 1, "i", k1024.c_str(), "b", g}; }, false,
       kQXEventSubclientNameTooLong},
      {"null scope before unreadable names", [&] { return Received{1, 1, n, g, 1, g, g, g, g}; },
       false, kQXEventScopeNameNull},
      {"null backup set before unreadable lengths",
       [&] { return Received{1, 1, g, "c", 1, g, g, n, g}; }, false, kQXEventBackupSetNameNull},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    QXApplication record;
    fillHeld(record);
    Received const r = row.message();
    if (row.stored) {
      expectStored(record, r);
    } else {
      expectRefused(record, r, row.code);
    }
  }
}

// The states a receiving record may hold before a message, and the kinds of
// message it may take.
struct Earlier {
  char const* name;
  void (*make)(QXApplication&);
};

constexpr char kMsgScope[] = "Msg-Scope";
constexpr char kMsgClient[] = "Msg-client";
constexpr int kMsgType = 5;
constexpr char kMsgInstance[] = "Msg-i";
constexpr char kMsgSubclient[] = "Msg-u";
constexpr char kMsgBackupSet[] = "Msg-b";
constexpr char kMsgNumber[] = "12:345";

void oldNames(QXApplication& r) {
  ASSERT_EQ(r.init("Old-Scope", "Old-client", QXAppType{7}, "Old-i", "Old-u", "Old-b"), 1);
}

Earlier const kEarlier[] = {
    {"new", [](QXApplication&) {}},
    {"both identities",
     [](QXApplication& r) {
       oldNames(r);
       ASSERT_EQ(r.init("9:999"), 1);
     }},
    {"names only", oldNames},
    {"number only", [](QXApplication& r) { ASSERT_EQ(r.init("9:999"), 1); }},
    {"the empty number string", [](QXApplication& r) { ASSERT_EQ(r.init(""), 1); }},
    {"the message's own names with another number",
     [](QXApplication& r) {
       ASSERT_EQ(r.init(kMsgScope, kMsgClient, QXAppType{kMsgType}, kMsgInstance, kMsgSubclient,
                        kMsgBackupSet),
                 1);
       ASSERT_EQ(r.init("9:999"), 1);
     }},
    {"a named init refused part-way for memory (its scope kept, hasNames clear)",
     [](QXApplication& r) {
       qxtest::FailNothrowNew failClient(1);
       ASSERT_EQ(r.init("Old-Scope", "Old-client", QXAppType{7}, "Old-i", "Old-u", "Old-b"), 0);
     }},
};

struct Kind {
  char const* name;
  Received r;
};

Kind const kKinds[] = {
    {"names",
     {1, 0, kMsgScope, kMsgClient, kMsgType, kMsgInstance, kMsgSubclient, kMsgBackupSet, nullptr}},
    {"number", {0, 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, kMsgNumber}},
    {"both",
     {1, 1, kMsgScope, kMsgClient, kMsgType, kMsgInstance, kMsgSubclient, kMsgBackupSet,
      kMsgNumber}},
    {"the empty number string", {0, 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, ""}},
};

// What a record shows of the identity it names: the identity readers and
// the message it fills.
std::string identityOf(QXApplication& record) {
  std::ostringstream out;
  for (char const* text : {record.getClient(), record.getInstance(), record.getSubclient(),
                           record.getBackupSet(), record.getAppNumberString()}) {
    out << (text != nullptr ? '"' + std::string(text) + '"' : std::string("null")) << ' ';
  }
  out << record.getAppType() << ' ' << record.getVorlenID() << ' ' << record.getAppNumber();
  QXSessionMsg msg;
  EXPECT_EQ(msg.fill(record), 1);
  out << " message " << viewOfMessage(msg.message());
  return out.str();
}

// A record reused for every message, as a receiver keeps one a connection,
// answers each message as a fresh record that took it: in the identity
// readers, in the message it fills, and in compare both ways and in the
// index against probes of every earlier state and every message, whatever
// it held before.
TEST_F(ReceiveTest, ReusedRecordAnswersAsAFreshOne) {
  std::vector<QXApplication> probes(std::size(kEarlier) + std::size(kKinds) + 2);
  QXApplication* probe = probes.data();
  for (Earlier const& earlier : kEarlier) earlier.make(*probe++);
  for (Kind const& kind : kKinds) ASSERT_EQ((probe++)->initFromSessionMsg(kind.r.message()), 1);
  ASSERT_EQ((probe++)->init("9:999"), 1);
  ASSERT_EQ(probe->init("Old-scope", "OLD-CLIENT", QXAppType{7}, "Old-i", "Old-u", "Old-b"), 1);

  for (Earlier const& earlier : kEarlier) {
    for (Kind const& kind : kKinds) {
      SCOPED_TRACE(::testing::Message() << earlier.name << ", then " << kind.name);
      QXApplication reused;
      earlier.make(reused);
      QXApplication fresh;
      ASSERT_EQ(reused.initFromSessionMsg(kind.r.message()), 1);
      ASSERT_EQ(fresh.initFromSessionMsg(kind.r.message()), 1);
      EXPECT_EQ(identityOf(reused), identityOf(fresh));
      QXAppIndex reusedIndex;
      QXAppIndex freshIndex;
      reusedIndex.add(1, reused);
      freshIndex.add(1, fresh);
      for (std::size_t p = 0; p < probes.size(); ++p) {
        SCOPED_TRACE(::testing::Message() << "probe " << p);
        EXPECT_EQ(probes[p].compare(reused), probes[p].compare(fresh));
        EXPECT_EQ(reused.compare(probes[p]), fresh.compare(probes[p]));
        std::vector<std::uint64_t> reusedKeys;
        std::vector<std::uint64_t> freshKeys;
        EXPECT_EQ(reusedIndex.find(probes[p], reusedKeys), freshIndex.find(probes[p], freshKeys));
        EXPECT_EQ(reusedKeys, freshKeys);
        EXPECT_EQ(reusedKeys.size(), static_cast<std::size_t>(probes[p].compare(fresh)));
      }
    }
  }
}

}  // namespace
