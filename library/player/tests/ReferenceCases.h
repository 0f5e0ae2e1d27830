// The cases a python3 reference of the compiled bodies prints, one a line:
// an operation's name, its inputs and, after "=", its results, every value
// the hex of its IEEE double bits. Results compare bit for bit, NaN by class.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"

namespace velmora::test {

struct ReferenceCase {
  std::string operation;
  std::vector<double> inputs, results;
};

inline ReferenceCase referenceCaseOf(const std::string& line) {
  const auto fields = base::test::splitFields(line);
  ReferenceCase c;
  if (fields.empty()) return c;
  c.operation = fields[0];
  bool results = false;
  for (size_t i = 1; i < fields.size(); ++i) {
    if (fields[i] == "=") results = true;
    else
      (results ? c.results : c.inputs).push_back(std::bit_cast<double>(std::stoull(fields[i], nullptr, 16)));
  }
  return c;
}

// Equal bits, or both NaN.
inline bool sameNumber(double a, double b) {
  return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}
inline bool sameNumbers(const std::vector<double>& a, const std::vector<double>& b) {
  bool same = a.size() == b.size();
  for (size_t i = 0; same && i < a.size(); ++i) same = sameNumber(a[i], b[i]);
  return same;
}

// The values' bits and their decimal forms, for a failure's message.
inline std::string hexOf(const std::vector<double>& values) {
  std::ostringstream s;
  for (double v : values) s << std::hex << std::bit_cast<uint64_t>(v) << "(" << v << ") ";
  return s.str();
}

}  // namespace velmora::test
