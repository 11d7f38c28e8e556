// SPDX-License-Identifier: Apache-2.0
// The texts of the C interface and of the stand-in's C event bridge: one for
// each status and for any other value, for each event code the record's own
// eventMeaning, and one for each refusal reason.
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>
#include <vector>

#include "appclient/qxappclient.h"
#include "appclient/qxappclient_c.h"
#include "events/evevent_c.h"

namespace {

// Every status of a header has a text of its own, never null nor empty; any
// other value has the unknown one.
void expectStatusTexts(char const* (*text)(int), std::initializer_list<int> statuses,
                       std::initializer_list<int> unknown) {
  std::vector<std::string> texts;
  for (int status : statuses) {
    SCOPED_TRACE(status);
    ASSERT_NE(text(status), nullptr);
    texts.emplace_back(text(status));
    EXPECT_NE(texts.back(), "");
    EXPECT_NE(texts.back(), "unknown status");
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(texts[i], texts[j]) << i << " " << j;
  }
  for (int other : unknown) {
    SCOPED_TRACE(other);
    EXPECT_STREQ(text(other), "unknown status");
  }
}

TEST(CInterfaceTexts, StatusTexts) {
  SCOPED_TRACE("qx_status_text");
  expectStatusTexts(qx_status_text,
                    {QX_OK, QX_REFUSED, QX_NO_MEMORY, QX_EXCEPTION, QX_NULL_HANDLE, QX_INDEX_FULL},
                    {-1, -3, QX_INDEX_FULL + 1, INT_MIN, INT_MAX});
}

TEST(CInterfaceTexts, EventBridgeStatusTexts) {
  SCOPED_TRACE("ev_status_text");
  expectStatusTexts(ev_status_text,
                    {EV_OK, EV_REFUSED, EV_NO_MEMORY, EV_NULL_ARGUMENT, EV_NOT_INSTALLED},
                    {-1, EV_NOT_INSTALLED + 1, INT_MIN, INT_MAX});
}

// Every code, and codes next to them that are none.
TEST(CInterfaceTexts, EventTextIsEventMeaning) {
  for (int code : std::initializer_list<int>{
           QX_EVENT_NO_MEMORY, QX_EVENT_CLIENT_NAME_NULL, QX_EVENT_NUMBER_STRING_TOO_LONG,
           QX_EVENT_SCOPE_NAME_NULL, QX_EVENT_SUBCLIENT_NAME_NULL, QX_EVENT_BACKUP_SET_NAME_NULL,
           QX_EVENT_INSTANCE_NAME_NULL, QX_EVENT_SUBCLIENT_NAME_TOO_LONG,
           QX_EVENT_BACKUP_SET_NAME_TOO_LONG, 0, 0x13000000, 0x13000094, -1, INT_MIN}) {
    SCOPED_TRACE(code);
    ASSERT_NE(qx_event_text(code), nullptr);
    EXPECT_STREQ(qx_event_text(code), QXApplication::eventMeaning(code));
  }
  EXPECT_STREQ(qx_event_text(QX_EVENT_SCOPE_NAME_NULL), "scope name missing");
  EXPECT_STREQ(qx_event_text(0x13000094), "unknown event code");
}

// Every reason has a text of its own, never null or empty, the same in C and
// C++; an event code's is its event's; a value that is no reason has the
// unknown one.
TEST(CInterfaceTexts, RefusalTexts) {
  std::vector<std::string> texts;
  for (int reason : std::initializer_list<int>{
           QX_REFUSAL_NONE, QX_REFUSAL_SCOPE_NAME_TOO_LONG, QX_REFUSAL_INSTANCE_NAME_TOO_LONG,
           QX_REFUSAL_NUMBER_STRING_NULL, QX_REFUSAL_NUMBER_STRING_TOO_LONG_TO_SET,
           QX_REFUSAL_FLAG_NOT_ZERO_OR_ONE, QX_REFUSAL_NO_FLAG, QX_REFUSAL_SHORT_CLIENT_NULL,
           QX_REFUSAL_APP_TYPE_NAME_NULL, QX_EVENT_NO_MEMORY, QX_EVENT_CLIENT_NAME_NULL,
           QX_EVENT_NUMBER_STRING_TOO_LONG, QX_EVENT_SCOPE_NAME_NULL, QX_EVENT_SUBCLIENT_NAME_NULL,
           QX_EVENT_BACKUP_SET_NAME_NULL, QX_EVENT_INSTANCE_NAME_NULL,
           QX_EVENT_SUBCLIENT_NAME_TOO_LONG, QX_EVENT_BACKUP_SET_NAME_TOO_LONG}) {
    SCOPED_TRACE(reason);
    ASSERT_NE(qx_refusal_text(reason), nullptr);
    EXPECT_STREQ(qx_refusal_text(reason), QXApplication::refusalText(reason));
    texts.emplace_back(qx_refusal_text(reason));
    EXPECT_FALSE(texts.back().empty());
    EXPECT_NE(texts.back(), "unknown refusal reason");
    if (reason > QX_REFUSAL_APP_TYPE_NAME_NULL) {
      EXPECT_STREQ(qx_refusal_text(reason), qx_event_text(reason));
    }
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(texts[i], texts[j]) << i << " " << j;
  }
  for (int other :
       {-1, QX_REFUSAL_APP_TYPE_NAME_NULL + 1, 0x13000000, 0x13000094, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(other);
    EXPECT_STREQ(qx_refusal_text(other), "unknown refusal reason");
  }
  EXPECT_STREQ(qx_refusal_text(QX_REFUSAL_NONE), "not refused");
}

}  // namespace
