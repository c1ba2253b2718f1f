// SG_Parser: field values.

#include "general/scenegraph/text/SG_Parser.h"

#include "general/os/OS_Text.h"
#include "general/scenegraph/text/SG_ParserLog.h"
#include "general/scenegraph/text/SG_ParserVisitor.h"

#include <charconv>

namespace {

/// A picture that breaks off is filled up with black, but a few bytes of text buy no more than this.
constexpr int64_t kMaxMissingPixels = 256 * 256;

} // namespace

void SG_Parser::readField(SG_Field& field)
{
    SG_ParserVisitor reader(*this);
    field.accept(reader);
}

/// The value of the last token, if that is a number. A float field rounds it as the token's float value is
/// rounded; an SFTime keeps what a float could not hold, such as the tenth of a second in 0.1 or an absolute
/// time of the day.
std::optional<double> SG_Parser::getNumber() const
{
    switch (getTokenType()) {
    case SG_TOKEN_INT: return getIntValue();
    case SG_TOKEN_FLOAT: return getDoubleValue();
    default: return std::nullopt;
    }
}

int32_t SG_Parser::readInt()
{
    if (getToken() == SG_TOKEN_INT)
        return getIntValue();
    SG_SYNTAX_ERROR("integer expected");
    return 0;
}

/// A pixel is one unsigned 32-bit number (ISO/IEC 14772-1, 5.5): in hexadecimal or in decimal, where it may
/// be larger than an SFInt32.
std::optional<uint32_t> SG_Parser::readPixel()
{
    const SG_Token token = getToken();
    if (token == SG_TOKEN_INT)
        return static_cast<uint32_t>(getIntValue());
    const std::string& text = getTokenText();
    uint32_t pixel = 0;
    const char* end = text.data() + text.size();
    if (token == SG_TOKEN_FLOAT
        && std::from_chars(text.data(), end, pixel) == std::from_chars_result{end, {}})
        return pixel;
    SG_SYNTAX_ERROR("integer expected");
    pushBackToken();
    return std::nullopt;
}

double SG_Parser::readFloat()
{
    getToken();
    const auto number = getNumber();
    if (!number)
        SG_UNEXPECTED_TOKEN("float");
    return number.value_or(0);
}

bool SG_Parser::readBool()
{
    const bool isName = getToken() == SG_TOKEN_NAME;
    if (isName && OS_equalsIgnoreCase(getTokenText(), "TRUE"))
        return true;
    if (!isName || !OS_equalsIgnoreCase(getTokenText(), "FALSE"))
        SG_UNEXPECTED_TOKEN("bool");
    return false;
}

std::optional<std::string> SG_Parser::readSFString()
{
    if (getToken() != SG_TOKEN_STRING) {
        SG_UNEXPECTED_TOKEN("SFString");
        return std::nullopt;
    }
    countDEFs(getTokenText());
    return getTokenText();
}

/// A string may hold commands that are read later, and the counts are to cover those as well.
void SG_Parser::countDEFs(std::string_view text)
{
    constexpr size_t kNotFound = std::string_view::npos;
    for (size_t keyword = text.find("DEF"); keyword != kNotFound; keyword = text.find("DEF")) {
        const size_t beforeName = text.find(' ', keyword);
        const size_t afterName = beforeName != kNotFound ? text.find(' ', beforeName + 1) : kNotFound;
        if (afterName == kNotFound)
            return;
        text.remove_prefix(afterName + 1);
        ++(OS_startsWithIgnoreCase(text, "route") ? m_defRouteCount : m_defNodeCount);
    }
}

void SG_Parser::skipNumbers()
{
    for (SG_Token token = getToken(); token == SG_TOKEN_INT || token == SG_TOKEN_FLOAT; token = getToken()) {
    }
    pushBackToken();
}

void SG_Parser::readSFImage(SG_SFImage& field)
{
    const int width = readInt();
    const int height = readInt();
    const int components = readInt();
    if (!SG_SFImage::isValidSize(width, height, components)) {
        SG_SYNTAX_ERROR("invalid image size %d %d %d", width, height, components);
        skipNumbers(); // the refused image's pixels, so that the node goes on after them
        return;
    }

    std::vector<uint8_t> pixels;
    int64_t missing = int64_t{width} * height;
    for (; missing > 0; --missing) {
        const std::optional<uint32_t> pixel = readPixel();
        if (!pixel)
            break;
        for (int byte = components - 1; byte >= 0; --byte)
            pixels.push_back(static_cast<uint8_t>(*pixel >> 8 * byte));
    }
    if (missing <= kMaxMissingPixels)
        field.setValue(width, height, components, pixels);
}

/// Reads one bare element or a bracketed run of them. `take` appends the last token, if it is one.
template <typename Take>
void SG_Parser::readList(SG_MField& field, const char* expected, const char* expectedInList, Take take)
{
    field.clear();
    if (getToken() != SG_TOKEN_OPEN_BRACKET) {
        if (!take())
            SG_UNEXPECTED_TOKEN(expected);
        return;
    }
    do
        getToken();
    while (take());
    if (wasRefusedRoom())
        endInput(); // The list has taken all the room there is.
    else if (getTokenType() != SG_TOKEN_CLOSE_BRACKET)
        SG_UNEXPECTED_TOKEN(expectedInList);
}

void SG_Parser::readMFBool(SG_MFBool& field)
{
    readList(field, "boolean", "boolean", [&] {
        return (isKeyword("TRUE") || isKeyword("FALSE")) && field.appendValue(isKeyword("TRUE"));
    });
}

void SG_Parser::readMFInt32(SG_MFInt32& field)
{
    readList(field, "integer", "integer",
             [&] { return getTokenType() == SG_TOKEN_INT && field.appendValue(getIntValue()); });
}

void SG_Parser::readMFFloat(SG_MFFloat& field)
{
    readList(field, "float", "]", [&] {
        const auto number = getNumber();
        return number && field.appendValue(static_cast<float>(*number));
    });
}

void SG_Parser::readMFTime(SG_MFTime& field)
{
    readList(field, "float", "float", [&] {
        const auto number = getNumber();
        return number && field.appendValue(*number);
    });
}

void SG_Parser::readMFVector(SG_MFFltVector& field)
{
    field.clear();
    const bool isList = getToken() == SG_TOKEN_OPEN_BRACKET;
    if (!isList)
        pushBackToken();

    const auto stride = static_cast<size_t>(field.getScalarsPerElement());
    SG_SFRotation::Value element{}; // The longest that there is.
    size_t filled = 0;
    for (getToken(); const auto number = getNumber(); getToken()) {
        element[filled++] = static_cast<float>(*number);
        if (filled < stride)
            continue;
        if (!field.appendElement(element))
            return endInput(); // It has taken all the room there is.
        filled = 0;
        if (!isList)
            return;
    }
    if (!isList || getTokenType() != SG_TOKEN_CLOSE_BRACKET)
        SG_UNEXPECTED_TOKEN("float");
    else if (filled > 0)
        SG_SYNTAX_ERROR("the number of floats should be a multiple of %zu", stride);
}

void SG_Parser::readMFNode(SG_MFNode& field)
{
    field.clear();
    if (getToken() == SG_TOKEN_OPEN_BRACKET)
        return readNodesUntil(SG_TOKEN_CLOSE_BRACKET, field);
    pushBackToken();
    field.appendNode(parseNode().get());
}

void SG_Parser::readNodesUntil(SG_Token closer, SG_MFNode& field)
{
    while (continuesBefore(closer)) {
        pushBackToken();
        if (const SG_NodeRef node = parseNode())
            field.appendNode(node.get());
        else if (getTokenType() == closer) // The last entry was a route or a PROTO.
            return;
    }
}

void SG_Parser::readMFString(SG_MFString& field)
{
    field.clear();
    int firstLine = 0;
    // Only the scene's own lines are worth giving: an included file's would be taken for them.
    const auto noteLine = [&] {
        if (firstLine == 0 && !readsIncludedFile())
            firstLine = getStringLine();
    };
    if (getToken() != SG_TOKEN_OPEN_BRACKET) {
        pushBackToken();
        if (const auto text = readSFString()) {
            noteLine();
            if (!field.appendString(*text))
                endInput(); // It has taken all the room there is.
        } else
            SG_SYNTAX_ERROR("MFString expected");
        field.setFirstLine(firstLine);
        return;
    }
    while (continuesBefore(SG_TOKEN_CLOSE_BRACKET)) {
        if (getTokenType() != SG_TOKEN_STRING) {
            SG_SYNTAX_ERROR("string expected inside a MFString");
            return;
        }
        noteLine();
        countDEFs(getTokenText());
        if (!field.appendString(getTokenText()))
            return endInput(); // It has taken all the room there is.
    }
    field.setFirstLine(firstLine);
}
