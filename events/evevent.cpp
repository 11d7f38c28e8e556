#include "events/evevent.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

namespace {

// Argument type 5: a 32-bit int, the only type the stand-in keeps.
constexpr int kIntArgument = 5;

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
// threads do not interleave.
void writeToStandardError(EvReport const& report) {
  std::string line;
  // Room for the longest part: the head with a 20-character detail and an
  // 11-character flags value is 71 characters.
  char part[96];
  (void)std::snprintf(part, sizeof part, "critical event 0x%08x detail=%lld flags=%d",
                      static_cast<unsigned>(report.code), report.detail, report.flags);
  line += part;
  for (EvArgument const& argument : report.arguments) {
    int value = 0;
    std::memcpy(&value, argument.bytes.data(), sizeof value);
    littleEndianInt(&value);  // the swap is its own inverse
    (void)std::snprintf(part, sizeof part, " int=%d", value);
    line += part;
  }
  line += '\n';
  (void)std::fputs(line.c_str(), stderr);  // nowhere to report a failed write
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

void EvEvent::setHandler(EvHandler handler, void* context) {
  std::lock_guard<std::mutex> guard(slot().lock);
  slot().handler = handler;
  slot().context = context;
}
