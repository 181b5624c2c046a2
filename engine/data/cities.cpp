#include "data/cities.h"

#include <array>

namespace data {
namespace {

constexpr auto kEarlierNames = std::to_array<std::string_view>({
    "Agartala", "Agra", "Ahmedabad", "Aizawl", "Ajmer", "Alappuzha", "Aligarh", "Almora",
    "Ambala", "Amravati", "Amritsar", "Anand", "Asansol", "Aurangabad", "Ayodhya", "Bareilly",
    "Bathinda", "Belagavi", "Bengaluru", "Bhagalpur", "Bhavnagar", "Bhilai", "Bhopal",
    "Bhubaneswar", "Bhuj", "Bikaner", "Bilaspur", "Bodh Gaya", "Chandigarh", "Chennai",
    "Coimbatore", "Cuttack", "Darbhanga", "Dehradun", "Delhi", "Dewas", "Dhanbad", "Dharamshala",
    "Durg", "Durgapur", "Dwarka", "Erode", "Faridabad", "Gandhinagar", "Gangtok", "Gaya",
    "Ghaziabad", "Gorakhpur", "Guntur", "Gurugram", "Guwahati", "Gwalior", "Haldwani",
    "Haridwar", "Hisar", "Howrah", "Hubballi", "Hyderabad", "Imphal", "Indore", "Itanagar",
    "Jabalpur", "Jaipur", "Jalandhar", "Jammu", "Jamnagar", "Jamshedpur", "Jhansi", "Jodhpur",
    "Junagadh", "Kakinada", "Kanpur", "Kanyakumari", "Karnal", "Katra", "Kochi", "Kohima",
    "Kolhapur", "Kolkata", "Kota", "Kozhikode", "Kurnool", "Kurukshetra", "Leh", "Lucknow",
    "Ludhiana", "Madurai", "Mangaluru", "Mathura", "Meerut", "Moradabad", "Mount Abu", "Mumbai",
    "Muzaffarpur", "Mysuru", "Nagpur", "Nainital", "Nanded", "Nashik", "Navi Mumbai", "Nellore",
    "Noida", "Panaji", "Panipat", "Pataudi", "Pathankot", "Patiala", "Patna", "Port Blair",
    "Prayagraj", "Puducherry", "Pune", "Puri", "Pushkar", "Raipur", "Rajahmundry", "Rajkot",
    "Rameswaram", "Ranchi", "Ratlam", "Rewa", "Rishikesh", "Rohtak", "Rourkela", "Sagar",
    "Saharanpur", "Salem", "Sambalpur", "Sangli", "Satna", "Shillong", "Shimla", "Shirdi",
    "Siliguri", "Solapur", "Somnath", "Srinagar", "Surat", "Thane", "Thanjavur",
    "Thiruvananthapuram", "Thrissur", "Tiruchirappalli", "Tirunelveli", "Tirupati", "Udaipur",
    "Ujjain", "Vadodara", "Varanasi", "Vellore", "Vijayawada", "Visakhapatnam", "Vrindavan",
    "Warangal", "Abu Dhabi", "Adelaide", "Amsterdam", "Anchorage", "Athens", "Atlanta",
    "Auckland", "Bangkok", "Barcelona", "Beijing", "Berlin", "Boston", "Brisbane", "Brussels",
    "Buenos Aires", "Cairo", "Calgary", "Cape Town", "Chicago", "Chittagong", "Colombo",
    "Copenhagen", "Dallas", "Dar es Salaam", "Denpasar", "Denver", "Dhaka", "Doha", "Dubai",
    "Dublin", "Durban", "Edinburgh", "Edmonton", "Frankfurt", "Geneva", "Georgetown", "Helsinki",
    "Hong Kong", "Honolulu", "Houston", "Islamabad", "Istanbul", "Jakarta", "Jeddah",
    "Johannesburg", "Kabul", "Kampala", "Kandy", "Karachi", "Kathmandu", "Kuala Lumpur",
    "Kuwait City", "Kyiv", "Lagos", "Lahore", "Leicester", "Lima", "Lisbon", "London",
    "Los Angeles", "Madrid", "Malé", "Manama", "Manchester", "Manila", "Melbourne",
    "Mexico City", "Milan", "Mombasa", "Montreal", "Moscow", "Munich", "Muscat", "Nairobi",
    "New York", "Oslo", "Paramaribo", "Paris", "Perth", "Phoenix", "Pokhara", "Port Louis",
    "Port of Spain", "Prague", "Reykjavik", "Riyadh", "Rome", "Saint Petersburg",
    "San Francisco", "San Jose", "Santiago", "Seattle", "Seoul", "Shanghai", "Sharjah",
    "Singapore", "Stockholm", "Suva", "Sydney", "São Paulo", "Tehran", "Tel Aviv", "Thimphu",
    "Tokyo", "Toronto", "Vancouver", "Vienna", "Warsaw", "Washington DC", "Wellington", "Yangon",
    "Zurich",
});

// Names the gazetteer spells another way, and names in common use. The gazetteer's own
// numbers, so the same place is meant whatever its spelling; Gorakhpur and Sagar name the
// most populous place of that name only in the gazetteer's error or by chance, so they are
// pinned to the places our list always meant (Uttar Pradesh, Madhya Pradesh).
constexpr auto kAliases = std::to_array<PlaceAlias>({
    {"Abu Dhabi", "292968"},
    {"Allahabad", "1278994"},
    {"Banaras", "1253405"},
    {"Bangalore", "1277333"},
    {"Baroda", "1253573"},
    {"Belagavi", "1276533"},
    {"Benares", "1253405"},
    {"Bombay", "1275339"},
    {"Calcutta", "1275004"},
    {"Calicut", "1265873"},
    {"Cochin", "1273874"},
    {"Dehradun", "1273313"},
    {"Dharamshala", "1272832"},
    {"Frankfurt", "2925533"},
    {"Gorakhpur", "1270927"},
    {"Gurugram", "1270642"},
    {"Hubballi", "1269920"},
    {"Kanyakumari", "1268008"},
    {"Kashi", "1253405"},
    {"Kurukshetra", "1254657"},
    {"Madras", "1264527"},
    {"Mangaluru", "1263780"},
    {"Mysuru", "1262321"},
    {"Panaji", "1260607"},
    {"Pondicherry", "1259425"},
    {"Poona", "1259229"},
    {"Rourkela", "1258315"},
    {"Sagar", "1257845"},
    {"Sharjah", "292672"},
    {"Thiruvananthapuram", "1254163"},
    {"Vizag", "1253102"},
    {"Washington DC", "4140963"},
});

// Coordinates to four decimals, as the earlier list had them.
constexpr auto kExtraPlaces = std::to_array<ExtraPlace>({
    {"x-katra", "Katra", "Jammu and Kashmir", "India", "IN", "12", "Asia/Kolkata", 32.9917,
     74.932, 9000},
    {"x-navi-mumbai", "Navi Mumbai", "Maharashtra", "India", "IN", "16", "Asia/Kolkata",
     19.0368, 73.0158, 1120000},
    {"x-somnath", "Somnath", "Gujarat", "India", "IN", "09", "Asia/Kolkata", 20.8881,
     70.4014, 10000},
    {"x-singapore", "Singapore", "", "Singapore", "SG", "", "Asia/Singapore", 1.2897, 103.8501,
     5600000},
});

} // namespace

std::span<const std::string_view> earlierCityNames()
{
    return kEarlierNames;
}

std::span<const PlaceAlias> placeAliases()
{
    return kAliases;
}

std::span<const ExtraPlace> extraPlaces()
{
    return kExtraPlaces;
}

} // namespace data
