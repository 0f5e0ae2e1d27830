// The RTMFP settings the program's connections use, read from the
// application's Info dictionary: the TURN relay ("PlumoRTMFPTurnServer", a
// host name or address with an optional ":port", "[address]:port" for
// IPv6; the environment's PLUMO_TURN_SERVER overrides it, an empty value
// meaning no relay), the 16-byte handshake key ("PlumoRTMFPHandshakeKey",
// exactly 16 bytes of text) and the player's version text. A setting that
// is refused is logged with its name and the reason (never the key's bytes),
// and the connections go on without it.
//
// Invariant: the key is never empty or zero: a dictionary without a usable
// key takes the one of the built-in Info dictionary, so every program of
// this build shares one handshake key unless its configuration says
// otherwise.
#pragma once

#include <string_view>

#include "host/shell/PropertyList.h"
#include "net/p2p/player/RTMFPSettings.h"

namespace host {

inline constexpr char kTurnServerKey[] = "PlumoRTMFPTurnServer";
inline constexpr char kHandshakeKeyKey[] = "PlumoRTMFPHandshakeKey";
inline constexpr char kTurnServerVariable[] = "PLUMO_TURN_SERVER";

// The settings of the dictionary (none: the built-in one) and the
// environment.
net::RTMFPSettings rtmfpSettingsOf(const shell::PlistValue* info);

// Splits a relay setting into host and port (the default port without
// one); false when the port is no number from 1 to 65535 or the host is
// empty, with the reason in `reason` when given.
bool parseTurnServer(std::string_view setting, std::string* host, uint16_t* port,
                     const char** reason = nullptr);

}  // namespace host
