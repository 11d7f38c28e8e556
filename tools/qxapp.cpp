// qxapp: shows what a QXApplication record would send, for support engineers.
//
//   qxapp message [options]  builds a record the way a caller would and
//                            prints the session message it fills
//   qxapp number TEXT        prints the two numbers read from a number string
//
// Exit status: 0 done, 1 the library refused the input, 2 bad command line,
// 3 the output could not be written.
//
// Diagnostics go to stderr only on the way to a failing status, so one that
// cannot be written is ignored: the status still tells, and there is nowhere
// else to report it.
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "appclient/qxappclient.h"
#include "appclient/qxappclient_version.h"
#include "appclient/qxsessionmsg.h"
#include "events/evevent.h"
#include "netmsg/nwapplication.h"

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOutput = 3;

char const kUsage[] =
    "usage: qxapp message [--scope S] [--client C] [--type N] [--instance I]\n"
    "                     [--subclient S] [--backup-set B] [--number V:N]\n"
    "                     [--short-client X]\n"
    "       qxapp number TEXT\n"
    "       qxapp --help\n"
    "       qxapp --version\n"
    "\n"
    "message  stores the identity given, as a caller would, and prints the\n"
    "         session message the record fills, field by field with its offset.\n"
    "         A name option or --type stores a named identity (six-argument init\n"
    "         with --instance, else five-argument); a name left out is passed as\n"
    "         null, for the library to refuse. --number stores a number string,\n"
    "         --short-client a short client name, which is sent in place of the\n"
    "         client name.\n"
    "number   prints the vorlen id and the application number read from TEXT.\n";

void recordEvent(EvReport const& report, void* context) {
  static_cast<std::vector<int>*>(context)->push_back(report.code);
}

// Reports a call the library refused, by the events it raised; quietly is
// what the refusal means when it raised none.
int refused(std::vector<int> const& codes, char const* quietly) {
  if (codes.empty()) (void)std::fprintf(stderr, "qxapp: refused: %s\n", quietly);
  for (int code : codes) {
    (void)std::fprintf(stderr, "qxapp: refused: 0x%08x %s\n", static_cast<unsigned>(code),
                       QXApplication::eventMeaning(code));
  }
  return kExitRefused;
}

int badUsage(char const* what, char const* argument) {
  (void)std::fprintf(stderr, "qxapp: %s%s (see qxapp --help)\n", what, argument);
  return kExitUsage;
}

// Prints the usage asked for; a failed write shows in outputWritten.
int help() {
  (void)std::fputs(kUsage, stdout);
  return 0;
}

// The tool's version, from the headers it was built with, then the version
// of the library it loaded, which may be a later 1.y.
int version() {
  std::printf("qxapp %s\nlibqxappclient %s\n", QXAPPCLIENT_VERSION_STRING,
              QXApplication::version());
  return 0;
}

// Every write to stdout is checked here, once: the stream keeps its error
// indicator after a failed write, and the flush writes what is still buffered.
bool outputWritten() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0; }

// Accepts exactly a decimal 32-bit integer, negative ones included.
bool parseType(char const* text, QXAppType* type) {
  if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text)) != 0) return false;
  errno = 0;
  char* end = nullptr;
  long const value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  *type = static_cast<QXAppType>(value);
  return true;
}

struct MessageOptions {
  bool help = false;   // --help came before any bad option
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

struct TextOption {
  char const* flag;
  char const* MessageOptions::*field;
  bool named;
};
constexpr TextOption kTextOptions[] = {
    {"--scope", &MessageOptions::scope, true},
    {"--client", &MessageOptions::client, true},
    {"--instance", &MessageOptions::instance, true},
    {"--subclient", &MessageOptions::subclient, true},
    {"--backup-set", &MessageOptions::backupSet, true},
    {"--number", &MessageOptions::number, false},
    {"--short-client", &MessageOptions::shortClient, false},
};

// Prints a text in quotes, with quotes, backslashes and unprintable bytes
// escaped, or (null).
void printText(std::size_t offset, char const* field, char const* text) {
  std::printf("%3zu %-13s ", offset, field);
  if (text == nullptr) {
    std::puts("(null)");
    return;
  }
  std::putchar('"');
  for (char const* cursor = text; *cursor != '\0'; ++cursor) {
    unsigned char const byte = static_cast<unsigned char>(*cursor);
    if (byte == '"' || byte == '\\') {
      std::printf("\\%c", byte);
    } else if (std::isprint(byte) != 0) {
      std::putchar(byte);
    } else {
      std::printf("\\x%02x", byte);
    }
  }
  std::puts("\"");
}

void printInt(std::size_t offset, char const* field, int value) {
  std::printf("%3zu %-13s %d\n", offset, field, value);
}

void printMessage(NWApplication const& msg) {
  printText(offsetof(NWApplication, scopeName), "scopeName", msg.scopeName);
  printText(offsetof(NWApplication, clientName), "clientName", msg.clientName);
  printInt(offsetof(NWApplication, appType), "appType", msg.appType);
  printText(offsetof(NWApplication, subclientName), "subclientName", msg.subclientName);
  printText(offsetof(NWApplication, instanceName), "instanceName", msg.instanceName);
  printText(offsetof(NWApplication, backupSetName), "backupSetName", msg.backupSetName);
  printText(offsetof(NWApplication, numberString), "numberString", msg.numberString);
  printInt(offsetof(NWApplication, hasNames), "hasNames", msg.hasNames);
  printInt(offsetof(NWApplication, hasNumber), "hasNumber", msg.hasNumber);
}

TextOption const* findTextOption(char const* flag) {
  for (TextOption const& option : kTextOptions) {
    if (std::strcmp(flag, option.flag) == 0) return &option;
  }
  return nullptr;
}

// Reads the options of `qxapp message`, up to a --help. Returns 0, or the exit
// status of a bad command line.
int readMessageOptions(int argc, char** argv, MessageOptions* options) {
  for (int i = 0; i < argc; ++i) {
    char const* const flag = argv[i];
    if (std::strcmp(flag, "--help") == 0) {
      options->help = true;
      return 0;
    }
    TextOption const* const text = findTextOption(flag);
    bool const isType = std::strcmp(flag, "--type") == 0;
    if (text == nullptr && !isType) {
      return badUsage(flag[0] == '-' ? "unknown option " : "unexpected argument ", flag);
    }
    if (i + 1 == argc) return badUsage("missing value for ", flag);
    char const* const value = argv[++i];
    if (isType) {
      if (!parseType(value, &options->type)) {
        return badUsage("--type needs a 32-bit integer, not ", value);
      }
      options->named = true;
    } else {
      options->*text->field = value;
      options->named = options->named || text->named;
    }
  }
  return 0;
}

// Stores the identity given, as a caller would. Returns 0, or the exit status
// of the library's refusal.
int storeIdentity(MessageOptions const& options, QXApplication& record,
                  std::vector<int> const& codes) {
  if (options.named) {
    int const stored = options.instance != nullptr
                           ? record.init(options.scope, options.client, options.type,
                                         options.instance, options.subclient, options.backupSet)
                           : record.init(options.scope, options.client, options.type,
                                         options.subclient, options.backupSet);
    if (stored == 0) return refused(codes, "scope or instance name longer than 1023 characters");
  }
  if (options.number != nullptr && record.init(options.number) == 0) {
    return refused(codes, "number string");
  }
  // Both inits above empty the short client name, so it is set last.
  if (options.shortClient != nullptr) record.setShortClient(options.shortClient);
  return 0;
}

int runMessage(int argc, char** argv, std::vector<int> const& codes) {
  MessageOptions options;
  int const read = readMessageOptions(argc, argv, &options);
  if (read != 0) return read;
  if (options.help) return help();

  QXApplication record;
  int const stored = storeIdentity(options, record, codes);
  if (stored != 0) return stored;

  QXSessionMsg msg;
  int const filled = msg.fill(record);
  if (filled != 0) printMessage(msg.message());
  return filled != 0 ? 0 : refused(codes, "message not filled");
}

int runNumber(int argc, char** argv, std::vector<int> const& codes) {
  if (argc != 1) return badUsage("number takes one TEXT", "");
  QXApplication record;
  if (record.init(argv[0]) == 0) return refused(codes, "number string");
  std::printf("vorlen id          %d\n", record.getVorlenID());
  std::printf("application number %d\n", record.getAppNumber());
  return 0;
}

int runCommand(int argc, char** argv, std::vector<int> const& codes) {
  if (argc < 2) {
    (void)std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  char const* const command = argv[1];
  if (std::strcmp(command, "--help") == 0) return help();
  if (std::strcmp(command, "--version") == 0) return version();
  if (std::strcmp(command, "message") == 0) return runMessage(argc - 2, argv + 2, codes);
  if (std::strcmp(command, "number") == 0) return runNumber(argc - 2, argv + 2, codes);
  return badUsage("unknown command ", command);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> codes;
  EvEvent::setHandler(&recordEvent, &codes);
  int const status = runCommand(argc, argv, codes);
  if (outputWritten()) return status;
  (void)std::fputs("qxapp: the output could not be written\n", stderr);
  return kExitOutput;
}
