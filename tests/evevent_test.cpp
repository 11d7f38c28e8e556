// SPDX-License-Identifier: Apache-2.0
// The stand-in's EvEvent (events/evevent.cpp): attaching int arguments in
// little-endian order, the report a handler receives, and the line written
// on standard error when no handler is installed.
#include "events/evevent.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using EventTest = qxtest::EventTest;
using Bytes = std::vector<unsigned char>;

// operator<< attaches the int in little-endian byte order whatever the host,
// and intArgument reads it back.
TEST_F(EventTest, ShiftAttachesOneLittleEndianInt) {
  struct Row {
    int value;
    Bytes bytes;
  };
  for (Row const& row :
       {Row{1024, {0x00, 0x04, 0x00, 0x00}}, Row{0, {0x00, 0x00, 0x00, 0x00}},
        Row{-1, {0xff, 0xff, 0xff, 0xff}}, Row{INT_MIN, {0x00, 0x00, 0x00, 0x80}},
        Row{INT_MAX, {0xff, 0xff, 0xff, 0x7f}}, Row{0x01020304, {0x04, 0x03, 0x02, 0x01}}}) {
    SCOPED_TRACE(row.value);
    clearEvents();
    EvEvent event;
    EXPECT_EQ(&(event << row.value), &event);
    event.CriticalEvent(0x13000092, 0, 0);
    ASSERT_TRUE(qxtest::raisedExactly(events_, &event, {{0x13000092, {row.value}}}));
    EXPECT_EQ(events_[0].arguments[0].bytes, row.bytes);
  }
}

// An argument of another type or size, which addArgument never makes but a
// handler may be given by another library, reads as 0.
TEST(EventArgument, IntArgumentOfAnythingElseIsZero) {
  struct Row {
    char const* name;
    EvArgument argument;
    int value;
  } const rows[] = {
      {"int", {EvEvent::kIntArgument, {0x04, 0x03, 0x02, 0x01}}, 0x01020304},
      {"other type", {EvEvent::kIntArgument + 1, {0x04, 0x03, 0x02, 0x01}}, 0},
      {"three bytes", {EvEvent::kIntArgument, {0x04, 0x03, 0x02}}, 0},
      {"five bytes", {EvEvent::kIntArgument, {0x04, 0x03, 0x02, 0x01, 0x00}}, 0},
      {"no bytes", {EvEvent::kIntArgument, {}}, 0},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(EvEvent::intArgument(row.argument), row.value);
  }
}

TEST_F(EventTest, ArgumentsKeepTheirOrderAndAreClearedByTheEvent) {
  EvEvent event;
  event << 1 << 2 << 3;
  event.CriticalEvent(1, 0, 0);
  event.CriticalEvent(2, 0, 0);
  EXPECT_TRUE(qxtest::raisedExactly(events_, &event, {{1, {1, 2, 3}}, 2}));
}

TEST_F(EventTest, PendingArgumentsBelongToTheirObject) {
  EvEvent prepared;
  EvEvent other;
  prepared << 7;
  other.CriticalEvent(1, 0, 0);
  EXPECT_TRUE(qxtest::raisedExactly(events_, &other, {1}));
}

TEST_F(EventTest, ReportCarriesSourceCodeDetailAndFlags) {
  EvEvent event;
  event.CriticalEvent(-0x13000001, -(1LL << 40), -3);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].source, &event);
  EXPECT_EQ(events_[0].code, -0x13000001);
  EXPECT_EQ(events_[0].detail, -(1LL << 40));
  EXPECT_EQ(events_[0].flags, -3);
}

// Only type 5 is kept, and its bytes are taken at the call, not when the
// event is raised.
TEST_F(EventTest, AddArgumentKeepsOnlyIntsCopiedAtTheCall) {
  EvEvent event;
  int value = 9;
  for (int type : {0, 4, 6, -5}) event.addArgument(&value, type);
  event.addArgument(&value, 5);
  value = 10;
  event.CriticalEvent(1, 0, 0);
  EXPECT_TRUE(qxtest::raisedExactly(events_, &event, {{1, {9}}}));
}

// An argument without data is not attached: the event carries none.
TEST_F(EventTest, NullDataAttachesNothing) {
  EvEvent event;
  event.addArgument(nullptr, 5);
  event.CriticalEvent(0x13000092, 0, 0);
  EXPECT_TRUE(qxtest::raisedExactly(events_, &event, {0x13000092}));
}

TEST(EventByteOrder, LittleEndianIntGivesLittleEndianBytes) {
  int const original = 0x01020304;
  int value = original;
  littleEndianInt(&value);
  unsigned char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  EXPECT_EQ(Bytes(bytes, bytes + sizeof bytes), (Bytes{0x04, 0x03, 0x02, 0x01}));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  EXPECT_EQ(value, original) << "a no-op on a little-endian host";
#endif
}

// Without a handler an event is one line on standard error naming the code
// and each argument.
TEST_F(EventTest, NullHandlerRestoresTheLineOnStandardError) {
  EvEvent::setHandler(nullptr, nullptr);
  EvEvent event;
  event << 1024;
  testing::internal::CaptureStderr();
  event.CriticalEvent(0x13000092, 0, 0);
  std::string const line = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(events_.empty());
  EXPECT_NE(line.find("0x13000092"), std::string::npos) << line;
  EXPECT_NE(line.find("1024"), std::string::npos) << line;
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
}

// The widest values of every field still reach the line whole.
TEST_F(EventTest, LineOnStandardErrorHoldsTheWidestValues) {
  EvEvent::setHandler(nullptr, nullptr);
  EvEvent event;
  event << INT_MIN;
  testing::internal::CaptureStderr();
  event.CriticalEvent(INT_MIN, LLONG_MIN, INT_MIN);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "critical event 0x80000000 detail=-9223372036854775808 flags=-2147483648"
            " int=-2147483648\n");
}

// More arguments than a line holds: the line is cut after the last whole
// argument that fits and says so.
TEST_F(EventTest, LineOnStandardErrorCutsArgumentsThatDoNotFit) {
  EvEvent::setHandler(nullptr, nullptr);
  EvEvent event;
  for (int i = 0; i < 40; ++i) event << INT_MIN;
  testing::internal::CaptureStderr();
  event.CriticalEvent(0x13000001, 0, 0);
  std::string const line = testing::internal::GetCapturedStderr();
  EXPECT_EQ(line.rfind("critical event 0x13000001 detail=0 flags=0 int=-2147483648", 0), 0u)
      << line;
  EXPECT_LT(line.size(), 256u);
  EXPECT_EQ(line.substr(line.size() - 21), " int=-2147483648 ...\n") << line;
}

// The edges of the cut: a text of 250 characters is kept whole, one of 251
// loses its last argument, and an argument that runs far past the end goes
// with every argument after it, even one that would still fit. Each row's
// line is written in full into a buffer that has no byte to spare, so a
// miscounted cut also shows as an overflow under AddressSanitizer.
TEST_F(EventTest, LineOnStandardErrorCutsAtItsLimit) {
  struct Row {
    char const* label;
    long long detail;        // 0 gives a head of 42 characters, 10 one of 43
    std::size_t widest;      // INT_MIN arguments first, 16 characters each
    std::vector<int> tail;   // the arguments after them
    std::size_t kept;        // arguments on the line
    std::size_t textLength;  // the line without its newline
  } const rows[] = {
      {"250 characters, whole", 0, 13, {}, 13, 250},
      {"251 characters, the last argument cut", 10, 13, {}, 12, 239},
      {"250 characters, then one more", 0, 13, {0}, 13, 254},
      {"251 characters, then one that would fit", 10, 13, {0}, 12, 239},
      {"248 characters, then one that overruns the end", 0, 12, {123456789, INT_MIN}, 13, 252},
  };
  EvEvent::setHandler(nullptr, nullptr);
  for (Row const& row : rows) {
    SCOPED_TRACE(row.label);
    std::vector<int> arguments(row.widest, INT_MIN);
    arguments.insert(arguments.end(), row.tail.begin(), row.tail.end());
    std::string expected =
        "critical event 0x00000000 detail=" + std::to_string(row.detail) + " flags=0";
    for (std::size_t i = 0; i < row.kept; ++i) expected += " int=" + std::to_string(arguments[i]);
    if (row.kept < arguments.size()) expected += " ...";
    ASSERT_EQ(expected.size(), row.textLength) << "the row itself";
    EvEvent event;
    for (int argument : arguments) event << argument;
    testing::internal::CaptureStderr();
    event.CriticalEvent(0, row.detail, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected + "\n");
  }
}

// An event may report that memory ran out: writing its line allocates
// nothing, so it cannot throw.
TEST_F(EventTest, LineOnStandardErrorAllocatesNothing) {
  EvEvent::setHandler(nullptr, nullptr);
  EvEvent event;
  event << 1024;
  testing::internal::CaptureStderr();
  {
    qxtest::ThrowingNew everyNewThrows(1);
    EXPECT_NO_THROW(event.CriticalEvent(0x13000001, 0, 0));
    EXPECT_EQ(everyNewThrows.calls(), 0);
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find("0x13000001 detail=0 flags=0 int=1024"),
            std::string::npos);
}

// Counts the events it is given in the int its context points to.
void countEvent(EvReport const&, void* context) { ++*static_cast<int*>(context); }

// Handing an event to a handler allocates nothing either: the report takes
// over the pending arguments.
TEST_F(EventTest, RaisingToAHandlerAllocatesNothing) {
  int seen = 0;
  EvEvent::setHandler(&countEvent, &seen);
  EvEvent event;
  event << 1024;
  {
    qxtest::ThrowingNew everyNewThrows(1);
    EXPECT_NO_THROW(event.CriticalEvent(0x13000001, 0, 0));
    EXPECT_EQ(everyNewThrows.calls(), 0);
  }
  EXPECT_EQ(seen, 1);
}

// Each exchange installs its pair and hands back the one it replaced, the
// line on standard error as a null handler with a null context.
TEST_F(EventTest, ExchangeHandlerReturnsTheReplacedPair) {
  int first = 0;
  int second = 0;
  void* replacedContext = nullptr;
  EvHandler const recorder = EvEvent::exchangeHandler(&countEvent, &first, &replacedContext);
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(replacedContext, &events_);

  struct Step {
    char const* name;
    EvHandler handler;
    void* context;
    bool askContext;  // false: replacedContext is null
    EvHandler replaced;
    void* replacedContext;
  } const steps[] = {
      {"second over first", &countEvent, &second, true, &countEvent, &first},
      {"removed", nullptr, nullptr, true, &countEvent, &second},
      {"first over the line", &countEvent, &first, true, nullptr, nullptr},
      {"second, context not asked", &countEvent, &second, false, &countEvent, &first},
      {"recorder back", recorder, &events_, true, &countEvent, &second},
  };
  int sentinel = 0;
  for (Step const& step : steps) {
    SCOPED_TRACE(step.name);
    replacedContext = &sentinel;
    EXPECT_EQ(EvEvent::exchangeHandler(step.handler, step.context,
                                       step.askContext ? &replacedContext : nullptr),
              step.replaced);
    EXPECT_EQ(replacedContext, step.askContext ? step.replacedContext : &sentinel);
  }
  EvEvent event;
  event.CriticalEvent(1, 0, 0);
  EXPECT_TRUE(qxtest::raisedExactly(events_, &event, {1}));
  EXPECT_EQ(first + second, 0);
}

// A component as the header describes it: it counts the events, hands each
// on to the pair it replaced, and on leaving restores only its own.
struct Chained {
  int seen = 0;
  EvHandler previous = nullptr;
  void* previousContext = nullptr;

  static void handle(EvReport const& report, void* context) {
    auto* self = static_cast<Chained*>(context);
    ++self->seen;
    if (self->previous != nullptr) self->previous(report, self->previousContext);
  }
  void install() { previous = EvEvent::exchangeHandler(&handle, this, &previousContext); }
  // False when another component had installed itself over this one; its
  // pair is then put back, and it still chains to this one.
  bool restore() {
    void* replacedContext = nullptr;
    EvHandler const replaced =
        EvEvent::exchangeHandler(previous, previousContext, &replacedContext);
    bool const own = replaced == &handle && replacedContext == this;
    if (!own) EvEvent::exchangeHandler(replaced, replacedContext, nullptr);
    EvEvent::waitForReplacedHandlers();
    return own;
  }
};

// Two components chained in turn both see every event, and the recorder
// below them too. Restored last in first out, the recorder alone is left;
// restored in the order installed, the first one's restore cannot take the
// second out, and the second's restore puts the first one's handler back.
TEST_F(EventTest, ChainedHandlersRestoreLastInFirstOut) {
  struct Row {
    char const* name;
    bool lastInFirstOut;
    int firstSeenAfter;  // by the first component, of an event after both restores
  } const rows[] = {{"last in, first out", true, 0}, {"first in, first out", false, 1}};
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    clearEvents();
    Chained first;
    Chained second;
    EvEvent event;
    first.install();
    event.CriticalEvent(1, 0, 0);
    second.install();
    event.CriticalEvent(2, 0, 0);
    EXPECT_EQ(first.seen, 2);
    EXPECT_EQ(second.seen, 1);
    if (row.lastInFirstOut) {
      EXPECT_TRUE(second.restore());
      EXPECT_TRUE(first.restore());
    } else {
      EXPECT_FALSE(first.restore());
      EXPECT_TRUE(second.restore());
    }
    first.seen = second.seen = 0;
    event.CriticalEvent(3, 0, 0);
    EXPECT_EQ(first.seen, row.firstSeenAfter);
    EXPECT_EQ(second.seen, 0);
    EXPECT_TRUE(qxtest::raisedExactly(events_, &event, {1, 2, 3}));
    EvEvent::setHandler(first.previous, first.previousContext);
  }
}

// The handler a test replaces, for a handler that puts it back.
struct Replaced {
  EvHandler handler = nullptr;
  void* context = nullptr;
};

// A handler that puts the handler it replaced back and waits, from inside its
// own call: the wait does not wait for that call, so the event returns.
TEST_F(EventTest, HandlerThatReplacesItselfAndWaitsReturns) {
  Replaced replaced;
  replaced.handler = EvEvent::exchangeHandler(
      [](EvReport const&, void* context) {
        auto const* self = static_cast<Replaced const*>(context);
        EvEvent::setHandler(self->handler, self->context);
        EvEvent::waitForReplacedHandlers();
      },
      &replaced, &replaced.context);
  EvEvent event;
  event.CriticalEvent(1, 0, 0);
  event.CriticalEvent(2, 0, 0);
  EXPECT_TRUE(qxtest::raisedExactly(events_, &event, {2}));
}

struct HandlerThrew {};

// A handler's exception reaches the caller of CriticalEvent; the arguments
// are cleared all the same, and the handler stays installed.
TEST_F(EventTest, ThrowingHandlerReachesTheCaller) {
  std::vector<std::size_t> argumentCounts;
  EvEvent::setHandler(
      [](EvReport const& report, void* context) {
        static_cast<std::vector<std::size_t>*>(context)->push_back(report.arguments.size());
        throw HandlerThrew{};
      },
      &argumentCounts);
  EvEvent event;
  event << 1 << 2;
  EXPECT_THROW(event.CriticalEvent(1, 0, 0), HandlerThrew);
  EXPECT_THROW(event.CriticalEvent(2, 0, 0), HandlerThrew);
  EXPECT_EQ(argumentCounts, (std::vector<std::size_t>{2, 0}));
}

}  // namespace
