// Generated header and source of a block: names for every index, the C++
// types of the methods, the block bytes, descriptor, tables and cells.
// Invariant: the text depends only on the built block, so that two runs give
// byte-identical files.
#include "CppEmitter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace abcdecl {

namespace {

std::string functionType(const MethodCpp& m) {
  std::string s = m.returnType + "(MethodEnv*, " + m.receiverType;
  for (auto& p : m.paramTypes) s += ", " + p;
  return s + ")";
}

std::string cppStringLiteral(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') out += char(c);
    else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

// The names of one kind that `keep` selects (by declaration file). A part
// leaves out a kind it gives no name of.
template <class Keep>
void constants(std::ostringstream& o, std::string_view ns, std::span<const NamedIndex> list,
               std::string_view comment, const Keep& keep, bool always) {
  std::ostringstream names;
  for (auto& n : list)
    if (keep(n.file)) names << "inline constexpr uint32_t " << n.name << " = " << n.value << ";\n";
  if (!always && names.tellp() == 0) return;
  o << "\n// " << comment << "\nnamespace " << ns << " {\n" << names.str() << "} // namespace " << ns << "\n";
}

bool hasFunction(const MethodCpp& m) { return !m.cppName.empty(); }

void numberList(std::ostringstream& o, std::string_view name, std::span<const uint32_t> list,
                std::string_view comment) {
  o << "// " << comment << "\ninline constexpr std::array<uint32_t, " << list.size() << "> " << name
    << " = {";
  for (size_t i = 0; i < list.size(); ++i) o << (i ? ", " : "") << list[i];
  o << "};\n\n";
}

// Text safe inside a // comment: no control characters, no line splice.
std::string commentText(std::string_view s) {
  std::string out;
  for (unsigned char c : s) out += (c < 0x20 || c == 0x7F || c == '\\') ? '?' : char(c);
  return out;
}

// A C++ keyword used as a name (a class "int", a function "delete") gets a trailing underscore.
std::string cppId(const std::string& name) {
  static const std::set<std::string> kKeywords = {
      "alignas",     "alignof",   "and",        "and_eq",    "asm",      "auto",         "bitand",
      "bitor",       "bool",      "break",      "case",      "catch",    "char",         "char8_t",
      "char16_t",    "char32_t",  "class",      "compl",     "concept",  "const",        "consteval",
      "constexpr",   "constinit", "const_cast", "continue",  "co_await", "co_return",    "co_yield",
      "decltype",    "default",   "delete",     "do",        "double",   "dynamic_cast", "else",
      "enum",        "explicit",  "export",     "extern",    "false",    "float",        "for",
      "friend",      "goto",      "if",         "inline",    "int",      "long",         "mutable",
      "namespace",   "new",       "noexcept",   "not",       "not_eq",   "nullptr",      "operator",
      "or",          "or_eq",     "private",    "protected", "public",   "register",     "reinterpret_cast",
      "requires",    "return",    "short",      "signed",    "sizeof",   "static",       "static_assert",
      "static_cast", "struct",    "switch",     "template",  "this",     "thread_local", "throw",
      "true",        "try",       "typedef",    "typeid",    "typename", "union",        "unsigned",
      "using",       "virtual",   "void",       "volatile",  "wchar_t",  "while",        "xor",
      "xor_eq"};
  return kKeywords.count(name) ? name + "_" : name;
}

// The block with every generated name made a valid C++ identifier.
BuiltBlock escaped(const BuiltBlock& in) {
  BuiltBlock b = in;
  for (auto& m : b.methods)
    if (!m.cppName.empty()) m.cppName = cppId(m.cppName);
  for (auto* list : {&b.methodNumbers, &b.classNumbers, &b.scriptNumbers, &b.slotIds, &b.slotOffsets,
                     &b.multinames, &b.strings})
    for (auto& n : *list) n.name = cppId(n.name);
  return b;
}

bool isGenerated(const MethodCpp& m) {
  return m.body == BodyKind::kGetSlot || m.body == BodyKind::kSetSlot ||
         m.body == BodyKind::kStoreConstants || m.body == BodyKind::kConstructSuper ||
         m.body == BodyKind::kInitScript;
}

// The native-method row of a native with a handler: handler, adjustment 0,
// the thunk (stored in the row's adapter-typed field; the run time converts
// it back to its entry type), method number.
std::string nativeRow(const MethodCpp& m, size_t index) {
  const std::string type = "type::" + m.cppName;
  const std::string fn = "reinterpret_cast<AotFunction>(&Methods::" + m.cppName + ")";
  std::string handler = fn, thunk;
  switch (m.handler) {
    case HandlerForm::kDirect:
      thunk = "NativeThunkDirect<&Methods::" + m.cppName + ">::entry";
      break;
    case HandlerForm::kMember:
      handler = "nullptr";
      thunk = "NativeMemberThunk<" + type + ", &" + m.handlerMember + ">::entry";
      break;
    default:
      thunk = "NativeThunkBySignature<" + type + ">::entry";
      break;
  }
  return "    {" + handler + ", 0, reinterpret_cast<AotEntryAdapter>(reinterpret_cast<AotFunction>(&" +
         thunk + ")), " + std::to_string(index) + "},\n";
}

// A bound native whose thunk calls a member of its native class: the rows
// a natives part defines the entries of.
bool isPartRow(const MethodCpp& m) {
  return m.native && m.body != BodyKind::kNoBody && m.handler == HandlerForm::kMember;
}

// The C++ type a member handler belongs to ("Type" of "Type::function").
std::string memberClass(const MethodCpp& m) { return m.handlerMember.substr(0, m.handlerMember.find("::")); }

bool hasBoundNative(const BuiltBlock& b) {
  for (auto& m : b.methods)
    if (m.native && m.body != BodyKind::kNoBody) return true;
  return false;
}

std::string bound(const MethodCpp& m) {
  return "{reinterpret_cast<AotFunction>(&Methods::" + m.cppName +
         "), &AotEntryAdapterFor<type::" + m.cppName + ">::enter}";
}

}  // namespace

namespace {

std::string opening(const EmitOptions& opt, std::string_view what) {
  return "// Generated by abcdecl from the declarations of the block \"" + opt.blockName +
         "\". Do not edit.\n" + std::string(what) + "#pragma once\n\n";
}

void counts(std::ostringstream& o, const BuiltBlock& b) {
  o << "inline constexpr uint32_t kMethodCount = " << b.methodCount << ";\n"
    << "inline constexpr uint32_t kClassCount = " << b.classCount << ";\n"
    << "inline constexpr uint32_t kScriptCount = " << b.scriptCount << ";\n"
    << "inline constexpr uint32_t kStringCount = " << b.stringCount << ";\n"
    << "inline constexpr uint32_t kMultinameCount = " << b.multinameCount << ";\n";
}

// The names, method types and method declarations of the declaration files
// that `keep` selects; `whole` writes every kind, named or not, and the
// activation initializers' type.
template <class Keep>
void declarations(std::ostringstream& o, const BuiltBlock& b, const Keep& keep, bool whole) {
  constants(o, "method", b.methodNumbers, "Method numbers.", keep, whole);
  constants(o, "cls", b.classNumbers, "Class numbers.", keep, whole);
  constants(o, "script", b.scriptNumbers, "Script numbers.", keep, whole);
  constants(o, "slot", b.slotIds, "Slot ids.", keep, whole);
  constants(o, "slotOffset", b.slotOffsets,
            "Byte offsets of slots from the start of their side's new slots (32-bit scalars, then\n"
            "// pointers and atoms from an 8-byte boundary, then Numbers).",
            keep, whole);
  constants(o, "mn", b.multinames,
            "Multiname indexes: members and classes by their C++ names, then [Name] tags.", keep, whole);
  constants(o, "str", b.strings, "String indexes of [String] tags.", keep, whole);
  bool any = whole;
  for (auto& m : b.methods) any = any || (hasFunction(m) && keep(m.file));
  if (!any) return;
  o << "\n// The C++ type each method's function must have.\nnamespace type {\n";
  for (auto& m : b.methods)
    if (hasFunction(m) && keep(m.file)) o << "using " << m.cppName << " = " << functionType(m) << ";\n";
  if (whole) o << "using ActivationInit = Atom(MethodEnv*, ScriptObject*);\n";
  o << "} // namespace type\n\n";
  o << "// One function per method; hand-written code defines them as Methods::name.\nnamespace Methods {\n";
  for (auto& m : b.methods) {
    if (!hasFunction(m) || !keep(m.file)) continue;
    o << "type::" << m.cppName << " " << m.cppName << ";";
    if (m.body == BodyKind::kNoBody) o << "   // no body yet: bound to the no-body stub";
    else if (isGenerated(m) && m.temporary) o << "   // generated, temporary";
    else if (isGenerated(m)) o << "   // generated";
    else if (m.temporary) o << "   // temporary";
    else if (m.native) o << "   // native";
    o << "\n";
    if (m.activationInit) o << "type::ActivationInit " << m.cppName << "_activationInit;   // generated\n";
  }
  o << "} // namespace Methods\n\n";
}

// The lists of temporary bodies and pending native classes, and the
// tables' declarations.
void listsAndTables(std::ostringstream& o, const BuiltBlock& b, const EmitOptions& opt) {
  std::vector<uint32_t> temporary, pending;
  for (uint32_t i = 0; i < b.methods.size(); ++i)
    if (b.methods[i].temporary) temporary.push_back(i);
  for (auto& c : b.nativeClasses)
    if (c.pending) pending.push_back(c.number);
  numberList(o, "kTemporaryBodies", temporary,
             "Methods whose body (generated or written) is marked temporary: it stands in until the real one "
             "is written.");
  numberList(o, "kPendingNativeClasses", pending,
             "Classes whose native types are not written yet: their native-class entries are empty.");
  o << "extern const AotAbcDescriptor kDescriptor;\n"
    << "extern const AotNativeMethodEntry kNativeMethods[];   // ends with method id -1\n"
    << "extern const AotNativeClassEntry kNativeClasses[];    // ends with class id -1\n";
  if (opt.movie)
    o << "extern const uint8_t kStub[24];   // the movie's byte-code tag: version 0 and the digest\n";
}

// Every native method twice: as a table of numbers and C++ names, which a
// check over all of them loops over (one row of data each, where the list
// expanded in a function body is a statement each, hundreds to compile), and
// as an X-macro list for a check that needs each one's C++ type.
void nativesList(std::ostringstream& o, const BuiltBlock& b, const EmitOptions& opt) {
  std::string macro = opt.blockName;
  for (char& c : macro) c = char(std::toupper(static_cast<unsigned char>(c)));
  std::ostringstream rows;
  size_t count = 0;
  for (size_t i = 0; i < b.methods.size(); ++i) {
    if (!b.methods[i].native) continue;
    rows << "    {" << i << ", \"" << b.methods[i].cppName << "\"},\n";
    ++count;
  }
  o << "// Every native method in method order, for checks over all of them.\n"
    << "struct NativeMethodName {\n  uint32_t method;\n  std::string_view cppName;\n};\n"
    << "inline constexpr std::array<NativeMethodName, " << count << "> kNativeMethodNames = {{\n"
    << rows.str() << "}};\n\n"
    << "// The same as X(method number, C++ name), for checks that name each one's type.\n"
    << "#define PLUMO_ABC_" << macro << "_NATIVES(X)";
  for (size_t i = 0; i < b.methods.size(); ++i)
    if (b.methods[i].native) o << " \\\n    X(" << i << ", " << b.methods[i].cppName << ")";
  o << "\n\n";
}

}  // namespace

std::string emitHeader(const BuiltBlock& block, const EmitOptions& opt) {
  BuiltBlock b = escaped(block);
  std::ostringstream o;
  if (!opt.parts.empty()) {
    o << opening(opt,
                 "// The whole block's declarations: every part, and the list of natives. A file that\n"
                 "// needs only some classes includes their parts instead.\n")
      << "#include \"" << opt.commonInclude << "\"\n";
    for (auto& p : opt.parts) o << "#include \"" << p.include << "\"\n";
    o << "\n#include <array>\n#include <cstdint>\n#include <string_view>\n\n"
      << "namespace velmora::abc::" << opt.blockName << " {\n\n";
    nativesList(o, b, opt);
    o << "} // namespace velmora::abc::" << opt.blockName << "\n";
    return o.str();
  }
  o << opening(opt,
               "// Indexes of the block by name, the C++ type of every method and the declaration of\n"
               "// each method's function; a definition with another signature does not compile.\n")
    << "#include \"vm/abc/aot/convention/AotAbcDescriptor.h\"\n\n#include <array>\n#include <cstdint>\n"
    << "#include <string_view>\n\n"
    << "namespace velmora::abc::" << opt.blockName << " {\n\n";
  counts(o, b);
  declarations(
      o, b, [](const std::string&) { return true; }, true);
  listsAndTables(o, b, opt);
  o << "\n";
  nativesList(o, b, opt);
  o << "} // namespace velmora::abc::" << opt.blockName << "\n";
  return o.str();
}

std::string emitCommonHeader(const BuiltBlock& block, const EmitOptions& opt) {
  BuiltBlock b = escaped(block);
  std::ostringstream o;
  o << opening(opt,
               "// The block's counts, the names that several declaration files give, the lists of\n"
               "// temporary bodies and pending classes, and the tables' declarations.\n")
    << "#include \"vm/abc/aot/convention/AotAbcDescriptor.h\"\n\n#include <array>\n#include <cstdint>\n\n"
    << "namespace velmora::abc::" << opt.blockName << " {\n\n";
  counts(o, b);
  declarations(
      o, b, [](const std::string& file) { return file.empty(); }, true);
  listsAndTables(o, b, opt);
  o << "\n} // namespace velmora::abc::" << opt.blockName << "\n";
  return o.str();
}

std::string emitPartHeader(const BuiltBlock& block, const HeaderPart& part, const EmitOptions& opt) {
  BuiltBlock b = escaped(block);
  std::ostringstream o;
  o << opening(opt, "// Indexes by name, method types and method declarations of the declaration file\n// " +
                        commentText(part.declFile.substr(part.declFile.find_last_of('/') + 1)) +
                        "; a definition with another signature does not compile.\n")
    << "#include \"" << opt.commonInclude << "\"\n\n"
    << "namespace velmora::abc::" << opt.blockName << " {\n";
  declarations(
      o, b, [&](const std::string& file) { return file == part.declFile; }, false);
  o << "} // namespace velmora::abc::" << opt.blockName << "\n";
  return o.str();
}

// The native-method and native-class tables (the rows of bound natives
// name their thunks and handlers; the class rows size the native types).
// With natives parts, a member handler's row names the entry its part
// defines (memberEntry), so this source needs no member's class.
void emitNativeTables(std::ostringstream& o, const BuiltBlock& b, bool memberEntries) {
  if (memberEntries) {
    o << "namespace memberEntry {\n";
    for (const MethodCpp& m : b.methods)
      if (isPartRow(m)) o << "ArgumentSlot " << m.cppName << "(MethodEnv*, int32_t, ArgumentSlot*);\n";
    o << "} // namespace memberEntry\n\n";
  }
  o << "const AotNativeMethodEntry kNativeMethods[] = {\n";
  for (size_t i = 0; i < b.methods.size(); ++i) {
    const MethodCpp& m = b.methods[i];
    if (!m.native) continue;
    if (m.body == BodyKind::kNoBody) o << "    {&aotNoBodyFunction, 0, &aotNoBodyAdapter, " << i << "},\n";
    else if (memberEntries && isPartRow(m))
      o << "    {nullptr, 0, reinterpret_cast<AotEntryAdapter>(reinterpret_cast<AotFunction>(&memberEntry::"
        << m.cppName << ")), " << i << "},\n";
    else o << nativeRow(m, i);
  }
  o << "    {nullptr, 0, nullptr, -1},\n};\n\n";

  o << "const AotNativeClassEntry kNativeClasses[] = {\n";
  for (auto& c : b.nativeClasses) {
    if (c.pending) {
      o << "    {nullptr, " << c.number << ", 0, 0, 0, 0},   // pending:";
      for (const std::string* t : {&c.classType, &c.instanceType})
        if (!t->empty()) o << " " << *t;
      o << "\n";
      continue;
    }
    // A native side's slots live inside its native part: the size covers
    // them from the type's slot offset when they do not fit in the type.
    auto size = [](const std::string& t, uint32_t slotBytes) {
      if (t.empty()) return std::string("0");
      if (!slotBytes) return "uint16_t(sizeof(" + t + "))";
      return "uint16_t(std::max<size_t>(sizeof(" + t + "), aotSlotOffset<" + t + ">() + " +
             std::to_string(slotBytes) + "))";
    };
    auto offset = [](const std::string& t, bool slots) {
      return slots ? "aotSlotOffset<" + t + ">()" : std::string("0");
    };
    o << "    {"
      << (c.classType.empty() ? "nullptr"
                              : "reinterpret_cast<AotFunction>(&nativeClassCreator<" + c.classType + ">)")
      << ", " << c.number << ", " << size(c.classType, c.classSlotBytes) << ", "
      << offset(c.classType, c.classHasSlots) << ", " << size(c.instanceType, c.instanceSlotBytes) << ", "
      << offset(c.instanceType, c.instanceHasSlots) << "},\n";
  }
  o << "    {nullptr, -1, 0, 0, 0, 0},\n};\n\n";
  for (auto& c : b.nativeClasses)
    for (const std::string* t : {&c.classType, &c.instanceType})
      if (!c.pending && !t->empty())
        o << "static_assert(sizeof(" << *t << ") < 65536, \"native size must fit 16 bits\");\n";
}

std::string emitSource(const BuiltBlock& block, const std::array<uint8_t, 20>& digest,
                       const EmitOptions& opt) {
  BuiltBlock b = escaped(block);
  std::ostringstream o;
  uint32_t methods = std::max(b.methodCount, 1u), scripts = std::max(b.scriptCount, 1u);
  o << "// Generated by abcdecl from the declarations of the block \"" << opt.blockName
    << "\". Do not edit.\n"
    << "// The stored block, its descriptor, method tables, native tables and zeroed cells.\n"
    << "#include \"" << opt.headerInclude << "\"\n\n#include \"vm/abc/aot/helpers/AotMechanical.h\"\n";
  if (!opt.separateNatives) {
    if (hasBoundNative(b)) o << "#include \"vm/builtins/NativeThunks.h\"\n";
    for (auto& inc : opt.includes) o << "#include \"" << inc << "\"\n";
  }
  o << "\n#include <algorithm>\n#include <cstddef>\n#include <type_traits>\n\nnamespace velmora::abc::"
    << opt.blockName << " {\n\nnamespace {\n\n";

  o << "alignas(8) constexpr char kBytes[] =\n";
  std::string line = "    \"";
  for (size_t i = 0; i < b.bytes.size(); ++i) {
    unsigned char c = b.bytes[i];
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') line += char(c);
    else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      line += buf;
    }
    if (line.size() > 100) {
      o << line << "\"\n";
      line = "    \"";
    }
  }
  o << line << "\";\n\n";
  o << "void* gScriptCells[" << scripts << "] = {};\n"
    << "void* gActivationCells[" << methods << "] = {};\n\n} // namespace\n\n";

  // Generated bodies.
  for (auto& m : b.methods) {
    if (!isGenerated(m) && !m.activationInit) continue;
    if (m.activationInit)
      o << "Atom Methods::" << m.cppName << "_activationInit(MethodEnv* env, ScriptObject* activation) {\n"
        << "    return aotMechanicalInitActivation(env, activation);\n}\n\n";
    if (!isGenerated(m)) continue;
    std::string self = "AotNativeValue<" + m.receiverType + ">::toWord(self)";
    o << m.returnType << " Methods::" << m.cppName << "(MethodEnv* env, " << m.receiverType << " self";
    for (size_t i = 0; i < m.paramTypes.size(); ++i) {
      o << ", " << m.paramTypes[i];
      if (m.body == BodyKind::kSetSlot) o << " p" << i;
    }
    o << ") {\n";
    switch (m.body) {
      case BodyKind::kGetSlot:
        o << "    return AotNativeValue<" << m.returnType << ">::fromWord(aotMechanicalGetSlot(env, " << self
          << ", " << m.slotId << ", AotNativeKind::k" << m.slotKind << "));\n";
        break;
      case BodyKind::kSetSlot:
        o << "    aotMechanicalSetSlot(env, " << self << ", " << m.slotId << ", AotNativeKind::k"
          << m.slotKind << ", AotNativeValue<" << m.paramTypes[0] << ">::toWord(p0));\n";
        if (m.returnType != "void") o << "    return kAtomUndefined;\n";
        break;
      case BodyKind::kStoreConstants: {
        // The Arrays of constants follow, built from the stored values.
        const char* store = m.constantArrays.empty() ? "    return " : "    ";
        if (m.constants.empty()) {
          o << store << "aotMechanicalStoreConstants(env, self, nullptr, 0);\n";
        } else {
          o << "    static constexpr AotConstantInit kConstants[] = {\n";
          for (auto& c : m.constants)
            o << "        {" << c.slotId << ", " << c.publicName << ", " << c.valueIndex << ", "
              << unsigned(c.valueKind) << ", AotNativeKind::k" << c.kind << "},\n";
          o << "    };\n"
            << store << "aotMechanicalStoreConstants(env, self, kConstants, " << m.constants.size() << ");\n";
        }
        if (m.constantArrays.empty()) break;
        for (size_t i = 0; i < m.constantArrays.size(); ++i) {
          const auto& slots = m.constantArrays[i].elementSlots;
          if (slots.empty()) continue;
          o << "    static constexpr uint32_t kElements" << i << "[] = {";
          for (size_t k = 0; k < slots.size(); ++k) o << (k ? ", " : "") << slots[k];
          o << "};\n";
        }
        o << "    static constexpr AotConstantArrayInit kArrays[] = {\n";
        for (size_t i = 0; i < m.constantArrays.size(); ++i) {
          const auto& a = m.constantArrays[i];
          o << "        {" << a.slotId << ", " << a.publicName << ", "
            << (a.elementSlots.empty() ? std::string("nullptr") : "kElements" + std::to_string(i)) << ", "
            << a.elementSlots.size() << "},\n";
        }
        o << "    };\n    return aotMechanicalStoreConstantArrays(env, self, kArrays, "
          << m.constantArrays.size() << ");\n";
        break;
      }
      case BodyKind::kConstructSuper:
        o << "    return aotMechanicalConstructSuper(env, " << self << ", AotNativeKind::k" << m.receiverKind
          << ");\n";
        break;
      case BodyKind::kInitScript:
        if (m.scriptClasses.empty()) {
          o << "    return aotMechanicalInitScript(env, self, nullptr, 0);\n";
          break;
        }
        o << "    static constexpr AotScriptClassInit kClasses[] = {\n";
        for (auto& c : m.scriptClasses) o << "        {" << c.classIndex << ", " << c.slotId << "},\n";
        o << "    };\n    return aotMechanicalInitScript(env, self, kClasses, " << m.scriptClasses.size()
          << ");\n";
        break;
      default:
        break;
    }
    o << "}\n\n";
  }

  // Every bound function has exactly the declared type.
  for (auto& m : b.methods)
    if (hasFunction(m) && m.body != BodyKind::kNoBody)
      o << "static_assert(std::is_same_v<decltype(&Methods::" << m.cppName << "), type::" << m.cppName
        << "*>);\n";

  o << "\nnamespace {\n\nconst AotMethodEntry kMethodTable[" << methods << "] = {\n";
  for (size_t i = 0; i < b.methods.size(); ++i) {
    const MethodCpp& m = b.methods[i];
    o << "    ";
    if (!hasFunction(m) || m.native) o << "{nullptr, nullptr}";
    else if (m.body == BodyKind::kNoBody) o << "kAotNoBodyEntry";
    else o << bound(m);
    o << ",   // " << i << " " << commentText(m.display) << "\n";
  }
  o << "};\n\nconst AotMethodEntry kActivationInitTable[" << methods << "] = {\n";
  for (size_t i = 0; i < b.methods.size(); ++i) {
    const MethodCpp& m = b.methods[i];
    if (m.activationInit)
      o << "    {reinterpret_cast<AotFunction>(&Methods::" << m.cppName << "_activationInit), "
        << "&AotEntryAdapterFor<type::ActivationInit>::enter},   // " << i << "\n";
    else o << "    {nullptr, nullptr},\n";
  }
  o << "};\n\nconst char* const kMethodNames[" << methods << "] = {\n";
  for (auto& m : b.methods) o << "    " << cppStringLiteral(m.display) << ",\n";
  o << "};\n\n} // namespace\n\n";

  if (!opt.separateNatives) emitNativeTables(o, b, false);
  o << "\nconst AotAbcDescriptor kDescriptor = {\n    {";
  for (size_t i = 0; i < digest.size(); ++i) o << (i ? ", " : "") << unsigned(digest[i]);
  o << "},\n    reinterpret_cast<const uint8_t*>(kBytes),\n    " << b.bytes.size() << ",\n    nullptr,\n"
    << "    {kMethodTable, " << b.methodCount << "},\n    gScriptCells,\n    gActivationCells,\n"
    << "    {kActivationInitTable, " << b.methodCount << "},\n    " << b.classCount << ",\n    "
    << b.scriptCount << ",\n    kMethodNames,\n};\n";
  if (opt.movie) {
    o << "\nconst uint8_t kStub[24] = {0, 0, 0, 0";
    for (uint8_t d : digest) o << ", " << unsigned(d);
    o << "};\n";
  }
  o << "\n} // namespace velmora::abc::" << opt.blockName << "\n";
  return o.str();
}

namespace {

// The headers a natives source includes: the ones every natives source
// includes, and those that define the types it names (all of them when no
// type's header is known).
std::string nativesIncludes(const EmitOptions& opt, const std::vector<std::string>& types) {
  std::set<std::string> headers(opt.includes.begin(), opt.includes.end());
  if (!opt.typeHeaders.empty()) {
    for (const std::string& t : types) {
      auto found = opt.typeHeaders.find(t);
      if (found == opt.typeHeaders.end())
        throw std::runtime_error("abcdecl: no header is known for the native type " + t);
      headers.insert(found->second);
    }
  }
  std::string text;
  for (const std::string& h : headers) text += "#include \"" + h + "\"\n";
  return text;
}

std::string nativesOpening(const EmitOptions& opt, std::string_view what) {
  return "// Generated by abcdecl from the declarations of the block \"" + opt.blockName +
         "\". Do not edit.\n" + std::string(what);
}

// The block's declarations that rows of these methods name: the parts of a
// split header that declare them, else the whole header.
std::string declarationIncludes(const EmitOptions& opt, const std::vector<const MethodCpp*>& rows) {
  std::set<std::string> headers;
  for (const MethodCpp* m : rows) {
    auto part = std::find_if(opt.parts.begin(), opt.parts.end(),
                             [&](const HeaderPart& p) { return p.declFile == m->file; });
    if (part == opt.parts.end()) return "#include \"" + opt.headerInclude + "\"\n\n";
    headers.insert(part->include);
  }
  std::string text;
  for (const std::string& h : headers) text += "#include \"" + h + "\"\n";
  return text + "\n";
}

// The member rows of natives part `index`: the block's member rows in method
// order, cut into opt.nativeParts runs whose lengths differ by one at most.
std::vector<const MethodCpp*> partRows(const BuiltBlock& b, size_t index, size_t parts) {
  std::vector<const MethodCpp*> rows;
  for (const MethodCpp& m : b.methods)
    if (isPartRow(m)) rows.push_back(&m);
  const size_t first = rows.size() * index / parts, end = rows.size() * (index + 1) / parts;
  return {rows.begin() + std::ptrdiff_t(first), rows.begin() + std::ptrdiff_t(end)};
}

}  // namespace

std::string emitNativesSource(const BuiltBlock& block, const EmitOptions& opt) {
  BuiltBlock b = escaped(block);
  const bool parted = opt.nativeParts > 0;
  std::vector<std::string> types;
  for (auto& c : b.nativeClasses)
    for (const std::string* t : {&c.classType, &c.instanceType})
      if (!c.pending && !t->empty()) types.push_back(*t);
  if (!parted)
    for (const MethodCpp& m : b.methods)
      if (isPartRow(m)) types.push_back(memberClass(m));
  std::ostringstream o;
  o << nativesOpening(opt, parted
                               ? "// The block's native-method and native-class tables, compiled with the\n"
                                 "// library that defines the native types; the member handlers' entries\n"
                                 "// are in the natives parts.\n"
                               : "// The block's native-method and native-class tables, compiled with the\n"
                                 "// library that defines the native types.\n")
    << "#include \"" << opt.headerInclude << "\"\n\n";
  if (hasBoundNative(b)) o << "#include \"vm/builtins/NativeThunks.h\"\n";
  o << nativesIncludes(opt, types);
  o << "\n#include <algorithm>\n#include <cstddef>\n\nnamespace velmora::abc::" << opt.blockName << " {\n\n";
  emitNativeTables(o, b, parted);
  o << "} // namespace velmora::abc::" << opt.blockName << "\n";
  return o.str();
}

std::string emitNativesPart(const BuiltBlock& block, size_t index, const EmitOptions& opt) {
  BuiltBlock b = escaped(block);
  const std::vector<const MethodCpp*> rows = partRows(b, index, opt.nativeParts);
  std::vector<std::string> types;
  for (const MethodCpp* m : rows) types.push_back(memberClass(*m));
  std::ostringstream o;
  o << nativesOpening(opt, "// Part " + std::to_string(index + 1) + " of " + std::to_string(opt.nativeParts) +
                               " of the entries of the block's member handlers, which its native-method\n"
                               "// table names: each calls the thunk of its member, so a part includes only\n"
                               "// the declarations and headers of its members' classes.\n")
    << declarationIncludes(opt, rows) << "#include \"vm/builtins/NativeThunks.h\"\n"
    << nativesIncludes(opt, types) << "\nnamespace velmora::abc::" << opt.blockName << "::memberEntry {\n\n";
  for (const MethodCpp* m : rows)
    o << "ArgumentSlot " << m->cppName << "(MethodEnv* env, int32_t argc, ArgumentSlot* args) {\n"
      << "    return NativeMemberThunk<type::" << m->cppName << ", &" << m->handlerMember
      << ">::entry(env, argc, args);\n}\n\n";
  o << "} // namespace velmora::abc::" << opt.blockName << "::memberEntry\n";
  return o.str();
}

}  // namespace abcdecl
