#include "common/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "common/record_split.h"
#include "tests/support/faulty_file_system.h"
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

TEST(RecordFileWrite, RewriteWithFewerRecordsReplacesTheFileOnlyWhenClosed) {
  TempLab lab;
  const std::string before = "old 1\r\nold 2\r\nold 3\r\n";
  lab.write("Cibles.txt", before);
  {
    // Never closed, as in a run torn down without an end.
    RecordFile dropped(lab.file("Cibles.txt"), FilePosition::start,
                       RecordStyle::plain);
    dropped.write_record("dropped");
    dropped.flush();
  }
  EXPECT_EQ(lab.read("Cibles.txt"), before);
  EXPECT_EQ(lab.files(), std::vector<std::string>{"Cibles.txt"});

  RecordFile file(lab.file("Cibles.txt"), FilePosition::start,
                  RecordStyle::plain);
  file.write_record("new");
  file.flush();
  EXPECT_EQ(lab.read("Cibles.txt"), before)
      << "the old records stay until the new ones are complete";
  file.close();
  EXPECT_EQ(lab.read("Cibles.txt"), "new\r\n");
  EXPECT_EQ(lab.files(), std::vector<std::string>{"Cibles.txt"});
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

TEST(RecordFileWrite, ReadingBetweenWritesMeetsTheRecordsNotYetWrittenOver) {
  TempLab lab;
  lab.write("H.txt", "a\r\nb\r\nc\r\nd\r\n");
  RecordFile file(lab.file("H.txt"), FilePosition::start, RecordStyle::plain);
  file.write_record("X");
  EXPECT_EQ(file.read_record(), "b");
  file.write_record("Y");
  file.close();
  EXPECT_EQ(lab.read("H.txt"), "X\r\nb\r\nY\r\n");
}

// A file that holds nothing has nothing to lose: the records go straight
// into it, as they do into a file appended to.
TEST(RecordFileWrite, EmptyMissingAndAppendedFilesAreWrittenInPlace) {
  const struct {
    const char* name;
    std::optional<std::string> before;
    FilePosition position;
  } cases[] = {
      {"missing", std::nullopt, FilePosition::start},
      {"empty", "", FilePosition::start},
      {"appended", "old\r\n", FilePosition::append},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempLab lab;
    if (c.before) lab.write("F.txt", *c.before);
    RecordFile file(lab.file("F.txt"), c.position, RecordStyle::plain);
    file.write_record("new");
    file.flush();
    EXPECT_EQ(lab.read("F.txt"), c.before.value_or("") + "new\r\n");
    EXPECT_EQ(lab.files(), std::vector<std::string>{"F.txt"});
    file.close();
    EXPECT_EQ(lab.read("F.txt"), c.before.value_or("") + "new\r\n");
  }
}

TEST(RecordFileWrite, LinkToARewrittenFileStaysALink) {
  TempLab lab;
  std::filesystem::create_directory(lab.file("store"));
  lab.write("store/Cibles.txt", "old 1\r\nold 2\r\n");
  std::filesystem::create_symlink("store/Cibles.txt", lab.file("Cibles.txt"));
  RecordFile file(lab.file("Cibles.txt"), FilePosition::start,
                  RecordStyle::plain);
  file.write_record("new");
  file.close();
  EXPECT_TRUE(std::filesystem::is_symlink(lab.file("Cibles.txt")));
  EXPECT_EQ(std::filesystem::read_symlink(lab.file("Cibles.txt")),
            "store/Cibles.txt");
  EXPECT_EQ(lab.read("store/Cibles.txt"), "new\r\n");
  EXPECT_EQ(lab.files(), (std::vector<std::string>{"Cibles.txt", "store"}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(lab.file("store")),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(RecordFileWrite, RewrittenFileKeepsItsPermissionBitsAndOwner) {
  TempLab lab;
  lab.write("Ref_mat.txt", "old\r\n");
  const auto path = lab.file("Ref_mat.txt");
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  // Only root may give the file away; it then stays with its owner.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
  }
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  RecordFile file(path, FilePosition::start, RecordStyle::plain);
  file.write_record("new");
  file.close();

  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(lab.read("Ref_mat.txt"), "new\r\n");
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
}

TEST(RecordFileWrite, NewVersionThatCannotTakeTheFilesPlaceIsRemoved) {
  // While it is written, the file is replaced by a folder of its name.
  TempLab lab;
  lab.write("Cibles.txt", "old\r\n");
  RecordFile file(lab.file("Cibles.txt"), FilePosition::start,
                  RecordStyle::plain);
  file.write_record("new");
  std::filesystem::rename(lab.file("Cibles.txt"), lab.file("kept"));
  std::filesystem::create_directories(lab.file("Cibles.txt/inside"));
  expect_file_error([&] { file.close(); }, "rename", EISDIR);
  EXPECT_EQ(lab.files(), (std::vector<std::string>{"Cibles.txt", "kept"}));
  EXPECT_EQ(lab.read("kept"), "old\r\n");
}

TEST(RecordFileWrite, NoRoomForTheNewVersionLeavesTheFileAsItWas) {
  // The name leaves no room in the folder for the new version's longer one.
  TempLab lab;
  const std::string name(250, 'n');
  lab.write(name, "old\r\n");
  RecordFile file(lab.file(name), FilePosition::start, RecordStyle::plain);
  expect_file_error([&] { file.write_record("new"); }, "open", ENAMETOOLONG);
  EXPECT_NO_THROW(file.close()) << "reported twice";
  EXPECT_EQ(lab.read(name), "old\r\n");
  EXPECT_EQ(lab.files(), std::vector<std::string>{name});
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
  EXPECT_EQ(lab.read("T.txt"), "new\r\n") << "in place from the rewind on";
  EXPECT_EQ(read_all(file), (std::vector<std::string>{"new"}));
  // Written again after the records read back.
  file.write_record("again");
  file.close();
  EXPECT_EQ(lab.read("T.txt"), "new\r\nagain\r\n");
  EXPECT_EQ(lab.files(), std::vector<std::string>{"T.txt"});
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
    // Empty, so that the records go into the file itself.
    lab.write("T.txt", "");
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

// The disk fills during a write. A file that held records and is rewritten
// from its start keeps them all, byte for byte; a file appended to, or new,
// keeps the records that went out whole and nothing of the one cut off.
// The failure is reported once, by the write or by the close, and nothing
// else is left in the folder.
TEST(RecordFileWrite, RecordCutOffByAFullDiskIsNotKeptInPart) {
  const std::string four = "old 1\r\nold 2\r\nold 3\r\nold 4\r\n";
  const struct {
    const char* name;
    std::string before;
    FilePosition position;
    RecordStyle style;
    int records_read;  // before the first write
    std::vector<std::string> records;
    off_t limit;
    std::string after;
    bool names_its_write;  // the failure names the write that gave the record
  } cases[] = {
      {"rewrite, third record", four, FilePosition::start, RecordStyle::plain,
       0, {"rec-1", "rec-2", "rec-3", "rec-4"}, 17, four, true},
      {"rewrite, first record", "old\r\n", FilePosition::start,
       RecordStyle::plain, 0, {"rec-1", "rec-2"}, 3, "old\r\n", true},
      {"rewrite, nothing fits", "old\r\n", FilePosition::start,
       RecordStyle::plain, 0, {"rec-1"}, 0, "old\r\n", true},
      {"rewrite, a record larger than a chunk", four, FilePosition::start,
       RecordStyle::plain, 0, {std::string(70000, 'x')}, 1000, four, true},
      // The records read are taken over first; the copy is what fails.
      {"rewrite after reading two records", four, FilePosition::start,
       RecordStyle::plain, 2, {"rec-1"}, 10, four, false},
      {"rewritten report, closing line end", "an older report\r\n",
       FilePosition::start, RecordStyle::carriage_control, 0, {" a", " b"}, 5,
       "an older report\r\n", false},
      // An append is all or nothing: the record that went out goes too.
      {"append, second record", "a\r\nb", FilePosition::append,
       RecordStyle::plain, 0, {"rec-1", "rec-2"}, 4 + 7 + 3, "a\r\nb", true},
      {"append, first record", "a\r\nb\r\n", FilePosition::append,
       RecordStyle::plain, 0, {"rec-1"}, 8, "a\r\nb\r\n", true},
      {"report, third line", "", FilePosition::start,
       RecordStyle::carriage_control, 0, {" aaa", "1bbb", " ccc"}, 11,
       "aaa\r\n\fbbb", true},
      {"report, closing line end", "", FilePosition::start,
       RecordStyle::carriage_control, 0, {" a", " b"}, 5, "a\r\nb", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempLab lab;
    lab.write("F.txt", c.before);
    {
      test::FaultyFileSystem fs;
      RecordFile file(lab.file("F.txt"), c.position, c.style, fs);
      for (int i = 0; i < c.records_read; ++i) file.read_record();
      fs.limit_size(static_cast<off_t>(c.limit));
      bool closed = false;
      try {
        for (const std::string& record : c.records) file.write_record(record);
        closed = true;
        file.close();
        ADD_FAILURE() << "the failure of write went unnoticed";
      } catch (const FileError& e) {
        EXPECT_STREQ(e.system_call, "write");
        EXPECT_EQ(e.error, EFBIG);
        EXPECT_EQ(e.origin.has_value(), c.names_its_write);
      }
      if (!closed) {
        EXPECT_NO_THROW(file.close()) << "reported twice";
      }
    }
    EXPECT_EQ(lab.read("F.txt"), c.after);
    EXPECT_EQ(lab.files(), std::vector<std::string>{"F.txt"});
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

// What a file reports done is on the disk when it is closed: the records
// written synced before the close, and the folder entry of a file created
// by the opening after the file itself. A file only read is not synced.
TEST(RecordFileWrite, WrittenRecordsAreSyncedBeforeTheClose) {
  const struct {
    const char* name;
    std::optional<std::string> before;
    FilePosition position;
    bool write;
    std::vector<std::string> closing;  // the calls after the last write
  } cases[] = {
      // Never cut: what stands behind this run's record is not its own.
      {"appended", "old\r\n", FilePosition::append, true,
       {"lseek", "pwrite", "fsync", "close"}},
      {"created", std::nullopt, FilePosition::start, true,
       {"pwrite", "fstat", "fsync", "open", "fsync", "close", "close"}},
      // Perhaps created a moment ago by a reading: its folder too.
      {"empty, written from its start", "", FilePosition::start, true,
       {"pwrite", "fstat", "fsync", "open", "fsync", "close", "close"}},
      {"only read", "old\r\n", FilePosition::start, false,
       {"list_folder", "pread", "pread", "close"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempLab lab;
    if (c.before) lab.write("F.txt", *c.before);
    test::FaultyFileSystem fs;
    RecordFile file(lab.file("F.txt"), c.position, RecordStyle::plain, fs);
    if (c.write) {
      file.write_record("new");
    } else {
      read_all(file);
    }
    file.close();
    const std::vector<std::string> calls = fs.functions();
    ASSERT_GE(calls.size(), c.closing.size());
    EXPECT_EQ(std::vector<std::string>(calls.end() - c.closing.size(), calls.end()),
              c.closing);
  }
}

// Another writer the folder lock does not see (a lab folder whose file
// links to the same history, a share whose locks do not reach this
// machine) appends while this run's record is on its way: neither record
// is cut, whether this run's went out before the other's or after it.
TEST(RecordFileAppend, NeverCutsWhatAnotherWriterAppended) {
  for (const bool sent_first : {false, true}) {
    SCOPED_TRACE(sent_first ? "sent before the other's" : "sent after it");
    TempLab lab;
    lab.write("H.txt", "old\r\n");
    RecordFile file(lab.file("H.txt"), FilePosition::append, RecordStyle::plain);
    file.write_record("mine");
    if (sent_first) file.flush();
    std::ofstream(lab.file("H.txt"), std::ios::app | std::ios::binary)
        << "theirs\r\n";
    file.close();
    EXPECT_EQ(lab.read("H.txt"), sent_first ? "old\r\nmine\r\ntheirs\r\n"
                                            : "old\r\ntheirs\r\nmine\r\n");
  }
}

// A change written in place (an append, or a file that was empty) is all or
// nothing: when any call after its bytes fails (the sync, the folder's
// sync for a file just made), the file is cut back to where it ended and
// that cut synced, so a failure status means the record is not there.
// When the file grew behind the record, the other writer's records are
// kept and the failure says the record may remain.
TEST(RecordFileAppend, AFailureAfterTheRecordUndoesIt) {
  const struct {
    const char* name;
    std::optional<std::string> before;  // none: missing
    FilePosition position;
    const char* failing;
    int nth;
  } cases[] = {
      {"appended, its sync", "old\r\n", FilePosition::append, "fsync", 1},
      {"created, its folder's open", std::nullopt, FilePosition::append, "open", 1},
      {"created, its folder's sync", std::nullopt, FilePosition::append, "fsync", 2},
      {"empty, its sync", "", FilePosition::start, "fsync", 1},
  };
  for (const auto& c : cases) {
    for (const bool grown : {false, true}) {
      // Only an appended file is written where another writer may add to it.
      if (grown && c.position != FilePosition::append) continue;
      SCOPED_TRACE(std::string(c.name) + (grown ? ", grown behind it" : ""));
      TempLab lab;
      if (c.before) lab.write("H.txt", *c.before);
      test::FaultyFileSystem fs;
      RecordFile file(lab.file("H.txt"), c.position, RecordStyle::plain, fs);
      file.write_record("mine");
      file.flush();
      if (grown) {
        std::ofstream(lab.file("H.txt"), std::ios::app | std::ios::binary)
            << "theirs\r\n";
      }
      fs.fail(c.failing, EIO, c.nth);
      try {
        file.close();
        ADD_FAILURE() << "the failure went unnoticed";
      } catch (const FileError& e) {
        EXPECT_STREQ(e.system_call, c.failing);
        EXPECT_EQ(e.may_remain, grown);
      }
      const std::string before = c.before.value_or("");
      EXPECT_EQ(lab.read("H.txt"), grown ? before + "mine\r\ntheirs\r\n" : before);
      if (!grown) {
        // The cut is on the disk before the failure is told.
        const std::vector<std::string> calls = fs.functions();
        const auto cut = std::find(calls.begin(), calls.end(), "ftruncate");
        ASSERT_NE(cut, calls.end());
        EXPECT_EQ(std::vector<std::string>(cut, calls.end()),
                  (std::vector<std::string>{"ftruncate", "fsync", "close"}));
      }
    }
  }
}

TEST(RecordFileRead, RecordLongerThanTheLimitIsAReadFailure) {
  TempLab lab;
  lab.write("In.txt", "short\r\n" + std::string(kRecordLimit + 1, 'x') + "\r\nnext\r\n");
  RecordFile file(lab.file("In.txt"), FilePosition::start, RecordStyle::plain);
  EXPECT_EQ(file.read_record(), "short");
  expect_file_error([&] { file.read_record(); }, "read", EOVERFLOW);
  file.close();

  lab.write("In.txt", std::string(kRecordLimit, 'x') + "\r\n");
  RecordFile longest(lab.file("In.txt"), FilePosition::start, RecordStyle::plain);
  EXPECT_EQ(longest.read_record(), std::string(kRecordLimit, 'x'));
  longest.close();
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
