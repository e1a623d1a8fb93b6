// The program's texts, kept apart from the code that shows them.
//
//   MenuText    the text of a command's menu item, "&" before its access key
//   LoadString  the string table's entry of an id: for a command its
//               status-bar prompt, then "\n" and its tooltip when it has one
//
// Both give an empty text for an id they do not hold.
#pragma once

#include <cstdint>
#include <string_view>

std::u16string_view MenuText(uint32_t command);
std::u16string_view LoadString(uint32_t id);
