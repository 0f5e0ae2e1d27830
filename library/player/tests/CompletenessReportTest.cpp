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
#include <string>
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
    // The geometry classes, every member compiled.
    m::Point_ctor,
    m::Point_get_length,
    m::Point_clone,
    m::Point_offset,
    m::Point_equals,
    m::Point_subtract,
    m::Point_add,
    m::Point_normalize,
    m::Point_toString,
    m::Point_static_interpolate,
    m::Point_static_distance,
    m::Point_static_polar,
    m::Rectangle_ctor,
    m::Rectangle_get_left,
    m::Rectangle_set_left,
    m::Rectangle_get_right,
    m::Rectangle_set_right,
    m::Rectangle_get_top,
    m::Rectangle_set_top,
    m::Rectangle_get_bottom,
    m::Rectangle_set_bottom,
    m::Rectangle_get_topLeft,
    m::Rectangle_set_topLeft,
    m::Rectangle_get_bottomRight,
    m::Rectangle_set_bottomRight,
    m::Rectangle_get_size,
    m::Rectangle_set_size,
    m::Rectangle_clone,
    m::Rectangle_isEmpty,
    m::Rectangle_setEmpty,
    m::Rectangle_inflate,
    m::Rectangle_inflatePoint,
    m::Rectangle_offset,
    m::Rectangle_offsetPoint,
    m::Rectangle_contains,
    m::Rectangle_containsPoint,
    m::Rectangle_containsRect,
    m::Rectangle_intersection,
    m::Rectangle_intersects,
    m::Rectangle_union,
    m::Rectangle_equals,
    m::Rectangle_toString,
    m::Matrix_ctor,
    m::Matrix_clone,
    m::Matrix_concat,
    m::Matrix_invert,
    m::Matrix_identity,
    m::Matrix_createBox,
    m::Matrix_createGradientBox,
    m::Matrix_rotate,
    m::Matrix_translate,
    m::Matrix_scale,
    m::Matrix_deltaTransformPoint,
    m::Matrix_transformPoint,
    m::Matrix_toString,
    m::Vector3D_cinit,
    m::Vector3D_ctor,
    m::Vector3D_clone,
    m::Vector3D_dotProduct,
    m::Vector3D_crossProduct,
    m::Vector3D_get_length,
    m::Vector3D_get_lengthSquared,
    m::Vector3D_normalize,
    m::Vector3D_scaleBy,
    m::Vector3D_incrementBy,
    m::Vector3D_decrementBy,
    m::Vector3D_add,
    m::Vector3D_subtract,
    m::Vector3D_negate,
    m::Vector3D_equals,
    m::Vector3D_nearEquals,
    m::Vector3D_project,
    m::Vector3D_toString,
    m::Vector3D_static_angleBetween,
    m::Vector3D_static_distance,
    m::Point_cinit,
    m::Rectangle_cinit,
    m::Matrix_cinit,
    m::script72_init,
    m::script78_init,
    m::script64_init,
    m::script160_init,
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
    // The event base classes, the text, data and error events, the uncaught
    // error and HTTP status events, and the header record they collect.
    m::Event_ctor,
    m::Event_formatToString,
    m::Event_clone,
    m::Event_toString,
    m::EventDispatcher_ctor,
    m::EventDispatcher_toString,
    m::EventDispatcher_dispatchEvent,
    m::EventDispatcher_dispatchHttpStatusEvent,
    m::EventDispatcher_closure_parseResponseHeader,
    m::EventDispatcher_static_trimHeaderValue,
    m::TextEvent_ctor,
    m::TextEvent_get_text,
    m::TextEvent_set_text,
    m::TextEvent_clone,
    m::TextEvent_toString,
    m::DataEvent_ctor,
    m::DataEvent_get_data,
    m::DataEvent_set_data,
    m::DataEvent_clone,
    m::DataEvent_toString,
    m::ErrorEvent_ctor,
    m::ErrorEvent_get_errorID,
    m::ErrorEvent_clone,
    m::ErrorEvent_toString,
    m::IOErrorEvent_ctor,
    m::IOErrorEvent_clone,
    m::IOErrorEvent_toString,
    m::SecurityErrorEvent_ctor,
    m::SecurityErrorEvent_clone,
    m::SecurityErrorEvent_toString,
    m::AsyncErrorEvent_ctor,
    m::AsyncErrorEvent_clone,
    m::AsyncErrorEvent_toString,
    m::UncaughtErrorEvent_ctor,
    m::UncaughtErrorEvent_get_error,
    m::UncaughtErrorEvent_clone,
    m::UncaughtErrorEvent_toString,
    m::HTTPStatusEvent_ctor,
    m::HTTPStatusEvent_get_status,
    m::HTTPStatusEvent_get_responseURL,
    m::HTTPStatusEvent_set_responseURL,
    m::HTTPStatusEvent_get_responseHeaders,
    m::HTTPStatusEvent_set_responseHeaders,
    m::HTTPStatusEvent_clone,
    m::HTTPStatusEvent_toString,
    m::URLRequestHeader_ctor,
};

// Three sources are held against each other here: the list of methods that still use the stub, the
// descriptor's method table and the table of natives. Listed bodies must be off the stub and
// compiled, natives must be off it exactly when a run below covers them, and two totals are pinned
// as numbers. The checks are EXPECTs, so one run reports every mismatch instead of stopping at the
// first, which helps when regenerated code shifts many methods at once.
TEST(PlayerCompletenessReport, ListsUnwrittenMethodsTemporaryBodiesAndPendingClasses) {
  // Both tables go into the query, and its one result serves twice: its size heads the printed
  // report, and its ids become the set that all later stub checks look into. The report and the
  // checks therefore can't disagree about how many methods lack a body.
  const std::vector<uint32_t> listed = velmora::aotMethodsWithoutBody(p::kDescriptor, p::kNativeMethods);
  std::cout << "methods without a body (" << listed.size() << " of " << p::kMethodCount << "), by class:\n"
            << velmora::aotCompletenessReportByClass(p::kDescriptor, p::kNativeMethods);
  // The printed figures are information, not checks. The number of temporary bodies can change
  // without an edit in this test, while the number of pending classes, printed next, is also
  // compared at the end.
  std::cout << "temporary generic bodies: " << p::kTemporaryBodies.size() << "\n";
  std::cout << "native classes whose C++ types are not written yet: " << p::kPendingNativeClasses.size()
            << "\n";

  // A set gives quick lookups and makes count() return only 0 or 1, whatever repeats the list may
  // hold. The comparison for natives further down relies on that when it expects exactly 0 or 1.
  const std::set<uint32_t> stub(listed.begin(), listed.end());
  // Order and repeats in the list don't matter, since each id is looked up on its own. A method
  // that loses its body after its name was added here fails by its number, so an entry also guards
  // against falling back to the stub.
  for (uint32_t i : kBodies) {
    // Two separate facts are needed for each id. Being absent from the stub list comes from the
    // query above, and being compiled comes from the method table itself. Either one can fail
    // alone, and the message carries the method id in both cases.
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
      {m::registerClassAlias, m::sendToURL},
      {m::FSCommand_static__fscommand, m::FSCommand_static__fscommand},
      {m::clearSamples, m::sampleInternalAllocs},
      {m::_setSamplerCallback, m::getSize},
      {m::getSampleCount, m::getSampleCount},
      {m::_getInvocationCount, m::getSavedThis},
      {m::Trace_static_setLevel, m::Trace_static_getListener},
      {m::ExternalInterface_static_get_available, m::ExternalInterface_static__getPropNames},
      {m::CustomActions_static_installActions, m::CustomActions_static_getActions},
      {m::Capabilities_static_get_isEmbeddedInQuillery, m::Capabilities_static_get__internal},
      {m::Accessibility_static_get_active, m::Accessibility_static_updateProperties},
      {m::XMLUI_static_getProperty, m::XMLUI_static_cancel},
      {m::OWExecute, m::OWEndCommand},
      {m::Event_private_ctor, m::Event_isDefaultPrevented},
      {m::TextEvent_copyNativeData, m::TextEvent_copyNativeData},
      {m::EventDispatcher_private_ctor, m::EventDispatcher_get_listeners},
      {m::WeakMethodClosure_get_savedThis, m::WeakMethodClosure_get_savedThis},
      {m::FileStream_open, m::FileStream_writeObject},
      {m::Security_static_allowDomain, m::Security_static_duplicateSandboxBridgeOutputArgument},
      {m::ProductManager_nativeCtor, m::ProductManager_doSelfUpgrade},
      {m::SystemUpdater__update, m::SystemUpdater__cancel},
      {m::ObjectInput_readBytes, m::ObjectInput_set_endian},
      {m::ObjectOutput_writeBytes, m::ObjectOutput_set_endian},
      {m::ObjectEncoding_static_get_dynamicPropertyWriter,
       m::ObjectEncoding_static_set_dynamicPropertyWriter},
      {m::DynamicPropertyOutput_writeDynamicProperty, m::DynamicPropertyOutput_writeDynamicProperty},
      {m::System_static_setClipboard, m::System_static_disposeXML},
      {m::Clipboard_static_get_generalClipboard, m::Clipboard_nativePutFilePromiseList},
      {m::TabStop_get_position, m::TabStop_get_position},
      {m::TabStop_get_decimalAlignmentToken, m::TabStop_get_decimalAlignmentToken},
      {m::InteractiveObject__constructInteractiveObject, m::InteractiveObject__textCanClear},
      {m::DisplayObject_get_root, m::DisplayObject_get_parent},
      {m::DisplayObject_get_name, m::DisplayObject_set_name},
      {m::DisplayObject_get_mask, m::DisplayObject_set_visible},
      {m::DisplayObject_get_x, m::DisplayObject_get_mouseY},
      {m::DisplayObjectContainer_native_ctor, m::DisplayObjectContainer_get_numChildren},
      {m::DisplayObjectContainer_get_tabChildren, m::DisplayObjectContainer_swapChildren},
      {m::Timer_get_running, m::Timer__timerDispatch},
      {m::TimerEvent_updateAfterEvent, m::TimerEvent_updateAfterEvent},
      {m::URLRequest_get_url, m::URLRequest_set_authenticate},
      {m::BitmapData_native_ctor, m::BitmapData_native_ctor},
      {m::BitmapData_get_width, m::BitmapData_setPixel32},
      {m::BitmapData_copyPixels, m::BitmapData_dispose},
      {m::BitmapData_scroll, m::BitmapData_scroll},
      {m::BitmapData_compare, m::BitmapData_compare},
      {m::BitmapData_copyChannel, m::BitmapData_copyChannel},
      {m::BitmapData_merge, m::BitmapData_merge},
      {m::BitmapData_noise, m::BitmapData_noise},
      {m::BitmapData_setPixels, m::BitmapData_setPixels},
      {m::BitmapData_threshold, m::BitmapData_threshold},
      {m::BitmapData_fillRect, m::BitmapData_fillRect},
      {m::Keyboard_static_get_capsLock, m::Keyboard_static_get_physicalKeyboardType},
      {m::KeyboardEvent_get_charCode, m::KeyboardEvent_updateAfterEvent},
      {m::ApplicationDomain_nativeCtor, m::ApplicationDomain_set_domainMemory},
      {m::ApplicationDomain_static_get_currentDomain,
       m::ApplicationDomain_static_get_MIN_DOMAIN_MEMORY_LENGTH},
      {m::ShaderJob_start, m::ShaderJob_get_progress},
      {m::LoaderInfo_get_loaderURL, m::LoaderInfo_get_content},
      {m::LoaderInfo_get_parentSandboxBridge, m::LoaderInfo_set_childSandboxBridge},
      {m::LoaderInfo__getUncaughtErrorEvents, m::LoaderInfo__setUncaughtErrorEvents},
  };
  // Both ends of a run are included, which is why a single method is written as the same id twice:
  // the Dictionary_init pair matches that one id and nothing else. The first id must not be
  // greater than the second, or the run matches nothing. Runs compare method numbers, not names,
  // so they depend on the order in which the ids are assigned.
  auto isBound = [&](uint32_t id) {
    // The result is a yes or no over all runs, so an id that fell into two overlapping runs would
    // still count once. The question is only asked for ids from the native table, so a run may
    // span a method that isn't native without changing any result.
    return std::any_of(std::begin(bound), std::end(bound),
                       [&](const auto& run) { return id >= run.first && id <= run.second; });
  };
  uint32_t boundCount = 0;
  // The table has no length here; an entry with a negative methodId ends it. The test must be made
  // on the signed field, before the cast below, because a negative value turned into uint32_t
  // becomes a large positive number, such as 4294967295 for -1, and the end would never be seen.
  for (const velmora::AotNativeMethodEntry* n = p::kNativeMethods; n->methodId >= 0; ++n) {
    const auto id = uint32_t(n->methodId);
    // The check works in both directions. A native inside a run must be off the stub list, and one
    // outside every run must still be on it. Binding a new native without extending a run
    // therefore fails with a count of 0 against an expected 1, and a covered native that drops
    // back to the stub fails with 1 against 0.
    EXPECT_EQ(stub.count(id), isBound(id) ? 0u : 1u) << "native #" << n->methodId;
    // The bool adds 1 or 0, so this counts the natives really found in the table inside the runs,
    // not the width of the runs.
    boundCount += isBound(id);
  }
  // Bound natives by class or function group, as the runs above list them.
  const std::pair<uint32_t, const char*> boundByGroup[] = {
      {19, "Collator"},
      {10, "LocaleID"},
      {7, "StringTools"},
      {11, "Event"},
      {1, "TextEvent"},
      {7, "EventDispatcher"},
      {1, "WeakMethodClosure"},
      {41, "ByteArray"},
      {1, "Dictionary"},
      {10, "the package functions"},
      {39, "FileStream"},
      {11, "Security"},
      {7, "ProductManager"},
      {2, "SystemUpdater"},
      {19, "ObjectInput"},
      {16, "ObjectOutput"},
      {2, "ObjectEncoding"},
      {1, "DynamicPropertyOutput"},
      {2, "navigateToURL and sendToURL"},
      {26, "URLRequest"},
      {1, "FSCommand"},
      {12, "the sampler's functions but two"},
      {4, "Trace"},
      {8, "ExternalInterface"},
      {4, "CustomActions"},
      {35, "Capabilities"},
      {3, "Accessibility"},
      {4, "XMLUI"},
      {15, "System"},
      {29, "Clipboard"},
      {2, "TabStop's position and decimalAlignmentToken getters"},
      {21, "InteractiveObject"},
      {37, "DisplayObject's properties and tree links"},
      {17, "DisplayObjectContainer's child list"},
      {4, "Timer"},
      {1, "TimerEvent"},
      {18,
       "BitmapData's constructor part, size, pixels, compare, copyChannel, copyPixels, dispose, fillRect, "
       "merge, noise, scroll, setPixels and threshold"},
      {5, "Keyboard"},
      {11, "KeyboardEvent"},
      {8, "ApplicationDomain"},
      {11, "ShaderJob"},
      {24, "LoaderInfo's description, relations, bridges and uncaught-error dispatcher"},
  };
  // The expected total is summed from the group counts, so a change to one class is made in its
  // own row. The rows above add up to 507.
  uint32_t expected = 0;
  std::string groups;
  for (const auto& [count, what] : boundByGroup) {
    expected += count;
    // The comma goes before every name but the first, giving "Collator, LocaleID, StringTools" and
    // so on. The std::string around the choice is needed because two plain character pointers
    // can't be added.
    groups += std::string(groups.empty() ? "" : ", ") + what;
  }
  // This catches what the check per native accepts: when a native is bound and its run widened
  // together, both sides agree there, but the count becomes 508 against 507 until the group's row
  // is raised too. Only the sums are compared, and the message names the groups without their
  // counts.
  EXPECT_EQ(boundCount, expected) << groups;
  // The number is exact, so it must be edited whenever the pending list grows or shrinks,
  // including when a class leaves it because its C++ type has been written.
  EXPECT_EQ(p::kPendingNativeClasses.size(), 105u);
}

}  // namespace
