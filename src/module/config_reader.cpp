#include <cstddef>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "module/config.hpp"

namespace {

constexpr std::size_t MAX_NESTING = 127;

// A parsed JSON value that keeps what the reading rules look at and the library's own tree
// drops: every member of an object, repeated names included, and whether a number was written
// as a plain unsigned integer.
struct Node {
    // Other: booleans and every number that is not a plain unsigned integer.
    enum class Kind { Null, Unsigned, String, Array, Object, Other };
    Kind kind = Kind::Other;
    std::uint64_t number = 0;
    std::string text;
    std::vector<std::string> names;  // of an object, parallel to elements
    std::vector<Node> elements;
};

Node make_node(Node::Kind kind, std::uint64_t number = 0, std::string text = {}) {
    Node node;
    node.kind = kind;
    node.number = number;
    node.text = std::move(text);
    return node;
}

class TreeBuilder {
  public:
    using json = nlohmann::json;

    bool null() { return add_value(make_node(Node::Kind::Null)); }
    bool boolean(bool) { return add_value(make_node(Node::Kind::Other)); }
    // Only numbers written with a minus arrive here.
    bool number_integer(json::number_integer_t) { return add_value(make_node(Node::Kind::Other)); }
    bool number_unsigned(json::number_unsigned_t value) {
        return add_value(make_node(Node::Kind::Unsigned, value));
    }
    bool number_float(json::number_float_t, const std::string&) {
        return add_value(make_node(Node::Kind::Other));
    }
    bool string(std::string& value) {
        return add_value(make_node(Node::Kind::String, 0, std::move(value)));
    }
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(Node::Kind::Object); }
    bool key(std::string& name) {
        open_.back()->names.push_back(std::move(name));
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Node::Kind::Array); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

    Node root;

  private:
    bool add_value(Node node) {
        add(std::move(node));
        return true;
    }
    Node* add(Node node) {
        if (open_.empty()) {
            root = std::move(node);
            return &root;
        }
        // Parents only grow while they are innermost, so the pointers in open_ stay valid.
        open_.back()->elements.push_back(std::move(node));
        return &open_.back()->elements.back();
    }
    bool open(Node::Kind kind) {
        if (open_.size() >= MAX_NESTING) return false;
        open_.push_back(add(make_node(kind)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    std::vector<Node*> open_;
};

std::optional<std::map<std::string, std::uint8_t>> read_thresholds(const Node& node) {
    if (node.kind != Node::Kind::Object) return std::nullopt;
    std::map<std::string, std::uint8_t> thresholds;
    for (std::size_t i = 0; i < node.names.size(); ++i) {
        const Node& value = node.elements[i];
        if (value.kind != Node::Kind::Unsigned || value.number > 255) return std::nullopt;
        thresholds.insert_or_assign(node.names[i], static_cast<std::uint8_t>(value.number));
    }
    return thresholds;
}

std::optional<std::map<std::string, std::string>> read_key_assignments(const Node& node) {
    if (node.kind != Node::Kind::Object) return std::nullopt;
    std::map<std::string, std::string> keys;
    for (std::size_t i = 0; i < node.names.size(); ++i) {
        const Node& value = node.elements[i];
        if (value.kind != Node::Kind::String) return std::nullopt;
        keys.insert_or_assign(node.names[i], value.text);
    }
    return keys;
}

// "German" or "English", or an object whose single member has that name and the value null.
std::optional<Language> read_language(const Node& node) {
    if (node.kind == Node::Kind::String) return language_from_json_name(node.text);
    if (node.kind == Node::Kind::Object && node.names.size() == 1 &&
        node.elements[0].kind == Node::Kind::Null) {
        return language_from_json_name(node.names[0]);
    }
    return std::nullopt;
}

// The single member of that name; nothing when it is missing or given more than once.
const Node* only_member(const Node& object, std::string_view name) {
    const Node* found = nullptr;
    for (std::size_t i = 0; i < object.names.size(); ++i) {
        if (object.names[i] != name) continue;
        if (found != nullptr) return nullptr;
        found = &object.elements[i];
    }
    return found;
}

std::optional<TreadGridConfig> read_record(const Node& root) {
    const Node* thresholds = nullptr;
    const Node* key_assignments = nullptr;
    const Node* language = nullptr;
    if (root.kind == Node::Kind::Object) {
        thresholds = only_member(root, "thresholds");
        key_assignments = only_member(root, "key_assignments");
        language = only_member(root, "language");
        if (!thresholds || !key_assignments || !language) return std::nullopt;
    } else if (root.kind == Node::Kind::Array && root.elements.size() == 3) {
        thresholds = &root.elements[0];
        key_assignments = &root.elements[1];
        language = &root.elements[2];
    } else {
        return std::nullopt;
    }
    auto threshold_map = read_thresholds(*thresholds);
    auto key_map = read_key_assignments(*key_assignments);
    const auto read_language_value = read_language(*language);
    if (!threshold_map || !key_map || !read_language_value) return std::nullopt;
    // Built member by member so the defaults' language detection does not run.
    return TreadGridConfig{std::move(*threshold_map), std::move(*key_map), *read_language_value};
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string content;
    char chunk[4096];
    while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
        content.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    // A directory opens on some systems and fails only on reading.
    if (in.bad()) return std::nullopt;
    return content;
}

}  // namespace

std::optional<TreadGridConfig> TreadGridConfig::parse(std::string_view text) {
    // The library would skip a byte-order mark without a word; the file must not carry one.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
    // The lexer takes a NUL byte for the end of the input and would never look at what
    // follows. A NUL is valid nowhere in JSON text, so it makes the file unusable.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    // The lexer rejects ill-formed UTF-8 inside strings, and any byte above 0x7F outside
    // them is a syntax error, so a text that parses is valid UTF-8 as a whole.
    TreeBuilder builder;
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
    return read_record(builder.root);
}

TreadGridConfig TreadGridConfig::load_or_default(const std::filesystem::path& path) {
    try {
        if (auto text = read_whole_file(path)) {
            if (auto record = parse(*text)) return std::move(*record);
        }
    } catch (const std::exception&) {
        // Whatever went wrong, the file is unusable and the defaults stand in.
    }
    return TreadGridConfig{};
}
