// errno values in the system's words, the same on every thread at once.
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "system/SystemError.h"

namespace vantorel {
namespace {

TEST(SystemError, GivesTheSystemsWordsForKnownAndUnknownValues) {
  const struct {
    int error;
    const char* message;
  } cases[] = {
      {ENOENT, "No such file or directory"},
      {EACCES, "Permission denied"},
      {ENOSPC, "No space left on device"},
      {123456, "Unknown error 123456"},
  };
  for (const auto& c : cases) EXPECT_EQ(systemErrorMessage(c.error).toStdString(), c.message) << c.error;
}

// An unknown value is written into a buffer; shared between threads, one thread's text would
// show another's number.
TEST(SystemError, EachThreadGetsItsOwnText) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &wrong] {
      for (int round = 0; round < 2000; ++round) {
        const int error = 100000 + t * 10000 + round;
        if (systemErrorMessage(error) != QStringLiteral("Unknown error %1").arg(error)) ++wrong[size_t(t)];
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[size_t(t)], 0) << "thread " << t;
}

}  // namespace
}  // namespace vantorel
