/* SPDX-License-Identifier: Apache-2.0 */
/* A C program that links the library: it makes a record, names it by a
 * number string and lets it go. Built with a C compiler only, so whatever
 * C++ runtime the library needs must come with the link line. */
#include <appclient/qxappclient_c.h>

#include <stdio.h>

int main(void) {
  qx_app_t* app = qx_app_create();
  if (app == NULL) {
    fputs("c consumer: no record\n", stderr);
    return 1;
  }
  int const status = qx_app_init_number(app, "12:345");
  qx_app_destroy(app);
  printf("c consumer ok (init gave %d)\n", status);
  return 0;
}
