#pragma once

#include "codec/Common/bifs/BI_Decoders.h"
#include "general/scenegraph/SG_Scene.h"
#include "general/scenegraph/commands/SG_Frame.h"
#include "tests/support/Files.h"

#include <deque>

/// The player's side of a scene decoder: its table, the access units waiting for it and a scene.
class SceneStream {
public:
    static constexpr uint32_t kEsId = 7;

    struct Options {
        ML_DecoderSetupFunction setup = ML_BIFSDecoder_Setup;
        uint32_t objectType = 1;
        uint32_t versionId = 0;
        SG_Scene* animatedScene = nullptr;
    };

    struct Result {
        OS_Status status = kOk;
        double time = 0.0;
        std::unique_ptr<SG_Frame> frame;
    };

    SceneStream(std::span<const uint8_t> config, const Options& options);
    explicit SceneStream(std::span<const uint8_t> config) : SceneStream(config, Options()) {}
    SceneStream(const SceneStream&) = delete;
    SceneStream& operator=(const SceneStream&) = delete;
    ~SceneStream();

    [[nodiscard]] OS_Status getOpenStatus() const { return m_openStatus; }
    [[nodiscard]] ML_DecoderSetupTable* table() { return &m_table; }
    [[nodiscard]] SG_Scene& scene() { return m_scene; }

    /// The stream ends whenever no unit is waiting.
    void queue(std::span<const uint8_t> unit, double time);
    [[nodiscard]] bool isUnitOnLoan() const { return m_unitOnLoan != nullptr; }

    Result decode(double time);
    Result decodeBuffer(std::span<const uint8_t> unit, double time = 0.0);

    /// Decodes the unit and applies its frame, in a cascade of its own; kInternalError when that fails.
    OS_Status play(std::span<const uint8_t> unit, double time = 0.0);

    /// The scene as text, with one blank wherever the printer spaces things out.
    [[nodiscard]] std::string print();

private:
    struct Unit {
        Bytes data;
        int64_t milliseconds;
    };

    static OS_Status getAccessUnit(ML_DecoderSetupTable* table, double time, uint32_t* isRandomAccessPoint,
                                   int64_t* dts, int64_t* cts, void** handle, const uint8_t** data,
                                   uint32_t* length, uint32_t flag);
    static OS_Status releaseAccessUnit(ML_DecoderSetupTable* table, void* handle);

    SG_Scene m_scene;
    ML_DecoderSetupTable m_table{};
    OS_Status m_openStatus;
    std::deque<Unit> m_waiting;
    std::unique_ptr<Unit> m_unitOnLoan;
};

/// Makes each run of blanks and line ends one blank, and drops those at the ends.
[[nodiscard]] std::string squeeze(std::string_view text);
