// SPDX-License-Identifier: Apache-2.0
#include "bench/least_work.h"

#include <cstring>
#include <new>

// A copy of the record's layout measures the record's work only while it is
// the record's layout.
static_assert(sizeof(LeastWorkRecord) == sizeof(QXApplication), "QXApplication's layout changed");
static_assert(alignof(LeastWorkRecord) == alignof(QXApplication), "QXApplication's layout changed");
static_assert(sizeof LeastWorkRecord::scopeName == QXApplication::kNameCapacity, "name capacity");
static_assert(sizeof LeastWorkRecord::numberString == QXApplication::kNumberCapacity,
              "number capacity");

LeastWorkRecord::LeastWorkRecord()
    : clientName(nullptr),
      appType(QXAppType{}),
      clientId(0),
      instanceId(0),
      backupSetId(0),
      subclientId(0),
      hasNames(false),
      hasNumber(false) {
  // One NUL makes each text empty, which is all the copy constructor's strcpy needs; the bytes
  // after it stay unset.
  scopeName[0] = instanceName[0] = subclientName[0] = backupSetName[0] = numberString[0] = '\0';
}

// The event base is built afresh, not copied from other. clientName starts null and stays so when
// other has none or its buffer is not obtained.
LeastWorkRecord::LeastWorkRecord(LeastWorkRecord const& other)
    : EvEvent(),
      clientName(nullptr),
      appType(other.appType),
      clientId(other.clientId),
      instanceId(other.instanceId),
      backupSetId(other.backupSetId),
      subclientId(other.subclientId),
      hasNames(other.hasNames),
      hasNumber(other.hasNumber),
      shortClient(other.shortClient),
      appTypeName(other.appTypeName) {
  // Each strcpy fits because source and target are the same array type, as long as the source text
  // ends in a NUL within it.
  std::strcpy(scopeName, other.scopeName);
  std::strcpy(instanceName, other.instanceName);
  std::strcpy(subclientName, other.subclientName);
  std::strcpy(backupSetName, other.backupSetName);
  std::strcpy(numberString, other.numberString);
  if (other.clientName != nullptr) {
    // The length is taken once and counts the NUL, so "abc" takes 4 bytes and memcpy brings the
    // terminator along.
    std::size_t const size = std::strlen(other.clientName) + 1;
    clientName = new (std::nothrow) char[size];
    if (clientName != nullptr) std::memcpy(clientName, other.clientName, size);
  }
}

LeastWorkRecord::~LeastWorkRecord() { delete[] clientName; }

namespace {

// Stops at the first character that is not a digit: "12:34" goes 1, 12 and ends at the colon. Text
// with no leading digit gives 0.
int digits(char const* text) {
  int value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
  return value;
}

// The first token: past the leading colons; null when nothing else is left.
char const* firstToken(char const* text) {
  while (*text == ':') ++text;
  return *text == '\0' ? nullptr : text;
}

}  // namespace

// For "::7:42" the token starts at "7:42" and digits stops at the colon, giving 7. An empty string
// or colons alone give 0.
int leastWorkVorlenID(char const* numberString) {
  char const* const token = firstToken(numberString);
  return token == nullptr ? 0 : digits(token);
}

int leastWorkAppNumber(char const* numberString) {
  char const* const token = firstToken(numberString);
  if (token == nullptr) return 0;
  char const* const colon = std::strchr(token, ':');
  // "7:42" gives 42, while "7" and "7:" have nothing after the first number and give 0.
  return colon == nullptr || colon[1] == '\0' ? 0 : digits(colon + 1);
}
