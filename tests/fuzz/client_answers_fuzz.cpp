// libFuzzer target: everything the client reads from outside. The first byte picks what the
// rest is: a server answer with a status, or a stored place, person or people list. Answers
// must give an object or an ApiException for status >= 400; stored texts must give a value
// that survives its own stored form unchanged, or StoredFormError. Anything else, a crash
// or a hang is a finding.
#include "api/api.h"
#include "store/person.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void decodeAnswer(int status, const QByteArray &body)
{
    try {
        const Json answer = Api::_decode(status, body);
        check(status < 400);
        check(answer.is_object());
        (void)answer.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const ApiException &error) {
        check(status >= 400);
        check(error.status() == status);
    }
}

Json parsed(const QString &text)
{
    return Json::parse(text.toStdString(), nullptr, false);
}

void readPlace(const QString &text)
{
    const Json value = parsed(text);
    if (value.is_discarded())
        return;
    try {
        const Place place = Place::fromJson(value);
        (void)place.key();
        (void)place.query();
        check(Place::fromJson(place.toJson()) == place);
        check(People::parsePlace(QString::fromStdString(place.toJson().dump())) == place);
    } catch (const StoredFormError &) {
    }
}

void readPerson(const QString &text)
{
    const Json value = parsed(text);
    if (value.is_discarded())
        return;
    try {
        const Person person = Person::fromJson(value);
        (void)person.key();
        (void)person.body(QStringLiteral("en")).dump();
        check(Person::fromJson(person.toJson()) == person);
    } catch (const StoredFormError &) {
    }
}

void readPeople(const QString &text)
{
    try {
        const std::vector<Person> list = People::parseList(text);
        Json stored = Json::array();
        for (const auto &person : list)
            stored.push_back(person.toJson());
        check(People::parseList(QString::fromStdString(stored.dump())) == list);
    } catch (const StoredFormError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const auto *bytes = reinterpret_cast<const char *>(data);
    switch (data[0] % 4) {
    case 0: {
        const int status = 100 + (data[1] << 8 | data[2]) % 500;
        decodeAnswer(status, QByteArray(bytes + 3, qsizetype(size - 3)));
        break;
    }
    case 1:
        readPlace(QString::fromUtf8(bytes + 1, qsizetype(size - 1)));
        break;
    case 2:
        readPerson(QString::fromUtf8(bytes + 1, qsizetype(size - 1)));
        break;
    default:
        readPeople(QString::fromUtf8(bytes + 1, qsizetype(size - 1)));
        break;
    }
    return 0;
}
