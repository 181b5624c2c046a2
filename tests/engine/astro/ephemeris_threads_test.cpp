// The server's workers share no lock around the library: it must keep each thread's settings
// apart, so threads with different ayanamsas and nodes get what one thread alone would.
#include "astro/ephemeris.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace astro;

struct Sample
{
    double moon = 0;
    double rahu = 0;
    double ayanamsa = 0;
};

std::vector<Sample> samples(Ephemeris &ephemeris)
{
    std::vector<Sample> found;
    for (int i = 0; i < 200; ++i) {
        const double jd = 2451545.0 + i * 37.3;
        found.push_back({ephemeris.position(Body::Moon, jd).longitude,
                         ephemeris.position(Body::Rahu, jd).longitude,
                         ephemeris.ayanamsaDegrees(jd)});
    }
    return found;
}

TEST(EphemerisThreads, ThreadsWithOtherSettingsGetTheirOwnResults)
{
    Ephemeris lahiri({.ayanamsa = Ayanamsa::Lahiri, .node = NodeKind::Mean});
    Ephemeris raman({.ayanamsa = Ayanamsa::Raman, .node = NodeKind::True});
    const auto expectedLahiri = samples(lahiri);
    const auto expectedRaman = samples(raman);
    // The two must differ, or the test could not tell them apart.
    ASSERT_GT(std::abs(expectedLahiri[0].ayanamsa - expectedRaman[0].ayanamsa), 1.0);
    ASSERT_NE(expectedLahiri[0].rahu, expectedRaman[0].rahu);

    std::atomic<int> mismatches{0};
    std::atomic<int> ready{0};
    const auto run = [&](Ephemeris &ephemeris, const std::vector<Sample> &expected) {
        ++ready;
        while (ready < 4) // start together, so the calls interleave
            std::this_thread::yield();
        for (int round = 0; round < 5; ++round) {
            const auto got = samples(ephemeris);
            for (std::size_t i = 0; i < got.size(); ++i)
                if (got[i].moon != expected[i].moon || got[i].rahu != expected[i].rahu ||
                    got[i].ayanamsa != expected[i].ayanamsa)
                    ++mismatches;
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back(run, std::ref(lahiri), std::cref(expectedLahiri));
    threads.emplace_back(run, std::ref(raman), std::cref(expectedRaman));
    threads.emplace_back(run, std::ref(lahiri), std::cref(expectedLahiri));
    threads.emplace_back(run, std::ref(raman), std::cref(expectedRaman));
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}

} // namespace
