// The program's RTMFP settings: the relay setting's forms, the Info
// dictionary's key and relay with the environment's override, and a script
// NetConnection to "rtmfp:" on the assembled player whose relay is the one
// the environment names: the Allocate request reaches it, carrying the
// player's version text.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/tests/CapturedLog.h"
#include "host/assembly/RtmfpConfiguration.h"
#include "host/shell/ZVAppDescriptor.h"
#include "host/tests/PeerScriptPlay.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/sharedobjectplayfixturesAbc.h"
#include "player/core/PlayerVersionText.h"

namespace player::test {
// The file's own names, apart from those of the play tests built beside it.
namespace rtmfp_settings_play {
namespace {

namespace fx = velmora::abc::sharedobjectplayfixtures;

// Sets or clears the relay variable for one scope and puts back what was.
class TurnServerVariable {
 public:
  explicit TurnServerVariable(const char* value) {
    if (const char* saved = std::getenv(host::kTurnServerVariable)) m_saved = saved;
    if (value) ::setenv(host::kTurnServerVariable, value, 1);
    else ::unsetenv(host::kTurnServerVariable);
  }
  ~TurnServerVariable() {
    if (m_saved) ::setenv(host::kTurnServerVariable, m_saved->c_str(), 1);
    else ::unsetenv(host::kTurnServerVariable);
  }

 private:
  std::optional<std::string> m_saved;
};

TEST(RtmfpSettings, RelaySettingsSplitIntoHostAndPort) {
  struct Case {
    const char* setting;
    bool valid;
    const char* host;
    uint16_t port;
  };
  const Case cases[] = {
      {"turn.example", true, "turn.example", 3478},
      {"127.0.0.1:40000", true, "127.0.0.1", 40000},
      {"[::1]:3479", true, "::1", 3479},
      {"[::1]", true, "::1", 3478},
      {"::1", true, "::1", 3478},
      {"relay:0", false, "", 0},
      {"relay:65536", false, "", 0},
      {"relay:12x", false, "", 0},
      {"relay:", false, "", 0},
      {":3478", false, "", 0},
      {"[::1", false, "", 0},
      {"[::1]x", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    std::string host;
    uint16_t port = 0;
    ASSERT_EQ(host::parseTurnServer(c.setting, &host, &port), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
  }
}

TEST(RtmfpSettings, TheInfoDictionaryGivesTheKeyAndTheRelay) {
  const TurnServerVariable none(nullptr);
  // The built-in dictionary's key, never zeros.
  const net::RTMFPSettings builtIn = host::rtmfpSettingsOf(nullptr);
  EXPECT_EQ(std::string(builtIn.handshakeKey.begin(), builtIn.handshakeKey.end()), "PlumoPeerSession");
  EXPECT_EQ(builtIn.turnServer, "");
  EXPECT_EQ(builtIn.playerVersion, player::kPlayerVersionText);

  shell::PlistValue info = shell::PlistValue::dictionary();
  info.set(host::kHandshakeKeyKey, shell::PlistValue::string("0123456789abcdef"));
  info.set(host::kTurnServerKey, shell::PlistValue::string("relay.example:5349"));
  net::RTMFPSettings configured = host::rtmfpSettingsOf(&info);
  EXPECT_EQ(std::string(configured.handshakeKey.begin(), configured.handshakeKey.end()), "0123456789abcdef");
  EXPECT_EQ(configured.turnServer, "relay.example");
  EXPECT_EQ(configured.turnPort, 5349);

  // A key of another length is no key: the built-in one stays.
  info.set(host::kHandshakeKeyKey, shell::PlistValue::string("short"));
  configured = host::rtmfpSettingsOf(&info);
  EXPECT_EQ(configured.handshakeKey, builtIn.handshakeKey);
  {
    const TurnServerVariable override("127.0.0.1:41000");
    configured = host::rtmfpSettingsOf(&info);
    EXPECT_EQ(configured.turnServer, "127.0.0.1");
    EXPECT_EQ(configured.turnPort, 41000);
  }
  {
    const TurnServerVariable empty("");
    EXPECT_EQ(host::rtmfpSettingsOf(&info).turnServer, "");
  }
}

using base::test::CapturedLog;

// Every refused setting is one line naming the setting and the reason, and
// the connections go on without it; usable settings log nothing. The key's
// bytes never reach the log.
TEST(RtmfpSettings, ARefusedSettingIsLoggedWithItsReason) {
  struct Case {
    const char* name;
    std::optional<shell::PlistValue> key;
    std::optional<shell::PlistValue> relay;
    const char* variable;
    const char* logged;  // a part of the line; empty: nothing is logged
  };
  const Case cases[] = {
      {"usable settings", shell::PlistValue::string("0123456789abcdef"),
       shell::PlistValue::string("relay.example:5349"), nullptr, ""},
      {"no settings", std::nullopt, std::nullopt, nullptr, ""},
      {"short key", shell::PlistValue::string("secretkey"), std::nullopt, nullptr,
       "PlumoRTMFPHandshakeKey refused: 9 bytes, not 16; the built-in key is used"},
      {"long key", shell::PlistValue::string("secretkey-secretkey"), std::nullopt, nullptr,
       "PlumoRTMFPHandshakeKey refused: 19 bytes, not 16"},
      {"key of data", shell::PlistValue::integer(16), std::nullopt, nullptr,
       "PlumoRTMFPHandshakeKey refused: not text"},
      {"relay port out of range", std::nullopt, shell::PlistValue::string("relay.example:70000"), nullptr,
       "PlumoRTMFPTurnServer \"relay.example:70000\" refused: the port is no number from 1 to 65535; no "
       "relay"},
      {"relay without host", std::nullopt, shell::PlistValue::string(":3478"), nullptr,
       "PlumoRTMFPTurnServer \":3478\" refused: no host"},
      {"relay of data", std::nullopt, shell::PlistValue::boolean(true), nullptr,
       "PlumoRTMFPTurnServer refused: not text"},
      {"variable unclosed", std::nullopt, shell::PlistValue::string("relay.example"), "[::1:3478",
       "PLUMO_TURN_SERVER \"[::1:3478\" refused: no ']' closes the address"},
      {"variable without port", std::nullopt, std::nullopt,
       "127.0.0.1:", "PLUMO_TURN_SERVER \"127.0.0.1:\" refused: no port after ':'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TurnServerVariable variable(c.variable);
    shell::PlistValue info = shell::PlistValue::dictionary();
    if (c.key) info.set(host::kHandshakeKeyKey, *c.key);
    if (c.relay) info.set(host::kTurnServerKey, *c.relay);
    std::string logged;
    net::RTMFPSettings settings;
    {
      const CapturedLog log;
      settings = host::rtmfpSettingsOf(&info);
      logged = CapturedLog::text();
    }
    if (!*c.logged) {
      EXPECT_EQ(logged, "");
    }
    EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    EXPECT_EQ(logged.find("secretkey"), std::string::npos) << logged;
    // Whatever was refused, the key is usable and a refused relay is none.
    EXPECT_NE(settings.handshakeKey, decltype(settings.handshakeKey){});
    if (logged.find("no relay") != std::string::npos) {
      EXPECT_EQ(settings.turnServer, "");
    }
  }
}

// A UDP socket on a free loopback port standing in for the relay server.
struct RelayListener {
  RelayListener() {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t length = sizeof at;
    getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
    port = ntohs(at.sin_port);
  }
  ~RelayListener() { ::close(fd); }
  // The next datagram, or an empty text when none came in the time.
  std::string receive(int milliseconds) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, milliseconds) <= 0) return {};
    char buffer[2048];
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    return got > 0 ? std::string(buffer, size_t(got)) : std::string();
  }
  int fd = -1;
  uint16_t port = 0;
};

TEST(RtmfpSettingsPlay, AScriptConnectionUsesTheConfiguredRelay) {
  RelayListener relay;
  ASSERT_NE(relay.port, 0);
  const TurnServerVariable configured(("127.0.0.1:" + std::to_string(relay.port)).c_str());
  ScriptHarness run(&fx::kDescriptor, peerplay::documentMovie());
  ASSERT_TRUE(run.step(1));
  ASSERT_TRUE(run.script([&](ScriptAccess& s) { peerplay::connectServerless(s); }));
  // An Allocate request (STUN method 3 with the magic cookie) with the
  // relay client's software text and the player's version.
  const std::string software = std::string("Vantric Plumo Player; ") + player::kPlayerVersionText;
  std::string allocate;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (allocate.empty() && std::chrono::steady_clock::now() < deadline) {
    run.step(1);
    const std::string datagram = relay.receive(20);
    if (datagram.size() >= 20 && datagram[0] == 0 && datagram[1] == 3 &&
        std::memcmp(datagram.data() + 4, "\x21\x12\xA4\x42", 4) == 0)
      allocate = datagram;
  }
  ASSERT_FALSE(allocate.empty()) << "no Allocate request reached the configured relay";
  EXPECT_NE(allocate.find(software), std::string::npos);
  EXPECT_TRUE(peerplay::playUntil(run, [](ScriptAccess& s) {
    return peerplay::recorded(s).find("NetConnection.Connect.Success\n") != std::string::npos;
  }));
}

}  // namespace
}  // namespace rtmfp_settings_play
}  // namespace player::test
