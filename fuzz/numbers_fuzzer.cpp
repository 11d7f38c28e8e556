// SPDX-License-Identifier: Apache-2.0
// Fuzzes the number readers: any stored text is read as the plain model in
// number_model.h reads it, by both storing operations, and reading leaves the
// text unchanged. A text of 25 or more characters is refused by init and by
// setNumberString and changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "appclient/qxappclient.h"
#include "event_recorder.h"
#include "number_model.h"

namespace {

std::vector<EvReport> events;

void check(bool ok, char const* what, std::string const& text) {
  if (ok) return;
  std::fprintf(stderr, "numbers_fuzzer: %s for \"%s\"\n", what, text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  EvEvent::setHandler(&qxtest::recordEvent, &events);
  // The text ends at the first NUL, as the record would see it.
  std::string const text(reinterpret_cast<char const*>(data),
                         strnlen(reinterpret_cast<char const*>(data), size));
  bool const fits = text.size() <= 24;

  QXApplication byInit;
  events.clear();
  check(byInit.init(text.c_str()) == (fits ? 1 : 0), "init result", text);
  check(events.size() == (fits ? 0u : 1u), "init events", text);
  QXApplication bySetter;
  bySetter.setNumberString(text.c_str());
  check(events.size() == (fits ? 0u : 1u), "setNumberString raised", text);

  for (QXApplication const* record : {&byInit, &bySetter}) {
    int const vorlen = fits ? qxmodel::vorlenID(text) : 0;
    int const number = fits ? qxmodel::appNumber(text) : 0;
    check(record->getVorlenID() == vorlen, "getVorlenID", text);
    check(record->getAppNumber() == number, "getAppNumber", text);
    char const* stored = record->getAppNumberString();
    check(fits ? stored != nullptr && text == stored : stored == nullptr, "stored text", text);
  }
  return 0;
}
