#pragma once
// Names and phrases of the answers in English and Hindi. Values that the client translates
// itself (weekday, planet and choghadiya names, verdicts) stay English in both languages.
#include "astro/lunar_calendar.h"
#include "astro/muhurta.h"
#include "readings/readings.h"

#include <string>

namespace readings {

std::string tithiName(int tithi, Lang lang); // with its fortnight: "Shukla Dashami"
std::string nakshatraName(int nakshatra, Lang lang);
std::string yogaName(int yoga, Lang lang);
std::string karanaName(int karana, Lang lang);
std::string signName(int sign, Lang lang);
std::string signShort(int sign, Lang lang);
std::string signSymbol(int sign);
std::string lunarMonthName(int month, Lang lang);
std::string festivalName(const astro::FestivalDay &festival, Lang lang);
std::string reasonText(astro::ReasonKind kind, Lang lang);
std::string pakshaName(int tithi, Lang lang);

std::string planetName(astro::Body body); // English: the client translates it
std::string planetName(astro::Body body, Lang lang); // for sentences composed in the language
std::string ordinal(int n, Lang lang);                 // "6th", "6वें"
// English counts that agree with their verb: "1 planet needs", "3 planets need";
// partOf(0, "the nine planets", "is", "are") is "None of the nine planets is".
std::string counted(int n, const std::string &one, const std::string &many);
std::string partOf(int n, const std::string &whole, const std::string &oneVerb,
                   const std::string &manyVerb);
std::string planetShort(astro::Body body);
std::string weekdayName(int weekday); // English, 0 = Sunday
std::string monthName(int month);     // English, 1 = January
std::string choghadiyaName(astro::ChoghadiyaKind kind);

// "upto" for limb end times and the like.
std::string upto(const std::string &name, const std::string &when, Lang lang);

} // namespace readings
