#pragma once

#include "general/os/OS_Library.h"
#include "general/util/UT_Decoder.h"
#include "lumisto/mpegj.h"

#include <memory>

class MPJScene;
class SG_Scene;

extern "C" OS_Status ML_MPEGJDecoder_Setup(ML_DecoderSetupTable* table);

/// The built-in decoder of MPEG-J streams. It runs no application itself, but passes each access unit to the
/// MPEG-J library (lumisto/mpegj.h) and lets that library reach the scene of the parent media object.
class ML_MPEGJDecoder final : public UT_Decoder {
public:
    static constexpr const char* kLibraryName = "lmsmp4mpegjlib";
    static constexpr ML_NestedLibrary kNestedLibraries[] = {{kLibraryName, "CreateInstance"}, {}};

    ML_MPEGJDecoder();
    /// Undoes as much as open has done.
    ~ML_MPEGJDecoder() override;

    OS_Status open(const ML_DecoderOpenParams& params) override;
    OS_Status start() override;
    OS_Status stop() override;
    /// Success has no result.
    OS_Status decode(double time, uint32_t flag, UT_DecodedUnit& decoded) override;

    OS_Status initTerminal();
    OS_Status initScene(SG_Scene* scene);

private:
    template <typename Function>
    OS_Status findEntryPoint(const char* name, Function& function) const;
    void windDown(MPJStatus (*call)(MPJTerminal*));

    bool m_onlyFirstUpdate;
    bool m_firstUpdateDone = false;
    bool m_terminalReady = false;
    bool m_sceneReady = false;
    OS_Library m_library;
    MPJTerminal m_block{.magic = kMPJMagic};
    std::shared_ptr<MPJScene> m_bridge; ///< Shared with the library's calls that are under way.
};
