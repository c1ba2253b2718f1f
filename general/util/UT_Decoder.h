#pragma once

#include "general/os/OS_Status.h"
#include "lumisto/decoder.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <tuple>
#include <type_traits>

/// What one successful decode gives.
struct UT_DecodedUnit {
    double time = 0.0;    ///< Composition time in seconds.
    void* data = nullptr; ///< A picture or sound block (the decoder's) or an SG_Frame (now the caller's).
    uint32_t size = 0;    ///< Bytes of a picture or sound block.
    uint32_t extra = 0;
};

/// An access unit on loan from the player. It goes back on release(), on the next fetch into it and on
/// destruction.
class UT_AccessUnit {
public:
    UT_AccessUnit() = default;
    UT_AccessUnit(const UT_AccessUnit&) = delete;
    UT_AccessUnit& operator=(const UT_AccessUnit&) = delete;
    ~UT_AccessUnit() { release(); }

    void release()
    {
        if (m_lender)
            std::ignore = m_lender->releaseAccessUnit(m_lender, m_handle);
        m_lender = nullptr;
        data = {};
    }

    std::span<const uint8_t> data;
    int64_t dts = 0; ///< In ticks of the stream's time scale, as is cts.
    int64_t cts = 0;
    bool isRandomAccessPoint = false;

private:
    friend class UT_Decoder;

    ML_DecoderSetupTable* m_lender = nullptr;
    void* m_handle = nullptr;
};

/// The bytes of a property's value, which may well be a pointer.
template <typename T>
constexpr uint32_t kPropertySize = sizeof(T); // NOLINT(bugprone-sizeof-expression)

/// The caller's side of a getProperty: `return reply.give<uint32_t>(m_width);`.
class UT_PropertyReply {
public:
    UT_PropertyReply(void* buffer, uint32_t size, uint32_t* outSize)
        : m_buffer(buffer), m_size(size), m_outSize(outSize)
    {}

    /// The type is always spelt out, since it is part of the property's contract.
    template <typename T>
    OS_Status give(std::type_identity_t<T> value) const
    {
        if (m_outSize)
            *m_outSize = kPropertySize<T>;
        if (m_size < kPropertySize<T>)
            return kBadPropertyLength;
        std::memcpy(m_buffer, &value, kPropertySize<T>);
        return kOk;
    }

private:
    void* m_buffer;
    uint32_t m_size;
    uint32_t* m_outSize;
};

/// Reads the value of a setProperty.
template <typename T>
OS_Status UT_readProperty(std::span<const std::byte> bytes, T& value)
{
    if (bytes.size() < kPropertySize<T>)
        return kBadPropertyLength;
    std::memcpy(&value, bytes.data(), kPropertySize<T>);
    return kOk;
}

/// A decoder behind the plug-in table of lumisto/decoder.h, which gives the contract of each call. The
/// table's open makes the object and its close (or a failed open) destroys it. A setup function is
///
///     extern "C" OS_Status ML_FooDecoder_Setup(ML_DecoderSetupTable* table)
///     {
///         return UT_Decoder::setUp<ML_FooDecoder>(table);
///     }
///
/// The class may also have these two public members:
///
///     OS_Status decodeBuffer(double time, std::span<const uint8_t> data, UT_DecodedUnit& decoded);
///     static constexpr ML_NestedLibrary kNestedLibraries[] = {{"name", "entry"}, {nullptr, nullptr}};
class UT_Decoder {
public:
    virtual ~UT_Decoder() = default;

    virtual OS_Status open(const ML_DecoderOpenParams& params) = 0;
    virtual OS_Status start() { return kOk; }
    virtual OS_Status stop() { return kOk; }
    virtual OS_Status decode(double time, uint32_t flag, UT_DecodedUnit& decoded) = 0;
    virtual OS_Status getProperty(uint32_t /*id*/, UT_PropertyReply) { return kUnknownProperty; }
    virtual OS_Status setProperty(uint32_t /*id*/, std::span<const std::byte>) { return kUnknownProperty; }

    template <std::derived_from<UT_Decoder> Decoder>
    static OS_Status setUp(ML_DecoderSetupTable* table);

protected:
    /// Takes the next access unit if it is due at the time; else kNoData, kEndOfStream or an error.
    OS_Status fetch(double time, uint32_t flag, UT_AccessUnit& unit) const
    {
        unit.release();
        if (!m_table->getAccessUnit || !m_table->releaseAccessUnit)
            return kNoData;
        uint32_t randomAccessPoint = 0;
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        OS_TRY(m_table->getAccessUnit(m_table, time, &randomAccessPoint, &unit.dts, &unit.cts, &unit.m_handle,
                                      &data, &length, flag));
        unit.m_lender = m_table;
        unit.data = {data, length};
        unit.isRandomAccessPoint = randomAccessPoint != 0;
        return kOk;
    }

    /// Ticks per second of the stream's time stamps; never 0.
    [[nodiscard]] uint32_t timeScale() const { return m_timeScale; }
    [[nodiscard]] double toSeconds(int64_t ticks) const { return static_cast<double>(ticks) / m_timeScale; }

    static std::span<const uint8_t> specificInfo(const ML_DecoderOpenParams& params)
    {
        return {params.decoderSpecificInfo, params.decoderSpecificInfoLength};
    }

private:
    template <typename Decoder>
    struct Entries;

    ML_DecoderSetupTable* m_table = nullptr;
    uint32_t m_timeScale = 1;
};

/// The C functions of one decoder class. No exception passes them.
template <typename Decoder>
struct UT_Decoder::Entries {
    using Table = ML_DecoderSetupTable;

    template <typename Call>
    static OS_Status enter(Table* table, Call call)
    {
        if (!table->state)
            return kInternalError;
        return OS_guarded([&] { return call(*static_cast<UT_Decoder*>(table->state)); });
    }

    static OS_Status open(Table* table, const ML_DecoderOpenParams* params)
    {
        return OS_guarded([&] {
            std::unique_ptr<UT_Decoder> decoder = std::make_unique<Decoder>();
            decoder->m_table = table;
            decoder->m_timeScale = params->timeScale != 0 ? params->timeScale : 1;
            OS_TRY(decoder->open(*params));
            table->state = decoder.release();
            return kOk;
        });
    }

    static OS_Status close(Table* table)
    {
        const std::unique_ptr<UT_Decoder> decoder(static_cast<UT_Decoder*>(table->state));
        table->state = nullptr;
        return kOk;
    }

    static OS_Status start(Table* table)
    {
        return enter(table, [](UT_Decoder& decoder) { return decoder.start(); });
    }

    static OS_Status stop(Table* table)
    {
        return enter(table, [](UT_Decoder& decoder) { return decoder.stop(); });
    }

    static OS_Status decode(Table* table, double time, double* outTime, void** outResult, uint32_t* outSize,
                            uint32_t* outExtra, uint32_t flag)
    {
        UT_DecodedUnit decoded;
        OS_TRY(enter(table, [&](UT_Decoder& decoder) { return decoder.decode(time, flag, decoded); }));
        *outTime = decoded.time;
        return handOut(decoded, outResult, outSize, outExtra);
    }

    static OS_Status decodeBuffer(Table* table, double, double time, const uint8_t* data, uint32_t length,
                                  void** outResult, uint32_t* outSize, uint32_t* outExtra)
    {
        UT_DecodedUnit decoded;
        OS_TRY(enter(table, [&](UT_Decoder& decoder) {
            return static_cast<Decoder&>(decoder).decodeBuffer(time, {data, length}, decoded);
        }));
        return handOut(decoded, outResult, outSize, outExtra);
    }

    static OS_Status handOut(const UT_DecodedUnit& decoded, void** result, uint32_t* size, uint32_t* extra)
    {
        *result = decoded.data;
        *size = decoded.size;
        *extra = decoded.extra;
        return kOk;
    }

    static OS_Status getProperty(Table* table, uint32_t id, void* buffer, uint32_t size, uint32_t* outSize)
    {
        const UT_PropertyReply reply(buffer, size, outSize);
        if constexpr (requires { Decoder::kNestedLibraries; }) {
            if (id == kPropertyNestedLibraries)
                return reply.give<const ML_NestedLibrary*>(Decoder::kNestedLibraries);
        }
        if (!table->state)
            return kUnknownProperty;
        return enter(table, [&](UT_Decoder& decoder) { return decoder.getProperty(id, reply); });
    }

    static OS_Status setProperty(Table* table, uint32_t id, const void* buffer, uint32_t size)
    {
        const std::span value(static_cast<const std::byte*>(buffer), size);
        return enter(table, [&](UT_Decoder& decoder) { return decoder.setProperty(id, value); });
    }
};

template <std::derived_from<UT_Decoder> Decoder>
OS_Status UT_Decoder::setUp(ML_DecoderSetupTable* table)
{
    constexpr int kMajorShift = 16;
    if (table->version >> kMajorShift != kDecoderInterfaceVersion >> kMajorShift)
        return kIncompatibleDecoder;

    using Of = Entries<Decoder>;
    table->open = Of::open;
    table->close = Of::close;
    table->start = Of::start;
    table->stop = Of::stop;
    table->decode = Of::decode;
    table->getProperty = Of::getProperty;
    table->setProperty = Of::setProperty;
    if constexpr (requires { &Decoder::decodeBuffer; })
        table->decodeBuffer = Of::decodeBuffer;
    return kOk;
}
