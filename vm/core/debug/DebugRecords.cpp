// AbcFile, SourceFile and MethodDebugRecord: building the debug records of a
// block.
#include "vm/core/debug/DebugRecords.h"

#include "gc/barriers/WriteBarrier.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora {

SourceFile::SourceFile(AvmCore* core, String* name)
    : m_name(nullptr),
      m_methods(core->gc(), kInitialFunctionCapacity),
      m_lines(core->gc(), kInitialLineBits) {
  gc::writeBarrierRCInit(&m_name, name);
}

SourceFile::~SourceFile() { gc::releaseRCPointer(&m_name); }

void SourceFile::addLine(MethodInfo* method, uint32_t line) {
  bool listed = false;
  for (uint32_t i = m_methods.length(); i > 0 && !listed; --i) listed = m_methods[i - 1] == method;
  if (!listed) m_methods.add(method);
  m_lines.ensureCapacity(m_methods.collector(), line);
  m_lines.set(line);
}

AbcFile::AbcFile(AvmCore* core) : m_sourceFiles(core->gc(), kInitialSourceCapacity) {}

SourceFile* AbcFile::sourceFile(const String* name) const {
  for (uint32_t i = 0; i < m_sourceFiles.length(); ++i) {
    const String* held = m_sourceFiles[i]->name();
    if (held == name || (held && name && held->equals(name))) return m_sourceFiles[i];
  }
  return nullptr;
}

MethodDebugRecord* MethodDebugRecord::create(AvmCore* core, int32_t codeLength, uint32_t registerCount,
                                             int32_t scopeDepthSpan) {
  gc::GC* gc = core->gc();
  auto* record = new (gc, gc::GCTail{size_t(registerCount) * sizeof(String*)})
      MethodDebugRecord(codeLength, registerCount, scopeDepthSpan);
  for (uint32_t i = 0; i < registerCount; ++i) record->setRegisterName(i, core->undefinedString());
  return record;
}

MethodDebugRecord::~MethodDebugRecord() {
  for (uint32_t i = 0; i < m_registerCount; ++i) gc::releaseRCPointer(&names()[i]);
}

void MethodDebugRecord::setFile(AbcFile* file) {
  gc::GC::writeBarrier(gc::GC::gcOf(this), this, &m_file, file);
}

// The explicit-container form: a long record's later pages hold no page
// header.
void MethodDebugRecord::setRegisterName(uint32_t index, String* name) {
  gc::GC::writeBarrierRC(gc::GC::gcOf(this), this, &names()[index], name);
}

}  // namespace velmora
