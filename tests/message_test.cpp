// SPDX-License-Identifier: Apache-2.0
// constructSessionMsg and releaseSessionMsg: the fields each identity fills,
// buffers of exactly their text's length plus one, the short client name in
// place of the client name, and the QXSessionMsg holder.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "appclient/qxappclient.h"
#include "appclient/qxsessionmsg.h"
#include "netmsg/nwapplication.h"
#include "test_support.h"

namespace {

using MessageTest = qxtest::EventTest;

constexpr unsigned char kSentinel = 0xAB;

// The text fields in the order constructSessionMsg fills them; the appType
// int goes between clientName and instanceName.
struct TextField {
  char const* name;
  char* NWApplication::*member;
};
constexpr TextField kFillOrder[] = {
    {"scopeName", &NWApplication::scopeName},
    {"clientName", &NWApplication::clientName},
    {"instanceName", &NWApplication::instanceName},
    {"subclientName", &NWApplication::subclientName},
    {"backupSetName", &NWApplication::backupSetName},
    {"numberString", &NWApplication::numberString},
};
constexpr int kBuffers = sizeof kFillOrder / sizeof kFillOrder[0];
constexpr int kClientField = 1;
constexpr int kNumberField = kBuffers - 1;  // the one text that is not a name

bool holdsSentinel(void const* field, std::size_t width) {
  auto const* bytes = static_cast<unsigned char const*>(field);
  for (std::size_t i = 0; i < width; ++i) {
    if (bytes[i] != kSentinel) return false;
  }
  return true;
}

// A message whose every byte, padding included, is the sentinel, so that a
// field the call did not write can be told from one it did. On destruction
// it releases every text field that no longer holds the sentinel.
struct SentinelMessage {
  SentinelMessage() { std::memset(&msg, kSentinel, sizeof msg); }
  ~SentinelMessage() {
    for (TextField const& field : kFillOrder) {
      if (untouched(field)) msg.*field.member = nullptr;
    }
    QXApplication::releaseSessionMsg(msg);
  }
  SentinelMessage(SentinelMessage const&) = delete;
  SentinelMessage& operator=(SentinelMessage const&) = delete;

  bool untouched(TextField const& field) const {
    return holdsSentinel(&(msg.*field.member), sizeof(char*));
  }
  bool untouched(int const& field) const { return holdsSentinel(&field, sizeof field); }
  bool paddingUntouched() const {
    return holdsSentinel(reinterpret_cast<unsigned char const*>(&msg) + 20, 4);
  }
  char const* text(int index) const { return msg.*kFillOrder[index].member; }

  // Field index holds a buffer with this text; checked without following a
  // sentinel or null pointer.
  ::testing::AssertionResult holds(int index, char const* expected) const {
    if (untouched(kFillOrder[index])) {
      return ::testing::AssertionFailure() << "keeps the caller's value";
    }
    if (text(index) == nullptr) return ::testing::AssertionFailure() << "is null";
    if (std::strcmp(text(index), expected) != 0) {
      return ::testing::AssertionFailure() << "holds \"" << text(index) << "\"";
    }
    return ::testing::AssertionSuccess();
  }

  NWApplication msg;
};

// The texts a record with both identities sends, in fill order.
char const* const kSample[kBuffers] = {"Scope", "client01", "inst", "sub", "bset", "12:345"};
constexpr QXAppType kSampleType{7};

void storeSample(QXApplication& record, bool names, bool number) {
  if (names) {
    ASSERT_EQ(record.init(kSample[0], kSample[1], kSampleType, kSample[2], kSample[3], kSample[4]),
              1);
  }
  if (number) {
    ASSERT_EQ(record.init(kSample[kNumberField]), 1);
  }
  record.setNumerics(1, 2, 3, 4);
  record.setAppTypeName("database");
}

// What a message shows: its texts in fill order ("(null)" for a null field),
// then appType and the two flags.
std::vector<std::string> shown(NWApplication const& msg) {
  std::vector<std::string> result;
  for (TextField const& field : kFillOrder) {
    char const* const text = msg.*field.member;
    result.emplace_back(text == nullptr ? "(null)" : text);
  }
  for (int value : {msg.appType, msg.hasNames, msg.hasNumber})
    result.push_back(std::to_string(value));
  return result;
}

std::vector<std::string> const kEmpty = shown(NWApplication{});

// Each combination of the two identities a record can hold.
struct Identity {
  char const* name;
  bool names, number;
};
constexpr Identity kIdentities[] = {
    {"both identities", true, true},
    {"names", true, false},
    {"number", false, true},
    {"neither identity", false, false},
};

TEST_F(MessageTest, WritesTheFieldsOfEachIdentity) {
  for (Identity const& row : kIdentities) {
    SCOPED_TRACE(row.name);
    QXApplication record;
    storeSample(record, row.names, row.number);
    clearEvents();
    SentinelMessage m;
    qxtest::FailNothrowNew probe;
    EXPECT_EQ(record.constructSessionMsg(m.msg), 1);
    int const buffers = (row.names ? kBuffers - 1 : 0) + (row.number ? 1 : 0);
    EXPECT_EQ(probe.calls(), buffers);
    for (int i = 0; i < kBuffers; ++i) {
      bool const written = i == kNumberField ? row.number : row.names;
      if (written) {
        EXPECT_TRUE(m.holds(i, kSample[i])) << kFillOrder[i].name;
      } else {
        EXPECT_TRUE(m.untouched(kFillOrder[i])) << kFillOrder[i].name;
      }
    }
    if (row.names) {
      EXPECT_EQ(m.msg.appType, 7);
    } else {
      EXPECT_TRUE(m.untouched(m.msg.appType));
    }
    EXPECT_EQ(m.msg.hasNames, row.names ? 1 : 0);
    EXPECT_EQ(m.msg.hasNumber, row.number ? 1 : 0);
    EXPECT_TRUE(m.paddingUntouched());
    EXPECT_TRUE(events_.empty());
  }
}

// Each buffer is its text plus one byte, whatever the capacity of the field.
std::string const kLongest(1023, 'n');
std::string const kLongClient(4000, 'c');
std::string const kLongestNumber(24, '9');

TEST_F(MessageTest, BuffersAreTextLengthPlusOne) {
  struct Row {
    char const* name;
    void (*fill)(QXApplication&);
    std::vector<std::size_t> sizes;  // in fill order
  };
  Row const rows[] = {
      {"1023-char names, long client, 24-char number",
       [](QXApplication& r) {
         char const* const n = kLongest.c_str();
         EXPECT_EQ(r.init(n, kLongClient.c_str(), QXAppType{}, n, n, n), 1);
         EXPECT_EQ(r.init(kLongestNumber.c_str()), 1);
       },
       {1024, 4001, 1024, 1024, 1024, 25}},
      {"empty names and number",
       [](QXApplication& r) {
         EXPECT_EQ(r.init("", "", QXAppType{}, "", "", ""), 1);
         EXPECT_EQ(r.init(""), 1);
       },
       {1, 1, 1, 1, 1, 1}},
      {"five-argument init on a fresh record",
       [](QXApplication& r) { EXPECT_EQ(r.init("s", "cl", QXAppType{}, "sub", "bs"), 1); },
       {2, 3, 1, 4, 3}},
      {"short client",
       [](QXApplication& r) {
         EXPECT_EQ(r.init("s", kLongClient.c_str(), QXAppType{}, "i", "sub", "bs"), 1);
         r.setShortClient("abcd");
       },
       {2, 5, 2, 4, 3}},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    QXApplication record;
    row.fill(record);
    SentinelMessage m;
    qxtest::FailNothrowNew probe;
    ASSERT_EQ(record.constructSessionMsg(m.msg), 1);
    EXPECT_EQ(probe.sizes(), row.sizes);
    for (std::size_t i = 0; i < row.sizes.size(); ++i) {
      int const index = static_cast<int>(i);
      ASSERT_FALSE(m.untouched(kFillOrder[i]) || m.text(index) == nullptr);
      EXPECT_EQ(std::strlen(m.text(index)) + 1, row.sizes[i]) << kFillOrder[i].name;
    }
  }
  EXPECT_TRUE(events_.empty());
}

// A non-empty short client name goes in place of the client name, until an
// operation that empties it.
TEST_F(MessageTest, ShortClientReplacesClientNameWhileSet) {
  struct Step {
    char const* name;
    void (*apply)(QXApplication&);
    char const* sent;
  };
  Step const steps[] = {
      {"six-argument init",
       [](QXApplication& r) { EXPECT_EQ(r.init("s", "client01", QXAppType{}, "i", "u", "b"), 1); },
       "client01"},
      {"setShortClient", [](QXApplication& r) { r.setShortClient("c01"); }, "c01"},
      {"six-argument init keeps it",
       [](QXApplication& r) { EXPECT_EQ(r.init("s", "client02", QXAppType{}, "i", "u", "b"), 1); },
       "c01"},
      {"five-argument init",
       [](QXApplication& r) { EXPECT_EQ(r.init("s", "client03", QXAppType{}, "u", "b"), 1); },
       "client03"},
      {"setShortClient again", [](QXApplication& r) { r.setShortClient("c03"); }, "c03"},
      {"init(char const*)", [](QXApplication& r) { EXPECT_EQ(r.init("1:2"), 1); }, "client03"},
      {"setShortClient then setShortClient(\"\")",
       [](QXApplication& r) {
         r.setShortClient("c04");
         r.setShortClient("");
       },
       "client03"},
  };
  QXApplication record;
  for (Step const& step : steps) {
    SCOPED_TRACE(step.name);
    step.apply(record);
    SentinelMessage m;
    ASSERT_EQ(record.constructSessionMsg(m.msg), 1);
    EXPECT_TRUE(m.holds(kClientField, step.sent));
  }
  EXPECT_TRUE(events_.empty());
}

// Names stored, then a second init whose client-name buffer is not obtained:
// the record keeps its names with no client name at all.
TEST_F(MessageTest, MissingClientNameIsSentEmpty) {
  QXApplication record;
  ASSERT_EQ(record.init("s", "client01", QXAppType{}, "i", "u", "b"), 1);
  {
    qxtest::FailNothrowNew failClient(1);
    ASSERT_EQ(record.init("s", "client02", QXAppType{}, "i", "u", "b"), 0);
  }
  ASSERT_EQ(record.getClient(), nullptr);
  clearEvents();
  SentinelMessage m;
  qxtest::FailNothrowNew probe;
  EXPECT_EQ(record.constructSessionMsg(m.msg), 1);
  EXPECT_TRUE(m.holds(kClientField, ""));
  EXPECT_EQ(probe.sizes(), (std::vector<std::size_t>{2, 1, 2, 2, 2}));
  EXPECT_EQ(m.msg.hasNames, 1);
  EXPECT_TRUE(events_.empty());
}

TEST_F(MessageTest, AppTypeArrivesWithTheSameBits) {
  for (int value : {INT_MIN, -1, 0, 1, INT_MAX}) {
    SCOPED_TRACE(value);
    QXApplication record;
    ASSERT_EQ(record.init("s", "c", static_cast<QXAppType>(value), "u", "b"), 1);
    SentinelMessage m;
    ASSERT_EQ(record.constructSessionMsg(m.msg), 1);
    EXPECT_EQ(m.msg.appType, value);
  }
}

// Each call gives buffers of its own, shared with nothing, that outlive the
// record.
TEST_F(MessageTest, BuffersAreFreshAndOutliveTheRecord) {
  auto record = std::make_unique<QXApplication>();
  storeSample(*record, true, true);
  record->setShortClient("c01");
  SentinelMessage first, second;
  ASSERT_EQ(record->constructSessionMsg(first.msg), 1);
  ASSERT_EQ(record->constructSessionMsg(second.msg), 1);
  char const* const own[] = {record->getClient(),    record->getShortClient(),
                             record->getInstance(),  record->getSubclient(),
                             record->getBackupSet(), record->getAppNumberString()};
  std::vector<char const*> seen;
  for (SentinelMessage const* m : {&first, &second}) {
    for (int i = 0; i < kBuffers; ++i) seen.push_back(m->text(i));
  }
  for (std::size_t i = 0; i < seen.size(); ++i) {
    for (std::size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << ", " << j;
    for (char const* field : own) EXPECT_NE(seen[i], field) << i;
  }
  record.reset();
  char const* const sent[kBuffers] = {"Scope", "c01", "inst", "sub", "bset", "12:345"};
  for (int i = 0; i < kBuffers; ++i) {
    EXPECT_TRUE(first.holds(i, sent[i])) << kFillOrder[i].name;
    EXPECT_TRUE(second.holds(i, sent[i])) << kFillOrder[i].name;
  }
}

// releaseSessionMsg leaves any message as freshly prepared, and a released
// message can be released again. A buffer it does not release shows as a leak
// under the sanitizer and valgrind runs of this program.
TEST_F(MessageTest, ReleaseLeavesTheMessageFreshlyPrepared) {
  struct Row {
    std::string name;
    bool names, number;
    int failAt;  // the buffer not obtained while filling; 0: none
  };
  std::vector<Row> rows;
  for (Identity const& identity : kIdentities)
    rows.push_back({identity.name, identity.names, identity.number, 0});
  for (int k = 1; k <= kBuffers; ++k)
    rows.push_back({"cut short at buffer " + std::to_string(k), true, true, k});
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    QXApplication record;
    storeSample(record, row.names, row.number);
    NWApplication msg{};
    {
      qxtest::FailNothrowNew probe(row.failAt);
      EXPECT_EQ(record.constructSessionMsg(msg), row.failAt == 0 ? 1 : 0);
    }
    QXApplication::releaseSessionMsg(msg);
    EXPECT_EQ(shown(msg), kEmpty);
    QXApplication::releaseSessionMsg(msg);
    EXPECT_EQ(shown(msg), kEmpty);
  }

  NWApplication neverFilled{};
  QXApplication::releaseSessionMsg(neverFilled);
  EXPECT_EQ(shown(neverFilled), kEmpty);
  NWApplication flagsOnly{nullptr, nullptr, 7, nullptr, nullptr, nullptr, nullptr, 1, 1};
  QXApplication::releaseSessionMsg(flagsOnly);
  EXPECT_EQ(shown(flagsOnly), kEmpty);
}

// ---- QXSessionMsg

static_assert(!std::is_copy_constructible_v<QXSessionMsg> &&
                  !std::is_copy_assignable_v<QXSessionMsg>,
              "a holder is never copied");
static_assert(std::is_nothrow_move_constructible_v<QXSessionMsg> &&
                  std::is_nothrow_move_assignable_v<QXSessionMsg>,
              "a holder moves without throwing");

// What constructSessionMsg fills into a freshly prepared message.
std::vector<std::string> freshlyFilled(QXApplication& record) {
  NWApplication msg{};
  EXPECT_EQ(record.constructSessionMsg(msg), 1);
  std::vector<std::string> result = shown(msg);
  QXApplication::releaseSessionMsg(msg);
  return result;
}

// A fill releases what the holder held first: a field the new record does not
// fill is null, not the old buffer (which would leak under the sanitizer and
// valgrind runs).
TEST_F(MessageTest, HolderFillReleasesWhatItHeld) {
  for (Identity const& first : kIdentities) {
    for (Identity const& second : kIdentities) {
      SCOPED_TRACE(std::string(first.name) + ", then " + second.name);
      QXApplication before, after;
      storeSample(before, first.names, first.number);
      storeSample(after, second.names, second.number);
      after.setShortClient("short");
      QXSessionMsg holder;
      EXPECT_EQ(shown(holder.message()), kEmpty);
      EXPECT_EQ(holder.fill(before), 1);
      EXPECT_EQ(shown(holder.message()), freshlyFilled(before));
      EXPECT_EQ(holder.fill(after), 1);
      EXPECT_EQ(shown(holder.message()), freshlyFilled(after));
    }
  }
  EXPECT_TRUE(events_.empty());
}

// A fill cut short by the k-th buffer keeps the fields filled before it,
// which the holder's destructor releases; nothing of the earlier message
// stays.
TEST_F(MessageTest, HolderKeepsAFillCutShort) {
  QXApplication record;
  storeSample(record, true, true);
  QXApplication earlier;
  storeSample(earlier, true, true);
  earlier.setShortClient("earlier");
  int const points = qxtest::failEachInTurn([&](int k) {
    SCOPED_TRACE("buffer " + std::to_string(k));
    QXSessionMsg holder;
    EXPECT_EQ(holder.fill(earlier), 1);
    clearEvents();
    int result = -1;
    if (!qxtest::withNthBufferFailing(k, [&] { result = holder.fill(record); })) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(shown(holder.message()), freshlyFilled(record));
      return false;
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(qxtest::raisedExactly(events_, &record, {kQXEventNoMemory}));
    std::vector<std::string> expected = kEmpty;
    for (int i = 0; i + 1 < k; ++i) expected[i] = kSample[i];
    if (k > 2) expected[kBuffers] = std::to_string(kSampleType);  // appType follows the client
    EXPECT_EQ(shown(holder.message()), expected);
    return true;
  });
  EXPECT_EQ(points, kBuffers);
}

// A move hands the buffers on and leaves the source empty; a move assignment
// releases what the target held; a holder moved onto itself keeps its own.
TEST_F(MessageTest, HolderMovesItsMessage) {
  QXApplication record, other;
  storeSample(record, true, true);
  storeSample(other, false, true);
  std::vector<std::string> const full = freshlyFilled(record);
  std::vector<std::string> const numberOnly = freshlyFilled(other);

  QXSessionMsg source;
  ASSERT_EQ(source.fill(record), 1);
  char const* const scope = source.message().scopeName;
  QXSessionMsg moved(std::move(source));
  EXPECT_EQ(shown(moved.message()), full);
  EXPECT_EQ(moved.message().scopeName, scope) << "the buffer itself moves, not a copy";
  EXPECT_EQ(shown(source.message()), kEmpty);

  QXSessionMsg target;
  ASSERT_EQ(target.fill(other), 1);
  target = std::move(moved);
  EXPECT_EQ(shown(target.message()), full);
  EXPECT_EQ(shown(moved.message()), kEmpty);

  QXSessionMsg& same = target;
  target = std::move(same);
  EXPECT_EQ(shown(target.message()), full);

  QXSessionMsg empty;
  target = std::move(empty);
  EXPECT_EQ(shown(target.message()), kEmpty);

  ASSERT_EQ(moved.fill(other), 1);  // a moved-from holder fills again
  EXPECT_EQ(shown(moved.message()), numberOnly);
  EXPECT_TRUE(events_.empty());
}

// release() hands the message over, buffers and all; the holder is empty
// and releases nothing more.
TEST_F(MessageTest, HolderHandsTheMessageOver) {
  QXApplication record;
  storeSample(record, true, true);
  NWApplication handed{};
  {
    QXSessionMsg holder;
    ASSERT_EQ(holder.fill(record), 1);
    char const* const scope = holder.message().scopeName;
    handed = holder.release();
    EXPECT_EQ(handed.scopeName, scope);
    EXPECT_EQ(shown(holder.message()), kEmpty);
    EXPECT_EQ(shown(holder.release()), kEmpty);
  }
  EXPECT_EQ(shown(handed), freshlyFilled(record));
  QXApplication::releaseSessionMsg(handed);
  EXPECT_TRUE(events_.empty());
}

}  // namespace
