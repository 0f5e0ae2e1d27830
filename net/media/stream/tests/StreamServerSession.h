// What the stream tests against nginx's RTMP module share: a connection
// made through the player's connection list to an application on the
// loopback server, serviced as the player's ticks would, and a stream id
// from the server's answer to createStream.
#pragma once

#include <functional>
#include <string>

#include "base/tests/WaitFor.h"
#include "net/media/connection/ConnectionList.h"
#include "net/media/connection/tests/ConnectionFakes.h"

namespace net::streamtest {

struct StreamServerSession {
  ClosingTransportList closing;
  connectiontest::ScriptObject object;
  ConnectionList list{closing};
  NetConnection* connection = nullptr;
  uint32_t streamId = 0;

  ~StreamServerSession() { list.closeAllConnections(); }

  // The connection's service pass until done answers true (false when the
  // wait's limit passed first).
  bool serviceUntil(const std::function<bool()>& done) {
    return base::test::waitUntil([&] {
      list.serviceConnections();
      return done();
    });
  }

  // Connects to the application and creates a stream: "" on success, else
  // what went wrong.
  std::string open(int port, const std::string& application) {
    ConnectContext context;
    context.movieUrl.resolve("file:///movies/clip.swf", nullptr, false);
    context.playerVersion = "IOS 10,1,50,459";
    context.urlAccepted = [](const std::string&) { return true; };
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/" + application;
    if (!list.connect(object, ConnectRequest{true, false, url}, context)) return "the connect was refused";
    if (!serviceUntil([&] { return !object.events.empty(); })) return "no connect status";
    if (object.events[0] != "onStatus NetConnection.Connect.Success status") return object.events[0];
    connection = list.front();
    object.respondersWithHandlers["stream"] = true;
    connection->call(
        "createStream", [](int32_t id) { return new connectiontest::NamedResponder("stream", id); }, nullptr);
    if (!serviceUntil([&] { return object.events.size() >= 2; })) return "no createStream answer";
    const std::string prefix = "stream.onResult ";
    if (object.events[1].rfind(prefix, 0) != 0) return object.events[1];
    streamId = uint32_t(std::stoul(object.events[1].substr(prefix.size())));
    return {};
  }
};

}  // namespace net::streamtest
