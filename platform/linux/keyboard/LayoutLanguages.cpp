#include "platform/linux/keyboard/LayoutLanguages.h"

#include <fstream>
#include <iterator>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>

namespace tavelle {

namespace {

bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

const xmlNode* child(const xmlNode* node, const char* name) {
    for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (named(c, name))
            return c;
    return nullptr;
}

std::string textOf(const xmlNode* node) {
    std::string text;
    for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (c->type == XML_TEXT_NODE && c->content)
            text += reinterpret_cast<const char*>(c->content);
    const size_t start = text.find_first_not_of(" \t\n\r");
    const size_t end = text.find_last_not_of(" \t\n\r");
    return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

// configItem: <name> and <languageList><iso639Id>…
std::pair<std::string, std::vector<std::string>> readConfigItem(const xmlNode* item) {
    std::pair<std::string, std::vector<std::string>> result;
    result.first = textOf(child(item, "name"));
    for (const xmlNode* c = child(item, "languageList") ? child(item, "languageList")->children
                                                        : nullptr;
         c; c = c->next)
        if (named(c, "iso639Id"))
            result.second.push_back(textOf(c));
    return result;
}

} // namespace

Expected<LayoutLanguages> LayoutLanguages::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Expected<LayoutLanguages>::failure("cannot read " + path);
    const std::string xml{std::istreambuf_iterator<char>(in), {}};
    return parse(xml);
}

Expected<LayoutLanguages> LayoutLanguages::parse(std::string_view xml) {
    // No network, no entity expansion, no DTD loading: the file is data only.
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> document(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "evdev.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (!document)
        return Expected<LayoutLanguages>::failure("evdev.xml is not well-formed XML");
    const xmlNode* root = xmlDocGetRootElement(document.get());
    const xmlNode* list = child(root, "layoutList");
    if (!list)
        return Expected<LayoutLanguages>::failure("evdev.xml has no layoutList");
    LayoutLanguages result;
    for (const xmlNode* layout = list->children; layout; layout = layout->next) {
        if (!named(layout, "layout"))
            continue;
        auto [name, languages] = readConfigItem(child(layout, "configItem"));
        if (name.empty())
            continue;
        result.layouts_[name] = std::move(languages);
        if (std::string description = textOf(child(child(layout, "configItem"), "description"));
            !description.empty())
            result.described_.emplace(std::move(description), LayoutName{name, ""});
        const xmlNode* variants = child(layout, "variantList");
        for (const xmlNode* variant = variants ? variants->children : nullptr; variant;
             variant = variant->next) {
            if (!named(variant, "variant"))
                continue;
            auto [variantName, variantLanguages] = readConfigItem(child(variant, "configItem"));
            if (std::string description =
                    textOf(child(child(variant, "configItem"), "description"));
                !description.empty() && !variantName.empty())
                result.described_.emplace(std::move(description), LayoutName{name, variantName});
            if (!variantName.empty() && !variantLanguages.empty())
                result.variants_[name + "(" + variantName + ")"] = std::move(variantLanguages);
        }
    }
    return result;
}

std::optional<LayoutName> LayoutLanguages::describedAs(std::string_view description) const {
    if (auto found = described_.find(std::string(description)); found != described_.end())
        return found->second;
    return std::nullopt;
}

std::vector<std::string> LayoutLanguages::languages(const LayoutName& name) const {
    if (!name.variant.empty())
        if (auto found = variants_.find(name.layout + "(" + name.variant + ")");
            found != variants_.end())
            return found->second;
    if (auto found = layouts_.find(name.layout); found != layouts_.end())
        return found->second;
    return {};
}

std::optional<QuoteLanguage> LayoutLanguages::quoteLanguage(const LayoutName& name) const {
    const auto list = languages(name);
    if (list.empty())
        return std::nullopt;
    // xkeyboard-config uses ISO 639-2 (three letters), terminology or bibliographic.
    static constexpr std::pair<std::string_view, QuoteLanguage> threeLetters[] = {
        {"deu", QuoteLanguage::german},     {"ger", QuoteLanguage::german},
        {"eng", QuoteLanguage::english},    {"fra", QuoteLanguage::french},
        {"fre", QuoteLanguage::french},     {"nld", QuoteLanguage::dutch},
        {"dut", QuoteLanguage::dutch},      {"dan", QuoteLanguage::danish},
        {"swe", QuoteLanguage::swedish},    {"spa", QuoteLanguage::spanish},
        {"ita", QuoteLanguage::italian},    {"afr", QuoteLanguage::afrikaans},
        {"pol", QuoteLanguage::polish},     {"por", QuoteLanguage::portuguese},
        {"nob", QuoteLanguage::norwegianBokmal}, {"nor", QuoteLanguage::norwegianBokmal},
        {"cat", QuoteLanguage::catalan},    {"ron", QuoteLanguage::romanian},
        {"rum", QuoteLanguage::romanian},   {"ces", QuoteLanguage::czech},
        {"cze", QuoteLanguage::czech},      {"fin", QuoteLanguage::finnish},
        {"ind", QuoteLanguage::indonesian}, {"tur", QuoteLanguage::turkish},
        {"hun", QuoteLanguage::hungarian},  {"epo", QuoteLanguage::esperanto},
    };
    const std::string& code = list.front();
    for (const auto& [name, language] : threeLetters)
        if (code == name)
            return language;
    return quoteLanguageFromCode(code);
}

} // namespace tavelle
