// The similarity and dictionary file readers on arbitrary text, then
// lookups of words taken from the same bytes: nothing may crash, every
// cost stays 0..100 and every similarity 0..100.
#include "recognition/word_dictionary.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first half is a similarity file, the second a dictionary.
    const std::string_view similarity = text.substr(0, size / 2);
    const std::string_view dictionary = text.substr(size / 2);

    WordResetCosts();
    WordParseSimilarity(similarity);
    WordFinishCosts();
    for (int a = 0; a < 256; ++a) {
        const auto ca = static_cast<unsigned char>(a);
        if (WordDeletionCost(ca) < 0 || WordDeletionCost(ca) > 100 || WordInsertionCost(ca) < 0 ||
            WordInsertionCost(ca) > 100)
            std::abort();
        for (int b = 0; b < 256; ++b) {
            const int32_t cost = WordSubstitutionCost(ca, static_cast<unsigned char>(b));
            // The diagonal costs nothing, except for the letter and digit
            // class codes, which take their classes' cheapest costs.
            const bool classCode = a == WORD_CLASS_LETTER || a == WORD_CLASS_DIGIT;
            if (cost < 0 || cost > 100 || (a == b && !classCode && cost != 0))
                std::abort();
        }
    }
    const auto words = WordParseDictionary(dictionary);
    for (size_t i = 0; i < words.size() && i < 8; ++i) {
        const float d = WordDistance(words[i], words[words.size() - 1 - i], kWordNoMatch, nullptr);
        if (!(d >= 0))
            std::abort();
        const WordMatch m = WordLookup(words[i]);
        if (m.similarity < 0 || m.similarity > 100)
            std::abort();
    }
    return 0;
}
