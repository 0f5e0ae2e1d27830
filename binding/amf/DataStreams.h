// The adapters that put the AMF readers and writers on any data stream,
// for one readObject or writeObject call each (DataInput::readObject and
// DataOutput::writeObject are defined with them). An adapter has object
// encoding 3 and big-endian order of its own, so the wire format is
// decoded big-endian whatever the wrapped stream's byte order; a change
// an externalizable object makes through its view (endian,
// objectEncoding) changes the adapter's fields, never the stream's.
//
// Invariant: an adapter lives on the native stack for one call only, so
// every call has fresh reference tables; no object, string or traits
// reference crosses from one call to the next.
#pragma once

#include <cstdint>

#include "binding/amf/ClassicObjectInput.h"
#include "binding/amf/ClassicObjectOutput.h"
#include "binding/amf/VelmoraObjectInput.h"
#include "binding/amf/VelmoraObjectOutput.h"
#include "binding/data/ByteArray.h"

namespace velmora {

class DataInputWrapper final : public VelmoraObjectInput, public ClassicObjectInput {
 public:
  DataInputWrapper(DataInput& stream, Toplevel* toplevel);
  DataInputWrapper(const DataInputWrapper&) = delete;
  DataInputWrapper& operator=(const DataInputWrapper&) = delete;

  VelmoraObjectInput& amf3() { return *this; }
  ClassicObjectInput& amf0() { return *this; }

  uint32_t available() override { return m_stream.available(); }
  void read(void* buffer, uint32_t count) override {
    if (m_inPlaceFile && m_inPlaceFile->readInPlace(buffer, count)) return;
    m_stream.read(buffer, count);
  }
  Toplevel* toplevel() const override { return m_toplevel; }
  CharsetCodePages& charsetCodePages() override { return m_stream.charsetCodePages(); }

 private:
  DataInput& m_stream;
  Toplevel* m_toplevel;
};

class DataOutputWrapper : public VelmoraObjectOutput, public ClassicObjectOutput {
 public:
  DataOutputWrapper(DataOutput& stream, Toplevel* toplevel);
  DataOutputWrapper(const DataOutputWrapper&) = delete;
  DataOutputWrapper& operator=(const DataOutputWrapper&) = delete;

  VelmoraObjectOutput& amf3() { return *this; }
  ClassicObjectOutput& amf0() { return *this; }

  void write(const void* buffer, uint32_t count) override {
    if (m_inPlaceFile && m_inPlaceFile->writeInPlace(buffer, count)) return;
    m_stream.write(buffer, count);
  }
  // Dense arrays go out as ECMA arrays on a data stream.
  bool allowsStrictArrays() override { return false; }
  Toplevel* toplevel() const override { return m_toplevel; }
  CharsetCodePages& charsetCodePages() override { return m_stream.charsetCodePages(); }

 private:
  DataOutput& m_stream;
  Toplevel* m_toplevel;
};

}  // namespace velmora
