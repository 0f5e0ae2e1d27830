// A subscriber stream joining and leaving the stream it subscribes to
// directly (peer to peer): the publisher's list of peer streams lives on
// its script peer, read and changed under the publisher's subscriber lock,
// which is never held around a call into script.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "net/media/stream/NetStream.h"

namespace net {

namespace {

// A start of -1 (live) or -2 (live, else recorded) and a length of -1 (all)
// are the only ones a stream published to peers serves.
bool integerIn(const CommandValues& values, int32_t index, std::initializer_list<double> accepted) {
  // An index past the end is accepted, because the start and length values are optional. A value
  // that is present but not a number is refused. With {-1, -2} accepted, a start of -2 passes and
  // 0 fails.
  if (index >= values.count()) return true;
  const std::optional<double> number = values.number(index);
  if (!number) return false;
  for (double value : accepted)
    if (*number == value) return true;
  return false;
}

// A name stored with its leading character, as descriptions show it.
std::string shownName(const std::string& name) { return name.empty() ? std::string() : name.substr(1); }

// The connection's streams published directly to peers, in list order,
// taken under the list's lock and used outside it.
std::vector<NetStream*> directPublishers(NetConnection& connection) {
  // The pointers are a snapshot in list order and do not keep the streams alive.
  std::vector<NetStream*> publishers;
  connection.forEachStream([&](TransportStream& candidate) {
    auto* stream = dynamic_cast<NetStream*>(&candidate);
    if (stream && stream->publishesDirectly()) publishers.push_back(stream);
  });
  return publishers;
}

// Whether the stream is still in the connection's list: script that ran
// in between may have closed it.
bool stillListed(NetConnection& connection, const NetStream* stream) {
  // The argument is compared by address and not dereferenced, so it may point to a stream that has
  // been deleted since.
  bool found = false;
  connection.forEachStream(
      [&](TransportStream& candidate) { found = found || dynamic_cast<NetStream*>(&candidate) == stream; });
  return found;
}

// The streams of subscribing peers that play the name without being in
// any direct publisher's list of peer streams yet.
std::vector<NetStream*> waitingSubscribers(NetConnection& connection, const std::string& name) {
  // Collected before the walk below, so that the two walks of the connection's list do not nest.
  std::vector<NetStream*> publishers = directPublishers(connection);
  std::vector<NetStream*> waiting;
  connection.forEachStream([&](TransportStream& candidate) {
    auto* stream = dynamic_cast<NetStream*>(&candidate);
    if (stream && !stream->publishesDirectly() && stream->scriptPeer() &&
        stream->fields().streamNames[1] == name)
      waiting.push_back(stream);
  });
  // Filtered after the walk, because listsPeerStream takes each publisher's subscriber lock and
  // that is not needed inside the list's own.
  std::erase_if(waiting, [&](NetStream* subscriber) {
    return std::any_of(publishers.begin(), publishers.end(),
                       [&](NetStream* publisher) { return publisher->listsPeerStream(*subscriber); });
  });
  return waiting;
}

}  // namespace

// Without a script peer on either side there is no entry to find, and the answer is false.
bool NetStream::listsPeerStream(NetStream& subscriber) {
  StreamScriptPeer* peer = scriptPeer();
  StreamScriptPeer* self = subscriber.scriptPeer();
  if (!peer || !self) return false;
  platform::CriticalSectionScope hold(m_subscriberLock);
  for (int32_t i = 0; i < peer->peerStreamCount(); ++i)
    if (peer->peerStreamAt(i) == self) return true;
  return false;
}

// An empty code releases the subscribers without a status message; they still go back to the
// unconnected peer streams. The result counts the released subscribers, not null entries, which
// are removed silently.
int32_t NetStream::releasePeerStreams(std::string_view code, std::string_view description) {
  StreamScriptPeer* peer = scriptPeer();
  if (!peer) return 0;
  std::vector<StreamScriptPeer*> released;
  {
    platform::CriticalSectionScope hold(m_subscriberLock);
    // Walking from the back keeps the lower indexes valid while entries are removed, and inserting
    // at the front restores the order: A, B, C is visited as C, B, A and released as A, B, C.
    for (int32_t i = peer->peerStreamCount(); i-- > 0;) {
      StreamScriptPeer* subscriber = peer->peerStreamAt(i);
      peer->removePeerStreamAt(i);
      if (subscriber) released.insert(released.begin(), subscriber);
    }
  }
  // Told outside the lock, in list order.
  for (StreamScriptPeer* subscriber : released) {
    if (!code.empty())
      if (NetStream* stream = subscriber->nativeStream())
        stream->commands().sendStatusCommand("status", code, description);
    subscriber->joinUnconnectedPeerStreams();
  }
  return int32_t(released.size());
}

// Returns how many subscribers were attached, or -1 when this stream itself left the connection
// during a call into script. After -1 the caller must not touch the stream.
int32_t NetStream::offerToWaitingSubscribers(const std::string& name, const std::string& description) {
  if (!m_connection) return 0;
  // Kept in a local because the check after the script call must not read a member of a stream
  // that may be gone.
  NetConnection& connection = *m_connection;
  int32_t attached = 0;
  for (NetStream* subscriber : waitingSubscribers(connection, name)) {
    const bool accepted = askPeerConnect(*this, *subscriber);
    // Script ran: either side may have gone.
    if (!stillListed(connection, this)) return -1;
    if (!stillListed(connection, subscriber)) continue;
    if (!accepted) {
      subscriber->commands().sendStatusCommand("error", "NetStream.Play.Failed", {});
      continue;
    }
    // The clock counts milliseconds and the fields hold seconds: 12500 becomes 12.5. The
    // subscriber starts at the publisher's current position.
    const double position = m_time.clock().position(nowMs()) / 1000.0;
    subscriber->m_fields.timeOrigin = position;
    subscriber->m_fields.finalTime = position;
    {
      // Joining the publisher's list and leaving the unconnected one happen under one hold of the
      // lock. If either script peer is missing, the subscriber is skipped and gets no stream
      // begin.
      platform::CriticalSectionScope hold(m_subscriberLock);
      StreamScriptPeer* peer = scriptPeer();
      StreamScriptPeer* self = subscriber->scriptPeer();
      if (!peer || !self) continue;
      peer->appendPeerStream(self);
      self->leaveUnconnectedPeerStreams();
    }
    subscriber->sendStreamBegin();
    subscriber->commands().sendStatusCommand("status", "NetStream.Play.PublishNotify", description);
    ++attached;
  }
  return attached;
}

// Takes 4 to 7 values: index 3 is the name, or false to stop, index 4 the start and index 5 the
// length.
void NetStream::handlePeerPlay(const CommandValues& values) {
  const int32_t count = values.count();
  if (count < 4 || count > 7 || !integerIn(values, 4, {-1, -2}) || !integerIn(values, 5, {-1})) {
    m_commands.sendStatusCommand("error", "NetConnection.Call.BadValue", {});
    return;
  }
  if (values.boolean(3) == std::optional<bool>(false)) return stopPeerPlay();
  std::optional<std::string> name = values.text(3);
  if (!name || name->empty() || !m_connection) return;
  // Names are stored with a leading slash, so "cam" and "/cam" select the same stream; shownName
  // takes the slash off again.
  if ((*name)[0] != '/') name->insert(0, "/");
  // Stored before the search: if no publisher matches, this name is what lets waitingSubscribers
  // find the stream when a publisher offers it later.
  m_fields.streamNames[1] = *name;
  for (NetStream* publisher : directPublishers(*m_connection)) {
    const double position = publisher->m_time.clock().position(publisher->nowMs()) / 1000.0;
    m_fields.timeOrigin = position;
    m_fields.finalTime = position;
    if (publisher->m_fields.streamNames[0] != *name) continue;
    const bool accepted = askPeerConnect(*publisher, *this);
    if (!m_connection || !stillListed(*m_connection, publisher)) return;
    // A refusal ends the attempt with this publisher, and the search goes on to the next one of
    // the same name.
    if (!accepted) {
      m_commands.sendStatusCommand("error", "NetStream.Play.Failed", {});
      continue;
    }
    {
      platform::CriticalSectionScope hold(publisher->m_subscriberLock);
      StreamScriptPeer* peer = publisher->scriptPeer();
      StreamScriptPeer* self = scriptPeer();
      if (peer && self) {
        // The old publisher is left first, so the stream does not stay in two lists.
        // leavePublisher puts it among the unconnected peer streams, which is why
        // leaveUnconnectedPeerStreams has to come last.
        leavePublisher();
        peer->appendPeerStream(self);
        self->leaveUnconnectedPeerStreams();
      }
    }
    sendStreamBegin();
    replyPeerPlay(*publisher, "NetStream.Play.Reset", "Playing and resetting " + shownName(*name));
    replyPeerPlay(*publisher, "NetStream.Play.Start", "Started playing " + shownName(*name));
    return;
  }
}

// The subscriber gets the status as a command and the publisher gets the same one as an event.
void NetStream::replyPeerPlay(NetStream& publisher, const char* code, const std::string& description) {
  m_commands.sendStatusCommand("status", code, description);
  publisher.deliverStatus(StatusEvent{code, "status", description});
}

void NetStream::stopPeerPlay() {
  StreamScriptPeer* self = scriptPeer();
  if (!m_connection || !self) return;
  for (NetStream* publisher : directPublishers(*m_connection)) {
    StreamScriptPeer* peer = publisher->scriptPeer();
    if (!peer) continue;
    std::string description;
    bool held = false;
    {
      platform::CriticalSectionScope hold(publisher->m_subscriberLock);
      // The loop ends at the first match, so the index is not used again after the removal.
      for (int32_t i = 0; i < peer->peerStreamCount() && !held; ++i) {
        if (peer->peerStreamAt(i) != self) continue;
        const std::string& published = publisher->m_fields.streamNames[0];
        description = "Stopped playing " + (published.empty() ? std::string("NULL") : shownName(published));
        // With the name cleared, waitingSubscribers no longer takes the stopped stream for one
        // that waits for this publisher.
        m_fields.streamNames[1].clear();
        self->joinUnconnectedPeerStreams();
        peer->removePeerStreamAt(i);
        held = true;
      }
    }
    if (!held) continue;
    // The description was built under the lock; both sides are told after it is released, since a
    // status can run script.
    const StatusEvent event{"NetStream.Play.Stop", "status", description};
    deliverStatus(event);
    publisher->deliverStatus(event);
    return;
  }
}

void NetStream::leavePublisher() {
  StreamScriptPeer* self = scriptPeer();
  if (!m_connection || !self) return;
  bool left = false;
  m_connection->forEachStream([&](TransportStream& candidate) {
    auto* publisher = dynamic_cast<NetStream*>(&candidate);
    // A return here ends the visit of one candidate, not the walk, so the flag turns the remaining
    // visits into no-ops.
    if (left || !publisher || !publisher->m_directPublish) return;
    StreamScriptPeer* peer = publisher->scriptPeer();
    if (!peer) return;
    platform::CriticalSectionScope hold(publisher->m_subscriberLock);
    for (int32_t i = 0; i < peer->peerStreamCount(); ++i) {
      if (peer->peerStreamAt(i) != self) continue;
      m_fields.streamNames[0].clear();
      // The final time is the position of the publisher being left, in seconds, read before the
      // entry is removed.
      m_fields.finalTime = publisher->m_time.clock().position(publisher->nowMs()) / 1000.0;
      self->joinUnconnectedPeerStreams();
      peer->removePeerStreamAt(i);
      left = true;
      return;
    }
  });
}

}  // namespace net
