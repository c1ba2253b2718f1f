#pragma once

#include "general/scenegraph/commands/SG_UpdateFrame.h"
#include "tests/support/Environment.h"
#include "tests/support/bifs/BifsWriter.h"
#include "tests/support/bifs/SceneStream.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;

/// A command stream of version 2 with identifiers of 10 bits.
class CommandStream : public SceneStream {
public:
    explicit CommandStream(const BifsWriter::Config& config = {}, uint32_t versionId = 0)
        : SceneStream(config.toBytes(), {.objectType = 2, .versionId = versionId})
    {}

    /// A field of the node with that identifier.
    template <typename F>
    F& get(uint32_t id, std::string_view name)
    {
        const SG_Node* node = scene().findNodeById(static_cast<int>(id));
        F* field = node ? node->getFieldAs<F>(name) : nullptr;
        if (!field)
            throw std::out_of_range("no such field");
        return *field;
    }

    template <typename F>
    auto values(uint32_t id, std::string_view name)
    {
        const auto values = get<F>(id, name).getValues();
        return std::vector(values.begin(), values.end());
    }
};

/// The version identifier of an encoder that wrote the early syntax.
constexpr uint32_t kEarlyEncoder = 2 << 11;

/// Starts a scene whose root is Group 0 with that many children; `close` ends it.
inline BifsWriter groupOf(uint32_t children, const BifsWriter::Config& config = {})
{
    return BifsWriter(config).scene().node("Group", 0).field("children").list(children);
}

inline BifsWriter& close(BifsWriter& out)
{
    return out.end().endScene();
}

inline auto isNear(std::vector<float> expected, float tolerance = 1e-5F)
{
    return testing::Pointwise(testing::FloatNear(tolerance), std::move(expected));
}

/// Whether the stream refuses the unit and logs why.
inline testing::AssertionResult refuses(SceneStream& stream, std::span<const uint8_t> unit,
                                        std::string_view message)
{
    const LogCapture log;
    const OS_Status status = stream.play(unit);
    if (status == kDecoderError && log.contains(message))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "status " << status << " and, for \"" << message << "\":\n"
                                       << log.text();
}
