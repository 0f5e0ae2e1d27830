// The list: index assignment and reuse order, growth, moves and rotation,
// calls of the user functions, and a sum list under random operations.
#include "net/p2p/transport/util/List.h"

#include <map>
#include <random>

#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace RTMFPUtil::test {
namespace {

using ListTest = UtilTest;

// Records every call of the on-add and on-remove functions.
std::string* g_calls = nullptr;
// Both recorders use g_calls unchecked, so a test must point it at a live string before a list
// calls them.
Object* recordAdd(Object* object, intptr_t index) {
  *g_calls += "+" + std::string(1, static_cast<Probe*>(object)->name()) + std::to_string(index);
  return object;
}
Object* recordRemove(Object* object, intptr_t index) {
  *g_calls += "-" + std::string(1, static_cast<Probe*>(object)->name()) + std::to_string(index);
  return object;
}

std::string order(const List& list) {
  // next(0) gives the first entry and the walk ends at 0. The test i > 0 also stops on the -1 that
  // next returns for an index not in use.
  std::string names;
  for (int32_t i = list.next(0); i > 0; i = list.next(i)) {
    names += static_cast<Probe*>(list.objectAt(i))->name();
  }
  return names;
}

class ProbeList : public ListTest {
 protected:
  // Each holder sits in its own heap block, so the returned pointer stays valid when the vector
  // grows.
  Probe* probe(char name) {
    probes.push_back(std::make_unique<ProbeHolder>(&log, name));
    return &probes.back()->probe;
  }
  struct ProbeHolder {
    ProbeHolder(std::string* log, char name) : probe(log, name) {}
    Probe probe;  // lives in the holder: never released below 1
  };
  std::string log;
  // Declared after log, so the probes are destroyed first and can still write their names to it.
  std::vector<std::unique_ptr<ProbeHolder>> probes;
};

TEST_F(ProbeList, NewListIsEmpty) {
  List list;
  EXPECT_EQ(list.count(), 0);
  // Index 0 stands for the list itself: next(0) is the first entry and previous(0) the last, so in
  // an empty list both lead back to 0.
  EXPECT_EQ(list.next(0), 0);
  EXPECT_EQ(list.previous(0), 0);
  EXPECT_EQ(list.objectAt(0), nullptr);
  EXPECT_EQ(list.firstObject(), nullptr);
  EXPECT_FALSE(list.isInUse(1));
  EXPECT_FALSE(list.removeFirst());
}

TEST_F(ProbeList, IndexesAndGrowth) {
  List list;
  EXPECT_EQ(list.append(probe('a')), 2);
  EXPECT_EQ(list.append(probe('b')), 3);
  // Indexes 0 and 1 are never handed out, so a capacity of 4 leaves 2 and 3 for objects and the
  // third append has to grow the list.
  EXPECT_EQ(list.capacity(), 4) << "two objects fit the inline entries";
  EXPECT_EQ(list.append(probe('c')), 4);
  EXPECT_EQ(list.capacity(), 16);
  ASSERT_TRUE(list.removeAt(2));
  // Free indexes are reused oldest first. Growth to 16 left 5 to 15 free before 2 was released, so
  // 2 goes to the end of that queue.
  EXPECT_EQ(list.append(probe('d')), 5) << "a freed index waits behind older free ones";
  for (int32_t want = 6; want <= 15; ++want) EXPECT_EQ(list.append(probe('x')), want);
  EXPECT_EQ(list.append(probe('e')), 2) << "index 2 comes back after 5 to 15";
  // Capacities 26, 41, 63, then 96.
  std::vector<int32_t> capacities;
  // Indexes 2 to 15 are all taken now, so the first append here grows the list at once.
  while (list.capacity() < 96) {
    int32_t before = list.capacity();
    list.append(probe('y'));
    if (list.capacity() != before) capacities.push_back(list.capacity());
  }
  // Each step adds half the old capacity, rounded down, plus 2: 16 + 8 + 2 is 26, and 41 + 20 + 2
  // is 63.
  EXPECT_EQ(capacities, (std::vector<int32_t>{26, 41, 63, 96}));
  EXPECT_EQ(order(list).substr(0, 3), "bcd");
}

TEST_F(ProbeList, EntriesNeverPreparedAreNotInUse) {
  List list;
  while (list.capacity() < 63) list.append(probe('y'));
  // Growth to 63 prepared 41 to 56 only; 57 to 62 were never linked.
  for (int32_t index : {57, 60, 62, 63, -1, 1}) {
    EXPECT_FALSE(list.isInUse(index)) << index;
    EXPECT_EQ(list.insertAfter(probe('z'), index), -1) << index;
    EXPECT_FALSE(list.removeAt(index)) << index;
    // -1 tells an unusable index apart from 0, which means the end of the list.
    EXPECT_EQ(list.next(index), -1) << index;
  }
}

TEST_F(ProbeList, FailedCallsCallNothing) {
  std::string calls;
  g_calls = &calls;
  List list(recordAdd, recordRemove);
  const int32_t a = list.append(probe('a'));
  list.append(probe('b'));
  list.removeAt(a);
  calls.clear();
  // 1 is never handed out, a was freed above, 16 and 99 lie past the capacity of 4, and -3 is
  // negative.
  for (int32_t index : {1, a, 16, 99, -3}) {
    EXPECT_EQ(list.insert(probe('z'), index, true), -1) << index;
    EXPECT_FALSE(list.removeAt(index)) << index;
  }
  // Index 0 is checked apart from the loop because it is a valid place to insert, though it can't
  // be removed.
  EXPECT_FALSE(list.removeAt(0));
  EXPECT_EQ(calls, "");
  list.prepend(probe('c'));
  list.removeAll();
  // The two entries filled the list, so the freed index 2 is the only one left and c gets it,
  // while b still holds 3.
  EXPECT_EQ(calls, "+c2-c2-b3") << "removeAll goes first to last";
  // The list is empty by now, so its destruction has no entry left for recordRemove, which would
  // write through this null pointer.
  g_calls = nullptr;
}

TEST_F(ProbeList, OrderMovesAndRotation) {
  List list;
  Probe* a = probe('A');
  const int32_t ia = list.append(a);
  list.prepend(probe('B'));
  list.append(probe('C'));
  EXPECT_EQ(order(list), "BAC");
  // Rotation makes the given entry the last and its successor the first: BAC rotated after A
  // starts at C and wraps round to B and A.
  ASSERT_TRUE(list.rotateAfter(ia));
  EXPECT_EQ(order(list), "CBA");
  EXPECT_EQ(list.lastObject(), a);
  EXPECT_EQ(list.indexOf(a), ia) << "moves keep the index";
  struct Row {
    const char* op;
    char target;  // 0: index 0
    const char* after;
  } rows[] = {{"front", 'A', "ACB"},  {"back", 'C', "ABC"},  {"back", 0, "ABC"},
              {"rotate", 'B', "CAB"}, {"front", 'B', "BCA"}, {"rotate", 0, "BCA"}};
  auto named = [](Object* o, void* name, void*) {
    return static_cast<Probe*>(o)->name() == *static_cast<char*>(name);
  };
  // The rows share one list, so each starts from the order the row before it left. Reordering or
  // removing a row changes what the later ones must expect.
  for (const Row& row : rows) {
    // A target of 0 passes index 0 itself, for which each operation succeeds and changes nothing.
    const int32_t index = row.target ? list.find(named, const_cast<char*>(&row.target), nullptr) : 0;
    bool done = std::string(row.op) == "front"  ? list.moveToFront(index)
                : std::string(row.op) == "back" ? list.moveToBack(index)
                                                : list.rotateAfter(index);
    EXPECT_TRUE(done);
    EXPECT_EQ(order(list), row.after) << row.op << " " << row.target;
  }
  EXPECT_EQ(list.find(nullptr, nullptr, nullptr), -1);
  EXPECT_FALSE(list.moveToBack(1));
  List one;
  const int32_t only = one.append(a);
  // Moving the only entry must not link it to itself, so the walk below still has to go from 0 to
  // the entry and back to 0.
  EXPECT_TRUE(one.moveToBack(only));
  EXPECT_EQ(one.next(0), only);
  EXPECT_EQ(one.next(only), 0);
}

TEST_F(ProbeList, AppendListAndOwningList) {
  List source;
  for (char name : {'p', 'q'}) source.append(probe(name));
  List target;
  ASSERT_TRUE(target.appendList(&source));
  ASSERT_TRUE(target.appendList(&target)) << "appending itself copies its old entries once";
  EXPECT_EQ(order(target), "pqpq");
  EXPECT_FALSE(target.appendList(nullptr));
  // An owning list retains on entry and releases on removal.
  std::string died;
  auto* counted = new Probe(&died, 'k');
  {
    List owning(retainObject, releaseObject);
    owning.append(counted);
    // The count goes from 1 to 2 on append and back to 1 here, so the list holds the last
    // reference and its destruction deletes the probe.
    counted->release();
    EXPECT_EQ(died, "");
  }
  EXPECT_EQ(died, "k");
}

// A packet-like object whose size the sum list adds up.
class Packet : public Object {
 public:
  explicit Packet(int32_t length) : m_length(length) {}
  int32_t m_length;
};
int32_t packetLength(Object* object) { return static_cast<Packet*>(object)->m_length; }

TEST_F(ListTest, SumListStaysInStepUnderRandomOperations) {
  std::mt19937 rng(53);
  std::vector<std::unique_ptr<Packet>> packets;
  // The list takes no ownership of the packets. The vector keeps them all, even removed ones, and
  // is declared first so that it outlives the list.
  SumList list(packetLength);
  std::map<int32_t, int32_t> model;  // index -> length
  for (int step = 0; step < 4000; ++step) {
    // Draws 0 to 2 insert, 3 and 4 remove, and 5 tries calls that must fail. Inserts outnumber
    // removals, so the list tends to grow over the run.
    const int action = int(rng() % 6);
    if (action < 3 || model.empty()) {
      packets.push_back(std::make_unique<Packet>(int32_t(rng() % 1500)));
      const bool atEnd = model.empty() || action == 0;
      // An empty model takes index 0, which also keeps the modulo below from dividing by zero.
      const int32_t where = atEnd ? 0 : std::next(model.begin(), rng() % model.size())->first;
      int32_t index = list.insert(packets.back().get(), where, action == 1);
      ASSERT_GT(index, 1);
      model[index] = packets.back()->m_length;
    } else if (action < 5) {
      auto it = std::next(model.begin(), rng() % model.size());
      ASSERT_TRUE(list.removeAt(it->first));
      model.erase(it);
    } else {
      // Failed operations leave the sum alone.
      EXPECT_EQ(list.insert(packets.front().get(), 1, true), -1);
      EXPECT_FALSE(list.removeAt(0));
      EXPECT_FALSE(list.removeAt(int32_t(list.capacity()) + 3));
    }
    // The sum is rebuilt from the model after each step, so a mismatch shows at the step that
    // caused it. At most 4000 packets of 1499 bytes fit easily in 32 bits.
    int32_t sum = 0;
    for (auto& [index, length] : model) sum += length;
    ASSERT_EQ(list.sum(), sum) << "step " << step;
    ASSERT_EQ(list.count(), int32_t(model.size()));
  }
  list.removeAll();
  EXPECT_EQ(list.sum(), 0);
}

}  // namespace
}  // namespace RTMFPUtil::test
