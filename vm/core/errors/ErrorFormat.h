// The formatting of error messages: the text of an error id ("Error #" and
// the id, with ": " and the table's template while a debugger object
// exists), the filling of the template's placeholders %1, %2 and %3, and the
// helpers that render names, methods and values as message arguments. The
// core's own members (`AvmCore::formatErrorMessage`, `AvmCore::formatAtom`,
// `AvmCore::formatTraitsName`) are defined in ErrorFormat.cpp beside these.
//
// Invariant: the texts are spelled out only while the core has a debugger;
// without one every message is the bare "Error #" and the id, so release
// builds never depend on the table's wording.
#pragma once

#include <cstdint>

namespace velmora {

class AvmCore;
class MethodInfo;
class Multiname;
class String;

// The message template of id (the core's virtual message operation, so an
// embedding's own table is consulted) with %1, %2 and %3 replaced by the
// arguments. An absent (null) argument writes nothing, and so does a '%'
// before any other character; the empty string when there is no template.
String* formatErrorMessageWithArgs(AvmCore* core, int32_t id, const String* arg1 = nullptr,
                                   const String* arg2 = nullptr, const String* arg3 = nullptr);

// The text of a name as a message argument; a null name gives the empty
// string. The reference form skips the null test.
String* formatMultinameName(AvmCore* core, const Multiname* name);
String* formatMultinameName(AvmCore* core, const Multiname& name);

// The method's name followed by "()", or "?()" without a method or name.
String* formatMethodName(AvmCore* core, MethodInfo* method);

}  // namespace velmora
