#pragma once

#include "codec/Common/bifs/anim/BI_AnimField.h"
#include "general/scenegraph/SG_Node.h"
#include "general/scenegraph/commands/SG_Frame.h"

/// The new values that one BIFS-Anim access unit gives its fields. It depends on neither its decoder nor
/// the nodes, and may outlive both.
class BI_AnimationFrame final : public SG_Frame {
public:
    struct Header {
        uint32_t startCode = 0;
        bool isIntra = true;
        bool isFrameRate = false;
        bool frequencyOffset = false;
        bool isTimecode = false;
        uint32_t timeCode = 0;
        bool hasSkipFrames = false;
        uint32_t skippedFrames = 0;
    };

    explicit BI_AnimationFrame(double time) : SG_Frame(time, Kind::kAnimation) {}

    [[nodiscard]] Header& getHeader() { return m_header; }

    void addValues(const SG_WeakField& field, std::span<const BI_AnimValue> values);

    /// Sets the fields that still exist, in whatever scene. False at one of a type that has no numbers.
    bool apply(SG_Scene& scene) override;

private:
    struct Change {
        SG_WeakField field;
        int element;
        BI_Floats floats;
    };

    Header m_header;
    std::vector<Change> m_changes;
};
