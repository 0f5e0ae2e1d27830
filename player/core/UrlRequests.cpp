// The player's URL requests, the stream start queue, the hand-over of a
// request to the platform, the window names, and the movie objects that URL
// streams load into with the end of their streams (see UrlRequests.h).
#include "player/core/UrlRequests.h"

#include <cstring>

#include "gc/alloc/SystemMemory.h"

#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/movie/MovieLoaders.h"
#include "player/runtime/ASyncManager.h"
#include "player/runtime/ZVGlobals.h"
#include "player/util/NumericHelpers.h"
#include "player/util/TextHelpers.h"
#include "player/security/SecurityContext.h"

using namespace player;

namespace {

bool trustedByPlayer(const CorePlayer::RequestTrust& trust) { return trust.trustAll || trust.trustLocal; }

}  // namespace

namespace player {

URLRequest::URLRequest(CorePlayer& player) : gc::GCRoot(player.collector()) {
  privileged = privilegedFor(player, player.securityContexts().existingPlayerUIContext());
}

bool URLRequest::privilegedFor(CorePlayer& player, const SecurityContext* context) {
  const CorePlayer::RequestTrust& trust = player.requestTrust();
  return (context && context->isApplicationOrRuntimeDomain()) || trustedByPlayer(trust) ||
         trust.privilegedDefault;
}

URLRequest::~URLRequest() {
  gc::systemDelete(url);
  gc::systemDelete(target);
  gc::systemDelete(headers);
  gc::systemDelete(postData);
}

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

URLRequestQueue::~URLRequestQueue() {
  releaseInProcess();
  m_requestsInProcess = takeAll();
  releaseInProcess();
}

void URLRequestQueue::append(URLRequest* request) {
  request->next = nullptr;
  if (m_requestTail) {
    m_requestTail->next = request;
  } else {
    m_requestHead = request;
  }
  m_requestTail = request;
}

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

void URLStreamQueue::startPending(CorePlayer& player, bool discard) {
  if (!m_firstNode) return;
  ASyncManager* manager = player.globals()->messageQueue();
  if (manager) manager->reapClosedTargets(&player);
  // Streams queued while these start wait for the next pass.
  Node* node = m_firstNode;
  m_firstNode = m_lastNode = nullptr;
  while (node) {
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

const char* WindowNameMap::add(const char* name, const char* mappedName) {
  m_windowNames = new WindowNameMapElt{copyText(name), copyText(mappedName), m_windowNames};
  return m_windowNames->mappedName;
}

}  // namespace player

void CorePlayer::openUrlInPlatform(const char* url, const char* target, const uint8_t* postData,
                                   int32_t postDataLength, const char* headers) {
  URLRequest* request = new URLRequest(*this);
  // The settings pages' requests: only the trust settings count.
  request->privileged = trustedByPlayer(m_requestTrust) || m_requestTrust.privilegedDefault;
  request->setUrl(url);
  request->setTarget(target);
  request->setPostData(postData, postDataLength);
  request->setHeaders(headers);
  request->securityContext = playerUIContext();
  navigateToUrl(*request);
  delete request;
}

PlumoString CorePlayer::mapWindowName(const char* name) {
  PlumoString mapped;
  if (!name) name = "";
  if (const char* known = m_windowNames.find(name)) {
    mapped.initFromText(known);
    return mapped;
  }
  const uint32_t value = static_cast<uint32_t>(randomNext(m_random));
  char text[] = "_plumo00000000";
  char* digit = text + 6;
  // Byte by byte from the lowest, each byte high digit first.
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const uint32_t byte = (value >> shift) & 0xff;
    *digit++ = hexDigitChar(static_cast<int>(byte >> 4));
    *digit++ = hexDigitChar(static_cast<int>(byte));
  }
  mapped.initFromText(m_windowNames.add(name, text));
  return mapped;
}

ScriptPlayer* CorePlayer::newDebugInfoLoader(uintptr_t dataTarget) {
  ScriptPlayer* loader = m_movies.newMovie(*this, LoaderKind::kDebugInfo);
  if (!loader) return nullptr;
  m_movies.setDataTarget(loader, dataTarget);
  m_movies.setOwnerHandle(loader, m_movies.acquireHandle(m_classic.atomMovie(dataTarget)));
  return loader;
}

ScriptPlayer* CorePlayer::newDataLoadMovie(uintptr_t dataTarget) {
  ScriptPlayer* movie = m_movies.newMovie(*this, LoaderKind::kDataLoad);
  if (movie) m_movies.setDataTarget(movie, dataTarget);
  return movie;
}

ScriptPlayer* CorePlayer::newNetStreamFileLoader(uintptr_t dataTarget) {
  ScriptPlayer* loader = m_movies.newMovie(*this, LoaderKind::kNetStreamFile);
  if (loader) m_movies.setDataTarget(loader, dataTarget);
  return loader;
}

ScriptPlayer* CorePlayer::newPolicyFileLoader() { return m_movies.newMovie(*this, LoaderKind::kPolicyFile); }

ScriptPlayer* CorePlayer::newApplicationLoader(uintptr_t dataWord) {
  // The loader's one data word is its mode, so the word picks the kind too.
  const LoaderKind kind = dataWord == 1 ? LoaderKind::kApplicationMode1 : LoaderKind::kApplicationMode0;
  ScriptPlayer* loader = m_movies.newMovie(*this, kind);
  if (loader) m_movies.setLoaderWord(loader, dataWord);
  return loader;
}

ScriptPlayer* CorePlayer::newLevelMovie(int32_t level) {
  ScriptPlayer* movie = m_movies.newMovie(*this, LoaderKind::kLevelMovie);
  if (!movie) return nullptr;
  m_movies.setNextLevel(movie, m_pendingLevels);
  m_pendingLevels = movie;
  m_movies.attachToWindow(movie, currentWindow());
  m_movies.setLevelNumber(movie, level);
  return movie;
}

ScriptPlayer* CorePlayer::newMovieForClip(ScriptThread* target, URLStream*) {
  SObject* object = target ? m_movies.timelineObject(target) : nullptr;
  if (!object) return nullptr;
  if (object->depth() < 0) {
    // A clip that was moved to a negative depth: the object that now sits
    // at the depth the timeline recorded takes the load.
    const int32_t depth = m_movies.timelineDepth(target);
    SObject* sibling = object->nextSibling();
    while (sibling && sibling->depth() != depth) sibling = sibling->nextSibling();
    if (!sibling) return nullptr;
    object = sibling;
    target = sibling->timeline();
  }
  ScriptPlayer* movie = m_movies.newMovie(*this, LoaderKind::kClipMovie);
  if (!movie) return nullptr;
  if (!m_displays.placeLoadedMovie(target, object, movie)) {
    m_movies.destroyMovie(movie);
    return nullptr;
  }
  return movie;
}

void CorePlayer::prepareLoaderFromStream(URLStream* stream, int32_t count) {
  ScriptPlayer* loader = stream->streamMovie();
  if (!loader) return;
  m_movies.setExpectedLength(loader, count);
  m_movies.setBytesTotal(loader, count);
  const uint32_t flags = stream->requestFlags();
  m_movies.setRequestFlags(loader, flags);
  uintptr_t word = 0;
  if ((flags & kRequestStreamSound) && stream->soundRecordWord(&word))
    m_movies.setSoundRecordWord(loader, word);
  const char* headers = stream->responseHeaders();
  if (headers && !m_movies.hasResponseHeaders(loader)) m_movies.setResponseHeaders(loader, headers);
}

void CorePlayer::finishUrlStream(URLStream* stream) {
  if (ScriptPlayer* loader = stream->streamMovie(); loader && m_movies.bytesTotal(loader) <= 0) {
    prepareLoaderFromStream(stream, m_movies.ownLength(loader));
  }
  if (stream->requestFlags() & kRequestMediaCall)
    m_media.receiveCallResponse(stream->targetObject(), *stream);
  urlStreamDone(stream);
}

void CorePlayer::urlStreamDone(URLStream* stream) {
  if (ScriptPlayer* loader = stream->streamMovie(); loader && !(stream->requestFlags() & kRequestMediaCall)) {
    m_movies.contentDone(loader);
  }
  stream->markDone();
  // The end-of-data notice may have ended the load: ask again.
  if (ScriptPlayer* loader = stream->streamMovie())
    m_movies.streamDone(loader, true, effectiveMovieVersion());
}
