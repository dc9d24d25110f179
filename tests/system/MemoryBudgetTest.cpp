// The memory budget's rules: a reservation waits for room beside the others, a growing one gives
// way instead of waiting while it holds, and one larger than the whole budget runs alone.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "system/MemoryBudget.h"

namespace vantorel {
namespace {

TEST(MemoryBudget, ReservationsWaitForRoomAndNeverForEachOther) {
  MemoryBudget budget(100);
  std::atomic<qint64> worst{0};
  const auto watchHeld = [&] {
    for (qint64 seen = budget.held(), before = worst.load(); seen > before && !worst.compare_exchange_weak(before, seen);) {
    }
  };
  // Each grows from 30 to 70 while the others do the same: growing must give way rather than
  // wait holding its 30 (which would deadlock two of them).
  std::vector<std::thread> workers;
  for (int i = 0; i < 6; ++i)
    workers.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        MemoryBudget::Reservation reservation = budget.reserve(30);
        watchHeld();
        reservation.resize(70);
        watchHeld();
        reservation.resize(10);
      }
    });
  for (std::thread& worker : workers) worker.join();
  EXPECT_LE(worst.load(), 100);
  EXPECT_EQ(budget.held(), 0);

  // Larger than the whole budget: runs, alone.
  {
    MemoryBudget::Reservation huge = budget.reserve(500);
    EXPECT_EQ(budget.held(), 500);
  }
  EXPECT_EQ(budget.held(), 0);
}

// Growing counts what the others hold, on any number of cores: the second reservation cannot
// grow into room the first one holds. Each step waits for a state, never for a time: either
// the growth gives way (its own bytes handed back while it waits) or it went through.
TEST(MemoryBudget, GrowingWaitsForTheOthersReservations) {
  MemoryBudget budget(100);
  MemoryBudget::Reservation first = budget.reserve(60);
  MemoryBudget::Reservation second = budget.reserve(30);
  std::atomic<bool> grown{false};
  std::thread grower([&] {
    second.resize(70);
    grown = true;
  });
  while (!grown && budget.held() != 60) std::this_thread::yield();
  EXPECT_FALSE(grown) << "grew to 70 beside 60 in a budget of 100";
  EXPECT_EQ(budget.held(), 60);

  first = MemoryBudget::Reservation();
  grower.join();
  EXPECT_EQ(second.bytes(), 70);
  EXPECT_EQ(budget.held(), 70);

  // Alone, a reservation grows past the whole budget at once rather than never.
  second.resize(500);
  EXPECT_EQ(budget.held(), 500);
  second.resize(0);
  EXPECT_EQ(budget.held(), 0);
}

}  // namespace
}  // namespace vantorel
