// The rows of the builtin block's class table, from the builtin library's
// reference tables.
#include "library/builtin/tests/BuiltinClassTable.h"

namespace velmora::test {

namespace {

// Columns are name, class number, static initializer, constructor, first and last method, both
// ends included. In these rows the static initializer is the first method, while the constructor
// need not be the last: Array runs from 156 to 214 with its constructor at 196. The ranges do not
// overlap.
constexpr BuiltinClassRow kClasses[] = {
    {"Object", 0, 19, 36, 19, 36},
    {"Class", 1, 37, 39, 37, 39},
    {"Function", 2, 40, 51, 40, 51},
    {"Namespace", 3, 52, 59, 52, 59},
    {"Boolean", 4, 60, 65, 60, 65},
    {"Number", 5, 66, 79, 66, 79},
    {"int", 6, 80, 91, 80, 91},
    {"uint", 7, 92, 103, 92, 103},
    {"String", 8, 104, 155, 104, 155},
    {"Array", 9, 156, 196, 156, 214},
    {"Vector", 10, 215, 216, 215, 216},
    {"Vector$object", 11, 217, 242, 217, 277},
    {"Vector$int", 12, 278, 304, 278, 336},
    {"Vector$uint", 13, 337, 363, 337, 395},
    {"Vector$double", 14, 396, 422, 396, 454},
    {"MethodClosure", 15, 455, 458, 455, 458},
    {"Math", 16, 460, 481, 460, 481},
    {"Error", 17, 483, 488, 483, 490},
    {"DefinitionError", 18, 491, 492, 491, 492},
    {"EvalError", 19, 493, 494, 493, 494},
    {"RangeError", 20, 495, 496, 495, 496},
    {"ReferenceError", 21, 497, 498, 497, 498},
    {"SecurityError", 22, 499, 500, 499, 500},
    {"SyntaxError", 23, 501, 502, 501, 502},
    {"TypeError", 24, 503, 504, 503, 504},
    {"URIError", 25, 505, 506, 505, 506},
    {"VerifyError", 26, 507, 508, 507, 508},
    {"UninitializedError", 27, 509, 510, 509, 510},
    {"ArgumentError", 28, 511, 512, 511, 512},
    {"RegExp", 29, 514, 528, 514, 528},
    {"Date", 30, 530, 665, 530, 665},
    {"XML", 31, 667, 763, 667, 764},
    {"XMLList", 32, 765, 844, 765, 844},
    {"QName", 33, 845, 851, 845, 851},
};

// The initializers fill the gaps between the class ranges, such as 459 between MethodClosure and
// Math. They do not rise with the script number: script 5 has the lowest.
constexpr ScriptRow kScripts[] = {{0, 482}, {1, 513}, {2, 529}, {3, 666}, {4, 852}, {5, 459}};

}  // namespace

// The span views a constant array of static lifetime, so callers may hold it.
std::span<const BuiltinClassRow> builtinClasses() { return kClasses; }

std::span<const ScriptRow> builtinScripts() { return kScripts; }

const BuiltinClassRow* classOfMethod(uint32_t method) {
  for (const BuiltinClassRow& c : kClasses)
    if (method >= c.firstMethod && method <= c.lastMethod) return &c;
  // Reached for methods 0 to 18, the six script initializers and numbers from 853 up.
  return nullptr;
}

}  // namespace velmora::test
