// SPDX-License-Identifier: Apache-2.0
// NWApplication: the session message that names an application when the
// network layer opens a session. QXApplication::constructSessionMsg fills it.
//
// Each text field that is filled holds a buffer of its own, allocated with
// new[] and exactly one byte longer than its text; the holder of the message
// owns those buffers and releases each with delete[]. hasNames and hasNumber
// say which fields carry data.
//
// Thread rule: a message is filled by one thread; nothing else may read or
// change it meanwhile.
#ifndef QX_NETMSG_NWAPPLICATION_H_
#define QX_NETMSG_NWAPPLICATION_H_

#include <cstddef>

// Layout on a 64-bit platform, offsets in bytes, ints in host byte order:
//    0  char*  scopeName
//    8  char*  clientName      short client name when set, else the client name
//   16  int    appType         the QXAppType's 32 bits
//   20  (4)    padding, never written
//   24  char*  subclientName
//   32  char*  instanceName
//   40  char*  backupSetName
//   48  char*  numberString    "vorlen id:application number"
//   56  int    hasNames        1 when the named fields were filled, else 0
//   60  int    hasNumber       1 when numberString was filled, else 0
struct NWApplication {
  char* scopeName;
  char* clientName;
  int appType;
  char* subclientName;
  char* instanceName;
  char* backupSetName;
  char* numberString;
  int hasNames;
  int hasNumber;
};

static_assert(sizeof(char*) == 8 && sizeof(int) == 4, "NWApplication assumes an LP64 platform");
static_assert(offsetof(NWApplication, scopeName) == 0, "scopeName at byte 0");
static_assert(offsetof(NWApplication, clientName) == 8, "clientName at byte 8");
static_assert(offsetof(NWApplication, appType) == 16, "appType at byte 16");
static_assert(offsetof(NWApplication, subclientName) == 24, "subclientName at byte 24");
static_assert(offsetof(NWApplication, instanceName) == 32, "instanceName at byte 32");
static_assert(offsetof(NWApplication, backupSetName) == 40, "backupSetName at byte 40");
static_assert(offsetof(NWApplication, numberString) == 48, "numberString at byte 48");
static_assert(offsetof(NWApplication, hasNames) == 56, "hasNames at byte 56");
static_assert(offsetof(NWApplication, hasNumber) == 60, "hasNumber at byte 60");
static_assert(sizeof(NWApplication::appType) == 4, "appType is 4 bytes wide");
static_assert(sizeof(NWApplication::hasNames) == 4, "hasNames is 4 bytes wide");
static_assert(sizeof(NWApplication::hasNumber) == 4, "hasNumber is 4 bytes wide");
static_assert(sizeof(NWApplication) == 64, "NWApplication is 64 bytes");

#endif  // QX_NETMSG_NWAPPLICATION_H_
