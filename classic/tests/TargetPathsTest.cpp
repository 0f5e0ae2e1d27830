// Target paths on a small display tree: the path table (levels, slash and
// dot syntax, "..", keywords, version-4 names, 127-character segments,
// variables along the way, the lock-root climb), the paths of timelines,
// variable references with a path, a text field that follows its bound
// variable, the chain of one variable's fields and the scroll store.
#include "classic/paths/TargetPaths.h"
#include "classic/paths/UrlVariables.h"
#include "classic/paths/VariablePaths.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "classic/tests/ClassicCallsFixture.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/ScriptThread.h"
#include "player/runtime/ZVGlobals.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace classic::test {
namespace {

// A display object of the fake tree.
struct Node {
  Node* parent = nullptr;
  std::vector<Node*> children;
  uintptr_t name = kAtomUndefined;
  int32_t kind = player::kSpriteCharacter;
  bool lockRoot = false;
  int32_t level = 0;
  std::unique_ptr<player::ScriptThread> timeline;
};

player::SObject* asObject(Node* node) { return reinterpret_cast<player::SObject*>(node); }
Node* asNode(player::SObject* object) { return reinterpret_cast<Node*>(object); }

struct Tree : TargetPathHost {
  player::SObject* displayObjectOf(player::ScriptThread* timeline) override {
    auto it = byTimeline.find(timeline);
    return it == byTimeline.end() ? nullptr : asObject(it->second);
  }
  player::ScriptThread* timelineOf(player::SObject* o) override { return asNode(o)->timeline.get(); }
  player::SObject* parentOf(player::SObject* o) override { return asObject(asNode(o)->parent); }
  player::SObject* firstChildOf(player::SObject* o) override {
    return asNode(o)->children.empty() ? nullptr : asObject(asNode(o)->children.front());
  }
  player::SObject* nextSiblingOf(player::SObject* o) override {
    Node* n = asNode(o);
    auto& siblings = n->parent->children;
    for (size_t i = 0; i + 1 < siblings.size(); ++i)
      if (siblings[i] == n) return asObject(siblings[i + 1]);
    return nullptr;
  }
  uintptr_t nameOf(player::SObject* o) override { return asNode(o)->name; }
  int32_t characterKindOf(player::SObject* o) override { return o ? asNode(o)->kind : -1; }
  bool lockRoot(player::SObject* o) override { return asNode(o)->lockRoot; }
  bool lockRootOverride() override { return overrideLockRoot; }
  // Level 0, and a high level that only privileged code may name.
  player::SObject* levelRoot(int32_t level) override {
    return level == 0 || level == 0x7f000000 ? asObject(level0) : nullptr;
  }
  bool levelAccessRestricted() override { return restricted; }
  bool restricted = false;
  int32_t levelNumberOf(player::SObject* root) override { return asNode(root)->level; }
  player::SObject* stageRoot() override { return asObject(&stage); }
  player::SObject* rootMovieObject() override { return asObject(level0); }
  void setDisplayProperty(player::ScriptThread*, int32_t index, double value) override {
    stores += std::to_string(index) + "=" + std::to_string(int(value)) + ";";
  }
  void setFocusRect(player::ScriptThread*, int32_t state) override {
    stores += "focus=" + std::to_string(state) + ";";
  }
  void setQuality(const char* name) override { stores += std::string("quality=") + name + ";"; }
  double displayProperty(player::ScriptThread*, int32_t index) override { return index * 10.5; }
  const char* movieUrlOf(player::ScriptThread*) override { return movieUrl; }
  bool movieHidesUrl(player::ScriptThread*) override { return hidesUrl; }
  void refreshEditText(player::SObject* o) override { refreshed.push_back(asNode(o)); }
  std::vector<Node*> refreshed;
  std::string stores;
  const char* movieUrl = "http://host2.example.com:8080/deep/movie.swf?secret=1";
  bool hidesUrl = false;

  Node stage;
  Node* level0 = nullptr;
  std::deque<Node> nodes;
  std::map<player::ScriptThread*, Node*> byTimeline;
  bool overrideLockRoot = false;
};

// A text field that records its text.
struct Field : BoundTextField {
  bool onDisplayList() override { return shown; }
  void setText(const char* t) override { text = t; }
  void invalidate() override { ++redraws; }
  void setChanged(bool c) override { changed = c; }
  void setScroll(int32_t line) override { scroll = line; }
  bool shown = true;
  std::string text = "<unset>";
  int redraws = 0;
  bool changed = false;
  int32_t scroll = -1;
};

class PathsTest : public ClassicCallsTest {
 protected:
  void SetUp() override {
    ClassicCallsTest::SetUp();
    seams.state = &state;
    seams.globals = &globals;
    paths = std::make_unique<TargetPaths>(*calls, seams, tree);
    tree.stage.kind = player::kStageCharacter;
    tree.stage.timeline.reset();
    tree.level0 = add(&tree.stage, nullptr, player::kStageCharacter);
    a = add(tree.level0, "a");
    b = add(tree.level0, "b");
    c = add(a, "c");
    dotted = add(tree.level0, "a.c");
    unnamed = add(b, nullptr);
    movie = add(tree.level0, "m", player::kLoadedMovieRoot);
    movie->lockRoot = true;
    inner = add(movie, "n");
    longOuter = add(tree.level0, std::string(127, 'x').c_str());
    longInner = add(longOuter, std::string(73, 'x').c_str());
  }
  void TearDown() override {
    paths.reset();
    tree.nodes.clear();
    ClassicCallsTest::TearDown();
  }
  Node* add(Node* parent, const char* nodeName, int32_t kind = player::kSpriteCharacter) {
    Node& n = tree.nodes.emplace_back();
    n.parent = parent;
    n.kind = kind;
    if (nodeName) n.name = name(nodeName).m_data;
    n.timeline = std::make_unique<player::ScriptThread>(nullptr, movieSeams);
    tree.byTimeline[n.timeline.get()] = &n;
    parent->children.push_back(&n);
    return &n;
  }
  ScriptObject* objectOf(Node* n) { return timelineScriptObject(*names, n->timeline.get()); }
  // What the path names from the node: a node's label, "global", "object"
  // for another object, "-" for nothing.
  std::string resolve(Node* from, const char* path, uint32_t flags = 0) {
    ScriptObject* found = paths->resolveTargetPath(objectOf(from), path, flags, nullptr);
    if (!found) return "-";
    if (found == globals.global) return "global";
    player::ScriptThread* t = found->getScriptThread();
    if (!t) return "object";
    Node* n = tree.byTimeline[t];
    return n == tree.level0 ? "level0" : text(ScriptAtom{n->name});
  }
  std::string pathOf(Node* n, char separator) {
    std::string out;
    paths->getTargetPath(out, n->timeline.get(), separator, false);
    return out;
  }

  player::MovieSeams movieSeams;
  ClassicCallSeams seams;
  Tree tree;
  std::unique_ptr<TargetPaths> paths;
  Node *a, *b, *c, *dotted, *unnamed, *movie, *inner, *longOuter, *longInner;
};

TEST_F(PathsTest, ThePathTable) {
  const std::string x200(200, 'x'), x73(73, 'x');
  struct Case {
    Node* from;
    const char* path;
    std::string names;
  } cases[] = {
      {a, "_level0", "level0"},
      {a, "/", "level0"},
      {c, "_root", "level0"},
      {a, "_level0/a", "a"},
      {a, "_level0.a", "a"},
      {a, "_level0.a.c", "c"},
      {a, "/a/c", "c"},
      {tree.level0, "a/../b", "b"},
      {a, "../b", "b"},
      {c, "_parent", "a"},
      {c, "_root.b", "b"},
      {c, "_level0:a", "a"},
      {tree.level0, "a.c", "c"},
      {tree.level0, "_global", "global"},
      {tree.level0, x200.c_str(), x73},  // 127 characters, then 73
      {tree.level0, "_level9", "-"},
      {tree.level0, "nothing", "-"},
      {tree.level0, "_parent", "-"},
      {tree.level0, "", "-"},
      {a, "/a/c/../../b", "b"},
  };
  for (const Case& k : cases) EXPECT_EQ(resolve(k.from, k.path), k.names) << k.path;
}

TEST_F(PathsTest, VersionFourNamesKeepTheirDots) {
  state.context = true;
  state.version4 = true;
  EXPECT_EQ(resolve(tree.level0, "a.c"), "a.c");  // one name, not two
  EXPECT_EQ(resolve(c, "_root"), "-");            // no keywords in version-4 code
  EXPECT_EQ(resolve(tree.level0, "a/c"), "c");
  EXPECT_EQ(resolve(tree.level0, "_global"), "-");  // known from version 6 only
}

TEST_F(PathsTest, TheLockRootStopsTheClimbToRoot) {
  EXPECT_EQ(resolve(inner, "_root"), "m");
  tree.overrideLockRoot = true;
  EXPECT_EQ(resolve(inner, "_root"), "level0");
}

TEST_F(PathsTest, LevelsNeedTheirRights) {
  player::test::TestSecurityContexts contexts(gc);
  player::SecurityContext* privileged = contexts.privileged();
  EXPECT_EQ(resolve(a, "_level2130706432"), "-");  // above 0x7efffffc
  names->current = privileged;
  EXPECT_EQ(resolve(a, "_level2130706432"), "level0");
  EXPECT_EQ(resolve(a, "_plumo0"), "level0");
  tree.restricted = true;
  EXPECT_EQ(resolve(a, "_level0"), "-");
  names->current = nullptr;
}

TEST_F(PathsTest, CanonicalTargetsOfLoads) {
  struct Case {
    Node* base;
    const char* path;
    std::string canonical;
    bool keepsFlag;
  } cases[] = {
      {a, "_level2", "_level2", false}, {tree.level0, "a", "/a", true}, {a, "", "/a", true},
      {a, "/", "_level0", false},       {a, "nothing", "", true},
  };
  for (const Case& k : cases) {
    uint32_t flags = 0x41;
    EXPECT_EQ(paths->canonicalTargetPath(k.path, objectOf(k.base), &flags), k.canonical) << k.path;
    EXPECT_EQ(flags, k.keepsFlag ? 0x41u : 0x1u) << k.path;
  }
  EXPECT_EQ(paths->canonicalTargetPath("a", objectOf(tree.level0), nullptr), "a");  // no flags: unchanged
}

TEST_F(PathsTest, VariablesAlongThePath) {
  ScriptObject* plain = object();
  set(objectOf(tree.level0), "v", value(plain));
  ScriptAtom clip;
  ScriptAtom::initHandle(clip, *names, b->timeline.get());
  set(plain, "w", clip);
  EXPECT_EQ(resolve(tree.level0, "v"), "object");
  EXPECT_EQ(resolve(tree.level0, "v.w"), "b");  // a timeline's object leads back into the tree
  EXPECT_EQ(resolve(tree.level0, "v.w.c"), "-");
  EXPECT_EQ(resolve(tree.level0, "v", TargetPaths::kNoVariableSegments), "-");
  EXPECT_EQ(resolve(tree.level0, "v/missing"), "-");
}

TEST_F(PathsTest, PathsOfTimelines) {
  EXPECT_EQ(pathOf(c, '.'), "_level0.a.c");
  EXPECT_EQ(pathOf(c, '/'), "/a/c");
  EXPECT_EQ(pathOf(tree.level0, '.'), "_level0");
  EXPECT_EQ(pathOf(tree.level0, '/'), "/");
  EXPECT_EQ(pathOf(unnamed, '.'), "_level0.b.?");
  EXPECT_EQ(c->timeline->classicDotPath, "_level0.a.c");  // cached on the timeline
  // Object handles name timelines by these paths, found again from the root.
  EXPECT_EQ(names->targetPathOf(c->timeline.get()), "_level0.a.c");
  EXPECT_EQ(names->resolveTargetPathFromRoot("_level0.a.c"), objectOf(c));
  set(objectOf(tree.level0), "v", value(objectOf(c)));
  EXPECT_EQ(names->resolveTargetPathFromRoot("v"), nullptr);  // never through a variable
  std::string level;
  TargetPaths::appendLevelName(level, TargetPaths::kGlobalLevel);
  EXPECT_EQ(level, "_global");
  // A timeline without a display object is named by its level.
  player::ScriptThread loose(nullptr, movieSeams);
  EXPECT_TRUE(paths->getTargetPath(level, &loose, '/', false));
  EXPECT_EQ(level, "/");
}

TEST_F(PathsTest, VariableReferencesWithAPath) {
  set(objectOf(c), "x", number(4));
  ScriptObject* global = globals.global;
  set(global, "g", number(8));
  struct Case {
    const char* name;
    std::string value;
  } cases[] = {
      {"a.c.x", "4"}, {"/a/c:x", "4"}, {"a/c:x", "4"}, {"g", "8"}, {".x", "-"}, {":x", "-"}, {"a.c.y", "-"},
  };
  for (const Case& k : cases) {
    HeldAtom out, self;
    const bool found =
        paths->resolveVariableTarget(tree.level0->timeline.get(), name(k.name), out.atom, self.atom, 0);
    EXPECT_EQ(found ? text(out.atom) : "-", k.value) << k.name;
  }
  // A slash path alone names the timeline itself.
  HeldAtom out, self;
  ASSERT_TRUE(
      paths->resolveVariableTarget(tree.level0->timeline.get(), name("/a/c"), out.atom, self.atom, 0));
  EXPECT_EQ(objectOfAtom(out.atom), objectOf(c));

  paths->setVariableByPathText(tree.level0->timeline.get(), "a/c:y", "set");
  EXPECT_EQ(text(get(objectOf(c), "y")), "set");
  paths->setVariableByPathText(tree.level0->timeline.get(), ".z", "lost");
  EXPECT_EQ(get(objectOf(tree.level0), "z").m_data, kAtomUndefined);
  EXPECT_EQ(get(objectOf(tree.level0), ".z").m_data, kAtomUndefined);
}

// A variable's text from a timeline: by name along its scopes, by slash
// and dot paths, and nothing for what no path reaches.
TEST_F(PathsTest, VariableTextsSeenFromATimeline) {
  set(objectOf(a), "x", number(1.5));
  set(objectOf(c), "s", string("caf\xC3\xA9"));
  const struct {
    Node* from;
    const char* name;
    const char* text;
  } cases[] = {
      {a, "x", "1.5"},         {c, "s", "caf\xC3\xA9"},
      {b, "/a:x", "1.5"},      {b, "_level0.a.c.s", "caf\xC3\xA9"},
      {c, "_parent.x", "1.5"}, {a, "missing", ""},
      {b, "/nowhere:x", ""},   {a, "", ""},
  };
  for (const auto& k : cases)
    EXPECT_EQ(getVariableString(*paths, k.from->timeline.get(), k.name), k.text) << k.name;
}

TEST_F(PathsTest, DisplayPropertiesByIndex) {
  player::ScriptThread* t = a->timeline.get();
  const struct {
    int32_t index;
    ScriptAtom value;
  } stores[] = {
      {0, string("5")},     // a number's text
      {6, number(50)},      //
      {11, number(1)},      // _target: ignored
      {15, number(1)},      // _url: ignored
      {2, string("wide")},  // NaN: ignored
      {17, ScriptAtom()},   // _focusrect undefined: inherit
      {17, number(0)},      //
      {19, string("LOW")},  // _quality by name
  };
  for (const auto& s : stores) paths->setDisplayPropertyValue(t, s.index, s.value);
  EXPECT_EQ(tree.stores, "0=5;6=50;focus=-1;focus=0;quality=LOW;");
  // A timeline without a display object takes nothing.
  player::ScriptThread loose(nullptr, movieSeams);
  tree.stores.clear();
  paths->setDisplayPropertyValue(&loose, 0, number(1));
  EXPECT_EQ(tree.stores, "");
}

TEST_F(PathsTest, ABoundFieldFollowsItsVariable) {
  Field field, hidden;
  hidden.shown = false;
  paths->editTexts().bind("_level0.a.t", &hidden);
  paths->editTexts().bind("_level0.a.t", &field);
  set(objectOf(a), "t", string("hello"));
  EXPECT_EQ(paths->pendingRefreshCount(), 1);
  paths->flushBoundTextFields();
  EXPECT_EQ(field.text, "hello");
  EXPECT_EQ(hidden.text, "<unset>");  // off the display list
  EXPECT_EQ(paths->pendingRefreshCount(), 0);
  paths->setVariableByPathText(tree.level0->timeline.get(), "a:t", "again");
  paths->flushBoundTextFields();
  EXPECT_EQ(field.text, "again");
  EXPECT_EQ(text(get(objectOf(a), "t")), "again");  // the variable keeps its value
  // Other variables of the timeline are not bound.
  set(objectOf(a), "u", string("free"));
  EXPECT_EQ(paths->pendingRefreshCount(), 0);
  paths->editTexts().unbind("_level0.a.t", &field);
  paths->editTexts().unbind("_level0.a.t", &hidden);
  EXPECT_FALSE(paths->hasBoundFields());
}

// The fields of one variable chain newest first; any one of them leaves
// without taking the others along, and the last one takes the entry.
TEST_F(PathsTest, TheFieldsOfOneVariableLeaveTheChainOneByOne) {
  Field oldest, middle, newest;
  EditTextTable& table = paths->editTexts();
  auto chain = [&] {
    std::vector<BoundTextField*> fields;
    for (BoundTextField* f = table.fieldsOf("_level0.a.t"); f; f = f->nextBinding) fields.push_back(f);
    return fields;
  };
  for (Field* f : {&oldest, &middle, &newest}) table.bind("_level0.a.t", f);
  EXPECT_EQ(chain(), (std::vector<BoundTextField*>{&newest, &middle, &oldest}));
  EXPECT_EQ(table.fieldsOf("_LEVEL0.A.T"), &newest);
  table.setCaseSensitive(true);
  EXPECT_EQ(table.fieldsOf("_LEVEL0.A.T"), nullptr);
  table.setCaseSensitive(false);
  table.unbind("_level0.a.t", &middle);
  EXPECT_EQ(chain(), (std::vector<BoundTextField*>{&newest, &oldest}));
  table.unbind("_level0.a.t", &oldest);
  EXPECT_EQ(chain(), (std::vector<BoundTextField*>{&newest}));
  table.unbind("_level0.a.t", &newest);
  EXPECT_TRUE(chain().empty());
  EXPECT_FALSE(paths->hasBoundFields());
}

// "scroll" stored on an object whose primitive value names a bound variable
// refreshes that variable's fields and scrolls the first one to the line
// before the value; on any other object it is a variable like the rest.
TEST_F(PathsTest, AScrollStoreScrollsTheFirstFieldOfTheNamedVariable) {
  Field first, second;
  paths->editTexts().bind("_level0.a.t", &second);
  paths->editTexts().bind("_level0.a.t", &first);
  set(objectOf(a), "t", string("long text"));
  ScriptObject* bound = object();
  bound->setPrimitiveValue(name("_level0.a.t"));
  set(objectOf(tree.level0), "s", value(bound));
  paths->setVariableByPath(tree.level0->timeline.get(), name("s.scroll"), number(3));
  EXPECT_EQ(first.scroll, 2);
  EXPECT_EQ(second.scroll, -1);
  EXPECT_EQ(first.text, "long text");  // refreshed before the scroll
  EXPECT_EQ(paths->pendingRefreshCount(), 0);
  EXPECT_EQ(get(bound, "scroll").m_data, kAtomUndefined);

  ScriptObject* unbound = object();
  unbound->setPrimitiveValue(name("_level0.a.u"));
  set(objectOf(tree.level0), "p", value(unbound));
  paths->setVariableByPath(tree.level0->timeline.get(), name("p.scroll"), number(3));
  EXPECT_EQ(text(get(unbound, "scroll")), "3");
  EXPECT_EQ(first.scroll, 2);
  paths->editTexts().unbind("_level0.a.t", &first);
  paths->editTexts().unbind("_level0.a.t", &second);
}

// Over a subtree only: bound variables of its clips are unbound with their
// values kept and leave the pending refreshes, the clips' cached paths go;
// a clip outside the subtree stays bound.
TEST_F(PathsTest, ReleasingASubtreesBindingsKeepsTheValues) {
  Field inA, inC, inB;
  paths->editTexts().bind("_level0.a.t", &inA);
  paths->editTexts().bind("_level0.a.c.u", &inC);
  paths->editTexts().bind("_level0.b.w", &inB);
  set(objectOf(a), "t", string("one"));
  set(objectOf(c), "u", string("two"));
  set(objectOf(b), "w", string("three"));
  EXPECT_EQ(paths->pendingRefreshCount(), 3);
  EXPECT_EQ(pathOf(c, '.'), "_level0.a.c");
  auto bound = [&](Node* n, const char* variable) {
    return (objectOf(n)->findVariableNamed(variable)->valueAtom().m_data & kAtomTagMask) == kAtomBound;
  };
  ASSERT_TRUE(bound(a, "t") && bound(c, "u") && bound(b, "w"));

  paths->releaseTextFieldBindings(asObject(a));
  EXPECT_FALSE(bound(a, "t"));
  EXPECT_FALSE(bound(c, "u"));
  EXPECT_TRUE(bound(b, "w"));
  EXPECT_EQ(text(get(objectOf(a), "t")), "one");
  EXPECT_EQ(text(get(objectOf(c), "u")), "two");
  EXPECT_TRUE(c->timeline->classicDotPath.empty());
  EXPECT_TRUE(c->timeline->classicSlashPath.empty());
  EXPECT_EQ(paths->pendingRefreshCount(), 1);
  paths->flushBoundTextFields();
  EXPECT_EQ(inB.text, "three");
  EXPECT_EQ(inA.text, "<unset>");
  EXPECT_EQ(inC.text, "<unset>");
  for (auto [path, field] : {std::pair{"_level0.a.t", &inA}, {"_level0.a.c.u", &inC}, {"_level0.b.w", &inB}})
    paths->editTexts().unbind(path, field);
}

// Edit-text objects of the subtree are refreshed depth first; none outside.
TEST_F(PathsTest, RefreshingASubtreesTextFields) {
  Node* first = add(a, "f1", player::kEditTextCharacter);
  Node* deep = add(c, "f2", player::kEditTextCharacter);
  Node* last = add(a, "f3", player::kEditTextCharacter);
  add(b, "f4", player::kEditTextCharacter);
  paths->refreshTextFields(asObject(a));
  EXPECT_EQ(tree.refreshed, (std::vector<Node*>{deep, first, last}));
  tree.refreshed.clear();
  paths->refreshTextFields(asObject(deep));
  EXPECT_EQ(tree.refreshed, std::vector<Node*>{deep});
}

// Level names compare exactly under the version-7 rules, in any case before.
TEST_F(PathsTest, LevelNamesByTheVersionsRules) {
  EXPECT_EQ(resolve(a, "_LEVEL0"), "level0");
  EXPECT_EQ(resolve(a, "_LEVEL0.a"), "a");
  names->version7 = true;
  EXPECT_EQ(resolve(a, "_LEVEL0"), "-");
  EXPECT_EQ(resolve(a, "_level0.a"), "a");
  names->version7 = false;
}

// The normalized text of a variable's path from a start clip's names.
TEST_F(PathsTest, TheVariablePathTable) {
  const PathStart levelRoot;
  PathStart inB;
  inB.names = {"a", "b"};
  PathStart inThree;
  inThree.level = 3;
  inThree.names = {"q"};
  PathRules slashOnly;
  slashOnly.dotSyntax = false;
  PathRules exact;
  exact.caseSensitive = true;
  const PathRules dotted;
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "/n";
  std::string kept = "_level0";
  for (int i = 0; i < 255; ++i) kept += "/n";
  const struct {
    const PathStart& start;
    std::string path;
    const PathRules& rules;
    std::string normalized;
  } cases[] = {
      {levelRoot, "/a/b:v", dotted, "_level0/a/b:v"},
      {inB, "/a/b:v", dotted, "_level0/a/b:v"},
      {inThree, "/a/b:v", dotted, "_level3/a/b:v"},
      {inB, "_root.a.b.v", dotted, "_level0/a/b:v"},
      {inB, "../x", dotted, "_level0/a:x"},
      {inB, "..:x", dotted, "_level0/a:x"},
      {inB, "_parent._parent.y", dotted, "_level0:y"},
      {inB, "_global.g", dotted, "_level0/a/b:g"},
      {inB, "_level2/c:v", dotted, "_level2/c:v"},
      {inB, "_plumo3.v", dotted, "_level3:v"},
      {inB, "_LEVEL3.v", dotted, "_level3:v"},
      {inB, "_LEVEL3.v", exact, "_level0/a/b/_LEVEL3:v"},
      {inB, "c.d:x.y", dotted, "_level0/a/b/c/d:x.y"},
      {inB, "c.d", slashOnly, "_level0/a/b:c.d"},
      {levelRoot, std::string(200, 'z') + ":v", dotted, "_level0/" + std::string(126, 'z') + ":v"},
      {levelRoot, deep, dotted, kept + ":n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalizeTargetPath(c.start, c.path, c.rules), c.normalized) << c.path.substr(0, 40);
  }
}

// A variable's path from the clip that holds it, whatever the start; a
// climb is normalized from the start's names.
TEST_F(PathsTest, TargetPathsOfVariables) {
  for (Node* from : {tree.level0, a, c, b}) {
    EXPECT_EQ(targetPathOfVariable(*paths, objectOf(from), "/a/c:v"), "_level0/a/c:v");
  }
  EXPECT_EQ(targetPathOfVariable(*paths, objectOf(c), "../x"), "_level0/a:x");
  EXPECT_EQ(targetPathOfVariable(*paths, objectOf(tree.level0), "a:w"), "_level0/a:w");
  EXPECT_EQ(targetPathOfVariable(*paths, objectOf(tree.level0), "nothing/here:w"), "_level0/nothing/here:w");

  std::string rest;
  EXPECT_EQ(splitTargetAndVariable(*paths, "a/c:x", objectOf(tree.level0), rest), objectOf(c));
  EXPECT_EQ(rest, "x");
  EXPECT_EQ(splitTargetAndVariable(*paths, "a.c.y", objectOf(tree.level0), rest), objectOf(c));
  EXPECT_EQ(rest, "y");
  EXPECT_EQ(splitTargetAndVariable(*paths, "plain", objectOf(b), rest), objectOf(b));
  EXPECT_EQ(rest, "plain");
  EXPECT_EQ(splitTargetAndVariable(*paths, "missing:x", objectOf(tree.level0), rest), nullptr);

  // The checked search answers null for a clip the running code may not reach.
  EXPECT_EQ(findTargetObjectChecked(*paths, objectOf(tree.level0), "a/c", true, nullptr), c->timeline.get());
  names->unreachable = objectOf(c);
  EXPECT_EQ(findTargetObjectChecked(*paths, objectOf(tree.level0), "a/c", true, nullptr), nullptr);
  names->unreachable = nullptr;
}

// The lookup stops after 256 prototypes, hides variables of a later
// version, and finds nothing in an object the running code may not reach.
TEST_F(PathsTest, TheVariableLookup) {
  PlayerVariableLookup lookup(*calls);
  std::vector<ScriptObject*> chain;
  for (int i = 0; i < 300; ++i) chain.push_back(object());
  gc::GCRoot chainRoot(gc, chain.data(), chain.size() * sizeof(ScriptObject*));
  for (int i = 0; i + 1 < 300; ++i) set(chain[size_t(i)], "__proto__", value(chain[size_t(i) + 1]));
  set(chain[200], "near", number(1));
  set(chain[299], "far", number(2));
  HeldAtom out;
  ScriptObject* owner = nullptr;
  EXPECT_TRUE(lookup.lookupVariable(chain[0], name("near"), out.atom, 0, false, &owner));
  EXPECT_EQ(owner, chain[200]);
  EXPECT_FALSE(lookup.tooDeep());
  EXPECT_FALSE(lookup.lookupVariable(chain[0], name("far"), out.atom, 0, false, nullptr));
  EXPECT_TRUE(lookup.tooDeep());

  ScriptObject* o = object();
  o->setVariable(name("seven"), number(7), kFromVersion7);
  const struct {
    int32_t version;
    bool seen;
  } versions[] = {{6, false}, {7, true}, {10, true}};
  for (const auto& v : versions) {
    names->version = v.version;
    EXPECT_EQ(lookup.lookupVariable(o, name("seven"), out.atom, 0, false, nullptr), v.seen) << v.version;
  }
  names->version = 10;
  EXPECT_TRUE(variableVisible(0x100, 5));
  EXPECT_FALSE(variableVisible(0x100, 6));
  EXPECT_FALSE(variableVisible(kFromVersion10, 9));
  EXPECT_TRUE(variableVisible(kDontEnumerate | kDontDelete, 4));

  player::test::TestSecurityContexts contexts(gc);
  names->current = contexts.remote(1);
  names->unreachable = o;
  EXPECT_FALSE(lookup.lookupVariable(o, name("seven"), out.atom, 0, false, nullptr));
  EXPECT_FALSE(lookup.setVariable(o, name("other"), number(1)));
  names->unreachable = nullptr;
  names->current = nullptr;
}

// A getter found on a prototype runs with the object the lookup started
// from as this, so it reads that object's own state.
TEST_F(PathsTest, APrototypeGetterRunsOnTheObjectLookedUp) {
  PlayerVariableLookup lookup(*calls);
  ScriptObject* prototype = object();
  ScriptObject* getter = native([](ScriptObject*, void* record) {
    auto* call = static_cast<NativeCallInfo*>(record);
    ScriptObject* self = objectOfAtom(call->thisValue);
    ScriptProperty* own = self ? self->findVariable(call->player->nameAtom("own")) : nullptr;
    if (own) ScriptAtom::assign(call->result, own->value);
  });
  ASSERT_TRUE(prototype->addProperty(name("size"), value(getter), ScriptAtom{}, 0));
  ScriptObject* instance = object();
  set(instance, "__proto__", value(prototype));
  set(instance, "own", number(12));
  set(prototype, "own", number(99));
  HeldAtom out;
  ScriptObject* owner = nullptr;
  ASSERT_TRUE(lookup.lookupVariable(instance, name("size"), out.atom, 0, false, &owner));
  EXPECT_EQ(owner, prototype);
  EXPECT_EQ(text(out.atom), "12");
}

// A clip of another domain that hides its URL shows the running code only
// its server root; its own code, and code it grants access, see it whole.
TEST_F(PathsTest, AForeignClipsUrlIsCutToItsServerRoot) {
  player::test::TestSecurityContexts contexts(gc);
  player::SecurityContext* mine = contexts.remote(1);
  player::SecurityContext* theirs = contexts.remote(2);
  const char* url = "http://host2.example.com:8080/deep/path/movie.swf?secret=1";
  EXPECT_EQ(visibleMovieUrl(url, true, mine, theirs), "http://host2.example.com:8080/");
  EXPECT_EQ(visibleMovieUrl(url, true, theirs, theirs), url);
  EXPECT_EQ(visibleMovieUrl(url, false, mine, theirs), url);
  EXPECT_EQ(visibleMovieUrl("file:///local/movie.swf", true, mine, theirs), "");
}

// A clip's properties by index: its slash path, its name and its movie's
// URL as text, the display properties as numbers; the URL of a movie that
// hides it shows foreign code only its server root, and its own code all.
TEST_F(PathsTest, MovieClipPropertiesByIndex) {
  player::test::TestSecurityContexts contexts(gc);
  player::SecurityContext* mine = contexts.remote(1);
  player::SecurityContext* theirs = contexts.remote(2);
  objectOf(c)->setSecurityContext(theirs);
  auto read = [&](Node* n, int32_t index) {
    ScriptAtom out;
    if (!paths->getMovieClipProperty(n->timeline.get(), index, out)) return std::string("-");
    // The player's one empty string converts to no text.
    const std::string t = text(out);
    std::string shown = isStringKind(out) ? "'" + (t == "<none>" ? "" : t) + "'" : t;
    ScriptAtom::setUndefined(out);
    return shown;
  };
  const struct {
    Node* clip;
    int32_t index;
    const char* value;
  } cases[] = {
      {c, 11, "'/a/c'"}, {b, 11, "'/b'"},
      {c, 13, "'c'"},    {unnamed, 13, "''"},
      {c, 0, "0"},       {c, 6, "63"},
      {c, 21, "220.5"},  {c, 15, "'http://host2.example.com:8080/deep/movie.swf?secret=1'"},
  };
  for (const auto& k : cases) EXPECT_EQ(read(k.clip, k.index), k.value) << k.index;
  tree.hidesUrl = true;
  names->current = mine;
  EXPECT_EQ(read(c, 15), "'http://host2.example.com:8080/'") << "foreign code";
  names->current = theirs;
  EXPECT_EQ(read(c, 15), "'http://host2.example.com:8080/deep/movie.swf?secret=1'") << "its own code";
  names->current = nullptr;
  objectOf(c)->setSecurityContext(nullptr);
  player::ScriptThread loose(nullptr, movieSeams);
  ScriptAtom out;
  EXPECT_FALSE(paths->getMovieClipProperty(&loose, 0, out)) << "no display object";
  EXPECT_FALSE(paths->getMovieClipProperty(nullptr, 11, out));
}

// Decoded variable text lands on a timeline's object through the paths.
TEST_F(PathsTest, UrlVariablesBecomeVariablesOfTheTarget) {
  ScriptObject* script = object();
  decodeUrlVariables(*paths, objectOf(a), "x=1&name=caf%C3%A9&=skip&y", false, 10, false, script);
  EXPECT_EQ(text(get(objectOf(a), "x")), "1");
  EXPECT_EQ(text(get(objectOf(a), "name")), "caf\xC3\xA9");
  // A name without "=" gets the empty string.
  const ScriptAtom empty = get(objectOf(a), "y");
  EXPECT_TRUE(isStringKind(empty));
  EXPECT_EQ(text(get(script, "x")), "1");
}

}  // namespace
}  // namespace classic::test
