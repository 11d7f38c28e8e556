// SPDX-License-Identifier: Apache-2.0
#include "appclient/qxappclient.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <utility>

#include "appclient/compare_rule.h"

namespace {

constexpr std::size_t kMaxName = QXApplication::kNameCapacity - 1;
constexpr std::size_t kMaxNumber = QXApplication::kNumberCapacity - 1;

// Attached to the two name-too-long events: the capacity that was exceeded.
constexpr int kNameCapacityArgument = static_cast<int>(QXApplication::kNameCapacity);

// Copies a text of known length into a fixed field and terminates it. The
// text may lie in the field itself: then it is moved, never memcpy'd.
void storeMeasuredText(char* field, char const* text, std::size_t length) {
  if (field != text) std::memmove(field, text, length);
  field[length] = '\0';
}

// Copies a field of one record into the same field of another, in one pass
// up to the NUL: both arrays have the same capacity and the source always
// holds its NUL within it.
template <std::size_t kCapacity>
void copyWholeField(char (&field)[kCapacity], char const (&text)[kCapacity]) {
  std::strcpy(field, text);
}

// Reads a decimal number the way atoi does (white space, an optional sign,
// digits up to the first non-digit), but saturates outside the int range
// instead of overflowing.
int toIntSaturated(char const* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool const negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  constexpr long long kPastMax = static_cast<long long>(INT_MAX) + 1;
  long long magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    magnitude = std::min(magnitude, kPastMax);
  }
  if (negative) return static_cast<int>(-magnitude);  // -kPastMax is INT_MIN
  return static_cast<int>(magnitude > INT_MAX ? INT_MAX : magnitude);
}

// The two numbers of a number string.
enum class NumberPart { kVorlenId, kAppNumber };

// Reads one part of a number string. Works on a copy local to the call, since
// strtok_r writes into the text it splits.
int readNumberPart(char const (&numberString)[QXApplication::kNumberCapacity], NumberPart which) {
  char copy[QXApplication::kNumberCapacity];
  copyWholeField(copy, numberString);
  char* save = nullptr;
  char const* part = strtok_r(copy, ":", &save);
  if (part != nullptr && which == NumberPart::kAppNumber) part = strtok_r(nullptr, "", &save);
  return part == nullptr ? 0 : toIntSaturated(part);
}

// The reasons of the refusals that raise no event lie below every event code.
constexpr int kLastQuietReason = kQXRefusalAppTypeNameNull;
static_assert(kLastQuietReason < kQXEventNoMemory && kQXEventNoMemory < kQXEventClientNameNull);

// The one place an event is raised: on record, the event whose code reason
// is, with the capacity attached to the two name-too-long events. A reason
// that is no event code raises nothing.
void raiseEventOf(EvEvent& record, int reason) {
  if (reason <= kLastQuietReason) return;
  if (reason == kQXEventSubclientNameTooLong || reason == kQXEventBackupSetNameTooLong) {
    record << kNameCapacityArgument;
  }
  record.CriticalEvent(reason, 0, 0);
}

// The one place an operation is refused for reason, which its tests
// decided: its event, if it has one, is raised. Returns 0, the result of the
// refused operation.
int refuse(EvEvent& record, int reason) {
  raiseEventOf(record, reason);
  return 0;
}

// The same for a reason decided after the tests: it goes first to refused,
// the caller's reason (an output, last as in every form).
int refuse(EvEvent& record, int reason, int& refused) {
  refused = reason;
  return refuse(record, reason);
}

// A name measured before the stores began may since have been overwritten,
// when it points into a field of record that an earlier store wrote: such a
// name is measured again as it stands now.
std::size_t lengthNow(QXApplication const& record, char const* text, std::size_t measured) {
  char const* const begin = static_cast<char const*>(static_cast<void const*>(&record));
  std::less<char const*> const before;
  bool const inside = !before(text, begin) && before(text, begin + sizeof record);
  return inside ? strnlen(text, kMaxName) : measured;
}

// Places a new buffer holding text in a message field, storing it in the
// field before testing it, so that a buffer not obtained leaves the field
// null; that refuses with kQXEventNoMemory on record.
bool fillMessageField(EvEvent& record, int& reason, char*& field, char const* text,
                      std::size_t length) {
  field = new (std::nothrow) char[length + 1];
  if (field == nullptr) {
    refuse(record, kQXEventNoMemory, reason);
    return false;
  }
  std::memcpy(field, text, length + 1);
  return true;
}

// init(char const*)'s tests, giving the reason of a refusal or 0. The text
// is read no further than its 25th character; its length is kept for the
// store.
int testNumber(char const* text, std::size_t& length) {
  if (text == nullptr) return kQXRefusalNumberStringNull;
  length = strnlen(text, QXApplication::kNumberCapacity);
  if (length > kMaxNumber) return kQXEventNumberStringTooLong;
  return 0;
}

// A new[] buffer holding text with its NUL; null when it was not obtained.
char* newBufferCopy(char const* text) {
  std::size_t const size = std::strlen(text) + 1;
  char* const copy = new (std::nothrow) char[size];
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

struct ReasonText {
  int reason;
  char const* text;
};

// The one table of what each reason means, for logs and tools such as qxapp:
// the event codes first, then the reasons of the refusals without an event.
// A test holds the table of event codes in docs/events.md to it.
constexpr ReasonText kReasonTexts[] = {
    {kQXEventNoMemory, "a client-name or message buffer could not be allocated"},
    {kQXEventClientNameNull, "client name missing"},
    {kQXEventNumberStringTooLong, "number string longer than 24 characters"},
    {kQXEventScopeNameNull, "scope name missing"},
    {kQXEventSubclientNameNull, "subclient name missing"},
    {kQXEventBackupSetNameNull, "backup set name missing"},
    {kQXEventInstanceNameNull, "instance name missing"},
    {kQXEventSubclientNameTooLong, "subclient name longer than 1023 characters"},
    {kQXEventBackupSetNameTooLong, "backup set name longer than 1023 characters"},
    {kQXRefusalScopeNameTooLong, "scope name longer than 1023 characters"},
    {kQXRefusalInstanceNameTooLong, "instance name longer than 1023 characters"},
    {kQXRefusalNumberStringNull, "number string missing"},
    {kQXRefusalNumberStringTooLongToSet,
     "number string longer than 24 characters, refused by setNumberString without an event"},
    {kQXRefusalFlagNotZeroOrOne, "session message flag neither 0 nor 1"},
    {kQXRefusalNoFlag, "session message with neither names nor number"},
    {kQXRefusalShortClientNull, "short client name missing"},
    {kQXRefusalAppTypeNameNull, "application type name missing"},
};
// The text of reason, or fallback.
char const* textOf(int reason, char const* fallback) {
  ReasonText const* const end = std::end(kReasonTexts);
  ReasonText const* const found =
      std::find_if(std::begin(kReasonTexts), end,
                   [reason](ReasonText const& entry) { return entry.reason == reason; });
  return found != end ? found->text : fallback;
}

}  // namespace

// What a named init or a receive is given, built on every call. The flag
// sits in the padding after appType: with one hole fewer, gcc sets the
// struct up with a few stores instead of clearing it whole with a string
// instruction, which cost a dozen instructions more on every call.
struct QXApplication::Names {
  char const* scope;
  char const* client;
  QXAppType appType;
  bool withInstance;  // false: the five-argument init, which has no instance name
  char const* instance;
  char const* subclient;
  char const* backupSet;
  // Measured by testNames, for the stores.
  std::size_t scopeLength = 0;
  std::size_t instanceLength = 0;
  std::size_t subclientLength = 0;
  std::size_t backupSetLength = 0;
};

// The named identity of a new record, in the order of the fields; what the
// client name pointed to is the caller's to release.
void QXApplication::emptyNames() {
  scopeName_[0] = '\0';
  clientName_ = nullptr;
  appType_ = QXAppType{};
  instanceName_[0] = '\0';
  subclientName_[0] = '\0';
  backupSetName_[0] = '\0';
}

QXApplication::QXApplication() {
  emptyNames();
  clientId_ = 0;
  instanceId_ = 0;
  backupSetId_ = 0;
  subclientId_ = 0;
  numberString_[0] = '\0';
  hasNames_ = false;
  hasNumber_ = false;
}

QXApplication::QXApplication(QXApplication const& other) : EvEvent() {
  copyWholeField(scopeName_, other.scopeName_);
  clientName_ = nullptr;
  copyClientName(other);
  appType_ = other.appType_;
  copyWholeField(instanceName_, other.instanceName_);
  copyWholeField(subclientName_, other.subclientName_);
  copyWholeField(backupSetName_, other.backupSetName_);
  clientId_ = other.clientId_;
  instanceId_ = other.instanceId_;
  subclientId_ = other.subclientId_;
  backupSetId_ = other.backupSetId_;
  copyWholeField(numberString_, other.numberString_);
  hasNames_ = other.hasNames_;
  hasNumber_ = other.hasNumber_;
  // The destructor does not run for a construction cut short, so the
  // client-name buffer made above is released here before the throw goes on.
  try {
    shortClient_ = other.shortClient_;
    appTypeName_ = other.appTypeName_;
  } catch (...) {
    delete[] clientName_;
    throw;
  }
}

QXApplication& QXApplication::operator=(QXApplication const& other) {
  if (&other == this) return *this;
  copyWholeField(scopeName_, other.scopeName_);
  delete[] clientName_;
  clientName_ = nullptr;
  copyClientName(other);
  shortClient_ = other.shortClient_;
  appTypeName_ = other.appTypeName_;
  appType_ = other.appType_;
  copyWholeField(instanceName_, other.instanceName_);
  copyWholeField(subclientName_, other.subclientName_);
  copyWholeField(backupSetName_, other.backupSetName_);
  hasNames_ = other.hasNames_;
  clientId_ = other.clientId_;
  instanceId_ = other.instanceId_;
  subclientId_ = other.subclientId_;
  backupSetId_ = other.backupSetId_;
  copyWholeField(numberString_, other.numberString_);
  hasNumber_ = other.hasNumber_;
  return *this;
}

QXApplication::~QXApplication() { delete[] clientName_; }

void QXApplication::copyClientName(QXApplication const& source) {
  if (source.clientName_ == nullptr) {
    clientName_ = nullptr;
    return;
  }
  clientName_ = newBufferCopy(source.clientName_);
  if (clientName_ == nullptr) raiseEventOf(*this, kQXEventNoMemory);
}

int QXApplication::init(char const* scope, char const* client, QXAppType appType,
                        char const* subclient, char const* backupSet) {
  int reason = 0;
  Names names{scope, client, appType, false, nullptr, subclient, backupSet};
  return initNames(names, reason);
}

int QXApplication::init(char const* scope, char const* client, QXAppType appType,
                        char const* subclient, char const* backupSet, int& reason) {
  Names names{scope, client, appType, false, nullptr, subclient, backupSet};
  return initNames(names, reason);
}

int QXApplication::init(char const* scope, char const* client, QXAppType appType,
                        char const* instance, char const* subclient, char const* backupSet) {
  int reason = 0;
  Names names{scope, client, appType, true, instance, subclient, backupSet};
  return initNames(names, reason);
}

int QXApplication::init(char const* scope, char const* client, QXAppType appType,
                        char const* instance, char const* subclient, char const* backupSet,
                        int& reason) {
  Names names{scope, client, appType, true, instance, subclient, backupSet};
  return initNames(names, reason);
}

// Both named inits: every test before any store, then the stores, the scope
// name before the client-name buffer is obtained; the five-argument form
// then empties the short client and application type names.
int QXApplication::initNames(Names& names, int& reason) {
  reason = testNames(names);
  if (reason != 0) return refuse(*this, reason);
  storeMeasuredText(scopeName_, names.scope, names.scopeLength);
  char* const client = newBufferCopy(names.client);
  if (client == nullptr) {
    delete[] clientName_;
    clientName_ = nullptr;
    return refuse(*this, kQXEventNoMemory, reason);
  }
  delete[] storeNames(names, client);
  hasNames_ = true;
  if (!names.withInstance) {
    shortClient_.clear();
    appTypeName_.clear();
  }
  return 1;
}

// The tests of the named inits and of a received message, in their order,
// giving the reason of a refusal or 0: null scope, client, subclient,
// [instance,] backup set; then a subclient and a backup set name too long;
// then a scope and an instance name too long. Each fixed name is measured no
// further than one past its limit, and the lengths are kept for the stores.
int QXApplication::testNames(Names& names) {
  if (names.scope == nullptr) return kQXEventScopeNameNull;
  if (names.client == nullptr) return kQXEventClientNameNull;
  if (names.subclient == nullptr) return kQXEventSubclientNameNull;
  if (names.withInstance && names.instance == nullptr) return kQXEventInstanceNameNull;
  if (names.backupSet == nullptr) return kQXEventBackupSetNameNull;
  names.subclientLength = strnlen(names.subclient, kNameCapacity);
  if (names.subclientLength > kMaxName) return kQXEventSubclientNameTooLong;
  names.backupSetLength = strnlen(names.backupSet, kNameCapacity);
  if (names.backupSetLength > kMaxName) return kQXEventBackupSetNameTooLong;
  // No event is assigned to an over-long scope or instance name: refuse it
  // quietly rather than write past the field.
  names.scopeLength = strnlen(names.scope, kNameCapacity);
  if (names.scopeLength > kMaxName) return kQXRefusalScopeNameTooLong;
  names.instanceLength = names.withInstance ? strnlen(names.instance, kNameCapacity) : 0;
  if (names.instanceLength > kMaxName) return kQXRefusalInstanceNameTooLong;
  return 0;
}

// The stores after the scope name: the new client-name buffer, the type,
// [instance,] subclient and backup set. Returns the old buffer, for the
// caller to release after them: a name may point into it.
char* QXApplication::storeNames(Names const& names, char* client) {
  char* const released = clientName_;
  clientName_ = client;
  appType_ = names.appType;
  if (names.withInstance) {
    storeMeasuredText(instanceName_, names.instance,
                      lengthNow(*this, names.instance, names.instanceLength));
  }
  storeMeasuredText(subclientName_, names.subclient,
                    lengthNow(*this, names.subclient, names.subclientLength));
  storeMeasuredText(backupSetName_, names.backupSet,
                    lengthNow(*this, names.backupSet, names.backupSetLength));
  return released;
}

int QXApplication::init(char const* numberString) {
  int reason = 0;
  return initNumber(numberString, reason);
}

int QXApplication::init(char const* numberString, int& reason) {
  return initNumber(numberString, reason);
}

int QXApplication::initNumber(char const* numberString, int& reason) {
  std::size_t length = 0;
  reason = testNumber(numberString, length);
  if (reason != 0) return refuse(*this, reason);
  storeMeasuredText(numberString_, numberString, length);
  hasNumber_ = true;
  shortClient_.clear();
  appTypeName_.clear();
  return 1;
}

int QXApplication::initFromSessionMsg(NWApplication const& msg) {
  int reason = 0;
  return receive(msg, reason);
}

int QXApplication::initFromSessionMsg(NWApplication const& msg, int& reason) {
  return receive(msg, reason);
}

int QXApplication::receive(NWApplication const& msg, int& reason) {
  // No code of the event table fits flags the sender cannot have meant, so
  // they are refused without one.
  auto const isFlag = [](int flag) { return flag == 0 || flag == 1; };
  if (!isFlag(msg.hasNames) || !isFlag(msg.hasNumber)) {
    return refuse(*this, kQXRefusalFlagNotZeroOrOne, reason);
  }
  if (msg.hasNames + msg.hasNumber == 0) return refuse(*this, kQXRefusalNoFlag, reason);
  bool const withNames = msg.hasNames == 1;
  bool const withNumber = msg.hasNumber == 1;
  Names names{msg.scopeName,    msg.clientName,    QXAppType{msg.appType}, true,
              msg.instanceName, msg.subclientName, msg.backupSetName};
  reason = withNames ? testNames(names) : 0;
  std::size_t numberLength = 0;
  if (reason == 0 && withNumber) reason = testNumber(msg.numberString, numberLength);
  if (reason != 0) return refuse(*this, reason);
  // The number string as it was tested, since a name stored below may
  // overwrite the field it points into.
  char number[kNumberCapacity];
  if (withNumber) storeMeasuredText(number, msg.numberString, numberLength);
  // The old client-name buffer, whichever part replaces or empties it, is
  // released last.
  char* released = clientName_;
  if (withNames) {
    // Obtained after the last test and before the first store, so that a
    // buffer not obtained leaves the record as it was.
    char* const client = newBufferCopy(names.client);
    if (client == nullptr) return refuse(*this, kQXEventNoMemory, reason);
    storeMeasuredText(scopeName_, names.scope, names.scopeLength);
    released = storeNames(names, client);
    shortClient_.clear();
  }
  if (withNumber) storeMeasuredText(numberString_, number, numberLength);
  // The part msg leaves out is emptied as in a new record, so that the
  // record names what msg names and no part of what it held before.
  if (!withNames) emptyNames();
  if (!withNumber) numberString_[0] = '\0';
  hasNames_ = withNames;
  hasNumber_ = withNumber;
  delete[] released;
  return 1;
}

void QXApplication::setNumberString(char const* numberString) {
  int reason = 0;
  static_cast<void>(setNumberString(numberString, reason));
}

int QXApplication::setNumberString(char const* numberString, int& reason) {
  std::size_t length = 0;
  reason = testNumber(numberString, length);
  // init's test, but a refusal here raises no event, so its reason is not
  // the event's code.
  if (reason == kQXEventNumberStringTooLong) reason = kQXRefusalNumberStringTooLongToSet;
  if (reason != 0) return 0;
  storeMeasuredText(numberString_, numberString, length);
  hasNumber_ = true;
  return 1;
}

char const* QXApplication::getAppNumberString() const {
  return hasNumber_ ? numberString_ : nullptr;
}

int QXApplication::getVorlenID() const {
  return hasNumber_ ? readNumberPart(numberString_, NumberPart::kVorlenId) : 0;
}

int QXApplication::getAppNumber() const {
  return hasNumber_ ? readNumberPart(numberString_, NumberPart::kAppNumber) : 0;
}

int QXApplication::constructSessionMsg(NWApplication& msg) {
  int reason = 0;
  return fillSessionMsg(msg, reason);
}

int QXApplication::constructSessionMsg(NWApplication& msg, int& reason) {
  return fillSessionMsg(msg, reason);
}

int QXApplication::fillSessionMsg(NWApplication& msg, int& reason) {
  reason = 0;
  if (hasNames_) {
    if (!fillMessageField(*this, reason, msg.scopeName, scopeName_, std::strlen(scopeName_)))
      return 0;
    char const* client = shortClient_.data();
    std::size_t clientLength = shortClient_.size();
    if (clientLength == 0) {
      // A client-name buffer that was never obtained is sent as an empty name.
      client = clientName_ != nullptr ? clientName_ : "";
      clientLength = std::strlen(client);
    }
    if (!fillMessageField(*this, reason, msg.clientName, client, clientLength)) return 0;
    msg.appType = static_cast<int>(appType_);
    if (!fillMessageField(*this, reason, msg.instanceName, instanceName_,
                          std::strlen(instanceName_)))
      return 0;
    if (!fillMessageField(*this, reason, msg.subclientName, subclientName_,
                          std::strlen(subclientName_)))
      return 0;
    if (!fillMessageField(*this, reason, msg.backupSetName, backupSetName_,
                          std::strlen(backupSetName_)))
      return 0;
  }
  if (hasNumber_ && !fillMessageField(*this, reason, msg.numberString, numberString_,
                                      std::strlen(numberString_))) {
    return 0;
  }
  msg.hasNames = hasNames_ ? 1 : 0;
  msg.hasNumber = hasNumber_ ? 1 : 0;
  return 1;
}

void QXApplication::releaseSessionMsg(NWApplication& msg) {
  for (char* text : {msg.scopeName, msg.clientName, msg.subclientName, msg.instanceName,
                     msg.backupSetName, msg.numberString}) {
    delete[] text;
  }
  msg = NWApplication{};
}

int QXApplication::compare(QXApplication const& other) const {
  if (hasNumber_) return std::strcmp(numberString_, other.numberString_) == 0 ? 1 : 0;
  if (!hasNames_) return 0;
  if (appType_ != other.appType_ || !sameClient(clientName_, other.clientName_)) return 0;
  bool const same = std::all_of(
      std::begin(kFoldedNames), std::end(kFoldedNames),
      [this, &other](FoldedName const name) { return sameName(this->*name, other.*name); });
  return same ? 1 : 0;
}

// The non-const readers of the first interface stay exported for the
// programs built against it.
int QXApplication::compare(QXApplication const& other) {
  return std::as_const(*this).compare(other);
}

char const* QXApplication::getClient() const { return clientName_; }
char const* QXApplication::getInstance() const { return instanceName_; }
char const* QXApplication::getSubclient() const { return subclientName_; }
char const* QXApplication::getBackupSet() const { return backupSetName_; }
char const* QXApplication::getShortClient() const { return shortClient_.c_str(); }
char const* QXApplication::getAppTypeName() const { return appTypeName_.c_str(); }
QXAppType QXApplication::getAppType() const { return appType_; }

void QXApplication::setShortClient(char const* shortClient) {
  int reason = 0;
  static_cast<void>(setShortClient(shortClient, reason));
}

void QXApplication::setAppTypeName(char const* appTypeName) {
  int reason = 0;
  static_cast<void>(setAppTypeName(appTypeName, reason));
}

int QXApplication::setShortClient(char const* shortClient, int& reason) {
  reason = shortClient == nullptr ? kQXRefusalShortClientNull : 0;
  if (reason != 0) return 0;
  shortClient_ = shortClient;
  return 1;
}

int QXApplication::setAppTypeName(char const* appTypeName, int& reason) {
  reason = appTypeName == nullptr ? kQXRefusalAppTypeNameNull : 0;
  if (reason != 0) return 0;
  appTypeName_ = appTypeName;
  return 1;
}

void QXApplication::setNumerics(int clientId, int subclientId, int backupSetId) {
  clientId_ = clientId;
  subclientId_ = subclientId;
  backupSetId_ = backupSetId;
}

void QXApplication::setNumerics(int clientId, int instanceId, int subclientId, int backupSetId) {
  clientId_ = clientId;
  instanceId_ = instanceId;
  subclientId_ = subclientId;
  backupSetId_ = backupSetId;
}

void QXApplication::getNumerics(int* clientId, int* subclientId, int* backupSetId) const {
  if (clientId != nullptr) *clientId = clientId_;
  if (subclientId != nullptr) *subclientId = subclientId_;
  if (backupSetId != nullptr) *backupSetId = backupSetId_;
}

void QXApplication::getNumerics(int* clientId, int* instanceId, int* subclientId,
                                int* backupSetId) const {
  if (clientId != nullptr) *clientId = clientId_;
  if (instanceId != nullptr) *instanceId = instanceId_;
  if (subclientId != nullptr) *subclientId = subclientId_;
  if (backupSetId != nullptr) *backupSetId = backupSetId_;
}

void QXApplication::getNumerics(int* clientId, int* subclientId, int* backupSetId) {
  std::as_const(*this).getNumerics(clientId, subclientId, backupSetId);
}

void QXApplication::getNumerics(int* clientId, int* instanceId, int* subclientId,
                                int* backupSetId) {
  std::as_const(*this).getNumerics(clientId, instanceId, subclientId, backupSetId);
}

int QXApplication::getClientID() const { return clientId_; }
int QXApplication::getInstanceID() const { return instanceId_; }
int QXApplication::getSubclientID() const { return subclientId_; }
int QXApplication::getBkpSetID() const { return backupSetId_; }

char const* QXApplication::eventMeaning(int code) {
  // The reasons of the refusals without an event are no event codes.
  if (code <= kLastQuietReason) return "unknown event code";
  return textOf(code, "unknown event code");
}

char const* QXApplication::refusalText(int reason) {
  if (reason == kQXRefusalNone) return "not refused";
  return textOf(reason, "unknown refusal reason");
}

char const* QXApplication::version() { return QXAPPCLIENT_VERSION_STRING; }
