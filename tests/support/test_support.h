// SPDX-License-Identifier: Apache-2.0
// Test support for the GoogleTest programs: the event recorder fixture, the
// "exactly these events" assertion, the fail-each-allocation-in-turn loop
// and a view of everything a caller can read back from a record. The
// allocation injector and the event recorder underneath build without
// GoogleTest, for the fuzz targets.
//
// EventTest captures every critical event raised while a test runs and puts
// the default handler back afterwards. RecordView copies what a record
// shows, so that two states can be compared and a failure prints each field
// by name.
#ifndef QX_TESTS_SUPPORT_TEST_SUPPORT_H_
#define QX_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "allocation_injector.h"
#include "appclient/qxappclient.h"
#include "event_recorder.h"
#include "events/evevent.h"

namespace qxtest {

// Records events in order. Use as a fixture base or on its own.
class EventTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The codes raised so far, in order.
  std::vector<int> codes() const;
  // Forgets what was recorded so far.
  void clearEvents() { events_.clear(); }

  std::vector<EvReport> events_;
};

// Expects exactly these events, in order, all raised on source with detail
// and flags 0, each with exactly its int arguments: {kQXEventNoMemory} or
// {{kQXEventSubclientNameTooLong, {1024}}}.
::testing::AssertionResult raisedExactly(std::vector<EvReport> const& events, EvEvent const* source,
                                         std::vector<Raised> const& expected);

// The events of a record's refusal with code, for raisedExactly: none for 0,
// the code with the int 1024 attached for the two name-too-long codes, the
// code alone for any other.
std::vector<Raised> refusalEvents(int code);

// An operation has no more allocation points than this; a loop that reaches
// it is a fault.
constexpr int kMaxAllocationPoints = 16;

// Calls attempt(1), attempt(2), ... until an attempt meets no failure, and
// returns how many did. attempt(n) runs the operation with its n-th
// allocation failing (withNthBufferFailing, withNthNewThrowing), checks what
// that leaves, and returns whether the n-th allocation was reached.
template <typename Attempt>
int failEachInTurn(Attempt attempt) {
  int point = 1;
  while (point < kMaxAllocationPoints && attempt(point)) ++point;
  EXPECT_LT(point, kMaxAllocationPoints) << "the operation never ran without a failure";
  return point - 1;
}

// Runs operation with the n-th nothrow new[] failing; true when it was reached.
bool withNthBufferFailing(int n, std::function<void()> const& operation);

// Runs operation with the n-th plain new throwing; true when it threw, which
// must be std::bad_alloc.
bool withNthNewThrowing(int n, std::function<void()> const& operation);

// What a caller can observe of a record, texts copied; a null text stays
// apart from an empty one. The scope name and the two flags have no getter:
// only the session message shows them, so only viewWithMessage fills them.
struct RecordView {
  std::optional<std::string> client;
  std::string instance, subclient, backupSet, shortClient, appTypeName;
  std::optional<std::string> numberString;
  int vorlenId = 0, appNumber = 0;
  int appType = 0;
  std::array<int, 4> ids{};  // client, instance, subclient, backup set

  bool messageRead = false;          // set by viewWithMessage
  std::optional<std::string> scope;  // sent only while the record has names
  int hasNames = 0, hasNumber = 0;

  bool operator==(RecordView const& other) const;
  bool operator!=(RecordView const& other) const { return !(*this == other); }
};

// Every getter. Takes no buffer from the nothrow new[], but copying a long
// text calls the plain operator new, which ThrowingNew counts.
RecordView viewOf(QXApplication const& record);

// Every getter, then a session message, which must be filled, for the scope
// name and the flags. It takes buffers from the nothrow new[]: keep it out of
// a FailNothrowNew or ThrowingNew whose counts a test checks.
RecordView viewWithMessage(QXApplication& record);

// Each field by name; a long text by its start, length and a checksum.
std::ostream& operator<<(std::ostream& out, RecordView const& view);

}  // namespace qxtest

#endif  // QX_TESTS_SUPPORT_TEST_SUPPORT_H_
