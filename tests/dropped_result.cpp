// SPDX-License-Identifier: Apache-2.0
// Compiled, never run, by the DroppedResult tests: with DROP unset every
// result is used and the file compiles cleanly; with DROP=n, case n drops
// the result of one member whose result says whether it did what it names,
// or of a C function whose status can mislead when dropped, and the
// compiler must warn (the tests make the warning an error). The C statuses
// whose only failure is a null argument are dropped in every case, without
// a warning.
#include "appclient/qxappclient.h"
#include "appclient/qxappclient_c.h"
#include "appclient/qxsessionmsg.h"

int use(QXApplication& app, QXApplication const& other, NWApplication& msg, QXSessionMsg& holder,
        qx_app_t* handle, qx_index_t* index) {
  int reason = 0;
  qx_app_set_numerics(handle, 1, 2, 3);
  qx_app_set_numerics_with_instance(handle, 1, 2, 3, 4);
  qx_app_release_session_msg(&msg);
  qx_index_clear(index);
#if !defined(DROP)
  int added = 0;
  return holder.fill(app) + qx_index_add(index, 1, handle, &added) +
         qx_index_contains(index, 1, &added) + qx_index_reserve(index, 1) +
         app.init("s", "c", QXAppType{1}, "u", "b") +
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
#elif DROP == 16
  holder.fill(app);
#elif DROP == 17
  qx_index_add(index, 1, handle, nullptr);
#elif DROP == 18
  qx_index_contains(index, 1, &reason);
#elif DROP == 19
  qx_index_reserve(index, 1);
#endif
  return reason;
}
