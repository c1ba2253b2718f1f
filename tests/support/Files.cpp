/*
 * Gives tests a scratch folder, whole-file reads and writes that throw on failure, paths into the
 * source and build trees, and hexadecimal conversion. The byte form of write ends in the text
 * form, and readText goes through readFile, so each direction raises its errors in one place.
 */
#include "tests/support/Files.h"

#include "general/os/OS_File.h"
#include "general/os/OS_Paths.h"
#include "general/util/UT_BitWriter.h"
#include "general/util/UT_Text.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

TempDir::TempDir() : m_path(std::filesystem::temp_directory_path() / "lumisto-XXXXXX"), m_owner(getpid())
{
    // mkdtemp replaces the six X in place, so m_path names the real folder only from here on.
    if (!mkdtemp(m_path.data()))
        throw std::runtime_error("cannot make " + m_path);
}

TempDir::~TempDir()
{
    // A destructor must not throw, so a failed removal is dropped.
    std::error_code ignored;
    if (getpid() == m_owner)
        std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::write(std::string_view name, std::string_view text) const
{
    std::string filePath = path(name);
    // Lets a name hold subfolders: "a/b.txt" makes "a" first.
    std::filesystem::create_directories(std::filesystem::path(filePath).parent_path());
    const OS_File file = OS_fopen(filePath, "wb");
    if (!file || !OS_write(file.get(), text))
        throw std::runtime_error("cannot write " + filePath);
    return filePath;
}

std::string TempDir::write(std::string_view name, std::span<const uint8_t> bytes) const
{
    return write(name, UT_asText(bytes));
}

Bytes readFile(const std::string& path)
{
    Bytes bytes;
    if (OS_readFile(path, bytes) != kOk)
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

std::string readText(const std::string& path)
{
    // The bytes are a temporary that lives to the end of this statement, so the string is built
    // while they exist.
    return std::string(UT_asText(readFile(path)));
}

bool fileExists(const std::string& path)
{
    // True for a folder as well, and false for a link whose target is gone.
    return access(path.c_str(), F_OK) == 0;
}

std::string sourcePath(std::string_view relative)
{
    return std::filesystem::path(LUMISTO_SOURCE_FOLDER) / relative;
}

std::string buildPath(std::string_view relative)
{
    return (std::filesystem::path(OS_getModulePath("..").value()) / relative).lexically_normal();
}

Bytes fromHex(std::string_view text)
{
    UT_BitWriter out;
    for (const char c : text) {
        if (const int digit = UT_hexDigitValue(c); digit >= 0)
            out.writeBits(static_cast<uint64_t>(digit), 4);
    }
    return out.getBytes();
}

std::string toHex(std::span<const uint8_t> bytes)
{
    std::string text;
    for (const uint8_t byte : bytes)
        text += UT_format("%s%02X", text.empty() ? "" : " ", byte);
    return text;
}
