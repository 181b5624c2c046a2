// The atlas over the gazetteer: the places earlier releases named, aliases, search as the
// user types, and names in the user's language.
#include "data/atlas.h"
#include "data/cities.h"
#include "data/mo_catalog.h"

#include <QByteArray>
#include <QTimeZone>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using data::atlas;

// Gives the great-circle distance in kilometres between two points in degrees, using the haversine
// formula. 12742 is twice the 6371 km mean Earth radius. For two points one degree of latitude
// apart on one meridian, a = sin²(0.5°) ≈ 7.6e-5, its square root is 0.00873, and 12742 ×
// asin(0.00873) ≈ 111.2 km.
double kilometres(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double kRadians = M_PI / 180;
    // The longitude term is scaled by the cosines of both latitudes, so a degree of longitude
    // counts for less the nearer the points lie to a pole.
    const double a = std::pow(std::sin((lat2 - lat1) * kRadians / 2), 2) +
                     std::cos(lat1 * kRadians) * std::cos(lat2 * kRadians) *
                         std::pow(std::sin((lon2 - lon1) * kRadians / 2), 2);
    return 12742 * std::asin(std::sqrt(a));
}

// The offsets a zone gives in winter and summer of 2000, so that a renamed zone (Europe/Kiev,
// now Europe/Kyiv) counts as the same.
std::pair<int, int> offsets(const std::string &zone)
{
    const QTimeZone tz(QByteArray::fromStdString(zone));
    // Offsets are in seconds east of UTC, read at noon UTC in mid-January and mid-July, so a zone
    // with daylight saving yields two different values. Asia/Kolkata gives {19800, 19800} and
    // Europe/London gives {0, 3600}.
    return {tz.offsetFromUtc(QDateTime(QDate(2000, 1, 15), QTime(12, 0), Qt::UTC)),
            tz.offsetFromUtc(QDateTime(QDate(2000, 7, 15), QTime(12, 0), Qt::UTC))};
}

// One row of the earlier table: a display name, latitude and longitude in decimal degrees
// (negative south and west, as for Adelaide and Anchorage), and an IANA zone id.
struct EarlierCity
{
    const char *name;
    double latitude;
    double longitude;
    const char *zone;
};

// The engine's table before the atlas, as it was: stored person records name these places.
const EarlierCity kEarlier[] = {
    {"Agartala", 23.8361, 91.2794, "Asia/Kolkata"},
    {"Agra", 27.1833, 78.0167, "Asia/Kolkata"},
    {"Ahmedabad", 23.0258, 72.5873, "Asia/Kolkata"},
    {"Aizawl", 23.7289, 92.7179, "Asia/Kolkata"},
    {"Ajmer", 26.4521, 74.6387, "Asia/Kolkata"},
    {"Alappuzha", 9.49, 76.3264, "Asia/Kolkata"},
    {"Aligarh", 27.8815, 78.0746, "Asia/Kolkata"},
    {"Almora", 29.5971, 79.6591, "Asia/Kolkata"},
    {"Ambala", 30.361, 76.7978, "Asia/Kolkata"},
    {"Amravati", 20.9333, 77.75, "Asia/Kolkata"},
    {"Amritsar", 31.6223, 74.8753, "Asia/Kolkata"},
    {"Anand", 22.5525, 72.9552, "Asia/Kolkata"},
    {"Asansol", 23.6833, 86.9833, "Asia/Kolkata"},
    {"Aurangabad", 19.8776, 75.3423, "Asia/Kolkata"},
    {"Ayodhya", 26.7991, 82.2047, "Asia/Kolkata"},
    {"Bareilly", 28.3668, 79.4317, "Asia/Kolkata"},
    {"Bathinda", 30.2075, 74.9389, "Asia/Kolkata"},
    {"Belagavi", 15.8521, 74.5045, "Asia/Kolkata"},
    {"Bengaluru", 12.9719, 77.5937, "Asia/Kolkata"},
    {"Bhagalpur", 25.2445, 86.9718, "Asia/Kolkata"},
    {"Bhavnagar", 21.7629, 72.1533, "Asia/Kolkata"},
    {"Bhilai", 21.2092, 81.4285, "Asia/Kolkata"},
    {"Bhopal", 23.2547, 77.4029, "Asia/Kolkata"},
    {"Bhubaneswar", 20.2724, 85.8338, "Asia/Kolkata"},
    {"Bhuj", 23.254, 69.6693, "Asia/Kolkata"},
    {"Bikaner", 28.0176, 73.3149, "Asia/Kolkata"},
    {"Bilaspur", 22.08, 82.1554, "Asia/Kolkata"},
    {"Bodh Gaya", 24.6981, 84.9869, "Asia/Kolkata"},
    {"Chandigarh", 30.7363, 76.7884, "Asia/Kolkata"},
    {"Chennai", 13.0878, 80.2785, "Asia/Kolkata"},
    {"Coimbatore", 11.0055, 76.9661, "Asia/Kolkata"},
    {"Cuttack", 20.465, 85.8793, "Asia/Kolkata"},
    {"Darbhanga", 26.1522, 85.8971, "Asia/Kolkata"},
    {"Dehradun", 30.3244, 78.0339, "Asia/Kolkata"},
    {"Delhi", 28.6519, 77.2315, "Asia/Kolkata"},
    {"Dewas", 22.9658, 76.0553, "Asia/Kolkata"},
    {"Dhanbad", 23.7976, 86.4299, "Asia/Kolkata"},
    {"Dharamshala", 32.2201, 76.3201, "Asia/Kolkata"},
    {"Durg", 21.1915, 81.2762, "Asia/Kolkata"},
    {"Durgapur", 23.5158, 87.308, "Asia/Kolkata"},
    {"Dwarka", 22.2394, 68.9678, "Asia/Kolkata"},
    {"Erode", 11.3428, 77.7274, "Asia/Kolkata"},
    {"Faridabad", 28.4112, 77.3132, "Asia/Kolkata"},
    {"Gandhinagar", 23.2167, 72.6833, "Asia/Kolkata"},
    {"Gangtok", 27.3257, 88.6122, "Asia/Kolkata"},
    {"Gaya", 24.7969, 85.0038, "Asia/Kolkata"},
    {"Ghaziabad", 28.6654, 77.4391, "Asia/Kolkata"},
    {"Gorakhpur", 26.7663, 83.3689, "Asia/Kolkata"},
    {"Guntur", 16.2997, 80.4573, "Asia/Kolkata"},
    {"Gurugram", 28.4601, 77.0263, "Asia/Kolkata"},
    {"Guwahati", 26.1844, 91.7458, "Asia/Kolkata"},
    {"Gwalior", 26.2298, 78.1734, "Asia/Kolkata"},
    {"Haldwani", 29.2225, 79.5286, "Asia/Kolkata"},
    {"Haridwar", 29.9479, 78.1603, "Asia/Kolkata"},
    {"Hisar", 29.1539, 75.7229, "Asia/Kolkata"},
    {"Howrah", 22.5769, 88.3186, "Asia/Kolkata"},
    {"Hubballi", 15.3478, 75.1338, "Asia/Kolkata"},
    {"Hyderabad", 17.384, 78.4564, "Asia/Kolkata"},
    {"Imphal", 24.8081, 93.9442, "Asia/Kolkata"},
    {"Indore", 22.7179, 75.8333, "Asia/Kolkata"},
    {"Itanagar", 27.0869, 93.6099, "Asia/Kolkata"},
    {"Jabalpur", 23.167, 79.9501, "Asia/Kolkata"},
    {"Jaipur", 26.9196, 75.7878, "Asia/Kolkata"},
    {"Jalandhar", 31.3256, 75.5792, "Asia/Kolkata"},
    {"Jammu", 32.7353, 74.8617, "Asia/Kolkata"},
    {"Jamnagar", 22.4729, 70.0667, "Asia/Kolkata"},
    {"Jamshedpur", 22.8028, 86.1855, "Asia/Kolkata"},
    {"Jhansi", 25.4589, 78.5799, "Asia/Kolkata"},
    {"Jodhpur", 26.2684, 73.0059, "Asia/Kolkata"},
    {"Junagadh", 21.5197, 70.4598, "Asia/Kolkata"},
    {"Kakinada", 16.9604, 82.2381, "Asia/Kolkata"},
    {"Kanpur", 26.4652, 80.3498, "Asia/Kolkata"},
    {"Kanyakumari", 8.0901, 77.5384, "Asia/Kolkata"},
    {"Karnal", 29.692, 76.9845, "Asia/Kolkata"},
    {"Katra", 32.9917, 74.932, "Asia/Kolkata"},
    {"Kochi", 9.9399, 76.2602, "Asia/Kolkata"},
    {"Kohima", 25.6747, 94.111, "Asia/Kolkata"},
    {"Kolhapur", 16.6956, 74.2317, "Asia/Kolkata"},
    {"Kolkata", 22.5626, 88.363, "Asia/Kolkata"},
    {"Kota", 25.1825, 75.8391, "Asia/Kolkata"},
    {"Kozhikode", 11.248, 75.7804, "Asia/Kolkata"},
    {"Kurnool", 15.8289, 78.036, "Asia/Kolkata"},
    {"Kurukshetra", 29.9732, 76.8321, "Asia/Kolkata"},
    {"Leh", 34.165, 77.584, "Asia/Kolkata"},
    {"Lucknow", 26.8393, 80.9231, "Asia/Kolkata"},
    {"Ludhiana", 30.912, 75.8538, "Asia/Kolkata"},
    {"Madurai", 9.919, 78.1195, "Asia/Kolkata"},
    {"Mangaluru", 12.9172, 74.856, "Asia/Kolkata"},
    {"Mathura", 27.5035, 77.6722, "Asia/Kolkata"},
    {"Meerut", 28.98, 77.7064, "Asia/Kolkata"},
    {"Moradabad", 28.8389, 78.7768, "Asia/Kolkata"},
    {"Mount Abu", 24.5937, 72.7176, "Asia/Kolkata"},
    {"Mumbai", 19.0728, 72.8826, "Asia/Kolkata"},
    {"Muzaffarpur", 26.1226, 85.3906, "Asia/Kolkata"},
    {"Mysuru", 12.2979, 76.6393, "Asia/Kolkata"},
    {"Nagpur", 21.1463, 79.0849, "Asia/Kolkata"},
    {"Nainital", 29.3974, 79.4469, "Asia/Kolkata"},
    {"Nanded", 19.1602, 77.315, "Asia/Kolkata"},
    {"Nashik", 19.9973, 73.791, "Asia/Kolkata"},
    {"Navi Mumbai", 19.0368, 73.0158, "Asia/Kolkata"},
    {"Nellore", 14.4499, 79.987, "Asia/Kolkata"},
    {"Noida", 28.58, 77.33, "Asia/Kolkata"},
    {"Panaji", 15.4957, 73.8262, "Asia/Kolkata"},
    {"Panipat", 29.3875, 76.9682, "Asia/Kolkata"},
    {"Pataudi", 28.3255, 76.7786, "Asia/Kolkata"},
    {"Pathankot", 32.2748, 75.6529, "Asia/Kolkata"},
    {"Patiala", 30.3362, 76.3922, "Asia/Kolkata"},
    {"Patna", 25.5941, 85.1356, "Asia/Kolkata"},
    {"Port Blair", 11.6661, 92.7464, "Asia/Kolkata"},
    {"Prayagraj", 25.4448, 81.8432, "Asia/Kolkata"},
    {"Puducherry", 11.9338, 79.8298, "Asia/Kolkata"},
    {"Pune", 18.5196, 73.8554, "Asia/Kolkata"},
    {"Puri", 19.7982, 85.8249, "Asia/Kolkata"},
    {"Pushkar", 26.4902, 74.5521, "Asia/Kolkata"},
    {"Raipur", 21.2333, 81.6333, "Asia/Kolkata"},
    {"Rajahmundry", 17.0052, 81.7778, "Asia/Kolkata"},
    {"Rajkot", 22.2916, 70.7932, "Asia/Kolkata"},
    {"Rameswaram", 9.2885, 79.3127, "Asia/Kolkata"},
    {"Ranchi", 23.3432, 85.3094, "Asia/Kolkata"},
    {"Ratlam", 23.3303, 75.0403, "Asia/Kolkata"},
    {"Rewa", 24.5326, 81.2923, "Asia/Kolkata"},
    {"Rishikesh", 30.1078, 78.2926, "Asia/Kolkata"},
    {"Rohtak", 28.8945, 76.5892, "Asia/Kolkata"},
    {"Rourkela", 22.225, 84.8641, "Asia/Kolkata"},
    {"Sagar", 23.8388, 78.7387, "Asia/Kolkata"},
    {"Saharanpur", 29.9679, 77.5452, "Asia/Kolkata"},
    {"Salem", 11.6538, 78.1554, "Asia/Kolkata"},
    {"Sambalpur", 21.4653, 83.9757, "Asia/Kolkata"},
    {"Sangli", 16.8544, 74.5642, "Asia/Kolkata"},
    {"Satna", 24.5773, 80.8272, "Asia/Kolkata"},
    {"Shillong", 25.5689, 91.8831, "Asia/Kolkata"},
    {"Shimla", 31.1044, 77.1666, "Asia/Kolkata"},
    {"Shirdi", 19.7662, 74.4774, "Asia/Kolkata"},
    {"Siliguri", 26.71, 88.4285, "Asia/Kolkata"},
    {"Solapur", 17.6715, 75.9104, "Asia/Kolkata"},
    {"Somnath", 20.8881, 70.4014, "Asia/Kolkata"},
    {"Srinagar", 34.0857, 74.8055, "Asia/Kolkata"},
    {"Surat", 21.1959, 72.8302, "Asia/Kolkata"},
    {"Thane", 19.197, 72.9635, "Asia/Kolkata"},
    {"Thanjavur", 10.7852, 79.1391, "Asia/Kolkata"},
    {"Thiruvananthapuram", 8.4855, 76.9492, "Asia/Kolkata"},
    {"Thrissur", 10.5167, 76.2167, "Asia/Kolkata"},
    {"Tiruchirappalli", 10.8155, 78.6965, "Asia/Kolkata"},
    {"Tirunelveli", 8.7274, 77.6838, "Asia/Kolkata"},
    {"Tirupati", 13.6355, 79.4199, "Asia/Kolkata"},
    {"Udaipur", 24.5858, 73.7135, "Asia/Kolkata"},
    {"Ujjain", 23.1824, 75.7764, "Asia/Kolkata"},
    {"Vadodara", 22.2994, 73.2081, "Asia/Kolkata"},
    {"Varanasi", 25.3167, 83.0104, "Asia/Kolkata"},
    {"Vellore", 12.9184, 79.1325, "Asia/Kolkata"},
    {"Vijayawada", 16.5074, 80.6466, "Asia/Kolkata"},
    {"Visakhapatnam", 17.6801, 83.2016, "Asia/Kolkata"},
    {"Vrindavan", 27.5811, 77.6966, "Asia/Kolkata"},
    {"Warangal", 18.0, 79.5833, "Asia/Kolkata"},
    {"Abu Dhabi", 24.4512, 54.397, "Asia/Dubai"},
    {"Adelaide", -34.9287, 138.5986, "Australia/Adelaide"},
    {"Amsterdam", 52.374, 4.8897, "Europe/Amsterdam"},
    {"Anchorage", 61.2181, -149.9003, "America/Anchorage"},
    {"Athens", 37.9838, 23.7278, "Europe/Athens"},
    {"Atlanta", 33.749, -84.388, "America/New_York"},
    {"Auckland", -36.8485, 174.7635, "Pacific/Auckland"},
    {"Bangkok", 13.754, 100.5014, "Asia/Bangkok"},
    {"Barcelona", 41.3888, 2.159, "Europe/Madrid"},
    {"Beijing", 39.9075, 116.3972, "Asia/Shanghai"},
    {"Berlin", 52.5244, 13.4105, "Europe/Berlin"},
    {"Boston", 42.3584, -71.0598, "America/New_York"},
    {"Brisbane", -27.4679, 153.0281, "Australia/Brisbane"},
    {"Brussels", 50.8505, 4.3488, "Europe/Brussels"},
    {"Buenos Aires", -34.6131, -58.3772, "America/Argentina/Buenos_Aires"},
    {"Cairo", 30.0626, 31.2497, "Africa/Cairo"},
    {"Calgary", 51.0501, -114.0853, "America/Edmonton"},
    {"Cape Town", -33.9258, 18.4232, "Africa/Johannesburg"},
    {"Chicago", 41.85, -87.65, "America/Chicago"},
    {"Chittagong", 22.3384, 91.8317, "Asia/Dhaka"},
    {"Colombo", 6.9355, 79.8487, "Asia/Colombo"},
    {"Copenhagen", 55.6759, 12.5655, "Europe/Copenhagen"},
    {"Dallas", 32.7831, -96.8067, "America/Chicago"},
    {"Dar es Salaam", -6.8235, 39.2695, "Africa/Dar_es_Salaam"},
    {"Denpasar", -8.65, 115.2167, "Asia/Makassar"},
    {"Denver", 39.7392, -104.9847, "America/Denver"},
    {"Dhaka", 23.7104, 90.4074, "Asia/Dhaka"},
    {"Doha", 25.2855, 51.531, "Asia/Qatar"},
    {"Dubai", 25.2631, 55.2972, "Asia/Dubai"},
    {"Dublin", 53.3331, -6.2489, "Europe/Dublin"},
    {"Durban", -29.8579, 31.0292, "Africa/Johannesburg"},
    {"Edinburgh", 55.9521, -3.1965, "Europe/London"},
    {"Edmonton", 53.5501, -113.4687, "America/Edmonton"},
    {"Frankfurt", 50.1155, 8.6842, "Europe/Berlin"},
    {"Geneva", 46.2022, 6.1457, "Europe/Zurich"},
    {"Georgetown", 6.8045, -58.1553, "America/Guyana"},
    {"Helsinki", 60.1695, 24.9354, "Europe/Helsinki"},
    {"Hong Kong", 22.2783, 114.1747, "Asia/Hong_Kong"},
    {"Honolulu", 21.3069, -157.8583, "Pacific/Honolulu"},
    {"Houston", 29.7633, -95.3633, "America/Chicago"},
    {"Islamabad", 33.7215, 73.0433, "Asia/Karachi"},
    {"Istanbul", 41.0138, 28.9497, "Europe/Istanbul"},
    {"Jakarta", -6.2146, 106.8451, "Asia/Jakarta"},
    {"Jeddah", 21.4901, 39.1862, "Asia/Riyadh"},
    {"Johannesburg", -26.2023, 28.0436, "Africa/Johannesburg"},
    {"Kabul", 34.5281, 69.1723, "Asia/Kabul"},
    {"Kampala", 0.3163, 32.5822, "Africa/Kampala"},
    {"Kandy", 7.2906, 80.6336, "Asia/Colombo"},
    {"Karachi", 24.8608, 67.0104, "Asia/Karachi"},
    {"Kathmandu", 27.7017, 85.3206, "Asia/Kathmandu"},
    {"Kuala Lumpur", 3.1412, 101.6865, "Asia/Kuala_Lumpur"},
    {"Kuwait City", 29.367, 47.9743, "Asia/Kuwait"},
    {"Kyiv", 50.4547, 30.5238, "Europe/Kyiv"},
    {"Lagos", 6.4541, 3.3947, "Africa/Lagos"},
    {"Lahore", 31.558, 74.3507, "Asia/Karachi"},
    {"Leicester", 52.6386, -1.1317, "Europe/London"},
    {"Lima", -12.0432, -77.0282, "America/Lima"},
    {"Lisbon", 38.7251, -9.1498, "Europe/Lisbon"},
    {"London", 51.5085, -0.1257, "Europe/London"},
    {"Los Angeles", 34.0522, -118.2437, "America/Los_Angeles"},
    {"Madrid", 40.4165, -3.7026, "Europe/Madrid"},
    {"Malé", 4.1752, 73.5092, "Indian/Maldives"},
    {"Manama", 26.2279, 50.5857, "Asia/Bahrain"},
    {"Manchester", 53.4809, -2.2374, "Europe/London"},
    {"Manila", 14.6042, 120.9822, "Asia/Manila"},
    {"Melbourne", -37.814, 144.9633, "Australia/Melbourne"},
    {"Mexico City", 19.4285, -99.1277, "America/Mexico_City"},
    {"Milan", 45.4643, 9.1895, "Europe/Rome"},
    {"Mombasa", -4.0547, 39.6636, "Africa/Nairobi"},
    {"Montreal", 45.5088, -73.5878, "America/Toronto"},
    {"Moscow", 55.752, 37.6178, "Europe/Moscow"},
    {"Munich", 48.1374, 11.5755, "Europe/Berlin"},
    {"Muscat", 23.5841, 58.4078, "Asia/Muscat"},
    {"Nairobi", -1.2833, 36.8167, "Africa/Nairobi"},
    {"New York", 40.7143, -74.006, "America/New_York"},
    {"Oslo", 59.9127, 10.7461, "Europe/Oslo"},
    {"Paramaribo", 5.8664, -55.1668, "America/Paramaribo"},
    {"Paris", 48.8534, 2.3488, "Europe/Paris"},
    {"Perth", -31.9522, 115.8614, "Australia/Perth"},
    {"Phoenix", 33.4484, -112.074, "America/Phoenix"},
    {"Pokhara", 28.2669, 83.9685, "Asia/Kathmandu"},
    {"Port Louis", -20.1619, 57.4989, "Indian/Mauritius"},
    {"Port of Spain", 10.6667, -61.5189, "America/Port_of_Spain"},
    {"Prague", 50.088, 14.4208, "Europe/Prague"},
    {"Reykjavik", 64.1355, -21.8954, "Atlantic/Reykjavik"},
    {"Riyadh", 24.6877, 46.7219, "Asia/Riyadh"},
    {"Rome", 41.8919, 12.5113, "Europe/Rome"},
    {"Saint Petersburg", 59.9386, 30.3141, "Europe/Moscow"},
    {"San Francisco", 37.7749, -122.4194, "America/Los_Angeles"},
    {"San Jose", 37.3394, -121.895, "America/Los_Angeles"},
    {"Santiago", -33.4569, -70.6483, "America/Santiago"},
    {"Seattle", 47.6062, -122.3321, "America/Los_Angeles"},
    {"Seoul", 37.566, 126.9784, "Asia/Seoul"},
    {"Shanghai", 31.2222, 121.4581, "Asia/Shanghai"},
    {"Sharjah", 25.3342, 55.4122, "Asia/Dubai"},
    {"Singapore", 1.2897, 103.8501, "Asia/Singapore"},
    {"Stockholm", 59.3294, 18.0687, "Europe/Stockholm"},
    {"Suva", -18.1368, 178.4253, "Pacific/Fiji"},
    {"Sydney", -33.8678, 151.2073, "Australia/Sydney"},
    {"São Paulo", -23.5475, -46.6361, "America/Sao_Paulo"},
    {"Tehran", 35.6944, 51.4215, "Asia/Tehran"},
    {"Tel Aviv", 32.0809, 34.7806, "Asia/Jerusalem"},
    {"Thimphu", 27.4661, 89.6419, "Asia/Thimphu"},
    {"Tokyo", 35.6895, 139.6917, "Asia/Tokyo"},
    {"Toronto", 43.7064, -79.3986, "America/Toronto"},
    {"Vancouver", 49.2497, -123.1193, "America/Vancouver"},
    {"Vienna", 48.2085, 16.3721, "Europe/Vienna"},
    {"Warsaw", 52.2298, 21.0118, "Europe/Warsaw"},
    {"Washington DC", 38.8951, -77.0364, "America/New_York"},
    {"Wellington", -41.2866, 174.7756, "Pacific/Auckland"},
    {"Yangon", 16.8053, 96.1561, "Asia/Yangon"},
    {"Zurich", 47.3667, 8.55, "Europe/Zurich"},
};

// Where the atlas puts a place of the earlier list more than 1 km from where that list did,
// and why.
const std::map<std::string, std::string> kMoved = {
    {"Dubai", "the gazetteer's point lies 20 km down the coast from the old town on the creek"},
    {"Lisbon", "the gazetteer's centre is 1.7 km from the earlier one"},
    {"Suva", "the gazetteer's centre is 1.8 km from the earlier one"},
    {"Toronto", "the gazetteer's centre is 1.6 km from the earlier one"},
};

// Every earlier name must still resolve. It must land within 1 km of its old point unless kMoved
// explains the distance, and it must keep the same winter and summer offsets.
TEST(Atlas, EarlierNamesResolveToTheSamePlaces)
{
    // The count must match the engine's own list of earlier names, so a name added there without a
    // row here fails at once.
    ASSERT_EQ(std::size(kEarlier), data::earlierCityNames().size());
    for (const auto &city : kEarlier) {
        SCOPED_TRACE(city.name);
        const auto *place = atlas().resolve(city.name);
        ASSERT_NE(place, nullptr);
        const double away =
            kilometres(city.latitude, city.longitude, place->latitude, place->longitude);
        // The check runs both ways: a kMoved entry whose place is back within 1 km also fails, so
        // the list cannot keep stale excuses.
        if (kMoved.count(city.name))
            EXPECT_GT(away, 1) << "no longer moved: take it off the list";
        else
            EXPECT_LE(away, 1);
        // Offsets are compared rather than zone ids, so a place now under a renamed zone passes as
        // long as its clocks agree in both seasons.
        EXPECT_EQ(offsets(place->zone), offsets(city.zone)) << place->zone;
    }
}

// The atlas must hold more than 24000 places, the ids in a broad search must be distinct, and
// every zone it hands out must be one Qt recognises.
TEST(Atlas, HoldsTheWholeGazetteerWithKnownZones)
{
    EXPECT_GT(atlas().size(), 24000u);
    std::set<std::string> ids;
    std::set<std::string> zones;
    for (const auto &city : kEarlier)
        zones.insert(atlas().resolve(city.name)->zone);
    // The sample is the places the earlier names resolve to plus a search for "san" with 1000 as
    // its second argument. "san" is the text the ranking test shows returns more than the default
    // kMaxMatches.
    for (const auto *place : atlas().search("san", 1000)) {
        // insert's second member is false for an id already seen, so a duplicate is reported by
        // its value.
        EXPECT_TRUE(ids.insert(place->id).second) << place->id;
        zones.insert(place->zone);
    }
    // QTimeZone is invalid for an id the system's zone database lacks, so each zone reached here
    // must be loadable.
    for (const auto &zone : zones)
        EXPECT_TRUE(QTimeZone(QByteArray::fromStdString(zone)).isValid()) << zone;
}

// Each former or alternate name must resolve to the same place as the name in use, and must also
// be the top result when typed into search.
TEST(Atlas, AliasesFindTheNamesInUse)
{
    // Pairs run alias first, except the Gurgaon pair, which runs the other way round. The
    // Gorakhpur pair checks a bare name against a label that carries its state.
    const std::pair<const char *, const char *> cases[] = {
        {"Banaras", "Varanasi"},
        {"Benares", "Varanasi"},
        {"Bombay", "Mumbai"},
        {"Calcutta", "Kolkata"},
        {"Madras", "Chennai"},
        {"Bangalore", "Bengaluru"},
        {"Trivandrum", "Thiruvananthapuram"},
        {"Gurugram", "Gurgaon"},
        {"Gorakhpur", "Gorakhpur, Uttar Pradesh"},
    };
    for (const auto &[alias, name] : cases) {
        SCOPED_TRACE(alias);
        const auto *place = atlas().resolve(alias);
        ASSERT_NE(place, nullptr);
        // This compares pointers: the alias and the name must yield the very same atlas entry, not
        // just an equal one.
        EXPECT_EQ(place, atlas().resolve(name));
        const auto found = atlas().search(alias);
        ASSERT_FALSE(found.empty());
        // The alias must lead the search list, not merely appear somewhere in it.
        EXPECT_EQ(found.front(), place);
    }
    // The gazetteer's most populous Gorakhpur is a data error in Haryana; ours is the city.
    EXPECT_EQ(atlas().resolve("Gorakhpur")->state, "State of Uttar Pradesh");
    // State names are compared exactly as stored: this one has no "State of" prefix, unlike Uttar
    // Pradesh above.
    EXPECT_EQ(atlas().resolve("Sagar")->state, "Madhya Pradesh");
}

// resolve accepts an id, a bare name in any letter case with blanks around it, or a label with
// state and/or country. It rejects a prefix or a state that disagrees.
TEST(Atlas, ResolvesIdsLabelsAndNamesAsStoredOrTyped)
{
    const auto *almora = atlas().resolve("Almora");
    ASSERT_NE(almora, nullptr);
    EXPECT_EQ(almora->state, "Uttarakhand");
    // An entry's id resolves back to the same entry, so an id can be kept and looked up later.
    EXPECT_EQ(atlas().resolve(almora->id), almora);
    // Lower case, surrounding blanks, a full label, name plus country alone, and a comma without a
    // following space all lead to Almora.
    const char *same[] = {"almora", "  ALMORA ", "Almora, Uttarakhand, India", "Almora, India",
                          "almora,uttarakhand"};
    for (const char *text : same)
        EXPECT_EQ(atlas().resolve(text), almora) << text;
    // Folding the accent lets the ASCII spelling and the accented one reach the same entry.
    EXPECT_EQ(atlas().resolve("Tromso"), atlas().resolve("Tromsø"));
    // Matching is exact: the empty and blank strings, the prefix "Almor", a state Almora is not
    // in, an unknown name and a digit string that is no id all give nullptr.
    const char *unknown[] = {"", "   ", "Almor", "Almora, Kerala", "Gotham", "99999999999"};
    for (const char *text : unknown)
        EXPECT_EQ(atlas().resolve(text), nullptr) << text;
    // A name shared by many places gives the most populous, or the one the state names.
    EXPECT_EQ(atlas().resolve("Springfield")->state, "Missouri");
    // A state after the comma overrides the population rule and picks Illinois over the default
    // Missouri.
    EXPECT_EQ(atlas().resolve("Springfield, Illinois")->state, "Illinois");
    EXPECT_EQ(atlas().resolve("Hyderabad")->countryCode, "IN");
    // A country after the comma works the same way, choosing the Pakistani Hyderabad over the
    // default Indian one.
    EXPECT_EQ(atlas().resolve("Hyderabad, Pakistan")->countryCode, "PK");
}

// The first result for each typed text must carry the expected English label. The cases cover an
// exact name, two swapped letters, a prefix, one extra letter, a missing accent and a partial
// state after a comma.
TEST(Atlas, SearchRanksByMatchThenPopulation)
{
    struct Case
    {
        const char *typed;
        const char *first; // label of the best match
    };
    const Case cases[] = {
        {"Almora", "Almora, Uttarakhand, India"},         // before Almoradí, Spain
        {"Almroa", "Almora, Uttarakhand, India"},         // letters swapped
        {"Kumbak", "Kumbakonam, Tamil Nadu, India"},      // a beginning
        {"Kumbhakonam", "Kumbakonam, Tamil Nadu, India"}, // a letter too many
        {"tromso", "Tromsø, Troms og Finnmark, Norway"},  // without the accent
        {"Delh", "Delhi, National Capital Territory of Delhi, India"},
        {"Delhi", "Delhi, National Capital Territory of Delhi, India"}, // before New Delhi
        {"Springfield, Ill", "Springfield, Illinois, United States of America"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const auto found = atlas().search(c.typed);
        ASSERT_FALSE(found.empty());
        // label(place, "en") builds the comma-joined name, state and country text that each
        // expected string spells out.
        EXPECT_EQ(atlas().label(*found.front(), "en"), c.first);
    }
    const auto delhi = atlas().search("Delhi");
    ASSERT_GE(delhi.size(), 2u);
    EXPECT_EQ(delhi[1]->name, "New Delhi"); // a word of the name comes after the name itself
    // Empty text gives no results rather than the whole atlas, and so does a string close to no
    // name.
    EXPECT_TRUE(atlas().search("").empty());
    EXPECT_TRUE(atlas().search("zzzzqx").empty());
    // Enough names contain "san" that the list is cut off, and the cut leaves exactly kMaxMatches
    // entries.
    EXPECT_EQ(atlas().search("san").size(), data::Atlas::kMaxMatches);
}

// Places sharing one name each come back with their own state, the most populous first.
TEST(Atlas, SpringfieldAnswersSeveralPlacesWithTheirStates)
{
    const auto found = atlas().search("Springfield");
    std::vector<std::string> states;
    for (const auto *place : found)
        if (place->name == "Springfield")
            states.push_back(place->state);
    // At least five places named exactly Springfield must appear, and no two may share a state,
    // since the state is what tells them apart in a label.
    ASSERT_GE(states.size(), 5u);
    EXPECT_EQ(std::set<std::string>(states.begin(), states.end()).size(), states.size());
    // Neighbouring entries of found are compared across as many leading places as there are
    // Springfields, and their populations must not rise down the list.
    for (std::size_t i = 1; i < states.size(); ++i)
        EXPECT_GE(found[i - 1]->population, found[i]->population);
    // The most populous Springfield leads, which matches what resolve returns for the bare name.
    EXPECT_EQ(atlas().label(*found.front(), "en"),
              "Springfield, Missouri, United States of America");
}

// label translates state and country through the language's catalog but keeps the place's own name
// as the gazetteer writes it.
TEST(Atlas, NamesStateAndCountryInTheUsersLanguage)
{
    const auto &almora = *atlas().resolve("Almora");
    EXPECT_EQ(atlas().label(almora, "hi"), "Almora, उत्तराखंड, भारत");
    // A name the language's catalog lacks stays in English, as does a language without one.
    EXPECT_EQ(atlas().label(almora, "ta"), "Almora, Uttarakhand, இந்தியா");
    EXPECT_EQ(atlas().label(almora, "en"), "Almora, Uttarakhand, India");
    // "xx" has no catalog, so every part stays in English, the same as with "en".
    EXPECT_EQ(atlas().label(almora, "xx"), "Almora, Uttarakhand, India");
    // A place with no separate state gets a two-part label of name and country, with no empty
    // middle field.
    EXPECT_EQ(atlas().label(*atlas().resolve("Singapore"), "en"), "Singapore, Singapore");
}

// Reads the installed Hindi geonames catalog, then truncated copies of it. Each copy must parse to
// fewer entries than the whole file without crashing, and a missing file gives an empty catalog.
TEST(MoCatalog, DamagedOrMissingFilesGiveFewerNamesNeverACrash)
{
    // The test depends on this system file: if it is absent, read returns nothing and the size
    // assertion below fails rather than skipping.
    const std::filesystem::path source = "/usr/share/locale/hi/LC_MESSAGES/geonames.mo";
    const auto whole = data::MoCatalog::read(source);
    ASSERT_GT(whole.size(), 100u);
    EXPECT_EQ(whole.find("IN"), "भारत");
    // find gives an empty string for a key the catalog lacks.
    EXPECT_EQ(whole.find("no such key"), "");

    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto dir = std::filesystem::temp_directory_path() / "atlas_mo_test";
    std::filesystem::create_directories(dir);
    // The cuts are 0 and 10 bytes, which fall inside the 28-byte .mo header, 30 bytes, just past
    // that header, and half the file, which cuts through the string tables.
    for (const std::size_t keep :
         {std::size_t(0), std::size_t(10), std::size_t(30), bytes.size() / 2}) {
        const auto path = dir / "cut.mo";
        // The temporary ofstream is flushed and closed at the end of this statement, before read
        // opens the file.
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(keep));
        EXPECT_LT(data::MoCatalog::read(path).size(), whole.size()) << keep;
    }
    EXPECT_EQ(data::MoCatalog::read(dir / "absent.mo").size(), 0u);
    // Removing the folder keeps a later run from finding old cut files.
    std::filesystem::remove_all(dir);
}

} // namespace
