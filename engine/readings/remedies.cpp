#include "readings/remedies.h"

#include "astro/dates.h"
#include "astro/numerology.h"
#include "readings/texts.h"

#include <array>

namespace readings {

namespace {

using astro::Body;

struct Texts
{
    const char *en;
    const char *hi;
};

struct PlanetTable
{
    const char *mantra; // said in Sanskrit: one spelling for both languages
    Texts gem;
    Texts metal;
    Texts rudraksha;
    Texts colour;
    Texts deity;
    const char *day; // English; the client translates weekday names
    Texts donation;
};

const PlanetTable &table(Body body)
{
    static const std::array<PlanetTable, astro::kBodyCount> kTables = {{
        {"Om Hraam Hreem Hraum Sah Suryaya Namah",
         {"Ruby", "माणिक्य"},
         {"Copper", "ताँबा"},
         {"12 Mukhi", "12 मुखी"},
         {"Red and saffron", "लाल और केसरिया"},
         {"Surya", "सूर्य देव"},
         "Sunday",
         {"Wheat, jaggery or copper on Sundays", "रविवार को गेहूँ, गुड़ या ताँबा"}},
        {"Om Shraam Shreem Shraum Sah Chandraya Namah",
         {"Pearl", "मोती"},
         {"Silver", "चाँदी"},
         {"2 Mukhi", "2 मुखी"},
         {"White", "सफ़ेद"},
         {"Shiva", "भगवान शिव"},
         "Monday",
         {"Rice, milk or white cloth on Mondays", "सोमवार को चावल, दूध या सफ़ेद वस्त्र"}},
        {"Om Kraam Kreem Kraum Sah Bhaumaya Namah",
         {"Red Coral", "मूंगा"},
         {"Copper", "ताँबा"},
         {"3 Mukhi", "3 मुखी"},
         {"Red", "लाल"},
         {"Hanuman", "हनुमान जी"},
         "Tuesday",
         {"Red lentils (masoor dal) or jaggery on Tuesdays", "मंगलवार को मसूर दाल या गुड़"}},
        {"Om Braam Breem Braum Sah Budhaya Namah",
         {"Emerald", "पन्ना"},
         {"Bronze", "काँसा"},
         {"4 Mukhi", "4 मुखी"},
         {"Green", "हरा"},
         {"Vishnu", "भगवान विष्णु"},
         "Wednesday",
         {"Green gram (moong) or green cloth on Wednesdays", "बुधवार को मूंग या हरा वस्त्र"}},
        {"Om Graam Greem Graum Sah Gurave Namah",
         {"Yellow Sapphire", "पुखराज"},
         {"Gold", "सोना"},
         {"5 Mukhi", "5 मुखी"},
         {"Yellow", "पीला"},
         {"Brihaspati", "देवगुरु बृहस्पति"},
         "Thursday",
         {"Chana dal, turmeric or yellow cloth on Thursdays",
          "गुरुवार को चने की दाल, हल्दी या पीला वस्त्र"}},
        {"Om Draam Dreem Draum Sah Shukraya Namah",
         {"Diamond", "हीरा"},
         {"Silver", "चाँदी"},
         {"6 Mukhi", "6 मुखी"},
         {"White and pink", "सफ़ेद और गुलाबी"},
         {"Lakshmi", "माँ लक्ष्मी"},
         "Friday",
         {"Rice, sugar, curd or white clothes on Fridays",
          "शुक्रवार को चावल, चीनी, दही या सफ़ेद वस्त्र"}},
        {"Om Praam Preem Praum Sah Shanaye Namah",
         {"Blue Sapphire", "नीलम"},
         {"Iron", "लोहा"},
         {"7 Mukhi", "7 मुखी"},
         {"Black and dark blue", "काला और गहरा नीला"},
         {"Shani", "शनि देव"},
         "Saturday",
         {"Black sesame, mustard oil or iron on Saturdays",
          "शनिवार को काले तिल, सरसों का तेल या लोहा"}},
        {"Om Bhraam Bhreem Bhraum Sah Rahave Namah",
         {"Hessonite", "गोमेद"},
         {"Lead", "सीसा"},
         {"8 Mukhi", "8 मुखी"},
         {"Smoky grey", "धूसर"},
         {"Durga", "माँ दुर्गा"},
         "Saturday",
         {"Black sesame, a blanket or a coconut on Saturdays", "शनिवार को काले तिल, कंबल या नारियल"}},
        {"Om Sraam Sreem Sraum Sah Ketave Namah",
         {"Cat's Eye", "लहसुनिया"},
         {"Mixed metal (panchdhatu)", "पंचधातु"},
         {"9 Mukhi", "9 मुखी"},
         {"Grey and brown", "स्लेटी और भूरा"},
         {"Ganesha", "भगवान गणेश"},
         "Tuesday",
         {"A blanket or sesame; feed stray dogs", "कंबल या तिल; आवारा कुत्तों को भोजन दें"}},
    }};
    return kTables[static_cast<std::size_t>(body)];
}

const char *in(const Texts &texts, Lang lang)
{
    return lang == Lang::Hi ? texts.hi : texts.en;
}

std::string joinAnd(const std::vector<Body> &bodies, Lang lang)
{
    std::string out;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (i > 0)
            out += i + 1 == bodies.size() ? (lang == Lang::Hi ? " और " : " and ") : ", ";
        out += planetName(bodies[i], lang);
    }
    return out;
}

} // namespace

std::vector<RemedyPick> chartRemedyPicks(const astro::ChartFacts &facts, Body dashaLord, Lang lang)
{
    const bool hi = lang == Lang::Hi;
    std::vector<RemedyPick> out;
    for (const auto &p : facts.planets) {
        const std::string name = planetName(p.body, lang);
        std::vector<std::string> reasons;
        if (p.dignity == astro::Dignity::Debilitated)
            reasons.push_back(hi ? name + " " + signName(facts.chart.planet(p.body).sign, lang) +
                                       " में नीच का है"
                                 : name + " is debilitated in " +
                                       signName(facts.chart.planet(p.body).sign, lang));
        if (p.combust)
            reasons.push_back(hi ? name + " अस्त है — सूर्य के बहुत निकट"
                                 : name + " is combust, too close to the Sun");
        const bool dignified = p.dignity == astro::Dignity::Exalted ||
                               p.dignity == astro::Dignity::Own ||
                               p.dignity == astro::Dignity::Moolatrikona;
        if (p.inDusthana && !dignified)
            reasons.push_back(hi ? name + " " + ordinal(p.house, lang) + " भाव में है"
                                 : name + " sits in the " + ordinal(p.house, lang) + " house");
        if (p.maleficAspects.size() >= 2)
            reasons.push_back(hi ? name + " पर " + joinAnd(p.maleficAspects, lang) + " की दृष्टि है"
                                 : name + " is aspected by " + joinAnd(p.maleficAspects, lang));
        if (p.body == dashaLord && p.strength < 5)
            reasons.push_back(hi ? "चल रही " + name + " महादशा दबाव में है"
                                 : "The running " + name + " mahadasha is under stress");
        if (reasons.empty())
            continue;
        std::string reason = reasons.front();
        for (std::size_t i = 1; i < reasons.size(); ++i)
            reason += "; " + reasons[i];
        out.push_back({p.body, reason});
    }
    if (out.empty()) {
        const Body lord = facts.houseLord(1);
        out.push_back({lord, hi ? "लग्नेश " + planetName(lord, lang) + " को बल देने के लिए"
                                : "To strengthen your ascendant lord " + planetName(lord, lang)});
    }
    return out;
}

std::vector<RemedyPick> dateRemedyPicks(const astro::LocalDate &date, Lang lang)
{
    const bool hi = lang == Lang::Hi;
    static constexpr std::array<Body, 7> kDayLords = {
        Body::Sun, Body::Moon, Body::Mars, Body::Mercury, Body::Jupiter, Body::Venus, Body::Saturn};
    const int day = astro::weekday(date);
    const Body dayLord = kDayLords[static_cast<std::size_t>(day)];
    std::vector<RemedyPick> out{{dayLord, hi ? "जन्म का वार स्वामी " + planetName(dayLord, lang)
                                             : "Born on a " + weekdayName(day) + ", ruled by " +
                                                   planetName(dayLord, lang)}};
    const int mulank = astro::digitalRoot(date.day);
    const Body numberLord = astro::numberPlanet(mulank);
    if (numberLord != dayLord)
        out.push_back({numberLord, hi ? "मूलांक " + std::to_string(mulank) + " का स्वामी " +
                                            planetName(numberLord, lang)
                                      : "Mulank " + std::to_string(mulank) + " is ruled by " +
                                            planetName(numberLord, lang)});
    return out;
}

nlohmann::ordered_json remedyCard(const RemedyPick &pick, Lang lang)
{
    const PlanetTable &t = table(pick.body);
    return {{"planet", planetName(pick.body)},
            {"reason", pick.reason},
            {"mantra", t.mantra},
            {"gem", in(t.gem, lang)},
            {"metal", in(t.metal, lang)},
            {"rudraksha", in(t.rudraksha, lang)},
            {"colour", in(t.colour, lang)},
            {"deity", in(t.deity, lang)},
            {"day", t.day},
            {"donation", in(t.donation, lang)}};
}

std::vector<std::string> universalRemedies(Lang lang)
{
    if (lang == Lang::Hi)
        return {"दिन की शुरुआत कुछ मिनट की प्रार्थना या ध्यान से करें।",
                "माता-पिता, गुरुजनों और बड़ों का सम्मान और सेवा करें।",
                "पक्षियों, गायों या बेसहारा पशुओं को नियमित भोजन दें।",
                "ज़रूरतमंदों को भोजन या वस्त्र दान करें, विशेषकर अपने जन्म के वार को।",
                "वचन निभाएँ, मधुर बोलें और कटु वाणी से बचें।"};
    return {"Begin the day with a few minutes of prayer or meditation.",
            "Respect and serve your parents, teachers and elders.",
            "Feed birds, cows or stray animals regularly.",
            "Give food or clothes to those in need, especially on your birth weekday.",
            "Keep your word, speak gently and avoid harsh speech."};
}

} // namespace readings
