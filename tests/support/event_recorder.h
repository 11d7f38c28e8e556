// The event recorder and the "exactly these events" check. Builds without
// GoogleTest, so that the fuzz targets use them as the tests do.
#ifndef QX_TESTS_SUPPORT_EVENT_RECORDER_H_
#define QX_TESTS_SUPPORT_EVENT_RECORDER_H_

#include <string>
#include <utility>
#include <vector>

#include "events/evevent.h"

namespace qxtest {

// An event handler: appends each report to the std::vector<EvReport> its
// context points to. Install it with EvEvent::setHandler(&recordEvent, &v).
void recordEvent(EvReport const& report, void* context);

// An event a test expects: its code and the ints attached to it, in order. A
// bare code converts to an event that carries no argument.
struct Raised {
  Raised(int code, std::vector<int> arguments = {}) : code(code), arguments(std::move(arguments)) {}
  int code;
  std::vector<int> arguments;
};

// Empty when events are exactly expected, in order: each raised on source
// with detail and flags 0, its code, and exactly its int arguments (each of
// type EvEvent::kIntArgument). Otherwise what was raised and what was
// expected, for a failure message.
std::string eventMismatch(std::vector<EvReport> const& events, EvEvent const* source,
                          std::vector<Raised> const& expected);

}  // namespace qxtest

#endif  // QX_TESTS_SUPPORT_EVENT_RECORDER_H_
