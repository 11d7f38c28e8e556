// Two records that the benchmarks measure QXApplication against.
//
// NaiveRecord is what a hasty implementation writes: it clears and copies
// its fixed arrays whole, pads every stored name out to the capacity, copies
// strings through c_str() and empties them with = "", builds std::string
// copies in its readers and in compare, and gives each message field a
// buffer of the field's capacity.
//
// FloorRecord does only the work an operation cannot avoid: each text is
// scanned once where once is enough (a fixed field is copied by one strcpy;
// a text is measured before a copy only where its length is needed first, to
// test it or to size a buffer), the same number of allocations, strings
// copied from strings and emptied with clear(), the number string read in
// place. Its results are those of QXApplication.
//
// Both keep QXApplication's layout (the EvEvent base, then the same fields in
// the same order) and live in a shared library of their own, so that every
// operation is reached through the same kind of call as the library's. They
// raise no events: a refused argument returns 0 and changes nothing, and the
// benchmarks never take those paths.
//
// Thread rule: as QXApplication's.
#ifndef QX_BENCH_REFERENCE_H_
#define QX_BENCH_REFERENCE_H_

#include <cstddef>
#include <string>

#include "appclient/qxappclient.h"
#include "events/evevent.h"
#include "netmsg/nwapplication.h"

#if defined(QXBENCH_BUILDING)
#define QXBENCH_EXPORT __attribute__((visibility("default")))
#else
#define QXBENCH_EXPORT
#endif

namespace qxbench {

constexpr std::size_t kNameCapacity = QXApplication::kNameCapacity;
constexpr std::size_t kNumberCapacity = QXApplication::kNumberCapacity;

// QXApplication's fields, in its order. The constructors write nothing but
// the EvEvent base and the two strings: each record sets the rest its way.
struct RecordFields : public EvEvent {
  RecordFields() = default;
  RecordFields(std::string const& shortClientText, std::string const& appTypeNameText)
      : shortClient(shortClientText), appTypeName(appTypeNameText) {}

  char scopeName[kNameCapacity];
  char* clientName;  // new[] buffer owned by the record, or null
  QXAppType appType;
  char instanceName[kNameCapacity];
  char subclientName[kNameCapacity];
  char backupSetName[kNameCapacity];
  int clientId;
  int instanceId;
  int backupSetId;
  int subclientId;
  char numberString[kNumberCapacity];
  bool hasNames;
  bool hasNumber;
  std::string shortClient;
  std::string appTypeName;
};

class QXBENCH_EXPORT NaiveRecord : public RecordFields {
 public:
  NaiveRecord();
  NaiveRecord(NaiveRecord const& other);
  NaiveRecord& operator=(NaiveRecord const& other);
  ~NaiveRecord();

  int init(char const* scope, char const* client, QXAppType appType, char const* subclient,
           char const* backupSet);
  int init(char const* scope, char const* client, QXAppType appType, char const* instance,
           char const* subclient, char const* backupSet);
  int init(char const* numberString);
  int getVorlenID() const;
  int getAppNumber() const;
  int compare(NaiveRecord const& other);
  int constructSessionMsg(NWApplication& msg);
};

class QXBENCH_EXPORT FloorRecord : public RecordFields {
 public:
  FloorRecord();
  FloorRecord(FloorRecord const& other);
  FloorRecord& operator=(FloorRecord const& other);
  ~FloorRecord();

  int init(char const* scope, char const* client, QXAppType appType, char const* subclient,
           char const* backupSet);
  int init(char const* scope, char const* client, QXAppType appType, char const* instance,
           char const* subclient, char const* backupSet);
  int init(char const* numberString);
  int getVorlenID() const;
  int getAppNumber() const;
  int compare(FloorRecord const& other);
  int constructSessionMsg(NWApplication& msg);
};

}  // namespace qxbench

#endif  // QX_BENCH_REFERENCE_H_
