// The builtin block's classes as the library's reference tables give them: class
// number, static initializer, constructor and the range of method numbers
// each class's methods occupy, plus the script functions and the script
// initializers. It is the oracle of the number tests and groups the
// completeness report. Invariant: the rows are written from the tables, never
// from the generated header.
#pragma once

#include <cstdint>
#include <span>

namespace velmora::test {

struct BuiltinClassRow {
  const char* name;
  uint32_t number;
  uint32_t cinit;
  uint32_t ctor;
  uint32_t firstMethod;
  uint32_t lastMethod;
};

struct ScriptRow {
  uint32_t script;
  uint32_t init;
};

// The 34 classes in class-number order.
std::span<const BuiltinClassRow> builtinClasses();

// The six scripts in script order.
std::span<const ScriptRow> builtinScripts();

// Methods 0 to 18: the functions of script 5's global object.
inline constexpr uint32_t kFirstScriptFunction = 0;
inline constexpr uint32_t kLastScriptFunction = 18;

inline constexpr uint32_t kMethodCount = 853;
inline constexpr uint32_t kNativeCount = 293;

// The class whose method range holds a method, or null (script functions and
// script initializers).
const BuiltinClassRow* classOfMethod(uint32_t method);

}  // namespace velmora::test
