// AbcFile, SourceFile and MethodDebugRecord: the debug records of a
// byte-code block, made by the parser while the core has a debugger. An
// AbcFile lists the source files of its block; a SourceFile has its name,
// the methods compiled from it and the set of its line numbers; a method's
// MethodDebugRecord (kept by its pool) has its code length, register count,
// scope-depth span, register names and the AbcFile it came with.
//
// Invariants: the records are collected objects reachable from the
// debugger's file list or their pool; their lists and line set live in the
// core's collector and are written through the barriers. Names are counted
// references, released when the record is finalised; a register is named by
// the core's "undefined" string until it gets its own name. The query
// operations answer 0: no debugger reads the records in this system.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"
#include "gc/containers/List.h"
#include "vm/core/runtime/BitSet.h"

namespace velmora {

class AvmCore;
class MethodInfo;
class String;

class SourceFile : public gc::GCFinalizedTracedObject {
 public:
  static constexpr uint32_t kInitialFunctionCapacity = 128;
  // Four 32-bit words of line flags to begin with.
  static constexpr uint32_t kInitialLineBits = 96;

  SourceFile(AvmCore* core, String* name);
  ~SourceFile() override;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // Notes that method has code on line (a method is listed once).
  void addLine(MethodInfo* method, uint32_t line);

  String* name() const { return m_name; }
  uint32_t methodCount() const { return m_methods.length(); }
  MethodInfo* methodAt(uint32_t index) const { return m_methods[index]; }
  bool hasLine(uint32_t line) const { return m_lines.test(line); }

  // What a debugger front end asks; unanswered (0) here, where no front end
  // reads the records.
  virtual int32_t methodTotal() const { return 0; }
  virtual MethodInfo* methodByIndex(int32_t index) const {
    (void)index;
    return nullptr;
  }
  virtual int32_t lineTotal() const { return 0; }
  virtual int32_t firstLine() const { return 0; }
  virtual int32_t lastLine() const { return 0; }
  virtual bool isLineOfCode(int32_t line) const {
    (void)line;
    return false;
  }

 private:
  String* m_name;
  gc::PointerList<MethodInfo*> m_methods;
  BitSet m_lines;
};

class AbcFile : public gc::GCFinalizedTracedObject {
 public:
  static constexpr uint32_t kInitialSourceCapacity = 128;

  explicit AbcFile(AvmCore* core);
  ~AbcFile() override = default;
  AbcFile(const AbcFile&) = delete;
  AbcFile& operator=(const AbcFile&) = delete;

  // The source file of that name, or null.
  SourceFile* sourceFile(const String* name) const;
  void addSourceFile(SourceFile* file) { m_sourceFiles.add(file); }
  uint32_t sourceFileCount() const { return m_sourceFiles.length(); }

  // What a debugger front end asks; unanswered (0) here, where no front end
  // reads the records.
  virtual int32_t fileTotal() const { return 0; }
  virtual SourceFile* fileByIndex(int32_t index) const {
    (void)index;
    return nullptr;
  }
  virtual int32_t blockLength() const { return 0; }

 private:
  gc::PointerList<SourceFile*> m_sourceFiles;
};

class MethodDebugRecord : public gc::GCFinalizedTracedObject {
 public:
  // A record of registerCount registers, each named "undefined"; a code
  // length of -1 stands for none (the method's code is not stored).
  static MethodDebugRecord* create(AvmCore* core, int32_t codeLength, uint32_t registerCount,
                                   int32_t scopeDepthSpan);
  ~MethodDebugRecord() override;
  MethodDebugRecord(const MethodDebugRecord&) = delete;
  MethodDebugRecord& operator=(const MethodDebugRecord&) = delete;

  AbcFile* file() const { return m_file; }
  void setFile(AbcFile* file);
  int32_t codeLength() const { return m_codeLength; }
  uint32_t registerCount() const { return m_registerCount; }
  int32_t scopeDepthSpan() const { return m_scopeDepthSpan; }
  // index < registerCount.
  String* registerName(uint32_t index) const { return names()[index]; }
  void setRegisterName(uint32_t index, String* name);

 private:
  MethodDebugRecord(int32_t codeLength, uint32_t registerCount, int32_t scopeDepthSpan)
      : m_codeLength(codeLength), m_registerCount(registerCount), m_scopeDepthSpan(scopeDepthSpan) {}
  String** names() { return reinterpret_cast<String**>(this + 1); }
  String* const* names() const { return reinterpret_cast<String* const*>(this + 1); }

  AbcFile* m_file = nullptr;
  int32_t m_codeLength;
  uint32_t m_registerCount;
  int32_t m_scopeDepthSpan;
};

}  // namespace velmora
