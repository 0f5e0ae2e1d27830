// The host command table: commands in any case, the arguments read as
// Boolean or as a program name, and texts that are no command.
#include "host/shell/HostCommands.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

// Each row feeds one URL and argument to parseHostCommand and checks all three result fields, so a
// row also pins the fields its command leaves false. A known prefix with an unknown or empty name
// gives kOther, while a URL without the prefix, or a null one, gives kNotACommand.
TEST(HostCommands, TableOfCommands) {
  const struct {
    const char* url;
    const char* argument;
    HostCommand command;
    // Both fields depend on the command as well as the argument: "true" leaves flag false for
    // trapAllKeys, while "TRUE" sets it for allowscale. execNameValid is true just for the exec
    // row with the bare name "tool_1.sh"; a space, a slash or a null argument makes it false, yet
    // the command is still kExec.
    bool flag, execNameValid;
  } cases[] = {
      {"FSCommand:quit", nullptr, HostCommand::kQuit, false, false},
      {"fscommand:QUIT", nullptr, HostCommand::kQuit, false, false},
      {"FSCommand:fullscreen", "toggle", HostCommand::kFullscreen, false, false},
      {"FSCommand:trapAllKeys", "true", HostCommand::kTrapAllKeys, false, false},
      {"FSCommand:allowscale", "TRUE", HostCommand::kAllowScale, true, false},
      {"FSCommand:allowscale", "false", HostCommand::kAllowScale, false, false},
      {"FSCommand:allowscale", "1", HostCommand::kAllowScale, true, false},
      {"FSCommand:showmenu", "0", HostCommand::kShowMenu, false, false},
      {"FSCommand:showmenu", "yes", HostCommand::kShowMenu, false, false},
      {"FSCommand:exec", "tool_1.sh", HostCommand::kExec, false, true},
      {"FSCommand:exec", "rm -rf /", HostCommand::kExec, false, false},
      {"FSCommand:exec", "../x", HostCommand::kExec, false, false},
      {"FSCommand:exec", nullptr, HostCommand::kExec, false, false},
      {"FSCommand:quitx", nullptr, HostCommand::kOther, false, false},
      {"FSCommand:", nullptr, HostCommand::kOther, false, false},
      {"http://a.test/", nullptr, HostCommand::kNotACommand, false, false},
      {nullptr, nullptr, HostCommand::kNotACommand, false, false},
  };
  for (const auto& c : cases) {
    const HostCommandAction action = parseHostCommand(c.url, c.argument);
    const char* url = c.url ? c.url : "null";
    EXPECT_EQ(action.command, c.command) << url;
    EXPECT_EQ(action.flag, c.flag) << url << " " << (c.argument ? c.argument : "null");
    EXPECT_EQ(action.execNameValid, c.execNameValid) << url << " " << (c.argument ? c.argument : "null");
  }
}

}  // namespace
}  // namespace shell
