// The parse dump's line forms.
#include "vm/abc/AbcParseDump.h"

#include "base/NumberFormatting.h"
#include "vm/abc/AbcFormat.h"
#include "vm/abc/NamespaceSetText.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/PrintWriter.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

namespace {

// Names of the constant kinds, by kind byte; 19 and 20 have none.
constexpr const char* kConstantKindNames[30] = {
    "const-0",
    "utf8",
    "const-2",
    "int",
    "uint",
    "private",
    "double",
    "qname",
    "namespace",
    "multiname",
    "false",
    "true",
    "null",
    "@qname",
    "@multiname",
    "rtqname",
    "@rtqname",
    "rtqnamelate",
    "@rtqnamelate",
    "",
    "",
    "namespaceset",
    "namespace",
    "internal",
    "protected",
    "explicit",
    "staticprotected",
    "multinamelate",
    "@multinamelate",
    "typename",
};

// Indexed by trait kind, 0 to 6. Entry 5 is blank to hold the place of the function kind, which
// the format refuses.
constexpr const char* kTraitKindNames[kTraitConst + 1] = {"slot",  "method", "getter", "setter",
                                                          "class", "",       "const"};

// Goes through a double, which holds every 32-bit value exactly. The writer's writeInt takes a
// signed number, so 4294967295 would come out as -1 there.
void writeUint(PrintWriter& out, uint32_t value) {
  base::NumberText text;
  base::doubleToString(double(value), base::DTOSTR_SHORTEST, 15, text);
  out.writeCString(text.data());
}

}  // namespace

// Accepts any number: kinds of 30 and above give an empty name instead of reading past the table.
const char* constantKindName(uint32_t kind) { return kind < 30 ? kConstantKindNames[kind] : ""; }

// The lines go to the core's console; the core is also kept because names and traits need it to
// format themselves.
AbcParseDump::AbcParseDump(AvmCore* core) : m_core(core), m_out(core->console()) {}

// Writes to the writer it is given, not to the console member. The major version is the high half
// of the word: 0x002E0010 prints major=46 minor=16.
void AbcParseDump::version(PrintWriter& out, uint32_t versionWord) {
  out.writeCString("major=");
  out.writeInt(int32_t(versionWord >> 16));
  out.writeCString(" minor=");
  out.writeInt(int32_t(versionWord & 0xFFFF));
  out.writeChar('\n');
}

// Opens a line with its indent and block offset, as in "    12:", and returns the writer so that
// the caller can chain the label. The caller must end the line itself.
PrintWriter& AbcParseDump::line(uint32_t offset) {
  m_out.writeCString("    ");
  writeUint(m_out, offset);
  return m_out.writeChar(':');
}

// A null name stands for the any type and prints as a star, so callers can pass optional types
// straight through.
void AbcParseDump::writeName(const Multiname* name) {
  if (name) m_out.writeString(name->format(m_core));
  else m_out.writeChar('*');
}

// As writeName, a null pointer prints as a star.
void AbcParseDump::writeTraits(Traits* traits) {
  if (traits) m_out.writeString(traits->formatName(m_core));
  else m_out.writeChar('*');
}

// Offset 12, index 3 and value -5 give "    12:cpool_int[3]=int -5".
void AbcParseDump::cpoolInt(uint32_t offset, uint32_t index, int32_t value) {
  line(offset).writeCString("cpool_int[");
  m_out.writeInt(int32_t(index));
  m_out.writeCString("]=int ");
  m_out.writeInt(value);
  m_out.writeChar('\n');
}

// The value needs writeUint because the pool may hold numbers above 2147483647.
void AbcParseDump::cpoolUint(uint32_t offset, uint32_t index, uint32_t value) {
  line(offset).writeCString("cpool_uint[");
  m_out.writeInt(int32_t(index));
  m_out.writeCString("]=uint ");
  writeUint(m_out, value);
  m_out.writeChar('\n');
}

// Uses the same shortest number form as writeUint, so a whole number shows no needless decimals.
void AbcParseDump::cpoolDouble(uint32_t offset, uint32_t index, double value) {
  line(offset).writeCString("cpool_double[");
  m_out.writeInt(int32_t(index));
  m_out.writeCString("]=double ");
  base::NumberText text;
  base::doubleToString(value, base::DTOSTR_SHORTEST, 15, text);
  m_out.writeCString(text.data());
  m_out.writeChar('\n');
}

// The bytes are written by length, so they need no terminating zero.
void AbcParseDump::cpoolString(uint32_t offset, uint32_t index, const uint8_t* bytes, uint32_t length) {
  line(offset).writeCString("cpool_string[");
  m_out.writeInt(int32_t(index));
  m_out.writeCString("]=utf8 ");
  m_out.write(bytes, int32_t(length));
  m_out.writeChar('\n');
}

// The kind comes from the caller as the stored byte and is printed by name. A null namespace, or
// one without a URI, prints the core's null string in place of the URI.
void AbcParseDump::cpoolNamespace(uint32_t offset, uint32_t index, uint32_t kind, const Namespace* ns) {
  line(offset).writeCString("cpool_ns[");
  m_out.writeInt(int32_t(index));
  m_out.writeCString("]=");
  m_out.writeCString(constantKindName(kind));
  m_out.writeChar(' ');
  m_out.writeString(ns && ns->uri() ? ns->uri() : m_core->nullString());
  m_out.writeChar('\n');
}

void AbcParseDump::cpoolNamespaceSet(uint32_t offset, uint32_t index, const NamespaceSet* set) {
  line(offset).writeCString("cpool_ns_set[");
  m_out.writeInt(int32_t(index));
  m_out.writeCString("]=namespaceset ");
  m_out.writeString(namespaceSetText(set, m_core));
  m_out.writeChar('\n');
}

// The kind name tells apart forms that the formatted name may not: 7 prints qname and 13, the
// attribute form, @qname.
void AbcParseDump::cpoolMultiname(uint32_t offset, uint32_t index, uint32_t kind, const Multiname& name) {
  line(offset).writeCString("cpool_mn[");
  m_out.writeInt(int32_t(index));
  m_out.writeCString("]=");
  m_out.writeCString(constantKindName(kind));
  m_out.writeChar(' ');
  writeName(&name);
  m_out.writeChar('\n');
}

// A summary line with neither indent nor offset: label, equals sign, number.
void AbcParseDump::count(const char* label, uint32_t n) {
  m_out.writeCString(label);
  m_out.writeChar('=');
  writeUint(m_out, n);
  m_out.writeChar('\n');
}

// Writes one record over several lines: the header, then return type, parameter count, one line
// for each parameter, name and flags. The line breaks sit at the front of some labels, so a field
// added between them must keep that pattern.
void AbcParseDump::method(uint32_t offset, uint32_t index, const Multiname* returnType,
                          const std::vector<Multiname>& params, uint32_t nameIndex, String* name,
                          uint32_t flags) {
  line(offset).writeCString("method[");
  writeUint(m_out, index);
  m_out.writeCString("]\n        returnType=");
  writeName(returnType);
  m_out.writeCString("\n        param_count=");
  writeUint(m_out, uint32_t(params.size()));
  m_out.writeChar('\n');
  for (size_t j = 0; j < params.size(); ++j) {
    m_out.writeCString("            paramType[");
    // Parameters are numbered from 1 in the output, so params[0] appears as paramType[1].
    writeUint(m_out, uint32_t(j + 1));
    m_out.writeCString("]=");
    // A cleared record stands for the any type.
    writeName(params[j].flags() ? &params[j] : nullptr);
    m_out.writeChar('\n');
  }
  m_out.writeCString("        name_index=");
  writeUint(m_out, nameIndex);
  // The index is printed either way; the quoted text follows only when there is a name.
  if (name) {
    m_out.writeCString(" \"");
    m_out.writeString(name);
    m_out.writeChar('"');
  }
  m_out.writeCString("\n        flags=");
  // Flags print as a decimal sum: optional values (0x08) with parameter names (0x80) show as 136.
  writeUint(m_out, flags);
  m_out.writeChar('\n');
}

void AbcParseDump::metadata(String* name, const std::vector<uint32_t>& keysAndValues) {
  m_out.writeCString("    ");
  m_out.writeString(name);
  // An entry without items prints its name alone, without empty parentheses.
  if (!keysAndValues.empty()) {
    // The entry holds every key index, then every value index.
    const size_t items = keysAndValues.size() / 2;
    m_out.writeChar('(');
    // Pairs item i of the first half with item i of the second: {5, 7, 9, 11} has two items and
    // prints (5,9 7,11).
    for (size_t i = 0; i < items; ++i) {
      if (i) m_out.writeChar(' ');
      writeUint(m_out, keysAndValues[i]);
      m_out.writeChar(',');
      writeUint(m_out, keysAndValues[items + i]);
    }
    m_out.writeChar(')');
  }
  m_out.writeChar('\n');
}

// Writes its own tab and offset, since line() would indent by four spaces.
void AbcParseDump::instance(uint32_t offset, uint32_t index, const Multiname& name, Traits* base,
                            uint32_t interfaceCount, uint32_t iinit) {
  m_out.writeChar('\t');
  writeUint(m_out, offset);
  m_out.writeCString(":instance[");
  writeUint(m_out, index);
  m_out.writeCString("] ");
  writeName(&name);
  // Without a base the whole "extends" part is left out, where writeTraits alone would print a
  // star.
  if (base) {
    m_out.writeCString(" extends ");
    writeTraits(base);
  }
  m_out.writeCString(" interface_count=");
  writeUint(m_out, interfaceCount);
  m_out.writeCString(" iinit_index=");
  writeUint(m_out, iinit);
  m_out.writeChar('\n');
}

// Entries count from 0, unlike method parameters. An empty list prints nothing.
void AbcParseDump::interfaces(const std::vector<Traits*>& list) {
  for (size_t j = 0; j < list.size(); ++j) {
    m_out.writeCString("\t\t  interface[");
    writeUint(m_out, uint32_t(j));
    m_out.writeCString("]=");
    writeTraits(list[j]);
    m_out.writeChar('\n');
  }
}

// Only writes the message. It returns nothing, so acting on the condition is up to the caller.
void AbcParseDump::cannotExtendFinal(const Multiname& name, Traits* base) {
  writeName(&name);
  m_out.writeCString(" can't extend final class ");
  writeTraits(base);
  m_out.writeChar('\n');
}

// The name is put together from its parts as URI::name, and either part falls back to the core's
// null string when it is missing.
void AbcParseDump::classInfo(uint32_t offset, uint32_t index, const Namespace* ns, String* name,
                             uint32_t cinit) {
  line(offset).writeCString("class[");
  writeUint(m_out, index);
  m_out.writeCString("] ");
  m_out.writeString(ns && ns->uri() ? ns->uri() : m_core->nullString());
  m_out.writeCString("::");
  m_out.writeString(name ? name : m_core->nullString());
  m_out.writeCString(" cinit_index=");
  writeUint(m_out, cinit);
  m_out.writeChar('\n');
}

void AbcParseDump::script(uint32_t offset, uint32_t index, uint32_t init) {
  line(offset).writeCString("script[");
  writeUint(m_out, index);
  m_out.writeCString("] init_index=");
  writeUint(m_out, init);
  m_out.writeChar('\n');
}

// The fields must come in the order of kLabels, as they are matched by position alone. The
// parameter is a reference to an array of exactly six, so another length does not compile. The
// first label also closes the bracket opened after "method[".
void AbcParseDump::body(uint32_t offset, uint32_t method, const uint32_t (&fields)[6]) {
  static constexpr const char* kLabels[6] = {"] max_stack=",      " local_count=", " init_scope_depth=",
                                             " max_scope_depth=", " code_length=", " exception_count="};
  line(offset).writeCString("method[");
  writeUint(m_out, method);
  for (int i = 0; i < 6; ++i) {
    m_out.writeCString(kLabels[i]);
    writeUint(m_out, fields[i]);
  }
  m_out.writeChar('\n');
}

// A null type prints as a star, meaning the handler takes any type.
void AbcParseDump::exception(uint32_t index, uint32_t from, uint32_t to, uint32_t target,
                             const Multiname* type, const Multiname* name) {
  m_out.writeCString("            exception[");
  writeUint(m_out, index);
  m_out.writeCString("] from=");
  writeUint(m_out, from);
  m_out.writeCString(" to=");
  writeUint(m_out, to);
  m_out.writeCString(" target=");
  writeUint(m_out, target);
  m_out.writeCString(" type=");
  writeName(type);
  m_out.writeCString(" name=");
  // Here null means that the handler names no variable, so it gets its own text; writeName would
  // print the star of the any type.
  if (name) writeName(name);
  else m_out.writeCString("(none)");
  m_out.writeChar('\n');
}

void AbcParseDump::traitCount(uint32_t n) {
  m_out.writeCString("        trait_count=");
  writeUint(m_out, n);
  m_out.writeChar('\n');
}

// Slots and constants share one form and differ only in the leading word. A null type prints as a
// star.
void AbcParseDump::slotTrait(bool isConst, const Multiname& name, uint32_t slotId, uint32_t valueIndex,
                             const Multiname* type) {
  m_out.writeCString("            ");
  m_out.writeCString(isConst ? "const" : "slot");
  m_out.writeCString(" name=");
  writeName(&name);
  m_out.writeCString(" slot_id=");
  writeUint(m_out, slotId);
  m_out.writeCString(" value_index=");
  writeUint(m_out, valueIndex);
  m_out.writeCString(" type=");
  writeName(type);
  m_out.writeChar('\n');
}

void AbcParseDump::classTrait(const Multiname& name, uint32_t slotId, Traits* classTraits) {
  m_out.writeCString("            class name=");
  writeName(&name);
  m_out.writeCString(" slot_id=");
  writeUint(m_out, slotId);
  m_out.writeCString(" type=");
  writeTraits(classTraits);
  m_out.writeChar('\n');
}

// The kind indexes the name table directly, so it must be at most kTraitConst. The attributes are
// expected already shifted down, as traitAttributesOf returns them: kind byte 0x21 has kind 1 and
// attributes 2.
void AbcParseDump::methodTrait(uint32_t kind, const Multiname& name, uint32_t dispId, uint32_t methodIndex,
                               uint32_t attributes) {
  m_out.writeCString("            ");
  m_out.writeCString(kTraitKindNames[kind]);
  m_out.writeCString(" name=");
  writeName(&name);
  m_out.writeCString(" disp_id=");
  writeUint(m_out, dispId);
  m_out.writeCString(" (ignored) method_index=");
  writeUint(m_out, methodIndex);
  // Final and virtual exclude each other and one is always printed; override is added after
  // either. Attributes 2 give attr=virtual|override, 3 give attr=final|override.
  m_out.writeCString((attributes & kTraitFinal) ? " attr=final" : " attr=virtual");
  if (attributes & kTraitOverride) m_out.writeCString("|override");
  m_out.writeChar('\n');
}

// Prints the name alone in brackets, at the same indent as the trait lines.
void AbcParseDump::traitMetadata(String* name) {
  m_out.writeCString("            [");
  m_out.writeString(name);
  m_out.writeCString("]\n");
}

}  // namespace velmora
