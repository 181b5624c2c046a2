#include "pdf/reports.h"

#include "astro/dates.h"
#include "astro/timezone.h"
#include "pdf/pdf_writer.h"
#include "pdf/south_chart.h"

#include <array>
#include <cmath>
#include <cstdio>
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
    std::array<const char *, 3> ayanamsas;
    std::array<const char *, 2> nodes;
    std::array<const char *, 2> sunriseRules;
    const char *rashiChart;
    const char *legend;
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
};

const Words kEnglish{
    .kundliTitle = "Birth chart (Kundli)",
    .lifeTitle = "Life reading",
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
    .ayanamsas = {"Lahiri", "Raman", "Krishnamurti (KP)"},
    .nodes = {"Mean node", "True node"},
    .sunriseRules = {"Centre of the Sun's disc on the horizon, no refraction",
                     "Upper limb of the Sun with standard refraction"},
    .rashiChart = "Rashi chart (D1)",
    .legend = "South Indian style: the signs keep their cells. The diagonal stroke and gold "
              "border mark the ascendant (Lagna); (R) marks a retrograde planet.",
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
};

const Words kHindi{
    .kundliTitle = "जन्म कुंडली",
    .lifeTitle = "जीवन फल",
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
    .ayanamsas = {"लाहिड़ी", "रमन", "कृष्णमूर्ति (KP)"},
    .nodes = {"मध्यम राहु", "स्पष्ट राहु"},
    .sunriseRules = {"सूर्य बिंब का केंद्र क्षितिज पर, अपवर्तन रहित",
                     "सूर्य बिंब का ऊपरी किनारा, मानक अपवर्तन सहित"},
    .rashiChart = "राशि चक्र (D1)",
    .legend = "दक्षिण भारतीय शैली: हर राशि का खाना स्थिर है। तिरछी रेखा और सुनहरी किनारी लग्न "
              "दर्शाती हैं; (R) वक्री ग्रह है।",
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
};

const Words &wordsFor(Lang lang)
{
    return lang == Lang::Hi ? kHindi : kEnglish;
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
    Report(const char *title, const astro::Ephemeris &ephemeris, const ReportInput &input,
           std::int64_t now)
        : _words(wordsFor(input.lang)), _lang(input.lang),
          _writer(title + (input.birth.name.empty() ? "" : " — " + input.birth.name),
                  {.note = _words.footer, .page = [this](int page, int pages) {
                       return std::string(_words.page) + " " + std::to_string(page) + " " +
                              _words.of + " " + std::to_string(pages);
                   }})
    {
        const auto &birth = input.birth;
        // The day in India, where the engine's readers are.
        const auto today = astro::civilFromDays((now + 19800) / 86400);
        _writer.title(input.birth.name.empty() ? title : std::string(title) + " — " + birth.name,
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
    Lang lang() const { return _lang; }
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
    PdfWriter _writer;
};

// --- Sections, each from one part of an answer ------------------------------------------

void chartSection(Report &report, const ordered_json &k)
{
    SouthChartData chart;
    const auto &bySign = field(k, "by_sign");
    if (bySign.is_object())
        for (const auto &[key, labels] : bySign.items()) {
            const int sign = std::atoi(key.c_str());
            if (!labels.is_array() || !cellOf(sign))
                continue;
            for (const auto &label : labels)
                if (label.is_string())
                    chart.bySign[sign].push_back(
                        chartLabel(label.get<std::string>(), report.lang()));
        }
    for (const auto &name : items(k, "rashi_short"))
        chart.signs.push_back(name.is_string() ? name.get<std::string>() : "");
    const auto &lagna = field(k, "lagna_i");
    if (lagna.is_number_integer())
        chart.lagna = lagna.get<int>();
    // The heading above already names the chart; the centre names whose chart it is.
    chart.title = text(k, "name").empty() ? report.words().rashiChart : text(k, "name");
    chart.subtitle = std::string(report.words().ascendant) + ": " + text(k, "lagna");

    auto &writer = report.writer();
    writer.heading(report.words().rashiChart);
    constexpr double kSide = 300;
    writer.drawing(kSide, [&chart](cairo_t *cr, double width) {
        cairo_translate(cr, (width - kSide) / 2, 0);
        drawSouthChart(cr, chart, kSide);
    });
    writer.paragraph(report.words().legend,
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

void remedyCardsSection(Report &report, const ordered_json &r)
{
    constexpr double kCardHeight = 165; // its title and eight lines

    const auto &w = report.words();
    auto &writer = report.writer();
    writer.heading(w.remedies);
    for (const auto &card : items(field(r, "rem"), "cards")) {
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

std::string deepReport(astro::Ephemeris &ephemeris, const ReportInput &input, std::int64_t now)
{
    const auto kundli = readings::kundliAnswer(ephemeris, input.birth, input.lang, now);
    const auto deep = readings::deepReportAnswer(ephemeris, input.birth, input.lang, now);
    const auto &r = field(deep, "r");
    Report report(wordsFor(input.lang).deepTitle, ephemeris, input, now);
    chartSection(report, field(kundli, "k"));
    areasSection(report, field(r, "mem"));
    snapshotSection(report, field(r, "mem"));
    readingSection(report, r);
    numerologySection(report, field(r, "num"));
    ratedDashaSection(report, r);
    remedyCardsSection(report, r);
    return report.finish();
}

using Render = std::string (*)(astro::Ephemeris &, const ReportInput &, std::int64_t);

struct Kind
{
    std::string_view name;
    Render render; // none until the kind's answer exists in the engine
};

constexpr std::array<Kind, 10> kKinds = {{
    {"kundli", kundliReport},
    {"life", lifeReport},
    {"deep", deepReport},
    {"varshaphal", nullptr},
    {"varga", nullptr},
    {"gochar", nullptr},
    {"medical", nullptr},
    {"wealth", nullptr},
    {"relationship", nullptr},
    {"spirituality", nullptr},
}};

const Kind *findKind(std::string_view name)
{
    for (const auto &kind : kKinds)
        if (kind.name == name)
            return &kind;
    return nullptr;
}

} // namespace

ReportState reportState(std::string_view kind)
{
    const auto *found = findKind(kind);
    if (!found)
        return ReportState::Unknown;
    return found->render ? ReportState::Ready : ReportState::Planned;
}

std::string renderReport(std::string_view kind, astro::Ephemeris &ephemeris,
                         const ReportInput &input, std::int64_t nowUtcSeconds)
{
    const auto *found = findKind(kind);
    if (!found || !found->render)
        throw std::invalid_argument("no report of kind " + std::string(kind));
    return found->render(ephemeris, input, nowUtcSeconds);
}

} // namespace pdf
