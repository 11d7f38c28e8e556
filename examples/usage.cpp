// SPDX-License-Identifier: Apache-2.0
// The README's usage example as a program, which CTest builds and runs. The
// lines between the two marker comments are the README's code block, as the
// Readme tests check; the rest stands in for the network layer.
#include <cstdlib>
#include <cstring>

// README usage: begin
#include <appclient/qxappclient.h>
#include <appclient/qxsessionmsg.h>

#include <cstdio>

void sendToNetwork(NWApplication msg);  // the network layer, which takes the buffers over

// The handler is one per process: this component logs each event, then hands
// it on to the handler it replaced.
struct EventLog {
  EvHandler previous = nullptr;
  void* previousContext = nullptr;
};

void logEvent(EvReport const& report, void* context) {
  auto const* log = static_cast<EventLog const*>(context);
  std::fprintf(stderr, "event 0x%08x: %s\n", static_cast<unsigned>(report.code),
               QXApplication::eventMeaning(report.code));
  if (log->previous != nullptr) log->previous(report, log->previousContext);
}

int nameAndSend() {
  QXApplication app;
  int reason = 0;  // why a call was refused, whether it raised an event or not
  if (!app.init("scope", "client01", QXAppType{7}, "instance", "subclient", "backupset", reason)) {
    std::fprintf(stderr, "refused: %s\n", QXApplication::refusalText(reason));
    return 1;  // logEvent was told too, when reason is an event code
  }
  app.setNumerics(/*client*/ 1, /*instance*/ 2, /*subclient*/ 3, /*backup set*/ 4);
  if (!app.init("12:345")) return 1;  // the numbered identity too: vorlen id 12, number 345

  QXSessionMsg msg;              // releases the buffers it holds, on every path
  if (!msg.fill(app)) return 1;  // not filled: logEvent was told why
  sendToNetwork(msg.release());  // hasNames 1, hasNumber 1; the network layer's now
  return 0;
}

// The receiving end: the message came from another process, so every text
// is tested before the record takes it; the caller still releases msg.
int receive(NWApplication const& msg) {
  QXApplication peer;
  int reason = 0;
  if (!peer.initFromSessionMsg(msg, reason)) {
    // Flags that are not 0 or 1 raise no event: only the reason says so.
    std::fprintf(stderr, "message refused: %s\n", QXApplication::refusalText(reason));
    return 1;
  }
  QXApplication known;
  if (!known.init("12:345")) return 1;
  return known.compare(peer) ? 0 : 1;  // the same application, by its number string
}

int main() {
  EventLog log;
  log.previous = EvEvent::exchangeHandler(logEvent, &log, &log.previousContext);
  int const status = nameAndSend();
  // Put the replaced handler back, and let no call still use log when it goes.
  EvEvent::exchangeHandler(log.previous, log.previousContext, nullptr);
  EvEvent::waitForReplacedHandlers();
  return status;
}
// README usage: end

// Checks what the example hands over and delivers it to the receiving end,
// then releases it as the network layer does once the message is sent.
void sendToNetwork(NWApplication msg) {
  bool const ok = msg.hasNames == 1 && msg.hasNumber == 1 && msg.appType == 7 &&
                  std::strcmp(msg.clientName, "client01") == 0 &&
                  std::strcmp(msg.numberString, "12:345") == 0 && receive(msg) == 0;
  QXApplication::releaseSessionMsg(msg);
  if (!ok) {
    std::fputs("usage example: the message does not name the application\n", stderr);
    std::exit(1);
  }
}
