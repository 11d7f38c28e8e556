// SPDX-License-Identifier: Apache-2.0
// Every entry point of the two C interfaces, in tables: each status function
// with each of its handles and out-parameters null in turn, each getter
// with a null handle, and the catch blocks of each function reached by
// std::bad_alloc at each of its allocations and by an event handler that
// throws. A row also says what its function may throw, and the tests hold
// it to that: a function that throws, or raises, where its row says it does
// not fails as surely as a catch that answers with the wrong status.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "allocation_injector.h"
#include "appclient/qxappclient.h"
#include "appclient/qxappclient_c.h"
#include "events/evevent.h"
#include "events/evevent_c.h"
#include "test_support.h"

namespace {

// Longer than the 15 characters a std::string keeps in place, so that
// storing it allocates.
constexpr char kLongText[] = "a-text-that-does-not-fit-in-place";
constexpr char kTooLongNumber[] = "1234567890123456789012345";

QXApplication const& recordOf(qx_app_t const* app) {
  return *static_cast<QXApplication const*>(static_cast<void const*>(app));
}

// Passes every event on to the handler it replaced.
int passOn(void const*, int, int const*, int, void*) { return 1; }

// A message as received, with names and a number.
char kReceivedScope[] = "scope2";
char kReceivedClient[] = "client02";
char kReceivedInstance[] = "instance2";
char kReceivedSubclient[] = "subclient2";
char kReceivedBackupSet[] = "backupset2";
char kReceivedNumber[] = "7:8";
NWApplication const kReceived{kReceivedScope,
                              kReceivedClient,
                              3,
                              kReceivedSubclient,
                              kReceivedInstance,
                              kReceivedBackupSet,
                              kReceivedNumber,
                              1,
                              1};

// The objects a row's call works on: a record with names, a number and ids,
// a second one, a message and out-parameters, and a C handler installed
// over whatever handler the test set, which ev_handler_remove's row removes.
// nullAt names the handle or out-parameter (1-based, in the order of the
// function's parameters) that handle() makes null; 0 makes none null.
struct Objects {
  Objects() {
    EXPECT_EQ(qx_app_create(&app), QX_OK);
    EXPECT_EQ(qx_app_init_names(app, "scope", "client01", -7, "subclient", "backupset"), QX_OK);
    EXPECT_EQ(qx_app_set_number_string(app, "12:345"), QX_OK);
    EXPECT_EQ(qx_app_set_numerics_with_instance(app, 1, 2, 3, 4), QX_OK);
    EXPECT_EQ(qx_app_create(&other), QX_OK);
    EXPECT_EQ(ev_handler_install(passOn, nullptr, &toRemove), EV_OK);
    EXPECT_EQ(qx_index_create(&index), QX_OK);
    EXPECT_EQ(qx_index_add(index, 1, app, nullptr), QX_OK);
  }
  ~Objects() {
    for (ev_handler_t* installation : {installed, toRemove}) {
      if (installation != nullptr) {
        EXPECT_EQ(ev_handler_remove(installation), EV_OK);
      }
    }
    EXPECT_EQ(qx_app_release_session_msg(&msg), QX_OK);
    qx_index_destroy(madeIndex);
    qx_index_destroy(index);
    qx_app_destroy(made);
    qx_app_destroy(other);
    qx_app_destroy(app);
  }
  Objects(Objects const&) = delete;
  Objects& operator=(Objects const&) = delete;

  template <typename T>
  T* handle(int position, T* value) const {
    return position == nullAt ? nullptr : value;
  }

  int nullAt = 0;
  qx_app_t* app = nullptr;
  qx_app_t* other = nullptr;
  qx_app_t* made = nullptr;  // what create and copy make
  NWApplication msg{};
  int ids[4] = {-1, -1, -1, -1};
  int same = -1;
  ev_handler_t* installed = nullptr;  // what ev_handler_install installs
  ev_handler_t* toRemove = nullptr;
  qx_index_t* index = nullptr;  // holds app under key 1
  qx_index_t* madeIndex = nullptr;
  int removed = -1;
  int added = -1;
  int held = -1;
  std::uint64_t keys[2] = {99, 99};
  std::size_t found = 99;
};

// The statuses of one of the two interfaces.
struct Family {
  int ok, nullHandle, noMemory, exception;
};
constexpr Family kQx{QX_OK, QX_NULL_HANDLE, QX_NO_MEMORY, QX_EXCEPTION};
constexpr Family kEv{EV_OK, EV_NULL_ARGUMENT, EV_NO_MEMORY, -1};

// What a function's member may throw: nothing; std::bad_alloc from an
// allocation; or, as it raises events, whatever the handler throws.
enum class Throws { kNothing, kBadAlloc, kAnything };

struct Entry {
  char const* name;
  Family family;
  int handles;  // the handles and out-parameters it tests for null
  Throws throws;
  // Calls it on the objects. A function that raises does raise here once
  // the first nothrow new[] fails, if not before; one that allocates does.
  int (*call)(Objects& o);
};

Entry const kEntries[] = {
    {"qx_app_create", kQx, 1, Throws::kBadAlloc,
     [](Objects& o) { return qx_app_create(o.handle(1, &o.made)); }},
    {"qx_app_copy", kQx, 2, Throws::kAnything,
     [](Objects& o) { return qx_app_copy(o.handle(1, o.app), o.handle(2, &o.made)); }},
    {"qx_app_assign", kQx, 2, Throws::kAnything,
     [](Objects& o) { return qx_app_assign(o.handle(1, o.other), o.handle(2, o.app)); }},
    {"qx_app_init_names", kQx, 1, Throws::kAnything,
     [](Objects& o) { return qx_app_init_names(o.handle(1, o.app), nullptr, "c", 1, "s", "b"); }},
    {"qx_app_init_names_with_instance", kQx, 1, Throws::kAnything,
     [](Objects& o) {
       return qx_app_init_names_with_instance(o.handle(1, o.app), nullptr, "c", 1, "i", "s", "b");
     }},
    {"qx_app_init_number", kQx, 1, Throws::kAnything,
     [](Objects& o) { return qx_app_init_number(o.handle(1, o.app), kTooLongNumber); }},
    {"qx_app_set_number_string", kQx, 1, Throws::kNothing,
     [](Objects& o) { return qx_app_set_number_string(o.handle(1, o.app), kTooLongNumber); }},
    {"qx_app_construct_session_msg", kQx, 2, Throws::kAnything,
     [](Objects& o) {
       return qx_app_construct_session_msg(o.handle(1, o.app), o.handle(2, &o.msg));
     }},
    {"qx_app_init_from_session_msg", kQx, 2, Throws::kAnything,
     [](Objects& o) {
       return qx_app_init_from_session_msg(o.handle(1, o.app), o.handle(2, &kReceived));
     }},
    {"qx_app_release_session_msg", kQx, 1, Throws::kNothing,
     [](Objects& o) { return qx_app_release_session_msg(o.handle(1, &o.msg)); }},
    {"qx_app_compare", kQx, 3, Throws::kNothing,
     [](Objects& o) {
       return qx_app_compare(o.handle(1, o.app), o.handle(2, o.other), o.handle(3, &o.same));
     }},
    {"qx_app_set_short_client", kQx, 1, Throws::kBadAlloc,
     [](Objects& o) { return qx_app_set_short_client(o.handle(1, o.app), kLongText); }},
    {"qx_app_set_app_type_name", kQx, 1, Throws::kBadAlloc,
     [](Objects& o) { return qx_app_set_app_type_name(o.handle(1, o.app), kLongText); }},
    {"qx_app_set_numerics", kQx, 1, Throws::kNothing,
     [](Objects& o) { return qx_app_set_numerics(o.handle(1, o.app), 5, 6, 7); }},
    {"qx_app_set_numerics_with_instance", kQx, 1, Throws::kNothing,
     [](Objects& o) { return qx_app_set_numerics_with_instance(o.handle(1, o.app), 5, 6, 7, 8); }},
    {"qx_app_get_numerics", kQx, 1, Throws::kNothing,
     [](Objects& o) {
       return qx_app_get_numerics(o.handle(1, o.app), &o.ids[0], &o.ids[2], &o.ids[3]);
     }},
    {"qx_app_get_numerics_with_instance", kQx, 1, Throws::kNothing,
     [](Objects& o) {
       return qx_app_get_numerics_with_instance(o.handle(1, o.app), &o.ids[0], &o.ids[1], &o.ids[2],
                                                &o.ids[3]);
     }},
    {"qx_index_create", kQx, 1, Throws::kBadAlloc,
     [](Objects& o) { return qx_index_create(o.handle(1, &o.madeIndex)); }},
    {"qx_index_add", kQx, 2, Throws::kBadAlloc,
     [](Objects& o) {
       return qx_index_add(o.handle(1, o.index), 2, o.handle(2, o.other), &o.added);
     }},
    {"qx_index_contains", kQx, 2, Throws::kNothing,
     [](Objects& o) { return qx_index_contains(o.handle(1, o.index), 1, o.handle(2, &o.held)); }},
    {"qx_index_clear", kQx, 1, Throws::kNothing,
     [](Objects& o) { return qx_index_clear(o.handle(1, o.index)); }},
    {"qx_index_reserve", kQx, 1, Throws::kBadAlloc,
     [](Objects& o) { return qx_index_reserve(o.handle(1, o.index), 100); }},
    {"qx_index_keys", kQx, 3, Throws::kBadAlloc,
     [](Objects& o) {
       return qx_index_keys(o.handle(1, o.index), o.handle(2, o.keys), 2, o.handle(3, &o.found));
     }},
    {"qx_index_remove", kQx, 2, Throws::kNothing,
     [](Objects& o) { return qx_index_remove(o.handle(1, o.index), 1, o.handle(2, &o.removed)); }},
    {"qx_index_find", kQx, 4, Throws::kBadAlloc,
     [](Objects& o) {
       return qx_index_find(o.handle(1, o.index), o.handle(2, o.app), o.handle(3, o.keys), 2,
                            o.handle(4, &o.found));
     }},
    {"ev_handler_install", kEv, 2, Throws::kBadAlloc,
     [](Objects& o) {
       return ev_handler_install(o.handle(1, &passOn), nullptr, o.handle(2, &o.installed));
     }},
    {"ev_handler_remove", kEv, 1, Throws::kNothing,
     [](Objects& o) {
       int const status = ev_handler_remove(o.handle(1, o.toRemove));
       if (status == EV_OK) o.toRemove = nullptr;
       return status;
     }},
};

// A row shows by its function's name.
void PrintTo(Entry const& entry, std::ostream* out) { *out << entry.name; }

class CEntryPoints : public qxtest::EventTest, public ::testing::WithParamInterface<Entry> {};

std::string entryName(::testing::TestParamInfo<Entry> const& info) { return info.param.name; }

// A null handle or out-parameter, in each position, reaches no member: the
// null status, no event, nothing changed. With none null the call gets past
// the test.
TEST_P(CEntryPoints, NullHandleInEachPosition) {
  Entry const& entry = GetParam();
  for (int position = 1; position <= entry.handles; ++position) {
    SCOPED_TRACE("null at " + std::to_string(position));
    Objects o;
    o.nullAt = position;
    qxtest::RecordView const app = qxtest::viewOf(recordOf(o.app));
    qxtest::RecordView const other = qxtest::viewOf(recordOf(o.other));
    clearEvents();
    EXPECT_EQ(entry.call(o), entry.family.nullHandle);
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(qxtest::viewOf(recordOf(o.app)), app);
    EXPECT_EQ(qxtest::viewOf(recordOf(o.other)), other);
    EXPECT_EQ(o.same, -1);
    EXPECT_EQ(std::vector<int>(std::begin(o.ids), std::end(o.ids)), std::vector<int>(4, -1));
    EXPECT_EQ(o.msg.scopeName, nullptr);
    EXPECT_EQ(o.removed, -1);
    EXPECT_EQ(o.added, -1);
    EXPECT_EQ(o.held, -1);
    EXPECT_EQ(o.found, 99u);
    EXPECT_EQ(o.keys[0], 99u);
    EXPECT_EQ(qx_index_size(o.index), 1u);
  }
  Objects o;
  EXPECT_NE(entry.call(o), entry.family.nullHandle);
}

// std::bad_alloc at each allocation the call makes comes back as the
// no-memory status; a function whose member throws nothing allocates
// nothing, and one whose catch is there for allocations does allocate.
TEST_P(CEntryPoints, BadAllocAtEachAllocation) {
  Entry const& entry = GetParam();
  int allocations = 0;
  {
    Objects o;
    qxtest::ThrowingNew counter;
    entry.call(o);
    allocations = counter.calls();
  }
  if (entry.throws != Throws::kAnything) {
    EXPECT_EQ(allocations > 0, entry.throws == Throws::kBadAlloc) << allocations << " allocations";
  }
  for (int point = 1; point <= allocations; ++point) {
    SCOPED_TRACE("allocation " + std::to_string(point));
    Objects o;
    int status = entry.family.ok;
    {
      qxtest::ThrowingNew thrower(point);
      status = entry.call(o);
    }
    EXPECT_EQ(status, entry.family.noMemory);
  }
}

enum class Handler { kRecords, kThrowsBadAlloc, kThrowsRuntimeError };

void throwing(EvReport const&, void* context) {
  if (*static_cast<Handler const*>(context) == Handler::kThrowsBadAlloc) throw std::bad_alloc();
  throw std::runtime_error("handler failed");
}

// With the first nothrow new[] failing, the functions that raise do raise,
// and what the handler throws comes back as a status; the others raise
// nothing, and so a throwing handler changes nothing of what they return.
TEST_P(CEntryPoints, ThrowingHandler) {
  Entry const& entry = GetParam();
  auto run = [&entry] {
    Objects o;
    qxtest::FailNothrowNew failing(1);
    return entry.call(o);
  };
  clearEvents();
  int const quiet = run();
  bool const raises = entry.throws == Throws::kAnything;
  EXPECT_EQ(!events_.empty(), raises);

  for (Handler handler : {Handler::kThrowsBadAlloc, Handler::kThrowsRuntimeError}) {
    SCOPED_TRACE(handler == Handler::kThrowsBadAlloc ? "std::bad_alloc" : "std::runtime_error");
    EvEvent::setHandler(throwing, &handler);
    int const expected = !raises                               ? quiet
                         : handler == Handler::kThrowsBadAlloc ? entry.family.noMemory
                                                               : entry.family.exception;
    EXPECT_EQ(run(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStatusFunction, CEntryPoints, ::testing::ValuesIn(kEntries),
                         entryName);

// A getter given a null handle answers NULL or 0; given a record, it
// answers what its member does, a text as the very pointer the member
// returns.
template <auto cGetter, auto member>
void sameAsMember(qx_app_t const* app) {
  using Result = decltype(cGetter(app));
  EXPECT_EQ(cGetter(nullptr), Result{});
  EXPECT_EQ(cGetter(app), static_cast<Result>((recordOf(app).*member)()));
}

struct Getter {
  char const* name;
  void (*check)(qx_app_t const* app);
};

Getter const kGetters[] = {
    {"qx_app_get_app_number_string",
     sameAsMember<qx_app_get_app_number_string, &QXApplication::getAppNumberString>},
    {"qx_app_get_vorlen_id", sameAsMember<qx_app_get_vorlen_id, &QXApplication::getVorlenID>},
    {"qx_app_get_app_number", sameAsMember<qx_app_get_app_number, &QXApplication::getAppNumber>},
    {"qx_app_get_client", sameAsMember<qx_app_get_client, &QXApplication::getClient>},
    {"qx_app_get_instance", sameAsMember<qx_app_get_instance, &QXApplication::getInstance>},
    {"qx_app_get_subclient", sameAsMember<qx_app_get_subclient, &QXApplication::getSubclient>},
    {"qx_app_get_backup_set", sameAsMember<qx_app_get_backup_set, &QXApplication::getBackupSet>},
    {"qx_app_get_short_client",
     sameAsMember<qx_app_get_short_client, &QXApplication::getShortClient>},
    {"qx_app_get_app_type_name",
     sameAsMember<qx_app_get_app_type_name, &QXApplication::getAppTypeName>},
    {"qx_app_get_app_type", sameAsMember<qx_app_get_app_type, &QXApplication::getAppType>},
    {"qx_app_get_client_id", sameAsMember<qx_app_get_client_id, &QXApplication::getClientID>},
    {"qx_app_get_instance_id", sameAsMember<qx_app_get_instance_id, &QXApplication::getInstanceID>},
    {"qx_app_get_subclient_id",
     sameAsMember<qx_app_get_subclient_id, &QXApplication::getSubclientID>},
    {"qx_app_get_bkp_set_id", sameAsMember<qx_app_get_bkp_set_id, &QXApplication::getBkpSetID>},
};

// Every field holds a value of its own, none of them 0 or empty, so that a
// getter reading another field, or answering a null handle, shows.
TEST(CGetters, NullHandleAndRecord) {
  qx_app_t* app = nullptr;
  ASSERT_EQ(qx_app_create(&app), QX_OK);
  ASSERT_EQ(qx_app_init_names_with_instance(app, "scope", "client01", -7, "instance", "subclient",
                                            "backupset"),
            QX_OK);
  ASSERT_EQ(qx_app_set_number_string(app, "12:345"), QX_OK);
  ASSERT_EQ(qx_app_set_numerics_with_instance(app, 1, 2, 3, 4), QX_OK);
  ASSERT_EQ(qx_app_set_short_client(app, "c01"), QX_OK);
  ASSERT_EQ(qx_app_set_app_type_name(app, "payroll"), QX_OK);
  for (Getter const& getter : kGetters) {
    SCOPED_TRACE(getter.name);
    getter.check(app);
  }
  qx_app_destroy(app);
}

}  // namespace
