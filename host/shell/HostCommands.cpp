// The host's command table; see HostCommands.h.
#include "host/shell/HostCommands.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace shell {

namespace {

// Sorts a movie's request into a HostCommandAction without carrying anything out: the URL's prefix
// tells whether it is a command, the table which one, and two argument checks fill in the flag or
// the name's validity.
constexpr char kPrefix[] = "FSCommand:";

bool readsAsTrue(const char* text) {
  if (!text) return false;
  if (strcasecmp(text, "true") == 0) return true;
  char* end = nullptr;
  const double number = std::strtod(text, &end);
  // The number must take up the whole text: "1" and "0.5" read as true, "0", "1x" and an empty
  // text as false.
  return end != text && *end == '\0' && number != 0;
}

bool isProgramName(const char* text) {
  if (!text || !*text) return false;
  for (const char* c = text; *c; ++c)
    if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '.' && *c != '_') return false;
  return true;
}

}  // namespace

HostCommandAction parseHostCommand(const char* url, const char* argument) {
  HostCommandAction action;
  // sizeof counts the closing null, so 10 characters are compared.
  if (!url || strncasecmp(url, kPrefix, sizeof kPrefix - 1) != 0) return action;
  const char* command = url + sizeof kPrefix - 1;
  static constexpr struct {
    const char* name;
    HostCommand command;
  } kTable[] = {{"quit", HostCommand::kQuit},
                {"fullscreen", HostCommand::kFullscreen},
                {"trapallkeys", HostCommand::kTrapAllKeys},
                {"allowscale", HostCommand::kAllowScale},
                {"exec", HostCommand::kExec},
                {"showmenu", HostCommand::kShowMenu}};
  // Stands when no name matches, so a bare "FSCommand:" gives kOther, not kNotACommand.
  action.command = HostCommand::kOther;
  for (const auto& entry : kTable) {
    if (strcasecmp(command, entry.name) == 0) action.command = entry.command;
  }
  if (action.command == HostCommand::kAllowScale || action.command == HostCommand::kShowMenu)
    action.flag = readsAsTrue(argument);
  if (action.command == HostCommand::kExec) action.execNameValid = isProgramName(argument);
  return action;
}

}  // namespace shell
