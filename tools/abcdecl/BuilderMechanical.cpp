// The facts of generated bodies: slot accessors, [StoreConstants],
// [InitScript].
// Invariant: runs after the sections are written, so slot ids and encoded
// values are settled.
#include "Builder.h"

#include <algorithm>
#include <cmath>

namespace abcdecl {

// ---- mechanical bodies

// Whether a slot's declared value is what the slot holds before any store
// (no value, 0 for int and uint, false, null for object types, NaN for Number).
bool Builder::isTypeDefault(const Slot& s) {
  if (s.isNamespaceDecl) return false;
  if (!s.value || s.value->kind == ValueExpr::kUndefined) return true;
  std::string b = builtinName(s.type, s.scope);
  const ValueExpr& v = *s.value;
  if (b == "int" || b == "uint")
    return (v.kind == ValueExpr::kInteger && v.integer == 0) ||
           (v.kind == ValueExpr::kDouble && v.number == 0);
  if (b == "Boolean") return v.kind == ValueExpr::kFalse;
  if (b == "Number") return v.kind == ValueExpr::kDouble && std::isnan(v.number);
  if (b == "*") return false;
  return v.kind == ValueExpr::kNull;
}

Slot* Builder::sideSlot(Method* m, const std::string& name) {
  auto& list = m->attrs.isStatic ? m->cls->classTraits : m->cls->instanceTraits;
  for (Member& mem : list)
    if (mem.kind == Member::kSlotTrait && mem.slot->name == name) return mem.slot;
  fail(m->pos, "[" + std::string(m->body == BodyKind::kGetSlot ? "GetSlot" : "SetSlot") +
                   "]: " + m->cls->name + " declares no " + (m->attrs.isStatic ? "static " : "") + "slot '" +
                   name + "'");
}

// `= [a, b, ...]`: the slots of the named static constants, each declared
// before the Array in the same class, in the order written.
void Builder::constantArray(Method* cinit, Slot* s, MethodCpp& cpp) {
  if (!s->isConst || builtinName(s->type, s->scope) != "Array")
    fail(s->pos, "an Array of constants is a static const of type Array");
  MethodCpp::ConstantArray a{s->slotId, 0, {}};
  for (const std::string& name : *s->arrayOf) {
    const Slot* found = nullptr;
    for (const Member& mem : cinit->cls->classTraits) {
      if (mem.kind != Member::kSlotTrait) continue;
      if (mem.slot == s) break;
      if (mem.slot->name == name && !mem.slot->arrayOf) found = mem.slot;
    }
    if (!found) fail(s->pos, "'" + name + "' is not a static constant declared before " + s->name);
    a.elementSlots.push_back(found->slotId);
  }
  NsValue ns = slotNs(s, true);
  a.publicName = ns.kind == kConstantPackageNamespace ? m_pools.qname(ns, s->name) : 0;
  cpp.constantArrays.push_back(std::move(a));
}

void Builder::mechanicalBodies() {
  // An Array of constants is stored by a generated static initializer only.
  for (Class* c : m_own.classes) {
    for (Member& mem : c->instanceTraits)
      if (mem.kind == Member::kSlotTrait && mem.slot->arrayOf)
        fail(mem.slot->pos, "an Array of constants is a static constant");
    for (Member& mem : c->classTraits)
      if (mem.kind == Member::kSlotTrait && mem.slot->arrayOf &&
          (!c->cinit || c->cinit->body != BodyKind::kStoreConstants))
        fail(mem.slot->pos, "an Array of constants needs the class's [StoreConstants]");
  }
  for (Method* m : m_own.methods) {
    MethodCpp& cpp = m_out.methods[m->index];
    if (m->body == BodyKind::kGetSlot || m->body == BodyKind::kSetSlot) {
      if (!m->cls) fail(m->pos, "a slot accessor belongs to a class");
      Slot* s = sideSlot(m, m->mechanicalSlot);
      std::string slotType = cppType(s->type, s->scope);
      std::string accessorType = m->body == BodyKind::kGetSlot ? cpp.returnType : cpp.paramTypes.front();
      if (slotType != accessorType)
        fail(m->pos, "the accessor's type (" + accessorType + ") differs from slot '" + s->name + "' (" +
                         slotType + ")");
      cpp.slotId = s->slotId;
      cpp.slotKind = kindOfCppType(slotType);
    }
    if (m->body == BodyKind::kInitScript) {
      // The classes are created in slot order, so a base class of the same
      // script must hold an earlier slot than its subclasses.
      std::vector<const Class*> made;
      for (const Member& mem : m->script->traits)
        if (mem.kind == Member::kClassTrait) made.push_back(mem.cls);
      std::sort(made.begin(), made.end(),
                [](const Class* a, const Class* b) { return a->slotId < b->slotId; });
      for (auto c = made.begin(); c != made.end(); ++c) {
        auto base = m_bases.find(*c);
        const Class* b = base == m_bases.end() ? nullptr : base->second;
        if (b && b->script == m->script && std::find(made.begin(), c, b) == c)
          fail((*c)->pos, "class '" + (*c)->name + "' precedes its base class in its script's slot order");
      }
      for (const Class* c : made) cpp.scriptClasses.push_back({c->number, c->slotId});
    }
    if (m->body == BodyKind::kStoreConstants) {
      for (Member& mem : m->cls->classTraits) {
        if (mem.kind != Member::kSlotTrait) continue;
        Slot* s = mem.slot;
        if (s->arrayOf) {
          constantArray(m, s, cpp);
          continue;
        }
        Encoded e = m_encodedSlots[s];
        if (isTypeDefault(*s)) continue;  // the slot already holds it: nothing to store
        NsValue ns = slotNs(s, true);
        uint32_t publicName = ns.kind == kConstantPackageNamespace ? m_pools.qname(ns, s->name) : 0;
        cpp.constants.push_back(
            {s->slotId, publicName, e.index, e.kind, kindOfCppType(cppType(s->type, s->scope))});
      }
    }
  }
}

}  // namespace abcdecl
