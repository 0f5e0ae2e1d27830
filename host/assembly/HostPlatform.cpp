// The globals' platform's set-up and teardown. See HostPlatform.h.
#include "host/assembly/HostPlatform.h"

#include <memory>

#include "platform/threads/TimeServices.h"

namespace host {

void HostPlatform::platformSetUp(player::ZVGlobals& globals) {
  m_proxies.startProxyMonitor();
  m_globals = &globals;
  // Owned through the globals' pointer until platformTearDown deletes it. The muted setting is
  // copied now, so a later change waits for the next start.
  auto* sensors = new shell::ZVVirtualGlobals(&globals);
  sensors->accelerometerMutedByUser = m_accelerometerMutedByUser;
  globals.setVirtualGlobals(sensors);
  platform::setTimerBase();
  services::ZVFileManager files(m_files.container());
  player::PlumoFileString directory;
  // Without an application directory the configuration is skipped, yet the start still completes.
  if (files.getApplicationDirectory(directory)) {
    globals.loadOemConfig(files, directory);
    globals.configurationDirectory().assign(directory);
  }
  // Set last, once the steps above are done.
  globals.platformReady = true;
}

void HostPlatform::platformTearDown(player::ZVGlobals& globals) {
  m_globals = nullptr;
  delete globals.virtualGlobals();
  globals.setVirtualGlobals(nullptr);
}

}  // namespace host
