/*
 * Collects form parts in order and turns them into one body plus its headers. The add functions
 * only append to elements; getBody then reads the files, settles on a boundary that none of the
 * contents holds, writes the parts and records the type and length through addHeader. getHeaders
 * refuses to answer until that has happened, since both values depend on the finished body.
 */
#include "Module/multipart.h"

#include "Module/lua.h"
#include "Module/textutil.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Module {

namespace {

// A name or file name stays inside its quotes and on its line.
std::string quoted(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"') out += "%22";
        else if (c == '\r') out += "%0D";
        else if (c == '\n') out += "%0A";
        else out += c;
    }
    return out;
}

// A content type is one header line.
std::string oneLine(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened ends getBody with this exception, before the boundary or the
    // headers have been touched.
    if (!in) throw std::logic_error("assertion failed!");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

std::string class_MultipartFormData::newBoundary() {
    unsigned char seed[32];
    // RAND_bytes reports success only as 1; with any other result the seed must not be used.
    if (RAND_bytes(seed, sizeof seed) != 1) throw std::runtime_error("no randomness for a form boundary");
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(seed, sizeof seed, digest);
    // The 20 digest bytes become 40 hex digits, so a boundary has 45 characters, within the 70
    // that MIME allows.
    return "MPFD-" + toHex(digest, sizeof digest);
}

class_MultipartFormData::class_MultipartFormData() : boundary(newBoundary()) { addHeader("MIME-Version", "1.0"); }

bool class_MultipartFormData::addField(const std::string& name, const nlohmann::ordered_json& value) {
    if (value.is_string()) return add("field", name, value.get<std::string>());
    // Integers go through double too, so 12345678901234567 is sent as 1.2345678901235e+16; an id
    // that large has to be passed as text.
    if (value.is_number()) return addField(name, value.get<double>());
    return false;
}

bool class_MultipartFormData::addField(const std::string& name, double value) {
    return add("field", name, lua::tostring(value));
}

void class_MultipartFormData::addFile(const std::string& name, const std::string& path, const std::string& mimetype,
                                      const std::string& filename) {
    Part p;
    p.intent = "file";
    p.name = name;
    p.path = path;
    p.mimetype = mimetype;
    p.filename = filename;
    p.encoding = "binary";
    addElement(std::move(p));
}

bool class_MultipartFormData::add(const std::string& intent, const std::string& name, const std::string& value) {
    Part p;
    p.intent = intent;
    p.name = name;
    p.value = value;
    addElement(std::move(p));
    return true;
}

void class_MultipartFormData::addElement(Part part) { elements.push_back(std::move(part)); }

std::string class_MultipartFormData::getBody() {
    // File contents are read once, then the body is written around them.
    std::vector<std::string> contents;
    contents.reserve(elements.size());
    // One entry per element, whatever its intent, so that contents[i] belongs to elements[i] in
    // the loop below.
    for (const Part& p : elements) contents.push_back(p.intent == "file" ? readFile(p.path) : p.value);
    // A boundary must not occur inside any content; a fresh one is drawn in that (unlikely) case.
    for (bool clash = true; clash;) {
        clash = false;
        for (const std::string& c : contents)
            if (c.find(boundary) != std::string::npos) clash = true;
        // The new boundary is checked against all contents again. One given through setBoundry is
        // replaced as well when it clashes.
        if (clash) boundary = newBoundary();
    }

    std::string body = "\r\n\r\n";
    bool first = true;
    for (size_t i = 0; i < elements.size(); ++i) {
        const Part& p = elements[i];
        if (p.intent != "field" && p.intent != "file") continue;
        // This line break belongs to the delimiter, not to the content before it. The flag is used
        // instead of i == 0 because leading elements may have been skipped.
        if (!first) body += "\r\n";
        first = false;
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + quoted(p.name) + "\"";
        if (p.intent == "file")
            body += "; filename=\"" + quoted(p.filename) + "\"\r\nContent-Type: " + oneLine(p.mimetype);
        body += "\r\n\r\n";
        body += contents[i];
    }
    body += "\r\n--" + boundary + "--\r\n";
    // Set only now, when the boundary and the size are final. addHeader replaces earlier values,
    // so a second getBody leaves no duplicates.
    addHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    addHeader("Content-Length", std::to_string(body.size()));
    built_ = true;
    return body;
}

class_MultipartFormData::Headers& class_MultipartFormData::getHeaders() {
    if (!built_) throw std::logic_error("assertion failed!");
    return headers;
}

// Names are compared exactly, so "content-type" would become a second entry beside "Content-Type".
void class_MultipartFormData::addHeader(const std::string& name, const std::string& value) {
    for (auto& [n, v] : headers)
        if (n == name) {
            v = value;
            return;
        }
    headers.emplace_back(name, value);
}

// The pointer leads into headers and holds only until that list changes; null means there is no
// such header.
const std::string* class_MultipartFormData::header(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (n == name) return &v;
    return nullptr;
}

void class_MultipartFormData::setBoundry(const std::string& b) { boundary = b; }

std::string class_MultipartFormData::toString() const {
    return "MultipartFormData [elementCount:" + std::to_string(elements.size()) +
           ", headerCount:" + std::to_string(headers.size()) + "]";
}

} // namespace Module
