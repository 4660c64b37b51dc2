/*
 * Joins link references to their page's address and decides which addresses a web view may load.
 * resolveUrl cuts base and reference into parts, glues the pieces that apply and folds dot
 * segments in the path. pageSource sorts an address into web page, file under the resource folder
 * or refusal. Both work on plain text without state between calls, and percent escapes are not
 * decoded here.
 */
#include "platform/PageUrls.h"

#include "engine/Files.h"
#include "engine/net/Url.h"

#include <cctype>
#include <vector>

namespace platform {

namespace {

namespace fs = std::filesystem;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The length of a leading "scheme:", or 0.
size_t schemeLength(const std::string& s) {
    // The cast matters: isalpha on a negative char is undefined, and bytes of UTF-8 text can be
    // negative.
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return 0;
    for (size_t i = 1; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ':') return i + 1;
        // A slash ends the search, so a colon later in a relative path such as "a/b:c" is not
        // taken for a scheme.
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

struct Parts {
    std::string scheme, authority, path, query, fragment; // scheme with ':', authority with "//"
};

// Each part keeps its delimiter, so the five parts joined in order give url again; an absent part
// is an empty string.
Parts split(const std::string& url) {
    Parts p;
    size_t i = schemeLength(url);
    p.scheme = url.substr(0, i);
    if (url.compare(i, 2, "//") == 0) {
        size_t end = url.find_first_of("/?#", i + 2);
        if (end == std::string::npos) end = url.size();
        p.authority = url.substr(i, end - i);
        i = end;
    }
    size_t q = url.find_first_of("?#", i);
    if (q == std::string::npos) q = url.size();
    p.path = url.substr(i, q - i);
    if (q < url.size() && url[q] == '?') {
        size_t f = url.find('#', q);
        if (f == std::string::npos) f = url.size();
        p.query = url.substr(q, f - q);
        q = f;
    }
    if (q < url.size()) p.fragment = url.substr(q);
    return p;
}

// "." and ".." segments taken out of a path.
std::string removeDots(const std::string& path) {
    std::vector<std::string> out;
    size_t i = 0;
    const bool absolute = !path.empty() && path[0] == '/';
    if (absolute) i = 1;
    bool trailing = false;
    // The bound is <= so that a path ending in a slash yields one last empty segment: "/a/" gives
    // "a" and "", which join to "/a/" again.
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        const std::string seg = path.substr(i, j - i);
        trailing = seg == "." || seg == "..";
        if (seg == "..") {
            // A ".." above the root is dropped: "/../x" becomes "/x".
            if (!out.empty()) out.pop_back();
        } else if (seg != ".") {
            out.push_back(seg);
        }
        i = j + 1;
    }
    std::string r = absolute ? "/" : "";
    for (size_t k = 0; k < out.size(); ++k) r += (k ? "/" : "") + out[k];
    // A final dot segment names a folder, so "/a/b/.." becomes "/a/" and not "/a".
    if (trailing && (r.empty() || r.back() != '/')) r += "/";
    return r;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n\f");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n\f");
    return s.substr(b, e - b + 1);
}

} // namespace

std::string resolveUrl(const std::string& base, const std::string& refIn) {
    std::string ref = trim(refIn); // not const: returned as it is, it moves
    if (schemeLength(ref)) return ref;
    const Parts b = split(base);
    if (b.scheme.empty()) return "";
    if (ref.compare(0, 2, "//") == 0) return b.scheme + ref;
    const std::string head = b.scheme + b.authority;
    // An empty reference means the page itself, without the base's fragment.
    if (ref.empty()) return head + b.path + b.query;
    if (ref[0] == '#') return head + b.path + b.query + ref;
    if (ref[0] == '?') return head + b.path + ref;
    const Parts r = split(ref);
    std::string path;
    if (ref[0] == '/') {
        path = r.path;
    } else {
        // A base with a host but no path counts as "/", or the host and the relative path would
        // run together.
        const std::string basePath = b.path.empty() && !b.authority.empty() ? "/" : b.path;
        const size_t slash = basePath.rfind('/');
        // The base's last segment is replaced: "/a/b/c" with "../d" gives "/a/b/../d", which
        // removeDots folds to "/a/d".
        path = (slash == std::string::npos ? "" : basePath.substr(0, slash + 1)) + r.path;
    }
    return head + removeDots(path) + r.query + r.fragment;
}

std::optional<PageSource> pageSource(const std::string& url, const fs::path& resourceFolder) {
    if (engine::originOf(url)) return PageSource{url, ""};
    if (resourceFolder.empty()) return std::nullopt;
    const size_t scheme = schemeLength(url);
    std::string relative;
    std::error_code ec;
    const fs::path root = fs::absolute(resourceFolder, ec).lexically_normal();
    if (ec) return std::nullopt;
    if (scheme == 0) {
        // Query and fragment are dropped for pages of the folder, so the url returned has neither.
        relative = url.substr(0, url.find_first_of("?#"));
    } else if (lower(url.substr(0, scheme)) == "file:" && url.compare(scheme, 3, "///") == 0) {
        // Only "file:///path": a file URL naming a host is no file of ours.
        const fs::path file = fs::path(url.substr(scheme + 2, url.find_first_of("?#") - scheme - 2)).lexically_normal();
        const fs::path inside = file.lexically_relative(root);
        // Normalizing first exposes climbing paths: with root "/r", "/r/a/../../x" becomes "/x",
        // relative "../x", and is refused.
        if (inside.empty() || *inside.begin() == "..") return std::nullopt;
        relative = inside.generic_string();
    } else {
        return std::nullopt; // any other scheme, and http(s) that originOf refused
    }
    if (relative.empty() || relative == ".") return std::nullopt;
    auto full = engine::files::resolve(root, relative);
    if (!full) return std::nullopt;
    return PageSource{"file://" + full->generic_string(), relative};
}

} // namespace platform
