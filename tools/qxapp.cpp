// SPDX-License-Identifier: Apache-2.0
// qxapp: shows what QXApplication records send and how they compare, for
// support engineers. This file is its command line: the help, the reading of
// the arguments into a Request, and main; driver.h runs the request on
// records, output.h shows the result. Its commands, options and exit
// statuses are those that tools/help.txt gives.
//
// The records work in the C locale: the tool never sets the process locale,
// so compare decides as it does inside any component. The user's character
// set is read into a locale object of its own, only to decide which texts
// may be shown as they are.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "appclient/qxappclient.h"
#include "appclient/qxappclient_version.h"
#include "tools/driver.h"
#include "tools/output.h"
#include "tools/shown_text.h"

namespace qxapp {
// The text of tools/help.txt, which the build turns into a source file.
extern char const kHelpText[];
}  // namespace qxapp

namespace {

using qxapp::Identity;
using qxapp::IdentityOption;
using qxapp::Invocation;
using qxapp::printDiagnostic;
using qxapp::quoted;
using qxapp::Request;

constexpr int kExitUsage = 2;
constexpr int kExitOutput = 3;

// A section of the help text: the lines after "@ NAME" up to the blank line
// before the next section. The build ends the text as if one followed. Only
// the names of sections that help.txt holds are asked for, each by a case of
// the tests.
std::string_view helpSection(std::string const& name) {
  std::string_view const text = qxapp::kHelpText;
  std::string const head = "\n@ " + name + "\n";
  std::size_t const start = text.find(head) + head.size();
  return text.substr(start, text.find("\n\n@ ", start) + 1 - start);
}

void printHelp(std::string const& name, std::FILE* stream = stdout) {
  std::string_view const section = helpSection(name);
  (void)std::fwrite(section.data(), 1, section.size(), stream);
}

// The tool's version, from the headers it was built with, then the version
// of the library it loaded, which may be a later 1.y.
int printVersion() {
  (void)std::printf("qxapp %s\nlibqxappclient %s\n", QXAPPCLIENT_VERSION_STRING,
                    QXApplication::version());
  return 0;
}

struct Command {
  char const* name;     // also the name of its help section
  bool identities;      // takes the IDENTITY options
  bool other;           // and the --other- ones
  char const* operand;  // the one operand it takes, or null
  int (*run)(Request const& request, Invocation& invocation);
};
constexpr Command kCommands[] = {
    {"message", true, false, nullptr, &qxapp::runMessage},
    {"number", false, false, "TEXT", &qxapp::runNumber},
    {"compare", true, true, nullptr, &qxapp::runCompare},
};

Command const* findCommand(char const* name) {
  for (Command const& command : kCommands) {
    if (std::strcmp(name, command.name) == 0) return &command;
  }
  return nullptr;
}

// A command's usage: what it does, its IDENTITY options when it takes them,
// the options of every command, and its exit status.
int printUsage(Command const& command) {
  printHelp(command.name);
  if (command.identities) {
    (void)std::putchar('\n');
    printHelp("identity");
  }
  (void)std::putchar('\n');
  printHelp("options");
  (void)std::putchar('\n');
  printHelp(std::string(command.name) + " exit");
  return 0;
}

// The line of a bad command line: what is wrong, and where to look.
std::string usageError(std::string const& what, Command const* command, char const* hint = "") {
  std::string const usage = command == nullptr ? "qxapp" : std::string("qxapp ") + command->name;
  return what + " (" + hint + "see " + usage + " --help)";
}

int badUsage(std::string const& line) {
  printDiagnostic(line);
  return kExitUsage;
}

bool isHelpWord(char const* word) {
  return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0 ||
         std::strcmp(word, "help") == 0;
}

// The rest of word after prefix, or null when word does not start with it.
char const* withoutPrefix(char const* word, char const* prefix) {
  std::size_t const length = std::strlen(prefix);
  return std::strncmp(word, prefix, length) == 0 ? word + length : nullptr;
}

// The words after a command, read.
struct CommandLine {
  bool helpAsked = false;  // a help word stood among the options
  std::string error;       // the first thing wrong, said only when no help was asked
  Request request;
};

// Keeps the first thing wrong with the command line.
void refuse(CommandLine* line, std::string const& error) {
  if (line->error.empty()) line->error = error;
}

// The identity option that name (an option without its "=value") names for
// the command, and the identity it sets; null when there is none.
IdentityOption const* findIdentityOption(Command const& command, char const* name,
                                         CommandLine* line, Identity** identity) {
  char const* part = command.identities ? withoutPrefix(name, "--") : nullptr;
  if (part == nullptr) return nullptr;
  *identity = &line->request.first;
  if (command.other && withoutPrefix(part, "other-") != nullptr) {
    part = withoutPrefix(part, "other-");
    *identity = &line->request.other;
  }
  return qxapp::findIdentityOption(part);
}

// Reads the option at argv[*index] and its value, as --name=value or as
// --name value, and moves *index past what it read.
void readOption(Command const& command, int argc, char** argv, int* index, CommandLine* line,
                qxapp::Charset const& charset) {
  char const* const word = argv[*index];
  char const* const equals = std::strchr(word, '=');
  std::string const name = equals == nullptr ? std::string(word) : std::string(word, equals);
  Identity* identity = nullptr;
  IdentityOption const* const option = findIdentityOption(command, name.c_str(), line, &identity);
  if (option == nullptr) {
    char const* const hint =
        command.operand != nullptr ? "a TEXT that starts with - goes after --; " : "";
    refuse(line, usageError("unknown option " + quoted(word, charset), &command, hint));
    return;
  }
  if (equals == nullptr && *index + 1 == argc) {
    refuse(line, usageError("missing value for " + name, &command));
    return;
  }
  char const* const value = equals != nullptr ? equals + 1 : argv[++*index];
  if (option->field != nullptr) {
    identity->*option->field = value;
  } else if (!qxapp::parseType(value, &identity->type)) {
    refuse(line,
           usageError(name + " needs a 32-bit integer, not " + quoted(value, charset), &command));
  }
  identity->named = identity->named || option->named;
}

// Reads the words after the command, left to right, to the end: a help word
// among the options asks for the usage whatever else the line holds.
void readCommandLine(Command const& command, int argc, char** argv, CommandLine* line,
                     qxapp::Charset const& charset) {
  bool options = true;
  for (int i = 0; i < argc; ++i) {
    char const* const word = argv[i];
    if (options && std::strcmp(word, "--") == 0) {
      options = false;
    } else if (options && isHelpWord(word)) {
      line->helpAsked = true;
    } else if (options && std::strcmp(word, "--json") == 0) {
      line->request.json = true;
    } else if (!options || word[0] != '-' || word[1] == '\0') {
      line->request.operands.push_back(word);
    } else {
      readOption(command, argc, argv, &i, line, charset);
    }
  }
  if (command.operand == nullptr && !line->request.operands.empty()) {
    refuse(line,
           usageError("unexpected argument " + quoted(line->request.operands.front(), charset),
                      &command));
  }
  if (command.operand != nullptr && line->request.operands.size() != 1) {
    refuse(line, usageError(std::string(command.name) + " takes one " + command.operand, &command));
  }
}

// qxapp help [COMMAND]: the usage of the tool, or of one command.
int runHelpCommand(int argc, char** argv, qxapp::Charset const& charset) {
  if (argc == 0) {
    printHelp("usage");
    return 0;
  }
  Command const* const command = findCommand(argv[0]);
  if (command == nullptr) {
    return badUsage(usageError("unknown command " + quoted(argv[0], charset), nullptr));
  }
  if (argc > 1) {
    return badUsage(usageError("unexpected argument " + quoted(argv[1], charset), nullptr));
  }
  return printUsage(*command);
}

int runTool(int argc, char** argv, Invocation& invocation) {
  if (argc < 2) {
    printHelp("usage", stderr);
    return kExitUsage;
  }
  char const* const word = argv[1];
  if (isHelpWord(word)) return runHelpCommand(argc - 2, argv + 2, invocation.charset);
  if (std::strcmp(word, "--version") == 0) {
    if (argc == 2) return printVersion();
    return badUsage(
        usageError("unexpected argument " + quoted(argv[2], invocation.charset), nullptr));
  }
  Command const* const command = findCommand(word);
  if (command == nullptr) {
    return badUsage(usageError("unknown command " + quoted(word, invocation.charset), nullptr));
  }
  CommandLine line;
  readCommandLine(*command, argc - 2, argv + 2, &line, invocation.charset);
  if (line.helpAsked) return printUsage(*command);
  if (!line.error.empty()) return badUsage(line.error);
  return command->run(line.request, invocation);
}

}  // namespace

int main(int argc, char** argv) {
  Invocation invocation;
  qxapp::collectEvents(invocation);
  int const status = runTool(argc, argv, invocation);
  if (qxapp::outputWritten()) return status;
  (void)std::fputs("qxapp: the output could not be written\n", stderr);
  return kExitOutput;
}
