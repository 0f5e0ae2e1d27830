// The codecs against amf_codec.py, python3's codec of the formats written
// from their tables (no AMF package): python decodes what our writers make
// of random graphs, and our readers decode the random graphs python writes,
// in both encodings; each side's text of the graph must match the other's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/amf/tests/AmfFixture.h"

namespace velmora::test {
namespace {

constexpr int kGraphs = 60;

std::string lowerHex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) out += {kDigits[b >> 4], kDigits[b & 15]};
  return out;
}

// The lines python answers to the commands, one a command.
std::vector<std::string> askPython(const std::vector<std::string>& commands) {
  // A file of its own: other runs of these tests may share the folder.
  std::string path = testing::TempDir() + "amf_oracle_XXXXXX";
  const int descriptor = mkstemp(path.data());
  if (descriptor < 0) {
    ADD_FAILURE() << "cannot make " << path;
    return {};
  }
  close(descriptor);
  {
    std::ofstream file(path);
    for (const std::string& c : commands) file << c << "\n";
  }
  std::vector<std::string> lines = base::test::runToolLines("python3 " PLUMO_AMF_CODEC_PY " < " + path);
  std::remove(path.c_str());
  return lines;
}

class AmfOracleTest : public AmfTest {};

TEST_F(AmfOracleTest, PythonDecodesWhatWeWrite) {
  inCore([&] {
    std::vector<std::string> commands, expected;
    EXPECT_EQ(error([&] {
                std::mt19937 rng(124);
                for (int i = 0; i < kGraphs; ++i) {
                  std::vector<Atom> made;
                  const Atom graph = randomGraph(rng, 0, made);
                  for (Encoding encoding : {kAmf0, kAmf3}) {
                    const bool strict = i % 2 == 0;
                    commands.push_back(std::string("decode ") + (encoding == kAmf0 ? "amf0 " : "amf3 ") +
                                       lowerHex(write(encoding, {graph}, strict)));
                    expected.push_back(graphText(graph));
                  }
                }
              }),
              "");
    const std::vector<std::string> answers = askPython(commands);
    ASSERT_EQ(answers.size(), commands.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], expected[i]) << commands[i];
  });
}

// One graph of many objects and strings, far more than the writers' first
// tables hold, shared across its parts: every back reference survives.
TEST_F(AmfOracleTest, ALargeGraphKeepsItsReferences) {
  inCore([&] {
    std::vector<std::string> commands, expected;
    EXPECT_EQ(error([&] {
                std::mt19937 rng(977);
                // Each part goes into the whole at once: a counted store keeps it.
                ArrayObject* whole = array({});
                std::vector<Atom> made;
                auto add = [&](Atom part) { whole->push(&part, 1); };
                while (made.size() < 300) add(randomGraph(rng, 0, made));
                for (int i = 0; i < 300; ++i) {
                  add(string("w" + std::to_string(i % 150)));
                  add(made[rng() % made.size()]);
                }
                const Atom graph = whole->asAtom();
                for (Encoding encoding : {kAmf0, kAmf3}) {
                  commands.push_back(std::string("decode ") + (encoding == kAmf0 ? "amf0 " : "amf3 ") +
                                     lowerHex(write(encoding, {graph})));
                  expected.push_back(graphText(graph));
                }
              }),
              "");
    const std::vector<std::string> answers = askPython(commands);
    ASSERT_EQ(answers.size(), commands.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], expected[i]) << i;
  });
}

// Many objects of one shape, written from the layout the writer remembers,
// among objects that differ from it: the same names stored in another
// order, one name more or less, a member deleted, a function member (left
// out), and members that hold objects of other shapes written in between.
// Python and our reader both see every member of every object.
TEST_F(AmfOracleTest, ObjectsOfOneShapeAndTheirVariants) {
  std::vector<std::string> commands, expected;
  inCore([&] {
    EXPECT_EQ(error([&] {
                // written: the function members present; text: the graph
                // the reader should give, without them.
                auto build = [&](bool written) {
                  ArrayObject* whole = array({});
                  for (int32_t i = 0; i < 24; ++i) {
                    ScriptObject* o = object();
                    const int32_t variant = i % 8;
                    if (variant == 1) {
                      set(o, "value", number(i + 0.5));
                      set(o, "name", string("n" + std::to_string(i)));
                      set(o, "id", core->intToAtom(i));
                    } else {
                      set(o, "id", core->intToAtom(i));
                      set(o, "name", string("n" + std::to_string(i % 3)));
                      set(o, "value", number(i + 0.5));
                    }
                    if (variant == 2) set(o, "extra", kTrueAtom);
                    if (variant == 3) o->deleteAtomProperty(core->internLatin1("name")->asAtom());
                    if (variant == 4 && written) set(o, "value", function());
                    if (variant == 4 && !written)
                      o->deleteAtomProperty(core->internLatin1("value")->asAtom());
                    if (variant == 5) {
                      ScriptObject* inner = object();
                      set(inner, "q", string("inner"));
                      set(o, "value", inner->asAtom());
                    }
                    if (variant == 6) o->deleteAtomProperty(core->internLatin1("id")->asAtom());
                    const Atom atom = o->asAtom();
                    whole->push(&atom, 1);
                  }
                  return whole->asAtom();
                };
                const Atom graph = build(true);
                set(top->global(), "shapes", graph);
                const Atom text = build(false);
                set(top->global(), "shapesText", text);
                const std::vector<uint8_t> bytes = write(kAmf3, {graph});
                EXPECT_EQ(graphText(read(kAmf3, bytes)), graphText(text));
                commands.push_back("decode amf3 " + lowerHex(bytes));
                expected.push_back(graphText(text));
              }),
              "");
  });
  const std::vector<std::string> answers = askPython(commands);
  ASSERT_EQ(answers.size(), commands.size());
  for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], expected[i]) << commands[i];
}

// Only canonical decimal texts name elements: "01", "012", "00" and "-0"
// stay names of their own beside "0" and "1", on a dynamic object and on an
// array, and come back as written from both encodings.
TEST_F(AmfOracleTest, NumberLikeNamesStayNames) {
  std::vector<std::string> commands, expected;
  inCore([&] {
    EXPECT_EQ(error([&] {
                ScriptObject* o = object();
                ArrayObject* a = array({string("zero"), string("one")});
                const char* const names[] = {"01", "012", "00", "-0", "0", "1"};
                for (int32_t i = 0; i < 6; ++i) set(o, names[i], core->intToAtom(i));
                set(a, "01", core->intToAtom(5));
                for (int32_t i = 0; i < 6; ++i)
                  EXPECT_EQ(get(o->asAtom(), names[i]), core->intToAtom(i)) << names[i];
                EXPECT_EQ(textOf(get(a->asAtom(), "1")), "one");
                EXPECT_EQ(a->getLength(), 2u);
                ScriptObject* root = object();
                set(root, "o", o->asAtom());
                set(root, "a", a->asAtom());
                for (Encoding encoding : {kAmf0, kAmf3}) {
                  const std::vector<uint8_t> bytes = write(encoding, {root->asAtom()});
                  EXPECT_EQ(graphText(read(encoding, bytes)), graphText(root->asAtom()));
                  commands.push_back(std::string("decode ") + (encoding == kAmf0 ? "amf0 " : "amf3 ") +
                                     lowerHex(bytes));
                  expected.push_back(graphText(root->asAtom()));
                }
              }),
              "");
  });
  const std::vector<std::string> answers = askPython(commands);
  ASSERT_EQ(answers.size(), commands.size());
  for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], expected[i]) << commands[i];
}

TEST_F(AmfOracleTest, WeReadWhatPythonWrites) {
  std::vector<std::string> commands;
  for (int seed = 1; seed <= kGraphs; ++seed) {
    commands.push_back("encode amf3 " + std::to_string(seed));
    commands.push_back("encode amf0 " + std::to_string(seed));
  }
  const std::vector<std::string> answers = askPython(commands);
  ASSERT_EQ(answers.size(), commands.size());
  inCore([&] {
    for (size_t i = 0; i < answers.size(); ++i) {
      const size_t space = answers[i].find(' ');
      const Encoding encoding = commands[i].find("amf3") != std::string::npos ? kAmf3 : kAmf0;
      std::string text;
      EXPECT_EQ(error([&] {
                  text = graphText(read(encoding, base::test::bytesFromHex(answers[i].substr(0, space))));
                }),
                "")
          << commands[i];
      EXPECT_EQ(text, answers[i].substr(space + 1)) << commands[i] << "\n" << answers[i].substr(0, space);
    }
  });
}

}  // namespace
}  // namespace velmora::test
