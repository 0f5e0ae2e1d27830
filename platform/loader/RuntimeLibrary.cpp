// Libraries opened through the dynamic loader, their symbols found by name.
#include "platform/loader/RuntimeLibrary.h"

#include <dlfcn.h>

namespace platform {

namespace {

std::string loaderError() {
  const char* why = dlerror();
  return why ? why : "unknown reason";
}

}  // namespace

bool RuntimeLibrary::open(const char* name, std::string* error) {
  m_name = name;
  m_handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (m_handle) return true;
  *error = "cannot load " + m_name + ": " + loaderError();
  return false;
}

void* RuntimeLibrary::address(const char* symbol, std::string* error) const {
  void* found = m_handle ? dlsym(m_handle, symbol) : nullptr;
  if (!found) *error = m_name + " lacks " + symbol + ": " + loaderError();
  return found;
}

}  // namespace platform
