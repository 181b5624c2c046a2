#include "pdf/reports.h"

#include "astro/dates.h"
#include "astro/timezone.h"
#include "pdf/chart.h"
#include "pdf/pdf_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>

namespace pdf {
namespace {

using nlohmann::ordered_json;
using readings::Lang;

// Headings and labels of the printed page. Values the answers keep in English for the
// client to translate are handled by `shown` below.
struct Words
{
    const char *kundliTitle;
    const char *lifeTitle;
    const char *chartHolds; // the birth-time span in which the chart stays the same
    const char *changesNear;
    const char *deepTitle;
    const char *prepared;
    const char *birthDetails;
    const char *name;
    const char *dateOfBirth;
    const char *timeOfBirth;
    const char *noonUsed;
    const char *place;
    const char *delhiUsed;
    const char *coordinates;
    const char *timeZone;
    const char *fixedOffset;
    const char *atBirth;
    const char *settings;
    const char *ayanamsa;
    const char *node;
    const char *sunrise;
    const char *houses;
    const char *wholeSign;
    const char *dashaSystem;
    std::array<const char *, 4> ayanamsas;
    std::array<const char *, 2> nodes;
    std::array<const char *, 2> sunriseRules;
    std::array<const char *, 2> sunriseShort; // for the profile line on every page
    const char *rashiChart;
    std::array<const char *, 3> legend; // by chart style: South, North, East
    const char *keyFacts;
    const char *ascendant;
    const char *moonSign;
    const char *sunSign;
    const char *nakshatra;
    const char *currentDasha;
    const char *until;
    const char *planets;
    const char *planet;
    const char *sign;
    const char *degree;
    const char *house;
    const char *doshas;
    const char *manglik;
    const char *kaalSarp;
    const char *sadeSati;
    const char *present;
    const char *absent;
    const char *dashas;
    const char *from;
    const char *to;
    const char *rating;
    const char *remedies;
    const char *lifeAreas;
    const char *area;
    const char *overall;
    const char *total;
    const char *reading;
    const char *snapshot;
    const char *nadi;
    const char *atmakaraka;
    const char *yogas;
    const char *none;
    const char *numerology;
    const char *driver;
    const char *conductor;
    const char *expression;
    const char *soul;
    const char *personality;
    const char *lucky;
    const char *mantra;
    const char *gem;
    const char *metal;
    const char *rudraksha;
    const char *colour;
    const char *deity;
    const char *day;
    const char *donation;
    const char *disclaimerTitle;
    const char *disclaimer;
    const char *footer;
    const char *page;
    const char *of;
    const char *vargaTitle;
    const char *gocharTitle;
    const char *medicalTitle;
    const char *wealthTitle;
    const char *relationshipTitle;
    const char *spiritualityTitle;
    const char *varshaphalTitle;
    const char *yes;
    const char *no;
    const char *allVargas;
    const char *chart;
    const char *meaning;
    const char *vargottama;
    const char *vargaBala;
    const char *score;
    const char *strength;
    const char *transitsAsOf;
    const char *fromLagna;
    const char *fromMoon;
    const char *since;
    const char *effect;
    const char *shani;
    const char *sadeSatiNow;
    const char *dhaiya;
    const char *notRunning;
    const char *annualChart;
    const char *theYear;
    const char *age;
    const char *solarReturn;
    const char *yearAscendant;
    const char *muntha;
    const char *munthaMark;
    const char *yearLord;
    const char *officers;
    const char *office;
    const char *bala;
    const char *aspectsLagna;
    const char *mudda;
    const char *why;
    const char *sahams;
    const char *saham;
    const char *tajikaYogas;
    const char *pair;
    const char *aspect;
    const char *orb;
    std::array<const char *, 3> annualLegend;
};

const Words kEnglish{
    .kundliTitle = "Birth chart (Kundli)",
    .lifeTitle = "Life reading",
    .chartHolds = "Chart holds",
    .changesNear = "a value changes within 5 minutes of the birth time",
    .deepTitle = "Deep personal report",
    .prepared = "Prepared by Rader on",
    .birthDetails = "Birth details",
    .name = "Name",
    .dateOfBirth = "Date of birth",
    .timeOfBirth = "Time of birth",
    .noonUsed = "not given; 12:00 noon is used",
    .place = "Place",
    .delhiUsed = "not given; Delhi is used",
    .coordinates = "Coordinates",
    .timeZone = "Time zone",
    .fixedOffset = "fixed offset",
    .atBirth = "at birth",
    .settings = "Calculation settings",
    .ayanamsa = "Ayanamsa",
    .node = "Lunar node (Rahu)",
    .sunrise = "Sunrise",
    .houses = "Houses",
    .wholeSign = "Whole sign from the ascendant",
    .dashaSystem = "Dasha system",
    .ayanamsas = {"Lahiri", "Raman", "Krishnamurti (KP)", "True Chitrapaksha"},
    .nodes = {"Mean node", "True node"},
    .sunriseRules = {"Centre of the Sun's disc on the horizon, no refraction",
                     "Upper limb of the Sun with standard refraction"},
    .sunriseShort = {"Sun's centre at the horizon", "Sun's upper limb with refraction"},
    .rashiChart = "Rashi chart (D1)",
    .legend = {"South Indian style: the signs keep their cells. The diagonal stroke and gold "
               "border mark the ascendant (Lagna); (R) marks a retrograde planet.",
               "North Indian style: the houses keep their places, the ascendant's at the top "
               "centre, each numbered with its sign. The diagonal stroke and gold border mark "
               "the ascendant (Lagna); (R) marks a retrograde planet.",
               "East Indian style: the signs keep their cells, Aries at the top centre. The "
               "diagonal stroke and gold border mark the ascendant (Lagna); (R) marks a "
               "retrograde planet."},
    .keyFacts = "Key facts",
    .ascendant = "Ascendant (Lagna)",
    .moonSign = "Moon sign (Rashi)",
    .sunSign = "Sun sign",
    .nakshatra = "Nakshatra",
    .currentDasha = "Current mahadasha",
    .until = "until",
    .planets = "Planets",
    .planet = "Planet",
    .sign = "Sign",
    .degree = "Degree",
    .house = "House",
    .doshas = "Doshas",
    .manglik = "Manglik dosha",
    .kaalSarp = "Kaal Sarp dosha",
    .sadeSati = "Sade Sati (now)",
    .present = "Present",
    .absent = "Not present",
    .dashas = "Vimshottari mahadashas",
    .from = "From",
    .to = "To",
    .rating = "Rating",
    .remedies = "Remedies",
    .lifeAreas = "The four life areas",
    .area = "Area",
    .overall = "Score (of 10)",
    .total = "Total",
    .reading = "Reading",
    .snapshot = "Chart snapshot",
    .nadi = "Nadi",
    .atmakaraka = "Atmakaraka",
    .yogas = "Yogas",
    .none = "None",
    .numerology = "Numerology",
    .driver = "Driver number (Mulank)",
    .conductor = "Conductor number (Bhagyank)",
    .expression = "Expression number",
    .soul = "Soul urge number",
    .personality = "Personality number",
    .lucky = "Lucky colour, day and gem",
    .mantra = "Mantra",
    .gem = "Gem",
    .metal = "Metal",
    .rudraksha = "Rudraksha",
    .colour = "Colour",
    .deity = "Deity",
    .day = "Day",
    .donation = "Donation",
    .disclaimerTitle = "Disclaimer",
    .disclaimer =
        "This report is calculated by rule from the birth details above and is meant for "
        "guidance and reflection. It is not a substitute for medical, legal, financial or "
        "psychological advice. Take up gemstones and remedies only after a qualified astrologer "
        "has confirmed them for you.",
    .footer = "Rader · for guidance only; not a substitute for professional advice.",
    .page = "Page",
    .of = "of",
    .vargaTitle = "Divisional charts (Varga)",
    .gocharTitle = "Transits (Gochar)",
    .medicalTitle = "Health report",
    .wealthTitle = "Wealth report",
    .relationshipTitle = "Relationship report",
    .spiritualityTitle = "Spiritual path report",
    .varshaphalTitle = "Annual chart (Varshaphal)",
    .yes = "Yes",
    .no = "No",
    .allVargas = "The sixteen divisional charts",
    .chart = "Chart",
    .meaning = "Meaning",
    .vargottama = "Vargottama",
    .vargaBala = "Varga-bala (out of 20)",
    .score = "Score",
    .strength = "Strength",
    .transitsAsOf = "Transits on",
    .fromLagna = "From Lagna",
    .fromMoon = "From Moon",
    .since = "Since",
    .effect = "Effect",
    .shani = "Sade Sati and Dhaiya",
    .sadeSatiNow = "Sade Sati",
    .dhaiya = "Dhaiya",
    .notRunning = "Not running",
    .annualChart = "Annual chart",
    .theYear = "The year",
    .age = "Age",
    .solarReturn = "Year begins (solar return)",
    .yearAscendant = "Year ascendant",
    .muntha = "Muntha",
    .munthaMark = "Muntha",
    .yearLord = "Year lord (Varshesha)",
    .officers = "The five officers",
    .office = "Office",
    .bala = "Strength (of 75)",
    .aspectsLagna = "Aspects the ascendant",
    .mudda = "Mudda dasha",
    .why = "Why",
    .sahams = "Sahams",
    .saham = "Saham",
    .tajikaYogas = "Tajika yogas",
    .pair = "Planets",
    .aspect = "Aspect",
    .orb = "Orb",
    .annualLegend = {"South Indian style; the gold border marks the year's ascendant and the "
                     "corner word the Muntha.",
                     "North Indian style; the gold border marks the year's ascendant (the top "
                     "house) and the corner word the Muntha.",
                     "East Indian style; the gold border marks the year's ascendant and the "
                     "corner word the Muntha."},
};

const Words kHindi{
    .kundliTitle = "जन्म कुंडली",
    .lifeTitle = "जीवन फल",
    .chartHolds = "कुंडली मान्य",
    .changesNear = "एक मान जन्म समय के 5 मिनट के भीतर बदलता है",
    .deepTitle = "विस्तृत व्यक्तिगत रिपोर्ट",
    .prepared = "Rader द्वारा तैयार, दिनांक",
    .birthDetails = "जन्म विवरण",
    .name = "नाम",
    .dateOfBirth = "जन्म तिथि",
    .timeOfBirth = "जन्म समय",
    .noonUsed = "नहीं दिया; दोपहर 12:00 माना गया",
    .place = "जन्म स्थान",
    .delhiUsed = "नहीं दिया; दिल्ली माना गया",
    .coordinates = "अक्षांश, देशांतर",
    .timeZone = "समय क्षेत्र",
    .fixedOffset = "स्थिर अंतर",
    .atBirth = "जन्म के समय",
    .settings = "गणना की सेटिंग",
    .ayanamsa = "अयनांश",
    .node = "राहु (चंद्र पात)",
    .sunrise = "सूर्योदय",
    .houses = "भाव",
    .wholeSign = "लग्न से पूर्ण राशि भाव",
    .dashaSystem = "दशा पद्धति",
    .ayanamsas = {"लाहिड़ी", "रमन", "कृष्णमूर्ति (KP)", "सत्य चित्रापक्ष"},
    .nodes = {"मध्यम राहु", "स्पष्ट राहु"},
    .sunriseRules = {"सूर्य बिंब का केंद्र क्षितिज पर, अपवर्तन रहित",
                     "सूर्य बिंब का ऊपरी किनारा, मानक अपवर्तन सहित"},
    .sunriseShort = {"क्षितिज पर सूर्य का केंद्र", "अपवर्तन सहित सूर्य का ऊपरी किनारा"},
    .rashiChart = "राशि चक्र (D1)",
    .legend = {"दक्षिण भारतीय शैली: हर राशि का खाना स्थिर है। तिरछी रेखा और सुनहरी किनारी लग्न "
               "दर्शाती हैं; (R) वक्री ग्रह है।",
               "उत्तर भारतीय शैली: भाव स्थिर हैं, लग्न ऊपर बीच में, हर भाव में उसकी राशि की "
               "संख्या। तिरछी रेखा और सुनहरी किनारी लग्न दर्शाती हैं; (R) वक्री ग्रह है।",
               "पूर्व भारतीय शैली: हर राशि का खाना स्थिर है, मेष ऊपर बीच में। तिरछी रेखा और "
               "सुनहरी किनारी लग्न दर्शाती हैं; (R) वक्री ग्रह है।"},
    .keyFacts = "मुख्य तथ्य",
    .ascendant = "लग्न",
    .moonSign = "चंद्र राशि",
    .sunSign = "सूर्य राशि",
    .nakshatra = "नक्षत्र",
    .currentDasha = "वर्तमान महादशा",
    .until = "तक",
    .planets = "ग्रह स्थिति",
    .planet = "ग्रह",
    .sign = "राशि",
    .degree = "अंश",
    .house = "भाव",
    .doshas = "दोष",
    .manglik = "मंगल दोष",
    .kaalSarp = "काल सर्प दोष",
    .sadeSati = "साढ़े साती (अभी)",
    .present = "है",
    .absent = "नहीं है",
    .dashas = "विंशोत्तरी महादशा",
    .from = "से",
    .to = "तक",
    .rating = "फल",
    .remedies = "उपाय",
    .lifeAreas = "जीवन के चार क्षेत्र",
    .area = "क्षेत्र",
    .overall = "अंक (10 में से)",
    .total = "कुल",
    .reading = "फलादेश",
    .snapshot = "कुंडली सार",
    .nadi = "नाड़ी",
    .atmakaraka = "आत्मकारक",
    .yogas = "योग",
    .none = "कोई नहीं",
    .numerology = "अंक ज्योतिष",
    .driver = "मूलांक",
    .conductor = "भाग्यांक",
    .expression = "अभिव्यक्ति अंक",
    .soul = "आत्मा अंक",
    .personality = "व्यक्तित्व अंक",
    .lucky = "शुभ रंग, दिन और रत्न",
    .mantra = "मंत्र",
    .gem = "रत्न",
    .metal = "धातु",
    .rudraksha = "रुद्राक्ष",
    .colour = "रंग",
    .deity = "देवता",
    .day = "दिन",
    .donation = "दान",
    .disclaimerTitle = "अस्वीकरण",
    .disclaimer = "यह रिपोर्ट ऊपर दिए जन्म विवरण से नियमों द्वारा गणना की गई है और केवल "
                  "मार्गदर्शन व चिंतन के लिए है। यह चिकित्सा, कानूनी, वित्तीय या मनोवैज्ञानिक "
                  "सलाह का विकल्प नहीं है। रत्न और उपाय किसी योग्य ज्योतिषी की पुष्टि के बाद "
                  "ही अपनाएँ।",
    .footer = "Rader · केवल मार्गदर्शन के लिए; पेशेवर सलाह का विकल्प नहीं।",
    .page = "पृष्ठ",
    .of = "/",
    .vargaTitle = "वर्ग कुंडलियाँ",
    .gocharTitle = "गोचर फल",
    .medicalTitle = "स्वास्थ्य रिपोर्ट",
    .wealthTitle = "धन रिपोर्ट",
    .relationshipTitle = "संबंध रिपोर्ट",
    .spiritualityTitle = "आध्यात्मिक मार्ग रिपोर्ट",
    .varshaphalTitle = "वर्षफल",
    .yes = "हाँ",
    .no = "नहीं",
    .allVargas = "सोलह वर्ग कुंडलियाँ",
    .chart = "वर्ग",
    .meaning = "अर्थ",
    .vargottama = "वर्गोत्तम",
    .vargaBala = "वर्ग-बल (20 में से)",
    .score = "अंक",
    .strength = "बल",
    .transitsAsOf = "गोचर, दिनांक",
    .fromLagna = "लग्न से",
    .fromMoon = "चंद्र से",
    .since = "से",
    .effect = "फल",
    .shani = "साढ़े साती और ढैय्या",
    .sadeSatiNow = "साढ़े साती",
    .dhaiya = "ढैय्या",
    .notRunning = "नहीं चल रही",
    .annualChart = "वर्ष कुंडली",
    .theYear = "वर्ष",
    .age = "आयु",
    .solarReturn = "वर्ष प्रवेश",
    .yearAscendant = "वर्ष लग्न",
    .muntha = "मुंथा",
    .munthaMark = "मुंथा",
    .yearLord = "वर्षेश",
    .officers = "पंचाधिकारी",
    .office = "पद",
    .bala = "बल (75 में से)",
    .aspectsLagna = "लग्न पर दृष्टि",
    .mudda = "मुद्दा दशा",
    .why = "कारण",
    .sahams = "सहम",
    .saham = "सहम",
    .tajikaYogas = "ताजिक योग",
    .pair = "ग्रह",
    .aspect = "दृष्टि",
    .orb = "दीप्तांश",
    .annualLegend = {"दक्षिण भारतीय शैली; सुनहरी किनारी वर्ष लग्न और कोने का शब्द मुंथा दर्शाता है।",
                     "उत्तर भारतीय शैली; सुनहरी किनारी वर्ष लग्न (ऊपर का भाव) और कोने का शब्द "
                     "मुंथा दर्शाता है।",
                     "पूर्व भारतीय शैली; सुनहरी किनारी वर्ष लग्न और कोने का शब्द मुंथा दर्शाता "
                     "है।"},
};

const Words &wordsFor(Lang lang)
{
    return lang == Lang::Hi ? kHindi : kEnglish;
}

// Headings only the bought reports and the screens' own blocks use.
struct PaidWords
{
    const char *deepTitle;
    const char *wealthTitle;
    const char *relationshipTitle;
    const char *medicalTitle;
    const char *tree;
    const char *treeNote;
    const char *mahadasha;
    const char *antardasha;
    const char *forecast;
    const char *forecastNote;
    const char *periods;
    const char *jupiter;
    const char *saturn;
    const char *vargaCharts;
    const char *remediesInFull;
    const char *everyDay;
    const char *keyRemedies;
    const char *loShu;
};

const PaidWords kPaidEnglish{
    .deepTitle = "Complete life report",
    .wealthTitle = "Career and wealth report",
    .relationshipTitle = "Love and marriage report",
    .medicalTitle = "Health outlook report",
    .tree = "Vimshottari dashas with antardashas",
    .treeNote = "Each mahadasha divides into nine antardashas, its own lord's first; each lasts "
                "the mahadasha's years × its lord's years / 120.",
    .mahadasha = "Mahadasha",
    .antardasha = "Antardasha",
    .forecast = "Year-by-year forecast",
    .forecastNote = "Each year is read from the dasha periods running in it and from the signs "
                    "of Jupiter and Saturn counted from your Moon sign.",
    .periods = "Periods",
    .jupiter = "Jupiter",
    .saturn = "Saturn",
    .vargaCharts = "Divisional charts",
    .remediesInFull = "Remedies in full",
    .everyDay = "For every day",
    .keyRemedies = "Key remedies",
    .loShu = "Lo Shu grid",
};

const PaidWords kPaidHindi{
    .deepTitle = "संपूर्ण जीवन रिपोर्ट",
    .wealthTitle = "करियर और धन रिपोर्ट",
    .relationshipTitle = "प्रेम और विवाह रिपोर्ट",
    .medicalTitle = "स्वास्थ्य दृष्टि रिपोर्ट",
    .tree = "विंशोत्तरी महादशा और अंतर्दशा",
    .treeNote = "हर महादशा नौ अंतर्दशाओं में बँटती है, पहली उसी ग्रह की; हर अंतर्दशा महादशा के "
                "वर्ष × अपने ग्रह के वर्ष / 120 चलती है।",
    .mahadasha = "महादशा",
    .antardasha = "अंतर्दशा",
    .forecast = "वर्षवार फलादेश",
    .forecastNote = "हर वर्ष का फल उस वर्ष चल रही दशाओं से और आपकी चंद्र राशि से गिनी गई गुरु "
                    "व शनि की राशि से पढ़ा गया है।",
    .periods = "दशाएँ",
    .jupiter = "गुरु",
    .saturn = "शनि",
    .vargaCharts = "वर्ग कुंडलियाँ",
    .remediesInFull = "संपूर्ण उपाय",
    .everyDay = "दैनिक उपाय",
    .keyRemedies = "मुख्य उपाय",
    .loShu = "लो शू ग्रिड",
};

const PaidWords &paidWordsFor(Lang lang)
{
    return lang == Lang::Hi ? kPaidHindi : kPaidEnglish;
}

// The answers keep planet, weekday, rating and band words English for the client's own
// catalog; print them as the Hindi screen shows them.
std::string shown(const std::string &english, Lang lang)
{
    static constexpr std::array<std::pair<const char *, const char *>, 38> kHindiWords = {{
        {"Sun", "सूर्य"},
        {"Moon", "चंद्र"},
        {"Mars", "मंगल"},
        {"Mercury", "बुध"},
        {"Jupiter", "गुरु"},
        {"Venus", "शुक्र"},
        {"Saturn", "शनि"},
        {"Rahu", "राहु"},
        {"Ketu", "केतु"},
        {"Favourable", "अनुकूल"},
        {"Mixed", "मिला-जुला"},
        {"Challenging", "चुनौतीपूर्ण"},
        {"Exceptional", "असाधारण"},
        {"Strong", "सशक्त"},
        {"Balanced", "संतुलित"},
        {"Needs care", "ध्यान आवश्यक"},
        {"Strong support across every area — use the good periods well.",
         "हर क्षेत्र में प्रबल सहयोग — शुभ समय का भरपूर उपयोग करें।"},
        {"A well-supported chart with one or two areas to tend.",
         "सुदृढ़ सहयोग वाली कुंडली, जिसमें एक-दो क्षेत्रों पर ध्यान देना है।"},
        {"A balanced chart: steady effort brings steady results.",
         "संतुलित कुंडली: निरंतर प्रयास से स्थिर परिणाम मिलते हैं।"},
        {"Some areas need patience and care; remedies help.",
         "कुछ क्षेत्रों में धैर्य और सावधानी आवश्यक है; उपाय सहायक हैं।"},
        {"Sunday", "रविवार"},
        {"Monday", "सोमवार"},
        {"Tuesday", "मंगलवार"},
        {"Wednesday", "बुधवार"},
        {"Thursday", "गुरुवार"},
        {"Friday", "शुक्रवार"},
        {"Saturday", "शनिवार"},
        {"Health", "स्वास्थ्य"},
        {"Wealth", "धन"},
        {"Relationship", "संबंध"},
        {"Spirituality", "आध्यात्म"},
        {"Vata", "वात"},
        {"Pitta", "पित्त"},
        {"Kapha", "कफ"},
        {"Parashari", "पाराशरी"},
        {"Karaka", "कारक"},
        {"Adi", "आदि"},
        {"Antya", "अन्त्य"},
    }};
    if (lang != Lang::Hi)
        return english;
    for (const auto &[en, hi] : kHindiWords)
        if (english == en)
            return hi;
    return english;
}

std::string chartLabel(const std::string &label, Lang lang)
{
    static constexpr std::array<std::pair<const char *, const char *>, 9> kShort = {{
        {"Su", "सू"},
        {"Mo", "चं"},
        {"Ma", "मं"},
        {"Me", "बु"},
        {"Ju", "गु"},
        {"Ve", "शु"},
        {"Sa", "श"},
        {"Ra", "रा"},
        {"Ke", "के"},
    }};
    if (lang != Lang::Hi || label.size() < 2)
        return label;
    for (const auto &[en, hi] : kShort)
        if (label.compare(0, 2, en) == 0)
            return hi + label.substr(2);
    return label;
}

// The text form of a field: strings as they are, numbers without trailing zeros.
std::string text(const ordered_json &object, const char *key)
{
    if (!object.is_object())
        return "";
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return "";
    if (found->is_string())
        return found->get<std::string>();
    if (found->is_number_float()) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2f", found->get<double>());
        std::string out(buffer);
        while (out.back() == '0')
            out.pop_back();
        if (out.back() == '.')
            out.pop_back();
        return out;
    }
    return found->dump();
}

bool flag(const ordered_json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

const ordered_json &field(const ordered_json &object, const char *key)
{
    static const ordered_json kNone;
    if (!object.is_object())
        return kNone;
    const auto found = object.find(key);
    return found == object.end() ? kNone : *found;
}

const ordered_json &items(const ordered_json &object, const char *key)
{
    static const ordered_json kEmpty = ordered_json::array();
    const auto &value = field(object, key);
    return value.is_array() ? value : kEmpty;
}

// "1990-01-05" as readers write it: "05-01-1990".
std::string dayShown(const std::string &iso)
{
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-')
        return iso;
    return iso.substr(8, 2) + "-" + iso.substr(5, 2) + "-" + iso.substr(0, 4);
}

std::string twoDigits(int n)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", n);
    return buffer;
}

std::string offsetText(int seconds)
{
    const int minutes = std::abs(seconds) / 60;
    return std::string("UTC") + (seconds < 0 ? "−" : "+") + twoDigits(minutes / 60) + ":" +
           twoDigits(minutes % 60);
}

std::string coordinate(double value, const char *positive, const char *negative)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4f° %s", std::abs(value),
                  value < 0 ? negative : positive);
    return buffer;
}

// One report on its way to paper: the writer with the title block already laid out.
class Report
{
public:
    Report(const std::string &title, const astro::Ephemeris &ephemeris, const ReportInput &input,
           std::int64_t now)
        : _words(wordsFor(input.lang)), _lang(input.lang), _chartStyle(input.chartStyle),
          _writer(title + (input.birth.name.empty() ? "" : " — " + input.birth.name),
                  {.note = std::string(_words.footer) + "  ·  " + profileLine(ephemeris),
                   .page = [this](int page, int pages) {
                       return std::string(_words.page) + " " + std::to_string(page) + " " +
                              _words.of + " " + std::to_string(pages);
                   }})
    {
        const auto &birth = input.birth;
        // The day at the birth place, the one place the report knows.
        const auto today = astro::dateAt(input.birth.place.zone, now);
        _writer.title(input.birth.name.empty() ? title : title + " — " + birth.name,
                      std::string(_words.prepared) + " " + dayShown(astro::isoDate(today)));

        _writer.heading(_words.birthDetails);
        const std::string time = twoDigits(birth.hour) + ":" + twoDigits(birth.minute);
        const auto &place = birth.place;
        const int secondsOfDay = birth.hour * 3600 + birth.minute * 60;
        const int offset = astro::utcOffsetSeconds(
            place.zone, astro::localToUtc(place.zone, birth.date, secondsOfDay));
        std::vector<std::pair<std::string, std::string>> details;
        if (!birth.name.empty())
            details.emplace_back(_words.name, birth.name);
        details.emplace_back(_words.dateOfBirth, dayShown(astro::isoDate(birth.date)));
        details.emplace_back(_words.timeOfBirth,
                             birth.timeGiven ? time : time + " (" + _words.noonUsed + ")");
        details.emplace_back(_words.place, birth.placeGiven
                                               ? place.label
                                               : place.label + " (" + _words.delhiUsed + ")");
        details.emplace_back(_words.coordinates, coordinate(place.latitude, "N", "S") + ", " +
                                                     coordinate(place.longitude, "E", "W"));
        details.emplace_back(
            _words.timeZone,
            (place.zone.name.empty() ? std::string(_words.fixedOffset) : place.zone.name) + ", " +
                offsetText(offset) + " " + _words.atBirth);
        _writer.facts(details);

        const auto &options = ephemeris.options();
        _writer.heading(_words.settings);
        _writer.facts({
            {_words.ayanamsa, _words.ayanamsas[static_cast<std::size_t>(options.ayanamsa)]},
            {_words.node, _words.nodes[static_cast<std::size_t>(options.node)]},
            {_words.sunrise, _words.sunriseRules[static_cast<std::size_t>(options.sunrise)]},
            {_words.houses, _words.wholeSign},
            {_words.dashaSystem, input.lang == Lang::Hi ? "विंशोत्तरी" : "Vimshottari"},
        });
    }

    const Words &words() const { return _words; }
    // "Lahiri · Mean node · Sun's centre at the horizon": what the numbers were computed with.
    std::string profileLine(const astro::Ephemeris &ephemeris) const
    {
        const auto &o = ephemeris.options();
        return std::string(_words.ayanamsas[static_cast<std::size_t>(o.ayanamsa)]) + " · " +
               _words.nodes[static_cast<std::size_t>(o.node)] + " · " +
               _words.sunriseShort[static_cast<std::size_t>(o.sunrise)];
    }
    Lang lang() const { return _lang; }
    ChartStyle chartStyle() const { return _chartStyle; }
    PdfWriter &writer() { return _writer; }
    std::string say(const std::string &english) const { return shown(english, _lang); }

    std::string finish()
    {
        _writer.heading(_words.disclaimerTitle);
        _writer.paragraph(_words.disclaimer, {.size = 8.5, .color = ink::kMuted});
        return _writer.finish();
    }

private:
    const Words &_words;
    Lang _lang;
    ChartStyle _chartStyle;
    PdfWriter _writer;
};

// --- Sections, each from one part of an answer ------------------------------------------

// The twelve short sign names of an answer, Aries first.
std::vector<std::string> signNames(const ordered_json &answer)
{
    std::vector<std::string> names;
    for (const auto &name : items(answer, "rashi_short"))
        names.push_back(name.is_string() ? name.get<std::string>() : "");
    return names;
}

// The planets of a {"0": ["Su", "Ma(R)"], ...} map, for the chart.
std::map<int, std::vector<std::string>> labelsBySign(const ordered_json &bySign, Lang lang)
{
    std::map<int, std::vector<std::string>> out;
    if (bySign.is_object())
        for (const auto &[key, labels] : bySign.items()) {
            const int sign = std::atoi(key.c_str());
            if (!labels.is_array() || !cellOf(sign))
                continue;
            for (const auto &label : labels)
                if (label.is_string())
                    out[sign].push_back(chartLabel(label.get<std::string>(), lang));
        }
    return out;
}

std::optional<int> signIndex(const ordered_json &object, const char *key)
{
    const auto &value = field(object, key);
    return value.is_number_integer() ? std::optional(value.get<int>()) : std::nullopt;
}

// One chart centred across the column, or two side by side.
// A single chart (300 points) with a heading above and a legend below.
constexpr double kChartSectionHeight = 370;

void charts(PdfWriter &writer, const std::vector<ChartData> &row, ChartStyle style)
{
    constexpr double kGap = 24;
    const double side = row.size() > 1 ? (writer.columnWidth() - kGap) / 2 : 300;
    writer.drawing(chartHeight(side, style), [&row, side, style](cairo_t *cr, double width) {
        const double used =
            side * static_cast<double>(row.size()) + kGap * static_cast<double>(row.size() - 1);
        cairo_translate(cr, (width - used) / 2, 0);
        for (const auto &chart : row) {
            drawChart(cr, chart, side, style);
            cairo_translate(cr, side + kGap, 0);
        }
    });
}

void chartSection(Report &report, const ordered_json &k)
{
    ChartData chart{.bySign = labelsBySign(field(k, "by_sign"), report.lang()),
                    .signs = signNames(k),
                    .lagna = signIndex(k, "lagna_i")};
    // The heading above already names the chart; the centre names whose chart it is.
    chart.title = text(k, "name").empty() ? report.words().rashiChart : text(k, "name");
    chart.subtitle = std::string(report.words().ascendant) + ": " + text(k, "lagna");

    auto &writer = report.writer();
    writer.heading(report.words().rashiChart);
    charts(writer, {chart}, report.chartStyle());
    writer.paragraph(report.words().legend[static_cast<std::size_t>(report.chartStyle())],
                     {.size = 8, .color = ink::kMuted, .align = Align::Centre});
}

const ordered_json *runningDasha(const ordered_json &list)
{
    for (const auto &d : list)
        if (flag(d, "current"))
            return &d;
    return nullptr;
}

void keyFactsSection(Report &report, const ordered_json &k)
{
    const auto &w = report.words();
    std::vector<std::pair<std::string, std::string>> facts{
        {w.ascendant, text(k, "lagna") + " " + text(k, "lagna_deg") + "°"},
        {w.moonSign, text(k, "moon_sign")},
        {w.sunSign, text(k, "sun_sign")},
        {w.nakshatra, text(k, "nakshatra")},
    };
    if (const auto *running = runningDasha(items(k, "dasha")))
        facts.emplace_back(w.currentDasha, report.say(text(*running, "lord")) + " (" + w.until +
                                               " " + dayShown(text(*running, "end")) + ")");
    // How far the birth time can move before the chart changes, as the Kundli view says it.
    if (const auto b = k.find("birth_time"); b != k.end() && b->is_object()) {
        const auto at = [&](const char *edge) {
            const auto e = b->find(edge);
            const std::string when = e != b->end() && e->is_object() ? text(*e, "at") : "";
            return when.size() >= 16 ? when.substr(11, 5) : std::string("…");
        };
        std::string holds = at("holds_from") + " – " + at("holds_to");
        if (flag(*b, "sensitive"))
            holds += std::string(" (") + w.changesNear + ")";
        facts.emplace_back(w.chartHolds, holds);
    }
    report.writer().heading(w.keyFacts);
    report.writer().facts(facts);
}

void planetsSection(Report &report, const ordered_json &k)
{
    const auto &w = report.words();
    std::vector<Row> rows;
    for (const auto &p : items(k, "planets"))
        rows.push_back(
            {{report.say(text(p, "name")) + (flag(p, "retro") ? " (R)" : ""), text(p, "sign"),
              text(p, "deg") + "°", text(p, "house"), text(p, "nakshatra")}});
    report.writer().heading(w.planets);
    report.writer().table(
        {{w.planet, 1.3}, {w.sign, 1.2}, {w.degree, 0.8}, {w.house, 0.7}, {w.nakshatra, 1.6}},
        rows);
}

void doshasSection(Report &report, const ordered_json &k)
{
    const auto &w = report.words();
    const auto &doshas = field(k, "doshas");
    auto state = [&](const char *key) { return flag(doshas, key) ? w.present : w.absent; };
    report.writer().heading(w.doshas);
    report.writer().facts({{w.manglik, state("manglik")},
                           {w.kaalSarp, state("kaal_sarp")},
                           {w.sadeSati, state("sade_sati")}});
}

void dashaSection(Report &report, const ordered_json &k)
{
    const auto &w = report.words();
    std::vector<Row> rows;
    for (const auto &d : items(k, "dasha"))
        rows.push_back(
            {{report.say(text(d, "lord")), dayShown(text(d, "start")), dayShown(text(d, "end"))},
             flag(d, "current")});
    report.writer().heading(w.dashas);
    report.writer().table({{w.planet, 1}, {w.from, 1}, {w.to, 1}}, rows);
}

void kundliRemediesSection(Report &report, const ordered_json &k)
{
    auto &writer = report.writer();
    writer.heading(report.words().remedies);
    for (const auto &r : items(k, "remedies")) {
        writer.paragraph(text(r, "title"), {.bold = true});
        writer.paragraph(text(r, "detail"));
    }
}

void areasSection(Report &report, const ordered_json &mem)
{
    const auto &w = report.words();
    const auto &overall = field(mem, "overall");
    const auto &schools = field(mem, "disc");
    std::vector<Column> columns{{w.area, 1.4}, {w.overall, 1}};
    if (schools.is_object())
        for (const auto &[school, scores] : schools.items())
            columns.push_back({report.say(school), 1});
    std::vector<Row> rows;
    if (overall.is_object())
        for (const auto &[area, score] : overall.items()) {
            Row row{{report.say(area), text(overall, area.c_str())}};
            for (const auto &[school, scores] : schools.items())
                row.cells.push_back(text(scores, area.c_str()));
            rows.push_back(row);
        }
    rows.push_back({{w.total, text(mem, "total") + " / 40"}, true});
    auto &writer = report.writer();
    writer.heading(w.lifeAreas);
    writer.table(columns, rows);
    writer.paragraph(report.say(text(mem, "band")) + ": " + report.say(text(mem, "note")),
                     {.bold = true});
}

void readingSection(Report &report, const ordered_json &r)
{
    report.writer().heading(report.words().reading);
    for (const auto &sentence : items(r, "reading"))
        if (sentence.is_string())
            report.writer().paragraph(sentence.get<std::string>());
}

void snapshotSection(Report &report, const ordered_json &mem)
{
    const auto &w = report.words();
    const auto &chart = field(mem, "chart");
    std::string yogas;
    for (const auto &y : items(chart, "yogas"))
        if (y.is_string())
            yogas += (yogas.empty() ? "" : ", ") + y.get<std::string>();
    report.writer().heading(w.snapshot);
    report.writer().facts({
        {w.ascendant, text(chart, "lagna")},
        {w.moonSign, text(chart, "moon_sign")},
        {w.nakshatra, text(chart, "nakshatra")},
        {w.nadi, report.say(text(chart, "nadi")) + " (" + report.say(text(chart, "dosha")) + ")"},
        {w.currentDasha, report.say(text(chart, "mahadasha"))},
        {w.atmakaraka, report.say(text(chart, "atmakaraka"))},
        {w.yogas, yogas.empty() ? w.none : yogas},
    });
}

void numerologySection(Report &report, const ordered_json &num)
{
    const auto &w = report.words();
    std::vector<std::pair<std::string, std::string>> facts{
        {w.driver,
         text(num, "driver") + " (" + report.say(text(field(num, "m_dr"), "title")) + ")"},
        {w.conductor,
         text(num, "conductor") + " (" + report.say(text(field(num, "m_cn"), "title")) + ")"},
    };
    if (num.contains("expression")) {
        facts.emplace_back(w.expression, text(num, "expression"));
        facts.emplace_back(w.soul, text(num, "soul"));
        facts.emplace_back(w.personality, text(num, "personality"));
    }
    const auto &lucky = field(num, "lucky");
    facts.emplace_back(w.lucky, text(lucky, "color") + " · " + report.say(text(lucky, "day")) +
                                    " · " + text(lucky, "gem"));
    report.writer().heading(w.numerology);
    report.writer().facts(facts);
}

void ratedDashaSection(Report &report, const ordered_json &r)
{
    const auto &w = report.words();
    std::vector<Row> rows;
    for (const auto &d : items(r, "dasha"))
        rows.push_back({{report.say(text(d, "lord")), text(d, "from"), text(d, "to"),
                         report.say(text(d, "rating"))},
                        flag(d, "current")});
    report.writer().heading(w.dashas);
    report.writer().table({{w.planet, 1}, {w.from, 1}, {w.to, 1}, {w.rating, 1}}, rows);
}

void remedyCards(Report &report, const ordered_json &cards)
{
    constexpr double kCardHeight = 165; // its title and eight lines

    const auto &w = report.words();
    auto &writer = report.writer();
    for (const auto &card : cards) {
        writer.keepTogether(kCardHeight);
        writer.paragraph(report.say(text(card, "planet")) + " — " + text(card, "reason"),
                         {.size = 10, .bold = true});
        writer.facts({{w.mantra, text(card, "mantra")},
                      {w.gem, text(card, "gem")},
                      {w.metal, text(card, "metal")},
                      {w.rudraksha, text(card, "rudraksha")},
                      {w.colour, text(card, "colour")},
                      {w.deity, text(card, "deity")},
                      {w.day, report.say(text(card, "day"))},
                      {w.donation, text(card, "donation")}});
    }
}

// The deep screen's three key remedies: the planet, its mantra and its donation.
void keyRemediesSection(Report &report, const ordered_json &r)
{
    auto &writer = report.writer();
    writer.heading(paidWordsFor(report.lang()).keyRemedies);
    const auto &cards = items(field(r, "rem"), "cards");
    for (std::size_t i = 0; i < std::min<std::size_t>(3, cards.size()); ++i)
        writer.paragraph("•  " + report.say(text(cards[i], "planet")) + ": " +
                         text(cards[i], "mantra") + " · " + report.words().donation + ": " +
                         text(cards[i], "donation"));
}

// The Lo Shu grid as the deep screen draws it: each digit as often as the birth date holds
// it, a dot for one it lacks; the cells it holds tinted.
void loShuSection(Report &report, const ordered_json &num)
{
    constexpr double kCellWidth = 56;
    constexpr double kCellHeight = 34;

    const auto &grid = field(num, "grid");
    const auto &counts = field(grid, "counts");
    std::vector<std::vector<std::pair<std::string, bool>>> cells; // text, present
    for (const auto &line : items(grid, "layout")) {
        auto &row = cells.emplace_back();
        for (const auto &digit : line) {
            const auto key = digit.is_number_integer() ? std::to_string(digit.get<int>()) : "";
            const auto &count = field(counts, key.c_str());
            const int times = count.is_number() ? std::clamp(count.get<int>(), 0, 9) : 0;
            std::string textOf;
            for (int i = 0; i < times; ++i)
                textOf += key;
            row.emplace_back(textOf.empty() ? "·" : textOf, times > 0);
        }
    }
    if (cells.empty())
        return;
    auto &writer = report.writer();
    writer.heading(paidWordsFor(report.lang()).loShu);
    writer.drawing(
        static_cast<double>(cells.size()) * kCellHeight + 2, [&cells](cairo_t *cr, double) {
            const TextStyle style{.size = 12, .bold = true, .align = Align::Centre};
            for (std::size_t r = 0; r < cells.size(); ++r)
                for (std::size_t c = 0; c < cells[r].size(); ++c) {
                    const double x = 1 + static_cast<double>(c) * kCellWidth;
                    const double y = 1 + static_cast<double>(r) * kCellHeight;
                    const auto &[textOf, present] = cells[r][c];
                    cairo_rectangle(cr, x, y, kCellWidth, kCellHeight);
                    cairo_set_source_rgb(cr, ink::kTint.red, ink::kTint.green, ink::kTint.blue);
                    if (present)
                        cairo_fill_preserve(cr);
                    cairo_set_source_rgb(cr, ink::kRule.red, ink::kRule.green, ink::kRule.blue);
                    cairo_set_line_width(cr, 0.8);
                    cairo_stroke(cr);
                    TextStyle cell = style;
                    cell.color = present ? ink::kAccent : ink::kMuted;
                    const double height = textHeight(cr, textOf, cell, kCellWidth);
                    drawText(cr, textOf, cell, x, y + (kCellHeight - height) / 2, kCellWidth);
                }
        });
}

// --- The kinds ---------------------------------------------------------------------------

std::string kundliReport(astro::Ephemeris &ephemeris, const ReportInput &input, std::int64_t now)
{
    const auto answer = readings::kundliAnswer(ephemeris, input.birth, input.lang, now);
    const auto &k = field(answer, "k");
    Report report(wordsFor(input.lang).kundliTitle, ephemeris, input, now);
    chartSection(report, k);
    keyFactsSection(report, k);
    planetsSection(report, k);
    doshasSection(report, k);
    dashaSection(report, k);
    kundliRemediesSection(report, k);
    return report.finish();
}

// The Kundli with the four life areas and the reading composed from them.
std::string lifeReport(astro::Ephemeris &ephemeris, const ReportInput &input, std::int64_t now)
{
    const auto kundli = readings::kundliAnswer(ephemeris, input.birth, input.lang, now);
    const auto deep = readings::deepReportAnswer(ephemeris, input.birth, input.lang, now);
    const auto &k = field(kundli, "k");
    const auto &r = field(deep, "r");
    Report report(wordsFor(input.lang).lifeTitle, ephemeris, input, now);
    chartSection(report, k);
    keyFactsSection(report, k);
    planetsSection(report, k);
    doshasSection(report, k);
    areasSection(report, field(r, "mem"));
    readingSection(report, r);
    dashaSection(report, k);
    kundliRemediesSection(report, k);
    return report.finish();
}

// What the deep screen shows: the scorecard, the reading, the snapshot, numerology with its
// grid, the dasha timeline and three key remedies.
void deepScreenSections(Report &report, const ordered_json &r)
{
    areasSection(report, field(r, "mem"));
    readingSection(report, r);
    snapshotSection(report, field(r, "mem"));
    numerologySection(report, field(r, "num"));
    loShuSection(report, field(r, "num"));
    ratedDashaSection(report, r);
}

std::string deepReport(astro::Ephemeris &ephemeris, const ReportInput &input, std::int64_t now)
{
    const auto deep = readings::deepReportAnswer(ephemeris, input.birth, input.lang, now);
    const auto &r = field(deep, "r");
    Report report(wordsFor(input.lang).deepTitle, ephemeris, input, now);
    deepScreenSections(report, r);
    keyRemediesSection(report, r);
    return report.finish();
}

// --- The topic reports ------------------------------------------------------------------

std::string yesNo(const Words &w, bool on)
{
    return on ? w.yes : w.no;
}

// "2024-01-05T10:42:17" as "05-01-2024 10:42".
std::string momentShown(const std::string &iso)
{
    if (iso.size() < 16 || iso[10] != 'T')
        return dayShown(iso);
    return dayShown(iso.substr(0, 10)) + " " + iso.substr(11, 5);
}

// "Navamsa (D9)" from the varga's code and the name its "about" starts with.
std::string vargaName(const ordered_json &varga)
{
    const auto about = text(varga, "about");
    const auto dash = about.find(" — ");
    return (dash == std::string::npos ? about : about.substr(0, dash)) + " (" +
           text(varga, "code") + ")";
}

ChartData vargaChart(const Report &report, const ordered_json &varga,
                     const std::vector<std::string> &signs)
{
    const auto &chart = field(varga, "chart");
    ChartData out{.signs = signs,
                  .lagna = signIndex(chart, "lagna_i"),
                  .title = text(varga, "code"),
                  .subtitle = std::string(report.words().ascendant) + ": " + text(chart, "lagna")};
    for (const auto &row : items(chart, "rows"))
        if (const auto sign = signIndex(row, "sign_i"); sign && cellOf(*sign))
            out.bySign[*sign].push_back(
                chartLabel(text(row, "short") + (flag(row, "retro") ? "(R)" : ""), report.lang()));
    return out;
}

// The vargas of the answer whose codes are listed (every one for an empty list), two a row.
void vargaChartsSection(Report &report, const ordered_json &r, const ordered_json &k,
                        const std::vector<std::string> &codes)
{
    auto &writer = report.writer();
    std::vector<ChartData> pair;
    std::string heading;
    auto flush = [&] {
        if (pair.empty())
            return;
        // The heading goes with its charts, never alone at a page's foot.
        constexpr double kHeadingRoom = 40;
        writer.keepTogether(chartHeight(pair.size() > 1 ? (writer.columnWidth() - 24) / 2 : 300,
                                        report.chartStyle()) +
                            kHeadingRoom);
        writer.heading(heading);
        charts(writer, pair, report.chartStyle());
        pair.clear();
        heading.clear();
    };
    for (const auto &varga : items(r, "vargas")) {
        const auto code = text(varga, "code");
        if (!codes.empty() && std::find(codes.begin(), codes.end(), code) == codes.end())
            continue;
        pair.push_back(vargaChart(report, varga, signNames(k)));
        heading += (heading.empty() ? "" : " · ") + vargaName(varga);
        if (pair.size() == 2)
            flush();
    }
    flush();
}

void vargaTableSection(Report &report, const ordered_json &r)
{
    const auto &w = report.words();
    std::vector<Row> rows;
    for (const auto &varga : items(r, "vargas")) {
        std::string vargottama;
        for (const auto &p : items(field(varga, "chart"), "rows"))
            if (flag(p, "vargottama"))
                vargottama += (vargottama.empty() ? "" : ", ") + report.say(text(p, "planet"));
        const auto about = text(varga, "about");
        const auto dash = about.find(" — ");
        rows.push_back(
            {{text(varga, "code"), dash == std::string::npos ? about : about.substr(dash + 5),
              text(field(varga, "chart"), "lagna"), vargottama.empty() ? "—" : vargottama}});
    }
    report.writer().heading(w.allVargas);
    report.writer().table(
        {{w.chart, 0.5}, {w.meaning, 2.2}, {w.ascendant, 1.1}, {w.vargottama, 1.4}}, rows);
}

void vargaBalaSection(Report &report, const ordered_json &r)
{
    const auto &w = report.words();
    std::vector<Row> rows;
    for (const auto &b : items(r, "bala"))
        rows.push_back({{report.say(text(b, "name")), text(b, "score"), text(b, "band")}});
    report.writer().heading(w.vargaBala);
    report.writer().table({{w.planet, 1}, {w.score, 1}, {w.strength, 1}}, rows);
}

// The Rashi chart, the Navamsa and Dasamsa beside each other, every varga's ascendant and
// vargottama planets, and the Vimshopaka strength of each planet.
std::string vargaReport(astro::Ephemeris &ephemeris, const ReportInput &input, std::int64_t now)
{
    const auto answer = readings::reportAnswer(ephemeris, "varga", input.birth, input.lang, now);
    const auto &r = field(answer, "r");
    const auto &k = field(answer, "k");
    Report report(wordsFor(input.lang).vargaTitle, ephemeris, input, now);
    chartSection(report, k);
    keyFactsSection(report, k);
    vargaChartsSection(report, r, k, {"D9", "D10"});
    readingSection(report, r);
    vargaTableSection(report, r);
    vargaBalaSection(report, r);
    return report.finish();
}

std::string shaniSpan(const Words &w, const ordered_json &span)
{
    if (!span.is_object())
        return w.notRunning;
    return text(span, "phase") + " (" + dayShown(text(span, "since")) + " – " +
           dayShown(text(span, "until")) + ")";
}

// Today's transits over the birth chart, counted from the Lagna and the Moon, with Saturn's
// Sade Sati and Dhaiya.
std::string gocharReport(astro::Ephemeris &ephemeris, const ReportInput &input, std::int64_t now)
{
    const auto answer = readings::reportAnswer(ephemeris, "gochar", input.birth, input.lang, now);
    const auto &r = field(answer, "r");
    const auto &k = field(answer, "k");
    const auto &w = wordsFor(input.lang);
    Report report(w.gocharTitle, ephemeris, input, now);
    auto &writer = report.writer();
    chartSection(report, k);
    keyFactsSection(report, k);

    std::vector<Row> rows;
    for (const auto &t : items(r, "transits"))
        rows.push_back({{report.say(text(t, "planet")) + (flag(t, "retro") ? " (R)" : ""),
                         text(t, "sign"), text(t, "house_lagna"), text(t, "house_moon"),
                         dayShown(text(t, "since")), dayShown(text(t, "until")), text(t, "line")},
                        flag(t, "good")});
    writer.heading(std::string(w.transitsAsOf) + " " + dayShown(text(r, "date")));
    writer.table({{w.planet, 0.9},
                  {w.sign, 1.2},
                  {w.fromLagna, 0.6},
                  {w.fromMoon, 0.6},
                  {w.since, 1},
                  {w.to, 1},
                  {w.effect, 2.4}},
                 rows);
    writer.heading(w.shani);
    writer.facts({{w.sadeSatiNow, shaniSpan(w, field(r, "sade_sati"))},
                  {w.dhaiya, shaniSpan(w, field(r, "dhaiya"))}});
    readingSection(report, r);
    return report.finish();
}

// The solar return chart of the year with its Muntha, the officers and the year lord, the
// Mudda dasha, the sahams and the Tajika yogas.
std::string varshaphalReport(astro::Ephemeris &ephemeris, const ReportInput &input,
                             std::int64_t now)
{
    // Without a year, the one running by the engine's clock at the birth place.
    const int thisYear = astro::dateAt(input.birth.place.zone, now).year;
    const int year = std::max(input.year.value_or(thisYear), input.birth.date.year);
    const auto answer = readings::varshaphalAnswer(ephemeris, input.birth, year, input.lang, now);
    const auto &v = field(answer, "v");
    const auto &w = wordsFor(input.lang);
    Report report(std::string(w.varshaphalTitle) + " " + std::to_string(year), ephemeris, input,
                  now);
    auto &writer = report.writer();

    const auto &lord = field(v, "varshesha");
    writer.heading(std::string(w.theYear) + " " + std::to_string(year));
    writer.facts({
        {w.theYear, std::to_string(year)},
        {w.age, text(v, "age")},
        {w.solarReturn, momentShown(text(v, "sr_dt"))},
        {w.yearAscendant, text(v, "varsha_lagna")},
        {w.muntha, text(v, "muntha_sign") + ", " + w.house + " " + text(v, "muntha_house")},
        {w.yearLord, report.say(text(lord, "planet")) + " (" + text(lord, "role") + ")"},
    });
    writer.paragraph(text(v, "yearly_text"), {.bold = true});

    // The chart keeps its heading and legend on one page; when the first page has no room
    // for it, the officers fill that page first and the chart opens the next.
    ChartData chart{.bySign = labelsBySign(field(v, "by_sign"), report.lang()),
                    .signs = signNames(v),
                    .lagna = signIndex(v, "varsha_lagna_i"),
                    .title = std::string(w.annualChart) + " " + std::to_string(year),
                    .subtitle = std::string(w.yearAscendant) + ": " + text(v, "varsha_lagna"),
                    .marked = signIndex(v, "muntha_i"),
                    .mark = w.munthaMark};
    const double sectionHeight = kChartSectionHeight + chartHeight(300, report.chartStyle()) - 300;
    auto chartSection = [&] {
        writer.keepTogether(sectionHeight);
        writer.heading(std::string(w.annualChart) + " " + std::to_string(year));
        charts(writer, {chart}, report.chartStyle());
        writer.paragraph(w.annualLegend[static_cast<std::size_t>(report.chartStyle())],
                         {.size = 8, .color = ink::kMuted, .align = Align::Centre});
    };
    const bool chartFirst = writer.roomLeft() >= sectionHeight;
    if (chartFirst)
        chartSection();

    std::vector<Row> rows;
    for (const auto &o : items(v, "officers"))
        rows.push_back({{text(o, "role"), report.say(text(o, "planet")),
                         text(field(o, "bala"), "total"), yesNo(w, flag(o, "aspects_lagna"))},
                        text(o, "role") == text(lord, "role")});
    writer.heading(w.officers);
    writer.table({{w.office, 1.4}, {w.planet, 1}, {w.bala, 0.8}, {w.aspectsLagna, 1}}, rows);
    if (!chartFirst)
        chartSection();

    rows.clear();
    for (const auto &d : items(v, "mudda_dasha"))
        rows.push_back({{report.say(text(d, "lord")), momentShown(text(d, "start")),
                         momentShown(text(d, "end")), text(d, "why")},
                        flag(d, "current")});
    writer.heading(w.mudda);
    writer.table({{w.planet, 0.8}, {w.from, 1.1}, {w.to, 1.1}, {w.why, 1.6}}, rows);

    rows.clear();
    for (const auto &saham : items(v, "sahams"))
        rows.push_back({{text(saham, "name"), text(saham, "sign"), text(saham, "deg") + "°",
                         text(saham, "meaning")}});
    writer.heading(w.sahams);
    writer.table({{w.saham, 0.9}, {w.sign, 0.9}, {w.degree, 0.6}, {w.meaning, 2.2}}, rows);

    writer.heading(w.tajikaYogas);
    rows.clear();
    for (const auto &y : items(v, "yogas"))
        rows.push_back(
            {{text(y, "pair"), text(y, "aspect"), text(y, "orb") + "°", text(y, "yoga")}});
    if (rows.empty())
        writer.paragraph(w.none);
    else
        writer.table({{w.pair, 1.1}, {w.aspect, 1}, {w.orb, 0.5}, {w.reading, 2.6}}, rows);
    return report.finish();
}

// --- The four life areas ------------------------------------------------------------------
// Their answers differ in shape, so each is laid out from a table of its sections: which
// field, under which heading, and how.

struct Bilingual
{
    const char *en;
    const char *hi;
    const char *in(Lang lang) const { return lang == Lang::Hi ? hi : en; }
};

struct AreaField
{
    const char *key;
    Bilingual label;
    double share = 1;
};

enum class Layout {
    Paragraphs, // a text, a list of texts, or the texts of an object's fields
    Bullets,    // a list of texts, one a line
    Facts,      // an object's fields (the answer's own for no key) as labelled pairs
    Table,      // a list of objects; "current" and "good" rows are marked
    Cards,      // a list of objects, each a titled block of facts
};

struct AreaSection
{
    const char *key; // nullptr: the answer itself
    Bilingual heading;
    Layout layout;
    std::vector<AreaField> fields = {};
};

struct LifeArea
{
    std::string_view kind;
    const char *Words::*title;
    std::vector<AreaSection> sections;
};

constexpr Bilingual kReading{"Reading", "फलादेश"};
constexpr AreaField kLord{"lord", {"Planet", "ग्रह"}, 0.8};
constexpr AreaField kStart{"start", {"From", "से"}, 0.9};
constexpr AreaField kEnd{"end", {"To", "तक"}, 0.9};
constexpr AreaField kWhy{"why", {"Why", "कारण"}, 1.6};
const AreaSection kScore{
    nullptr,
    {"Score", "अंक"},
    Layout::Facts,
    {{"score", {"Score (of 100)", "अंक (100 में से)"}}, {"band", {"Band", "श्रेणी"}}}};
const AreaSection kTransits{"transits",
                            {"Transits now", "वर्तमान गोचर"},
                            Layout::Table,
                            {{"planet", {"Planet", "ग्रह"}, 0.8}, {"line", {"Effect", "फल"}, 4}}};
const AreaSection kVargaNote{"varga_note", {"Divisional chart", "वर्ग कुंडली"}, Layout::Paragraphs};
const AreaSection kCurrent{
    "current", {"Current mahadasha", "वर्तमान महादशा"}, Layout::Facts, {kLord, kStart, kEnd}};

const std::vector<LifeArea> &lifeAreas()
{
    static const std::vector<LifeArea> kAreas{
        {"medical",
         &Words::medicalTitle,
         {{"reading", kReading, Layout::Paragraphs},
          {"constitution",
           {"Constitution", "प्रकृति"},
           Layout::Facts,
           {{"dominant", {"Dominant dosha", "प्रधान दोष"}},
            {"shares", {"Vata, Pitta, Kapha (%)", "वात, पित्त, कफ (%)"}},
            {"note", {"Advice", "सलाह"}}}},
          {"zones", {"Sensitive zones", "संवेदनशील अंग"}, Layout::Bullets},
          {"disease_houses",
           {"Houses of illness", "रोग भाव"},
           Layout::Table,
           {{"house", {"House", "भाव"}, 0.65},
            {"meaning", {"Meaning", "अर्थ"}, 1.5},
            {"sign", {"Sign", "राशि"}, 1.8},
            {"lord", {"Lord", "स्वामी"}, 0.8},
            {"lord_house", {"Lord in", "स्वामी भाव"}, 0.6},
            {"occupants", {"Occupants", "ग्रह"}, 0.9},
            {"stressed", {"Stressed", "पीड़ित"}, 0.7}}},
          {"afflicted",
           {"Afflicted planets", "पीड़ित ग्रह"},
           Layout::Table,
           {{"planet", {"Planet", "ग्रह"}, 0.8},
            {"organ", {"Organs", "अंग"}, 1.6},
            {"why", {"Why", "कारण"}, 1.6}}},
          {"dasha_caution",
           {"Dashas to watch", "सावधानी की दशाएँ"},
           Layout::Table,
           {kLord, kStart, kEnd, kWhy}},
          kTransits,
          kVargaNote}},
        {"wealth",
         &Words::wealthTitle,
         {kScore,
          {"reading", kReading, Layout::Paragraphs},
          {"houses",
           {"Houses of wealth", "धन भाव"},
           Layout::Table,
           {{"house", {"House", "भाव"}, 0.65},
            {"meaning", {"Meaning", "अर्थ"}, 1.8},
            {"lord", {"Lord", "स्वामी"}, 0.8},
            {"lord_house", {"Lord in", "स्वामी भाव"}, 0.6},
            {"occupants", {"Occupants", "ग्रह"}, 1},
            {"strong", {"Strong", "बली"}, 0.6}}},
          {"yogas",
           {"Wealth yogas", "धन योग"},
           Layout::Table,
           {{"pair", {"Lords", "स्वामी"}, 1.4},
            {"rel", {"Link", "संबंध"}, 0.9},
            {"note", {"Meaning", "अर्थ"}, 2}}},
          {"karakas",
           {"Karakas", "कारक"},
           Layout::Table,
           {{"planet", {"Planet", "ग्रह"}, 0.8},
            {"role", {"Role", "भूमिका"}, 1.7},
            {"house", {"House", "भाव"}, 0.65},
            {"sign", {"Sign", "राशि"}, 1.2},
            {"dignity", {"Dignity", "स्थिति"}, 0.9}}},
          {"cautions", {"Cautions", "सावधानियाँ"}, Layout::Bullets},
          {"dasha_good",
           {"Dashas that bring wealth", "धन देने वाली दशाएँ"},
           Layout::Table,
           {kLord, kStart, kEnd, kWhy}},
          kTransits,
          kVargaNote}},
        {"relationship",
         &Words::relationshipTitle,
         {kScore,
          kCurrent,
          {"reading", kReading, Layout::Paragraphs},
          {"focus", {"In focus now", "अभी केंद्र में"}, Layout::Cards},
          {"domains", {"Relationships", "संबंध"}, Layout::Cards},
          kTransits,
          kVargaNote}},
        {"spirituality",
         &Words::spiritualityTitle,
         {kScore,
          {nullptr,
           {"The soul", "आत्मा"},
           Layout::Facts,
           {{"atmakaraka", {"Atmakaraka", "आत्मकारक"}}, {"ak_sign", {"Its sign", "उसकी राशि"}}}},
          {"path",
           {"Your path", "आपका मार्ग"},
           Layout::Facts,
           {{"name", {"Path", "मार्ग"}},
            {"practice", {"Practice", "साधना"}},
            {"deity", {"Deity", "देवता"}}}},
          kCurrent,
          {"reading", kReading, Layout::Paragraphs},
          {"houses",
           {"Houses of the spirit", "आध्यात्मिक भाव"},
           Layout::Table,
           {{"house", {"House", "भाव"}, 0.65},
            {"meaning", {"Meaning", "अर्थ"}, 2},
            {"lord", {"Lord", "स्वामी"}, 0.8},
            {"lord_house", {"Lord in", "स्वामी भाव"}, 0.6},
            {"supported", {"Supported", "समर्थित"}, 0.7}}},
          {"karakas",
           {"Karakas", "कारक"},
           Layout::Table,
           {{"planet", {"Planet", "ग्रह"}, 0.8},
            {"role", {"Role", "भूमिका"}, 1.7},
            {"house", {"House", "भाव"}, 0.65},
            {"sign", {"Sign", "राशि"}, 1.2},
            {"involved", {"Involved", "सक्रिय"}, 0.7}}},
          {"yogas", {"Yogas", "योग"}, Layout::Bullets},
          {"practices", {"Practices", "साधनाएँ"}, Layout::Bullets},
          {"dashas",
           {"Dashas of the spirit", "आध्यात्मिक दशाएँ"},
           Layout::Table,
           {kLord, kStart, kEnd, kWhy}},
          kTransits,
          kVargaNote}},
    };
    return kAreas;
}

// One value as a cell: flags as yes or no, lists joined, {"Vata": 1, …} as "Vata 1 · …";
// planet and band words in the reader's language, dates as readers write them.
std::string cellText(const Report &report, const ordered_json &value)
{
    if (value.is_boolean())
        return yesNo(report.words(), value.get<bool>());
    if (value.is_string())
        return dayShown(report.say(value.get<std::string>()));
    if (value.is_array()) {
        std::string out;
        for (const auto &item : value)
            out += (out.empty() ? "" : ", ") + cellText(report, item);
        return out.empty() ? "—" : out;
    }
    if (value.is_object()) {
        std::string out;
        for (const auto &[key, item] : value.items())
            out += (out.empty() ? "" : " · ") + report.say(key) + " " + cellText(report, item);
        return out;
    }
    return text(ordered_json{{"v", value}}, "v");
}

void areaSection(Report &report, const ordered_json &r, const AreaSection &section)
{
    const auto lang = report.lang();
    const auto &value = section.key ? field(r, section.key) : r;
    if (value.is_null() || (value.is_array() && value.empty()))
        return;
    auto &writer = report.writer();
    writer.heading(section.heading.in(lang));
    switch (section.layout) {
    case Layout::Paragraphs:
        if (value.is_structured())
            for (const auto &item : value)
                writer.paragraph(cellText(report, item));
        else
            writer.paragraph(cellText(report, value));
        break;
    case Layout::Bullets:
        for (const auto &item : value)
            writer.paragraph("•  " + cellText(report, item));
        break;
    case Layout::Facts: {
        std::vector<std::pair<std::string, std::string>> facts;
        for (const auto &f : section.fields)
            if (value.contains(f.key))
                facts.emplace_back(f.label.in(lang), cellText(report, value[f.key]));
        writer.facts(facts);
        break;
    }
    case Layout::Table: {
        std::vector<Column> columns;
        for (const auto &f : section.fields)
            columns.push_back({f.label.in(lang), f.share});
        std::vector<Row> rows;
        for (const auto &item : value) {
            Row row{{}, flag(item, "current") || flag(item, "good")};
            for (const auto &f : section.fields)
                row.cells.push_back(cellText(report, field(item, f.key)));
            rows.push_back(row);
        }
        writer.table(columns, rows);
        break;
    }
    case Layout::Cards: {
        const auto &w = report.words();
        for (const auto &card : value) {
            writer.keepTogether(90);
            writer.paragraph(text(card, "name") + " — " + text(card, "state"),
                             {.size = 10,
                              .bold = true,
                              .color = flag(card, "active") ? ink::kAccent : ink::kText});
            writer.facts({{w.reading, text(card, "note")},
                          {lang == Lang::Hi ? "धर्म" : "Duty", text(card, "dharma")},
                          {lang == Lang::Hi ? "सुधार" : "To improve", text(card, "improve")}});
        }
        break;
    }
    }
}

const LifeArea &lifeArea(std::string_view kind)
{
    const auto &areas = lifeAreas();
    return *std::find_if(areas.begin(), areas.end(),
                         [kind](const LifeArea &a) { return a.kind == kind; });
}

// A life area as its screen shows it: the area's own sections, no chart.
std::string lifeAreaReport(std::string_view kind, astro::Ephemeris &ephemeris,
                           const ReportInput &input, std::int64_t now)
{
    const auto &area = lifeArea(kind);
    const auto answer = readings::reportAnswer(ephemeris, area.kind, input.birth, input.lang, now);
    Report report(wordsFor(input.lang).*area.title, ephemeris, input, now);
    for (const auto &section : area.sections)
        areaSection(report, field(answer, "r"), section);
    return report.finish();
}

// --- The bought reports -------------------------------------------------------------------
// Longer than any screen: the chart with its planets, the report's vargas, every mahadasha
// with its antardashas, a forecast year by year and the remedies in full.

constexpr int kForecastYears = 12;

void dashaTreeSection(Report &report, const ordered_json &tree)
{
    const auto &w = report.words();
    const auto &paid = paidWordsFor(report.lang());
    std::vector<Row> rows;
    for (const auto &maha : items(tree, "tree"))
        for (const auto &antar : items(maha, "antar"))
            rows.push_back({{report.say(text(maha, "lord")), report.say(text(antar, "lord")),
                             dayShown(text(antar, "start")), dayShown(text(antar, "end"))},
                            flag(antar, "current")});
    auto &writer = report.writer();
    writer.heading(paid.tree);
    writer.paragraph(paid.treeNote, {.size = 8.5, .color = ink::kMuted});
    writer.space(4);
    writer.table({{paid.mahadasha, 1}, {paid.antardasha, 1}, {w.from, 1}, {w.to, 1}}, rows);
}

void forecastSection(Report &report, const ordered_json &tree)
{
    constexpr double kYearHeight = 150; // the year's line and four facts of two lines

    const auto &w = report.words();
    const auto &paid = paidWordsFor(report.lang());
    auto &writer = report.writer();
    writer.heading(paid.forecast);
    writer.paragraph(paid.forecastNote, {.size = 8.5, .color = ink::kMuted});
    for (const auto &year : items(tree, "years")) {
        std::string periods;
        for (const auto &p : items(year, "periods"))
            periods += (periods.empty() ? "" : "; ") + report.say(text(p, "maha")) + "–" +
                       report.say(text(p, "antar")) + " (" + dayShown(text(p, "start")) + " – " +
                       dayShown(text(p, "end")) + ")";
        std::string reading;
        for (const auto &line : items(year, "lines"))
            if (line.is_string())
                reading += (reading.empty() ? "" : " ") + line.get<std::string>();
        const auto rating = text(year, "rating");
        writer.keepTogether(kYearHeight);
        writer.space(4);
        writer.paragraph(text(year, "year") + " — " + report.say(rating),
                         {.size = 10.5,
                          .bold = true,
                          .color = rating == "Challenging" ? ink::kCaution : ink::kAccent});
        writer.facts({{paid.periods, periods},
                      {paid.jupiter, text(year, "jupiter")},
                      {paid.saturn, text(year, "saturn")},
                      {w.reading, reading}});
    }
}

// The Kundli's remedies, a card for every planet that needs one, and the everyday ones.
void remediesInFullSection(Report &report, astro::Ephemeris &ephemeris, const ReportInput &input,
                           const ordered_json &k, std::int64_t now)
{
    const auto remedies = readings::remediesAnswer(ephemeris, input.birth, input.lang, now);
    const auto &r = field(remedies, "r");
    auto &writer = report.writer();
    writer.heading(paidWordsFor(report.lang()).remediesInFull);
    for (const auto &item : items(k, "remedies")) {
        writer.paragraph(text(item, "title"), {.bold = true});
        writer.paragraph(text(item, "detail"));
    }
    writer.space(6);
    remedyCards(report, items(r, "cards"));
    writer.heading(paidWordsFor(report.lang()).everyDay);
    for (const auto &line : items(r, "universal"))
        if (line.is_string())
            writer.paragraph("•  " + line.get<std::string>());
}

struct PaidKind
{
    std::string_view name;
    const char *PaidWords::*title;
    std::vector<std::string> vargas; // the divisional charts drawn; empty: all sixteen
};

const std::vector<PaidKind> &paidKinds()
{
    static const std::vector<PaidKind> kPaid{
        {"deep", &PaidWords::deepTitle, {}},
        {"wealth", &PaidWords::wealthTitle, {"D2", "D10"}},
        {"relationship", &PaidWords::relationshipTitle, {"D9", "D7"}},
        {"medical", &PaidWords::medicalTitle, {"D9", "D30"}},
    };
    return kPaid;
}

const PaidKind *findPaidKind(std::string_view name)
{
    for (const auto &kind : paidKinds())
        if (kind.name == name)
            return &kind;
    return nullptr;
}

std::string paidReport(const PaidKind &kind, astro::Ephemeris &ephemeris, const ReportInput &input,
                       std::int64_t now)
{
    const auto vargas = readings::reportAnswer(ephemeris, "varga", input.birth, input.lang, now);
    const auto &k = field(vargas, "k");
    const auto tree = readings::forecastAnswer(ephemeris, kind.name, input.birth, input.lang, now,
                                               kForecastYears);
    Report report(paidWordsFor(input.lang).*kind.title, ephemeris, input, now);
    chartSection(report, k);
    keyFactsSection(report, k);
    planetsSection(report, k);
    doshasSection(report, k);
    if (kind.name == "deep") {
        const auto deep = readings::deepReportAnswer(ephemeris, input.birth, input.lang, now);
        deepScreenSections(report, field(deep, "r"));
    } else {
        const auto answer =
            readings::reportAnswer(ephemeris, kind.name, input.birth, input.lang, now);
        for (const auto &section : lifeArea(kind.name).sections)
            areaSection(report, field(answer, "r"), section);
    }
    vargaChartsSection(report, field(vargas, "r"), k, kind.vargas);
    vargaTableSection(report, field(vargas, "r"));
    if (kind.name == "deep")
        vargaBalaSection(report, field(vargas, "r"));
    dashaTreeSection(report, tree);
    forecastSection(report, tree);
    remediesInFullSection(report, ephemeris, input, k, now);
    return report.finish();
}

using Render = std::string (*)(astro::Ephemeris &, const ReportInput &, std::int64_t);

struct Kind
{
    std::string_view name;
    Render render;
};

constexpr std::array<Kind, 10> kKinds = {{
    {"kundli", kundliReport},
    {"life", lifeReport},
    {"deep", deepReport},
    {"varshaphal", varshaphalReport},
    {"varga", vargaReport},
    {"gochar", gocharReport},
    {"medical", [](astro::Ephemeris &ephemeris, const ReportInput &input,
                   std::int64_t now) { return lifeAreaReport("medical", ephemeris, input, now); }},
    {"wealth", [](astro::Ephemeris &ephemeris, const ReportInput &input,
                  std::int64_t now) { return lifeAreaReport("wealth", ephemeris, input, now); }},
    {"relationship",
     [](astro::Ephemeris &ephemeris, const ReportInput &input, std::int64_t now) {
         return lifeAreaReport("relationship", ephemeris, input, now);
     }},
    {"spirituality",
     [](astro::Ephemeris &ephemeris, const ReportInput &input, std::int64_t now) {
         return lifeAreaReport("spirituality", ephemeris, input, now);
     }},
}};

const Kind *findKind(std::string_view name)
{
    for (const auto &kind : kKinds)
        if (kind.name == name)
            return &kind;
    return nullptr;
}

} // namespace

bool isReportKind(std::string_view kind)
{
    return findKind(kind) != nullptr;
}

std::string renderReport(std::string_view kind, astro::Ephemeris &ephemeris,
                         const ReportInput &input, std::int64_t nowUtcSeconds)
{
    const auto *found = findKind(kind);
    if (!found)
        throw std::invalid_argument("no report of kind " + std::string(kind));
    return found->render(ephemeris, input, nowUtcSeconds);
}

bool isPaidReportKind(std::string_view kind)
{
    return findPaidKind(kind) != nullptr;
}

std::string renderPaidReport(std::string_view kind, astro::Ephemeris &ephemeris,
                             const ReportInput &input, std::int64_t nowUtcSeconds)
{
    const auto *found = findPaidKind(kind);
    if (!found)
        throw std::invalid_argument("no paid report of kind " + std::string(kind));
    return paidReport(*found, ephemeris, input, nowUtcSeconds);
}

} // namespace pdf
