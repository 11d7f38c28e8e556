// SPDX-License-Identifier: Apache-2.0
// A program written against the C++ interface that 1.0 fixed: it is compiled
// with the 1.0 headers in abi/1.0/include (kept as they were released, with
// only the licence line added) and run, under LD_BIND_NOW, with the
// libraries of this tree. It calls every function those headers declare, so
// a symbol removed or changed, or a layout that moved, fails to link, to
// start or to check. .ci/abi.sh builds and runs it.
#include <cstdio>
#include <cstring>

#include "appclient/qxappclient.h"

namespace {

int failures = 0;

void check(bool holds, char const* what) {
  if (holds) return;
  std::fprintf(stderr, "1.0 user: failed: %s\n", what);
  ++failures;
}

struct Seen {
  int events = 0;
  EvEvent const* source = nullptr;
  int code = 0;
  std::size_t arguments = 0;
};

void see(EvReport const& report, void* context) {
  auto& seen = *static_cast<Seen*>(context);
  ++seen.events;
  seen.source = report.source;
  seen.code = report.code;
  seen.arguments = report.arguments.size();
}

void release(NWApplication& msg) {
  for (char* field : {msg.scopeName, msg.clientName, msg.subclientName, msg.instanceName,
                      msg.backupSetName, msg.numberString}) {
    delete[] field;
  }
  msg = NWApplication{};
}

}  // namespace

int main() {
  Seen seen;
  EvEvent::setHandler(see, &seen);

  QXApplication app;
  check(app.init("scope", "client01", QXAppType{7}, "subclient", "backupset") == 1, "init, five");
  check(app.init("scope", "client01", QXAppType{7}, "instance", "subclient", "backupset") == 1,
        "init, six");
  app.setShortClient("c01");
  app.setAppTypeName("payroll");
  check(std::strcmp(app.getClient(), "client01") == 0 &&
            std::strcmp(app.getInstance(), "instance") == 0 &&
            std::strcmp(app.getSubclient(), "subclient") == 0 &&
            std::strcmp(app.getBackupSet(), "backupset") == 0 &&
            std::strcmp(app.getShortClient(), "c01") == 0 &&
            std::strcmp(app.getAppTypeName(), "payroll") == 0 && app.getAppType() == QXAppType{7},
        "getters");

  int client = 0, instance = 0, subclient = 0, backupSet = 0;
  app.setNumerics(1, 2, 3, 4);
  app.getNumerics(&client, &instance, &subclient, &backupSet);
  check(client == 1 && instance == 2 && subclient == 3 && backupSet == 4, "four ids");
  app.setNumerics(10, 30, 40);
  app.getNumerics(&client, &subclient, &backupSet);
  check(client == 10 && subclient == 30 && backupSet == 40, "three ids");
  check(app.getClientID() == 10 && app.getInstanceID() == 2 && app.getSubclientID() == 30 &&
            app.getBkpSetID() == 40,
        "id getters");

  check(app.init("12:345") == 1, "init, number string");
  app.setNumberString("12:346");
  check(std::strcmp(app.getAppNumberString(), "12:346") == 0 && app.getVorlenID() == 12 &&
            app.getAppNumber() == 346,
        "number string");

  NWApplication msg{};
  check(app.constructSessionMsg(msg) == 1, "constructSessionMsg");
  check(std::strcmp(msg.scopeName, "scope") == 0 && std::strcmp(msg.numberString, "12:346") == 0 &&
            msg.appType == 7 && msg.hasNames == 1 && msg.hasNumber == 1,
        "the message");
  release(msg);

  QXApplication copy(app);
  QXApplication assigned;
  assigned = app;
  check(copy.compare(app) == 1 && assigned.compare(app) == 1, "copy, assignment, compare");

  check(app.init(nullptr, "client02", QXAppType{1}, "sub", "set") == 0, "refusal");
  check(seen.events == 1 && seen.source == &app && seen.code == kQXEventScopeNameNull,
        "the refusal's event");

  EvEvent plain;
  plain << 5;
  int raw = 6;
  littleEndianInt(&raw);
  plain.addArgument(&raw, 5);
  plain.CriticalEvent(0x42, 0, 0);
  check(seen.events == 2 && seen.source == &plain && seen.arguments == 2, "a plain event");

  EvEvent::setHandler(nullptr, nullptr);
  if (failures == 0) std::printf("1.0 user: every function of the 1.0 headers ran\n");
  return failures == 0 ? 0 : 1;
}
