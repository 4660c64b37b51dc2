// Reading the length of an uploaded voice: a RIFF/WAVE file's chunks walked with every offset
// checked against the bytes there are. Pure function over bytes (outside input).
#pragma once

#include <string>

namespace gameserver {

// The length in seconds of a PCM WAV file's data, or 0 when the bytes are no WAV (or its "fmt "
// chunk is missing, short or comes after the data). A data chunk cut short counts what is there.
double wavSeconds(const std::string& bytes);
// True when the bytes begin as a RIFF/WAVE file does (whether or not the rest reads).
bool looksLikeWav(const std::string& bytes);

} // namespace gameserver
