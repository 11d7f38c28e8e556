// SPDX-License-Identifier: Apache-2.0
// qxapp's record driver: stores the identities a command line gave into
// records, the way a caller would, runs a command on them, and hands the
// result to the output.
#ifndef QX_TOOLS_DRIVER_H_
#define QX_TOOLS_DRIVER_H_

#include <vector>

#include "appclient/qxappclient.h"
#include "tools/shown_text.h"

namespace qxapp {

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

// An IDENTITY option and where its value goes.
struct IdentityOption {
  char const* name;              // after "--", or "--other-" for the other record
  char const* Identity::*field;  // null for --type
  bool named;                    // part of the named identity
};

// The IDENTITY option of that name (without its "--"), or null.
IdentityOption const* findIdentityOption(char const* name);

// Reads a --type value: exactly a decimal 32-bit integer, negative ones
// included. Returns false, leaving *type, for anything else.
bool parseType(char const* text, QXAppType* type);

// What every command of one run shares: the user's character set, from the
// environment, and the events raised since the driver last cleared them.
struct Invocation {
  Charset charset{""};
  std::vector<int> events;
};

// Has the events of every record appended to invocation.events.
void collectEvents(Invocation& invocation);

// A command line as the driver runs it.
struct Request {
  bool json = false;
  Identity first;
  Identity other;                     // compare's second record
  std::vector<char const*> operands;  // number's one TEXT
};

// Each returns the command's exit status.
int runMessage(Request const& request, Invocation& invocation);
int runNumber(Request const& request, Invocation& invocation);
int runCompare(Request const& request, Invocation& invocation);

}  // namespace qxapp

#endif  // QX_TOOLS_DRIVER_H_
