// The shared record layouts of the lab folder's files.
#pragma once

namespace qc {

// One line of "Ref_mat.txt", "Refusés.txt" and the body of "Arch.txt":
// result, date (CCYYMMDD), target, standard deviation.
inline constexpr const char* kRefMatRecord = "(F8.4, 5X, A8, 5X, 2F8.4)";

// The line in front of each batch of "Arch.txt": 50 blanks, then the date.
inline constexpr const char* kArchiveHeader = "(50X, A8)";

// "Cibles.txt": target and standard deviation, then the 10-character date
// text (CCYYMMDD and two blanks). Readers take the first two fields only.
inline constexpr const char* kCiblesRecord = "(2F10.5, 3X, A10)";
inline constexpr const char* kCiblesRead = "(2F10.5)";

// The most records of "Ref_mat.txt" a program keeps: a run of pendra that
// reads this many trims the history to its newest half.
inline constexpr int kHistoryCapacity = 100;

// Bare names of the lab folder's files, as bytes (é is 0xE9).
inline constexpr const char* kRefMatFile = "Ref_mat.txt";
inline constexpr const char* kRefusesFile = "Refus\xE9s.txt";
inline constexpr const char* kArchiveFile = "Arch.txt";
inline constexpr const char* kCiblesFile = "Cibles.txt";
inline constexpr const char* kSeriesFile = "Val_jour.txt";

}  // namespace qc
