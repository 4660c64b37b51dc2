/*
 * Turns a page's HTML into its title, first picture and links in two passes. Bounder first copies
 * the page into a smaller plain one: bare tags, the href of links, the src of pictures, and text,
 * all within the limits. gumbo then parses only that copy, with its memory taken from an Arena,
 * and readPage() walks the tree with a stack of its own and resolves the addresses. The tree goes
 * when the arena does, so whatever is kept has to be copied into the Page before readPage()
 * returns.
 */
#include "platform/PageReader.h"

#include "platform/PageUrls.h"

#include <gumbo.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

namespace platform {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The longest prefix of s within max bytes that does not cut a UTF-8 character.
size_t wholeCharacters(std::string_view s, size_t max) {
    if (s.size() <= max) return s.size();
    // A byte of the form 10xxxxxx continues a character, so the cut steps back to where that
    // character starts: "abcdé" has 6 bytes, and a max of 5 lands inside the é and gives 4.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

// One pass over the page that writes the bounded page gumbo is given (see the header). Tags are
// read as the HTML tokenizer reads them (quoted values may hold '>'); what this pass makes of an
// odd page need not match a browser, as gumbo only ever sees the plain page written here.
class Bounder {
public:
    // The cut at maxBytes may fall inside a tag; startTag() then finds no end and the page stops
    // before it. limits is held by reference and has to outlive the Bounder.
    Bounder(std::string_view page, const PageLimits& limits)
        : in_(page.substr(0, std::min(page.size(), limits.maxBytes))), limits_(limits) {
        out_.reserve(std::min<size_t>(in_.size(), 64 * 1024));
    }

    // Each turn writes the text up to the next '<' and then calls one handler, which moves i_ past
    // that '<' or sets stopped_; what was written so far is then the page. The result is moved
    // out, so run() is good for one call.
    std::string run() {
        while (i_ < in_.size() && !stopped_) {
            const void* lt = std::memchr(in_.data() + i_, '<', in_.size() - i_);
            const size_t at = lt ? static_cast<const char*>(lt) - in_.data() : in_.size();
            text(i_, at);
            i_ = at;
            if (i_ >= in_.size()) break;
            const char next = i_ + 1 < in_.size() ? in_[i_ + 1] : '\0';
            if (letter(next)) startTag();
            else if (next == '/') endTag();
            else if (next == '!' && in_.compare(i_, 4, "<!--") == 0) comment();
            else if (next == '!' || next == '?') skipPast('>');
            else text(i_, i_ + 1), ++i_; // a '<' of the text
        }
        return std::move(out_);
    }

private:
    // Past maxTextBytes text is dropped but tags still go through, so later links are found, if
    // without their text.
    void text(size_t from, size_t to) {
        if (to <= from || textLeft() == 0) return;
        const std::string_view s = in_.substr(from, to - from);
        const size_t n = wholeCharacters(s, textLeft());
        for (size_t k = 0; k < n; ++k) {
            if (s[k] == '<') out_ += "&lt;";
            else out_ += s[k];
        }
        // Counts the page's bytes, not the written ones: "a<b" counts 3 and writes 6.
        text_ += n;
    }
    size_t textLeft() const { return limits_.maxTextBytes - std::min(text_, limits_.maxTextBytes); }

    // A tag more than the bound allows ends the page here.
    bool countTag() {
        if (tags_ >= limits_.maxTags) {
            stopped_ = true;
            return false;
        }
        ++tags_;
        return true;
    }

    void skipBlanks(size_t& j) const {
        while (j < in_.size() && blank(in_[j])) ++j;
    }
    void skipPast(char c) {
        const size_t e = in_.find(c, i_ + 1);
        i_ = e == std::string_view::npos ? in_.size() : e + 1;
    }
    size_t nameEnd(size_t j) const {
        while (j < in_.size() && !blank(in_[j]) && in_[j] != '/' && in_[j] != '>') ++j;
        return j;
    }

    // Reads one tag to its '>' and writes it anew with at most one attribute. j runs ahead and i_
    // is set only once the whole tag is read; a tag or quote left open stops the page with nothing
    // of it written.
    void startTag() {
        size_t j = nameEnd(i_ + 1);
        const std::string name = lower(in_.substr(i_ + 1, j - i_ - 1));
        const char* wanted = name == "a" ? "href" : name == "img" ? "src" : nullptr;
        std::string_view kept;
        bool haveKept = false;
        for (;;) {
            while (j < in_.size() && (blank(in_[j]) || in_[j] == '/')) ++j;
            if (j >= in_.size()) { // a tag the page never closes is no tag
                stopped_ = true;
                return;
            }
            if (in_[j] == '>') {
                ++j;
                break;
            }
            // The first character is taken whatever it is, even '=', so each turn of the loop
            // moves on.
            const size_t nameStart = j++;
            while (j < in_.size() && !blank(in_[j]) && in_[j] != '/' && in_[j] != '>' && in_[j] != '=') ++j;
            const std::string_view attr = in_.substr(nameStart, j - nameStart);
            std::string_view value;
            skipBlanks(j);
            if (j < in_.size() && in_[j] == '=') {
                ++j;
                skipBlanks(j);
                if (j < in_.size() && (in_[j] == '"' || in_[j] == '\'')) {
                    const size_t close = in_.find(in_[j], j + 1);
                    if (close == std::string_view::npos) {
                        stopped_ = true;
                        return;
                    }
                    value = in_.substr(j + 1, close - j - 1);
                    j = close + 1;
                } else {
                    const size_t v = j;
                    while (j < in_.size() && !blank(in_[j]) && in_[j] != '>') ++j;
                    value = in_.substr(v, j - v);
                }
            }
            // The first of a name counts, as in HTML.
            if (wanted && !haveKept && attr.size() == std::strlen(wanted) &&
                strncasecmp(attr.data(), wanted, attr.size()) == 0) {
                haveKept = true;
                kept = value;
            }
        }
        i_ = j;
        // A tag with an overlong name is dropped uncounted and before the content rules below, so
        // what follows it is read as ordinary page.
        if (name.size() > 32 || !countTag()) return;
        out_ += '<';
        out_ += name;
        // A longer address is left out whole, as a cut one would lead elsewhere; the link then has
        // no href and readPage() passes it over.
        if (haveKept && kept.size() <= limits_.maxUrlBytes) {
            out_ += ' ';
            out_ += wanted;
            out_ += "=\"";
            // '&' stays as it is, so gumbo decodes the page's entities once. A '"' can come from a
            // value in single quotes and would end ours early.
            for (char c : kept) {
                if (c == '"') out_ += "&quot;";
                else out_ += c;
            }
            out_ += '"';
        }
        out_ += '>';
        // Elements whose content is not markup: scripts and styles are left out, a title's or
        // text area's content is text, and after <plaintext> everything is.
        static const char* const raw[] = {"script", "style", "xmp", "iframe", "noembed", "noframes", "noscript"};
        if (name == "plaintext") {
            text(i_, in_.size());
            i_ = in_.size();
        } else if (name == "title" || name == "textarea") {
            const size_t close = closing(name);
            // Tags inside a title are text here: '<' goes out as "&lt;", which gumbo turns back in
            // these two elements.
            text(i_, close);
            i_ = close;
        } else if (std::find(std::begin(raw), std::end(raw), name) != std::end(raw)) {
            // i_ is left on the closing tag itself, so the next turn of run() writes it through
            // endTag(). Without one, the rest of the page is skipped.
            i_ = closing(name);
        }
    }

    // Where "</name" next starts (letter case aside), or the end of the page.
    size_t closing(const std::string& name) const {
        for (size_t j = i_; j < in_.size();) {
            const void* lt = std::memchr(in_.data() + j, '<', in_.size() - j);
            if (!lt) break;
            j = static_cast<const char*>(lt) - in_.data();
            // Where the character after the name would be. It has to end the name, so "</titles>"
            // does not close a title.
            const size_t after = j + 2 + name.size();
            if (j + 1 < in_.size() && in_[j + 1] == '/' && after <= in_.size() &&
                strncasecmp(in_.data() + j + 2, name.data(), name.size()) == 0 &&
                (after == in_.size() || blank(in_[after]) || in_[after] == '/' || in_[after] == '>'))
                return j;
            ++j;
        }
        return in_.size();
    }

    void endTag() {
        if (i_ + 2 >= in_.size() || !letter(in_[i_ + 2])) { // "</>" and other odd ones: nothing
            skipPast('>');
            return;
        }
        const size_t j = nameEnd(i_ + 2);
        const std::string name = lower(in_.substr(i_ + 2, j - i_ - 2));
        const size_t close = in_.find('>', j);
        if (close == std::string_view::npos) {
            stopped_ = true;
            return;
        }
        i_ = close + 1;
        // End tags count toward maxTags too: "<b>x</b>" takes two.
        if (name.size() > 32 || !countTag()) return;
        out_ += "</";
        out_ += name;
        out_ += '>';
    }

    void comment() {
        // "<!-->" and "<!--->" are whole comments.
        size_t j = i_ + 4;
        // run() has matched all of "<!--", so j is at most the page's length; beyond it compare()
        // would throw.
        if (in_.compare(j, 1, ">") == 0) j += 1;
        else if (in_.compare(j, 2, "->") == 0) j += 2;
        else {
            const size_t e = in_.find("-->", j);
            j = e == std::string_view::npos ? in_.size() : e + 3;
        }
        i_ = j;
    }

    std::string_view in_;
    const PageLimits& limits_;
    std::string out_;
    size_t i_ = 0, tags_ = 0, text_ = 0;
    bool stopped_ = false;
};

const GumboAttribute* attribute(const GumboElement& e, const char* name) {
    return gumbo_get_attribute(&e.attributes, name);
}

// The text under node, blanks folded, at most max bytes (cut at a character).
std::string textOf(const GumboNode* node, size_t max) {
    std::string out;
    bool pendingBlank = false;
    std::vector<const GumboNode*> stack{node};
    while (!stack.empty() && out.size() < max) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA) {
            // Reads a few bytes past max so that wholeCharacters() can see whether the cut falls
            // inside a character; stopping at max exactly could leave half of one.
            for (const char* c = n->v.text.text; *c && out.size() < max + 4; ++c) {
                // A run of blanks becomes one ' ', written only when a character follows, even one
                // from a later node: " a   b " gives "a b".
                if (blank(*c)) pendingBlank = !out.empty();
                else {
                    if (pendingBlank) out += ' ';
                    pendingBlank = false;
                    out += *c;
                }
            }
        } else if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
            const GumboVector& kids = n->v.element.children;
            // Pushed last to first, so the first child is taken next and the text keeps the page's
            // order.
            for (unsigned k = kids.length; k > 0; --k) stack.push_back(static_cast<const GumboNode*>(kids.data[k - 1]));
        }
    }
    out.resize(wholeCharacters(out, max));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// gumbo's memory: taken from blocks that go all at once, so the tree is never freed node by node
// (gumbo's own destructor recurses as deep as the tree is).
class Arena {
public:
    static void* allocate(void* self, size_t n) { return static_cast<Arena*>(self)->take(n); }
    // Does nothing: a buffer gumbo gives back stays in its block until the Arena goes.
    static void release(void*, void*) {}

private:
    void* take(size_t n) {
        // Rounded up to the alignment of max_align_t, a power of two: with 16, a request of 20
        // takes 32, and the next piece starts aligned as well.
        n = (n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
        // What is left of the old block is not used again. A request over 64 KB gets a block of
        // its own size. Older blocks stay where they are, so pointers into them hold.
        if (blocks_.empty() || used_ + n > size_) {
            size_ = std::max<size_t>(n, 64 * 1024);
            blocks_.push_back(std::make_unique<std::max_align_t[]>(size_ / sizeof(std::max_align_t) + 1));
            used_ = 0;
        }
        void* p = reinterpret_cast<char*>(blocks_.back().get()) + used_;
        used_ += n;
        return p;
    }
    std::vector<std::unique_ptr<std::max_align_t[]>> blocks_;
    size_t used_ = 0, size_ = 0;
};

std::string trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

} // namespace

Page readPage(std::string_view html, const std::string& pageUrl, const PageLimits& limits) {
    const std::string bounded = Bounder(html, limits).run();
    Arena arena;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &Arena::allocate;
    options.deallocator = &Arena::release;
    options.userdata = &arena;
    options.max_errors = 0; // nothing reads them
    GumboOutput* output = gumbo_parse_with_options(&options, bounded.data(), bounded.size());
    Page page;
    bool haveTitle = false;
    std::string heading; // the first <h1>: a page without a title is named by it
    // Document order, without recursion: the tree is as deep as the page's tags allow.
    std::vector<const GumboNode*> stack{output->document};
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        const GumboVector* kids = nullptr;
        if (n->type == GUMBO_NODE_DOCUMENT) kids = &n->v.document.children;
        if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
            const GumboElement& e = n->v.element;
            kids = &e.children;
            if (e.tag == GUMBO_TAG_TITLE && !haveTitle) {
                // The first title settles it even when it is empty: a later one is not read, and
                // the heading steps in.
                haveTitle = true;
                page.title = textOf(n, limits.maxTextLength);
            } else if (e.tag == GUMBO_TAG_H1 && heading.empty()) {
                // An h1 without text leaves heading empty, so the next one is tried.
                heading = textOf(n, limits.maxTextLength);
            } else if (e.tag == GUMBO_TAG_IMG && page.picture.empty()) {
                if (const GumboAttribute* src = attribute(e, "src"))
                    if (const std::string s = trimmed(src->value);
                        !s.empty() && strncasecmp(s.c_str(), "javascript:", 11) != 0)
                        page.picture = resolveUrl(pageUrl, s);
            } else if (e.tag == GUMBO_TAG_A && page.links.size() < limits.maxLinks) {
                // An <a> without a usable address gives no entry and takes none of maxLinks.
                const GumboAttribute* href = attribute(e, "href");
                const std::string h = href ? trimmed(href->value) : "";
                if (!h.empty() && strncasecmp(h.c_str(), "javascript:", 11) != 0)
                    if (std::string url = resolveUrl(pageUrl, h); !url.empty())
                        page.links.push_back({std::move(url), textOf(n, limits.maxTextLength)});
            }
        }
        // Children of links and headings are walked too, so a picture inside a link is still
        // found.
        if (kids)
            for (unsigned k = kids->length; k > 0; --k)
                stack.push_back(static_cast<const GumboNode*>(kids->data[k - 1]));
    }
    if (page.title.empty()) page.title = std::move(heading);
    return page; // the arena takes the tree with it
}

} // namespace platform
