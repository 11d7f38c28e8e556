// SPDX-License-Identifier: Apache-2.0
#include "appclient/qxsessionmsg.h"

QXSessionMsg::QXSessionMsg() : msg_{} {}

QXSessionMsg::~QXSessionMsg() { QXApplication::releaseSessionMsg(msg_); }

QXSessionMsg::QXSessionMsg(QXSessionMsg&& other) noexcept : msg_(other.release()) {}

QXSessionMsg& QXSessionMsg::operator=(QXSessionMsg&& other) noexcept {
  // Without this return, a self-move would free the very buffers that it then takes back from
  // release().
  if (&other == this) return *this;
  QXApplication::releaseSessionMsg(msg_);
  msg_ = other.release();
  return *this;
}

int QXSessionMsg::fill(QXApplication& record) {
  QXApplication::releaseSessionMsg(msg_);
  return record.constructSessionMsg(msg_);
}

NWApplication const& QXSessionMsg::message() const { return msg_; }

NWApplication QXSessionMsg::release() {
  // The copy takes the buffer pointers as they are, so msg_ must be emptied before returning, or
  // the destructor would release them too.
  NWApplication const handed = msg_;
  msg_ = NWApplication{};
  return handed;
}
