// SPDX-License-Identifier: Apache-2.0
// The least work of the operations where QXApplication does more than the
// operation needs, measured beside the record's own so that the benchmarks
// show how far it is from the work it cannot avoid. Every other operation of
// the record already does no more than that, and has no form here.
//
// LeastWorkRecord keeps QXApplication's layout (the EvEvent base, then the
// same fields in the same order; the static_asserts in least_work.cpp hold
// it to the record's size and capacities), so that a copy moves the same
// object. Its copy constructor copies each fixed text once up to its NUL,
// takes one new[] for the client name and copy-constructs the two strings;
// the record's constructs them empty and assigns them after every other
// field, so that a client-name buffer not obtained is reported before a
// string allocation can throw.
//
// leastWorkVorlenID and leastWorkAppNumber read a number string in place, in
// one pass; the record's readers split a private copy with strtok_r, which
// is how their reading rule is defined. They read digits alone (the number
// strings measured hold nothing else), so they are, if anything, below the
// least work of the full rule.
//
// Compiled apart from the benchmarks, so that each is reached through a
// call, as the library's operations are.
#ifndef QX_BENCH_LEAST_WORK_H_
#define QX_BENCH_LEAST_WORK_H_

#include <string>

#include "appclient/qxappclient.h"
#include "events/evevent.h"

struct LeastWorkRecord : public EvEvent {
  LeastWorkRecord();
  LeastWorkRecord(LeastWorkRecord const& other);
  LeastWorkRecord& operator=(LeastWorkRecord const&) = delete;
  ~LeastWorkRecord();

  char scopeName[QXApplication::kNameCapacity];
  char* clientName;  // new[] buffer owned by the record, or null
  QXAppType appType;
  char instanceName[QXApplication::kNameCapacity];
  char subclientName[QXApplication::kNameCapacity];
  char backupSetName[QXApplication::kNameCapacity];
  int clientId;
  int instanceId;
  int backupSetId;
  int subclientId;
  char numberString[QXApplication::kNumberCapacity];
  bool hasNames;
  bool hasNumber;
  std::string shortClient;
  std::string appTypeName;
};

int leastWorkVorlenID(char const* numberString);
int leastWorkAppNumber(char const* numberString);

#endif  // QX_BENCH_LEAST_WORK_H_
