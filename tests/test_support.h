// Test support: an event recorder fixture, two allocation injectors and a
// view of everything a caller can read back from a record.
//
// EventTest captures every critical event raised while a test runs and puts
// the default handler back afterwards. FailNothrowNew fails the N-th call of
// the nothrow operator new[] (the one the library takes its buffers from);
// ThrowingNew makes the N-th plain operator new throw std::bad_alloc (the
// one std::string allocates with). Both count calls only while they live.
// RecordView copies what a record shows, so that two states can be compared
// and a failure prints each field by name.
#ifndef QX_TESTS_TEST_SUPPORT_H_
#define QX_TESTS_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "appclient/qxappclient.h"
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

// The ints a report carries, in order, read with EvEvent::intArgument; every
// argument must be of type EvEvent::kIntArgument.
std::vector<int> intArguments(EvReport const& report);

// Expects exactly these codes, in order, all raised on source.
::testing::AssertionResult raisedExactly(std::vector<EvReport> const& events, EvEvent const* source,
                                         std::vector<int> const& codes);

// While alive, counts the calls of operator new[](size, nothrow) and records
// their sizes; the failAt-th call (1-based) returns null. failAt 0 never fails.
class FailNothrowNew {
 public:
  explicit FailNothrowNew(int failAt = 0);
  ~FailNothrowNew();
  FailNothrowNew(FailNothrowNew const&) = delete;
  FailNothrowNew& operator=(FailNothrowNew const&) = delete;

  int calls() const;
  std::vector<std::size_t> sizes() const;
};

// While alive, counts the calls of the plain operator new(size); the
// throwAt-th call (1-based) throws std::bad_alloc. throwAt 0 never throws.
class ThrowingNew {
 public:
  explicit ThrowingNew(int throwAt = 0);
  ~ThrowingNew();
  ThrowingNew(ThrowingNew const&) = delete;
  ThrowingNew& operator=(ThrowingNew const&) = delete;

  int calls() const;
};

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

// Every getter, then a session message from constructSessionMsg, which must
// succeed, for the scope name and the flags; its buffers are released. It
// takes buffers from the nothrow new[]: keep it out of a FailNothrowNew or
// ThrowingNew whose counts a test checks.
RecordView viewWithMessage(QXApplication& record);

// Each field by name; a long text by its start, length and a checksum.
std::ostream& operator<<(std::ostream& out, RecordView const& view);

}  // namespace qxtest

#endif  // QX_TESTS_TEST_SUPPORT_H_
