// Debugger: what the machine tells a debugger. The debugger itself sits
// above the virtual machine; the embedding makes one (AvmCore::createDebugger)
// and the core holds it for its lifetime. Every operation has an inert
// default, so an embedding overrides only what its debugger follows.
//
// Invariant: the core never owns the object; the embedding that made it
// keeps it alive at least as long as the core.
#pragma once

namespace velmora {

class Exception;
class PoolObject;

class Debugger {
 public:
  virtual ~Debugger() = default;

  // Told after a stub's block is parsed. TODO(debugger): the block's file
  // and source records.
  virtual void registerDebugInfo(PoolObject* pool) { (void)pool; }
  // Told of each reported throw and whether it will be caught; returns
  // whether the record stays marked as reported.
  virtual bool exceptionThrown(Exception* exception, bool willBeCaught) {
    (void)exception;
    (void)willBeCaught;
    return true;
  }
};

}  // namespace velmora
