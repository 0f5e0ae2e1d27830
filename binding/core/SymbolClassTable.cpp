// The symbol-class table (see the header). A character's key is its
// address with the integer tag: a plain word to the tables, never traced.
#include "binding/core/SymbolClassTable.h"

#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GC.h"
#include "player/display/CharacterDefinition.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/WeakHashtables.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

namespace {

// Keeps a movie's class bindings in two weak tables that are read and written through tagged
// address words. A bind fills the traits side first and then the character side, and on both sides
// an existing live entry wins over a new one. Unbinding goes through the character side to find
// the class, whose instance traits then lead to the entry on the other side.
Atom characterKey(player::CharacterDefinition* character) {
  return reinterpret_cast<Atom>(character) | kIntegerType;
}

Atom traitsKey(Traits* traits) { return reinterpret_cast<Atom>(traits) | kObjectType; }

Traits* instanceTraitsOf(ClassClosure* classObject) { return classObject->traits()->itraits; }

}  // namespace

SymbolClassTable::SymbolClassTable(PlayerToplevel* toplevel, player::ScriptPlayer* movie)
    : m_toplevel(toplevel), m_movie(movie) {
  gc::GC* collector = gc::GC::gcOf(this);
  gc::writeBarrier(&m_traitsToCharacter, new (collector) WeakKeyHashtable(collector, 2));
  gc::writeBarrier(&m_characterToClass, new (collector) WeakValueHashtable(collector, 2));
}

SymbolClassTable::~SymbolClassTable() {
  m_traitsToCharacter = nullptr;
  m_characterToClass = nullptr;
  m_toplevel = nullptr;
}

void SymbolClassTable::bind(player::CharacterDefinition* character, ClassClosure* classObject) {
  const Atom traits = traitsKey(instanceTraitsOf(classObject));
  // The first character keeps the traits: with characters A and B bound in turn to one class, both
  // map to the class, but its traits map only to A.
  if (!m_traitsToCharacter->contains(traits)) m_traitsToCharacter->add(traits, characterKey(character));
  bindCharacter(character, classObject);
}

void SymbolClassTable::bindCharacter(player::CharacterDefinition* character, ClassClosure* classObject) {
  if (classForCharacter(character)) return;
  m_characterToClass->add(characterKey(character), classObject->asAtom());
  character->flags |= player::CharacterDefinition::kClassBound;
}

void SymbolClassTable::unbind(player::CharacterDefinition* character) {
  // The class must be read before its entry is removed, since its traits are the key to the other
  // table.
  ClassClosure* bound = classForCharacter(character);
  m_characterToClass->remove(characterKey(character));
  character->flags &= ~player::CharacterDefinition::kClassBound;
  if (!bound) return;
  const Atom traits = traitsKey(instanceTraitsOf(bound));
  // Unbinding B in that example leaves the entry alone, because it names A.
  if (m_traitsToCharacter->get(traits) == characterKey(character)) m_traitsToCharacter->remove(traits);
}

ClassClosure* SymbolClassTable::classForCharacter(player::CharacterDefinition* character) {
  const Atom value = m_characterToClass->get(characterKey(character));
  if (!atomIsObject(value) || atomIsNull(value)) return nullptr;
  return static_cast<ClassClosure*>(atomPtr(value));
}

player::CharacterDefinition* SymbolClassTable::characterForTraits(Traits* traits) {
  const Atom value = m_traitsToCharacter->get(traitsKey(traits));
  if (!atomIsInteger(value)) return nullptr;
  // Clearing the low three bits undoes characterKey: 0x1008 with its tag becomes 0x1008 again.
  // This relies on character records being aligned to eight bytes.
  return reinterpret_cast<player::CharacterDefinition*>(value & ~Atom(7));
}

}  // namespace velmora
