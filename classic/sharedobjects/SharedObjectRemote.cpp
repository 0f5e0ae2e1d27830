// Remote shared objects: the messages a shared object sends over its media
// connection (use, release, change and remove requests, calls) and the
// events of the server's messages, applied to "data" and reported to the
// script as one onSync list a message.
//
// Message: [0 for AMF3 peers] name (u16 + bytes), version u32, flags u32,
// reserved u32, then events of u8 type, u32 length and payload. Every
// declared length is checked against the bytes that remain before its
// event is read, and each payload is read by a reader of its own bytes, so
// a lying value cannot reach into the next event.
#include <cmath>
#include <limits>

#include "classic/calls/ScriptConversions.h"
#include "classic/sharedobjects/AmfValueHost.h"
#include "classic/sharedobjects/SharedObject.h"
#include "classic/sharedobjects/SharedObjectConnection.h"
#include "classic/sharedobjects/SharedObjectStore.h"
#include "classic/sharedobjects/TCScriptVariableParser.h"
#include "classic/values/ScriptProperty.h"

namespace classic {

namespace {

// Writes and reads the wire messages of remote shared objects and keeps local data in step with
// the server. Each sender starts with beginMessage, which also picks the message type, appends its
// events and ends in sendMessage. Incoming bytes enter at dispatchMessage, which parses the
// header, finds the object in the store's list and hands the events to processMessage. The two
// directions meet in m_awaitingAck: connect and sendChanges set it, and processMessage clears it
// once the server has answered, so sendChanges must wait in between.
enum SharedObjectEvent : uint8_t {
  kUseEvent = 1,
  kReleaseEvent = 2,
  kChangeEvent = 4,
  kSuccessEvent = 5,
  kSendMessageEvent = 6,
  kStatusEvent = 7,
  kClearEvent = 8,
  kRemoveEvent = 9,
  kUseSuccessEvent = 11,
};

constexpr size_t kEventHeader = 5;

// A failed read and a text of length zero can both give an empty string, so callers test
// in.failed() afterwards.
std::string textOf(TCBuffer& in) {
  const uint16_t length = in.readU16();
  const uint8_t* bytes = in.readBytes(length);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string();
}

// Big-endian: bytes 00 00 01 02 give 256 + 2 = 258. The casts come before the shifts because a
// byte promoted to int could reach the sign bit at << 24. Four readable bytes are a precondition.
uint32_t readU32At(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

// Returns the type that must go to sendMessage with this buffer, since the leading zero byte and
// the type both depend on the encoding. The name is a parameter because connect sends a longer one
// than m_image.name.
uint8_t SharedObject::beginMessage(TCScriptVariableParser& writer, std::string_view name) {
  TCBuffer& out = writer.buffer();
  const bool amf3 = m_connection && m_connection->objectEncoding() > 2;
  if (amf3) out.writeU8(0);
  writer.writeNameText(name);
  out.writeU32(m_image.dataVersion);
  out.writeU32(m_flags);
  out.writeU32(m_image.reservedWord);
  return amf3 ? kSharedObjectMessageAmf3 : kSharedObjectMessageAmf0;
}

// A buffer that failed while being written is dropped whole. The position serves as the message
// length, so a writer that moved back must return to the end first.
void SharedObject::sendMessage(TCScriptVariableParser& writer, uint8_t type) {
  if (!m_connection || writer.buffer().failed()) return;
  m_connection->sendMessage(type, writer.buffer().data(), size_t(writer.buffer().position()),
                            m_connection->clock());
}

void SharedObject::sendBareEvent(std::string_view name, uint8_t event) {
  TCScriptVariableParser writer(m_store.host().amfHost(), false);
  const uint8_t type = beginMessage(writer, name);
  writer.buffer().writeU8(event);
  writer.buffer().writeU32(0);
  sendMessage(writer, type);
}

void SharedObject::sendRelease() {
  if (m_connection && m_connection->connected()) sendBareEvent(m_image.name, kReleaseEvent);
}

void SharedObject::connect(SharedObjectConnection* connection, const std::string* parameter) {
  // Must be set before the use event: beginMessage reads the encoding from it, and sendMessage
  // does nothing without it.
  m_connection = connection;
  connection->registerSharedObject(this);
  std::string name = m_image.name;
  // Name "score" with parameter "x=1" is sent as "score?x=1". m_image.name stays plain, and later
  // messages carry that.
  if (parameter) name += "?" + *parameter;
  sendBareEvent(name, kUseEvent);
  // Send intervals are measured on the connection's clock from here; the
  // time taken at creation was the runtime's.
  m_lastSendTime = connection->clock();
  m_awaitingAck = true;
  // Until the use-success event arrives, processMessage skips every other event.
  m_awaitingUseSuccess = true;
}

// Sends pending changes if no earlier message still waits for its answer. Force bypasses the
// interval, not that wait.
void SharedObject::sendChanges(bool force) {
  if (!m_image.unsentChanges || !m_connection || m_awaitingAck) return;
  if (!force) {
    // With an infinite interval only a forced call sends.
    if (std::isinf(m_sendInterval)) return;
    const double now = m_connection->clock();
    // With a last send at 1000 and an interval of 50, a call at 1049 returns and one at 1050
    // sends.
    if (now < m_lastSendTime + m_sendInterval) return;
    m_lastSendTime = now;
  }
  TCScriptVariableParser writer(m_store.host().amfHost(), false);
  const uint8_t type = beginMessage(writer, m_image.name);
  const bool wrote = writeChanges(writer);
  m_image.unsentChanges = false;
  // Nothing went out, so no answer would come to clear m_awaitingAck; setting it here would block
  // later sends.
  if (!wrote) return;
  sendMessage(writer, type);
  m_awaitingAck = true;
}

bool SharedObject::writeChanges(TCScriptVariableParser& writer) {
  ScriptObject* data = dataObject();
  return data && writer.writeSharedObjectChanges(data, true);
}

// Calls neither wait for m_awaitingAck nor set it, so they can go out while changes are
// unanswered.
void SharedObject::sendCall(const ScriptAtom* values, int32_t count) {
  if (!m_connection || count <= 0) return;
  TCScriptVariableParser writer(m_store.host().amfHost(), false);
  const uint8_t type = beginMessage(writer, m_image.name);
  TCBuffer& out = writer.buffer();
  out.writeU8(kSendMessageEvent);
  const int32_t lengthAt = out.position();
  out.writeU32(0);
  for (int32_t i = 0; i < count; ++i) {
    ScriptAtom value = values[i];
    writer.writeValue(value, false);
  }
  const int32_t end = out.position();
  out.setPosition(lengthAt);
  // Fills in the length reserved above, now that the values are written. With lengthAt 16 and 7
  // bytes of values, end is 27 and 27 - 16 - 4 = 7. The position then returns to the end, or
  // sendMessage would cut the values off.
  out.writeU32(uint32_t(end - lengthAt - 4));
  out.setPosition(end);
  sendMessage(writer, type);
}

void SharedObject::processMessage(const uint8_t* events, size_t length, bool /*amf3Message*/) {
  ScriptObject* data = dataObject();
  if (!data || !m_image.scriptObject) return;
  SharedObjectHost& host = m_store.host();
  AmfValueHost& amf = host.amfHost();
  ClassicPlayerServices& services = amf.services();
  // The script object and the data are held across the handlers that the
  // events run, which may replace the data or drop the object.
  HeldAtom self, list, heldData;
  ScriptAtom::setObject(self.atom, m_image.scriptObject, services);
  ScriptAtom::setObject(heldData.atom, data, services);
  ScriptObject* entries = amf.newArray();
  ScriptAtom::setObject(list.atom, entries, services);
  amf.runGlobalConstructor("Array", entries);
  // Adds one entry to the onSync list. A null name or oldValue leaves that property off the entry.
  const auto push = [&](const char* code, const ScriptAtom* name, const ScriptAtom* oldValue) {
    HeldAtom entry;
    host.newObject(entry.atom);
    ScriptObject* object = objectOfAtom(entry.atom);
    HeldAtom text;
    ScriptAtom::initStringFromText(text.atom, services, code, services.codeVersion());
    if (name) object->setVariableNamed("name", *name, 0);
    object->setVariableNamed("code", text.atom, 0);
    if (oldValue) object->setVariableNamed("oldValue", *oldValue, 0);
    entries->pushValue(entry.atom, 0);
  };
  bool forceSync = false;
  bool clearAck = false;
  // The earlier value is restored at the end, so a nested dispatch does not clear the flag for the
  // outer one.
  const bool wasInDispatch = m_inDispatch;
  m_inDispatch = true;
  size_t at = 0;
  while (at + kEventHeader <= length) {
    const uint8_t type = events[at];
    const uint32_t declared = readU32At(events + at + 1);
    at += kEventHeader;
    // Here at is no greater than length, so the subtraction cannot wrap, while adding declared to
    // at could overflow a 32-bit size_t.
    if (declared > length - at) break;
    const uint8_t* payload = events + at;
    // Advancing before the payload is handled lets skipped, unknown and half-read events all lead
    // to the next header.
    at += declared;
    if (m_awaitingUseSuccess && type != kUseSuccessEvent) continue;
    TCScriptVariableParser reader(payload, declared, amf, false);
    TCBuffer& in = reader.buffer();
    switch (type) {
      case kChangeEvent: {
        HeldAtom value, old;
        ScriptAtom name;
        reader.serializeVariable(value.atom, &name);
        if (in.failed() || !isStringKind(name)) break;
        ScriptProperty* record = data->findVariable(name);
        if (record) {
          // Read before the new value is stored, because the status is reset below. Any pending
          // local change makes this a "reject"; only one already sent also ends the wait for an
          // answer.
          const uint8_t state = record->statusBits();
          ScriptAtom::assign(old.atom, record->value);
          if (state & kSyncSentUnacknowledged) clearAck = true;
          push(state ? "reject" : "change", &name, &old.atom);
          if (ScriptObject* child = objectOfAtom(old.atom); child && old.atom.kind() == kAtomObject)
            detachOwners(m_store, data, child);
        } else {
          push("change", &name, nullptr);
        }
        record = data->setVariable(name, value.atom, 0);
        if (record) {
          // A local removal waits as a hidden undefined value (see the success event), so a value
          // from the server must make the property enumerable again.
          record->clearFlags(kDontEnumerate);
          record->setStatusBits(0, data->m_records);
        }
        if (value.atom.kind() == kAtomObject && !data->isCallable(value.atom))
          if (ScriptObject* child = objectOfAtom(value.atom)) attachOwners(m_store, data, child);
        m_needsSave = true;
        break;
      }
      case kSuccessEvent: {
        // An empty success names no property, yet the script still gets onSync, possibly with an
        // empty list.
        if (declared == 0) forceSync = true;
        m_needsSave = true;
        while (in.remaining() > 0 && !in.failed()) {
          ScriptAtom name;
          reader.readName(name);
          if (in.failed()) break;
          ScriptProperty* record = data->findVariable(name);
          if (!record) continue;
          const uint8_t state = record->statusBits();
          // Exact equality matters: only a value untouched since it was sent is confirmed by this
          // answer.
          if (state == kSyncSentUnacknowledged) {
            push("success", &name, nullptr);
            if ((record->flags() & kDontEnumerate) && record->value.kind() == kAtomUndefined) {
              data->deleteVariable(name);  // an acknowledged removal
            } else {
              record->setStatusBits(0, data->m_records);
            }
          } else if (state == (kSyncChangedLocally | kSyncSentUnacknowledged)) {
            // The property changed again after it was sent. Only the sent bit is dropped, so the
            // newer value stays pending and no "success" is reported.
            record->setStatusBits(kSyncChangedLocally, data->m_records);
          }
        }
        clearAck = true;
        break;
      }
      // Runs at once, before this message's onSync, and adds no entry to its list.
      case kSendMessageEvent:
        if (m_connection)
          m_connection->dispatchCall(m_image.scriptObject, payload, declared, m_connection->objectEncoding());
        break;
      case kStatusEvent: {
        const std::string code = textOf(in);
        const std::string level = textOf(in);
        if (!in.failed()) sendStatus(code.c_str(), level.c_str());
        break;
      }
      case kClearEvent:
        clearData();
        push("clear", nullptr, nullptr);
        m_needsSave = true;
        forceSync = true;
        clearAck = true;
        break;
      case kRemoveEvent: {
        ScriptAtom name;
        reader.readName(name);
        if (in.failed()) break;
        ScriptProperty* record = data->findVariable(name);
        // Taken before the deletion, after which the record can no longer be read.
        const uint8_t state = record ? record->statusBits() : 0;
        if (record && data->deleteVariable(name)) {
          push("delete", &name, nullptr);
          if (state & kSyncSentUnacknowledged) clearAck = true;
        }
        m_needsSave = true;
        break;
      }
      case kUseSuccessEvent:
        m_awaitingUseSuccess = false;
        forceSync = true;
        clearAck = true;
        break;
      default:
        break;
    }
    // A handler may have replaced the data (clear) or closed the object.
    data = dataObject();
    if (!data) break;
    ScriptAtom::setObject(heldData.atom, data, services);
  }
  if (entries->getLength() > 0 || forceSync) {
    callScriptMethod("onSync", &list.atom, 1);
    if (m_flags & kStoredOnDevice) m_needsSave = true;
  }
  // Cleared only after onSync, so if an answer was awaited, changes made in that handler are not
  // sent from within it, even by a forced sendChanges.
  if (clearAck) m_awaitingAck = false;
  m_inDispatch = wasInDispatch;
}

void SharedObjectStore::dispatchMessage(uint8_t type, const uint8_t* bytes, size_t length,
                                        SharedObjectConnection* connection) {
  if (!connection || !bytes) return;
  const bool amf3Message = type == kSharedObjectMessageAmf3 || type == 15;
  if (amf3Message) {
    // The AMF3 form needs a leading zero byte and a connection of encoding 3 or more. Once that
    // byte is stripped, both forms share the parsing below.
    if (length == 0 || bytes[0] != 0 || connection->objectEncoding() < 3) return;
    ++bytes;
    --length;
  }
  TCBuffer in(bytes, TCBuffer::byteCount(length));
  const std::string name = textOf(in);
  const uint32_t version = in.readU32();
  const uint32_t flags = in.readU32();
  const uint32_t reserved = in.readU32();
  if (in.failed()) return;
  for (SharedObject* so = m_head; so; so = so->next()) {
    if (so->connection() != connection || so->name() != name) continue;
    // Objects on one connection may share a name and differ only in these flags, so both must
    // agree with the header. Unlike SharedObjectStore::find, the name test is case-sensitive.
    if (bool(so->flags() & kPersistentOnServer) != bool(flags & kPersistentOnServer)) continue;
    if (bool(so->flags() & kSecure) != bool(flags & kSecure)) continue;
    // Set before the events run, so a message sent from a handler already carries the new version.
    so->setDataVersion(version);
    so->setReservedWord(reserved);
    so->processMessage(bytes + in.position(), length - size_t(in.position()), amf3Message);
    // At most one object takes a message, and the list is not walked further after handlers that
    // may have changed it.
    return;
  }
}

void SharedObjectStore::onConnectionLost(SharedObjectConnection* connection) {
  for (SharedObject* so = m_head; so; so = so->next())
    if (so->connection() == connection) so->onConnectionLost();
}

}  // namespace classic
