// The message a later start hands to the running instance: its byte count
// (32-bit, big-endian) and then each argument as its byte count and UTF-8
// bytes, so a path may hold any character. Kept apart from the socket so
// that it builds without Qt.
//
//   EncodeInstanceMessage  the message of a list of arguments
//   DecodeInstanceMessage  one message from the front of what has arrived
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// No command line is that long.
inline constexpr uint32_t kLargestInstanceMessage = 1 << 20;

std::string EncodeInstanceMessage(const std::vector<std::string>& arguments);

enum class InstanceMessage {
    Incomplete, // the rest is still on its way
    Refused,    // too long, or counts that do not fit: not ours
    Complete,
};

// On Complete, `*used` is the message's byte count and `*arguments` its
// arguments; every count is checked against what is left.
InstanceMessage DecodeInstanceMessage(std::string_view bytes, size_t* used,
                                      std::vector<std::string>* arguments);
