// SPDX-License-Identifier: Apache-2.0
#include "tools/output.h"

#include <cstddef>
#include <cstdio>

namespace qxapp {

namespace {

// Renders command results as plain text or a single line of JSON on stdout, with diagnostics and
// plain-text refusals going to stderr. Both forms of a session message walk the same field table,
// so they show the same fields in the same order. Writes to stdout are not checked where they
// happen; outputWritten answers for all of them at the end.
char const* jsonBool(bool value) { return value ? "true" : "false"; }

// The fields of a message in the order of their offsets.
struct MessageField {
  char const* name;
  std::size_t offset;
  // Each row sets exactly one of text and value. The printers test only text, so a row with both
  // null would read through a null member pointer.
  char* NWApplication::*text;  // null for an int field
  int NWApplication::*value;
};
constexpr MessageField kMessageFields[] = {
    {"scopeName", offsetof(NWApplication, scopeName), &NWApplication::scopeName, nullptr},
    {"clientName", offsetof(NWApplication, clientName), &NWApplication::clientName, nullptr},
    {"appType", offsetof(NWApplication, appType), nullptr, &NWApplication::appType},
    {"subclientName", offsetof(NWApplication, subclientName), &NWApplication::subclientName,
     nullptr},
    {"instanceName", offsetof(NWApplication, instanceName), &NWApplication::instanceName, nullptr},
    {"backupSetName", offsetof(NWApplication, backupSetName), &NWApplication::backupSetName,
     nullptr},
    {"numberString", offsetof(NWApplication, numberString), &NWApplication::numberString, nullptr},
    {"hasNames", offsetof(NWApplication, hasNames), nullptr, &NWApplication::hasNames},
    {"hasNumber", offsetof(NWApplication, hasNumber), nullptr, &NWApplication::hasNumber},
};

// One line per field: its offset, its name, and its text in quotes, (null),
// or its value.
void printMessageText(NWApplication const& msg, Charset const& charset) {
  for (MessageField const& field : kMessageFields) {
    // The longest names, such as subclientName, have 13 letters, so the values line up in one
    // column.
    std::printf("%3zu %-13s ", field.offset, field.name);
    if (field.text == nullptr) {
      std::printf("%d\n", msg.*field.value);
    } else {
      char const* const text = msg.*field.text;
      // The null test comes before quoted; its temporary string lives until puts returns.
      std::puts(text == nullptr ? "(null)" : quoted(text, charset).c_str());
    }
  }
}

// {"scopeName":{"offset":0,"text":...},...,"appType":{"offset":16,"value":...},...}
void printMessageJson(NWApplication const& msg, Charset const& charset) {
  std::string json = "{";
  for (MessageField const& field : kMessageFields) {
    // The size is 1 only while the opening brace stands alone, so the first field gets no comma.
    if (json.size() > 1) json += ',';
    json += "\"" + std::string(field.name) + "\":{\"offset\":" + std::to_string(field.offset) + ",";
    // jsonText supplies the whole member, its "text" key included, so only the int branch writes a
    // key here.
    json += field.text == nullptr ? "\"value\":" + std::to_string(msg.*field.value)
                                  : jsonText(msg.*field.text, charset);
    json += '}';
  }
  std::puts((json + "}").c_str());
}

}  // namespace

void printDiagnostic(std::string const& line) {
  (void)std::fprintf(stderr, "qxapp: %s\n", line.c_str());
}

bool outputWritten() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0; }

void printMessage(NWApplication const& msg, Charset const& charset, bool json) {
  if (json) {
    printMessageJson(msg, charset);
  } else {
    printMessageText(msg, charset);
  }
}

void printNumbers(char const* text, int vorlen, int number, bool wellFormed, Charset const& charset,
                  bool json) {
  if (json) {
    // Only JSON carries wellFormed; in text form, runNumber warns on stderr instead.
    std::printf("{%s,\"vorlenId\":%d,\"appNumber\":%d,\"wellFormed\":%s}\n",
                jsonText(text, charset).c_str(), vorlen, number, jsonBool(wellFormed));
  } else {
    std::printf("vorlen id          %d\n", vorlen);
    std::printf("application number %d\n", number);
  }
}

void printComparison(bool same, Rule const& rule, bool json) {
  if (json) {
    // The rule's words go in unescaped, so they must hold no quote or backslash.
    std::printf("{\"same\":%s,\"rule\":\"%s\"}\n", jsonBool(same), rule.json);
  } else {
    std::printf("%s: %s\n", same ? "same" : "different", rule.text);
  }
}

void printRefusal(Refusal const& refusal, Charset const& charset, bool json) {
  if (json) {
    // Event 0 leaves the array empty; event 255 gives [255], where the text form shows 0x000000ff.
    std::printf("{\"refused\":{\"events\":[%s],\"reason\":{\"code\":%d,%s}}}\n",
                refusal.event == 0 ? "" : std::to_string(refusal.event).c_str(), refusal.reason,
                jsonText(refusal.text.c_str(), charset).c_str());
  } else if (refusal.event == 0) {
    printDiagnostic("refused without an event: " + refusal.text);
  } else {
    std::string line = "refused: ";
    // The cast matches %x, which takes an unsigned int.
    appendFormatted(line, "0x%08x ", static_cast<unsigned>(refusal.event));
    printDiagnostic(line + refusal.text);
  }
}

}  // namespace qxapp
