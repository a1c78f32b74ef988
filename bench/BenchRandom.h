#pragma once

#include <QtGlobal>

// splitmix64: the same stream on every platform and library, unlike <random>'s
// distributions, so a generated corpus is the same everywhere.
class BenchRandom {
 public:
  explicit BenchRandom(quint64 seed) : m_state(seed) {}
  quint64 next() {
    quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<quint64>(n)); }

 private:
  quint64 m_state;
};
