#pragma once

#include "player/dmif/local/DL_MovieDescription.h"

#include <optional>
#include <string_view>
#include <vector>

struct XML_ParserStruct;

/// Reads the text of a DL_MovieDescription, once, with expat.
///
/// An element is known by its name and by whether it stands in a track, in one of its object descriptors or
/// in the initial object descriptor. Unknown and misplaced elements are ignored, but what they hold is still
/// read.
class DL_MovieDescriptionParser {
public:
    explicit DL_MovieDescriptionParser(DL_MovieDescription& description) : m_description(description) {}

    OS_Status parse(std::string_view text);

private:
    class Attributes;
    using Track = DL_MovieDescription::Track;

    /// What an open element has begun, which its end tag ends.
    enum class Scope { kNone, kIOD, kTimeline, kTrack, kObjectDescriptor, kURLText };

    template <typename Handler>
    static void dispatch(void* self, Handler handler);

    Scope startElement(std::string_view name, const Attributes& attributes);
    Scope startTopLevelElement(std::string_view name, const Attributes& attributes);
    Scope startTrackElement(std::string_view name, const Attributes& attributes);
    void endElement();
    void readMovie(const Attributes& attributes);
    void startTrack(const Attributes& attributes);
    template <typename Entry>
    void addEntry(std::vector<Entry>& list, Entry entry);
    void assignClocks();

    DL_MovieDescription& m_description;
    XML_ParserStruct* m_parser = nullptr;
    OS_Status m_status = kOk;
    std::vector<Scope> m_scopes;

    bool m_shareClocks = false; ///< "ocrDefaults" is "mp4": a track without a clock follows the others.
    bool m_inIOD = false;
    bool m_inURLText = false;
    std::optional<uint32_t> m_timelineClock; ///< In a timeline, its first track; 0 until there is one.
    Track* m_track = nullptr;
    DL_MovieDescription::ObjectDescriptor* m_objectDescriptor = nullptr;
};
