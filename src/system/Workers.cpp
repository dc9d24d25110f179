#include "system/Workers.h"

#include <algorithm>
#include <atomic>
#include <system_error>

namespace vantorel {
namespace {

// More workers than this only add memory and contention on any machine we run on.
constexpr int maxWorkers = 63;

}  // namespace

struct WorkerPool::Job {
  void (*invoke)(void*, int) = nullptr;
  void* fn = nullptr;
  int count = 0;
  std::atomic<int> next{0};
  int wanted = 0;  // helpers still wanted; guarded by the pool's mutex
  int inside = 0;  // helpers working on it now; guarded by the pool's mutex
  std::mutex errorMutex;
  std::exception_ptr error;
};

bool WorkerPool::startThread(std::thread& thread, void (*body)(WorkerPool*), WorkerPool* pool) {
  thread = std::thread(body, pool);
  return true;
}

WorkerPool::WorkerPool(ThreadStarter start) : start_(start) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

WorkerPool& WorkerPool::shared() {
  // Never destroyed: a worker still busy when the process exits must not be joined from a
  // static destructor, and the system reclaims the threads anyway.
  static WorkerPool* pool = new WorkerPool;
  return *pool;
}

int WorkerPool::workerCount() const {
  std::lock_guard lock(mutex_);
  return int(threads_.size());
}

int WorkerPool::grow(int helpers) {
  std::lock_guard lock(mutex_);
  // Workers busy with other jobs (a batch whose tasks each render in bands) are no help here.
  const int cap = std::clamp(busy_ + helpers, 0, maxWorkers);
  while (int(threads_.size()) < cap && !exhausted_) {
    std::thread thread;
    bool started = false;
    try {
      started = start_(thread, &WorkerPool::workerMain, this);
    } catch (const std::system_error&) {
      started = false;
    }
    if (!started || !thread.joinable()) {
      exhausted_ = true;
      break;
    }
    threads_.push_back(std::move(thread));
  }
  return int(threads_.size()) - busy_;
}

void WorkerPool::work(Job& job) {
  for (int i = job.next.fetch_add(1); i < job.count; i = job.next.fetch_add(1)) {
    try {
      job.invoke(job.fn, i);
    } catch (...) {
      std::lock_guard lock(job.errorMutex);
      if (!job.error) job.error = std::current_exception();
      job.next.store(job.count);  // the call fails anyway: start nothing more
    }
  }
}

void WorkerPool::workerMain(WorkerPool* pool) {
  std::unique_lock lock(pool->mutex_);
  for (;;) {
    pool->wake_.wait(lock, [pool] { return pool->closing_ || !pool->queue_.empty(); });
    if (pool->queue_.empty()) return;  // closing
    Job* job = pool->queue_.front();
    if (--job->wanted == 0) pool->queue_.pop_front();
    ++job->inside;
    ++pool->busy_;
    lock.unlock();
    work(*job);
    lock.lock();
    --pool->busy_;
    if (--job->inside == 0) pool->done_.notify_all();
  }
}

void WorkerPool::runErased(int count, int threads, void (*invoke)(void*, int), void* fn) {
  if (count <= 0) return;
  Job job;
  job.invoke = invoke;
  job.fn = fn;
  job.count = count;
  int helpers = std::min(threads, count) - 1;
  if (helpers > 0) helpers = std::min(helpers, grow(helpers));
  if (helpers > 0) {
    {
      std::lock_guard lock(mutex_);
      job.wanted = helpers;
      queue_.push_back(&job);
    }
    if (helpers == 1)
      wake_.notify_one();
    else
      wake_.notify_all();
  }
  // The caller works too, so the call finishes even when every worker is busy elsewhere (as
  // when a task itself calls run): helpers only ever take tasks nobody has started.
  work(job);
  if (helpers > 0) {
    std::unique_lock lock(mutex_);
    if (job.wanted > 0) {
      queue_.erase(std::find(queue_.begin(), queue_.end(), &job));
      job.wanted = 0;
    }
    done_.wait(lock, [&job] { return job.inside == 0; });
  }
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace vantorel
