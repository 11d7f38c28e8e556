// SPDX-License-Identifier: Apache-2.0
// What qxapp writes: the result of a command as text or as one JSON object
// on stdout, and diagnostics on stderr. Nothing here decides; every function
// shows what it is given.
#ifndef QX_TOOLS_OUTPUT_H_
#define QX_TOOLS_OUTPUT_H_

#include <string>

#include "netmsg/nwapplication.h"
#include "tools/shown_text.h"

namespace qxapp {

// One line on stderr after "qxapp: ". A line that cannot be written is
// ignored: the status still tells of a failure, and there is nowhere else to
// report it.
void printDiagnostic(std::string const& line);

// Whether everything written to stdout got out. Checked once, at the end:
// the stream keeps its error indicator after a failed write, and the flush
// writes what is still buffered.
bool outputWritten();

// A session message, field by field with its offset.
void printMessage(NWApplication const& msg, Charset const& charset, bool json);

// What a record read from the number string text, and whether text is of
// the form DIGITS:DIGITS.
void printNumbers(char const* text, int vorlen, int number, bool wellFormed, Charset const& charset,
                  bool json);

// The rule by which compare decided, chosen by the first record's identity,
// as JSON and as text.
struct Rule {
  char const* json;
  char const* text;
};
constexpr Rule kByNumber{"number strings", "decided by the number strings, byte for byte"};
constexpr Rule kByNames{"names and type",
                        "decided by the names, letter case ignored, and the type"};
constexpr Rule kNoIdentity{"no identity",
                           "the first record has no identity, so it matches nothing"};
void printComparison(bool same, Rule const& rule, bool json);

// A refusal of the library: its reason, the event it raised (0 for none)
// and why, in words. Without --json, one line on stderr; with it, on stdout,
// {"refused":{"events":[EVENT],"reason":{"code":REASON,"text":TEXT}}}, the
// events empty for a refusal without an event.
struct Refusal {
  int reason;
  int event;
  std::string text;
};
void printRefusal(Refusal const& refusal, Charset const& charset, bool json);

}  // namespace qxapp

#endif  // QX_TOOLS_OUTPUT_H_
