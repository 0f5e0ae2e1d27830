// The records of the player's outgoing loads: URL requests, the request
// queue, the stream start queue and the window names (see UrlRequests.h).
#include "player/core/UrlRequests.h"

#include <cstring>

#include "gc/alloc/SystemMemory.h"

#include "player/core/PlayerRequests.h"
#include "player/runtime/ASyncManager.h"
#include "player/url/MovieClipLoader.h"
#include "player/util/TextHelpers.h"

using namespace player;

namespace player {

URLRequest::URLRequest(gc::GC* gc, bool privileged) : gc::GCRoot(gc), privileged(privileged) {}

URLRequest::URLRequest(PlayerRequests& requests)
    : URLRequest(requests.collector(), requests.privilegedForPlayer()) {}

// Frees the loader record only if no stream took it. The loader listener is not released here, so
// whoever drops a request that has one must do that first.
URLRequest::~URLRequest() {
  delete clipLoader;
  gc::systemDelete(url);
  gc::systemDelete(target);
  gc::systemDelete(headers);
  gc::systemDelete(postData);
}

// The old text is freed before the new one is copied, so the argument must not point into the
// request's own url; the other text setters work the same way.
void URLRequest::setUrl(const char* text) {
  gc::systemDelete(url);
  url = copyText(text);
}

void URLRequest::setTarget(const char* text) {
  gc::systemDelete(target);
  target = copyText(text);
}

void URLRequest::setHeaders(const char* text) {
  gc::systemDelete(headers);
  headers = copyText(text);
}

// The old data and length are cleared first, so empty input or a failed allocation leaves null and
// 0, never a length without data.
void URLRequest::setPostData(const uint8_t* data, int32_t length) {
  gc::systemDelete(postData);
  postData = nullptr;
  postDataLength = 0;
  if (!data || length <= 0) return;
  postData = static_cast<uint8_t*>(gc::systemNew(static_cast<size_t>(length), gc::kSystemMayFail));
  if (!postData) return;
  std::memcpy(postData, data, static_cast<size_t>(length));
  postDataLength = length;
}

// takeAll already stores the list it returns, so the assignment repeats the same pointer and
// nothing is deleted twice.
URLRequestQueue::~URLRequestQueue() {
  releaseInProcess();
  m_requestsInProcess = takeAll();
  releaseInProcess();
}

// Overwrites next, so the request must not be linked into another list.
void URLRequestQueue::append(URLRequest* request) {
  request->next = nullptr;
  if (m_requestTail) {
    m_requestTail->next = request;
  } else {
    m_requestHead = request;
  }
  m_requestTail = request;
}

// The new request inherits the old one's turn: with A, B, C queued and B matching, the queue
// becomes A, new, C. The tail must follow when the last one is replaced, or the next append would
// write to a deleted request.
bool URLRequestQueue::replaceFirst(URLRequest* request,
                                   const std::function<bool(const URLRequest&)>& matches) {
  URLRequest* previous = nullptr;
  for (URLRequest* queued = m_requestHead; queued; previous = queued, queued = queued->next) {
    if (!matches(*queued)) continue;
    request->next = queued->next;
    (previous ? previous->next : m_requestHead) = request;
    if (m_requestTail == queued) m_requestTail = request;
    delete queued;
    return true;
  }
  return false;
}

URLRequest* URLRequestQueue::takeAll() {
  URLRequest* taken = m_requestHead;
  m_requestHead = m_requestTail = nullptr;
  // An empty queue leaves a list that is still held untouched; otherwise the held list is deleted
  // before the new one takes its place.
  if (taken) {
    // The pass holds the list here until it releases it.
    releaseInProcess();
    m_requestsInProcess = taken;
  }
  return taken;
}

void URLRequestQueue::releaseInProcess() {
  while (URLRequest* request = m_requestsInProcess) {
    m_requestsInProcess = request->next;
    delete request;
  }
}

URLStreamQueue::~URLStreamQueue() {
  while (Node* node = m_firstNode) {
    m_firstNode = node->next;
    delete node;
  }
}

void URLStreamQueue::append(int32_t targetId) {
  Node* node = new Node{targetId, nullptr};
  if (m_lastNode) {
    m_lastNode->next = node;
  } else {
    m_firstNode = node;
  }
  m_lastNode = node;
}

// Closed streams are reaped first so that the lookup no longer finds them. With discard or without
// a manager, the nodes are freed and nothing starts.
void URLStreamQueue::startPending(ASyncManager* manager, ListedPlayer* owner, bool discard) {
  if (!m_firstNode) return;
  if (manager) manager->reapClosedTargets(owner);
  // Streams queued while these start wait for the next pass.
  Node* node = m_firstNode;
  m_firstNode = m_lastNode = nullptr;
  while (node) {
    // The successor is read before the node is deleted, and the node is gone before startLoad
    // runs.
    Node* next = node->next;
    NetworkASync* target = manager && !discard ? manager->findTarget(node->targetId) : nullptr;
    delete node;
    if (URLStream* stream = target ? target->asURLStream() : nullptr) stream->startLoad();
    node = next;
  }
}

WindowNameMap::~WindowNameMap() {
  while (WindowNameMapElt* element = m_windowNames) {
    m_windowNames = element->next;
    gc::systemDelete(element->name);
    gc::systemDelete(element->mappedName);
    delete element;
  }
}

const char* WindowNameMap::find(const char* name) const {
  for (const WindowNameMapElt* element = m_windowNames; element; element = element->next) {
    if (std::strcmp(element->name, name) == 0) return element->mappedName;
  }
  return nullptr;
}

// Duplicates are not checked for. As new entries go to the front, find returns the latest mapping
// of a name.
const char* WindowNameMap::add(const char* name, const char* mappedName) {
  m_windowNames = new WindowNameMapElt{copyText(name), copyText(mappedName), m_windowNames};
  return m_windowNames->mappedName;
}

}  // namespace player
