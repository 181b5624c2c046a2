#pragma once
// The help topics of the app, in the format the client's help page reads.
#include <nlohmann/json.hpp>

#include <string>

namespace help {

// {"id", "icon", "title", "summary", "purpose", "steps", "flow", "tips", "tags", ...} for
// every screen; "i18n" maps a language code to the fields written in it.
const nlohmann::ordered_json &topics();

// The topic with the fields of `lang` where it has them and English otherwise, without
// "i18n".
nlohmann::ordered_json localized(const nlohmann::ordered_json &topic, const std::string &lang);

} // namespace help
