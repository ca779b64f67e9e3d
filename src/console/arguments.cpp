#include "console/arguments.h"

#include "console/decimal.h"
#include "console/guillemets.h"

namespace liaison {

namespace {

// The options whose value is a list of numbers between commas, and its form.
struct ListForm {
  const char* option;
  const char* form;
};
constexpr ListForm kListForms[] = {
    {"--zone", "XMIN,XMAX,YMIN,YMAX"}, {"--mobile", "X,Y,Z"}, {"--origine", "LAT,LON"}};

// Whether a word is a number, or numbers with commas, as a list given in
// separate words is: "-24", "18,", "-6,18".
bool listPart(const std::string& word) {
  std::size_t at = 0;
  bool any = false;
  while (at <= word.size()) {
    std::size_t comma = word.find(',', at);
    if (comma == std::string::npos) comma = word.size();
    if (comma > at) {
      if (!wholeDouble(word.substr(at, comma - at))) return false;
      any = true;
    }
    at = comma + 1;
  }
  return any;
}

// The items of a list's text, empty ones left out.
std::size_t itemsOf(const std::string& text) {
  std::size_t items = 0;
  for (std::size_t at = 0; at < text.size(); ++at)
    if (text[at] != ',' && (at == 0 || text[at - 1] == ',')) ++items;
  return items;
}

// For a list option whose value lacks items and whose next arguments are
// numbers: "OPTION : FORM attendu en un seul argument, ..." with the words
// it was given in; nothing otherwise.
std::optional<std::string> splitList(const std::vector<std::string>& args, std::size_t next,
                                     const std::string& name, const std::string& value) {
  for (const ListForm& list : kListForms) {
    if (name != list.option) continue;
    const std::size_t items = itemsOf(list.form);
    std::string words = value;
    std::size_t i = next;
    for (std::size_t have = itemsOf(value); have < items && i < args.size() && listPart(args[i]);
         ++i) {
      words += " " + args[i];
      have += itemsOf(args[i]);
    }
    if (i == next) return std::nullopt;
    return name + " : " + list.form + " attendu en un seul argument, sans blanc, " +
           guillemets(words) + " lu";
  }
  return std::nullopt;
}

}  // namespace

std::optional<Arguments> parse(const std::vector<std::string>& args,
                               const std::vector<std::string>& withValue,
                               const std::vector<std::string>& flags, std::string& problem) {
  Arguments parsed;
  auto known = [](const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
      if (n == name) return true;
    return false;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (name.rfind("--", 0) == 0 && name.find('=') != std::string::npos) {
      value = name.substr(name.find('=') + 1);
      name = name.substr(0, name.find('='));
    }
    if (known(withValue, name)) {
      if (!value) {
        if (i + 1 >= args.size()) {
          problem = name + " attend une valeur";
          return std::nullopt;
        }
        value = args[++i];
      }
      if (std::optional<std::string> split = splitList(args, i + 1, name, *value)) {
        problem = *split;
        return std::nullopt;
      }
      if (parsed.values.count(name)) {
        problem = name + " donne deux fois";
        return std::nullopt;
      }
      parsed.values[name] = *value;
    } else if (known(flags, name) && !value) {
      parsed.flags[name] = true;
    } else if (name.size() > 1 && name[0] == '-') {
      problem = "option inconnue : " + args[i];
      return std::nullopt;
    } else {
      parsed.positional.push_back(args[i]);
    }
  }
  return parsed;
}

}  // namespace liaison
