// stub
#include "Sound.h"
#include <stdexcept>
namespace tools::assetgen {
Samples synthesize(const Asset& a) { throw std::runtime_error(a.path + ": not yet"); }
void writeWav(const Samples&, const std::string&) {}
}
