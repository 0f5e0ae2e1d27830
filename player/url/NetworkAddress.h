// Whether an address of the URL rules is a private IPv4 one, over
// net::IpAddress's text parse (a dotted quad may have leading zeros, so
// 010.0.0.1 is 10.0.0.1).
#pragma once

#include "platform/sockets/IpAddress.h"

namespace net {

// 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16; false for any other record.
bool isPrivateIPv4(const IpAddress& address);
// The same of an unbracketed address text; false for any other text.
bool isPrivateIPv4(const char* text);

}  // namespace net
