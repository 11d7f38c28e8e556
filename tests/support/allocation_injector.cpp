#include "allocation_injector.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace qxtest {
namespace {

// Injector state. The counters are atomic so that a stray allocation on
// another thread cannot tear them; the block log is only written while a
// FailNothrowNew lives, under its lock.
struct Block {
  void const* at;  // null for the call that failed
  std::size_t size;
};
std::atomic<bool> nothrowActive{false};
std::atomic<int> nothrowCalls{0};
std::atomic<int> nothrowFailAt{0};
std::mutex blockLock;
std::vector<Block>& blockLog() {
  static std::vector<Block> log;
  return log;
}

std::atomic<bool> throwingActive{false};
std::atomic<int> throwingCalls{0};
std::atomic<int> throwingAt{0};

// Set while the nothrow new[] below runs. It logs the block and takes it from
// the ordinary new[], which without a sanitizer calls the plain operator new:
// that must then neither count nor throw, so that ThrowingNew counts the same
// calls in every build.
thread_local bool insideNothrowArray = false;

}  // namespace

FailNothrowNew::FailNothrowNew(int failAt) {
  {
    std::lock_guard<std::mutex> guard(blockLock);
    blockLog().clear();
  }
  nothrowCalls = 0;
  nothrowFailAt = failAt;
  nothrowActive = true;
}

FailNothrowNew::~FailNothrowNew() { nothrowActive = false; }

int FailNothrowNew::calls() const { return nothrowCalls; }

std::vector<std::size_t> FailNothrowNew::sizes() const {
  std::lock_guard<std::mutex> guard(blockLock);
  std::vector<std::size_t> result;
  for (Block const& block : blockLog()) result.push_back(block.size);
  return result;
}

std::size_t FailNothrowNew::sizeOf(void const* block) const {
  std::lock_guard<std::mutex> guard(blockLock);
  for (Block const& logged : blockLog()) {
    if (block != nullptr && logged.at == block) return logged.size;
  }
  return 0;
}

ThrowingNew::ThrowingNew(int throwAt) {
  throwingCalls = 0;
  throwingAt = throwAt;
  throwingActive = true;
}

ThrowingNew::~ThrowingNew() { throwingActive = false; }

int ThrowingNew::calls() const { return throwingCalls; }

}  // namespace qxtest

// The replacements. Each forwards to the ordinary allocator of the same form,
// so that every buffer is released by the matching delete.
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept {
  using namespace qxtest;
  insideNothrowArray = true;
  bool const counted = nothrowActive;
  bool fail = false;
  if (counted) fail = ++nothrowCalls == nothrowFailAt;
  void* block = nullptr;
  try {
    if (!fail) block = ::operator new[](size);
    if (counted) {
      std::lock_guard<std::mutex> guard(blockLock);
      blockLog().push_back(Block{block, size});
    }
  } catch (std::bad_alloc const&) {
    ::operator delete[](block);
    block = nullptr;
  }
  insideNothrowArray = false;
  return block;
}

void operator delete[](void* block, std::nothrow_t const&) noexcept { ::operator delete[](block); }

void* operator new(std::size_t size) {
  using namespace qxtest;
  if (throwingActive && !insideNothrowArray && ++throwingCalls == throwingAt) {
    throw std::bad_alloc();
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

// The nothrow form of the plain new is replaced too, so that every form of the
// plain new takes its block from malloc: the block it gives is released by the
// delete above, and a sanitizer sees malloc paired with free, not its own
// operator new with free.
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block, std::nothrow_t const&) noexcept { std::free(block); }
