// The test-only reader and writer of the AMF codecs: both encodings over a
// byte vector, as the stream adapters will put them over a data stream.
// The tests, the fuzz targets and the benchmark share them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "net/media/amf/ClassicObjectInput.h"
#include "net/media/amf/ClassicObjectOutput.h"
#include "net/media/amf/VelmoraObjectInput.h"
#include "net/media/amf/VelmoraObjectOutput.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora::test {

class ByteVectorInput final : public VelmoraObjectInput, public ClassicObjectInput {
 public:
  ByteVectorInput(Toplevel* toplevel, std::vector<uint8_t> bytes)
      : VelmoraObjectInput(toplevel->core()->gc()),
        ClassicObjectInput(toplevel->core()->gc()),
        m_toplevel(toplevel),
        m_bytes(std::move(bytes)) {
    objectEncoding = kAmf3;
    endian = 0;
  }

  VelmoraObjectInput& amf3() { return *this; }
  ClassicObjectInput& amf0() { return *this; }

  uint32_t available() override { return uint32_t(m_bytes.size() - position); }
  void read(void* buffer, uint32_t count) override {
    if (count > available()) VelmoraObjectInput::throwEOFError();
    if (count) std::memcpy(buffer, m_bytes.data() + position, count);
    position += count;
  }
  Toplevel* toplevel() const override { return m_toplevel; }
  CharsetCodePages& charsetCodePages() override { return m_charsets; }

  size_t position = 0;

 private:
  Toplevel* m_toplevel;
  std::vector<uint8_t> m_bytes;
  CharsetCodePages m_charsets;
};

class ByteVectorOutput final : public VelmoraObjectOutput, public ClassicObjectOutput {
 public:
  explicit ByteVectorOutput(Toplevel* toplevel, bool strictArrays = false)
      : VelmoraObjectOutput(toplevel->core()->gc()),
        ClassicObjectOutput(toplevel->core()->gc()),
        m_toplevel(toplevel),
        m_strictArrays(strictArrays) {
    objectEncoding = kAmf3;
    endian = 0;
  }

  VelmoraObjectOutput& amf3() { return *this; }
  ClassicObjectOutput& amf0() { return *this; }

  void write(const void* buffer, uint32_t count) override {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    this->bytes.insert(this->bytes.end(), bytes, bytes + count);
  }
  bool allowsStrictArrays() override { return m_strictArrays; }
  Toplevel* toplevel() const override { return m_toplevel; }
  CharsetCodePages& charsetCodePages() override { return m_charsets; }

  std::vector<uint8_t> bytes;

 private:
  Toplevel* m_toplevel;
  bool m_strictArrays;
  CharsetCodePages m_charsets;
};

}  // namespace velmora::test
