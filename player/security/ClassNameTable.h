// ClassNameTable: the classes that classic content of one security domain
// registered under linkage names (registerClass), each name mapped to one
// constructor object. The table lives inside its SecurityDomain; every
// entry is a small collected record that holds its constructor counted,
// so the constructor stays alive while it is registered.
//
// Invariant: a name has at most one entry; names compare exactly. The
// table knows constructors only as counted objects: marking a constructor
// with its name is the classic layer's part.
#pragma once

#include <string_view>

namespace gc {
class GC;
class RCObject;
}  // namespace gc

namespace player {

struct ClassNameEntry;

class ClassNameTable {
 public:
  ClassNameTable() = default;
  ClassNameTable(const ClassNameTable&) = delete;
  ClassNameTable& operator=(const ClassNameTable&) = delete;

  // The constructor registered under the name; null: none.
  gc::RCObject* find(std::string_view name) const;
  // Removes the name's entry (nothing when there is none); its constructor
  // loses the table's count.
  void remove(std::string_view name);
  // Enters the constructor under the name in place of any entry it had.
  void enter(gc::GC* collector, std::string_view name, gc::RCObject* constructor);

 private:
  ClassNameEntry* m_first = nullptr;
};

}  // namespace player
