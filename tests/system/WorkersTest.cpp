// The shared workers: every task runs exactly once, nested and concurrent calls finish, workers are
// started once and kept, and a system short of threads leaves the calling thread to do it all.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "system/Workers.h"

namespace vantorel {
namespace {

// Hands counting lambdas to a pool's run(count, threads, task) and checks the tallies once the
// call returns. Tasks may run on several threads at once, so they count in atomics and guard sets
// with a mutex. The checks read those tallies with no further waiting, which relies on run()
// returning only after its tasks have ended. A starter passed to the pool's constructor stands
// between it and thread creation, so a test can count or refuse threads. The band test goes
// through forEachBand instead of a pool of its own.
TEST(Workers, EveryTaskRunsExactlyOnce) {
  WorkerPool pool;
  struct Case {
    int count, threads;
  };
  // Includes no tasks at all, a single thread, and fewer tasks than threads (3 for 16).
  for (const Case c : {Case{0, 4}, Case{1, 4}, Case{7, 1}, Case{100, 4}, Case{3, 16}, Case{1000, 8}}) {
    std::vector<std::atomic<int>> runs(size_t(c.count));
    pool.run(c.count, c.threads, [&](int i) { ++runs[size_t(i)]; });
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(runs[size_t(i)].load(), 1) << c.count << " tasks, task " << i;
  }
}

TEST(Workers, WorkersAreStartedOnceAndKept) {
  // Static so that the starter lambda can reach it without a capture; reset below because it
  // outlives one run of the test.
  static std::atomic<int> starts{0};
  starts = 0;
  WorkerPool pool([](std::thread& t, void (*body)(WorkerPool*), WorkerPool* p) {
    ++starts;
    return WorkerPool::startThread(t, body, p);
  });
  std::atomic<int> total{0};
  for (int frame = 0; frame < 20; ++frame) pool.run(64, 4, [&](int) { ++total; });
  EXPECT_EQ(total.load(), 20 * 64);
  // Four threads include the caller, so three are started; starting them anew for each of the 20
  // calls would give 60.
  EXPECT_EQ(starts.load(), 3);
  EXPECT_EQ(pool.workerCount(), 3);
}

TEST(Workers, WithoutThreadsTheCallerDoesEverything) {
  // One starter that the system refuses outright, one that gives a single thread and then runs out.
  static std::atomic<int> given{0};
  given = 0;
  const WorkerPool::ThreadStarter refusing = [](std::thread&, void (*)(WorkerPool*), WorkerPool*) -> bool {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  const WorkerPool::ThreadStarter scarce = [](std::thread& t, void (*body)(WorkerPool*), WorkerPool* p) {
    // The first request sees 0 and starts a thread; later ones see 1 or more and return false
    // without trying.
    return given++ < 1 && WorkerPool::startThread(t, body, p);
  };
  for (const auto starter : {refusing, scarce}) {
    WorkerPool pool(starter);
    std::atomic<int> total{0};
    std::mutex m;
    std::set<std::thread::id> ran;
    for (int call = 0; call < 3; ++call) {
      pool.run(200, 8, [&](int) {
        ++total;
        std::lock_guard lock(m);
        ran.insert(std::this_thread::get_id());
      });
    }
    EXPECT_EQ(total.load(), 600);
    EXPECT_LE(pool.workerCount(), 1);
    // One id per worker plus the caller's own.
    EXPECT_LE(ran.size(), size_t(pool.workerCount() + 1));
    if (pool.workerCount() == 0) {
      EXPECT_EQ(ran, std::set<std::thread::id>{std::this_thread::get_id()});
    }
  }
}

TEST(Workers, NestedAndConcurrentCallsFinish) {
  WorkerPool pool;
  std::atomic<int> inner{0};
  auto batch = [&] {
    // Each outer task blocks in a run() on the same pool, so waiting for a free worker there could
    // hang once all are busy.
    pool.run(8, 4, [&](int) { pool.run(16, 4, [&](int) { ++inner; }); });
  };
  std::vector<std::thread> callers;
  for (int i = 0; i < 3; ++i) callers.emplace_back(batch);
  batch();
  for (std::thread& t : callers) t.join();
  // Three threads and this one each run 8 outer tasks of 16 inner ones: 512.
  EXPECT_EQ(inner.load(), 4 * 8 * 16);
}

TEST(Workers, ATaskFailureReachesTheCallerAfterTheOthersStop) {
  WorkerPool pool;
  std::atomic<int> running{0};
  EXPECT_THROW(pool.run(50, 4,
                        [&](int i) {
                          ++running;
                          // Throwing skips the decrement, which leaves exactly one counted.
                          if (i == 10) throw std::runtime_error("task failed");
                          --running;
                        }),
               std::runtime_error);
  EXPECT_EQ(running.load(), 1);  // only the failed task is left counted: nothing runs on after the call
  std::atomic<int> after{0};
  pool.run(10, 4, [&](int) { ++after; });
  EXPECT_EQ(after.load(), 10);
}

TEST(Workers, BandsCoverEveryRowOnceWhateverTheThreadCount) {
  for (const int threads : {1, 3}) {
    std::vector<std::atomic<int>> rows(250);
    std::mutex m;
    std::set<std::pair<int, int>> bands;
    forEachBand(250, 96, threads, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) ++rows[size_t(y)];
      std::lock_guard lock(m);
      bands.insert({y0, y1});
    });
    for (const auto& r : rows) EXPECT_EQ(r.load(), 1);
    // 250 rows in bands of 96 leave a last band of 58.
    EXPECT_EQ(bands, (std::set<std::pair<int, int>>{{0, 96}, {96, 192}, {192, 250}}));
  }
}

}  // namespace
}  // namespace vantorel
