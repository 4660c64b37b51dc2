// The multipart/form-data body of a request (RFC 7578): form fields, and file parts for uploads,
// each written byte for byte, under a boundary drawn fresh from OpenSSL's randomness per builder.
// It builds bytes and headers only; it sends nothing and saves nothing.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace Module {

class class_MultipartFormData {
public:
    struct Part {
        std::string intent; // "field" or "file"
        std::string name;
        std::string value; // a field's text
        std::string path;  // a file's full path, read when the body is built
        std::string mimetype;
        std::string filename;
        std::string encoding; // "binary" for files
    };
    using Headers = std::vector<std::pair<std::string, std::string>>; // one entry per name

    class_MultipartFormData(); // new(): a fresh boundary, "MIME-Version: 1.0", no parts
    virtual ~class_MultipartFormData() = default;

    // A text or a number (integral values below 2^53 in full, others as %.14g). A missing
    // value (null) is left out, as is any other kind of value; returns whether it was added.
    bool addField(const std::string& name, const nlohmann::ordered_json& value);
    bool addField(const std::string& name, const std::string& value) { return add("field", name, value); }
    bool addField(const std::string& name, const char* value) { return add("field", name, std::string(value)); }
    bool addField(const std::string& name, double value);
    // A file part; its bytes are read, unchanged, when the body is built.
    void addFile(const std::string& name, const std::string& path, const std::string& mimetype,
                 const std::string& filename);
    bool add(const std::string& intent, const std::string& name, const std::string& value);
    void addElement(Part part);

    // The whole body; also sets "Content-Type" (with the boundary) and "Content-Length".
    std::string getBody();
    // The headers of the body; only after getBody ("assertion failed!" before).
    Headers& getHeaders();
    void addHeader(const std::string& name, const std::string& value);
    const std::string* header(const std::string& name) const;
    void setBoundry(const std::string& boundary);
    std::string toString() const;

    // "MPFD-" + 40 lowercase hex digits: SHA-1 over 32 fresh random bytes.
    static std::string newBoundary();

    bool isClass = true;
    std::string boundary;
    Headers headers;
    std::vector<Part> elements;

private:
    bool built_ = false;
};

} // namespace Module
