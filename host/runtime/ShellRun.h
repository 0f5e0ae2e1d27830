// The program's runs on the application shell (host/shell): ShellRuntime,
// the runtime as the shell's controller sees it (the start routine, the
// root content entered on the loop's next pass, the platform player and its
// globals, opened files, the termination's close and the run-once
// teardown), and the headless run, which plays on the virtual clock with
// the input file's records and writes each presented frame as a PNG.
//
// Invariant: the controller ends the run once (ZVAppController's
// termination), with the application's code when it exited, else the
// run's own status.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/HeadlessHost.h"
#include "host/HeadlessHostPlayer.h"
#include "host/ScriptedFileChooser.h"
#include "host/runtime/Runtime.h"
#include "host/shell/ZVAppController.h"

namespace plumohost {
struct InputScript;
}

namespace runtime {

class ShellRuntime final : public shell::ApplicationRuntime {
 public:
  // loop: the shell's loop the player runs on; it outlives the runtime's
  // movie player. loaded: called once the root content has loaded.
  ShellRuntime(Runtime& runtime, const shell::ZVAppDescriptor& descriptor,
               std::optional<services::FileContainer> container, plumohost::RootMovie movie,
               const host::ShellLoop& loop, std::vector<player::FileChoice> fileChoices,
               std::function<void(host::HeadlessHostPlayer&)> loaded);
  ~ShellRuntime() override;

  void startApplication(const std::string& applicationDirectory,
                        const std::string& contentDirectory) override;
  void enterApplication(const std::vector<std::string>& arguments, shell::ZVAppController& delegate) override;
  shell::PlatformPlayer* platformPlayer() override;
  player::ASyncManager* messageQueue() override;
  bool dispatchOpenedFiles(const std::vector<std::string>& paths) override;
  void closeForTermination() override { m_runtime.closeForSystemExit(); }
  shell::ApplicationTeardown& exitHandler() override { return m_runtime.exitHandler(); }
  // The application's code once it exited, else the run's status.
  int32_t exitCode() override { return m_runtime.applicationExitCode().value_or(m_status); }

  void setStatus(int32_t status) { m_status = status; }
  // Called with the host player just before the root content loads (none:
  // nothing): what the caller sets before a load (the compiled block a
  // stub names, the trace) goes here.
  void setBeforeLoad(std::function<void(host::HeadlessHostPlayer&)> before) {
    m_beforeLoad = std::move(before);
  }
  // Why the root content was refused (empty: it loaded or has not yet).
  const std::string& loadError() const { return m_loadError; }
  bool loaded() const { return m_loaded; }
  host::HeadlessHostPlayer* hostPlayer();
  // Lets go of what the player was given (before the teardown).
  void release();

 private:
  Runtime& m_runtime;
  const shell::ZVAppDescriptor& m_descriptor;
  std::optional<services::FileContainer> m_container;
  plumohost::RootMovie m_movie;
  const host::ShellLoop& m_loop;
  plumohost::ScriptedFileChooser m_chooser;
  std::function<void(host::HeadlessHostPlayer&)> m_whenLoaded;
  std::function<void(host::HeadlessHostPlayer&)> m_beforeLoad;
  std::string m_loadError;
  bool m_loaded = false;
  int32_t m_status = 0;
};

// The headless run on the shell: the descriptor's application with the
// movie and options given, the input records (none: no input) posted at
// their times; the
// exit status (kExitRefused with the reason in *error).
int32_t runHeadlessOnShell(const plumohost::HeadlessOptions& options, const plumohost::InputScript* input,
                           const std::vector<std::string>& arguments,
                           const shell::ZVAppDescriptor& descriptor,
                           std::optional<services::FileContainer> container,
                           const std::string& applicationDirectory, std::string* error);

}  // namespace runtime
