// SPDX-License-Identifier: Apache-2.0
// Operations that only read may run side by side on records that no thread
// changes; the handler may be changed, and waited for, while other threads
// raise events, and so may the C handlers of the C interface; an index is
// found in by readers while a writer changes it, in the two ways a server
// does. Run under ThreadSanitizer with --gtest_filter='Concurrency*'.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "appclient/qxappclient.h"
#include "appclient/qxappindex.h"
#include "events/evevent_c.h"
#include "test_support.h"

namespace {

using TextGetter = char const* (QXApplication::*)() const;
constexpr TextGetter kTextGetters[] = {
    &QXApplication::getAppNumberString, &QXApplication::getClient,
    &QXApplication::getInstance,        &QXApplication::getSubclient,
    &QXApplication::getBackupSet,       &QXApplication::getShortClient,
    &QXApplication::getAppTypeName,
};
constexpr std::size_t kTextCount = sizeof kTextGetters / sizeof kTextGetters[0];

// What one reading pass sees: every getter's value, the pointers the text
// getters return, the ids getNumerics writes and the comparisons of the
// shared records.
struct Pass {
  qxtest::RecordView view;
  std::array<char const*, kTextCount> texts;
  std::array<int, 4> numerics;
  int byNumber, byNumberMismatch, byNames, byNamesMismatch;

  auto fields() const {
    return std::tie(view, texts, numerics, byNumber, byNumberMismatch, byNames, byNamesMismatch);
  }
  bool operator==(Pass const& other) const { return fields() == other.fields(); }
};

struct Records {
  QXApplication numbered;      // names and a number string
  QXApplication numberedTwin;  // the same number string only
  QXApplication named;         // the names of numbered in other letter case, no number
  QXApplication other;         // other names

  Records() {
    EXPECT_EQ(numbered.init("Scope", "Client", static_cast<QXAppType>(3), "Instance", "Sub", "Bkp"),
              1);
    numbered.setNumberString(" 12:-345:6");
    numbered.setNumerics(1, 2, 3, 4);
    numbered.setShortClient("Short");
    numbered.setAppTypeName("TypeName");
    numberedTwin.setNumberString(" 12:-345:6");
    EXPECT_EQ(named.init("SCOPE", "client", static_cast<QXAppType>(3), "INSTANCE", "sub", "BKP"),
              1);
    EXPECT_EQ(other.init("Scope", "Client", static_cast<QXAppType>(3), "Instance", "Sub", "Other"),
              1);
  }

  // Through const records only: the const overloads of compare and
  // getNumerics are the readers the thread rule names.
  Pass read() const {
    Pass p{};
    p.view = qxtest::viewOf(numbered);
    for (std::size_t i = 0; i < kTextCount; ++i) p.texts[i] = (numbered.*kTextGetters[i])();
    numbered.getNumerics(&p.numerics[0], &p.numerics[1], &p.numerics[2], &p.numerics[3]);
    p.byNumber = numbered.compare(numberedTwin);
    p.byNumberMismatch = numbered.compare(named);
    p.byNames = named.compare(numbered);
    p.byNamesMismatch = named.compare(other);
    return p;
  }
};

TEST(Concurrency, ReadersAgreeOnUnchangedRecords) {
  Records records;
  Pass const expected = records.read();
  ASSERT_EQ(expected.view.vorlenId, 12);
  ASSERT_EQ(expected.view.appNumber, -345);
  ASSERT_EQ(expected.byNumber, 1);
  ASSERT_EQ(expected.byNumberMismatch, 0);
  ASSERT_EQ(expected.byNames, 1);
  ASSERT_EQ(expected.byNamesMismatch, 0);
  ASSERT_EQ(expected.view.numberString, " 12:-345:6");
  ASSERT_EQ(expected.view.client, "Client");
  ASSERT_EQ(expected.view.backupSet, "Bkp");

  constexpr int kThreads = 8;
  constexpr int kPasses = 5000;
  std::atomic<bool> go{false};
  std::vector<int> disagreements(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kPasses; ++i) {
        if (!(records.read() == expected)) ++disagreements[t];
      }
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(disagreements, std::vector<int>(kThreads, 0));
  // The readers left the records as they were.
  EXPECT_TRUE(records.read() == expected);
}

// The two ways a server changes an index that readers find in: readers
// hold a std::shared_mutex shared for each find, and the writer either adds
// and removes an entry holding it alone, or builds a new index with no lock
// held and swaps it in holding it alone (the old index is destroyed after
// the lock is released). Every answer is one the index gives before or
// after a change: the steady entry is found under key 1 and the coming and
// going one under key 2 or not at all.
struct IndexChange {
  char const* name;
  void (*change)(std::shared_mutex& mutex, QXAppIndex& index, QXApplication const& steady,
                 QXApplication const& coming, int round);
};

IndexChange const kIndexChanges[] = {
    {"add and remove under the lock",
     [](std::shared_mutex& mutex, QXAppIndex& index, QXApplication const&,
        QXApplication const& coming, int round) {
       std::unique_lock<std::shared_mutex> const writing(mutex);
       if (round % 2 == 0) {
         index.add(2, coming);
       } else {
         EXPECT_EQ(index.remove(2), 1);
       }
     }},
    {"a new index swapped in",
     [](std::shared_mutex& mutex, QXAppIndex& index, QXApplication const& steady,
        QXApplication const& coming, int round) {
       QXAppIndex fresh;
       fresh.add(1, steady);
       if (round % 2 == 0) fresh.add(2, coming);
       std::unique_lock<std::shared_mutex> const writing(mutex);
       std::swap(index, fresh);
     }},
};

TEST(ConcurrencyOfIndex, ReadersBesideAWriter) {
  QXApplication steady;
  ASSERT_EQ(steady.init("Scope", "Client", QXAppType{3}, "Instance", "Sub", "Bkp"), 1);
  QXApplication coming;
  ASSERT_EQ(coming.init("Scope", "Other", QXAppType{3}, "Instance", "Sub", "Bkp"), 1);
  QXApplication steadyProbe;
  ASSERT_EQ(steadyProbe.init("SCOPE", "client", QXAppType{3}, "instance", "SUB", "bkp"), 1);
  QXApplication comingProbe;
  ASSERT_EQ(comingProbe.init("scope", "OTHER", QXAppType{3}, "INSTANCE", "sub", "BKP"), 1);
  constexpr int kReaders = 4;
  constexpr int kPasses = 500;  // each reader's; the writer changes the index until all are done
  for (IndexChange const& way : kIndexChanges) {
    SCOPED_TRACE(way.name);
    QXAppIndex index;
    index.add(1, steady);
    std::shared_mutex mutex;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::vector<int> wrong(kReaders, 0);
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaders; ++t) {
      readers.emplace_back([&, t] {
        std::vector<std::uint64_t> keys;
        ++started;
        for (int pass = 0; pass < kPasses; ++pass) {
          std::shared_lock<std::shared_mutex> const reading(mutex);
          if (index.find(steadyProbe, keys) != 1 || keys[0] != 1) ++wrong[t];
          if (index.find(comingProbe, keys) > 1 || (keys.size() == 1 && keys[0] != 2)) ++wrong[t];
        }
        ++finished;
      });
    }
    while (started.load() < kReaders) std::this_thread::yield();
    // An even number of rounds, at least two: the index ends without the
    // coming entry.
    int round = 0;
    while (finished.load() < kReaders || round < 2 || round % 2 != 0) {
      way.change(mutex, index, steady, coming, round++);
    }
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(wrong, std::vector<int>(kReaders, 0));
    std::vector<std::uint64_t> keys;
    EXPECT_EQ(index.find(comingProbe, keys), 0u);
    EXPECT_EQ(index.find(steadyProbe, keys), 1u);
  }
}

using ConcurrencyOfHandlers = qxtest::EventTest;

struct Thrown {};

// A handler call that blocks until the test opens the gate, then returns or
// throws. The waiter's outcome is published under the same lock.
struct Gate {
  std::mutex lock;
  std::condition_variable changed;
  bool throws = false;
  bool entered = false;
  bool open = false;
  bool finished = false;  // the call's last step before it returns or throws
  bool waitReturned = false;
  bool finishedAtReturn = false;  // what the waiter saw when its wait returned

  static void handle(EvReport const&, void* context) { static_cast<Gate*>(context)->block(); }
  void block() {
    std::unique_lock<std::mutex> guard(lock);
    entered = true;
    changed.notify_all();
    changed.wait(guard, [this] { return open; });
    finished = true;
    if (throws) throw Thrown{};
  }

  void await(bool Gate::*flag) {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return this->*flag; });
  }
  void set(bool Gate::*flag) {
    std::lock_guard<std::mutex> guard(lock);
    this->*flag = true;
    changed.notify_all();
  }

  // Called by the waiter as soon as its wait has returned.
  void markReturned() {
    std::lock_guard<std::mutex> guard(lock);
    finishedAtReturn = finished;
    waitReturned = true;
    changed.notify_all();
  }
  // Whether the wait returns within the time given. Not the proof, which is
  // finishedAtReturn: a wait that returned early is caught here already,
  // while the call is still blocked.
  bool returnsWithin(std::chrono::milliseconds time) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, time, [this] { return waitReturned; });
  }
};

void ignoreEvent(EvReport const&, void*) {}

// A call of a replaced handler, blocked on another thread, holds the wait
// until it has returned or thrown; a call of the handler still installed
// does not hold it. Nor does an event raised while no handler is set, which
// enters no running call, take the blocked call off the list of running ones.
TEST_F(ConcurrencyOfHandlers, WaitHoldsWhileAReplacedHandlerRuns) {
  struct Row {
    char const* name;
    bool replace;
    bool throws;
    bool raiseWithNone;  // replace with no handler, and raise an event before the wait
  } const rows[] = {
      {"replaced, returns", true, false, false},
      {"replaced, throws", true, true, false},
      {"removed, then an event with no handler", true, false, true},
      {"still installed", false, false, false},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    Gate gate;
    gate.throws = row.throws;
    EvEvent::setHandler(&Gate::handle, &gate);
    std::thread raiser([] {
      EvEvent event;
      try {
        event.CriticalEvent(1, 0, 0);
      } catch (Thrown const&) {
      }
    });
    gate.await(&Gate::entered);
    if (row.raiseWithNone) {
      EvEvent::setHandler(nullptr, nullptr);
      ::testing::internal::CaptureStderr();
      EvEvent().CriticalEvent(2, 0, 0);
      EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
    } else if (row.replace) {
      EvEvent::setHandler(&ignoreEvent, nullptr);
    }
    std::thread waiter([&gate] {
      EvEvent::waitForReplacedHandlers();
      gate.markReturned();
    });
    if (row.replace) {
      EXPECT_FALSE(gate.returnsWithin(std::chrono::milliseconds(50)));
    } else {
      waiter.join();  // would never end if the wait held
    }
    gate.set(&Gate::open);
    raiser.join();
    if (waiter.joinable()) waiter.join();
    EXPECT_TRUE(gate.waitReturned);
    EXPECT_EQ(gate.finishedAtReturn, row.replace);
    EvEvent::setHandler(nullptr, nullptr);
  }
}

// A handler that, from inside its own call, replaces the handler, lets the
// blocked call of the handler before it go on and waits: the wait returns
// once that call on the other thread has ended, and does not wait for its
// own call.
TEST_F(ConcurrencyOfHandlers, WaitFromInsideAHandlerWaitsForOtherThreadsOnly) {
  Gate gate;
  EvEvent::setHandler(&Gate::handle, &gate);
  std::thread raiser([] {
    EvEvent event;
    event.CriticalEvent(1, 0, 0);
  });
  gate.await(&Gate::entered);
  EvEvent::setHandler(
      [](EvReport const&, void* context) {
        auto* gate = static_cast<Gate*>(context);
        EvEvent::setHandler(&ignoreEvent, nullptr);
        gate->set(&Gate::open);
        EvEvent::waitForReplacedHandlers();
        gate->markReturned();
      },
      &gate);
  EvEvent event;
  event.CriticalEvent(2, 0, 0);
  raiser.join();
  EXPECT_TRUE(gate.finishedAtReturn);
}

// Counts the calls it is given; its context is freed once it is replaced
// and the wait has returned.
struct Tally {
  std::atomic<long> calls{0};
};

void countCall(EvReport const&, void* context) {
  static_cast<Tally*>(context)->calls.fetch_add(1, std::memory_order_relaxed);
}

// One thread replaces the handler over and over, each time with a fresh
// context that it frees after the wait, while others raise events. Every
// event reaches exactly one of the handlers; each exchange hands back the
// pair installed before it; no handler uses a freed context (the sanitizer
// runs see it if one does).
TEST_F(ConcurrencyOfHandlers, HandlerChangesWhileEventsAreRaised) {
  constexpr int kRaisers = 4;
  constexpr int kEvents = 20000;
  auto* current = new Tally;
  EvEvent::setHandler(&countCall, current);

  std::atomic<int> done{0};
  std::vector<std::thread> raisers;
  for (int t = 0; t < kRaisers; ++t) {
    raisers.emplace_back([&done] {
      EvEvent event;
      for (int i = 0; i < kEvents; ++i) {
        event << i;
        event.CriticalEvent(1, 0, 0);
      }
      ++done;
    });
  }
  long counted = 0;
  int changes = 0;
  auto change = [&](EvHandler handler, Tally* next) {
    void* replacedContext = nullptr;
    EXPECT_EQ(EvEvent::exchangeHandler(handler, next, &replacedContext), &countCall);
    EXPECT_EQ(replacedContext, current);
    EvEvent::waitForReplacedHandlers();
    counted += current->calls.load();
    delete current;
    current = next;
    ++changes;
  };
  while (done.load() < kRaisers) {
    change(&countCall, new Tally);
    std::this_thread::yield();  // under valgrind, which runs one thread at a time, the raisers go
                                // on
  }
  for (std::thread& raiser : raisers) raiser.join();
  change(nullptr, nullptr);
  EXPECT_EQ(counted, static_cast<long>(kRaisers) * kEvents) << changes << " changes";
}

// Events raised, handlers exchanged on two threads and replaced handlers
// waited for, all at once: each exchange hands back the pair installed right
// before it, so that the pairs handed back are the first one and every
// installed one but the last, each exactly once; every event reaches exactly
// one handler. Under ThreadSanitizer this also shows that the exchange and
// the wait read the slot under its lock.
TEST_F(ConcurrencyOfHandlers, RaiseExchangeAndWaitAtOnce) {
  constexpr int kExchangers = 2;
  constexpr int kExchanges = 2000;
  constexpr int kEvents = 20000;
  // Every context stays alive to the end: what is checked is the chain of
  // exchanges, not the freeing after a wait.
  std::vector<Tally> tallies(1 + kExchangers * kExchanges);
  EvEvent::setHandler(&countCall, &tallies[0]);
  std::vector<std::vector<void*>> replaced(kExchangers);

  std::atomic<int> running{kExchangers + 1};  // the exchangers and the raiser
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    EvEvent event;
    for (int i = 0; i < kEvents; ++i) event.CriticalEvent(1, 0, 0);
    --running;
  });
  for (int t = 0; t < kExchangers; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kExchanges; ++i) {
        void* context = nullptr;
        EvHandler const handler =
            EvEvent::exchangeHandler(&countCall, &tallies[1 + t * kExchanges + i], &context);
        EXPECT_EQ(handler, &countCall);
        replaced[t].push_back(context);
      }
      --running;
    });
  }
  threads.emplace_back([&] {
    while (running.load() > 0) EvEvent::waitForReplacedHandlers();
  });
  for (std::thread& thread : threads) thread.join();

  void* last = nullptr;
  EvEvent::exchangeHandler(nullptr, nullptr, &last);
  std::vector<int> timesReplaced(tallies.size(), 0);
  for (std::vector<void*> const& contexts : replaced) {
    for (void* context : contexts) ++timesReplaced[static_cast<Tally*>(context) - tallies.data()];
  }
  ++timesReplaced[static_cast<Tally*>(last) - tallies.data()];
  EXPECT_EQ(timesReplaced, std::vector<int>(tallies.size(), 1));
  long counted = 0;
  for (Tally const& tally : tallies) counted += tally.calls.load();
  EXPECT_EQ(counted, kEvents);
}

// C handlers, through the stand-in's C bridge.
int blockFromC(void const*, int, int const*, int, void* context) {
  static_cast<Gate*>(context)->block();
  return 0;
}

int countFromC(void const*, int, int const*, int, void* context) {
  static_cast<Tally*>(context)->calls.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

// ev_handler_remove returns only once a call of the C handler, blocked on
// another thread, has returned; its context may go right after.
TEST(ConcurrencyOfCHandlers, RemovalWaitsForACallOnAnotherThread) {
  auto gate = std::make_unique<Gate>();
  ev_handler_t* installed = nullptr;
  ASSERT_EQ(ev_handler_install(blockFromC, gate.get(), &installed), EV_OK);
  std::thread raiser([] { static_cast<void>(QXApplication().init("1234567890123456789012345")); });
  gate->await(&Gate::entered);
  int removal = EV_NULL_ARGUMENT;
  std::thread remover([&] {
    removal = ev_handler_remove(installed);
    gate->markReturned();
  });
  EXPECT_FALSE(gate->returnsWithin(std::chrono::milliseconds(50)));
  gate->set(&Gate::open);
  raiser.join();
  remover.join();
  EXPECT_EQ(removal, EV_OK);
  EXPECT_TRUE(gate->finishedAtReturn);
  gate.reset();
}

// C handlers installed over a C++ one and removed, over and over, while
// other threads raise events: every event reaches exactly one handler, and no
// C handler uses its context after its removal (the sanitizer runs see it if
// one does).
TEST(ConcurrencyOfCHandlers, InstallAndRemoveWhileEventsAreRaised) {
  constexpr int kRaisers = 4;
  constexpr int kEvents = 5000;
  Tally below;
  EvEvent::setHandler(&countCall, &below);
  std::atomic<int> done{0};
  std::vector<std::thread> raisers;
  for (int t = 0; t < kRaisers; ++t) {
    raisers.emplace_back([&done] {
      QXApplication record;
      for (int i = 0; i < kEvents; ++i)
        static_cast<void>(record.init(nullptr, "client", QXAppType{1}, "sub", "set"));
      ++done;
    });
  }
  long counted = 0;
  int installations = 0;
  while (done.load() < kRaisers) {
    auto tally = std::make_unique<Tally>();
    ev_handler_t* installed = nullptr;
    EXPECT_EQ(ev_handler_install(countFromC, tally.get(), &installed), EV_OK);
    EXPECT_EQ(ev_handler_remove(installed), EV_OK);
    counted += tally->calls.load();
    ++installations;
    std::this_thread::yield();  // as above: under valgrind the raisers go on
  }
  for (std::thread& raiser : raisers) raiser.join();
  EvEvent::setHandler(nullptr, nullptr);
  EXPECT_EQ(counted + below.calls.load(), static_cast<long>(kRaisers) * kEvents)
      << installations << " installations";
}

// Removes installation, trying again while a handler installed over it since
// is still in place; false when it stays refused, as for a handler that is no
// longer in the chain at all.
bool removeOnceOnTop(ev_handler_t* installation) {
  for (int attempt = 0; attempt < 1000000; ++attempt) {
    if (ev_handler_remove(installation) == EV_OK) return true;
    std::this_thread::yield();
  }
  return false;
}

// Two threads install two handlers each and try the first one's removal
// while the second still stands over it, which is refused and puts the
// second back, then remove both in order. No installation of the other
// thread may fall out of the chain in between: each removal succeeds once
// what stood over it is gone, and the chain ends as it began.
TEST(ConcurrencyOfCHandlers, RefusedRemovalsLoseNoInstallation) {
  constexpr int kRounds = 1000;
  Tally tally;
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&tally] {
      for (int round = 0; round < kRounds; ++round) {
        ev_handler_t* first = nullptr;
        ev_handler_t* second = nullptr;
        ASSERT_EQ(ev_handler_install(countFromC, &tally, &first), EV_OK);
        ASSERT_EQ(ev_handler_install(countFromC, &tally, &second), EV_OK);
        ASSERT_EQ(ev_handler_remove(first), EV_REFUSED) << "round " << round;
        ASSERT_TRUE(removeOnceOnTop(second)) << "round " << round;
        ASSERT_TRUE(removeOnceOnTop(first)) << "round " << round;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(EvEvent::exchangeHandler(nullptr, nullptr, nullptr), nullptr);
}

// Two threads remove one installation at once: one removes it, the other is
// told that it is not installed, and it is released once (AddressSanitizer
// sees a second release).
TEST(ConcurrencyOfCHandlers, TwoRemovalsOfOneInstallation) {
  constexpr int kRounds = 200;
  Tally tally;
  for (int round = 0; round < kRounds; ++round) {
    ev_handler_t* installed = nullptr;
    ASSERT_EQ(ev_handler_install(countFromC, &tally, &installed), EV_OK);
    std::atomic<bool> go{false};
    std::array<int, 2> statuses{};
    std::vector<std::thread> removers;
    for (int& status : statuses) {
      removers.emplace_back([&go, &status, installed] {
        while (!go.load()) std::this_thread::yield();
        status = ev_handler_remove(installed);
      });
    }
    go = true;
    for (std::thread& remover : removers) remover.join();
    std::sort(statuses.begin(), statuses.end());
    ASSERT_EQ(statuses, (std::array<int, 2>{EV_OK, EV_NOT_INSTALLED})) << "round " << round;
  }
  EXPECT_EQ(EvEvent::exchangeHandler(nullptr, nullptr, nullptr), nullptr);
}

int chainFromC(void const*, int, int const*, int, void* context) {
  static_cast<Tally*>(context)->calls.fetch_add(1, std::memory_order_relaxed);
  return 1;
}

// Installations, removals and calls through the bridge on several threads at
// once, and the removal's wait on one more. Each installer leaves its new
// installation alone, taking no lock, until a raiser's event has passed
// through it, so that the installation's stores and the bridge's reads of
// them are ordered by their locks alone; the waiter reads the slot as others
// change it. Under ThreadSanitizer (and helgrind and DRD) this shows that the
// installation, the bridge and the wait each read the pair or the generation
// under its lock. Every C handler passes each event on, so every event
// reaches the C++ handler below them all.
TEST(ConcurrencyOfCHandlers, InstallRemoveAndBridgeCallsOnSeveralThreadsAtOnce) {
  constexpr int kInstallers = 2;
  constexpr int kRaisers = 1;
  constexpr int kRounds = 50;
  Tally below;
  EvEvent::setHandler(&countCall, &below);
  std::atomic<bool> installing{true};
  std::atomic<int> installersLeft{kInstallers};
  std::vector<long> raised(kRaisers, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kRaisers; ++t) {
    threads.emplace_back([&, t] {
      QXApplication record;
      while (installing.load()) {
        EXPECT_EQ(record.init(nullptr, "client", QXAppType{1}, "sub", "set"), 0);
        ++raised[t];
        std::this_thread::yield();
      }
    });
  }
  threads.emplace_back([&] {
    while (installing.load()) {
      EvEvent::waitForReplacedHandlers();
      std::this_thread::yield();
    }
  });
  for (int t = 0; t < kInstallers; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        auto tally = std::make_unique<Tally>();
        ev_handler_t* installed = nullptr;
        if (ev_handler_install(chainFromC, tally.get(), &installed) != EV_OK) {
          ADD_FAILURE() << "not installed, round " << round;
          break;
        }
        while (tally->calls.load(std::memory_order_relaxed) == 0) std::this_thread::yield();
        if (!removeOnceOnTop(installed)) {
          ADD_FAILURE() << "not removed, round " << round;
          break;
        }
      }
      if (--installersLeft == 0) installing = false;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(EvEvent::exchangeHandler(nullptr, nullptr, nullptr), &countCall);
  long allRaised = 0;
  for (long count : raised) allRaised += count;
  EXPECT_EQ(below.calls.load(), allRaised);
}

// Every path of the bridge that takes its locks, in one process: an
// installation, a call through the bridge, a refused removal, a removal, and
// a removal of what is no longer installed. ThreadSanitizer reports any two
// of them that take the same two locks in opposite orders, even on one
// thread and at different times.
TEST(ConcurrencyOfCHandlers, EveryLockingPathOfTheBridge) {
  Tally tally;
  ev_handler_t* first = nullptr;
  ev_handler_t* second = nullptr;
  ASSERT_EQ(ev_handler_install(countFromC, &tally, &first), EV_OK);
  EXPECT_EQ(QXApplication().init(nullptr, "client", QXAppType{1}, "sub", "set"), 0);
  ASSERT_EQ(ev_handler_install(countFromC, &tally, &second), EV_OK);
  EXPECT_EQ(ev_handler_remove(first), EV_REFUSED);
  EXPECT_EQ(ev_handler_remove(second), EV_OK);
  EXPECT_EQ(ev_handler_remove(first), EV_OK);
  EXPECT_EQ(ev_handler_remove(first), EV_NOT_INSTALLED);
  EXPECT_EQ(tally.calls.load(), 1);
}

}  // namespace
