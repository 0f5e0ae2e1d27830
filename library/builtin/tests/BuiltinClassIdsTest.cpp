// The virtual machine's named builtin class numbers (it may not include the
// library's generated header) against the class numbers of the generated
// builtin block.
#include <gtest/gtest.h>

#include "library/builtin/builtinAbc.h"
#include "vm/core/runtime/Toplevel.h"

namespace {

namespace cls = velmora::abc::builtin::cls;

// Each pair is checked on its own, so a wrong number is reported for the class it belongs to, and
// the count check after the loop catches a class added on one side only.
TEST(BuiltinClassIds, MatchTheGeneratedBlock) {
  // Both members are uint32_t, so the two constants are compared as like integers whatever their
  // own types. The braces refuse narrowing, so a negative constant would not compile here.
  const struct {
    uint32_t vm, block;
  } cases[] = {
      {velmora::kObjectClassId, cls::Object},
      {velmora::kClassClassId, cls::Class},
      {velmora::kFunctionClassId, cls::Function},
      {velmora::kNamespaceClassId, cls::Namespace},
      {velmora::kBooleanClassId, cls::Boolean},
      {velmora::kNumberClassId, cls::Number},
      {velmora::kIntClassId, cls::int_},
      {velmora::kUintClassId, cls::uint},
      {velmora::kStringClassId, cls::String},
      {velmora::kArrayClassId, cls::Array},
      {velmora::kVectorClassId, cls::Vector},
      {velmora::kObjectVectorClassId, cls::Vector_object},
      {velmora::kIntVectorClassId, cls::Vector_int},
      {velmora::kUintVectorClassId, cls::Vector_uint},
      {velmora::kDoubleVectorClassId, cls::Vector_double},
      {velmora::kMethodClosureClassId, cls::MethodClosure},
      {velmora::kMathClassId, cls::Math},
      {velmora::kErrorClassId, cls::Error},
      {velmora::kDefinitionErrorClassId, cls::DefinitionError},
      {velmora::kEvalErrorClassId, cls::EvalError},
      {velmora::kRangeErrorClassId, cls::RangeError},
      {velmora::kReferenceErrorClassId, cls::ReferenceError},
      {velmora::kSecurityErrorClassId, cls::SecurityError},
      {velmora::kSyntaxErrorClassId, cls::SyntaxError},
      {velmora::kTypeErrorClassId, cls::TypeError},
      {velmora::kUriErrorClassId, cls::URIError},
      {velmora::kVerifyErrorClassId, cls::VerifyError},
      {velmora::kUninitializedErrorClassId, cls::UninitializedError},
      {velmora::kArgumentErrorClassId, cls::ArgumentError},
      {velmora::kRegExpClassId, cls::RegExp},
      {velmora::kDateClassId, cls::Date},
      {velmora::kXmlClassId, cls::XML},
      {velmora::kXmlListClassId, cls::XMLList},
      {velmora::kQNameClassId, cls::QName},
  };
  // EXPECT lets the loop go on after a mismatch, so one run lists every wrong pair. The block's
  // number is the label: with Math at 16 in the block and 15 in the machine, the message says
  // class number 16.
  for (const auto& c : cases) EXPECT_EQ(c.vm, c.block) << "class number " << c.block;
  // Loops in BuiltinCoreTest.cpp run up to this count and index the pool's classes with it.
  EXPECT_EQ(uint32_t(velmora::kBuiltinClassCount), velmora::abc::builtin::kClassCount);
}

}  // namespace
