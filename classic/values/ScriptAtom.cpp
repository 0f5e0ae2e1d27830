// Classic values: making atoms from numbers and objects, and the counted
// stores (see the header).
#include "classic/values/ScriptAtom.h"

#include <cstdio>
#include <cstring>

#include "classic/values/ScriptObject.h"
#include "classic/values/StringRep16.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/barriers/WriteBarrier.h"
#include "player/movie/ScriptPlayer.h"
#include "player/util/PlumoString.h"
#include "player/util/VmUtilities.h"

namespace classic {

namespace {

bool isCounted(uintptr_t word) { return (word & kAtomTagMask) >= kAtomObject; }

void release(const ScriptAtom& atom) {
  if (isCounted(atom.m_data)) gc::rcDecrement(reinterpret_cast<const void*>(atom.m_data));
}

uintptr_t integerWord(int32_t value) { return static_cast<uintptr_t>(static_cast<intptr_t>(value) << 3); }

// The integer word when the value fits 29 bits, else a new boxed double.
uintptr_t makeNumberWord(double value, ClassicPlayerServices& player) {
  int32_t truncated = player::doubleToInt32(value);
  int32_t extended = static_cast<int32_t>(static_cast<uint32_t>(truncated) << 3) >> 3;
  if (static_cast<double>(extended) == value) return integerWord(extended);
  void* box = player.gc()->alloc(sizeof(double));
  std::memcpy(box, &value, sizeof value);
  return ScriptAtom::taggedWord(box, kAtomNumber);
}

}  // namespace

TextField* ScriptAtom::box() const {
  return (m_data & kAtomTagMask) == kAtomBound ? reinterpret_cast<TextField*>(m_data & ~kAtomTagMask)
                                               : nullptr;
}

uintptr_t ScriptAtom::value() const {
  TextField* b = box();
  return b ? b->m_value.m_data : m_data;
}

uintptr_t ScriptAtom::kind() const {
  uintptr_t word = value();
  uintptr_t tag = word & kAtomTagMask;
  return tag == kAtomConstant ? word & 0x1F : tag;
}

double ScriptAtom::numberValue() const {
  uintptr_t word = value();
  if ((word & kAtomTagMask) == kAtomInteger) return integerValue();
  double d;
  std::memcpy(&d, reinterpret_cast<const void*>(word & ~kAtomTagMask), sizeof d);
  return d;
}

void ScriptAtom::initNumber(ScriptAtom& out, double value, ClassicPlayerServices& player) {
  out.m_data = makeNumberWord(value, player);
}

void ScriptAtom::initInt(ScriptAtom& out, int32_t value, ClassicPlayerServices& player) {
  int32_t back = static_cast<int32_t>(static_cast<uint32_t>(value) << 3) >> 3;
  out.m_data = back == value ? integerWord(value) : makeNumberWord(value, player);
}

void ScriptAtom::initObject(ScriptAtom& out, gc::RCObject* object, ClassicPlayerServices& player) {
  if (!object || !player.canAccessObject(object)) {
    out.m_data = kAtomUndefined;
    return;
  }
  // The word first: a misplaced pointer stops debug builds before it is read.
  const uintptr_t word = taggedWord(object, kAtomObject);
  // A timeline is held by its handle, never as an object.
  if (auto* scriptObject = dynamic_cast<ScriptObject*>(object)) {
    if (player::ScriptThread* thread = scriptObject->getScriptThread()) {
      initHandle(out, player, thread);
      return;
    }
  }
  out.m_data = word;
}

ScriptObject* timelineScriptObject(ClassicPlayerServices& player, player::ScriptThread* thread) {
  if (auto* object = static_cast<ScriptObject*>(thread->scriptObject())) return object;
  auto* made = new (player.gc()) ThreadScriptObject(player, thread);
  thread->setScriptObject(made, made);
  player::ScriptThread* movie = thread->movie();
  if (auto* movieObject = movie ? dynamic_cast<ScriptObject*>(movie->scriptObject()) : nullptr)
    made->setSecurityContext(movieObject->securityContext());
  return made;
}

void ScriptAtom::initHandle(ScriptAtom& out, ClassicPlayerServices& player, player::ScriptThread* thread) {
  out.m_data = taggedWord(timelineScriptObject(player, thread)->strongHandle(), kAtomHandle);
}

player::ScriptThread* ScriptAtom::toScriptThread(const ScriptAtom& atom) {
  ScriptObject* object = nullptr;
  const uintptr_t word = atom.value();
  if ((word & kAtomTagMask) == kAtomHandle) {
    object = static_cast<ScriptObjectStrongHandle*>(atom.untaggedPointer())->getObject();
  } else if ((word & kAtomTagMask) == kAtomObject) {
    object = dynamic_cast<ScriptObject*>(static_cast<gc::RCObject*>(atom.untaggedPointer()));
  }
  return object ? object->getScriptThread() : nullptr;
}

void ClassicPlayerServices::indexName(ScriptAtom& out, int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(n));
  internStringRep16(out, newStringRep16(*this, text, 10));
}

void ScriptAtom::setUndefined(ScriptAtom& atom) {
  release(atom);
  atom.m_data = kAtomUndefined;
}

void ScriptAtom::setNull(ScriptAtom& atom) {
  release(atom);
  atom.m_data = kAtomNull;
}

void ScriptAtom::setBoolean(ScriptAtom& atom, int b) {
  release(atom);
  initBoolean(atom, b);
}

void ScriptAtom::setNumber(ScriptAtom& atom, double value, ClassicPlayerServices& player) {
  release(atom);
  initNumber(atom, value, player);
}

void ScriptAtom::setInt(ScriptAtom& atom, int32_t value, ClassicPlayerServices& player) {
  release(atom);
  initInt(atom, value, player);
}

void ScriptAtom::setObject(ScriptAtom& atom, gc::RCObject* object, ClassicPlayerServices& player) {
  release(atom);
  initObject(atom, object, player);
  if (isCounted(atom.m_data)) gc::rcIncrement(reinterpret_cast<const void*>(atom.m_data));
}

void ScriptAtom::assign(ScriptAtom& dst, const ScriptAtom& src) {
  if (&dst == &src) return;
  uintptr_t word = src.m_data;
  release(dst);
  dst.m_data = word;
  if (isCounted(word)) gc::rcIncrement(reinterpret_cast<const void*>(word));
}

void ScriptAtom::setInObject(gc::GC* gc, const void* container, ScriptAtom& slot, const ScriptAtom& value) {
  // The barrier must trap the object that holds the slot, or marking misses the new value.
  PLUMO_DCHECK(container && gc->findBeginning(&slot) == container);
  uintptr_t word = value.m_data;
  release(slot);
  uintptr_t tag = word & kAtomTagMask;
  if (isCounted(word)) gc::rcIncrement(reinterpret_cast<const void*>(word));
  // Integers, constants and handles hold nothing the marking must see.
  bool holdsPointer = tag == kAtomNumber || tag == kAtomString || tag == kAtomName || isCounted(word);
  if (holdsPointer && gc->marking()) gc->writeBarrierTrapAddress(container);
  slot.m_data = word;
}

void ScriptAtom::destroy(ScriptAtom& slot) {
  if (slot.value() != kAtomUndefined) {
    gc::GC* gc = gc::GC::gcOf(&slot);
    setInObject(gc, gc->findBeginning(&slot), slot, ScriptAtom{});
  }
  slot.m_data = 0;
}

void ScriptAtom::initStringFromText(ScriptAtom& out, ClassicPlayerServices& player, const char* text,
                                    int version) {
  if (version <= 5 && !text) return;
  initString(out, newStringRep16(player, text, version));
}

void ScriptAtom::setString(ScriptAtom& atom, StringRep16* rep) {
  release(atom);
  initString(atom, rep);
}

namespace {

// The atom lives inside a collected object: while marking, that object is
// scanned again so the new value is seen.
void trapAtom(gc::GC* gc, ScriptAtom& atom) {
  if (gc && gc->marking()) gc->writeBarrierTrapAddress(&atom);
}

}  // namespace

void ScriptAtom::setTextBarriered(ScriptAtom& atom, ClassicPlayerServices& player, const char* text,
                                  int32_t version) {
  setString(atom, newStringRep16(player, text ? text : "", version));
  trapAtom(player.gc(), atom);
}

void ScriptAtom::setStringBarriered(ScriptAtom& atom, StringRep16* rep) {
  setString(atom, rep);
  trapAtom(gc::GC::gcOf(rep), atom);
}

void ScriptAtom::setPlumoStringBarriered(ScriptAtom& atom, ClassicPlayerServices& player,
                                         const player::PlumoString& text, int32_t version) {
  setTextBarriered(atom, player, text.c_str(), version);
}

void ScriptAtom::setObjectBarriered(ScriptAtom& atom, gc::RCObject* object, ClassicPlayerServices& player) {
  if (!object) {
    setUndefined(atom);
    return;
  }
  setObject(atom, object, player);
  trapAtom(gc::GC::gcOf(object), atom);
}

void ScriptAtom::setNumberBarriered(ScriptAtom& atom, double value, ClassicPlayerServices& player) {
  setNumber(atom, value, player);
  trapAtom(player.gc(), atom);
}

char* ScriptAtom::toUtf8Copy(const ScriptAtom& atom) {
  auto* rep = static_cast<StringRep16*>(atom.untaggedPointer());
  return rep ? rep->toUtf8Copy() : static_cast<char*>(gc::systemNew(1, gc::kSystemZero));
}

char* ScriptAtom::toEncodedTextCopy(const ScriptAtom& atom) {
  auto* rep = static_cast<StringRep16*>(atom.untaggedPointer());
  return rep ? rep->toEncodedCopy() : static_cast<char*>(gc::systemNew(1, gc::kSystemZero));
}

bool ScriptAtom::isNonEmptyName(const ScriptAtom& atom) {
  return atom.kind() == kAtomName && static_cast<StringRep16*>(atom.untaggedPointer())->length() != 0;
}

void ScriptAtom::boundTextFields(ScriptAtom& out, const ScriptAtom& atom) {
  TextField* b = atom.box();
  out.m_data = b ? b->m_name.m_data : kAtomUndefined;
}

namespace {

// The binding of both forms; `counted` stores the slot through
// setInObject, else with plain word stores.
void bind(ScriptAtom& slot, ClassicPlayerServices& player, const ScriptAtom& nameAtom, bool counted) {
  auto storeSlot = [&](uintptr_t word) {
    if (counted) {
      gc::GC* gc = gc::GC::gcOf(&slot);
      ScriptAtom::setInObject(gc, gc->findBeginning(&slot), slot, ScriptAtom{word});
    } else {
      slot.m_data = word;
    }
  };
  if (nameAtom.kind() == kAtomName) {
    auto* box = new (player.gc()) TextField();
    TextField::setValue(box, slot);
    if (box->m_name.value() != nameAtom.value())
      ScriptAtom::setInObject(player.gc(), box, box->m_name, ScriptAtom{nameAtom.value()});
    storeSlot(ScriptAtom::taggedWord(box, kAtomBound));
  } else if (TextField* box = slot.box()) {
    storeSlot(box->m_value.m_data);
  }
}

}  // namespace

void ScriptAtom::bindInObject(ScriptAtom& slot, ClassicPlayerServices& player, const ScriptAtom& nameAtom) {
  bind(slot, player, nameAtom, true);
}

void ScriptAtom::initBound(ScriptAtom& slot, ClassicPlayerServices& player, const ScriptAtom& nameAtom) {
  bind(slot, player, nameAtom, false);
}

TextField::~TextField() {
  ScriptAtom::destroy(m_value);
  ScriptAtom::destroy(m_name);
}

void TextField::setValue(TextField* box, const ScriptAtom& atom) {
  ScriptAtom looked{atom.value()};
  if (looked.m_data == box->m_value.m_data) return;
  ScriptAtom::setInObject(gc::GC::gcOf(box), box, box->m_value, looked);
}

}  // namespace classic
