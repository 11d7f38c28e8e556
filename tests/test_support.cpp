#include "test_support.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <tuple>

#include "netmsg/nwapplication.h"

namespace qxtest {
namespace {

// Injector state. The counters are atomic so that a stray allocation on
// another thread cannot tear them; the size log is only written while a
// FailNothrowNew lives, from the thread under test.
std::atomic<bool> nothrowActive{false};
std::atomic<int> nothrowCalls{0};
std::atomic<int> nothrowFailAt{0};
std::mutex sizeLock;
std::vector<std::size_t>& sizeLog() {
  static std::vector<std::size_t> log;
  return log;
}

std::atomic<bool> throwingActive{false};
std::atomic<int> throwingCalls{0};
std::atomic<int> throwingAt{0};

// Set while the nothrow new[] below runs. It logs the size and takes its block
// from the ordinary new[], which without a sanitizer calls the plain operator
// new: that must then neither count nor throw, so that ThrowingNew counts the
// same calls in every build.
thread_local bool insideNothrowArray = false;

void recordEvent(EvReport const& report, void* context) {
  static_cast<std::vector<EvReport>*>(context)->push_back(report);
}

}  // namespace

void EventTest::SetUp() { EvEvent::setHandler(&recordEvent, &events_); }

void EventTest::TearDown() { EvEvent::setHandler(nullptr, nullptr); }

std::vector<int> EventTest::codes() const {
  std::vector<int> result;
  for (EvReport const& report : events_) result.push_back(report.code);
  return result;
}

std::vector<int> intArguments(EvReport const& report) {
  std::vector<int> result;
  for (EvArgument const& argument : report.arguments) {
    EXPECT_EQ(argument.type, EvEvent::kIntArgument);
    result.push_back(EvEvent::intArgument(argument));
  }
  return result;
}

::testing::AssertionResult raisedExactly(std::vector<EvReport> const& events, EvEvent const* source,
                                         std::vector<int> const& codes) {
  std::vector<int> seen;
  for (EvReport const& report : events) seen.push_back(report.code);
  if (seen != codes) {
    auto failure = ::testing::AssertionFailure() << "raised";
    for (int code : seen) failure << " 0x" << std::hex << code;
    failure << " (expected";
    for (int code : codes) failure << " 0x" << std::hex << code;
    return failure << ")";
  }
  for (EvReport const& report : events) {
    if (report.source != source) {
      return ::testing::AssertionFailure()
             << "0x" << std::hex << report.code << " raised on another object";
    }
    if (report.detail != 0 || report.flags != 0) {
      return ::testing::AssertionFailure()
             << "0x" << std::hex << report.code << " raised with detail " << std::dec
             << report.detail << " and flags " << report.flags;
    }
  }
  return ::testing::AssertionSuccess();
}

FailNothrowNew::FailNothrowNew(int failAt) {
  {
    std::lock_guard<std::mutex> guard(sizeLock);
    sizeLog().clear();
  }
  nothrowCalls = 0;
  nothrowFailAt = failAt;
  nothrowActive = true;
}

FailNothrowNew::~FailNothrowNew() { nothrowActive = false; }

int FailNothrowNew::calls() const { return nothrowCalls; }

std::vector<std::size_t> FailNothrowNew::sizes() const {
  std::lock_guard<std::mutex> guard(sizeLock);
  return sizeLog();
}

ThrowingNew::ThrowingNew(int throwAt) {
  throwingCalls = 0;
  throwingAt = throwAt;
  throwingActive = true;
}

ThrowingNew::~ThrowingNew() { throwingActive = false; }

int ThrowingNew::calls() const { return throwingCalls; }

namespace {

std::optional<std::string> textOrNull(char const* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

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

RecordView viewWithMessage(QXApplication& record) {
  RecordView view = viewOf(record);
  NWApplication msg{};
  EXPECT_EQ(record.constructSessionMsg(msg), 1) << "session message for a view";
  view.messageRead = true;
  view.scope = textOrNull(msg.scopeName);
  view.hasNames = msg.hasNames;
  view.hasNumber = msg.hasNumber;
  QXApplication::releaseSessionMsg(msg);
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
  if (!view.messageRead) return out << " (no session message) }";
  printText(out, "scope", view.scope);
  return out << " hasNames=" << view.hasNames << " hasNumber=" << view.hasNumber << " }";
}

}  // namespace qxtest

// The replacements. Each forwards to the ordinary allocator of the same form,
// so that every buffer is released by the matching delete.
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept {
  using namespace qxtest;
  insideNothrowArray = true;
  void* block = nullptr;
  bool fail = false;
  if (nothrowActive) {
    int const call = ++nothrowCalls;
    {
      std::lock_guard<std::mutex> guard(sizeLock);
      sizeLog().push_back(size);
    }
    fail = call == nothrowFailAt;
  }
  try {
    if (!fail) block = ::operator new[](size);
  } catch (std::bad_alloc const&) {
    block = nullptr;
  }
  insideNothrowArray = false;
  return block;
}

void operator delete[](void* block, std::nothrow_t const&) noexcept { ::operator delete[](block); }

void* operator new(std::size_t size) {
  using namespace qxtest;
  if (throwingActive && !insideNothrowArray && ++throwingCalls == throwingAt) {
    throw std::bad_alloc();
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

// The nothrow form of the plain new is replaced too, so that every form of the
// plain new takes its block from malloc: the block it gives is released by the
// delete above, and a sanitizer sees malloc paired with free, not its own
// operator new with free.
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block, std::nothrow_t const&) noexcept { std::free(block); }
