// The reference page against the headers: every public and protected name of Vexlet and
// VexletGroup has an entry in docs/reference.md with its declaration as the header writes it, and
// every operation's entry says what it does on failure and what it costs.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whitespace runs as one space, and none beside punctuation, so that line breaks and alignment
// in either file change nothing.
std::string Squeeze(const std::string& text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = true;
            continue;
        }
        const auto word = [](char d) {
            return std::isalnum(static_cast<unsigned char>(d)) || d == '_';
        };
        if (space && !out.empty() && word(out.back()) && word(c)) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

std::string WithoutComments(const std::string& code) {
    std::string out;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code.compare(i, 2, "//") == 0) {
            i = code.find('\n', i);
            if (i == std::string::npos) break;
        } else if (code.compare(i, 2, "/*") == 0) {
            i = code.find("*/", i) + 1;
        }
        out += code[i];
    }
    return out;
}

struct Declaration {
    std::string name;       // as the reference's entry names it: Class::name
    std::string signature;  // the declaration without its body, initializer or semicolon, squeezed
    std::string shown;      // the same with its spaces, for a message
    bool operation;
};

// The public and protected declarations of class name in header: the class body's statements at
// its own depth, with inline bodies left out.
std::vector<Declaration> Declarations(const std::string& header, const std::string& name) {
    const std::string code = WithoutComments(header);
    size_t start = std::string::npos;
    // An exported class carries the library's export mark between "class" and its name.
    for (const char* opening : {"class ", "class VEXLET_API "})
        for (const char* after : {" {", " : "})
            if (start == std::string::npos) start = code.find(opening + name + after);
    if (start == std::string::npos) start = code.find("struct " + name + " {");
    std::vector<Declaration> found;
    if (start == std::string::npos) return found;
    bool open = code.compare(start, 7, "struct ") == 0;  // in a public or protected part
    int depth = 0;
    std::string statement;
    auto finish = [&] {
        std::string s = Squeeze(statement), raw = statement;
        statement.clear();
        for (const char* access : {"public:", "protected:", "private:"}) {
            if (s.rfind(access, 0) == 0) {
                open = std::string(access) != "private:";
                s = s.substr(std::string(access).size());
            }
        }
        if (!open || s.empty() || s.rfind("friend ", 0) == 0) return;
        Declaration d;
        const size_t paren = s.find('(');
        d.operation = paren != std::string::npos;
        if (!d.operation) {
            // A field: its default member initializer is no part of what a user writes.
            const size_t init = s.find('=');
            if (init != std::string::npos) s = Squeeze(s.substr(0, init));
        }
        size_t end = d.operation ? paren : s.size();
        size_t begin = end;
        while (begin > 0 && (std::isalnum(static_cast<unsigned char>(s[begin - 1])) ||
                             s[begin - 1] == '_' || s[begin - 1] == '='))
            --begin;
        if (begin > 0 && s[begin - 1] == '~') --begin;
        d.name = name + "::" + s.substr(begin, end - begin);
        d.signature = s;
        std::istringstream words(raw.substr(0, d.operation ? std::string::npos : raw.find('=')));
        for (std::string w; words >> w;) d.shown += (d.shown.empty() ? "" : " ") + w;
        found.push_back(d);
    };
    for (size_t i = code.find('{', start) + 1; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '{') {
            ++depth;
            continue;
        }
        if (c == '}') {
            if (depth == 0) break;       // the class's end
            if (--depth == 0) finish();  // an inline body ends its declaration
            continue;
        }
        if (depth > 0) continue;
        if (c == ';') {
            finish();
            continue;
        }
        statement += c;
        // An access specifier stands alone.
        if (c == ':' && i + 1 < code.size() && code[i + 1] != ':' && code[i - 1] != ':') {
            const std::string s = Squeeze(statement);
            if (s == "public:" || s == "protected:" || s == "private:") {
                open = s != "private:";
                statement.clear();
            }
        }
    }
    return found;
}

// The part of the page that holds at: from the heading before it to the next heading.
std::string Section(const std::string& page, size_t at) {
    size_t begin = page.rfind("\n#", at);
    begin = begin == std::string::npos ? 0 : begin;
    size_t end = page.find("\n#", at);
    return page.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Where the squeezed signature stands in the page, as a position in the page itself.
size_t Find(const std::string& page, const std::string& signature) {
    // Squeeze each line's start to the page's positions: the page is searched line by line
    // joined, so that a signature broken over lines is found too.
    std::string squeezed;
    std::vector<size_t> from;
    bool space = false;
    for (size_t i = 0; i < page.size(); ++i) {
        const char c = page[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = true;
            continue;
        }
        const auto word = [](char d) {
            return std::isalnum(static_cast<unsigned char>(d)) || d == '_';
        };
        if (space && !squeezed.empty() && word(squeezed.back()) && word(c)) {
            squeezed += ' ';
            from.push_back(i);
        }
        space = false;
        squeezed += c;
        from.push_back(i);
    }
    const size_t at = squeezed.find(signature);
    return at == std::string::npos ? std::string::npos : from[at];
}

TEST(Reference, EveryPublicAndProtectedNameHasAnEntry) {
    const std::string page = Read(VEXLET_REFERENCE);
    ASSERT_FALSE(page.empty()) << VEXLET_REFERENCE << " is missing or empty";
    const struct {
        const char* header;
        const char* name;
        size_t least;  // a floor on what the parser finds, so that a broken parse cannot pass
    } classes[] = {{VEXLET_SOURCE "/include/vexlet/Vexlet.h", "Vexlet", 60},
                   {VEXLET_SOURCE "/include/vexlet/VexletGroup.h", "VexletGroup", 11},
                   {VEXLET_SOURCE "/include/vexlet/Vexlet.h", "POINT", 2},
                   {VEXLET_SOURCE "/include/vexlet/Vexlet.h", "RECT", 4}};
    for (const auto& c : classes) {
        const std::vector<Declaration> found = Declarations(Read(c.header), c.name);
        EXPECT_GE(found.size(), c.least) << "the declarations of " << c.name << " in " << c.header;
        for (const Declaration& d : found) {
            const size_t at = Find(page, d.signature);
            if (at == std::string::npos) {
                ADD_FAILURE() << "docs/reference.md has no entry for " << d.name
                              << ": add one with its declaration as the header gives it:\n    "
                              << d.shown << ";";
                continue;
            }
            if (!d.operation) continue;
            const std::string section = Section(page, at);
            for (const char* part : {"On failure", "Cost"})
                EXPECT_NE(section.find(part), std::string::npos)
                    << "the entry of " << d.name << " (" << d.shown << ") says no \"" << part
                    << "\"";
        }
    }
}

// The parser itself, on a class of every kind of member: a field with and without an initializer,
// an inline body, a declaration over two lines, an operator, a private part left out.
TEST(Reference, TheParserFindsEveryKindOfMember) {
    const std::string header = R"(
class Thing {
protected:
    int m_hidden;  // a field; comments go
public:
    float m_x = 0.0f;
    Thing();
    virtual ~Thing();
    Thing& operator=(const Thing&) = delete;
    int min(int a, int b) { return a < b ? a : b; }
    long Area(Thing* other,
              bool exact = false);
private:
    struct Inner { int x; };
    int m_private;
public:
    void Last() const;
};)";
    const std::vector<Declaration> found = Declarations(header, "Thing");
    std::vector<std::string> names, signatures;
    for (const Declaration& d : found) {
        names.push_back(d.name);
        signatures.push_back(d.signature);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Thing::m_hidden", "Thing::m_x", "Thing::Thing",
                                               "Thing::~Thing", "Thing::operator=", "Thing::min",
                                               "Thing::Area", "Thing::Last"}));
    EXPECT_EQ(signatures[1], "float m_x");
    EXPECT_EQ(signatures[4], "Thing&operator=(const Thing&)=delete");
    EXPECT_EQ(signatures[5], "int min(int a,int b)");
    EXPECT_EQ(signatures[6], "long Area(Thing*other,bool exact=false)");
    EXPECT_NE(Find("x\n```cpp\nlong Area(Thing* other, bool exact = false);\n```", signatures[6]),
              std::string::npos);
    EXPECT_EQ(Find("long Area(Thing* other);", signatures[6]), std::string::npos);
}

}  // namespace
