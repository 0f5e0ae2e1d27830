// The classic NetStream natives (id 2101): one handler for every stream
// method (net/media/stream/StreamMethods.h). It finds the object's native
// stream, builds the stream on construction, reads the call's arguments
// and makes the results; what a stream does lives in net::NetStream. What
// the natives need of the player comes through
// ClassicNativeHost::mediaStreams.
#pragma once

#include "net/media/stream/NetStream.h"

namespace player {
class ScriptThread;
}

namespace classic {

class ScriptObject;
class StreamTimelineAudio;
struct ScriptAtom;

class ClassicMediaStreams {
 public:
  virtual ~ClassicMediaStreams() = default;
  // The player's parts a new stream of the object gets (the timeline is
  // the running code's, null: none).
  virtual net::StreamEnvironment streamEnvironment(ScriptObject* object, player::ScriptThread* timeline) = 0;
};

// The core stream of a classic NetStream object (kind 16); null for any
// other object and once its stream is gone.
net::NetStream* classicCoreStream(ScriptObject* object);
// The timelines a classic NetStream object's unbuffered audio feeds
// (made on first use); null for any other object and once its stream is
// gone.
StreamTimelineAudio* classicStreamTimelineAudio(ScriptObject* object);
// A script value written in AMF0 by the stream's classic view, as the
// view decodes the stream's values (a server call's answer); nothing for
// a stream without one.
void writeClassicStreamValue(net::NetStream& stream, const ScriptAtom& value, net::TCBuffer& out);
// The script side of the object leaves: its view and stream are destroyed
// now (the stream leaves its connection), so nothing the stream does later
// reaches a script object that is gone. Nothing for any other object.
void releaseClassicStream(ScriptObject* object);

}  // namespace classic
