// Fixture of the verifier tests: a core whose builtin block is written per
// test (Object, Class, Function, the machine and primitive types, Array,
// Namespace, classes A with slot x:int and method m(int):String, B and C
// extending A, interface IFace, Math; a main script defining them all and a
// slot g:int; String has m(Number) and its specialisation _m(int), the Math
// class max(Number, Number) and its specialisation _max(Number, Number)),
// with the test's body attached to the main script's initializer (method 0)
// by a raw-body declaration, and method 1 a plain function. A recording
// writer writes what the verifier sends it as text lines.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/tests/AbcParserFixture.h"
#include "vm/abc/verifier/CodeWriter.h"
#include "vm/abc/verifier/FrameState.h"
#include "vm/abc/verifier/MethodVerifier.h"
#include "vm/abc/verifier/tests/Assembler.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora::test {

// The block's names, for the bodies that refer to them.
struct VerifierNames {
  enum Type : uint32_t {
    kObject,
    kClass,
    kFunction,
    kInt,
    kUint,
    kNumber,
    kBoolean,
    kString,
    kNamespace,
    kArray,
    kA,
    kB,
    kC,
    kIFace,
    kMath,
    kTypeCount
  };
  uint32_t type[kTypeCount] = {};  // multiname of each class
  uint32_t x = 0, m = 0, underscoreM = 0, g = 0, missing = 0, runtimeName = 0, attribute = 0;
  uint32_t max = 0, underscoreMax = 0;
  uint32_t text = 0;  // a string constant
  uint32_t publicNs = 0;
};

// What a test writes into the block: the body of method 0 and its record.
struct MethodBody {
  std::vector<uint8_t> code;
  std::vector<uint32_t> params = {};  // multiname indexes
  uint32_t returnType = 0;
  uint8_t flags = 0;
  uint32_t maxStack = 4, localCount = 4, maxScope = 3;
  std::vector<AbcWriter::Handler> handlers = {};
};

class RecordingWriter : public CodeWriter {
 public:
  void emitOp(FrameState*, const uint8_t*, uint32_t op, Traits* type) override {
    add(opcodeInfo[op].name, type);
  }
  void emitOpWithOperand(FrameState*, const uint8_t*, uint32_t op, uint32_t a, Traits* type) override {
    add(std::string(opcodeInfo[op].name) + " " + std::to_string(a), type);
  }
  void emitOpWithTwoOperands(FrameState*, const uint8_t*, uint32_t op, uint32_t a, uint32_t b,
                             Traits* type) override {
    add(std::string(opcodeInfo[op].name) + " " + std::to_string(a) + " " + std::to_string(b), type);
  }
  void emitMethodCall(FrameState*, const uint8_t*, uint32_t op, uint32_t id, uint32_t argc,
                      Traits* type) override {
    add("methodcall " + std::string(opcodeInfo[op].name) + " " + std::to_string(id) + " " +
            std::to_string(argc),
        type);
  }
  void emitDropSecond(FrameState*, const uint8_t*) override { lines.push_back("dropsecond"); }
  // Each branch target entered: its offset, stack depth and register 1.
  void beginBlock(FrameState* state) override {
    blocks.push_back(std::to_string(state->offset) + ": stack " + std::to_string(state->stackDepth) + " r1 " +
                     typeText(state->value(1).type) + " top " +
                     (state->stackDepth ? typeText(state->value(stackBase).type) : "-"));
  }
  void emitCoercion(FrameState*, uint32_t slot, Traits* type) override {
    add("coerce slot " + std::to_string(slot), type);
  }
  void opcodeChecked(FrameState* state, const uint8_t*, uint32_t) override {
    // The type of the top of the stack after each instruction.
    if (state->stackDepth == 0) {
      tops.push_back("empty");
      return;
    }
    const FrameValue& v = state->value(stackBase + uint32_t(state->stackDepth - 1));
    tops.push_back(typeText(v.type));
  }
  std::string typeText(Traits* t) const { return t ? Utf8StringCopy(t->formatName(t->core())).c_str() : "*"; }
  void add(const std::string& text, Traits* type) {
    lines.push_back(type ? text + " : " + typeText(type) : text);
  }

  uint32_t stackBase = 0;
  std::vector<std::string> lines;
  std::vector<std::string> tops;
  std::vector<std::string> blocks;
};

struct RecordedError {
  int32_t id = 0;
  std::vector<std::string> args;
};
inline RecordedError gVerifierError;

class VerifierTest : public CoreTest, public AbcParts {
 protected:
  VerifierTest() : AbcParts(runtime) {}
  // Builds the block around the body and loads it as the core's builtin
  // block; empty when that went well, else the error's text.
  std::string load(const std::function<MethodBody(const VerifierNames&)>& makeBody) {
    AbcWriter w;
    VerifierNames& n = names;
    n.publicNs = w.ns(22, w.string(""));
    const char* typeNames[VerifierNames::kTypeCount] = {"Object", "Class",   "Function", "int",       "uint",
                                                        "Number", "Boolean", "String",   "Namespace", "Array",
                                                        "A",      "B",       "C",        "IFace",     "Math"};
    for (uint32_t c = 0; c < VerifierNames::kTypeCount; ++c) n.type[c] = w.qname(n.publicNs, typeNames[c]);
    n.x = w.qname(n.publicNs, "x");
    n.m = w.qname(n.publicNs, "m");
    n.underscoreM = w.qname(n.publicNs, "_m");
    n.max = w.qname(n.publicNs, "max");
    n.underscoreMax = w.qname(n.publicNs, "_max");
    n.g = w.qname(n.publicNs, "g");
    n.missing = w.qname(n.publicNs, "Missing");
    n.runtimeName = w.name(kMultinameRTQNameL, {});
    n.attribute = w.name(kMultinameQNameA, {n.publicNs, w.string("attr")});
    n.text = w.string("hello");
    const MethodBody body = makeBody(n);
    // After the initializers: String's m(Number):String and its
    // specialisation _m(int):String, then Math's max and _max, both
    // (Number, Number):Number.
    const uint32_t stringM = 3 + 2 * VerifierNames::kTypeCount, stringSpecialM = stringM + 1;
    const uint32_t mathMax = stringSpecialM + 1, mathSpecialMax = mathMax + 1;
    const uint32_t methodCount = mathSpecialMax + 1;
    for (uint32_t i = 0; i < methodCount; ++i) w.method();
    w.methods[0] = {.returnType = body.returnType, .params = body.params, .flags = body.flags};
    // Method 2: A's m(int):String.
    w.methods[2] = {.returnType = n.type[VerifierNames::kString], .params = {n.type[VerifierNames::kInt]}};
    w.methods[stringM] = {.returnType = n.type[VerifierNames::kString],
                          .params = {n.type[VerifierNames::kNumber]}};
    w.methods[stringSpecialM] = {.returnType = n.type[VerifierNames::kString],
                                 .params = {n.type[VerifierNames::kInt]}};
    for (uint32_t max : {mathMax, mathSpecialMax}) {
      w.methods[max] = {.returnType = n.type[VerifierNames::kNumber],
                        .params = {n.type[VerifierNames::kNumber], n.type[VerifierNames::kNumber]}};
    }
    AbcWriter::Script main{.init = 0};
    for (uint32_t c = 0; c < VerifierNames::kTypeCount; ++c) {
      AbcWriter::Class cls{.name = n.type[c],
                           .super = c == VerifierNames::kObject || c == VerifierNames::kIFace
                                        ? 0
                                        : n.type[VerifierNames::kObject],
                           .iinit = iinit(c),
                           .cinit = iinit(c) + 1};
      if (c == VerifierNames::kB || c == VerifierNames::kC) cls.super = n.type[VerifierNames::kA];
      if (c == VerifierNames::kIFace) cls.flags = 0x05;
      if ((c >= VerifierNames::kInt && c <= VerifierNames::kString) || c == VerifierNames::kMath)
        cls.flags = 0x03;
      if (c == VerifierNames::kMath) {
        cls.classTraits = {{.name = n.max, .kind = 1, .id = 1, .index = mathMax},
                           {.name = n.underscoreMax, .kind = 1, .id = 2, .index = mathSpecialMax}};
      }
      if (c == VerifierNames::kString) {
        cls.traits = {{.name = n.m, .kind = 1, .id = 1, .index = stringM},
                      {.name = n.underscoreM, .kind = 1, .id = 2, .index = stringSpecialM}};
      }
      if (c == VerifierNames::kA) {
        cls.traits = {{.name = n.x, .kind = 0, .id = 1, .type = n.type[VerifierNames::kInt]},
                      {.name = n.m, .kind = 1, .id = 1, .index = 2}};
      }
      w.addClass(cls);
      main.traits.push_back({.name = n.type[c], .kind = 4, .id = c + 1, .index = c});
    }
    main.traits.push_back(
        {.name = n.g, .kind = 0, .id = VerifierNames::kTypeCount + 1, .type = n.type[VerifierNames::kInt]});
    w.script(main);
    w.body({.method = 0,
            .maxStack = body.maxStack,
            .localCount = body.localCount,
            .initScope = 0,
            .maxScope = body.maxScope,
            .handlers = body.handlers,
            .code = body.code});
    w.body({.method = 1, .codeLength = 1});
    w.body({.method = 2, .localCount = 2, .codeLength = 1});
    std::set<uint32_t> compiled;
    for (uint32_t i = 3; i < methodCount; ++i) compiled.insert(i);
    block.emplace(w.write(), methodCount, 1, compiled);
    static const AotNativeMethodEntry noMethods[] = {{nullptr, 0, nullptr, -1}};
    static const AotNativeClassEntry noClasses[] = {{nullptr, -1, 0, 0, 0, 0}};
    const BuiltinBlockTables tables{&block->descriptor, noMethods, noClasses, methodCount,
                                    VerifierNames::kTypeCount};
    std::string error = thrown([&] { core->initBuiltinPool(tables); });
    if (!error.empty()) return error;
    pool = core->builtinPool();
    return thrown([&] { mainEnv = preparePool(core, pool, nullptr, top, nullptr); });
  }
  static constexpr uint32_t iinit(uint32_t c) { return 3 + 2 * c; }

  // Verifies method 0 into the recorder; the error's text, "" when valid.
  std::string verify() {
    gVerifierError = {};
    core->errorCatcher = [](AvmCore*, Toplevel*, ErrorClass, int32_t id, String* a1, String* a2, String* a3) {
      gVerifierError.id = id;
      for (String* a : {a1, a2, a3}) {
        if (a) gVerifierError.args.push_back(text(a));
      }
    };
    MethodInfo* method = pool->methods[0];
    return thrown([&] {
      MethodVerifier verifier(method, top, mainEnv->abcEnv());
      recorder.stackBase =
          uint32_t(method->getMethodSignature(top)->localCount + method->getMethodSignature(top)->scopeDepth);
      verifier.run(&recorder);
    });
  }
  // The error id of verify(), 0 when valid.
  int32_t verifyId() {
    const std::string error = verify();
    if (error.empty()) return 0;
    const std::string prefix = "VerifyError: Error #";
    return error.rfind(prefix, 0) == 0 ? std::stoi(error.substr(prefix.size())) : -1;
  }

  VerifierNames names;
  std::optional<CompiledBlock> block;
  PoolObject* pool = nullptr;
  Toplevel* top = nullptr;
  ScriptMethodEnv* mainEnv = nullptr;
  RecordingWriter recorder;
};

}  // namespace velmora::test
