// SPDX-License-Identifier: Apache-2.0
// qxapp: shows what QXApplication records send and how they compare, for
// support engineers.
//
//   qxapp message [--json] [IDENTITY...]   prints the session message a record fills
//   qxapp number [--json] [--] TEXT        prints the two numbers read from a number string
//   qxapp compare [--json] [IDENTITY...] [--other-IDENTITY...]
//                                          tells whether two records name one application
//   qxapp help [COMMAND]                   usage; also --help and -h, before or after a command
//   qxapp --version
//
// Exit status of message and number: 0 done, 1 the library refused the input,
// 2 bad command line, 3 the output could not be written. Of compare, in the
// manner of cmp and diff: 0 same, 1 different, 2 bad command line, 3 the
// output could not be written, 4 the library refused an identity.
//
// The records work in the C locale: the tool never sets the process locale,
// so compare decides as it does inside any component. The user's character
// set is read into a locale object of its own, only to decide which texts
// may be shown as they are.
//
// Diagnostics go to stderr; one that cannot be written is ignored: the status
// still tells of a failure, and there is nowhere else to report it.
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "appclient/qxappclient.h"
#include "appclient/qxappclient_version.h"
#include "appclient/qxsessionmsg.h"
#include "events/evevent.h"
#include "netmsg/nwapplication.h"
#include "tools/shown_text.h"

namespace {

using qxapp::appendFormatted;
using qxapp::Charset;
using qxapp::jsonText;
using qxapp::quoted;

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOutput = 3;
constexpr int kExitDifferent = 1;       // compare
constexpr int kExitCompareRefused = 4;  // compare, whose 1 means different

constexpr std::size_t kNameLimit = QXApplication::kNameCapacity - 1;
constexpr std::size_t kNumberLimit = QXApplication::kNumberCapacity - 1;

char const kUsage[] =
    "usage: qxapp message [--json] [IDENTITY...]\n"
    "       qxapp number [--json] [--] TEXT\n"
    "       qxapp compare [--json] [IDENTITY...] [--other-IDENTITY...]\n"
    "       qxapp help [COMMAND]    (or --help, -h; after a command, its usage)\n"
    "       qxapp --version\n"
    "\n"
    "message  prints the session message that a record fills\n"
    "number   prints the two numbers that a record reads from a number string\n"
    "compare  tells whether two records name the same application\n"
    "\n"
    "qxapp COMMAND --help shows the options and the exit status of a command.\n";

char const kIdentityHelp[] =
    "\n"
    "IDENTITY:\n"
    "  --scope S, --client C, --type N, --instance I, --subclient S, --backup-set B\n"
    "                     a named identity: any of these stores one, by the\n"
    "                     six-argument init when --instance is given, else by the\n"
    "                     five-argument one; a name left out is passed as null,\n"
    "                     for the library to refuse. N is a 32-bit integer.\n"
    "  --number V:N       a number string, stored by init\n"
    "  --short-client X   a short client name, set last; sent in place of the\n"
    "                     client name when the record has names and X is not empty\n";

char const kCommonHelp[] =
    "\n"
    "Options:\n"
    "  --json             one JSON object on standard output instead of text\n"
    "  --                 ends the options\n"
    "  --help, -h, help   this usage\n"
    "\n"
    "Texts are shown in quotes, with \" and \\ behind a backslash, printable UTF-8\n"
    "as it is when the terminal's character set is UTF-8, and every other byte\n"
    "as \\xHH. In JSON a text is a string; one that is not valid UTF-8 has U+FFFD\n"
    "in place of each stray byte and, beside it, \"hex\": all its bytes in hex.\n"
    "\n";

// The tool's version, from the headers it was built with, then the version
// of the library it loaded, which may be a later 1.y.
int printVersion() {
  (void)std::printf("qxapp %s\nlibqxappclient %s\n", QXAPPCLIENT_VERSION_STRING,
                    QXApplication::version());
  return 0;
}

char const* jsonBool(bool value) { return value ? "true" : "false"; }

struct Context {
  Charset charset{""};     // the user's, from the environment
  std::vector<int> codes;  // the events raised since the last clear, in order
};

void recordEvent(EvReport const& report, void* context) {
  static_cast<std::vector<int>*>(context)->push_back(report.code);
}

// One line on stderr.
void say(std::string const& line) { (void)std::fprintf(stderr, "qxapp: %s\n", line.c_str()); }

// Every write to stdout is checked here, once: the stream keeps its error
// indicator after a failed write, and the flush writes what is still buffered.
bool outputWritten() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0; }

// A named identity, a number string and a short client name, as given.
struct Identity {
  bool named = false;  // some part of a named identity was given
  char const* scope = nullptr;
  char const* client = nullptr;
  QXAppType type{};
  char const* instance = nullptr;
  char const* subclient = nullptr;
  char const* backupSet = nullptr;
  char const* number = nullptr;
  char const* shortClient = nullptr;
};

struct IdentityOption {
  char const* name;              // after "--", or "--other-" for the other record
  char const* Identity::*field;  // null for --type
  bool named;                    // part of the named identity
  int missingEvent;              // raised when a named init lacks it, or 0
  int tooLongEvent;              // raised when over the limit, or 0: refused without an event
  std::size_t limit;             // the longest text the record takes, or 0: any
};
constexpr IdentityOption kIdentityOptions[] = {
    {"scope", &Identity::scope, true, kQXEventScopeNameNull, 0, kNameLimit},
    {"client", &Identity::client, true, kQXEventClientNameNull, 0, 0},
    {"type", nullptr, true, 0, 0, 0},
    {"instance", &Identity::instance, true, 0, 0, kNameLimit},
    {"subclient", &Identity::subclient, true, kQXEventSubclientNameNull,
     kQXEventSubclientNameTooLong, kNameLimit},
    {"backup-set", &Identity::backupSet, true, kQXEventBackupSetNameNull,
     kQXEventBackupSetNameTooLong, kNameLimit},
    {"number", &Identity::number, false, 0, kQXEventNumberStringTooLong, kNumberLimit},
    {"short-client", &Identity::shortClient, false, 0, 0, 0},
};

// An option's name as the user wrote it: prefix "--" or "--other-"; a null
// prefix stands for the operand TEXT of qxapp number.
std::string label(IdentityOption const& option, char const* prefix) {
  return prefix == nullptr ? std::string("TEXT") : prefix + std::string(option.name);
}

// Says why the library refused an identity: each event it raised, with the
// option that caused it; after a refusal without an event, on one line, the
// names over the length that the record takes.
void reportRefusal(Identity const& identity, char const* prefix, Context const& context) {
  for (int code : context.codes) {
    std::string line = "refused: ";
    appendFormatted(line, "0x%08x ", static_cast<unsigned>(code));
    line += QXApplication::eventMeaning(code);
    for (IdentityOption const& option : kIdentityOptions) {
      if (code == option.missingEvent) line += " (no " + label(option, prefix) + " given)";
      // The library raises a too-long event only for a text that it was given,
      // and no event has the code 0 of an option without one.
      if (code == option.tooLongEvent) {
        line += " (" + label(option, prefix) + " has " +
                std::to_string(std::strlen(identity.*option.field)) + " characters)";
      }
    }
    say(line);
  }
  if (!context.codes.empty()) return;
  std::string line = "refused without an event";
  char const* separator = ": ";
  for (IdentityOption const& option : kIdentityOptions) {
    char const* const value = option.field == nullptr ? nullptr : identity.*option.field;
    if (option.tooLongEvent == 0 && option.limit != 0 && value != nullptr &&
        std::strlen(value) > option.limit) {
      line += separator + label(option, prefix) + " longer than " + std::to_string(option.limit) +
              " characters (it has " + std::to_string(std::strlen(value)) + ")";
      separator = ", ";
    }
  }
  say(line);
}

// Stores an identity the way a caller would: a named init when some part of
// a name was given (the six-argument one with an instance), then init with
// the number string, then the short client name, which both inits empty.
// Returns false after saying why the library refused.
bool storeIdentity(Identity const& identity, char const* prefix, QXApplication& record,
                   Context& context) {
  context.codes.clear();
  if (identity.named) {
    int const stored = identity.instance != nullptr
                           ? record.init(identity.scope, identity.client, identity.type,
                                         identity.instance, identity.subclient, identity.backupSet)
                           : record.init(identity.scope, identity.client, identity.type,
                                         identity.subclient, identity.backupSet);
    if (stored == 0) {
      reportRefusal(identity, prefix, context);
      return false;
    }
  }
  if (identity.number != nullptr && record.init(identity.number) == 0) {
    reportRefusal(identity, prefix, context);
    return false;
  }
  if (identity.shortClient != nullptr) record.setShortClient(identity.shortClient);
  return true;
}

struct CommandLine {
  bool help = false;  // a help word came before anything wrong
  bool json = false;
  Identity first;
  Identity other;  // compare's second record
  std::vector<char const*> operands;
};

struct Command {
  char const* name;
  char const* about;    // the usage up to its options
  char const* exits;    // the end of the usage: its exit status
  bool identities;      // takes the IDENTITY options
  bool other;           // and the --other- ones
  char const* operand;  // the one operand it takes, or null
  int (*run)(CommandLine const& line, Context& context);
};

// A bad command line: says what and where to look, returns its status.
int badUsage(std::string const& what, Command const* command, char const* hint = "") {
  std::string const usage = command == nullptr ? "qxapp" : std::string("qxapp ") + command->name;
  say(what + " (" + hint + "see " + usage + " --help)");
  return kExitUsage;
}

int printUsage(Command const& command) {
  (void)std::fputs(command.about, stdout);
  if (command.identities) (void)std::fputs(kIdentityHelp, stdout);
  (void)std::fputs(kCommonHelp, stdout);
  (void)std::fputs(command.exits, stdout);
  return 0;
}

bool isHelp(char const* word) {
  return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0 ||
         std::strcmp(word, "help") == 0;
}

// The rest of word after prefix, or null when word does not start with it.
char const* after(char const* word, char const* prefix) {
  std::size_t const length = std::strlen(prefix);
  return std::strncmp(word, prefix, length) == 0 ? word + length : nullptr;
}

// The identity option that word names for the command, and the identity it
// sets; null when there is none.
IdentityOption const* findIdentityOption(Command const& command, char const* word,
                                         CommandLine* line, Identity** identity) {
  char const* name = command.identities ? after(word, "--") : nullptr;
  if (name == nullptr) return nullptr;
  *identity = &line->first;
  if (command.other && after(name, "other-") != nullptr) {
    name = after(name, "other-");
    *identity = &line->other;
  }
  for (IdentityOption const& option : kIdentityOptions) {
    if (std::strcmp(name, option.name) == 0) return &option;
  }
  return nullptr;
}

// Reads [+-]DIGITS at text. Returns where it ends, or null without digits;
// clears *fits when the value lies outside the int range. A value past the
// range of long long reads as LLONG_MIN or LLONG_MAX, outside it too.
char const* readDecimal(char const* text, bool* fits, long long* value = nullptr) {
  char const* const digits = text + (*text == '+' || *text == '-' ? 1 : 0);
  if (*digits < '0' || *digits > '9') return nullptr;
  char* end = nullptr;
  long long const read = std::strtoll(text, &end, 10);
  if (read < INT_MIN || read > INT_MAX) *fits = false;
  if (value != nullptr) *value = read;
  return end;
}

// Accepts exactly a decimal 32-bit integer, negative ones included.
bool parseType(char const* text, QXAppType* type) {
  bool fits = true;
  long long value = 0;
  char const* const end = readDecimal(text, &fits, &value);
  if (end == nullptr || *end != '\0' || !fits) return false;
  *type = static_cast<QXAppType>(value);
  return true;
}

// Reads the option at argv[*index] and its value, and moves *index to the value.
// Returns 0, or the status of a bad command line after saying what is wrong.
int readOption(Command const& command, int argc, char** argv, int* index, CommandLine* line,
               Context const& context) {
  char const* const word = argv[*index];
  Identity* identity = nullptr;
  IdentityOption const* const option = findIdentityOption(command, word, line, &identity);
  if (option == nullptr) {
    char const* const hint =
        command.operand != nullptr ? "a TEXT that starts with - goes after --; " : "";
    return badUsage("unknown option " + quoted(word, context.charset), &command, hint);
  }
  if (*index + 1 == argc) return badUsage(std::string("missing value for ") + word, &command);
  char const* const value = argv[++*index];
  if (option->field != nullptr) {
    identity->*option->field = value;
  } else if (!parseType(value, &identity->type)) {
    return badUsage(
        std::string(word) + " needs a 32-bit integer, not " + quoted(value, context.charset),
        &command);
  }
  identity->named = identity->named || option->named;
  return 0;
}

// Reads the words after the command, left to right, up to a help word.
// Returns 0, or the status of a bad command line after saying what is wrong.
int readCommandLine(Command const& command, int argc, char** argv, CommandLine* line,
                    Context const& context) {
  bool options = true;
  for (int i = 0; i < argc; ++i) {
    char const* const word = argv[i];
    if (options && std::strcmp(word, "--") == 0) {
      options = false;
    } else if (options && isHelp(word)) {
      line->help = true;
      return 0;
    } else if (options && std::strcmp(word, "--json") == 0) {
      line->json = true;
    } else if (!options || word[0] != '-' || word[1] == '\0') {
      line->operands.push_back(word);
    } else {
      int const read = readOption(command, argc, argv, &i, line, context);
      if (read != 0) return read;
    }
  }
  if (command.operand == nullptr && !line->operands.empty()) {
    return badUsage("unexpected argument " + quoted(line->operands.front(), context.charset),
                    &command);
  }
  if (command.operand != nullptr && line->operands.size() != 1) {
    return badUsage(std::string(command.name) + " takes one " + command.operand, &command);
  }
  return 0;
}

// The fields of a message in the order of their offsets.
struct MessageField {
  char const* name;
  std::size_t offset;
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
void printMessage(NWApplication const& msg, Charset const& charset) {
  for (MessageField const& field : kMessageFields) {
    std::printf("%3zu %-13s ", field.offset, field.name);
    if (field.text == nullptr) {
      std::printf("%d\n", msg.*field.value);
    } else {
      char const* const text = msg.*field.text;
      std::puts(text == nullptr ? "(null)" : quoted(text, charset).c_str());
    }
  }
}

// {"scopeName":{"offset":0,"text":...},...,"appType":{"offset":16,"value":...},...}
void printMessageJson(NWApplication const& msg, Charset const& charset) {
  std::string json = "{";
  for (MessageField const& field : kMessageFields) {
    if (json.size() > 1) json += ',';
    json += "\"" + std::string(field.name) + "\":{\"offset\":" + std::to_string(field.offset) + ",";
    json += field.text == nullptr ? "\"value\":" + std::to_string(msg.*field.value)
                                  : jsonText(msg.*field.text, charset);
    json += '}';
  }
  std::puts((json + "}").c_str());
}

// Options that the message cannot carry as given are named on stderr.
void warnUnsent(Identity const& identity) {
  if (identity.shortClient == nullptr) return;
  if (!identity.named) {
    say("warning: --short-client is not sent: a record sends it only with a named identity");
  } else if (*identity.shortClient == '\0') {
    say("warning: an empty --short-client is not sent; the client name is sent");
  }
}

int runMessage(CommandLine const& line, Context& context) {
  QXApplication record;
  if (!storeIdentity(line.first, "--", record, context)) return kExitRefused;

  QXSessionMsg msg;  // releases the buffers on every path
  if (msg.fill(record) == 0) {
    reportRefusal(line.first, "--", context);
    return kExitRefused;
  }
  if (line.json) {
    printMessageJson(msg.message(), context.charset);
  } else {
    printMessage(msg.message(), context.charset);
  }
  warnUnsent(line.first);
  return 0;
}

struct NumberForm {
  bool wellFormed;  // DIGITS:DIGITS, each with an optional sign
  bool fits;        // and both numbers within the int range
};
NumberForm formOf(char const* text) {
  NumberForm form{false, true};
  char const* const colon = readDecimal(text, &form.fits);
  if (colon == nullptr || *colon != ':') return form;
  char const* const end = readDecimal(colon + 1, &form.fits);
  form.wellFormed = end != nullptr && *end == '\0';
  return form;
}

int runNumber(CommandLine const& line, Context& context) {
  char const* const text = line.operands.front();
  Identity given;
  given.number = text;
  QXApplication record;
  if (!storeIdentity(given, nullptr, record, context)) return kExitRefused;
  int const vorlen = record.getVorlenID();
  int const number = record.getAppNumber();
  NumberForm const form = formOf(text);
  if (line.json) {
    std::printf("{%s,\"vorlenId\":%d,\"appNumber\":%d,\"wellFormed\":%s}\n",
                jsonText(text, context.charset).c_str(), vorlen, number, jsonBool(form.wellFormed));
  } else {
    std::printf("vorlen id          %d\n", vorlen);
    std::printf("application number %d\n", number);
  }
  if (!form.wellFormed) {
    say("warning: " + quoted(text, context.charset) +
        " is not of the form DIGITS:DIGITS, so this reading is probably not what was meant");
  } else if (!form.fits) {
    say("warning: " + quoted(text, context.charset) +
        " holds a number outside the int range, which reads as the nearest int");
  }
  return 0;
}

// The rule by which compare decides, chosen by the first record's identity.
struct Rule {
  char const* json;
  char const* text;
};
constexpr Rule kByNumber{"number strings", "decided by the number strings, byte for byte"};
constexpr Rule kByNames{"names and type",
                        "decided by the names, letter case ignored, and the type"};
constexpr Rule kNoIdentity{"no identity",
                           "the first record has no identity, so it matches nothing"};

int runCompare(CommandLine const& line, Context& context) {
  QXApplication first;
  QXApplication other;
  if (!storeIdentity(line.first, "--", first, context) ||
      !storeIdentity(line.other, "--other-", other, context)) {
    return kExitCompareRefused;
  }
  bool const same = first.compare(other) != 0;
  Rule const& rule = line.first.number != nullptr ? kByNumber
                     : line.first.named           ? kByNames
                                                  : kNoIdentity;
  if (line.json) {
    std::printf("{\"same\":%s,\"rule\":\"%s\"}\n", jsonBool(same), rule.json);
  } else {
    std::printf("%s: %s\n", same ? "same" : "different", rule.text);
  }
  if (line.first.shortClient != nullptr) say("warning: compare does not look at --short-client");
  if (line.other.shortClient != nullptr) {
    say("warning: compare does not look at --other-short-client");
  }
  return same ? 0 : kExitDifferent;
}

constexpr Command kCommands[] = {
    {"message",
     "usage: qxapp message [--json] [IDENTITY...]\n"
     "\n"
     "Stores the identity given, as a caller would, and prints the session message\n"
     "that the record fills, field by field with its offset; a field that the\n"
     "message did not receive shows as (null). With --json, one object with a\n"
     "member per field: {\"scopeName\": {\"offset\": 0, \"text\": \"s\"}, ...,\n"
     "\"appType\": {\"offset\": 16, \"value\": 7}, ...}, the text of a field not\n"
     "filled being null.\n",
     "Exit status: 0 printed, 1 the library refused the identity, 2 bad command\n"
     "line, 3 the output could not be written.\n",
     true, false, nullptr, &runMessage},
    {"number",
     "usage: qxapp number [--json] [--] TEXT\n"
     "\n"
     "Stores TEXT as a number string, as init does, and prints the vorlen id and\n"
     "the application number that the record reads from it: leading ':' are\n"
     "skipped, the vorlen id runs to the next ':', and the application number\n"
     "starts right after that ':'; each is read as atoi reads it. A TEXT that is\n"
     "not of the form DIGITS:DIGITS (each with an optional sign), or that holds a\n"
     "number outside the int range, draws a warning: the reading is then probably\n"
     "not what was meant. A TEXT that starts with - goes after --. With --json:\n"
     "{\"text\": TEXT, \"vorlenId\": N, \"appNumber\": N, \"wellFormed\": true or false}.\n",
     "Exit status: 0 printed, 1 the library refused TEXT (25 or more characters),\n"
     "2 bad command line, 3 the output could not be written.\n",
     false, false, "TEXT", &runNumber},
    {"compare",
     "usage: qxapp compare [--json] [IDENTITY...] [--other-IDENTITY...]\n"
     "\n"
     "Builds two records, the first from IDENTITY and the other from the same\n"
     "options with --other- (--other-scope S, --other-number V:N, ...), and tells\n"
     "whether the first names the same application as the other. The first\n"
     "record chooses the rule: when it has a number string, the two number\n"
     "strings, byte for byte; else, when it has names, the names (letter case\n"
     "ignored) and the type; a first record with neither matches nothing. Short\n"
     "client names play no part. With --json: {\"same\": true or false, \"rule\":\n"
     "\"number strings\", \"names and type\" or \"no identity\"}.\n",
     "Exit status, in the manner of cmp and diff: 0 same, 1 different, 2 bad\n"
     "command line, 3 the output could not be written, 4 the library refused an\n"
     "identity.\n",
     true, true, nullptr, &runCompare},
};

Command const* findCommand(char const* name) {
  for (Command const& command : kCommands) {
    if (std::strcmp(name, command.name) == 0) return &command;
  }
  return nullptr;
}

// qxapp help [COMMAND]: the usage of the tool, or of one command.
int help(int argc, char** argv, Context const& context) {
  if (argc == 0) {
    (void)std::fputs(kUsage, stdout);
    return 0;
  }
  Command const* const command = findCommand(argv[0]);
  if (command == nullptr) {
    return badUsage("unknown command " + quoted(argv[0], context.charset), nullptr);
  }
  if (argc > 1) return badUsage("unexpected argument " + quoted(argv[1], context.charset), nullptr);
  return printUsage(*command);
}

int runTool(int argc, char** argv, Context& context) {
  if (argc < 2) {
    (void)std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  char const* const word = argv[1];
  if (isHelp(word)) return help(argc - 2, argv + 2, context);
  if (std::strcmp(word, "--version") == 0) {
    if (argc == 2) return printVersion();
    return badUsage("unexpected argument " + quoted(argv[2], context.charset), nullptr);
  }
  Command const* const command = findCommand(word);
  if (command == nullptr)
    return badUsage("unknown command " + quoted(word, context.charset), nullptr);
  CommandLine line;
  int const read = readCommandLine(*command, argc - 2, argv + 2, &line, context);
  if (read != 0) return read;
  if (line.help) return printUsage(*command);
  return command->run(line, context);
}

}  // namespace

int main(int argc, char** argv) {
  Context context;
  EvEvent::setHandler(&recordEvent, &context.codes);
  int const status = runTool(argc, argv, context);
  if (outputWritten()) return status;
  (void)std::fputs("qxapp: the output could not be written\n", stderr);
  return kExitOutput;
}
