// SPDX-License-Identifier: Apache-2.0
#include "events/evevent.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace {

// One handler call while it runs: a node on the raising thread's stack, in
// the slot's list of running calls. Every change of the handler starts a new
// generation, so a call whose generation is older than the slot's is a call
// of a replaced handler.
struct RunningCall {
  std::thread::id thread;
  unsigned long long generation;
  RunningCall* previous;
  RunningCall* next;
};

// The one process-wide state. Every member is constant-initialized and none
// has a destructor, so the slot needs no guard on first use and is never
// destroyed: a thread that raises an event while the process exits still
// finds it intact. That is why the condition variable is a POSIX one, used
// with the mutex's native handle: std::condition_variable is neither.
struct HandlerSlot {
  std::mutex lock;
  pthread_cond_t callEnded = PTHREAD_COND_INITIALIZER;  // a running call has ended
  EvHandler handler = nullptr;
  void* context = nullptr;
  unsigned long long generation = 0;
  RunningCall* calls = nullptr;  // the running calls, newest first

  // Whether a call of a generation older than `before` runs on a thread
  // other than `self`. Called with the lock held.
  bool runsOlderCall(unsigned long long before, std::thread::id self) const {
    for (RunningCall const* call = calls; call != nullptr; call = call->next) {
      if (call->generation < before && call->thread != self) return true;
    }
    return false;
  }
};

static_assert(std::is_trivially_destructible<HandlerSlot>::value, "the slot is never destroyed");

HandlerSlot& slot() {
  static HandlerSlot instance;
  return instance;
}

// Reads the handler and, when there is one, enters this call in the list of
// running calls, in one step under the lock; leaves the list on destruction,
// also when the handler throws. The handler itself runs outside the lock.
class HandlerCall {
 public:
  HandlerCall() {
    HandlerSlot& shared = slot();
    std::lock_guard<std::mutex> guard(shared.lock);
    handler_ = shared.handler;
    context_ = shared.context;
    if (handler_ == nullptr) return;
    node_ = RunningCall{std::this_thread::get_id(), shared.generation, nullptr, shared.calls};
    if (shared.calls != nullptr) shared.calls->previous = &node_;
    shared.calls = &node_;
  }

  // Signals under the lock: a waiter re-tests under it anyway, so signalling
  // after unlocking would be as correct, but helgrind and DRD report every
  // signal without its mutex held, and those reports would hide real ones.
  ~HandlerCall() {
    if (handler_ == nullptr) return;
    HandlerSlot& shared = slot();
    std::lock_guard<std::mutex> guard(shared.lock);
    if (node_.previous != nullptr) {
      node_.previous->next = node_.next;
    } else {
      shared.calls = node_.next;
    }
    if (node_.next != nullptr) node_.next->previous = node_.previous;
    (void)pthread_cond_broadcast(&shared.callEnded);  // cannot fail: it is initialized
  }

  HandlerCall(HandlerCall const&) = delete;
  HandlerCall& operator=(HandlerCall const&) = delete;
  HandlerCall(HandlerCall&&) = delete;
  HandlerCall& operator=(HandlerCall&&) = delete;

  EvHandler handler() const { return handler_; }
  void* context() const { return context_; }

 private:
  EvHandler handler_ = nullptr;
  void* context_ = nullptr;
  RunningCall node_{};
};

// One line per event, written with a single call so that lines from several
// threads do not interleave. The line is built in a fixed buffer, without
// allocating, since the event may be the one that reports memory running
// out. Its text keeps at most kTextLimit characters; an argument that would
// take it further is left out, with every one after it, and kCut ends the
// line instead.
void writeToStandardError(EvReport const& report) {
  constexpr std::size_t kTextLimit = 250;
  constexpr char kCut[] = " ...";
  // The longest text, kCut, the newline and the NUL, with no byte to spare.
  char line[kTextLimit + (sizeof kCut - 1) + 2];
  std::size_t const room = kTextLimit + 1;  // snprintf's size: the text and its NUL
  // The head is at most 71 characters: a 20-character detail and an
  // 11-character flags value.
  std::size_t length = static_cast<std::size_t>(
      std::snprintf(line, room, "critical event 0x%08x detail=%lld flags=%d",
                    static_cast<unsigned>(report.code), report.detail, report.flags));
  for (EvArgument const& argument : report.arguments) {
    int const value = EvEvent::intArgument(argument);
    // A negative result (an output error, which formatting an int into memory
    // cannot give) would cast to a huge length and be cut as well.
    auto const written =
        static_cast<std::size_t>(std::snprintf(line + length, room - length, " int=%d", value));
    if (written >= room - length) {
      std::memcpy(line + length, kCut, sizeof kCut - 1);
      length += sizeof kCut - 1;
      break;
    }
    length += written;
  }
  std::memcpy(line + length, "\n", 2);  // the newline and the NUL
  (void)std::fputs(line, stderr);       // nowhere to report a failed write
}

}  // namespace

void littleEndianInt(int* value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  *value = static_cast<int>(__builtin_bswap32(static_cast<unsigned>(*value)));
#else
  (void)value;
#endif
}

EvEvent::EvEvent() = default;

EvEvent::~EvEvent() = default;

void EvEvent::addArgument(void const* data, int type) {
  if (type != kIntArgument || data == nullptr) return;
  auto const* first = static_cast<unsigned char const*>(data);
  pending_.push_back(EvArgument{type, std::vector<unsigned char>(first, first + sizeof(int))});
}

void EvEvent::CriticalEvent(int code, long long detail, int flags) {
  EvReport report{this, code, detail, flags, std::move(pending_)};
  pending_.clear();  // a moved-from vector is valid but unspecified

  HandlerCall const call;
  if (call.handler() != nullptr) {
    call.handler()(report, call.context());
  } else {
    writeToStandardError(report);
  }
}

int EvEvent::intArgument(EvArgument const& argument) {
  int value = 0;
  if (argument.type != kIntArgument || argument.bytes.size() != sizeof value) return 0;
  std::memcpy(&value, argument.bytes.data(), sizeof value);
  littleEndianInt(&value);  // the swap is its own inverse
  return value;
}

void EvEvent::setHandler(EvHandler handler, void* context) {
  exchangeHandler(handler, context, nullptr);
}

EvHandler EvEvent::exchangeHandler(EvHandler handler, void* context, void** replacedContext) {
  HandlerSlot& shared = slot();
  std::lock_guard<std::mutex> guard(shared.lock);
  EvHandler const replaced = shared.handler;
  if (replacedContext != nullptr) *replacedContext = shared.context;
  shared.handler = handler;
  shared.context = context;
  ++shared.generation;
  return replaced;
}

void EvEvent::waitForReplacedHandlers() {
  HandlerSlot& shared = slot();
  std::thread::id const self = std::this_thread::get_id();
  std::lock_guard<std::mutex> guard(shared.lock);
  unsigned long long const current = shared.generation;
  // The wait cannot fail: the variable is initialized and this thread holds
  // the mutex.
  while (shared.runsOlderCall(current, self)) {
    (void)pthread_cond_wait(&shared.callEnded, shared.lock.native_handle());
  }
}
