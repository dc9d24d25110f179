#pragma once
// One persistent set of worker threads for every loop that splits a call's work (render bands,
// scaling, encoding, a batch of files). Work handed out is joined before the call returns, so
// each call still starts and ends on its own thread. Workers are started once, on first need,
// and then wait for work; a worker that cannot be started only means fewer hands: the calling
// thread always works too and finishes everything alone if it must.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace vantorel {

class WorkerPool {
 public:
  // Starts one worker running body, or fails (returns false, or throws std::system_error as
  // std::thread does when the system is out of threads).
  using ThreadStarter = bool (*)(std::thread& thread, void (*body)(WorkerPool*), WorkerPool* pool);
  static bool startThread(std::thread& thread, void (*body)(WorkerPool*), WorkerPool* pool);

  explicit WorkerPool(ThreadStarter start = startThread);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The process's pool, shared by every caller.
  static WorkerPool& shared();

  // Runs task(i) for every i in [0, count) on up to threads threads, this one included, and
  // returns when all have run. Tasks run in no fixed order and must be independent. Calls may
  // nest (a task may call run again) and may come from several threads at once. The first
  // exception a task throws is rethrown here once the others have finished.
  template <typename Task>
  void run(int count, int threads, Task&& task) {
    using Fn = std::remove_reference_t<Task>;
    runErased(count, threads, [](void* fn, int i) { (*static_cast<Fn*>(fn))(i); },
              const_cast<void*>(static_cast<const void*>(&task)));
  }

  // Threads started so far (not counting callers).
  int workerCount() const;

 private:
  struct Job;
  void runErased(int count, int threads, void (*invoke)(void*, int), void* fn);
  int grow(int helpers);  // makes room for helpers more busy workers (capped); returns how many are idle
  static void workerMain(WorkerPool* pool);
  static void work(Job& job);

  ThreadStarter start_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // workers: a job was queued, or the pool is closing
  std::condition_variable done_;  // callers: a helper left a job
  std::deque<Job*> queue_;        // jobs that still want helpers
  std::vector<std::thread> threads_;
  int busy_ = 0;  // workers inside a job
  bool closing_ = false;
  bool exhausted_ = false;  // a start failed: the system is short of threads, stop asking
};

// Runs task(i) for i in [0, count) on the shared pool; see WorkerPool::run.
template <typename Task>
void parallelFor(int count, int threads, Task&& task) {
  WorkerPool::shared().run(count, threads, std::forward<Task>(task));
}

// Cuts rows [0, rows) into bands of bandRows (the last one shorter) and runs task(y0, y1) for each
// on up to threads threads. The bands do not depend on the thread count, so neither does any
// result that depends on where bands start.
template <typename Task>
void forEachBand(int rows, int bandRows, int threads, Task&& task) {
  if (rows <= 0) return;
  const int step = bandRows > 0 ? bandRows : rows;
  const int bands = int((std::int64_t(rows) + step - 1) / step);
  parallelFor(bands, threads, [&](int b) {
    const int y0 = b * step;
    task(y0, rows - y0 < step ? rows : y0 + step);
  });
}

}  // namespace vantorel
