#include "common/record_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "common/test_file_size.h"
#include "tests/support/lab.h"

namespace qc {
namespace {

using test::TempLab;

std::vector<std::string> read_all(RecordFile& file) {
  std::vector<std::string> records;
  while (auto record = file.read_record()) records.push_back(*record);
  return records;
}

// Runs `operation`, which must fail with `system_call` and `error`.
template <typename Operation>
void expect_file_error(Operation operation, const char* system_call,
                       int error) {
  try {
    operation();
    ADD_FAILURE() << "the failure of " << system_call << " went unnoticed";
  } catch (const FileError& e) {
    EXPECT_STREQ(e.system_call, system_call);
    EXPECT_EQ(e.error, error);
  }
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> records;
};

TEST(RecordFileRead, LineEndsCarriageReturnsAndEndOfData) {
  const ReadCase cases[] = {
      {"empty file", "", {}},
      {"only CR LF", "\r\n", {""}},
      {"no final line end", "abc\r\ndef", {"abc", "def"}},
      {"CR LF, LF and lone CR mixed", "a1\r\nb2\nc3\rd4\r\ne5\n",
       {"a1", "b2", "c3d4", "e5"}},
      {"CR anywhere", "\r1\r2\r\r\n", {"12"}},
      {"lone CR after last LF", "x\n\r", {"x", ""}},
      {"empty lines", "\n\r\n\n", {"", "", ""}},
      {"0x1A ends the data", "abc\r\ndef\r\n\x1Aghi\r\n", {"abc", "def"}},
      {"0x1A inside a line", "ab\x1A" "cd\r\n", {"ab"}},
      {"0x1A first", "\x1A" "abc\r\n", {}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempLab lab;
    lab.write("In.txt", c.bytes);
    RecordFile file(lab.file("In.txt"), FilePosition::start,
                    RecordStyle::plain);
    EXPECT_EQ(read_all(file), c.records);
    file.close();
    EXPECT_EQ(lab.read("In.txt"), c.bytes) << "a file only read is left as is";
  }
}

TEST(RecordFileRead, EndOfFileHoldsUntilRewind) {
  TempLab lab;
  lab.write("In.txt", "one\r\ntwo");
  RecordFile file(lab.file("In.txt"), FilePosition::start, RecordStyle::plain);
  EXPECT_EQ(read_all(file), (std::vector<std::string>{"one", "two"}));
  EXPECT_FALSE(file.read_record());
  file.rewind();
  EXPECT_EQ(file.read_record(), "one");
  file.close();
}

TEST(RecordFileRead, RecordsLongerThanOneBufferChunk) {
  TempLab lab;
  const std::string long_line(200000, 'x');
  lab.write("In.txt", long_line + "\r\n" + std::string(70000, 'y') + "\r\nz");
  RecordFile file(lab.file("In.txt"), FilePosition::start, RecordStyle::plain);
  EXPECT_EQ(read_all(file), (std::vector<std::string>{
                                long_line, std::string(70000, 'y'), "z"}));
  file.close();
}

TEST(RecordFileOpen, MissingFileIsCreatedEmptyAtOnce) {
  TempLab lab;
  RecordFile file(lab.file("Cibles.txt"), FilePosition::start,
                  RecordStyle::plain);
  EXPECT_TRUE(lab.exists("Cibles.txt"));
  EXPECT_FALSE(file.read_record());
  file.close();
  EXPECT_EQ(lab.read("Cibles.txt"), "");
}

TEST(RecordFileOpen, FolderIsNeverTakenForAFile) {
  TempLab lab;
  std::filesystem::create_directory(lab.file("Ref_mat.txt"));
  for (FilePosition position : {FilePosition::start, FilePosition::append}) {
    expect_file_error(
        [&] { RecordFile(lab.file("Ref_mat.txt"), position, RecordStyle::plain); },
        "open", EISDIR);
  }
}

TEST(RecordFileWrite, RewriteWithFewerRecordsIsCutAtClose) {
  TempLab lab;
  lab.write("Cibles.txt", "old 1\r\nold 2\r\nold 3\r\n");
  RecordFile file(lab.file("Cibles.txt"), FilePosition::start,
                  RecordStyle::plain);
  file.write_record("new");
  file.flush();
  EXPECT_EQ(lab.read("Cibles.txt"), "new\r\n\r\nold 2\r\nold 3\r\n")
      << "the record goes over the old bytes; the cut waits for the close";
  file.close();
  EXPECT_EQ(lab.read("Cibles.txt"), "new\r\n");
}

TEST(RecordFileWrite, WritingAfterReadingContinuesAtTheReadPosition) {
  TempLab lab;
  lab.write("H.txt", "a\r\nb\nc\r\nd\r\n");
  RecordFile file(lab.file("H.txt"), FilePosition::start, RecordStyle::plain);
  EXPECT_EQ(file.read_record(), "a");
  EXPECT_EQ(file.read_record(), "b");
  file.write_record("X");
  file.write_record("");
  file.close();
  EXPECT_EQ(lab.read("H.txt"), "a\r\nb\nX\r\n\r\n");
}

TEST(RecordFileWrite, AppendFollowsTheLastByte) {
  TempLab lab;
  const std::string before = "r1\r\nr2 no line end";
  lab.write("Arch.txt", before);
  RecordFile file(lab.file("Arch.txt"), FilePosition::append,
                  RecordStyle::plain);
  file.write_record("r3");
  file.write_record("r4");
  file.close();
  EXPECT_EQ(lab.read("Arch.txt"), before + "r3\r\nr4\r\n");
}

TEST(RecordFileWrite, RewindAfterWritingDropsTheOlderRecordsBeyond) {
  // Reading back a file just rewritten must not meet its earlier records.
  TempLab lab;
  lab.write("T.txt", "1\r\n2\r\n3\r\n");
  RecordFile file(lab.file("T.txt"), FilePosition::start, RecordStyle::plain);
  file.write_record("new");
  file.rewind();
  EXPECT_EQ(read_all(file), (std::vector<std::string>{"new"}));
  file.close();
  EXPECT_EQ(lab.read("T.txt"), "new\r\n");
}

// An operation on an open file, named for the trace.
struct FileOperation {
  const char* name;
  std::function<void(RecordFile&)> operation;
};

// The operations that send the records held back, and leave the file open.
std::vector<FileOperation> sending_operations() {
  return {
      {"flush", [](RecordFile& f) { f.flush(); }},
      {"read", [](RecordFile& f) { f.read_record(); }},
      {"rewind", [](RecordFile& f) { f.rewind(); }},
      {"end of the last line", [](RecordFile& f) { f.end_last_line(); }},
  };
}

TEST(RecordFileWrite, HeldBackRecordsGoOutBeforeTheFileIsReadOrLookedAt) {
  for (const FileOperation& c : sending_operations()) {
    SCOPED_TRACE(c.name);
    TempLab lab;
    lab.write("T.txt", "old 1\r\nold 2\r\n");
    RecordFile file(lab.file("T.txt"), FilePosition::start,
                    RecordStyle::plain);
    file.write_record("new");
    c.operation(file);
    EXPECT_EQ(lab.read("T.txt").substr(0, 5), "new\r\n");
    file.close();
  }
}

TEST(RecordFileWrite, AtMostAChunkIsHeldBack) {
  TempLab lab;
  RecordFile file(lab.file("Long.txt"), FilePosition::start,
                  RecordStyle::plain);
  const std::string record(98, 'x');
  for (int i = 0; i < 1000; ++i) file.write_record(record);
  EXPECT_GE(lab.read("Long.txt").size(), 1000u * 100u - 64u * 1024u);
  file.close();
  EXPECT_EQ(lab.read("Long.txt").size(), 1000u * 100u);
}

// On a full disk the failure is reported by the operation that sends the
// records, with the place of the write that gave the first of them. It is
// reported once: closing the file then writes nothing more.
TEST(RecordFileWrite, FailedWriteIsReportedAndLeavesNoHalfRecord) {
  std::vector<FileOperation> cases = sending_operations();
  cases.push_back({"close", [](RecordFile& f) { f.close(); }});
  cases.push_back({"a record larger than a chunk", [](RecordFile& f) {
                     f.write_record(std::string(70000, 'x'));
                   }});
  for (const FileOperation& c : cases) {
    for (RecordStyle style : {RecordStyle::plain, RecordStyle::carriage_control}) {
      SCOPED_TRACE(c.name);
      TempLab lab;
      std::filesystem::create_symlink("/dev/full", lab.file("Full.txt"));
      RecordFile file(lab.file("Full.txt"), FilePosition::start, style);
      const std::source_location where = std::source_location::current();
      file.write_record(" lost", where);
      try {
        c.operation(file);
        ADD_FAILURE() << "the failure of write went unnoticed";
      } catch (const FileError& e) {
        EXPECT_STREQ(e.system_call, "write");
        EXPECT_EQ(e.error, ENOSPC);
        ASSERT_TRUE(e.origin.has_value());
        EXPECT_EQ(e.origin->line(), where.line());
      }
      if (std::string_view(c.name) != "close") {
        EXPECT_NO_THROW(file.close()) << "reported twice";
      }
    }
  }
}

// The disk fills during a write: the file keeps the records that went out
// whole, nothing of the one cut off, and every byte it held before the run
// up to where this run began to write.
TEST(RecordFileWrite, RecordCutOffByAFullDiskIsNotKeptInPart) {
  const struct {
    const char* name;
    const char* before;
    FilePosition position;
    RecordStyle style;
    std::vector<std::string> records;
    rlim_t limit;
    std::string after;
    bool closing_line_end_failed;
  } cases[] = {
      {"rewrite, third record", "old 1\r\nold 2\r\nold 3\r\nold 4\r\n",
       FilePosition::start, RecordStyle::plain,
       {"rec-1", "rec-2", "rec-3", "rec-4"}, 17, "rec-1\r\nrec-2\r\n", false},
      {"rewrite, first record", "old\r\n", FilePosition::start,
       RecordStyle::plain, {"rec-1", "rec-2"}, 3, "", false},
      {"append, second record", "a\r\nb", FilePosition::append,
       RecordStyle::plain, {"rec-1", "rec-2"}, 4 + 7 + 3, "a\r\nbrec-1\r\n",
       false},
      {"append, first record", "a\r\nb\r\n", FilePosition::append,
       RecordStyle::plain, {"rec-1"}, 8, "a\r\nb\r\n", false},
      {"report, third line", "", FilePosition::start,
       RecordStyle::carriage_control, {" aaa", "1bbb", " ccc"}, 11,
       "aaa\r\n\fbbb", false},
      {"report, closing line end", "", FilePosition::start,
       RecordStyle::carriage_control, {" a", " b"}, 5, "a\r\nb", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempLab lab;
    lab.write("F.txt", c.before);
    {
      RecordFile file(lab.file("F.txt"), c.position, c.style);
      const FileSizeLimit limit(c.limit);
      for (const std::string& record : c.records) file.write_record(record);
      try {
        file.close();
        ADD_FAILURE() << "the failure of write went unnoticed";
      } catch (const FileError& e) {
        EXPECT_STREQ(e.system_call, "write");
        EXPECT_EQ(e.error, EFBIG);
        EXPECT_EQ(e.origin.has_value(), !c.closing_line_end_failed)
            << "the closing line end is the close's own write";
      }
    }
    EXPECT_EQ(lab.read("F.txt"), c.after);
  }
}

TEST(RecordFileRead, FailedReadIsReported) {
  TempLab lab;
  // Offset 0 of a process's memory is never mapped: reading it fails.
  std::filesystem::create_symlink("/proc/self/mem", lab.file("Mem.txt"));
  RecordFile file(lab.file("Mem.txt"), FilePosition::start,
                  RecordStyle::plain);
  expect_file_error([&] { file.read_record(); }, "read", EIO);
}

struct ControlCase {
  const char* name;
  std::vector<std::string> records;
  std::string bytes;
};

TEST(RecordFileCarriageControl, ColumnOneBecomesLineEndsAndFormFeeds) {
  const ControlCase cases[] = {
      {"nothing written", {}, ""},
      {"first line blank", {" title"}, "title\r\n"},
      {"first line other character", {"xtitle"}, "title\r\n"},
      {"first line new page", {"1title"}, "\ftitle\r\n"},
      {"first line empty line first", {"0title"}, "\r\ntitle\r\n"},
      {"first line overprint", {"+title"}, "title\r\n"},
      {"later lines",
       {" a", " b", "1c", "0d", "+e", "xf"},
       "a\r\nb\r\n\fc\r\n\r\nd\re\r\nf\r\n"},
      {"later empty lines", {" a", "", "", " b"}, "a\r\n\r\n\r\nb\r\n"},
      {"only column 1", {" ", " "}, "\r\n\r\n"},
      {"trailing blanks kept", {" a  ", "1 b "}, "a  \r\n\f b \r\n"},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempLab lab;
    lab.write("QC.doc", "an older report, longer than the new one\r\n");
    RecordFile file(lab.file("QC.doc"), FilePosition::start,
                    RecordStyle::carriage_control);
    for (const std::string& record : c.records) file.write_record(record);
    file.close();
    if (c.records.empty()) continue;
    EXPECT_EQ(lab.read("QC.doc"), c.bytes);
  }
}

}  // namespace
}  // namespace qc
