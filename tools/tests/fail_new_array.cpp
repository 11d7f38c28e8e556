// SPDX-License-Identifier: Apache-2.0
// Preloaded into qxapp by its tests (LD_PRELOAD) to make one nothrow new[]
// fail from outside the process: the call whose number, counted from 1, is
// QXAPP_FAIL_NEW_ARRAY. Every other call takes its block from the ordinary
// new[], so that the delete[] which releases it, and a sanitizer watching
// both, see a pair. The library obtains its message buffers this way, so
// qxapp's answer to a buffer it could not get is seen without a hook in it.
#include <cstdlib>
#include <new>

void* operator new[](std::size_t size, std::nothrow_t const& /*unused*/) noexcept {
  static int const failAt = [] {
    char const* const number = std::getenv("QXAPP_FAIL_NEW_ARRAY");
    return number == nullptr ? 0 : std::atoi(number);
  }();
  static int calls = 0;
  if (++calls == failAt) return nullptr;
  try {
    return ::operator new[](size);
  } catch (std::bad_alloc const&) {
    return nullptr;
  }
}
