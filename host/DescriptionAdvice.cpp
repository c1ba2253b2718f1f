/*
 * Looks for the reason why a description file cannot play, in the file itself and in the local
 * files that it names. The extension picks the check: a URL file is followed from link to link
 * until the chain leaves URL files, while a movie description is parsed with expat into a Movie,
 * whose track ids, descriptors and sources are then compared. A chain that ends at a movie
 * description goes on into that same check. The work stops at the first fault, which is returned
 * as a sentence; an empty string means that none was found.
 */
#include "host/DescriptionAdvice.h"
#include "host/Documents.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <expat.h>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace {

/// As the player has it: the URL files that it follows one after the other.
constexpr size_t kMaxURLFiles = 8;

/// Larger files are refused for their size, which the player says itself.
constexpr std::streamsize kMaxDescriptionBytes = 16 << 20;

// Reads at most kMaxDescriptionBytes: the buffer is made at full size, then cut to what was read.
// The result is none when the path is no regular file, such as a folder.
std::optional<std::string> readText(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::string text(static_cast<size_t>(kMaxDescriptionBytes), '\0');
    file.read(text.data(), kMaxDescriptionBytes);
    text.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return text;
}

// Lowers `text` alone, so `end` has to be given in lower case. The unsigned char parameters keep
// bytes above 0x7F from reaching std::tolower as negative values.
bool endsWithIgnoreCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size()
           && std::ranges::equal(text.substr(text.size() - end.size()), end,
                                 [](unsigned char a, unsigned char b) { return std::tolower(a) == b; });
}

std::string percentDecoded(std::string_view text)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        const int lower = std::tolower(static_cast<unsigned char>(c));
        return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
    };
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape is decoded when two hexadecimal digits follow; a lone or cut % stays as it is.
        // Decoding is done once: %23 becomes #, and %2523 becomes %23.
        if (text[i] == '%' && i + 2 < text.size() && digit(text[i + 1]) >= 0 && digit(text[i + 2]) >= 0) {
            bytes += static_cast<char>(digit(text[i + 1]) << 4 | digit(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

/// The file that a reference of a description names, relative to the description's folder; none for a
/// URL of another scheme. As in any URL, "#" begins a fragment.
std::optional<std::filesystem::path> referencedFile(const std::filesystem::path& description,
                                                    std::string_view reference)
{
    reference = reference.substr(0, reference.find('#'));
    const size_t colon = reference.find(':');
    // A colon before the first slash ends a scheme. Without a slash, find gives npos, which is
    // greater than the colon's position, so http:x has a scheme while dir/a:b is a path.
    if (colon != std::string_view::npos && colon < reference.find('/')) {
        if (!endsWithIgnoreCase(reference.substr(0, colon + 1), "file:"))
            return std::nullopt;
        reference.remove_prefix(colon + 1);
        if (reference.starts_with("//"))
            reference.remove_prefix(2);
    }
    // Decoding comes last, so an escaped # or : belongs to the name and begins no fragment and
    // ends no scheme. A relative name is joined to the folder of the description, not to the
    // working directory.
    const std::filesystem::path named(percentDecoded(reference));
    return named.is_absolute() ? named : description.parent_path() / named;
}

/// The file that a reference would name if each # in it were part of the name.
std::filesystem::path fileWithHashes(const std::filesystem::path& description, std::string_view reference)
{
    // Escaping makes take#1.mtx into take%231.mtx, which referencedFile decodes back to the full
    // name instead of cutting it at the #. Another scheme gives an empty path, which isThere does
    // not find.
    std::string escaped;
    for (const char c : reference)
        escaped += c == '#' ? std::string_view("%23") : std::string_view(&c, 1);
    return referencedFile(description, escaped).value_or(std::filesystem::path());
}

bool isThere(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

/// The parts of a movie description that name streams and files.
struct Movie {
    struct Track {
        uint32_t id = 0;
        std::string type;
        std::string source;
        // Tells a missing src from an empty one, which `source` alone cannot.
        bool hasSource = false;
    };
    std::vector<uint32_t> iodStreams;
    std::map<uint32_t, std::vector<uint32_t>> odStreams; ///< by object descriptor id
    std::vector<Track> tracks;
    std::string xmlError;
};

// expat passes names and values in turn, ended by a null pointer. A missing attribute and a value
// that does not begin with a number both give 0.
uint32_t number(const XML_Char** attributes, std::string_view name)
{
    for (const XML_Char** pair = attributes; *pair; pair += 2) {
        if (name == pair[0])
            return static_cast<uint32_t>(std::strtoul(pair[1], nullptr, 10));
    }
    return 0;
}

std::optional<std::string> text(const XML_Char** attributes, std::string_view name)
{
    for (const XML_Char** pair = attributes; *pair; pair += 2) {
        if (name == pair[0])
            return pair[1];
    }
    return std::nullopt;
}

/// Reads the elements as the player does: ESDescriptors inside the initial object descriptor, and inside
/// each ObjectDescriptor of a track.
class MovieReader {
public:
    // The reader is the parser's user data, through which the captureless callbacks reach it.
    // XML_Parse calls them before it returns, so a local object lives long enough.
    static Movie read(const std::string& content)
    {
        MovieReader reader;
        const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                                  XML_ParserFree);
        XML_SetUserData(parser.get(), &reader);
        XML_SetElementHandler(
            parser.get(),
            [](void* self, const XML_Char* name, const XML_Char** attributes) {
                static_cast<MovieReader*>(self)->start(name, attributes);
            },
            [](void* self, const XML_Char* name) { static_cast<MovieReader*>(self)->end(name); });
        // XML_TRUE marks this as the last piece, so an element left open is an error. The size
        // fits an int, because readText stops at 16 MiB.
        if (XML_Parse(parser.get(), content.data(), static_cast<int>(content.size()), XML_TRUE)
            != XML_STATUS_OK) {
            reader.m_movie.xmlError =
                "the XML is not well-formed: " + std::string(XML_ErrorString(XML_GetErrorCode(parser.get())))
                + " at line " + std::to_string(XML_GetCurrentLineNumber(parser.get()));
        }
        return reader.m_movie;
    }

private:
    // The flags tell where an element stands: an ESDescriptor goes to the open ObjectDescriptor if
    // there is one, else to the initial object descriptor when outside a track, and is ignored
    // anywhere else.
    void start(std::string_view name, const XML_Char** attributes)
    {
        if (name == "initialobjectdescriptor") {
            m_inIOD = true;
        } else if (name == "track") {
            m_movie.tracks.push_back({.id = number(attributes, "id")});
            m_inTrack = true;
        } else if (name == "media" && m_inTrack) {
            Movie::Track& track = m_movie.tracks.back();
            track.type = text(attributes, "type").value_or("");
            const auto source = text(attributes, "src");
            track.hasSource = source.has_value();
            track.source = source.value_or("");
        } else if (name == "ObjectDescriptor" && m_inTrack) {
            m_objectDescriptor = number(attributes, "id");
            m_movie.odStreams[*m_objectDescriptor];
        } else if (name == "ESDescriptor") {
            if (m_objectDescriptor)
                m_movie.odStreams[*m_objectDescriptor].push_back(number(attributes, "id"));
            else if (m_inIOD && !m_inTrack)
                m_movie.iodStreams.push_back(number(attributes, "id"));
        }
    }

    // Leaving an element has to undo its state, or a later ESDescriptor would be credited to a
    // descriptor that is already closed.
    void end(std::string_view name)
    {
        if (name == "initialobjectdescriptor")
            m_inIOD = false;
        else if (name == "track")
            m_inTrack = false;
        else if (name == "ObjectDescriptor")
            m_objectDescriptor.reset();
    }

    Movie m_movie;
    bool m_inIOD = false;
    bool m_inTrack = false;
    std::optional<uint32_t> m_objectDescriptor;
};

bool isISOMedia(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string header(8, '\0');
    file.read(header.data(), 8);
    // Bytes 4 to 7 of an ISO media file hold the type of its first atom. A file shorter than 8
    // bytes fails the read, and `file` then tests false.
    const std::string_view type = std::string_view(header).substr(4);
    return file && (type == "ftyp" || type == "moov" || type == "mdat");
}

std::string explainTrack(const std::filesystem::path& description, const Movie::Track& track)
{
    const std::string name = "track " + std::to_string(track.id);
    if (!track.hasSource)
        return name + " has no media src";
    const auto file = referencedFile(description, track.source);
    if (!file)
        return name + " names " + track.source + ", and a track is a local file";
    if (!isThere(*file))
        return name + " names " + track.source + ", which is not there";
    if (isISOMedia(*file)) {
        return name + " names " + track.source + ", an MP4 file, and a track is one stream ("
               + documentPath("movie-files.md")
               + " says which); play the MP4 "
                 "itself";
    }
    return {};
}

std::string explainMovie(const std::filesystem::path& path, const std::string& content)
{
    if (content.find_first_not_of(" \t\r\n") == std::string::npos)
        return "the movie description is empty; " + documentPath("movie-files.md") + " shows what one holds";
    const Movie movie = MovieReader::read(content);
    if (!movie.xmlError.empty())
        return movie.xmlError;

    // The track ids are gathered in full before the descriptors are checked, so the order of the
    // elements in the description does not matter.
    std::set<uint32_t> ids;
    for (const Movie::Track& track : movie.tracks) {
        if (!ids.insert(track.id).second)
            return "two tracks have the id " + std::to_string(track.id);
    }
    for (const uint32_t id : movie.iodStreams) {
        if (!ids.contains(id))
            return "the initial object descriptor names stream " + std::to_string(id)
                   + ", which no track has";
    }
    for (const auto& [od, streams] : movie.odStreams) {
        for (const uint32_t id : streams) {
            if (!ids.contains(id)) {
                return "object descriptor " + std::to_string(od) + " names stream " + std::to_string(id)
                       + ", which no track has";
            }
        }
    }
    for (const Movie::Track& track : movie.tracks) {
        if (track.type == "odsm") // it carries object descriptors, not a file
            continue;
        if (std::string fault = explainTrack(path, track); !fault.empty())
            return fault;
    }
    return {};
}

std::string explainURLFile(const std::filesystem::path& first)
{
    std::vector<std::filesystem::path> chain{first};
    for (;;) {
        // This refers into chain, whose elements push_back below may move, so it is bound anew on
        // each turn and not used after the push.
        const std::filesystem::path& current = chain.back();
        const std::string name = current.filename().string();
        const auto content = readText(current);
        if (!content)
            return {};
        if (content->starts_with("v="))
            return {};
        if (!content->starts_with("url="))
            return name
                   + " is no URL file: it holds one line, url= and the presentation to play "
                     "("
                   + documentPath("movie-files.md") + ")";

        std::string_view reference = std::string_view(*content).substr(4);
        reference = reference.substr(0, reference.find_first_of("\r\n"));
        // For blank text find_first_not_of gives npos, which min turns into the whole length, and
        // in the next line npos + 1 wraps to 0, so the reference ends up empty. "url= a.mtx "
        // gives a.mtx.
        reference.remove_prefix(std::min(reference.find_first_not_of(" \t"), reference.size()));
        reference = reference.substr(0, reference.find_last_not_of(" \t") + 1);
        const auto target = referencedFile(current, reference);
        if (!target)
            return {};
        const std::string targetName = std::string(reference);
        if (!isThere(*target)) {
            // With url=take#1.mtx the file looked for is take. If take#1.mtx exists, the #
            // explains the miss, and the advice is to escape it.
            if (isThere(fileWithHashes(current, reference))) {
                return std::string(name)
                    .append(" names ")
                    .append(targetName)
                    .append(", in which # begins a fragment of the URL; write %23 for a # of a file name");
            }
            return std::string(name).append(" names ").append(targetName).append(", which is not there");
        }
        if (std::error_code error; std::filesystem::is_directory(*target, error))
            return std::string(name)
                .append(" names ")
                .append(targetName)
                .append(", which is a folder; url= names the presentation to play");

        std::error_code error;
        const auto same = [&](const std::filesystem::path& seen) {
            // Compares the files themselves and not the spelling of their paths, so ./a.m4e or a
            // link to a.m4e is recognised as a.m4e.
            return std::filesystem::equivalent(seen, *target, error);
        };
        if (const auto seen = std::ranges::find_if(chain, same); seen != chain.end()) {
            if (seen == chain.end() - 1)
                return name + " names itself";
            // The ring begins at the file met again: when a.m4e leads to b.m4e, that to c.m4e and
            // that back to b.m4e, it reads "b.m4e names c.m4e names b.m4e" and leaves a.m4e out.
            std::string ring;
            for (auto file = seen; file != chain.end(); ++file)
                ring.append(file->filename().string()).append(" names ");
            return "URL files that name each other in a ring: " + ring + seen->filename().string();
        }
        if (!endsWithIgnoreCase(target->string(), ".m4e")) {
            if (endsWithIgnoreCase(target->string(), ".mtx")
                || endsWithIgnoreCase(target->string(), ".xml")) {
                const auto movie = readText(*target);
                const std::string fault = movie ? explainMovie(*target, *movie) : std::string();
                return fault.empty() ? fault : std::string(targetName).append(": ").append(fault);
            }
            return {};
        }
        chain.push_back(*target);
        // The first file counts too, so a ninth URL file is reported here before its text is read.
        if (chain.size() > kMaxURLFiles) {
            return "a chain of more than " + std::to_string(kMaxURLFiles)
                   + " URL files, which the player does not follow";
        }
    }
}

} // namespace

// The extension decides, in upper or lower case; a file with another extension, or a path that is
// no regular file, gets an empty answer.
std::string explainDescription(const std::filesystem::path& path)
{
    if (endsWithIgnoreCase(path.string(), ".m4e"))
        return explainURLFile(path);
    if (endsWithIgnoreCase(path.string(), ".mtx") || endsWithIgnoreCase(path.string(), ".xml")) {
        const auto content = readText(path);
        return content ? explainMovie(path, *content) : std::string();
    }
    return {};
}
