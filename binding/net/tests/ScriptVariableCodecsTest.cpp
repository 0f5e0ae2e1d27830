// The core codec bound to a script owner: the read hooks (0x11 by the
// owner's encoding, 0x10 and 0x0F through the AMF0 reader) giving wrapped
// script values, a short buffer caught inside the hook, the plain codec of
// a null owner, the write hook in both encodings, and the shared-object
// change writer's records decoded by the python3 codec in the tree.
#include <gtest/gtest.h>

#include <optional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/sharedobjects/AmfValueHost.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "gc/roots/GCRoot.h"
#include "binding/net/ClassicValueBridge.h"
#include "binding/net/ScriptVariableCodecs.h"
#include "binding/text/tests/TextClassesFixture.h"
#include "vm/core/strings/String.h"

namespace velmora::test {
namespace {

using classic::ScriptAtom;

std::vector<uint8_t> bytesFromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string toHex(const uint8_t* data, int32_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int32_t i = 0; i < size; ++i) out += {kDigits[data[i] >> 4], kDigits[data[i] & 15]};
  return out;
}

// The codec's host over the fixture's classic names: plain objects and
// arrays, no registered classes, no global constructors.
class NamesHost final : public classic::AmfValueHost {
 public:
  explicit NamesHost(classic::ClassicPlayerNames& names) : m_names(names) {}
  classic::ClassicPlayerServices& services() override { return m_names; }
  int32_t movieVersion() override { return 10; }
  void nameAtom(ScriptAtom& out, const char* text) override {
    out.m_data = m_names.makeNameAtomForVersion(text, 10);
  }
  classic::ScriptObject* newPlainObject() override { return classic::newScriptObject(m_names, 0); }
  classic::ScriptObject* newArray() override {
    classic::ScriptObject* array = classic::newScriptObject(m_names, 0);
    array->setKind(classic::ScriptObject::kArrayKind);
    return array;
  }
  classic::ScriptObject* newDate(double) override { return newPlainObject(); }
  void runGlobalConstructor(const char*, classic::ScriptObject*) override {}
  classic::ScriptObject* registeredClass(const char*) override { return nullptr; }
  void callConstructor(classic::ScriptObject*, classic::ScriptObject*) override {}

 private:
  classic::ClassicPlayerNames& m_names;
};

// Classic values a test holds: counted, and in a root of the collector, so
// neither the reap nor the sweep takes them while the codec works.
class HeldAtoms {
 public:
  explicit HeldAtoms(gc::GC* gc) : m_root(gc, m_atoms, sizeof m_atoms) {}
  ScriptAtom& emplace_back() {
    EXPECT_LT(m_count, std::size(m_atoms));
    return m_atoms[m_count++];
  }
  void clear() {
    for (ScriptAtom& atom : m_atoms) ScriptAtom::setUndefined(atom);
    m_count = 0;
  }

 private:
  ScriptAtom m_atoms[64];
  size_t m_count = 0;
  gc::GCRoot m_root;
};

// A script-side shared object: its data object and its change table.
class FakeSharedObject final : public SharedObjectChanges {
 public:
  uint32_t objectEncoding() override { return encoding; }
  Atom dataObject() override { return data; }
  uint32_t changeCount() override { return uint32_t(names.size()); }
  String* changeName(uint32_t index) override { return names[index]; }
  uint32_t& changeState(uint32_t index) override { return states[index]; }

  uint32_t encoding = 0;
  Atom data = kUndefinedAtom;
  std::vector<String*> names;
  std::vector<uint32_t> states;
};

class ScriptVariableCodecsTest : public TextClassesTest {
 protected:
  void SetUp() override {
    TextClassesTest::SetUp();
    amfHost = std::make_unique<NamesHost>(*names);
    inCore([&] { held.emplace(gc); });
  }
  void TearDown() override {
    inCore([&] {
      held->clear();
      held.reset();
      gc->collect(false);
    });
    amfHost.reset();
    TextClassesTest::TearDown();
  }
  ScriptObject* plainObject() { return pin(top->constructWithSignature(top->objectClass())); }
  // One value read by a reader bound to the owner (encoding pinned, or the
  // owner's), as the script value it stands for, and the bytes left.
  Atom readBound(ScriptObject* owner, const std::string& hex, uint32_t encoding, int32_t* left = nullptr) {
    const std::vector<uint8_t> bytes = bytesFromHex(hex);
    ScriptVariableInput reader(owner, bytes.data(), bytes.size(), *amfHost, false, encoding);
    ScriptAtom& value = held->emplace_back();
    reader.codec().readValue(value, true);
    if (left) *left = reader.codec().buffer().remaining();
    return convertScriptAtomToAtom(top, value);
  }
  std::string written(classic::TCScriptVariableParser& writer) {
    return toHex(writer.buffer().data(), writer.buffer().position());
  }
  Atom member(Atom object, const char* name) { return top->getPublicProperty(object, name); }

  std::unique_ptr<NamesHost> amfHost;
  std::optional<HeldAtoms> held;
};

TEST_F(ScriptVariableCodecsTest, ReadHooksGiveScriptValuesByTheOwnersEncoding) {
  run([&] {
    ScriptObject* owner = plainObject();
    struct Case {
      const char* hex;
      uint32_t encoding;
      const char* reads;
    } cases[] = {
        // 0x11 then an AMF3 integer 5, at encoding 3.
        {"110405", kOwnerEncoding, "5"},
        // 0x11 then an AMF0 number 5, at encoding 0 (marker included).
        {"11004014000000000000", 0, "5"},
        // 0x11 then an AMF0 string "hi" at encoding 0.
        {"110200026869", 0, "hi"},
        {"110200026869", 2, "hi"},
        // 0x11 then the AMF3 string "ab".
        {"1106056162", kOwnerEncoding, "ab"},
    };
    for (const Case& k : cases) {
      const Atom value = readBound(owner, k.hex, k.encoding);
      EXPECT_EQ(show(value), k.reads) << k.hex;
    }
    // An AMF3 object at 0x11 becomes a wrapped script object: the read
    // leaves a classic object of kind 39 whose conversion is the object.
    {
      const std::vector<uint8_t> bytes = bytesFromHex(
          "110a0b0103610401"
          "01");
      ScriptVariableInput reader(owner, bytes.data(), bytes.size(), *amfHost, false);
      ScriptAtom& value = held->emplace_back();
      EXPECT_EQ(reader.codec().readValue(value, true), classic::kAmfAvmPlusObject);
      ASSERT_EQ(value.kind(), classic::kAtomObject);
      EXPECT_EQ(classic::objectOfAtom(value)->kind(), kWrappedScriptValueKind);
      EXPECT_EQ(show(member(convertScriptAtomToAtom(top, value), "a")), "1");
      EXPECT_EQ(reader.codec().buffer().remaining(), 0);
    }
    // A typed object (0x10) read through the AMF0 reader: an unregistered
    // alias gives a plain Object with its members; its member referring to
    // index 0 is the object itself in the AMF0 reader's own table.
    {
      const Atom object = readBound(owner,
                                    "10000478797a770001610040000000000000000004"
                                    "73656c66070000000009",
                                    kOwnerEncoding);
      ASSERT_TRUE(atomIsObject(object));
      EXPECT_EQ(show(member(object, "a")), "2");
      EXPECT_EQ(member(object, "self"), object);
    }
  });
}

TEST_F(ScriptVariableCodecsTest, ShortBufferInsideHookIsCaughtAndTheValueUndefined) {
  run([&] {
    ScriptObject* owner = plainObject();
    // An AMF3 string announcing 9 bytes with 2 there: EOFError inside the
    // hook, reported, the value undefined, the codec carries on.
    int32_t left = -1;
    EXPECT_EQ(show(readBound(owner, "1106136162", kOwnerEncoding, &left)), "undefined");
    EXPECT_EQ(left, 2) << "the bytes the reader did not take stay";
    // An AMF0 typed object cut inside its name: the same.
    EXPECT_EQ(show(readBound(owner, "100005", kOwnerEncoding)), "undefined");
    // An XML document (0x0F) goes through the AMF0 reader and arrives as an
    // XMLDocument of its text, its bytes taken.
    EXPECT_EQ(show(readBound(owner, "0f000000083c613e783c2f613e", kOwnerEncoding, &left)), "<a>x</a>");
    EXPECT_EQ(left, 0);
  });
}

TEST_F(ScriptVariableCodecsTest, NullOwnerGivesThePlainCodec) {
  run([&] {
    ScriptVariableParserPtr holder;
    const std::vector<uint8_t> bytes = bytesFromHex("110405");
    ScriptVariableParserPtr::makeReader(holder, nullptr, bytes.data(), bytes.size(), *amfHost, false);
    ASSERT_NE(holder.get(), nullptr);
    EXPECT_EQ(holder.input(), nullptr);
    ScriptAtom& value = held->emplace_back();
    // The plain codec takes the marker and nothing more.
    EXPECT_EQ(holder->readValue(value, true), classic::kAmfAvmPlusObject);
    EXPECT_EQ(value.kind(), classic::kAtomUndefined);
    EXPECT_EQ(holder->buffer().remaining(), 2);

    ScriptObject* owner = plainObject();
    ScriptVariableParserPtr::makeReader(holder, owner, bytes.data(), bytes.size(), *amfHost, false);
    ASSERT_NE(holder.input(), nullptr);
    EXPECT_EQ(holder.input()->owner(), owner);
    ScriptVariableParserPtr::makeWriter(holder, nullptr, *amfHost, false);
    EXPECT_EQ(holder.output(), nullptr);
    EXPECT_TRUE(holder->writing());
    holder.reset();
    EXPECT_EQ(holder.get(), nullptr);
    EXPECT_EQ(ownerObjectEncoding(owner), 3u) << "an owner of no connection class answers 3";
  });
}

TEST_F(ScriptVariableCodecsTest, WriteHookWritesTheWrappedValueInTheOwnersEncoding) {
  run([&] {
    ScriptObject* owner = plainObject();
    ScriptObject* object = plainObject();
    top->setPublicProperty(object->asAtom(), "a", number(1));
    struct Case {
      uint32_t encoding;
      const char* hex;
    } cases[] = {
        // A name, then the AMF3 object (0x11 0x0a, dynamic, no alias).
        {kOwnerEncoding,
         "00016b110a0b0103610401"
         "01"},
        // A name, then the AMF0 object.
        {0,
         "00016b0300016100"
         "3ff0000000000000"
         "000009"},
        {2, "00016b03000161003ff0000000000000000009"},
    };
    for (const Case& k : cases) {
      ScriptVariableOutput writer(owner, *amfHost, false, k.encoding);
      ScriptAtom& value = held->emplace_back();
      wrapScriptObject(value, *names, object->asAtom());
      ScriptAtom name;
      amfHost->nameAtom(name, "k");
      EXPECT_EQ(writer.codec().serializeNamedVariable(value, name, true), classic::kAmfAvmPlusObject);
      EXPECT_EQ(written(writer), k.hex) << k.encoding;
    }
    // An object twice in one message: the AMF3 writer's own table makes the
    // second a reference, across the codec's two calls.
    ScriptVariableOutput writer(owner, *amfHost, false);
    ScriptAtom& value = held->emplace_back();
    wrapScriptObject(value, *names, object->asAtom());
    writer.codec().writeValue(value, false);
    writer.codec().writeValue(value, false);
    EXPECT_EQ(written(writer),
              "110a0b010361040101"
              "110a00");
  });
}

TEST_F(ScriptVariableCodecsTest, ChangeWriterRecordsDecodeInPython) {
  run([&] {
    ScriptObject* owner = plainObject();
    ScriptObject* data = plainObject();
    top->setPublicProperty(data->asAtom(), "gone", kNullObjectAtom);
    top->setPublicProperty(data->asAtom(), "n", number(2.5));
    top->setPublicProperty(data->asAtom(), "f", top->getPublicProperty(owner->asAtom(), "toString"));
    top->setPublicProperty(data->asAtom(), "s", core->newStringFromUtf8Z("h\xC3\xA9")->asAtom());
    FakeSharedObject shared;
    shared.data = data->asAtom();
    for (const char* n : {"gone", "n", "f", "s", "quiet"}) shared.names.push_back(str(n));
    shared.states = {1, 1, 1, 3, 0};

    EXPECT_FALSE(ScriptVariableOutput(owner, *amfHost, false).writeSharedObjectChanges(nullptr));
    std::vector<std::string> hex;
    for (uint32_t encoding : {0u, 3u}) {
      shared.encoding = encoding;
      shared.states = {1, 1, 1, 3, 0};
      ScriptVariableOutput writer(owner, *amfHost, false);
      EXPECT_TRUE(writer.writeSharedObjectChanges(&shared));
      EXPECT_EQ(shared.states, (std::vector<uint32_t>{2, 2, 1, 2, 0})) << "a function keeps its state";
      hex.push_back(written(writer));
    }
    // The null member: 10, a length of 2 plus the name, the name.
    EXPECT_EQ(hex[0].substr(0, 22),
              "0a00000006"
              "0004676f6e65");
    const std::string script =
        "import sys; sys.path.insert(0, '" PLUMO_AMF_CODEC_DIR
        "')\n"
        "from amf_codec import Reader, describe\n"
        "for line in sys.stdin:\n"
        "    r = Reader(bytes.fromhex(line.strip())); out = []\n"
        "    while r.pos < len(r.data):\n"
        "        kind = r.u8(); n = r.u32(); start = r.pos\n"
        "        name = r.take(r.u16()).decode('utf-8')\n"
        "        v = '-'\n"
        "        if kind == 3:\n"
        "            if r.data[r.pos] == 0x11: r.pos += 1; v = describe(r.value3(), [])\n"
        "            else: v = describe(r.value0(), [])\n"
        "        out.append('%d:%s:%s:%s' % (kind, name, v, r.pos - start == n))\n"
        "    print(' '.join(out))\n";
    const std::string program = base::test::scratchPath("so_changes.py");
    const std::string input = base::test::scratchPath("so_changes.txt");
    {
      std::ofstream(program) << script;
      std::ofstream(input) << hex[0] << "\n" << hex[1] << "\n";
    }
    const std::vector<std::string> lines = base::test::runToolLines("python3 " + program + " < " + input);
    ASSERT_EQ(lines.size(), 2u);
    // 2.5 as AMF0 and AMF3 doubles; the text's UTF-8 bytes.
    EXPECT_EQ(lines[0], "10:gone:-:True 3:n:d4004000000000000:True 3:s:s68c3a9:True");
    EXPECT_EQ(lines[1], lines[0]);
  });
}

}  // namespace
}  // namespace velmora::test
