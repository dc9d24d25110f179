#pragma once
// A share of the machine's memory that parallel work reserves before it allocates, so that many
// large inputs at once wait for each other instead of pushing the machine into swap.
#include <condition_variable>
#include <mutex>

#include <QtGlobal>

namespace vantorel {

class MemoryBudget {
 public:
  explicit MemoryBudget(qint64 limitBytes) : limit_(limitBytes) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // Bytes held against the budget until destroyed or resized.
  class Reservation {
   public:
    Reservation() = default;
    Reservation(Reservation&& other) noexcept;
    Reservation& operator=(Reservation&& other) noexcept;
    ~Reservation();
    // Waits, as reserve does, when growing does not fit; holds nothing while it waits, so two
    // growing reservations can never wait for each other.
    void resize(qint64 bytes);
    qint64 bytes() const { return bytes_; }

   private:
    friend class MemoryBudget;
    Reservation(MemoryBudget* budget, qint64 bytes) : budget_(budget), bytes_(bytes) {}
    MemoryBudget* budget_ = nullptr;
    qint64 bytes_ = 0;
  };

  // Waits until the bytes fit beside what others hold. A request larger than the whole budget
  // waits until nothing else is held and then runs alone: work is never refused, only spaced.
  [[nodiscard]] Reservation reserve(qint64 bytes);

  qint64 limit() const { return limit_; }
  qint64 held() const;

 private:
  void acquire(qint64 bytes);
  void release(qint64 bytes);

  const qint64 limit_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  qint64 held_ = 0;
};

// Half of the memory this process may use: the machine's, or its control group's limit when
// that is lower. VANTOREL_MEMORY_BUDGET_MB, when set, replaces it (for constrained machines and
// for tests).
[[nodiscard]] qint64 machineMemoryBudget();

}  // namespace vantorel
