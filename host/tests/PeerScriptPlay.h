// What the peer-to-peer script play tests share: the document movie they
// run (the shared-object fixtures' Document class, whose script records
// the events it hears in its "events" array), the frame loop that waits
// for a condition, the reading of what the document recorded, and the
// numbered data and audio messages a test peer's stream received.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/tests/ScriptHarness.h"
#include "host/tests/sharedobjectplayfixturesAbc.h"
#include "net/media/transport/tests/RtmfpPeerSide.h"
#include "tools/moviewriter/Movie.h"

namespace player::test::peerplay {

inline std::vector<uint8_t> documentMovie() {
  namespace mw = moviewriter;
  mw::Movie m(10, {0, 2000, 0, 1000}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::doAbc2(0, "", velmora::abc::sharedobjectplayfixtures::kStub));
  const mw::Symbol symbols[] = {{0, "fx.sharedobject.Document"}};
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// Plays frames until done answers true or the seconds are up.
inline bool playUntil(ScriptHarness& run, const std::function<bool(ScriptAccess&)>& done, int seconds = 30) {
  bool reached = false;
  const auto start = std::chrono::steady_clock::now();
  while (!reached && std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
    run.step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    run.script([&](ScriptAccess& s) { reached = done(s); });
  }
  return reached;
}

// Whether the value is a NetStream (the argument of onPeerConnect) rather
// than a netStatus event.
inline bool isStream(ScriptAccess& s, velmora::Atom value) { return s.text(value) == "[object NetStream]"; }

// What the document recorded, one a line: the code of each netStatus
// event, "peer" for a stream its onPeerConnect was asked about, a text
// (the argument of onData) as it is.
inline std::string recorded(ScriptAccess& s) {
  const velmora::Atom events = s.get(s.document(), "events");
  std::string all;
  const int length = std::stoi(s.text(s.get(events, "length")));
  for (int i = 0; i < length; ++i) {
    const velmora::Atom event = s.get(events, std::to_string(i).c_str());
    if (velmora::atomIsString(event)) all += s.text(event) + "\n";
    else all += isStream(s, event) ? "peer\n" : s.text(s.get(s.get(event, "info"), "code")) + "\n";
  }
  return all;
}

// A fresh record of events on the document, and the script's NetConnection
// (kept on kept.nc, its status events recorded) connecting to "rtmfp:".
inline void connectServerless(ScriptAccess& s) {
  s.set(s.document(), "events", s.construct("Array"));
  s.set(s.document(), "kept", s.construct("Object"));
  const velmora::Atom nc = s.construct("plumo.net.NetConnection");
  s.set(s.get(s.document(), "kept"), "nc", nc);
  s.call(nc, "addEventListener", {s.string("netStatus"), s.get(s.document(), "record")});
  s.call(nc, "connect", {s.string("rtmfp:")});
}

// connectServerless, played until the connection's success was recorded.
inline bool connectedServerless(ScriptHarness& run) {
  if (!run.script([](ScriptAccess& s) { connectServerless(s); })) return false;
  return playUntil(run, [](ScriptAccess& s) {
    return recorded(s).find("NetConnection.Connect.Success\n") != std::string::npos;
  });
}

// The data message of number n: the text "n-" and two digits.
inline std::string numbered(int n) { return "n-" + std::string(n < 10 ? "0" : "") + std::to_string(n); }

// The numbers of the "onData" messages the peer's stream received, in
// order of arrival.
inline std::vector<int> dataNumbers(net::transporttest::FakeConnection& connection,
                                    net::transporttest::FakeStream& stream) {
  net::RankedScope hold(connection.streamLock);
  std::vector<int> numbers;
  for (net::TCMessage* message : stream.received) {
    const std::string body(reinterpret_cast<const char*>(message->payload()), message->length());
    const size_t at = body.find("n-");
    if (at != std::string::npos && at + 4 <= body.size())
      numbers.push_back(std::stoi(body.substr(at + 2, 2)));
  }
  return numbers;
}

// The numbers of the audio messages the peer's stream received, in order
// of arrival (the second payload byte).
inline std::vector<int> audioNumbers(net::transporttest::FakeConnection& connection,
                                     net::transporttest::FakeStream& stream) {
  net::RankedScope hold(connection.streamLock);
  std::vector<int> numbers;
  for (net::TCMessage* message : stream.received)
    if (message->type() == 8 && message->length() >= 2) numbers.push_back(message->payload()[1]);
  return numbers;
}

}  // namespace player::test::peerplay
