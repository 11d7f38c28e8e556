// SPDX-License-Identifier: Apache-2.0
// NWApplication: the session message that names an application when the
// network layer opens a session. QXApplication::constructSessionMsg fills it.
//
// Each text field that is filled holds a buffer of its own, allocated with
// new[] and exactly one byte longer than its text; the holder of the message
// owns those buffers and releases each with delete[]. hasNames and hasNumber
// say which fields carry data.
//
// The header is valid C99, C11 and C++, with the same layout in each, so that
// C components and foreign-function interfaces can hold a message too.
//
// Thread rule: a message is filled by one thread; nothing else may read or
// change it meanwhile.
#ifndef QX_NETMSG_NWAPPLICATION_H_
#define QX_NETMSG_NWAPPLICATION_H_

#ifdef __cplusplus
#include <cstddef>
#else
#include <stddef.h>
#endif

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

// C names the type through this typedef; C++ through the struct itself.
#ifndef __cplusplus
typedef struct NWApplication NWApplication;
#endif

// The layout checks, in C++, C11 and C99 alike. C99 has no static assertion:
// there a failed check declares an array of size -1, which does not compile.
// NOLINTBEGIN(cppcoreguidelines-macro-usage): C has no constexpr to use instead.
#if defined(__cplusplus)
#define NW_LAYOUT_CHECK(condition, what) static_assert(condition, what)
#define NW_FIELD_SIZE(field) sizeof(NWApplication::field)
#else
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define NW_LAYOUT_CHECK(condition, what) _Static_assert(condition, what)
#else
#define NW_LAYOUT_CHECK(condition, what) NW_LAYOUT_CHECK_AT(condition, __LINE__)
#define NW_LAYOUT_CHECK_AT(condition, line) NW_LAYOUT_CHECK_NAMED(condition, line)
#define NW_LAYOUT_CHECK_NAMED(condition, line) \
  typedef char nw_layout_check_##line[(condition) ? 1 : -1]
#endif
#define NW_FIELD_SIZE(field) sizeof(((NWApplication*)0)->field)
#endif
// NOLINTEND(cppcoreguidelines-macro-usage)

NW_LAYOUT_CHECK(sizeof(char*) == 8 && sizeof(int) == 4, "NWApplication assumes an LP64 platform");
NW_LAYOUT_CHECK(offsetof(NWApplication, scopeName) == 0, "scopeName at byte 0");
NW_LAYOUT_CHECK(offsetof(NWApplication, clientName) == 8, "clientName at byte 8");
NW_LAYOUT_CHECK(offsetof(NWApplication, appType) == 16, "appType at byte 16");
NW_LAYOUT_CHECK(offsetof(NWApplication, subclientName) == 24, "subclientName at byte 24");
NW_LAYOUT_CHECK(offsetof(NWApplication, instanceName) == 32, "instanceName at byte 32");
NW_LAYOUT_CHECK(offsetof(NWApplication, backupSetName) == 40, "backupSetName at byte 40");
NW_LAYOUT_CHECK(offsetof(NWApplication, numberString) == 48, "numberString at byte 48");
NW_LAYOUT_CHECK(offsetof(NWApplication, hasNames) == 56, "hasNames at byte 56");
NW_LAYOUT_CHECK(offsetof(NWApplication, hasNumber) == 60, "hasNumber at byte 60");
NW_LAYOUT_CHECK(NW_FIELD_SIZE(appType) == 4, "appType is 4 bytes wide");
NW_LAYOUT_CHECK(NW_FIELD_SIZE(hasNames) == 4, "hasNames is 4 bytes wide");
NW_LAYOUT_CHECK(NW_FIELD_SIZE(hasNumber) == 4, "hasNumber is 4 bytes wide");
NW_LAYOUT_CHECK(sizeof(NWApplication) == 64, "NWApplication is 64 bytes");

#undef NW_LAYOUT_CHECK
#undef NW_LAYOUT_CHECK_AT
#undef NW_LAYOUT_CHECK_NAMED
#undef NW_FIELD_SIZE

#endif  // QX_NETMSG_NWAPPLICATION_H_
