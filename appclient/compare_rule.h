// SPDX-License-Identifier: Apache-2.0
// How compare tells two names apart, for the two sources that keep its rule
// (qxappclient.cpp and qxappindex.cpp); not installed. Inline, so that the
// index's lookups call strcasecmp as directly as compare does.
#ifndef QX_APPCLIENT_COMPARE_RULE_H_
#define QX_APPCLIENT_COMPARE_RULE_H_

#include <strings.h>

#include "appclient/qxappclient.h"

inline bool QXApplication::sameName(char const* left, char const* right) {
  return strcasecmp(left, right) == 0;
}

// Two client names match when both are missing, or both are there and equal
// without regard to letter case.
inline bool QXApplication::sameClient(char const* left, char const* right) {
  if (left == nullptr || right == nullptr) return left == right;
  return sameName(left, right);
}

#endif  // QX_APPCLIENT_COMPARE_RULE_H_
