// SymbolClassTable: the record of one movie that binds its library
// characters to script classes (a movie's symbol-class tag fills it). Two
// tables: the instance traits of a class to the character it was first
// bound to (weak keys), and a character to its class (weak values), so a
// binding keeps neither the class nor its traits alive.
//
// Invariant: a character has at most one class, and it carries the
// character's bound mark exactly while the table maps it. Characters are
// the movie's records (native memory), keyed by their address.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"

namespace player {
class ScriptPlayer;
struct CharacterDefinition;
}  // namespace player

namespace velmora {

class ClassClosure;
class HeapHashtable;
class PlayerToplevel;
class Traits;

class SymbolClassTable final : public gc::GCFinalizedTracedObject {
 public:
  SymbolClassTable(PlayerToplevel* toplevel, player::ScriptPlayer* movie);
  ~SymbolClassTable() override;

  // Maps the class's instance traits to the character when they are not
  // yet mapped; when the character has no class yet, maps it to the class
  // and sets its bound mark.
  void bind(player::CharacterDefinition* character, ClassClosure* classObject);
  // The second half of bind alone (the document class: its traits are not
  // mapped back to the root's character).
  void bindCharacter(player::CharacterDefinition* character, ClassClosure* classObject);
  // Drops the character's class and bound mark, and the traits' entry when
  // it names this character.
  void unbind(player::CharacterDefinition* character);
  // The bound class, or null (also once the class was collected).
  ClassClosure* classForCharacter(player::CharacterDefinition* character);
  // The character the traits were bound to, or null.
  player::CharacterDefinition* characterForTraits(Traits* traits);

  player::ScriptPlayer* movie() const { return m_movie; }
  PlayerToplevel* toplevel() const { return m_toplevel; }

 private:
  PlayerToplevel* m_toplevel;
  player::ScriptPlayer* m_movie;  // not collected: the player's
  HeapHashtable* m_traitsToCharacter;
  HeapHashtable* m_characterToClass;
};

}  // namespace velmora
