// Word dictionaries of the character recognizer: a weighted edit distance
// whose costs say which characters are easily confused, the merged main
// store, the training dictionary that learns the user's corrections, and
// the similarity file that changes the costs.
//
//   TextWordInit         reads the costs and the dictionaries
//   TextWordSave         writes the training dictionary back
//   WordReadSimilarity   applies a similarity file to the costs
//   WordParseSimilarity  the same on a file's bytes
//   WordParseDictionary  the words of a dictionary file's bytes
//   WordDistance         weighted edit distance and the matched word
//   WordLookup           most similar word of the dictionaries
//   WordLearn            adds a corrected word to the training dictionary
//   WordResetCosts       the default costs
//   WordCost...          the costs in force, for callers that show them
//
// Class codes inside dictionary words stand for a class of characters:
// 1 any letter, 4 any digit, 3 any character, written "\a", "\d" and "\c"
// in the files.
//
// Costs are whole numbers 0..100 for every byte value: recognised labels
// are code-page-932 bytes, many of them 0x80 and above, so every table has
// 256 entries a side and is indexed by the unsigned byte. A similarity file
// sets costs only for the characters 0..127.
//
// The main store keeps words shorter than kWordMaxLength (79 characters at
// most) in one bucket per length, sorted in byte order, so an exact word is
// found by binary search and only buckets within 3 of a word's length are
// scanned; longer words of a file are skipped, and a longer recognised word
// is never looked up. The distance abandons a dictionary word once a whole
// row of its table exceeds the best cost found so far.
//
// Dictionary files are opened read-only and only when they exist; the
// training dictionary is replaced by a complete new file when saved.
// Single-threaded; all state is module state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr char WORD_CLASS_LETTER = 1;
constexpr char WORD_CLASS_ANY = 3;
constexpr char WORD_CLASS_DIGIT = 4;
constexpr size_t kWordMaxLength = 79;
constexpr float kWordNoMatch = 32767.0f;

// TextWordInit results.
constexpr int32_t WORD_INIT_OK = 0;
constexpr int32_t WORD_INIT_UNREADABLE = 1;
constexpr int32_t WORD_INIT_NO_MEMORY = 2;
// TextWordSave's failure.
constexpr int32_t WORD_SAVE_FAILED = 6;

int32_t TextWordInit(int32_t dictCount, const char* const* dictNameList, int32_t* errorFlagList,
                     int32_t trainIndex, const char* simFileName);
int32_t TextWordSave(int32_t* numOfWords);

void WordResetCosts();
// False when the file cannot be read (the costs then stay the defaults).
bool WordReadSimilarity(const char* fileName);
void WordParseSimilarity(std::string_view text);
// Applies what every cost table ends with: the any class and the diagonal
// cost nothing, and the letter and digit classes cost the cheapest letter
// and digit.
void WordFinishCosts();

// Words of a dictionary file, the first token of each line, escapes
// applied; empty lines give none.
std::vector<std::string> WordParseDictionary(std::string_view text);

int32_t WordDeletionCost(unsigned char c);
int32_t WordInsertionCost(unsigned char c);
int32_t WordSubstitutionCost(unsigned char recognised, unsigned char dictionary);
char WordBestLetter(unsigned char c);
char WordBestDigit(unsigned char c);

// Distance of `word` to the dictionary word `entry`; kWordNoMatch when a
// row of the table has no cost below `limit`. `matched` (if given)
// receives the dictionary word as the recognised one fills it in.
float WordDistance(std::string_view word, std::string_view entry, float limit,
                   std::string* matched);

struct WordMatch {
    std::string word;   // the most similar dictionary word, filled in
    int32_t similarity; // 0..100
};
// Both throw std::bad_alloc when memory runs out; the caller catches it.
WordMatch WordLookup(std::string_view word);
void WordLearn(std::string_view word);

// For tests and the verification: the current training dictionary's name
// (empty when none) and its words in order.
const std::string& WordTrainingName();
std::vector<std::string> WordTrainingWords();
void WordReleaseAll();
