#pragma once

#include "lumisto/status.h"
#include "player/media/od/OD_ObjectDescriptor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// An XML text that assembles a presentation from elementary-stream files:
///
///     <mp4movie duration="4000" timescale="1000" ocrDefaults="mp4">
///       <initialobjectdescriptor id="1">
///         <ESDescriptor id="1"/> <ESDescriptor id="2"/>
///       </initialobjectdescriptor>
///       <timeline>
///         <track id="1"> <media type="odsm"/>
///           <ObjectDescriptor id="3"> <ESDescriptor id="3"/> </ObjectDescriptor>
///         </track>
///         <track id="2" dependsOn="1"> <media type="sdsm" src="scene.wrl"/> </track>
///         <track id="3" offset="2000"> <media type="vide" src="video.mmf"/> </track>
///       </timeline>
///     </mp4movie>
struct DL_MovieDescription {
    struct ObjectDescriptor {
        uint32_t id = 0;
        std::string url; ///< Empty when there is none.
        std::vector<uint32_t> esIds;
        std::vector<uint32_t> ipmpIds;
    };

    struct IPMPDescriptor {
        uint32_t id = 0;
        uint32_t type = 0;
        std::string dataFile;
    };

    struct Track {
        uint32_t id = 0;                    ///< Its ES_ID.
        uint32_t dependsOn = 0;             ///< 0 for none.
        std::optional<uint32_t> clockTrack; ///< 0 for none. Absent only while the text is being read.
        uint32_t duration = 0;              ///< In the description's time scale; 0 for the stream's own.
        uint32_t offset = 0;
        std::string mediaType;
        std::string mediaFile;
        std::vector<uint32_t> ipmpIds;
        std::vector<ObjectDescriptor> objectDescriptors; ///< Any make this an object-descriptor track.
        std::vector<IPMPDescriptor> ipmpDescriptors;
        OD_DecoderConfigDescriptor decoderConfig; ///< Known once the track's stream has been opened.

        [[nodiscard]] bool isHint() const { return mediaType == "hint"; }
    };

    double duration = 120.0;   ///< Seconds.
    uint32_t timeScale = 1000; ///< Never 0.
    ObjectDescriptor iod;
    std::vector<Track> tracks;
    std::unordered_map<uint32_t, size_t> trackIndex; ///< By ID; of two tracks, the first.

    /// Fills a new description. kIoError for text that is not well-formed, or that has more than eight
    /// entries in one of the lists of IDs or IPMP descriptors.
    OS_Status parse(std::string_view text);

    /// kInternalError when the descriptor lists an ES_ID that no track has.
    OS_Status checkStreams(const ObjectDescriptor& od) const;

    /// Appends the descriptor with an ES descriptor for each of its tracks. kInternalError when it is too
    /// long for the format.
    OS_Status serialize(const ObjectDescriptor& od, std::vector<uint8_t>& bytes) const;
};
