// SPDX-License-Identifier: Apache-2.0
// Fuzzes initFromSessionMsg, the receiving end of the session message. The
// input decodes into a receiving record, then into a message: either a
// hostile one (any flags, null texts, texts of every length around the
// limits, texts that end at an unreadable page without a NUL, unreadable
// texts in a part the flags leave out, texts a getter of the receiving
// record returned) or one that a second record filled (the round trip).
// A model of the record says what the first failing test is, or what is
// stored; the result, the events, the buffers taken and every field of the
// record must be the model's, and a record that took the message must answer
// as a fresh one that took it. A round trip must also make the two records
// name the same application both ways round, and the receiver send the same
// message again. A client-name buffer may be made to fail.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "allocation_injector.h"
#include "appclient/qxappclient.h"
#include "event_recorder.h"
#include "netmsg/nwapplication.h"
#include "record_model.h"

namespace {

[[noreturn]] void fault(char const* what) {
  std::fprintf(stderr, "receive_fuzzer: %s\n", what);
  std::abort();
}

void check(bool ok, char const* what) {
  if (!ok) fault(what);
}

std::vector<EvReport> raised;

constexpr std::size_t kMaxName = QXApplication::kNameCapacity - 1;
constexpr std::size_t kMaxNumber = QXApplication::kNumberCapacity - 1;

// Chars that end at an unreadable page, with no NUL among them: a text
// taken from its end is unterminated, and a read past the page faults.
class Guard {
 public:
  Guard() {
    std::size_t const page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t const readable = (kLongest / page + 1) * page;
    void* const base =
        mmap(nullptr, readable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    check(base != MAP_FAILED, "mmap");
    end_ = static_cast<char*>(base) + readable;
    std::memset(base, 'g', readable);
    check(mprotect(end_, page, PROT_NONE) == 0, "mprotect");
  }
  static constexpr std::size_t kLongest = 2 * QXApplication::kNameCapacity;
  // length chars without a NUL; 0 gives a text of which nothing is readable.
  char const* unterminated(std::size_t length) const { return end_ - length; }

 private:
  char* end_;
};

using qxmodel::Field;
using qxmodel::kBackupSet;
using qxmodel::kClient;
using qxmodel::kInstance;
using qxmodel::kNumber;
using qxmodel::kScope;
using qxmodel::kSubclient;
using qxmodel::RecordModel;

// A text of the input, up to max chars, cut at its first NUL as the record
// reads it.
std::string takeString(FuzzedDataProvider& in, std::size_t max) {
  std::string text = in.ConsumeRandomLengthString(max);
  return text.substr(0, std::strlen(text.c_str()));
}

// A record built by the operations a caller uses, and its state.
void build(FuzzedDataProvider& in, QXApplication& record, RecordModel& state) {
  if (in.ConsumeBool()) {
    std::size_t const max = in.ConsumeBool() ? kMaxName : 12;
    std::string const scope = takeString(in, max), client = takeString(in, 3 * max),
                      instance = takeString(in, max), subclient = takeString(in, max),
                      backupSet = takeString(in, max);
    int const type = in.ConsumeIntegral<int>();
    check(record.init(scope.c_str(), client.c_str(), QXAppType{type}, instance.c_str(),
                      subclient.c_str(), backupSet.c_str()) == 1,
          "building: named init refused");
    state.scope = scope;
    state.client = client;
    state.appType = type;
    state.instance = instance;
    state.subclient = subclient;
    state.backupSet = backupSet;
    state.hasNames = true;
  }
  if (in.ConsumeBool()) {
    state.number = takeString(in, kMaxNumber);
    record.setNumberString(state.number.c_str());
    state.hasNumber = true;
  }
  if (in.ConsumeBool()) {
    state.shortClient = takeString(in, 20);
    record.setShortClient(state.shortClient.c_str());
  }
  if (in.ConsumeBool()) {
    state.appTypeName = takeString(in, 20);
    record.setAppTypeName(state.appTypeName.c_str());
  }
  if (in.ConsumeBool()) {
    for (int& id : state.ids) id = in.ConsumeIntegral<int>();
    record.setNumerics(state.ids[0], state.ids[1], state.ids[2], state.ids[3]);
  }
}

// Every field of record against state: the getters, the scope name and the
// flags through a session message, and the fields hidden behind a clear
// flag through compare, which reads the other record's fields whatever its
// flags say.
void checkState(QXApplication& record, RecordModel const& s) {
  char const* const mismatch = qxmodel::recordMismatch(record, s);
  if (mismatch != nullptr) fault(mismatch);
  NWApplication msg{};
  check(record.constructSessionMsg(msg) == 1, "session message of the state");
  check(msg.hasNames == (s.hasNames ? 1 : 0) && msg.hasNumber == (s.hasNumber ? 1 : 0), "flags");
  check(!s.hasNames || s.scope == msg.scopeName, "scope name");
  QXApplication::releaseSessionMsg(msg);
  if (!s.hasNumber) {
    QXApplication probe;
    probe.setNumberString(s.number.c_str());
    check(probe.compare(record) == 1, "number string behind a clear flag");
  }
  if (!s.hasNames && s.client) {
    QXApplication probe;
    check(probe.init(s.scope.c_str(), s.client->c_str(), QXAppType{s.appType}, s.instance.c_str(),
                     s.subclient.c_str(), s.backupSet.c_str()) == 1,
          "names held behind a clear flag taken by a named init");
    check(probe.compare(record) == 1, "names behind a clear flag");
  }
}

// The text fields of a message, in the order of the six-argument init.
constexpr Field kMessageTexts[] = {kScope, kClient, kInstance, kSubclient, kBackupSet, kNumber};

// A text of the message: where it points, and what the model reads there
// when the receive starts. from names the field of the receiving record it
// points into (-1: none); the scope has no getter, so nothing points there.
struct Text {
  char const* at = nullptr;
  std::optional<std::string> value;
  int from = -1;
};

struct Message {
  int hasNames = 0, hasNumber = 0, appType = 0;
  std::array<Text, qxmodel::kFields> texts;  // those of kMessageTexts
};

// A text for slot of a hostile message, given the flag of its part.
Text takeText(FuzzedDataProvider& in, std::deque<std::string>& texts, Guard const& guard,
              QXApplication const& record, RecordModel const& s, Field slot, bool partRead) {
  std::size_t const limit = slot == kNumber ? kMaxNumber : kMaxName;
  Text text;
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:  // null
      return text;
    case 1: {  // a text of any length around the limit, of the input's chars
      std::size_t const length = in.ConsumeIntegralInRange<std::size_t>(0, 2 * limit + 2);
      texts.push_back(takeString(in, length));
      texts.back().resize(length, 'x');
      text.value = texts.back();
      text.at = texts.back().c_str();
      return text;
    }
    case 2:
    case 3: {  // what a getter of the receiving record returns
      static constexpr Field kGetters[] = {
          kClient,   qxmodel::kShortClient, qxmodel::kAppTypeName, kNumber, kInstance, kSubclient,
          kBackupSet};
      Field const field = kGetters[in.ConsumeIntegralInRange(0, 6)];
      text.from = field;
      text.at = qxmodel::getText(record, field);
      if (text.at != nullptr) text.value = s.text(field);
      return text;
    }
    case 4:  // unterminated past the limit; the client name has none
      if (slot == kClient) return text;
      {
        std::size_t const length =
            in.ConsumeIntegralInRange<std::size_t>(limit + 1, Guard::kLongest);
        text.at = guard.unterminated(length);
        text.value = std::string(length, 'g');
      }
      return text;
    default:  // nothing readable at all, where nothing may be read
      if (partRead) return text;
      text.at = guard.unterminated(0);
      text.value = std::string();  // never read
      return text;
  }
}

// Whether the text of slot points into a name the receive stores before
// it: that text is read as that store left it (Field lists the three names
// in the order they are stored).
bool storedBefore(Text const& text, Field slot) {
  return text.from >= kInstance && text.from < slot;
}

// What the receive must do: its result, its events, its buffers, and the
// state it leaves.
struct Outcome {
  int result = 0;
  std::vector<qxtest::Raised> events;
  std::vector<std::size_t> buffers;
  RecordModel after;
};

Outcome model(Message const& m, RecordModel const& before, bool bufferFails) {
  Outcome out;
  out.after = before;
  auto flag = [](int f) { return f == 0 || f == 1; };
  if (!flag(m.hasNames) || !flag(m.hasNumber) || m.hasNames + m.hasNumber == 0) return out;
  auto const& t = m.texts;
  auto refused = [&out](std::vector<qxtest::Raised> events) {
    out.events = std::move(events);
    return out;
  };
  auto length = [&t](Field slot) { return t[slot].value->size(); };
  if (m.hasNames == 1) {
    if (!t[kScope].value) return refused({kQXEventScopeNameNull});
    if (!t[kClient].value) return refused({kQXEventClientNameNull});
    if (!t[kSubclient].value) return refused({kQXEventSubclientNameNull});
    if (!t[kInstance].value) return refused({kQXEventInstanceNameNull});
    if (!t[kBackupSet].value) return refused({kQXEventBackupSetNameNull});
    if (length(kSubclient) > kMaxName) return refused({{kQXEventSubclientNameTooLong, {1024}}});
    if (length(kBackupSet) > kMaxName) return refused({{kQXEventBackupSetNameTooLong, {1024}}});
    if (length(kScope) > kMaxName || length(kInstance) > kMaxName) return out;
  }
  if (m.hasNumber == 1) {
    if (!t[kNumber].value) return out;
    if (length(kNumber) > kMaxNumber) return refused({kQXEventNumberStringTooLong});
  }
  if (m.hasNames == 1) {
    out.buffers = {length(kClient) + 1};
    if (bufferFails) return refused({kQXEventNoMemory});
  }
  RecordModel& s = out.after;
  if (m.hasNames == 1) {
    s.client = t[kClient].value;
    s.scope = *t[kScope].value;
    s.appType = m.appType;
    // Each of these reads its text as it stands when its store runs: a name
    // stored before it in this call shows its new text (Field lists these
    // three in the order they are stored).
    for (Field slot : {kInstance, kSubclient, kBackupSet}) {
      s.text(slot) =
          storedBefore(t[slot], slot) ? s.text(static_cast<Field>(t[slot].from)) : *t[slot].value;
    }
    s.shortClient.clear();
  }
  if (m.hasNumber == 1) s.number = *t[kNumber].value;  // as it was tested
  s.emptyPartsLeftOut(m.hasNames == 1, m.hasNumber == 1);
  s.hasNames = m.hasNames == 1;
  s.hasNumber = m.hasNumber == 1;
  out.result = 1;
  return out;
}

NWApplication toMessage(Message const& m) {
  auto at = [&m](Field slot) { return const_cast<char*>(m.texts[slot].at); };
  NWApplication msg{};
  msg.scopeName = at(kScope);
  msg.clientName = at(kClient);
  msg.appType = m.appType;
  msg.instanceName = at(kInstance);
  msg.subclientName = at(kSubclient);
  msg.backupSetName = at(kBackupSet);
  msg.numberString = at(kNumber);
  msg.hasNames = m.hasNames;
  msg.hasNumber = m.hasNumber;
  return msg;
}

// The model's message of a filled NWApplication: texts of the sender's own.
Message fromFilled(NWApplication const& msg) {
  Message m;
  m.hasNames = msg.hasNames;
  m.hasNumber = msg.hasNumber;
  m.appType = msg.appType;
  char const* const at[] = {msg.scopeName,     msg.clientName,    msg.instanceName,
                            msg.subclientName, msg.backupSetName, msg.numberString};
  for (std::size_t i = 0; i < std::size(kMessageTexts); ++i) {
    Text& text = m.texts[kMessageTexts[i]];
    text.at = at[i];
    if (at[i] != nullptr) text.value = at[i];
  }
  return m;
}

bool sameText(char const* left, char const* right) {
  if (left == nullptr || right == nullptr) return left == right;
  return std::strcmp(left, right) == 0;
}

bool sameMessage(NWApplication const& a, NWApplication const& b) {
  return sameText(a.scopeName, b.scopeName) && sameText(a.clientName, b.clientName) &&
         a.appType == b.appType && sameText(a.subclientName, b.subclientName) &&
         sameText(a.instanceName, b.instanceName) && sameText(a.backupSetName, b.backupSetName) &&
         sameText(a.numberString, b.numberString) && a.hasNames == b.hasNames &&
         a.hasNumber == b.hasNumber;
}

// Whether a fresh record takes m as the receiving record does: unless a
// name of m points into a name the receiving record stores before it.
bool freshReadsAlike(Message const& m) {
  if (m.hasNames != 1) return true;
  for (Field slot : {kInstance, kSubclient, kBackupSet}) {
    if (storedBefore(m.texts[slot], slot)) return false;
  }
  return true;
}

// A record that took a message must answer as a fresh record that took the
// same one, whatever it held before: in the identity readers, in the message
// it fills, and in compare both ways against every probe (among them probes
// of what it held before, and each of the two records).
void checkAsFresh(QXApplication& reused, QXApplication& fresh, std::vector<QXApplication> probes) {
  for (Field field : {kClient, kInstance, kSubclient, kBackupSet, kNumber}) {
    check(sameText(qxmodel::getText(reused, field), qxmodel::getText(fresh, field)),
          "reused record: a text differs from a fresh record's");
  }
  check(reused.getAppType() == fresh.getAppType() && reused.getVorlenID() == fresh.getVorlenID() &&
            reused.getAppNumber() == fresh.getAppNumber(),
        "reused record: a number differs from a fresh record's");
  NWApplication reusedMsg{};
  NWApplication freshMsg{};
  check(reused.constructSessionMsg(reusedMsg) == 1 && fresh.constructSessionMsg(freshMsg) == 1,
        "reused and fresh records' messages");
  check(sameMessage(reusedMsg, freshMsg), "reused record: its message differs from a fresh one's");
  QXApplication::releaseSessionMsg(reusedMsg);
  QXApplication::releaseSessionMsg(freshMsg);
  probes.emplace_back(reused);
  probes.emplace_back(fresh);
  for (QXApplication const& probe : probes) {
    check(probe.compare(reused) == probe.compare(fresh), "reused record: a probe tells it apart");
    check(reused.compare(probe) == fresh.compare(probe), "reused record: it tells a probe apart");
  }
}

// Probes of what the model's record holds: its number string alone, and its
// names alone when it has a client name.
std::vector<QXApplication> probesOf(RecordModel const& s) {
  std::vector<QXApplication> probes(2);
  probes[0].setNumberString(s.number.c_str());
  if (s.client) {
    check(probes[1].init(s.scope.c_str(), s.client->c_str(), QXAppType{s.appType},
                         s.instance.c_str(), s.subclient.c_str(), s.backupSet.c_str()) == 1,
          "names probe");
  }
  return probes;
}

int takeFlag(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
    case 1:
    case 2:
      return 1;
    case 3:
    case 4:
      return 0;
    case 5:
      return 2;
    case 6:
      return -1;
    default:
      return in.ConsumeIntegral<int>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  static Guard const guard;
  EvEvent::setHandler(&qxtest::recordEvent, &raised);
  FuzzedDataProvider in(data, size);

  QXApplication record;
  RecordModel before;
  build(in, record, before);
  bool const roundTrip = in.ConsumeBool();

  QXApplication sender;
  RecordModel senderState;
  NWApplication filled{};
  std::deque<std::string> texts;
  Message m;
  if (roundTrip) {
    build(in, sender, senderState);
    check(sender.constructSessionMsg(filled) == 1, "sender's session message");
    m = fromFilled(filled);
  } else {
    m.hasNames = takeFlag(in);
    m.hasNumber = takeFlag(in);
    m.appType = in.ConsumeIntegral<int>();
    for (Field slot : kMessageTexts) {
      bool const partRead = (slot == kNumber ? m.hasNumber : m.hasNames) == 1;
      m.texts[slot] = takeText(in, texts, guard, record, before, slot, partRead);
    }
  }
  bool const bufferFails = in.ConsumeBool();
  Outcome const want = model(m, before, bufferFails);
  // Taken first, while the texts of m that point into record still hold
  // what the receive into record will read.
  QXApplication fresh;
  bool const freshTook = fresh.initFromSessionMsg(toMessage(m)) == 1;
  std::vector<QXApplication> const probes = probesOf(before);

  raised.clear();
  int result = -1;
  std::vector<std::size_t> buffers;
  {
    qxtest::FailNothrowNew injector(bufferFails ? 1 : 0);
    result = record.initFromSessionMsg(toMessage(m));
    buffers = injector.sizes();
  }
  check(result == want.result, "result");
  std::string const mismatch = qxtest::eventMismatch(raised, &record, want.events);
  if (!mismatch.empty()) fault(mismatch.c_str());
  check(buffers == want.buffers, "buffers taken");
  checkState(record, want.after);
  if (result == 1 && freshReadsAlike(m)) {
    check(freshTook, "a fresh record refused what the reused one took");
    checkAsFresh(record, fresh, probes);
  }

  if (roundTrip) {
    bool const shortSent = senderState.hasNames && !senderState.shortClient.empty();
    if (result == 1 && shortSent) {
      check(senderState.shortClient == record.getClient(), "short client name received");
    } else if (result == 1) {
      check(record.compare(sender) == 1, "receiver against sender");
      check(sender.compare(record) == 1, "sender against receiver");
    }
    if (result == 1) {
      NWApplication again{};
      check(record.constructSessionMsg(again) == 1, "receiver's session message");
      check(sameMessage(again, filled), "the receiver sends another message");
      QXApplication::releaseSessionMsg(again);
    }
    QXApplication::releaseSessionMsg(filled);
  }
  raised.clear();
  return 0;
}
