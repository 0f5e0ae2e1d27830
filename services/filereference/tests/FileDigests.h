// The independent oracle of the file-transfer tests: python3 hashlib's
// SHA-256 digest of a file, as 64 hex digits.
#pragma once

#include <cstdio>
#include <string>

namespace velmora::test {

inline std::string sha256Of(const std::string& path) {
  const std::string command =
      "python3 -c 'import hashlib,sys; print(hashlib.sha256(open(sys.argv[1],\"rb\").read()).hexdigest())' "
      "'" +
      path + "'";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace velmora::test
