// Names for the cases of parameterised tests.
#pragma once

#include <string>

namespace qc::test {

// For INSTANTIATE_TEST_SUITE_P: each case named by the `name` field of its
// parameter.
inline constexpr auto kCaseName = [](const auto& info) {
  return std::string(info.param.name);
};

}  // namespace qc::test
