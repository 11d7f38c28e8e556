// SPDX-License-Identifier: Apache-2.0
// The allocation operators of the C test program, replaced so that a test can
// make the library's nothrow new[] return null and std::string's plain new
// throw, and a C++ event handler that throws. Every form takes its block from
// malloc and gives it back with free, so that each delete matches its new
// under AddressSanitizer and valgrind (which runs with
// --soname-synonyms=somalloc=nouserintercepts to leave these in place).
#include "c_injector.h"

#include <cstddef>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "events/evevent.h"

namespace {

// The C tests run on one thread.
int nullBufferAt = 0;
int nullBufferCalls = 0;
int badAllocAt = 0;
int badAllocCalls = 0;

int restart(int& failAt, int& calls, int n) {
  int const counted = calls;
  failAt = n;
  calls = 0;
  return counted;
}

void* allocate(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

void throwing(EvReport const&, void* context) {
  switch (*static_cast<injected_throw const*>(context)) {
    case THROW_BAD_ALLOC:
      throw std::bad_alloc();
    case THROW_RUNTIME_ERROR:
      throw std::runtime_error("handler failed");
    case THROW_NOTHING:
      break;
  }
}

injected_throw handlerThrows = THROW_NOTHING;

}  // namespace

int inject_null_buffer_at(int n) { return restart(nullBufferAt, nullBufferCalls, n); }

int inject_bad_alloc_at(int n) { return restart(badAllocAt, badAllocCalls, n); }

void inject_handler_throwing(injected_throw what) {
  handlerThrows = what;
  EvEvent::setHandler(what == THROW_NOTHING ? nullptr : throwing, &handlerThrows);
}

void* operator new[](std::size_t size, std::nothrow_t const&) noexcept {
  if (++nullBufferCalls == nullBufferAt) return nullptr;
  return allocate(size);
}

void* operator new(std::size_t size) {
  void* block = ++badAllocCalls == badAllocAt ? nullptr : allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
  try {
    return operator new(size);
  } catch (std::bad_alloc const&) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::nothrow_t const&) noexcept { std::free(block); }
void operator delete(void* block, std::nothrow_t const&) noexcept { std::free(block); }
