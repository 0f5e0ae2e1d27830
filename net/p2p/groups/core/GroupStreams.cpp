// The group's registry of multicast streams: filed by name, published under
// a fresh random name, opened from a neighbour's announcement, told of
// neighbours and closed with the group.
#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/core/GroupsController.h"
#include "net/p2p/transport/util/MemoryHooks.h"

namespace RTMFP {

using RTMFPUtil::Data;

IGroupStream* Group::findStream(const Data* name) {
  return name ? static_cast<IGroupStream*>(m_streams.objectForKey(name)) : nullptr;
}

IGroupStream* Group::streamByKey(const uint8_t* bytes, uint32_t length) {
  if (!bytes) return nullptr;
  // This key only refers to the caller's bytes, so the lookup copies nothing and the key must not
  // outlive the call.
  const Data key(bytes, length, RTMFPUtil::kDataRefer);
  return findStream(&key);
}

bool Group::addStream(Data* name, IGroupStream* stream) {
  return name && stream && !m_closed && m_streams.setObjectForKey(stream, name);
}

void Group::removeStream(const Data* name, IGroupStream* stream) {
  // A stream may remove the entry only while the name still maps to that very stream, so a late
  // removal cannot take out another stream filed under the same name.
  if (stream && findStream(name) == stream) m_streams.removeObjectForKey(name);
}

void Group::collectStreams(RTMFPUtil::List* list) {
  m_streams.forEachKeyAndValue(
      [](const void*, RTMFPUtil::Object* value, void* context) {
        static_cast<RTMFPUtil::List*>(context)->append(value);
        return true;
      },
      list);
}

void Group::closeStreams() {
  // The list retains the streams, so a close that takes its stream out of `m_streams` neither
  // disturbs the walk nor frees a stream still to be closed.
  RTMFPUtil::List streams(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  collectStreams(&streams);
  for (int32_t index = streams.next(0); index > 0; index = streams.next(index)) {
    static_cast<IGroupStream*>(streams.objectAt(index))->close();
  }
  m_streams.removeAll();
}

Data* Group::newStreamKey(IGroupStream* stream) {
  if (!stream || m_closed) return nullptr;
  RTMFPUtil::ReleasePool pool;
  for (;;) {
    uint8_t bytes[kStreamKeyLength];
    if (!m_instance->cryptoAdapter()->generateRandomBytes(bytes, sizeof bytes)) return nullptr;
    auto* key = pool.autorelease(new Data(bytes, sizeof bytes, 0));
    // A name already filed is never reused: the loop draws new bytes until one is free, and ends
    // early only when the random source or the filing fails.
    if (findStream(key)) continue;
    return addStream(key, stream) ? key : nullptr;
  }
}

IGroupStream* Group::publishStream(const Data* name) {
  IGroupStreamMaker* maker = m_controller->streamMaker();
  if (!maker || !name || m_closed || !m_streamMetadata) return nullptr;
  uint8_t* encoded = nullptr;
  uint32_t length = 0;
  if (!m_streamMetadata->encodeMetadata(const_cast<Data*>(name), &encoded, &length)) return nullptr;
  RTMFPUtil::ReleasePool pool;
  auto* metadata = pool.autorelease(new Data(encoded, length, 0));
  // `metadata` holds its own copy by now, so the encoder's buffer can go before the maker runs.
  rtmfpFree(encoded);
  IGroupStream* stream = maker->makePublisher(this, length ? metadata : nullptr);
  if (!stream) return nullptr;
  pool.autorelease(stream);
  Data* key = newStreamKey(stream);
  if (!key) return nullptr;
  if (!stream->setStreamName(key)) {
    // The stream was filed before it took its name, so a refused name must undo the filing.
    removeStream(key, stream);
    return nullptr;
  }
  return stream;
}

IGroupStream* Group::openStream(const uint8_t* bytes, uint32_t length) {
  IGroupStreamMaker* maker = m_controller->streamMaker();
  if (!maker || !bytes || m_closed) return nullptr;
  RTMFPUtil::ReleasePool pool;
  IGroupStream* made = maker->makeReceiver(this, bytes, length);
  if (!made) return nullptr;
  pool.autorelease(made);
  // The name is known only once the receiver is made. A second announcement of the same stream
  // therefore closes the new receiver and returns the one already filed.
  if (IGroupStream* filed = findStream(made->streamName())) {
    made->close();
    return filed;
  }
  if (!addStream(made->streamName(), made)) {
    made->close();
    return nullptr;
  }
  m_adapter->onStreamOpened(this, m_owner, made);
  // The adapter's callback may have closed the stream already.
  if (!made->isClosed()) made->opened();
  return made;
}

IGroupStream* Group::openStreamHandle(const uint8_t* bytes, uint32_t length) {
  IGroupStream* stream = openStream(bytes, length);
  // `openStream` can return a stream filed earlier that does not receive, and such a stream gives
  // null here.
  return stream && stream->isReceiving() ? stream : nullptr;
}

}  // namespace RTMFP
