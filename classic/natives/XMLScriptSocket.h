// The classic XML socket (native 400: 0 connect, 1 send, 2 close). A classic
// object connects to a host and port; the player's socket policy decision
// answers first, then an XMLScriptSocket (a net/sockets PlatformSocket)
// connects and hands "onConnect", "onData" (one call per message ended by
// a zero byte) and "onClose" to the object's handlers.
//
// Invariants: an object is idle (kind 0), waiting for a decision (kind 40,
// native data its PendingSocketDecision) or attached (kind 1, native data
// its socket); a connect never touches an object of another kind. Each
// native connect that passes its checks keeps one SocketRecord until
// exactly one "onConnect" is delivered: a success at once, a failure only
// when the record's deadline passes (ClassicXMLSockets::sweep). A detached
// socket reaches no object again; the message queue reaps it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/sockets/PlatformSocket.h"

namespace classic {

class ClassicNatives;
class ScriptObject;
struct ScriptAtom;
struct ClassicNativeCall;

inline constexpr uint8_t kXMLSocketObjectKind = 1;
inline constexpr uint8_t kSocketDecisionObjectKind = 40;

// The policy decision's answer for one connect.
struct SocketVerdict {
  bool allowed = false;
  // The address the decision chose (invalid: connect by the host name),
  // and where it came from (SecurityCallbackData's address states).
  net::PlatformSocketAddress address;
  int32_t addressState = 0;
  // A further address the decision names: when it is on the decided
  // address's host, the connect fails instead of connecting.
  net::PlatformSocketAddress secondAddress;
};

// What the XML sockets ask of the player; the assembled player's classic
// side fills it. Main thread only.
class ClassicSocketHost {
 public:
  using Answer = std::function<void(const SocketVerdict&)>;
  virtual ~ClassicSocketHost() = default;
  // The queue the sockets run on and what they ask of the player; null:
  // no sockets, and every connect fails as a refused one does.
  virtual player::ASyncManager* socketQueue() = 0;
  virtual net::SocketHost* socketHost() = 0;
  virtual player::ListedPlayer* socketPlayer() = 0;
  // The socket host restriction: empty means none.
  virtual const std::vector<std::string>& allowedSocketHosts() = 0;
  // The domain of the URL of the object's security context.
  virtual std::string contextDomain(ScriptObject* object) = 0;
  // The player's URL check of "http://" + host answers 1.
  virtual bool urlAllowed(ScriptObject* object, const std::string& url) = 0;
  // Asks the socket policy decision of "xmlsocket://host:port" for the
  // object's context; the answer comes once, now or later, on the main
  // thread (never once the host has gone).
  virtual void askSocketSecurity(ScriptObject* object, const std::string& host, int port, bool retry,
                                 Answer answer) = 0;
  // The player is being reset: no handler is called.
  virtual bool isResetting() { return false; }
  // The debugger's checkpoint after a socket handler ran.
  virtual void debuggerCheckpoint() {}
  // In the player's out-of-memory abort state a socket's notification
  // tears the player down in its place: true when it did, and the socket
  // touches nothing more.
  virtual bool tearDownAfterMemoryAbort() { return false; }
};

class ClassicXMLSockets;
struct PendingSocketDecision;

class XMLScriptSocket final : public net::PlatformSocket {
 public:
  XMLScriptSocket(ClassicXMLSockets& owner, ScriptObject* object, int32_t attempt);
  // The socket queue deletes a closed socket (a refused connect) while its
  // object may still name it: the object's link goes first.
  ~XMLScriptSocket() override;

  // The object lets go of the socket (no "onClose"), which closes for
  // good; objectGoing: the object is being destroyed, so it is not touched.
  void detach(bool objectGoing = false);
  ScriptObject* scriptObject() const { return m_object; }

  void onConnect(bool failed) override;
  void onData(bool error, const uint8_t* bytes, int length) override;
  void onClose() override;

 private:
  // The player went in place of the notification (see ClassicSocketHost).
  bool tornDownAfterMemoryAbort();

  ClassicXMLSockets* m_owner;  // null once detached
  ScriptObject* m_object;      // not owned; null once detached
  std::string m_pendingText;   // the message so far, up to its zero byte
  int32_t m_attempt;
};

// A connect's record: a collector root over its own memory, so the
// object's handle stays while the object may go.
struct SocketRecord;

// The XML sockets of one player: the natives' state, the records in the
// order of their connects, the sweep of their deadlines.
class ClassicXMLSockets {
 public:
  static constexpr int32_t kDefaultTimeout = 20000;
  static constexpr int32_t kMinimumTimeout = 250;
  static constexpr int32_t kMaximumTimeout = 600000;

  ClassicXMLSockets(ClassicNatives& natives, ClassicSocketHost& host);
  // Detaches every socket and drops the records and pending decisions.
  ~ClassicXMLSockets();
  ClassicXMLSockets(const ClassicXMLSockets&) = delete;
  ClassicXMLSockets& operator=(const ClassicXMLSockets&) = delete;

  void connect(ClassicNativeCall& call);
  void send(ClassicNativeCall& call);
  void close(ClassicNativeCall& call);
  // The deadline sweep of the player's tick: records past their deadline
  // fail and report; records of objects that went are dropped.
  void sweep();
  size_t recordCount() const { return m_records.size(); }

  // --- what the sockets call ---
  ClassicNatives& natives() { return m_natives; }
  ClassicSocketHost& host() { return m_host; }
  void startSecurityCheck(ScriptObject* object, const std::string& host, int port, bool retry);
  void deliverConnectResult(ScriptObject* object, bool success);
  // Calls the object's handler with at most one argument, then the
  // debugger's checkpoint when there was one.
  void callHandler(ScriptObject* object, const char* name, const ScriptAtom* argument);
  void forgetSocket(XMLScriptSocket* socket);

 private:
  void onDecision(PendingSocketDecision& decision, const SocketVerdict& verdict);
  int32_t timeoutOf(ScriptObject* object);

  ClassicNatives& m_natives;
  ClassicSocketHost& m_host;
  std::vector<std::unique_ptr<SocketRecord>> m_records;  // in connect order
  std::vector<XMLScriptSocket*> m_sockets;               // attached ones
  std::vector<std::shared_ptr<PendingSocketDecision>> m_decisions;
};

}  // namespace classic
