// SPDX-License-Identifier: Apache-2.0
// QXApplication: the record that names one protected application.
//
// A record holds a named identity (scope, client, application type, instance,
// subclient, backup set), a numbered identity (the application number string
// "vorlen id:application number"), or both; hasNames and hasNumber say which.
// Besides these it holds four numeric ids, a short client name and an
// application type name. It validates and stores identities, reads the two
// numbers out of the number string, compares two records and fills the
// session message NWApplication. Failures are raised as critical events on
// the record itself through its EvEvent base, with the codes below, and the
// operation returns 0; allocation failures that throw (std::string storage)
// reach the caller.
//
// Thread rule: const operations, compare and getNumerics may run side by side
// on a record that no thread changes; anything else needs one thread at a
// time. Distinct records share nothing.
#ifndef QX_APPCLIENT_QXAPPCLIENT_H_
#define QX_APPCLIENT_QXAPPCLIENT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "events/evevent.h"
#include "netmsg/nwapplication.h"

#if defined(QXAPPCLIENT_BUILDING)
#define QXAPPCLIENT_EXPORT __attribute__((visibility("default")))
#else
#define QXAPPCLIENT_EXPORT
#endif
// Keeps a member of an exported class out of the dynamic symbol table.
#define QXAPPCLIENT_LOCAL __attribute__((visibility("hidden")))

// The application type. Its values belong to the callers: the library
// stores, compares and forwards any 32-bit value and gives none a meaning.
enum QXAppType : std::int32_t {};

// The codes a record raises through EvEvent::CriticalEvent(code, 0, 0).
enum QXEventCode : int {
  kQXEventNoMemory = 0x13000001,             // a client-name or message buffer was not obtained
  kQXEventClientNameNull = 0x1300001d,       // named init: client name null
  kQXEventNumberStringTooLong = 0x1300008d,  // init(char const*): 25 or more characters
  kQXEventScopeNameNull = 0x1300008e,        // named init: scope name null
  kQXEventSubclientNameNull = 0x1300008f,    // named init: subclient name null
  kQXEventBackupSetNameNull = 0x13000090,    // named init: backup set name null
  kQXEventInstanceNameNull = 0x13000091,     // six-argument init: instance name null
  kQXEventSubclientNameTooLong =
      0x13000092,  // named init: subclient over 1023 chars; int 1024 attached
  kQXEventBackupSetNameTooLong =
      0x13000093,  // named init: backup set over 1023 chars; int 1024 attached
};

class QXAPPCLIENT_EXPORT QXApplication : public EvEvent {
 public:
  static constexpr std::size_t kNameCapacity = 1024;  // scope, instance, subclient, backup set
  static constexpr std::size_t kNumberCapacity = 25;  // number string and its NUL

  // An empty record: no identity, no client name, empty texts, ids 0.
  QXApplication();
  // Deep copies. A client-name buffer not obtained raises kQXEventNoMemory on
  // the target, which goes on without a client name. The EvEvent part is
  // never copied. Self-assignment changes nothing.
  QXApplication(QXApplication const& other);
  QXApplication& operator=(QXApplication const& other);
  // Not virtual: never destroy a record through an EvEvent pointer.
  ~QXApplication();

  // Named identity. Null arguments are refused first (scope, client,
  // subclient, [instance,] backup set), then a subclient or backup set name
  // over 1023 characters; each with its event and nothing stored. Then a
  // scope or instance name over 1023 characters is refused with no event and
  // nothing stored. If the client-name buffer is not obtained the new scope
  // name is kept, the client name becomes null, kQXEventNoMemory is raised
  // and the rest stays as it was. The five-argument form empties the short
  // client and application type names and leaves the instance name; the
  // six-argument form keeps the former and stores the latter. Returns 1 when
  // stored, else 0.
  // Arguments may point into this record, its client name included: the
  // names are stored in the order scope, client, [instance,] subclient,
  // backup set, each read as it stands when it is stored, and the old client
  // name is released only after the last of them.
  int init(char const* scope, char const* client, QXAppType appType, char const* subclient,
           char const* backupSet);
  int init(char const* scope, char const* client, QXAppType appType, char const* instance,
           char const* subclient, char const* backupSet);

  // Numbered identity. Null is refused without an event; 25 or more
  // characters raise kQXEventNumberStringTooLong and change nothing (the
  // length is measured no further than the 25th character). The form is not
  // checked. Empties the short client and application type names. Returns
  // 1 when stored, else 0.
  int init(char const* numberString);
  // Stores without an event: null, or a text of 25 or more characters
  // (measured no further than the 25th), changes nothing. Keeps the short
  // client and application type names. Both storing operations accept a
  // pointer into this record.
  void setNumberString(char const* numberString);
  // The stored number string, valid while the record lives; null while the
  // record holds none.
  char const* getAppNumberString() const;
  // The two numbers of the number string, read as atoi reads them and
  // saturated to INT_MIN/INT_MAX outside the int range; 0 when missing.
  int getVorlenID() const;
  int getAppNumber() const;

  // Fills msg: the named fields when the record has names (the short client
  // name in place of the client name when it is not empty; an empty text when
  // both are missing), numberString when it has a number string, then the two
  // flags. Each filled field is a new[] buffer that the holder of msg
  // releases with delete[]; other fields are left as they were. On a buffer
  // not obtained: kQXEventNoMemory, result 0, the fields filled so far keep
  // their buffers (the caller's to release), later fields and the flags are
  // untouched. The record never changes. Returns 1 when filled.
  int constructSessionMsg(NWApplication& msg);

  // 1 when other names the same application: by number string, byte for
  // byte, when this record has one; else by names (letter case ignored) and
  // application type when this record has names; else 0. Only this record's
  // flags are consulted.
  int compare(QXApplication const& other);

  // Getters return the field itself, never a copy, whatever the flags say.
  // getClient: null when there is no client name; valid until the next named
  // init, assignment or destruction. getInstance, getSubclient, getBackupSet:
  // valid while the record lives. getShortClient, getAppTypeName: valid until
  // that name next changes.
  char const* getClient() const;
  char const* getInstance() const;
  char const* getSubclient() const;
  char const* getBackupSet() const;
  char const* getShortClient() const;
  char const* getAppTypeName() const;
  QXAppType getAppType() const;

  // Any length, the empty text included; null changes nothing; a pointer
  // into this record is safe. A non-empty short client name is sent in place
  // of the client name.
  void setShortClient(char const* shortClient);
  void setAppTypeName(char const* appTypeName);

  // Ids in the order client, [instance,] subclient, backup set, which is
  // also the order getNumerics writes them in. The three-argument forms
  // leave the instance id out. A null pointer given to getNumerics skips
  // that id.
  void setNumerics(int clientId, int subclientId, int backupSetId);
  void setNumerics(int clientId, int instanceId, int subclientId, int backupSetId);
  void getNumerics(int* clientId, int* subclientId, int* backupSetId);
  void getNumerics(int* clientId, int* instanceId, int* subclientId, int* backupSetId);
  int getClientID() const;
  int getInstanceID() const;
  int getSubclientID() const;
  int getBkpSetID() const;

 private:
  // The helpers are not part of the ABI.
  // Raise an event on this record (after attaching argument) and return 0.
  QXAPPCLIENT_LOCAL int fail(int code);
  QXAPPCLIENT_LOCAL int fail(int code, int argument);
  QXAPPCLIENT_LOCAL void copyClientName(QXApplication const& source);
  QXAPPCLIENT_LOCAL bool placeText(char*& field, char const* text, std::size_t length);
  QXAPPCLIENT_LOCAL std::size_t lengthNow(char const* text, std::size_t measured) const;
  QXAPPCLIENT_LOCAL int initNames(bool withInstance, char const* scope, char const* client,
                                  QXAppType appType, char const* instance, char const* subclient,
                                  char const* backupSet);

  char scopeName_[kNameCapacity];
  char* clientName_;  // new[] buffer owned by the record, or null
  QXAppType appType_;
  char instanceName_[kNameCapacity];
  char subclientName_[kNameCapacity];
  char backupSetName_[kNameCapacity];
  int clientId_;
  int instanceId_;
  int backupSetId_;
  int subclientId_;
  char numberString_[kNumberCapacity];
  bool hasNames_;
  bool hasNumber_;
  std::string shortClient_;
  std::string appTypeName_;
};

#endif  // QX_APPCLIENT_QXAPPCLIENT_H_
