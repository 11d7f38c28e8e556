// SPDX-License-Identifier: Apache-2.0
#include "test_support.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <tuple>

#include "appclient/qxsessionmsg.h"
#include "netmsg/nwapplication.h"

namespace qxtest {

// The handler keeps a pointer to events_, so TearDown must remove it before the fixture is
// destroyed. A fixture that overrides either method has to call this one as well.
void EventTest::SetUp() { EvEvent::setHandler(&recordEvent, &events_); }

void EventTest::TearDown() { EvEvent::setHandler(nullptr, nullptr); }

std::vector<int> EventTest::codes() const {
  std::vector<int> result;
  for (EvReport const& report : events_) result.push_back(report.code);
  return result;
}

::testing::AssertionResult raisedExactly(std::vector<EvReport> const& events, EvEvent const* source,
                                         std::vector<Raised> const& expected) {
  std::string const mismatch = eventMismatch(events, source, expected);
  if (mismatch.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << mismatch;
}

std::vector<Raised> refusalEvents(int code) {
  if (code == 0) return {};
  if (code == kQXEventSubclientNameTooLong || code == kQXEventBackupSetNameTooLong) {
    return {{code, {static_cast<int>(QXApplication::kNameCapacity)}}};
  }
  // The int converts to a Raised without arguments, so this is a list of one event, not a vector
  // of code elements.
  return {code};
}

// The probe's count decides, not the operation's outcome. If the operation makes two calls, n = 2
// gives true and n = 3 gives false, which ends failEachInTurn with a result of 2. The probe's
// destructor stops the injection even if the operation throws.
bool withNthBufferFailing(int n, std::function<void()> const& operation) {
  FailNothrowNew probe(n);
  operation();
  return probe.calls() >= n;
}

// Only a std::bad_alloc that leaves the operation gives true; one it catches itself gives false,
// even though the n-th call was reached. Any other exception passes through to the caller.
bool withNthNewThrowing(int n, std::function<void()> const& operation) {
  bool threw = false;
  {
    // Lives in its own block so that counting and throwing end before the result is returned.
    ThrowingNew thrower(n);
    try {
      operation();
    } catch (std::bad_alloc const&) {
      threw = true;
    }
  }
  return threw;
}

namespace {

std::optional<std::string> textOrNull(char const* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

// The tuple holds references into v, so it must not outlive it. Equality compares just what is
// listed here: a field added to RecordView needs an entry too, or differences in it go unnoticed.
auto fields(RecordView const& v) {
  return std::tie(v.client, v.instance, v.subclient, v.backupSet, v.shortClient, v.appTypeName,
                  v.numberString, v.vorlenId, v.appNumber, v.appType, v.ids, v.messageRead, v.scope,
                  v.hasNames, v.hasNumber);
}

// Texts longer than this are shown by their first characters, their length
// and a checksum, so that two long texts that differ anywhere still print
// differently.
constexpr std::size_t kShownText = 40;

void printText(std::ostream& out, char const* label, std::optional<std::string> const& text) {
  out << ' ' << label << '=';
  if (!text) {
    out << "null";
  } else if (text->size() <= kShownText) {
    out << '"' << *text << '"';
  } else {
    std::uint32_t sum = 2166136261u;  // FNV-1a
    // Unsigned bytes keep characters from 0x80 up from being sign-extended before the xor, and the
    // product wraps modulo 2^32.
    for (unsigned char c : *text) sum = (sum ^ c) * 16777619u;
    out << '"' << text->substr(0, 20) << "...\"(" << std::dec << text->size() << " chars, #"
        << std::hex << sum << std::dec << ')';
  }
}

}  // namespace

bool RecordView::operator==(RecordView const& other) const {
  return fields(*this) == fields(other);
}

RecordView viewOf(QXApplication const& record) {
  RecordView view;
  view.client = textOrNull(record.getClient());
  view.instance = record.getInstance();
  view.subclient = record.getSubclient();
  view.backupSet = record.getBackupSet();
  view.shortClient = record.getShortClient();
  view.appTypeName = record.getAppTypeName();
  view.numberString = textOrNull(record.getAppNumberString());
  view.vorlenId = record.getVorlenID();
  view.appNumber = record.getAppNumber();
  view.appType = static_cast<int>(record.getAppType());
  view.ids = {record.getClientID(), record.getInstanceID(), record.getSubclientID(),
              record.getBkpSetID()};
  return view;
}

// The getters are read before the message is filled. A failed fill is reported but does not stop
// the function. The result never equals one from viewOf, because messageRead differs, so compare
// only views taken the same way.
RecordView viewWithMessage(QXApplication& record) {
  RecordView view = viewOf(record);
  QXSessionMsg holder;
  EXPECT_EQ(holder.fill(record), 1) << "session message for a view";
  NWApplication const& msg = holder.message();
  view.messageRead = true;
  // Copies the text, so the view stays valid once holder is destroyed on return.
  view.scope = textOrNull(msg.scopeName);
  view.hasNames = msg.hasNames;
  view.hasNumber = msg.hasNumber;
  return view;
}

std::ostream& operator<<(std::ostream& out, RecordView const& view) {
  out << '{';
  printText(out, "client", view.client);
  printText(out, "instance", view.instance);
  printText(out, "subclient", view.subclient);
  printText(out, "backupSet", view.backupSet);
  printText(out, "shortClient", view.shortClient);
  printText(out, "appTypeName", view.appTypeName);
  printText(out, "numberString", view.numberString);
  out << " vorlenId=" << view.vorlenId << " appNumber=" << view.appNumber
      << " appType=" << view.appType << " ids=" << view.ids[0] << ',' << view.ids[1] << ','
      << view.ids[2] << ',' << view.ids[3];
  // Without a message, scope and the flags hold only their defaults, so they are left out rather
  // than printed as if read.
  if (!view.messageRead) return out << " (no session message) }";
  printText(out, "scope", view.scope);
  return out << " hasNames=" << view.hasNames << " hasNumber=" << view.hasNumber << " }";
}

}  // namespace qxtest
