// Everything of the builder lives in Module/multipart.cpp: once both write a correct body, the
// two builders no longer differ in a single byte.
#include "Plugin/murmura/class_MultipartFormDataBinary.h"
