#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

using Json = nlohmann::ordered_json;

// Read-only view over a server answer with the app's reading rules: a missing or mistyped
// field reads as empty, a list that is not a JSON array reads as empty, and a flag is on
// only for JSON true. A view borrows its JSON; keep it inside the scope that owns the value.
class JsonView
{
public:
    JsonView();
    JsonView(const Json &value); // NOLINT: views are made implicitly from answers

    const Json &json() const { return *_value; }
    bool isNull() const { return _value->is_null(); }
    bool isObject() const { return _value->is_object(); }
    bool isArray() const { return _value->is_array(); }
    bool isString() const { return _value->is_string(); }
    bool has(std::string_view key) const;

    // The field, or an empty view when this is not an object or has no such key.
    JsonView operator[](std::string_view key) const;
    // The element of a list, or an empty view.
    JsonView at(std::size_t index) const;

    bool flag(std::string_view key) const;
    std::vector<JsonView> list(std::string_view key) const;
    QString text(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    bool isWhole(std::string_view key) const;

    // The same rules applied to the viewed value itself.
    bool flag() const;
    std::vector<JsonView> list() const;
    QString text() const;
    std::optional<double> number() const;
    bool isWhole() const; // a JSON integer, as opposed to 66.0
    std::vector<std::string> keys() const;

private:
    const Json &field(std::string_view key) const;
    const Json *_value;
};

// The text form of any JSON value: texts as they are, null as "", numbers and the rest in
// their JSON form.
QString jsonText(const Json &value);
