#pragma once

#include <pugixml.hpp>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A row of a list, each text by its path inside the row ("item_basic_info/title").
using AnswerRow = std::map<std::string, std::string>;

// A gateway answer read as XML or as JSON, with the same questions for both, read by libraries of
// their own rather than the sandbox's writers. Paths are "/"-separated names below the response
// element; in JSON a number picks an array's entry ("result_list/map_data/0/item_id").
class GatewayAnswer
{
public:
    GatewayAnswer(const std::string &body, bool json);

    bool Parsed() const { return m_parsed; }

    std::string RootName() const;

    // The text of a field (a JSON number or flag as written); nothing when it is not there.
    std::optional<std::string> Text(std::string_view path) const;
    // Whether a JSON field is written as a number; in XML whether its text is all digits.
    bool IsNumber(std::string_view path) const;

    // The rows of the list at the path, and the name the rows go by (the XML element of each
    // row, the JSON name of the list's array).
    std::vector<AnswerRow> Rows(std::string_view listPath) const;
    std::string RowName(std::string_view listPath) const;

private:
    const nlohmann::json *JsonAt(std::string_view path) const;
    pugi::xml_node XmlAt(std::string_view path) const;

    bool m_json;
    bool m_parsed = false;
    nlohmann::json m_jsonAnswer;
    std::shared_ptr<pugi::xml_document> m_xmlAnswer;
};

} // namespace velmora
