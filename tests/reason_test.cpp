// SPDX-License-Identifier: Apache-2.0
// The overloads ending in int& reason: a call that was done gives exactly 1
// and the reason 0, whatever reason held before; a refused one gives 0 and
// its reason, with the event of that reason when it has one.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "appclient/qxappclient.h"
#include "netmsg/nwapplication.h"
#include "test_support.h"

namespace {

using ReasonTest = qxtest::EventTest;

struct Overload {
  char const* name;
  std::function<int(QXApplication&, int&)> done;     // a call that is done
  std::function<int(QXApplication&, int&)> refused;  // one refused for want
  int want;
};

// A message that receive takes: a number string alone.
NWApplication numberMessage() {
  NWApplication msg{};
  msg.numberString = const_cast<char*>("1:2");
  msg.hasNumber = 1;
  return msg;
}

// Fills a message of record and releases it again.
int fillAndRelease(QXApplication& record, int& reason) {
  NWApplication msg{};
  int const result = record.constructSessionMsg(msg, reason);
  QXApplication::releaseSessionMsg(msg);
  return result;
}

Overload const kOverloads[] = {
    {"five-argument init",
     [](QXApplication& r, int& reason) { return r.init("s", "c", QXAppType{1}, "u", "b", reason); },
     [](QXApplication& r, int& reason) {
       return r.init(nullptr, "c", QXAppType{1}, "u", "b", reason);
     },
     kQXEventScopeNameNull},
    {"six-argument init",
     [](QXApplication& r, int& reason) {
       return r.init("s", "c", QXAppType{1}, "i", "u", "b", reason);
     },
     [](QXApplication& r, int& reason) {
       return r.init("s", "c", QXAppType{1}, nullptr, "u", "b", reason);
     },
     kQXEventInstanceNameNull},
    {"init(char const*)", [](QXApplication& r, int& reason) { return r.init("1:2", reason); },
     [](QXApplication& r, int& reason) { return r.init(nullptr, reason); },
     kQXRefusalNumberStringNull},
    {"setNumberString",
     [](QXApplication& r, int& reason) { return r.setNumberString("1:2", reason); },
     [](QXApplication& r, int& reason) {
       return r.setNumberString("1234567890123456789012345", reason);
     },
     kQXRefusalNumberStringTooLongToSet},
    {"constructSessionMsg", fillAndRelease,
     [](QXApplication& r, int& reason) {
       qxtest::FailNothrowNew failFirst(1);
       return fillAndRelease(r, reason);
     },
     kQXEventNoMemory},
    {"initFromSessionMsg",
     [](QXApplication& r, int& reason) { return r.initFromSessionMsg(numberMessage(), reason); },
     [](QXApplication& r, int& reason) {
       NWApplication msg = numberMessage();
       msg.hasNames = 2;
       return r.initFromSessionMsg(msg, reason);
     },
     kQXRefusalFlagNotZeroOrOne},
    {"setShortClient", [](QXApplication& r, int& reason) { return r.setShortClient("x", reason); },
     [](QXApplication& r, int& reason) { return r.setShortClient(nullptr, reason); },
     kQXRefusalShortClientNull},
    {"setAppTypeName", [](QXApplication& r, int& reason) { return r.setAppTypeName("x", reason); },
     [](QXApplication& r, int& reason) { return r.setAppTypeName(nullptr, reason); },
     kQXRefusalAppTypeNameNull},
};

// A caller may pass a reason left over from an earlier refusal: a call that
// is done sets it to 0, and its result is 1, not merely non-zero.
TEST_F(ReasonTest, DoneGivesOneAndNoReasonRefusedGivesZeroAndItsReason) {
  for (Overload const& overload : kOverloads) {
    SCOPED_TRACE(overload.name);
    for (int stale : {0, int{kQXRefusalNoFlag}, int{kQXEventNoMemory}, -1}) {
      SCOPED_TRACE(stale);
      QXApplication record;
      ASSERT_EQ(record.init("1:2"), 1);  // something to send
      int reason = stale;
      EXPECT_EQ(overload.done(record, reason), 1);
      EXPECT_EQ(reason, 0);
      EXPECT_TRUE(events_.empty());
      reason = stale;
      EXPECT_EQ(overload.refused(record, reason), 0);
      EXPECT_EQ(reason, overload.want);
      // A reason that is no event code raises nothing.
      int const event = overload.want < kQXEventNoMemory ? 0 : overload.want;
      EXPECT_TRUE(qxtest::raisedExactly(events_, &record, qxtest::refusalEvents(event)));
      clearEvents();
    }
  }
}

}  // namespace
