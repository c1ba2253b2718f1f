#pragma once

#include "general/os/OS_Status.h"
#include "general/util/UT_BitReader.h"
#include "player/media/od/OD_Types.h"

#include <cstdint>
#include <optional>
#include <vector>

/// The body of one command or descriptor while it is being read: a bit reader, and the position in it at
/// which the body ends.
///
/// Fixed fields are read straight from the reader, and finish() notices when they ran over. Whatever is sized
/// by the input goes through this class, which checks it against the end first.
class OD_Element {
public:
    /// The next `length` bytes as the parent of the elements in them; none when the reader has fewer.
    [[nodiscard]] static std::optional<OD_Element> enclose(UT_BitReader& reader, uint64_t length);

    [[nodiscard]] UT_BitReader& reader() const { return *m_reader; }
    [[nodiscard]] uint64_t getBitsLeft() const;

    /// Reads the tag and size of a child of the family `Tag`; none when it would pass this element's end.
    template <typename Tag>
    [[nodiscard]] std::optional<OD_Element> openChild(Tag& tag)
    {
        tag = static_cast<Tag>(m_reader->readTraced8("tag", 8));
        if (const char* name = nameOf(tag))
            m_reader->setTraceValueText(name);
        return openBody(static_cast<uint8_t>(tag));
    }

    /// Calls `readChild(tag, child)` for each element up to the end, and finishes the child after it.
    template <typename Tag, typename ReadChild>
    OS_Status readChildren(ReadChild readChild)
    {
        while (getBitsLeft() > 0) {
            Tag tag{};
            auto child = openChild(tag);
            if (!child)
                return kODDecoderError;
            OS_TRY(readChild(tag, *child));
            OS_TRY(child->finish());
        }
        return kOk;
    }

    /// The bytes up to the end, traced one by one under `name`, or untraced without one.
    [[nodiscard]] std::vector<uint8_t> readRest(const char* name = nullptr);

    /// Passes over an element that its parent does not take.
    OS_Status skip();

    /// Skips what is left, with a warning. Fails when more was read than the element holds.
    OS_Status finish();

private:
    OD_Element(UT_BitReader& reader, uint64_t end, uint8_t tag) : m_reader(&reader), m_end(end), m_tag(tag) {}

    [[nodiscard]] static const char* nameOf(OD_CommandTag tag);
    [[nodiscard]] static const char* nameOf(OD_DescriptorTag tag);
    [[nodiscard]] std::optional<OD_Element> openBody(uint8_t tag);

    UT_BitReader* m_reader;
    uint64_t m_end;
    uint8_t m_tag;
};
