#pragma once
// Runs Debian's swetest program and reads its answers: an independent reference for the
// engine's own calls into the library (flags, modes, time scales, searches).
#include <array>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace swetest {

inline constexpr const char *kProgram = "/usr/bin/swetest";

inline std::string run(const std::string &arguments)
{
    if (access(kProgram, X_OK) != 0)
        throw std::runtime_error("swetest is missing: run scripts/setup");
    const std::string command =
        std::string(kProgram) + " " + arguments + " -eswe -edir" + RADER_EPHE_DIR + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        throw std::runtime_error("cannot start swetest");
    std::string out;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe.get()))
        out += buffer.data();
    return out;
}

// swetest's date and time options for a Julian day (UT), to a tenth of a second.
inline std::string dateOptions(double jd)
{
    const double unix = (jd - 2440587.5) * 86400.0;
    const auto whole = static_cast<long long>(std::floor(unix));
    const long long days = whole >= 0 ? whole / 86400 : (whole - 86399) / 86400;
    const double secs = unix - static_cast<double>(days) * 86400.0;
    // civil date from days since 1970 (Hinnant)
    long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    const int h = static_cast<int>(secs / 3600);
    const int mi = static_cast<int>((secs - h * 3600) / 60);
    const double s = secs - h * 3600 - mi * 60;
    char text[96];
    std::snprintf(text, sizeof text, "-b%lld.%lld.%lld -ut%d:%02d:%07.4f", d, m, y, h, mi, s);
    return text;
}

// Sidereal (Lahiri) longitudes of the listed bodies ("0" Sun, "1" Moon, "m" mean node …),
// one line per body and step.
inline std::vector<double> longitudes(double jd, const std::string &bodies, int steps = 1,
                                      const std::string &step = "1")
{
    std::istringstream in(run(dateOptions(jd) + " -p" + bodies + " -sid1 -fl -head -n" +
                              std::to_string(steps) + " -s" + step));
    std::vector<double> out;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(std::stod(line));
    if (out.size() != bodies.size() * static_cast<std::size_t>(steps))
        throw std::runtime_error("unexpected swetest output for " + bodies);
    return out;
}

inline double ascendant(double jd, double latitude, double longitude)
{
    std::istringstream in(run(dateOptions(jd) + " -p -house" + std::to_string(longitude) + "," +
                              std::to_string(latitude) + ",E -sid1 -fPl -head"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Ascendant", 0) == 0)
            return std::stod(line.substr(9));
    throw std::runtime_error("no ascendant in swetest output");
}

struct RiseSet
{
    double rise = 0;
    double set = 0;
};

// Next rising and setting of the Sun after jd; `flags` picks the definition.
inline RiseSet sunRiseSet(double jd, double latitude, double longitude, const std::string &flags)
{
    const std::string out = run(dateOptions(jd) + " -rise -p0 -geopos" + std::to_string(longitude) +
                                "," + std::to_string(latitude) + ",0 " + flags + " -head -n1");
    auto parse = [&](const char *word) {
        const auto at = out.find(word);
        if (at == std::string::npos)
            throw std::runtime_error("no " + std::string(word) + " in swetest output: " + out);
        int d = 0, m = 0, y = 0, h = 0, mi = 0;
        double s = 0;
        if (std::sscanf(out.c_str() + at + std::string(word).size(), " %d.%d.%d %d:%d:%lf", &d, &m,
                        &y, &h, &mi, &s) != 6)
            throw std::runtime_error("cannot read swetest time: " + out);
        // Julian day of the civil date (Gregorian) plus the time
        const int a = (14 - m) / 12;
        const long long yy = y + 4800 - a;
        const int mm = m + 12 * a - 3;
        const long long jdn =
            d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
        return static_cast<double>(jdn) - 0.5 + (h * 3600 + mi * 60 + s) / 86400.0;
    };
    return {parse("rise"), parse("set")};
}

} // namespace swetest
