// Test helper: tshark's AMF dissector as an independent reader of a
// remoting post's body. The body is wrapped into an HTTP post, written as
// a hex dump, turned into a capture by text2pcap and dissected; the lines
// of the dissection that begin with one of the prefixes are kept, in
// order, without their indentation.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"

namespace net::remotingtest {

inline bool haveTshark() {
  return access("/usr/bin/tshark", X_OK) == 0 && access("/usr/bin/text2pcap", X_OK) == 0;
}

inline std::vector<std::string> tsharkAmfFields(const std::vector<uint8_t>& body,
                                                std::initializer_list<const char*> prefixes) {
  std::string request =
      "POST /amf HTTP/1.1\r\nHost: gateway.example\r\nContent-Type: application/x-amf\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n";
  request.append(body.begin(), body.end());
  const std::string dump = base::test::scratchPath("amf-post.txt");
  const std::string capture = base::test::scratchPath("amf-post.pcap");
  FILE* out = fopen(dump.c_str(), "w");
  if (!out) return {};
  for (size_t i = 0; i < request.size(); i += 16) {
    fprintf(out, "%06zx", i);
    for (size_t j = i; j < std::min(request.size(), i + 16); ++j) fprintf(out, " %02x", uint8_t(request[j]));
    fprintf(out, "\n");
  }
  fclose(out);
  std::vector<std::string> fields;
  for (const std::string& line : base::test::runToolLines("text2pcap -q -T 40000,80 " + dump + " " + capture +
                                                          " && tshark -r " + capture + " -V -O amf")) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    const std::string field = line.substr(start);
    for (const char* prefix : prefixes)
      if (field.rfind(prefix, 0) == 0) fields.push_back(field);
  }
  std::remove(dump.c_str());
  std::remove(capture.c_str());
  return fields;
}

}  // namespace net::remotingtest
