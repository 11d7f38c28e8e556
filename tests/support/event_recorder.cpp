/*
 * Stores raised events in a vector and later compares them with an expected list, giving the
 * result as text. recordEvent runs as the handler and appends to the vector its context points to,
 * so that vector must outlive the handler's installation. eventMismatch then walks the vector
 * once, comparing and building the message together, and returns an empty string only when
 * everything matches.
 */
#include "event_recorder.h"

#include <cstddef>
#include <cstdio>

namespace qxtest {
namespace {

// "0x13000092(1024)": a code in hex, then its arguments.
std::string describe(int code, std::vector<int> const& arguments) {
  char text[16];
  // Prefix, eight hex digits and the terminating null take 11 of the 16 bytes.
  std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(code));
  std::string result = text;
  if (arguments.empty()) return result;
  char separator = '(';
  for (int argument : arguments) {
    result += separator + std::to_string(argument);
    separator = ',';
  }
  return result + ')';
}

}  // namespace

void recordEvent(EvReport const& report, void* context) {
  static_cast<std::vector<EvReport>*>(context)->push_back(report);
}

std::string eventMismatch(std::vector<EvReport> const& events, EvEvent const* source,
                          std::vector<Raised> const& expected) {
  std::string seen;
  std::string wanted;
  bool same = events.size() == expected.size();
  std::string other;  // what is wrong beside the codes and arguments
  for (std::size_t i = 0; i < events.size(); ++i) {
    EvReport const& report = events[i];
    std::vector<int> arguments;
    for (EvArgument const& argument : report.arguments) {
      if (argument.type != EvEvent::kIntArgument || argument.bytes.size() != sizeof(int)) {
        other += "; " + describe(report.code, {}) + " carries an argument that is not an int";
      }
      arguments.push_back(EvEvent::intArgument(argument));
    }
    seen += ' ' + describe(report.code, arguments);
    // Testing same first keeps expected[i] in range: with two events and one expected, the sizes
    // differ, same starts false and expected[1] is never read. The walk still goes on, so the
    // message lists every event.
    same = same && report.code == expected[i].code && arguments == expected[i].arguments;
    if (report.source != source) other += "; " + describe(report.code, {}) + " raised elsewhere";
    if (report.detail != 0 || report.flags != 0) {
      other += "; " + describe(report.code, {}) + " raised with detail " +
               std::to_string(report.detail) + " and flags " + std::to_string(report.flags);
    }
  }
  for (Raised const& event : expected) wanted += ' ' + describe(event.code, event.arguments);
  if (same && other.empty()) return {};
  return "raised" + (seen.empty() ? std::string(" nothing") : seen) + " (expected" +
         (wanted.empty() ? std::string(" nothing") : wanted) + ")" + other;
}

}  // namespace qxtest
