// SPDX-License-Identifier: Apache-2.0
// The stand-in's C event bridge where C cannot reach it easily: the source a
// C handler receives, events with many arguments, C++ handlers below and
// above a C one. Its status texts are tested with the record's, in
// c_interface_text_test.cpp. The bridge used from several threads
// is tested in concurrency_test.cpp.
#include "events/evevent_c.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "appclient/qxappclient.h"
#include "appclient/qxappclient_c.h"
#include "events/evevent.h"
#include "test_support.h"

namespace {

// TearDown takes away whatever handler a test leaves installed, also when an
// assertion ends the test early.
using CEventBridge = qxtest::EventTest;

void ignoreEvent(EvReport const&, void*) {}

// What a C handler saw of the last event.
struct Seen {
  void const* source = nullptr;
  int code = 0;
  std::vector<int> arguments;
};

int keep(void const* source, int code, int const* arguments, int count, void* context) {
  auto& seen = *static_cast<Seen*>(context);
  seen.source = source;
  seen.code = code;
  seen.arguments.assign(arguments, arguments + count);
  return 1;
}

ev_handler_t* install(Seen& seen) {
  ev_handler_t* installed = nullptr;
  EXPECT_EQ(ev_handler_install(keep, &seen, &installed), EV_OK);
  EXPECT_NE(installed, nullptr);
  return installed;
}

// The source of an event a record raised is its handle, whether C made the
// record or C++ did; an event raised on a plain EvEvent carries that
// object's address, and reaches the handler as any other.
TEST_F(CEventBridge, SourceIsTheAddressOfTheObjectThatRaised) {
  Seen seen;
  ev_handler_t* installed = install(seen);

  qx_app_t* app = nullptr;
  ASSERT_EQ(qx_app_create(&app), QX_OK);
  EXPECT_EQ(qx_app_init_names(app, nullptr, "client", 1, "sub", "set"), QX_REFUSED);
  EXPECT_EQ(seen.source, static_cast<void const*>(app));
  EXPECT_EQ(seen.code, kQXEventScopeNameNull);
  qx_app_destroy(app);

  QXApplication record;
  EXPECT_EQ(record.init("1234567890123456789012345"), 0);
  EXPECT_EQ(seen.source, static_cast<void const*>(&record));
  EXPECT_EQ(seen.code, kQXEventNumberStringTooLong);

  EvEvent plain;
  plain << 7;
  plain.CriticalEvent(0x42, 0, 0);
  EXPECT_EQ(seen.source, static_cast<void const*>(&plain));
  EXPECT_EQ(seen.code, 0x42);
  EXPECT_EQ(seen.arguments, std::vector<int>{7});

  EXPECT_EQ(ev_handler_remove(installed), EV_OK);
}

// The int arguments reach the C handler in order, up to the limit.
TEST_F(CEventBridge, IntArgumentsUpToTheLimit) {
  for (int attached : {0, 1, int{EV_EVENT_MAX_ARGUMENTS}, EV_EVENT_MAX_ARGUMENTS + 1}) {
    SCOPED_TRACE(attached);
    Seen seen;
    ev_handler_t* installed = install(seen);
    EvEvent event;
    std::vector<int> expected;
    for (int i = 0; i < attached; ++i) {
      event << -i;
      if (i < EV_EVENT_MAX_ARGUMENTS) expected.push_back(-i);
    }
    event.CriticalEvent(1, 0, 0);
    EXPECT_EQ(seen.arguments, expected);
    EXPECT_EQ(ev_handler_remove(installed), EV_OK);
  }
}

void throwFromBelow(EvReport const&, void*) { throw std::runtime_error("below"); }

// An event a C handler passes on reaches the C++ handler it replaced, whose
// exception goes on to the C function that raised the event.
TEST_F(CEventBridge, PassedOnToAThrowingCppHandler) {
  EvEvent::setHandler(throwFromBelow, nullptr);
  Seen seen;
  ev_handler_t* installed = install(seen);
  qx_app_t* app = nullptr;
  ASSERT_EQ(qx_app_create(&app), QX_OK);
  EXPECT_EQ(qx_app_init_names(app, "scope", "client", 1, "sub", std::string(1024, 'b').c_str()),
            QX_EXCEPTION);
  EXPECT_EQ(seen.arguments, std::vector<int>{1024});
  qx_app_destroy(app);
  EXPECT_EQ(ev_handler_remove(installed), EV_OK);
}

// A C++ component that installed its handler over a C one, and still
// passes events on to it, keeps the C handler from being removed.
TEST_F(CEventBridge, RemovalRefusedUnderACppHandler) {
  Seen seen;
  ev_handler_t* installed = install(seen);
  void* belowContext = nullptr;
  EvHandler const below = EvEvent::exchangeHandler(ignoreEvent, nullptr, &belowContext);
  EXPECT_EQ(ev_handler_remove(installed), EV_REFUSED);
  void* aboveContext = &seen;
  EXPECT_EQ(EvEvent::exchangeHandler(below, belowContext, &aboveContext), &ignoreEvent);
  EXPECT_EQ(aboveContext, nullptr);
  EXPECT_EQ(ev_handler_remove(installed), EV_OK);
}

// A removal of what is not installed, whether removed already or never
// installed at all, is refused with a status of its own and reads nothing
// through the pointer (AddressSanitizer sees it if it does); the handlers in
// place stay as they were.
TEST_F(CEventBridge, RemovalOfWhatIsNotInstalled) {
  struct Row {
    char const* name;
    bool keepOneBelow;  // an installation made before, and still in place
    bool everInstalled;
  } const rows[] = {
      {"removed already", false, true},
      {"removed already, one below it still installed", true, true},
      {"never installed", false, false},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    clearEvents();
    Seen belowSeen;
    ev_handler_t* below = row.keepOneBelow ? install(belowSeen) : nullptr;
    auto const notAnInstallation = std::make_unique<char>('x');
    ev_handler_t* stale = reinterpret_cast<ev_handler_t*>(notAnInstallation.get());
    Seen seen;
    if (row.everInstalled) {
      stale = install(seen);
      EXPECT_EQ(ev_handler_remove(stale), EV_OK);
    }
    EXPECT_EQ(ev_handler_remove(stale), EV_NOT_INSTALLED);
    EvEvent event;
    event.CriticalEvent(0x42, 0, 0);
    EXPECT_EQ(codes(), std::vector<int>{0x42});
    EXPECT_EQ(belowSeen.code, row.keepOneBelow ? 0x42 : 0);
    EXPECT_EQ(seen.code, 0);
    if (below != nullptr) {
      EXPECT_EQ(ev_handler_remove(below), EV_OK);
    }
  }
}

}  // namespace
