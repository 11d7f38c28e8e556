/*
 * Carries out the same record operations in two styles, one wasteful and one lean. Both classes
 * keep their state in RecordFields, so the shared steps are file-local helpers that take that
 * base. An init tests its arguments, stores the texts and then sets hasNames or hasNumber; the
 * number readers, compare and constructSessionMsg consult those flags before they use the fields.
 * clientName is the one raw buffer a record owns, so construction, assignment, init and
 * destruction must agree on who deletes it. Buffers placed in a message belong to the message, and
 * the record keeps no pointer to them.
 */
#include "bench/reference.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

namespace qxbench {
namespace {

constexpr std::size_t kMaxName = kNameCapacity - 1;
// The last byte of a field is kept for the NUL, so a number string may have up to 24 characters in
// its 25 bytes.
constexpr std::size_t kMaxNumber = kNumberCapacity - 1;

// A new[] copy of a text whose length is known; null when none is obtained.
char* newCopy(char const* text, std::size_t length) {
  // The nothrow form lets callers turn a failed allocation into a return of 0. The copy takes
  // length + 1 bytes, so text[length] must be the NUL.
  char* const buffer = new (std::nothrow) char[length + 1];
  if (buffer != nullptr) std::memcpy(buffer, text, length + 1);
  return buffer;
}

char* newCopy(char const* text) {
  return text == nullptr ? nullptr : newCopy(text, std::strlen(text));
}

// Nulling the pointer keeps the destructor, or a second release, from deleting the same buffer
// again.
void releaseClient(RecordFields& record) {
  delete[] record.clientName;
  record.clientName = nullptr;
}

// ---- The naive forms ----

void clearWhole(RecordFields& record) {
  std::memset(record.scopeName, 0, sizeof record.scopeName);
  std::memset(record.instanceName, 0, sizeof record.instanceName);
  std::memset(record.subclientName, 0, sizeof record.subclientName);
  std::memset(record.backupSetName, 0, sizeof record.backupSetName);
  std::memset(record.numberString, 0, sizeof record.numberString);
}

// Overwrites target.clientName without deleting it. The copy constructor has nothing there yet,
// and assignment must call releaseClient first.
void copyWhole(RecordFields& target, RecordFields const& source) {
  std::memcpy(target.scopeName, source.scopeName, sizeof target.scopeName);
  target.clientName = newCopy(source.clientName);
  target.appType = source.appType;
  std::memcpy(target.instanceName, source.instanceName, sizeof target.instanceName);
  std::memcpy(target.subclientName, source.subclientName, sizeof target.subclientName);
  std::memcpy(target.backupSetName, source.backupSetName, sizeof target.backupSetName);
  target.clientId = source.clientId;
  target.instanceId = source.instanceId;
  target.subclientId = source.subclientId;
  target.backupSetId = source.backupSetId;
  std::memcpy(target.numberString, source.numberString, sizeof target.numberString);
  target.hasNames = source.hasNames;
  target.hasNumber = source.hasNumber;
  target.shortClient = source.shortClient.c_str();
  target.appTypeName = source.appTypeName.c_str();
}

// Pads the whole field with NULs behind the text, as strncpy does.
void storeWhole(char* field, char const* text, std::size_t capacity) {
  std::strncpy(field, text, capacity - 1);
  // strncpy writes no NUL when the text fills all capacity - 1 bytes. A 24-character number string
  // takes indexes 0 to 23, and this line ends it at 24.
  field[capacity - 1] = '\0';
}

// Serves both named inits. With withInstance false the instance argument is neither tested nor
// read, and the stored instance name stays as it was. All argument tests come before the first
// store. The client name has no length limit, because its buffer is sized to fit.
int naiveInit(RecordFields& record, bool withInstance, char const* scope, char const* client,
              QXAppType appType, char const* instance, char const* subclient,
              char const* backupSet) {
  if (scope == nullptr || client == nullptr || subclient == nullptr ||
      (withInstance && instance == nullptr) || backupSet == nullptr) {
    return 0;
  }
  if (std::strlen(subclient) > kMaxName || std::strlen(backupSet) > kMaxName) return 0;
  if (std::strlen(scope) > kMaxName || (withInstance && std::strlen(instance) > kMaxName)) {
    return 0;
  }
  storeWhole(record.scopeName, scope, kNameCapacity);
  char* const buffer = newCopy(client);
  if (buffer == nullptr) {
    releaseClient(record);
    return 0;
  }
  // The old client buffer is deleted only after the last store, because a caller may pass the
  // record's own client name, or a pointer into it, as one of the arguments.
  char* const released = record.clientName;
  record.clientName = buffer;
  record.appType = appType;
  if (withInstance) storeWhole(record.instanceName, instance, kNameCapacity);
  storeWhole(record.subclientName, subclient, kNameCapacity);
  storeWhole(record.backupSetName, backupSet, kNameCapacity);
  delete[] released;
  record.hasNames = true;
  return 1;
}

std::string lowered(char const* text) {
  std::string result(text);
  // tolower is defined only for EOF and unsigned char values, so a plain char that may be negative
  // is converted first.
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

bool naiveSameName(char const* left, char const* right) { return lowered(left) == lowered(right); }

// Gives the field a buffer of the whole capacity and copies the whole field.
bool placeWhole(char*& field, char const* text, std::size_t capacity) {
  field = new (std::nothrow) char[capacity];
  if (field == nullptr) return false;
  // Reads capacity bytes whatever the text's length, so the source must be at least that long: a
  // whole fixed array, or a c_str() passed with its size plus one.
  std::memcpy(field, text, capacity);
  return true;
}

// ---- The least work ----

// A fixed field copied in one pass up to its NUL.
void copyField(char* field, char const* text) { std::strcpy(field, text); }

// Leaves out clientName and the two strings, which the copy constructor and the assignment handle
// each in their own way. Each text field must hold a NUL, since the bytes behind it may never have
// been written.
void copyFields(RecordFields& target, RecordFields const& source) {
  copyField(target.scopeName, source.scopeName);
  target.appType = source.appType;
  copyField(target.instanceName, source.instanceName);
  copyField(target.subclientName, source.subclientName);
  copyField(target.backupSetName, source.backupSetName);
  target.clientId = source.clientId;
  target.instanceId = source.instanceId;
  target.subclientId = source.subclientId;
  target.backupSetId = source.backupSetId;
  copyField(target.numberString, source.numberString);
  target.hasNames = source.hasNames;
  target.hasNumber = source.hasNumber;
}

// Stores a text of known length; a text inside the record itself may have
// been overwritten by an earlier store and is measured again.
void storeText(RecordFields const& record, char* field, char const* text, std::size_t length) {
  char const* const begin = static_cast<char const*>(static_cast<void const*>(&record));
  // std::less orders pointers to unrelated objects consistently, which the built-in < does not
  // promise.
  std::less<char const*> const before;
  // Example: the scope name is "abcdef" and init gets "xy" as scope and the record's own scopeName
  // as subclient. The subclient was measured as 6, but the scope store has since shortened it to
  // "xy", so it is measured again as 2.
  if (!before(text, begin) && before(text, begin + sizeof record)) length = strnlen(text, kMaxName);
  // Source and field may overlap when the text lies inside the record, which memcpy does not
  // allow.
  std::memmove(field, text, length);
  field[length] = '\0';
}

int floorInit(RecordFields& record, bool withInstance, char const* scope, char const* client,
              QXAppType appType, char const* instance, char const* subclient,
              char const* backupSet) {
  if (scope == nullptr || client == nullptr || subclient == nullptr ||
      (withInstance && instance == nullptr) || backupSet == nullptr) {
    return 0;
  }
  // The bound ends the scan of an overlong name early: it yields kNameCapacity, one more than
  // kMaxName, and is refused below.
  std::size_t const subclientLength = strnlen(subclient, kNameCapacity);
  std::size_t const backupSetLength = strnlen(backupSet, kNameCapacity);
  std::size_t const scopeLength = strnlen(scope, kNameCapacity);
  // Without an instance the length is 0, which passes the shared length test.
  std::size_t const instanceLength = withInstance ? strnlen(instance, kNameCapacity) : 0;
  if (subclientLength > kMaxName || backupSetLength > kMaxName || scopeLength > kMaxName ||
      instanceLength > kMaxName) {
    return 0;
  }
  storeText(record, record.scopeName, scope, scopeLength);
  char* const buffer = newCopy(client);
  if (buffer == nullptr) {
    releaseClient(record);
    return 0;
  }
  char* const released = record.clientName;
  record.clientName = buffer;
  record.appType = appType;
  if (withInstance) storeText(record, record.instanceName, instance, instanceLength);
  storeText(record, record.subclientName, subclient, subclientLength);
  storeText(record, record.backupSetName, backupSet, backupSetLength);
  // Kept until here because the remaining names may point into the old client buffer; storeText
  // checks only for texts inside the record itself.
  delete[] released;
  record.hasNames = true;
  return 1;
}

// atoi's reading, saturated to the int range.
int toInt(char const* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool const negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  // One past INT_MAX is the magnitude of INT_MIN, so "-2147483648" is read exactly while
  // "2147483648" is cut to INT_MAX on return. Capping after each digit also keeps magnitude * 10
  // within long long for a text of many digits.
  constexpr long long kPastMax = static_cast<long long>(INT_MAX) + 1;
  long long magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    if (magnitude > kPastMax) magnitude = kPastMax;
  }
  if (negative) return static_cast<int>(-magnitude);
  return static_cast<int>(magnitude > INT_MAX ? INT_MAX : magnitude);
}

// The first token of a number string: past the leading colons; null when
// nothing but colons is left. A conversion stops at the ':' that ends the
// token, so the token needs no terminator of its own.
char const* firstToken(char const* text) {
  while (*text == ':') ++text;
  return *text == '\0' ? nullptr : text;
}

bool floorPlace(char*& field, char const* text, std::size_t length) {
  field = newCopy(text, length);
  return field != nullptr;
}

bool sameName(char const* left, char const* right) { return strcasecmp(left, right) == 0; }

// Two missing client names are equal, and a missing one differs from any text, even an empty one.
// strcasecmp must not be given a null.
bool sameClient(char const* left, char const* right) {
  if (left == nullptr || right == nullptr) return left == right;
  return sameName(left, right);
}

}  // namespace

// ---- NaiveRecord ----

NaiveRecord::NaiveRecord() {
  clearWhole(*this);
  clientName = nullptr;
  appType = QXAppType{};
  clientId = instanceId = backupSetId = subclientId = 0;
  hasNames = hasNumber = false;
}

// The EvEvent base is default-constructed, not copied from the other record.
NaiveRecord::NaiveRecord(NaiveRecord const& other) : RecordFields() { copyWhole(*this, other); }

NaiveRecord& NaiveRecord::operator=(NaiveRecord const& other) {
  // Without this test a self-assignment would delete the client name before copying it.
  if (&other == this) return *this;
  releaseClient(*this);
  copyWhole(*this, other);
  return *this;
}

NaiveRecord::~NaiveRecord() { delete[] clientName; }

int NaiveRecord::init(char const* scope, char const* client, QXAppType appType,
                      char const* subclient, char const* backupSet) {
  if (naiveInit(*this, false, scope, client, appType, nullptr, subclient, backupSet) == 0) return 0;
  // An empty shortClient makes constructSessionMsg send the client name just stored. The
  // six-argument init leaves both strings alone.
  shortClient = "";
  appTypeName = "";
  return 1;
}

int NaiveRecord::init(char const* scope, char const* client, QXAppType appType,
                      char const* instance, char const* subclient, char const* backupSet) {
  return naiveInit(*this, true, scope, client, appType, instance, subclient, backupSet);
}

// Touches none of the names, so one record can hold both identities.
int NaiveRecord::init(char const* text) {
  if (text == nullptr || std::strlen(text) > kMaxNumber) return 0;
  storeWhole(numberString, text, kNumberCapacity);
  hasNumber = true;
  shortClient = "";
  appTypeName = "";
  return 1;
}

int NaiveRecord::getVorlenID() const {
  if (!hasNumber) return 0;
  std::string const text(numberString);
  std::size_t const start = text.find_first_not_of(':');
  if (start == std::string::npos) return 0;
  // Without a second colon find returns npos, and substr cuts the huge count at the end of the
  // text. For ":12:345" start is 1 and the colon is at 3, so "12" is read.
  return std::atoi(text.substr(start, text.find(':', start) - start).c_str());
}

int NaiveRecord::getAppNumber() const {
  if (!hasNumber) return 0;
  std::string const text(numberString);
  std::size_t const start = text.find_first_not_of(':');
  if (start == std::string::npos) return 0;
  std::size_t const end = text.find(':', start);
  // "12" and "12:" both give 0. For "12:345" end is 2 and the text from index 3 gives 345.
  if (end == std::string::npos || end + 1 == text.size()) return 0;
  return std::atoi(text.substr(end + 1).c_str());
}

// Returns 1 for equal, unlike strcmp. This record's flags alone choose the test: with a number set
// the names are ignored, and the texts must match exactly, so "12:345" and "012:345" differ. Names
// are compared without regard to case.
int NaiveRecord::compare(NaiveRecord const& other) {
  if (hasNumber) return std::string(numberString) == std::string(other.numberString) ? 1 : 0;
  if (!hasNames) return 0;
  bool const sameClientName = clientName == nullptr || other.clientName == nullptr
                                  ? clientName == other.clientName
                                  : naiveSameName(clientName, other.clientName);
  bool const same = naiveSameName(scopeName, other.scopeName) && sameClientName &&
                    appType == other.appType && naiveSameName(subclientName, other.subclientName) &&
                    naiveSameName(instanceName, other.instanceName) &&
                    naiveSameName(backupSetName, other.backupSetName);
  return same ? 1 : 0;
}

// Replaces the message's pointers without freeing them, so the message must arrive holding no
// buffers. Fields of an identity the record lacks are left untouched, and the two flags are set
// only once all buffers are in place.
int NaiveRecord::constructSessionMsg(NWApplication& msg) {
  if (hasNames) {
    if (!placeWhole(msg.scopeName, scopeName, kNameCapacity)) return 0;
    std::string const client =
        !shortClient.empty() ? shortClient : std::string(clientName != nullptr ? clientName : "");
    if (!placeWhole(msg.clientName, client.c_str(), client.size() + 1)) return 0;
    msg.appType = static_cast<int>(appType);
    if (!placeWhole(msg.instanceName, instanceName, kNameCapacity)) return 0;
    if (!placeWhole(msg.subclientName, subclientName, kNameCapacity)) return 0;
    if (!placeWhole(msg.backupSetName, backupSetName, kNameCapacity)) return 0;
  }
  if (hasNumber && !placeWhole(msg.numberString, numberString, kNumberCapacity)) return 0;
  msg.hasNames = hasNames ? 1 : 0;
  msg.hasNumber = hasNumber ? 1 : 0;
  return 1;
}

// ---- FloorRecord ----

FloorRecord::FloorRecord() {
  // A NUL in the first byte is enough to make a field an empty text. The bytes behind it stay
  // unwritten, so fields here must be read as strings and never as whole arrays.
  scopeName[0] = '\0';
  clientName = nullptr;
  appType = QXAppType{};
  instanceName[0] = '\0';
  subclientName[0] = '\0';
  backupSetName[0] = '\0';
  clientId = instanceId = backupSetId = subclientId = 0;
  numberString[0] = '\0';
  hasNames = hasNumber = false;
}

// The base constructor copies the two strings directly, so they are not first made empty and then
// assigned.
FloorRecord::FloorRecord(FloorRecord const& other)
    : RecordFields(other.shortClient, other.appTypeName) {
  copyFields(*this, other);
  clientName = newCopy(other.clientName);
}

FloorRecord& FloorRecord::operator=(FloorRecord const& other) {
  if (&other == this) return *this;
  releaseClient(*this);
  clientName = newCopy(other.clientName);
  shortClient = other.shortClient;
  appTypeName = other.appTypeName;
  copyFields(*this, other);
  return *this;
}

FloorRecord::~FloorRecord() { delete[] clientName; }

int FloorRecord::init(char const* scope, char const* client, QXAppType appType,
                      char const* subclient, char const* backupSet) {
  if (floorInit(*this, false, scope, client, appType, nullptr, subclient, backupSet) == 0) return 0;
  shortClient.clear();
  appTypeName.clear();
  return 1;
}

int FloorRecord::init(char const* scope, char const* client, QXAppType appType,
                      char const* instance, char const* subclient, char const* backupSet) {
  return floorInit(*this, true, scope, client, appType, instance, subclient, backupSet);
}

int FloorRecord::init(char const* text) {
  if (text == nullptr) return 0;
  // A longer text yields 25, one over the limit, without being scanned to its end.
  std::size_t const length = strnlen(text, kNumberCapacity);
  if (length > kMaxNumber) return 0;
  storeText(*this, numberString, text, length);
  hasNumber = true;
  shortClient.clear();
  appTypeName.clear();
  return 1;
}

// Reads in place: for "::12:345" firstToken skips to "12:345" and toInt stops at the next colon
// with 12.
int FloorRecord::getVorlenID() const {
  char const* const token = hasNumber ? firstToken(numberString) : nullptr;
  return token == nullptr ? 0 : toInt(token);
}

int FloorRecord::getAppNumber() const {
  char const* const token = hasNumber ? firstToken(numberString) : nullptr;
  if (token == nullptr) return 0;
  char const* colon = token;
  while (*colon != ':' && *colon != '\0') ++colon;
  // Only one colon is skipped, so "12::345" gives 0, because toInt meets a colon before any digit.
  return *colon == '\0' || colon[1] == '\0' ? 0 : toInt(colon + 1);
}

int FloorRecord::compare(FloorRecord const& other) {
  if (hasNumber) return std::strcmp(numberString, other.numberString) == 0 ? 1 : 0;
  if (!hasNames) return 0;
  bool const same =
      sameName(scopeName, other.scopeName) && sameClient(clientName, other.clientName) &&
      appType == other.appType && sameName(subclientName, other.subclientName) &&
      sameName(instanceName, other.instanceName) && sameName(backupSetName, other.backupSetName);
  return same ? 1 : 0;
}

int FloorRecord::constructSessionMsg(NWApplication& msg) {
  if (hasNames) {
    if (!floorPlace(msg.scopeName, scopeName, std::strlen(scopeName))) return 0;
    // A non-empty shortClient takes the place of the client name, and its length is already known.
    // data() ends in a NUL, which newCopy copies along.
    char const* client = shortClient.data();
    std::size_t clientLength = shortClient.size();
    if (clientLength == 0) {
      // A record with names but no client buffer sends an empty text, not a null pointer.
      client = clientName != nullptr ? clientName : "";
      clientLength = std::strlen(client);
    }
    if (!floorPlace(msg.clientName, client, clientLength)) return 0;
    msg.appType = static_cast<int>(appType);
    if (!floorPlace(msg.instanceName, instanceName, std::strlen(instanceName))) return 0;
    if (!floorPlace(msg.subclientName, subclientName, std::strlen(subclientName))) return 0;
    if (!floorPlace(msg.backupSetName, backupSetName, std::strlen(backupSetName))) return 0;
  }
  if (hasNumber && !floorPlace(msg.numberString, numberString, std::strlen(numberString))) {
    return 0;
  }
  msg.hasNames = hasNames ? 1 : 0;
  msg.hasNumber = hasNumber ? 1 : 0;
  return 1;
}

}  // namespace qxbench
