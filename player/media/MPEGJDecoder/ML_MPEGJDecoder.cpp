/*
 * Connects the decoder interface to a separately loaded MPEG-J library through two dispatch tables
 * in m_block. open() first loads the library and sets up the terminal table, then attaches the
 * scene through an MPJScene bridge and sets up the scene table. After that, start, stop and decode
 * are thin calls into the terminal table. m_terminalReady and m_sceneReady record how far the
 * set-up came, which decides what decode() accepts and what the destructor has to undo.
 */
#include "player/media/MPEGJDecoder/ML_MPEGJDecoder.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "player/media/MPEGJDecoder/MPJScene.h"

#include <tuple>

namespace {

OS_Status checkExchange(MPJStatus status)
{
    if (status == kMPJOk)
        return kOk;
    OS_LOG_ERROR("mpegj", "Fails on call entry point on mpegj library, MPJErr=%d", status);
    return kInternalError;
}

// Covers the five entries that this class calls later without testing them. If one is null,
// initTerminal() fails with kMPJNoCallback and does not even call init.
bool isComplete(const MPJTerminalDispatchTable& table)
{
    return table.init && table.close && table.decode && table.start && table.stop;
}

} // namespace

OS_Status ML_MPEGJDecoder_Setup(ML_DecoderSetupTable* table)
{
    return UT_Decoder::setUp<ML_MPEGJDecoder>(table);
}

ML_MPEGJDecoder::ML_MPEGJDecoder() : m_onlyFirstUpdate(OS_getConfigFlag("mpegj.onlyFirstUpdate", false)) {}

ML_MPEGJDecoder::~ML_MPEGJDecoder()
{
    // The bridge is closed last, since the library may still wait in close for threads that are
    // using it. A terminal that never became ready gets no close call.
    if (m_terminalReady)
        windDown(m_block.terminal.close);
    if (m_bridge)
        m_bridge->close();
}

OS_Status ML_MPEGJDecoder::open(const ML_DecoderOpenParams& params)
{
    // A failure here reaches the caller as kInternalError, because initScene() finds either no
    // library or no ready terminal; the more exact status is dropped.
    std::ignore = initTerminal(); // Without a terminal, the scene side fails.
    return initScene(static_cast<SG_Scene*>(params.scene));
}

template <typename Function>
OS_Status ML_MPEGJDecoder::findEntryPoint(const char* name, Function& function) const
{
    const OS_Status status = OS_getSymbol(m_library, name, function);
    if (status != kOk)
        OS_LOG_ERROR("mpegj", "Fails on get entry point on mpegj library");
    return status;
}

OS_Status ML_MPEGJDecoder::initTerminal()
{
    if (m_terminalReady)
        return kInternalError;
    if (const OS_Status status = OS_loadLibrary(kLibraryName, m_library); status != kOk) {
        OS_LOG_ERROR("mpegj", "load of mpegj library failed");
        return status;
    }
    MPJSetTerminalDispatchTableFunction setTable = nullptr;
    OS_TRY(findEntryPoint("MPJSetTerminalDispatchTable", setTable));
    OS_TRY(checkExchange(setTable(&m_block.terminal, kMPJInterfaceVersion)));

    const MPJStatus status = isComplete(m_block.terminal) ? m_block.terminal.init(&m_block) : kMPJNoCallback;
    if (status != kMPJOk) {
        OS_LOG_ERROR("mpegj", "Fails on initialization of terminal dispatch Table");
        return static_cast<OS_Status>(status);
    }
    m_terminalReady = true;
    return kOk;
}

OS_Status ML_MPEGJDecoder::initScene(SG_Scene* scene)
{
    if (m_bridge)
        return kInternalError;
    const char* obstacle = !m_library         ? "library Should be load a this point!"
                           : !m_terminalReady ? "the terminal is not ready"
                           : !scene           ? "there is no scene for the application"
                                              : nullptr;
    if (obstacle) {
        OS_LOG_ERROR("mpegj", "%s", obstacle);
        return kInternalError;
    }
    MPJSetSceneDispatchTableFunction setTable = nullptr;
    OS_TRY(findEntryPoint("MPJSetSceneDispatchTable", setTable));

    // The scene must not change before the library has filled in the callbacks that would hear of it.
    const std::scoped_lock lock(*scene);
    // m_bridge stays set if the exchange below fails. The destructor then still closes it, and
    // another initScene() is refused, while m_sceneReady remains false and decode() answers
    // kNotReady.
    m_bridge = MPJScene::open(*scene, m_block);
    OS_TRY(checkExchange(setTable(&m_block.scene, kMPJInterfaceVersion)));
    m_sceneReady = true;
    return kOk;
}

OS_Status ML_MPEGJDecoder::start()
{
    m_block.terminal.start(&m_block);
    return kOk;
}

OS_Status ML_MPEGJDecoder::stop()
{
    windDown(m_block.terminal.stop);
    return kOk;
}

/// Makes a call in which the library may wait for its threads.
void ML_MPEGJDecoder::windDown(MPJStatus (*call)(MPJTerminal*))
{
    // There is no bridge when the terminal became ready but initScene() gave up early, and the
    // destructor still comes through here.
    if (m_bridge)
        m_bridge->setWindingDown(true);
    call(&m_block);
    if (m_bridge)
        m_bridge->setWindingDown(false);
}

OS_Status ML_MPEGJDecoder::decode(double time, uint32_t flag, UT_DecodedUnit& /*decoded*/)
{
    if (!m_sceneReady) {
        OS_LOG_ERROR("mpegj", "receive data to decode before scene ready");
        return kNotReady;
    }
    UT_AccessUnit unit;
    OS_TRY(fetch(time, flag, unit));
    // Tested after the fetch, so that a status other than kOk from the fetch still reaches the
    // caller when units are being skipped.
    if (m_onlyFirstUpdate && m_firstUpdateDone) {
        OS_LOG_WARNING("mpegj", "onlyFirstUpdate is set, decode not performed");
        return kOk;
    }
    m_block.terminal.decode(&m_block, unit.dts, unit.cts, unit.data.data(),
                            static_cast<uint32_t>(unit.data.size()));
    // An empty unit does not count as the first update. With m_onlyFirstUpdate set and units of 0,
    // 120 and 80 bytes, the first two are passed on and the third is dropped.
    m_firstUpdateDone |= !unit.data.empty();
    return kOk;
}
