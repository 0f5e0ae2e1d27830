// The "setPeerInfo" command by which a player tells its server where peers
// can reach it: every IPv4 address of the device at the direct socket's
// port, then the relay's address, but never 127.0.0.1 or a 169.254.x.x
// address; as AMF0 values in a type 20 command, or AMF3 values behind a
// leading zero byte in a type 17 one.
//
// Invariant: the addresses are texts in the form "a.b.c.d:port"; a text
// that is no IPv4 address is left out.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/messages/TCMessage.h"
#include "platform/sockets/NetworkDetector.h"

namespace net {

// The address texts, in the command's order; relayed may be null.
std::vector<std::string> peerInfoAddresses(InterfaceAddressSource& source, uint16_t localPort,
                                           const sockaddr_in* relayed);
// The command message (stream 0, timestamp 0).
std::unique_ptr<TCMessage> makeSetPeerInfoCommand(const std::vector<std::string>& addresses, bool amf3);

}  // namespace net
