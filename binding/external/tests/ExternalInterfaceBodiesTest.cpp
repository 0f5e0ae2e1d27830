// ExternalInterface's compiled members on a player core: the XML value
// encoder's table with every output read by xmllint, the JavaScript
// encoder's with every output evaluated by node back into the value, the
// decoder's rows, Error 2067 without a container, and with a fake one (the
// available, activeX, objectID, _evalJS and _callOut natives replaced by
// test doubles) the texts call sends, its replies, and both reply paths of
// an arriving call; a self-containing value ends in the stack-overflow
// error.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/net/tests/RequestHostFakes.h"
#include "library/player/playerAbc/system/ExternalInterface.h"
#include "vm/abc/ArgumentArea.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/strings/String.h"

namespace velmora {
namespace {

namespace p = abc::player;

// What the fake container answers and what reached it.
struct FakeContainer {
  // The defaults describe a page container that is present but answers nothing, so a test sets
  // only what it wants to differ.
  bool available = true;
  bool activeX = false;
  const char* objectID = nullptr;
  // An absent answer reaches script as a null String, which differs from an answer without
  // characters.
  std::optional<std::string> evalAnswer;
  std::optional<std::string> callOutAnswer;
  std::vector<std::string> evaluated;
  std::vector<std::string> requests;
};
// The thunks have a fixed native signature with no room for a fixture pointer, so they find the
// current container through this global.
FakeContainer* gContainer = nullptr;

// Slot 0 holds the receiver, so the first declared argument is in slot 1. The slot carries a bare
// String pointer, not a tagged atom.
String* argumentText(ArgumentSlot* args) { return reinterpret_cast<String*>(argumentSlotToWord(args[1])); }
// Returns the pointer as a machine word, matching how argumentText reads one; no text becomes the
// zero word, a null String to the compiled caller.
ArgumentSlot answer(MethodEnv* env, const std::optional<std::string>& text) {
  String* s = text ? env->core()->newStringFromUtf8WithLength(*text) : nullptr;
  return argumentSlotFromWord(reinterpret_cast<uintptr_t>(s));
}
ArgumentSlot fakeAvailable(MethodEnv*, int32_t, ArgumentSlot*) {
  return argumentSlotFromInt(gContainer->available);
}
ArgumentSlot fakeActiveX(MethodEnv*, int32_t, ArgumentSlot*) {
  return argumentSlotFromInt(gContainer->activeX);
}
ArgumentSlot fakeObjectID(MethodEnv* env, int32_t, ArgumentSlot*) {
  return answer(env, gContainer->objectID ? std::optional<std::string>(gContainer->objectID) : std::nullopt);
}
// Records the text before answering, so a script that gets null back still shows up in evaluated.
ArgumentSlot fakeEvalJS(MethodEnv* env, int32_t, ArgumentSlot* args) {
  gContainer->evaluated.push_back(test::text(argumentText(args)));
  return answer(env, gContainer->evalAnswer);
}
ArgumentSlot fakeCallOut(MethodEnv* env, int32_t, ArgumentSlot* args) {
  gContainer->requests.push_back(test::text(argumentText(args)));
  return answer(env, gContainer->callOutAnswer);
}

class ExternalInterfaceBodiesTest : public test::RequestNativesTest {
 protected:
  // The base set-up must run first, since it provides the core whose pool is patched here. The
  // replacement has to be in place before a test calls into ExternalInterface.
  void SetUp() override {
    test::RequestNativesTest::SetUp();
    gContainer = &container;
    PoolObject* pool = core->playerPool();
    const std::pair<uint32_t, MethodEntry> doubles[] = {
        {p::method::ExternalInterface_static_get_available, &fakeAvailable},
        {p::method::ExternalInterface_static_get_activeX, &fakeActiveX},
        {p::method::ExternalInterface_static_get_objectID, &fakeObjectID},
        {p::method::ExternalInterface_static__evalJS, &fakeEvalJS},
        {p::method::ExternalInterface_static__callOut, &fakeCallOut},
    };
    // The generated method ids index the pool's method table directly.
    for (const auto& [id, thunk] : doubles) pool->methods[id]->setNativeImpl(thunk, nullptr, 0);
  }
  void TearDown() override {
    // The container dies with the fixture, so the global must not keep pointing at it.
    gContainer = nullptr;
    test::RequestNativesTest::TearDown();
  }

  ClassClosure* external() { return classOf(p::cls::ExternalInterface); }
  // A private static member called by its name's index.
  Atom privateCall(uint32_t name, std::vector<Atom> args) {
    // Enters script without a frame of its own; callers wrap it in run or asCode, which deal with
    // a thrown error.
    return test::callBlockMember(core, top, external()->asAtom(), name, std::move(args));
  }
  std::string encode(uint32_t name, Atom value) { return textOf(privateCall(name, {value})); }
  void marshall(bool on) {
    top->setPublicProperty(external()->asAtom(), "marshallExceptions", booleanAtom(on));
  }

  // Values as script makes them.
  Atom number(double n) { return core->doubleToAtom(n); }
  Atom s(const char* text) { return str(text)->asAtom(); }
  Atom array(std::vector<Atom> values) {
    ArrayObject* list = top->arrayClass()->newArray(0);
    // push takes an address and a count, so each atom goes in as a run of one.
    for (Atom v : values) list->push(&v, 1);
    return list->asAtom();
  }
  Atom object(std::vector<std::pair<const char*, Atom>> entries) {
    const Atom o = top->constructWithSignature(top->objectClass())->asAtom();
    for (const auto& [name, value] : entries) top->setPublicProperty(o, name, value);
    return o;
  }
  // Resolves the class by name in the test's domain, so "Date", "Error" and "Namespace" need no
  // generated class id.
  Atom construct(const char* className, std::vector<Atom> args) {
    const Atom type = top->getDefinitionByName(domainEnv, str(className));
    return test::constructClass(static_cast<ClassClosure*>(atomPtr(type)), std::move(args));
  }
  Atom xml(const char* source) {
    // Slot 0 is the receiver and the count of 1 leaves it out. XML is called as a function here,
    // converting the text, rather than constructed.
    Atom argv[2] = {kNullObjectAtom, s(source)};
    return top->xmlClass()->call(1, argv);
  }

  // A canonical text of a value, the same as node's `show` below prints.
  std::string show(Atom v) {
    // The order matters: null is told apart before the object test, because it shares the object
    // tag. Strings get the prefix "s:" so that the text "1" and the number 1 print differently.
    if (atomIsUndefined(v)) return "undefined";
    if (atomIsNull(v)) return "null";
    if (atomIsString(v)) return "s:" + textOf(v);
    // Numbers and booleans end up here and print as their plain text.
    if (!atomIsObject(v)) return textOf(v);
    if (atomIsBuiltinType(v, kBuiltinDate)) return "Date(" + textOf(member(v, "time")) + ")";
    ScriptObject* o = atomObject(v);
    std::string out;
    if (atomIsBuiltinType(v, kBuiltinArray)) {
      auto* list = static_cast<ArrayObject*>(o);
      // Recurses into each element without looking for cycles, so a self-containing value must not
      // be passed in.
      for (uint32_t i = 0; i < list->getLength(); ++i) out += (i ? "," : "") + show(list->getUintProperty(i));
      return "[" + out + "]";
    }
    // Walks the enumerable names; index 0 starts the walk and a result of 0 ends it. An object
    // with a = 1 and b = "x" prints as {a:1,b:s:x}.
    for (int32_t i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i))
      out += (out.empty() ? "" : ",") + textOf(o->nextName(i)) + ":" + show(o->nextValue(i));
    return "{" + out + "}";
  }

  // A new fixture is built for each test, so answers and recorded texts don't carry over from one
  // test to the next.
  FakeContainer container;
};

TEST_F(ExternalInterfaceBodiesTest, TheXMLEncoderTableIsWellFormedXML) {
  struct Case {
    // A function rather than a finished atom, so that each value is made just before it is
    // encoded.
    std::function<Atom()> value;
    const char* xml;
  };
  // Lives outside the run block because the texts are written to files after script has finished.
  std::vector<std::string> written;
  run([&] {
    const Case cases[] = {
        {[&] { return s("a<b & 'c'"); }, "<string>a&lt;b &amp; &apos;c&apos;</string>"},
        {[&] {
           return array({number(1), s("x")});
         },
         "<array><property id=\"0\"><number>1</number></property><property id=\"1\"><string>x</string>"
         "</property></array>"},
        {[&] { return construct("Date", {number(0)}); }, "<date>0</date>"},
        {[&] { return kNullObjectAtom; }, "<null/>"},
        {[&] { return kUndefinedAtom; }, "<undefined/>"},
        {[&] { return kTrueAtom; }, "<true/>"},
        {[&] { return object({}); }, "<object></object>"},
        {[&] { return number(-2.5); }, "<number>-2.5</number>"},
        {[&] {
           return object({{"a\"<", s("q")}});
         },
         "<object><property id=\"a&quot;&lt;\"><string>q</string></property></object>"},
        // The for-in walk reaches the name and message that Error's
        // prototype keeps enumerable; each is read on the error itself.
        {[&] { return construct("Namespace", {s("urn:x")}); }, "<object></object>"},
        {[&] { return construct("Error", {s("x")}); },
         "<object><property id=\"name\"><string>Error</string></property><property id=\"message\"><string>x"
         "</string></property></object>"},
        {[&] { return top->getDefinitionByName(domainEnv, str("Math")); }, "<object></object>"},
    };
    // marshallExceptions is still off here, which is why the Error in the table encodes as an
    // ordinary object.
    for (const Case& c : cases) {
      written.push_back(encode(p::mn::ExternalInterface_static__toXML, c.value()));
      EXPECT_EQ(written.back(), c.xml);
    }
    // With the flag on, an Error turns into an exception element holding its string form, "Error:
    // <x>", with the angle brackets escaped.
    marshall(true);
    written.push_back(encode(p::mn::ExternalInterface_static__toXML, construct("Error", {s("<x>")})));
    EXPECT_EQ(written.back(), "<exception>Error: &lt;x&gt;</exception>");
    marshall(false);
    // The input already looks like an entity, yet its ampersand is escaped again. Escaping works
    // on characters and doesn't recognise earlier escapes.
    EXPECT_EQ(encode(p::mn::ExternalInterface_static__escapeXML, s("&lt;")), "&amp;lt;");
    // A null String is converted to the four letters "null" rather than staying null.
    EXPECT_EQ(encode(p::mn::ExternalInterface_static__escapeXML, kNullStringAtom), "null");
  });
  // The first 14 characters are exactly "TypeError 1034", so the rest of the error text is left
  // open.
  EXPECT_EQ(asCode([&] {
              privateCall(p::mn::ExternalInterface_static__toXML, {object({{"length", number(1)}})});
            }).substr(0, 14),
            "TypeError 1034")
      << "a value with its own length that is no Array";

  std::string files;
  // An XML document has one root element, so the outputs can't share a file; the index keeps the
  // names apart.
  for (size_t i = 0; i < written.size(); ++i) {
    const std::string file = base::test::scratchPath("external_value_" + std::to_string(i) + ".xml");
    std::ofstream(file) << written[i];
    files += " " + file;
  }
  // One run parses all the files, and --noout suppresses the printed tree. The files can be
  // removed only after it returns.
  base::test::runToolLines("xmllint --noout" + files);
  for (size_t i = 0; i < written.size(); ++i)
    std::remove(base::test::scratchPath("external_value_" + std::to_string(i) + ".xml").c_str());
}

TEST_F(ExternalInterfaceBodiesTest, TheJavaScriptEncodingEvaluatesBackToTheValue) {
  std::vector<std::string> encoded, expected;
  run([&] {
    // A null text means the exact encoding isn't compared; that value is judged only by what node
    // reads back.
    const std::pair<Atom, const char*> cases[] = {
        {array({number(1), kNullObjectAtom, s("a")}), "[1,null,\"a\"]"},
        {construct("Date", {number(5)}), "new Date (5)"},
        {kUndefinedAtom, "undefined"},
        {s("q\"\n\\\r"), "\"q\\\"\\n\\\\\\r\""},
        {number(1.5), "1.5"},
        {kTrueAtom, "true"},
        {object({{"a", number(1)}, {"b c", s("x")}, {"1d", kFalseAtom}}), nullptr},
        {array({array({}), object({{"$_k9", kNullObjectAtom}})}), "[[],({$_k9:null})]"},
    };
    for (const auto& [value, text] : cases) {
      encoded.push_back(encode(p::mn::ExternalInterface_static__toJS, value));
      if (text) {
        EXPECT_EQ(encoded.back(), text);
      }
      // Taken while the value is at hand inside the run block; only strings leave it. None of the
      // property names is an integer index, which matters because Object.keys lists such names
      // first and would break the match in order.
      expected.push_back(show(value));
    }
    // A namespace is an object without properties to the encoding.
    EXPECT_EQ(encode(p::mn::ExternalInterface_static__toJS, construct("Namespace", {s("urn:x")})), "({})");
    marshall(true);
    // A throw is a statement, not an expression, so this text can't join encoded, whose items
    // become elements of one array literal.
    EXPECT_EQ(encode(p::mn::ExternalInterface_static__toJS, construct("Error", {s("x\"")})),
              "throw \"Error: x\\\"\"");
  });
  const std::string script = base::test::scratchPath("external_values.js");
  {
    std::ofstream out(script);
    // Mirrors the fixture's show branch by branch. A change to the format of either must be made
    // in both, or equal values will compare as different.
    out << "function show(v) {\n"
           "  if (v === undefined) return 'undefined';\n"
           "  if (v === null) return 'null';\n"
           "  if (typeof v === 'string') return 's:' + v;\n"
           "  if (typeof v !== 'object') return String(v);\n"
           "  if (v instanceof Date) return 'Date(' + v.getTime() + ')';\n"
           "  if (Array.isArray(v)) return '[' + v.map(show).join(',') + ']';\n"
           "  return '{' + Object.keys(v).map(k => k + ':' + show(v[k])).join(',') + '}';\n"
           "}\n"
           "const values = [\n";
    // Each encoding becomes one array element on its own line. The comma after the last one is
    // legal and adds no element.
    for (const std::string& e : encoded) out << e << ",\n";
    // JSON.stringify keeps a value on a single output line even when it contains a line break, so
    // lines and values pair up one to one.
    out << "];\nfor (const v of values) console.log(JSON.stringify(show(v)));\n";
  }
  const std::vector<std::string> lines = base::test::runToolLines("node " + script);
  std::remove(script.c_str());
  // Must stop the test on a mismatch, since the loop below uses the same index in lines, expected
  // and encoded.
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string quoted;  // the same text as JSON prints it
    for (char c : expected[i]) {
      // Adds only the backslash; the character itself follows through the last branch of the chain
      // below. A quote thus gives a backslash and a quote. Newline and carriage return are the
      // only control characters handled, so a case with another one needs its own branch.
      if (c == '"' || c == '\\') quoted += '\\';
      if (c == '\n') quoted += "\\n";
      else if (c == '\r') quoted += "\\r";
      else quoted += c;
    }
    EXPECT_EQ(lines[i], "\"" + quoted + "\"") << encoded[i];
  }
}

// Feeds XML straight to the private decoder first, then goes through the public call for class
// names, which need a calling domain.
TEST_F(ExternalInterfaceBodiesTest, TheDecoderRows) {
  run([&] {
    auto decode = [&](const char* source) {
      return privateCall(p::mn::ExternalInterface_static__toAS, {xml(source)});
    };
    EXPECT_EQ(show(decode("<number>42</number>")), "42");
    // An element without text still decodes by its type: zero for a number, a string of no
    // characters for a string.
    EXPECT_EQ(show(decode("<number/>")), "0");
    EXPECT_EQ(show(decode("<string/>")), "s:");
    EXPECT_EQ(show(decode("<string>a&amp;b</string>")), "s:a&b");
    // An unknown element name gives undefined rather than an error.
    EXPECT_EQ(decode("<foo/>"), kUndefinedAtom);
    EXPECT_EQ(decode("<true/>"), kTrueAtom);
    EXPECT_EQ(decode("<null/>"), kNullObjectAtom);
    EXPECT_EQ(show(decode("<date>5</date>")), "Date(5)");
    EXPECT_EQ(decode("<exception>boom</exception>"), kUndefinedAtom) << "marshallExceptions off";
    // Holes before index 2; an object skips what is no property, an array
    // takes every child.
    const Atom holes = decode("<array><property id=\"2\"><true/></property></array>");
    // The cast relies on the array element having decoded to an Array. Id 2 sets index 2, so the
    // length is 3 while indices 0 and 1 are absent, not merely undefined.
    auto* list = static_cast<ArrayObject*>(atomPtr(holes));
    EXPECT_EQ(list->getLength(), 3u);
    EXPECT_FALSE(list->hasUintProperty(0));
    EXPECT_FALSE(list->hasUintProperty(1));
    EXPECT_EQ(list->getUintProperty(2), kTrueAtom);
    EXPECT_EQ(show(decode("<object><property id=\"a\"><number>1</number></property><x id=\"b\"><true/></x>"
                          "</object>")),
              "{a:1}");
    // The same foreign element x that the object above dropped is accepted as an element here.
    EXPECT_EQ(show(decode("<array><x id=\"0\"><true/></x></array>")), "[true]");
    EXPECT_EQ(error([&] { decode("<object><property id=\"a\"/></object>"); }).substr(0, 14), "TypeError 1086")
        << "a property without its value";
    // What the encoder writes reads back.
    const Atom value = array({s("<&>"), object({{"k", array({number(3)})}}), kFalseAtom});
    // The encoder's temporary string lives until the end of this full expression, so the pointer
    // stays valid throughout decode. The result is a new object, hence the comparison by show and
    // not by atom.
    const Atom back = decode(encode(p::mn::ExternalInterface_static__toXML, value).c_str());
    EXPECT_EQ(show(back), show(value));
  });
  // A class is looked up in the calling code's domain: decoded here from a
  // container's reply.
  container.callOutAnswer = "<class>Object</class>";
  EXPECT_EQ(asCode([&] {
              EXPECT_EQ(call(p::cls::ExternalInterface, "call", {s("f")}), top->objectClass()->asAtom());
            }),
            "");
  container.callOutAnswer = "<class>NoSuchClass</class>";
  // The 19 characters compared are the error's class and number, without its message.
  EXPECT_EQ(asCode([&] { call(p::cls::ExternalInterface, "call", {s("f")}); }).substr(0, 19),
            "ReferenceError 1065");
}

TEST_F(ExternalInterfaceBodiesTest, WithoutAContainerCallAndAddCallbackRaise2067First) {
  container.available = false;
  EXPECT_EQ(asCode([&] { call(p::cls::ExternalInterface, "call", {s("f")}); }), "Error 2067: 2067:||");
  // The closure is made in the entry that passes it: nothing holds it
  // between entries.
  EXPECT_EQ(asCode([&] {
              // Any real function will do as the closure; Math.max is one that can be fetched by
              // name.
              const Atom math =
                  top->getPublicProperty(top->getDefinitionByName(domainEnv, str("Math")), "max");
              call(p::cls::ExternalInterface, "addCallback", {s("f"), math});
            }),
            "Error 2067: 2067:||");
  // Nothing was recorded, so the error came before a script or request left for the container.
  EXPECT_TRUE(container.evaluated.empty());
  EXPECT_TRUE(container.requests.empty());
  EXPECT_EQ(operations.callbacks->firstExternalCallback(), nullptr) << "nothing registered";
}

TEST_F(ExternalInterfaceBodiesTest, CallSendsItsScriptThenItsRequestAndDecodesTheReply) {
  // The evaluation has no answer yet, so this reply to the request is the one decoded: an array
  // holding the number 5.
  container.callOutAnswer = "<array><property id=\"0\"><number>5</number></property></array>";
  EXPECT_EQ(asCode([&] {
              EXPECT_EQ(show(call(p::cls::ExternalInterface, "call", {s("f"), number(2), s("x")})), "[5]");
            }),
            "");
  // Stops the test before element 0 is read from an empty list.
  ASSERT_EQ(container.evaluated.size(), 1u);
  // The arguments are written as JavaScript here and as XML in the request, from the same two
  // values 2 and "x".
  EXPECT_EQ(container.evaluated[0], "try { __plumo__toXML(f(2,\"x\")) ; } catch (e) { \"<undefined/>\"; }");
  ASSERT_EQ(container.requests.size(), 1u);
  EXPECT_EQ(
      container.requests[0],
      "<invoke name=\"f\" returntype=\"xml\"><arguments><number>2</number><string>x</string></arguments>"
      "</invoke>");

  // The script's answer wins; no request goes out.
  container.evalAnswer = "<string>page</string>";
  EXPECT_EQ(asCode([&] { EXPECT_EQ(textOf(call(p::cls::ExternalInterface, "call", {s("g")})), "page"); }),
            "");
  // Still the one request from the first call, which shows that the second call sent none.
  EXPECT_EQ(container.requests.size(), 1u);

  // Neither answers: null.
  container.evalAnswer.reset();
  // Answers persist between calls of one test, so both must be cleared to see the case without a
  // reply.
  container.callOutAnswer.reset();
  EXPECT_EQ(asCode([&] { EXPECT_EQ(call(p::cls::ExternalInterface, "call", {s("g")}), kNullObjectAtom); }),
            "");

  // An ActiveX host with an element id, exceptions marshalled: the
  // container's exception comes back as an Error.
  container.activeX = true;
  container.objectID = "obj";
  container.callOutAnswer = "<exception>bad</exception>";
  marshall(true);
  // An exception reply raises an Error whose id is 0 and whose message is the element's text.
  EXPECT_EQ(asCode([&] { call(p::cls::ExternalInterface, "call", {s("h")}); }), "Error 0: bad");
  // evaluated grows over the whole test, so the newest script is at the back.
  EXPECT_EQ(container.evaluated.back(),
            "try { document.getElementById(\"obj\").SetReturnValue(__plumo__toXML(h()) ); } catch (e) { "
            "document.getElementById(\"obj\").SetReturnValue(\"<exception>\" + e + \"</exception>\"); }");

  // The other two catch texts: a host without exceptions marshalled, and a
  // page with them; an ActiveX host without an element id is a page.
  marshall(false);
  // The container's reply is still the exception element, but with the flag off it decodes to
  // undefined and nothing is raised.
  EXPECT_EQ(asCode([&] { call(p::cls::ExternalInterface, "call", {s("h")}); }), "");
  EXPECT_EQ(container.evaluated.back(),
            "try { document.getElementById(\"obj\").SetReturnValue(__plumo__toXML(h()) ); } catch (e) { "
            "document.getElementById(\"obj\").SetReturnValue(\"<undefined/>\"); }");
  // activeX remains true here; the missing id alone switches the script back to the page form
  // without SetReturnValue.
  container.objectID = nullptr;
  marshall(true);
  // Replaces the exception reply, which would raise now that marshalling is on again and hide the
  // script under test.
  container.callOutAnswer = "<undefined/>";
  EXPECT_EQ(asCode([&] { call(p::cls::ExternalInterface, "call", {s("h")}); }), "");
  EXPECT_EQ(container.evaluated.back(),
            "try { __plumo__toXML(h()) ; } catch (e) { \"<exception>\" + e + \"</exception>\"; }");
}

TEST_F(ExternalInterfaceBodiesTest, AMalformedReplyRaisesWithIgnoreWhitespaceRestored) {
  // The closing tags don't match, so the reply fails while it is being parsed, before decoding can
  // start.
  container.callOutAnswer = "<a><b></a>";
  const std::string raised = asCode([&] { call(p::cls::ExternalInterface, "call", {s("f")}); });
  EXPECT_EQ(raised.substr(0, 10), "TypeError ") << raised;
  // The setting belongs to the XML class and is seen by the content's own parsing too, so a failed
  // reply must leave it at true, its default.
  run([&] { EXPECT_EQ(top->getPublicProperty(top->xmlClass()->asAtom(), "ignoreWhitespace"), kTrueAtom); });
}

TEST_F(ExternalInterfaceBodiesTest, ArrivingCallsAnswerInTheEncodingTheyAskFor) {
  // unescape (which gives plain text back) and decodeURI, registered as
  // script functions.
  Atom stringClass = kNullObjectAtom, decode = kNullObjectAtom;
  EXPECT_EQ(asCode([&] {
              // Despite the variable's name this is the function unescape. The arguments used with
              // it contain no percent sign, so it hands back their text unchanged.
              stringClass = top->getDefinitionByName(domainEnv, str("unescape"));
              decode = top->getDefinitionByName(domainEnv, str("decodeURI"));
              call(p::cls::ExternalInterface, "addCallback", {s("echo"), stringClass});
              call(p::cls::ExternalInterface, "addCallback", {s("decode"), decode});
            }),
            "");
  EXPECT_EQ(container.evaluated.size(), 0u) << "no element id: no script";
  container.activeX = true;
  container.objectID = "obj";
  // The name has a quote and a backslash in it; each must arrive in the script with a backslash
  // before it, or the literal would end early.
  EXPECT_EQ(asCode([&] { call(p::cls::ExternalInterface, "addCallback", {s("q\"n\\"), decode}); }), "");
  ASSERT_EQ(container.evaluated.size(), 1u);
  EXPECT_EQ(container.evaluated[0],
            "__plumo__addCallback(document.getElementById(\"obj\"), \"q\\\"n\\\\\");");
  auto callback = [&](const char* name) {
    // The cast holds because the callbacks registered in this test come from addCallback, which
    // creates this type.
    return static_cast<ExternalCallbackAS3*>(operations.callbacks->lookupExternalCallback(name));
  };
  ASSERT_NE(callback("echo"), nullptr);
  // returnType is the whole attribute with its leading space, or nothing at all, so the same
  // helper can build a request without one.
  auto request = [](const char* name, const char* returnType, const char* arguments) {
    return std::string("<invoke name=\"") + name + "\"" + returnType + "><arguments>" + arguments +
           "</arguments></invoke>";
  };
  std::optional<std::string> reply;
  auto arrive = [&](const char* name, const std::string& text, Atom args = kNullObjectAtom) {
    // Clears the last reply first; a call that throws would otherwise seem to have answered with
    // the earlier one.
    reply.reset();
    return asCode([&] { reply = callback(name)->invoke(text, args); });
  };
  // The number 2 comes back as a string element because unescape returns text.
  EXPECT_EQ(arrive("echo", request("echo", " returntype=\"xml\"", "<number>2</number>")), "");
  EXPECT_EQ(reply, std::optional<std::string>("<string>2</string>"));
  EXPECT_EQ(arrive("echo", request("echo", " returntype=\"javascript\"", "<string>a\"b</string>")), "");
  EXPECT_EQ(reply, std::optional<std::string>("\"a\\\"b\""));
  EXPECT_EQ(arrive("echo", request("echo", "", "<null/>")), "");
  EXPECT_EQ(reply, std::optional<std::string>("<string>null</string>")) << "no returntype: XML";
  // An argument Array skips the XML and answers in JavaScript.
  EXPECT_EQ(asCode([&] { reply = callback("echo")->invoke("ignored", array({number(7)})); }), "");
  EXPECT_EQ(reply, std::optional<std::string>("\"7\""));

  // An Error of the function, or of decoding its arguments: thrown on, or
  // sent back as an exception while marshallExceptions is true.
  const std::string bad = request("decode", " returntype=\"xml\"", "<string>%</string>");
  EXPECT_EQ(arrive("decode", bad).substr(0, 13), "URIError 1052");
  const std::string unknown = request("echo", " returntype=\"xml\"", "<class>NoSuchClass</class>");
  EXPECT_EQ(arrive("echo", unknown).substr(0, 19), "ReferenceError 1065");
  // The two failing requests are repeated unchanged, so the flag alone accounts for the different
  // outcome: no error leaves the call, and the reply carries it.
  marshall(true);
  EXPECT_EQ(arrive("decode", bad), "");
  // Stops the test before the reply is dereferenced below.
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->substr(0, 21), "<exception>URIError: ") << *reply;
  EXPECT_EQ(arrive("echo", unknown), "");
  EXPECT_EQ(reply->substr(0, 27), "<exception>ReferenceError: ") << *reply;
  // Marshalling is still on, but a request that can't be parsed raises all the same.
  EXPECT_EQ(arrive("echo", "<invoke").substr(0, 10), "TypeError ") << "a request that is no XML";
  run([&] { EXPECT_EQ(top->getPublicProperty(top->xmlClass()->asAtom(), "ignoreWhitespace"), kTrueAtom); });
}

TEST_F(ExternalInterfaceBodiesTest, ASelfContainingValueEndsInTheStackOverflowError) {
  auto selfContaining = [&](bool asObject) {
    if (asObject) {
      const Atom o = object({});
      // Stores the object in its own property, so an encoder that follows properties never reaches
      // an end.
      top->setPublicProperty(o, "self", o);
      return o;
    }
    const Atom a = array({});
    // Element 0 is the array itself, the same endless descent by way of an index.
    static_cast<ArrayObject*>(atomPtr(a))->setUintProperty(0, a);
    return a;
  };
  // Two encoders and two shapes make four overflows, each with a fresh value built inside its own
  // entry.
  for (uint32_t encoder : {p::mn::ExternalInterface_static__toXML, p::mn::ExternalInterface_static__toJS})
    for (bool asObject : {false, true}) {
      const std::string raised = asCode([&] { privateCall(encoder, {selfContaining(asObject)}); });
      // Searches the whole text for the error number, wherever it stands in the message.
      EXPECT_NE(raised.find("Error #1023"), std::string::npos) << raised;
    }
  // The core runs on.
  run([&] { EXPECT_EQ(encode(p::mn::ExternalInterface_static__toXML, number(1)), "<number>1</number>"); });
}

}  // namespace
}  // namespace velmora
