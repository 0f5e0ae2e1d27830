// The RTMFP settings from the Info dictionary and the environment.
#include "host/assembly/RtmfpConfiguration.h"

#include <cstdlib>
#include <cstring>

#include "host/shell/ZVAppDescriptor.h"
#include "player/core/PlayerVersionText.h"

namespace host {

namespace {

const std::string* textAt(const shell::PlistValue* info, std::string_view key) {
  const shell::PlistValue* value = info ? info->find(key) : nullptr;
  return value && value->is(shell::PlistValue::Kind::String) ? &value->text() : nullptr;
}

bool setKey(const std::string* text, net::RTMFPSettings* settings) {
  if (!text || text->size() != settings->handshakeKey.size()) return false;
  std::memcpy(settings->handshakeKey.data(), text->data(), settings->handshakeKey.size());
  return true;
}

}  // namespace

bool parseTurnServer(std::string_view setting, std::string* host, uint16_t* port) {
  std::string_view name = setting;
  std::string_view digits;
  if (!setting.empty() && setting.front() == '[') {
    const size_t close = setting.find(']');
    if (close == std::string_view::npos) return false;
    name = setting.substr(1, close - 1);
    std::string_view rest = setting.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      digits = rest.substr(1);
      if (digits.empty()) return false;
    }
  } else if (const size_t colon = setting.find(':');
             colon != std::string_view::npos && setting.find(':', colon + 1) == std::string_view::npos) {
    name = setting.substr(0, colon);
    digits = setting.substr(colon + 1);
    if (digits.empty()) return false;
  }
  if (name.empty()) return false;
  uint32_t number = net::RTMFPSettings::kDefaultTurnPort;
  if (!digits.empty()) {
    if (digits.size() > 5) return false;
    number = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      number = number * 10 + uint32_t(c - '0');
    }
    if (number == 0 || number > 65535) return false;
  }
  *host = std::string(name);
  *port = uint16_t(number);
  return true;
}

net::RTMFPSettings rtmfpSettingsOf(const shell::PlistValue* info) {
  net::RTMFPSettings settings;
  settings.playerVersion = player::kPlayerVersionText;
  if (!setKey(textAt(info, kHandshakeKeyKey), &settings)) {
    const shell::PlistValue builtIn = shell::builtInInfoDictionary();
    setKey(textAt(&builtIn, kHandshakeKeyKey), &settings);
  }
  std::string_view relay;
  if (const std::string* configured = textAt(info, kTurnServerKey)) relay = *configured;
  if (const char* variable = std::getenv(kTurnServerVariable)) relay = variable;
  if (!relay.empty() && !parseTurnServer(relay, &settings.turnServer, &settings.turnPort))
    settings.turnServer.clear();
  return settings;
}

}  // namespace host
