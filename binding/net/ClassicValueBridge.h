// ClassicValueBridge: the two conversions between the values of the
// classic object layer (`classic::ScriptAtom`) and the machine's `Atom`,
// which every bridge between the two script layers uses (connections,
// streams, shared objects, status delivery).
//
// Classic to current copies: numbers, strings, booleans and null map to
// their own kinds, a classic Date to a Date, an array to an Array and any
// other classic object to a plain Object carrying its enumerable variables;
// a wrapper of a current value gives that value back. Current to classic
// copies only with a table; without one it wraps, so that converting back
// gives the very same object. A Sprite (and so a MovieClip) always gives
// its timeline's classic object.
//
// Invariant: a conversion table maps each object already converted to its
// result, so shared references convert to one result and cycles end. Its
// entries count both sides, so what a conversion made lives until the
// table goes, whatever the collector does meanwhile.
#pragma once

#include <cstdint>

#include "vm/core/values/Atom.h"

namespace classic {
struct ScriptAtom;
class ClassicPlayerServices;
}  // namespace classic

namespace velmora {

class AvmBridgeObject;
class HeapHashtable;
class PlayerToplevel;
class ScriptObject;

// The kind byte of a classic object that stands for a current object: its
// native data is that object, counted while the wrapper lives.
inline constexpr uint8_t kWrappedScriptValueKind = 39;

// With a fresh conversion table for this one value.
Atom convertScriptAtomToAtom(PlayerToplevel* toplevel, const classic::ScriptAtom& value);
Atom convertScriptAtomWithTable(PlayerToplevel* toplevel, const classic::ScriptAtom& value,
                                HeapHashtable* table);

// Into `out`, which owns what it is given (its old value is released).
// With a table objects are copied, without one they are wrapped.
void convertAtomToScriptAtom(classic::ScriptAtom& out, PlayerToplevel* toplevel, Atom value,
                             HeapHashtable* table);
// Copies when the bridge object keeps converted objects, else wraps.
void convertAtomForBridge(classic::ScriptAtom& out, AvmBridgeObject* bridge, Atom value);

// The classic copy of a script object into `out`, entered into the table
// before its members are converted with it: the copy made before when the
// table holds the object already. With `declaredSlots` its public declared
// slots (from its class up through its bases) come before its dynamic
// properties.
void copyScriptObjectToClassic(classic::ScriptAtom& out, PlayerToplevel* toplevel, ScriptObject* object,
                               HeapHashtable* table, bool declaredSlots);

// A new classic object of kind 39 standing for the object, into `out`.
void wrapScriptObject(classic::ScriptAtom& out, classic::ClassicPlayerServices& player, Atom object);

}  // namespace velmora
