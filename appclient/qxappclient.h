// SPDX-License-Identifier: Apache-2.0
// QXApplication: the record that names one protected application.
//
// A record holds a named identity (scope, client, application type, instance,
// subclient, backup set), a numbered identity (the application number string
// "vorlen id:application number"), or both; hasNames and hasNumber say which.
// Besides these it holds four numeric ids, a short client name and an
// application type name. It validates and stores identities, reads the two
// numbers out of the number string, compares two records and fills the
// session message NWApplication.
//
// Thread rule: const operations (compare and getNumerics among them) may run
// side by side on a record that no thread changes; anything else needs one
// thread at a time. Distinct records share nothing; version and eventMeaning
// may be called from any thread.
//
// Conventions. Every operation below keeps these unless its own comment says
// otherwise.
//  - Results. An int result is 1 when the operation was done and 0 when it
//    was refused. A refusal changes nothing in the record and raises at most
//    one event, on the record itself through its EvEvent base, as
//    CriticalEvent(code, 0, 0) with a code of QXEventCode below; an
//    operation's comment names its events, and the order of its tests when
//    several arguments are bad, the first failing test deciding.
//  - Texts read. A text argument is read up to its NUL; null is never read.
//    A text that must fit a field (a name of the fixed fields, 1023
//    characters; a number string, 24) is read no further than one character
//    past that limit, so a longer text need not be terminated within it.
//  - Texts that point into the record. A text argument may be what a getter
//    of this same record returned: each store reads its argument as it
//    stands when that store runs, in the order the operation's comment gives,
//    and no copy runs on overlapping memory (a field copied onto itself stays
//    as it is).
//  - Returned texts. A getter returns the field itself, never a copy, and
//    says on its own line how long the pointer is valid. Getters, the number
//    readers and compare allocate nothing and raise no event.
//  - Exceptions. std::bad_alloc from the two std::string members (short
//    client name, application type name) or from attaching an event's
//    argument reaches the caller, and so does an exception thrown by the
//    event handler: the operation ends at that step, and the steps before it
//    stay done. That always leaves a valid record, destructible, with nothing
//    leaked; an exception at a refusal's event leaves the record as the
//    refusal does.
#ifndef QX_APPCLIENT_QXAPPCLIENT_H_
#define QX_APPCLIENT_QXAPPCLIENT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "appclient/qxappclient_version.h"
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
// initFromSessionMsg raises those of named init and init(char const*) for
// the same tests of its names and number string, and kQXEventNoMemory.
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

// Why an operation was refused, for a caller that has no event handler. A
// refusal that raises an event has that event's code as its reason; one that
// raises none has one of the codes below, which are small and equal no event
// code, so a reason tells whether an event was raised. 0: not refused.
enum QXRefusalReason : int {
  kQXRefusalNone = 0,
  kQXRefusalScopeNameTooLong = 1,     // named init, received message: scope over 1023 chars
  kQXRefusalInstanceNameTooLong = 2,  // six-argument init, received message: instance over 1023
  kQXRefusalNumberStringNull = 3,     // init(char const*), setNumberString, received number: null
  kQXRefusalNumberStringTooLongToSet = 4,  // setNumberString: 25 or more characters
  kQXRefusalFlagNotZeroOrOne = 5,          // received message: hasNames or hasNumber not 0 or 1
  kQXRefusalNoFlag = 6,                    // received message: hasNames and hasNumber both 0
  kQXRefusalShortClientNull = 7,           // setShortClient: null
  kQXRefusalAppTypeNameNull = 8,           // setAppTypeName: null
};

class QXAPPCLIENT_EXPORT QXApplication : public EvEvent {
 public:
  static constexpr std::size_t kNameCapacity = 1024;  // scope, instance, subclient, backup set
  static constexpr std::size_t kNumberCapacity = 25;  // number string and its NUL

  // The version of the library loaded at run time, "major.minor.patch", which
  // may be later than the QXAPPCLIENT_VERSION_STRING compiled against. Static
  // text that lives as long as the process.
  static char const* version();

  // An empty record: no identity, no client name, empty texts, ids 0. Raises
  // no event and throws nothing.
  QXApplication();

  // Copy construction and assignment are deep copies, in a fixed order that
  // an event handler may observe, since it is handed the record. The EvEvent
  // part is never copied: arguments pending on a record stay with it, and a
  // copy starts with none. A client-name buffer not obtained raises
  // kQXEventNoMemory on the target, which goes on without a client name.
  // There are no move operations, on purpose: a record moved from is copied
  // (a move is its deep copy), and the source keeps its fields.
  //
  // Copy construction copies: scope name, client name, application type,
  // instance, subclient and backup set names, the ids (client, instance,
  // subclient, backup set), number string, hasNames, hasNumber, then the
  // short client and application type names. During its event
  // report.source is a record still under construction, which a handler may
  // compare but not read. An exception, from the handler or from a string
  // member, ends the construction at its step: nothing is made, nothing
  // leaks.
  QXApplication(QXApplication const& other);
  // Assignment copies: scope name, client name (the old buffer released
  // first), short client name, application type name, application type,
  // instance, subclient and backup set names, hasNames, the ids (client,
  // instance, subclient, backup set), number string, hasNumber. An exception
  // ends it at its step: the steps before it are done, the later fields are
  // as they were. A handler that throws on the event thus leaves other's
  // scope name, no client name and every other field as it was; std::bad_alloc
  // from copying the short client name leaves other's scope and client names,
  // and from copying the application type name other's short client name too.
  // Self-assignment changes nothing. Returns *this.
  QXApplication& operator=(QXApplication const& other);
  // Not virtual: never destroy a record through an EvEvent pointer.
  ~QXApplication();

  // Named identity. Refused, with its event: a null argument, tested in the
  // order scope, client, subclient, [instance,] backup set; then a subclient,
  // then a backup set name over 1023 characters (the int 1024 attached).
  // Then refused without an event: a scope or instance name over 1023
  // characters. The client name may be of any length. Stored in the order
  // scope, client, [instance,] subclient, backup set; the old client-name
  // buffer is released only after the last of them, so an argument may
  // point into it. The one refusal that changes the record: a client-name
  // buffer not obtained keeps the new scope name, leaves no client name,
  // raises kQXEventNoMemory and keeps the rest as it was. The five-argument
  // form empties the short client and application type names and leaves the
  // instance name; the six-argument form keeps the former and stores the
  // latter.
  [[nodiscard]] int init(char const* scope, char const* client, QXAppType appType,
                         char const* subclient, char const* backupSet);
  [[nodiscard]] int init(char const* scope, char const* client, QXAppType appType,
                         char const* instance, char const* subclient, char const* backupSet);
  // The same, each giving in reason why it refused, or 0 when it was done.
  [[nodiscard]] int init(char const* scope, char const* client, QXAppType appType,
                         char const* subclient, char const* backupSet, int& reason);
  [[nodiscard]] int init(char const* scope, char const* client, QXAppType appType,
                         char const* instance, char const* subclient, char const* backupSet,
                         int& reason);

  // Numbered identity. Refused: null, without an event; 25 or more
  // characters, with kQXEventNumberStringTooLong. The form is not checked.
  // Empties the short client and application type names.
  [[nodiscard]] int init(char const* numberString);
  [[nodiscard]] int init(char const* numberString, int& reason);
  // As init(char const*), but without a result or an event, and it keeps the
  // short client and application type names.
  void setNumberString(char const* numberString);
  // The same, with a result and a reason: kQXRefusalNumberStringNull or
  // kQXRefusalNumberStringTooLongToSet, since it raises no event.
  [[nodiscard]] int setNumberString(char const* numberString, int& reason);
  // The number string; null while the record holds none. Valid while the
  // record lives, and it shows the number string stored later.
  char const* getAppNumberString() const;
  // The two numbers of the number string, read as atoi reads them and
  // saturated to INT_MIN/INT_MAX outside the int range; 0 when missing.
  // Leading ':' are skipped, the vorlen id runs to the next ':', and the
  // application number starts right after the ':' that ends the vorlen id.
  int getVorlenID() const;
  int getAppNumber() const;

  // Fills msg in the order scope, client, appType, instance, subclient and
  // backup set names when the record has names (the short client name in
  // place of the client name when it is not empty; an empty text when both
  // are missing), numberString when it has a number string, then the two
  // flags. Each filled text field is a new[] buffer, its text's length plus
  // one, that the holder of msg releases with delete[]; other fields are left
  // as they were. The record never changes. On a buffer not obtained:
  // kQXEventNoMemory, result 0, the fields filled before it keep their
  // buffers (the caller's to release), that field is null, later fields and
  // the flags are untouched; a handler that throws leaves msg the same way.
  // A field that still holds a buffer is overwritten and that buffer leaks:
  // release a message (releaseSessionMsg) before filling it again, or let a
  // QXSessionMsg (appclient/qxsessionmsg.h) do both.
  [[nodiscard]] int constructSessionMsg(NWApplication& msg);
  [[nodiscard]] int constructSessionMsg(NWApplication& msg, int& reason);

  // The other end of the session: a record from a received message, whose
  // texts are untrusted. msg is read, never changed, and its buffers stay
  // the caller's. The tests, all before any store, the first failing one
  // deciding: hasNames and hasNumber each 0 or 1 and not both 0, else
  // refused without an event; with hasNames 1, the six-argument init's tests
  // of the names (clientName as the client name) with their events; with
  // hasNumber 1, init(char const*)'s tests of numberString. The client name
  // is read whole, whatever its length; every other text no further than
  // one past its limit. Then, with hasNames 1, the client-name buffer: not
  // obtained, it raises kQXEventNoMemory and, unlike named init, leaves the
  // record exactly as it was. The client name is copied into it at once;
  // then scope, type, instance, subclient and backup set are stored and the
  // short client name emptied; with hasNumber 1, the number string as it was
  // tested, even where it pointed into a name just stored; last both flags,
  // as msg has them: a flag msg leaves at 0 is cleared, and that part's
  // fields stay. The ids and the application type name stay. A message
  // filled from the record then equals msg in the flags and in every field
  // they make meaningful.
  [[nodiscard]] int initFromSessionMsg(NWApplication const& msg);
  [[nodiscard]] int initFromSessionMsg(NWApplication const& msg, int& reason);

  // Releases every text field of msg with delete[] and leaves msg as freshly
  // prepared (NWApplication{}: fields null, appType and both flags 0). Each
  // text field must be null or a buffer from constructSessionMsg.
  static void releaseSessionMsg(NWApplication& msg);

  // The short text of a code a record raises, such as "client name missing";
  // "unknown event code" for any other. Static text, never null.
  static char const* eventMeaning(int code);
  // The short text of a refusal reason: eventMeaning's for an event code,
  // one of its own for every other QXRefusalReason ("scope name longer than
  // 1023 characters"), "not refused" for 0 and "unknown refusal reason" for
  // any other value. Static text, never null.
  static char const* refusalText(int reason);

  // 1 when other names the same application: by number string, byte for
  // byte, when this record has one; else by names (letter case ignored) and
  // application type when this record has names; else 0. Only this record's
  // flags are consulted. The non-const form does the same.
  [[nodiscard]] int compare(QXApplication const& other) const;
  [[nodiscard]] int compare(QXApplication const& other);

  // The getters return their field whatever hasNames says.
  // The client name; null when there is none. Valid until the next named
  // init, assignment or destruction.
  char const* getClient() const;
  // The three fixed names: valid while the record lives, and each shows the
  // name stored later.
  char const* getInstance() const;
  char const* getSubclient() const;
  char const* getBackupSet() const;
  // Valid until the next operation that may change that name (its setter,
  // the five-argument init, init(char const*), assignment) or destruction.
  char const* getShortClient() const;
  char const* getAppTypeName() const;
  QXAppType getAppType() const;

  // Any length, the empty text included; null changes nothing. A non-empty
  // short client name is sent in place of the client name.
  void setShortClient(char const* shortClient);
  void setAppTypeName(char const* appTypeName);
  // The same, with a result: 0, and kQXRefusalShortClientNull or
  // kQXRefusalAppTypeNameNull in reason, for null.
  [[nodiscard]] int setShortClient(char const* shortClient, int& reason);
  [[nodiscard]] int setAppTypeName(char const* appTypeName, int& reason);

  // Ids in the order client, [instance,] subclient, backup set, which is
  // also the order getNumerics writes them in. The three-argument forms
  // leave the instance id out. A null pointer given to getNumerics skips
  // that id. The non-const getNumerics do the same as the const ones.
  void setNumerics(int clientId, int subclientId, int backupSetId);
  void setNumerics(int clientId, int instanceId, int subclientId, int backupSetId);
  void getNumerics(int* clientId, int* subclientId, int* backupSetId) const;
  void getNumerics(int* clientId, int* instanceId, int* subclientId, int* backupSetId) const;
  void getNumerics(int* clientId, int* subclientId, int* backupSetId);
  void getNumerics(int* clientId, int* instanceId, int* subclientId, int* backupSetId);
  int getClientID() const;
  int getInstanceID() const;
  int getSubclientID() const;
  int getBkpSetID() const;

 private:
  // The helpers that must see the fields; the others live in the source
  // file. Hidden: they are not part of the ABI.
  // A named identity on its way in, with the lengths its tests measured
  // (defined in the source file).
  struct Names;
  QXAPPCLIENT_LOCAL void copyClientName(QXApplication const& source);
  QXAPPCLIENT_LOCAL int initNames(Names& names, int& reason);
  QXAPPCLIENT_LOCAL int testNames(Names& names);
  QXAPPCLIENT_LOCAL int initNumber(char const* numberString, int& reason);
  QXAPPCLIENT_LOCAL int fillSessionMsg(NWApplication& msg, int& reason);
  QXAPPCLIENT_LOCAL int receive(NWApplication const& msg, int& reason);
  QXAPPCLIENT_LOCAL void storeNames(Names const& names, char* client);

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
