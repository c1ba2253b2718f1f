#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class OD_ESDGraph;
class OD_IPMPPointerList;
class OD_ODSet;
class OD_ObjectDescriptor;
struct OD_DecoderConfigDescriptor;
struct OD_ESDescriptor;
struct UT_SLConfig;
using OD_SLConfigDescriptor = UT_SLConfig;

/// Writes object descriptors as nested blocks of text, in the style of a scene file.
class OD_Dump {
public:
    /// Append a dump and two newlines to the file that "oddump.output" names; without that key, do nothing.
    static void trace(const OD_ODSet& set);
    static void trace(const OD_ESDGraph& graph);

    void writeODSet(const OD_ODSet& set);
    void writeOD(const OD_ObjectDescriptor& od);
    void writeESD(const OD_ESDescriptor& esd);

    /// Opens a block, as the value of `field` when one is given.
    void beginBlock(std::string_view type, std::string_view field = {});
    void endBlock();
    void beginList(std::string_view name);
    void endList();
    void writeValue(std::string_view name, uint32_t value);

    [[nodiscard]] const std::string& text() const { return m_text; }

private:
    void writeDecoderConfig(const OD_DecoderConfigDescriptor& config);
    void writeSLConfig(const OD_SLConfigDescriptor& config);
    void writeIPMPPointers(const OD_IPMPPointerList& pointers);
    void writeFlag(std::string_view name, bool value);
    void writeText(std::string_view name, const std::string& text);
    void writeBytes(std::string_view name, std::span<const uint8_t> bytes);
    void writeLine(std::string_view name, std::string_view value = {});

    std::string m_text;
    size_t m_level = 0;
};
