// The ByteArray rows; see ByteArrayNatives.h. Each row's thunk is checked
// against the declared native form when it compiles, so a member whose
// parameters or result differ from the declaration does not build.
#include "net/media/data/ByteArrayNatives.h"

#include "library/player/playerAbc.h"
#include "net/media/data/ByteArrayObject.h"
#include "vm/builtins/NativeClassCreator.h"
#include "vm/builtins/NativeThunks.h"

namespace velmora {

namespace {

namespace p = abc::player;

// F is the declared native form and M the member itself, as a template argument. Each pair gets
// its own thunk function, so the row needs no member pointer at run time.
template <class F, auto M>
constexpr AotNativeMethodEntry memberRow(uint32_t method) {
  // The first two fields stay empty and the thunk's entry goes in as the adapter. The casts drop
  // its real type, so from here on the method id alone says which signature the row has.
  return {nullptr, 0,
          reinterpret_cast<AotEntryAdapter>(reinterpret_cast<AotFunction>(&NativeMemberThunk<F, M>::entry)),
          int32_t(method)};
}

// The name is pasted into both the signature type and the method id, so a row cannot mix two
// natives. For example, get_length takes type::ByteArray_get_length and
// method::ByteArray_get_length and binds ByteArrayObject::length.
#define PLUMO_BYTE_ARRAY_ROW(name, member) \
  memberRow<p::type::ByteArray_##name, &member>(p::method::ByteArray_##name)

// There is no end row here, so the table must be walked by its size. The overlay finds rows by
// method id, so their order does not matter. The static_ rows bind to ByteArrayClass, the others
// to ByteArrayObject.
const AotNativeMethodEntry kByteArrayRows[] = {
    PLUMO_BYTE_ARRAY_ROW(readBytes, ByteArrayObject::readBytes),
    PLUMO_BYTE_ARRAY_ROW(writeBytes, ByteArrayObject::writeBytes),
    PLUMO_BYTE_ARRAY_ROW(writeBoolean, ByteArrayObject::writeBoolean),
    PLUMO_BYTE_ARRAY_ROW(writeByte, ByteArrayObject::writeByte),
    PLUMO_BYTE_ARRAY_ROW(writeShort, ByteArrayObject::writeShort),
    PLUMO_BYTE_ARRAY_ROW(writeInt, ByteArrayObject::writeInt),
    PLUMO_BYTE_ARRAY_ROW(writeUnsignedInt, ByteArrayObject::writeUnsignedInt),
    PLUMO_BYTE_ARRAY_ROW(writeFloat, ByteArrayObject::writeFloat),
    PLUMO_BYTE_ARRAY_ROW(writeDouble, ByteArrayObject::writeDouble),
    PLUMO_BYTE_ARRAY_ROW(writeMultiByte, ByteArrayObject::writeMultiByte),
    PLUMO_BYTE_ARRAY_ROW(writeUTF, ByteArrayObject::writeUTF),
    PLUMO_BYTE_ARRAY_ROW(writeUTFBytes, ByteArrayObject::writeUTFBytes),
    PLUMO_BYTE_ARRAY_ROW(readBoolean, ByteArrayObject::readBoolean),
    PLUMO_BYTE_ARRAY_ROW(readByte, ByteArrayObject::readByte),
    PLUMO_BYTE_ARRAY_ROW(readUnsignedByte, ByteArrayObject::readUnsignedByte),
    PLUMO_BYTE_ARRAY_ROW(readShort, ByteArrayObject::readShort),
    PLUMO_BYTE_ARRAY_ROW(readUnsignedShort, ByteArrayObject::readUnsignedShort),
    PLUMO_BYTE_ARRAY_ROW(readInt, ByteArrayObject::readInt),
    PLUMO_BYTE_ARRAY_ROW(readUnsignedInt, ByteArrayObject::readUnsignedInt),
    PLUMO_BYTE_ARRAY_ROW(readFloat, ByteArrayObject::readFloat),
    PLUMO_BYTE_ARRAY_ROW(readDouble, ByteArrayObject::readDouble),
    PLUMO_BYTE_ARRAY_ROW(readMultiByte, ByteArrayObject::readMultiByte),
    PLUMO_BYTE_ARRAY_ROW(readUTF, ByteArrayObject::readUTF),
    PLUMO_BYTE_ARRAY_ROW(readUTFBytes, ByteArrayObject::readUTFBytes),
    PLUMO_BYTE_ARRAY_ROW(get_length, ByteArrayObject::length),
    PLUMO_BYTE_ARRAY_ROW(set_length, ByteArrayObject::setLength),
    PLUMO_BYTE_ARRAY_ROW(writeObject, ByteArrayObject::writeObject),
    PLUMO_BYTE_ARRAY_ROW(readObject, ByteArrayObject::readObject),
    PLUMO_BYTE_ARRAY_ROW(get_bytesAvailable, ByteArrayObject::bytesAvailable),
    PLUMO_BYTE_ARRAY_ROW(get_position, ByteArrayObject::position),
    PLUMO_BYTE_ARRAY_ROW(set_position, ByteArrayObject::setPosition),
    PLUMO_BYTE_ARRAY_ROW(get_objectEncoding, ByteArrayObject::objectEncoding),
    PLUMO_BYTE_ARRAY_ROW(set_objectEncoding, ByteArrayObject::setObjectEncoding),
    PLUMO_BYTE_ARRAY_ROW(get_endian, ByteArrayObject::endian),
    PLUMO_BYTE_ARRAY_ROW(set_endian, ByteArrayObject::setEndian),
    PLUMO_BYTE_ARRAY_ROW(clear, ByteArrayObject::clear),
    PLUMO_BYTE_ARRAY_ROW(static_get_defaultObjectEncoding, ByteArrayClass::defaultObjectEncoding),
    PLUMO_BYTE_ARRAY_ROW(static_set_defaultObjectEncoding, ByteArrayClass::setDefaultObjectEncoding),
    PLUMO_BYTE_ARRAY_ROW(_compress, ByteArrayObject::compress),
    PLUMO_BYTE_ARRAY_ROW(_uncompress, ByteArrayObject::uncompress),
    PLUMO_BYTE_ARRAY_ROW(_toString, ByteArrayObject::bytesToString),
};

#undef PLUMO_BYTE_ARRAY_ROW

}  // namespace

// The span views a table with static storage, so it stays valid for the whole run.
std::span<const AotNativeMethodEntry> byteArrayNativeMethods() { return kByteArrayRows; }

AotNativeClassEntry byteArrayNativeClass() {
  // The row stores both sizes in 16 bits. A size of 65536 would be cut to 0 by the casts below, so
  // growth past the limit stops the build instead.
  static_assert(sizeof(ByteArrayClass) < 65536 && sizeof(ByteArrayObject) < 65536,
                "native sizes fit 16 bits");
  return {reinterpret_cast<AotFunction>(&nativeClassCreator<ByteArrayClass>),
          int32_t(p::cls::ByteArray),
          uint16_t(sizeof(ByteArrayClass)),
          0,
          uint16_t(sizeof(ByteArrayObject)),
          0};
}

// Both input tables must end in a row with a negative id, as nothing else stops the loops. They
// must not lie inside the output vectors, which are cleared before the reading starts. Take data()
// from the vectors after this call, since filling them can move their storage.
void overlayByteArrayNatives(const AotNativeMethodEntry* methods, const AotNativeClassEntry* classes,
                             std::vector<AotNativeMethodEntry>& methodRows,
                             std::vector<AotNativeClassEntry>& classRows) {
  methodRows.clear();
  for (const AotNativeMethodEntry* e = methods;; ++e) {
    AotNativeMethodEntry row = *e;
    // Rows are replaced in place, so the copy keeps the order and length of the input, and a bound
    // native that the input does not list is not added. The test for an id of at least 0 leaves
    // the end row as it is.
    for (const AotNativeMethodEntry& bound : kByteArrayRows)
      if (bound.methodId == row.methodId && row.methodId >= 0) row = bound;
    // The row is added before the end test, so the end row is copied too and data() can serve as a
    // table of the same form.
    methodRows.push_back(row);
    if (e->methodId < 0) break;
  }
  classRows.clear();
  for (const AotNativeClassEntry* e = classes;; ++e) {
    // The whole class row is exchanged, creator and sizes together. The end test below reads the
    // input row, not the one just added.
    classRows.push_back(e->classId == int32_t(p::cls::ByteArray) ? byteArrayNativeClass() : *e);
    if (e->classId < 0) break;
  }
}

}  // namespace velmora
