#include "events/evevent.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

namespace {

struct HandlerSlot {
  std::mutex lock;
  EvHandler handler = nullptr;
  void* context = nullptr;
};

HandlerSlot& slot() {
  static HandlerSlot instance;
  return instance;
}

// One line per event, written with a single call so that lines from several
// threads do not interleave. The line is built in a fixed buffer, without
// allocating, since the event may be the one that reports memory running
// out. Arguments that do not fit are left out and the line ends in " ...".
void writeToStandardError(EvReport const& report) {
  constexpr char kCut[] = " ...";
  char line[256];
  // Room for the text, leaving space for kCut, the newline and the NUL.
  std::size_t const room = sizeof line - sizeof kCut - 1;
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

  EvHandler handler = nullptr;
  void* context = nullptr;
  {
    std::lock_guard<std::mutex> guard(slot().lock);
    handler = slot().handler;
    context = slot().context;
  }
  if (handler != nullptr) {
    handler(report, context);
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
  std::lock_guard<std::mutex> guard(slot().lock);
  slot().handler = handler;
  slot().context = context;
}
