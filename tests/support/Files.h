#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<uint8_t>;

/// A new folder that is removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }
    [[nodiscard]] std::string path(std::string_view name) const { return m_path + "/" + std::string(name); }
    [[nodiscard]] std::string url(std::string_view name) const { return "file:" + path(name); }

    /// Both return the file's path.
    std::string write(std::string_view name, std::string_view text) const;
    std::string write(std::string_view name, std::span<const uint8_t> bytes) const;

private:
    std::string m_path;
    int m_owner; ///< a forked child must leave the folder alone
};

/// Both throw when the file cannot be read, which fails the test.
[[nodiscard]] Bytes readFile(const std::string& path);
[[nodiscard]] std::string readText(const std::string& path);

[[nodiscard]] bool fileExists(const std::string& path);

/// A path in the source tree, such as "examples/demo.wrl", or in the build tree, such as "bin/lumisto-play".
[[nodiscard]] std::string sourcePath(std::string_view relative);
[[nodiscard]] std::string buildPath(std::string_view relative);

/// "C0 11A4" gives three bytes; everything but hexadecimal digits is skipped.
[[nodiscard]] Bytes fromHex(std::string_view text);

/// "C0 11 A4"
[[nodiscard]] std::string toHex(std::span<const uint8_t> bytes);
