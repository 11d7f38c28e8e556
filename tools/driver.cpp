// SPDX-License-Identifier: Apache-2.0
#include "tools/driver.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "events/evevent.h"
#include "tools/output.h"

namespace qxapp {

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitDifferent = 1;       // compare
constexpr int kExitCompareRefused = 4;  // compare, whose 1 means different

constexpr IdentityOption kIdentityOptions[] = {
    {"scope", &Identity::scope, true},
    {"client", &Identity::client, true},
    {"type", nullptr, true},
    {"instance", &Identity::instance, true},
    {"subclient", &Identity::subclient, true},
    {"backup-set", &Identity::backupSet, true},
    {"number", &Identity::number, false},
    {"short-client", &Identity::shortClient, false},
};

// The refusal reasons that concern one option, and what is wrong with its
// value: missing, or longer than its limit, the longest text the record
// takes. The library says what each reason means; this says which of the
// tool's options the user has to change. A reason not here, such as a
// buffer not obtained, concerns no option.
struct ReasonOption {
  int reason;
  char const* option;  // the name of an IDENTITY option
  std::size_t limit;   // 0 when the value is missing, else the limit it is over
};
constexpr std::size_t kMissing = 0;
constexpr std::size_t kNameLimit = QXApplication::kNameCapacity - 1;
constexpr std::size_t kNumberLimit = QXApplication::kNumberCapacity - 1;
constexpr ReasonOption kReasonOptions[] = {
    {kQXEventScopeNameNull, "scope", kMissing},
    {kQXEventClientNameNull, "client", kMissing},
    {kQXEventSubclientNameNull, "subclient", kMissing},
    {kQXEventBackupSetNameNull, "backup-set", kMissing},
    {kQXEventSubclientNameTooLong, "subclient", kNameLimit},
    {kQXEventBackupSetNameTooLong, "backup-set", kNameLimit},
    {kQXEventNumberStringTooLong, "number", kNumberLimit},
    {kQXRefusalScopeNameTooLong, "scope", kNameLimit},
    {kQXRefusalInstanceNameTooLong, "instance", kNameLimit},
};

// How the user gave an identity's values: options after "--" or "--other-",
// or, for qxapp number, the operand TEXT.
constexpr char const* kAsOptions = "--";
constexpr char const* kAsOtherOptions = "--other-";
constexpr char const* kAsTextOperand = nullptr;

// The option as the user wrote it, for how the identity was given.
std::string writtenAs(char const* option, char const* given) {
  return given == kAsTextOperand ? std::string("TEXT") : given + std::string(option);
}

void recordEvent(EvReport const& report, void* events) {
  static_cast<std::vector<int>*>(events)->push_back(report.code);
}

// Why the library refused identity, from the reason it gave: the reason's
// text, and the option it concerns as the user wrote it. Only the text that
// the reason names is measured, to show its length. A refusal raises at most
// one event; one without an event is worded by its option first.
Refusal explainRefusal(int reason, Identity const& identity, char const* given,
                       std::vector<int> const& events) {
  Refusal refusal{reason, events.empty() ? 0 : events.front(), QXApplication::refusalText(reason)};
  ReasonOption const* const concern =
      std::find_if(std::begin(kReasonOptions), std::end(kReasonOptions),
                   [reason](ReasonOption const& row) { return row.reason == reason; });
  if (concern == std::end(kReasonOptions)) return refusal;
  std::string const option = writtenAs(concern->option, given);
  if (concern->limit == kMissing) {
    refusal.text += " (no " + option + " given)";
    return refusal;
  }
  std::string const length =
      std::to_string(std::strlen(identity.*findIdentityOption(concern->option)->field));
  if (refusal.event != 0) {
    refusal.text += " (" + option + " has " + length + " characters)";
  } else {
    refusal.text = option + " longer than " + std::to_string(concern->limit) +
                   " characters (it has " + length + ")";
  }
  return refusal;
}

// Shows why the library refused identity.
void showRefusal(int reason, Identity const& identity, char const* given, bool json,
                 Invocation const& invocation) {
  Refusal const refusal = explainRefusal(reason, identity, given, invocation.events);
  printRefusal(refusal, invocation.charset, json);
}

// Stores an identity the way a caller would: a named init when some part of
// a name was given (the six-argument one with an instance), then init with
// the number string, then the short client name, which both inits empty.
// Returns 0 when stored, else the reason of the library's refusal; the event
// it raised, where it raised one, is in invocation.events.
int storeIdentity(Identity const& identity, QXApplication& record, Invocation& invocation) {
  invocation.events.clear();
  int reason = 0;
  if (identity.named &&
      (identity.instance != nullptr
           ? record.init(identity.scope, identity.client, identity.type, identity.instance,
                         identity.subclient, identity.backupSet, reason)
           : record.init(identity.scope, identity.client, identity.type, identity.subclient,
                         identity.backupSet, reason)) == 0) {
    return reason;
  }
  if (identity.number != nullptr && record.init(identity.number, reason) == 0) return reason;
  // The value of an option is never null, so the record takes it; its reason
  // is returned all the same.
  if (identity.shortClient != nullptr) (void)record.setShortClient(identity.shortClient, reason);
  return reason;
}

// Reads [+-]DIGITS at text. Returns where it ends, or null without digits;
// clears *fits when the value lies outside the int range. A value past the
// range of long long reads as LLONG_MIN or LLONG_MAX, outside it too.
char const* readDecimal(char const* text, bool* fits, long long* value = nullptr) {
  char const* const digits = text + (*text == '+' || *text == '-' ? 1 : 0);
  if (*digits < '0' || *digits > '9') return nullptr;
  char* end = nullptr;
  long long const read = std::strtoll(text, &end, 10);
  if (read < INT_MIN || read > INT_MAX) *fits = false;
  if (value != nullptr) *value = read;
  return end;
}

struct NumberForm {
  bool wellFormed;  // DIGITS:DIGITS, each with an optional sign
  bool fits;        // and both numbers within the int range
};
NumberForm formOf(char const* text) {
  NumberForm form{false, true};
  char const* const colon = readDecimal(text, &form.fits);
  if (colon == nullptr || *colon != ':') return form;
  char const* const end = readDecimal(colon + 1, &form.fits);
  form.wellFormed = end != nullptr && *end == '\0';
  return form;
}

// Options that the message cannot carry as given draw a warning.
void warnUnsent(Identity const& identity) {
  if (identity.shortClient == nullptr) return;
  if (!identity.named) {
    printDiagnostic(
        "warning: --short-client is not sent: a record sends it only with a named identity");
  } else if (*identity.shortClient == '\0') {
    printDiagnostic("warning: an empty --short-client is not sent; the client name is sent");
  }
}

}  // namespace

IdentityOption const* findIdentityOption(char const* name) {
  for (IdentityOption const& option : kIdentityOptions) {
    if (std::strcmp(name, option.name) == 0) return &option;
  }
  return nullptr;
}

bool parseType(char const* text, QXAppType* type) {
  bool fits = true;
  long long value = 0;
  char const* const end = readDecimal(text, &fits, &value);
  if (end == nullptr || *end != '\0' || !fits) return false;
  *type = static_cast<QXAppType>(value);
  return true;
}

void collectEvents(Invocation& invocation) {
  EvEvent::setHandler(&recordEvent, &invocation.events);
}

int runMessage(Request const& request, Invocation& invocation) {
  QXApplication record;
  NWApplication msg{};
  int reason = storeIdentity(request.first, record, invocation);
  if (reason == 0 && record.constructSessionMsg(msg, reason) != 0) {
    printMessage(msg, invocation.charset, request.json);
    warnUnsent(request.first);
  } else {
    showRefusal(reason, request.first, kAsOptions, request.json, invocation);
  }
  // A fill cut short keeps the buffers it filled before the one not obtained.
  QXApplication::releaseSessionMsg(msg);
  return reason == 0 ? 0 : kExitRefused;
}

int runNumber(Request const& request, Invocation& invocation) {
  char const* const text = request.operands.front();
  Identity given;
  given.number = text;
  QXApplication record;
  int const reason = storeIdentity(given, record, invocation);
  if (reason != 0) {
    showRefusal(reason, given, kAsTextOperand, request.json, invocation);
    return kExitRefused;
  }
  NumberForm const form = formOf(text);
  printNumbers(text, record.getVorlenID(), record.getAppNumber(), form.wellFormed,
               invocation.charset, request.json);
  if (!form.wellFormed) {
    printDiagnostic("warning: " + quoted(text, invocation.charset) +
                    " is not of the form DIGITS:DIGITS, so this reading is probably not what was"
                    " meant");
  } else if (!form.fits) {
    printDiagnostic("warning: " + quoted(text, invocation.charset) +
                    " holds a number outside the int range, which reads as the nearest int");
  }
  return 0;
}

int runCompare(Request const& request, Invocation& invocation) {
  QXApplication first;
  QXApplication other;
  int reason = storeIdentity(request.first, first, invocation);
  if (reason != 0) {
    showRefusal(reason, request.first, kAsOptions, request.json, invocation);
    return kExitCompareRefused;
  }
  reason = storeIdentity(request.other, other, invocation);
  if (reason != 0) {
    showRefusal(reason, request.other, kAsOtherOptions, request.json, invocation);
    return kExitCompareRefused;
  }
  bool const same = first.compare(other) != 0;
  Rule const& rule = request.first.number != nullptr ? kByNumber
                     : request.first.named           ? kByNames
                                                     : kNoIdentity;
  printComparison(same, rule, request.json);
  if (request.first.shortClient != nullptr) {
    printDiagnostic("warning: compare does not look at --short-client");
  }
  if (request.other.shortClient != nullptr) {
    printDiagnostic("warning: compare does not look at --other-short-client");
  }
  return same ? 0 : kExitDifferent;
}

}  // namespace qxapp
