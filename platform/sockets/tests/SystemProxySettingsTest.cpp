// The proxy record read from a given environment, and the lookup by host.
#include "platform/sockets/SystemProxySettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace net::test {
namespace {

class GivenEnvironment : public ProxyEnvironment {
 public:
  const char* value(const char* name) override {
    auto found = values.find(name);
    return found == values.end() ? nullptr : found->second.c_str();
  }
  std::map<std::string, std::string> values;
};

TEST(SystemProxySettingsTest, ParsesProxyTexts) {
  struct Case {
    const char* text;
    bool parsed;
    const char* host;
    int port;
  } cases[] = {
      {"http://proxy.example:3128/", true, "proxy.example", 3128},
      {"proxy.example:8080", true, "proxy.example", 8080},
      {"http://user:secret@proxy.example:81", true, "proxy.example", 81},
      {"https://secure.example", true, "secure.example", 443},
      {"proxy.example", true, "proxy.example", 80},
      {"http://[::1]:9000", true, "[::1]", 9000},
      {"proxy.example:0", true, "proxy.example", 0},
      {"proxy.example:99999", true, "proxy.example", 0},
      {"proxy.example:http", true, "proxy.example", 0},
      {"http://", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string host;
    int port = -1;
    EXPECT_EQ(parseProxyText(c.text, host, port), c.parsed) << c.text;
    if (!c.parsed) continue;
    EXPECT_EQ(host, c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}

TEST(SystemProxySettingsTest, LooksUpTheSchemesProxyUnlessTheHostIsAnException) {
  GivenEnvironment environment;
  environment.values = {{"http_proxy", "http://web.proxy:3128"},
                        {"https_proxy", "secure.proxy:0"},
                        {"no_proxy", "Intranet.Example, *.wild.example,localhost"}};
  SystemProxySettings settings;
  std::string host;
  int port = 0;
  EXPECT_FALSE(settings.getSystemProxy("media.example", false, host, port));  // not started
  settings.startProxyMonitor(&environment);

  struct Case {
    const char* host;
    bool secure;
    bool proxied;
  } cases[] = {
      {"media.example", false, true},   {"intranet.example", false, false},  // letter case aside
      {"a.wild.example", false, true},                                       // entries are compared whole
      {"*.wild.example", false, false}, {"media.example", true, false},      // port 0: no proxy
  };
  for (const Case& c : cases) {
    host.clear();
    port = 0;
    EXPECT_EQ(settings.getSystemProxy(c.host, c.secure, host, port), c.proxied) << c.host;
    if (c.proxied) {
      EXPECT_EQ(host, "web.proxy");
      EXPECT_EQ(port, 3128);
    }
  }

  // A variable that goes turns its proxy off; its host and port stay.
  environment.values.erase("http_proxy");
  settings.readProxySettings();
  EXPECT_FALSE(settings.getSystemProxy("media.example", false, host, port));
  const ProxySettingsRecord record = settings.snapshot();
  EXPECT_FALSE(record.httpEnabled);
  EXPECT_EQ(record.httpProxy, "web.proxy");
  EXPECT_EQ(record.exceptions.size(), 3u);

  settings.releaseProxySettings();
  EXPECT_FALSE(settings.getSystemProxy("media.example", false, host, port));
  EXPECT_TRUE(settings.snapshot().httpProxy.empty());
}

}  // namespace
}  // namespace net::test
