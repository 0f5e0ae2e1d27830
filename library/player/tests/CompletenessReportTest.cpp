// The completeness report of the player block: the methods still bound to
// the no-body stub (every member the class headers do not write yet), the
// temporary static initializers and constructors that make the headers'
// classes creatable, the natives already bound, and the native classes
// whose C++ types are pending.
// Checks that the bodies this block has are bound and compiled.
#include "library/player/playerAbc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <set>
#include <utility>

namespace p = velmora::abc::player;
namespace m = velmora::abc::player::method;

namespace {

// Written by hand ([Body]) or generated for good (not temporary).
constexpr uint32_t kBodies[] = {
    m::IllegalOperationError_ctor,
    m::IOError_ctor,
    m::MemoryError_ctor,
    m::EOFError_ctor,
    m::StackOverflowError_ctor,
    m::ScriptTimeoutError_ctor,
    m::InvalidSWFError_ctor,
    m::script5_init,
    m::script10_init,
    m::IllegalOperationError_cinit,
    m::EOFError_cinit,
    m::SQLError_cinit,
    m::SQLError_ctor,
    m::SQLError_get_details,
    m::SQLError_get_detailID,
    m::SQLError_get_detailArguments,
    m::SQLError_get_operation,
    m::SQLError_toString,
    m::script144_init,
    m::SQLErrorOperation_cinit,
    m::SQLErrorOperation_ctor,
    m::script147_init,
    m::script0_init,
    m::script399_init,
    m::script377_init,
    // ByteArray's compiled members over its private natives.
    m::ByteArray_compress,
    m::ByteArray_uncompress,
    m::ByteArray_deflate,
    m::ByteArray_inflate,
    m::ByteArray_toString,
    // Dictionary's constructor over its init native.
    m::Dictionary_ctor,
    // The system and utility classes' class initializers that store their
    // constants (or nothing) and constructors that only construct the base.
    m::Proxy_cinit,
    m::Proxy_ctor,
    m::ExternalInterface_cinit,
    m::Timer_cinit,
    m::XMLNodeType_cinit,
    m::XMLNodeType_ctor,
    m::XMLDocument_cinit,
    m::IDataInput_cinit,
    m::ByteArray_cinit,
    m::ByteArray_ctor,
    m::System_cinit,
    m::Security_cinit,
    m::SecurityPrivilege_cinit,
    m::Capabilities_ctor,
    m::PaperSize_cinit,
    m::PrintJob_ctor,
    m::SoundCodec_cinit,
    m::Camera_ctor,
    m::script41_init,
    m::script290_init,
};

TEST(PlayerCompletenessReport, ListsUnwrittenMethodsTemporaryBodiesAndPendingClasses) {
  const std::vector<uint32_t> listed = velmora::aotMethodsWithoutBody(p::kDescriptor, p::kNativeMethods);
  std::cout << "methods without a body (" << listed.size() << " of " << p::kMethodCount << "), by class:\n"
            << velmora::aotCompletenessReportByClass(p::kDescriptor, p::kNativeMethods);
  std::cout << "temporary generic bodies: " << p::kTemporaryBodies.size() << "\n";
  std::cout << "native classes whose C++ types are not written yet: " << p::kPendingNativeClasses.size()
            << "\n";

  const std::set<uint32_t> stub(listed.begin(), listed.end());
  for (uint32_t i : kBodies) {
    EXPECT_FALSE(stub.count(i)) << "#" << i << " has its body";
    EXPECT_TRUE(p::kDescriptor.methodTable.isCompiled(i)) << "#" << i;
  }
  for (uint32_t i : p::kTemporaryBodies) {
    EXPECT_FALSE(stub.count(i)) << "#" << i;
    EXPECT_TRUE(p::kDescriptor.methodTable.isCompiled(i)) << "#" << i << " has a body a core can run";
  }
  // Every native is listed but those of the classes whose natives are
  // bound (the runs of their declarations, private ctor to last static).
  const std::pair<uint32_t, uint32_t> bound[] = {
      {m::Collator_native_ctor, m::Collator_static_getAvailableLocaleIDNames},
      {m::LocaleID_native_ctor, m::LocaleID_static_determinePreferredLocales},
      {m::StringTools_native_ctor, m::StringTools_static_getAvailableLocaleIDNames},
      {m::ByteArray_readBytes, m::ByteArray__toString},
      {m::Dictionary_init, m::Dictionary_init},
      {m::getDefinitionByName, m::trace},
      {m::registerClassAlias, m::getClassByAlias},
      {m::OWExecute, m::OWEndCommand},
      {m::Event_private_ctor, m::Event_isDefaultPrevented},
      {m::TextEvent_copyNativeData, m::TextEvent_copyNativeData},
      {m::EventDispatcher_private_ctor, m::EventDispatcher_get_listeners},
      {m::WeakMethodClosure_get_savedThis, m::WeakMethodClosure_get_savedThis},
      {m::FileStream_open, m::FileStream_open},
      {m::FileStream_close, m::FileStream_writeObject},
      {m::Timer_get_running, m::Timer__timerDispatch},
      {m::TimerEvent_updateAfterEvent, m::TimerEvent_updateAfterEvent},
  };
  auto isBound = [&](uint32_t id) {
    return std::any_of(std::begin(bound), std::end(bound),
                       [&](const auto& run) { return id >= run.first && id <= run.second; });
  };
  uint32_t boundCount = 0;
  for (const velmora::AotNativeMethodEntry* n = p::kNativeMethods; n->methodId >= 0; ++n) {
    const auto id = uint32_t(n->methodId);
    EXPECT_EQ(stub.count(id), isBound(id) ? 0u : 1u) << "native #" << n->methodId;
    boundCount += isBound(id);
  }
  EXPECT_EQ(boundCount, 19u + 10u + 7u + 11u + 1u + 7u + 1u + 41u + 1u + 10u + 38u + 4u + 1u)
      << "Collator, LocaleID, StringTools, Event, TextEvent, EventDispatcher, WeakMethodClosure, "
         "ByteArray, Dictionary, the package functions, FileStream (all but openAsync), Timer and "
         "TimerEvent";
  EXPECT_EQ(p::kPendingNativeClasses.size(), 153u);
}

}  // namespace
