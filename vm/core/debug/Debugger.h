// Debugger: what the machine tells a debugger. The debugger itself sits
// above the virtual machine; the embedding makes one (AvmCore::createDebugger)
// and the core holds it for its lifetime. Every operation has an inert
// default, so an embedding overrides only what its debugger follows. The
// debugger keeps the debug records (AbcFile) of the blocks the parser met
// with debug information, in the order they arrived.
//
// Invariants: the debugger is a collected object kept alive by the core
// that holds it (the core is a root); its file list lives in the core's
// collector and is written through the barriers. The cursor fields are -1
// until a debugger that follows execution moves them.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"
#include "gc/containers/List.h"

namespace velmora {

class AbcFile;
class AvmCore;
class Exception;
class MethodInfo;
class PoolObject;
class ScriptBufferImpl;

class Debugger : public gc::GCFinalizedTracedObject {
 public:
  static constexpr uint32_t kInitialFileCapacity = 128;

  explicit Debugger(AvmCore* core);
  ~Debugger() override = default;
  Debugger(const Debugger&) = delete;
  Debugger& operator=(const Debugger&) = delete;

  // Told after a stub's block is parsed and its debug records are added.
  virtual void registerDebugInfo(PoolObject* pool) { (void)pool; }
  // Told of each method entered while the debugger is enabled and no
  // sampler samples.
  virtual void enterMethod(MethodInfo* method) { (void)method; }
  // Told of each method that returns through the profiling entry wrappers
  // while the debugger is enabled and no sampler samples.
  virtual void exitMethod(MethodInfo* method) { (void)method; }
  // Told of every block parsed (the builtin and player blocks through their
  // bindings, a movie's blocks) with the buffer of its bytes.
  virtual void newPool(PoolObject* pool, ScriptBufferImpl* buffer) {
    (void)pool;
    (void)buffer;
  }
  // Told of each reported throw and whether it will be caught; returns
  // whether the record stays marked as reported.
  virtual bool exceptionThrown(Exception* exception, bool willBeCaught) {
    (void)exception;
    (void)willBeCaught;
    return true;
  }
  // Asked by script (enterDebugger) to stop for a debugging session; a
  // debugger without a session goes on at once.
  virtual void enterDebugger() {}

  // The debug records of a block, appended by the parser.
  void addAbcFile(AbcFile* file) { m_abcFiles.add(file); }
  uint32_t abcFileCount() const { return m_abcFiles.length(); }
  AbcFile* abcFileAt(uint32_t index) const { return m_abcFiles[index]; }

  AvmCore* core() const { return m_core; }
  // Whether the debugger follows execution (method entries); an inert one
  // does not.
  bool enabled() const { return m_enabled; }
  void setEnabled(bool enabled) { m_enabled = enabled; }
  // Milliseconds of the realtime clock when the debugger was made.
  int64_t startTime() const { return m_startTime; }
  int32_t cursorLine() const { return m_cursorLine; }
  int32_t cursorFile() const { return m_cursorFile; }

 private:
  AvmCore* m_core;
  int64_t m_startTime;
  int32_t m_cursorLine = -1;
  int32_t m_cursorFile = -1;
  bool m_enabled = false;
  gc::PointerList<AbcFile*> m_abcFiles;
};

}  // namespace velmora
