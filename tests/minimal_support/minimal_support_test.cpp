// SPDX-License-Identifier: Apache-2.0
// Every operation of QXApplication and QXSessionMsg, run against the minimal
// support library of minimal_evevent.cpp: with LD_BIND_NOW the program does
// not start when libqxappclient, or inline code of its headers, needs of the
// support library more than its five functions. The refusals' events must
// reach that library's CriticalEvent, with their arguments.
#include <string>

#include "appclient/qxappclient.h"
#include "appclient/qxsessionmsg.h"
#include "c_check.h"
#include "minimal_readers.h"

namespace {

// The pointers stay null until main calls find(), so no case may call through them before that
// succeeds.
MinimalReaders minimal;

// Runs the five-argument and then the six-argument init on the shared record. The names left here
// are read again by the later cases: sessionMessage expects "scope" and "instance", and refusals
// expects "client01".
void namedIdentity(QXApplication& app) {
  c_check_row = "named identity";
  CHECK_INT(app.init("scope", "client01", QXAppType{7}, "subclient", "backupset"), 1);
  CHECK_INT(app.init("scope", "client01", QXAppType{7}, "instance", "subclient", "backupset"), 1);
  app.setShortClient("c01");
  app.setAppTypeName("payroll");
  CHECK_TEXT(app.getClient(), "client01");
  CHECK_TEXT(app.getInstance(), "instance");
  CHECK_TEXT(app.getSubclient(), "subclient");
  CHECK_TEXT(app.getBackupSet(), "backupset");
  CHECK_TEXT(app.getShortClient(), "c01");
  CHECK_TEXT(app.getAppTypeName(), "payroll");
  CHECK_INT(static_cast<int>(app.getAppType()), 7);
}

void numericIds(QXApplication& app) {
  int client = 0, instance = 0, subclient = 0, backupSet = 0;
  c_check_row = "numeric ids";
  app.setNumerics(1, 2, 3, 4);
  app.getNumerics(&client, &instance, &subclient, &backupSet);
  CHECK(client == 1 && instance == 2 && subclient == 3 && backupSet == 4);
  // The three-argument form has no instance ID, so the 2 from the four-argument call must survive
  // it, which getInstanceID checks below.
  app.setNumerics(10, 30, 40);
  QXApplication const& constant = app;
  constant.getNumerics(&client, &subclient, &backupSet);
  CHECK(client == 10 && subclient == 30 && backupSet == 40);
  // With these two calls, both argument counts have run through a const and a non-const object.
  // The values they fetch are not checked.
  constant.getNumerics(&client, &instance, &subclient, &backupSet);
  app.getNumerics(&client, &subclient, &backupSet);
  CHECK_INT(app.getClientID(), 10);
  CHECK_INT(app.getInstanceID(), 2);
  CHECK_INT(app.getSubclientID(), 30);
  CHECK_INT(app.getBkpSetID(), 40);
}

// The text is split at the colon: "12:346" must read back as 12 from getVorlenID and 346 from
// getAppNumber. It also stays in the record for sessionMessage to find.
void numberString(QXApplication& app) {
  c_check_row = "number string";
  CHECK_INT(app.init("12:345"), 1);
  app.setNumberString("12:346");
  CHECK_TEXT(app.getAppNumberString(), "12:346");
  CHECK_INT(app.getVorlenID(), 12);
  CHECK_INT(app.getAppNumber(), 346);
}

// A round trip: the record fills a message, a second record is built from it, and compare must
// return 1 for the pair. It needs the names and the number string set by the cases before it.
void sessionMessage(QXApplication& app) {
  c_check_row = "session message";
  NWApplication msg{};
  CHECK_INT(app.constructSessionMsg(msg), 1);
  CHECK_TEXT(msg.scopeName, "scope");
  CHECK_TEXT(msg.numberString, "12:346");
  QXApplication received;
  CHECK_INT(received.initFromSessionMsg(msg), 1);
  CHECK_INT(received.compare(app), 1);
  CHECK_TEXT(received.getInstance(), "instance");
  QXApplication::releaseSessionMsg(msg);
  CHECK(msg.scopeName == nullptr && msg.hasNames == 0);
  QXSessionMsg held;
  CHECK_INT(held.fill(app), 1);
  CHECK_TEXT(held.message().instanceName, "instance");
  // The message passes from held to moved to assigned, and release() then hands it to this
  // function, which has to free it with releaseSessionMsg.
  QXSessionMsg moved(std::move(held));
  QXSessionMsg assigned;
  assigned = std::move(moved);
  NWApplication taken = assigned.release();
  CHECK_TEXT(taken.backupSetName, "backupset");
  QXApplication::releaseSessionMsg(taken);
}

void copyAndCompare(QXApplication& app) {
  c_check_row = "copy, assignment and compare";
  QXApplication copy(app);
  QXApplication assigned;
  assigned = app;
  QXApplication const& constant = app;
  CHECK_INT(constant.compare(copy), 1);
  CHECK_INT(app.compare(assigned), 1);
  // Changing one copy's number string from "12:346" to "12:347" is enough to turn compare from 1
  // to 0.
  assigned.setNumberString("12:347");
  CHECK_INT(app.compare(assigned), 0);
  CHECK_TEXT(copy.getClient(), "client01");
}

// Each refusal raises its event on the record; the minimal library counts it.
void refusals(QXApplication& app) {
  // Counts below are relative to this starting value, so the case itself does not depend on how
  // many events came earlier.
  c_check_row = "refusals";
  int const before = minimal.eventsRaised();
  CHECK_INT(app.init(nullptr, "client02", QXAppType{1}, "sub", "set"), 0);
  CHECK_INT(minimal.eventsRaised(), before + 1);
  CHECK_INT(minimal.lastCode(), kQXEventScopeNameNull);
  CHECK_INT(minimal.lastArgumentCount(), 0);
  std::string const tooLong(1024, 's');
  CHECK_INT(app.init("scope", "client02", QXAppType{1}, tooLong.c_str(), "set"), 0);
  CHECK_INT(minimal.eventsRaised(), before + 2);
  CHECK_INT(minimal.lastCode(), kQXEventSubclientNameTooLong);
  CHECK_INT(minimal.lastArgumentCount(), 1);
  CHECK_INT(minimal.lastFirstArgument(), 1024);
  CHECK_INT(app.init("1234567890123456789012345"), 0);
  CHECK_INT(minimal.lastCode(), kQXEventNumberStringTooLong);
  // This message borrows literals and the buffer of tooLong, so it is not passed to
  // releaseSessionMsg, and tooLong has to outlive the call.
  NWApplication received{};
  received.scopeName = const_cast<char*>("scope");
  received.clientName = const_cast<char*>("client02");
  received.instanceName = const_cast<char*>("instance");
  received.subclientName = const_cast<char*>(tooLong.c_str());
  received.backupSetName = const_cast<char*>("set");
  received.hasNames = 1;
  CHECK_INT(app.initFromSessionMsg(received), 0);
  CHECK_INT(minimal.eventsRaised(), before + 4);
  CHECK_INT(minimal.lastCode(), kQXEventSubclientNameTooLong);
  CHECK_INT(minimal.lastFirstArgument(), 1024);
  // The refused calls offered "client02", so finding "client01" shows that they left the record's
  // client name alone.
  CHECK_TEXT(app.getClient(), "client01");
  CHECK_TEXT(QXApplication::eventMeaning(kQXEventScopeNameNull), "scope name missing");
  CHECK(QXApplication::version() != nullptr);
}

}  // namespace

int main() {
  if (!minimal.find()) return 1;
  QXApplication app;
  // The order matters, because all the cases share one record and build on the names and numbers
  // left by those before them.
  namedIdentity(app);
  numericIds(app);
  numberString(app);
  sessionMessage(app);
  copyAndCompare(app);
  refusals(app);
  c_check_row = "no other event";
  // The four are those raised in refusals. An event from an earlier case would go unnoticed by its
  // relative counts, but would make this total 5.
  CHECK_INT(minimal.eventsRaised(), 4);
  return c_check_status();
}
