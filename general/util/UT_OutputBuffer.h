#pragma once

#include "general/os/OS_Status.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

/// Writes text and bytes into the caller's memory. An append that does not fit is dropped whole.
class UT_OutputBuffer {
public:
    explicit UT_OutputBuffer(std::span<char> storage) : m_storage(storage) {}
    virtual ~UT_OutputBuffer() = default;
    UT_OutputBuffer(const UT_OutputBuffer&) = delete;
    UT_OutputBuffer& operator=(const UT_OutputBuffer&) = delete;

    void appendBytes(std::span<const uint8_t> bytes);
    void appendString(std::string_view text);
    void appendSlice(std::string_view text) { appendString(text); }
    void appendChar(char c) { appendString({&c, 1}); }
    void appendSpace() { appendChar(' '); }
    void appendLineEnd() { appendString(m_lineEnd); }
    void appendUnsigned(uint32_t value);
    void appendInteger(int32_t value);

    /// "0" for zero, else exactly eight decimals, truncated. Magnitudes stop at 2^32 - 1.
    void appendDouble(double value);
    void appendFloat(float value) { appendDouble(value); }

    /// Two upper-case digits for each byte.
    void appendHex(std::span<const uint8_t> bytes);

    /// Replaces CR LF by another static text.
    void setLineEnd(std::string_view text) { m_lineEnd = text; }

    /// Moves to other memory, into which the caller has copied the bytes written so far.
    void setStorage(std::span<char> storage);
    void reset() { m_length = 0; }

    [[nodiscard]] const char* data() const { return m_storage.data(); }
    [[nodiscard]] size_t length() const { return m_length; }
    [[nodiscard]] std::string_view text() const { return {data(), m_length}; }
    [[nodiscard]] std::span<const uint8_t> bytes() const;

protected:
    /// Asked for more room than the given memory has; an override answers through setStorage.
    virtual void grow(std::span<char> /*storage*/) {}

private:
    std::span<char> m_storage;
    size_t m_length = 0;
    std::string_view m_lineEnd = "\r\n";
};

/// An output buffer with memory of its own. When that cannot grow the content is lost, so a writer checks
/// getError once, at its end.
class UT_GrowableOutputBuffer final : public UT_OutputBuffer {
public:
    UT_GrowableOutputBuffer() : UT_OutputBuffer({}) { setStorage(m_inlineBlock); }

    OS_Status getError() const { return m_error; }

private:
    void grow(std::span<char> storage) override;

    std::array<char, 64> m_inlineBlock{};
    std::unique_ptr<char[]> m_heapBlock;
    OS_Status m_error = kOk;
};
