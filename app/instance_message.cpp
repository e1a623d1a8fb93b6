/*
 * Packs arguments into one length-prefixed message and takes such a message off the front of
 * received bytes. The decoder can be called again with more bytes after Incomplete, since it keeps
 * no state.
 */
#include "app/instance_message.h"

namespace {

void appendCount(std::string& out, uint32_t n)
{
    // Highest byte first: 258 becomes 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((n >> shift) & 0xff));
}

bool readCount(std::string_view in, size_t& at, uint32_t& n)
{
    // Callers keep at within in.size(), so the subtraction cannot wrap.
    if (in.size() - at < 4)
        return false;
    n = 0;
    // The cast stops bytes from 0x80 up being sign-extended.
    for (size_t i = 0; i < 4; ++i)
        n = (n << 8) | static_cast<uint8_t>(in[at + i]);
    at += 4;
    return true;
}

} // namespace

std::string EncodeInstanceMessage(const std::vector<std::string>& arguments)
{
    // {"ab", ""} gives a payload of 4 + 2 + 4 = 10 bytes and a message of 14.
    std::string payload;
    for (const std::string& a : arguments) {
        appendCount(payload, static_cast<uint32_t>(a.size()));
        payload += a;
    }
    std::string message;
    appendCount(message, static_cast<uint32_t>(payload.size()));
    return message + payload;
}

InstanceMessage DecodeInstanceMessage(std::string_view bytes, size_t* used,
                                      std::vector<std::string>* arguments)
{
    size_t at = 0;
    uint32_t size = 0;
    if (!readCount(bytes, at, size))
        return InstanceMessage::Incomplete;
    // Tested before the payload is waited for, so an oversized count is refused at once.
    if (size > kLargestInstanceMessage)
        return InstanceMessage::Refused;
    if (bytes.size() - at < size)
        return InstanceMessage::Incomplete;
    const std::string_view payload = bytes.substr(at, size);
    // Collected apart: the caller's outputs change only on Complete.
    std::vector<std::string> out;
    size_t p = 0;
    while (p < payload.size()) {
        uint32_t n = 0;
        // The payload is whole by now, so a count that does not fit is an error, not a reason to
        // wait.
        if (!readCount(payload, p, n) || n > payload.size() - p)
            return InstanceMessage::Refused;
        out.emplace_back(payload.substr(p, n));
        p += n;
    }
    *used = at + size;
    *arguments = std::move(out);
    return InstanceMessage::Complete;
}
