// The core codec's script-value readers and writers (see the header).
#include "binding/net/ScriptVariableCodecs.h"

#include <cstring>
#include <new>
#include <utility>

#include "classic/calls/ScriptConversions.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/net/NetConnection.h"
#include "library/player/playerAbc/net/NetStream.h"
#include "library/player/playerAbc/net/SharedObject.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/net/ClassicValueBridge.h"
#include "binding/text/TextScriptSeams.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/BuiltinType.h"

namespace velmora {

namespace p = abc::player;
using classic::ScriptAtom;

namespace {

PlayerToplevel* toplevelOf(ScriptObject* owner) { return static_cast<PlayerToplevel*>(owner->toplevel()); }

// The report of a hook's failure: uncaught, no target.
auto reportWithoutTarget(ScriptObject* owner) {
  return [owner](Exception* exception) {
    reportUncaughtScriptError(PlayerAvmCore::of(owner->core()), exception, nullptr, nullptr);
  };
}

bool isFunctionAtom(Atom value) {
  return atomIsBuiltinTypeMask(value, (1u << kBuiltinFunction) | (1u << kBuiltinMethodClosure));
}

}  // namespace

uint32_t ownerObjectEncoding(ScriptObject* owner) {
  if (!owner) return DataIOBase::kAmf3;
  PlayerToplevel* toplevel = toplevelOf(owner);
  const Atom atom = owner->asAtom();
  for (uint32_t id : {p::cls::NetConnection, p::cls::NetStream, p::cls::SharedObject}) {
    if (toplevel->isInstanceOfClassId(atom, id))
      return atomToUint32(toplevel->getPublicProperty(atom, "objectEncoding"));
  }
  return DataIOBase::kAmf3;
}

// --- the reader ---

ScriptVariableInput::ScriptVariableInput(ScriptObject* owner, const uint8_t* data, size_t size,
                                         classic::AmfValueHost& host, bool strictArrays, uint32_t encoding)
    : TCScriptVariableParser(data, size, host, strictArrays),
      VelmoraObjectInput(owner->core()->gc()),
      ClassicObjectInput(owner->core()->gc()),
      m_owner(owner),
      m_encoding(encoding) {
  gc::rcIncrement(m_owner);
  objectEncoding = kAmf3;
  endian = 0;
}

ScriptVariableInput::~ScriptVariableInput() { gc::releaseRCPointer(&m_owner); }

uint32_t ScriptVariableInput::available() { return uint32_t(buffer().remaining()); }

void ScriptVariableInput::read(void* out, uint32_t count) {
  if (count > available()) ClassicObjectInput::throwEOFError();
  const uint8_t* bytes = buffer().readBytes(net::TCBuffer::byteCount(count));
  if (count) std::memcpy(out, bytes, count);
}

Toplevel* ScriptVariableInput::toplevel() const { return m_owner->toplevel(); }

template <class Read>
void ScriptVariableInput::readWrapped(ScriptAtom& value, Read&& read) {
  PlayerToplevel* top = toplevelOf(m_owner);
  classic::ClassicPlayerServices& services = classicServicesOf(PlayerAvmCore::of(m_owner->core()));
  runAtFrameBoundary(
      m_owner->core(),
      [&] {
        // Each wrapped read is a call of its own: the namespace is asked in it.
        const PublicNamespaceScope ownCall(static_cast<VelmoraObjectInput&>(*this));
        const Atom result = read();
        if (atomKind(result) == kObjectType && !atomIsNull(result)) wrapScriptObject(value, services, result);
        else convertAtomToScriptAtom(value, top, result, nullptr);
      },
      reportWithoutTarget(m_owner));
}

void ScriptVariableInput::readVelmoraObject(ScriptAtom& value) {
  ScriptAtom::setUndefined(value);
  readWrapped(value, [&] {
    if (ownerObjectEncoding(m_owner, m_encoding) > 2) return VelmoraObjectInput::readValue();
    return ClassicObjectInput::readValue();
  });
}

void ScriptVariableInput::serializeTypedObject(ScriptAtom& value) {
  if (writing()) {
    TCScriptVariableParser::serializeTypedObject(value);
    return;
  }
  ScriptAtom::setUndefined(value);
  readWrapped(value, [&] { return readObjectBody(classic::kAmfTypedObject); });
}

void ScriptVariableInput::serializeXML(ScriptAtom& value) {
  if (writing()) {
    TCScriptVariableParser::serializeXML(value);
    return;
  }
  ScriptAtom::setUndefined(value);
  readWrapped(value, [&] { return readXMLDocument(); });
}

// --- the writer ---

ScriptVariableOutput::ScriptVariableOutput(ScriptObject* owner, classic::AmfValueHost& host,
                                           bool strictArrays, uint32_t encoding)
    : TCScriptVariableParser(host, strictArrays),
      VelmoraObjectOutput(owner->core()->gc()),
      ClassicObjectOutput(owner->core()->gc()),
      m_owner(owner),
      m_encoding(encoding),
      m_strictArrays(strictArrays) {
  gc::rcIncrement(m_owner);
  objectEncoding = kAmf3;
  endian = 0;
}

ScriptVariableOutput::~ScriptVariableOutput() { gc::releaseRCPointer(&m_owner); }

void ScriptVariableOutput::write(const void* bytes, uint32_t count) {
  if (!buffer().writeBytes(bytes, net::TCBuffer::byteCount(count))) throwMemoryError();
}

Toplevel* ScriptVariableOutput::toplevel() const { return m_owner->toplevel(); }

bool ScriptVariableOutput::carriesVelmoraValue(classic::ScriptObject* object) {
  return object->kind() == kWrappedScriptValueKind;
}

void ScriptVariableOutput::serializeVelmoraObject(ScriptAtom& value) {
  classic::ScriptObject* wrapper = classic::objectOfAtom(value);
  const Atom wrapped = static_cast<ScriptObject*>(wrapper->nativeData())->asAtom();
  const bool completed = runAtFrameBoundary(
      m_owner->core(),
      [&] {
        if (ownerObjectEncoding(m_owner, m_encoding) < 3) {
          ClassicObjectOutput::writeValue(wrapped);
        } else {
          ClassicObjectOutput::writeU8(classic::kAmfAvmPlusObject);
          writeAmf3Value(wrapped);
        }
      },
      reportWithoutTarget(m_owner));
  if (!completed) ScriptAtom::setUndefined(value);
}

bool ScriptVariableOutput::writeSharedObjectChanges(SharedObjectChanges* sharedObject) {
  if (!sharedObject) return false;
  PlayerToplevel* top = toplevelOf(m_owner);
  bool wrote = false;
  runAtFrameBoundary(
      m_owner->core(),
      [&] {
        const Atom data = sharedObject->dataObject();
        const uint32_t count = sharedObject->changeCount();
        for (uint32_t i = 0; i < count; ++i) {
          uint32_t& state = sharedObject->changeState(i);
          if (!(state & 1)) continue;
          String* name = sharedObject->changeName(i);
          const std::string text = toUtf8String(name);
          const Atom value = top->getPublicProperty(data, text.c_str());
          if (isFunctionAtom(value)) continue;
          state = 2;
          const bool empty = atomIsNull(value) || value == kUndefinedAtom;
          ClassicObjectOutput::writeU8(empty ? 10 : 3);
          const int32_t placeholder = buffer().position();
          ClassicObjectOutput::writeU32(0);
          ClassicObjectOutput::writeUTF(name);
          if (!empty) {
            if (sharedObject->objectEncoding() < 3) {
              ClassicObjectOutput::writeValue(value);
            } else {
              ClassicObjectOutput::writeU8(classic::kAmfAvmPlusObject);
              writeAmf3Value(value);
            }
          }
          const int32_t end = buffer().position();
          buffer().setPosition(placeholder);
          ClassicObjectOutput::writeU32(uint32_t(end - placeholder - 4));
          buffer().setPosition(end);
          wrote = true;
        }
      },
      reportWithoutTarget(m_owner));
  return wrote;
}

// --- the holder ---

template <class T, class... Args>
void ScriptVariableParserPtr::emplace(Kind kind, gc::GC* collector, Args&&... args) {
  reset();
  void* block = collector->alloc(sizeof(T), gc::kGCContainsPointers | gc::kGCZero);
  m_parser = new (block) T(std::forward<Args>(args)...);
  m_collector = collector;
  m_kind = kind;
}

void ScriptVariableParserPtr::makeReader(ScriptVariableParserPtr& holder, ScriptObject* owner,
                                         const uint8_t* data, size_t length, classic::AmfValueHost& player,
                                         bool strictArrays) {
  gc::GC* collector = player.services().gc();
  if (owner)
    holder.emplace<ScriptVariableInput>(Kind::kInput, collector, owner, data, length, player, strictArrays);
  else
    holder.emplace<classic::TCScriptVariableParser>(Kind::kPlain, collector, data, length, player,
                                                    strictArrays);
}

void ScriptVariableParserPtr::makeWriter(ScriptVariableParserPtr& holder, ScriptObject* owner,
                                         classic::AmfValueHost& player, bool strictArrays) {
  gc::GC* collector = player.services().gc();
  if (owner) holder.emplace<ScriptVariableOutput>(Kind::kOutput, collector, owner, player, strictArrays);
  else holder.emplace<classic::TCScriptVariableParser>(Kind::kPlain, collector, player, strictArrays);
}

ScriptVariableInput* ScriptVariableParserPtr::input() const {
  return m_kind == Kind::kInput ? static_cast<ScriptVariableInput*>(m_parser) : nullptr;
}

ScriptVariableOutput* ScriptVariableParserPtr::output() const {
  return m_kind == Kind::kOutput ? static_cast<ScriptVariableOutput*>(m_parser) : nullptr;
}

void ScriptVariableParserPtr::reset() {
  if (!m_parser) return;
  classic::TCScriptVariableParser* parser = std::exchange(m_parser, nullptr);
  parser->~TCScriptVariableParser();
  gc::GC::freeObject(parser);
  m_kind = Kind::kNone;
}

}  // namespace velmora
