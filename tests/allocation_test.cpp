// SPDX-License-Identifier: Apache-2.0
// Allocation failure at every point of every operation that allocates.
//
// Each operation is run with its 1st, 2nd, ... nothrow new[] failing in turn
// until a run meets no failure; after each failure the test checks the state
// the record is left in, the one kQXEventNoMemory, and that the record can
// still be copied, assigned, used and destroyed. The same is done with the
// plain operator new throwing std::bad_alloc, which the string members use.
// Leaks show under the sanitizer and valgrind runs of this program.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appclient/qxappclient.h"
#include "netmsg/nwapplication.h"
#include "test_support.h"

namespace {

// Every text is longer than the 15 characters a std::string keeps in place,
// so that each string member really allocates.
constexpr char kScope[] = "Scope-Of-The-Protected-App";
constexpr char kClient[] = "client-name-of-the-first-source";
constexpr char kInstance[] = "instance-name-of-the-source";
constexpr char kSubclient[] = "subclient-name-of-the-source";
constexpr char kBackupSet[] = "backup-set-name-of-the-source";
constexpr char kNumber[] = "12:345";
constexpr char kShortClient[] = "short-client-name-of-the-source";
constexpr char kTypeName[] = "application-type-name-of-source";
constexpr QXAppType kType{-7};

// What a caller can see of a record, the scope name and the two flags
// included.
using qxtest::RecordView;
using qxtest::viewWithMessage;

using qxtest::failEachInTurn;
using qxtest::withNthBufferFailing;
using qxtest::withNthNewThrowing;

// The states a record is taken from, each holding a client name.
struct Source {
  char const* name;
  std::function<void(QXApplication&)> make;
};

void namesFive(QXApplication& record) {
  ASSERT_EQ(record.init(kScope, kClient, kType, kSubclient, kBackupSet), 1);
  record.setShortClient(kShortClient);
  record.setAppTypeName(kTypeName);
  record.setNumerics(-1, 2, 3, INT_MAX);
}

void namesSixAndNumber(QXApplication& record) {
  ASSERT_EQ(record.init(kScope, kClient, kType, kInstance, kSubclient, kBackupSet), 1);
  record.setNumberString(kNumber);
  record.setShortClient(kShortClient);
  record.setAppTypeName(kTypeName);
  record.setNumerics(INT_MIN, -2, 0, 4);
}

// A second, different identity, to assign over or to init with.
void otherNames(QXApplication& record) {
  ASSERT_EQ(record.init("other-scope", "other-client-name-that-is-long", QXAppType{99},
                        "other-instance", "other-subclient", "other-backup-set"),
            1);
  EXPECT_EQ(record.init("7:8"), 1);
}

Source const kSources[] = {
    {"five-argument names", namesFive},
    {"six-argument names and a number", namesSixAndNumber},
};

// No client name: a copy cut short has no client buffer to release.
void numberOnly(QXApplication& record) {
  ASSERT_EQ(record.init(kNumber), 1);
  record.setShortClient(kShortClient);
  record.setAppTypeName(kTypeName);
}

Source const kTargets[] = {
    {"fresh", [](QXApplication&) {}},
    {"other names", otherNames},
};

class AllocationTest : public qxtest::EventTest {
 protected:
  // After a buffer of an operation on record was not obtained: the one
  // event on it, the state it must show, and that it works on.
  void expectLeftUsable(QXApplication& record, RecordView const& expected) {
    EXPECT_TRUE(qxtest::raisedExactly(events_, &record, {kQXEventNoMemory}));
    EXPECT_EQ(viewWithMessage(record), expected);
    expectUsable(record);
  }

  // A record left by a failure works as any other: a copy of it and an
  // assignment from it show the same, it takes a new identity in one
  // client-name buffer, and then a whole record, and none of that raises an
  // event.
  void expectUsable(QXApplication& record) {
    clearEvents();
    RecordView const now = viewWithMessage(record);
    QXApplication copy(record);
    EXPECT_EQ(viewWithMessage(copy), now);
    QXApplication assigned;
    otherNames(assigned);
    assigned = record;
    EXPECT_EQ(viewWithMessage(assigned), now);
    constexpr char kNewClient[] = "client-name-after-the-failure";
    RecordView named = now;
    named.scope = "scope";
    named.client = kNewClient;
    named.appType = static_cast<int>(kType);
    named.subclient = "sub";
    named.backupSet = "set";
    named.shortClient.clear();
    named.appTypeName.clear();
    named.hasNames = 1;
    {
      qxtest::FailNothrowNew probe;
      EXPECT_EQ(record.init("scope", kNewClient, kType, "sub", "set"), 1);
      EXPECT_EQ(probe.sizes(), std::vector<std::size_t>{sizeof kNewClient});
    }
    EXPECT_EQ(viewWithMessage(record), named);
    QXApplication source;
    namesSixAndNumber(source);
    record = source;
    EXPECT_EQ(viewWithMessage(record), viewWithMessage(source));
    EXPECT_TRUE(events_.empty());
  }
};

TEST_F(AllocationTest, CopyWithoutClientBufferCopiesTheRest) {
  for (Source const& source : kSources) {
    SCOPED_TRACE(source.name);
    QXApplication original;
    source.make(original);
    RecordView expected = viewWithMessage(original);
    expected.client.reset();

    int const points = failEachInTurn([&](int n) {
      clearEvents();
      std::unique_ptr<QXApplication> copy;
      if (!withNthBufferFailing(n, [&] { copy = std::make_unique<QXApplication>(original); })) {
        return false;
      }
      expectLeftUsable(*copy, expected);
      return true;
    });
    EXPECT_EQ(points, 1);
  }
}

TEST_F(AllocationTest, AssignmentWithoutClientBufferCopiesTheRest) {
  for (Source const& source : kSources) {
    for (Source const& target : kTargets) {
      SCOPED_TRACE(std::string(source.name) + " over " + target.name);
      QXApplication original;
      source.make(original);
      RecordView expected = viewWithMessage(original);
      expected.client.reset();

      int const points = failEachInTurn([&](int n) {
        QXApplication record;
        target.make(record);
        clearEvents();
        if (!withNthBufferFailing(n, [&] { EXPECT_EQ(&(record = original), &record); })) {
          return false;
        }
        expectLeftUsable(record, expected);
        return true;
      });
      EXPECT_EQ(points, 1);
    }
  }
}

// A named init whose client buffer is not obtained keeps the new scope name,
// drops the client name and leaves everything else as it was; it asks for no
// buffer after that one.
TEST_F(AllocationTest, NamedInitWithoutClientBufferKeepsTheRest) {
  struct Init {
    char const* name;
    std::function<int(QXApplication&)> run;
  };
  Init const inits[] = {
      {"five-argument init",
       [](QXApplication& r) { return r.init("new-scope", kClient, kType, "sub", "set"); }},
      {"six-argument init",
       [](QXApplication& r) { return r.init("new-scope", kClient, kType, "inst", "sub", "set"); }},
  };
  Source const befores[] = {kTargets[0], kSources[0], kSources[1]};
  // A record with names, no client name, and the other fields of a fresh
  // record: by comparison it shows a scope name that no message shows.
  auto namedWithoutClient = [](char const* scope) {
    auto probe = std::make_unique<QXApplication>();
    EXPECT_EQ(probe->init(scope, "c", QXAppType{}, "", ""), 1);
    qxtest::FailNothrowNew failClient(1);
    EXPECT_EQ(probe->init(scope, "c", QXAppType{}, "", ""), 0);
    return probe;
  };
  for (Init const& init : inits) {
    for (Source const& before : befores) {
      SCOPED_TRACE(std::string(init.name) + " on " + before.name);
      int const points = failEachInTurn([&](int n) {
        QXApplication record;
        before.make(record);
        RecordView expected = viewWithMessage(record);
        expected.client.reset();
        if (expected.scope) expected.scope = "new-scope";
        clearEvents();
        int result = -1;
        int calls = 0;
        {
          qxtest::FailNothrowNew probe(n);
          result = init.run(record);
          calls = probe.calls();
        }
        if (calls < n) return false;
        EXPECT_EQ(calls, n) << "a buffer asked for after the one not obtained";
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(qxtest::raisedExactly(events_, &record, {kQXEventNoMemory}));
        EXPECT_EQ(viewWithMessage(record), expected);
        if (!expected.scope) {
          // A fresh record keeps hasNames clear, so no message shows the
          // scope name stored.
          EXPECT_EQ(namedWithoutClient("NEW-scope")->compare(record), 1);
          EXPECT_EQ(namedWithoutClient("other-scope")->compare(record), 0);
        }
        expectUsable(record);
        return true;
      });
      EXPECT_EQ(points, 1);
    }
  }
}

// constructSessionMsg on each identity state: the fields before the failed
// buffer hold theirs (one byte longer than the text), the failed one is null,
// the later fields, both flags and the padding are as the caller left them,
// and no buffer is asked for after the one not obtained.
TEST_F(AllocationTest, MessageStopsAtTheBufferNotObtained) {
  using Field = char* NWApplication::*;
  struct Fill {
    Field field;
    std::string text;
  };
  // The texts of a named identity in the order they are filled; appType is
  // stored right after the client name.
  auto names = [](std::string const& client, std::string const& instance) {
    return std::vector<Fill>{
        {&NWApplication::scopeName, kScope},         {&NWApplication::clientName, client},
        {&NWApplication::instanceName, instance},    {&NWApplication::subclientName, kSubclient},
        {&NWApplication::backupSetName, kBackupSet},
    };
  };
  auto plus = [](std::vector<Fill> fills, Fill const& last) {
    fills.push_back(last);
    return fills;
  };
  Fill const number{&NWApplication::numberString, kNumber};
  auto nameRecord = [](QXApplication& r) {
    ASSERT_EQ(r.init(kScope, kClient, kType, kSubclient, kBackupSet), 1);
  };
  struct State {
    char const* name;
    std::function<void(QXApplication&)> make;
    std::vector<Fill> fills;  // in the order they are filled
  };
  State const states[] = {
      {"no identity", [](QXApplication&) {}, {}},
      {"number only", [](QXApplication& r) { static_cast<void>(r.init(kNumber)); }, {number}},
      {"names only", nameRecord, names(kClient, "")},
      {"names and short client",
       [&](QXApplication& r) {
         nameRecord(r);
         r.setShortClient(kShortClient);
       },
       names(kShortClient, "")},
      {"names without client buffer",
       [&](QXApplication& r) {
         nameRecord(r);
         qxtest::FailNothrowNew failClient(1);
         static_cast<void>(r.init(kScope, kClient, kType, kSubclient, kBackupSet));
       },
       names("", "")},
      {"names and number",
       [&](QXApplication& r) {
         nameRecord(r);
         r.setNumberString(kNumber);
       },
       plus(names(kClient, ""), number)},
      {"six-argument names and number",
       [](QXApplication& r) {
         ASSERT_EQ(r.init(kScope, kClient, kType, kInstance, kSubclient, kBackupSet), 1);
         ASSERT_EQ(r.init(kNumber), 1);
         r.setNumerics(1, 2, 3, 4);
       },
       plus(names(kClient, kInstance), number)},
  };
  std::size_t const nameTexts = names("", "").size();
  std::vector<Fill> const everyText = plus(names("", ""), number);

  // A message as a caller may hand it over: every byte set, the padding
  // included, and each text field pointing at a text of the caller's.
  static char unwritten[] = "left by the caller";
  constexpr unsigned char kUnwrittenByte = 0x5a;
  constexpr int kUnwrittenInt = 0x5a5a5a5a;
  auto prepare = [&](NWApplication& msg) {
    std::memset(&msg, kUnwrittenByte, sizeof msg);
    for (Fill const& fill : everyText) msg.*fill.field = unwritten;
  };
  // The bytes between appType and the next field.
  auto paddingLeft = [&](NWApplication const& msg) {
    auto const* const bytes = reinterpret_cast<unsigned char const*>(&msg);
    return std::all_of(bytes + offsetof(NWApplication, appType) + sizeof msg.appType,
                       bytes + offsetof(NWApplication, subclientName),
                       [&](unsigned char byte) { return byte == kUnwrittenByte; });
  };
  // Releases the buffers a call left in msg; a field still as the caller left
  // it holds none.
  auto releaseLeft = [&](NWApplication& msg) {
    for (Fill const& fill : everyText) {
      if (msg.*fill.field == unwritten) msg.*fill.field = nullptr;
    }
    QXApplication::releaseSessionMsg(msg);
  };

  for (State const& state : states) {
    SCOPED_TRACE(state.name);
    int const points = failEachInTurn([&](int n) {
      SCOPED_TRACE("buffer " + std::to_string(n));
      QXApplication record;
      state.make(record);
      RecordView const before = viewWithMessage(record);
      NWApplication msg;
      prepare(msg);
      clearEvents();
      int result = -1;
      std::vector<std::size_t> sizes;
      {
        qxtest::FailNothrowNew probe(n);
        result = record.constructSessionMsg(msg);
        sizes = probe.sizes();
      }
      if (static_cast<int>(sizes.size()) < n) {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(sizes.size(), state.fills.size());
        EXPECT_TRUE(events_.empty());
        releaseLeft(msg);
        return false;
      }
      EXPECT_EQ(sizes.size(), static_cast<std::size_t>(n))
          << "a buffer asked for after the one not obtained";
      EXPECT_EQ(result, 0);
      for (std::size_t i = 0; i < state.fills.size(); ++i) {
        char*& field = msg.*state.fills[i].field;
        std::string const& text = state.fills[i].text;
        if (i + 1 < static_cast<std::size_t>(n)) {
          if (field == nullptr || field == unwritten) {
            ADD_FAILURE() << "field " << i << " holds no buffer of its own";
            continue;
          }
          EXPECT_EQ(field, text) << "field " << i;
          EXPECT_EQ(sizes[i], text.size() + 1) << "field " << i;
        } else if (i + 1 == static_cast<std::size_t>(n)) {
          EXPECT_EQ(field, nullptr) << "field " << i;
          EXPECT_EQ(sizes[i], text.size() + 1) << "field " << i;
        } else {
          EXPECT_EQ(field, unwritten) << "field " << i;
        }
      }
      bool const typeWritten = state.fills.size() >= nameTexts && n > 2;
      EXPECT_EQ(msg.appType, typeWritten ? static_cast<int>(kType) : kUnwrittenInt);
      EXPECT_EQ(msg.hasNames, kUnwrittenInt);
      EXPECT_EQ(msg.hasNumber, kUnwrittenInt);
      EXPECT_TRUE(paddingLeft(msg));
      releaseLeft(msg);
      expectLeftUsable(record, before);  // the record itself is unchanged
      return true;
    });
    EXPECT_EQ(points, static_cast<int>(state.fills.size()));
  }
}

// What an assignment from a record that shows from leaves when its
// thrownAt-th string copy throws: the steps before it have run (the scope
// name, the client name, and the short client name when the type name
// throws), the rest of the target is as it was.
RecordView assignedUpTo(RecordView target, RecordView const& from, int thrownAt) {
  if (target.scope) target.scope = from.scope.value_or("");  // shown only with names
  target.client = from.client;
  if (thrownAt == 2) target.shortClient = from.shortClient;
  return target;
}

// std::bad_alloc from a string member reaches the caller. A copy cut short
// releases the client buffer it had made (the leak checkers see it if not);
// a target cut short holds what the steps of assignment before the throw
// gave it, no client name or one of its own, and works on.
TEST_F(AllocationTest, ThrowingStringMemberReachesTheCaller) {
  Source const sources[] = {kSources[0], kSources[1], {"a number only", numberOnly}};
  for (Source const& source : sources) {
    SCOPED_TRACE(source.name);
    QXApplication original;
    source.make(original);

    int const copyPoints = failEachInTurn(
        [&](int n) { return withNthNewThrowing(n, [&] { QXApplication copy(original); }); });
    EXPECT_EQ(copyPoints, 2) << "short client and type name";

    RecordView const from = viewWithMessage(original);
    for (Source const& target : kTargets) {
      SCOPED_TRACE(std::string(source.name) + " over " + target.name);
      int const assignPoints = failEachInTurn([&](int n) {
        SCOPED_TRACE("string copy " + std::to_string(n) + " throws");
        QXApplication record;
        target.make(record);
        RecordView const before = viewWithMessage(record);
        if (!withNthNewThrowing(n, [&] { record = original; })) return false;
        EXPECT_EQ(viewWithMessage(record), assignedUpTo(before, from, n));
        if (record.getClient() != nullptr) {
          EXPECT_NE(original.getClient(), nullptr);
          EXPECT_NE(record.getClient(), original.getClient());
          EXPECT_STREQ(record.getClient(), original.getClient());
        }
        expectUsable(record);
        return true;
      });
      EXPECT_EQ(assignPoints, 2);
    }
  }

  struct Setter {
    char const* name;
    void (QXApplication::*set)(char const*);
  };
  for (Setter const& setter : {Setter{"setShortClient", &QXApplication::setShortClient},
                               Setter{"setAppTypeName", &QXApplication::setAppTypeName}}) {
    SCOPED_TRACE(setter.name);
    int const points = failEachInTurn([&](int n) {
      QXApplication record;
      namesFive(record);
      if (!withNthNewThrowing(n,
                              [&] { (record.*setter.set)("a-name-longer-than-all-before-it"); })) {
        return false;
      }
      expectUsable(record);
      return true;
    });
    EXPECT_EQ(points, 1);
  }
}

struct HandlerThrew {};

void recordAndThrow(EvReport const& report, void* context) {
  qxtest::recordEvent(report, context);
  throw HandlerThrew{};
}

// A handler that throws on an event: the exception reaches the caller of the
// operation that raised it, which leaves its record as its header says: valid,
// usable, destructible, with nothing leaked (the leak checkers see a leak).
TEST_F(AllocationTest, ThrowingHandlerReachesTheCaller) {
  QXApplication source;
  otherNames(source);
  std::string const tooLong(QXApplication::kNameCapacity, 's');
  NWApplication msg{};  // filled by the message row up to its buffer not obtained
  auto const unchanged = [](RecordView&) {};
  auto const newScopeNoClient = [](RecordView& view) {
    view.scope = "new-scope";
    view.client.reset();
  };
  struct Row {
    char const* name;
    int failBuffer;  // the nothrow new[] that fails; 0: none
    int code;
    std::function<void(QXApplication&)> raise;
    std::function<void(RecordView&)> left;  // applied to the view before
  } const rows[] = {
      {"five-argument init, null scope", 0, kQXEventScopeNameNull,
       [](QXApplication& r) {
         static_cast<void>(r.init(nullptr, kClient, kType, kSubclient, kBackupSet));
       },
       unchanged},
      {"six-argument init, subclient too long", 0, kQXEventSubclientNameTooLong,
       [&](QXApplication& r) {
         static_cast<void>(r.init(kScope, kClient, kType, kInstance, tooLong.c_str(), kBackupSet));
       },
       unchanged},
      {"five-argument init, no client buffer", 1, kQXEventNoMemory,
       [](QXApplication& r) {
         static_cast<void>(r.init("new-scope", kClient, kType, "sub", "set"));
       },
       newScopeNoClient},
      {"six-argument init, no client buffer", 1, kQXEventNoMemory,
       [](QXApplication& r) {
         static_cast<void>(r.init("new-scope", kClient, kType, "inst", "sub", "set"));
       },
       newScopeNoClient},
      {"number string too long", 0, kQXEventNumberStringTooLong,
       [](QXApplication& r) { static_cast<void>(r.init("1234567890123456789012345")); }, unchanged},
      {"session message, no instance buffer", 3, kQXEventNoMemory,
       [&](QXApplication& r) { static_cast<void>(r.constructSessionMsg(msg)); }, unchanged},
      {"copy, no client buffer", 1, kQXEventNoMemory,
       [](QXApplication& r) { QXApplication copy(r); }, unchanged},
      {"assignment, no client buffer", 1, kQXEventNoMemory, [&](QXApplication& r) { r = source; },
       [](RecordView& view) {
         view.scope = "other-scope";
         view.client.reset();
       }},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    QXApplication record;
    namesSixAndNumber(record);
    RecordView expected = viewWithMessage(record);
    row.left(expected);
    clearEvents();
    EvEvent::setHandler(&recordAndThrow, &events_);
    {
      qxtest::FailNothrowNew failing(row.failBuffer);
      EXPECT_THROW(row.raise(record), HandlerThrew);
    }
    EvEvent::setHandler(&qxtest::recordEvent, &events_);
    EXPECT_EQ(codes(), std::vector<int>{row.code});
    EXPECT_EQ(viewWithMessage(record), expected);
    expectUsable(record);
  }
  // The message as the event left it: the scope and short client names in
  // buffers of their own, the instance name null, the rest as it was.
  EXPECT_STREQ(msg.scopeName, kScope);
  EXPECT_STREQ(msg.clientName, kShortClient);
  EXPECT_EQ(msg.instanceName, nullptr);
  EXPECT_EQ(msg.subclientName, nullptr);
  EXPECT_EQ(msg.numberString, nullptr);
  EXPECT_EQ(msg.hasNames, 0);
  QXApplication::releaseSessionMsg(msg);
}

}  // namespace

// ---- A record from a received message

namespace {

// The client-name buffer of initFromSessionMsg is obtained after every test
// and before the first store: not obtained, it leaves the receiving record
// exactly as it was, with the one kQXEventNoMemory. A message without names
// takes no buffer, and none of them calls the throwing operator new.
TEST_F(AllocationTest, ReceivedMessageWithoutClientBufferChangesNothing) {
  QXApplication sender;
  namesSixAndNumber(sender);
  NWApplication sent{};
  ASSERT_EQ(sender.constructSessionMsg(sent), 1);
  struct Row {
    char const* name;
    int hasNames, hasNumber;
    int points;  // the buffers the receive takes
  } const rows[] = {
      {"names", 1, 0, 1},
      {"names and number", 1, 1, 1},
      {"number", 0, 1, 0},
  };
  for (Row const& row : rows) {
    NWApplication msg = sent;
    msg.hasNames = row.hasNames;
    msg.hasNumber = row.hasNumber;
    for (Source const& target : kTargets) {
      SCOPED_TRACE(::testing::Message() << row.name << " into " << target.name);
      int const points = failEachInTurn([&](int n) {
        QXApplication record;
        target.make(record);
        RecordView const before = viewWithMessage(record);
        clearEvents();
        int result = -1;
        if (!withNthBufferFailing(n, [&] { result = record.initFromSessionMsg(msg); })) {
          return false;
        }
        EXPECT_EQ(result, 0);
        expectLeftUsable(record, before);
        return true;
      });
      EXPECT_EQ(points, row.points);
      QXApplication record;
      target.make(record);
      EXPECT_FALSE(
          withNthNewThrowing(1, [&] { static_cast<void>(record.initFromSessionMsg(msg)); }));
    }
  }
  QXApplication::releaseSessionMsg(sent);
}

}  // namespace
