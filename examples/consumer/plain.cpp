// SPDX-License-Identifier: Apache-2.0
// A program that uses QXApplication alone and names nothing of EvEvent. The
// linker then leaves libQxLib out of the program's own dependencies, so it
// starts only if libqxappclient finds libQxLib by itself. It shows the two
// versions: of the headers it was compiled with and of the library loaded.
#include <appclient/qxappclient.h>
#include <appclient/qxappclient_version.h>

#include <cstdio>

#if QXAPPCLIENT_VERSION_MAJOR != 1
#error "plain.cpp is written for qxappclient 1.y"
#endif

int main() {
  QXApplication app;
  QXApplication other;
  bool const ok = app.init("12:345") == 1 && other.init("12:345") == 1 && app.compare(other) == 1 &&
                  app.getVorlenID() == 12 && app.getAppNumber() == 345;
  std::printf("built with qxappclient %s, running with %s\n", QXAPPCLIENT_VERSION_STRING,
              QXApplication::version());
  std::printf("%s\n", ok ? "plain ok" : "plain FAILED");
  return ok ? 0 : 1;
}
