#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <ostream>

#include "DeckDescription.h"

// One file format behind the built-in host, for the behaviour suite that runs
// the same cases against every reader: a name, a file suffix, and a builder
// that writes a described deck in that format.
struct HostFormat {
  const char* name;
  const char* suffix;
  std::function<QByteArray(const DeckDescription&)> build;
};

inline std::ostream& operator<<(std::ostream& os, const HostFormat& f) {
  return os << f.name;
}

class HostBehaviourSuite : public ::testing::TestWithParam<HostFormat> {};

// Instantiate with:
//   INSTANTIATE_TEST_SUITE_P(Name, HostBehaviourSuite, ::testing::Values(HostFormat{...}),
//                            [](const auto& info) { return std::string(info.param.name); });
