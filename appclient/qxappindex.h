// SPDX-License-Identifier: Apache-2.0
// QXAppIndex: the known applications of a receiver, each under a caller's
// key, and the keys a record names, exactly as QXApplication::compare
// decides in the locale of each add: after LC_CTYPE changes, an entry added
// before may not be found, even by a probe of its own bytes (below).
//
// An entry holds what compare reads of its other record, whatever the
// record's flags say: the number string (empty in every record whose flag
// is clear, a received one included), the scope, client, subclient,
// instance and backup set names (a named init refused for memory leaves its
// new scope under a clear flag), the null client name as null, and the
// application type. Flags, ids and the short client and application type
// names are not held. Texts held by several entries are stored once.
//
// Letter case is folded as strcasecmp folds it in the locale in effect. The
// folding is taken when add runs; a program that changes LC_CTYPE (or the
// thread's locale) between add and find gets the new locale's answers only
// for the entries it adds again after the change.
//
// Thread rule: the const members may run side by side on an index that no
// thread changes; every other member, moves and destruction need one thread
// at a time. examples/server_threads.cpp shows the two ways a server changes
// an index while its threads find in it: a std::shared_mutex, or an index
// built aside and swapped in under a short lock.
//
// Limits: past 2^32 - 1 entries, or 2^32 - 1 holders of one text (a number
// string and a client name of the same bytes are one text; an add that
// replaces an entry holds its texts before it lets go of the old ones), add
// and reserve throw std::length_error and change nothing.
#ifndef QX_APPCLIENT_QXAPPINDEX_H_
#define QX_APPCLIENT_QXAPPINDEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "appclient/qxappclient.h"

class QXAPPCLIENT_EXPORT QXAppIndex {
 public:
  // An empty index; allocates nothing.
  QXAppIndex();
  ~QXAppIndex();
  // Moves take the entries; the index moved from is empty and may be used
  // and assigned to. Copies are not offered: an index of millions is copied
  // by adding its records again, on purpose.
  QXAppIndex(QXAppIndex&& other) noexcept;
  QXAppIndex& operator=(QXAppIndex&& other) noexcept;
  QXAppIndex(QXAppIndex const&) = delete;
  QXAppIndex& operator=(QXAppIndex const&) = delete;

  // Holds under key what compare reads of record, replacing what key held.
  // Keeps no pointer into record. Returns 1 when key was new, 0 when it
  // replaced an entry. Throws std::bad_alloc when memory is not obtained,
  // std::length_error past the limits, and then the index is as it was, its
  // memory included.
  int add(std::uint64_t key, QXApplication const& record);
  // 1 when key was held (and is no longer), else 0.
  int remove(std::uint64_t key);
  // 1 when key is held, else 0.
  int contains(std::uint64_t key) const;
  // Empties the index and releases all it holds, as a new index.
  void clear() noexcept;
  // Room for entries entries in all, as std::vector::reserve counts: after
  // it, adds up to that many entries allocate only for texts not yet held.
  // Throws std::bad_alloc, or std::length_error past the limit, and then the
  // index is as it was, its memory included.
  void reserve(std::size_t entries);
  // Replaces what keys held with every key whose entry probe names, that is
  // probe.compare(r) == 1 for a record r holding the entry's fields, in
  // ascending order; returns how many. A probe with a number string matches
  // by its bytes alone, a probe with names only by names and type, a probe
  // with neither matches nothing. A probe's number string "" names every
  // entry without one, those known by names alone included. Throws
  // std::bad_alloc when keys cannot grow; keys is then empty.
  std::size_t find(QXApplication const& probe, std::vector<std::uint64_t>& keys) const;
  // Replaces what keys held with every key held, ascending; returns how
  // many. Throws std::bad_alloc when keys cannot grow; keys is then empty.
  std::size_t keys(std::vector<std::uint64_t>& keys) const;
  std::size_t size() const;
  // The bytes the index holds of operator new: 0 for a new, cleared or
  // moved-from index.
  std::size_t bytesHeld() const noexcept;

 private:
  struct State;

  std::unique_ptr<State> state_;  // null until the first add, and after a move
};

#endif  // QX_APPCLIENT_QXAPPINDEX_H_
