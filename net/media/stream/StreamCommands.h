// StreamCommands: one stream's command messages (NetStreamCommands.cpp):
// what it sends on its command channel (closeStream, deleteStream, the
// internal pause, answers to the server's calls, status commands to
// subscribers, the script's seek and pause) and the handling of every
// command it receives from the server or from a subscriber.
//
// Commands never leave a stream without a connection, on a serverless
// connection or with the direct-publish flag; answers, status commands
// and pauses go on any open server connection, also from a stream
// published to peers. The part keeps no state: what a command changes is
// the stream's (its request state, its fields).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "media/messages/TCBuffer.h"
#include "media/messages/TCMessage.h"

namespace net {

class CommandValues;
class NetMessageChannel;
class NetStream;

class StreamCommands {
 public:
  explicit StreamCommands(NetStream& stream) : m_stream(stream) {}
  StreamCommands(const StreamCommands&) = delete;
  StreamCommands& operator=(const StreamCommands&) = delete;

  // --- Sending ---
  bool commandsMayGo() const;
  bool mayAnswer() const;
  // A command (name, transaction id 0, null, then the number when given)
  // on a channel, in the connection's encoding.
  void sendCommand(NetMessageChannel& channel, std::string_view name, const double* number);
  // Whether commands of the stream's own answers go in AMF3: a script
  // peer of object encoding 3 or more.
  bool peerWantsAmf3();
  // What stamps a command: the stream time (commandTimestamp) or the
  // stream layer's clock.
  enum class Stamp { kStreamTime, kClock };
  // A command whose values write writes, in AMF3 framing when amf3, on a
  // channel, stamped with the stream time (or as stamp says).
  void sendStreamCommand(NetMessageChannel& channel, bool amf3, const std::function<void(TCBuffer&)>& write,
                         Stamp stamp = Stamp::kStreamTime);
  // A call: the name, the transaction id, null, then what writeRest
  // writes.
  void sendCall(NetMessageChannel& channel, std::string_view name, double id, bool amf3, Stamp stamp,
                const std::function<void(TCBuffer&)>& writeRest);
  // The stream time in milliseconds, which stamps the stream's commands.
  uint32_t commandTimestamp();
  // The internal pause towards the server ("pause", true, requestedTime),
  // hidden from scripts by the internal-pause count; force skips the
  // buffer-state test.
  void sendBufferPause(bool force);
  // An "onStatus" command to the subscribers of a stream published to
  // peers.
  void sendStatusCommand(std::string_view level, std::string_view code, std::string_view description);
  // The script's seek and pause on a server stream. The arguments are the
  // script call's; a third that is an object is the responder (the id
  // then comes from the connection), and the seek sends the fourth on.
  void sendSeekCommand(const CommandValues& arguments, bool raw);
  void sendPauseCommand(const CommandValues& arguments, bool pause);

  // --- Receiving ---
  // The server's (or a subscriber's) command messages waiting on the
  // stream's command channel, at most a pass's worth. Player thread.
  void processCommands();
  // Every command message waiting there that the transport routed ahead
  // of the arrival mark, however many. Player thread.
  void processCommandsArrivedBefore(uint64_t arrival);
  // One command message of type 20 or 17.
  void onCommandMessage(const TCMessage& message);

 private:
  void answerCall(double id, bool handled, const TCBuffer& result);
  void onStatusCommand(const CommandValues& values);
  void onSubscriberPause(const CommandValues& values);
  // The id of a seek or pause: a new responder's when the third argument
  // is an object, else 0.
  double commandTransactionId(const CommandValues& arguments);
  // Seek and pause share their head: name, id, null.
  void sendScriptCommand(std::string_view name, const CommandValues& arguments,
                         const std::function<void(TCBuffer&)>& writeRest);
  NetMessageChannel& commandChannel();

  NetStream& m_stream;
};

}  // namespace net
