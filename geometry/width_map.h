// Width mapping of Japanese text, as the platform's locale mapping does it
// for the Japanese locale: ASCII and half-width katakana to their
// full-width forms and back, voiced-mark pairs joined and split.
//
//   ToFullWidth   ASCII 21–7E to FF01–FF5E, space to U+3000, half-width
//                 katakana to katakana (ｶﾞ to ガ), ¢ £ ¬ ¯ ¦ ¥ ₩ to FFE0–FFE6
//   ToHalfWidth   the inverse (ガ to ｶﾞ); hiragana and kanji stay
#pragma once

#include <string>

std::u16string ToFullWidth(std::u16string_view text);
std::u16string ToHalfWidth(std::u16string_view text);
