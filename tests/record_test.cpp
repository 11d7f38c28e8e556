#include <gtest/gtest.h>

#include "appclient/qxappclient.h"
#include "test_support.h"

namespace {

using RecordTest = qxtest::EventTest;

TEST_F(RecordTest, FreshRecordIsEmpty) {
  QXApplication record;
  EXPECT_EQ(record.getClient(), nullptr);
  EXPECT_STREQ(record.getInstance(), "");
  EXPECT_STREQ(record.getSubclient(), "");
  EXPECT_STREQ(record.getBackupSet(), "");
  EXPECT_STREQ(record.getShortClient(), "");
  EXPECT_STREQ(record.getAppTypeName(), "");
  EXPECT_EQ(record.getAppNumberString(), nullptr);
  EXPECT_EQ(record.getAppType(), QXAppType{});
  EXPECT_EQ(record.getClientID(), 0);
  EXPECT_EQ(record.getInstanceID(), 0);
  EXPECT_EQ(record.getSubclientID(), 0);
  EXPECT_EQ(record.getBkpSetID(), 0);
  EXPECT_TRUE(events_.empty());
}

}  // namespace
