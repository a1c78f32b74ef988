// When a thread ends, its thread_local objects are destroyed whole: on
// Windows the C++ runtime's destructors run before the storage of the
// objects is freed (ThreadExitWindows.cpp); the readers, the matchers and
// Qt's regular expressions keep such objects on every worker thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned long long intactMark = 0x5EC0DE5EC0DE5EC0ULL;
const std::string intactText(64, 'k');  // long enough to live on the heap
std::atomic<int> destroyed{0};
std::atomic<int> destroyedWhole{0};

struct Kept {
  unsigned long long mark = intactMark;
  std::string text = intactText;
  ~Kept() {
    ++destroyed;
    if (mark == intactMark && text == intactText) ++destroyedWhole;
  }
};
thread_local Kept kept;

TEST(ThreadExit, AThreadsOwnObjectsAreWholeWhenItEnds) {
  constexpr int rounds = 8;
  constexpr int atOnce = 8;
  auto use = [] { EXPECT_EQ(kept.text, intactText); };
  for (int i = 0; i < rounds; ++i) std::thread(use).join();
  std::vector<std::thread> threads;
  for (int i = 0; i < atOnce; ++i) threads.emplace_back(use);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(destroyed, rounds + atOnce);
  EXPECT_EQ(destroyedWhole, destroyed);
}

}  // namespace
