/*
 * Corrects a recognised word against word lists by weighted edit distance. gWords holds the shared
 * state: the cost tables, a main store bucketed by word length, and training dictionaries that
 * WordLearn can extend. TextWordInit rebuilds the costs and loads the lists; WordLookup then looks
 * for an exact hit, near matches in the store and finally the training entries. The costs need a
 * fixed order of calls: reset, similarity lines, finish, because finishing derives class columns
 * and best characters from the rest. Learned words stay in memory until TextWordSave writes them
 * back.
 */
#include "recognition/word_dictionary.h"

#include "platform/file.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <new>
#include <optional>

namespace {

constexpr int kCodes = 256;
constexpr size_t kBuckets = kWordMaxLength + 1;
// The distance table holds words of up to 80 characters a side.
constexpr size_t kDistanceSide = 81;
constexpr size_t kSimilarityLineMax = 511;
constexpr size_t kTrainingNameMax = 511;
// Larger files are refused rather than read into memory whole.
constexpr uint64_t kWordFileMaxBytes = uint64_t{64} << 20;

// Costs run from 0 to 100 and so fit int8_t. A deletion drops a recognised character; an insertion
// supplies one that the dictionary word has and the reading lacks. The class code columns of
// `substitution` and both `best` tables are valid once finishCosts has run.
struct WordCosts {
    int8_t deletion[kCodes];
    int8_t insertion[kCodes];
    int8_t substitution[kCodes][kCodes]; // [recognised][dictionary]
    char bestLetter[kCodes];
    char bestDigit[kCodes];
};

// `hasClass` tells whether `word` holds a class code; without one, matchesEntry can compare the
// strings directly.
struct WordEntry {
    std::string word;
    bool hasClass = false;
};

struct WordDictionary {
    std::string name;
    std::list<WordEntry> entries; // file order, then learned words
};

void defaultCosts(WordCosts& k);
void finishCosts(WordCosts& k);

struct WordState {
    WordCosts costs;
    std::array<std::vector<std::string>, kBuckets> buckets; // sorted
    std::list<WordDictionary> dictionaries;                 // newest first
    std::vector<std::string> names;                         // read by the last init, or before it
    std::string trainingName;

    WordState()
    {
        defaultCosts(costs);
        finishCosts(costs);
    }
};

WordState gWords;

WordState& words()
{
    return gWords;
}

bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isClass(unsigned char c)
{
    return c == WORD_CLASS_LETTER || c == WORD_CLASS_ANY || c == WORD_CLASS_DIGIT;
}

// "\a", "\d" and "\c" become their class codes.
std::string classEscapes(std::string_view in)
{
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 1 < in.size()) {
            const char next = in[i + 1];
            const char code = next == 'a'   ? WORD_CLASS_LETTER
                              : next == 'd' ? WORD_CLASS_DIGIT
                              : next == 'c' ? WORD_CLASS_ANY
                                            : 0;
            if (code) {
                out.push_back(code);
                ++i;
                continue;
            }
        }
        out.push_back(in[i]);
    }
    return out;
}

// Inverse of classEscapes, for writing entries back to their file.
std::string writtenForm(const std::string& word)
{
    std::string out;
    for (char c : word) {
        if (c == WORD_CLASS_LETTER)
            out += "\\a";
        else if (c == WORD_CLASS_DIGIT)
            out += "\\d";
        else if (c == WORD_CLASS_ANY)
            out += "\\c";
        else
            out.push_back(c);
    }
    return out;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& name)
{
    FileHandle file = openRegularFile(name);
    if (!file)
        return std::nullopt;
    const std::optional<uint64_t> size = regularFileSize(file.get());
    if (!size || *size > kWordFileMaxBytes)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(*size), '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    return bytes;
}

std::filesystem::path utf8Path(const char* name)
{
    return std::filesystem::path(reinterpret_cast<const char8_t*>(name));
}

template <class F>
void forEachLine(std::string_view text, F&& f)
{
    while (!text.empty()) {
        const size_t end = text.find('\n');
        f(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

void setBoth(int8_t (&m)[kCodes][kCodes], unsigned char a, unsigned char b, int8_t cost)
{
    m[a][b] = cost;
    m[b][a] = cost;
}

// Clamped to 0..100 so that 100 minus the result fits the int8_t tables. A place without digits
// counts as 0.
int32_t numberAt(const std::string& line, size_t at)
{
    if (at >= line.size())
        return 0;
    const long n = std::strtol(line.c_str() + at, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(n, 0, 100));
}

void applySimilarityLine(std::string_view raw)
{
    if (raw.size() > kSimilarityLineMax)
        raw = raw.substr(0, kSimilarityLineMax);
    if (!raw.empty() && raw.back() == '\r')
        raw.remove_suffix(1);
    // An escaped space survives; every other blank goes.
    std::string line;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == ' ') {
            line.push_back(' ');
            ++i;
        } else if (raw[i] != ' ' && raw[i] != '\t' && raw[i] != '\n') {
            line.push_back(raw[i]);
        }
    }
    line = classEscapes(line);
    if (std::any_of(line.begin(), line.end(), [](char c) { return c & 0x80; }))
        return;
    WordCosts& k = words().costs;
    if (line.size() > 7 && line[0] == 'S') {
        const auto a = static_cast<unsigned char>(line[2]), b = static_cast<unsigned char>(line[4]);
        const auto cost = static_cast<int8_t>(100 - numberAt(line, 7));
        if (a == WORD_CLASS_ANY && b == WORD_CLASS_ANY) {
            std::memset(k.substitution, cost, sizeof k.substitution);
        } else if (a == WORD_CLASS_ANY || b == WORD_CLASS_ANY) {
            const unsigned char c = a == WORD_CLASS_ANY ? b : a;
            for (int x = 0; x < kCodes; ++x)
                if (x != c)
                    setBoth(k.substitution, c, static_cast<unsigned char>(x), cost);
        } else {
            setBoth(k.substitution, a, b, cost);
        }
    } else if (line.size() > 5 && (line[0] == 'D' || line[0] == 'I')) {
        int8_t* table = line[0] == 'D' ? k.deletion : k.insertion;
        const auto c = static_cast<unsigned char>(line[2]);
        const auto cost = static_cast<int8_t>(100 - numberAt(line, 5));
        if (c == WORD_CLASS_ANY)
            std::memset(table, cost, kCodes);
        else
            table[c] = cost;
    }
}

// Exact match of a recognised word against a training entry.
bool matchesEntry(std::string_view word, const WordEntry& e)
{
    if (word.size() != e.word.size())
        return false;
    if (!e.hasClass)
        return word == e.word;
    for (size_t i = 0; i < word.size(); ++i) {
        const auto w = static_cast<unsigned char>(word[i]);
        const char d = e.word[i];
        const bool ok = d == WORD_CLASS_ANY || (d == WORD_CLASS_LETTER && isLetter(w)) ||
                        (d == WORD_CLASS_DIGIT && isDigit(w)) || d == word[i];
        if (!ok)
            return false;
    }
    return true;
}

bool endsInPunctuation(std::string_view word)
{
    return !word.empty() && (word.back() == '.' || word.back() == ',' || word.back() == '-');
}

struct Best {
    float cost = kWordNoMatch;
    std::string word;
};

// Offers `entry` to `best`: the word itself and, for a word ending in
// punctuation, the word without it at 0.1 more.
void tryEntry(std::string_view word, std::string_view entry, Best& best)
{
    std::string matched;
    float cost = WordDistance(word, entry, best.cost, &matched);
    if (cost < best.cost) {
        best.cost = cost;
        best.word = matched;
    }
    if (endsInPunctuation(word)) {
        // Table costs are whole numbers, so the 0.1 merely decides between equals, in favour of
        // the whole word. With default costs "BOLT." against "BOLT" costs 100 whole but 0 + 0.1
        // without the dot, and yields "BOLT." with the dot put back.
        cost = WordDistance(word.substr(0, word.size() - 1), entry, best.cost, &matched);
        if (cost + 0.1f < best.cost) {
            best.cost = cost + 0.1f;
            best.word = matched + word.back();
        }
    }
}

// Takes the cost per character from 100: cost 20 over 4 characters gives 95. The cap at 1000 keeps
// the cast in range, and an empty word divides by 1.
int32_t similarityOf(float cost, size_t length)
{
    const float per = cost / static_cast<float>(std::max<size_t>(1, length));
    return std::max(0, 100 - static_cast<int32_t>(std::min(per, 1000.0f)));
}

WordDictionary* findDictionary(const std::string& name)
{
    for (WordDictionary& d : words().dictionaries)
        if (d.name == name)
            return &d;
    return nullptr;
}

void freeDictionary(const std::string& name)
{
    words().dictionaries.remove_if([&](const WordDictionary& d) { return d.name == name; });
}

// The buckets must stay sorted for the binary search in WordLookup. Words longer than
// kWordMaxLength have no bucket and are skipped.
void addToMainStore(const std::vector<std::string>& list)
{
    WordState& s = words();
    std::array<bool, kBuckets> touched{};
    for (const std::string& w : list) {
        if (w.size() >= kBuckets)
            continue;
        s.buckets[w.size()].push_back(w);
        touched[w.size()] = true;
    }
    for (size_t n = 0; n < kBuckets; ++n)
        if (touched[n])
            std::sort(s.buckets[n].begin(), s.buckets[n].end());
}

// Appends to a dictionary of that name if there is one, so a caller that rereads a file must free
// it first. The name also becomes the one WordLearn and TextWordSave work on.
void readTrainingDictionary(const std::string& name, const std::vector<std::string>& list)
{
    WordState& s = words();
    WordDictionary* d = findDictionary(name);
    if (!d) {
        s.dictionaries.emplace_front();
        d = &s.dictionaries.front();
        d->name = name;
    }
    for (const std::string& w : list) {
        if (w.size() > kWordMaxLength)
            continue;
        d->entries.push_back({w, std::any_of(w.begin(), w.end(), [](char c) {
                                  return isClass(static_cast<unsigned char>(c));
                              })});
    }
    s.trainingName = name.substr(0, kTrainingNameMax);
}

} // namespace

namespace {

// The class columns and the cost of a character against itself come out at 90 here as well, so
// finishCosts has to follow before the table is used.
void defaultCosts(WordCosts& k)
{
    std::memset(k.deletion, 100, sizeof k.deletion);
    std::memset(k.insertion, 100, sizeof k.insertion);
    k.deletion[uint8_t{' '}] = k.insertion[uint8_t{' '}] = 10;
    std::memset(k.substitution, 90, sizeof k.substitution);
    auto& m = k.substitution;
    setBoth(m, '0', 'O', 0);
    // One way: a recognised '|' passes for '1' or 'I', while a '|' in the dictionary keeps the
    // general cost of 90 against them.
    m[uint8_t{'|'}][uint8_t{'1'}] = 0;
    m[uint8_t{'|'}][uint8_t{'I'}] = 0;
    setBoth(m, '1', 'I', 10);
    setBoth(m, '.', '-', 10);
    for (auto [a, b] : {std::pair{'8', 'B'}, {'5', 'S'}, {'2', 'Z'}})
        setBoth(m, a, b, 20);
    setBoth(m, '0', 'D', 30);
    for (auto [a, b] : {std::pair{'4', 'A'}, {'6', 'C'}, {'7', 'T'}})
        setBoth(m, a, b, 50);
    for (auto [a, b] : {std::pair{'6', 'G'}, {'9', 'P'}})
        setBoth(m, a, b, 60);
    setBoth(m, '6', 'S', 70);
    for (auto [a, b] : {std::pair{'5', 'F'}, {'5', 'K'}, {'4', 'X'}, {'7', 'Y'}, {'Y', 'V'}})
        setBoth(m, a, b, 80);
}

// The diagonal must be zero before the search for the best characters, or a capital would not come
// out as its own best letter. By default '8' gets 'B' and a letter class cost of 20, and '5' gets
// 'S' at 20 ahead of 'F' at 80. Ties go to the first digit or letter in order.
void finishCosts(WordCosts& k)
{
    for (int c = 0; c < kCodes; ++c) {
        k.substitution[c][uint8_t{WORD_CLASS_ANY}] = 0;
        k.substitution[c][c] = 0;
    }
    for (int c = 0; c < kCodes; ++c) {
        char digit = '0';
        for (char d = '0'; d <= '9'; ++d)
            if (k.substitution[c][static_cast<unsigned char>(d)] <
                k.substitution[c][static_cast<unsigned char>(digit)])
                digit = d;
        k.bestDigit[c] = digit;
        k.substitution[c][uint8_t{WORD_CLASS_DIGIT}] =
            k.substitution[c][static_cast<unsigned char>(digit)];
        char letter = 'A';
        for (char l = 'A'; l <= 'Z'; ++l)
            if (k.substitution[c][static_cast<unsigned char>(l)] <
                k.substitution[c][static_cast<unsigned char>(letter)])
                letter = l;
        k.bestLetter[c] = letter;
        k.substitution[c][uint8_t{WORD_CLASS_LETTER}] =
            k.substitution[c][static_cast<unsigned char>(letter)];
    }
}

} // namespace

void WordResetCosts()
{
    defaultCosts(words().costs);
}

void WordFinishCosts()
{
    finishCosts(words().costs);
}

// Changes the raw tables; WordFinishCosts must run afterwards to bring the class columns and best
// characters in line.
void WordParseSimilarity(std::string_view text)
{
    forEachLine(text, applySimilarityLine);
}

// `fileName` must not be null. When the file cannot be read the costs stay as they are.
bool WordReadSimilarity(const char* fileName)
{
    const std::optional<std::string> text = readWholeFile(utf8Path(fileName));
    if (!text)
        return false;
    WordParseSimilarity(*text);
    return true;
}

// Takes the first token of a line and ignores the rest; blank lines give no entry. The order and
// duplicates of the text are kept.
std::vector<std::string> WordParseDictionary(std::string_view text)
{
    std::vector<std::string> out;
    forEachLine(text, [&](std::string_view line) {
        const size_t from = line.find_first_not_of(" \t\r\f\v");
        if (from == std::string_view::npos)
            return;
        line.remove_prefix(from);
        line = line.substr(0, line.find_first_of(" \t\r\f\v"));
        out.push_back(classEscapes(line));
    });
    return out;
}

int32_t WordDeletionCost(unsigned char c)
{
    return words().costs.deletion[c];
}

int32_t WordInsertionCost(unsigned char c)
{
    return words().costs.insertion[c];
}

int32_t WordSubstitutionCost(unsigned char recognised, unsigned char dictionary)
{
    return words().costs.substitution[recognised][dictionary];
}

char WordBestLetter(unsigned char c)
{
    return words().costs.bestLetter[c];
}

char WordBestDigit(unsigned char c)
{
    return words().costs.bestDigit[c];
}

// cost[i][j] is the cheapest way to turn the first i characters of `word` into the first j of
// `entry`. With default costs "80LT" against "BOLT" pays 20 for '8' to 'B' and 0 for '0' to 'O',
// 20 in total, and `matched` becomes "BOLT". An early return of kWordNoMatch leaves `matched`
// untouched.
float WordDistance(std::string_view word, std::string_view entry, float limit, std::string* matched)
{
    const size_t n = word.size(), m = entry.size();
    if (n >= kDistanceSide || m >= kDistanceSide)
        return kWordNoMatch;
    enum Step : uint8_t { Diagonal, Deletion, Insertion };
    // Static tables shared between calls, so two threads must not be in here at once.
    static float cost[kDistanceSide][kDistanceSide];
    static uint8_t step[kDistanceSide][kDistanceSide];
    const WordCosts& k = words().costs;
    auto w = [&](size_t i) { return static_cast<unsigned char>(word[i - 1]); };
    auto d = [&](size_t j) { return static_cast<unsigned char>(entry[j - 1]); };

    cost[0][0] = 0;
    for (size_t j = 1; j <= m; ++j) {
        cost[0][j] = cost[0][j - 1] + k.insertion[d(j)];
        step[0][j] = Insertion;
    }
    for (size_t i = 1; i <= n; ++i) {
        cost[i][0] = cost[i - 1][0] + k.deletion[w(i)];
        step[i][0] = Deletion;
        // Costs are not negative, so once a whole row has reached `limit` no later row can come
        // below it. The final cost may still be at or above `limit`, so callers compare it
        // themselves.
        bool below = cost[i][0] < limit;
        for (size_t j = 1; j <= m; ++j) {
            const float diagonal = cost[i - 1][j - 1] + k.substitution[w(i)][d(j)];
            const float up = cost[i - 1][j] + k.deletion[w(i)];
            const float left = cost[i][j - 1] + k.insertion[d(j)];
            // Equal costs prefer a deletion or insertion to the diagonal,
            // and the insertion to the deletion.
            if (left > up) {
                cost[i][j] = up > diagonal ? diagonal : up;
                step[i][j] = up > diagonal ? Diagonal : Deletion;
            } else {
                cost[i][j] = left > diagonal ? diagonal : left;
                step[i][j] = left > diagonal ? Diagonal : Insertion;
            }
            below |= cost[i][j] < limit;
        }
        if (!below)
            return kWordNoMatch;
    }

    if (matched) {
        matched->clear();
        size_t i = n, j = m;
        while (i > 0 || j > 0) {
            // On the borders one kind of move remains. A deletion adds nothing to `matched`; an
            // insertion adds the dictionary's character, or '?' for a class that has no reading to
            // fill it. The text is built backwards and reversed at the end.
            const uint8_t s = i == 0 ? Insertion : j == 0 ? Deletion : step[i][j];
            if (s == Diagonal) {
                const unsigned char r = w(i);
                const char dc = static_cast<char>(d(j));
                char out = dc;
                // A class keeps the recognised character if it belongs to the class and otherwise
                // takes the cheapest member: '8' under a letter class becomes 'B' by default.
                if (dc == WORD_CLASS_LETTER)
                    out = isLetter(r) ? static_cast<char>(r) : k.bestLetter[r];
                else if (dc == WORD_CLASS_DIGIT)
                    out = isDigit(r) ? static_cast<char>(r) : k.bestDigit[r];
                else if (dc == WORD_CLASS_ANY)
                    out = static_cast<char>(r);
                matched->push_back(out);
                --i;
                --j;
            } else if (s == Insertion) {
                const char dc = static_cast<char>(d(j));
                matched->push_back(isClass(d(j)) ? '?' : dc);
                --j;
            } else {
                --i;
            }
        }
        std::reverse(matched->begin(), matched->end());
    }
    return cost[n][m];
}

// Works in stages: exact hit in the main store, near matches there, exact match with a training
// entry, near matches with those. An exact training hit returns the word as read, even where the
// entry holds class codes. A word of kDistanceSide characters or more comes back unchanged with
// similarity 0; when no entry comes below kWordNoMatch the returned word is empty.
WordMatch WordLookup(std::string_view word)
{
    WordState& s = words();
    if (word.size() >= kDistanceSide)
        return {std::string(word), 0};
    const size_t n = word.size();
    if (n < kBuckets) {
        const auto& bucket = s.buckets[n];
        if (std::binary_search(bucket.begin(), bucket.end(), word))
            return {std::string(word), 100};
    }

    Best main;
    // Signed, so that short words give negative lengths to skip rather than wrapped ones. The
    // order matters: equal costs keep the entry offered earlier, so words of the same length come
    // first, and a cost near zero ends the search.
    const long lengths[] = {long(n),     long(n) + 1, long(n) + 2, long(n) + 3,
                            long(n) - 3, long(n) - 2, long(n) - 1};
    for (long length : lengths) {
        if (length < 0 || length >= long(kBuckets) || main.cost < 0.001f)
            continue;
        for (const std::string& entry : s.buckets[static_cast<size_t>(length)]) {
            tryEntry(word, entry, main);
            if (main.cost < 0.001f)
                break;
        }
    }
    if (main.cost < 0.001f)
        return {main.word, similarityOf(main.cost, n)};

    for (const WordDictionary& d : s.dictionaries)
        for (const WordEntry& e : d.entries)
            if (matchesEntry(word, e))
                return {std::string(word), 100};

    // Starts afresh instead of from main.cost. The length filter sets in once a training entry has
    // scored, so a first entry of quite different length still gets its try. On equal costs the
    // main store wins.
    Best trained;
    for (const WordDictionary& d : s.dictionaries) {
        for (const WordEntry& e : d.entries) {
            const size_t gap = e.word.size() > n ? e.word.size() - n : n - e.word.size();
            if (trained.cost < kWordNoMatch && gap > 3)
                continue;
            tryEntry(word, e.word, trained);
        }
    }
    const Best& best = trained.cost < main.cost ? trained : main;
    return {best.word, similarityOf(best.cost, n)};
}

// Does nothing without a training dictionary. One trailing '.', ',' or '-' is dropped, and a word
// that an entry already covers is not added: "M8" is skipped where "M\d" is listed.
void WordLearn(std::string_view word)
{
    WordState& s = words();
    if (s.trainingName.empty() || word.empty())
        return;
    WordDictionary* d = findDictionary(s.trainingName);
    if (!d)
        return;
    if (endsInPunctuation(word))
        word.remove_suffix(1);
    if (word.empty() || word.size() > kWordMaxLength)
        return;
    for (const WordEntry& e : d->entries)
        if (matchesEntry(word, e))
            return;
    std::string w = classEscapes(word);
    const bool hasClass = std::any_of(
        w.begin(), w.end(), [](char c) { return isClass(static_cast<unsigned char>(c)); });
    d->entries.push_back({std::move(w), hasClass});
}

int32_t TextWordInit(int32_t dictCount, const char* const* dictNameList, int32_t* errorFlagList,
                     int32_t trainIndex, const char* simFileName)
{
    WordState& s = words();
    try {
        // An empty request unloads the words but leaves the cost tables as they are.
        if (dictCount <= 0 || !dictNameList) {
            for (auto& bucket : s.buckets)
                std::vector<std::string>().swap(bucket);
            s.dictionaries.clear();
            s.trainingName.clear();
            s.names.clear();
            return WORD_INIT_OK;
        }
        // The costs are rebuilt in this order before the lists are read, so nothing carries over
        // from an earlier similarity file. If the file cannot be read, the defaults apply.
        WordResetCosts();
        if (simFileName && *simFileName)
            (void)WordReadSimilarity(simFileName);
        WordFinishCosts();
        if (errorFlagList)
            std::fill(errorFlagList, errorFlagList + dictCount, 0);

        int32_t result = WORD_INIT_OK;
        std::vector<std::string> names, read;
        for (int32_t i = 0; i < dictCount; ++i) {
            const char* raw = dictNameList[i];
            const std::string name = raw ? raw : "";
            names.push_back(name);
            const bool readBefore =
                std::find(s.names.begin(), s.names.end(), name) != s.names.end();
            const bool training = i == trainIndex;
            // Names read before are skipped, except one that now becomes the training dictionary,
            // since its words must go into a dictionary of their own.
            if (readBefore && !(training && name != s.trainingName)) {
                read.push_back(name);
                continue;
            }
            std::optional<std::string> text;
            if (!name.empty())
                text = readWholeFile(utf8Path(name.c_str()));
            if (!text) {
                if (errorFlagList)
                    errorFlagList[i] = 1;
                result = WORD_INIT_UNREADABLE;
                continue;
            }
            const std::vector<std::string> list = WordParseDictionary(*text);
            if (training) {
                // Freed first, because readTrainingDictionary would append to the entries of an
                // earlier reading.
                freeDictionary(name);
                readTrainingDictionary(name, list);
            } else {
                addToMainStore(list);
            }
            read.push_back(name);
        }
        // Compared with `names`, not `read`: a listed file that failed this time keeps the
        // training entries loaded earlier.
        for (const std::string& old : s.names) {
            if (std::find(names.begin(), names.end(), old) != names.end())
                continue;
            freeDictionary(old);
            if (old == s.trainingName)
                s.trainingName.clear();
        }
        // A file that could not be read is tried again by the next call.
        s.names = std::move(read);
        return result;
    } catch (const std::bad_alloc&) {
        return WORD_INIT_NO_MEMORY;
    }
}

// Writes the training dictionary, learned words included, to a replacement file that takes the
// target's place once complete, so a failed write leaves the old file as it was. Without a
// training dictionary there is nothing to write and the result is 0.
int32_t TextWordSave(int32_t* numOfWords)
{
    if (numOfWords)
        *numOfWords = 0;
    WordState& s = words();
    const WordDictionary* d = s.trainingName.empty() ? nullptr : findDictionary(s.trainingName);
    if (!d)
        return 0;
    try {
        const std::filesystem::path target = saveTarget(utf8Path(d->name.c_str()));
        // Opening for update tests that the target exists and can be written; if not, the save is
        // passed over with 0.
        if (target.empty() || !openFile(target, "r+b"))
            return 0;
        std::string text;
        for (const WordEntry& e : d->entries)
            text += writtenForm(e.word) + "\n";
        std::filesystem::path temporary;
        FileHandle file = createReplacementFile(target, &temporary);
        if (!file)
            return WORD_SAVE_FAILED;
        if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) {
            // Closed before the removal, as some systems refuse to delete a file that is still
            // open.
            file.reset();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return WORD_SAVE_FAILED;
        }
        // Renamed while still held: another save of the same file clears
        // only replacements nobody holds.
        if (!commitReplacementFile(std::move(file), temporary, target))
            return WORD_SAVE_FAILED;
    } catch (const std::bad_alloc&) {
        return WORD_SAVE_FAILED;
    }
    return 0;
}

// Empty while no training dictionary is set. The reference is to module state, so its value
// changes with later calls.
const std::string& WordTrainingName()
{
    return words().trainingName;
}

std::vector<std::string> WordTrainingWords()
{
    std::vector<std::string> out;
    if (const WordDictionary* d = findDictionary(words().trainingName))
        for (const WordEntry& e : d->entries)
            out.push_back(e.word);
    return out;
}

// Puts the module back to its state at start-up, costs included, whereas an empty TextWordInit
// request keeps the costs.
void WordReleaseAll()
{
    WordState& s = words();
    for (auto& bucket : s.buckets)
        std::vector<std::string>().swap(bucket);
    s.dictionaries.clear();
    s.names.clear();
    s.trainingName.clear();
    WordResetCosts();
    WordFinishCosts();
}
