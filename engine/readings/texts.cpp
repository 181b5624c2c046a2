#include "readings/texts.h"

#include <array>

namespace readings {

namespace {

using Pair = std::array<const char *, 2>; // English, Hindi

template <std::size_t N> std::string pick(const std::array<Pair, N> &table, int i, Lang lang)
{
    return table[static_cast<std::size_t>(i) % N][lang == Lang::Hi ? 1 : 0];
}

constexpr std::array<Pair, 15> kTithis = {{{"Pratipada", "प्रतिपदा"},
                                           {"Dwitiya", "द्वितीया"},
                                           {"Tritiya", "तृतीया"},
                                           {"Chaturthi", "चतुर्थी"},
                                           {"Panchami", "पंचमी"},
                                           {"Shashthi", "षष्ठी"},
                                           {"Saptami", "सप्तमी"},
                                           {"Ashtami", "अष्टमी"},
                                           {"Navami", "नवमी"},
                                           {"Dashami", "दशमी"},
                                           {"Ekadashi", "एकादशी"},
                                           {"Dwadashi", "द्वादशी"},
                                           {"Trayodashi", "त्रयोदशी"},
                                           {"Chaturdashi", "चतुर्दशी"},
                                           {"Purnima", "पूर्णिमा"}}};

constexpr std::array<Pair, 27> kNakshatras = {{{"Ashwini", "अश्विनी"},
                                               {"Bharani", "भरणी"},
                                               {"Krittika", "कृत्तिका"},
                                               {"Rohini", "रोहिणी"},
                                               {"Mrigashira", "मृगशिरा"},
                                               {"Ardra", "आर्द्रा"},
                                               {"Punarvasu", "पुनर्वसु"},
                                               {"Pushya", "पुष्य"},
                                               {"Ashlesha", "आश्लेषा"},
                                               {"Magha", "मघा"},
                                               {"Purva Phalguni", "पूर्व फाल्गुनी"},
                                               {"Uttara Phalguni", "उत्तर फाल्गुनी"},
                                               {"Hasta", "हस्त"},
                                               {"Chitra", "चित्रा"},
                                               {"Swati", "स्वाती"},
                                               {"Vishakha", "विशाखा"},
                                               {"Anuradha", "अनुराधा"},
                                               {"Jyeshtha", "ज्येष्ठा"},
                                               {"Mula", "मूल"},
                                               {"Purva Ashadha", "पूर्वाषाढ़ा"},
                                               {"Uttara Ashadha", "उत्तराषाढ़ा"},
                                               {"Shravana", "श्रवण"},
                                               {"Dhanishta", "धनिष्ठा"},
                                               {"Shatabhisha", "शतभिषा"},
                                               {"Purva Bhadrapada", "पूर्व भाद्रपद"},
                                               {"Uttara Bhadrapada", "उत्तर भाद्रपद"},
                                               {"Revati", "रेवती"}}};

constexpr std::array<Pair, 27> kYogas = {
    {{"Vishkambha", "विष्कम्भ"}, {"Priti", "प्रीति"},       {"Ayushman", "आयुष्मान"},
     {"Saubhagya", "सौभाग्य"},  {"Shobhana", "शोभन"},     {"Atiganda", "अतिगण्ड"},
     {"Sukarma", "सुकर्मा"},     {"Dhriti", "धृति"},        {"Shula", "शूल"},
     {"Ganda", "गण्ड"},         {"Vriddhi", "वृद्धि"},      {"Dhruva", "ध्रुव"},
     {"Vyaghata", "व्याघात"},   {"Harshana", "हर्षण"},     {"Vajra", "वज्र"},
     {"Siddhi", "सिद्धि"},      {"Vyatipata", "व्यतीपात"}, {"Variyan", "वरीयान"},
     {"Parigha", "परिघ"},      {"Shiva", "शिव"},         {"Siddha", "सिद्ध"},
     {"Sadhya", "साध्य"},       {"Shubha", "शुभ"},         {"Shukla", "शुक्ल"},
     {"Brahma", "ब्रह्म"},       {"Indra", "इन्द्र"},        {"Vaidhriti", "वैधृति"}}};

constexpr std::array<Pair, 11> kKaranas = {{{"Kimstughna", "किंस्तुघ्न"},
                                            {"Bava", "बव"},
                                            {"Balava", "बालव"},
                                            {"Kaulava", "कौलव"},
                                            {"Taitila", "तैतिल"},
                                            {"Garaja", "गर"},
                                            {"Vanija", "वणिज"},
                                            {"Vishti (Bhadra)", "विष्टि (भद्रा)"},
                                            {"Shakuni", "शकुनि"},
                                            {"Chatushpada", "चतुष्पद"},
                                            {"Naga", "नाग"}}};

constexpr std::array<Pair, 12> kSigns = {{{"Mesha (Aries)", "मेष"},
                                          {"Vrishabha (Taurus)", "वृषभ"},
                                          {"Mithuna (Gemini)", "मिथुन"},
                                          {"Karka (Cancer)", "कर्क"},
                                          {"Simha (Leo)", "सिंह"},
                                          {"Kanya (Virgo)", "कन्या"},
                                          {"Tula (Libra)", "तुला"},
                                          {"Vrishchika (Scorpio)", "वृश्चिक"},
                                          {"Dhanu (Sagittarius)", "धनु"},
                                          {"Makara (Capricorn)", "मकर"},
                                          {"Kumbha (Aquarius)", "कुम्भ"},
                                          {"Meena (Pisces)", "मीन"}}};

constexpr std::array<Pair, 12> kSignShort = {{{"Ar", "मेष"},
                                              {"Ta", "वृष"},
                                              {"Ge", "मिथुन"},
                                              {"Cn", "कर्क"},
                                              {"Le", "सिंह"},
                                              {"Vi", "कन्या"},
                                              {"Li", "तुला"},
                                              {"Sc", "वृश्चिक"},
                                              {"Sg", "धनु"},
                                              {"Cp", "मकर"},
                                              {"Aq", "कुम्भ"},
                                              {"Pi", "मीन"}}};

constexpr std::array<Pair, 12> kSankranti = {{{"Mesha", "मेष"},
                                              {"Vrishabha", "वृषभ"},
                                              {"Mithuna", "मिथुन"},
                                              {"Karka", "कर्क"},
                                              {"Simha", "सिंह"},
                                              {"Kanya", "कन्या"},
                                              {"Tula", "तुला"},
                                              {"Vrishchika", "वृश्चिक"},
                                              {"Dhanu", "धनु"},
                                              {"Makara", "मकर"},
                                              {"Kumbha", "कुम्भ"},
                                              {"Meena", "मीन"}}};

constexpr std::array<Pair, 12> kLunarMonths = {{{"Chaitra", "चैत्र"},
                                                {"Vaishakha", "वैशाख"},
                                                {"Jyeshtha", "ज्येष्ठ"},
                                                {"Ashadha", "आषाढ़"},
                                                {"Shravana", "श्रावण"},
                                                {"Bhadrapada", "भाद्रपद"},
                                                {"Ashvin", "आश्विन"},
                                                {"Kartika", "कार्तिक"},
                                                {"Margashirsha", "मार्गशीर्ष"},
                                                {"Pausha", "पौष"},
                                                {"Magha", "माघ"},
                                                {"Phalguna", "फाल्गुन"}}};

Pair festivalPair(astro::Festival f)
{
    using astro::Festival;
    switch (f) {
    case Festival::Ekadashi:
        return {"Ekadashi", "एकादशी"};
    case Festival::Purnima:
        return {"Purnima", "पूर्णिमा"};
    case Festival::Amavasya:
        return {"Amavasya", "अमावस्या"};
    case Festival::Sankranti:
        return {"Sankranti", "संक्रान्ति"};
    case Festival::MakarSankranti:
        return {"Makar Sankranti", "मकर संक्रान्ति"};
    case Festival::ChaitraNavaratri:
        return {"Chaitra Navaratri begins", "चैत्र नवरात्रि आरम्भ"};
    case Festival::RamNavami:
        return {"Ram Navami", "राम नवमी"};
    case Festival::HanumanJayanti:
        return {"Hanuman Jayanti", "हनुमान जयंती"};
    case Festival::AkshayaTritiya:
        return {"Akshaya Tritiya", "अक्षय तृतीया"};
    case Festival::GuruPurnima:
        return {"Guru Purnima", "गुरु पूर्णिमा"};
    case Festival::RakshaBandhan:
        return {"Raksha Bandhan", "रक्षा बंधन"};
    case Festival::Janmashtami:
        return {"Janmashtami", "जन्माष्टमी"};
    case Festival::GaneshChaturthi:
        return {"Ganesh Chaturthi", "गणेश चतुर्थी"};
    case Festival::Navaratri:
        return {"Sharad Navaratri begins", "शारदीय नवरात्रि आरम्भ"};
    case Festival::Dussehra:
        return {"Dussehra", "दशहरा"};
    case Festival::Dhanteras:
        return {"Dhanteras", "धनतेरस"};
    case Festival::Diwali:
        return {"Diwali (Lakshmi Puja)", "दीपावली (लक्ष्मी पूजा)"};
    case Festival::GovardhanPuja:
        return {"Govardhan Puja", "गोवर्धन पूजा"};
    case Festival::BhaiDooj:
        return {"Bhai Dooj", "भाई दूज"};
    case Festival::VasantPanchami:
        return {"Vasant Panchami", "वसंत पंचमी"};
    case Festival::MahaShivaratri:
        return {"Maha Shivaratri", "महाशिवरात्रि"};
    case Festival::HolikaDahan:
        return {"Holika Dahan", "होलिका दहन"};
    case Festival::Holi:
        break;
    }
    return {"Holi", "होली"};
}

} // namespace

std::string pakshaName(int tithi, Lang lang)
{
    if (lang == Lang::Hi)
        return tithi < 15 ? "शुक्ल" : "कृष्ण";
    return tithi < 15 ? "Shukla" : "Krishna";
}

std::string tithiName(int tithi, Lang lang)
{
    if (tithi == 29)
        return lang == Lang::Hi ? "अमावस्या" : "Amavasya";
    if (tithi == 14)
        return pick(kTithis, 14, lang);
    return pakshaName(tithi, lang) + " " + pick(kTithis, tithi % 15, lang);
}

std::string nakshatraName(int nakshatra, Lang lang)
{
    return pick(kNakshatras, nakshatra, lang);
}
std::string yogaName(int yoga, Lang lang)
{
    return pick(kYogas, yoga, lang);
}
std::string karanaName(int karana, Lang lang)
{
    return pick(kKaranas, astro::karanaName(karana), lang);
}
std::string signName(int sign, Lang lang)
{
    return pick(kSigns, sign, lang);
}
std::string signShort(int sign, Lang lang)
{
    return pick(kSignShort, sign, lang);
}
std::string lunarMonthName(int month, Lang lang)
{
    return pick(kLunarMonths, month, lang);
}

std::string signSymbol(int sign)
{
    static constexpr std::array<const char *, 12> kSymbols = {"♈", "♉", "♊", "♋", "♌", "♍",
                                                              "♎", "♏", "♐", "♑", "♒", "♓"};
    return kSymbols[static_cast<std::size_t>(sign) % 12];
}

std::string festivalName(const astro::FestivalDay &festival, Lang lang)
{
    const Pair p = festivalPair(festival.festival);
    const std::string name = p[lang == Lang::Hi ? 1 : 0];
    switch (festival.festival) {
    case astro::Festival::Sankranti:
        return pick(kSankranti, festival.detail, lang) + " " + name;
    case astro::Festival::Ekadashi:
        return pakshaName(festival.detail == 0 ? 0 : 15, lang) + " " + name;
    default:
        return name;
    }
}

std::string reasonText(astro::ReasonKind kind, Lang lang)
{
    using astro::ReasonKind;
    const bool hi = lang == Lang::Hi;
    switch (kind) {
    case ReasonKind::GoodNakshatra:
        return hi ? "अनुकूल नक्षत्र" : "Favourable nakshatra";
    case ReasonKind::HarshNakshatra:
        return hi ? "उग्र/तीक्ष्ण नक्षत्र" : "Harsh nakshatra";
    case ReasonKind::GoodTithi:
        return hi ? "शुभ तिथि" : "Auspicious tithi";
    case ReasonKind::RiktaTithi:
        return hi ? "रिक्ता तिथि" : "Rikta tithi";
    case ReasonKind::Amavasya:
        return hi ? "अमावस्या" : "Amavasya";
    case ReasonKind::WaxingMoon:
        return hi ? "शुक्ल पक्ष" : "Waxing Moon";
    case ReasonKind::GoodWeekday:
        return hi ? "शुभ वार" : "Favourable weekday";
    case ReasonKind::BadWeekday:
        return hi ? "प्रतिकूल वार" : "Unfavourable weekday";
    case ReasonKind::GoodYoga:
        return hi ? "शुभ योग" : "Good yoga";
    case ReasonKind::BadYoga:
        return hi ? "अशुभ योग" : "Inauspicious yoga";
    case ReasonKind::Bhadra:
        return hi ? "भद्रा (विष्टि करण)" : "Bhadra (Vishti karana)";
    case ReasonKind::AbhijitClear:
        return hi ? "अभिजीत मुहूर्त उपलब्ध" : "Abhijit Muhurat free";
    case ReasonKind::AbhijitInRahuKaal:
        return hi ? "अभिजीत में राहु काल" : "Rahu Kaal over Abhijit";
    case ReasonKind::Kharmas:
        return hi ? "खरमास (सूर्य धनु या मीन में)" : "Kharmas (the Sun in Dhanu or Meena)";
    case ReasonKind::Chaturmas:
        return hi ? "चातुर्मास" : "Chaturmas";
    case ReasonKind::AdhikaMasa:
        return hi ? "अधिक मास (मलमास)" : "Adhika masa (Malmas)";
    case ReasonKind::JupiterCombust:
        return hi ? "गुरु अस्त" : "Jupiter combust";
    case ReasonKind::VenusCombust:
        return hi ? "शुक्र अस्त" : "Venus combust";
    case ReasonKind::LateKrishnaPaksha:
        return hi ? "कृष्ण पक्ष, द्वादशी के बाद" : "Krishna paksha past Dwadashi";
    case ReasonKind::NakshatraNotAllowed:
        return hi ? "नक्षत्र इस कार्य के लिए मान्य नहीं" : "Nakshatra not allowed for this";
    case ReasonKind::ShortWindow:
        return hi ? "48 मिनट का शुभ समय नहीं" : "No window of 48 minutes";
    case ReasonKind::VarjyamInDaylight:
        break;
    }
    return hi ? "दिन में वर्ज्यम" : "Varjyam in daylight";
}

std::string planetName(astro::Body body)
{
    static constexpr std::array<const char *, 9> kNames = {
        "Sun", "Moon", "Mars", "Mercury", "Jupiter", "Venus", "Saturn", "Rahu", "Ketu"};
    return kNames[static_cast<std::size_t>(body)];
}

std::string planetName(astro::Body body, Lang lang)
{
    static constexpr std::array<Pair, 9> kNames = {{{"Sun", "सूर्य"},
                                                    {"Moon", "चन्द्र"},
                                                    {"Mars", "मंगल"},
                                                    {"Mercury", "बुध"},
                                                    {"Jupiter", "गुरु"},
                                                    {"Venus", "शुक्र"},
                                                    {"Saturn", "शनि"},
                                                    {"Rahu", "राहु"},
                                                    {"Ketu", "केतु"}}};
    return pick(kNames, static_cast<int>(body), lang);
}

std::string ordinal(int n, Lang lang)
{
    if (lang == Lang::Hi)
        return std::to_string(n) + "वें";
    const int lastTwo = n % 100;
    const char *suffix = "th";
    if (lastTwo < 11 || lastTwo > 13) {
        if (n % 10 == 1)
            suffix = "st";
        else if (n % 10 == 2)
            suffix = "nd";
        else if (n % 10 == 3)
            suffix = "rd";
    }
    return std::to_string(n) + suffix;
}

std::string counted(int n, const std::string &one, const std::string &many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string partOf(int n, const std::string &whole, const std::string &oneVerb,
                   const std::string &manyVerb)
{
    if (n == 0)
        return "None of " + whole + " " + oneVerb;
    return std::to_string(n) + " of " + whole + " " + (n == 1 ? oneVerb : manyVerb);
}

std::string planetShort(astro::Body body)
{
    static constexpr std::array<const char *, 9> kShort = {"Su", "Mo", "Ma", "Me", "Ju",
                                                           "Ve", "Sa", "Ra", "Ke"};
    return kShort[static_cast<std::size_t>(body)];
}

std::string weekdayName(int weekday)
{
    static constexpr std::array<const char *, 7> kNames = {
        "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return kNames[static_cast<std::size_t>(weekday) % 7];
}

std::string monthName(int month)
{
    static constexpr std::array<const char *, 12> kNames = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    return kNames[static_cast<std::size_t>(month - 1) % 12];
}

std::string choghadiyaName(astro::ChoghadiyaKind kind)
{
    static constexpr std::array<const char *, 7> kNames = {"Udveg", "Chal",  "Labh", "Amrit",
                                                           "Kaal",  "Shubh", "Rog"};
    return kNames[static_cast<std::size_t>(kind)];
}

std::string upto(const std::string &name, const std::string &when, Lang lang)
{
    return lang == Lang::Hi ? name + " " + when + " तक" : name + " upto " + when;
}

} // namespace readings
