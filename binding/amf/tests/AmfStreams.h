// The streams of the AMF codec tests: a byte array with the adapter that
// readObject or writeObject puts on it, so the tests, the fuzz targets and
// the benchmark drive the readers and writers exactly as the data streams
// do.
#pragma once

#include <cstdint>
#include <vector>

#include "binding/amf/DataStreams.h"
#include "binding/data/ByteArray.h"

namespace velmora::test {

class AmfByteInput {
 public:
  AmfByteInput(Toplevel* toplevel, const std::vector<uint8_t>& bytes)
      : m_file(toplevel, m_charsets), m_wrapper(m_file, toplevel) {
    if (!bytes.empty()) m_file.write(bytes.data(), uint32_t(bytes.size()));
    m_file.position = 0;
  }

  VelmoraObjectInput& amf3() { return m_wrapper.amf3(); }
  ClassicObjectInput& amf0() { return m_wrapper.amf0(); }
  uint32_t available() { return m_wrapper.available(); }
  ByteArrayFile& file() { return m_file; }

 private:
  CharsetCodePages m_charsets;
  ByteArrayFile m_file;
  DataInputWrapper m_wrapper;
};

// strictArrays: dense arrays as AMF0 strict arrays, which the data streams
// never write but the formats' tests cover.
class AmfByteOutput {
 public:
  explicit AmfByteOutput(Toplevel* toplevel, bool strictArrays = false)
      : m_file(toplevel, m_charsets), m_wrapper(m_file, toplevel, strictArrays) {}

  VelmoraObjectOutput& amf3() { return m_wrapper.amf3(); }
  ClassicObjectOutput& amf0() { return m_wrapper.amf0(); }
  std::vector<uint8_t> bytes() const { return {m_file.data(), m_file.data() + m_file.length()}; }

 private:
  class Wrapper final : public DataOutputWrapper {
   public:
    Wrapper(DataOutput& stream, Toplevel* toplevel, bool strictArrays)
        : DataOutputWrapper(stream, toplevel), m_strictArrays(strictArrays) {}
    bool allowsStrictArrays() override { return m_strictArrays; }

   private:
    bool m_strictArrays;
  };

  CharsetCodePages m_charsets;
  ByteArrayFile m_file;
  Wrapper m_wrapper;
};

}  // namespace velmora::test
