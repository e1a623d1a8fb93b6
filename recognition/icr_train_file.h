// The classifier's training file: a 20-byte header and one 416-byte record
// per pattern up to the end of the file, every 16-bit word most significant
// byte first.
//
//   IcrParseTrainFile   patterns of a file's bytes
//   IcrReadTrainFile    opens and parses a file
//   IcrEncodeTrainFile  the bytes of a file holding some patterns
//   IcrWriteTrainFile   replaces an existing file by one holding patterns
//
// Header words: 16384, 2, 0, the kind (written 1; read only as 2 unless
// any kind is accepted), 20 columns, 20 rows, then four filler words. A
// record: label (8 bytes), orient, size, gorient, gsize (signed words),
// then the cells column by column. A file of zero bytes holds no patterns.
// The energy is not stored; reading computes it.
//
// Reading puts each record in front of the ones before it and writing goes
// through the list from the back, so a file written and read again holds
// its patterns in the same order: ties in matching keep the earlier
// pattern, and a saved file must classify as it did before. A file larger
// than kIcrMaxTrainBytes is refused as malformed before anything is
// allocated for it.
//
// Writing never touches the target until the new file is complete: the
// patterns go to a unique temporary file beside the target, which is synced
// and renamed over it. A failure leaves the target as it was and removes
// the temporary file.
#pragma once

#include "recognition/icr_glyph.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <string>

constexpr int32_t ICR_FILE_OK = 0;
constexpr int32_t ICR_FILE_UNREADABLE = 16; // not openable, or the wrong kind
constexpr int32_t ICR_FILE_SHORT_RECORD = 32;
constexpr int32_t ICR_FILE_BAD_HEADER = 64;
constexpr int32_t ICR_FILE_NO_MEMORY = -2;
// Writer's codes.
constexpr int32_t ICR_FILE_WRITE_FAILED = 6;
constexpr int32_t ICR_FILE_NOT_WRITABLE = 19;

constexpr size_t ICR_HEADER_BYTES = 20;
constexpr size_t ICR_RECORD_BYTES = 416;
// 100 000 patterns: far more than anyone confirms by hand.
constexpr size_t kIcrMaxTrainBytes = ICR_HEADER_BYTES + 100000 * ICR_RECORD_BYTES;

using IcrPatternList = std::list<IcrPattern>; // newest first

// The patterns of `bytes`, put in front of `patterns` one by one. On
// failure `patterns` is left as it was.
int32_t IcrParseTrainFile(const uint8_t* bytes, size_t size, bool loadAnyFile,
                          IcrPatternList& patterns);
int32_t IcrReadTrainFile(bool loadAnyFile, const std::filesystem::path& name,
                         IcrPatternList& patterns);

std::string IcrEncodeTrainFile(const IcrPatternList& patterns);
// `*written` receives the number of records written (0 on failure).
int32_t IcrWriteTrainFile(const std::filesystem::path& name, const IcrPatternList& patterns,
                          int32_t* written);
