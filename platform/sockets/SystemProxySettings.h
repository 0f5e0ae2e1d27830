// The device's HTTP and HTTPS proxy settings, read from the environment
// ("http_proxy", "https_proxy", "no_proxy") and looked up by host for the
// media transports.
//
// Invariant: every read and write of the record holds the proxy lock, a
// recursive section linked into the thread's abort-unwind list while held,
// so worker threads may look up while the main thread re-reads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/threads/PlatformCriticalSection.h"

namespace net {

// Where the settings are read; a test gives its own values.
class ProxyEnvironment {
 public:
  virtual ~ProxyEnvironment() = default;
  // The variable's value, null when it is not set.
  virtual const char* value(const char* name) = 0;
};

class ProcessProxyEnvironment : public ProxyEnvironment {
 public:
  const char* value(const char* name) override;
};

struct ProxySettingsRecord {
  bool httpEnabled = false;
  std::string httpProxy;
  int httpPort = 0;
  bool httpsEnabled = false;
  std::string httpsProxy;
  int httpsPort = 0;
  bool hasExceptions = false;
  std::vector<std::string> exceptions;  // hosts that bypass the proxy, compared whole
};

class SystemProxySettings {
 public:
  SystemProxySettings() = default;
  ~SystemProxySettings() { releaseProxySettings(); }
  SystemProxySettings(const SystemProxySettings&) = delete;
  SystemProxySettings& operator=(const SystemProxySettings&) = delete;

  // Makes the lock and reads the settings once; a null environment is the
  // process's. Once at start-up.
  void startProxyMonitor(ProxyEnvironment* environment = nullptr);
  // Re-reads the settings; a variable that is not set turns its proxy off
  // and leaves its host and port as they were.
  void readProxySettings();
  // The proxy for host over the scheme (HTTPS when secure): false when that
  // proxy is off, the host is an exception (letter case aside), or the
  // proxy has no host or port 0.
  bool getSystemProxy(const char* hostText, bool secure, std::string& proxyHost, int& proxyPort);
  void stopProxyMonitor();
  // Stops and forgets the settings. Once at shutdown.
  void releaseProxySettings();

  // A copy under the lock.
  ProxySettingsRecord snapshot();

 private:
  std::unique_ptr<platform::PlatformCriticalSection> m_lock;
  ProxyEnvironment* m_environment = nullptr;
  ProxySettingsRecord m_record;
};

// "scheme://user@host:port/path", "host:port" or "host" as host and port;
// the port is the scheme's default (80, or 443 for "https://") when the text
// gives none, 0 when it is not a number from 1 to 65535. False without a host.
bool parseProxyText(const std::string& text, std::string& host, int& port);

}  // namespace net
