// A group's postings: filing by identifier, relaying through the neighbours'
// announcements, fetching missing postings from a holder after a short
// delay, and ageing them out after five minutes.
#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/core/GroupPosting.h"
#include "net/p2p/groups/core/GroupsController.h"
#include "net/p2p/transport/util/MemoryHooks.h"

namespace RTMFP {

using RTMFPUtil::Data;

// Hashes the whole message and keeps the leading 8 bytes, so equal messages get the same
// identifier. The caller owns the result; null means the hash was unavailable or failed.
Data* Group::postingId(const uint8_t* bytes, uint32_t length) const {
  ICryptoAdapter* crypto = m_instance->cryptoAdapter();
  const int32_t digestLength = crypto->getHashLength();
  if (digestLength <= 0) return nullptr;
  auto* digest = new Data();
  // The buffer needs its full digest length before the hash is written into it; it is cut down
  // only afterwards.
  if (!digest->setLength(uint32_t(digestLength)) || !crypto->computeSHA256(bytes, length, digest->bytes())) {
    digest->release();
    return nullptr;
  }
  if (digest->length() > GroupPosting::kIdLength) digest->setLength(GroupPosting::kIdLength);
  return digest;
}

int32_t Group::postLocal(const uint8_t* bytes, uint32_t length, bool noRelay) {
  // A null pointer is accepted for an empty message only.
  if (m_closed || (!bytes && length > 0)) return 0;
  return post(bytes, length, nullptr, noRelay);
}

// Common path for local postings (no source) and received ones. It returns 1 once the message is
// filed and 0 on failure or when the group closes during the callback. For a received posting the
// adapter's answer decides on relaying, and noRelay has no effect.
int32_t Group::post(const uint8_t* bytes, uint32_t length, Neighbor* source, bool noRelay) {
  RTMFPUtil::ReleasePool pool;
  // The adapter callback below can close the group, so the group and the posting are both held
  // until this method returns.
  pool.autorelease(retain());
  Data* id = pool.autorelease(postingId(bytes, length));
  if (!id) return 0;
  GroupPosting* filed = posting(id, true);
  if (!filed) return 0;
  pool.autorelease(filed->retain());
  bool relay = !noRelay;
  if (source) {
    const bool held = filed->hasMessage();
    // The source is recorded as a holder even when the message is a duplicate; the user, however,
    // hears of it only the first time.
    filed->holders().add(source);
    relay = false;
    if (!held) {
      relay = m_adapter->onPosting(this, m_owner, bytes, length);
      if (m_closed) return 0;
    }
  }
  filed->setMessage(bytes, length);
  if (!relay) return 1;
  for (int32_t index = m_notifyNeighbors.next(0); index > 0; index = m_notifyNeighbors.next(index)) {
    static_cast<Neighbor*>(m_notifyNeighbors.objectAt(index))->queueAnnouncement(filed);
  }
  startNotifying();
  return 1;
}

GroupPosting* Group::posting(Data* id, bool create) {
  if (!id) return nullptr;
  auto* found = static_cast<GroupPosting*>(m_postings.objectForKey(id));
  // A closed group still finds what is filed but creates nothing new.
  if (found || !create || m_closed) return found;
  auto* made = new GroupPosting(this, id, m_instance->now());
  // Appending at creation keeps the age list ordered by known time, which the age timer relies on
  // when it stops at the first unexpired entry.
  const bool filed = m_postings.setObjectForKey(made, id) && m_postingAges.append(made) > 0;
  made->release();
  if (!filed) {
    // Undoes a half-finished filing, so no posting is in the map without also being in the age
    // list.
    m_postings.removeObjectForKey(id);
    return nullptr;
  }
  // One timer serves all postings. It is armed for the first one, and its handler rearms it for
  // whichever is oldest then.
  if (!m_postingAgeTimer) {
    m_postingAgeTimer = m_instance->setTimer(kPostingLifetime, 0, onPostingAgeTimer, this, false);
  }
  return made;
}

GroupPosting* Group::postingForBytes(const uint8_t* id, uint32_t length, bool create) {
  if (!id) return nullptr;
  if (!create) {
    // A lookup can use a stack key that refers to the caller's bytes. Creation needs the heap copy
    // below, because the new posting retains its identifier.
    Data key(id, length, RTMFPUtil::kDataRefer);
    return posting(&key, false);
  }
  auto* copy = new Data(id, length, 0);
  GroupPosting* found = posting(copy, true);
  copy->release();
  return found;
}

void Group::onPostingAgeTimer(RTMFPUtil::CallbackTimer*, uint32_t now, RTMFPUtil::Object* user) {
  auto* group = static_cast<Group*>(user);
  group->m_postingAgeTimer = nullptr;  // a one-shot timer leaves the list
  while (auto* oldest = static_cast<GroupPosting*>(group->m_postingAges.firstObject())) {
    // With a posting known at 1000 and the timer firing at kPostingLifetime + 400, 600 remain, and
    // the timer is set again for just that long.
    const uint32_t expiry = oldest->knownTime() + kPostingLifetime;
    if (RTMFPUtil::timeBefore(now, expiry)) {
      group->m_postingAgeTimer =
          group->m_instance->setTimer(expiry - now, 0, onPostingAgeTimer, group, false);
      return;
    }
    RTMFPUtil::ReleasePool pool;
    // The two removals may drop the last references, and the identifier used as the map key
    // belongs to the posting itself.
    pool.autorelease(oldest->retain());
    oldest->clearRequest();
    group->m_postings.removeObjectForKey(oldest->id());
    group->m_postingAges.removeFirst();
  }
}

void Group::queueFetch(GroupPosting* posting) {
  // The queued flag keeps a posting from entering the fetch queue twice.
  if (!posting || m_closed || posting->isQueued() || !posting->isFetchable(m_instance->now())) return;
  // When the append fails the flag stays clear, so a later call can try again.
  if (m_fetchQueue.append(posting) <= 0) return;
  posting->setQueued(true);
  if (!m_fetchTimer) m_fetchTimer = m_instance->setTimer(kFetchDelay, 0, onFetchTimer, this, false);
}

void Group::onFetchTimer(RTMFPUtil::CallbackTimer*, uint32_t now, RTMFPUtil::Object* user) {
  auto* group = static_cast<Group*>(user);
  group->m_fetchTimer = nullptr;
  if (group->m_closed) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(group->retain());
  while (auto* head = static_cast<GroupPosting*>(group->m_fetchQueue.firstObject())) {
    // The delay counts from when the posting became known, not from when it was queued. One queued
    // again after a failed request is usually past it and goes out at the next firing.
    const uint32_t due = head->knownTime() + kFetchDelay;
    if (RTMFPUtil::timeBefore(now, due)) {
      group->m_fetchTimer = group->m_instance->setTimer(due - now, 0, onFetchTimer, group, false);
      return;
    }
    // The queue may hold the last reference, so take one before removing the head.
    pool.autorelease(head->retain());
    group->m_fetchQueue.removeFirst();
    group->fetchPosting(head);
  }
}

// Asks the first neighbour that both holds the posting and accepts the request. If there is none,
// the posting merely leaves the queue and waits for another queueFetch().
void Group::fetchPosting(GroupPosting* posting) {
  if (!posting->isFetchable(m_instance->now())) {
    posting->setQueued(false);
    return;
  }
  for (int32_t index = m_fetchNeighbors.next(0); index > 0; index = m_fetchNeighbors.next(index)) {
    auto* neighbor = static_cast<Neighbor*>(m_fetchNeighbors.objectAt(index));
    if (posting->holders().contains(neighbor) && neighbor->requestPosting(posting)) {
      // The neighbour just asked goes to the back, so successive requests are spread over the
      // holders.
      m_fetchNeighbors.moveToBack(index);
      posting->setQueued(false);
      return;
    }
  }
  posting->setQueued(false);
}

uint32_t Group::notifyDelay() {
  // A base of zero would make the modulo divide by zero; as 1 it gives a delay of 0.
  const uint32_t base = kNotifyJitterBase ? kNotifyJitterBase : 1;
  // A base of 100 gives delays from 50 to 149.
  return m_controller->random() % base + base / 2;
}

void Group::startNotifying() {
  // Postings that arrive while the timer is pending share its round.
  if (!m_notifyTimer && !m_closed)
    m_notifyTimer = m_instance->setTimer(notifyDelay(), 0, onNotifyTimer, this, false);
}

void Group::onNotifyTimer(RTMFPUtil::CallbackTimer*, uint32_t, RTMFPUtil::Object* user) {
  auto* group = static_cast<Group*>(user);
  group->m_notifyTimer = nullptr;
  if (group->m_closed) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(group->retain());
  for (int32_t index = group->m_notifyNeighbors.next(0); index > 0;
       index = group->m_notifyNeighbors.next(index)) {
    auto* neighbor = static_cast<Neighbor*>(group->m_notifyNeighbors.objectAt(index));
    // One neighbour is served per firing. The list is then rotated at it so that others get their
    // turn, and the timer is set again; when nobody had anything to announce, it stays off until
    // new work calls startNotifying().
    if (neighbor->announcePostings() > 0) {
      group->m_notifyNeighbors.rotateAfter(index);
      group->startNotifying();
      return;
    }
  }
}

void Group::addPostingNeighbor(Neighbor* neighbor) {
  // List indexes start at 1, so zero or less means absent; the test keeps a neighbour from being
  // listed twice.
  if (m_fetchNeighbors.indexOf(neighbor) <= 0) m_fetchNeighbors.append(neighbor);
  if (m_notifyNeighbors.indexOf(neighbor) <= 0) m_notifyNeighbors.append(neighbor);
  // A new neighbour hears of every posting held.
  bool queued = false;
  for (int32_t index = m_postingAges.next(0); index > 0; index = m_postingAges.next(index)) {
    auto* held = static_cast<GroupPosting*>(m_postingAges.objectAt(index));
    if (!held->hasMessage()) continue;
    neighbor->queueAnnouncement(held);
    queued = true;
  }
  if (queued) startNotifying();
}

void Group::removePostingNeighbor(Neighbor* neighbor) {
  // The neighbour leaves both lists before its requests expire, so the fetches queued below cannot
  // choose it again.
  const int32_t fetchIndex = m_fetchNeighbors.indexOf(neighbor);
  if (fetchIndex > 0) m_fetchNeighbors.removeAt(fetchIndex);
  const int32_t notifyIndex = m_notifyNeighbors.indexOf(neighbor);
  if (notifyIndex > 0) m_notifyNeighbors.removeAt(notifyIndex);
  // Works on a retained snapshot, as expiring a request runs group code during the walk.
  RTMFPUtil::List postings(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  postings.appendList(&m_postingAges);
  for (int32_t index = postings.next(0); index > 0; index = postings.next(index)) {
    auto* entry = static_cast<GroupPosting*>(postings.objectAt(index));
    entry->holders().removeIdentical(neighbor);
    if (entry->requestedFrom() == neighbor) entry->expireRequest();
  }
}

void Group::clearPostings() {
  // Timers go first, so no handler can later run for a group whose lists were emptied.
  for (RTMFPUtil::CallbackTimer** timer : {&m_postingAgeTimer, &m_fetchTimer, &m_notifyTimer}) {
    if (*timer) (*timer)->cancel();
    *timer = nullptr;
  }
  for (int32_t index = m_postingAges.next(0); index > 0; index = m_postingAges.next(index)) {
    auto* entry = static_cast<GroupPosting*>(m_postingAges.objectAt(index));
    // clearRequest() rather than expireRequest(), which would queue the posting for another fetch.
    entry->clearRequest();
    entry->holders().removeAll();
  }
  m_fetchQueue.removeAll();
  m_fetchNeighbors.removeAll();
  m_notifyNeighbors.removeAll();
  m_postingAges.removeAll();
  m_postings.removeAll();
}

}  // namespace RTMFP
