// Random bytes seldom get past the parser, so most mutations here keep the syntax: they swap a number for an
// awkward one, or a node for a copy of another, which also puts nodes where they do not belong.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// Absent when the corpus is only replayed.
extern "C" [[gnu::weak]] size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using Parts = std::vector<std::string_view>;

constexpr std::string_view kNumbers[] = {"0",    "1",     "-1",    "2",     "3",          "-2",    "0.5",
                                         "7",    "-30",   "60",    "150",   "2047",       "40000", "1e9",
                                         "3e38", "-3e38", "1e-30", "1e999", "2147483647", "0 0 0", ""};

Parts findNumbers(std::string_view text)
{
    Parts numbers;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find_first_of(" ,\n", start), text.size());
        const std::string_view word = text.substr(start, end - start);
        if (!word.empty() && word.find_first_not_of("-.e0123456789") == std::string_view::npos)
            numbers.push_back(word);
        start = end + 1;
    }
    return numbers;
}

/// Each from the name of its type to its closing brace.
Parts findNodes(std::string_view text)
{
    Parts nodes;
    std::vector<size_t> starts;
    for (size_t i = 2; i < text.size(); ++i) {
        if (text[i] == '{') {
            starts.push_back(text.find_last_of(" \n", i - 2) + 1);
        } else if (text[i] == '}' && !starts.empty()) {
            nodes.push_back(text.substr(starts.back(), i + 1 - starts.back()));
            starts.pop_back();
        }
    }
    return nodes;
}

/// Writes `text` with one of its `places` replaced by one of the `choices`, and returns the size; 0 if that
/// cannot be done.
template <typename Choices>
size_t replaceOne(std::string_view text, const Parts& places, const Choices& choices,
                  std::minstd_rand& random, uint8_t* out, size_t maxSize)
{
    if (places.empty() || std::empty(choices))
        return 0;
    const std::string_view place = places[random() % places.size()];
    std::string result(text);
    result.replace(static_cast<size_t>(place.data() - text.data()), place.size(),
                   choices[random() % std::size(choices)]);
    return result.size() <= maxSize ? static_cast<size_t>(std::ranges::copy(result, out).out - out) : 0;
}

std::string_view asText(const uint8_t* data, size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    std::minstd_rand random(seed);
    // A run costs milliseconds, so each tries several changes.
    for (auto changes = 1 + random() % 6; changes > 0; --changes) {
        const std::string_view text = asText(data, size);
        size_t changed = 0;
        if (const auto kind = random() % 10; kind < 6)
            changed = replaceOne(text, findNumbers(text), kNumbers, random, data, maxSize);
        else if (const Parts nodes = findNodes(text); kind < 9)
            changed = replaceOne(text, nodes, nodes, random, data, maxSize);
        size = changed > 0 ? changed : LLVMFuzzerMutate(data, size, maxSize);
    }
    return size;
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data, size_t size, const uint8_t* other,
                                            size_t otherSize, uint8_t* out, size_t maxSize, unsigned seed)
{
    std::minstd_rand random(seed);
    const std::string_view text = asText(data, size);
    return replaceOne(text, findNodes(text), findNodes(asText(other, otherSize)), random, out, maxSize);
}
