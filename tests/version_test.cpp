// SPDX-License-Identifier: Apache-2.0
// The version the header states against the one the loaded library reports.
#include <gtest/gtest.h>

#include <string>

#include "appclient/qxappclient.h"
#include "appclient/qxappclient_version.h"

namespace {

// The numbers and the string of the header are made from one version, and
// the loaded library reports that same version: the tests run against the
// library built beside them.
TEST(Version, HeaderAndLoadedLibraryAgree) {
  std::string const numbers = std::to_string(QXAPPCLIENT_VERSION_MAJOR) + "." +
                              std::to_string(QXAPPCLIENT_VERSION_MINOR) + "." +
                              std::to_string(QXAPPCLIENT_VERSION_PATCH);
  EXPECT_EQ(numbers, QXAPPCLIENT_VERSION_STRING);
  ASSERT_NE(QXApplication::version(), nullptr);
  EXPECT_STREQ(QXApplication::version(), QXAPPCLIENT_VERSION_STRING);
}

}  // namespace
