// FileFilterClass and FileFilterObject: the native half of
// plumo.net.FileFilter (one entry of a file dialog's type menu: a
// description, an extension pattern list and an optional type-code list),
// and parseFileFilterArray, which turns a script Array of them into the
// manager's filter list.
//
// Invariant: a converted list carries type codes on every entry or on none
// (the first entry decides), and ends with one entry whose three texts are
// empty. The patterns pass through as written; the dialog reads them.
#pragma once

#include <vector>

#include "binding/core/PlayerClassClosure.h"
#include "player/core/FileDialogs.h"

namespace velmora {

class ArrayObject;
class PlayerToplevel;

class FileFilterClass final : public PlayerClassClosure {
 public:
  explicit FileFilterClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class FileFilterObject final : public PlayerScriptObject {
 public:
  using PlayerScriptObject::PlayerScriptObject;
  ~FileFilterObject() override;

  // The setters store any string, null included, unchecked.
  String* description() const { return m_description; }
  void setDescription(String* value);
  String* extension() const { return m_extension; }
  void setExtension(String* value);
  String* macType() const { return m_macType; }
  void setMacType(String* value);

 private:
  String* m_description = nullptr;  // counted
  String* m_extension = nullptr;    // counted
  String* m_macType = nullptr;      // counted
};

// The filter list of a non-empty Array: the entries up to the first element
// that is not a FileFilter with a description and an extension, then the
// empty entry. ArgumentError #2097 when the first element already stops the
// list, or when entries with and without type codes are mixed.
std::vector<player::FileFilterEntry> parseFileFilterArray(PlayerToplevel* toplevel, ArrayObject* array);

}  // namespace velmora
