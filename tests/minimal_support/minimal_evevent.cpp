// SPDX-License-Identifier: Apache-2.0
// A support library with nothing but what libqxappclient may use of one:
// EvEvent's constructor and destructor, addArgument, CriticalEvent and
// littleEndianInt, built from events/evevent.h with the SONAME of the real
// one. A library that needs anything more fails to load beside it under
// LD_BIND_NOW. The events raised are kept for minimal_support_test.cpp,
// which reads them through the minimal_* functions; those exist only here,
// so a program that calls them cannot start with any other libQxLib.
#include <cstddef>
#include <cstring>

#include "events/evevent.h"

extern "C" {
__attribute__((visibility("default"))) int minimal_events_raised(void);
__attribute__((visibility("default"))) int minimal_last_code(void);
__attribute__((visibility("default"))) int minimal_last_argument_count(void);
__attribute__((visibility("default"))) int minimal_last_first_argument(void);
}

namespace {
// The events so far, and the int arguments attached since the last one: the
// program runs on one thread. The objects' own pending arguments stay empty.
int raised = 0;
int lastCode = 0;
int pendingCount = 0;
int pendingFirst = 0;
int lastArgumentCount = 0;
int lastFirstArgument = 0;
}  // namespace

// Byte by byte, so that it holds on a host of either byte order.
void littleEndianInt(int* value) {
  auto const bits = static_cast<unsigned>(*value);
  unsigned char bytes[sizeof bits];
  for (std::size_t i = 0; i < sizeof bytes; ++i)
    bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  std::memcpy(value, bytes, sizeof bytes);
}

EvEvent::EvEvent() = default;

EvEvent::~EvEvent() = default;

void EvEvent::addArgument(void const* data, int type) {
  if (type != kIntArgument) return;
  if (pendingCount++ == 0) {
    std::memcpy(&pendingFirst, data, sizeof pendingFirst);
    littleEndianInt(&pendingFirst);  // its own inverse
  }
}

void EvEvent::CriticalEvent(int code, long long, int) {
  ++raised;
  lastCode = code;
  lastArgumentCount = pendingCount;
  lastFirstArgument = pendingCount > 0 ? pendingFirst : 0;
  pendingCount = 0;
}

int minimal_events_raised(void) { return raised; }
int minimal_last_code(void) { return lastCode; }
int minimal_last_argument_count(void) { return lastArgumentCount; }
int minimal_last_first_argument(void) { return lastFirstArgument; }
