// The RTMFP settings from the Info dictionary and the environment.
#include "host/assembly/RtmfpConfiguration.h"

#include <cstdlib>
#include <cstring>

#include "base/Log.h"
#include "host/shell/ZVAppDescriptor.h"
#include "player/core/PlayerVersionText.h"

namespace host {

namespace {

const shell::PlistValue* valueAt(const shell::PlistValue* info, std::string_view key) {
  return info ? info->find(key) : nullptr;
}

// The result points into the dictionary's own value, so it is usable only while that dictionary
// lives; an absent key and a value of another kind both give null.
const std::string* textOf(const shell::PlistValue* value) {
  return value && value->is(shell::PlistValue::Kind::String) ? &value->text() : nullptr;
}

const std::string* textAt(const shell::PlistValue* info, std::string_view key) {
  return textOf(valueAt(info, key));
}

constexpr const char* kBadPort = "the port is no number from 1 to 65535";

// Only a text of exactly the key's size is copied; on any other the settings keep the key they
// had, so the caller can try another source.
bool setKey(const std::string* text, net::RTMFPSettings* settings) {
  if (!text || text->size() != settings->handshakeKey.size()) return false;
  std::memcpy(settings->handshakeKey.data(), text->data(), settings->handshakeKey.size());
  return true;
}

// The dictionary's own key, or the built-in one with a line saying why the
// dictionary's was refused; the key's bytes never reach the log.
void takeKey(const shell::PlistValue* info, net::RTMFPSettings* settings) {
  const shell::PlistValue* value = valueAt(info, kHandshakeKeyKey);
  const std::string* text = textOf(value);
  if (setKey(text, settings)) return;
  // An absent key falls through both branches without a log line, since only a present but
  // unusable value counts as refused.
  if (value && !text) {
    base::logText("RTMFP: %s refused: not text; the built-in key is used\n", kHandshakeKeyKey);
  } else if (text) {
    base::logText("RTMFP: %s refused: %zu bytes, not %zu; the built-in key is used\n", kHandshakeKeyKey,
                  text->size(), settings->handshakeKey.size());
  }
  // The dictionary is held in a local because textAt returns a pointer into it, which must stay
  // valid until setKey has copied the bytes.
  const shell::PlistValue builtIn = shell::builtInInfoDictionary();
  setKey(textAt(&builtIn, kHandshakeKeyKey), settings);
}

// The reasons passed in are string literals, so the caller may keep the pointer after the parse
// returns.
bool refuse(const char** reason, const char* why) {
  if (reason) *reason = why;
  return false;
}

}  // namespace

// The host and port are written only once the whole setting is accepted; a refusal leaves both as
// they were.
bool parseTurnServer(std::string_view setting, std::string* host, uint16_t* port, const char** reason) {
  std::string_view name = setting;
  std::string_view digits;
  if (!setting.empty() && setting.front() == '[') {
    const size_t close = setting.find(']');
    if (close == std::string_view::npos) return refuse(reason, "no ']' closes the address");
    // For "[::1]:3478" close is 4, so the name is the 3 characters "::1" and the rest is ":3478".
    name = setting.substr(1, close - 1);
    std::string_view rest = setting.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return refuse(reason, "text after ']' is no \":port\"");
      digits = rest.substr(1);
      if (digits.empty()) return refuse(reason, "no port after ':'");
    }
  } else if (const size_t colon = setting.find(':');
             colon != std::string_view::npos && setting.find(':', colon + 1) == std::string_view::npos) {
    // Exactly one colon splits host from port; a bare "::1" has more, so it stays whole as the
    // name and takes the default port.
    name = setting.substr(0, colon);
    digits = setting.substr(colon + 1);
    if (digits.empty()) return refuse(reason, "no port after ':'");
  }
  if (name.empty()) return refuse(reason, "no host");
  uint32_t number = net::RTMFPSettings::kDefaultTurnPort;
  if (!digits.empty()) {
    // Five digits reach at most 99999, so the sum below cannot overflow; leading zeros count too,
    // so "003478" is refused.
    if (digits.size() > 5) return refuse(reason, kBadPort);
    number = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return refuse(reason, kBadPort);
      number = number * 10 + uint32_t(c - '0');
    }
    if (number == 0 || number > 65535) return refuse(reason, kBadPort);
  }
  *host = std::string(name);
  *port = uint16_t(number);
  return true;
}

net::RTMFPSettings rtmfpSettingsOf(const shell::PlistValue* info) {
  net::RTMFPSettings settings;
  settings.playerVersion = player::kPlayerVersionText;
  takeKey(info, &settings);
  std::string_view relay;
  const char* source = kTurnServerKey;
  const std::string* configured = textAt(info, kTurnServerKey);
  if (configured) relay = *configured;
  else if (valueAt(info, kTurnServerKey))
    base::logText("RTMFP: %s refused: not text; no relay\n", kTurnServerKey);
  // A variable that is set but empty still replaces the dictionary's relay, and the parse is then
  // skipped.
  if (const char* variable = std::getenv(kTurnServerVariable)) {
    relay = variable;
    source = kTurnServerVariable;
  }
  const char* reason = nullptr;
  if (!relay.empty() && !parseTurnServer(relay, &settings.turnServer, &settings.turnPort, &reason)) {
    settings.turnServer.clear();
    // The relay is a view without a promised terminator, so its length is passed along.
    base::logText("RTMFP: %s \"%.*s\" refused: %s; no relay\n", source, int(relay.size()), relay.data(),
                  reason);
  }
  return settings;
}

}  // namespace host
