/*
 * Splits a panel text into words and tags in one pass from front to back. A tag yields no fragment
 * of its own: applyTag() changes the style held in the parser, and makeFragment() copies that
 * style into the words that follow. Colour, link and bold therefore last until another tag changes
 * them, while a blank or a <br> counts for the next word alone.
 */
#include "player/presenter/panel/AV_MessageParser.h"

#include "general/os/OS_Debug.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr size_t kMaxTokenLength = 511;

void skipBlanks(std::string_view& rest)
{
    // With only blanks left the search gives npos, which the minimum turns into the whole length;
    // remove_prefix() must not be given more than there is.
    rest.remove_prefix(std::min(rest.find_first_not_of(kBlanks), rest.size()));
}

/// Takes `word`, and the blanks before it, off the front if it is there.
bool take(std::string_view& rest, std::string_view word)
{
    skipBlanks(rest);
    if (!rest.starts_with(word))
        return false;
    rest.remove_prefix(word.size());
    return true;
}

/// From what follows "<color"; black unless there are three numbers.
std::array<float, 3> readColor(std::string_view rest)
{
    if (!take(rest, "="))
        return {};
    take(rest, "\"");
    std::array<float, 3> color{};
    for (float& component : color) {
        // Called for its side effect: from_chars() accepts neither leading blanks nor a plus sign,
        // and take() drops the blanks even when there is no plus.
        take(rest, "+");
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), component);
        if (error != std::errc())
            return {};
        rest.remove_prefix(static_cast<size_t>(end - rest.data()));
    }
    return color;
}

/// From what follows "<a". A URL without quotes runs to the next blank, and so takes in the tag's ">".
std::optional<std::string> readLink(std::string_view rest)
{
    if (!take(rest, "href") || !take(rest, "="))
        return std::nullopt;
    const std::string_view end = take(rest, "\"") ? "\"" : kBlanks;
    const std::string_view url = rest.substr(0, rest.find_first_of(end));
    return url.empty() ? std::nullopt : std::optional(std::string(url));
}

} // namespace

std::vector<AV_MessageFragment> AV_MessageParser::parse(std::string_view text)
{
    AV_MessageParser parser;
    std::vector<AV_MessageFragment> fragments;
    for (std::string_view rest = text.substr(0, text.find('\0')); !rest.empty();) {
        if (kBlanks.find(rest.front()) != std::string_view::npos) {
            parser.m_style.spaceBefore = true;
            skipBlanks(rest);
            continue;
        }
        const bool isTag = rest.front() == '<';
        // The 1 that takes in the ">" is added after the minimum, so that npos cannot wrap to 0.
        // "<b>Hi" gives 2 + 1 = 3, and a tag that is never closed takes all the rest.
        const size_t length = isTag ? std::min(rest.find('>'), rest.size() - 1) + 1
                                    : std::min(rest.find_first_of(" \t<"), rest.size());
        // Only the token is cut to the limit. The full length still comes off the text, so the
        // tail of an overlong word is dropped and does not become a second word.
        const std::string_view token = rest.substr(0, std::min(length, kMaxTokenLength));
        rest.remove_prefix(length);
        if (isTag)
            parser.applyTag(token);
        else
            fragments.push_back(parser.makeFragment(token));
    }
    return fragments;
}

void AV_MessageParser::applyTag(std::string_view tag)
{
    if (take(tag, "<color"))
        m_style.color = readColor(tag);
    else if (take(tag, "<a"))
        m_style.link = readLink(tag);
    else if (tag == "</a>")
        m_style.link.reset();
    else if (tag == "<b>" || tag == "</b>")
        m_style.bold = tag == "<b>";
    else if (tag == "<br>")
        m_style.startsLine = true;
    else
        OS_LOG_WARNING("panel", "got an unknown modifier: '%.*s'", OS_VIEW_ARGS(tag));
}

AV_MessageFragment AV_MessageParser::makeFragment(std::string_view word)
{
    AV_MessageFragment fragment = m_style;
    fragment.text = word;
    m_style.spaceBefore = false;
    m_style.startsLine = false;
    return fragment;
}
