// What the AMF readers and writers of both encodings share besides their
// tables: the player top level a stream raises through, class lookups by
// alias in both directions, the kinds of value the encodings tell apart,
// the nesting check of every object level, and the byte-count checks.
//
// Invariant: every count or length that comes from a stream is checked
// against the stream's available() before anything is allocated for it, so
// a lying count costs an EOFError #2030, never memory.
#pragma once

#include <cstdint>

#include "vm/core/values/Atom.h"

namespace velmora {

class ClassClosure;
class DataInput;
class DataIOBase;
class PlayerToplevel;
class ScriptObject;
class String;
class Traits;

namespace amf {

// The player class ids the codecs construct or test against.
inline constexpr uint32_t kExternalizableClassId = 25;
inline constexpr uint32_t kDictionaryClassId = 142;
inline constexpr uint32_t kDynamicPropertyOutputClassId = 253;
inline constexpr uint32_t kObjectInputClassId = 301;
inline constexpr uint32_t kObjectOutputClassId = 302;
inline constexpr uint32_t kByteArrayClassId = 304;
inline constexpr uint32_t kXMLDocumentClassId = 306;
inline constexpr uint32_t kObjectEncodingClassId = 77;
inline constexpr uint32_t kMovieClipClassId = 417;

// The largest U29 and the largest AMF0 16-bit length or index.
inline constexpr uint32_t kMaxU29 = 0x1FFFFFFF;
inline constexpr uint32_t kMaxShort = 0xFFFF;

PlayerToplevel* playerToplevel(const DataIOBase& stream);

// The class registered under the alias for the running code's domain (or
// the top level as a whole when no code runs); the class Object when none.
ClassClosure* classForAlias(PlayerToplevel* top, String* alias);
// The alias the class of these instance traits is registered under; the
// empty string when none.
String* aliasForTraits(PlayerToplevel* top, Traits* instanceTraits);
// Whether the instance traits are a subtype of plumo.utils.IExternalizable.
bool isExternalizable(PlayerToplevel* top, Traits* instanceTraits);

// Whether the running movie's version lets the AMF3 types of version 10
// (vectors and dictionaries) be read and a dictionary be written as one.
bool allowsVersion10Types(PlayerToplevel* top);

// A function or method closure (not a class object).
bool isFunction(Atom value);

// The stack check of one nesting level: error #1023 (stack overflow)
// instead of running off the native stack.
void nestingCheck(PlayerToplevel* top);

// EOFError #2030 unless count bytes remain (checked before any
// allocation of that size).
void checkAvailable(DataInput& input, uint64_t count);

// A string read from n UTF-8 bytes of the stream (the empty string for 0).
String* readUtf8String(DataInput& input, uint32_t n);
// The same, interned (member names and aliases).
String* readUtf8Name(DataInput& input, uint32_t n);

}  // namespace amf
}  // namespace velmora
