/*
 * Counts bytes in held_ under one mutex and blocks callers until their request fits; the memory
 * itself is allocated elsewhere. reserve goes through acquire and returns a Reservation, whose
 * resize and destructor give bytes back through release, which wakes the waiters. A Reservation
 * keeps a plain pointer to its budget, so the budget must outlive it.
 */
#include "system/MemoryBudget.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QFile>

namespace vantorel {

// Leaves other with a null budget, so its destructor releases nothing and the bytes stay counted
// once.
MemoryBudget::Reservation::Reservation(Reservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

MemoryBudget::Reservation& MemoryBudget::Reservation::operator=(Reservation&& other) noexcept {
  if (this != &other) {
    if (budget_) budget_->release(bytes_);
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

MemoryBudget::Reservation::~Reservation() {
  if (budget_) budget_->release(bytes_);
}

void MemoryBudget::Reservation::resize(qint64 bytes) {
  if (!budget_) return;
  bytes = std::max<qint64>(bytes, 0);
  if (bytes <= bytes_) {
    budget_->release(bytes_ - bytes);
    bytes_ = bytes;
    return;
  }
  {
    std::lock_guard lock(budget_->mutex_);
    // With limit_ 100, held_ 90 and bytes_ 30, others is 60: growing to 40 fits at once, growing
    // to 50 has to wait.
    const qint64 others = budget_->held_ - bytes_;
    if (others + bytes <= budget_->limit_ || others == 0) {
      budget_->held_ += bytes - bytes_;
      bytes_ = bytes;
      return;
    }
  }
  // The lock above has ended by here; release and acquire each lock the same non-recursive mutex.
  budget_->release(bytes_);
  bytes_ = 0;
  budget_->acquire(bytes);
  bytes_ = bytes;
}

MemoryBudget::Reservation MemoryBudget::reserve(qint64 bytes) {
  bytes = std::max<qint64>(bytes, 0);
  acquire(bytes);
  return Reservation(this, bytes);
}

qint64 MemoryBudget::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void MemoryBudget::acquire(qint64 bytes) {
  std::unique_lock lock(mutex_);
  released_.wait(lock, [&] { return held_ + bytes <= limit_ || held_ == 0; });
  held_ += bytes;
}

void MemoryBudget::release(qint64 bytes) {
  if (bytes <= 0) return;
  {
    std::lock_guard lock(mutex_);
    held_ -= bytes;
  }
  // Wakes every waiter because they want different sizes: a single one woken might still not fit
  // while another would.
  released_.notify_all();
}

namespace {

// The memory.max of this process's control group (version 2), when it sets one.
std::optional<qint64> controlGroupLimit() {
  QFile self(QStringLiteral("/proc/self/cgroup"));
  if (!self.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : self.readAll().split('\n')) {
    if (!line.startsWith("0::")) continue;
    QFile limit(QString::fromUtf8("/sys/fs/cgroup" + line.mid(3).trimmed() + "/memory.max"));
    if (!limit.open(QIODevice::ReadOnly)) return std::nullopt;
    bool ok = false;
    const qint64 bytes = limit.readAll().trimmed().toLongLong(&ok);  // "max" when unlimited
    return ok && bytes > 0 ? std::optional<qint64>(bytes) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

qint64 machineMemoryBudget() {
  bool ok = false;
  const qint64 forced = qEnvironmentVariableIntValue("VANTOREL_MEMORY_BUDGET_MB", &ok);
  // Megabytes to bytes, returned whole: 512 gives 536870912, without the halving below.
  if (ok && forced > 0) return forced << 20;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  qint64 memory = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : qint64(4) << 30;
  if (const auto group = controlGroupLimit()) memory = std::min(memory, *group);
  return memory / 2;
}

}  // namespace vantorel
