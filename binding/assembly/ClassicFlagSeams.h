// ClassicFlagSeams: the display seams of a player that keeps the classic
// flags script writes in a store of its own (it makes no classic script
// objects): a written flag reads back from the store, any other as the
// base reads it; the text-editor queries are the fields' engines'. Without
// a store the written flags are dropped, as the base drops them.
#pragma once

#include "binding/text/TextEditorSeams.h"
#include "classic/values/ClassicFlags.h"

namespace velmora {

class ClassicFlagSeams final : public TextEditorSeams {
 public:
  bool readClassicFlag(player::SObject* object, const char* name, bool defaultValue) override {
    const uintptr_t written = flags ? flags->lookup(object, name) : player::kNoName;
    if (written != player::kNoName) return classic::ClassicFlags::isTrue(written);
    return TextEditorSeams::readClassicFlag(object, name, defaultValue);
  }
  void writeClassicFlag(player::SObject* object, const char* name, bool value) override {
    if (flags) flags->write(object, name, value);
  }
  classic::ClassicFlags* flags = nullptr;
};

}  // namespace velmora
