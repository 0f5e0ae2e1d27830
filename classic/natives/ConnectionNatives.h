// The classic NetConnection natives (id 2100): what they need of the
// player, given through ClassicNativeHost::mediaConnections.
#pragma once

#include <string>
#include <string_view>

#include "classic/sharedobjects/AmfValueHost.h"
#include "net/media/connection/ConnectionList.h"

namespace player {
class ScriptThread;
}

namespace classic {

class ClassicNatives;
struct ScriptAtom;
class ScriptObject;

class ClassicMediaConnections {
 public:
  virtual ~ClassicMediaConnections() = default;
  // The player's connections, which the natives connect in.
  virtual net::ConnectionList& connections() = 0;
  // The AMF0 host that reads and writes the connections' script values.
  virtual AmfValueHost& amfHost() = 0;
  // What a connect of the object is told about its movie and the player;
  // the timeline is the running code's (null: none).
  virtual net::ConnectContext connectContext(ScriptObject* object, player::ScriptThread* timeline) = 0;
};

// The script connection a classic connection object works for (a bridge's
// peer, connected through method 300): its status events, the server's
// calls and the answers to its calls go there in place of the object's own
// classic handlers. The script side leaves before it goes
// (clearConnectionScriptSide), so the view never calls a dead one.
class ConnectionScriptSide {
 public:
  virtual ~ConnectionScriptSide() = default;
  // A status event with its information object; true when it was heard.
  virtual bool deliverStatus(const ScriptAtom& info) = 0;
  // A call of the server; false when no script method took it. The
  // method's result into *result when given.
  virtual bool callMethod(const char* name, const ScriptAtom* args, int32_t count, ScriptAtom* result) = 0;
  // The answer to a call made with that responder (the classic value the
  // call was given); true when a responder function ran.
  virtual bool deliverResponse(const ScriptAtom& responder, bool isResult, const ScriptAtom& value) = 0;
  // A call made with that responder was refused across domains: true when
  // the side reported it (the responder is one of its own).
  virtual bool reportCallProhibited(const ScriptAtom& /*responder*/, const char* /*requester*/,
                                    const char* /*target*/) {
    return false;
  }
  // A peer opened a flow to a stream of this side: the core stream of a
  // new script stream that serves it (net::ConnectionScriptObject's
  // makeIncomingPeerStream); null when none could be made.
  virtual net::TransportStream* makeIncomingPeerStream() { return nullptr; }
  // The script connection's object encoding (0 or 3): 3 makes its
  // commands AMF3-typed and is named in its connect command.
  virtual uint32_t objectEncoding() { return 0; }
};

// Where a remoting reply's value goes for a script connection, by its
// response path: a path without "/" names a method of the client; else the
// text after the last "/" is the method of the responder of the call whose
// id is the text between the "/" before it (or the start) and the last,
// which must be decimal digits naming an id above 0, or it goes nowhere.
struct ScriptResponsePath {
  enum Kind { kNowhere, kClient, kResponder };
  Kind kind = kNowhere;
  std::string method;
  int32_t callId = 0;
};
ScriptResponsePath scriptResponsePath(std::string_view target);

// The script side leaves the object: what it would have heard is dropped
// from now on; nothing for an object that never connected.
void clearConnectionScriptSide(ScriptObject* object);

// The core connection of a classic NetConnection object (kind 15) once it
// has connected; null for any other object and before its first connect.
net::NetConnection* classicCoreConnection(ScriptObject* object);
// The script side a core connection's classic object works for; null when
// it has none (a classic movie's connection, or the side left).
ConnectionScriptSide* connectionScriptSideOf(const net::NetConnection* connection);

// The responder record of a call made on a connection or one of its
// streams, holding the responder object while the call waits; the
// connection's classic object delivers the answer to it.
net::ResponderRecord* newClassicResponder(ClassicNatives& natives, const ScriptAtom& responder, int32_t id);

// The classic script values of a command message (at most maxValues, a
// cut or malformed payload ending them), in storage the collector scans;
// classicValueAt reads one of them (null past the end).
std::unique_ptr<net::CommandValues> decodeClassicValues(ClassicNatives& natives, AmfValueHost& amf,
                                                        const uint8_t* data, int32_t length,
                                                        int32_t maxValues);
const ScriptAtom* classicValueAt(const net::CommandValues& values, int32_t index);
// Values holding a copy of the one value given, read as decoded ones are.
std::unique_ptr<net::CommandValues> classicValuesHolding(ClassicCalls& calls, const ScriptAtom& value);
// Runs the object's own function of that name with the decoded values
// from first on; false when it has none (a name with '/' names none). With answer, its result
// is written there in AMF0.
bool invokeClassicHandler(ClassicNatives& natives, AmfValueHost& amf, ScriptObject* object,
                          std::string_view name, const net::CommandValues& values, int32_t first,
                          net::TCBuffer* answer);

}  // namespace classic
