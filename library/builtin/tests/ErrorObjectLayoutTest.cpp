// ErrorObject's native fields against the builtin block's declared slots of
// Error: the generated slot offsets (from the start of the class's own slot
// area) must be where the native fields sit after that area's start.
#include <gtest/gtest.h>

#include "library/builtin/builtinAbc.h"
#include "vm/builtins/ErrorClass.h"

namespace {

namespace offsets = velmora::abc::builtin::slotOffset;
using velmora::errors::ErrorObject;
using velmora::errors::ErrorObjectLayout;

TEST(ErrorObjectLayout, NativeFieldsSitOnTheDeclaredSlots) {
  const struct {
    const char* name;
    size_t field, slot;
  } cases[] = {
      {"_errorID", ErrorObjectLayout::kErrorID, offsets::Error__errorID},
      {"message", ErrorObjectLayout::kMessage, offsets::Error_message},
      {"name", ErrorObjectLayout::kName, offsets::Error_name},
  };
  for (const auto& c : cases) EXPECT_EQ(c.field - ErrorObject::kAotSlotOffset, c.slot) << c.name;
  EXPECT_EQ(sizeof(ErrorObject), ErrorObject::kAotSlotOffset + offsets::Error_name + sizeof(velmora::Atom));
}

}  // namespace
