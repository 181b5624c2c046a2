#pragma once
// Reading a PDF back with poppler's tools, the way a reader's viewer would.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <unistd.h>

// A poppler tool's standard output for the document; `after` follows the file's name.
inline std::string popplerOutput(const std::string &tool, const std::string &pdf,
                                 const std::string &after = "")
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("rader-pdf-test-" + std::to_string(::getpid()) + "-" +
                       std::to_string(std::hash<std::string>{}(pdf)) + ".pdf");
    std::ofstream(path, std::ios::binary) << pdf;
    std::string out;
    if (FILE *pipe = ::popen((tool + " '" + path.string() + "' " + after + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, got);
        ::pclose(pipe);
    }
    std::filesystem::remove(path);
    return out;
}

inline std::string pdfText(const std::string &pdf)
{
    return popplerOutput("pdftotext -enc UTF-8 -nopgbrk", pdf, "-");
}

inline int pageCount(const std::string &pdf)
{
    std::smatch match;
    const auto info = popplerOutput("pdfinfo", pdf);
    return std::regex_search(info, match, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(match[1])
                                                                           : 0;
}

// pdftotext guesses word gaps from glyph positions and puts a space after some marks drawn
// above their base ("दे ने"); the characters and their order are what the shaping decides.
inline std::string withoutSpaces(std::string text)
{
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    return text;
}
