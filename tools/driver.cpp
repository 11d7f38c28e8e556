// SPDX-License-Identifier: Apache-2.0
#include "tools/driver.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "appclient/qxsessionmsg.h"
#include "events/evevent.h"
#include "tools/output.h"

namespace qxapp {

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitDifferent = 1;       // compare
constexpr int kExitCompareRefused = 4;  // compare, whose 1 means different

constexpr std::size_t kNameLimit = QXApplication::kNameCapacity - 1;
constexpr std::size_t kNumberLimit = QXApplication::kNumberCapacity - 1;

constexpr IdentityOption kIdentityOptions[] = {
    {"scope", &Identity::scope, true, kQXEventScopeNameNull, 0, kNameLimit},
    {"client", &Identity::client, true, kQXEventClientNameNull, 0, 0},
    {"type", nullptr, true, 0, 0, 0},
    {"instance", &Identity::instance, true, 0, 0, kNameLimit},
    {"subclient", &Identity::subclient, true, kQXEventSubclientNameNull,
     kQXEventSubclientNameTooLong, kNameLimit},
    {"backup-set", &Identity::backupSet, true, kQXEventBackupSetNameNull,
     kQXEventBackupSetNameTooLong, kNameLimit},
    {"number", &Identity::number, false, 0, kQXEventNumberStringTooLong, kNumberLimit},
    {"short-client", &Identity::shortClient, false, 0, 0, 0},
};

// How the user gave an identity's values: options after "--" or "--other-",
// or, for qxapp number, the operand TEXT.
constexpr char const* kAsOptions = "--";
constexpr char const* kAsOtherOptions = "--other-";
constexpr char const* kAsTextOperand = nullptr;

// The option as the user wrote it, for how the identity was given.
std::string writtenAs(IdentityOption const& option, char const* given) {
  return given == kAsTextOperand ? std::string("TEXT") : given + std::string(option.name);
}

void recordEvent(EvReport const& report, void* events) {
  static_cast<std::vector<int>*>(events)->push_back(report.code);
}

// Why the library refused identity. A refusal raises at most one event: the
// reason is then its meaning, with the option that caused it where one did;
// for a refusal without an event, the names over the length that the record
// takes.
Refusal explainRefusal(Identity const& identity, char const* given,
                       std::vector<int> const& events) {
  if (events.empty()) {
    Refusal refusal{0, ""};
    char const* separator = "";
    for (IdentityOption const& option : kIdentityOptions) {
      char const* const value = option.field == nullptr ? nullptr : identity.*option.field;
      if (option.tooLongEvent == 0 && option.limit != 0 && value != nullptr &&
          std::strlen(value) > option.limit) {
        refusal.reason += separator + writtenAs(option, given) + " longer than " +
                          std::to_string(option.limit) + " characters (it has " +
                          std::to_string(std::strlen(value)) + ")";
        separator = ", ";
      }
    }
    return refusal;
  }
  Refusal refusal{events.front(), QXApplication::eventMeaning(events.front())};
  for (IdentityOption const& option : kIdentityOptions) {
    if (refusal.event == option.missingEvent) {
      refusal.reason += " (no " + writtenAs(option, given) + " given)";
    }
    // The library raises a too-long event only for a text that it was given,
    // and no event has the code 0 of an option without one.
    if (refusal.event == option.tooLongEvent) {
      refusal.reason += " (" + writtenAs(option, given) + " has " +
                        std::to_string(std::strlen(identity.*option.field)) + " characters)";
    }
  }
  return refusal;
}

// Shows why the library refused identity.
void showRefusal(Identity const& identity, char const* given, bool json,
                 Invocation const& invocation) {
  Refusal const refusal = explainRefusal(identity, given, invocation.events);
  printRefusal(refusal, invocation.charset, json);
}

// Stores an identity the way a caller would: a named init when some part of
// a name was given (the six-argument one with an instance), then init with
// the number string, then the short client name, which both inits empty.
// Returns false when the library refused, its event in invocation.events.
bool storeIdentity(Identity const& identity, QXApplication& record, Invocation& invocation) {
  invocation.events.clear();
  bool stored = true;
  if (identity.named) {
    stored = (identity.instance != nullptr
                  ? record.init(identity.scope, identity.client, identity.type, identity.instance,
                                identity.subclient, identity.backupSet)
                  : record.init(identity.scope, identity.client, identity.type, identity.subclient,
                                identity.backupSet)) != 0;
  }
  if (stored && identity.number != nullptr) stored = record.init(identity.number) != 0;
  if (stored && identity.shortClient != nullptr) record.setShortClient(identity.shortClient);
  return stored;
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
  QXSessionMsg msg;  // releases the buffers on every path
  if (!storeIdentity(request.first, record, invocation) || msg.fill(record) == 0) {
    showRefusal(request.first, kAsOptions, request.json, invocation);
    return kExitRefused;
  }
  printMessage(msg.message(), invocation.charset, request.json);
  warnUnsent(request.first);
  return 0;
}

int runNumber(Request const& request, Invocation& invocation) {
  char const* const text = request.operands.front();
  Identity given;
  given.number = text;
  QXApplication record;
  if (!storeIdentity(given, record, invocation)) {
    showRefusal(given, kAsTextOperand, request.json, invocation);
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
  if (!storeIdentity(request.first, first, invocation)) {
    showRefusal(request.first, kAsOptions, request.json, invocation);
    return kExitCompareRefused;
  }
  if (!storeIdentity(request.other, other, invocation)) {
    showRefusal(request.other, kAsOtherOptions, request.json, invocation);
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
