// SPDX-License-Identifier: Apache-2.0
// A server whose threads find received applications in one index while the
// index changes. find runs side by side on an index that no thread changes;
// add and remove need the index to themselves. So the server changes its
// index in one of two ways:
//
//  1. A std::shared_mutex. Each find holds it shared, each add or remove
//     alone. Simple, and right for a change now and then: a change waits for
//     the finds under way, and finds wait while it runs.
//  2. A new index, built aside while the finds go on, and swapped in under
//     the lock: the swap is three noexcept moves, so finds wait only for
//     that. The old index is destroyed after the lock is released, since
//     freeing millions of entries under it would hold up every find.
//
// CTest builds and runs it; it exits 1 when a finder sees an answer that
// neither the index before a change nor the one after would give.
#include <appclient/qxappclient.h>
#include <appclient/qxappindex.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

QXApplication recordOf(char const* client) {
  QXApplication record;
  if (!record.init("scope", client, QXAppType{1}, "instance", "default", "backupset")) {
    std::fprintf(stderr, "init refused %s\n", client);
  }
  return record;
}

class KnownApplications {
 public:
  // The keys whose application a received record names.
  std::vector<std::uint64_t> find(QXApplication const& received) const {
    std::vector<std::uint64_t> keys;
    std::shared_lock<std::shared_mutex> const reading(mutex_);
    index_.find(received, keys);
    return keys;
  }

  // Way 1: one change, with the index to itself.
  void add(std::uint64_t key, QXApplication const& record) {
    std::unique_lock<std::shared_mutex> const writing(mutex_);
    index_.add(key, record);
  }
  int remove(std::uint64_t key) {
    std::unique_lock<std::shared_mutex> const writing(mutex_);
    return index_.remove(key);
  }

  // Way 2: an index built aside replaces the whole of it. The old one
  // leaves the lock in fresh, and is destroyed with it on return.
  void replaceAll(QXAppIndex fresh) {
    {
      std::unique_lock<std::shared_mutex> const writing(mutex_);
      std::swap(index_, fresh);
    }
  }

 private:
  mutable std::shared_mutex mutex_;
  QXAppIndex index_;
};

}  // namespace

int main() {
  KnownApplications known;
  QXApplication const fileserver = recordOf("fileserver01");
  QXApplication const mailhost = recordOf("MAILHOST");
  known.add(1, fileserver);

  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  // Finders: fileserver01 is known throughout, under key 1 and, after each
  // reload, under key 2; mailhost comes and goes under key 3.
  std::vector<std::thread> finders;
  for (int t = 0; t < 4; ++t) {
    finders.emplace_back([&] {
      QXApplication const received = recordOf("FileServer01");
      QXApplication const mail = recordOf("mailhost");
      while (!done.load()) {
        std::vector<std::uint64_t> const keys = known.find(received);
        if (keys.size() != 1 || (keys[0] != 1 && keys[0] != 2)) ++wrong;
        std::vector<std::uint64_t> const mailKeys = known.find(mail);
        if (!mailKeys.empty() && mailKeys != std::vector<std::uint64_t>{3}) ++wrong;
      }
    });
  }

  for (std::uint64_t round = 0; round < 200; ++round) {
    known.add(3, mailhost);  // way 1
    known.remove(3);
    QXAppIndex fresh;  // way 2: built with no lock held
    fresh.add(round % 2 == 0 ? 2 : 1, fileserver);
    known.replaceAll(std::move(fresh));
  }
  done = true;
  for (std::thread& finder : finders) finder.join();

  std::printf("%d wrong answers\n", wrong.load());
  return wrong.load() == 0 ? 0 : 1;
}
