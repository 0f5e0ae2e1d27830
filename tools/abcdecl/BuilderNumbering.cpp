// Numbering of classes and scripts, the order checks of bases and
// interfaces, and slot ids.
// Invariant: the ids written here are those the run time then gives: 1..n
// per list, offset by the bases' slots where a list is written with id 0.
#include "Builder.h"

namespace abcdecl {

// ---- numbering

void Builder::numberClasses() {
  m_classesByNumber = number(
      m_own.classes, "class", [](Class* c) { return c->explicitNumber; },
      [](Class* c, uint32_t n) { c->number = n; });
}

void Builder::numberScripts() {
  m_scriptsByNumber = number(
      m_own.scripts, "script", [](Script* s) { return s->explicitNumber; },
      [](Script* s, uint32_t n) { s->number = n; });
}

// ---- class checks

void Builder::resolveClasses() {
  for (Class* c : m_classesByNumber) {
    if (c->nativeTag && m_options.movie)
      fail(c->nativeTag->pos, "native classes are not allowed in the movie's block");
    if (c->isInterface) {
      for (auto& t : c->interfaces) {
        Class* i = checkOrder(c, t, "extend");
        if (!i->isInterface)
          fail(t.pos, c->name + " cannot extend " + i->dotted() + ": an interface extends only interfaces");
      }
      continue;
    }
    Class* base = nullptr;
    if (c->base) {
      base = checkOrder(c, *c->base, "extend");
    } else if (!(c->package.empty() && c->name == "Object")) {
      TypeExpr object;
      object.any = false;
      object.name = "Object";
      object.pos = c->pos;
      base = checkOrder(c, object, "extend");
    }
    if (base) {
      const SourcePos& at = c->base ? c->base->pos : c->pos;
      if (base->isInterface) fail(at, c->name + " cannot extend " + base->dotted() + ": it is an interface");
      if (base->attrs.isFinal)
        fail(at, "class " + c->name + " cannot extend the final class " + base->dotted());
      if (base->package.empty() && base->name == "Class")
        fail(at, "class " + c->name + " cannot extend Class");
      if (base->package.empty() && base->name == "Function" && m_options.movie)
        fail(at, "class " + c->name + " cannot extend Function outside a builtin block");
    }
    m_bases[c] = base;
    for (auto& t : c->interfaces) {
      Class* i = checkOrder(c, t, "implement");
      if (!i->isInterface)
        fail(t.pos, c->name + " cannot implement " + i->dotted() + ": it is not an interface");
    }
  }
}

// A type a class extends or implements must be known when the class is read:
// from an imported block, or earlier in this block's class order.
Class* Builder::checkOrder(Class* c, const TypeExpr& t, std::string_view verb) {
  if (t.param) fail(t.pos, "a class cannot " + std::string(verb) + " a parameterized type");
  Class* other = resolveClass(t, c->scope);
  if (other == c) fail(t.pos, c->name + " cannot " + std::string(verb) + " itself");
  if (other->block == c->block && other->number >= c->number)
    fail(t.pos, c->name + " (class " + std::to_string(c->number) + ") cannot " + std::string(verb) + " " +
                    other->dotted() + ", which is declared after it (class " + std::to_string(other->number) +
                    ")");
  return other;
}

// ---- slots

void Builder::assignIds(std::vector<SlotBearing>& list) {
  std::set<uint32_t> taken;
  std::map<uint32_t, SourcePos> where;
  for (auto& s : list) {
    if (!s.explicitId) continue;
    if (*s.explicitId == 0) fail(s.pos, "slot ids start at 1");
    if (!taken.insert(*s.explicitId).second)
      fail(s.pos, "slot id " + std::to_string(*s.explicitId) + " is already used at " +
                      where[*s.explicitId].file + ":" + std::to_string(where[*s.explicitId].line));
    where[*s.explicitId] = s.pos;
  }
  uint32_t next = 1;
  for (auto& s : list) {
    if (s.explicitId) {
      *s.id = *s.explicitId;
      continue;
    }
    while (taken.count(next)) ++next;
    *s.id = next;
    taken.insert(next);
  }
  uint32_t expected = 1;
  for (uint32_t id : taken) {
    if (id != expected)
      fail(list.front().pos,
           "slot ids of this traits list leave a gap: " + std::to_string(expected) + " is missing");
    ++expected;
  }
}

// Numbers one traits list. The run time numbers a side's slots in one
// sequence with its bases' slots, and honours a written id only when it
// lies within the list's own trait count, so a list whose bases have
// slots is written with id 0 (automatic: the next number in trait order)
// and its ids here are what the run time then gives: the bases' count
// plus the position in the list.
void Builder::assignList(std::vector<Member>& members, uint32_t baseSlots) {
  std::vector<SlotBearing> list;
  for (Member& m : members) {
    if (m.kind == Member::kSlotTrait) list.push_back({m.slot->explicitId, m.slot->pos, &m.slot->slotId});
    else if (m.kind == Member::kClassTrait) list.push_back({m.cls->explicitSlot, m.cls->pos, &m.cls->slotId});
  }
  assignIds(list);
  if (!baseSlots) return;
  m_automaticLists.insert(&members);
  for (size_t i = 0; i < list.size(); ++i) {
    if (*list[i].id != i + 1)
      fail(list[i].pos, "slot id " + std::to_string(*list[i].id) +
                            " reorders the slots of a traits list whose base has " +
                            std::to_string(baseSlots) + " slots; there slot ids follow the textual order");
    *list[i].id += baseSlots;
  }
}

// The slot count of a class's instance side with its bases' (imported
// classes' bases are resolved here; the own block's in resolveClasses).
uint32_t Builder::instanceSlotCount(const Class* c) {
  uint32_t n = 0;
  for (const Member& m : c->instanceTraits) n += m.kind == Member::kSlotTrait;
  const Class* base = nullptr;
  if (auto it = m_bases.find(c); it != m_bases.end()) base = it->second;
  else if (c->base) base = resolveClass(*c->base, c->scope);
  else if (!c->isInterface && !(c->package.empty() && c->name == "Object")) base = rootClass("Object");
  return n + (base ? instanceSlotCount(base) : 0);
}

// A class of the unnamed package (Object, Class), or null when no block declares it.
Class* Builder::rootClass(const std::string& name) {
  auto it = m_classes.find(name);
  return it == m_classes.end() ? nullptr : it->second;
}

void Builder::assignSlotIds() {
  // A class side's base is Class's instance side; a script's is Object's.
  const Class* classClass = rootClass("Class");
  const Class* objectClass = rootClass("Object");
  const uint32_t classSideBase = classClass ? instanceSlotCount(classClass) : 0;
  const uint32_t scriptBase = objectClass ? instanceSlotCount(objectClass) : 0;
  for (Class* c : m_own.classes) {
    const Class* base = m_bases[c];
    assignList(c->instanceTraits, base ? instanceSlotCount(base) : 0);
    assignList(c->classTraits, classSideBase);
  }
  for (Script* s : m_own.scripts) assignList(s->traits, scriptBase);
  for (Method* m : m_own.methods) {
    std::vector<SlotBearing> list;
    for (Slot& s : m->activation) list.push_back({s.explicitId, s.pos, &s.slotId});
    assignIds(list);
  }
}

}  // namespace abcdecl
