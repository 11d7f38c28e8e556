// SPDX-License-Identifier: Apache-2.0
// Compiled, never run, by the DroppedResult tests: with DROP unset every
// result is used and the file compiles cleanly; with DROP=n, case n drops
// the result of one member whose result says whether it did what it names,
// and the compiler must warn (the tests make the warning an error).
#include "appclient/qxappclient.h"

int use(QXApplication& app, QXApplication const& other, NWApplication& msg) {
  int reason = 0;
#if !defined(DROP)
  return app.init("s", "c", QXAppType{1}, "u", "b") +
         app.init("s", "c", QXAppType{1}, "i", "u", "b") + app.init("1:2") +
         app.constructSessionMsg(msg) + app.initFromSessionMsg(msg) + other.compare(app) +
         app.compare(other) + app.init("s", "c", QXAppType{1}, "u", "b", reason) +
         app.init("s", "c", QXAppType{1}, "i", "u", "b", reason) + app.init("1:2", reason) +
         app.setNumberString("1:2", reason) + app.constructSessionMsg(msg, reason) +
         app.initFromSessionMsg(msg, reason) + app.setShortClient("c", reason) +
         app.setAppTypeName("t", reason);
#elif DROP == 1
  app.init("s", "c", QXAppType{1}, "u", "b");
#elif DROP == 2
  app.init("s", "c", QXAppType{1}, "i", "u", "b");
#elif DROP == 3
  app.init("1:2");
#elif DROP == 4
  app.constructSessionMsg(msg);
#elif DROP == 5
  app.initFromSessionMsg(msg);
#elif DROP == 6
  other.compare(app);
#elif DROP == 7
  app.compare(other);
#elif DROP == 8
  app.init("s", "c", QXAppType{1}, "u", "b", reason);
#elif DROP == 9
  app.init("s", "c", QXAppType{1}, "i", "u", "b", reason);
#elif DROP == 10
  app.init("1:2", reason);
#elif DROP == 11
  app.setNumberString("1:2", reason);
#elif DROP == 12
  app.constructSessionMsg(msg, reason);
#elif DROP == 13
  app.initFromSessionMsg(msg, reason);
#elif DROP == 14
  app.setShortClient("c", reason);
#elif DROP == 15
  app.setAppTypeName("t", reason);
#endif
  return reason;
}
