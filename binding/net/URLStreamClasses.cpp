// The script URL stream's natives and the notices of its data stream (see
// the header). Events go through the dispatcher's native builders, so
// nothing is built while nobody listens; the network notices run inside
// the sampler's "[io]" frame.
#include "binding/net/URLStreamClasses.h"

#include <string>

#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCWeakRef.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/ProgressEvents.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "binding/data/ByteArrayObject.h"
#include "player/url/PlatformURLStream.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/net/DataURLStream.h"
#include "binding/net/PlayerRequestHost.h"
#include "binding/net/URLRequestClasses.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityUrl.h"
#include "vm/core/debug/Sampler.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace p = abc::player;

namespace {

// A null text becomes an empty string, so a URL or header pointer that may be null can go into an
// event or a message unchecked.
String* utf8(AvmCore* core, const char* text) { return core->newStringFromUtf8Z(text ? text : ""); }

}  // namespace

ScriptObject* URLStreamClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<URLStreamObject>(ivtable, ivtable, prototype);
}

ScriptObject* URLLoaderClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<URLLoaderObject>(ivtable, ivtable, prototype);
}

URLStreamObject::URLStreamObject(VTable* ivtable, ScriptObject* prototype)
    : EventDispatcherObject(ivtable, prototype) {
  // The alive marker belongs to the collector and is kept in a field of a collected object, so the
  // store goes through the write barrier. coreAlive() reads it later to tell whether notices may
  // still reach script.
  gc::GC::writeBarrier(gc(), this, &m_coreAlive, PlayerAvmCore::of(core())->aliveMarker());
}

// A stream still attached is told that its owner is going, so that it does not call back into a
// destroyed object.
URLStreamObject::~URLStreamObject() {
  if (m_stream) m_stream->ownerDestroyed();
  m_stream = nullptr;
}

bool URLStreamObject::coreAlive() const { return m_coreAlive && m_coreAlive->get(); }

// The common gate of close and the typed reads: the buffer exists from a successful load until
// close or the next load, so a completed load can still be read, while a read before load or after
// close raises IOError 2029.
URLStreamBuffer& URLStreamObject::opened() {
  if (!m_buffer) throwPlayerClassError(toplevel(), DataIOBase::kIOErrorClass, kStreamNotOpenError);
  return *m_buffer;
}

void URLStreamObject::endLoad() {
  if (DataURLStream* stream = m_stream) {
    // The pointer is cleared before detach(), so whatever detach() calls back here already finds
    // no current stream.
    m_stream = nullptr;
    stream->detach();
  }
  m_buffer.reset();
}

// The comparison protects a newer load: a stream that lets go late, after load has stored its
// successor, leaves the successor's pointer alone.
void URLStreamObject::forgetStream(DataURLStream* stream) {
  if (m_stream == stream) m_stream = nullptr;
}

// ---- the natives ----

void URLStreamObject::load(ScriptObject* object) {
  // The previous load ends before the request is looked at, so even a call that fails on a null
  // request leaves the object unconnected.
  endLoad();
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!object) top->checkNullArgument(kNullObjectAtom, "request");
  auto* request = static_cast<URLRequestObject*>(object);
  player::SecurityContext* requester = top->currentSecurityContext();
  if (!requester) top->throwErrorOfClass(ErrorClass::kSecurityError, kNoSecurityContextError);
  const net::UrlResolution url = request->resolveUrl();
  const std::string text = url.m_url.c_str() ? url.m_url.c_str() : "";

  PlayerAvmCore* player = PlayerAvmCore::of(core());
  PlayerRequestHost fallback(player->parts());
  PlayerRequestHost& host = PlayerRequestHost::of(player, fallback);
  // The address is judged before a stream or buffer exists, so a refusal is thrown to the caller
  // at once and has nothing to undo.
  const int32_t code =
      host.classifyUrl(requester, text, ::player::kRequestData, request->checkPostBody() != 0);
  if (code != ::player::kUrlAllowed) {
    top->throwSecurityRefusal(code, core()->newStringFromLatin1("URLStream.load"),
                              utf8(core(), requester->urlText()), utf8(core(), text.c_str()));
  }
  // The counters start over once the address is accepted. After a refusal they still show the
  // numbers of the load before.
  m_bytesLoaded = m_bytesTotal = 0;
  m_complete = false;
  DataStreamRoad road = host.dataStreamRoad(*player);
  if (!road.manager || !road.host || !road.transfer)
    throwPlayerClassError(top, DataIOBase::kIOErrorClass, kStreamError);
  auto* stream =
      new DataURLStream(gc(), *road.manager, road.player, *road.host, std::move(road.transfer), this);
  // Stored before the stream's own load runs, because the catch block below relies on endLoad()
  // finding it there to detach it.
  m_stream = stream;
  stream->setRequester(requester);
  try {
    stream->load(request, 1, requester);
  } catch (...) {
    // The stream never opened: closed, it is left to the queue's reap.
    endLoad();
    throw;
  }
  stream->setResponseListener(willTrigger(core()->internLatin1("httpResponseStatus")) != 0);
  // The buffer is made after the stream's load has succeeded, so a request that throws leaves
  // `connected` false. Being new for this load, it has to be given the byte order and object
  // encoding that script chose earlier.
  m_buffer = std::make_unique<URLStreamBuffer>(top);
  m_buffer->endian = m_endian;
  m_buffer->objectEncoding = m_objectEncoding;
  // Queued last, when the buffer is in place: onData and onTotalBytes drop what reaches them
  // without one.
  host.queueStream(stream->targetId());
}

void URLStreamObject::close() {
  // Called for its exception alone: closing a stream that is not open, or closing it twice, raises
  // IOError 2029.
  opened();
  endLoad();
}

String* URLStreamObject::endian() { return DataIOBase::endianName(toplevel(), m_endian); }

void URLStreamObject::setEndian(String* type) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!type) top->checkNullArgument(kNullStringAtom, "String");
  m_endian = DataIOBase::endianOfName(top, type);
  // The queue keeps raw bytes, so a change during a load also applies to bytes that have arrived
  // but are still unread.
  if (m_buffer) m_buffer->endian = m_endian;
}

void URLStreamObject::setObjectEncoding(uint32_t version) {
  // The check throws before the assignment, so a refused version leaves the former encoding in
  // place.
  m_objectEncoding = DataIOBase::checkedObjectEncoding(toplevel(), version);
  if (m_buffer) m_buffer->objectEncoding = m_objectEncoding;
}

void URLStreamObject::readBytes(ScriptObject* bytes, uint32_t offset, uint32_t length) {
  // An unopened stream is reported before a null target: with both wrong, script sees 2029.
  // readMultiByte checks in the other order and reports its null charSet first.
  URLStreamBuffer& buffer = opened();
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!bytes) top->checkNullArgument(kNullObjectAtom, "bytes");
  buffer.readBytes(static_cast<ByteArrayObject*>(bytes)->file(), offset, length);
}

String* URLStreamObject::readMultiByte(uint32_t length, String* charSet) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!charSet) top->checkNullArgument(kNullStringAtom, "charSet");
  return opened().readMultiByte(length, charSet);
}

// ---- the notices ----

void URLStreamObject::dispatchProgress() {
  // The total is 0 until onTotalBytes has announced one, so early progress events can carry a
  // loaded count above the total.
  dispatchNativeEvent<"Sbbnn">(p::cls::ProgressEvent, core()->internLatin1("progress"), false, false,
                               double(m_bytesLoaded), double(m_bytesTotal));
}

void URLStreamObject::dispatchComplete() {
  // Script hears the status before "complete". If no stream is left the status is skipped and
  // "complete" is still sent.
  onStatusOnly();
  dispatchSimpleEvent(p::cls::Event, core()->internLatin1("complete"), false, false);
}

void URLStreamObject::onOpen() {
  if (!coreAlive()) return;
  PseudoFrame frame(core(), "[io]");
  dispatchSimpleEvent(p::cls::Event, core()->internLatin1("open"), false, false);
}

void URLStreamObject::onData(std::span<const uint8_t> bytes) {
  if (!coreAlive() || bytes.empty() || !m_buffer) return;
  PseudoFrame frame(core(), "[io]");
  m_buffer->append(bytes.data(), uint32_t(bytes.size()));
  // Held bytes are counted too, though their progress event waits. With 100 bytes shown and 50
  // more arriving during a hold, releaseHeld() sends one event that says 150.
  m_bytesLoaded += uint32_t(bytes.size());
  if (!m_buffer->held()) dispatchProgress();
}

void URLStreamObject::onTotalBytes(uint32_t total) {
  if (!m_buffer) return;
  m_buffer->setExpectedTotal(total);
  m_bytesTotal = total;
  // A total that comes before the first byte is just stored. If 10 bytes are already in when a
  // total of 100 arrives, script gets a progress event of 10 of 100.
  if (m_bytesLoaded != 0 && !m_buffer->held()) dispatchProgress();
}

// Only a load started while a script listened for "httpResponseStatus"
// reports its responses: a listener added later waits for the next load.
void URLStreamObject::onResponse(uint32_t status, const char* url, const char* headers) {
  if (!m_stream || status == 0 || !m_stream->hasResponseStatusListener()) return;
  dispatchHttpStatusEvent(int32_t(status), utf8(core(), url), utf8(core(), headers));
}

void URLStreamObject::onStatusOnly() {
  if (!m_stream) return;
  dispatchStatusCodeEvent(core()->internLatin1("httpStatus"), false, false,
                          int32_t(m_stream->reportedStatus()));
}

void URLStreamObject::onComplete() {
  if (!coreAlive()) return;
  PseudoFrame frame(core(), "[io]");
  // Recorded before the hold is tested: when a redirect is still waiting, releaseHeld() finds this
  // flag and sends the postponed "complete".
  m_complete = true;
  if (!m_buffer || !m_buffer->held()) dispatchComplete();
}

void URLStreamObject::onIOError() {
  if (!coreAlive()) return;
  PseudoFrame frame(core(), "[io]");
  onStatusOnly();
  // Read after the status event, whose listener may have closed the stream. The message then ends
  // in an empty URL.
  const char* url = m_stream ? m_stream->requestUrl().m_url.c_str() : nullptr;
  String* text = PlayerAvmCore::of(core())->getErrorMessage(kStreamError);
  text = core()->concatOrNull(text, utf8(core(), (std::string(" URL: ") + (url ? url : "")).c_str()));
  dispatchNativeEvent<"SbbSi">(p::cls::IOErrorEvent, core()->internLatin1("ioError"), false, false, text,
                               kStreamError);
}

void URLStreamObject::onSecurityDecision(DataURLStream& stream, bool allowed, const char* targetUrl) {
  if (allowed) {
    // A verdict can arrive after script has closed or loaded again. Permission for a stream that
    // is no longer current starts nothing.
    if (m_stream == &stream) stream.beginTransfer();
    return;
  }
  // Taken from the stream before the events below, whose listeners can run close or load.
  const bool headers = stream.sendsCustomHeaders();
  const char* requester = stream.requesterContext() ? stream.requesterContext()->urlText() : "";
  onStatusOnly();
  dispatchSecurityError(headers ? kHeadersRefusedError : kLoadRefusedError, requester, targetUrl);
  // Nothing the refused address sent may reach script, and nothing more
  // comes from it.
  if (m_buffer) {
    // Emptied before the hold is lifted, so the refused bytes do not show in between. The buffer
    // itself stays, and `connected` with it.
    m_buffer->discard();
    m_buffer->setHeld(false);
  }
  // A listener of the events above may already have ended this stream or started another, which
  // must not be detached here.
  if (m_stream == &stream) {
    m_stream = nullptr;
    stream.detach();
  }
}

// The hold is lifted first because available() answers 0 while it lasts. What was postponed then
// goes out in its usual order, progress before completion, and progress is left out when nothing
// is waiting to be read.
void URLStreamObject::releaseHeld() {
  if (!m_buffer) return;
  m_buffer->setHeld(false);
  if (m_buffer->available() > 0) dispatchProgress();
  if (m_complete) dispatchComplete();
}

// The two addresses fill the message's first two arguments, and the id is sent both inside the
// text and as the event's number.
void URLStreamObject::dispatchSecurityError(int32_t id, const char* requesterUrl, const char* targetUrl) {
  PlayerErrorArguments arguments{};
  arguments[0] = utf8(core(), requesterUrl);
  arguments[1] = utf8(core(), targetUrl);
  String* text = PlayerAvmCore::of(core())->formatErrorMessage(id, arguments);
  dispatchNativeEvent<"SbbSi">(p::cls::SecurityErrorEvent, core()->internLatin1("securityError"), false,
                               false, text, id);
}

void URLStreamObject::holdBuffer() {
  if (m_buffer) m_buffer->setHeld(true);
}

// Neither the counters nor the hold changes: bytesLoaded still includes the dropped bytes, and a
// held buffer stays held.
void URLStreamObject::discardReceived() {
  if (m_buffer) m_buffer->discard();
}

}  // namespace velmora
