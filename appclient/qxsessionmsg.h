// SPDX-License-Identifier: Apache-2.0
// QXSessionMsg: the holder of one session message NWApplication and of the
// new[] buffers in it. Whatever a fill leaves in the message, a message cut
// short by a buffer not obtained included, is released once and only once:
// by the next fill, a move assignment onto the holder or its destruction,
// unless release() hands the message over first. Move-only: the buffers
// have one owner.
//
// Thread rule: a holder is used by one thread at a time; distinct holders
// share nothing.
#ifndef QX_APPCLIENT_QXSESSIONMSG_H_
#define QX_APPCLIENT_QXSESSIONMSG_H_

#include "appclient/qxappclient.h"
#include "netmsg/nwapplication.h"

class QXAPPCLIENT_EXPORT QXSessionMsg {
 public:
  // Holds an empty message: NWApplication{}, which owns nothing.
  QXSessionMsg();
  // Releases every buffer held.
  ~QXSessionMsg();

  // A move takes the message over and leaves other empty; a move assignment
  // first releases what this holder held. Moving a holder onto itself
  // changes nothing.
  QXSessionMsg(QXSessionMsg&& other) noexcept;
  QXSessionMsg& operator=(QXSessionMsg&& other) noexcept;
  // Deleted: two holders of one buffer would release it twice.
  QXSessionMsg(QXSessionMsg const&) = delete;
  QXSessionMsg& operator=(QXSessionMsg const&) = delete;

  // Releases the message held, then fills it with
  // record.constructSessionMsg and returns its result (1 filled, 0 cut
  // short). A fill cut short keeps the fields filled before the buffer not
  // obtained; the rest are null and the flags 0.
  [[nodiscard]] int fill(QXApplication& record);

  // The message held, valid until the next fill, release, move or
  // destruction.
  NWApplication const& message() const;

  // Hands the message over: the caller (the network layer) owns its buffers
  // and releases them, with QXApplication::releaseSessionMsg for instance.
  // The holder is empty afterwards.
  NWApplication release();

 private:
  NWApplication msg_;
};

#endif  // QX_APPCLIENT_QXSESSIONMSG_H_
