/*
 * Reads the command line in one pass from left to right, then makes the checks that need the
 * finished set of options. Numbers and KEY=VALUE pairs go through two helpers that throw
 * UsageError on malformed text. A request for help or the version leaves the pass at once, with
 * the other fields at their defaults. Separately, a source is made fit to display by cutting the
 * user information out of its URL.
 */
#include "host/Options.h"

#include "host/Failure.h"
#include "host/Settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// The whole text must be one number: "5s" stops short of its end and is refused, as is an empty
// text. For uint32_t, 4294967296 comes back as out of range.
template <typename Number>
Number parseNumber(const std::string& option, std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
    // For a double, from_chars accepts "inf", "nan" and "-0"; isfinite refuses the first two, and
    // signbit the last, which a comparison with 0 would let through.
    if (error != std::errc() || end != text.end() || !std::isfinite(value) || std::signbit(value))
        throw UsageError(option + " needs a number that is not negative, not \"" + std::string(text) + "\"");
    return value;
}

std::pair<std::string, std::string> parseProperty(const std::string& text)
{
    // The first equals sign splits, so "a=b=c" gives the key "a" and the value "b=c".
    const size_t equals = text.find('=');
    if (equals == 0 || equals == std::string::npos)
        throw UsageError("--set needs KEY=VALUE, not \"" + text + "\"");
    std::pair<std::string, std::string> property{text.substr(0, equals), text.substr(equals + 1)};
    Settings::check(property.first, property.second);
    return property;
}

} // namespace

const char* const Options::kHelp = R"(Usage: lumisto-play [OPTION...] FILE-OR-URL
Plays an MPEG-4 presentation: an .mp4, .wrl, .sdp, .mtx or .m4e file, or an rtsp: URL.
A file's kind is told by its name.

  --mode N         rendering mode: 0 QuickDraw, 1 and 2 DirectDraw, 3 SDL (the default),
                   4 and any other number DirectDraw with the Sound Manager
  --set KEY=VALUE  set a key that configuration.md lists, such as network.protocol=udp; may
                   be repeated
  --start S        begin at S seconds
  --until S        end at S seconds; the default is the duration, if there is one
  --headless       open no window and no sound device
  --step S         draw a frame for every S seconds, without waiting for the clock
  --frames FILE    write every frame: rows top first, bytes blue, green, red, unused
  --verbose        log traces, warnings and information too
  -h, --help       show this text
  --version        show the version

  --               end the options: what follows is the file or URL, even if it begins with -

Space pauses, Left and Right seek, Up and Down set the volume, Escape and Q end.
)";

Options Options::parse(int argc, char** argv)
{
    Options options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (optionsEnded || !word.starts_with('-')) {
            if (!options.source.empty())
                throw UsageError("only one file or URL can be played");
            options.source = word;
            continue;
        }
        // Advances the loop's own index, so the value is not read again as an option, even if it
        // begins with a dash.
        const auto value = [&]() -> std::string {
            if (++i == argc)
                throw UsageError(word + " needs a value");
            return argv[i];
        };

        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // Returns before the checks below, so no source is needed and later words are not looked
        // at.
        if (word == "--help" || word == "-h")
            return {.action = Action::kShowHelp};
        if (word == "--version")
            return {.action = Action::kShowVersion};

        if (word == "--mode")
            options.mode = parseNumber<uint32_t>(word, value());
        else if (word == "--set")
            options.properties.push_back(parseProperty(value()));
        else if (word == "--start")
            options.start = parseNumber<double>(word, value());
        else if (word == "--until")
            options.until = parseNumber<double>(word, value());
        else if (word == "--step")
            options.step = parseNumber<double>(word, value());
        else if (word == "--frames")
            options.framesFile = value();
        else if (word == "--headless")
            options.headless = true;
        else if (word == "--verbose")
            options.verbose = true;
        else
            throw UsageError("unknown option " + word);
    }

    if (options.source.empty())
        throw UsageError("no file or URL to play");
    // Without --step the optional is empty and compares unequal to 0. A step of 0 would hold every
    // frame at the start time.
    if (options.step == 0.0)
        throw UsageError("--step needs a time above 0");
    // Tested after the loop, so the two options may come in either order.
    if (options.until && *options.until <= options.start)
        throw UsageError("--until needs a time after --start");
    return options;
}

std::string shownSource(std::string_view source)
{
    std::string text(source);
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos || scheme > text.find_first_of("/#"))
        return text;
    const size_t authority = scheme + 3;
    const size_t end = std::min(text.find_first_of("/?#", authority), text.size());
    const size_t at = std::string_view(text).substr(authority, end - authority).rfind('@');
    if (at != std::string_view::npos)
        text.erase(authority, at + 1);
    return text;
}
