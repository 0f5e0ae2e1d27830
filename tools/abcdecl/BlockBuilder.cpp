// Resolution, numbering, checks and emission of one block: the steps of
// Builder::run, whose concerns live in the Builder*.cpp files (Builder.h).
// Invariant: the output depends only on the declarations and their order, so
// two runs over the same files give the same bytes.
//
// Why the bytes are laid out as they are:
// - The order of the sections is the format's and the only one the run
//   time's parser reads: the version word (u16 minor 16, then u16 major 46),
//   the seven constant pools, methods, metadata, instance records, class
//   records, scripts, method bodies. Nothing follows the bodies.
// - The pools come first in the block but are filled last: every string,
//   namespace, name and value is interned the first time a section writes
//   it, so each section goes to a writer of its own and the pools are
//   placed in front when all are written. Index order is first-use order,
//   which is what makes two runs byte-identical.
// - Metadata likewise precedes the classes in the block but is numbered as
//   the traits name it, so it is written after them and placed before them.
// - [Name] and [String] extras are interned after the sections, so a
//   constant for C++ never moves an index the block itself uses.
// - A pool's count is its entries plus the implicit entry 0 (0 when empty):
//   index 0 keeps its meaning of "any" or "none" everywhere.
// - All instance records precede all class records, and classes are in
//   class order, bases first: the parser resolves a base by name when it
//   reads the instance record. Scripts come after the classes because a
//   script's class traits name classes the parser must already have read.
// - Only methods with an activation get a body entry, with no code (code
//   length 0): it exists so the activation's traits can be read. Methods
//   run as compiled C++, never from the block.
// - A traits list whose bases have slots stores slot id 0 (the run time
//   numbers it after its bases' slots); other lists store their ids.
#include "Builder.h"

namespace abcdecl {

BuiltBlock Builder::run() {
  registerDefinitions();
  numberClasses();
  numberScripts();
  resolveClasses();
  assignSlotIds();
  checkDuplicateTraits();
  assignCppNames();
  m_out.methodCount = uint32_t(m_own.methods.size());
  m_out.classCount = uint32_t(m_classesByNumber.size());
  m_out.scriptCount = uint32_t(m_scriptsByNumber.size());
  m_out.methods.resize(m_own.methods.size());

  ByteWriter methods, metadataSection, classes, scripts, bodies;
  writeMethods(methods);
  writeClasses(classes);
  writeScripts(scripts);
  writeBodies(bodies);
  extraNamesAndStrings();
  mechanicalBodies();
  writeMetadata(metadataSection);

  ByteWriter block;
  block.version();
  m_pools.write(block);
  block.append(methods);
  block.append(metadataSection);
  block.append(classes);
  block.append(scripts);
  block.append(bodies);
  m_out.bytes = std::move(block.bytes);
  m_out.stringCount = m_pools.stringCount();
  m_out.multinameCount = m_pools.multinameCount();
  return std::move(m_out);
}

BuiltBlock buildBlock(Block& own, const std::vector<Block*>& imports, const BuildOptions& options) {
  return Builder(own, imports, options).run();
}

}  // namespace abcdecl
