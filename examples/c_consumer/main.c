/* SPDX-License-Identifier: Apache-2.0 */
/* A C program that links the library: it makes a record, names it by a
 * number string and lets it go. Built with a C compiler only, so whatever
 * C++ runtime the library needs must come with the link line. */
#include <appclient/qxappclient_c.h>
#include <stdio.h>

int main(void) {
  qx_app_t* app = NULL;
  int status = qx_app_create(&app);
  if (status == QX_OK) status = qx_app_init_number(app, "12:345");
  if (status == QX_OK && qx_app_get_vorlen_id(app) != 12) {
    fputs("c consumer: the vorlen id of 12:345 is not 12\n", stderr);
    status = QX_REFUSED;
  }
  qx_app_destroy(app);
  if (status != QX_OK) {
    fprintf(stderr, "c consumer: %s\n", qx_status_text(status));
    return 1;
  }
  puts("c consumer ok");
  return 0;
}
