// The host's table of the commands a movie sends with fscommand: a request
// whose URL is "FSCommand:" and the command, with the argument text as its
// target. Commands compare without regard to case; none of them starts a
// process or reaches a shell ("exec" only checks its argument's name).
#pragma once

namespace shell {

enum class HostCommand {
  kNotACommand,  // the URL does not begin with "FSCommand:"
  kQuit,
  kFullscreen,
  kTrapAllKeys,
  kAllowScale,
  kExec,
  kShowMenu,
  kOther,  // handled, no effect
};

struct HostCommandAction {
  HostCommand command = HostCommand::kNotACommand;
  // allowscale and showmenu: the argument read as a Boolean ("true" in any
  // case, or a number other than 0).
  bool flag = false;
  // exec: the argument names a program by letters, digits, "." and "_" only.
  bool execNameValid = false;
};

HostCommandAction parseHostCommand(const char* url, const char* argument);

}  // namespace shell
