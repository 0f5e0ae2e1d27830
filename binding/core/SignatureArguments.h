// Native values handed to script by signature: one letter per argument
// names its native form and the atom it becomes.
//   S String*, s UTF-8 text (const char*), o object (ScriptObject*),
//   n double, i int32_t, u uint32_t, b truth value (non-zero is true),
//   a Atom.
// Native callers either let the letters be derived from the C++ argument
// types or write them and have them checked against the types when
// compiled; a signature that only arrives at run time goes through the
// list form, which refuses an unknown letter.
//
// Invariant: the converted atoms live in a caller's stack array of
// signature length + 1 (slot 0 the receiver); nothing is allocated for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "vm/core/values/Atom.h"

namespace velmora {

class ScriptObject;
class String;
class Toplevel;

// One native argument of any letter.
struct SignatureArgument {
  constexpr SignatureArgument() : atom(0) {}
  constexpr SignatureArgument(String* value) : string(value) {}
  constexpr SignatureArgument(const char* value) : text(value) {}
  constexpr SignatureArgument(ScriptObject* value) : object(value) {}
  constexpr SignatureArgument(double value) : number(value) {}
  constexpr SignatureArgument(int32_t value) : integer(value) {}
  constexpr SignatureArgument(uint32_t value) : unsignedInteger(value) {}
  constexpr SignatureArgument(bool value) : integer(value ? 1 : 0) {}
  // An atom is a word of its own type only through this tag.
  struct AtomTag {};
  constexpr SignatureArgument(AtomTag, Atom value) : atom(value) {}

  union {
    String* string;
    const char* text;
    ScriptObject* object;
    double number;
    int32_t integer;
    uint32_t unsignedInteger;
    Atom atom;
  };
};

// An atom passed by signature ('a'); a plain uintptr_t would be ambiguous.
struct AtomArgument {
  Atom value;
  operator SignatureArgument() const { return SignatureArgument(SignatureArgument::AtomTag{}, value); }
};

// The letter a C++ argument type takes ('\0' for a type without one).
template <class T>
constexpr char signatureLetterOf() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, String*>) return 'S';
  else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) return 's';
  else if constexpr (std::is_pointer_v<U> && std::is_base_of_v<ScriptObject, std::remove_pointer_t<U>>)
    return 'o';
  else if constexpr (std::is_same_v<U, double>) return 'n';
  else if constexpr (std::is_same_v<U, int32_t>) return 'i';
  else if constexpr (std::is_same_v<U, uint32_t>) return 'u';
  else if constexpr (std::is_same_v<U, bool>) return 'b';
  else if constexpr (std::is_same_v<U, AtomArgument>) return 'a';
  else return '\0';
}

template <class... Args>
struct SignatureOf {
  static constexpr char letters[sizeof...(Args) + 1] = {signatureLetterOf<Args>()..., '\0'};
  static_assert(((signatureLetterOf<Args>() != '\0') && ...), "an argument type has no signature letter");
};
template <class... Args>
inline constexpr std::string_view kSignatureOf{SignatureOf<Args...>::letters, sizeof...(Args)};

// A signature written as a template argument: constructWithSignature<"nn">(...).
template <size_t N>
struct SignatureLetters {
  constexpr SignatureLetters(const char (&text)[N]) {
    for (size_t i = 0; i < N; ++i) letters[i] = text[i];
  }
  constexpr std::string_view view() const { return {letters, N - 1}; }
  char letters[N] = {};
};

// Whether a written letter takes an argument of type T: its own letter,
// or for 'b' any 32-bit integer (non-zero is true).
template <class T>
constexpr bool letterTakes(char letter) {
  const char own = signatureLetterOf<T>();
  return own == letter || (letter == 'b' && (own == 'i' || own == 'u'));
}
template <SignatureLetters Letters, class... Args>
constexpr bool signatureMatches() {
  if (Letters.view().size() != sizeof...(Args)) return false;
  size_t i = 0;
  return (letterTakes<Args>(Letters.letters[i++]) && ...);
}

// Converts one argument per letter into out[0..signature.size()); false at
// the first letter outside the table (the atoms before it stay written).
// There must be as many arguments as letters.
bool convertSignatureArguments(Toplevel* toplevel, std::string_view signature,
                               std::span<const SignatureArgument> arguments, Atom* out);

}  // namespace velmora
