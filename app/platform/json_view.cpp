#include "platform/json_view.h"

namespace {
const Json &emptyJson()
{
    static const Json empty;
    return empty;
}
} // namespace

JsonView::JsonView() : _value(&emptyJson()) {}

JsonView::JsonView(const Json &value) : _value(&value) {}

const Json &JsonView::field(std::string_view key) const
{
    if (!_value->is_object())
        return emptyJson();
    const auto found = _value->find(key);
    return found == _value->end() ? emptyJson() : *found;
}

bool JsonView::has(std::string_view key) const
{
    return _value->is_object() && _value->contains(key);
}

JsonView JsonView::operator[](std::string_view key) const
{
    return JsonView(field(key));
}

JsonView JsonView::at(std::size_t index) const
{
    if (!_value->is_array() || index >= _value->size())
        return {};
    return JsonView((*_value)[index]);
}

bool JsonView::flag(std::string_view key) const
{
    return (*this)[key].flag();
}

std::vector<JsonView> JsonView::list(std::string_view key) const
{
    return (*this)[key].list();
}

QString JsonView::text(std::string_view key) const
{
    return (*this)[key].text();
}

std::optional<double> JsonView::number(std::string_view key) const
{
    return (*this)[key].number();
}

bool JsonView::isWhole(std::string_view key) const
{
    return (*this)[key].isWhole();
}

bool JsonView::flag() const
{
    return _value->is_boolean() && _value->get<bool>(); // "true", 1 and absent are all off
}

std::vector<JsonView> JsonView::list() const
{
    if (!_value->is_array())
        return {};
    return std::vector<JsonView>(_value->begin(), _value->end());
}

QString JsonView::text() const
{
    return jsonText(*_value);
}

std::optional<double> JsonView::number() const
{
    if (!_value->is_number())
        return std::nullopt;
    return _value->get<double>();
}

bool JsonView::isWhole() const
{
    return _value->is_number_integer();
}

std::vector<std::string> JsonView::keys() const
{
    std::vector<std::string> result;
    if (_value->is_object())
        for (const auto &item : _value->items())
            result.push_back(item.key());
    return result;
}

QString jsonText(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}
