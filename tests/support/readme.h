// The README's fenced blocks, for the tests that type or run what a reader
// would.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace qc::test {

// The lines of the first fenced block of the section `heading` of the
// README at `readme_path`, each ending in LF, as an operator types them;
// empty when the section holds none.
inline std::string readme_block(const std::string& readme_path,
                                std::string_view heading) {
  std::ifstream file(readme_path, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  const std::string readme = buffer.str();
  const std::size_t section = readme.find("\n## " + std::string(heading) + "\n");
  if (section == std::string::npos) return {};
  const std::size_t next_section = readme.find("\n## ", section + 1);
  const std::size_t fence = readme.find("\n```", section);
  if (fence == std::string::npos || fence > next_section) return {};
  const std::size_t start = readme.find('\n', fence + 1) + 1;
  const std::size_t end = readme.find("\n```", start);
  if (start == 0 || end == std::string::npos) return {};
  return readme.substr(start, end - start + 1);
}

}  // namespace qc::test
