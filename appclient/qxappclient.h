// SPDX-License-Identifier: Apache-2.0
// QXApplication: the record that names one protected application.
//
// A record holds a named identity (scope, client, application type, instance, subclient, backup
// set), a numbered identity (the number string, see getVorlenID), or both; hasNames and hasNumber
// say which. Besides these it holds four numeric ids, a short client name and an application type
// name. It validates and stores identities, reads the two numbers out of the number string,
// compares two records and fills the session message NWApplication.
//
// Thread rule: const operations (compare and getNumerics among them) may run side by side on a
// record that no thread changes; anything else needs one thread at a time. Distinct records share
// nothing; version, eventMeaning and refusalText may be called from any thread.
//
// Conventions, kept by every member unless its own line or its row of the table says otherwise:
//  - Results. An int result is 1 when the operation was done and 0 when it was refused. A refusal
//    changes nothing in the record and raises at most one event, on the record itself through its
//    EvEvent base, as CriticalEvent(code, 0, 0) with a code of QXEventCode. Of several bad
//    arguments, the first failing test in the member's order (the table below) decides.
//  - Reasons. Each refusal has one reason, decided by the same tests: its event's code, else a
//    QXRefusalReason, which equals no event code. Every member that can refuse has a form ending in
//    int& reason that gives it (0 when done), for a caller that must say why without an event
//    handler; refusalText gives its text.
//  - Texts read. A text argument is read up to its NUL; null is never read. One that must fit a
//    field (a fixed name, 1023 characters; a number string, 24) is read no further than one
//    character past that limit, so it need not be terminated within it.
//  - Texts that point into the record. A text argument may be what a getter of this record
//    returned: each store reads it as it stands when that store runs, in the table's order, and no
//    copy runs on overlapping memory (a field copied onto itself stays as it is).
//  - Returned texts. A getter returns its field itself, never a copy, whatever hasNames says, and
//    its own line says how long the pointer is valid. Getters, the number readers and compare
//    allocate nothing and raise no event.
//  - Exceptions. std::bad_alloc from the two std::string members (short client name, application
//    type name) or from attaching an event's argument reaches the caller, and so does an event
//    handler's exception. The record stays valid, destructible, with nothing leaked; the table
//    below says what each step leaves.
//
// Step orders. An event handler is handed the record, so the order of the stores is part of the
// contract. Every test comes before the first store. An exception ends the operation at its step:
// the steps before it stay done and the later fields as they were; one at a refusal's event leaves
// what the refusal leaves.
//
//  copy         scope, client name (a new buffer), application type, instance, subclient, backup
//  construction set, ids (client, instance, subclient, backup set), number string, hasNames,
//               hasNumber, short client name, application type name. During its event report.source
//               is a record under construction, which a handler may compare but not read; an
//               exception makes nothing and leaks nothing
//  assignment   scope, client name (the old buffer released first), short client name, application
//               type name, application type, instance, subclient, backup set, hasNames, ids
//               (client, instance, subclient, backup set), number string, hasNumber
//  named init   tests: scope, client, subclient, [instance,] backup set null; subclient, then
//               backup set over 1023 (the int 1024 attached); scope, then instance over 1023 (no
//               event). Stores: scope, client name (a new buffer; not allocated: kQXEventNoMemory,
//               no client name, the rest kept), application type, [instance,] subclient, backup
//               set, hasNames; the old client-name buffer is released after the last of them, so an
//               argument may point into it; the five-argument form then empties the short client
//               and application type names
//  receive      tests: hasNames and hasNumber each 0 or 1, not both 0 (no event); with hasNames 1
//  (initFrom-   the six-argument init's, clientName as the client name; with hasNumber 1
//  SessionMsg)  init(char const*)'s; then the client-name buffer (kQXEventNoMemory). Stores: client
//               name (copied at once), scope, application type, instance, subclient, backup set,
//               the short client name emptied; the number string as it was tested, even where it
//               pointed into a name just stored; then, as in a new record, the part msg leaves at 0
//               emptied: names: scope, client name (null), application type (0), instance,
//               subclient, backup set; number: the number string. Then hasNames and hasNumber as
//               msg has them; the old client-name buffer is released last
//  filling the  with names: scopeName, clientName (the short client name when it is not empty, else
//  message      the client name, an empty text when both are missing), appType, instanceName,
//               subclientName, backupSetName; with a number string: numberString; then hasNames and
//               hasNumber. A buffer not allocated (kQXEventNoMemory) leaves its field null, the
//               fields before it their buffers (the caller's to release), the later ones and the
//               flags untouched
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

// The application type. Its values belong to the callers: the library stores, compares and forwards
// any 32-bit value and gives none a meaning.
enum QXAppType : std::int32_t {};

// The codes a record raises through EvEvent::CriticalEvent(code, 0, 0), each with the operations
// that raise it; eventMeaning says what each means.
enum QXEventCode : int {
  kQXEventNoMemory = 0x13000001,              // named init, receive, copy, assignment, filling
  kQXEventClientNameNull = 0x1300001d,        // named init, receive
  kQXEventNumberStringTooLong = 0x1300008d,   // init(char const*), receive
  kQXEventScopeNameNull = 0x1300008e,         // named init, receive
  kQXEventSubclientNameNull = 0x1300008f,     // named init, receive
  kQXEventBackupSetNameNull = 0x13000090,     // named init, receive
  kQXEventInstanceNameNull = 0x13000091,      // six-argument init, receive
  kQXEventSubclientNameTooLong = 0x13000092,  // named init, receive; the int 1024 attached
  kQXEventBackupSetNameTooLong = 0x13000093,  // named init, receive; the int 1024 attached
};

// The reasons of the refusals that raise no event, each with the operations that give it;
// refusalText says what each means. They are small and equal no event code, so a reason tells
// whether an event was raised; 0 is no refusal.
enum QXRefusalReason : int {
  kQXRefusalNone = 0,
  kQXRefusalScopeNameTooLong = 1,          // named init, receive
  kQXRefusalInstanceNameTooLong = 2,       // six-argument init, receive
  kQXRefusalNumberStringNull = 3,          // init(char const*), setNumberString, receive
  kQXRefusalNumberStringTooLongToSet = 4,  // setNumberString (25 or more characters)
  kQXRefusalFlagNotZeroOrOne = 5,          // receive
  kQXRefusalNoFlag = 6,                    // receive
  kQXRefusalShortClientNull = 7,           // setShortClient
  kQXRefusalAppTypeNameNull = 8,           // setAppTypeName
};

class QXAPPCLIENT_EXPORT QXApplication : public EvEvent {
 public:
  static constexpr std::size_t kNameCapacity = 1024;  // scope, instance, subclient, backup set
  static constexpr std::size_t kNumberCapacity = 25;  // number string and its NUL

  // The version of the library loaded at run time, "major.minor.patch", which may be later than the
  // QXAPPCLIENT_VERSION_STRING compiled against. Static text that lives as long as the process.
  static char const* version();

  // An empty record: no identity, no client name, empty texts, ids 0. Raises no event and throws
  // nothing.
  QXApplication();

  // Deep copies, in the table's order. The EvEvent part is never copied: arguments pending on a
  // record stay with it, and a copy starts with none. A client-name buffer not allocated raises
  // kQXEventNoMemory on the target, which goes on without a client name. No move operations, on
  // purpose: a move is a deep copy, and the source keeps its fields.
  QXApplication(QXApplication const& other);
  // Self-assignment changes nothing. Returns *this.
  QXApplication& operator=(QXApplication const& other);
  // Not virtual: never destroy a record through an EvEvent pointer.
  ~QXApplication();

  // Named identity. The client name may be of any length. The five-argument form leaves the
  // instance name; the six-argument form keeps the short client and application type names.
  [[nodiscard]] int init(char const* scope, char const* client, QXAppType appType,
                         char const* subclient, char const* backupSet);
  [[nodiscard]] int init(char const* scope, char const* client, QXAppType appType,
                         char const* instance, char const* subclient, char const* backupSet);
  [[nodiscard]] int init(char const* scope, char const* client, QXAppType appType,
                         char const* subclient, char const* backupSet, int& reason);
  [[nodiscard]] int init(char const* scope, char const* client, QXAppType appType,
                         char const* instance, char const* subclient, char const* backupSet,
                         int& reason);

  // Numbered identity; its form is not checked. Refused: null, then 25 or more characters. Empties
  // the short client and application type names.
  [[nodiscard]] int init(char const* numberString);
  [[nodiscard]] int init(char const* numberString, int& reason);
  // As init(char const*), but it raises no event and keeps the short client and application type
  // names; only the second form tells of a refusal, and its reason.
  void setNumberString(char const* numberString);
  [[nodiscard]] int setNumberString(char const* numberString, int& reason);
  // The number string; null while the record holds none. Valid while the record lives, and it shows
  // the number string stored later.
  char const* getAppNumberString() const;
  // A number string is two decimal numbers joined by ':', the vorlen id and the application number:
  // "12:345" gives 12 and 345. Each is read as atoi reads it, saturated to INT_MIN/INT_MAX, 0 when
  // missing; leading ':' are skipped, the vorlen id runs to the next ':', the application number
  // starts past it: "::12:345" gives 12 and 345, "12::345" 12 and 0; docs/record.md has more.
  int getVorlenID() const;
  int getAppNumber() const;

  // Fills msg in the table's order; the record never changes. Each text field filled is a new[]
  // buffer, its text's length plus one, that msg's holder releases with delete[]; other fields are
  // untouched. A field still holding a buffer is overwritten, and that buffer leaks: release msg
  // first (releaseSessionMsg), or let a QXSessionMsg (appclient/qxsessionmsg.h) do both.
  [[nodiscard]] int constructSessionMsg(NWApplication& msg);
  [[nodiscard]] int constructSessionMsg(NWApplication& msg, int& reason);

  // A record from a received message, whose texts are untrusted; msg is only read, its buffers stay
  // the caller's. On success the record names what msg names, whatever it held before, but keeps
  // the ids, the application type name and, when no names come, the short client name. A message
  // filled from it then equals msg in the flags and every field they make meaningful.
  [[nodiscard]] int initFromSessionMsg(NWApplication const& msg);
  [[nodiscard]] int initFromSessionMsg(NWApplication const& msg, int& reason);

  // Releases every text field of msg with delete[] and leaves msg as freshly prepared
  // (NWApplication{}: fields null, appType and both flags 0). Each text field must be null or a
  // buffer from constructSessionMsg.
  static void releaseSessionMsg(NWApplication& msg);

  // The short text of a code a record raises, such as "client name missing"; "unknown event code"
  // for any other. Static text, never null.
  static char const* eventMeaning(int code);
  // The short text of a refusal reason: eventMeaning's for an event code, its own for a
  // QXRefusalReason ("scope name longer than 1023 characters"), "not refused" for 0 and "unknown
  // refusal reason" for any other value. Static text, never null.
  static char const* refusalText(int reason);

  // 1 when other names the same application: by number string, byte for byte, when this record has
  // one; else by names (letter case ignored) and application type when it has names; else 0. Only
  // this record's flags count: a number string "" names every record without one, those known by
  // names alone too, so refuse a received message with "" where that is not meant.
  [[nodiscard]] int compare(QXApplication const& other) const;
  // The same; the non-const form is the 1.0 interface, kept for the programs built on it.
  [[nodiscard]] int compare(QXApplication const& other);

  // The client name; null when there is none. Valid until the next named init, received message,
  // assignment or destruction.
  char const* getClient() const;
  // The three fixed names: valid while the record lives, and each shows the name stored later.
  char const* getInstance() const;
  char const* getSubclient() const;
  char const* getBackupSet() const;
  // Valid until the next operation that may change that name (its setter, the five-argument init,
  // init(char const*), assignment) or destruction.
  char const* getShortClient() const;
  char const* getAppTypeName() const;
  QXAppType getAppType() const;

  // Any length, the empty text included. A non-empty short client name is sent in place of the
  // client name. Null changes nothing, and only the forms with a result say so.
  void setShortClient(char const* shortClient);
  void setAppTypeName(char const* appTypeName);
  [[nodiscard]] int setShortClient(char const* shortClient, int& reason);
  [[nodiscard]] int setAppTypeName(char const* appTypeName, int& reason);

  // Ids in the order client, [instance,] subclient, backup set, which is also the order getNumerics
  // writes them in. The three-argument forms leave the instance id out. A null pointer given to
  // getNumerics skips that id.
  void setNumerics(int clientId, int subclientId, int backupSetId);
  void setNumerics(int clientId, int instanceId, int subclientId, int backupSetId);
  void getNumerics(int* clientId, int* subclientId, int* backupSetId) const;
  void getNumerics(int* clientId, int* instanceId, int* subclientId, int* backupSetId) const;
  // The same; the non-const forms are the 1.0 interface, kept for the programs built on it.
  void getNumerics(int* clientId, int* subclientId, int* backupSetId);
  void getNumerics(int* clientId, int* instanceId, int* subclientId, int* backupSetId);
  int getClientID() const;
  int getInstanceID() const;
  int getSubclientID() const;
  int getBkpSetID() const;

 private:
  // The index reads the fields compare reads, flags and all, by compare's rule below.
  friend class QXAppIndex;
  // The helpers that must see the fields; the others live in the source file. Hidden: they are not
  // part of the ABI. Names: a named identity on its way in, with the lengths its tests measured
  // (defined in the source file).
  struct Names;
  QXAPPCLIENT_LOCAL void copyClientName(QXApplication const& source);
  QXAPPCLIENT_LOCAL int initNames(Names& names, int& reason);
  QXAPPCLIENT_LOCAL static int testNames(Names& names);
  QXAPPCLIENT_LOCAL int initNumber(char const* numberString, int& reason);
  QXAPPCLIENT_LOCAL int fillSessionMsg(NWApplication& msg, int& reason);
  QXAPPCLIENT_LOCAL int receive(NWApplication const& msg, int& reason);
  QXAPPCLIENT_LOCAL char* storeNames(Names const& names, char* client);
  QXAPPCLIENT_LOCAL void emptyNames();  // as in a new record; the client-name buffer not released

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

  // Compare's rule, its one home, kept by compare and by the index: of the other record it reads
  // the number string, byte for byte; these four names and the client name, each with letter case
  // folded (sameName), a null client name apart from an empty one (sameClient); and the application
  // type, as it is. Nothing else.
  using FoldedName = char const (QXApplication::*)[kNameCapacity];
  QXAPPCLIENT_LOCAL static constexpr FoldedName kFoldedNames[] = {
      &QXApplication::scopeName_, &QXApplication::subclientName_, &QXApplication::instanceName_,
      &QXApplication::backupSetName_};
  QXAPPCLIENT_LOCAL static bool sameName(char const* left, char const* right);
  QXAPPCLIENT_LOCAL static bool sameClient(char const* left, char const* right);
};

#endif  // QX_APPCLIENT_QXAPPCLIENT_H_
