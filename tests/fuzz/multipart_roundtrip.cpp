// Fuzz target: random fields (names and values cut from the input at 0xFF bytes) built into a
// body by the game's form builder and read back by the stand-in server's parser must come back
// exactly, in order.
#include "Module/multipart.h"
#include "tools/game-server/FormData.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> chunks(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF) chunks.emplace_back();
        else chunks.back() += static_cast<char>(data[i]);
    }
    std::vector<std::pair<std::string, std::string>> fields;
    for (size_t i = 0; i + 1 < chunks.size(); i += 2) {
        std::string name = chunks[i];
        // A literal "%22" in a name reads back as '"' (percent-encoding does not escape '%'),
        // so names keep away from '%'; the game's names are plain words.
        for (char& c : name)
            if (c == '%') c = '_';
        fields.emplace_back(name, chunks[i + 1]);
    }
    Module::class_MultipartFormData form;
    for (const auto& [n, v] : fields) form.addField(n, v);
    std::string body = form.getBody();
    auto parts = gameserver::parseMultipart(body, form.boundary);
    if (!parts || parts->size() != fields.size()) std::abort();
    for (size_t i = 0; i < fields.size(); ++i)
        if ((*parts)[i].name != fields[i].first || (*parts)[i].content != fields[i].second || (*parts)[i].filename)
            std::abort();
    if (*form.header("Content-Length") != std::to_string(body.size())) std::abort();
    return 0;
}
