#pragma once

#include "codec/Common/bifs/BI_BinIn.h"
#include "codec/Common/bifs/BI_UpdateState.h"

/// Reads one access unit of a command stream or of a BIFS-Anim stream. It borrows the unit's bits and
/// the stream's state, and lives no longer than the unit.
class BI_StreamParser {
public:
    BI_StreamParser(const BI_StreamParser&) = delete;
    BI_StreamParser& operator=(const BI_StreamParser&) = delete;
    virtual ~BI_StreamParser() = default;

    /// Adds the unit's frame to the chain, which may be empty. `scene` is what an animation stream
    /// animates. On failure, which is logged, the frame holds what came before the fault.
    [[nodiscard]] virtual bool read(std::unique_ptr<SG_Frame>& frames, double time, SG_Scene* scene) = 0;

    /// Tags the trace with the stream.
    void setEsId(uint32_t id) { m_in.setTag(id); }

protected:
    BI_StreamParser(BI_BinIn& in, BI_UpdateState& state)
        : m_in(in), m_state(state), m_config(state.getConfig())
    {}

    /// Starts a frame at the end of the chain.
    template <typename Frame>
    static Frame& addFrame(std::unique_ptr<SG_Frame>& frames, double time)
    {
        auto frame = std::make_unique<Frame>(time);
        Frame& added = *frame;
        if (frames)
            frames->append(std::move(frame));
        else
            frames = std::move(frame);
        return added;
    }

    BI_BinIn& m_in;
    BI_UpdateState& m_state;
    const BI_Config m_config;
};
