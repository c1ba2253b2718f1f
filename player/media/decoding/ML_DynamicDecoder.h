/*
 * Declares the decoder that forwards the calls of ML_MediaDecoder to a plug-in. It keeps the table
 * shared with the plug-in, the library behind it and the borrowed source from which the plug-in's
 * requests are served. A successful open must come before all other calls that reach the plug-in,
 * and each start needs a stop before close.
 */
#pragma once

#include "general/os/OS_Library.h"
#include "player/media/decoding/ML_MediaDecoder.h"

#include <string>

/// The player's side of a decoder plug-in (lumisto/decoder.h), whether built in or in a library of its
/// own. The library is loaded from open to close.
class ML_DynamicDecoder final : public ML_MediaDecoder {
public:
    /// Both names are static texts.
    ML_DynamicDecoder(const char* library, const char* entryPoint)
        : m_libraryName(library), m_entryPoint(entryPoint)
    {}
    // The plug-in is given the address of m_table, and the table points back to this object, so
    // neither may change its place while the decoder is open.
    ML_DynamicDecoder(const ML_DynamicDecoder&) = delete;
    ML_DynamicDecoder& operator=(const ML_DynamicDecoder&) = delete;
    ~ML_DynamicDecoder() override;

    OS_Status open(const OD_ESDescriptor& esd, ML_AccessUnitSource& source,
                   const ML_DecoderContext& context) override;
    void close() override;
    OS_Status start() override;
    OS_Status stop() override;
    OS_Status decode(double time, uint32_t flag, UT_DecodedUnit& decoded) override;
    OS_Status decodeBuffer(double decodingTime, double time, std::span<const uint8_t> data,
                           UT_DecodedUnit& decoded) override;
    OS_Status getProperty(uint32_t id, void* buffer, uint32_t size, uint32_t* outSize) override;
    OS_Status setProperty(uint32_t id, const void* buffer, uint32_t size) override;
    // The plain library name until open has built a longer one, which then remains after close.
    // The pointer may dangle once a later open builds the name anew.
    [[nodiscard]] const char* getName() const override
    {
        return m_name.empty() ? m_libraryName : m_name.c_str();
    }

private:
    // Static, because the table holds plain functions; the object comes from the table's
    // hostContext.
    static OS_Status hostGetAccessUnit(ML_DecoderSetupTable* table, double time,
                                       uint32_t* outRandomAccessPoint, int64_t* outDTS, int64_t* outCTS,
                                       void** outHandle, const uint8_t** outData, uint32_t* outLength,
                                       uint32_t flag);
    static OS_Status hostReleaseAccessUnit(ML_DecoderSetupTable* table, void* handle);

    OS_Status setUpTable(const OS_Library& library);
    OS_Status loadNestedLibs();
    void prepareName();

    const char* m_libraryName;
    const char* m_entryPoint;
    OS_Library m_library;
    ML_DecoderSetupTable m_table{};
    ML_AccessUnitSource* m_source = nullptr;
    bool m_initialized = false;
    bool m_playing = false;
    std::string m_name;
};
