// SPDX-License-Identifier: Apache-2.0
// Every refusal of every operation, held to its reason, in C++ (the members
// that give a reason) and in C (qx_app_last_refusal), beside the minimal
// support library: no handler is installed, so the reason is all a caller
// learns. A reason that is an event code is the event the minimal library
// saw raised, with 1024 attached where that code carries it; any other
// reason comes with no event at all. Each row also holds the reason's text
// to the C text and, for an event code, to the event's.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "allocation_injector.h"
#include "appclient/qxappclient.h"
#include "appclient/qxappclient_c.h"
#include "c_check.h"
#include "minimal_readers.h"

namespace {

// Null until find() succeeds in main; checkEvent and the run functions call through it.
MinimalReaders minimal;

// Rows keep raw pointers into this string and the next one, so both must outlive the table and
// never be modified.
std::string const kLongName(1024, 'n');  // one past a name's limit
std::string const kMaxNameText(1023, 'm');
char const kLongNumber[] = "1234567890123456789012345";  // 25 characters

// Decides what checkEvent expects: a reason listed here must raise exactly one event, and a reason
// left out must raise none. An event code used in a row has to be added here too.
constexpr int kEventCodes[] = {
    kQXEventNoMemory,         kQXEventClientNameNull,       kQXEventNumberStringTooLong,
    kQXEventScopeNameNull,    kQXEventSubclientNameNull,    kQXEventBackupSetNameNull,
    kQXEventInstanceNameNull, kQXEventSubclientNameTooLong, kQXEventBackupSetNameTooLong,
};

bool isEventCode(int reason) {
  for (int code : kEventCodes) {
    if (code == reason) return true;
  }
  return false;
}

// One refusal, made through both interfaces. The C++ call returns its result and writes the reason
// to its second parameter; the C call returns a status, and runC asks the handle for the reason
// afterwards.
struct Row {
  std::string name;
  int reason;
  int failAllocation;  // the nothrow new[] call that fails; 0 for none
  std::function<int(QXApplication&, int&)> cpp;
  std::function<int(qx_app_t*)> c;
};

// The names of one call, scope, client, instance, subclient, backup set.
struct Names {
  char const* what;
  char const* scope;
  char const* client;
  char const* instance;
  char const* subclient;
  char const* backupSet;
  int reason;
  int failAllocation;
};

// Returns the same pointer at each call, which addNamedInits relies on to recognise the long
// instance name by address.
char const* longName() { return kLongName.c_str(); }

// The combined cases fix the order of the tests. A long scope with a null backup set is refused
// for the null, so null tests come before length tests. A long scope with a long backup set is
// refused for the backup set, and a long scope with a long instance for the scope.
std::vector<Names> nameCases() {
  char const* const n = longName();
  // At 1023 characters these names pass the length tests, so the "client buffer" case is refused
  // for its failed first allocation and not for a name.
  char const* const max = kMaxNameText.c_str();
  return {
      {"null scope", nullptr, "c", "i", "s", "b", kQXEventScopeNameNull, 0},
      {"null client", "sc", nullptr, "i", "s", "b", kQXEventClientNameNull, 0},
      {"null subclient", "sc", "c", "i", nullptr, "b", kQXEventSubclientNameNull, 0},
      {"null instance", "sc", "c", nullptr, "s", "b", kQXEventInstanceNameNull, 0},
      {"null backup set", "sc", "c", "i", "s", nullptr, kQXEventBackupSetNameNull, 0},
      {"long subclient", "sc", "c", "i", n, "b", kQXEventSubclientNameTooLong, 0},
      {"long backup set", "sc", "c", "i", "s", n, kQXEventBackupSetNameTooLong, 0},
      {"long scope", n, "c", "i", "s", "b", kQXRefusalScopeNameTooLong, 0},
      {"long instance", "sc", "c", n, "s", "b", kQXRefusalInstanceNameTooLong, 0},
      // The first failing test decides.
      {"all null", nullptr, nullptr, nullptr, nullptr, nullptr, kQXEventScopeNameNull, 0},
      {"long scope, null backup set", n, "c", "i", "s", nullptr, kQXEventBackupSetNameNull, 0},
      {"long scope and backup set", n, "c", "i", "s", n, kQXEventBackupSetNameTooLong, 0},
      {"long scope and instance", n, "c", n, "s", "b", kQXRefusalScopeNameTooLong, 0},
      {"client buffer", max, "c", max, max, max, kQXEventNoMemory, 1},
  };
}

// Turns each name case into a six-argument row and, where the instance name is not itself at
// fault, a five-argument row. The 14 cases give 14 and 10 rows.
void addNamedInits(std::vector<Row>& rows) {
  for (Names const& k : nameCases()) {
    // The lambdas capture k by value, because the vector returned by nameCases() is gone once this
    // loop ends, while the rows run later.
    rows.push_back({std::string("six-argument init, ") + k.what, k.reason, k.failAllocation,
                    [k](QXApplication& app, int& reason) {
                      return app.init(k.scope, k.client, QXAppType{3}, k.instance, k.subclient,
                                      k.backupSet, reason);
                    },
                    [k](qx_app_t* app) {
                      return qx_app_init_names_with_instance(app, k.scope, k.client, 3, k.instance,
                                                             k.subclient, k.backupSet);
                    }});
    // The five-argument init has no instance name to test.
    if (k.instance != nullptr && k.instance != kLongName.c_str()) {
      // The condition compares addresses, not text. The case with the 1023-character instance
      // therefore keeps its five-argument row, while those with a null or 1024-character instance
      // are left out.
      rows.push_back(
          {std::string("five-argument init, ") + k.what, k.reason, k.failAllocation,
           [k](QXApplication& app, int& reason) {
             return app.init(k.scope, k.client, QXAppType{3}, k.subclient, k.backupSet, reason);
           },
           [k](qx_app_t* app) {
             return qx_app_init_names(app, k.scope, k.client, 3, k.subclient, k.backupSet);
           }});
    }
  }
}

// A message with names and a number string that pass, changed by change.
NWApplication message(std::function<void(NWApplication&)> const& change) {
  // The change is applied last, so it can override any field or replace the whole message. The
  // casts are there because the fields are char*; the texts are literals and must not be written
  // to or freed.
  NWApplication msg{};
  msg.scopeName = const_cast<char*>("sc");
  msg.clientName = const_cast<char*>("c");
  msg.instanceName = const_cast<char*>("i");
  msg.subclientName = const_cast<char*>("s");
  msg.backupSetName = const_cast<char*>("b");
  msg.numberString = const_cast<char*>("7:8");
  msg.hasNames = 1;
  msg.hasNumber = 1;
  change(msg);
  return msg;
}

// Each lambda holds its own copy of the message, but a copy shares the texts it points to. A
// change may therefore only point at storage that lasts as long as the rows.
void addReceived(std::vector<Row>& rows, std::string const& what, int reason, int failAllocation,
                 std::function<void(NWApplication&)> const& change) {
  NWApplication const msg = message(change);
  rows.push_back(
      {"received message, " + what, reason, failAllocation,
       [msg](QXApplication& app, int& refused) { return app.initFromSessionMsg(msg, refused); },
       [msg](qx_app_t* app) { return qx_app_init_from_session_msg(app, &msg); }});
}

void addReceivedMessages(std::vector<Row>& rows) {
  auto text = [](char const* t) { return const_cast<char*>(t); };
  // 256 has a low byte of zero, so a flag narrowed to one byte would pass as 0; 2 and -1 would
  // pass a plain test for non-zero.
  for (int flag : {2, -1, 256}) {
    addReceived(rows, "hasNames " + std::to_string(flag), kQXRefusalFlagNotZeroOrOne, 0,
                [flag](NWApplication& msg) { msg.hasNames = flag; });
    addReceived(rows, "hasNumber " + std::to_string(flag), kQXRefusalFlagNotZeroOrOne, 0,
                [flag](NWApplication& msg) { msg.hasNumber = flag; });
  }
  addReceived(rows, "no flag", kQXRefusalNoFlag, 0, [](NWApplication& msg) {
    msg.hasNames = 0;
    msg.hasNumber = 0;
  });
  // Everything is null here as well as both flags being 0, so the expected reason shows that the
  // flags are judged before the names.
  addReceived(rows, "no flag and null names", kQXRefusalNoFlag, 0,
              [](NWApplication& msg) { msg = NWApplication{}; });
  // An invalid flag is reported ahead of the null scope, which would otherwise give
  // kQXEventScopeNameNull.
  addReceived(rows, "hasNames 2 and a null scope", kQXRefusalFlagNotZeroOrOne, 0,
              [](NWApplication& msg) {
                msg.hasNames = 2;
                msg.scopeName = nullptr;
              });
  // A received message must be refused for the same reasons, in the same order, as the
  // six-argument init. The number string stays at the valid "7:8", so the names alone decide.
  for (Names const& k : nameCases()) {
    addReceived(rows, k.what, k.reason, k.failAllocation, [k, text](NWApplication& msg) {
      msg.scopeName = text(k.scope);
      msg.clientName = text(k.client);
      msg.instanceName = text(k.instance);
      msg.subclientName = text(k.subclient);
      msg.backupSetName = text(k.backupSet);
    });
  }
  addReceived(rows, "null number string", kQXRefusalNumberStringNull, 0,
              [](NWApplication& msg) { msg.numberString = nullptr; });
  addReceived(rows, "long number string", kQXEventNumberStringTooLong, 0,
              [text](NWApplication& msg) { msg.numberString = text(kLongNumber); });
  // With both parts at fault, the names are reported before the number string.
  addReceived(rows, "null subclient and long number string", kQXEventSubclientNameNull, 0,
              [text](NWApplication& msg) {
                msg.subclientName = nullptr;
                msg.numberString = text(kLongNumber);
              });
  // hasNames is 0, so the null names must not be reported; the null number string is the one fault
  // left.
  addReceived(rows, "number only, null number string", kQXRefusalNumberStringNull, 0,
              [](NWApplication& msg) {
                msg = NWApplication{};
                msg.hasNumber = 1;
              });
}

// Builds the whole table. Each row is independent of the others, since runCpp and runC prepare a
// new record for it.
std::vector<Row> rows() {
  std::vector<Row> table;
  addNamedInits(table);
  addReceivedMessages(table);
  // The cast gives both list elements the type char const*, without which the list's type could
  // not be deduced from nullptr and an array.
  for (char const* number : {static_cast<char const*>(nullptr), kLongNumber}) {
    bool const null = number == nullptr;
    table.push_back({null ? "init(number), null" : "init(number), 25 characters",
                     null ? int{kQXRefusalNumberStringNull} : int{kQXEventNumberStringTooLong}, 0,
                     [number](QXApplication& app, int& reason) { return app.init(number, reason); },
                     [number](qx_app_t* app) { return qx_app_init_number(app, number); }});
    // The same 25 characters give another reason here than in init:
    // kQXRefusalNumberStringTooLongToSet is not in kEventCodes, so this row also checks that no
    // event is raised.
    table.push_back(
        {null ? "setNumberString, null" : "setNumberString, 25 characters",
         null ? int{kQXRefusalNumberStringNull} : int{kQXRefusalNumberStringTooLongToSet}, 0,
         [number](QXApplication& app, int& reason) { return app.setNumberString(number, reason); },
         [number](qx_app_t* app) { return qx_app_set_number_string(app, number); }});
  }
  table.push_back(
      {"setShortClient, null", kQXRefusalShortClientNull, 0,
       [](QXApplication& app, int& reason) { return app.setShortClient(nullptr, reason); },
       [](qx_app_t* app) { return qx_app_set_short_client(app, nullptr); }});
  table.push_back(
      {"setAppTypeName, null", kQXRefusalAppTypeNameNull, 0,
       [](QXApplication& app, int& reason) { return app.setAppTypeName(nullptr, reason); },
       [](qx_app_t* app) { return qx_app_set_app_type_name(app, nullptr); }});
  // Each field of the message, the first of them included.
  for (int failAt = 1; failAt <= 6; ++failAt) {
    // failAt is the number of the allocation to fail, so 1 fails the first buffer and 6 the last.
    // There are six because the prepared record has five names and a number string to copy.
    table.push_back({"constructSessionMsg, buffer " + std::to_string(failAt), kQXEventNoMemory,
                     failAt,
                     [](QXApplication& app, int& reason) {
                       // The message is released even though the call was refused, so the row also
                       // exercises releasing what a construction that failed part way leaves
                       // behind.
                       NWApplication msg{};
                       int const result = app.constructSessionMsg(msg, reason);
                       QXApplication::releaseSessionMsg(msg);
                       return result;
                     },
                     [](qx_app_t* app) {
                       NWApplication msg{};
                       int const status = qx_app_construct_session_msg(app, &msg);
                       CHECK_INT(qx_app_release_session_msg(&msg), QX_OK);
                       return status;
                     }});
  }
  return table;
}

// The event the minimal library saw since before, against the row's reason.
void checkEvent(int before, int reason) {
  // Without an event, the last code and arguments would still be those of an earlier row, so the
  // unchanged count is all there is to compare.
  if (!isEventCode(reason)) {
    CHECK_INT(minimal.eventsRaised(), before);
    return;
  }
  CHECK_INT(minimal.eventsRaised(), before + 1);
  CHECK_INT(minimal.lastCode(), reason);
  // These two codes carry one argument, the 1024 characters of kLongName. For the others the
  // minimal library reports a count of 0 and a first argument of 0.
  bool const capacity =
      reason == kQXEventSubclientNameTooLong || reason == kQXEventBackupSetNameTooLong;
  CHECK_INT(minimal.lastArgumentCount(), capacity ? 1 : 0);
  CHECK_INT(minimal.lastFirstArgument(), capacity ? 1024 : 0);
}

void checkText(int reason) {
  char const* const text = QXApplication::refusalText(reason);
  CHECK(text != nullptr && *text != '\0');
  // A reason with no text of its own would get this fallback, which the check for empty text above
  // would let through.
  CHECK(std::strcmp(text, "unknown refusal reason") != 0);
  CHECK_TEXT(qx_refusal_text(reason), text);
  if (isEventCode(reason)) CHECK_TEXT(text, QXApplication::eventMeaning(reason));
}

// The records the refusals run on: both identities, so that a message is
// filled whole.
void prepare(QXApplication& app) {
  // The second init adds the number and keeps the names, so the record ends up with both
  // identities.
  CHECK_INT(app.init("scope", "client", QXAppType{1}, "instance", "subclient", "backupset"), 1);
  CHECK_INT(app.init("1:2"), 1);
}

void prepare(qx_app_t* app) {
  CHECK_INT(qx_app_init_names_with_instance(app, "scope", "client", 1, "instance", "subclient",
                                            "backupset"),
            QX_OK);
  CHECK_INT(qx_app_init_number(app, "1:2"), QX_OK);
}

// Runs the row on a fresh record. The event count is read after prepare, so that the difference
// belongs to the refused call, and reason starts at -1 so that a call which never writes it fails
// the check.
void runCpp(Row const& row) {
  QXApplication app;
  prepare(app);
  int const before = minimal.eventsRaised();
  int reason = -1;
  int result = -1;
  {
    // The inner block confines the injected failure to the one call, so allocations made by the
    // checks afterwards are not affected. A row with 0 fails none.
    qxtest::FailNothrowNew const failing(row.failAllocation);
    result = row.cpp(app, reason);
  }
  CHECK_INT(result, 0);
  CHECK_INT(reason, row.reason);
  checkEvent(before, row.reason);
}

// The same row through a C handle. The status says just that the call was refused; the reason
// comes from qx_app_last_refusal, which must be read before the next call on the handle.
void runC(Row const& row) {
  qx_app_t* app = nullptr;
  CHECK_INT(qx_app_create(&app), QX_OK);
  prepare(app);
  int const before = minimal.eventsRaised();
  int status = -1;
  {
    qxtest::FailNothrowNew const failing(row.failAllocation);
    status = row.c(app);
  }
  CHECK_INT(status, QX_REFUSED);
  CHECK_INT(qx_app_last_refusal(app), row.reason);
  checkEvent(before, row.reason);
  // A call that was done forgets the reason.
  CHECK_INT(qx_app_init_number(app, "3:4"), QX_OK);
  CHECK_INT(qx_app_last_refusal(app), 0);
  qx_app_destroy(app);
}

}  // namespace

int main() {
  if (!minimal.find()) return 1;
  // The table lives until the loop ends, which keeps the name behind c_check_row valid during each
  // row. After the loop that pointer is stale, so it is set again before the next check.
  for (Row const& row : rows()) {
    c_check_row = row.name.c_str();
    runCpp(row);
    runC(row);
    checkText(row.reason);
  }
  c_check_row = "reasons given on success";
  QXApplication app;
  // Starting from -1 shows that a successful call writes 0 itself and does not merely leave the
  // variable alone.
  int reason = -1;
  CHECK_INT(app.init("1:2", reason), 1);
  CHECK_INT(reason, 0);
  reason = -1;
  CHECK_INT(app.setShortClient("sc", reason), 1);
  CHECK_INT(reason, 0);
  c_check_row = "a null handle";
  // A null handle gives 0, the same answer as a handle whose last call succeeded.
  CHECK_INT(qx_app_last_refusal(nullptr), 0);
  return c_check_status();
}
