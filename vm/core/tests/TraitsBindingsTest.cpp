// TraitsBindings: accessor pairs, the override legality table, protected
// names seen through the subclass's protected namespace, interfaces
// satisfied by public methods, the same-pool rule for slot ids, trait
// names of any name or any namespace, the slots a build refuses, a verbose
// pool's report and a catch block's scope.
#include "vm/core/tests/RecordingStream.h"
#include "vm/core/tests/TraitsFixture.h"

namespace velmora::test {
namespace {

// Each test writes its records into the block, calls finish to make the pool, wraps the records in
// Traits with declared, and compares what find returns with makeBinding values. finish hands the
// pool a pointer to the block's bytes and their size at that moment, so nothing may be written to
// the block afterwards. This is why the table-driven tests loop over their cases twice, first to
// write the records and then to build from them.
class TraitsBindingsTest : public TraitsTestBase {
 protected:
  // Builds with a toplevel; the id of the raised error, or 0.
  int32_t buildRaising(Traits* t) {
    // The error hook installed by startTraits throws out of the build, so a refused build stops at
    // its first error and only the id survives.
    try {
      TraitsBindings::build(t, toplevel, false);
    } catch (const VerifyFailure& f) {
      return f.id;
    }
    // Reached only when the build ran to its end, so legal cases expect 0.
    return 0;
  }
};

TEST_F(TraitsBindingsTest, GetterAndSetterMakeOnePairWithTheSetterAtTheNextId) {
  const uint32_t c = block.qname(publicNs, "C"), x = block.qname(publicNs, "x"),
                 m = block.qname(publicNs, "m");
  const uint32_t record = block.instance(c, 0, 0, {});
  block.u30(3);
  block.method(x, kTraitGetter, false, 1);
  block.method(x, kTraitSetter, false, 2);
  block.method(m, kTraitMethod, false, 3);
  finish();
  Traits* t = declared(c, record, nullptr);
  // One lookup gives the getter's id with kind kBindGetSet; the setter is reached as that id plus
  // one.
  EXPECT_EQ(find(t, publicNs, x), makeBinding(0, kBindGetSet));
  // The pair on x uses up ids 0 and 1, so the method that follows lands on 2 and methodCount is 3.
  EXPECT_EQ(find(t, publicNs, m), makeBinding(2, kBindMethod));
  EXPECT_EQ(t->getTraitsBindings()->methodCount, 3u);
}

// The trait a subclass declares over each kind of inherited name.
TEST_F(TraitsBindingsTest, OverrideLegalityTable) {
  const uint32_t b = block.qname(publicNs, "B");
  const char* names[] = {"none", "m", "v", "g", "s", "gs"};
  uint32_t n[6];
  for (int i = 0; i < 6; ++i) n[i] = block.qname(publicNs, names[i]);
  const uint32_t baseRecord = block.instance(b, 0, 0, {});
  // names[0] is left out of the base, so cases with inherited 0 declare a name that is new to the
  // subclass. gs needs two traits for its one name, hence six traits for five names.
  block.u30(6);
  block.method(n[1], kTraitMethod, false);
  block.slot(n[2], 0, 0);
  block.method(n[3], kTraitGetter, false);
  block.method(n[4], kTraitSetter, false);
  block.method(n[5], kTraitGetter, false);
  block.method(n[5], kTraitSetter, false);
  // Each half of an accessor is judged by itself. Over the getter g, a setter without override is
  // legal because no setter is inherited (case 10), and the same setter with override is refused
  // (case 11). A getter over the method m, or a method or getter over the variable v, changes the
  // kind of the name and is refused.
  struct Case {
    int inherited;  // index into names
    uint8_t kind;
    bool isOverride;
    bool legal;
  } cases[] = {
      {0, kTraitMethod, false, true},  {0, kTraitMethod, true, false},  {0, kTraitGetter, false, true},
      {1, kTraitMethod, true, true},   {1, kTraitMethod, false, false}, {1, kTraitGetter, true, false},
      {2, kTraitMethod, true, false},  {2, kTraitGetter, false, false}, {3, kTraitGetter, true, true},
      {3, kTraitGetter, false, false}, {3, kTraitSetter, false, true},  {3, kTraitSetter, true, false},
      {4, kTraitSetter, true, true},   {4, kTraitGetter, false, true},  {5, kTraitGetter, true, true},
      {5, kTraitSetter, false, false}, {5, kTraitMethod, true, false},
  };
  std::vector<std::pair<uint32_t, uint32_t>> subs;  // name, record
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A separate name for each subclass, S0 to S16, because declared registers every class in the
    // pool under its name.
    const uint32_t name = block.qname(publicNs, "S" + std::to_string(i));
    const uint32_t record = block.instance(name, b, 0, {});
    block.u30(1);
    block.method(n[cases[i].inherited], cases[i].kind, cases[i].isOverride);
    subs.push_back({name, record});
  }
  finish();
  Traits* base = declared(b, baseRecord, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    Traits* sub = declared(subs[i].first, subs[i].second, base);
    const int32_t error = buildRaising(sub);
    // For example, case 3 redeclares m with override and must raise nothing, while case 4 does so
    // without override and must raise 1053.
    EXPECT_EQ(error, cases[i].legal ? 0 : 1053) << "case " << i;
    // Slots and methods are numbered separately, each from 0, so comparing an id with the base's
    // methodCount tells nothing about the variable v.
    if (cases[i].legal || cases[i].inherited == 2) continue;
    // Without a toplevel an illegal override binds a new name instead.
    const Binding got = find(sub, publicNs, n[cases[i].inherited]);
    // The base's ids all lie below its methodCount, so an id at or above it was newly handed out
    // and the inherited entry was not reused.
    EXPECT_GE(bindingId(got), base->getTraitsBindings()->methodCount) << "case " << i;
  }
}

TEST_F(TraitsBindingsTest, ProtectedNamesAreInheritedUnderTheSubclassProtectedNamespace) {
  const uint32_t pb = block.ns(kProtectedNamespace, "B"), ps = block.ns(kProtectedNamespace, "S");
  const uint32_t b = block.qname(publicNs, "B"), s = block.qname(publicNs, "S");
  // The same text p becomes two different qualified names, one for each protected namespace; only
  // the build can connect them.
  const uint32_t pInB = block.qname(pb, "p"), pInS = block.qname(ps, "p"), qInS = block.qname(ps, "q");
  const uint32_t baseRecord = block.instance(b, 0, pb, {});
  block.u30(1);
  block.method(pInB, kTraitMethod, false);
  const uint32_t subRecord = block.instance(s, b, ps, {});
  block.u30(2);
  block.method(pInS, kTraitMethod, true);
  block.method(qInS, kTraitMethod, false);
  finish();
  Traits* base = declared(b, baseRecord, nullptr);
  // declared takes just the namespace and name from the multiname, so the protected namespaces
  // have to be set by hand, here and on the subclass, before anything is built.
  base->setProtectedNamespace(nsAt(pb));
  Traits* sub = declared(s, subRecord, base);
  sub->setProtectedNamespace(nsAt(ps));
  EXPECT_EQ(buildRaising(sub), 0);
  // The override takes over the id that p has in B, which is 0, so q gets the next one, 1.
  EXPECT_EQ(find(sub, ps, pInS), find(base, pb, pInB));
  EXPECT_EQ(find(sub, ps, qInS), makeBinding(1, kBindMethod));
  Traits* declarer = nullptr;
  sub->getTraitsBindings()->findBindingAndDeclarer(Multiname(nsAt(ps), nameOf(pInS)), &declarer);
  // B stays the declarer although S has a trait for p too: an override does not introduce the name
  // anew.
  EXPECT_EQ(declarer, base);
}

TEST_F(TraitsBindingsTest, AnInterfaceIsSatisfiedByAPublicMethod) {
  const uint32_t ins = block.ns(kPublicNamespace, "pkg:I");
  const uint32_t i = block.qname(publicNs, "I"), c = block.qname(publicNs, "C");
  // The interface declares f in its own namespace, while the class declares it public. The build
  // has to bind the interface's name in the class to the same method.
  const uint32_t fInI = block.qname(ins, "f"), fPublic = block.qname(publicNs, "f");
  const uint32_t ifaceRecord = block.instance(i, 0, 0, {});
  block.u30(1);
  block.method(fInI, kTraitMethod, false);
  const uint32_t classRecord = block.instance(c, 0, 0, {i});
  block.u30(1);
  block.method(fPublic, kTraitMethod, false);
  finish();
  declared(i, ifaceRecord, nullptr, kTraitsInterface);
  Traits* cls = declared(c, classRecord, nullptr);
  EXPECT_EQ(find(cls, ins, fInI), find(cls, publicNs, fPublic));
  // Two failed lookups would also compare equal, so the line above proves nothing without this
  // one.
  EXPECT_NE(find(cls, ins, fInI), kBindNone);
  cls->resolveWithBases(toplevel);  // the interface check passes
  EXPECT_TRUE(cls->isResolved());
}

TEST_F(TraitsBindingsTest, SlotIdsAreHonouredOnlyWithinOnePool) {
  // Another block declares a base with two slots.
  TraitsBlock other;
  // The fixture's publicNs is an index into its own block, so this block needs an entry of its own
  // for the public namespace.
  const uint32_t otherPublic = other.ns(kPublicNamespace, "");
  const uint32_t ob = other.qname(otherPublic, "OtherBase");
  const uint32_t o1 = other.qname(otherPublic, "o1"), o2 = other.qname(otherPublic, "o2");
  const uint32_t otherRecord = other.instance(ob, 0, 0, {});
  other.u30(2);
  other.slot(o1, 0, 0);
  other.slot(o2, 0, 0);

  const uint32_t r = block.qname(publicNs, "Root"), s = block.qname(publicNs, "Sub"),
                 t = block.qname(publicNs, "Own");
  const uint32_t a = block.qname(publicNs, "a"), b = block.qname(publicNs, "b");
  const uint32_t rootRecord = block.instance(r, 0, 0, {});
  block.u30(2);
  // Written ids count from one and bindings from zero: id 2 puts a in slot 1, and id 1 puts b in
  // slot 0. With the ids in reverse, a result that merely followed trait order would show.
  block.slot(a, 2, 0);  // ids written by the compiler, in reverse
  block.slot(b, 1, 0);
  const uint32_t subRecord = block.instance(s, 0, 0, {});
  block.u30(2);
  block.slot(a, 2, 0);
  block.slot(b, 1, 0);
  const uint32_t ownRecord = block.instance(t, 0, 0, {});
  block.u30(1);
  block.slot(a, 1, 0);  // inside the same-pool base's slots
  finish();
  // This overload returns the new pool without storing it in the fixture, so nsAt and nameOf go on
  // reading the first block's tables.
  PoolObject* otherPool = finish(other);
  Traits* root = declared(r, rootRecord, nullptr);
  EXPECT_EQ(find(root, publicNs, a), makeBinding(1, kBindVar));
  EXPECT_EQ(find(root, publicNs, b), makeBinding(0, kBindVar));

  Traits* foreignBase = declared(ob, otherRecord, nullptr, kTraitsInstance, otherPool);
  Traits* sub = declared(s, subRecord, foreignBase);
  // The written ids 2 and 1 are ignored because the base comes from another pool. Its two slots
  // hold 0 and 1, and a and b follow in trait order as 2 and 3.
  EXPECT_EQ(find(sub, publicNs, a), makeBinding(2, kBindVar));
  EXPECT_EQ(find(sub, publicNs, b), makeBinding(3, kBindVar));

  Traits* own = declared(t, ownRecord, root);
  // Id 1 means slot 0, which the root already uses for b.
  EXPECT_EQ(buildRaising(own), 1053);
  EXPECT_EQ(find(own, publicNs, a), makeBinding(1, kBindVar)) << "skipped: the base's slot stays";
}

// A trait named by a QName of namespace index 0 (any namespace) or of name
// index 0 (any name) can never be looked up: with a toplevel the traits are
// refused (#1107), without one the trait binds nothing and the others bind.
TEST_F(TraitsBindingsTest, TraitNamesOfAnyNamespaceOrAnyNameAreRefused) {
  const uint32_t c = block.qname(publicNs, "C"), kept = block.qname(publicNs, "kept");
  const uint32_t anyNamespaceSlot = block.qname(0, "x"), anyNamespaceMethod = block.qname(0, "m");
  // qname always writes a string and so cannot give name index 0; this entry is put together by
  // hand. The position is recorded first because it must point at the start of the entry.
  block.multinames.push_back(block.here());
  block.multiname(kMultinameQName, {publicNs, 0});
  const uint32_t anyName = uint32_t(block.multinames.size() - 1);
  struct Case {
    const char* what;
    uint32_t name;
    bool slot;
  } cases[] = {{"slot of any namespace", anyNamespaceSlot, true},
               {"method of any namespace", anyNamespaceMethod, false},
               {"slot of any name", anyName, true}};
  std::vector<uint32_t> records;
  for (const Case& k : cases) {
    records.push_back(block.instance(c, 0, 0, {}));
    block.u30(2);
    if (k.slot) block.slot(k.name, 0, 0);
    else block.method(k.name, kTraitMethod, false);
    // A good slot listed after the bad trait shows that the build carries on past it.
    block.slot(kept, 0, 0);
  }
  finish();
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The two builds use separate Traits over the same record, so the second does not depend on
    // what the refused one left behind.
    Traits* refused = declared(c, records[i], nullptr);
    EXPECT_EQ(buildRaising(refused), 1107) << cases[i].what;
    Traits* quiet = declared(c, records[i], nullptr);
    TraitsBindings* bindings = quiet->getTraitsBindings();
    ASSERT_NE(bindings, nullptr) << cases[i].what;
    EXPECT_EQ(bindings->methodCount, 0u) << cases[i].what;
    // kept gets slot 0 even where the bad trait is a slot listed ahead of it, so a skipped trait
    // uses up no slot number.
    EXPECT_EQ(find(quiet, publicNs, kept), makeBinding(0, kBindVar)) << cases[i].what;
  }
}

// Slot traits that a build with a toplevel refuses, each by its error.
TEST_F(TraitsBindingsTest, IllegalSlotsAreRefusedWithAToplevel) {
  const uint32_t x = block.qname(publicNs, "x"), y = block.qname(publicNs, "y");
  const uint32_t z = block.qname(publicNs, "z"), w = block.qname(publicNs, "w"),
                 v = block.qname(publicNs, "v");
  const uint32_t b = block.qname(publicNs, "B");
  const uint32_t baseRecord = block.instance(b, 0, 0, {});
  block.u30(2);
  // The base fills slots 0 and 1, so for a subclass in the same pool ids 1 and 2 are taken and 3
  // is the first free one.
  block.slot(x, 1, 0);
  block.slot(y, 2, 0);
  // Slot id 0 leaves the number to the build. The zero-id slots listed with z keep the trait count
  // level with z's id, two traits for id 2 and three for id 3. Otherwise these cases could run
  // into the rule on ids beyond the trait count, as x does with id 3 in a list of one.
  struct Case {
    const char* what;
    bool inInterface, withBase;
    std::vector<std::pair<uint32_t, uint32_t>> slots;  // name, slot id
    int32_t error;
  } cases[] = {
      {"a slot of an interface", true, false, {{x, 0}}, 1057},
      {"one name twice", false, false, {{x, 0}, {x, 0}}, 1107},
      {"a slot id beyond the trait count", false, false, {{x, 3}}, 1107},
      {"two traits on one slot id", false, false, {{x, 1}, {y, 1}}, 1107},
      {"a slot id inside the base's slots", false, true, {{z, 2}, {w, 0}}, 1053},
      {"the next slot id after the base's", false, true, {{z, 3}, {w, 0}, {v, 0}}, 0},
      {"numbered by the build", false, false, {{x, 0}, {y, 0}}, 0},
  };
  std::vector<std::pair<uint32_t, uint32_t>> records;  // name, record
  for (size_t i = 0; i < std::size(cases); ++i) {
    const uint32_t name = block.qname(publicNs, "T" + std::to_string(i));
    // The super named in the record and the base passed to declared are separate inputs, and
    // withBase keeps the two in step.
    const uint32_t record = block.instance(name, cases[i].withBase ? b : 0, 0, {});
    block.u30(uint32_t(cases[i].slots.size()));
    for (const auto& [slotName, id] : cases[i].slots) block.slot(slotName, id, 0);
    records.push_back({name, record});
  }
  finish();
  Traits* base = declared(b, baseRecord, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Traits* t = declared(records[i].first, records[i].second, c.withBase ? base : nullptr,
                         c.inInterface ? kTraitsInterface : kTraitsInstance);
    EXPECT_EQ(buildRaising(t), c.error) << c.what;
  }
}

// A verbose pool's build says what it builds, warns of slot numbers no
// trait defined, and lists the table it made.
TEST_F(TraitsBindingsTest, AVerbosePoolsBuildIsReportedOnTheConsole) {
  const uint32_t c = block.qname(publicNs, "C"), x = block.qname(publicNs, "x"),
                 m = block.qname(publicNs, "m");
  const uint32_t record = block.instance(c, 0, 0, {});
  block.u30(2);
  // Id 2 is within range because the record has two traits, even though only one of them is a
  // slot.
  block.slot(x, 2, 0);  // slot 0 is left to the build
  block.method(m, kTraitMethod, false, 0);
  finish();
  // The flag belongs to the pool, so it is set after finish has made the pool and before the build
  // that reads it.
  pool->verbose = 2;
  Traits* t = declared(c, record, nullptr);
  RecordingStream sink;
  core->setConsoleStream(&sink);
  EXPECT_EQ(buildRaising(t), 0);
  // The sink lives on this test's stack, so the core lets go of it before the assertions, one of
  // which can leave the function early.
  core->setConsoleStream(nullptr);
  const std::string expected[] = {"Generate TraitsBindings for C\n",
                                  "WARNING: slot 0 on C not defined by compiler.  Using *\n",
                                  "C bindings\n",
                                  "x:" + std::to_string(makeBinding(1, kBindVar)) + "\n",
                                  "m:" + std::to_string(makeBinding(0, kBindMethod)) + "\n",
                                  "C end bindings \n"};
  size_t at = 0;
  // The header, warning and end lines move the search start forward and so must come in the order
  // given. The lines for x and m are each searched for from the "C bindings" line on.
  for (const std::string& line : expected) {
    const size_t found = sink.text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in\n" << sink.text;
    if (line[0] != 'x' && line[0] != 'm') at = found;  // the table's own order is free
  }
}

// A catch block's scope: final, resolved at once, one variable slot named
// by the catch variable and typed by the caught type read at its position.
TEST_F(TraitsBindingsTest, ACatchScopeHasOneSlotOfTheCaughtType) {
  const uint32_t e = block.qname(publicNs, "e");
  const uint32_t numberName = block.qname(publicNs, "Number"), errName = block.qname(publicNs, "Err");
  // Each recorded position holds a single multiname index, which is the form in which the caught
  // type is read.
  const uint32_t atNumber = block.here();
  block.u30(numberName);
  const uint32_t atErr = block.here();
  block.u30(errName);
  finish();
  // Both classes must be registered before the scopes are made, so that the type names read from
  // the block lead to them.
  Traits* number = type("Number", kBuiltinNumber);
  Traits* err = type("Err", kBuiltinOther);
  const struct {
    uint32_t at;
    Traits* caught;
    SlotStorage storage;
  } cases[] = {{atNumber, number, kSlotNumber}, {atErr, err, kSlotObject}};
  for (const auto& c : cases) {
    Traits* scope =
        hold(Traits::newCatchScopeTraits(toplevel, pool, pool->at(c.at), nameOf(e), nsAt(publicNs)));
    EXPECT_EQ(scope->posType(), kTraitsCatch);
    EXPECT_TRUE(scope->isFinal());
    EXPECT_TRUE(scope->isResolved());
    const TraitsBindings* tb = scope->getTraitsBindings();
    // This one stops the test on failure, because the checks below index slot 0.
    ASSERT_EQ(tb->slotCount, 1u);
    EXPECT_EQ(tb->slotType(0), c.caught);
    EXPECT_EQ(tb->slotStorage(0), c.storage);
    // The slot starts right where the fixed part of the instance ends.
    EXPECT_EQ(tb->slotOffset(0), scope->sizeofInstance());
    EXPECT_EQ(find(scope, publicNs, e), makeBinding(0, kBindVar));
  }
}

}  // namespace
}  // namespace velmora::test
