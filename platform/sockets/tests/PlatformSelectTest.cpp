// The select loop: numbering, list order, one report per signal, closed
// sockets skipped and a wake-up of a blocked wait.
#include "platform/sockets/PlatformSelect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/sockets/PrimitiveSockets.h"
#include "platform/sockets/tests/TestAddresses.h"
#include "platform/threads/TimeServices.h"

namespace net::test {
namespace {

TEST(PlatformSelectTest, EmptyListSleepsForTheTimeOut) {
  PlatformSelect select;
  bool error = true;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(select.wait(250, error), 0);
  EXPECT_FALSE(error);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(240));
}

TEST(PlatformSelectTest, EventsAreReportedOncePerSignalInListOrder) {
  PlatformSelect select;
  PlatformSelectEvent first, second;
  select.add(first);
  select.add(second);
  EXPECT_EQ(select.count(), 2);
  bool error = true;
  EXPECT_EQ(select.wait(0, error), 0);
  EXPECT_FALSE(error);

  ASSERT_TRUE(second.signal());
  ASSERT_TRUE(first.signal());
  EXPECT_EQ(select.wait(1000, error), 1);
  EXPECT_EQ(select.wait(1000, error), 2);
  EXPECT_EQ(select.wait(0, error), 0);

  for (int i = 0; i < 3; ++i) ASSERT_TRUE(second.signal());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(select.wait(1000, error), 2);
  EXPECT_EQ(select.wait(0, error), 0);
  EXPECT_FALSE(error);
}

TEST(PlatformSelectTest, SocketEntriesWithoutDescriptorsAreSkipped) {
  PlatformPrimitiveSocketUDP closed, open;
  ASSERT_TRUE(open.open(kFamilyIPv4));
  ASSERT_TRUE(open.bind(ipv4("127.0.0.1")));
  PlatformSelect select;
  PlatformSelectSocket closedEntry, emptyEntry, openEntry;
  closedEntry.setSocket(&closed);
  openEntry.setSocket(&open);
  PlatformSelectEvent event;
  select.add(closedEntry);
  select.add(emptyEntry);
  select.add(event);
  select.add(openEntry);
  bool error = true;
  EXPECT_EQ(select.wait(0, error), 0);
  EXPECT_EQ(closedEntry.index, 1);
  EXPECT_EQ(emptyEntry.index, 1);
  EXPECT_EQ(event.index, 1);
  EXPECT_EQ(openEntry.index, 2);
  EXPECT_FALSE(openEntry.signal());

  // A datagram to the open socket makes its entry ready; the caller reads it.
  PlatformSocketAddress local;
  ASSERT_EQ(open.sendTo("d", 1, ipv4("127.0.0.1", static_cast<uint16_t>(open.localPort()))), 1);
  EXPECT_EQ(select.wait(1000, error), 2);
  EXPECT_EQ(select.wait(1000, error), 2);  // still unread: reported again
  char byte;
  EXPECT_EQ(open.receiveFrom(&byte, 1, local), 1);
  EXPECT_EQ(select.wait(0, error), 0);
  EXPECT_FALSE(error);
}

TEST(PlatformSelectTest, RemovedEntriesLeaveTheListAndItsEndsWhole) {
  PlatformSelect select;
  PlatformSelectEvent first, middle, last, outside;
  for (PlatformSelectEvent* event : {&first, &middle, &last}) select.add(*event);
  EXPECT_FALSE(select.remove(outside));
  EXPECT_TRUE(select.remove(middle));
  EXPECT_FALSE(select.remove(middle)) << "once";
  EXPECT_TRUE(select.remove(last)) << "the tail";
  EXPECT_EQ(select.count(), 1);
  // The next entry goes behind the first again: the tail was mended.
  select.add(outside);
  ASSERT_TRUE(outside.signal());
  ASSERT_TRUE(middle.signal());  // no longer watched
  bool error = true;
  EXPECT_EQ(select.wait(1000, error), 2);
  EXPECT_EQ(select.wait(0, error), 0);
  EXPECT_FALSE(error);
  EXPECT_TRUE(select.remove(first)) << "the head";
  EXPECT_TRUE(select.remove(outside));
  EXPECT_EQ(select.count(), 0);
  EXPECT_EQ(select.wait(0, error), 0);
}

TEST(PlatformSelectTest, SignalWakesABlockedWait) {
  PlatformSelect select;
  PlatformSelectEvent idle, wake;
  select.add(idle);
  select.add(wake);
  std::thread signaller([&wake] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    wake.signal();
  });
  bool error = true;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(select.wait(10000, error), 2);
  EXPECT_FALSE(error);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  signaller.join();
}

}  // namespace
}  // namespace net::test
