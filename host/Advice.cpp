/*
 * Turns the status of a failed playback into one line that says what is wrong and, where it can,
 * what to do about it. explainFailure sorts by status and by whether the source is a local file,
 * then asks helpers that look at the file's first bytes, its top-level atoms and its extension. A
 * helper returns an empty string when it has nothing to say and the next one is asked, so the
 * order of the questions decides which reason wins. explainPicture and explainMisnamedFile judge a
 * file without any status.
 */
#include "host/Advice.h"
#include "host/Documents.h"

#include "host/DecoderAdvice.h"
#include "host/DescriptionAdvice.h"
#include "host/Link.h"
#include "lumisto/status_messages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::string_view kWhatPlays = "an .mp4, .wrl, .sdp, .mtx or .m4e file, or an rtsp: URL";
// "-skip_iods 0" makes ffmpeg write the initial object descriptor, which it leaves out by default
// and which the player needs.
constexpr std::string_view kConversion = "ffmpeg -i INPUT -c:v mpeg4 -q:v 3 -c:a aac -skip_iods 0 OUTPUT.mp4";
// "-c copy" keeps the coded streams as they are and only writes the container anew.
constexpr std::string_view kUnfragmenting = "ffmpeg -i INPUT -c copy -skip_iods 0 OUTPUT.mp4";

/// The types of the first top-level atoms of an ISO media file, or of whatever else the file holds.
std::vector<std::string> topLevelAtoms(const std::filesystem::path& path)
{
    // Bounds the walk, since the bytes of a file of another kind can look like a long chain of
    // small atoms.
    constexpr int kAtomsLooked = 64;
    std::vector<std::string> types;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) // a pipe would wait for a writer
        return types;
    std::ifstream file(path, std::ios::binary);
    for (uint64_t offset = 0; types.size() < kAtomsLooked;) {
        const auto header = readAtomHeader(file, offset);
        if (!header)
            break;
        types.push_back(header->type);
        // A size below the header's own would leave the next offset at this atom or inside its
        // header. The type has been kept by then, so a last atom that runs to the end of the file
        // is still listed.
        if (header->size < header->headerBytes) // 0 runs to the end of the file
            break;
        offset += header->size;
    }
    return types;
}

bool isISOMedia(const std::vector<std::string>& atoms)
{
    // The first atom alone decides. Not only "ftyp" is taken, because older files may begin with
    // their movie, their data or padding.
    constexpr std::array<std::string_view, 6> kFirstAtoms = {"ftyp", "moov", "mdat", "free", "skip", "wide"};
    return !atoms.empty() && std::ranges::find(kFirstAtoms, atoms.front()) != kFirstAtoms.end();
}

bool isFragmented(const std::vector<std::string>& atoms)
{
    // "moof" heads a movie fragment. It is found only among the atoms that topLevelAtoms has
    // listed.
    return std::ranges::find(atoms, "moof") != atoms.end();
}

/// The extension in lower case, with its dot; empty when the name has none.
std::string extensionOf(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    // The parameter is an unsigned char because std::tolower is undefined for the negative values
    // that a plain char can have.
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension;
}

/// The first bytes of a regular file; fewer when it is shorter, none when it is no regular file.
std::string readStart(const std::filesystem::path& path, size_t length)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    std::ifstream file(path, std::ios::binary);
    std::string start(length, '\0');
    file.read(start.data(), static_cast<std::streamsize>(length));
    // gcount is what was really read: a file of 3 bytes gives 3 of the 12 asked for, and one that
    // cannot be opened gives an empty string.
    start.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return start;
}

/// Whether an SDP text has a media line, as a description of RTP streams has.
bool describesStreams(const std::filesystem::path& path)
{
    constexpr size_t kLookedAt = 1 << 16;
    const std::string text = readStart(path, kLookedAt);
    // The line must begin with "m=", so the start of the text needs a test of its own, having no
    // line break before it.
    return text.starts_with("m=") || text.find("\nm=") != std::string::npos;
}

bool isKnownExtension(const std::string& extension)
{
    constexpr std::array<std::string_view, 8> kKnown = {".mp4", ".mpg4", ".sdp", ".m4e",
                                                        ".mtx", ".xml",  ".wrl", ".jpg"};
    return std::ranges::find(kKnown, extension) != kKnown.end();
}

/// Matroska and WebM files begin with the EBML magic number.
bool isMatroska(const std::filesystem::path& path)
{
    // A file shorter than four bytes gives a shorter string, which is simply unequal.
    return readStart(path, 4) == "\x1A\x45\xDF\xA3";
}

/// What a path names when it is no file at all, which says more than any status of the player that read it:
/// that says "file not found" of a folder. Empty for a file, or for nothing.
std::string explainNoFile(const std::filesystem::path& path)
{
    std::error_code error;
    // Folders come first, since the next test, for what exists but is no regular file, would take
    // them too and call them a pipe.
    if (std::filesystem::is_directory(path, error))
        return std::string("a folder, not a file; the player opens ").append(kWhatPlays);
    // Nothing here may open a pipe: that would wait for a writer.
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
        return "a pipe, socket or device, not a file: the player reads a file that it can seek in; save what "
               "comes through it to a file first";
    return {};
}

std::string explainFile(const std::filesystem::path& path, OS_Status status)
{
    std::error_code error;
    // errno is read only after access has failed, so it belongs to that call. Other failures than
    // a missing permission are left to the questions below.
    if (std::filesystem::exists(path, error) && access(path.c_str(), R_OK) != 0 && errno == EACCES)
        return "permission denied: the file may not be read";
    // An empty file has to be named before the search for a damaged table, which could say nothing
    // as plain about it.
    if (status == kMP4IoError && std::filesystem::is_regular_file(path, error)
        && std::filesystem::file_size(path, error) == 0)
        return "the file is empty";
    if (status == kMP4IoError) {
        if (std::string damaged = nameDamagedTable(path); !damaged.empty())
            return damaged;
    }
    // Here the name promises a kind that the player opens while the content is Matroska. With any
    // other extension, the advice for kIoError below gives the same conversion command.
    if (isKnownExtension(extensionOf(path)) && isMatroska(path)) {
        return std::string("a Matroska or WebM file, whatever its name; make an .mp4 of it with: ")
            .append(kConversion);
    }

    if (std::string fault = explainDescription(path); !fault.empty())
        return fault;
    const std::string extension = extensionOf(path);
    // Read once for both questions below, whether this is an MP4 file at all and whether it is
    // fragmented.
    const std::vector<std::string> atoms = topLevelAtoms(path);
    // The extension is at fault here. A "film.mov" that begins with "ftyp" only needs another
    // name, while a file with no such atom at its start has to be converted.
    if (status == kIoError && !isKnownExtension(extension)) {
        if (isISOMedia(atoms)) {
            const std::string named = extension.empty() ? "without an extension" : "named " + extension;
            return "an MP4 file " + named
                   + ", and the player tells a file's kind by its name: rename it to end "
                     "in .mp4";
        }
        return std::string("the player tells a file's kind by its name and opens ")
            .append(kWhatPlays)
            .append("; make an .mp4 of other media with: ")
            .append(kConversion);
    }
    // Asked only for this status, so a fragmented file that failed for another reason does not get
    // this advice.
    if (status == kMP4BadParameter && isFragmented(atoms)) {
        return std::string("a fragmented MP4, which the player cannot read; write it whole with: ")
            .append(kUnfragmenting);
    }
    if (status == kAddressInUse && extension == ".sdp") {
        return "another program receives on a port that the description's streams need (--verbose names "
               "it)";
    }
    if (status == kInternalError && extension == ".sdp") {
        std::string advice =
            "the description has no initial object descriptor, so it is no MPEG-4 Systems presentation; the "
            "player needs the SDP of an MPEG-4 Systems server, with its a=mpeg4-iod line";
        // The script is suggested only when there is a media line, as it completes a description
        // of streams and has nothing to work on otherwise.
        if (describesStreams(path))
            advice +=
                "; scripts/complete-sdp adds it to an SDP of MPEG-4 video and AAC, such as ffmpeg writes";
        return advice;
    }
    return {};
}

// kNone means that no signature matched; kOther is a picture of a kind that the player does not
// read.
enum class Picture { kNone, kJPEG, kJPEG2000, kOther };

Picture pictureKind(const std::filesystem::path& path)
{
    // Signatures that contain a zero byte are given with their length, because a view made from a
    // plain literal ends at the first zero.
    constexpr std::array<std::pair<std::string_view, Picture>, 8> kSignatures = {{
        {"\xFF\xD8\xFF", Picture::kJPEG},
        {std::string_view("\0\0\0\x0CjP  ", 8), Picture::kJPEG2000},
        {"\xFF\x4F\xFF\x51", Picture::kJPEG2000},
        {"\x89PNG", Picture::kOther},
        {"GIF8", Picture::kOther},
        {"BM", Picture::kOther},
        {std::string_view("II*\0", 4), Picture::kOther},
        {std::string_view("MM\0*", 4), Picture::kOther},
    }};
    // A WebP file is "RIFF", four bytes of size, then "WEBP" at 8, which makes 12 bytes the most
    // that any test here needs.
    constexpr size_t kWebPAt = 8;
    const std::string start = readStart(path, 12);
    for (const auto& [signature, kind] : kSignatures) {
        if (start.starts_with(signature))
            return kind;
    }
    // substr throws when it starts behind the end, so the start is clipped: a file that holds just
    // "RIFF" compares an empty rest and is no picture.
    return start.starts_with("RIFF") && start.substr(std::min(kWebPAt, start.size())).starts_with("WEBP")
               ? Picture::kOther
               : Picture::kNone;
}

std::string explainStream(OS_Status status)
{
    constexpr uint32_t kUnauthorized = 401;
    constexpr uint32_t kNotFound = 404;
    constexpr uint32_t kUnsupportedTransport = 461;
    constexpr uint32_t kResponses = 1000;
    // RTSP answers are statuses counted from kRTSPResponseBase, so the base plus 404 gives 404. A
    // status below the base wraps around to a huge number, which none of the comparisons below
    // matches.
    const uint32_t response = status - kRTSPResponseBase;
    switch (status) {
    case kConnectionRefused: return "no RTSP server listens at that host and port";
    case kHostNotFound: return "no such host";
    case kBadHostName: return "the URL names no host";
    case kRTSPBadContentType:
        return "the server describes no MPEG-4 Systems presentation; its SDP needs the a=mpeg4-iod and "
               "a=mpeg4-esid lines that scripts/complete-sdp adds";
    default: break;
    }
    if (response == kUnauthorized)
        return "the server asks for a login, and this player does not log in";
    if (response == kNotFound)
        return "the server has nothing at that path";
    if (response == kUnsupportedTransport)
        return "the server refuses the transport; try --set network.protocol=udp, tcp or http";
    // Catches the answers without a sentence of their own. Statuses outside the thousand that
    // follow the base fall through to the empty string.
    if (response < kResponses)
        return "the server answered " + std::to_string(response);
    return {};
}

std::string explainURL(const std::string& scheme, OS_Status status)
{
    // For rtsp the status tells what went wrong with the server or the address. For other schemes
    // only kBadURL has an explanation.
    if (scheme == "rtsp")
        return explainStream(status);
    if (status == kBadURL)
        return "the player streams rtsp: URLs only; download the file and play it from disk";
    return {};
}

} // namespace

std::string explainPicture(const std::filesystem::path& path)
{
    const std::string kInAScene =
        "name it in the url of an ImageTexture of a .wrl scene (" + documentPath("text-scenes.md") + ")";
    // JPEG and JPEG 2000 need only a scene around them, while other pictures must be converted
    // first. The path of the documentation is therefore part of both answers.
    switch (pictureKind(path)) {
    case Picture::kNone: return {};
    case Picture::kJPEG:
    case Picture::kJPEG2000:
        return std::string("a picture alone has no scene to be shown in; ").append(kInAScene);
    case Picture::kOther:
        return std::string("a picture that the player cannot read; it reads JPEG and JPEG 2000: make a JPEG "
                           "of it with: ffmpeg -i INPUT OUTPUT.jpg, and ")
            .append(kInAScene);
    }
    return {};
}

std::string explainMisnamedFile(const std::filesystem::path& path)
{
    constexpr std::string_view kTextScene = "#VRML";
    constexpr std::array<std::string_view, 2> kMovieNames = {".mp4", ".mpg4"};
    const std::string extension = extensionOf(path);
    const bool namedAsMovie = std::ranges::find(kMovieNames, extension) != kMovieNames.end();
    // Content is compared with name in both directions: MP4 atoms under a scene's extension here,
    // scene text under a movie's extension below.
    if (extension == ".wrl" && isISOMedia(topLevelAtoms(path))) {
        return "an MP4 file named .wrl, and the player tells a file's kind by its name: rename it to end in "
               ".mp4";
    }
    // Exactly as many bytes are read as the mark has, so equality is enough and a shorter file
    // cannot match.
    if (namedAsMovie && readStart(path, kTextScene.size()) == kTextScene) {
        return "a text scene (#VRML) named " + extension
               + ", and the player tells a file's kind by its name: rename it to end in .wrl";
    }
    return {};
}

std::string explainFailure(const std::string& source, OS_Status status, const PlayerReasons& reasons)
{
    const std::vector<UndecodableStream>& undecodable = reasons.undecodable;
    std::string line = OS_getErrorString(status);
    std::string advice;
    // A reason that the player itself gave for a file cut short goes before everything that could
    // be found out by looking at the file again.
    if (status == kMP4IoError && !reasons.cutShort.empty()) {
        advice = reasons.cutShort;
    } else if (status == kMP4InvalidMedia) {
        // The tracks can be named only for a local file. For another source, or when no track
        // stands out, the advice is just the general sentence with the conversion command.
        const auto file = localFile(source);
        if (std::string tracks = file ? nameTracksOfOtherCodecs(*file) : std::string(); !tracks.empty())
            advice = tracks + ", which the player cannot read; ";
        advice.append("the player needs MPEG-4 video, AAC and an initial object descriptor, as written by: ")
            .append(kConversion);
    } else if (const auto file = localFile(source)) {
        // These two answers are returned without the status text, because what the path names
        // explains the failure better than the status does.
        if (std::string noFile = explainNoFile(*file); !noFile.empty())
            return noFile;
        if (std::string picture = explainPicture(*file); !picture.empty())
            return picture;
        advice = explainFile(*file, status);
        // The player's remark about a missing scene is used only when the file itself shows no
        // fault.
        if (advice.empty() && !reasons.sceneless.empty()) {
            advice = reasons.sceneless;
            if (extensionOf(*file) == ".mtx" || extensionOf(*file) == ".xml")
                advice += "; a description names its scene as a track (docs/movie-files.md shows one)";
        }
    } else {
        advice = explainURL(schemeOf(source), status);
    }
    const bool wantsADecoder = status == kNoDecoderForStreamType || status == kNoDecoderForObjectType
                               || status == kNoDecoderForVideoObjectType || status == kNoGoodStreams;
    // The last resort for decoder statuses, used when nothing above had an answer. Only the first
    // of the undecodable streams is named, which keeps the message to one line.
    if (advice.empty() && wantsADecoder && !undecodable.empty()) {
        advice = "stream " + std::to_string(undecodable.front().esId) + " is "
                 + explainUndecodable(undecodable.front());
    }
    // What the library refuses with its internal error is no fault of its own: the reason alone says it.
    if (status == kInternalError && !advice.empty())
        return advice;
    // The status text comes first and the advice follows a semicolon. Without advice the status
    // text stands alone, so the result still says what failed.
    if (!advice.empty())
        line.append("; ").append(advice);
    return line;
}
