// A shared library opened by its run-time name when a run first needs it,
// and its functions found by name, in place of a link that the program's
// loader would resolve at every start whether the run uses the library or
// not. A library the process already holds (linked, or opened before) is
// found again, not loaded twice.
//
// Invariant: an opened library stays loaded to the process's end (what it
// loads in turn may keep threads and handlers past its own clean-up), so a
// function found in it never dangles.
#pragma once

#include <string>

namespace platform {

class RuntimeLibrary {
 public:
  // Opens the library of the run-time name (for example "libSDL2-2.0.so.0");
  // false with the loader's reason.
  bool open(const char* name, std::string* error);

  // Sets function to the library's symbol of that name; false (function
  // null) with the loader's reason when it lacks one. After open only.
  template <typename Function>
  bool find(Function*& function, const char* symbol, std::string* error) const {
    function = reinterpret_cast<Function*>(address(symbol, error));
    return function != nullptr;
  }

 private:
  void* address(const char* symbol, std::string* error) const;

  std::string m_name;
  void* m_handle = nullptr;
};

}  // namespace platform
