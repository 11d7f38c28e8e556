// Test support: an event recorder fixture and two allocation injectors.
//
// EventTest captures every critical event raised while a test runs and puts
// the default handler back afterwards. FailNothrowNew fails the N-th call of
// the nothrow operator new[] (the one the library takes its buffers from);
// ThrowingNew makes the N-th plain operator new throw std::bad_alloc (the
// one std::string allocates with). Both count calls only while they live.
#ifndef QX_TESTS_TEST_SUPPORT_H_
#define QX_TESTS_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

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

}  // namespace qxtest

#endif  // QX_TESTS_TEST_SUPPORT_H_
