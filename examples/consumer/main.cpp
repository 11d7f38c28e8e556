// SPDX-License-Identifier: Apache-2.0
// A program outside the library: names one application, fills the session
// message and prints it, with a handler that counts the events raised. CI
// builds it, with plain.cpp, every way a consumer takes the library in
// (.ci/package.sh), and runs it.
#include <appclient/qxappclient.h>
#include <appclient/qxsessionmsg.h>
#include <events/evevent.h>
#include <netmsg/nwapplication.h>

#include <cstdio>

namespace {

// Counts the events raised on any record; a real component would log them.
void countEvent(EvReport const& report, void* context) {
  ++*static_cast<int*>(context);
  std::printf("event 0x%08x\n", static_cast<unsigned>(report.code));
}

char const* orNone(char const* text) { return text != nullptr ? text : "(none)"; }

}  // namespace

int main() {
  int events = 0;
  EvEvent::setHandler(countEvent, &events);

  QXApplication app;
  bool ok = app.init("scope", "client01", QXAppType{7}, "instance", "subclient", "backupset") == 1;
  app.setNumerics(1, 2, 3, 4);
  ok = ok && app.init("12:345") == 1;
  // A refused call raises its event through the handler and stores nothing.
  ok = ok && app.init(nullptr, "client02", QXAppType{7}, "subclient", "backupset") == 0;

  QXSessionMsg holder;  // releases the message's buffers
  ok = ok && holder.fill(app) == 1;
  NWApplication const& msg = holder.message();
  std::printf("client %s, instance %s, subclient %s, backup set %s, type %d\n",
              orNone(msg.clientName), orNone(msg.instanceName), orNone(msg.subclientName),
              orNone(msg.backupSetName), msg.appType);
  std::printf("number %s: vorlen id %d, application number %d, ids %d %d %d %d\n",
              orNone(msg.numberString), app.getVorlenID(), app.getAppNumber(), app.getClientID(),
              app.getInstanceID(), app.getSubclientID(), app.getBkpSetID());
  ok = ok && msg.hasNames == 1 && msg.hasNumber == 1 && app.getVorlenID() == 12 && events == 1;

  EvEvent::setHandler(nullptr, nullptr);
  std::printf("%s\n", ok ? "consumer ok" : "consumer FAILED");
  return ok ? 0 : 1;
}
