// The allocation injector: replacements of the global operator new forms
// that count calls and fail one of them on request. Builds without
// GoogleTest, so that the fuzz targets use the same injector as the tests.
//
// FailNothrowNew fails the N-th call of the nothrow operator new[], the one
// the library takes its buffers from; ThrowingNew makes the N-th plain
// operator new throw std::bad_alloc, the one std::string allocates with.
// Each counts only while it lives, and only one of each kind lives at a time.
#ifndef QX_TESTS_SUPPORT_ALLOCATION_INJECTOR_H_
#define QX_TESTS_SUPPORT_ALLOCATION_INJECTOR_H_

#include <cstddef>
#include <vector>

namespace qxtest {

// While alive, counts the calls of operator new[](size, nothrow) and logs
// each size asked for and the block given; the failAt-th call (1-based)
// returns null. failAt 0 never fails.
class FailNothrowNew {
 public:
  explicit FailNothrowNew(int failAt = 0);
  ~FailNothrowNew();
  FailNothrowNew(FailNothrowNew const&) = delete;
  FailNothrowNew& operator=(FailNothrowNew const&) = delete;

  int calls() const;
  // The sizes asked for, in call order, the failed call's included.
  std::vector<std::size_t> sizes() const;
  // The size asked for the block at block, which a call counted here gave;
  // 0 for any other pointer.
  std::size_t sizeOf(void const* block) const;
};

// While alive, counts the calls of the plain operator new(size); the
// throwAt-th call (1-based) throws std::bad_alloc. throwAt 0 never throws.
// The allocations of the nothrow new[] above are neither counted nor failed.
class ThrowingNew {
 public:
  explicit ThrowingNew(int throwAt = 0);
  ~ThrowingNew();
  ThrowingNew(ThrowingNew const&) = delete;
  ThrowingNew& operator=(ThrowingNew const&) = delete;

  int calls() const;
};

}  // namespace qxtest

#endif  // QX_TESTS_SUPPORT_ALLOCATION_INJECTOR_H_
