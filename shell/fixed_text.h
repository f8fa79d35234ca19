#pragma once

// A NUL-terminated ANSI text in a fixed buffer of N bytes. The programs keep
// their paths, names and registry texts in buffers of fixed sizes; every
// write goes through Assign/Append, which refuse a text that would not fit
// together with its terminating NUL instead of cutting it or writing past.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kit {

template <std::size_t N>
class FixedText {
    static_assert(N > 0);

public:
    static constexpr std::size_t kCapacity = N - 1;  // bytes besides the NUL

    FixedText() = default;

    // Replaces the content; false (content left empty) when text is too long.
    bool Assign(std::string_view text) {
        Clear();
        return Append(text);
    }

    // Appends all parts or nothing; false when the result would not fit.
    template <typename... Parts>
    bool Append(const Parts&... parts) {
        std::size_t total = length_;
        for (std::string_view part : {std::string_view(parts)...}) {
            if (part.size() > kCapacity - total) return false;
            total += part.size();
        }
        for (std::string_view part : {std::string_view(parts)...}) {
            part.copy(bytes_.data() + length_, part.size());
            length_ += part.size();
        }
        bytes_[length_] = '\0';
        return true;
    }

    void Clear() {
        length_ = 0;
        bytes_[0] = '\0';
    }

    // Ends the text at pos (the cut keeps the first pos bytes).
    void Truncate(std::size_t pos) {
        if (pos < length_) {
            length_ = pos;
            bytes_[length_] = '\0';
        }
    }

    // Overwrites the whole buffer with zeros, for texts that held a secret.
    void Wipe() {
        volatile char* p = bytes_.data();
        for (std::size_t i = 0; i < N; ++i) p[i] = 0;
        length_ = 0;
    }

    const char* c_str() const { return bytes_.data(); }
    std::string_view view() const { return {bytes_.data(), length_}; }
    std::size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }

    // Raw access for readers that fill the buffer themselves and then set the
    // length with SetLength (for example a registry query).
    std::span<char, N> buffer() { return bytes_; }
    // Puts the NUL at len, after a reader has filled len bytes; the text then
    // ends at its first NUL byte, as a C text would (data stored with its own
    // NUL reports a length that counts it). False (text left empty) when len
    // leaves no room for the NUL.
    bool SetLength(std::size_t len) {
        if (len > kCapacity) {
            Clear();
            return false;
        }
        bytes_[len] = '\0';
        length_ = std::char_traits<char>::length(bytes_.data());
        return true;
    }

private:
    std::array<char, N> bytes_{};
    std::size_t length_ = 0;
};

}  // namespace kit
