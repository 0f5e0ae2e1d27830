// Opening and closing call-stack entries, capturing the chain and formatting
// a trace.
#include "vm/core/errors/StackTrace.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "gc/barriers/WriteBarrier.h"
#include "vm/abc/MethodInfo.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora {

// The unnamed core parameter keeps the signature that MethodNameLookup requires; the const comes
// off because getMethodName is called on a non-const description.
String* traceMethodName(AvmCore*, const MethodInfo* info) {
  return const_cast<MethodInfo*>(info)->getMethodName();
}

namespace {

// The old head is read into next before it is replaced, and the depth is derived from it: an entry
// opened above two others gets depth 3. captureStackTrace sizes its block by this number, so it
// must equal the length of the chain.
void link(CallStackEntry* entry, AvmCore* core) {
  entry->core = core;
  entry->next = core->callStack;
  core->callStack = entry;
  entry->depth = entry->next ? entry->next->depth + 1 : 1;
}

// The trace text is gathered as UTF-16 units and made into one String at
// the end.
using TextUnits = std::u16string;

void appendUnits(TextUnits& text, const String* string) {
  for (int32_t i = 0; i < string->length(); ++i) {
    text.push_back(static_cast<char16_t>(string->unitAt(i)));
  }
}

void appendLatin1(TextUnits& text, std::string_view chars) {
  // Without the unsigned step a signed char of 0xE9 would widen to 0xFFE9 instead of 0x00E9.
  for (char c : chars) text.push_back(static_cast<unsigned char>(c));
}

// The file name as a trace shows it: every ';' becomes the separator ('\'
// when the name holds a backslash, else '/'), except that a ';' right
// after a separator character is dropped; the result is read back as UTF-8.
void appendFileName(TextUnits& text, AvmCore* core, String* fileName) {
  // source is a view into this copy, so the copy has to stay alive for the whole loop.
  Utf8StringCopy utf8(fileName);
  const std::string_view source(utf8.c_str(), static_cast<size_t>(utf8.length()));
  // One backslash anywhere decides for the whole name: "C:\src;pkg;A.as" becomes
  // "C:\src\pkg\A.as", while "/src/;pkg;A.as" becomes "/src/pkg/A.as".
  const char separator = source.find('\\') != std::string_view::npos ? '\\' : '/';
  std::string joined;
  joined.reserve(source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (c != ';') {
      joined.push_back(c);
      continue;
    }
    // The test reads the source, not the joined text, so the second ';' of "a;;b" follows no
    // separator and gives "a//b".
    const bool afterSeparator = i > 0 && (source[i - 1] == '/' || source[i - 1] == '\\');
    if (!afterSeparator) joined.push_back(separator);
  }
  appendUnits(text, newStringFromUtf8(core, joined));
}

// "\tat name()[file:line]" for one element with a method.
void appendLine(TextUnits& text, AvmCore* core, const StackTraceElement& element) {
  MethodNameLookup lookup = core->methodNameLookup;
  String* name = lookup ? lookup(core, element.methodInfo()) : nullptr;
  appendLatin1(text, "\tat ");
  if (name) {
    appendUnits(text, name);
  } else {
    appendLatin1(text, "?");
  }
  appendLatin1(text, "()");
  if (!element.fileName) return;
  appendLatin1(text, "[");
  // The word is a String pointer here: function-id elements, which keep half of an id in it, have
  // no methodInfo and are skipped by stackTraceFormat.
  appendFileName(text, core, reinterpret_cast<String*>(element.fileName));
  // The longest text, ":4294967295]", takes 12 characters and the terminator, so 16 bytes suffice.
  char number[16];
  const int digits = std::snprintf(number, sizeof number, ":%u]", static_cast<uint32_t>(element.line));
  appendLatin1(text, std::string_view(number, static_cast<size_t>(digits)));
}

}  // namespace

CallStackEntry::CallStackEntry(AvmCore* core, String* name) { callStackEntryEnterNamed(this, core, name); }

CallStackEntry::CallStackEntry(AvmCore* core, MethodEnv* env, const MethodInfo* info) {
  callStackEntryEnterMethod(this, core, env, info);
}

CallStackEntry::~CallStackEntry() { callStackEntryExit(this); }

void callStackEntryEnterNamed(CallStackEntry* entry, AvmCore* core, String* name) {
  entry->functionId = 0;
  entry->name = name;
  entry->env = nullptr;
  entry->info = nullptr;
  // link overwrites these three fields; with a null name they stay cleared, which makes the later
  // exit do nothing.
  entry->core = nullptr;
  entry->next = nullptr;
  entry->depth = 0;
  if (name) link(entry, core);
  entry->fileName = nullptr;
  entry->line = 0;
}

void callStackEntryEnterMethod(CallStackEntry* entry, AvmCore* core, MethodEnv* env, const MethodInfo* info) {
  entry->functionId = 0;
  entry->name = nullptr;
  entry->env = env;
  entry->info = info;
  link(entry, core);
  entry->fileName = nullptr;
  entry->line = 0;
}

void callStackEntryUnlink(CallStackEntry* entry) {
  if (!entry->core) return;
  // This is right only for the innermost entry; closing an outer one first would drop the entries
  // above it from the chain.
  entry->core->callStack = entry->next;
  entry->next = nullptr;
  entry->core = nullptr;
}

void callStackEntryExit(CallStackEntry* entry) {
  // Kept in a local because the unlink clears entry->core; the sample is then taken with this
  // entry already off the chain.
  AvmCore* core = entry->core;
  if (!core) return;
  callStackEntryUnlink(entry);
  core->samplePoint();
}

void stackTraceElementOf(const CallStackEntry& entry, StackTraceElement* element) {
  element->line = entry.line;
  if (entry.functionId) {
    element->info = StackTraceElement::kFunctionIdMarker;
    // An id of 0x0000000200000005 is stored as name 5 and fileName 2.
    element->name = static_cast<uint32_t>(entry.functionId);
    element->fileName = static_cast<uint32_t>(entry.functionId >> 32);
  } else {
    element->info = reinterpret_cast<uintptr_t>(entry.info);
    element->name = reinterpret_cast<uintptr_t>(entry.name);
    element->fileName = reinterpret_cast<uintptr_t>(entry.fileName);
  }
}

StackTrace* captureStackTrace(AvmCore* core) {
  const CallStackEntry* head = core->callStack;
  const uint32_t depth = head ? head->depth : 0;
  gc::GC* gc = core->gc();
  // The elements live directly behind the object in the same allocation, which mutableElements
  // relies on; an empty chain gives a trace without a tail.
  StackTrace* trace = new (gc, gc::GCTail{size_t(depth) * sizeof(StackTraceElement)}) StackTrace(depth);
  StackTraceElement* element = trace->mutableElements();
  // The depth bounds the walk, so the elements stay inside the block even
  // if a chain were inconsistent.
  for (const CallStackEntry* entry = head; entry && element != trace->mutableElements() + depth;
       entry = entry->next, ++element) {
    stackTraceElementOf(*entry, element);
    // These words are halves of an id, not String pointers, so they must not be counted.
    if (entry->functionId) continue;
    // Counted, so that a name held only by the trace is not reaped.
    gc::rcIncrement(entry->name);
    gc::rcIncrement(entry->fileName);
  }
  // The elements were written as plain stores, so one barrier on the whole trace follows once they
  // are filled.
  if (depth) gc->writeBarrierOn(trace);
  return trace;
}

String* stackTraceFormat(StackTrace* trace, AvmCore* core) {
  if (trace->m_text) return trace->m_text;
  // The limit applies to captured entries, not printed lines: if 10 of the first 64 have no
  // method, 54 lines result.
  const uint32_t count =
      trace->m_depth < StackTrace::kMaxFormattedLines ? trace->m_depth : StackTrace::kMaxFormattedLines;
  TextUnits units;
  for (uint32_t i = 0; i < count; ++i) {
    const StackTraceElement& element = trace->elements()[i];
    if (!element.methodInfo()) continue;
    // Testing the text rather than i avoids a leading line feed when the first elements were
    // skipped.
    if (!units.empty()) units.push_back(u'\n');
    appendLine(units, core, element);
  }
  String* text = String::createUtf16(core, units);
  gc::GC::writeBarrierRC(core->gc(), trace, &trace->m_text, text);
  return text;
}

}  // namespace velmora
