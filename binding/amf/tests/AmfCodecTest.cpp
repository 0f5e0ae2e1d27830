// The AMF0 and AMF3 readers and writers on a player core: the bytes of the
// formats' reference vectors, what the readers make of unusual input, the
// refusals with their error ids, the object-stream views, and round trips
// of a graph with shared references and cycles in both encodings, and a
// fixture block's compiled externalizable class and Transient member
// through a ByteArray.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "binding/amf/AmfSupport.h"
#include "binding/amf/tests/AmfFixture.h"
#include "binding/amf/tests/amfexternalsAbc.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/data/ObjectStreamClasses.h"
#include "binding/utils/ClassAliases.h"
#include "gc/roots/GCRoot.h"
#include "library/player/testsupport/FixtureBlocks.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/e4x/XMLObject.h"

namespace velmora::test {
namespace {

class AmfCodecTest : public AmfTest {
 protected:
  // Registers the alias for the class of the qualified name.
  ClassClosure* alias(const char* aliasName, const char* className) {
    ClassClosure* type = top->findClassByName(domainEnv, str(className));
    top->classAliases()->registerAlias(domainEnv, str(aliasName), type);
    return type;
  }
  VectorBaseObject* intVector(std::vector<int32_t> elements) {
    auto* type = static_cast<VectorClassBase*>(top->coreClass(kIntVectorCoreClass));
    VectorBaseObject* v = type->newVectorOfLength(uint32_t(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i)
      v->setUintProperty(uint32_t(i), core->intToAtom(elements[i]));
    return v;
  }
  ScriptObject* dictionary() {
    return top->constructWithSignature(top->getClassById(amf::kDictionaryClassId), false);
  }
  // A class of the fixture block "amfexternals", loaded in a child domain
  // of the player library's and its script run the first time.
  ClassClosure* fixtureClass(const char* local) {
    if (!m_externals) {
      m_keptRoot.emplace(gc, m_kept, sizeof m_kept);
      namespace x = abc::amfexternals;
      m_externals = runFixtureBlock(core, &x::kDescriptor, x::kMethodCount, x::kClassCount, x::kNativeClasses,
                                    x::kNativeMethods, domainEnv, top, m_kept);
    }
    const Multiname n(core->internNamespace(core->newNamespace(core->internLatin1("fx.amfexternals"))),
                      core->internLatin1(local));
    ScriptObject* global = m_externals->global();
    return static_cast<ClassClosure*>(
        atomPtr(top->getPropertyByBinding(global->asAtom(), &n, global->vtable)));
  }
  void TearDown() override {
    inCore([&] { m_keptRoot.reset(); });
    AmfTest::TearDown();
  }
  // A script ByteArray's bytes from its first to its last.
  std::vector<uint8_t> contents(ByteArrayObject* data) {
    return {data->file().data(), data->file().data() + data->file().length()};
  }

  void* m_kept[3] = {};
  std::optional<gc::GCRoot> m_keptRoot;
  ScriptMethodEnv* m_externals = nullptr;
};

TEST_F(AmfCodecTest, WritesTheReferenceVectorsByteForByte) {
  run([&] {
    ScriptObject* self = object();
    set(self, "self", self->asAtom());
    ScriptObject* first = object();
    ScriptObject* second = object();
    ScriptObject* xml = top->constructWithSignature(top->xmlClass(), str("<a/>"));
    auto* bytes12 =
        static_cast<ByteArrayObject*>(top->constructWithSignature(top->getClassById(amf::kByteArrayClassId)));
    const uint8_t twoBytes[] = {1, 2};
    bytes12->file().write(twoBytes, 2);
    ScriptObject* epoch = objectOf(date(0));
    const struct {
      const char* what;
      Encoding encoding;
      std::vector<Atom> values;
      std::string bytes;
    } cases[] = {
        {"empty string", kAmf3, {string("")}, "06 01"},
        {"\"a\" twice", kAmf3, {string("a"), string("a")}, "06 03 61 06 00"},
        {"empty strings do not shift references",
         kAmf3,
         {string(""), string("a"), string(""), string("a")},
         "06 01 06 03 61 06 01 06 00"},
        {"-1", kAmf3, {core->intToAtom(-1)}, "04 FF FF FF FF"},
        {"268435455", kAmf3, {core->intToAtom(268435455)}, "04 BF FF FF FF"},
        {"128", kAmf3, {core->intToAtom(128)}, "04 81 00"},
        {"integral double", kAmf3, {number(0.5)}, "05 3F E0 00 00 00 00 00 00"},
        {"[1,2,3]",
         kAmf3,
         {array({makeIntAtom(1), makeIntAtom(2), makeIntAtom(3)})->asAtom()},
         "09 07 01 04 01 04 02 04 03"},
        {"object containing itself", kAmf3, {self->asAtom()}, "0A 0B 01 09 73 65 6C 66 0A 00 01"},
        {"traits reference 0x01",
         kAmf3,
         {array({first->asAtom(), second->asAtom()})->asAtom()},
         "09 05 01 0A 0B 01 01 0A 01 01"},
        {"function at index 1",
         kAmf3,
         {array({makeIntAtom(1), function(), makeIntAtom(3)})->asAtom()},
         "09 03 03 32 04 03 01 04 01"},
        {"function and undefined", kAmf3, {function(), kUndefinedAtom, kNullObjectAtom}, "00 00 01"},
        {"vector of int", kAmf3, {intVector({1, -2})->asAtom()}, "0D 05 00 00 00 00 01 FF FF FF FE"},
        {"XML as its XML string", kAmf3, {xml->asAtom()}, "0B 09 3C 61 2F 3E"},
        {"byte array from offset 0 whatever its position", kAmf3, {bytes12->asAtom()}, "0C 05 01 02"},
        {"seven native kinds by turns, then each again by reference",
         kAmf3,
         {xml->asAtom(), epoch->asAtom(), array({})->asAtom(), bytes12->asAtom(), intVector({7})->asAtom(),
          first->asAtom(), function(), xml->asAtom(), epoch->asAtom(), kUndefinedAtom},
         "0B 09 3C 61 2F 3E 08 01 00 00 00 00 00 00 00 00 09 01 01 0C 05 01 02 0D 03 00 00 00 00 07 "
         "0A 0B 01 01 00 0B 00 08 02 00"},
        {"AMF0 object containing itself", kAmf0, {self->asAtom()}, "03 00 04 73 65 6C 66 07 00 00 00 00 09"},
        {"AMF0 numbers and booleans",
         kAmf0,
         {makeIntAtom(1), kTrueAtom, kUndefinedAtom, kNullObjectAtom},
         "00 3F F0 00 00 00 00 00 00 01 01 06 05"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(write(c.encoding, c.values)), c.bytes) << c.what;
  });
}

TEST_F(AmfCodecTest, ChoosesTheShortOrLongAmf0StringAtTheSixteenBitLimit) {
  run([&] {
    const std::vector<uint8_t> shortForm = write(kAmf0, {string(std::string(65535, 'x'))});
    ASSERT_EQ(shortForm.size(), 3u + 65535u);
    EXPECT_EQ(hex({shortForm.begin(), shortForm.begin() + 3}), "02 FF FF");
    const std::vector<uint8_t> longForm = write(kAmf0, {string(std::string(65536, 'x'))});
    ASSERT_EQ(longForm.size(), 5u + 65536u);
    EXPECT_EQ(hex({longForm.begin(), longForm.begin() + 5}), "0C 00 01 00 00");
    EXPECT_EQ(text(atomToString(core, read(kAmf0, longForm))).size(), 65536u);
  });
}

TEST_F(AmfCodecTest, DatesRepeatAsReferencesAndClipOnReading) {
  run([&] {
    const Atom d = date(0);
    const std::vector<uint8_t> twice = write(kAmf0, {d, d});
    ASSERT_EQ(twice.size(), 11u + 3u);
    EXPECT_EQ(hex({twice.begin(), twice.begin() + 9}), "0B 00 00 00 00 00 00 00 00");
    EXPECT_EQ(hex({twice.end() - 3, twice.end()}), "07 00 00");
    EXPECT_EQ(hex(write(kAmf3, {d, d})), "08 01 00 00 00 00 00 00 00 00 08 00");

    auto timeOf = [&](Atom value) { return dynamic_cast<DateObject*>(objectOf(value))->value(); };
    const double minusZero = timeOf(read(kAmf3, bytes("08 01 80 00 00 00 00 00 00 00")));
    EXPECT_EQ(minusZero, 0.0);
    EXPECT_FALSE(std::signbit(minusZero));
    // 9e15 ms, beyond the 8.64e15 of a valid time.
    EXPECT_TRUE(std::isnan(timeOf(read(kAmf3, bytes("08 01 43 3F F9 8B 79 6A 40 00")))));
    EXPECT_TRUE(std::isnan(timeOf(read(kAmf0, bytes("0B 43 3F F9 8B 79 6A 40 00 00 00")))));
    EXPECT_EQ(timeOf(read(kAmf0, bytes("0B 40 8F 40 00 00 00 00 00 01 2C"))), 1000.0);
  });
}

TEST_F(AmfCodecTest, DictionariesNeedVersion10AndVectorsAreWrittenWhateverTheVersion) {
  run([&] {
    ScriptObject* d = dictionary();
    d->setAtomProperty(string("k"), makeIntAtom(1));
    EXPECT_EQ(hex(write(kAmf3, {d->asAtom()})), "11 03 00 06 03 6B 04 01");
    setMovieVersion(9);
    EXPECT_EQ(hex(write(kAmf3, {d->asAtom()})), "0A 0B 01 03 6B 04 01 01");
    EXPECT_EQ(hex(write(kAmf3, {intVector({7})->asAtom()})), "0D 03 00 00 00 00 07");
  });
}

TEST_F(AmfCodecTest, ReadsUnusualInputAsTheFormatSays) {
  run([&] {
    // ECMA array of count 5 without members: an empty Array of length 5.
    const Atom ecma = read(kAmf0, bytes("08 00 00 00 05 00 00 09"));
    EXPECT_EQ(dynamic_cast<ArrayObject*>(objectOf(ecma))->getLength(), 5u);
    // A strict array whose element refers to the array itself.
    const Atom strict = read(kAmf0, bytes("0A 00 00 00 01 07 00 00"));
    EXPECT_EQ(objectOf(strict)->getUintProperty(0), strict);
    // A name list that ends with a non-empty name before 0x09.
    const Atom ended = read(kAmf0, bytes("03 00 01 61 00 3F F0 00 00 00 00 00 00 00 01 62 09"));
    EXPECT_EQ(textOf(get(ended, "a")), "1");
    EXPECT_TRUE(atomIsUndefined(get(ended, "b")));
    // Markers read as undefined consume nothing more.
    {
      AmfByteInput in(top, bytes("04 0D 0E 11 05"));
      for (int i = 0; i < 4; ++i) EXPECT_TRUE(atomIsUndefined(in.amf0().readValue()));
      EXPECT_TRUE(atomIsNull(in.amf0().readValue()));
    }
    // An alias no class is registered under: a plain Object with the members.
    const Atom unknown = read(kAmf3, bytes("0A 13 05 7A 7A 03 78 04 05"));
    EXPECT_EQ(objectOf(unknown)->traits(), top->objectClass()->instanceVTable()->traits);
    EXPECT_EQ(textOf(get(unknown, "x")), "5");
    // XML and byte arrays read back as their classes.
    const Atom xml = read(kAmf3, bytes("0B 09 3C 61 2F 3E"));
    EXPECT_EQ(text(dynamic_cast<XMLObject*>(objectOf(xml))->toXMLString()), "<a/>");
    const Atom read12 = read(kAmf3, bytes("0C 05 01 02"));
    EXPECT_EQ(dynamic_cast<ByteArrayObject*>(objectOf(read12))->file().length(), 2u);
    EXPECT_EQ(dynamic_cast<ByteArrayObject*>(objectOf(read12))->file().data()[1], 2);
    // "*" vectors are untyped; an unregistered type name gives Object.
    const Atom untyped = read(kAmf3, bytes("10 03 00 03 2A 04 07"));
    EXPECT_EQ(static_cast<ObjectVectorObject*>(objectOf(untyped))->elementType(), nullptr);
    EXPECT_EQ(textOf(objectOf(untyped)->getUintProperty(0)), "7");
    const Atom objects = read(kAmf3, bytes("10 01 01 07 66 6F 6F"));
    EXPECT_EQ(static_cast<ObjectVectorObject*>(objectOf(objects))->elementType(), top->objectClass());
    EXPECT_TRUE(static_cast<VectorBaseObject*>(objectOf(objects))->getFixed());
  });
}

// The U29 of every length, each ending the bytes (its fast forms must not
// read past them), sign-extended from bit 28.
TEST_F(AmfCodecTest, IntegersOfEveryU29LengthReadAtTheEndOfTheBytes) {
  run([&] {
    const struct {
      const char* hex;
      int32_t value;
    } cases[] = {{"04 00", 0},
                 {"04 7F", 127},
                 {"04 81 00", 128},
                 {"04 FF 7F", 16383},
                 {"04 81 80 00", 16384},
                 {"04 FF FF 7F", 2097151},
                 {"04 80 C0 80 00", 2097152},
                 {"04 BF FF FF FF", 268435455},
                 {"04 FF FF FF FF", -1},
                 {"04 C0 80 80 00", -268435456}};
    for (const auto& c : cases) {
      const Atom value = read(kAmf3, bytes(c.hex));
      ASSERT_TRUE(atomIsInteger(value)) << c.hex;
      EXPECT_EQ(atomIntValue(value), c.value) << c.hex;
    }
  });
}

TEST_F(AmfCodecTest, ASealedClassReportsAMissingMemberAndReadsTheRest) {
  run([&] {
    ClassClosure* point = alias("pt", "plumo.geom.Point");
    // Sealed traits with the members z (missing) and x, of the alias "pt".
    const Atom value = read(kAmf3, bytes("0A 23 05 70 74 03 7A 03 78 04 05 04 09"));
    EXPECT_EQ(objectOf(value)->traits(), point->instanceVTable()->traits);
    EXPECT_EQ(textOf(get(value, "x")), "9");
    EXPECT_NE(traced().find("ReferenceError"), std::string::npos) << traced();
    // The writer lists both sealed members under the alias, and they read back.
    const std::vector<uint8_t> written = write(kAmf3, {value});
    EXPECT_EQ(hex({written.begin(), written.begin() + 5}), "0A 23 05 70 74");
    EXPECT_EQ(textOf(get(read(kAmf3, written), "x")), "9");
    // In AMF0 a typed object under its alias, read back as the class.
    const std::vector<uint8_t> typed = write(kAmf0, {value});
    EXPECT_EQ(hex({typed.begin(), typed.begin() + 5}), "10 00 02 70 74");
    EXPECT_EQ(hex({typed.end() - 3, typed.end()}), "00 00 09");
    const Atom back = read(kAmf0, typed);
    EXPECT_EQ(objectOf(back)->traits(), point->instanceVTable()->traits);
    EXPECT_EQ(textOf(get(back, "x")), "9");
  });
}

// ByteArray's writeObject and readObject in AMF3 through a compiled
// externalizable class, whose writeExternal and readExternal set the
// stream little-endian around their members and big-endian again: count
// and the length of label go little-endian, the object reads back whole,
// and the int written after it reads big-endian. A Transient member is
// neither written nor read.
TEST_F(AmfCodecTest, ExternalizableAndTransientMembersRoundTripThroughAByteArray) {
  run([&] {
    ClassClosure* reading = fixtureClass("LittleEndianReading");
    ASSERT_NE(reading, nullptr);
    top->classAliases()->registerAlias(domainEnv, str("le"), reading);
    ScriptObject* value = top->constructWithSignature(reading);
    set(value, "count", core->intToAtom(0x01020304));
    set(value, "label", string("seven"));
    auto* data =
        static_cast<ByteArrayObject*>(top->constructWithSignature(top->getClassById(amf::kByteArrayClassId)));
    top->callMethodWithSignature(data->asAtom(), "writeObject", AtomArgument{value->asAtom()});
    top->callMethodWithSignature(data->asAtom(), "writeInt", int32_t(7));
    EXPECT_EQ(hex(contents(data)), "0A 07 05 6C 65 04 03 02 01 05 00 73 65 76 65 6E 00 00 00 07");
    set(data, "position", core->intToAtom(0));
    const Atom back = top->callMethodWithSignature(data->asAtom(), "readObject");
    ASSERT_TRUE(atomIsObject(back));
    EXPECT_EQ(objectOf(back)->traits(), reading->instanceVTable()->traits);
    EXPECT_EQ(textOf(get(back, "count")), std::to_string(0x01020304));
    EXPECT_EQ(textOf(get(back, "label")), "seven");
    EXPECT_EQ(textOf(top->callMethodWithSignature(data->asAtom(), "readInt")), "7");
    EXPECT_EQ(textOf(get(data->asAtom(), "endian")), "bigEndian");

    ClassClosure* noted = fixtureClass("NotedReading");
    ASSERT_NE(noted, nullptr);
    top->classAliases()->registerAlias(domainEnv, str("nr"), noted);
    ScriptObject* note = top->constructWithSignature(noted);
    set(note, "note", string("kept"));
    set(note, "cache", string("gone"));
    const std::vector<uint8_t> written = write(kAmf3, {note->asAtom()});
    const std::string text(written.begin(), written.end());
    EXPECT_NE(text.find("note"), std::string::npos);
    EXPECT_EQ(text.find("cache"), std::string::npos);
    EXPECT_EQ(text.find("gone"), std::string::npos);
    const Atom read3 = read(kAmf3, written);
    EXPECT_EQ(objectOf(read3)->traits(), noted->instanceVTable()->traits);
    EXPECT_EQ(textOf(get(read3, "note")), "kept");
    EXPECT_EQ(textOf(get(read3, "cache")), "null");
  });
}

TEST_F(AmfCodecTest, RefusesWhatTheFormatForbids) {
  inCore([&] {
    alias("pt", "plumo.geom.Point");
    const struct {
      const char* what;
      std::function<void()> body;
      const char* error;
    } cases[] = {
        {"AMF3 marker 0x12", [&] { read(kAmf3, bytes("12")); }, "RangeError 2006"},
        {"string reference beyond the table", [&] { read(kAmf3, bytes("06 02")); }, "RangeError 2006"},
        {"object reference beyond the table", [&] { read(kAmf3, bytes("0A 00")); }, "RangeError 2006"},
        {"traits reference beyond the table", [&] { read(kAmf3, bytes("0A 01")); }, "RangeError 2006"},
        {"AMF0 reference beyond the table", [&] { read(kAmf0, bytes("07 00 00")); }, "RangeError 2006"},
        {"0x11 in a version 9 movie",
         [&] {
           setMovieVersion(9);
           read(kAmf3, bytes("11 01 00"));
         },
         "RangeError 2006"},
        {"vector in a version 9 movie", [&] { read(kAmf3, bytes("0D 01 00")); }, "RangeError 2006"},
        {"integer dictionary key",
         [&] {
           setMovieVersion(10);
           read(kAmf3, bytes("11 03 00 04 01 04 02"));
         },
         "ArgumentError 2004"},
        {"namespace written in AMF3", [&] { write(kAmf3, {core->publicNamespace()->asAtom()}); },
         "ArgumentError 2004"},
        {"externalizable traits of a class that is not", [&] { read(kAmf3, bytes("0A 07 05 70 74")); },
         "ArgumentError 2173"},
        {"truncated double", [&] { read(kAmf3, bytes("05 00 00")); }, "EOFError 2030"},
        {"U29 cut after its first byte", [&] { read(kAmf3, bytes("04 81")); }, "EOFError 2030"},
        {"U29 cut after its third byte", [&] { read(kAmf3, bytes("04 81 80 80")); }, "EOFError 2030"},
        {"lying array count", [&] { read(kAmf3, bytes("09 FF FF FF 7F 01")); }, "EOFError 2030"},
        {"lying vector count", [&] { read(kAmf3, bytes("0F FF FF FF 7F 00")); }, "EOFError 2030"},
        {"lying strict-array count", [&] { read(kAmf0, bytes("0A 7F FF FF FF 05")); }, "EOFError 2030"},
        {"lying long string", [&] { read(kAmf0, bytes("0C 7F FF FF FF 61")); }, "EOFError 2030"},
        {"lying byte array", [&] { read(kAmf3, bytes("0C FF FF FF 7F")); }, "EOFError 2030"},
        {"lying sealed-member count", [&] { read(kAmf3, bytes("0A FF FF FF FB 01")); }, "EOFError 2030"},
        {"lying dictionary count", [&] { read(kAmf3, bytes("11 FF FF FF 7F 00")); }, "EOFError 2030"},
        {"null dynamic-property name",
         [&] {
           AmfByteOutput out(top);
           out.amf3().writeDynamicProperty(nullptr, kNullObjectAtom);
         },
         "TypeError 2007"},
        {"U29 above 0x1FFFFFFF",
         [&] {
           AmfByteOutput out(top);
           out.amf3().writeU29(0x20000000);
         },
         "RangeError 2006"},
        {"AMF0 name past 65535 bytes",
         [&] {
           ScriptObject* o = object();
           top->setPublicProperty(o->asAtom(), std::string(65536, 'n').c_str(), makeIntAtom(1));
           write(kAmf0, {o->asAtom()});
         },
         "RangeError 2006"},
        {"AMF0 reference past index 65535",
         [&] {
           ArrayObject* many = array({});
           for (int i = 0; i <= 65536; ++i) {
             const Atom o = object()->asAtom();
             many->push(&o, 1);
           }
           const Atom last = many->getUintProperty(65536);
           many->push(&last, 1);
           write(kAmf0, {many->asAtom()}, true);
         },
         "RangeError 2006"},
        // An XML document is parsed as it is read: three bytes of text, "<a/",
        // are a malformed element, and the parse's error passes through.
        {"XML document in AMF0", [&] { read(kAmf0, bytes("0F 00 00 00 03 3C 61 2F 3E")); }, "Error 1090"},
        {"XML document in AMF3", [&] { read(kAmf3, bytes("07 07 3C 61 2F 3E")); }, "Error 1090"},
        {"constructing ObjectEncoding",
         [&] { top->constructWithSignature(top->getClassById(amf::kObjectEncodingClassId)); },
         "ArgumentError 2012"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorId(c.body), c.error) << c.what;
  });
}

TEST_F(AmfCodecTest, DeepNestingIsAStackOverflowError) {
  inCore([&] {
    // Objects whose one dynamic member "a" holds the next, a million deep.
    // The overflow is error 1023, as a StackOverflowError object or, where
    // the player cannot build one (sanitizer builds), as the error's text.
    std::vector<uint8_t> deep = bytes("0A 0B 01 03 61");
    for (int i = 0; i < 1000000; ++i) deep.insert(deep.end(), {0x0A, 0x01, 0x00});
    const std::string deepError = error([&] { read(kAmf3, deep); });
    EXPECT_NE(deepError.find("1023"), std::string::npos) << deepError;
    std::vector<uint8_t> deep0;
    for (int i = 0; i < 1000000; ++i) deep0.insert(deep0.end(), {0x0A, 0, 0, 0, 1});
    const std::string deep0Error = error([&] { read(kAmf0, deep0); });
    EXPECT_NE(deep0Error.find("1023"), std::string::npos) << deep0Error;
  });
}

TEST_F(AmfCodecTest, TheViewsActOnTheBoundStreamAndRefuseOnceItIsGone) {
  inCore([&] {
    auto* view = static_cast<ObjectInputObject*>(
        top->constructWithSignature(top->getClassById(amf::kObjectInputClassId)));
    // 1 as a little-endian int, then an AMF3 double in the byte order the
    // view left the reader in.
    AmfByteInput in(top, bytes("01 00 00 00 05 00 00 00 00 00 00 F0 3F"));
    EXPECT_EQ(error([&] {
                const StreamBinding binding(view, &in.amf3());
                view->setEndian(str("littleEndian"));
                EXPECT_EQ(view->readInt(), 1);
                EXPECT_EQ(text(view->endian()), "littleEndian");
              }),
              "");
    EXPECT_EQ(textOf(in.amf3().readValue()), "1");
    EXPECT_EQ(errorId([&] { view->readInt(); }), "Error 2037");
    EXPECT_EQ(errorId([&] {
                const StreamBinding binding(view, &in.amf3());
                view->setObjectEncoding(5);
              }),
              "ArgumentError 2008");
    EXPECT_EQ(errorId([&] {
                const StreamBinding binding(view, &in.amf3());
                view->setEndian(str("middle"));
              }),
              "ArgumentError 2008");

    auto* out = static_cast<ObjectOutputObject*>(
        top->constructWithSignature(top->getClassById(amf::kObjectOutputClassId)));
    AmfByteOutput written(top);
    EXPECT_EQ(error([&] {
                const StreamBinding binding(out, &written.amf3());
                Atom empty = top->constructWithSignature(top->getClassById(amf::kByteArrayClassId))->asAtom();
                out->writeBytes(objectOf(empty), 0, 0);
                out->writeShort(-2);
              }),
              "");
    EXPECT_EQ(hex(written.bytes()), "FF FE");
    EXPECT_EQ(errorId([&] { out->writeUTF(str("x")); }), "Error 2037");
  });
}

TEST_F(AmfCodecTest, ACustomDynamicPropertyWriterIsConsulted) {
  inCore([&] {
    auto* encoding = static_cast<ObjectEncodingClass*>(top->getClassById(amf::kObjectEncodingClassId));
    EXPECT_EQ(textOf(get(encoding->asAtom(), "AMF0")) + textOf(get(encoding->asAtom(), "AMF3")) +
                  textOf(get(encoding->asAtom(), "DEFAULT")),
              "033");
    // A writer object whose writeDynamicProperties is a package function
    // of one parameter: the call with the object and the output refuses
    // the count, which shows it was called in place of the enumeration.
    ScriptObject* custom = object();
    set(custom, "writeDynamicProperties", function());
    encoding->setDynamicPropertyWriter(custom);
    EXPECT_EQ(encoding->dynamicPropertyWriter(), custom);
    ScriptObject* o = object();
    set(o, "hidden", makeIntAtom(1));
    EXPECT_EQ(errorId([&] { write(kAmf3, {o->asAtom()}); }), "ArgumentError 1063");
    encoding->setDynamicPropertyWriter(nullptr);
    // What the output it is handed writes: the pair in the writer's encoding.
    auto* output = static_cast<DynamicPropertyOutputObject*>(
        top->constructWithSignature(top->getClassById(amf::kDynamicPropertyOutputClassId)));
    AmfByteOutput pairs(top);
    EXPECT_EQ(error([&] {
                {
                  const StreamBinding binding(output, static_cast<ObjectOutput*>(&pairs.amf3()));
                  output->writeDynamicProperty(str("k"), makeIntAtom(1));
                }
                {
                  const StreamBinding binding(output, static_cast<ObjectOutput*>(&pairs.amf0()));
                  output->writeDynamicProperty(str("k"), makeIntAtom(1));
                }
              }),
              "");
    EXPECT_EQ(hex(pairs.bytes()), "03 6B 04 01 00 01 6B 00 3F F0 00 00 00 00 00 00");
    EXPECT_EQ(errorId([&] { output->writeDynamicProperty(str("k"), kNullObjectAtom); }), "Error 2037");
    EXPECT_EQ(
        error([&] { EXPECT_EQ(hex(write(kAmf3, {o->asAtom()})), "0A 0B 01 0D 68 69 64 64 65 6E 04 01 01"); }),
        "");
  });
}

TEST_F(AmfCodecTest, AMixedGraphWithCyclesSurvivesBothEncodings) {
  inCore([&] {
    for (Encoding encoding : {kAmf0, kAmf3}) {
      EXPECT_EQ(error([&] {
                  ScriptObject* root = object();
                  ScriptObject* child = object();
                  ArrayObject* list =
                      array({makeIntAtom(-7), number(2.5), string("\xC3\xA9t\xC3\xA9"), child->asAtom()});
                  set(root, "list", list->asAtom());
                  set(root, "child", child->asAtom());
                  set(root, "when", date(1234567890123.0));
                  set(root, "flag", kFalseAtom);
                  set(root, "nothing", kNullObjectAtom);
                  set(child, "parent", root->asAtom());
                  set(child, "again", list->asAtom());
                  set(child, "big", number(1e300));
                  const Atom value = root->asAtom();
                  const Atom back = read(encoding, write(encoding, {value}, encoding == kAmf0));
                  EXPECT_EQ(graphText(back), graphText(value)) << (encoding == kAmf0 ? "AMF0" : "AMF3");
                  EXPECT_EQ(get(get(get(back, "child"), "parent"), "child"), get(back, "child"));
                }),
                "");
    }
  });
}

// A plain Object's members are stored straight into its dynamic table; the
// full store through the binding lookup is the reference. Names that
// Object's traits or prototype know, and names that are array indexes, read
// back with their values, and the object read holds its members in the
// table order the full store gives when it stores them in the order they
// came, so it writes the same bytes again.
TEST_F(AmfCodecTest, APlainObjectsMembersStoreAsTheFullStoreDoes) {
  inCore([&] {
    static const char* const kNames[] = {"toString",
                                         "hasOwnProperty",
                                         "isPrototypeOf",
                                         "propertyIsEnumerable",
                                         "valueOf",
                                         "constructor",
                                         "prototype",
                                         "length",
                                         "0",
                                         "01",
                                         "-1",
                                         "4294967295"};
    for (Encoding encoding : {kAmf0, kAmf3}) {
      EXPECT_EQ(error([&] {
                  AmfByteInput reference(top, {});
                  Namespace* ns = core->callerPublicNamespace();
                  auto store = [&](ScriptObject* o, Atom name, Atom value) {
                    reference.amf3().setObjectPropertyByLookup(o, ns, atomToString(core, name), value);
                  };
                  ScriptObject* built = object();
                  int32_t n = 0;
                  for (const char* name : kNames) store(built, str(name)->asAtom(), core->intToAtom(++n));
                  // The members as they go out: the order of the built table.
                  ScriptObject* inWireOrder = object();
                  for (int32_t i = built->nextNameIndex(0); i; i = built->nextNameIndex(i))
                    store(inWireOrder, built->nextName(i), built->nextValue(i));
                  const Atom back = read(encoding, write(encoding, {built->asAtom()}));
                  EXPECT_EQ(objectOf(back)->traits(), built->traits());
                  for (const char* name : kNames)
                    EXPECT_EQ(get(back, name), get(built->asAtom(), name)) << name;
                  EXPECT_EQ(hex(write(encoding, {back})), hex(write(encoding, {inWireOrder->asAtom()})))
                      << (encoding == kAmf0 ? "AMF0" : "AMF3");
                }),
                "");
    }
  });
}

TEST_F(AmfCodecTest, NestedPlainObjectsKeepTheOrderOfTheirStores) {
  // More members than the reader holds back at once, nested plain objects
  // and a member of a registered class in the middle (script runs while the
  // outer object is being read): every object read back, in both encodings,
  // enumerates as one built by storing its members in wire order.
  run([&] {
    ClassClosure* reading = fixtureClass("LittleEndianReading");
    ASSERT_NE(reading, nullptr);
    top->classAliases()->registerAlias(domainEnv, str("le"), reading);
    ScriptObject* external = top->constructWithSignature(reading);
    set(external, "count", core->intToAtom(3));
    set(external, "label", string("mid"));
    ScriptObject* outer = object();
    for (int i = 0; i < 40; ++i) {
      const std::string name = "m" + std::to_string(i * 7 % 40);
      Atom value = core->intToAtom(i);
      if (i % 9 == 4) {
        ScriptObject* inner = object();
        for (int j = 0; j < 6 + i % 3; ++j)
          set(inner, ("n" + std::to_string(j * 5 % 8)).c_str(), number(j + 0.5));
        value = inner->asAtom();
      }
      if (i == 21) value = external->asAtom();
      set(outer, name.c_str(), value);
    }
    AmfByteInput stores(top, {});
    Namespace* ns = core->callerPublicNamespace();
    std::function<Atom(Atom)> inWireOrder = [&](Atom value) {
      if (!atomIsObject(value) || objectOf(value)->traits() != outer->traits()) return value;
      ScriptObject* from = objectOf(value);
      ScriptObject* copy = object();
      for (int32_t i = from->nextNameIndex(0); i; i = from->nextNameIndex(i))
        stores.amf3().setObjectPropertyByLookup(copy, ns, atomToString(core, from->nextName(i)),
                                                inWireOrder(from->nextValue(i)));
      return copy->asAtom();
    };
    // AMF0 constructs the registered class as a typed object, by script.
    for (Encoding encoding : {kAmf0, kAmf3}) {
      const Atom back = read(encoding, write(encoding, {outer->asAtom()}));
      EXPECT_EQ(objectOf(get(back, "m27"))->traits(), reading->instanceVTable()->traits);
      EXPECT_EQ(hex(write(encoding, {back})), hex(write(encoding, {inWireOrder(outer->asAtom())})))
          << (encoding == kAmf0 ? "AMF0" : "AMF3");
    }
  });
}

// Plain objects of one shape are read straight into the table the first of
// them got (the run of their member names), from the third on in room made
// with the object. Every way an object can leave that run, in both
// encodings, after two objects of the shape and before a third: each object
// read back enumerates as one built by storing its members in wire order,
// so it writes the same bytes again.
TEST_F(AmfCodecTest, ObjectsThatLeaveTheShapeOfTheOnesBeforeReadAsTheirStores) {
  run([&] {
    ClassClosure* reading = fixtureClass("LittleEndianReading");
    ASSERT_NE(reading, nullptr);
    top->classAliases()->registerAlias(domainEnv, str("le"), reading);
    const std::vector<std::string> shape = {"k0", "k1", "k2", "k3", "k4"};
    auto plain = [&](const std::vector<std::string>& names, int base) {
      ScriptObject* o = object();
      for (size_t i = 0; i < names.size(); ++i) set(o, names[i].c_str(), core->intToAtom(base + int(i)));
      return o;
    };
    struct Variant {
      const char* what;
      std::vector<std::string> names;
      int nestAt = -1;  // the member, in wire order, whose value nested makes
      std::function<Atom()> nested = nullptr;
      std::vector<std::string> before = {};  // the shape of the two objects before (none: shape)
    };
    std::vector<std::string> pastTheRoom = shape;
    for (int i = 0; i < 14; ++i) pastTheRoom.push_back("x" + std::to_string(i));
    const Variant variants[] = {
        {"the same shape", shape},
        {"another first name", {"z", "k1", "k2", "k3", "k4"}},
        {"another third name", {"k0", "k1", "z", "k3", "k4"}},
        {"fewer members", {"k0", "k1", "k2"}},
        {"more members", {"k0", "k1", "k2", "k3", "k4", "k5", "k6"}},
        {"more members than are held back", pastTheRoom},
        {"an object of the shape inside", shape, 2, [&] { return plain(shape, 50)->asAtom(); }},
        {"an object of another shape inside", shape, 2,
         [&] {
           return plain({"a", "b"}, 60)->asAtom();
         }},
        {"first an object of another shape with the same first name", shape, 0,
         [&] {
           return plain({"k0", "a"}, 70)->asAtom();
         }},
        // The room is made for the smaller run before; the member read
        // first stores the larger run the object then follows.
        {"first an object of the shape, after objects of a smaller one",
         shape,
         0,
         [&] { return plain(shape, 80)->asAtom(); },
         {"k0", "k1"}},
        {"a registered class inside (script runs)", shape, 3,
         [&] {
           ScriptObject* external = top->constructWithSignature(reading);
           set(external, "count", core->intToAtom(2));
           set(external, "label", string("in"));
           return external->asAtom();
         }},
    };
    AmfByteInput stores(top, {});
    Namespace* ns = core->callerPublicNamespace();
    Traits* plainTraits = object()->traits();
    std::function<Atom(Atom)> inWireOrder = [&](Atom value) {
      if (!atomIsObject(value)) return value;
      ScriptObject* from = objectOf(value);
      if (from->traits() != plainTraits && from->traits() != top->arrayClass()->instanceVTable()->traits)
        return value;
      ScriptObject* copy = from->traits() == plainTraits ? object() : array({});
      for (int32_t i = from->nextNameIndex(0); i; i = from->nextNameIndex(i))
        stores.amf3().setObjectPropertyByLookup(copy, ns, atomToString(core, from->nextName(i)),
                                                inWireOrder(from->nextValue(i)));
      return copy->asAtom();
    };
    for (const Variant& v : variants) {
      ScriptObject* odd = plain(v.names, 10);
      // Members go out (and are read) in table order.
      int32_t at = odd->nextNameIndex(0);
      for (int k = 0; k < v.nestAt; ++k) at = odd->nextNameIndex(at);
      if (v.nestAt >= 0) odd->setAtomProperty(odd->nextName(at), v.nested());
      const std::vector<std::string>& before = v.before.empty() ? shape : v.before;
      const Atom graph = array({plain(before, 0)->asAtom(), plain(before, 5)->asAtom(), odd->asAtom(),
                                plain(shape, 20)->asAtom()})
                             ->asAtom();
      for (Encoding encoding : {kAmf0, kAmf3}) {
        const Atom back = read(encoding, write(encoding, {graph}));
        EXPECT_EQ(hex(write(encoding, {back})), hex(write(encoding, {inWireOrder(graph)})))
            << v.what << (encoding == kAmf0 ? ", AMF0" : ", AMF3");
      }
    }
  });
}

}  // namespace
}  // namespace velmora::test
