// The manager's own operations: keys, stream keys, peers, handles and the
// close in order. Its group events and their fan-out are in
// PlumoGroupManagerEvents.cpp.
#include "net/p2p/groups/api/PlumoGroupManager.h"

#include "net/p2p/groups/api/PlumoGroup.h"
#include "net/p2p/groups/api/PlumoGroupsController.h"
#include "net/p2p/groups/multicast/MulticastStream.h"
#include "net/p2p/transport/util/MemoryHooks.h"

namespace RTMFP {

// Keeps a joined group's handles, the set waiting for a stream and the per-name handle sets, and
// takes them all down in order. Manager and handles retain each other, so neither goes away until
// removeHandle or close breaks the circle. Removing the last handle closes the manager, and
// closing the manager closes the handles; the closed flag stops that loop. List positions start at
// 1, so an index of 0 or less means not found.
PlumoStreamHandleSet::PlumoStreamHandleSet(MulticastStream* stream)
    : m_stream(stream), m_handles(RTMFPUtil::retainObject, RTMFPUtil::releaseObject) {
  m_stream->retain();
}

PlumoStreamHandleSet::~PlumoStreamHandleSet() {
  m_handles.removeAll();
  m_stream->release();
}

PlumoGroupManager::PlumoGroupManager(const std::string& groupName, const std::string& identityText,
                                     Group* group, PlumoGroupsController* controller, uint8_t flags)
    : m_groupName(groupName),
      m_identityText(identityText),
      m_group(group),
      m_controller(controller),
      m_pendingStreamKeys(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_handles(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_waiting(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_streamsByName(RTMFPUtil::dataHashLess, RTMFPUtil::dataEqual),
      m_flags(uint8_t(flags & ~kClosed)) {
  // The group is retained, but the controller is only a plain pointer, which close() sets to null.
  // kClosed is masked out of the flags, so a manager starts open.
  m_group->retain();
}

PlumoGroupManager::~PlumoGroupManager() {
  if (m_streamKeyTimer) m_streamKeyTimer->cancel();
  // Detaches only if this manager is still the owner, so that the group keeps no pointer to a
  // destroyed object and another owner is left alone.
  if (m_group->owner() == this) m_group->setOwner(nullptr);
  m_streamsByName.removeAll();
  m_waiting.removeAll();
  m_handles.removeAll();
  m_pendingStreamKeys.removeAll();
  m_group->release();
}

bool PlumoGroupManager::setKeys(const GroupJoinSpecifier& specifier) {
  const int keySize = RTMFPUtil::AESContext::kKey128;
  // AES uses different key schedules for its two directions, hence two contexts from one digest.
  // The chain stops at the first failure, so after false some keys may be unset.
  return m_encrypt.setKey(specifier.groupDigest, keySize, RTMFPUtil::AESContext::kEncrypt) &&
         m_decrypt.setKey(specifier.groupDigest, keySize, RTMFPUtil::AESContext::kDecrypt) &&
         m_hmac.setKey(specifier.identityText.data(), uint32_t(specifier.identityText.size()));
}

void PlumoGroupManager::openStreamKeys(const std::vector<GroupBytes>& keys) {
  for (const GroupBytes& key : keys) {
    auto* data = new RTMFPUtil::Data(key.data(), uint32_t(key.size()), 0);
    m_pendingStreamKeys.append(data);
    // The list holds its own reference; this gives up the one from new.
    data->release();
  }
  // A single timer serves the whole list; keys added while it is pending are opened by the same
  // run.
  if (m_pendingStreamKeys.count() == 0 || m_streamKeyTimer) return;
  m_streamKeyTimer = m_group->instance()->setTimer(0, 0, onStreamKeyTimer, this, true);
}

void PlumoGroupManager::onStreamKeyTimer(RTMFPUtil::CallbackTimer*, uint32_t, RTMFPUtil::Object* user) {
  auto* manager = static_cast<PlumoGroupManager*>(user);
  // Emptied first, so that openStreamKeys can set a new timer if it is called during the loop.
  manager->m_streamKeyTimer = nullptr;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(manager->retain());
  while (auto* key = static_cast<RTMFPUtil::Data*>(manager->m_pendingStreamKeys.firstObject())) {
    pool.autorelease(key->retain());
    // Taken off before it is opened, so a close() during openStreamHandle can empty the list
    // without upsetting the loop. Once closed, the remaining keys are just discarded.
    manager->m_pendingStreamKeys.removeFirst();
    if (manager->isClosed()) continue;
    IGroupStream* stream = manager->m_group->openStreamHandle(key->bytes(), key->length());
    if (stream) static_cast<MulticastStream*>(stream)->setIdleTimeout(0);
  }
}

int32_t PlumoGroupManager::addPeer(const uint8_t* identity, uint32_t length, int32_t mode) {
  RTMFPUtil::Sockaddr server;
  // The peer is added at the server's address, so without one, or after close() has cleared the
  // controller, the answer is 0.
  if (!identity || !m_controller || !m_controller->serverAddress(&server)) return 0;
  char* text = nullptr;
  if (!m_group->instance()->cryptoAdapter()->decodePeerIdText(identity, length, &text) || !text) return 0;
  const struct sockaddr* addresses[] = {server.getSockaddr()};
  const bool added = m_group->addPeer(text, addresses, 1, mode);
  rtmfpFree(text);
  return added ? 1 : 0;
}

bool PlumoGroupManager::addHandle(PlumoGroup* handle) {
  if (!handle || isClosed() || m_handles.indexOf(handle) > 0) return false;
  return m_handles.append(handle) > 0;
}

void PlumoGroupManager::addWaiting(PlumoGroup* handle) {
  // A handle waits at most once, and a closed manager takes none, so a stream lost during close()
  // can't put its handle back.
  if (handle && !isClosed() && m_waiting.indexOf(handle) <= 0) m_waiting.append(handle);
}

void PlumoGroupManager::removeWaiting(PlumoGroup* handle) {
  const int32_t index = m_waiting.indexOf(handle);
  if (index > 0) m_waiting.removeAt(index);
}

void PlumoGroupManager::removeHandle(PlumoGroup* handle) {
  RTMFPUtil::ReleasePool pool;
  // Dropping the handle may destroy it, and its destructor releases this manager. The caller needs
  // its own reference to the handle, as PlumoGroup::close has, since the pointer is used again
  // below.
  pool.autorelease(retain());
  const int32_t index = m_handles.indexOf(handle);
  if (index > 0) m_handles.removeAt(index);
  removeWaiting(handle);
  if (m_handles.count() == 0) close();
}

void PlumoGroupManager::closeAllStreams() {
  // Works on a retained copy, so onStreamClosed may change m_streamsByName without disturbing the
  // loop.
  RTMFPUtil::List sets(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  m_streamsByName.forEachKeyAndValue(
      [](const void*, RTMFPUtil::Object* value, void* all) {
        static_cast<RTMFPUtil::List*>(all)->appendList(static_cast<RTMFPUtil::List*>(value));
        return true;
      },
      &sets);
  for (int32_t index = sets.next(0); index > 0; index = sets.next(index)) {
    auto* handles = static_cast<PlumoStreamHandleSet*>(sets.objectAt(index));
    onStreamClosed(handles->stream(), handles);
  }
  m_streamsByName.removeAll();
}

void PlumoGroupManager::close() {
  if (isClosed()) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  // Set before any teardown, so that nested calls to close() return at once and no handle or
  // waiter is added.
  setFlag(kClosed, true);
  m_group->close();
  closeAllStreams();
  RTMFPUtil::List handles(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  // Each handle's close() takes it out of m_handles, so the loop runs over a copy. With two
  // handles, the second leaves a count of 0 and removeHandle calls close() again, which returns at
  // the flag.
  handles.appendList(&m_handles);
  for (int32_t index = handles.next(0); index > 0; index = handles.next(index)) {
    static_cast<PlumoGroup*>(handles.objectAt(index))->close();
  }
  m_handles.removeAll();
  m_waiting.removeAll();
  // The pool above keeps this manager alive if the controller lets go of it here.
  if (m_controller) m_controller->removeManager(m_groupName, this);
  m_controller = nullptr;
  if (m_streamKeyTimer) {
    m_streamKeyTimer->cancel();
    m_streamKeyTimer = nullptr;
  }
  m_pendingStreamKeys.removeAll();
}

}  // namespace RTMFP
