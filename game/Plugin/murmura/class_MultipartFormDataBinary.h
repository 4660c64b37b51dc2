// The form builder of the server-driven popup and the social service's uploads: the same
// RFC 7578 body as the request layer's builder, its file parts carried byte for byte.
// It builds bytes and headers only; it sends nothing and saves nothing.
#pragma once

#include "Module/multipart.h"

namespace Plugin::murmura {

class class_MultipartFormDataBinary : public Module::class_MultipartFormData {
public:
    class_MultipartFormDataBinary() = default;
};

} // namespace Plugin::murmura
