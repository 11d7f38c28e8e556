// SPDX-License-Identifier: Apache-2.0
// The C interface's event bridge where C cannot reach it easily: events
// with many arguments, and C++ handlers below and above a C one. The bridge
// used from several threads is tested in concurrency_test.cpp.
#include <gtest/gtest.h>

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
using CInterfaceEvents = qxtest::EventTest;

void ignoreEvent(EvReport const&, void*) {}

// The arguments of the last event a C handler saw.
struct Arguments {
  std::vector<int> values;
};

int keepArguments(qx_app_t const*, int, int const* arguments, int count, void* context) {
  static_cast<Arguments*>(context)->values.assign(arguments, arguments + count);
  return 1;
}

// The int arguments reach the C handler in order, up to the limit.
TEST_F(CInterfaceEvents, IntArgumentsUpToTheLimit) {
  for (int attached : {0, 1, int{QX_EVENT_MAX_ARGUMENTS}, QX_EVENT_MAX_ARGUMENTS + 1}) {
    SCOPED_TRACE(attached);
    Arguments seen;
    qx_handler_t* installed = qx_handler_install(keepArguments, &seen);
    ASSERT_NE(installed, nullptr);
    EvEvent event;
    std::vector<int> expected;
    for (int i = 0; i < attached; ++i) {
      event << -i;
      if (i < QX_EVENT_MAX_ARGUMENTS) expected.push_back(-i);
    }
    event.CriticalEvent(1, 0, 0);
    EXPECT_EQ(seen.values, expected);
    EXPECT_EQ(qx_handler_remove(installed), QX_OK);
  }
}

void throwFromBelow(EvReport const&, void*) { throw std::runtime_error("below"); }

// An event a C handler passes on reaches the C++ handler it replaced, whose
// exception goes on to the C function that raised the event.
TEST_F(CInterfaceEvents, PassedOnToAThrowingCppHandler) {
  EvEvent::setHandler(throwFromBelow, nullptr);
  Arguments seen;
  qx_handler_t* installed = qx_handler_install(keepArguments, &seen);
  ASSERT_NE(installed, nullptr);
  qx_app_t* app = qx_app_create();
  EXPECT_EQ(qx_app_init_names(app, "scope", "client", 1, "sub", std::string(1024, 'b').c_str()),
            QX_EXCEPTION);
  EXPECT_EQ(seen.values, std::vector<int>{1024});
  qx_app_destroy(app);
  EXPECT_EQ(qx_handler_remove(installed), QX_OK);
}

// A C++ component that installed its handler over a C one, and still
// passes events on to it, keeps the C handler from being removed.
TEST_F(CInterfaceEvents, RemovalRefusedUnderACppHandler) {
  Arguments seen;
  qx_handler_t* installed = qx_handler_install(keepArguments, &seen);
  ASSERT_NE(installed, nullptr);
  void* belowContext = nullptr;
  EvHandler const below = EvEvent::exchangeHandler(ignoreEvent, nullptr, &belowContext);
  EXPECT_EQ(qx_handler_remove(installed), QX_REFUSED);
  void* aboveContext = &seen;
  EXPECT_EQ(EvEvent::exchangeHandler(below, belowContext, &aboveContext), &ignoreEvent);
  EXPECT_EQ(aboveContext, nullptr);
  EXPECT_EQ(qx_handler_remove(installed), QX_OK);
}

}  // namespace
