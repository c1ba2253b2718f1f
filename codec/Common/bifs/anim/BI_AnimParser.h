#pragma once

#include "codec/Common/bifs/BI_StreamParser.h"
#include "codec/Common/bifs/anim/BI_AnimDecoder.h"
#include "codec/Common/bifs/anim/BI_AnimationFrame.h"

/// Reads a BIFS-Anim access unit (AnimationFrame in ISO/IEC 14496-1) into a `BI_AnimationFrame`, and before
/// the first one the stream's mask (AnimationMask).
class BI_AnimParser final : public BI_StreamParser {
public:
    BI_AnimParser(BI_BinIn& in, BI_UpdateState& state);

    [[nodiscard]] bool read(std::unique_ptr<SG_Frame>& frames, double time, SG_Scene* scene) override
    {
        return readFrame(frames, time, scene);
    }

    [[nodiscard]] bool readFrame(std::unique_ptr<SG_Frame>& frames, double time, SG_Scene* scene);

    /// Resolves the state's mask against the scene. After a node that is not in the scene yet it holds the
    /// entries before that node, after any other fault none; either way the next frame tries again.
    bool readMask(SG_Scene& scene);

private:
    using FieldEntry = BI_DefNodeTable::FieldEntry;
    using NodeEntry = BI_DefNodeTable::NodeEntry;

    enum class MaskResult { kRead, kNodeMissing, kDamaged };

    MaskResult readMaskEntries(BI_DefNodeTable& mask, const SG_Scene& scene);
    [[nodiscard]] bool readAnimatedFields(const SG_Node& node, NodeEntry& entry);
    [[nodiscard]] bool readElements(FieldEntry& entry);
    [[nodiscard]] bool addValue(FieldEntry& entry, uint32_t element, uint32_t padding = 0);
    [[nodiscard]] bool readInitialParameters(FieldEntry& entry);

    void readFieldParameters(FieldEntry& entry);
    void readBounds(BI_AnimField& state);
    [[nodiscard]] int readWidth(int bits, const char* name);

    void readStartCode(BI_AnimationFrame::Header& header);
    void readTiming(BI_AnimationFrame::Header& header);
    [[nodiscard]] bool readValues(std::span<NodeEntry* const> activeNodes, BI_AnimationFrame& frame);
    [[nodiscard]] bool readIntraField(FieldEntry& entry);
    [[nodiscard]] bool checkInput() const;

    BI_AnimDecoder m_decoder;
    size_t m_maskValueCount = 0;
};
