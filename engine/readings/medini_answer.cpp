// The shared sky of a day and of a year (Medini): every value is read off the ephemeris and
// scored by the rules written down in engine/README.md. Texts are English; the client
// translates the fixed words (bands, verdicts, tendencies, dignities).
#include "astro/dates.h"
#include "astro/day.h"
#include "astro/mundane.h"
#include "astro/sky.h"
#include "astro/timezone.h"
#include "readings/readings.h"
#include "readings/texts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace readings {

namespace {

using astro::Body;
using astro::Dignity;
using nlohmann::ordered_json;

// Compared with the absolute gap in days between the day's sunrise and the nearest eclipse's
// instant, so eclipses both before and after the day count.
constexpr double kEclipseNearDays = 15; // one paksha either side

// Any value not matched by a case, Debilitated included, falls through to the final return.
std::string dignityWord(Dignity d)
{
    switch (d) {
    case Dignity::Exalted:
        return "Exalted";
    case Dignity::Moolatrikona:
        return "Moolatrikona";
    case Dignity::Own:
        return "Own sign";
    case Dignity::Friendly:
        return "Friendly";
    case Dignity::Neutral:
        return "Neutral";
    case Dignity::Enemy:
        return "Enemy sign";
    case Dignity::Debilitated:
        break;
    }
    return "Debilitated";
}

// The three top dignities, used for the day score's bonus, the "Strong today" list and the year
// king's bonus.
bool strong(Dignity d)
{
    return d == Dignity::Exalted || d == Dignity::Moolatrikona || d == Dignity::Own;
}

// The Sun is in neither this set nor the harsh one, so it earns no gentle bonus and counts as soft
// in conjunction tones and in pressure.
bool isGentle(Body b)
{
    return b == Body::Jupiter || b == Body::Venus || b == Body::Mercury || b == Body::Moon;
}

bool isHarsh(Body b)
{
    return b == Body::Mars || b == Body::Saturn || b == Body::Rahu || b == Body::Ketu;
}

// One decimal for JSON numbers: 3.46 → 34.6 → 35 → 3.5.
double round1(double v)
{
    return std::round(v * 10) / 10;
}

std::string kindWord(astro::EclipseKind kind)
{
    switch (kind) {
    case astro::EclipseKind::Total:
        return "Total";
    case astro::EclipseKind::Annular:
        return "Annular";
    case astro::EclipseKind::Hybrid:
        return "Hybrid";
    case astro::EclipseKind::Partial:
        return "Partial";
    case astro::EclipseKind::Penumbral:
        break;
    }
    return "Penumbral";
}

std::string categoryWord(astro::EclipseCategory c)
{
    return c == astro::EclipseCategory::Solar ? "Solar" : "Lunar";
}

// dayVerdict and yearVerdict use the same thresholds, so band and verdict always agree: 6.9 is
// Mixed, 4.0 Challenging, 3.9 Turbulent.
std::string band(double score)
{
    if (score >= 7)
        return "Favourable";
    if (score >= 5)
        return "Mixed";
    if (score >= 4)
        return "Challenging";
    return "Turbulent";
}

std::string dayVerdict(double score)
{
    if (score >= 7)
        return "A supportive sky: good for beginnings and public work.";
    if (score >= 5)
        return "A mixed sky: steady work goes well; avoid extremes.";
    if (score >= 4)
        return "A testing sky: move carefully and keep plans flexible.";
    return "A turbulent sky: postpone major launches and risky moves.";
}

std::string yearVerdict(double score)
{
    if (score >= 7)
        return "A year of growth: rulers and people both prosper.";
    if (score >= 5)
        return "A mixed year: gains come with effort and patience.";
    if (score >= 4)
        return "A testing year: prices, weather and politics need care.";
    return "A hard year: unrest, scarcity and hard choices.";
}

std::string governs(Body b)
{
    switch (b) {
    case Body::Sun:
        return "Government, authority and public health";
    case Body::Moon:
        return "The public mood, crops and rain";
    case Body::Mars:
        return "Defence, fire, land and disputes";
    case Body::Mercury:
        return "Trade, media and education";
    case Body::Jupiter:
        return "Law, religion, finance and wisdom";
    case Body::Venus:
        return "Arts, comfort, women's welfare and luxury";
    case Body::Saturn:
        return "Labour, the masses, delays and discipline";
    case Body::Rahu:
        return "Technology, foreign affairs and upheaval";
    case Body::Ketu:
        break;
    }
    return "Spirituality, separation and sudden turns";
}

std::string kingTone(Body b)
{
    // Saturn, Rahu and Ketu share the hard-ruler line with any unmatched value.
    switch (b) {
    case Body::Sun:
        return "A stern, proud ruler: strong government, heat and dry spells.";
    case Body::Moon:
        return "A gentle ruler: good rain, full harvests and a calm public.";
    case Body::Mars:
        return "A fiery ruler: disputes, fires and firm action by the state.";
    case Body::Mercury:
        return "A clever ruler: trade, learning and talks flourish.";
    case Body::Jupiter:
        return "A wise ruler: justice, prosperity and faith grow.";
    case Body::Venus:
        return "A gracious ruler: plenty, arts and comfort for many.";
    case Body::Saturn:
    case Body::Rahu:
    case Body::Ketu:
        break;
    }
    return "A hard ruler: toil, delays and scarcity test the people.";
}

// Floors to the whole second and takes the offset in force at that instant. It then wraps into one
// day, even for negative values: local 90061 s gives 3661 s, shown as "01:01". Seconds are
// dropped, not rounded.
std::string localTime(const astro::Location &place, double jd)
{
    const auto utc = static_cast<std::int64_t>(std::floor(astro::unixFromJd(jd)));
    const auto local = utc + astro::utcOffsetSeconds(place.zone, utc);
    const auto secs = ((local % 86400) + 86400) % 86400;
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(secs / 3600),
                  static_cast<int>(secs % 3600 / 60));
    return text;
}

// A significator's points: dignity from +2 (exalted, moolatrikona, own) to −2
// (debilitated), less one when retrograde and one when combust.
int points(const astro::PlanetState &p)
{
    // Worked example: an own-sign planet that is both retrograde and combust scores 2 − 1 − 1 = 0,
    // and a debilitated, retrograde, combust one scores −4, so the range is −4 to +2.
    int v = 0;
    switch (p.dignity) {
    case Dignity::Exalted:
    case Dignity::Moolatrikona:
    case Dignity::Own:
        v = 2;
        break;
    case Dignity::Friendly:
        v = 1;
        break;
    case Dignity::Neutral:
        v = 0;
        break;
    case Dignity::Enemy:
        v = -1;
        break;
    case Dignity::Debilitated:
        v = -2;
        break;
    }
    return v - (p.retrograde ? 1 : 0) - (p.combust ? 1 : 0);
}

std::string stateText(const astro::PlanetState &p)
{
    // Neutral dignity is left out, and the other dignity words lose their capital, giving for
    // example "Saturn in <sign>, own sign, retrograde".
    std::string out = planetName(p.body) + " in " + signName(p.sign, Lang::En);
    if (p.dignity != Dignity::Neutral) {
        auto word = dignityWord(p.dignity);
        word[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
        out += ", " + word;
    }
    if (p.retrograde)
        out += ", retrograde";
    if (p.combust)
        out += ", combust";
    return out;
}

// One Medini domain. Icon, name and about are copied into the JSON. The significators' points are
// summed into its tendency, and their states are joined into its detail.
struct Domain
{
    const char *icon;
    const char *name;
    const char *about;
    std::vector<Body> significators;
};

const std::vector<Domain> &domains()
{
    // Built once on first call. This order is the order of the domains in the answer. mediniAnswer
    // picks out Conflict by comparing its name, so renaming it loses the special tension reading.
    static const std::vector<Domain> kDomains = {
        {"📈", "Markets", "Trade, prices and wealth", {Body::Jupiter, Body::Venus, Body::Mercury}},
        {"🌦", "Weather", "Rain, heat and seasons", {Body::Moon, Body::Venus, Body::Sun}},
        {"🏛", "Governance", "Rulers, policy and law", {Body::Sun, Body::Jupiter}},
        {"⚕", "Health", "Public health and vitality", {Body::Sun, Body::Moon}},
        {"📡", "Communication", "Media, travel and talks", {Body::Mercury, Body::Moon}},
        {"⚔",
         "Conflict",
         "Tension, disputes and accidents",
         {Body::Mars, Body::Saturn, Body::Rahu}},
    };
    return kDomains;
}

std::string joinNames(const std::vector<Body> &bodies)
{
    // Comma-separated, with no separator before the first name; empty for an empty list.
    std::string out;
    for (Body b : bodies)
        out += (out.empty() ? "" : ", ") + planetName(b);
    return out;
}

// Conflict reads the other way round: strong malefics mean more friction. Its tension counts
// malefic conjunctions, a Mars–Saturn aspect, a retrograde Mars and a near eclipse.
std::string conflictTendency(const astro::SkyState &sky,
                             const std::vector<astro::Conjunction> &conj, bool eclipseNear)
{
    // Each conjunction with at least one harsh planet adds one, and the aspect check adds at most
    // one, whichever planet casts it. Mars retrograde alone gives "Moderate"; two or more points
    // give "Heightened".
    int tension = 0;
    for (const auto &c : conj)
        tension += isHarsh(c.a) || isHarsh(c.b);
    const auto &mars = sky[static_cast<int>(Body::Mars)];
    const auto &saturn = sky[static_cast<int>(Body::Saturn)];
    tension += astro::castsAspect(Body::Mars, mars.sign, saturn.sign) ||
               astro::castsAspect(Body::Saturn, saturn.sign, mars.sign);
    tension += mars.retrograde;
    tension += eclipseNear;
    if (tension == 0)
        return "Calm, favourable";
    if (tension == 1)
        return "Moderate";
    return "Heightened";
}

// Worked example for Markets: Jupiter exalted +2, Venus in an enemy sign −1, Mercury neutral and
// retrograde −1, so the sum is 0 and the result is "Steady". A sum of −3 or less is "Under
// strain".
std::string tendency(int sum)
{
    if (sum >= 2)
        return "Favourable";
    if (sum >= 0)
        return "Steady";
    if (sum >= -2)
        return "Mixed";
    return "Under strain";
}

// The day's score out of 10: see engine/README.md for the rules.
double dayScore(const astro::SkyState &sky, const std::vector<astro::Conjunction> &conj, int tithi,
                bool eclipseNear)
{
    // Worked example: Jupiter exalted (+0.5), Saturn retrograde (−0.5), tithi 3 (+0.5), two
    // combust planets (−1.0), no conjunctions and no eclipse: 6 + 0.5 − 0.5 + 0.5 − 1 = 5.5, which
    // is "Mixed".
    double score = 6;
    double combust = 0;
    double pressed = 0;
    // A planet can both earn and lose here: a gentle planet in its own sign that is retrograde
    // nets zero.
    for (const auto &p : sky) {
        if (isGentle(p.body) && strong(p.dignity))
            score += 0.5;
        if (p.dignity == Dignity::Debilitated)
            score -= 0.5;
        if (p.retrograde)
            score -= 0.5;
        if (p.combust)
            combust += 0.5;
    }
    // tithi is an index from 0 to 29. Below 15 is the waxing half, and only the last index, 29, is
    // penalised.
    if (tithi == 29)
        score -= 0.5;
    else if (tithi < 15)
        score += 0.5;
    // Only mixed pairs, one harsh and one not, add pressure; two harsh or two soft planets
    // together add nothing here.
    for (const auto &c : conj)
        if (isHarsh(c.a) != isHarsh(c.b))
            pressed += 0.5;
    // Several planets bunched near the Sun count once or twice, not once each.
    score -= std::min(combust, 1.0) + std::min(pressed, 1.0);
    if (eclipseNear)
        score -= 1;
    // Keeps the result within 0–10 whatever the counts.
    return std::clamp(score, 0.0, 10.0);
}

std::string tone(const astro::Conjunction &c)
{
    // Counts the harsh planets in the pair (0, 1 or 2). With one, the harsh planet is named first
    // as pressing on the other, whichever side of the pair it sits on.
    const int malefics = isHarsh(c.a) + isHarsh(c.b);
    if (malefics == 0)
        return "A supportive blend of " + planetName(c.a) + " and " + planetName(c.b) + ".";
    if (malefics == 1) {
        const Body hard = isHarsh(c.a) ? c.a : c.b;
        const Body soft = hard == c.a ? c.b : c.a;
        return "Mixed: " + planetName(hard) + " presses on " + planetName(soft) + ".";
    }
    return "Tense: friction between " + planetName(c.a) + " and " + planetName(c.b) + ".";
}

// Text with one decimal for the reading, where round1 gives a number for the JSON.
std::string oneDecimal(double v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

std::string tithiOnly(int tithi)
{
    const auto name = tithiName(tithi, Lang::En);
    const auto paksha = pakshaName(tithi, Lang::En) + " ";
    // rfind at position 0 is a prefix test: the paksha name and its space are cut off only when
    // the tithi name starts with them, and otherwise the full name is kept.
    return name.rfind(paksha, 0) == 0 ? name.substr(paksha.size()) : name;
}

ordered_json transitsOf(astro::Ephemeris &ephemeris, const astro::SkyState &sky, double jd,
                        const astro::Location &place)
{
    ordered_json out = ordered_json::array();
    // Only these four bodies, in this fixed order. Each item gets either "next" or
    // "next_none_before", never both.
    for (Body b : {Body::Jupiter, Body::Saturn, Body::Rahu, Body::Ketu}) {
        const auto &p = sky[static_cast<int>(b)];
        ordered_json item{{"planet", planetName(b)},
                          {"retro", p.retrograde},
                          {"sign", signName(p.sign, Lang::En)},
                          {"governs", governs(b)}};
        // Ingress instants are turned into the place's local calendar date, so the date shown can
        // differ from the UT date.
        if (const auto next = astro::nextIngress(ephemeris, b, jd))
            item["next"] = {{"sign", signName(next->sign, Lang::En)},
                            {"date", astro::isoDate(astro::localDateOf(place, next->jdUt))}};
        else // the search reached the end of the ephemeris: the client says "none before"
            item["next_none_before"] =
                astro::isoDate(astro::localDateOf(place, astro::ingressHorizon(ephemeris, jd)));
        out.push_back(item);
    }
    return out;
}

} // namespace

ordered_json mediniAnswer(astro::Ephemeris &ephemeris, const astro::LocalDate &day,
                          const astro::Location &place)
{
    // Every position of the day is taken at sunrise at the place.
    const double jd = astro::sunriseOf(ephemeris, day, place);
    const auto sky = astro::skyState(ephemeris, jd);
    const auto conj = astro::conjunctions(sky);
    const auto eclipse = astro::nearestEclipse(ephemeris, jd);
    // Signed: positive when the eclipse is still ahead, negative when it has passed. The JSON
    // keeps both the signed days and the absolute gap.
    const double gap = eclipse.jdUt - jd;
    const bool eclipseNear = std::fabs(gap) <= kEclipseNearDays;
    const auto &sun = sky[static_cast<int>(Body::Sun)];
    const auto &moon = sky[static_cast<int>(Body::Moon)];
    // Dividing the elongation by 12° gives the tithi index: with the Moon 100° ahead of the Sun,
    // 100 / 12 = 8.33, so index 8, in the waxing half. The clamp keeps the index within 0–29.
    const int tithi = std::clamp(
        static_cast<int>(astro::normalizeDegrees(moon.longitude - sun.longitude) / 12.0), 0, 29);
    const double score = dayScore(sky, conj, tithi, eclipseNear);

    ordered_json planets = ordered_json::array();
    ordered_json retro = ordered_json::array();
    // Planets appear in the order the sky state holds them, and retrograde names are gathered in
    // the same pass.
    for (const auto &p : sky) {
        planets.push_back({{"name", planetName(p.body)},
                           {"retro", p.retrograde},
                           {"sign", signName(p.sign, Lang::En)},
                           {"nak", nakshatraName(p.nakshatra, Lang::En)},
                           {"dignity", dignityWord(p.dignity)}});
        if (p.retrograde)
            retro.push_back(planetName(p.body));
    }
    ordered_json conjList = ordered_json::array();
    for (const auto &c : conj)
        conjList.push_back({{"a", planetName(c.a)},
                            {"b", planetName(c.b)},
                            {"sign", signName(sky[static_cast<int>(c.a)].sign, Lang::En)},
                            {"orb", round1(c.orb)},
                            {"tone", tone(c)}});
    ordered_json domainList = ordered_json::array();
    for (const auto &d : domains()) {
        std::string detail;
        // sum feeds tendency for every domain except Conflict, whose tendency comes from
        // conflictTendency; detail joins each significator's state with semicolons.
        int sum = 0;
        for (Body b : d.significators) {
            sum += points(sky[static_cast<int>(b)]);
            detail += (detail.empty() ? "" : "; ") + stateText(sky[static_cast<int>(b)]);
        }
        const bool conflict = std::string(d.name) == "Conflict";
        domainList.push_back(
            {{"icon", d.icon},
             {"domain", d.name},
             {"tendency", conflict ? conflictTendency(sky, conj, eclipseNear) : tendency(sum)},
             {"detail", detail + "."},
             {"about", d.about},
             {"significators", joinNames(d.significators)}});
    }

    // eclipse_soon and eclipse_gap come from the kEclipseNearDays test, while the eclipse block is
    // filled whether the eclipse is near or not.
    ordered_json snap{
        {"date", astro::isoDate(day)},
        {"city", place.label},
        {"score", score},
        {"band", band(score)},
        {"verdict", dayVerdict(score)},
        {"eclipse_soon", eclipseNear},
        {"eclipse_gap", round1(std::fabs(gap))},
        {"eclipse",
         {{"cat", categoryWord(eclipse.category)},
          {"kind", kindWord(eclipse.kind)},
          {"date", astro::isoDate(astro::localDateOf(place, eclipse.jdUt))},
          {"days", round1(gap)}}},
        {"moon", {{"paksha", pakshaName(tithi, Lang::En)}, {"tithi", tithiOnly(tithi)}}},
        {"domains", domainList},
        {"planets", planets},
        {"retro", retro},
        {"orb", astro::kConjunctionOrb},
        {"conjunctions", conjList}};

    // The reading: the Moon, the strong and the pressed planets, then the day's events.
    std::vector<std::string> reading;
    // The first line of the reading is always present; the others appear only when they have
    // content.
    reading.push_back("The Moon is in " + signName(moon.sign, Lang::En) + ", in " +
                      nakshatraName(moon.nakshatra, Lang::En) + ", on " +
                      pakshaName(tithi, Lang::En) + " " + tithiOnly(tithi) +
                      ". The cosmic weather scores " + oneDecimal(score) +
                      " of 10: " + band(score) + ".");
    std::string strongText;
    std::string weakText;
    for (const auto &p : sky) {
        // Because of the else, a strong planet is never listed as under pressure, even when it is
        // retrograde or combust.
        if (strong(p.dignity))
            strongText += (strongText.empty() ? "" : "; ") + stateText(p);
        else if (p.dignity == Dignity::Debilitated || p.retrograde || p.combust)
            weakText += (weakText.empty() ? "" : "; ") + stateText(p);
    }
    if (!strongText.empty())
        reading.push_back("Strong today: " + strongText + ".");
    if (!weakText.empty())
        reading.push_back("Under pressure: " + weakText + ".");
    // Describes the first conjunction in the list.
    if (!conj.empty())
        reading.push_back("Closest meeting: " + planetName(conj.front().a) + " and " +
                          planetName(conj.front().b) + " " + oneDecimal(conj.front().orb) +
                          "° apart. " + tone(conj.front()));
    // Mentioned only within the near window, with its date given as the place's local date.
    if (eclipseNear)
        reading.push_back("A " + kindWord(eclipse.kind) + " " + categoryWord(eclipse.category) +
                          " eclipse falls on " +
                          astro::isoDate(astro::localDateOf(place, eclipse.jdUt)) +
                          ": a time to finish rather than begin.");

    return {
        {"snap", snap}, {"reading", reading}, {"transits", transitsOf(ephemeris, sky, jd, place)}};
}

ordered_json mediniYearAnswer(astro::Ephemeris &ephemeris, int year, const astro::Location &place)
{
    const auto chart = astro::yearChart(ephemeris, year, place);
    // The year runs from local midnight on 1 January to local midnight on the next 1 January. The
    // eclipses in that span are both scored and listed.
    const auto from = astro::localJd(place, {year, 1, 1}, 0);
    const auto to = astro::localJd(place, {year + 1, 1, 1}, 0);
    const auto eclipses = astro::eclipsesBetween(ephemeris, from, to);

    // Worked example: king Jupiter in its own sign (+1.5, +1), minister Saturn (−0.5), one total
    // solar eclipse (−0.5): 5 + 1.5 + 1 − 0.5 − 0.5 = 6.5, which is "Mixed". A Sun king counts as
    // not gentle and costs 1.
    double score = 5;
    score += isGentle(chart.king) ? 1.5 : -1;
    score += isGentle(chart.minister) ? 1 : -0.5;
    const auto kingState = chart.sky[static_cast<int>(chart.king)];
    if (strong(kingState.dignity))
        score += 1;
    else if (kingState.dignity == Dignity::Debilitated)
        score -= 1;
    // Every solar eclipse except a partial one costs half a point; lunar eclipses never change the
    // score.
    for (const auto &e : eclipses)
        if (e.category == astro::EclipseCategory::Solar && e.kind != astro::EclipseKind::Partial)
            score -= 0.5;
    score = std::clamp(score, 0.0, 10.0);

    ordered_json list = ordered_json::array();
    for (const auto &e : eclipses) {
        const bool solar = e.category == astro::EclipseCategory::Solar;
        // The body whose position is reported: the Sun for a solar eclipse and the Moon for a
        // lunar one, at the eclipse's instant.
        const auto lit = ephemeris.position(solar ? Body::Sun : Body::Moon, e.jdUt).longitude;
        // The nakshatra index is the longitude divided by one nakshatra's span, floored and
        // clamped to 0–26 so that a longitude at the top of the circle stays in range.
        list.push_back(
            {{"cat", categoryWord(e.category)},
             {"date", astro::isoDate(astro::localDateOf(place, e.jdUt))},
             {"kind", kindWord(e.kind)},
             {"sign", signName(astro::signOf(lit), Lang::En)},
             {"nakshatra",
              nakshatraName(std::clamp(static_cast<int>(lit / astro::kNakshatraSpan), 0, 26),
                            Lang::En)},
             {"note", "Greatest at " + localTime(place, e.jdUt) + " " + place.label + " time. " +
                          (solar ? "Solar eclipses weigh on rulers and leaders."
                                 : "Lunar eclipses stir the public mood and the markets.")}});
    }
    // date joins the sankranti's calendar date with its local time from localTime.
    ordered_json out{
        {"chart",
         {{"year", year},
          {"score", score},
          {"band", band(score)},
          {"verdict", yearVerdict(score)},
          {"date", astro::isoDate(chart.sankrantiDate) + " " + localTime(place, chart.sankranti)},
          {"lagna", signName(astro::signOf(chart.ascendant), Lang::En)},
          {"king", planetName(chart.king)},
          {"king_tone", kingTone(chart.king)},
          {"king_governs", governs(chart.king)},
          {"minister", planetName(chart.minister)},
          {"minister_governs", governs(chart.minister)},
          {"pratipada", astro::isoDate(chart.pratipadaDate)},
          {"city", place.label}}},
        {"eclipses", list}};
    return out;
}

} // namespace readings
