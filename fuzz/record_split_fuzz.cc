// Splitting the bytes of a file into records, the bytes coming in pieces of
// any size as a file read a chunk at a time gives them: the records must be
// those of the plain rules, wherever the pieces end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/record_split.h"
#include "fuzz/fuzz_support.h"

namespace {

// The rules written out plainly: the data ends at the first 0x1A; LF ends a
// record; bytes after the last LF (a lone CR too) make one more record; CR
// bytes are then dropped.
std::vector<std::string> expected_records(std::string_view bytes) {
  const std::string_view data = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> records;
  std::size_t start = 0;
  while (start < data.size()) {
    const std::size_t end = data.find('\n', start);
    const std::string_view raw = data.substr(
        start, end == std::string_view::npos ? std::string_view::npos
                                             : end - start);
    std::string record;
    for (const char c : raw) {
      if (c != '\r') record += c;
    }
    records.push_back(std::move(record));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view input = qc::fuzz::as_text(data, size);
  const std::vector<std::string> expected = expected_records(input);

  // The whole input in one piece, as a small file is read.
  FUZZ_CHECK(qc::fuzz::split_records(input) == expected);

  // The same bytes in pieces of sizes taken from the front of the input:
  // the first byte says how many piece sizes follow.
  if (!input.empty()) {
    const std::size_t count =
        std::min<std::size_t>(static_cast<unsigned char>(input[0]) % 8,
                              input.size() - 1);
    const std::string_view sizes = input.substr(1, count);
    const std::string_view bytes = input.substr(1 + count);
    const std::vector<std::string> expected_rest = expected_records(bytes);
    FUZZ_CHECK(qc::fuzz::split_records(bytes, sizes) == expected_rest);
    FUZZ_CHECK(qc::fuzz::split_records(bytes, std::string_view("\0", 1)) ==
               expected_rest);
  }
  return 0;
}
