// Test helper: collects what the runtime logs (base::logText) for one
// scope and puts back the hook that was installed before it.
#pragma once

#include <string>

#include "base/Log.h"

namespace base::test {

class CapturedLog {
 public:
  CapturedLog() : m_previous(base::setLogHook(&append)) { text().clear(); }
  ~CapturedLog() { base::setLogHook(m_previous); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  static std::string& text() {
    static std::string lines;
    return lines;
  }

 private:
  static void append(const char* line) { text() += line; }
  base::LogHook m_previous;
};

}  // namespace base::test
