#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum SG_Token : int {
    SG_TOKEN_EOF = -1,
    SG_TOKEN_ERROR = 0,
    SG_TOKEN_NAME = 1,
    SG_TOKEN_FLOAT = 2,
    SG_TOKEN_INT = 3, ///< Any number that is integral, also "2.0" and "1e3".
    SG_TOKEN_STRING = 4,
    SG_TOKEN_DOT = '.',
    SG_TOKEN_OPEN_BRACKET = '[',
    SG_TOKEN_CLOSE_BRACKET = ']',
    SG_TOKEN_OPEN_BRACE = '{',
    SG_TOKEN_CLOSE_BRACE = '}',
};

/// The lower half of `SG_Parser`: a stack of input sources and the tokens in them. Comments may
/// include a file, echo a line or annotate a PROTO field. Pushing, popping and the end of each
/// source are traced on standard output.
class SG_Tokenizer {
public:
    /// What the last comment said after its percent signs.
    struct Annotations {
        int32_t quantCategory = 0;
        int32_t quantBits = 0;
        int32_t animCategory = 0;
        float minValue = 0;
        float maxValue = 0;
    };

    /// A popable source is left by itself at its end. Anything but a regular file is logged and
    /// gives an empty source, as does a file beyond the limits on nesting.
    void pushFileInputSource(const std::string& path, bool popable);

    /// These read in place: the bytes must stay until the source is popped. A text ends at its first
    /// NUL, and null pushes nothing. The messages about a text that has a name, the file or URL that it
    /// comes from, give its lines as lines of that file.
    void pushStringInputSource(const char* text);
    void pushDataInputSource(std::span<const uint8_t> data, std::string name = {});

    void popInputSource();

    /// Reading may leave files on the stack. Pop down to the earlier count to be rid of a source.
    [[nodiscard]] size_t getInputSourceCount() const { return m_sources.size(); }

    /// Makes every later token the end of the input, until a first source is pushed again.
    void endInput() { m_hasEnded = true; }
    [[nodiscard]] bool hasEnded() const { return m_hasEnded; }

    /// Whether the input was ended because the process was asked to end.
    [[nodiscard]] bool wasInterrupted() const { return m_wasInterrupted; }

    /// Whether a field has been refused room since the first source was pushed.
    [[nodiscard]] bool wasRefusedRoom() const;

    /// The token that was pushed back, or else a new one.
    SG_Token getToken();
    void pushBackToken() { m_isPushedBack = true; }

    /// Reads a new token, whatever was pushed back.
    SG_Token nextToken();

    /// The last token and its values.
    [[nodiscard]] SG_Token getTokenType() const { return m_token; }
    [[nodiscard]] const std::string& getTokenText() const { return m_text; }
    [[nodiscard]] int32_t getIntValue() const { return m_intValue; }
    [[nodiscard]] float getFloatValue() const { return m_floatValue; }
    /// The float token's number as written, for the fields that hold doubles, such as an SFTime.
    [[nodiscard]] double getDoubleValue() const { return m_doubleValue; }

    /// In the top source, from 1.
    [[nodiscard]] int getLineNumber() const { return m_line; }
    /// The line on which the last string began, in its source.
    [[nodiscard]] int getStringLine() const { return m_stringLine; }
    /// Whether the top source is a file that the text has included, whose lines are not the text's.
    [[nodiscard]] bool readsIncludedFile() const { return !m_sources.empty() && m_sources.back().file; }
    /// The line for a message: its number, and in a file that the text has included or named, "of" and the
    /// file's path, so that the message names the file that holds the error.
    [[nodiscard]] std::string getLineText(std::optional<int> line = std::nullopt) const;

    [[nodiscard]] const Annotations& getAnnotations() const { return m_annotations; }

protected:
    Annotations takeAnnotations();

    /// Makes the last token an error token without text, which ends no construct.
    void forgetToken()
    {
        m_token = SG_TOKEN_ERROR;
        m_text.clear();
    }

    /// Starts afresh in the sources that there are.
    void resetTokens();

private:
    struct File {
        std::string path;
        std::string contents;
    };

    struct Source {
        std::string_view bytes;
        std::unique_ptr<File> file;
        std::string name; ///< Of a text that is not a file; empty when it has none.
        bool popable = false;
        size_t position = 0;
        int savedLine = 1;
    };

    void push(Source source);
    bool countAnotherFile();
    bool leaveExhaustedSource();

    int readChar();
    void putBack(int character);
    /// Ends the input when the process is asked to end or the nodes take all they may; false then.
    [[nodiscard]] bool mayGoOn();
    template <typename Predicate>
    int collectWhile(int character, Predicate belongs);

    SG_Token readName(int first);
    SG_Token readNumber(int first);
    SG_Token readHexNumber(int marker);
    SG_Token readString();
    SG_Token readDotOrNumber();
    void readComment();
    std::optional<std::string> parseAnnotations();
    std::optional<std::string> readIncludeName();
    void echoLine();
    void scanAnnotations();
    bool skip(char expected);
    bool readAnnotationInt(int32_t& value);
    float readAnnotationFloat();
    bool readQuantization();
    bool readBounds();

    std::vector<Source> m_sources;
    std::string m_text;
    Annotations m_annotations;
    SG_Token m_token = SG_TOKEN_EOF;
    int32_t m_intValue = 0;
    float m_floatValue = 0;
    double m_doubleValue = 0;
    int m_line = 1;
    int m_stringLine = 0;
    int m_filesOpened = 0;
    int m_tokensBeforeLook = 0;
    uint64_t m_refusalsAtStart = 0;
    bool m_isPushedBack = false;
    bool m_hasEnded = false;
    bool m_wasInterrupted = false;
};
