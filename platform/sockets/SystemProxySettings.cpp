// Proxy settings from the environment.
#include "platform/sockets/SystemProxySettings.h"

#include <strings.h>

#include <cstdlib>

namespace net {

const char* ProcessProxyEnvironment::value(const char* name) { return std::getenv(name); }

namespace {

ProcessProxyEnvironment& processEnvironment() {
  static ProcessProxyEnvironment environment;  // stateless
  return environment;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void readProxy(const char* value, bool& enabled, std::string& host, int& port) {
  enabled = false;
  if (!value) return;
  std::string parsedHost;
  int parsedPort = 0;
  if (!parseProxyText(value, parsedHost, parsedPort)) return;
  enabled = true;
  host = parsedHost;
  port = parsedPort;
}

}  // namespace

bool parseProxyText(const std::string& text, std::string& host, int& port) {
  std::string rest = trimmed(text);
  int defaultPort = 80;
  const size_t scheme = rest.find("://");
  if (scheme != std::string::npos) {
    if (strncasecmp(rest.c_str(), "https", scheme) == 0 && scheme == 5) defaultPort = 443;
    rest = rest.substr(scheme + 3);
  }
  rest = rest.substr(0, rest.find('/'));
  const size_t at = rest.rfind('@');
  if (at != std::string::npos) rest = rest.substr(at + 1);
  std::string portText;
  if (!rest.empty() && rest.front() == '[') {
    const size_t close = rest.find(']');
    if (close == std::string::npos) return false;
    host = rest.substr(0, close + 1);
    if (close + 1 < rest.size() && rest[close + 1] == ':') portText = rest.substr(close + 2);
  } else {
    const size_t colon = rest.rfind(':');
    host = rest.substr(0, colon);
    if (colon != std::string::npos) portText = rest.substr(colon + 1);
  }
  if (host.empty()) return false;
  port = defaultPort;
  if (portText.empty()) return true;
  port = 0;
  if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) return true;
  const int value = std::atoi(portText.c_str());
  if (value >= 1 && value <= 65535) port = value;
  return true;
}

void SystemProxySettings::startProxyMonitor(ProxyEnvironment* environment) {
  if (!m_lock) m_lock = std::make_unique<platform::PlatformCriticalSection>();
  m_environment = environment ? environment : &processEnvironment();
  readProxySettings();
}

void SystemProxySettings::readProxySettings() {
  if (!m_lock || !m_environment) return;
  platform::CriticalSectionScope hold(*m_lock);
  readProxy(m_environment->value("http_proxy"), m_record.httpEnabled, m_record.httpProxy, m_record.httpPort);
  readProxy(m_environment->value("https_proxy"), m_record.httpsEnabled, m_record.httpsProxy,
            m_record.httpsPort);
  if (const char* list = m_environment->value("no_proxy")) {
    m_record.hasExceptions = true;
    m_record.exceptions.clear();
    std::string rest = list;
    for (;;) {
      const size_t comma = rest.find(',');
      const std::string entry = trimmed(rest.substr(0, comma));
      if (!entry.empty()) m_record.exceptions.push_back(entry);
      if (comma == std::string::npos) break;
      rest = rest.substr(comma + 1);
    }
  }
}

bool SystemProxySettings::getSystemProxy(const char* hostText, bool secure, std::string& proxyHost,
                                         int& proxyPort) {
  if (!m_lock) return false;
  platform::CriticalSectionScope hold(*m_lock);
  if (!(secure ? m_record.httpsEnabled : m_record.httpEnabled)) return false;
  if (m_record.hasExceptions && hostText) {
    for (const std::string& entry : m_record.exceptions) {
      if (strcasecmp(entry.c_str(), hostText) == 0) return false;
    }
  }
  const std::string& host = secure ? m_record.httpsProxy : m_record.httpProxy;
  const int port = secure ? m_record.httpsPort : m_record.httpPort;
  if (host.empty() || port == 0) return false;
  proxyHost = host;
  proxyPort = port;
  return true;
}

ProxySettingsRecord SystemProxySettings::snapshot() {
  if (!m_lock) return m_record;
  platform::CriticalSectionScope hold(*m_lock);
  return m_record;
}

void SystemProxySettings::stopProxyMonitor() {
  m_environment = nullptr;
  m_lock.reset();
}

void SystemProxySettings::releaseProxySettings() {
  stopProxyMonitor();
  m_record = ProxySettingsRecord();
}

}  // namespace net
