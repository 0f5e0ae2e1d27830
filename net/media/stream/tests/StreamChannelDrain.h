// What the stream tests share: the messages a stream queued on one of its
// channels, each with its AMF0 values read back (behind the leading 0 of
// an AMF3 command).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/transport/NetMessageChannel.h"

namespace net::streamtest {

struct SentMessage {
  uint8_t type = 0;
  uint32_t timestamp = 0;
  std::vector<uint8_t> bytes;
  std::vector<connectiontest::Value> values;

  // The values described and joined by the separator.
  std::string text(const char* separator) const {
    std::string line;
    for (const connectiontest::Value& value : values)
      line += (line.empty() ? "" : separator) + value.describe();
    return line;
  }
};

inline std::vector<SentMessage> drainSent(NetMessageChannel& channel) {
  std::vector<SentMessage> sent;
  for (;;) {
    uint32_t streamId = 0, timestamp = 0;
    std::unique_ptr<TCMessage> message(NetMessageChannel::pull(&channel, 0, &streamId, &timestamp));
    if (!message) return sent;
    SentMessage s;
    s.type = message->type();
    s.timestamp = message->timestamp();
    s.bytes.assign(message->payload(), message->payload() + message->length());
    const uint8_t* bytes = s.bytes.data();
    int32_t length = int32_t(s.bytes.size());
    if (s.type == kMessageCommandAmf3) {
      EXPECT_EQ(length > 0 ? bytes[0] : -1, 0);
      ++bytes;
      --length;
    }
    s.values = connectiontest::Reader(bytes, length).readAll(64);
    sent.push_back(std::move(s));
  }
}

}  // namespace net::streamtest
