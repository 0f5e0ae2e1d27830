// The completeness report of the application block: what is still bound to
// the no-body stub, by class, and the temporary bodies. Binding the movie's
// symbol classes runs every script initializer and class initializer, and a
// skin or the document class is constructed when the movie places it, so
// none of those may be a stub; InvalidationType, ComponentEvent,
// FocusManager, the three buttons, the radio button and its group,
// ScrollEvent, the scroll bar, the scroll pane base, the loader component,
// the data provider with its events, change types and item records, the
// list data records, the cell renderer, the selectable list, the tile list,
// the image cell, and the document class with all its frame scripts and
// handlers are complete.
#include "app/appAbc.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace a = velmora::abc::app;
namespace m = velmora::abc::app::method;

namespace {

const char* const kSkinPrefixes[] = {"Button_",        "CellRenderer_", "RadioButton_", "ScrollArrowDown_",
                                     "ScrollArrowUp_", "ScrollBar_",    "ScrollThumb_", "ScrollTrack_",
                                     "TileList_",      "focusRectSkin"};

// The classes whose every member has its body.
const char* const kCompleteClasses[] = {
    "pz.core.InvalidationType",
    "pz.controls.BaseButton",
    "pz.controls.LabelButton",
    "pz.controls.Button",
    "pz.controls.RadioButton",
    "pz.controls.RadioButtonGroup",
    "pz.events.ScrollEvent",
    "pz.controls.ScrollBar",
    "pz.containers.BaseScrollPane",
    "pz.containers.UILoader",
    "pz.data.DataProvider",
    "pz.data.SimpleCollectionItem",
    "pz.data.TileListCollectionItem",
    "pz.events.DataChangeEvent",
    "pz.events.DataChangeType",
    "pz.events.ListEvent",
    "pz.controls.listClasses.ListData",
    "pz.controls.listClasses.TileListData",
    "pz.controls.listClasses.CellRenderer",
    "pz.controls.SelectableList",
    "pz.controls.TileList",
    "pz.controls.listClasses.ImageCell",
};

bool isCompleteMember(const std::string& name) {
  for (const char* cls : kCompleteClasses)
    if (name.starts_with(std::string(cls) + "/") || name.starts_with(std::string(cls) + "$")) return true;
  return false;
}

bool isSkinMember(const std::string& name) {
  for (const char* prefix : kSkinPrefixes)
    if (name.starts_with(prefix)) return true;
  return false;
}

TEST(AppCompletenessReport, ListsUnwrittenMethodsAndKeepsWhatBindingRunsCompiled) {
  const std::vector<uint32_t> listed = velmora::aotMethodsWithoutBody(a::kDescriptor, a::kNativeMethods);
  std::cout << "methods without a body (" << listed.size() << " of " << a::kMethodCount << "), by class:\n"
            << velmora::aotCompletenessReportByClass(a::kDescriptor, a::kNativeMethods);
  std::cout << "temporary generic bodies: " << a::kTemporaryBodies.size() << "\n";

  const std::set<uint32_t> stub(listed.begin(), listed.end());
  uint32_t initializers = 0;
  for (uint32_t i = 0; i < a::kMethodCount; ++i) {
    const std::string name = a::kDescriptor.methodNames[i];
    const bool initializer = name.ends_with("$init") || name.ends_with("$cinit");
    if (initializer) ++initializers;
    if (!initializer && !isSkinMember(name) && !name.starts_with("pz.events.ComponentEvent") &&
        !name.starts_with("pz.managers.FocusManager") && !isCompleteMember(name) &&
        !name.starts_with("Tidewell_plm.MainTimeline"))
      continue;
    EXPECT_FALSE(stub.count(i)) << "#" << i << " " << name << " has its body";
    EXPECT_TRUE(a::kDescriptor.methodTable.isCompiled(i)) << "#" << i << " " << name;
  }
  EXPECT_EQ(initializers, a::kScriptCount + a::kClassCount) << "one script a class";
  for (uint32_t i :
       {m::ComponentEvent_ctor, m::ComponentEvent_clone, m::ComponentEvent_toString, m::MainTimeline_ctor})
    EXPECT_FALSE(stub.count(i)) << "#" << i;
  for (uint32_t i : a::kTemporaryBodies) {
    EXPECT_FALSE(stub.count(i)) << "#" << i;
    EXPECT_TRUE(a::kDescriptor.methodTable.isCompiled(i)) << "#" << i << " has a body a core can run";
  }
}

}  // namespace
