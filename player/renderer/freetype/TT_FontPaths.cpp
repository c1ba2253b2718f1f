/*
 * Builds the list of paths at which a font file may lie, without looking at the disk, so the
 * caller has to try them in order. The name itself comes first and the look-alike last, so that a
 * font that is present wins over its substitute. An empty name gives an empty list.
 */
#include "player/renderer/freetype/TT_FontPaths.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Text.h"

#include <cstdlib>
#include <optional>

namespace {

struct Substitution {
    std::string_view from;
    std::string_view to;
};

constexpr Substitution kFamilies[] = {
    {"arial", "LiberationSans"},
    {"times", "LiberationSerif"},
    {"cour", "LiberationMono"},
};

constexpr Substitution kStyles[] = {
    {".ttf", "-Regular.ttf"},
    {"bd.ttf", "-Bold.ttf"},
    {"i.ttf", "-Italic.ttf"},
    {"bi.ttf", "-BoldItalic.ttf"},
};

// Family must match as a prefix and style as the whole rest: "ArialBD.ttf" leaves "BD.ttf" and
// gives "LiberationSans-Bold.ttf", while "arialuni.ttf" fits no style and gets nothing.
std::optional<std::string> substituteFor(std::string_view fileName)
{
    for (const Substitution& family : kFamilies) {
        if (!OS_startsWithIgnoreCase(fileName, family.from))
            continue;
        for (const Substitution& style : kStyles) {
            if (OS_equalsIgnoreCase(fileName.substr(family.from.size()), style.from))
                return std::string(family.to).append(style.to);
        }
    }
    return std::nullopt;
}

/// Separated by colons, as the XDG Base Directory rules have it.
std::string_view sharedDataFolders()
{
    const char* folders = std::getenv("XDG_DATA_DIRS");
    return folders && *folders ? folders : "/usr/local/share:/usr/share";
}

} // namespace

std::vector<std::string> TT_getFontPaths(std::string_view fileName)
{
    if (fileName.empty())
        return {};
    const std::string name(fileName);
    std::vector<std::string> paths{name};
    for (std::string_view rest = sharedDataFolders(); !rest.empty();) {
        // An empty field, as in "/a::/b", would otherwise add a "/fonts" folder at the root.
        if (const std::string_view folder = OS_takeField(rest, ':'); !folder.empty())
            paths.push_back(std::string(folder) + "/fonts/" + name);
    }
    if (const char* folder = OS_getConfig("fonts.path"))
        paths.push_back(std::string(folder) + "/" + name);
    if (const std::optional<std::string> substitute = substituteFor(fileName))
        paths.push_back(LUMISTO_SUBSTITUTE_FONT_FOLDER "/" + *substitute);
    return paths;
}
